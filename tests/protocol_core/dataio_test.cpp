/* Field encodings: golden bytes written by hand, and the reader's flags. */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataio.h"
#include "mem.h"
#include "protocol_test_util.h"
#include "tech.h"
#include "worklist.h"

namespace {

/* Runs a writer over a fresh 4096-byte buffer and returns what it wrote. */
template <typename F> Bytes encode(F &&f, size_t size = 4096)
{
  std::vector<unsigned char> buf(size, 0xAA);
  struct data_out dout;
  dio_output_init(&dout, buf.data(), buf.size());
  f(&dout);
  EXPECT_FALSE(dout.too_short);
  buf.resize(dio_output_used(&dout));
  return buf;
}

struct Reader {
  explicit Reader(Bytes b) : bytes(std::move(b))
  {
    dio_input_init(&din, bytes.data(), bytes.size());
  }
  Bytes bytes;
  struct data_in din;
};

TEST(DataIo, IntegersAreBigEndianAndWrap)
{
  EXPECT_EQ(hex(encode([](data_out *d) {
              dio_put_uint8(d, 0x1ff);
              dio_put_uint16(d, 0x1234);
              dio_put_uint32(d, 0x01020304);
            })),
            "FF 12 34 01 02 03 04");

  /* -1 through a u16 field: 65535 unsigned, -1 signed. */
  Reader r(encode([](data_out *d) {
    dio_put_uint16(d, -1);
    dio_put_uint16(d, -1);
    dio_put_uint16(d, 32767);
    dio_put_uint16(d, 32768);
  }));
  EXPECT_EQ(hex(r.bytes), "FF FF FF FF 7F FF 80 00");
  int a = 0, b = 0, c = 0, e = 0;
  dio_get_uint16(&r.din, &a);
  dio_get_sint16(&r.din, &b);
  dio_get_sint16(&r.din, &c);
  dio_get_sint16(&r.din, &e);
  EXPECT_EQ(a, 65535);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, 32767);
  EXPECT_EQ(e, -32768);

  /* A negative year travels as u32 and comes back negative. */
  Reader y(encode([](data_out *d) { dio_put_uint32(d, -4000); }));
  EXPECT_EQ(hex(y.bytes), "FF FF F0 60");
  int year = 0;
  dio_get_uint32(&y.din, &year);
  EXPECT_EQ(year, -4000);
  EXPECT_FALSE(y.din.too_short);
}

TEST(DataIo, UsedSurvivesRewindOfTheLengthField)
{
  unsigned char buf[64];
  struct data_out dout;
  dio_output_init(&dout, buf, sizeof(buf));
  dio_put_uint16(&dout, 0);
  dio_put_uint8(&dout, 17);
  dio_put_uint32(&dout, 7);
  EXPECT_EQ(dio_output_used(&dout), 7u);
  dio_output_rewind(&dout);
  dio_put_uint16(&dout, 7);
  EXPECT_EQ(dio_output_used(&dout), 7u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 7);
  EXPECT_EQ(buf[2], 17);
}

TEST(DataIo, OversizedWriteIsNotWrittenAndFlagged)
{
  std::vector<unsigned char> buf(4096 + 16, 0xAA);
  std::vector<unsigned char> big(4097, 0x11);
  struct data_out dout;
  dio_output_init(&dout, buf.data(), 4096);
  dio_put_memory(&dout, big.data(), big.size());
  EXPECT_TRUE(dout.too_short);
  EXPECT_EQ(dio_output_used(&dout), 0u);
  for (unsigned char c : buf) {
    ASSERT_EQ(c, 0xAA);
  }

  /* Fields that still fit after a failed one are written. */
  dio_output_init(&dout, buf.data(), 5);
  dio_put_uint32(&dout, 1);
  dio_put_uint16(&dout, 2);
  dio_put_uint8(&dout, 3);
  EXPECT_TRUE(dout.too_short);
  EXPECT_EQ(dio_output_used(&dout), 5u);
  EXPECT_EQ(buf[4], 3);
}

TEST(DataIo, ReadingPastTheEndKeepsDestinations)
{
  Reader r(Bytes{0x01, 0x02, 0x03});
  int v = 42;
  dio_get_uint32(&r.din, &v);
  EXPECT_TRUE(r.din.too_short);
  EXPECT_EQ(v, 42);
  /* Nothing was consumed: the bytes are still there for smaller fields. */
  EXPECT_EQ(dio_input_remaining(&r.din), 3u);
  dio_get_uint16(&r.din, &v);
  EXPECT_EQ(v, 0x0102);
  bool flag = false;
  dio_get_bool32(&r.din, &flag);
  EXPECT_FALSE(flag);
  dio_get_uint8(&r.din, nullptr); /* NULL skips */
  EXPECT_EQ(dio_input_remaining(&r.din), 0u);
}

TEST(DataIo, Booleans)
{
  EXPECT_EQ(hex(encode([](data_out *d) {
              dio_put_bool8(d, true);
              dio_put_bool8(d, false);
              dio_put_bool32(d, true);
            })),
            "01 00 00 00 00 01");

  /* A value that is no boolean marks the cursor (the frame is reported
   * once with its connection); the reader itself logs only for
   * debugging, so that a peer cannot flood the log. */
  LogCapture log(LOG_DEBUG);
  Reader r(Bytes{0x02, 0x00, 0x00, 0x00, 0x07, 0x00});
  bool a = false, b = false, c = true;
  dio_get_bool8(&r.din, &a);
  EXPECT_STREQ(r.din.bad_value, "value that isn't boolean");
  dio_get_bool32(&r.din, &b);
  dio_get_bool8(&r.din, &c);
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(c);
  EXPECT_TRUE(log.contains(LOG_DEBUG, "Received value isn't boolean: 2"));
  EXPECT_TRUE(log.contains(LOG_DEBUG, "Received value isn't boolean: 7"));
  EXPECT_EQ(log.errors(), 0);

  Reader good(Bytes{0x01, 0x00});
  dio_get_bool8(&good.din, &a);
  dio_get_bool8(&good.din, &b);
  EXPECT_EQ(good.din.bad_value, nullptr);
}

TEST(DataIo, StringsAndTheirFlags)
{
  EXPECT_EQ(hex(encode([](data_out *d) { dio_put_string(d, "ab"); })),
            "61 62 00");

  /* 40 characters into 32 bytes: 31 kept, flagged, next field intact. */
  std::string forty(40, 'x');
  Reader r(encode([&](data_out *d) {
    dio_put_string(d, forty.c_str());
    dio_put_uint8(d, 0x5A);
  }));
  char dest[32];
  dio_get_string(&r.din, dest, sizeof(dest));
  EXPECT_EQ(std::string(dest), std::string(31, 'x'));
  EXPECT_TRUE(r.din.bad_string);
  EXPECT_FALSE(r.din.too_short);
  int next = 0;
  dio_get_uint8(&r.din, &next);
  EXPECT_EQ(next, 0x5A);

  /* No terminator before the end of the packet. */
  Reader u(Bytes{'a', 'b', 'c'});
  dio_get_string(&u.din, dest, sizeof(dest));
  EXPECT_TRUE(u.din.too_short);
  EXPECT_TRUE(u.din.bad_string);
  EXPECT_STREQ(dest, "abc");

  /* Nothing left: empty string and too_short, bad_string untouched. */
  Reader e(Bytes{});
  strcpy(dest, "old");
  dio_get_string(&e.din, dest, sizeof(dest));
  EXPECT_STREQ(dest, "");
  EXPECT_TRUE(e.din.too_short);
  EXPECT_FALSE(e.din.bad_string);

  /* A NULL destination skips the string. */
  Reader s(Bytes{'h', 'i', 0, 9});
  dio_get_string(&s.din, nullptr, 0);
  dio_get_uint8(&s.din, &next);
  EXPECT_EQ(next, 9);
}

/* A conversion hook in each direction. */
char *upcase_put(const char *src, size_t *length)
{
  size_t n = strlen(src);
  char *out = static_cast<char *>(qv_malloc(n + 1));
  for (size_t i = 0; i < n; i++) {
    out[i] = static_cast<char>(toupper(static_cast<unsigned char>(src[i])));
  }
  out[n] = '\0';
  *length = n;
  return out;
}

char *refusing_put(const char *, size_t *)
{
  return nullptr;
}

bool reverse_get(char *dst, size_t ndst, const char *src, size_t nsrc)
{
  size_t n = nsrc < ndst ? nsrc : ndst - 1;
  for (size_t i = 0; i < n; i++) {
    dst[i] = src[nsrc - 1 - i];
  }
  dst[n] = '\0';
  return nsrc < ndst;
}

TEST(DataIo, ConversionHooks)
{
  dio_set_put_conv_callback(upcase_put);
  EXPECT_EQ(hex(encode([](data_out *d) { dio_put_string(d, "ab"); })),
            "41 42 00");
  /* A hook without an answer leaves the text as it is. */
  dio_set_put_conv_callback(refusing_put);
  EXPECT_EQ(hex(encode([](data_out *d) { dio_put_string(d, "ab"); })),
            "61 62 00");
  dio_set_put_conv_callback(nullptr);

  dio_set_get_conv_callback(reverse_get);
  Reader r(Bytes{'a', 'b', 'c', 0});
  char dest[8];
  dio_get_string(&r.din, dest, sizeof(dest));
  EXPECT_STREQ(dest, "cba");
  dio_set_get_conv_callback(get_conv);
}

TEST(DataIo, BitStrings)
{
  EXPECT_EQ(hex(encode([](data_out *d) { dio_put_bit_string(d, "1011"); })),
            "00 04 0D");
  EXPECT_EQ(hex(encode([](data_out *d) { dio_put_bit_string(d, ""); })),
            "00 00");
  /* Nine bits: the ninth is bit 0 of a second byte; other characters
   * than '1' are clear bits. */
  EXPECT_EQ(
      hex(encode([](data_out *d) { dio_put_bit_string(d, "11111111x1"); })),
      "00 0A FF 02");

  char dest[16];
  Reader r(Bytes{0x00, 0x0A, 0xFF, 0x02});
  dio_get_bit_string(&r.din, dest, sizeof(dest));
  EXPECT_STREQ(dest, "1111111101");
  EXPECT_FALSE(r.din.bad_bit_string);

  /* Longer than the destination: flagged, emptied, nothing more read. */
  Reader big(Bytes{0x00, 0x10, 0xFF, 0xFF});
  dio_get_bit_string(&big.din, dest, sizeof(dest));
  EXPECT_STREQ(dest, "");
  EXPECT_TRUE(big.din.bad_bit_string);
  EXPECT_EQ(dio_input_remaining(&big.din), 2u);

  /* Running past the data. */
  Reader cut(Bytes{0x00, 0x0C, 0xFF});
  dio_get_bit_string(&cut.din, dest, sizeof(dest));
  EXPECT_TRUE(cut.din.bad_bit_string);
  EXPECT_TRUE(cut.din.too_short);
  EXPECT_EQ(strlen(dest), 12u);
  EXPECT_STREQ(dest, "111111110000");

  /* With no byte left the destination is emptied. */
  Reader none(Bytes{});
  strcpy(dest, "keep");
  dio_get_bit_string(&none.din, dest, sizeof(dest));
  EXPECT_STREQ(dest, "");
}

TEST(DataIo, TechLists)
{
  int first_end[10] = {A_LAST, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_tech_list(d, first_end); })),
            "C8");
  int full[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_tech_list(d, full); })),
            "01 02 03 04 05 06 07 08 09 0A");
  int two[10] = {4, 87, A_LAST, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_tech_list(d, two); })),
            "04 57 C8");

  int got[10];
  Reader r(Bytes{0x04, 0x57, 0xC8, 0x33});
  dio_get_tech_list(&r.din, got);
  EXPECT_EQ(got[0], 4);
  EXPECT_EQ(got[1], 87);
  for (int i = 2; i < 10; i++) {
    EXPECT_EQ(got[i], A_LAST) << i;
  }
  EXPECT_EQ(dio_input_remaining(&r.din), 1u);

  Reader f(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  dio_get_tech_list(&f.din, got);
  EXPECT_EQ(got[9], 10);
  EXPECT_EQ(dio_input_remaining(&f.din), 1u);

  /* A list cut short is filled with the end value. */
  Reader s(Bytes{7});
  dio_get_tech_list(&s.din, got);
  EXPECT_EQ(got[0], 7);
  EXPECT_EQ(got[1], A_LAST);
  EXPECT_TRUE(s.din.too_short);
}

TEST(DataIo, Worklists)
{
  struct worklist wl;
  init_worklist(&wl);
  wl.is_valid = false;
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_worklist(d, &wl); })), "00");

  init_worklist(&wl);
  worklist_append(&wl, 5, true);
  worklist_append(&wl, 7, false);
  /* The name is never sent. */
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_worklist(d, &wl); })),
            "01 00 02 01 05 02 07");

  struct worklist got {};
  got.wlefs[2] = WEF_UNIT; /* stale entry after the received ones */
  Reader r(Bytes{0x01, 'w', 0x00, 0x02, 0x01, 0x05, 0x02, 0x07});
  dio_get_worklist(&r.din, &got);
  EXPECT_TRUE(got.is_valid);
  EXPECT_STREQ(got.name, "w");
  EXPECT_EQ(worklist_length(&got), 2);
  EXPECT_EQ(got.wlefs[0], WEF_UNIT);
  EXPECT_EQ(got.wlids[0], 5);
  EXPECT_EQ(got.wlefs[1], WEF_IMPR);
  EXPECT_EQ(got.wlefs[2], WEF_END);

  /* A count of 20 reads 16 entries. */
  Bytes many = {0x01, 0x00, 20};
  for (int i = 0; i < 20; i++) {
    many.push_back(0x01);
    many.push_back(static_cast<unsigned char>(i));
  }
  Reader m(many);
  struct worklist full {};
  dio_get_worklist(&m.din, &full);
  EXPECT_EQ(worklist_length(&full), 16);
  EXPECT_EQ(full.wlids[15], 15);
  EXPECT_EQ(dio_input_remaining(&m.din), 8u);

  /* A kind outside the enumeration ends the list there. */
  LogCapture log(LOG_DEBUG);
  Reader bad(Bytes{0x01, 0x00, 0x02, 0x01, 0x05, 0x09, 0x07});
  struct worklist wb {};
  dio_get_worklist(&bad.din, &wb);
  EXPECT_EQ(worklist_length(&wb), 1);
  EXPECT_TRUE(log.contains(LOG_DEBUG, "bad worklist entry kind 9"));
  EXPECT_STREQ(bad.din.bad_value, "bad worklist entry kind");
  EXPECT_EQ(log.errors(), 0);
}

TEST(DataIo, CityMap)
{
  char map[26];
  memset(map, '2', 25);
  map[25] = '\0';
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_city_map(d, map); })),
            "F2 F2 F2 F2");

  /* Only cell 1 (the first radius cell) worked: 81 in the first byte;
   * the corners and the centre are not sent. */
  memset(map, '0', 25);
  map[0] = map[4] = map[12] = map[20] = map[24] = '1';
  map[1] = '1';
  map[23] = '2';
  EXPECT_EQ(hex(encode([&](data_out *d) { dio_put_city_map(d, map); })),
            "51 00 00 02");

  /* All '1' cells come back with corners '2' and the centre '1'. */
  const int ones = 81 + 27 + 9 + 3 + 1;
  Reader r(Bytes{ones, ones, ones, ones});
  char got[26];
  dio_get_city_map(&r.din, got, sizeof(got));
  EXPECT_STREQ(got, "2111211111111111111121112");

  /* Fewer than four bytes: the 20 cells are '0'. */
  Reader s(Bytes{ones, ones});
  dio_get_city_map(&s.din, got, sizeof(got));
  EXPECT_STREQ(got, "2000200000001000000020002");
  EXPECT_TRUE(s.din.too_short);

  /* A byte above 242 still decodes to valid cells. */
  Reader h(Bytes{0xFF, 0, 0, 0});
  dio_get_city_map(&h.din, got, sizeof(got));
  for (int i = 0; i < 25; i++) {
    EXPECT_TRUE(got[i] >= '0' && got[i] <= '2') << i;
  }
}

TEST(DataIo, Vectors)
{
  const int values[] = {3, 300, 5, -1};
  EXPECT_EQ(
      hex(encode([&](data_out *d) { dio_put_uint8_vec8(d, values, -1); })),
      "03 03 2C 05");
  EXPECT_EQ(
      hex(encode([&](data_out *d) { dio_put_uint16_vec8(d, values, -1); })),
      "03 00 03 01 2C 00 05");

  Reader r(Bytes{0x03, 0x00, 0x03, 0x01, 0x2C, 0x00, 0x05});
  int *vec = nullptr;
  dio_get_uint16_vec8(&r.din, &vec, -1);
  ASSERT_NE(vec, nullptr);
  EXPECT_EQ(vec[0], 3);
  EXPECT_EQ(vec[1], 300);
  EXPECT_EQ(vec[2], 5);
  EXPECT_EQ(vec[3], -1);
  qv_free(vec);

  /* Short vectors are zero-filled; a missing count is an empty one. */
  Reader s(Bytes{0x03, 0x09});
  dio_get_uint8_vec8(&s.din, &vec, 77);
  EXPECT_EQ(vec[0], 9);
  EXPECT_EQ(vec[1], 0);
  EXPECT_EQ(vec[2], 0);
  EXPECT_EQ(vec[3], 77);
  qv_free(vec);
  Reader e(Bytes{});
  dio_get_uint8_vec8(&e.din, &vec, 77);
  EXPECT_EQ(vec[0], 77);
  qv_free(vec);

  /* The whole vector is checked before any byte is written. */
  unsigned char buf[3];
  struct data_out dout;
  dio_output_init(&dout, buf, sizeof(buf));
  dio_put_uint8_vec8(&dout, values, -1);
  EXPECT_TRUE(dout.too_short);
  EXPECT_EQ(dio_output_used(&dout), 0u);
}

} // namespace
