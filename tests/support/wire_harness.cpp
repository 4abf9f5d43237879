/*
 * Spells out the expected bytes of packets and turns bytes into hex text and back. A FrameBuilder
 * gathers the body through chained calls, with u16 and u32 passing through u8 so that the high
 * byte goes first, and build() puts the length and type in front. wire_conn supplies the options
 * of the buffered connection on which such frames are compared.
 */
#include "wire_harness.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "game.h" /* is_server */
#include "support.h"

const char *const ALL_CAPS =
    "+1.14.0 conn_info team dip continent borders city_struct_minor_cleanup "
    "tech_impr_gfx obsolete_last class_legend endgame_rep";
const char *const NO_CAPS = "+1.14.0";

// Two digits make a byte: "0c" gives 0 * 16 + 12 = 12. Other characters are skipped even inside a
// byte, so "1 f" reads as 1f; a leftover digit is dropped and fails the test.
Bytes hexbytes(const std::string &text)
{
  Bytes out;
  int nibbles = 0;
  int value = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      continue;
    }
    value = value * 16 + d;
    if (++nibbles == 2) {
      out.push_back(static_cast<unsigned char>(value));
      nibbles = 0;
      value = 0;
    }
  }
  EXPECT_EQ(nibbles, 0) << "odd number of hex digits in " << text;
  return out;
}

std::string hexstr(const Bytes &bytes)
{
  std::string s;
  // Room for a blank, two digits and the terminating zero.
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof(b), i ? " %02x" : "%02x", bytes[i]);
    s += b;
  }
  return s;
}

FrameBuilder::FrameBuilder(int type) : type_(type) {}

FrameBuilder &FrameBuilder::u8(int v)
{
  body_.push_back(static_cast<unsigned char>(v & 0xff));
  return *this;
}

FrameBuilder &FrameBuilder::u16(int v)
{
  return u8(v >> 8).u8(v);
}

FrameBuilder &FrameBuilder::u32(long long v)
{
  // Going through unsigned makes negative values well defined: -1 becomes ff ff ff ff.
  unsigned long long u = static_cast<unsigned long long>(v) & 0xffffffffULL;
  return u8(static_cast<int>(u >> 24))
      .u8(static_cast<int>(u >> 16))
      .u8(static_cast<int>(u >> 8))
      .u8(static_cast<int>(u));
}

FrameBuilder &FrameBuilder::str(const std::string &s)
{
  body_.insert(body_.end(), s.begin(), s.end());
  body_.push_back(0);
  return *this;
}

FrameBuilder &FrameBuilder::raw(const Bytes &b)
{
  body_.insert(body_.end(), b.begin(), b.end());
  return *this;
}

// "101" gives 00 03 05, and nine digits take two bytes after the count. Any character but '1'
// counts as a zero bit.
FrameBuilder &FrameBuilder::bits(const std::string &digits)
{
  u16(static_cast<int>(digits.size()));
  for (size_t i = 0; i < digits.size(); i += 8) {
    int byte = 0;
    for (size_t j = 0; j < 8 && i + j < digits.size(); j++) {
      if (digits[i + j] == '1') {
        byte |= 1 << j;
      }
    }
    u8(byte);
  }
  return *this;
}

Bytes FrameBuilder::build() const
{
  // The length counts its own two bytes and the type byte, so an empty body gives 3. The body must
  // stay within 65532 bytes to fit.
  size_t len = body_.size() + 3;
  Bytes out = {static_cast<unsigned char>(len >> 8),
               static_cast<unsigned char>(len & 0xff),
               static_cast<unsigned char>(type_)};
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

FakeConnOptions wire_conn(const char *capability, bool server_side)
{
  FakeConnOptions options;

  /* The tests encode and decode as the server does (request id 0) unless
   * they ask for the client's side. */
  options.transport = FakeTransport::buffered;
  options.capability = capability;
  /* The golden frames of the login reply carry this id. */
  options.id = 7;
  options.server_side = server_side;
  return options;
}
