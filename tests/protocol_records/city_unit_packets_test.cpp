/* Golden frames of the city, unit and diplomacy packets. */
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "diptreaty.h"
#include "support.h"
#include "wire_harness.h"

namespace {

// The three city info tests share this city. city_info_frame() spells out its worklist, flags,
// map, improvements and routes by hand, so a change to those here has to be repeated there. The
// citizen counts differ in the tens for each mood and in the units for each stage, so a swapped
// mood or stage gives a wrong byte.
struct packet_city_info sample_city_info()
{
  struct packet_city_info p {};
  p.id = 1001;
  p.owner = 2;
  p.x = 10;
  p.y = 11;
  sz_strlcpy(p.name, "Rome");
  p.size = 8;
  for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
    p.ppl_angry[i] = i;
    p.ppl_happy[i] = 10 + i;
    p.ppl_content[i] = 20 + i;
    p.ppl_unhappy[i] = 30 + i;
  }
  p.ppl_elvis = 1;
  p.ppl_scientist = 2;
  p.ppl_taxman = 3;
  p.food_prod = 12;
  p.food_surplus = -2;
  p.shield_prod = 300;
  // -5 is written in two bytes as 65531 and has to come back negative. The same goes for
  // turn_last_built, whose -1 is written as 65535.
  p.shield_surplus = -5;
  p.trade_prod = 9;
  p.tile_trade = 8;
  p.corruption = 2;
  p.shield_waste = 1;
  p.luxury_total = 4;
  p.tax_total = 5;
  p.science_total = 6;
  p.food_stock = 20;
  p.shield_stock = 40;
  p.pollution = 7;
  p.is_building_unit = true;
  p.currently_building = 4;
  p.turn_last_built = -1;
  p.changed_from_id = 15;
  p.changed_from_is_unit = false;
  p.before_change_shields = 11;
  p.disbanded_shields = 0;
  p.caravan_shields = 50;
  init_worklist(&p.worklist);
  // The last argument marks the id as a unit type. On the wire 3 with true becomes the pair 01 03,
  // and 7 with false becomes 02 07.
  worklist_append(&p.worklist, 3, true);
  worklist_append(&p.worklist, 7, false);
  sz_strlcpy(p.improvements, "0101");
  /* Radius cells 1, 2, 3 worked, the rest of the radius empty. */
  sz_strlcpy(p.city_map, "2111200000000000000000002");
  p.did_buy = false;
  p.did_sell = true;
  p.was_happy = false;
  p.airlift = true;
  p.diplomat_investigate = false;
  p.city_options = 15;
  p.turn_founded = 12;
  /* Routes in slots 1 and 3 only. */
  p.trade[1] = 2002;
  p.trade_value[1] = 4;
  p.trade[3] = 3003;
  p.trade_value[3] = 6;
  return p;
}

// Writes the expected frame in wire order without calling the encoder under test. The plain
// numbers come from p, so a test can put a bad owner or building id into the frame. The worklist,
// the flag byte, the map, the improvements and the routes are fixed to the values of
// sample_city_info(), whatever p holds. Pass cleanup as false for a peer that lacks the minor
// cleanup capability.
Bytes city_info_frame(const struct packet_city_info &p, bool cleanup)
{
  FrameBuilder f(PACKET_CITY_INFO);
  f.u16(p.id).u8(p.owner).u8(p.x).u8(p.y).str(p.name).u8(p.size);
  for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
    f.u8(p.ppl_angry[i]).u8(p.ppl_happy[i]).u8(p.ppl_content[i]);
    f.u8(p.ppl_unhappy[i]);
  }
  f.u8(p.ppl_elvis).u8(p.ppl_scientist).u8(p.ppl_taxman);
  f.u8(p.food_prod).u8(p.food_surplus);
  f.u16(p.shield_prod).u16(p.shield_surplus).u16(p.trade_prod);
  f.u16(p.tile_trade).u16(p.corruption).u16(p.shield_waste);
  f.u16(p.luxury_total).u16(p.tax_total).u16(p.science_total);
  f.u16(p.food_stock).u16(p.shield_stock).u16(p.pollution);
  f.u8(p.currently_building).u16(p.turn_last_built);
  // Such a peer gets two extra bytes between turn_last_built and changed_from_id, which moves all
  // the later fields by two.
  if (!cleanup) {
    f.u16(0);
  }
  f.u8(p.changed_from_id).u16(p.before_change_shields);
  f.u16(p.disbanded_shields).u16(p.caravan_shields);
  f.raw(hexbytes("01 00 02 01 03 02 07")); /* the worklist */
  // Bit 0 tells whether currently_building is a unit. It comes well after the id, so the id can be
  // checked against the right table once this byte has been read.
  f.u8(0x01 | 0x04 | 0x10);                /* unit, sold, airlift */
  /* Cells 1 2 3 5 6 as 1 1 1 0 0, the other fifteen 0. */
  f.u8(81 + 27 + 9).u8(0).u8(0).u8(0);
  // A two-byte count of digits comes first, then the digits as bits, lowest bit first. Digits 1
  // and 3 are set, so the byte is 2 + 8 = 0x0a.
  f.raw(hexbytes("00 04 0a")); /* "0101" */
  f.u8(p.city_options).u32(p.turn_founded);
  // Empty slots are skipped and no count is sent, so the list of routes ends where the packet
  // ends. This is why slots 1 and 3 of the sample arrive in slots 0 and 1.
  f.u16(2002).u8(4).u16(3003).u8(6);
  return f.build();
}

TEST(CityPackets, CityInfoPacksRoutesAndSignsSurpluses)
{
  const struct packet_city_info p = sample_city_info();
  FakeConn conn(wire_conn(ALL_CAPS));
  // The index below adds up what stands before the food surplus: 3 bytes of length and type, 2 of
  // id, then owner, x and y, 5 for "Rome" with its terminator, the size, 4 moods of 5 stages, 3
  // specialists and food_prod, 38 in all. A longer name or a new field in front moves it.
  Bytes frame = city_info_frame(p, true);
  /* The food surplus -2 travels as the byte 254. */
  EXPECT_EQ(frame[3 + 2 + 1 + 1 + 1 + 5 + 1 + 20 + 3 + 1], 254);
  auto d = expect_golden(conn, p, send_packet_city_info, frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->food_surplus, -2);
  EXPECT_EQ(d->shield_surplus, -5);
  EXPECT_EQ(d->turn_last_built, -1);
  EXPECT_EQ(d->trade[0], 2002);
  EXPECT_EQ(d->trade_value[0], 4);
  EXPECT_EQ(d->trade[1], 3003);
  EXPECT_EQ(d->trade_value[1], 6);
  EXPECT_EQ(d->trade[2], 0);
  EXPECT_EQ(d->trade[3], 0);
  // The decoded map is not the string that was set. The centre (cell 12) and the four corners are
  // not sent; the reader fills them in with 1 and 2, while the sample had 0 in cells 12 and 20.
  // The other 20 cells travel as base 3 digits, five to a byte, so 1 1 1 0 0 gives 81 + 27 + 9 =
  // 117.
  EXPECT_STREQ(d->city_map, "2111200000001000000020002");
  EXPECT_TRUE(d->is_building_unit);
  EXPECT_TRUE(d->did_sell);
  EXPECT_TRUE(d->airlift);
  EXPECT_FALSE(d->changed_from_is_unit);
  EXPECT_EQ(worklist_length(&d->worklist), 2);
  EXPECT_EQ(d->worklist.wlids[1], 7);
  EXPECT_STREQ(d->improvements, "0101");
}

TEST(CityPackets, CityInfoWithoutMinorCleanupCarriesAPlaceholder)
{
  struct packet_city_info p = sample_city_info();
  /* The golden frame is rebuilt from the decoded routes packed to the
   * front, which re-encode the same. */
  FakeConn old(wire_conn("+1.14.0"));
  Bytes frame = city_info_frame(p, false);
  // The placeholder is the whole difference in length. If the reader did not step over it,
  // changed_from_id and turn_founded below would be read from the wrong bytes.
  EXPECT_EQ(frame.size(), city_info_frame(p, true).size() + 2);
  auto d = expect_golden(old, p, send_packet_city_info, frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->changed_from_id, 15);
  EXPECT_EQ(d->turn_founded, 12);
}

// A value out of range makes decode() return null, but it does not break the connection:
// last_result() stays true and no input is left pending, so the next packet can be read. The
// sample is taken afresh before each new fault so that one bad value is tested at a time.
TEST(CityPackets, CityInfoValidator)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_city_info p = sample_city_info();
  p.owner = 32;
  EXPECT_FALSE(conn.decode<struct packet_city_info>(city_info_frame(p, true)));
  p = sample_city_info();
  // The fixed flag byte says that a unit is being built, so 200 is checked as a unit type.
  p.currently_building = 200;
  EXPECT_FALSE(conn.decode<struct packet_city_info>(city_info_frame(p, true)));
  /* A worklist entry naming a unit type past the table. */
  p = sample_city_info();
  Bytes frame = city_info_frame(p, true);
  Bytes wl = hexbytes("01 00 02 01 03 02 07");
  // Finding the worklist by its bytes keeps the patches below independent of offsets. at[3] is the
  // kind of the first entry and at[4] its id. The assertion has to come before the writes, since
  // writing through the end iterator is undefined.
  auto at = std::search(frame.begin(), frame.end(), wl.begin(), wl.end());
  ASSERT_NE(at, frame.end());
  at[4] = 250;
  EXPECT_FALSE(conn.decode<struct packet_city_info>(frame));
  EXPECT_TRUE(conn.last_result());
  EXPECT_EQ(conn.pending_input(), 0);
  /* An entry kind that does not exist ends the list there. */
  at[4] = 3;
  // The id is valid again, so the kind alone is wrong. The list stops before its first entry and
  // the good second entry is lost with it, hence length 0, yet the packet as a whole is accepted.
  at[3] = 3;
  auto d = conn.decode<struct packet_city_info>(frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(worklist_length(&d->worklist), 0);
}

// The sender writes happy to bits 0 and 4, and the reader looks at bit 4 alone. Happy, capital and
// occupied give 0x11 + 0x02 + 0x08 = 0x1b. The second frame carries 0x25, which is bits 0, 2 and
// 5, and decodes to walls and unhappy.
TEST(CityPackets, ShortCityTakesHappyFromBit4)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_short_city p {};
  p.id = 1001;
  p.owner = 2;
  p.x = 10;
  p.y = 11;
  sz_strlcpy(p.name, "Rome");
  p.size = 8;
  p.happy = true;
  p.capital = true;
  p.occupied = true;
  p.tile_trade = 12;
  auto d = expect_golden(conn, p, send_packet_short_city,
                         hexbytes("00 11 53 03 e9 02 0a 0b 52 6f 6d 65 00 08"
                                  "1b 00 0c"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->happy);
  EXPECT_TRUE(d->capital);
  EXPECT_FALSE(d->walls);
  EXPECT_TRUE(d->occupied);
  EXPECT_FALSE(d->unhappy);

  d = conn.decode<struct packet_short_city>(
      hexbytes("00 11 53 03 e9 02 0a 0b 52 6f 6d 65 00 08 25 00 0c"));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->happy); /* bit 0 alone */
  EXPECT_TRUE(d->walls);
  EXPECT_TRUE(d->unhappy);
}

// One struct serves several packet types, so all the fields used here are filled to show which
// ones the sender blanks. The ids, worker and specialist bytes go out for each of the four types.
// The unit flag is sent as 1 just for the change, the worklist for the worklist packet and the
// name for the rename; in the other frames a zero byte takes their place.
TEST(CityPackets, CityRequestSendsOnlyWhatTheTypeUses)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_city_request p {};
  p.city_id = 1001;
  p.build_id = 5;
  p.is_build_id_unit_id = true;
  p.worker_x = 1;
  p.worker_y = 2;
  p.specialist_from = 0;
  p.specialist_to = 1;
  sz_strlcpy(p.name, "X");
  init_worklist(&p.worklist);
  worklist_append(&p.worklist, 3, true);
  worklist_append(&p.worklist, 7, false);

  struct {
    enum packet_type type;
    const char *frame;
  } cases[] = {
      {PACKET_CITY_BUY, "00 0d 14 03 e9 05 00 01 02 00 01 00 00"},
      {PACKET_CITY_CHANGE, "00 0d 15 03 e9 05 01 01 02 00 01 00 00"},
      {PACKET_CITY_RENAME, "00 0e 1a 03 e9 05 00 01 02 00 01 00 58 00"},
      {PACKET_CITY_WORKLIST,
       "00 13 16 03 e9 05 00 01 02 00 01 01 00 02 01 03 02 07 00"},
  };
  for (const auto &c : cases) {
    auto send = [&](struct connection *pc,
                    const struct packet_city_request *r) {
      return send_packet_city_request(pc, r, c.type);
    };
    send(conn.pc, &p);
    EXPECT_EQ(hexstr(conn.take()), hexstr(hexbytes(c.frame))) << c.type;
    auto d = conn.decode<struct packet_city_request>(hexbytes(c.frame));
    ASSERT_TRUE(d) << c.type;
    EXPECT_EQ(conn.last_type(), c.type);
    // The decoded request has lost the blanked fields, and sending it again must still give the
    // same bytes.
    send(conn.pc, d.get());
    EXPECT_EQ(hexstr(conn.take()), hexstr(hexbytes(c.frame))) << c.type;
  }

  /* Checked on the fields the type's handler reads. */
  EXPECT_TRUE(conn.decode<struct packet_city_request>(
      hexbytes("00 0d 14 03 e9 ff 00 01 02 00 01 00 00")));
  // Buying does not look at build_id, so 255 passed above. Types 0x13 and 0x15 do look at it and
  // refuse 200 (c8), and 0x16 refuses 200 as a unit in its worklist.
  EXPECT_FALSE(conn.decode<struct packet_city_request>(
      hexbytes("00 0d 13 03 e9 c8 00 01 02 00 01 00 00")));
  EXPECT_FALSE(conn.decode<struct packet_city_request>(
      hexbytes("00 0d 15 03 e9 c8 01 01 02 00 01 00 00")));
  EXPECT_FALSE(conn.decode<struct packet_city_request>(
      hexbytes("00 13 16 03 e9 05 00 01 02 00 01 01 00 02 01 c8 02 07 00")));
}

TEST(CityPackets, CityNameSuggestionGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_city_name_suggestion p {};
  p.id = 77;
  sz_strlcpy(p.name, "Alba");
  expect_golden(conn, p, send_packet_city_name_suggestion,
                hexbytes("00 0a 4b 00 4d 41 6c 62 61 00"));
}

// A unit with neither cargo nor fuel, which gives the shortest form of the packet. Tests change a
// copy of it; fields not set here go out as zeros.
struct packet_unit_info sample_unit_info()
{
  struct packet_unit_info p {};
  p.id = 2000;
  p.owner = 1;
  p.veteran = true;
  p.x = 20;
  p.y = 21;
  p.homecity = 1001;
  p.type = 4;
  p.movesleft = 3;
  p.hp = 10;
  p.upkeep = 1;
  p.upkeep_food = 1;
  p.activity = ACTIVITY_FORTIFIED;
  p.goto_dest_x = 255;
  p.goto_dest_y = 255;
  return p;
}

// Cargo and fuel are optional bytes at the end. Bit 2 of the flags says whether the next byte is a
// cargo count, and a byte left after that is fuel. The frame lengths show the three cases: 0x18
// with neither, 0x1a with both and 0x19 with fuel alone.
TEST(UnitPackets, UnitInfoEndsAfterActivityTargetWithoutCargoOrFuel)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  /* The body with the flags byte given. */
  auto body = [](const char *flags) {
    return std::string("07 d0 01 ") + flags
           + " 14 15 03 e9 04 03 0a 01 01 00 00 05 00 ff ff 00 00";
  };
  auto d = expect_golden(conn, sample_unit_info(), send_packet_unit_info,
                         hexbytes("00 18 05 " + body("10")));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->occupy, 0);
  EXPECT_EQ(d->fuel, 0);
  EXPECT_TRUE(d->veteran);
  EXPECT_FALSE(d->ai);
  EXPECT_EQ(d->activity, ACTIVITY_FORTIFIED);

  /* Cargo sets bit 2 and adds its count; fuel follows. */
  struct packet_unit_info p = sample_unit_info();
  // Together with veteran from the sample, the six booleans and the cargo bit fill bits 1 to 7, so
  // the flags byte is 0xfe.
  p.occupy = 2;
  p.fuel = 3;
  p.carried = true;
  p.ai = true;
  p.done_moving = true;
  p.paradropped = true;
  p.connecting = true;
  d = expect_golden(conn, p, send_packet_unit_info,
                    hexbytes("00 1a 05 " + body("fe") + " 02 03"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->occupy, 2);
  EXPECT_EQ(d->fuel, 3);
  EXPECT_TRUE(d->carried && d->ai && d->done_moving && d->paradropped
              && d->connecting);

  /* Fuel alone: the byte after the target is fuel. */
  p = sample_unit_info();
  p.fuel = 1;
  d = expect_golden(conn, p, send_packet_unit_info,
                    hexbytes("00 19 05 " + body("10") + " 01"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->occupy, 0);
  EXPECT_EQ(d->fuel, 1);

  /* An activity past the last, or a unit type past the table: dropped. */
  EXPECT_FALSE(conn.decode<struct packet_unit_info>(
      hexbytes("00 18 05 07 d0 01 10 14 15 03 e9 04 03 0a 01 01 00 00 12 00 "
               "ff ff 00 00")));
  EXPECT_FALSE(conn.decode<struct packet_unit_info>(
      hexbytes("00 18 05 07 d0 01 10 14 15 03 e9 c8 03 0a 01 01 00 00 05 00 "
               "ff ff 00 00")));
}

// 300 goes out as 01 2c; a field of one byte would bring back 44. The flags byte 0x28 holds two
// bits, for carried and occupied.
TEST(UnitPackets, ShortUnitSerialNumberIs16Bits)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_short_unit p {};
  p.id = 2000;
  p.owner = 1;
  p.x = 20;
  p.y = 21;
  p.type = 4;
  p.hp = 10;
  p.activity = ACTIVITY_SENTRY;
  p.carried = true;
  p.occupied = true;
  p.packet_use = UNIT_INFO_CITY_SUPPORTED;
  p.info_city_id = 1001;
  p.serial_num = 300;
  auto d =
      expect_golden(conn, p, send_packet_short_unit,
                    hexbytes("00 11 06 07 d0 01 14 15 04 0a 07 28 01 03 e9"
                             "01 2c"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->serial_num, 300);
  EXPECT_TRUE(d->carried);
  EXPECT_TRUE(d->occupied);
  EXPECT_FALSE(d->veteran);
  EXPECT_EQ(d->packet_use, UNIT_INFO_CITY_SUPPORTED);
  // The byte after the flags is packet_use. The value 1 was accepted above, while 3 is out of
  // range and drops the packet.
  EXPECT_FALSE(conn.decode<struct packet_short_unit>(
      hexbytes("00 11 06 07 d0 01 14 15 04 0a 07 28 03 03 e9 01 2c")));
}

TEST(UnitPackets, SmallUnitRequestsGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_move_unit mv {};
  mv.x = 20;
  mv.y = 22;
  mv.unid = 2000;
  expect_golden(conn, mv, send_packet_move_unit,
                hexbytes("00 07 07 14 16 07 d0"));

  struct packet_unit_request req {};
  req.unit_id = 2000;
  req.x = 20;
  req.y = 21;
  sz_strlcpy(req.name, "Ur");
  for (enum packet_type t :
       {PACKET_UNIT_BUILD_CITY, PACKET_UNIT_DISBAND, PACKET_UNIT_AIRLIFT}) {
    // The three types share one layout, so the type byte is left as 00 in the text and filled in
    // below. The two zero bytes after the unit id belong to a field that req leaves unset.
    Bytes frame = hexbytes("00 0c 00 07 d0 00 00 14 15 55 72 00");
    frame[2] = static_cast<unsigned char>(t);
    expect_golden(
        conn, req,
        [t](struct connection *pc, const struct packet_unit_request *r) {
          return send_packet_unit_request(pc, r, t);
        },
        frame);
  }

  struct packet_unit_combat combat {};
  combat.attacker_unit_id = 2000;
  combat.defender_unit_id = 2001;
  combat.attacker_hp = 5;
  combat.make_winner_veteran = 1;
  expect_golden(conn, combat, send_packet_unit_combat,
                hexbytes("00 0a 24 07 d0 07 d1 05 00 01"));

  // The activity leads here, and each destination coordinate takes two bytes, where the move
  // packet uses one. The refused frame further down has the activity 0x12, which is 18.
  struct packet_unit_connect connect {};
  connect.activity_type = ACTIVITY_ROAD;
  connect.unit_id = 2000;
  connect.dest_x = 30;
  connect.dest_y = 40;
  expect_golden(conn, connect, send_packet_unit_connect,
                hexbytes("00 0a 4f 02 07 d0 00 1e 00 28"));
  EXPECT_FALSE(conn.decode<struct packet_unit_connect>(
      hexbytes("00 0a 4f 12 07 d0 00 1e 00 28")));

  struct packet_nuke_tile nuke {};
  nuke.x = 3;
  nuke.y = 4;
  expect_golden(conn, nuke, send_packet_nuke_tile, hexbytes("00 05 29 03 04"));

  /* The unit type upgrade: type first, then the action. */
  send_packet_unittype_info(conn.pc, 9, 1);
  EXPECT_EQ(hexstr(conn.take()), "00 05 36 09 01");
  auto up =
      conn.decode<struct packet_unittype_info>(hexbytes("00 05 36 09 01"));
  ASSERT_TRUE(up);
  EXPECT_EQ(up->type, 9);
  EXPECT_EQ(up->action, 1);
  EXPECT_FALSE(
      conn.decode<struct packet_unittype_info>(hexbytes("00 05 36 c8 01")));
}

// The packet states its own number of positions, so the reader has to limit it to the 2000 it will
// store. Excess positions are reported in the log and the packet is still accepted.
TEST(UnitPackets, GotoRouteIsCutAt2000Positions)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_goto_route p {};
  p.unit_id = 2000;
  p.length = 2;
  p.pos[0] = {1, 2};
  p.pos[1] = {3, 4};
  for (enum packet_type t : {PACKET_GOTO_ROUTE, PACKET_PATROL_ROUTE}) {
    Bytes frame = hexbytes("00 0b 00 07 d0 00 02 01 02 03 04");
    frame[2] = static_cast<unsigned char>(t);
    expect_golden(
        conn, p,
        [t](struct connection *pc, const struct packet_goto_route *r) {
          return send_packet_goto_route(pc, r, t);
        },
        frame);
  }

  /* 3000 declared, 2001 carried: 2000 read, the rest reported long. */
  FrameBuilder f(PACKET_GOTO_ROUTE);
  f.u16(2000).u16(3000);
  // The coordinates wrap so that each fits in a byte. The last one kept, index 1999, is x = 79 and
  // y = 49.
  for (int i = 0; i < 2001; i++) {
    f.u8(i % 80).u8(i % 50);
  }
  // The capture has to exist before decode() runs, or the message is missed. The frame has 3 + 2 +
  // 2 + 2001 * 2 = 4009 bytes; the reader takes 7 + 4000 of them, which leaves 2.
  LogCapture log(LOG_VERBOSE);
  auto d = conn.decode<struct packet_goto_route>(f.build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->length, 2000);
  EXPECT_EQ(d->pos[1999].x, 1999 % 80);
  EXPECT_EQ(d->pos[1999].y, 1999 % 50);
  EXPECT_TRUE(log.contains("received long packet (type 84, len 4009, rem 2)"));
}

TEST(DiplomacyPackets, DiplomatActionAndSabotageList)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_diplomat_action act {};
  act.action_type = DIPLOMAT_STEAL;
  act.diplomat_id = 2000;
  act.target_id = 1001;
  act.value = 44;
  expect_golden(conn, act, send_packet_diplomat_action,
                hexbytes("00 0a 2a 03 07 d0 03 e9 00 2c"));
  EXPECT_FALSE(conn.decode<struct packet_diplomat_action>(
      hexbytes("00 0a 2a 0b 07 d0 03 e9 00 2c")));

  struct packet_sabotage_list sab {};
  sab.diplomat_id = 2000;
  sab.city_id = 1001;
  // The improvements use the same coding as in the city info packet: the count 00 04, then the
  // bits in 0a.
  sz_strlcpy(sab.improvements, "0101");
  auto d = expect_golden(conn, sab, send_packet_sabotage_list,
                         hexbytes("00 0a 50 07 d0 03 e9 00 04 0a"));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->improvements, "0101");
}

// All five fields travel as 32-bit numbers and are read as signed ints. A huge number therefore
// turns negative, and a check against the upper bound alone would let it through.
TEST(DiplomacyPackets, DiplomacyInfoPlayerNumbersOnBothBounds)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_diplomacy_info p {};
  p.plrno0 = 0;
  p.plrno1 = 3;
  p.plrno_from = 0;
  p.clause_type = CLAUSE_GOLD;
  p.value = 50;
  expect_golden(
      conn, p,
      [](struct connection *pc, const struct packet_diplomacy_info *r) {
        return send_packet_diplomacy_info(pc, PACKET_DIPLOMACY_CREATE_CLAUSE,
                                          r);
      },
      hexbytes("00 17 2e 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 01"
               "00 00 00 32"));

  // Each refused row has one bad field. The first row is accepted with plrno_from 0 although the
  // two players are 31 and 3, so the decoder checks ranges and does not compare the numbers with
  // each other.
  struct {
    const char *frame;
    bool accepted;
  } cases[] = {
      /* player 31, clause 8 */
      {"00 17 2e 00 00 00 1f 00 00 00 03 00 00 00 00 00 00 00 08 00 00 00 00",
       true},
      /* plrno0 4294967295 reads as -1 */
      {"00 17 2e ff ff ff ff 00 00 00 03 00 00 00 00 00 00 00 01 00 00 00 00",
       false},
      /* plrno1 32 */
      {"00 17 2e 00 00 00 00 00 00 00 20 00 00 00 00 00 00 00 01 00 00 00 00",
       false},
      /* plrno_from 2147483648 reads as INT_MIN */
      {"00 17 2e 00 00 00 00 00 00 00 03 80 00 00 00 00 00 00 01 00 00 00 00",
       false},
      /* clause type 9 on a clause packet */
      {"00 17 2e 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 09 00 00 00 00",
       false},
      /* ... but ignored when a meeting is cancelled */
      {"00 17 30 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 09 00 00 00 00",
       true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(conn.decode<struct packet_diplomacy_info>(hexbytes(c.frame))
                  != nullptr,
              c.accepted)
        << c.frame;
    // This holds for accepted and refused rows alike: a bad value costs the packet, not the
    // connection.
    EXPECT_TRUE(conn.last_result());
  }
}

} // namespace
