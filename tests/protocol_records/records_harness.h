/* Helpers of the packet record tests: a connection whose output is kept in
 * its send buffer, hand-written frames, and decoding through the framing. */
#ifndef ZYR_TESTS_RECORDS_HARNESS_H
#define ZYR_TESTS_RECORDS_HARNESS_H

#include <cstdint>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "packets.h"

using Bytes = std::vector<unsigned char>;

/* Every optional capability word that changes a layout. */
extern const char *const ALL_CAPS;

/* "00 0c 11 ff" -> bytes; blanks are ignored. */
Bytes hexbytes(const std::string &text);
std::string hexstr(const Bytes &bytes);

/* A frame written field by field, big-endian, for the larger layouts. */
class FrameBuilder {
public:
  explicit FrameBuilder(int type);
  FrameBuilder &u8(int v);
  FrameBuilder &u16(int v);
  FrameBuilder &u32(int v);
  FrameBuilder &str(const std::string &s); /* with its zero byte */
  FrameBuilder &raw(const Bytes &b);
  /* The frame with its length field filled in. */
  Bytes build() const;

private:
  Bytes body_;
  int type_;
};

struct RecordFree {
  enum packet_type type;
  void operator()(void *p) const { free_packet(type, p); }
};
template <class P> using RecordPtr = std::unique_ptr<P, RecordFree>;

/* A used connection with the given capability string.  Sends stay in the
 * send buffer (buffering is on) until take() collects them. */
class RecConn {
public:
  explicit RecConn(const char *capability);
  ~RecConn();
  RecConn(const RecConn &) = delete;
  RecConn &operator=(const RecConn &) = delete;

  /* The bytes sent since the last call. */
  Bytes take();

  /* Puts the bytes into the input buffer and takes one packet out with
   * get_packet_from_connection. */
  void *receive(const Bytes &bytes, enum packet_type *type, bool *result);

  /* Decodes one frame of the expected type; NULL when it was dropped. */
  template <class P> RecordPtr<P> decode(const Bytes &frame)
  {
    enum packet_type type = PACKET_LAST;
    bool result = false;
    void *p = receive(frame, &type, &result);
    last_type_ = type;
    last_result_ = result;
    return RecordPtr<P>(static_cast<P *>(p), RecordFree{type});
  }
  enum packet_type last_type() const { return last_type_; }
  bool last_result() const { return last_result_; }
  /* Bytes left in the input buffer. */
  int pending_input() const { return pc->buffer->ndata; }

  struct connection *pc;

private:
  enum packet_type last_type_ = PACKET_LAST;
  bool last_result_ = false;
};

/* The golden test of one record: `send` (connection, record) must put
 * exactly `golden` on the wire; the framing must decode `golden` into a
 * record of the frame's type that `send` turns into `golden` again.
 * Returns the decoded record for further checks. */
template <class P, class Send>
RecordPtr<P> expect_golden(RecConn &conn, const P &record, Send send,
                           const Bytes &golden)
{
  send(conn.pc, &record);
  EXPECT_EQ(hexstr(conn.take()), hexstr(golden)) << "encoded";
  RecordPtr<P> decoded = conn.template decode<P>(golden);
  EXPECT_TRUE(conn.last_result());
  EXPECT_EQ(conn.pending_input(), 0);
  if (decoded) {
    EXPECT_EQ(static_cast<int>(conn.last_type()), golden.at(2));
    send(conn.pc, decoded.get());
    EXPECT_EQ(hexstr(conn.take()), hexstr(golden)) << "decoded and re-encoded";
  } else {
    ADD_FAILURE() << "golden frame was not decoded";
  }
  return decoded;
}

/* Collects log lines while alive. */
class LogLines {
public:
  LogLines();
  ~LogLines();
  bool contains(const std::string &text) const;

private:
  static void callback(int level, const char *message);
  static LogLines *active_;
  std::vector<std::string> lines_;
  int old_level_;
};

#endif
