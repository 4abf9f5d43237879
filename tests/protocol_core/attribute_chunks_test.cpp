/* Attribute chunks: bytes, validity, cutting a block and putting it back. */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "game.h"
#include "mem.h"
#include "player.h"
#include "wire_harness.h"

namespace {

TEST(AttributeChunks, ChunkBytesAndDecode)
{
  FakeConn peer(wire_conn("+1.14.0"));
  packet_attribute_chunk c{};
  // This is the last chunk of a 2049 byte block: 2048 bytes come before it and its single byte
  // reaches the total exactly.
  c.offset = 2048;
  c.total_length = 2049;
  c.chunk_length = 1;
  c.data[0] = 0xab;
  auto d = expect_wire<packet_attribute_chunk>(
      peer, [&](connection *pc) { send_packet_attribute_chunk(pc, &c); },
      FrameBuilder(89).u32(2048).u32(2049).u32(1).u8(0xab).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->offset, 2048);
  EXPECT_EQ(d->total_length, 2049);
  EXPECT_EQ(d->chunk_length, 1);
  EXPECT_EQ(d->data[0], 0xab);

  /* The largest valid chunk (3595 bytes) fits the record. */
  FrameBuilder w(89);
  // Offset 0 with total and chunk length both 3595 makes this one chunk the entire block.
  w.u32(0).u32(3595).u32(3595);
  for (int i = 0; i < 3595; i++) {
    w.u8(i & 0xff);
  }
  auto big = peer.decode<packet_attribute_chunk>(w.build());
  ASSERT_TRUE(big);
  EXPECT_EQ(big->chunk_length, 3595);
  // Looks at the last byte, 3594 & 0xff = 10, so a copy that stopped short would show.
  EXPECT_EQ(big->data[3594], 3594 & 0xff);
}

TEST(AttributeChunks, InvalidChunksAreDroppedInTheServer)
{
  FakeConn peer(wire_conn("+1.14.0", true));
  // len is what the header declares and carry is how many data bytes really follow, so the two can
  // disagree.
  auto frame = [](long long off, long long total, long long len, int carry) {
    FrameBuilder w(89);
    w.u32(off).u32(total).u32(len);
    for (int i = 0; i < carry; i++) {
      w.u8(i);
    }
    return w.build();
  };
  // The cases sit close to the limits: 3596 is one more than the largest chunk, and an offset of
  // 10 in a block of 10 leaves no room for a byte. A total of 0xffffffff read as a signed 32-bit
  // number is -1.
  struct Case {
    const char *what;
    Bytes f;
  } cases[] = {
      {"length 3596", frame(0, 4000, 3596, 3596)},
      {"offset at the end", frame(10, 10, 1, 1)},
      {"100 declared, 99 carried", frame(0, 200, 100, 99)},
      {"100 declared, 101 carried", frame(0, 200, 100, 101)},
      {"longer than the block", frame(0, 5, 6, 6)},
      {"zero chunk", frame(0, 5, 0, 0)},
      {"negative offset", frame(-1, 5, 1, 1)},
      {"total 0 (old server)", frame(0, 0, 1, 1)},
      {"total 262144", frame(0, 262144, 1, 1)},
      {"total wraps negative", frame(0, 0xffffffffLL, 1, 1)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    auto r = peer.decode<packet_attribute_chunk>(k.f);
    // A true result without a packet means the frame was taken and dropped; an incomplete frame
    // gives false instead. No input may stay behind, or the next case would start in the middle of
    // old bytes.
    EXPECT_TRUE(peer.last_result());
    EXPECT_FALSE(r);
    EXPECT_EQ(peer.pending_input(), 0);
  }
  /* The next frame is read normally. */
  auto ok = peer.decode<packet_attribute_chunk>(frame(0, 262143, 2, 2));
  EXPECT_TRUE(ok);
}

TEST(AttributeChunks, BlockCutIntoChunksAndReassembled)
{
  FakeConn peer(wire_conn("+1.14.0"));
  struct player *src = &game.players[0];
  struct player *dst = &game.players[1];
  // The shortest length that needs two chunks: 2048 bytes and then 1.
  const int len = 2049;
  unsigned char *block = static_cast<unsigned char *>(qv_malloc(len));
  for (int i = 0; i < len; i++) {
    block[i] = static_cast<unsigned char>(i * 7);
  }
  // The players belong to the global game, so their own blocks are kept aside and put back at the
  // end.
  void *saved_data = src->attribute_block.data;
  int saved_len = src->attribute_block.length;
  src->attribute_block.data = block;
  src->attribute_block.length = len;

  send_attribute_block(src, peer.pc);
  Bytes out = peer.take();
  FrameBuilder a(89);
  a.u32(0).u32(2049).u32(2048);
  for (int i = 0; i < 2048; i++) {
    a.u8(i * 7);
  }
  Bytes expect = a.build();
  // The last byte of the block is 2048 * 7 = 14336 = 56 * 256, so it is stored as 0.
  Bytes b = FrameBuilder(89).u32(2048).u32(2049).u32(1).u8(2048 * 7).build();
  expect.insert(expect.end(), b.begin(), b.end());
  EXPECT_EQ(out.size(), expect.size());
  EXPECT_TRUE(out == expect);
  EXPECT_EQ(peer.pc->send_buffer->do_buffer_sends, 1); /* level restored */

  /* Back together on another player; a chunk at 2048 with no block is
   * dropped first. */
  void *dst_saved = dst->attribute_block.data;
  int dst_saved_len = dst->attribute_block.length;
  dst->attribute_block.data = nullptr;
  dst->attribute_block.length = 0;
  auto second = peer.decode<packet_attribute_chunk>(b);
  ASSERT_TRUE(second);
  generic_handle_attribute_chunk(dst, second.get());
  EXPECT_EQ(dst->attribute_block.data, nullptr);
  // The first frame is 2 length bytes, 1 type byte, 12 bytes for offset, total and chunk length,
  // and 2048 data bytes, 2063 in all.
  Bytes first(expect.begin(), expect.begin() + 15 + 2048);
  auto one = peer.decode<packet_attribute_chunk>(first);
  ASSERT_TRUE(one);
  generic_handle_attribute_chunk(dst, one.get());
  generic_handle_attribute_chunk(dst, second.get());
  ASSERT_EQ(dst->attribute_block.length, len);
  ASSERT_NE(dst->attribute_block.data, nullptr);
  EXPECT_EQ(memcmp(dst->attribute_block.data, block, len), 0);

  // The handler allocated this block on dst, so it is freed before the saved pointer overwrites
  // the only reference to it.
  qv_free(dst->attribute_block.data);
  dst->attribute_block.data = dst_saved;
  dst->attribute_block.length = dst_saved_len;
  qv_free(block);
  src->attribute_block.data = saved_data;
  src->attribute_block.length = saved_len;
}

TEST(AttributeChunks, LargestBlockIs128Chunks)
{
  /* Over a socket pair, read back as it is written. */
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Both ends are non-blocking: a write to a full socket or a read from an empty one has to
  // return, since one thread serves both sides.
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  fcntl(sv[1], F_SETFL, fcntl(sv[1], F_GETFL) | O_NONBLOCK);
  FakeConn peer(wire_conn("+1.14.0"));
  peer.pc->sock = sv[0];
  // At level 0 data goes to the socket as it is sent, without waiting for a last unbuffer.
  peer.pc->send_buffer->do_buffer_sends = 0;
  struct player *pl = &game.players[2];
  void *saved = pl->attribute_block.data;
  int saved_len = pl->attribute_block.length;
  const int len = MAX_ATTRIBUTE_BLOCK - 1;
  pl->attribute_block.data = qv_calloc(1, len);
  pl->attribute_block.length = len;
  send_attribute_block(pl, peer.pc);
  Bytes all;
  unsigned char b[8192];
  // Reading makes room in the socket and flushing fills it again. The loop ends once the send
  // buffer is empty and a read brought nothing; the bound on rounds stops a stalled connection
  // from hanging the test.
  for (int rounds = 0; rounds < 100000; rounds++) {
    ssize_t n = read(sv[1], b, sizeof(b));
    if (n > 0) {
      all.insert(all.end(), b, b + n);
    }
    if (peer.pc->send_buffer->ndata == 0 && n <= 0) {
      break;
    }
    flush_connection_send_buffer_all(peer.pc);
  }
  int frames = 0;
  size_t pos = 0;
  int expect_offset = 0;
  while (pos + 3 <= all.size()) {
    // The length has its high byte first and counts itself and the type byte: 2048 data bytes give
    // 2063, sent as 08 0f.
    size_t flen = (all[pos] << 8) | all[pos + 1];
    // Stops the walk on a short length: 0 would leave pos where it is for ever, and below 15 the
    // offset could not be read.
    ASSERT_GE(flen, 15u);
    EXPECT_EQ(all[pos + 2], PACKET_ATTRIBUTE_CHUNK);
    int offset = (all[pos + 3] << 24) | (all[pos + 4] << 16)
                 | (all[pos + 5] << 8) | all[pos + 6];
    EXPECT_EQ(offset, expect_offset);
    expect_offset += static_cast<int>(flen) - 15;
    pos += flen;
    frames++;
  }
  EXPECT_EQ(pos, all.size());
  EXPECT_EQ(frames, 128);
  EXPECT_EQ(expect_offset, len);
  qv_free(pl->attribute_block.data);
  pl->attribute_block.data = saved;
  pl->attribute_block.length = saved_len;
  // The test closes both descriptors itself, so the connection must no longer refer to sv[0] when
  // it is destroyed.
  peer.pc->sock = -1;
  close(sv[0]);
  close(sv[1]);
}

TEST(AttributeChunksDeathTest, ClientLeavesOnAnOldServersChunk)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A total of 0 is merely dropped by a server, but a client has to exit with code 1 during the
  // decode. If the decode returned, exit(0) would give the wrong code and fail the test.
  EXPECT_EXIT(
      {
        FakeConn client(wire_conn("+1.14.0", false));
        auto r = client.decode<packet_attribute_chunk>(
            FrameBuilder(89).u32(0).u32(0).u32(1).u8(1).build());
        (void)r;
        exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

} // namespace
