/* Framing: whole, split and bundled frames, bad lengths, unknown types,
 * the malformed-packet report, request ids and sending to lists. */
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game.h"
#include "packets.h"
#include "protocol_test_util.h"
#include "support.h"

namespace {

/* Frames as a peer would send them. */
Bytes frame(int type, const Bytes &body)
{
  Bytes f;
  // The length counts the three header bytes too. An empty body gives 00 03, and a body of 300
  // bytes gives 303, sent as 01 2F, high byte first.
  int len = static_cast<int>(body.size()) + 3;
  f.push_back(static_cast<unsigned char>(len >> 8));
  f.push_back(static_cast<unsigned char>(len & 0xff));
  f.push_back(static_cast<unsigned char>(type));
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes chat_body(const char *text)
{
  /* x 255, y 255 (no position), event u32, the text. */
  Bytes b = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x03};
  // The extra 1 copies the terminator, which is part of the wire format. "x" thus makes a body of
  // 6 + 2 = 8 bytes.
  b.insert(b.end(), text, text + strlen(text) + 1);
  return b;
}

class Framing : public ::testing::Test {
protected:
  // is_server is a global that some tests switch to false. Setting it on both sides of each test
  // keeps the role from leaking, even when an ASSERT leaves a test early.
  void SetUp() override { is_server = true; }
  void TearDown() override { is_server = true; }
};

/* Takes the next packet and checks whether a frame was consumed. */
void *next_packet(FakeConn &c, enum packet_type *type, bool *result)
{
  // The pointer and the result answer different questions: a dropped frame gives null with result
  // true, while an empty or incomplete buffer gives null with result false.
  return get_packet_from_connection(c.pc, type, result);
}

TEST_F(Framing, HeaderOnlyFrameIsAProcessingStartedPacket)
{
  FakeConn c(raw_peer());
  c.feed(Bytes{0x00, 0x03, 0x02});
  enum packet_type type = PACKET_LAST;
  bool result = false;
  void *p = next_packet(c, &type, &result);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(result);
  EXPECT_EQ(type, PACKET_PROCESSING_STARTED);
  EXPECT_EQ(c.pc->buffer->ndata, 0);
  // The first frame taken clears this flag.
  EXPECT_FALSE(c.pc->first_packet);
  free_packet(type, p);

  p = next_packet(c, &type, &result);
  EXPECT_EQ(p, nullptr);
  EXPECT_FALSE(result);
}

TEST_F(Framing, TwoFramesInOneReadComeOneAfterAnother)
{
  FakeConn c(raw_peer());
  Bytes both = frame(PACKET_CHAT_MSG, chat_body("hello"));
  Bytes second = frame(PACKET_CONN_PONG, {});
  both.insert(both.end(), second.begin(), second.end());
  c.peer_send(both);

  enum packet_type type;
  bool result;
  void *p = next_packet(c, &type, &result);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(type, PACKET_CHAT_MSG);
  auto *msg = static_cast<packet_generic_message *>(p);
  EXPECT_STREQ(msg->message, "hello");
  // 255 on the wire stands for "no position" and is decoded as -1.
  EXPECT_EQ(msg->x, -1);
  EXPECT_EQ(msg->y, -1);
  free_packet(type, p);

  p = next_packet(c, &type, &result);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(type, PACKET_CONN_PONG);
  free_packet(type, p);
  EXPECT_EQ(c.pc->buffer->ndata, 0);
}

TEST_F(Framing, SplitFrameIsReturnedOnlyWhenComplete)
{
  FakeConn c(raw_peer());
  Bytes f = frame(PACKET_CHAT_MSG, chat_body("split over two reads"));
  // The cuts fall inside the length field, between length and type, between header and body, and
  // just before the last byte.
  for (size_t cut : {size_t(1), size_t(2), size_t(3), f.size() - 1}) {
    SCOPED_TRACE(cut);
    c.peer_send(Bytes(f.begin(), f.begin() + cut));
    enum packet_type type;
    // Starting from true shows that the call itself sets the result to false.
    bool result = true;
    EXPECT_EQ(next_packet(c, &type, &result), nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(c.pc->buffer->ndata, static_cast<int>(cut));

    c.peer_send(Bytes(f.begin() + cut, f.end()));
    void *p = next_packet(c, &type, &result);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(static_cast<packet_generic_message *>(p)->message,
                 "split over two reads");
    free_packet(type, p);
    // The connection is used again for the next cut, so nothing may be left over in its buffer.
    EXPECT_EQ(c.pc->buffer->ndata, 0);
  }
}

TEST_F(Framing, LengthBelowThreeClosesTheConnection)
{
  for (int len : {0, 1, 2}) {
    SCOPED_TRACE(len);
    FakeConn c(raw_peer());
    LogCapture log(LOG_VERBOSE);
    // A complete three-byte frame follows the bad one. It must not be returned: after a bad length
    // the start of the next frame is unknown, so the connection is closed instead of searching on.
    c.feed(
        Bytes{0x00, static_cast<unsigned char>(len), 0x02, 0x00, 0x03, 0x02});
    enum packet_type type;
    bool result = true;
    EXPECT_EQ(next_packet(c, &type, &result), nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(c.closes, 1);
    EXPECT_FALSE(c.pc->used);
    EXPECT_TRUE(log.contains("received frame with bad length"));
  }

  /* While a close is in progress the connection is only marked, and
   * yields nothing more. */
  FakeConn c(raw_peer());
  c.feed(Bytes{0x00, 0x00, 0x02, 0x00, 0x03, 0x02});
  // This global counter defers closing while it is above zero. It has to be lowered again at the
  // end, or closes in later tests would be deferred too.
  delayed_disconnect++;
  enum packet_type type;
  bool result = true;
  EXPECT_EQ(next_packet(c, &type, &result), nullptr);
  EXPECT_TRUE(c.pc->delayed_disconnect);
  EXPECT_EQ(c.closes, 0);
  // Even a complete, valid frame is held back once the connection is marked.
  c.feed(Bytes{0x00, 0x03, 0x02});
  EXPECT_EQ(next_packet(c, &type, &result), nullptr);
  EXPECT_FALSE(result);
  delayed_disconnect--;
}

TEST_F(Framing, UnknownTypeIsDroppedAndTheNextFrameRead)
{
  FakeConn c(raw_peer());
  LogCapture log(LOG_VERBOSE);
  Bytes bytes = frame(200, {1, 2, 3});
  Bytes pong = frame(PACKET_CONN_PONG, {});
  bytes.insert(bytes.end(), pong.begin(), pong.end());
  c.feed(bytes);

  enum packet_type type;
  bool result = false;
  // Null with result true means that a frame was consumed but not delivered. A reading loop must
  // therefore stop on the result and not on the pointer, or it would leave the pong behind.
  EXPECT_EQ(next_packet(c, &type, &result), nullptr);
  EXPECT_TRUE(result);
  EXPECT_EQ(type, PACKET_LAST);
  EXPECT_TRUE(log.contains("unknown packet type 200 received from tester"));
  EXPECT_TRUE(c.pc->used);

  void *p = next_packet(c, &type, &result);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(type, PACKET_CONN_PONG);
  free_packet(type, p);
}

TEST_F(Framing, OversizedFrameFillsTheBufferAndEndsTheStream)
{
  FakeConn c(raw_peer());
  // The header announces 5000 bytes (0x13 0x88), but the buffer is full at 4096, so the frame can
  // never become complete.
  Bytes big(4096, 0x41);
  big[0] = 5000 >> 8;
  big[1] = 5000 & 0xff;
  big[2] = PACKET_CHAT_MSG;
  c.peer_send(big);
  EXPECT_EQ(c.pc->buffer->ndata, 4096);
  enum packet_type type;
  bool result = true;
  EXPECT_EQ(next_packet(c, &type, &result), nullptr);
  EXPECT_FALSE(result);
  Bytes more(10, 0x41);
  // The bytes go straight to the socket and read_socket_data is called by hand, because this read
  // is expected to fail: the full buffer has no room for more.
  ASSERT_EQ(send(c.peer, more.data(), more.size(), 0), 10);
  EXPECT_EQ(read_socket_data(c.pc->sock, c.pc->buffer), -1);
}

TEST_F(Framing, MalformedPacketsAreReportedOnceAndDelivered)
{
  FakeConn c(raw_peer());
  LogCapture log(LOG_VERBOSE);

  /* Two bytes too many. */
  Bytes body = chat_body("long");
  body.push_back(0xAB);
  body.push_back(0xCD);
  Bytes f = frame(PACKET_CHAT_MSG, body);
  c.feed(f);
  enum packet_type type;
  bool result;
  void *p = next_packet(c, &type, &result);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(static_cast<packet_generic_message *>(p)->message, "long");
  free_packet(type, p);
  char expect[128];
  // The frame is 3 header bytes, 6 fixed bytes, 5 for "long" with its terminator and 2 extra, so
  // the report says len 16, rem 2.
  my_snprintf(expect, sizeof(expect),
              "received long packet (type 17, len %d, rem 2) from tester",
              static_cast<int>(f.size()));
  EXPECT_EQ(log.count(expect), 1);

  /* The text runs to the end of the frame without its terminator. */
  Bytes cut = chat_body("short");
  // frame() computes the length after the terminator is gone, so the framing is correct and only
  // the string inside is cut off.
  cut.pop_back();
  f = frame(PACKET_CHAT_MSG, cut);
  c.feed(f);
  p = next_packet(c, &type, &result);
  ASSERT_NE(p, nullptr);
  free_packet(type, p);
  EXPECT_TRUE(log.contains("received bad string in packet (type 17"));
  EXPECT_TRUE(log.contains("received short packet (type 17"));
  EXPECT_EQ(c.pc->buffer->ndata, 0);
}

// The notify callbacks get no user data, so they record into the global below, and each test that
// uses it resets it first. An outgoing row is type, size and request id; an incoming row is type
// and size.
struct Notes {
  std::vector<std::vector<int>> outgoing, incoming;
};
Notes notes;
void note_out(struct connection *, int type, int size, int request_id)
{
  notes.outgoing.push_back({type, size, request_id});
}
void note_in(struct connection *, int type, int size)
{
  notes.incoming.push_back({type, size});
}

TEST_F(Framing, ServerSendsRequestIdZero)
{
  FakeConn c(raw_peer());
  notes = Notes{};
  c.pc->outgoing_packet_notify = note_out;
  // The return value is the request id. A server does not number what it sends, so it stays 0 and
  // the counter does not move.
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PING), 0);
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PING), 0);
  EXPECT_EQ(c.pc->client.last_request_id_used, 0);
  ASSERT_EQ(notes.outgoing.size(), 2u);
  EXPECT_EQ(notes.outgoing[0], (std::vector<int>{PACKET_CONN_PING, 3, 0}));
  EXPECT_EQ(hex(c.drain_peer()), "00 03 56 00 03 56");
}

TEST_F(Framing, ClientNumbersItsRequestsAndWraps)
{
  FakeConn c(raw_peer());
  is_server = false;
  notes = Notes{};
  c.pc->outgoing_packet_notify = note_out;
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PONG), 1);
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PONG), 2);
  EXPECT_EQ(c.pc->client.last_request_id_used, 2);
  // The size is still 3: the request id is counted on each side and not sent in the frame.
  EXPECT_EQ(notes.outgoing[1], (std::vector<int>{PACKET_CONN_PONG, 3, 2}));
  // The number after 65535 is 2, so the wrap skips 0 and 1. The three sends of this test leave 3 *
  // 3 = 9 bytes at the peer.
  c.pc->client.last_request_id_used = 65535;
  EXPECT_EQ(send_packet_generic_empty(c.pc, PACKET_CONN_PONG), 2);
  EXPECT_EQ(c.drain_peer().size(), 9u);
}

/* The server numbers each packet it receives the way the client numbered
 * it when sending, so both ends agree on the request id across the wrap. */
TEST_F(Framing, BothEndsCountRequestsAlike)
{
  FakeConn client_end(raw_peer());
  is_server = false;
  std::vector<int> sent;
  // Starting just below the limit lets five sends cross the wrap.
  client_end.pc->client.last_request_id_used = 65532;
  for (int i = 0; i < 5; i++) {
    sent.push_back(send_packet_generic_empty(client_end.pc, PACKET_CONN_PONG));
  }
  EXPECT_EQ(sent, (std::vector<int>{65533, 65534, 65535, 2, 3}));

  // One process plays both ends in turn, so the role is switched before the server's connection is
  // made and read.
  is_server = true;
  FakeConn server_end(raw_peer());
  server_end.feed(client_end.drain_peer());
  // Both counters must start from the same number, since nothing on the wire could bring them back
  // in step.
  server_end.pc->server.last_request_id_seen = 65532;
  std::vector<int> seen;
  for (;;) {
    enum packet_type type;
    bool result = false;
    void *p = next_packet(server_end, &type, &result);
    if (!result) {
      break;
    }
    // The number is advanced once for each consumed frame, before it is recorded, just as the
    // client advances its own before sending.
    server_end.pc->server.last_request_id_seen =
        get_next_request_id(server_end.pc->server.last_request_id_seen);
    seen.push_back(server_end.pc->server.last_request_id_seen);
    free_packet(type, p);
  }
  EXPECT_EQ(seen, sent);
}

TEST_F(Framing, IncomingNotifyComesBeforeDecoding)
{
  FakeConn c(raw_peer());
  notes = Notes{};
  c.pc->incoming_packet_notify = note_in;
  c.feed(frame(PACKET_CHAT_MSG, chat_body("x")));
  enum packet_type type;
  bool result;
  // The type is given as a constant because the order in which arguments are evaluated is
  // unspecified: "type" could be read before next_packet() has set it.
  free_packet(PACKET_CHAT_MSG, next_packet(c, &type, &result));
  ASSERT_EQ(notes.incoming.size(), 1u);
  // 3 header bytes, 6 fixed bytes and "x" with its terminator make 11.
  EXPECT_EQ(notes.incoming[0], (std::vector<int>{PACKET_CHAT_MSG, 11}));
}

/* Optional fields depend on each receiver's capabilities, so a list send
 * encodes once per receiver. */
TEST_F(Framing, ListSendEncodesForEachReceiver)
{
  FakeConn with(raw_peer()), without(raw_peer());
  sz_strlcpy(with.pc->capability, "+1.14.0 continent borders");
  sz_strlcpy(without.pc->capability, "+1.14.0");
  struct conn_list list;
  conn_list_init(&list);
  conn_list_insert_back(&list, with.pc);
  conn_list_insert_back(&list, without.pc);

  struct packet_tile_info tile {};
  tile.x = 3;
  tile.y = 4;
  tile.type = 2;
  tile.known = 2;
  tile.owner = 1;
  tile.continent = 5;
  lsend_packet_tile_info(&list, &tile);
  // The two capabilities together add four bytes to the frame, 13 against 9, although both
  // receivers got the same record in one call.
  EXPECT_EQ(with.drain_peer().size(), 13u);
  EXPECT_EQ(without.drain_peer().size(), 9u);
  conn_list_unlink_all(&list);
}

struct conn_list *cut_list = nullptr;
void unlink_on_close(struct connection *pc)
{
  // Unlinking here changes the list while the list send is still walking it, which is the case the
  // next test needs.
  pc->used = false;
  conn_list_unlink(cut_list, pc);
}

TEST_F(Framing, ListSendSurvivesAReceiverCutDuringItsOwnSend)
{
  FakeConn a(raw_peer()), b(raw_peer()), d(raw_peer());
  close(b.peer); /* b's send fails and its close unlinks it */
  // The number is cleared because the system may hand it out again for another descriptor.
  b.peer = -1;
  struct conn_list list;
  conn_list_init(&list);
  // The failing receiver stands in the middle, so d gets its packet only if the walk goes on past
  // the removed link.
  conn_list_insert_back(&list, a.pc);
  conn_list_insert_back(&list, b.pc);
  conn_list_insert_back(&list, d.pc);
  // cut_list points to a local variable, so unlink_on_close must not run after this test has
  // returned.
  cut_list = &list;
  close_socket_set_callback(unlink_on_close);

  lsend_packet_generic_empty(&list, PACKET_FREEZE_HINT);
  EXPECT_EQ(hex(a.drain_peer()), "00 03 5D");
  EXPECT_EQ(hex(d.drain_peer()), "00 03 5D");
  EXPECT_EQ(conn_list_size(&list), 2);
  EXPECT_FALSE(b.pc->used);

  fake_conn_count_closes();
  conn_list_unlink_all(&list);
}

/* A record whose index-like fields fail its check never reaches a
 * handler; the connection stays up.  A player number travelling as u32
 * wraps to a negative int and is caught on that bound too. */
TEST_F(Framing, RecordsFailingTheirCheckAreDropped)
{
  // The values are 3, then 0x3E8 = 1000, which is too high, and 0xFFFFFFFF, which becomes -1 in an
  // int.
  const struct {
    Bytes value;
    bool delivered;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x03}, true},
      {{0x00, 0x00, 0x03, 0xE8}, false},
      {{0xFF, 0xFF, 0xFF, 0xFF}, false},
  };
  for (const auto &tc : cases) {
    SCOPED_TRACE(hex(tc.value));
    /* Both fresh: a repeated line is folded by the log, and a
     * connection's later invalid frames are only counted. */
    FakeConn c(raw_peer());
    LogCapture log(LOG_VERBOSE);
    c.feed(frame(PACKET_REMOVE_PLAYER, tc.value));
    enum packet_type type;
    bool result = false;
    void *p = next_packet(c, &type, &result);
    // The frame counts as consumed in all three cases; only the pointer tells whether a record was
    // delivered.
    EXPECT_TRUE(result);
    EXPECT_EQ(type, PACKET_REMOVE_PLAYER);
    EXPECT_EQ(p != nullptr, tc.delivered);
    if (!tc.delivered) {
      EXPECT_TRUE(log.contains("dropped packet type 53 from tester from "
                               "127.0.0.1 (connection incomplete): bad "));
    }
    free_packet(type, p);
    EXPECT_TRUE(c.pc->used);
    EXPECT_EQ(c.pc->buffer->ndata, 0);
  }
}

TEST_F(Framing, OnlyTheFirstInvalidFrameOfAConnectionIsLoggedAllAreCounted)
{
  FakeConn c(raw_peer());
  LogCapture log(LOG_VERBOSE);
  Bytes bytes;

  for (int i = 0; i < 5; i++) {
    // The type changes with each round, so the log lines would differ and folding of repeated
    // lines could not hide them.
    Bytes unknown = frame(200 + i, {1});
    Bytes bad = frame(PACKET_REMOVE_PLAYER, {0xFF, 0xFF, 0xFF, 0xFF});

    bytes.insert(bytes.end(), unknown.begin(), unknown.end());
    bytes.insert(bytes.end(), bad.begin(), bad.end());
  }
  Bytes cut = chat_body("short");
  cut.pop_back();
  Bytes shortframe = frame(PACKET_CHAT_MSG, cut);
  bytes.insert(bytes.end(), shortframe.begin(), shortframe.end());
  c.feed(bytes);

  // Five rounds of two frames and the short chat frame make 11, and each of them must be consumed.
  for (int i = 0; i < 11; i++) {
    enum packet_type type;
    bool result = false;

    void *p = next_packet(c, &type, &result);

    EXPECT_TRUE(result) << i;
    free_packet(type, p);
  }
  EXPECT_EQ(c.pc->invalid_frames, 11);
  // The unknown type 200 comes first in the stream, so it is the one frame that gets a log line.
  EXPECT_TRUE(log.contains("unknown packet type 200 received from tester"));
  for (const std::string &line : log.lines()) {
    EXPECT_EQ(line.find("unknown packet type 201"), std::string::npos);
    EXPECT_EQ(line.find("dropped packet"), std::string::npos) << line;
    EXPECT_EQ(line.find("bad string"), std::string::npos) << line;
  }
  EXPECT_TRUE(c.pc->used);
}

TEST_F(Framing, FreeingNothingIsFine)
{
  // Dropped frames give a null pointer, and callers hand it on without a check.
  free_packet(PACKET_CHAT_MSG, nullptr);
}

} // namespace
