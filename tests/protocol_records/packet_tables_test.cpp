/* The dispatch tables, sending to lists, oversized packets, and decoding
 * of damaged frames of every type. */
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support.h"
#include "wire_harness.h"

namespace {

// Checks what holds across packet types: the receive, free and validate tables, sending to a
// connection list, and how the framing treats oversized, empty and random frames. The table tests
// compare entries directly, while the others pass bytes through FakeConn. In the frame tests two
// things are kept apart: the result flag and the empty input buffer show that a frame was
// consumed, and the returned pointer shows whether a record came of it. Records from receive are
// released through free_packet with their type.
TEST(PacketTables, EveryTypeHasADecoderAndAFreeFunction)
{
  for (int t = 0; t < PACKET_LAST; t++) {
    EXPECT_NE(packet_receive_table[t], nullptr) << "type " << t;
    EXPECT_NE(packet_free_table[t], nullptr) << "type " << t;
  }
}

// Types with the same layout must point to the same receive function, even where the type's name
// suggests another record, as with PACKET_SELECT_NATION and receive_packet_nations_used.
TEST(PacketTables, TypesSharingARecordShareItsDecoder)
{
  const enum packet_type message[] = {PACKET_SERVER_SHUTDOWN, PACKET_TURN_DONE,
                                      PACKET_SHOW_MESSAGE, PACKET_CHAT_MSG,
                                      PACKET_PAGE_MSG};
  for (enum packet_type t : message) {
    EXPECT_EQ(packet_receive_table[t], receive_packet_generic_message) << t;
  }
  // This loop relies on the enum order: a new type placed between these two would be expected to
  // use the city request decoder as well.
  for (int t = PACKET_CITY_SELL; t <= PACKET_CITY_RENAME; t++) {
    EXPECT_EQ(packet_receive_table[t], receive_packet_city_request) << t;
  }
  for (int t = PACKET_DIPLOMACY_INIT_MEETING;
       t <= PACKET_DIPLOMACY_SIGN_TREATY; t++) {
    EXPECT_EQ(packet_receive_table[t], receive_packet_diplomacy_info) << t;
  }
  const enum packet_type unit_requests[] = {PACKET_UNIT_BUILD_CITY,
                                            PACKET_UNIT_DISBAND,
                                            PACKET_UNIT_CHANGE_HOMECITY,
                                            PACKET_UNIT_ESTABLISH_TRADE,
                                            PACKET_UNIT_HELP_BUILD_WONDER,
                                            PACKET_UNIT_GOTO_TILE,
                                            PACKET_UNIT_AUTO,
                                            PACKET_UNIT_UNLOAD,
                                            PACKET_UNIT_UPGRADE,
                                            PACKET_UNIT_NUKE,
                                            PACKET_UNIT_PARADROP_TO,
                                            PACKET_UNIT_AIRLIFT};
  for (enum packet_type t : unit_requests) {
    EXPECT_EQ(packet_receive_table[t], receive_packet_unit_request) << t;
  }
  EXPECT_EQ(packet_receive_table[PACKET_RULESET_TERRAIN_CONTROL],
            receive_packet_ruleset_terrain_control);
  EXPECT_EQ(packet_receive_table[PACKET_SELECT_NATION],
            receive_packet_nations_used);
  EXPECT_EQ(packet_receive_table[PACKET_UNITTYPE_UPGRADE],
            receive_packet_unittype_info);
}

TEST(PacketTables, ListSendEncodesOncePerReceiver)
{
  FakeConn bare(wire_conn("+1.14.0"));
  FakeConn full(wire_conn(ALL_CAPS));
  struct conn_list list;
  conn_list_init(&list);
  conn_list_insert_back(&list, bare.pc);
  conn_list_insert_back(&list, full.pc);

  struct packet_tile_info p {};
  p.x = 1;
  p.y = 2;
  p.continent = 3;
  p.owner = 4;
  lsend_packet_tile_info(&list, &p);
  // The same record has two sizes: the receiver with the optional capabilities gets four bytes
  // more, so one encoded frame cannot serve the whole list.
  EXPECT_EQ(bare.take().size(), 9u);
  EXPECT_EQ(full.take().size(), 13u);

  /* The connection id of a login reply is each receiver's own. */
  FakeConn other(wire_conn(ALL_CAPS));
  other.pc->id = 12;
  // The first connection has no conn_info and would get a reply without an id, so it leaves the
  // list before the ids are compared.
  conn_list_unlink(&list, bare.pc);
  conn_list_insert_back(&list, other.pc);
  struct packet_login_reply reply {};
  lsend_packet_login_reply(&list, &reply);
  Bytes a = full.take();
  Bytes b = other.take();
  // 13 is 3 for the header, 4 for you_can_login, 1 for each of two empty strings and 4 for the id.
  // The last byte is therefore the low byte of the id.
  ASSERT_EQ(a.size(), 13u);
  ASSERT_EQ(b.size(), 13u);
  EXPECT_EQ(a.back(), 7);
  EXPECT_EQ(b.back(), 12);

  lsend_packet_generic_empty(&list, PACKET_FREEZE_HINT);
  EXPECT_EQ(hexstr(full.take()), "00 03 5d");
  EXPECT_EQ(hexstr(other.take()), "00 03 5d");
  conn_list_unlink_all(&list);
}

TEST(PacketTables, OversizedPacketLosesItsTailAndArrivesShort)
{
  /* 200 leaders of 31 characters do not fit a frame. */
  auto p = std::make_unique<struct packet_ruleset_nation>();
  p->leader_count = 200;
  for (int i = 0; i < 200; i++) {
    // The fill stops one byte short, so the zero from make_unique still ends the name. With its
    // zero and sex byte a leader takes 33 bytes, and 200 of them take 6600.
    memset(p->leader_name[i], 'a' + i % 26, MAX_LEN_NAME - 1);
  }
  FakeConn conn(wire_conn(ALL_CAPS));
  send_packet_ruleset_nation(conn.pc, p.get());
  Bytes frame = conn.take();
  ASSERT_LE(frame.size(), static_cast<size_t>(MAX_LEN_PACKET));
  // The length must be that of the shortened frame, or the receiver would wait for bytes that were
  // not sent.
  EXPECT_EQ(((frame[0] << 8) | frame[1]), static_cast<int>(frame.size()));

  LogCapture log(LOG_VERBOSE);
  auto d = conn.decode<struct packet_ruleset_nation>(frame);
  ASSERT_TRUE(d);
  EXPECT_TRUE(log.contains("received short packet (type 76"));
  // The count precedes the names on the wire, so it survives the cut although some leaders do not.
  EXPECT_EQ(d->leader_count, 200);
  EXPECT_EQ(conn.pending_input(), 0);
}

TEST(PacketTables, HeaderOnlyFramesDecodeToDefaults)
{
  FakeConn conn(wire_conn(""));
  for (int t = 0; t < PACKET_LAST; t++) {
    Bytes frame = {0x00, 0x03, static_cast<unsigned char>(t)};
    enum packet_type type;
    bool result = false;
    void *p = conn.receive(frame, &type, &result);
    EXPECT_TRUE(result) << "type " << t;
    EXPECT_EQ(conn.pending_input(), 0) << "type " << t;
    // The record is not asserted, since a type may refuse one built from defaults; whatever came
    // back is passed on with its type.
    free_packet(type, p);
  }
  /* Members the packet did not carry keep defined values. */
  auto player =
      conn.decode<struct packet_player_info>(hexbytes("00 04 0e 03"));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->playerno, 3);
  EXPECT_EQ(player->team, TEAM_NONE);
  EXPECT_EQ(player->gold, 0);
  EXPECT_STREQ(player->inventions, "");
  auto city = conn.decode<struct packet_city_info>(hexbytes("00 05 12 03 e9"));
  ASSERT_TRUE(city);
  EXPECT_EQ(city->id, 1001);
  EXPECT_STREQ(city->city_map, "2000200000001000000020002");
  EXPECT_EQ(city->trade[0], 0);
}

/* Damaged frames of every type, as a peer might send them: each is taken
 * out of the buffer whole, and whatever record comes back is freed. */
TEST(PacketTables, RandomFramesOfEveryTypeAreConsumed)
{
  // The fixed seed gives the same frames on each run, so a failure can be repeated.
  std::mt19937 rng(20240611);
  const char *caps[] = {"", ALL_CAPS};
  for (const char *cap : caps) {
    FakeConn conn(wire_conn(cap));
    for (int t = 0; t < PACKET_LAST; t++) {
      for (int round = 0; round < 40; round++) {
        // The first 20 rounds give lengths of 3 to 42, the rest 3 to 602. The length field is kept
        // correct, as with 602 stored as 02 5a; the damage is confined to the body.
        int len = 3 + static_cast<int>(rng() % (round < 20 ? 40 : 600));
        Bytes frame(len);
        frame[0] = static_cast<unsigned char>(len >> 8);
        frame[1] = static_cast<unsigned char>(len & 0xff);
        frame[2] = static_cast<unsigned char>(t);
        for (int i = 3; i < len; i++) {
          /* Mostly small values, so that counts and flags make sense. */
          frame[i] = static_cast<unsigned char>(rng() % 4 == 0 ? rng() % 256
                                                               : rng() % 8);
        }
        enum packet_type type;
        bool result = false;
        void *p = conn.receive(frame, &type, &result);
        ASSERT_TRUE(result) << "type " << t;
        ASSERT_EQ(conn.pending_input(), 0) << "type " << t;
        // A null table entry means that the type has no check to repeat. For the others, a null
        // return means that the record is accepted.
        if (p != nullptr && t != PACKET_ATTRIBUTE_CHUNK
            && packet_validate_table[t] != nullptr) {
          /* What the framing hands on has passed its check. */
          EXPECT_EQ(packet_validate_table[t](type, p), nullptr)
              << "type " << t;
        }
        free_packet(type, p);
      }
    }
  }
}

} // namespace
