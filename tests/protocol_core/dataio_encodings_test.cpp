/* The field encodings on their own, from the examples of the format. */
#include <cstring>
#include <string>

#include "dataio.h"
#include "tech.h"
#include "wire_harness.h"
#include "worklist.h"

namespace {

// Pins the wire format of single fields in both directions, without a connection. The writer tests
// run a small lambda on a fresh packet-sized buffer and compare the bytes used, as hex text, with
// the expected ones. The reader tests start from literal bytes and check the decoded values, the
// error flags and how far the cursor moved, since a wrong position would spoil the fields that
// follow.
Bytes write(void (*fill)(data_out *))
{
  unsigned char buf[MAX_LEN_PACKET];
  data_out d;
  dio_output_init(&d, buf, sizeof(buf));
  fill(&d);
  return Bytes(buf, buf + dio_output_used(&d));
}

TEST(DataIoEncodings, WriterExamples)
{
  // A 16-bit count of 4 comes first, then the bits from the lowest up: 1 + 4 + 8 = 13 = 0d.
  EXPECT_EQ(hexstr(write([](data_out *d) { dio_put_bit_string(d, "1011"); })),
            "00 04 0d");
  EXPECT_EQ(hexstr(write([](data_out *d) { dio_put_bit_string(d, ""); })),
            "00 00");
  // The ninth character lands in bit 0 of a second byte.
  EXPECT_EQ(
      hexstr(write([](data_out *d) { dio_put_bit_string(d, "000000001"); })),
      "00 09 00 01");
  EXPECT_EQ(hexstr(write([](data_out *d) {
              // The end mark goes out as c8 and stops the list, so the nine entries after it are
              // not sent.
              int t[10] = {A_LAST, 1, 2, 3, 4, 5, 6, 7, 8, 9};
              dio_put_tech_list(d, t);
            })),
            "c8");
  EXPECT_EQ(hexstr(write([](data_out *d) {
              // A full list has no end mark; ten entries are already the maximum.
              int t[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
              dio_put_tech_list(d, t);
            })),
            "01 02 03 04 05 06 07 08 09 0a");
  EXPECT_EQ(hexstr(write([](data_out *d) {
              worklist w{};
              w.is_valid = false;
              dio_put_worklist(d, &w);
            })),
            "00");
  EXPECT_EQ(hexstr(write([](data_out *d) {
              // Five cells make one byte in base 3: 2 * (81 + 27 + 9 + 3 + 1) = 242 = f2. Four
              // bytes carry 20 of the 25 cells.
              dio_put_city_map(d, "2222222222222222222222222");
            })),
            "f2 f2 f2 f2");
  /* d1 is the most significant digit. */
  EXPECT_EQ(hexstr(write([](data_out *d) {
              // Cell 0 is a corner and not sent, so cell 1 is the first digit: 1 * 81 = 51 in hex.
              dio_put_city_map(d, "0100000000000000000000000");
            })),
            "51 00 00 00");
  EXPECT_EQ(hexstr(write([](data_out *d) { dio_put_uint16(d, -1); })),
            "ff ff");
  EXPECT_EQ(hexstr(write([](data_out *d) { dio_put_uint32(d, -3000); })),
            "ff ff f4 48");
  EXPECT_EQ(hexstr(write([](data_out *d) {
              // The stop value 0 ends the vector and is not sent. One count byte is followed by
              // two bytes per value, with 300 = 01 2c.
              int v[] = {5, 300, 0};
              dio_put_uint16_vec8(d, v, 0);
            })),
            "02 00 05 01 2c");
}

TEST(DataIoEncodings, LengthWrittenLastKeepsUsed)
{
  unsigned char buf[16];
  data_out d;
  dio_output_init(&d, buf, sizeof(buf));
  dio_put_uint16(&d, 0);
  dio_put_uint32(&d, 7);
  // Rewinding moves only the write position. The length can then be filled in over its placeholder
  // while the used count stays at 2 + 4 = 6.
  dio_output_rewind(&d);
  dio_put_uint16(&d, 6);
  EXPECT_EQ(dio_output_used(&d), 6u);
  EXPECT_EQ(buf[1], 6);
}

TEST(DataIoEncodings, OverflowWritesNothingPastTheEnd)
{
  // The 8 extra bytes lie beyond the size given to dio_output_init, and their 0xee pattern would
  // show a write past the end.
  static unsigned char buf[MAX_LEN_PACKET + 8];
  memset(buf, 0xee, sizeof(buf));
  static unsigned char src[MAX_LEN_PACKET + 1];
  memset(src, 1, sizeof(src));
  data_out d;
  dio_output_init(&d, buf, MAX_LEN_PACKET);
  dio_put_memory(&d, src, MAX_LEN_PACKET + 1);
  EXPECT_TRUE(d.too_short);
  EXPECT_EQ(dio_output_used(&d), 0u);
  EXPECT_EQ(buf[MAX_LEN_PACKET], 0xee);
  // A refused write uses up no room, so a block of exactly the full size still fits afterwards.
  dio_put_memory(&d, src, MAX_LEN_PACKET);
  EXPECT_EQ(dio_output_used(&d), static_cast<size_t>(MAX_LEN_PACKET));
  dio_put_uint8(&d, 1);
  EXPECT_EQ(buf[MAX_LEN_PACKET], 0xee);
}

TEST(DataIoEncodings, ReaderExamples)
{
  {
    unsigned char b[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    int u = 0, s = 0, w = 0;
    dio_get_uint16(&in, &u);
    // Reads the same two bytes again, this time as signed. The remaining four then fill the 32-bit
    // field exactly.
    dio_input_rewind(&in);
    dio_get_sint16(&in, &s);
    dio_get_uint32(&in, &w);
    EXPECT_EQ(u, 65535);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(w, -1);
    EXPECT_FALSE(in.too_short);
  }
  {
    std::string forty(40, 'a');
    Bytes b(forty.begin(), forty.end());
    b.push_back(0);
    b.push_back(9);
    data_in in;
    dio_input_init(&in, b.data(), b.size());
    char dest[32];
    int next = 0;
    // Only 31 characters and the terminator fit, but the cursor skips the whole string, so the
    // next field still reads 9.
    dio_get_string(&in, dest, sizeof(dest));
    dio_get_uint8(&in, &next);
    EXPECT_EQ(std::string(dest), std::string(31, 'a'));
    EXPECT_TRUE(in.bad_string);
    EXPECT_EQ(next, 9);
  }
  {
    unsigned char b[] = {'a', 'b'};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    char dest[8];
    // The data ends before a terminator, which sets both flags.
    dio_get_string(&in, dest, sizeof(dest));
    EXPECT_TRUE(in.too_short);
    EXPECT_TRUE(in.bad_string);
  }
  {
    unsigned char b[] = {0x00, 0x04, 0x0d};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    char dest[8];
    // 0d is 1101 in binary, and reading from the lowest bit gives "1011".
    dio_get_bit_string(&in, dest, sizeof(dest));
    EXPECT_STREQ(dest, "1011");
    EXPECT_FALSE(in.bad_bit_string);
  }
  {
    /* A count as large as the destination does not fit its terminator. */
    unsigned char b[] = {0x00, 0x08, 0xff, 0x07};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    char dest[8];
    int next = 0;
    dio_get_bit_string(&in, dest, sizeof(dest));
    EXPECT_TRUE(in.bad_bit_string);
    EXPECT_STREQ(dest, "");
    dio_get_uint8(&in, &next);
    EXPECT_EQ(next, 0xff) << "nothing more consumed";
  }
  {
    unsigned char b[] = {42};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    int t[10];
    // The data ends after one entry, and the other nine are filled with the end mark.
    dio_get_tech_list(&in, t);
    EXPECT_EQ(t[0], 42);
    for (int i = 1; i < 10; i++) {
      EXPECT_EQ(t[i], A_LAST);
    }
  }
  {
    /* Received count 20: 16 entries. */
    Bytes b{1, 0, 20};
    for (int i = 0; i < 20; i++) {
      b.push_back(WEF_IMPR);
      b.push_back(static_cast<unsigned char>(i));
    }
    data_in in;
    dio_input_init(&in, b.data(), b.size());
    worklist w{};
    dio_get_worklist(&in, &w);
    EXPECT_TRUE(w.is_valid);
    EXPECT_EQ(w.wlids[15], 15);
    EXPECT_EQ(w.wlefs[15], WEF_IMPR);
    // The four entries beyond the 16th are not skipped: 4 * 2 = 8 bytes stay unread.
    EXPECT_EQ(dio_input_remaining(&in), 8u);
  }
  {
    /* Count 2: entry 2 is the end mark whatever it held. */
    Bytes b{1, 0, 2, WEF_UNIT, 3, WEF_IMPR, 4};
    data_in in;
    dio_input_init(&in, b.data(), b.size());
    worklist w{};
    // Stale values from an earlier use, which the reader has to overwrite.
    w.wlefs[2] = WEF_UNIT;
    w.wlids[2] = 77;
    dio_get_worklist(&in, &w);
    EXPECT_EQ(w.wlefs[2], WEF_END);
    EXPECT_EQ(w.wlids[2], 0);
    EXPECT_EQ(worklist_length(&w), 2);
  }
  {
    /* All radius cells '1': 1*(81+27+9+3+1) = 121. */
    unsigned char b[] = {121, 121, 121, 121};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    char map[26];
    dio_get_city_map(&in, map, sizeof(map));
    EXPECT_STREQ(map, "2111211111111111111121112");
  }
  {
    unsigned char b[] = {1, 2, 3};
    data_in in;
    dio_input_init(&in, b, sizeof(b));
    char map[26];
    // Three bytes are one too few, so none is decoded: the 20 sent cells become '0', while the
    // corners '2' and the centre '1' are filled in as usual.
    dio_get_city_map(&in, map, sizeof(map));
    EXPECT_STREQ(map, "2000200000001000000020002");
  }
}

} // namespace
