/* Send buffering levels, the cut of a peer that stops reading, request ids
 * and receiving whole frames. */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capstr.h"
#include "game.h"
#include "wire_harness.h"

namespace {

/* A logged-in connection over one end of a socket pair, speaking the
 * base capability, its closes counted. */
FakeConnOptions sock_conn()
{
  FakeConnOptions o;

  o.transport = FakeTransport::socket_pair;
  o.capability = "+1.14.0";
  o.server_side = true;
  o.count_closes = true;
  return o;
}

// Buffering levels nest: two opens need two closes. Closing the inner one leaves the data in the
// send buffer, and closing the outer one writes it.
TEST(ConnectionBuffering, BufferingLevelsFlushOnlyAtTheLastClose)
{
  FakeConn c(sock_conn());
  connection_do_buffer(c.pc);
  connection_do_buffer(c.pc);
  send_packet_generic_empty(c.pc, PACKET_FREEZE_HINT);
  send_packet_generic_empty(c.pc, PACKET_THAW_HINT);
  EXPECT_EQ(c.drain_peer().size(), 0u);
  connection_do_unbuffer(c.pc);
  EXPECT_EQ(c.drain_peer().size(), 0u);
  // Two empty packets of 3 bytes each, two for the length and one for the type.
  EXPECT_EQ(c.pc->send_buffer->ndata, 6);
  connection_do_unbuffer(c.pc);
  EXPECT_EQ(c.drain_peer().size(), 6u);
  LogCapture logs(LOG_DEBUG);
  // This call has no matching open. It is logged and the level stays at 0; a level of -1 would
  // upset the next open.
  connection_do_unbuffer(c.pc);
  EXPECT_TRUE(logs.contains("Too many calls to unbuffer tester!"));
  EXPECT_EQ(c.pc->send_buffer->do_buffer_sends, 0);
  /* Unbuffered: written at once. */
  send_packet_generic_empty(c.pc, PACKET_START_TURN);
  EXPECT_EQ(c.drain_peer().size(), 3u);
}

TEST(ConnectionBuffering, BufferedBurstIsWrittenInFrameSizedBatches)
{
  FakeConn c(sock_conn());
  connection_do_buffer(c.pc);
  unsigned char data[4000];
  memset(data, 1, sizeof(data));
  send_connection_data(c.pc, data, 4000);
  EXPECT_EQ(c.drain_peer().size(), 0u);
  // 4000 bytes fit in one batch, but 4200 do not, so data has to be written even though the
  // buffering level is still open.
  send_connection_data(c.pc, data, 200);
  EXPECT_LE(c.pc->send_buffer->ndata, 4095);
  // At most 4095 bytes may remain, so at least 105 were written. The sum shows that none were lost
  // or sent twice.
  EXPECT_EQ(c.drain_peer().size() + c.pc->send_buffer->ndata, 4200u);
}

TEST(ConnectionBuffering, LaggingPeerIsCutPastHalfAMegabyte)
{
  FakeConn c(sock_conn());
  // With the socket full nothing can be written, so whatever is sent from here on piles up in the
  // send buffer.
  c.fill_socket();
  unsigned char frame[4096];
  memset(frame, 2, sizeof(frame));
  // 128 * 4096 is 524288 bytes, exactly the limit. The connection survives a full buffer, and the
  // single byte sent afterwards cuts it.
  for (int i = 0; i < 128; i++) {
    send_connection_data(c.pc, frame, 4096);
    ASSERT_EQ(c.closes, 0) << "cut after " << i + 1 << " frames";
  }
  EXPECT_EQ(c.pc->send_buffer->ndata, 524288);
  EXPECT_EQ(c.pc->send_buffer->nsize, 524288);
  LogCapture logs(LOG_DEBUG);
  send_connection_data(c.pc, frame, 1);
  EXPECT_EQ(c.closes, 1);
  // The number tells which send path hit the limit: 2 without buffering, 1 with an open buffering
  // level, as the last test expects.
  EXPECT_TRUE(logs.contains("due to huge send buffer (2)"));
}

TEST(ConnectionBuffering, LaggingPeerWhileClosingIsOnlyMarked)
{
  FakeConn c(sock_conn());
  c.fill_socket();
  unsigned char frame[4096] = {0};
  connection_do_buffer(c.pc);
  for (int i = 0; i < 128; i++) {
    send_connection_data(c.pc, frame, 4096);
  }
  ASSERT_EQ(c.closes, 0);
  // While this global count is above zero, going over the limit only sets the connection's own
  // flag of the same name and leaves the socket open.
  delayed_disconnect++;
  send_connection_data(c.pc, frame, 4096);
  EXPECT_EQ(c.closes, 0);
  EXPECT_TRUE(c.pc->delayed_disconnect);
  // Has to return to zero before the next send, and so that later tests are not affected.
  delayed_disconnect--;
  /* The next send on the marked connection closes it. */
  send_connection_data(c.pc, frame, 3);
  EXPECT_EQ(c.closes, 1);
}

TEST(ConnectionBuffering, RequestIdsCountInTheClientOnly)
{
  FakeConn c(sock_conn());
  is_server = false;
  c.pc->client.last_request_id_used = 0;
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PONG), 1);
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PONG), 2);
  EXPECT_EQ(c.pc->client.last_request_id_used, 2);
  // Ids wrap at 16 bits and 65535 is followed by 2, not by 0 or 1. The larger number 65536 + 65535
  // has the same low 16 bits and gives 2 as well.
  c.pc->client.last_request_id_used = 65535;
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PONG), 2);
  c.pc->client.last_request_id_used = 65536 + 65535;
  EXPECT_EQ(get_next_request_id(65536 + 65535), 2);
  EXPECT_EQ(get_next_request_id(1), 2);
  EXPECT_EQ(get_next_request_id(65534), 65535);
  // On the server a send returns 0 and the counter keeps its value, here 9.
  is_server = true;
  c.pc->client.last_request_id_used = 9;
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PING), 0);
  EXPECT_EQ(c.pc->client.last_request_id_used, 9);
  (void)c.drain_peer();
}

TEST(ConnectionBuffering, FramesSplitAndJoined)
{
  FakeConn peer(wire_conn("+1.14.0"));
  Bytes a = FrameBuilder(17).u8(1).u8(2).u32(3).str("one").build();
  Bytes b = FrameBuilder(2).build();
  Bytes both = a;
  both.insert(both.end(), b.begin(), b.end());
  // Cuts the first frame after its 3 byte header and the two one-byte fields, so its length is
  // known but its body is incomplete.
  Bytes head(both.begin(), both.begin() + 5);
  Bytes tail(both.begin() + 5, both.end());
  auto none = peer.decode<packet_generic_message>(head);
  // False asks for more input; the five bytes stay buffered and join with the tail.
  EXPECT_FALSE(peer.last_result());
  EXPECT_FALSE(none);
  auto m = peer.decode<packet_generic_message>(tail);
  EXPECT_TRUE(peer.last_result());
  ASSERT_TRUE(m);
  EXPECT_STREQ(m->message, "one");
  // Feeds nothing new: the second frame came in with the tail and is already waiting.
  auto e = peer.decode<packet_generic_empty>(Bytes{});
  EXPECT_TRUE(peer.last_result());
  EXPECT_EQ(peer.last_type(), PACKET_PROCESSING_STARTED);
  EXPECT_EQ(peer.pending_input(), 0);

  /* Unknown type: removed, the next is read. */
  LogCapture logs(LOG_DEBUG);
  Bytes unknown = FrameBuilder(200).u8(1).build();
  unknown.insert(unknown.end(), b.begin(), b.end());
  auto u = peer.decode<packet_generic_empty>(unknown);
  EXPECT_TRUE(peer.last_result());
  EXPECT_FALSE(u);
  EXPECT_TRUE(logs.contains("unknown packet type 200"));
  auto v = peer.decode<packet_generic_empty>(Bytes{});
  EXPECT_TRUE(peer.last_result());
  EXPECT_EQ(peer.last_type(), PACKET_PROCESSING_STARTED);

  /* Two trailing bytes: delivered, logged as long. */
  Bytes longer =
      FrameBuilder(17).u8(1).u8(2).u32(3).str("x").u8(0).u8(0).build();
  auto l = peer.decode<packet_generic_message>(longer);
  ASSERT_TRUE(l);
  EXPECT_TRUE(logs.contains("received long packet (type 17"));
}

TEST(ConnectionBuffering, CapabilityDecidedPerConnectionAndFollowsChanges)
{
  FakeConn peer(wire_conn("+1.14.0 continent"));
  packet_tile_info t{};
  t.x = 1;
  t.y = 2;
  t.type = 3;
  t.continent = 9;
  send_packet_tile_info(peer.pc, &t);
  // The frame has 9 bytes without the optional fields. continent and borders add 2 each, so either
  // one gives 11 and both give 13.
  EXPECT_EQ(peer.take().size(), 11u);
  /* The same connection after its capability changed. */
  strcpy(peer.pc->capability, "+1.14.0 borders");
  send_packet_tile_info(peer.pc, &t);
  EXPECT_EQ(peer.take().size(), 11u);
  // The known word is only a prefix of this one, so the field must be left out.
  strcpy(peer.pc->capability, "+1.14.0 continents");
  send_packet_tile_info(peer.pc, &t);
  EXPECT_EQ(peer.take().size(), 9u) << "whole words only";
  // A leading plus sign and a comma as separator do not stop a word from matching.
  strcpy(peer.pc->capability, "+1.14.0 +continent,borders");
  send_packet_tile_info(peer.pc, &t);
  EXPECT_EQ(peer.take().size(), 13u);
}

TEST(ConnectionBuffering, BuiltInCapabilityString)
{
  unsetenv("QUORVAN_CAPS");
  init_our_capability();
  EXPECT_STREQ(our_capability,
               "+1.14.0 conn_info +occupied team tech_impr_gfx "
               "city_struct_minor_cleanup obsolete_last class_legend "
               "+impr_req +waste +fastfocus +continent +small_dipl "
               "+no_nation_selected +diplomacy +no_extra_tiles +diplomacy2 "
               "+citizens_style +root_tech auth +nat_ulimit +retake "
               "+goto_pack borders dip +packet_short_unit +unit_occupied "
               "endgame_rep +terr_flags +topo_id +goto_pack");
  setenv("QUORVAN_CAPS", "+1.14.0", 1);
  init_our_capability();
  EXPECT_STREQ(our_capability, "+1.14.0");
  unsetenv("QUORVAN_CAPS");
  init_our_capability();
}

TEST(ConnectionBuffering, FrameShorterThanItsHeaderClosesTheConnection)
{
  // The length counts the 3 header bytes, so 0 and 2 are impossible. The start of the next frame
  // cannot be worked out from them, and the connection is closed instead of skipping the frame.
  for (int declared : {0, 2}) {
    SCOPED_TRACE(declared);
    FakeConn c(sock_conn());
    Bytes f{0, static_cast<unsigned char>(declared), 2, 0, 3, 2};
    memcpy(c.pc->buffer->data, f.data(), f.size());
    c.pc->buffer->ndata = static_cast<int>(f.size());
    enum packet_type type;
    // Starts as true, so the false expected below must have been set by the call.
    bool got = true;
    void *p = get_packet_from_connection(c.pc, &type, &got);
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(got);
    EXPECT_EQ(c.closes, 1);
  }
}

TEST(ConnectionBuffering, AccessLevelNamesAndDescriptions)
{
  // One letter is enough to name a level, but upper case is not matched.
  EXPECT_EQ(cmdlevel_named("c"), ALLOW_CTRL);
  EXPECT_EQ(cmdlevel_named("x"), ALLOW_UNRECOGNIZED);
  EXPECT_EQ(cmdlevel_named("CTRL"), ALLOW_UNRECOGNIZED);
  EXPECT_EQ(cmdlevel_named(""), ALLOW_NONE);
  EXPECT_STREQ(cmdlevel_name(ALLOW_HACK), "hack");
  connection c{};
  c.established = true;
  // No username is set yet, and the description falls back to this fixed word.
  EXPECT_STREQ(conn_description(&c), "server");
  strcpy(c.username, "ann");
  strcpy(c.addr, "host");
  c.observer = true;
  EXPECT_STREQ(conn_description(&c), "ann from host (observer)");
  // observer is still true, but the note about the incomplete connection takes its place.
  c.established = false;
  EXPECT_STREQ(conn_description(&c), "ann from host (connection incomplete)");
}

TEST(ConnectionBuffering, ListSendSurvivesAReceiverCutDuringItsSend)
{
  FakeConn a(sock_conn()), b(sock_conn());
  // Static, as is unlink_from, because the callback is a lambda without captures and cannot reach
  // ordinary locals.
  static int closes;

  closes = 0;
  /* a's socket takes nothing and its buffer is full: the next frame cuts
   * it, and its close unlinks it from the list. */
  a.fill_socket();
  unsigned char frame[4096] = {0};
  for (int i = 0; i < 128; i++) {
    send_connection_data(a.pc, frame, 4096);
  }
  conn_list dest;
  conn_list_init(&dest);
  // The connection that will be cut goes in first, so its link disappears while the list is being
  // walked and b still has to be reached.
  conn_list_insert_back(&dest, a.pc);
  conn_list_insert_back(&dest, b.pc);
  static conn_list *unlink_from;
  unlink_from = &dest;
  close_socket_set_callback([](connection *pc) {
    closes++;
    pc->used = false;
    conn_list_unlink(unlink_from, pc);
  });
  packet_generic_message m{};
  m.x = -1;
  m.event = 1;
  sz_strlcpy(m.message, "to all");
  lsend_packet_generic_message(&dest, PACKET_CHAT_MSG, &m);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(conn_list_size(&dest), 1);
  // 3 header bytes, 6 for the two one-byte fields and the 32-bit event, and 7 for the text with
  // its terminating zero.
  EXPECT_EQ(b.drain_peer().size(), 3u + 6 + 7);
  conn_list_unlink_all(&dest);
  // The callback above uses unlink_from, which points at the local dest, so it must not stay
  // installed after this test.
  fake_conn_count_closes();
}

TEST(ConnectionBuffering, BufferedLaggingPeerIsCutToo)
{
  FakeConn c(sock_conn());
  c.fill_socket();
  unsigned char frame[4096] = {0};
  connection_do_buffer(c.pc);
  for (int i = 0; i < 128; i++) {
    send_connection_data(c.pc, frame, 4096);
  }
  ASSERT_EQ(c.closes, 0);
  LogCapture logs(LOG_DEBUG);
  // The buffer already holds 524288 bytes, so these ten go past the limit even with a buffering
  // level open.
  send_connection_data(c.pc, frame, 10);
  EXPECT_EQ(c.closes, 1);
  EXPECT_TRUE(logs.contains("due to huge send buffer (1)"));
}

} // namespace
