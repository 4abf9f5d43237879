/* Login, connection and generic packets, spelled out byte by byte. */
#include <cstring>

#include "support.h"
#include "wire_harness.h"

namespace {

// The tail is optional: a frame may stop after the capability or after the user name, and the
// decoder takes the end of the frame as the end of the fields.
TEST(LoginLayouts, RequestFullAndTruncatedTails)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_login_request r{};
  sz_strlcpy(r.short_name, "zyrc");
  r.major_version = 1;
  r.minor_version = 14;
  r.patch_version = 70000; /* u32: needs all four bytes */
  sz_strlcpy(r.capability, "+1.14.0 conn_info");
  sz_strlcpy(r.username, "alice");
  sz_strlcpy(r.version_label, "beta2");
  Bytes g = FrameBuilder(0)
                .str("zyrc")
                .u32(1)
                .u32(14)
                .u32(70000)
                .str("+1.14.0 conn_info")
                .str("alice")
                .str("beta2")
                .build();
  // The lambda hides the sender's signature: some senders take a packet type besides the record,
  // so expect_wire gets a call that needs a connection alone. What it returns is the decoded
  // record.
  auto d = expect_wire<packet_login_request>(
      peer, [&](connection *pc) { send_packet_login_request(pc, &r); }, g);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->short_name, "zyrc");
  EXPECT_EQ(d->major_version, 1);
  EXPECT_EQ(d->minor_version, 14);
  EXPECT_EQ(d->patch_version, 70000);
  EXPECT_STREQ(d->capability, "+1.14.0 conn_info");
  EXPECT_STREQ(d->username, "alice");
  EXPECT_STREQ(d->version_label, "beta2");

  /* Ends after the capability: user name from the short name. */
  auto t = peer.decode<packet_login_request>(FrameBuilder(0)
                                                 .str("zyrc")
                                                 .u32(1)
                                                 .u32(14)
                                                 .u32(3)
                                                 .str("+1.14.0")
                                                 .build());
  ASSERT_TRUE(t);
  EXPECT_STREQ(t->username, "zyrc");
  EXPECT_STREQ(t->version_label, "");
  /* Ends after the user name. */
  auto u = peer.decode<packet_login_request>(FrameBuilder(0)
                                                 .str("zyrc")
                                                 .u32(1)
                                                 .u32(14)
                                                 .u32(3)
                                                 .str("+1.14.0")
                                                 .str("bob")
                                                 .build());
  ASSERT_TRUE(u);
  EXPECT_STREQ(u->username, "bob");
  EXPECT_STREQ(u->version_label, "");
}

// Two different things decide about the id. The sender goes by the capability of the connection it
// writes to; the reader goes by the string inside the reply. The blocks include cases where the
// two disagree.
TEST(LoginLayouts, ReplyConnIdFollowsReceiverAndCarriedCapability)
{
  packet_login_reply r{};
  r.you_can_login = true;
  sz_strlcpy(r.message, "welcome");
  sz_strlcpy(r.capability, "+1.14.0 conn_info");
  {
    FakeConn peer(wire_conn("+1.14.0 conn_info"));
    r.conn_id = peer.pc->id; /* the id of the connection it goes out on */
    Bytes g = FrameBuilder(1)
                  .b32(true)
                  .str("welcome")
                  .str("+1.14.0 conn_info")
                  .u32(peer.pc->id)
                  .build();
    auto d = expect_wire<packet_login_reply>(
        peer, [&](connection *pc) { send_packet_login_reply(pc, &r); }, g);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->you_can_login);
    EXPECT_STREQ(d->message, "welcome");
    EXPECT_EQ(d->conn_id, peer.pc->id);
  }
  {
    FakeConn peer(wire_conn(NO_CAPS));
    // The record still carries conn_info and an id, yet the frame ends with the string, as the
    // receiver lacks the capability. The comparison stops at the bytes: the string announces an id
    // that a reader would not find here.
    r.you_can_login = false;
    r.conn_id = peer.pc->id;
    Bytes g = FrameBuilder(1)
                  .b32(false)
                  .str("welcome")
                  .str("+1.14.0 conn_info")
                  .build();
    send_packet_login_reply(peer.pc, &r);
    EXPECT_EQ(hexstr(peer.take()), hexstr(g));
  }
  {
    /* The client decodes before it knows the server's capability: the
     * string inside the reply decides. */
    FakeConn client(wire_conn("", false));
    auto d = client.decode<packet_login_reply>(FrameBuilder(1)
                                                   .b32(true)
                                                   .str("hi")
                                                   .str("+1.14.0 conn_info")
                                                   .u32(0x01020304)
                                                   .build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->conn_id, 0x01020304);
    EXPECT_STREQ(d->capability, "+1.14.0 conn_info");
    // The reverse: the connection itself has conn_info, but the string in the reply does not name
    // it, so no id is expected. It reads as 0 and no input is left over.
    FakeConn client2(wire_conn("+1.14.0 conn_info", false));
    auto e = client2.decode<packet_login_reply>(
        FrameBuilder(1).b32(true).str("hi").str("+1.14.0").build());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->conn_id, 0);
    EXPECT_EQ(client2.pending_input(), 0);
  }
}

// The request type is an enum sent in two bytes, AUTH_NEWUSER_RETRY as 00 03; the reply is a
// single string after the header.
TEST(LoginLayouts, AuthenticationRequestAndReply)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_authentication_request q{};
  q.type = AUTH_NEWUSER_RETRY;
  sz_strlcpy(q.message, "again");
  auto d = expect_wire<packet_authentication_request>(
      peer,
      [&](connection *pc) { send_packet_authentication_request(pc, &q); },
      FrameBuilder(96).u16(3).str("again").build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->type, AUTH_NEWUSER_RETRY);
  EXPECT_STREQ(d->message, "again");

  packet_authentication_reply a{};
  sz_strlcpy(a.password, "s3cret");
  auto e = expect_wire<packet_authentication_reply>(
      peer, [&](connection *pc) { send_packet_authentication_reply(pc, &a); },
      FrameBuilder(97).str("s3cret").build());
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->password, "s3cret");
}

// A coordinate takes one byte, which leaves no room for -1, so 255 is used for it on the wire. The
// event number takes four bytes.
TEST(LoginLayouts, ChatWithAndWithoutPosition)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_generic_message m{};
  m.x = 12;
  m.y = 34;
  m.event = 5;
  sz_strlcpy(m.message, "hello");
  auto d = expect_wire<packet_generic_message>(
      peer,
      [&](connection *pc) {
        send_packet_generic_message(pc, PACKET_CHAT_MSG, &m);
      },
      FrameBuilder(17).u8(12).u8(34).u32(5).str("hello").build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->x, 12);
  EXPECT_EQ(d->y, 34);
  EXPECT_EQ(d->event, 5);
  EXPECT_STREQ(d->message, "hello");

  // An x of -1 marks a message without a position and overrides y: both bytes become 255 and both
  // coordinates return as -1. The 9 does not survive the trip, so the record read back differs
  // from the one sent.
  m.x = -1;
  m.y = 9; /* ignored when x is -1 */
  auto e = expect_wire<packet_generic_message>(
      peer,
      [&](connection *pc) {
        send_packet_generic_message(pc, PACKET_PAGE_MSG, &m);
      },
      FrameBuilder(43).u8(255).u8(255).u32(5).str("hello").build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->x, -1);
  EXPECT_EQ(e->y, -1);

  /* x 255 makes both -1 whatever y says. */
  auto f = peer.decode<packet_generic_message>(
      FrameBuilder(17).u8(255).u8(7).u32(5).str("x").build());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->x, -1);
  EXPECT_EQ(f->y, -1);
}

// The three flags share one byte: 0x05 holds used and observer, 0x02 holds established alone. The
// second send inverts them, so a flag stuck at one value fails in one of the two halves.
TEST(LoginLayouts, ConnInfoFlagBits)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_conn_info c{};
  c.id = 70000;
  c.used = true;
  c.established = false;
  c.observer = true;
  c.player_num = 9;
  c.access_level = ALLOW_CTRL;
  sz_strlcpy(c.username, "bob");
  sz_strlcpy(c.addr, "10.0.0.2");
  sz_strlcpy(c.capability, "+1.14.0");
  auto d = expect_wire<packet_conn_info>(
      peer, [&](connection *pc) { send_packet_conn_info(pc, &c); },
      FrameBuilder(82)
          .u32(70000)
          .u8(0x05)
          .u8(9)
          .u8(2)
          .str("bob")
          .str("10.0.0.2")
          .str("+1.14.0")
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 70000);
  EXPECT_TRUE(d->used);
  EXPECT_FALSE(d->established);
  EXPECT_TRUE(d->observer);
  EXPECT_EQ(d->player_num, 9);
  EXPECT_EQ(d->access_level, ALLOW_CTRL);
  EXPECT_STREQ(d->username, "bob");
  EXPECT_STREQ(d->addr, "10.0.0.2");
  EXPECT_STREQ(d->capability, "+1.14.0");

  c.used = false;
  c.established = true;
  c.observer = false;
  auto e = expect_wire<packet_conn_info>(
      peer, [&](connection *pc) { send_packet_conn_info(pc, &c); },
      FrameBuilder(82)
          .u32(70000)
          .u8(0x02)
          .u8(9)
          .u8(2)
          .str("bob")
          .str("10.0.0.2")
          .str("+1.14.0")
          .build());
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->used);
  EXPECT_TRUE(e->established);
  EXPECT_FALSE(e->observer);
}

// The id goes as two bytes and both values as four, so -3 is ff ff ff fd. A frame without the
// second value is still accepted and gives a value2 of 0.
TEST(LoginLayouts, GenericValuesAndIntegers)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_generic_values v{};
  v.id = 1001;
  v.value1 = -3;
  v.value2 = 70000;
  auto d = expect_wire<packet_generic_values>(
      peer,
      [&](connection *pc) {
        send_packet_generic_values(pc, PACKET_INCITE_COST, &v);
      },
      FrameBuilder(59).u16(1001).u32(-3).u32(70000).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 1001);
  EXPECT_EQ(d->value1, -3); /* u32 into int wraps back */
  EXPECT_EQ(d->value2, 70000);
  auto e = peer.decode<packet_generic_values>(
      FrameBuilder(65).u16(1001).u32(6).build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->value1, 6);
  EXPECT_EQ(e->value2, 0);

  packet_generic_integer i{};
  i.value = -2;
  auto f = expect_wire<packet_generic_integer>(
      peer,
      [&](connection *pc) {
        send_packet_generic_integer(pc, PACKET_GAME_STATE, &i);
      },
      FrameBuilder(40).u32(-2).build());
  /* The game state is an enum with a range; a bad one may be dropped by the
   * record check, which is fine here: only the bytes matter. */
  (void)f;
}

// Times are kept in seconds and sent as whole microseconds: 0.0125 becomes 12500 and 70.5 becomes
// 70500000. The count comes first, then pairs of a one-byte id and its time, not two separate
// arrays.
TEST(LoginLayouts, PingInfoMicroseconds)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_ping_info p{};
  p.connections = 2;
  p.conn_id[0] = 3;
  p.ping_time[0] = 0.0125;
  p.conn_id[1] = 4;
  p.ping_time[1] = 70.5;
  auto d = expect_wire<packet_ping_info>(
      peer, [&](connection *pc) { send_packet_ping_info(pc, &p); },
      FrameBuilder(95).u8(2).u8(3).u32(12500).u8(4).u32(70500000).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->connections, 2);
  EXPECT_EQ(d->conn_id[1], 4);
  EXPECT_DOUBLE_EQ(d->ping_time[0], 0.0125);
}

// The width of the spaceship score depends on the capabilities: four bytes with ALL_CAPS, one with
// NO_CAPS. Values such as 301 in two bytes and 70001 in four would not fit the next smaller width,
// so a field written too narrow changes the frame.
TEST(LoginLayouts, EndgameReportSpaceshipWidth)
{
  packet_endgame_report r{};
  r.nscores = 1;
  r.id[0] = 3;
  r.score[0] = 301;
  r.pop[0] = 70001;
  r.bnp[0] = 302;
  r.mfg[0] = 303;
  r.cities[0] = 304;
  r.techs[0] = 305;
  r.mil_service[0] = 306;
  r.wonders[0] = 7;
  r.research[0] = 307;
  r.landarea[0] = 70002;
  r.settledarea[0] = 70003;
  r.literacy[0] = 308;
  r.spaceship[0] = 90;
  /* Both layouts: everything before the spaceship's field. */
  const FrameBuilder head = FrameBuilder(98)
                                .u8(1)
                                .u16(3)
                                .u16(301)
                                .u32(70001)
                                .u16(302)
                                .u16(303)
                                .u16(304)
                                .u16(305)
                                .u16(306)
                                .u8(7)
                                .u16(307)
                                .u32(70002)
                                .u32(70003)
                                .u16(308);
  {
    // head is copied before the last field is added, so both blocks start from the same 32 body
    // bytes; the body ends up 36 bytes long here and 33 in the second block.
    FakeConn peer(wire_conn(ALL_CAPS));
    auto d = expect_wire<packet_endgame_report>(
        peer,
        [&](connection *pc) {
          send_packet_endgame_report(pc, PACKET_ENDGAME_REPORT, &r);
        },
        FrameBuilder(head).u32(90).build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pop[0], 70001);
    EXPECT_EQ(d->landarea[0], 70002);
    EXPECT_EQ(d->settledarea[0], 70003);
    EXPECT_EQ(d->literacy[0], 308);
    EXPECT_EQ(d->spaceship[0], 90);
  }
  {
    FakeConn peer(wire_conn(NO_CAPS));
    auto d = expect_wire<packet_endgame_report>(
        peer,
        [&](connection *pc) {
          send_packet_endgame_report(pc, PACKET_ENDGAME_REPORT, &r);
        },
        FrameBuilder(head).u8(90).build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->spaceship[0], 90);
  }
}

// Both values may be missing, not just the second; they then read as 0 and the packet is still
// accepted.
TEST(LoginLayouts, ValuesWithOnlyAnId)
{
  FakeConn peer(wire_conn(NO_CAPS));
  auto d =
      peer.decode<packet_generic_values>(FrameBuilder(59).u16(1001).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 1001);
  EXPECT_EQ(d->value1, 0);
  EXPECT_EQ(d->value2, 0);
}

// Two ways to exceed the room for 30 entries: a count byte that claims more, and a list without a
// count whose length follows from the body. The decoder keeps the first 30 and accepts the packet.
TEST(LoginLayouts, CountsAboveThirtyAreCut)
{
  FakeConn peer(wire_conn(NO_CAPS));
  FrameBuilder w(95);
  w.u8(40);
  for (int i = 0; i < 40; i++) {
    // Entry i carries i milliseconds written as microseconds: 29 gives 29000, which must read back
    // as 0.029 in the last slot kept.
    w.u8(i).u32(i * 1000);
  }
  auto d = peer.decode<packet_ping_info>(w.build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->connections, 30);
  EXPECT_EQ(d->conn_id[29], 29);
  EXPECT_DOUBLE_EQ(d->ping_time[29], 0.029);

  FrameBuilder n(11);
  // 33 nations fill 66 body bytes, two for each. The last one kept is 300 + 29 = 329; 330 to 332
  // are left out.
  for (int i = 0; i < 33; i++) {
    n.u16(300 + i);
  }
  n.u8(1); /* an odd byte is not a nation */
  auto e = peer.decode<packet_nations_used>(n.build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->num_nations_used, 30);
  EXPECT_EQ(e->nations_used[29], 329);
}

TEST(LoginLayouts, AllocNationAndEmptyBodies)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_alloc_nation a{};
  a.nation_no = 70012;
  sz_strlcpy(a.name, "Kim");
  a.is_male = true;
  a.city_style = 3;
  auto d = expect_wire<packet_alloc_nation>(
      peer, [&](connection *pc) { send_packet_alloc_nation(pc, &a); },
      FrameBuilder(12).u32(70012).str("Kim").b8(true).u8(3).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->nation_no, 70012);
  EXPECT_STREQ(d->name, "Kim");
  EXPECT_TRUE(d->is_male);
  EXPECT_EQ(d->city_style, 3);

  // One sender serves these types, so the type in the header is what sets their frames apart.
  // SCOPED_TRACE puts the type into a failure message, which would otherwise not tell the round.
  for (enum packet_type t :
       {PACKET_PROCESSING_STARTED, PACKET_PROCESSING_FINISHED,
        PACKET_BEFORE_NEW_YEAR, PACKET_CONN_PING, PACKET_CONN_PONG,
        PACKET_START_TURN, PACKET_SELECT_NATION_OK, PACKET_FREEZE_HINT,
        PACKET_THAW_HINT}) {
    SCOPED_TRACE(t);
    auto e = expect_wire<packet_generic_empty>(
        peer, [&](connection *pc) { send_packet_generic_empty(pc, t); },
        FrameBuilder(t).build());
    // An expectation, not an assertion, so a null record for one type does not keep the remaining
    // types from running.
    EXPECT_TRUE(e);
  }
}

TEST(LoginLayouts, WrappedPlayerNumberOfARemovalIsDropped)
{
  FakeConn peer(wire_conn(NO_CAPS));
  // Read into an int, 0xffffffff becomes -1 and 0x80000000 the smallest int, so a check for "below
  // 32" alone would let both through. 32 is the first number past the accepted 31. The list is of
  // long long because the first two do not fit an int.
  for (long long v : {0xffffffffLL, 0x80000000LL, 32LL}) {
    SCOPED_TRACE(v);
    auto r =
        peer.decode<packet_generic_integer>(FrameBuilder(53).u32(v).build());
    // Dropping the record does not fail the connection, which goes on to the next round and to the
    // accepted frame after the loop.
    EXPECT_TRUE(peer.last_result());
    EXPECT_FALSE(r);
  }
  auto ok =
      peer.decode<packet_generic_integer>(FrameBuilder(53).u32(31).build());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->value, 31);
}

} // namespace
