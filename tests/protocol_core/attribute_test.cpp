/* Attribute chunks: cutting a block, the chunk's golden bytes, dropping
 * invalid chunks, and putting a block back together. */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "attribute.h"
#include "game.h"
#include "mem.h"
#include "packets.h"
#include "player.h"
#include "protocol_test_util.h"

namespace {

// Puts the highest byte first: 2049 becomes 00 00 08 01. A negative int passed in converts modulo
// 2^32, so -1 becomes ff ff ff ff.
void put_u32(Bytes &b, uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8) {
    b.push_back(static_cast<unsigned char>(v >> shift));
  }
}

// Builds the frame by hand so that it can be invalid: declared goes into the header while carried
// sets how many data bytes follow. Data byte i is i * 7 cut to 8 bits.
Bytes chunk_frame(int offset, int total, int declared, size_t carried)
{
  Bytes body;
  put_u32(body, offset);
  put_u32(body, total);
  put_u32(body, declared);
  for (size_t i = 0; i < carried; i++) {
    body.push_back(static_cast<unsigned char>(i * 7));
  }
  Bytes f;
  // The length counts its own two bytes and the type byte. Three data bytes make a body of 15 and
  // a length of 18.
  const size_t len = body.size() + 3;
  f.push_back(static_cast<unsigned char>(len >> 8));
  f.push_back(static_cast<unsigned char>(len & 0xff));
  f.push_back(PACKET_ATTRIBUTE_CHUNK);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// Owns a player together with its attribute block, whether the constructor made the block or
// generic_handle_attribute_chunk did later. Length 0 gives a player without a block, ready to
// receive one.
struct PlayerWithBlock {
  explicit PlayerWithBlock(int length) : p(std::make_unique<player>())
  {
    if (length > 0) {
      p->attribute_block.length = length;
      p->attribute_block.data = qv_malloc(length);
      auto *d = static_cast<unsigned char *>(p->attribute_block.data);
      for (int i = 0; i < length; i++) {
        // i * 31 alone repeats every 256 bytes, so a chunk stored 2048 bytes out of place would
        // look right. Adding i / 256 prevents that: byte 0 is 0, byte 2048 is 8.
        d[i] = static_cast<unsigned char>((i * 31 + i / 256) & 0xff);
      }
    }
  }
  ~PlayerWithBlock() { qv_free(p->attribute_block.data); }
  Bytes block() const
  {
    // Returns a copy, so the result stays valid after the player is gone. Without a block, length
    // 0 gives an empty result.
    auto *d = static_cast<const unsigned char *>(p->attribute_block.data);
    return Bytes(d, d + p->attribute_block.length);
  }
  std::unique_ptr<player> p;
};

class Attribute : public ::testing::Test {
protected:
  // is_server is global and decides how a bad total is treated, so it is set before each test and
  // set again afterwards for whatever runs next.
  void SetUp() override { is_server = true; }
  void TearDown() override { is_server = true; }
};

TEST_F(Attribute, ChunkGoldenBytes)
{
  FakeConn c(raw_peer());
  struct packet_attribute_chunk chunk {};
  chunk.offset = 0;
  chunk.total_length = 3;
  chunk.chunk_length = 3;
  memcpy(chunk.data, "abc", 3);
  send_packet_attribute_chunk(c.pc, &chunk);
  // 00 12 is the whole frame length, 18, and 59 is type 89 in hex. Offset 0, total 3 and chunk
  // length 3 follow in four bytes each, then the letters.
  EXPECT_EQ(hex(c.drain_peer()),
            "00 12 59 00 00 00 00 00 00 00 03 00 00 00 03 61 62 63");
}

TEST_F(Attribute, BlocksAreCutIntoChunksOf2048)
{
  const struct {
    int length;
    // 2048 and 2049 lie on either side of the chunk size. 262143 is 127 * 2048 + 2047, hence 127
    // full chunks and a shorter one.
    size_t chunks;
  } cases[] = {{1, 1}, {2048, 1}, {2049, 2}, {262143, 128}};
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.length);
    FakeConn sender(raw_peer()), receiver(raw_peer());
    PlayerWithBlock from(tc.length), to(0);

    /* More than one burst for the large block: read as it goes out. */
    Bytes stream;
    send_attribute_block(from.p.get(), sender.pc);
    while (sender.pc->send_buffer->ndata > 0) {
      Bytes part = sender.drain_peer();
      stream.insert(stream.end(), part.begin(), part.end());
      flush_connection_send_buffer_all(sender.pc);
    }
    // The loop ends as soon as the send buffer is empty, so what the last flush wrote is still in
    // the socket and is collected here.
    Bytes rest = sender.drain_peer();
    stream.insert(stream.end(), rest.begin(), rest.end());
    std::vector<Frame> frames = split_frames(stream);
    ASSERT_EQ(frames.size(), tc.chunks);

    for (size_t i = 0; i < frames.size(); i++) {
      const Bytes &f = frames[i].bytes;
      ASSERT_EQ(frames[i].type, PACKET_ATTRIBUTE_CHUNK);
      // Clears the receive buffer so that each frame is decoded alone.
      receiver.pc->buffer->ndata = 0;
      receiver.feed(f);
      enum packet_type type;
      bool result;
      auto *chunk = static_cast<packet_attribute_chunk *>(
          get_packet_from_connection(receiver.pc, &type, &result));
      ASSERT_NE(chunk, nullptr);
      EXPECT_EQ(chunk->offset, static_cast<int>(i) * 2048);
      EXPECT_EQ(chunk->total_length, tc.length);
      // For a block of 2049 the second chunk, i = 1, is min(2048, 1) = 1 byte long.
      EXPECT_EQ(chunk->chunk_length,
                std::min(2048, tc.length - static_cast<int>(i) * 2048));
      // The chunks have to be handed over in order: the one at offset 0 creates the block and the
      // later ones fill it.
      generic_handle_attribute_chunk(to.p.get(), chunk);
      free_packet(type, chunk);
    }
    EXPECT_EQ(to.block(), from.block());
  }
}

TEST_F(Attribute, NoBlockNoPlayerOrNoConnectionSendsNothing)
{
  FakeConn c(raw_peer());
  PlayerWithBlock none(0);
  send_attribute_block(none.p.get(), c.pc);
  send_attribute_block(nullptr, c.pc);
  PlayerWithBlock some(10);
  // No output can be observed without a connection, so the call only has to return.
  send_attribute_block(some.p.get(), nullptr);
  EXPECT_TRUE(c.drain_peer().empty());
}

TEST_F(Attribute, InvalidChunksAreDroppedAndTheConnectionStays)
{
  const struct {
    const char *what;
    int offset, total, declared;
    size_t carried;
    bool accepted;
  } cases[] = {
      {"largest valid chunk", 0, 5000, 3595, 3595, true},
      {"chunk length 3596", 0, 5000, 3596, 3596, false},
      {"offset equal to total", 10, 10, 5, 5, false},
      {"declared 100, carries 99", 0, 1000, 100, 99, false},
      {"declared 100, carries 101", 0, 1000, 100, 101, false},
      {"chunk longer than block", 0, 50, 60, 60, false},
      {"negative offset", -1, 50, 10, 10, false},
      {"zero chunk length", 0, 50, 0, 0, false},
      {"total too large (server)", 0, 262144, 10, 10, false},
      {"total zero (server)", 0, 0, 10, 10, false},
      {"header cut short", -2, 0, 0, 0, false},
  };
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.what);
    FakeConn c(raw_peer());
    LogCapture log(LOG_VERBOSE);
    Bytes f = chunk_frame(tc.offset, tc.total, tc.declared, tc.carried);
    // Offset -2 is a marker for the case written by hand: a frame of 9 bytes has only 6 after its
    // own header, fewer than the 12 that offset, total and chunk length take up.
    if (tc.offset == -2) {
      f = Bytes{0x00, 0x09, PACKET_ATTRIBUTE_CHUNK, 0, 0, 0, 0, 0, 1};
    }
    c.feed(f);
    // A pong follows each chunk. Reading it afterwards shows that exactly one frame was removed,
    // whether the chunk was accepted or dropped.
    c.feed(Bytes{0x00, 0x03, PACKET_CONN_PONG});
    enum packet_type type;
    bool result = false;
    void *p = get_packet_from_connection(c.pc, &type, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(p != nullptr, tc.accepted);
    if (p) {
      auto *chunk = static_cast<packet_attribute_chunk *>(p);
      // Only the largest chunk is accepted, so its last byte can be checked: 3594 * 7 = 25158,
      // which is 70 in 8 bits.
      EXPECT_EQ(chunk->data[3594], static_cast<unsigned char>(3594 * 7));
    } else {
      EXPECT_TRUE(log.contains("attribute chunk"));
    }
    free_packet(type, p);
    EXPECT_TRUE(c.pc->used);
    EXPECT_EQ(c.closes, 0);
    /* The frame is gone; the next one is read. */
    p = get_packet_from_connection(c.pc, &type, &result);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(type, PACKET_CONN_PONG);
    free_packet(type, p);
  }
}

TEST_F(Attribute, OldServerEndsTheClient)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // is_server is changed only in the child process, so the parent stays a server. Reading the
  // packet has to end that process with code 1; simply returning fails the test.
  EXPECT_EXIT(
      {
        is_server = false;
        FakeConn c(raw_peer());
        c.feed(chunk_frame(0, 0, 10, 10));
        enum packet_type type;
        bool result;
        get_packet_from_connection(c.pc, &type, &result);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(Attribute, ReassemblyDropsChunksThatDoNotFit)
{
  PlayerWithBlock to(0);
  struct packet_attribute_chunk chunk {};

  /* No block yet: a chunk at offset 2048 is dropped. */
  chunk.offset = 2048;
  chunk.total_length = 4000;
  chunk.chunk_length = 100;
  generic_handle_attribute_chunk(to.p.get(), &chunk);
  EXPECT_EQ(to.p->attribute_block.data, nullptr);

  /* A first chunk starts a block of the whole length. */
  chunk.offset = 0;
  chunk.chunk_length = 2048;
  memset(chunk.data, 0x11, 2048);
  generic_handle_attribute_chunk(to.p.get(), &chunk);
  ASSERT_NE(to.p->attribute_block.data, nullptr);
  // The length comes from total_length, though only 2048 of the 4000 bytes have arrived.
  EXPECT_EQ(to.p->attribute_block.length, 4000);

  /* A chunk of a block of another length is dropped. */
  chunk.offset = 2048;
  chunk.total_length = 5000;
  chunk.chunk_length = 100;
  memset(chunk.data, 0x22, 100);
  generic_handle_attribute_chunk(to.p.get(), &chunk);
  // Byte 2048 was not covered by the first chunk and is still 0, so the rest of a new block starts
  // out zeroed and the 0x22 bytes were not stored.
  EXPECT_EQ(static_cast<unsigned char *>(to.p->attribute_block.data)[2048], 0);

  /* One that runs past the end is dropped too. */
  chunk.total_length = 4000;
  // 3990 + 20 is 4010, ten bytes past the end of the block.
  chunk.offset = 3990;
  chunk.chunk_length = 20;
  generic_handle_attribute_chunk(to.p.get(), &chunk);

  chunk.offset = 2048;
  // 2048 + 1952 is 4000, so this chunk ends exactly at the end and is accepted.
  chunk.chunk_length = 1952;
  memset(chunk.data, 0x33, 1952);
  generic_handle_attribute_chunk(to.p.get(), &chunk);
  Bytes block = to.block();
  EXPECT_EQ(block[0], 0x11);
  // Bytes 2047 and 2048 are the two sides of the seam between the chunks.
  EXPECT_EQ(block[2047], 0x11);
  EXPECT_EQ(block[2048], 0x33);
  EXPECT_EQ(block[3999], 0x33);
}

TEST_F(Attribute, ListSendReachesEveryConnection)
{
  FakeConn a(raw_peer()), b(raw_peer());
  struct conn_list list;
  conn_list_init(&list);
  conn_list_insert_back(&list, a.pc);
  conn_list_insert_back(&list, b.pc);
  struct packet_attribute_chunk chunk {};
  chunk.total_length = 1;
  chunk.chunk_length = 1;
  lsend_packet_attribute_chunk(&list, &chunk);
  // 3 bytes of length and type, 12 of header numbers and 1 data byte.
  EXPECT_EQ(a.drain_peer().size(), 16u);
  EXPECT_EQ(b.drain_peer().size(), 16u);
  // Empties the list while both connections still exist.
  conn_list_unlink_all(&list);
}

} // namespace
