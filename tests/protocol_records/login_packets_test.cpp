/* Golden frames of the login, connection and generic packets. */
#include <cstring>

#include <gtest/gtest.h>

#include "support.h"
#include "wire_harness.h"

namespace {

// Pins the exact bytes of the login, connection and generic packets, then checks the records read
// back from them. A test fills a zeroed record, and expect_golden takes it with a sender and a
// hand-written frame and returns the decoded record for further checks. Frames open with a
// two-byte big-endian length that counts the whole frame, then a type byte, then the body. Short,
// overlong or invalid frames go straight to conn.decode. The capability string given to FakeConn
// decides which optional parts are sent.
struct packet_login_request sample_login_request()
{
  struct packet_login_request p {};
  sz_strlcpy(p.short_name, "ab");
  p.major_version = 1;
  p.minor_version = 14;
  p.patch_version = 0;
  sz_strlcpy(p.capability, "+1.14.0");
  sz_strlcpy(p.username, "alice");
  sz_strlcpy(p.version_label, "x");
  return p;
}

// The length 0x22 is 34: 3 header bytes, 3 for the short name, 12 for the version numbers, 8 for
// the capability, 6 for the user name and 2 for the label. Strings travel with their zero byte and
// no padding, so a longer text shifts whatever follows it.
TEST(LoginPackets, LoginRequestGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  auto p =
      expect_golden(conn, sample_login_request(), send_packet_login_request,
                    hexbytes("00 22 00"
                             "61 62 00"                /* short_name */
                             "00 00 00 01"             /* major */
                             "00 00 00 0e"             /* minor */
                             "00 00 00 00"             /* patch */
                             "2b 31 2e 31 34 2e 30 00" /* capability */
                             "61 6c 69 63 65 00"       /* username */
                             "78 00"));                /* version_label */
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->username, "alice");
  EXPECT_EQ(p->minor_version, 14);
}

// The frame stops after the capability: 3 + 3 + 12 + 8 = 26, or 0x1a. The decoder must accept that
// and fill username from short_name, while version_label has no such fallback and stays empty.
TEST(LoginPackets, LoginRequestEndingAfterCapabilityTakesShortName)
{
  FakeConn conn(wire_conn(""));
  auto p = conn.decode<struct packet_login_request>(
      hexbytes("00 1a 00 61 62 00 00 00 00 01 00 00 00 0e 00 00 00 00"
               "2b 31 2e 31 34 2e 30 00"));
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->short_name, "ab");
  EXPECT_STREQ(p->username, "ab");
  EXPECT_STREQ(p->version_label, "");
}

// The id is the last four bytes of the reply. The sender adds it when the connection has
// conn_info; the decoder looks for it when the string inside the reply has the word.
TEST(LoginPackets, LoginReplyCarriesConnectionIdOnlyWithConnInfo)
{
  struct packet_login_reply p {};
  p.you_can_login = true;
  sz_strlcpy(p.message, "hi");
  sz_strlcpy(p.capability, "+1.14.0 conn_info");
  p.conn_id = 99; /* the id of the connection it goes out on is sent */

  FakeConn with(wire_conn(ALL_CAPS));
  auto d = expect_golden(with, p, send_packet_login_reply,
                         hexbytes("00 20 01 00 00 00 01 68 69 00"
                                  "2b 31 2e 31 34 2e 30 20 63 6f 6e 6e 5f 69"
                                  "6e 66 6f 00"
                                  "00 00 00 07"));
  ASSERT_TRUE(d);
  // 7 is the id of the FakeConn itself. A sender that copied conn_id from the record would have
  // put 0x63 on the wire.
  EXPECT_EQ(d->conn_id, 7);
  EXPECT_TRUE(d->you_can_login);

  /* The decoder follows the capability string in the reply, not the
   * connection's: a server without conn_info sends no id. */
  FakeConn without(wire_conn(""));
  // The string must lose conn_info together with the connection. If it kept the word, the decoder
  // would expect an id that the frame does not carry.
  sz_strlcpy(p.capability, "+1.14.0");
  d = expect_golden(without, p, send_packet_login_reply,
                    hexbytes("00 12 01 00 00 00 01 68 69 00"
                             "2b 31 2e 31 34 2e 30 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->conn_id, 0);

  // The connection lacks conn_info but the reply names it, so the four bytes are read: 0x2a is 42.
  FakeConn client(wire_conn("+1.14.0"));
  d = client.decode<struct packet_login_reply>(
      hexbytes("00 20 01 00 00 00 01 68 69 00"
               "2b 31 2e 31 34 2e 30 20 63 6f 6e 6e 5f 69 6e 66 6f 00"
               "00 00 00 2a"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->conn_id, 42);
}

TEST(LoginPackets, AuthenticationGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_authentication_request req {};
  req.type = AUTH_LOGIN_RETRY;
  sz_strlcpy(req.message, "pw?");
  auto r = expect_golden(conn, req, send_packet_authentication_request,
                         hexbytes("00 09 60 00 02 70 77 3f 00"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->type, AUTH_LOGIN_RETRY);

  struct packet_authentication_reply rep {};
  sz_strlcpy(rep.password, "secret");
  expect_golden(conn, rep, send_packet_authentication_reply,
                hexbytes("00 0a 61 73 65 63 72 65 74 00"));

  /* An authentication type that does not exist is dropped. */
  EXPECT_FALSE(conn.decode<struct packet_authentication_request>(
      hexbytes("00 06 60 00 04 00")));
  // A dropped record is not a framing failure: decode hands back nothing, yet the result stays
  // true because the frame was consumed.
  EXPECT_TRUE(conn.last_result());
}

TEST(LoginPackets, GenericEmptyIsTheHeaderAlone)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  for (enum packet_type t :
       {PACKET_PROCESSING_STARTED, PACKET_PROCESSING_FINISHED,
        PACKET_BEFORE_NEW_YEAR, PACKET_CONN_PING, PACKET_CONN_PONG,
        PACKET_START_TURN, PACKET_SELECT_NATION_OK, PACKET_FREEZE_HINT,
        PACKET_THAW_HINT}) {
    send_packet_generic_empty(conn.pc, t);
    // These types share one record without members, so the type byte is all that tells them apart
    // and the length is the 3 header bytes.
    Bytes frame = {0x00, 0x03, static_cast<unsigned char>(t)};
    EXPECT_EQ(hexstr(conn.take()), hexstr(frame));
    auto p = conn.decode<struct packet_generic_empty>(frame);
    EXPECT_TRUE(p);
    EXPECT_EQ(conn.last_type(), t);
  }
}

TEST(LoginPackets, ChatWithoutPositionTravelsAs255)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_generic_message p {};
  p.x = -1;
  p.y = 7; /* ignored without x */
  p.event = 20;
  sz_strlcpy(p.message, "hi");
  // The record serves several packet types, so its sender needs the type as an argument. The
  // lambda fixes it to PACKET_CHAT_MSG to fit the two-argument call that expect_golden makes.
  auto send = [](struct connection *pc,
                 const struct packet_generic_message *m) {
    return send_packet_generic_message(pc, PACKET_CHAT_MSG, m);
  };
  auto d = conn.decode<struct packet_generic_message>(
      hexbytes("00 0c 11 ff ff 00 00 00 14 68 69 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->x, -1);
  // Both 255 bytes turn back into -1, so the y of 7 set above cannot survive a round trip.
  EXPECT_EQ(d->y, -1);
  EXPECT_EQ(d->event, 20);
  EXPECT_STREQ(d->message, "hi");
  expect_golden(conn, p, send,
                hexbytes("00 0c 11 ff ff 00 00 00 14 68 69 00"));

  /* A position and no event (-1). */
  p.x = 3;
  p.y = 4;
  p.event = -1;
  d = expect_golden(conn, p, send,
                    hexbytes("00 0c 11 03 04 ff ff ff ff 68 69 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->x, 3);
  EXPECT_EQ(d->y, 4);
  EXPECT_EQ(d->event, -1);
}

TEST(LoginPackets, ChatWithTrailingBytesIsDeliveredAndLoggedLong)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  LogCapture log(LOG_VERBOSE);
  auto d = conn.decode<struct packet_generic_message>(
      hexbytes("00 0e 11 ff ff 00 00 00 00 68 69 00 aa bb"));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->message, "hi");
  // The two extra bytes must leave the buffer with their frame, or aa bb would be taken as the
  // length of the next packet.
  EXPECT_EQ(conn.pending_input(), 0);
  EXPECT_TRUE(log.contains("received long packet (type 17, len 14, rem 2)"));
}

TEST(LoginPackets, ChatWithUnknownEventIsDropped)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  /* Events run from -1 to 87. */
  EXPECT_TRUE(conn.decode<struct packet_generic_message>(
      hexbytes("00 0a 11 ff ff 00 00 00 57 00")));
  EXPECT_FALSE(conn.decode<struct packet_generic_message>(
      hexbytes("00 0a 11 ff ff 00 00 00 58 00")));
  // ff ff ff fe is -2, one below the lowest event, as 0x58 (88) above is one past the highest.
  EXPECT_FALSE(conn.decode<struct packet_generic_message>(
      hexbytes("00 0a 11 ff ff ff ff ff fe 00")));
  EXPECT_TRUE(conn.last_result());
  EXPECT_EQ(conn.pending_input(), 0);
}

TEST(LoginPackets, GenericIntegerAndValues)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_generic_integer i {};
  i.value = 5;
  expect_golden(
      conn, i,
      [](struct connection *pc, const struct packet_generic_integer *p) {
        return send_packet_generic_integer(pc, PACKET_REMOVE_PLAYER, p);
      },
      hexbytes("00 07 35 00 00 00 05"));

  struct packet_generic_values v {};
  v.id = 300;
  v.value1 = -2;
  v.value2 = 70000;
  auto d = expect_golden(
      conn, v,
      [](struct connection *pc, const struct packet_generic_values *p) {
        return send_packet_generic_values(pc, PACKET_INCITE_COST, p);
      },
      hexbytes("00 0d 3b 01 2c ff ff ff fe 00 01 11 70"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->value1, -2);

  /* Only the id: both values 0; one value: the second 0. */
  d = conn.decode<struct packet_generic_values>(hexbytes("00 05 3b 01 2c"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 300);
  EXPECT_EQ(d->value1, 0);
  EXPECT_EQ(d->value2, 0);
  // The lone byte after value1 cannot fill the four bytes of value2, so value2 stays 0 instead of
  // becoming 1.
  d = conn.decode<struct packet_generic_values>(
      hexbytes("00 0a 3b 01 2c 00 00 00 09 01"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->value1, 9);
  EXPECT_EQ(d->value2, 0);
}

// The three booleans share one byte: used and established together give 03, and observer is 04.
// The access level has its own byte, where ALLOW_CTRL is 2.
TEST(LoginPackets, ConnInfoGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_conn_info p {};
  p.id = 3;
  p.used = true;
  p.established = true;
  p.observer = false;
  p.player_num = -1; /* no player: 255 on the wire */
  p.access_level = ALLOW_CTRL;
  sz_strlcpy(p.username, "bob");
  sz_strlcpy(p.addr, "1.2.3.4");
  auto d = expect_golden(conn, p, send_packet_conn_info,
                         hexbytes("00 17 52 00 00 00 03 03 ff 02 62 6f 62 00"
                                  "31 2e 32 2e 33 2e 34 00 00"));
  ASSERT_TRUE(d);
  // The round trip is not symmetric here: -1 goes out as ff and is read back as 255.
  EXPECT_EQ(d->player_num, 255);
  EXPECT_TRUE(d->used);
  EXPECT_TRUE(d->established);
  EXPECT_FALSE(d->observer);
  EXPECT_EQ(d->access_level, ALLOW_CTRL);

  /* Observer flag in bit 2; access level beyond the levels: dropped. */
  d = conn.decode<struct packet_conn_info>(
      hexbytes("00 0d 52 00 00 00 03 04 01 03 00 00 00"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->observer);
  EXPECT_FALSE(d->used);
  EXPECT_FALSE(conn.decode<struct packet_conn_info>(
      hexbytes("00 0d 52 00 00 00 03 04 01 04 00 00 00")));
  // The access level is 1 here, so it is player number 0x20 (32) that gets the record dropped.
  EXPECT_FALSE(conn.decode<struct packet_conn_info>(
      hexbytes("00 0d 52 00 00 00 03 04 20 01 00 00 00")));
}

// Times are seconds in the record and whole microseconds in four bytes on the wire: 0.0125 s is
// 12500, or 0x30d4, and 1.5 s is 1500000, or 0x16e360. The connection id takes one byte.
TEST(LoginPackets, PingInfoInMicroseconds)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_ping_info p {};
  p.connections = 2;
  p.conn_id[0] = 5;
  p.ping_time[0] = 0.0125;
  p.conn_id[1] = 9;
  p.ping_time[1] = 1.5;
  auto d =
      expect_golden(conn, p, send_packet_ping_info,
                    hexbytes("00 0e 5f 02 05 00 00 30 d4 09 00 16 e3 60"));
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->ping_time[0], 0.0125);
  EXPECT_DOUBLE_EQ(d->ping_time[1], 1.5);

  /* More than 30 entries are read as 30. */
  FrameBuilder big(PACKET_PING_INFO);
  // The count byte matches the 31 entries that follow, so it is the limit of 30 that stops the
  // decoder. The last entry kept is index 29.
  big.u8(31);
  for (int i = 0; i < 31; i++) {
    big.u8(i).u32(1000);
  }
  d = conn.decode<struct packet_ping_info>(big.build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->connections, 30);
  EXPECT_EQ(d->conn_id[29], 29);
}

TEST(LoginPackets, AllocNationAndNationsUsed)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_alloc_nation a {};
  a.nation_no = 4;
  sz_strlcpy(a.name, "Ann");
  a.is_male = false;
  a.city_style = 2;
  expect_golden(conn, a, send_packet_alloc_nation,
                hexbytes("00 0d 0c 00 00 00 04 41 6e 6e 00 00 02"));

  struct packet_nations_used n {};
  n.num_nations_used = 3;
  n.nations_used[0] = 1;
  n.nations_used[1] = 258;
  n.nations_used[2] = 7;
  // The number of nations follows from the length: (9 - 3) / 2 = 3. The 258 travels as 01 02,
  // which shows the byte order.
  auto d = expect_golden(conn, n, send_packet_nations_used,
                         hexbytes("00 09 0b 00 01 01 02 00 07"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->num_nations_used, 3);
  EXPECT_EQ(d->nations_used[1], 258);

  /* No count on the wire: values are read while two bytes remain, at
   * most 30 of them. */
  FrameBuilder many(PACKET_SELECT_NATION);
  for (int i = 0; i < 32; i++) {
    many.u16(i);
  }
  many.u8(1);
  d = conn.decode<struct packet_nations_used>(many.build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->num_nations_used, 30);
  EXPECT_EQ(d->nations_used[29], 29);
}

// One player whose spaceship score of 300 does not fit a byte, so the narrow and the wide layout
// give different results.
struct packet_endgame_report sample_endgame()
{
  struct packet_endgame_report p {};
  p.nscores = 1;
  p.id[0] = 2;
  p.score[0] = 150;
  p.pop[0] = 123456;
  p.bnp[0] = 10;
  p.mfg[0] = 20;
  p.cities[0] = 3;
  p.techs[0] = 15;
  p.mil_service[0] = 4;
  p.wonders[0] = 1;
  p.research[0] = 50;
  p.landarea[0] = 1000;
  p.settledarea[0] = 500;
  p.literacy[0] = 80;
  p.spaceship[0] = 300;
  return p;
}

// The layouts differ in the last field of an entry. An entry has 31 bytes before it, so the frame
// is 3 + 1 + 31 + 4 = 39 (0x27) with endgame_rep and 36 (0x24) without.
TEST(LoginPackets, EndgameReportSpaceshipWidthFollowsCapability)
{
  auto send = [](struct connection *pc,
                 const struct packet_endgame_report *p) {
    return send_packet_endgame_report(pc, PACKET_ENDGAME_REPORT, p);
  };
  const char *entry = "00 02 00 96 00 01 e2 40 00 0a 00 14 00 03 00 0f 00 04"
                      "01 00 32 00 00 03 e8 00 00 01 f4 00 50";
  FakeConn with(wire_conn(ALL_CAPS));
  auto d = expect_golden(
      with, sample_endgame(), send,
      hexbytes(std::string("00 27 62 01 ") + entry + " 00 00 01 2c"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->spaceship[0], 300);
  EXPECT_EQ(d->pop[0], 123456);

  /* Without endgame_rep the score travels in one byte. */
  FakeConn without(wire_conn(""));
  const struct packet_endgame_report report = sample_endgame();
  send(without.pc, &report);
  EXPECT_EQ(hexstr(without.take()),
            hexstr(hexbytes(std::string("00 24 62 01 ") + entry + " 2c")));
  d = without.decode<struct packet_endgame_report>(
      hexbytes(std::string("00 24 62 01 ") + entry + " 2c"));
  ASSERT_TRUE(d);
  // 300 is 0x012c; just the low byte 2c is sent, which reads back as 44.
  EXPECT_EQ(d->spaceship[0], 44);

  /* A player number out of range is refused. */
  d = with.decode<struct packet_endgame_report>(
      hexbytes(std::string("00 27 62 01 00 20") + std::string(entry).substr(5)
               + " 00 00 01 2c"));
  // substr(5) cuts the leading "00 02" off the entry, so that 00 20, player 32, takes its place.
  EXPECT_FALSE(d);
  EXPECT_TRUE(with.last_result());
}

} // namespace
