/* The protocol harness of the tests: frames spelled out field by field, the
 * options of a fake connection whose output stays in its send buffer, and
 * the golden checks of a record's layout.
 *
 * Part of zyr_testsupport (tests/support/CMakeLists.txt). */
#pragma once

#include <cstdint>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "fake_conn.h"
#include "log_capture.h"
#include "packets.h"

/* Every optional capability word that changes a layout, and none of them. */
extern const char *const ALL_CAPS;
extern const char *const NO_CAPS;

/* "00 0c 11 ff" -> bytes; blanks are ignored. */
Bytes hexbytes(const std::string &text);
/* Bytes -> "00 0c 11 ff". */
std::string hexstr(const Bytes &bytes);

/* A frame written field by field, big-endian.  The length is filled in by
 * build(). */
class FrameBuilder {
public:
  explicit FrameBuilder(int type);
  FrameBuilder &u8(int v);
  FrameBuilder &u16(int v);
  FrameBuilder &u32(long long v); /* the low 32 bits */
  FrameBuilder &b8(bool v) { return u8(v ? 1 : 0); }
  FrameBuilder &b32(bool v) { return u32(v ? 1 : 0); }
  FrameBuilder &str(const std::string &s); /* with its zero byte */
  FrameBuilder &raw(const Bytes &b);
  /* uint16 count of characters, then the bits packed eight to a byte, the
   * first character of each group in the least significant bit. */
  FrameBuilder &bits(const std::string &digits);
  /* The frame with its length field filled in. */
  Bytes build() const;
  size_t body_size() const { return body_.size(); }

private:
  Bytes body_;
  int type_;
};

/* A buffered connection with the given capability string, on the server's
 * side unless server_side is false (the program's side is restored
 * afterwards).  Sends stay in the send buffer until take() collects them. */
FakeConnOptions wire_conn(const char *capability, bool server_side = true);

/* The golden test of one record: `send` (connection, record) must put
 * exactly `golden` on the wire; the framing must decode `golden` into a
 * record of the frame's type that `send` turns into `golden` again.
 * Returns the decoded record for further checks. */
template <class P, class Send>
RecordPtr<P> expect_golden(FakeConn &conn, const P &record, Send send,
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

/* The golden test of an encoder: `send` (connection) must put exactly
 * `expected` on the wire; the framing must decode `expected` into a record
 * of the frame's type, which is returned for further checks. */
template <class P, class Send>
RecordPtr<P> expect_wire(FakeConn &conn, Send send, const Bytes &expected)
{
  send(conn.pc);
  EXPECT_EQ(hexstr(conn.take()), hexstr(expected)) << "encoder";
  RecordPtr<P> r = conn.template decode<P>(expected);
  EXPECT_TRUE(conn.last_result());
  EXPECT_EQ(conn.pending_input(), 0);
  EXPECT_TRUE(r) << "golden frame was not decoded";
  if (r) {
    EXPECT_EQ(static_cast<int>(conn.last_type()), expected.at(2));
  }
  return r;
}
