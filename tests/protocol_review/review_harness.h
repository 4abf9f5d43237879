/* Helpers of the wire review tests: frames spelled out field by field, a
 * connection whose output stays in its send buffer, and decoding a frame
 * through the framing of a connection with a chosen capability string. */
#ifndef ZYR_TESTS_REVIEW_HARNESS_H
#define ZYR_TESTS_REVIEW_HARNESS_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packets.h"

using Bytes = std::vector<unsigned char>;

/* Every optional word that changes a layout, and none of them. */
inline const char *const CAPS_ALL =
    "+1.14.0 conn_info team dip continent borders city_struct_minor_cleanup "
    "tech_impr_gfx obsolete_last class_legend endgame_rep";
inline const char *const CAPS_NONE = "+1.14.0";

/* A frame written field by field, big-endian.  The length is filled in by
 * build(). */
class Wire {
public:
  explicit Wire(int type) : type_(type) {}
  Wire &u8(int v);
  Wire &u16(int v);
  Wire &u32(long long v);
  Wire &b8(bool v) { return u8(v ? 1 : 0); }
  Wire &b32(bool v) { return u32(v ? 1 : 0); }
  Wire &str(const std::string &s); /* the text and its zero byte */
  Wire &raw(const Bytes &b);
  /* uint16 count of characters, then the bits packed eight to a byte, the
   * first character of each group in the least significant bit. */
  Wire &bits(const std::string &digits);
  Bytes build() const;
  size_t body_size() const { return body_.size(); }

private:
  int type_;
  Bytes body_;
};

std::string hex(const Bytes &b);

struct FreeRecord {
  enum packet_type type;
  void operator()(void *p) const { free_packet(type, p); }
};
template <class P> using Rec = std::unique_ptr<P, FreeRecord>;

/* One end of a connection with the peer's capability string. */
class Peer {
public:
  explicit Peer(const char *capability, bool server_side = true);
  ~Peer();
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  /* What was sent since the last call. */
  Bytes sent();
  /* Feeds bytes to the input buffer and takes one packet out. */
  template <class P> Rec<P> decode(const Bytes &frame)
  {
    enum packet_type type = PACKET_LAST;
    got_ = false;
    void *p = feed_and_get(frame, &type, &got_);
    type_ = type;
    return Rec<P>(static_cast<P *>(p), FreeRecord{type});
  }
  bool got() const { return got_; }
  enum packet_type type() const { return type_; }
  int input_left() const { return pc->buffer->ndata; }

  struct connection *pc;

private:
  void *feed_and_get(const Bytes &frame, enum packet_type *type, bool *got);
  bool got_ = false;
  enum packet_type type_ = PACKET_LAST;
};

/* Log lines while alive. */
class Logs {
public:
  Logs();
  ~Logs();
  bool has(const std::string &text) const;

private:
  static void cb(int level, const char *msg);
  static Logs *active_;
  std::vector<std::string> lines_;
  int old_level_;
};

/* Expects `send` to produce exactly `golden`; then decodes `golden` on the
 * same connection and returns the record (type and consumption checked). */
template <class P, class Send>
Rec<P> golden(Peer &peer, Send send, const Bytes &expected)
{
  send(peer.pc);
  EXPECT_EQ(hex(peer.sent()), hex(expected)) << "encoder";
  Rec<P> r = peer.template decode<P>(expected);
  EXPECT_TRUE(peer.got());
  EXPECT_EQ(peer.input_left(), 0);
  EXPECT_TRUE(r) << "golden frame was not decoded";
  if (r) {
    EXPECT_EQ(static_cast<int>(peer.type()), expected.at(2));
  }
  return r;
}

#endif
