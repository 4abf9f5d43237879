/* City, unit and diplomacy packets, byte by byte. */
#include <string>

#include "support.h"
#include "wire_harness.h"

namespace {

/* Corners '2', centre '1'; the 20 radius cells in wire order are
 * 0 1 2 1 0 | 2 2 1 0 0 | 1 1 2 0 2 | 0 1 0 2 1, i.e. the base-3 bytes
 * 48, 225, 128, 34. */
const char *const CITY_MAP = "2012210221001112020120212";

std::string improvement_digits()
{
  // The two step widths give an irregular pattern: the first ones are at 0, 3, 10, 11, 17, 22 and
  // 24. A shifted or reversed bit field therefore does not match by chance.
  std::string s;
  for (int i = 0; i < B_LAST; i++) {
    s += (i % 11 == 0 || i % 7 == 3) ? '1' : '0';
  }
  return s;
}

packet_city_info sample_city()
{
  // Almost every field gets a value of its own, so two fields swapped in the encoder or decoder
  // show up in the comparison.
  packet_city_info c{};
  c.id = 1001;
  c.owner = 2;
  c.x = 40;
  c.y = 41;
  sz_strlcpy(c.name, "Ostmark");
  c.size = 12;
  // Each mood has its own group of ten, so the values tell both the mood and the stage.
  for (int s = 0; s < NUM_CITIZEN_STAGES; s++) {
    c.ppl_angry[s] = s;
    c.ppl_happy[s] = 10 + s;
    c.ppl_content[s] = 20 + s;
    c.ppl_unhappy[s] = 30 + s;
  }
  c.ppl_elvis = 51;
  c.ppl_scientist = 52;
  c.ppl_taxman = 53;
  c.food_prod = 54;
  // A negative value in a one-byte field: -2 travels as 0xfe and has to be sign-extended when it
  // is read.
  c.food_surplus = -2;
  c.shield_prod = 300;
  // Negative again, but in 16 bits: -5 travels as 0xFFFB. turn_last_built below is the third
  // signed case, with -7 as 0xFFF9.
  c.shield_surplus = -5;
  c.trade_prod = 301;
  c.tile_trade = 302;
  c.corruption = 303;
  c.shield_waste = 304;
  c.luxury_total = 305;
  c.tax_total = 306;
  c.science_total = 307;
  c.food_stock = 308;
  c.shield_stock = 309;
  c.pollution = 310;
  c.currently_building = 61;
  c.turn_last_built = -7;
  c.changed_from_id = 62;
  c.before_change_shields = 311;
  c.disbanded_shields = 312;
  c.caravan_shields = 313;
  c.worklist.is_valid = true;
  // The encoder writes an empty string in place of this name, so the decoded worklist has none.
  sz_strlcpy(c.worklist.name, "not sent");
  c.worklist.wlefs[0] = WEF_UNIT;
  c.worklist.wlids[0] = 4;
  c.worklist.wlefs[1] = WEF_IMPR;
  c.worklist.wlids[1] = 22;
  c.worklist.wlefs[2] = WEF_UNIT;
  c.worklist.wlids[2] = 9;
  // The end marker stops the list. It is not sent itself: the wire carries a count of 3, and the
  // decoder puts the marker back after the third entry.
  c.worklist.wlefs[3] = WEF_END;
  // The seven flags alternate, starting with true, and fill the flag byte from bit 0 upwards: 0x01
  // + 0x04 + 0x10 + 0x40 = 0x55.
  c.is_building_unit = true;
  c.did_buy = false;
  c.did_sell = true;
  c.was_happy = false;
  c.airlift = true;
  c.diplomat_investigate = false;
  c.changed_from_is_unit = true;
  sz_strlcpy(c.city_map, CITY_MAP);
  sz_strlcpy(c.improvements, improvement_digits().c_str());
  c.city_options = 3;
  // Larger than 65535, so it survives only in a 32-bit field.
  c.turn_founded = 70009;
  // The gaps are deliberate. Slots 0 and 2 are empty and are not sent, so the two routes must
  // arrive in slots 0 and 1.
  c.trade[0] = 0;
  c.trade[1] = 1002;
  c.trade[2] = 0;
  c.trade[3] = 1003;
  c.trade_value[1] = 7;
  c.trade_value[3] = 9;
  return c;
}

Bytes city_frame(bool cleanup, int flags)
{
  // Writes the expected frame by hand, without the encoder under test. The order of the calls is
  // the wire order, and the record from sample_city() must match it value for value.
  FrameBuilder w(18);
  w.u16(1001).u8(2).u8(40).u8(41).str("Ostmark").u8(12);
  // The moods are interleaved: all four values of one stage come before those of the next.
  for (int s = 0; s < NUM_CITIZEN_STAGES; s++) {
    w.u8(s).u8(10 + s).u8(20 + s).u8(30 + s);
  }
  w.u8(51)
      .u8(52)
      .u8(53)
      .u8(54)
      .u8(0xfe)
      .u16(300)
      .u16(-5)
      .u16(301)
      .u16(302)
      .u16(303)
      .u16(304)
      .u16(305)
      .u16(306)
      .u16(307)
      .u16(308)
      .u16(309)
      .u16(310)
      .u8(61)
      .u16(-7);
  // A peer without the capabilities gets an extra 16-bit zero after turn_last_built. This is the
  // only difference between the two layouts.
  if (!cleanup) {
    w.u16(0);
  }
  // The worklist is sent as a valid byte, its name, a count and then pairs of kind and id, with
  // kind 1 for a unit and 2 for an improvement. The flag byte follows, then the map, five cells to
  // a byte: 0 1 2 1 0 is 27 + 18 + 3 = 48. The trade routes close the frame without a count, as
  // pairs of city id and value.
  w.u8(62)
      .u16(311)
      .u16(312)
      .u16(313)
      .u8(1)
      .str("")
      .u8(3)
      .u8(1)
      .u8(4)
      .u8(2)
      .u8(22)
      .u8(1)
      .u8(9)
      .u8(flags)
      .u8(48)
      .u8(225)
      .u8(128)
      .u8(34)
      .bits(improvement_digits())
      .u8(3)
      .u32(70009)
      .u16(1002)
      .u8(7)
      .u16(1003)
      .u8(9);
  return w.build();
}

TEST(CityLayouts, CityInfoBothLayouts)
{
  packet_city_info c = sample_city();
  for (bool cleanup : {true, false}) {
    SCOPED_TRACE(cleanup ? "cleanup" : "placeholder");
    FakeConn peer(wire_conn(cleanup ? ALL_CAPS : NO_CAPS));
    Bytes f = city_frame(cleanup, 0x55);
    // The lambda sends the record and the bytes are compared with f; what comes back is the record
    // decoded from them. It has to be tested before use, since there is no record when decoding
    // fails.
    auto d = expect_wire<packet_city_info>(
        peer, [&](connection *pc) { send_packet_city_info(pc, &c); }, f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 1001);
    EXPECT_EQ(d->owner, 2);
    EXPECT_EQ(d->x, 40);
    EXPECT_EQ(d->y, 41);
    EXPECT_STREQ(d->name, "Ostmark");
    EXPECT_EQ(d->size, 12);
    for (int s = 0; s < NUM_CITIZEN_STAGES; s++) {
      EXPECT_EQ(d->ppl_angry[s], s);
      EXPECT_EQ(d->ppl_happy[s], 10 + s);
      EXPECT_EQ(d->ppl_content[s], 20 + s);
      EXPECT_EQ(d->ppl_unhappy[s], 30 + s);
    }
    EXPECT_EQ(d->ppl_elvis, 51);
    EXPECT_EQ(d->ppl_scientist, 52);
    EXPECT_EQ(d->ppl_taxman, 53);
    EXPECT_EQ(d->food_prod, 54);
    EXPECT_EQ(d->food_surplus, -2);
    EXPECT_EQ(d->shield_prod, 300);
    EXPECT_EQ(d->shield_surplus, -5);
    EXPECT_EQ(d->trade_prod, 301);
    EXPECT_EQ(d->tile_trade, 302);
    EXPECT_EQ(d->corruption, 303);
    EXPECT_EQ(d->shield_waste, 304);
    EXPECT_EQ(d->luxury_total, 305);
    EXPECT_EQ(d->tax_total, 306);
    EXPECT_EQ(d->science_total, 307);
    EXPECT_EQ(d->food_stock, 308);
    EXPECT_EQ(d->shield_stock, 309);
    EXPECT_EQ(d->pollution, 310);
    EXPECT_EQ(d->currently_building, 61);
    EXPECT_EQ(d->turn_last_built, -7);
    EXPECT_EQ(d->changed_from_id, 62);
    EXPECT_EQ(d->before_change_shields, 311);
    EXPECT_EQ(d->disbanded_shields, 312);
    EXPECT_EQ(d->caravan_shields, 313);
    EXPECT_TRUE(d->worklist.is_valid);
    // The sample had a name here, so the empty string shows that it was left out on the wire.
    EXPECT_STREQ(d->worklist.name, "");
    EXPECT_EQ(d->worklist.wlefs[0], WEF_UNIT);
    EXPECT_EQ(d->worklist.wlids[0], 4);
    EXPECT_EQ(d->worklist.wlefs[1], WEF_IMPR);
    EXPECT_EQ(d->worklist.wlids[1], 22);
    EXPECT_EQ(d->worklist.wlefs[2], WEF_UNIT);
    EXPECT_EQ(d->worklist.wlids[2], 9);
    EXPECT_EQ(d->worklist.wlefs[3], WEF_END);
    EXPECT_TRUE(d->is_building_unit);
    EXPECT_FALSE(d->did_buy);
    EXPECT_TRUE(d->did_sell);
    EXPECT_FALSE(d->was_happy);
    EXPECT_TRUE(d->airlift);
    EXPECT_FALSE(d->diplomat_investigate);
    EXPECT_TRUE(d->changed_from_is_unit);
    EXPECT_STREQ(d->city_map, CITY_MAP);
    EXPECT_EQ(std::string(d->improvements), improvement_digits());
    EXPECT_EQ(d->city_options, 3);
    EXPECT_EQ(d->turn_founded, 70009);
    /* Routes arrive packed to the front. */
    EXPECT_EQ(d->trade[0], 1002);
    // The value moves together with its route: 7 belonged to slot 1 in the sample.
    EXPECT_EQ(d->trade_value[0], 7);
    EXPECT_EQ(d->trade[1], 1003);
    EXPECT_EQ(d->trade_value[1], 9);
    EXPECT_EQ(d->trade[2], 0);
    EXPECT_EQ(d->trade[3], 0);
    // Slots after the last received route are zero, not left over from an earlier record.
    EXPECT_EQ(d->trade_value[2], 0);
    EXPECT_EQ(d->trade_value[3], 0);
  }
  // The flags take one byte whatever their value, so the difference of 2 is the 16-bit placeholder
  // alone.
  EXPECT_EQ(city_frame(false, 0).size(), city_frame(true, 0).size() + 2);
}

TEST(CityLayouts, CityInfoComplementFlags)
{
  // Each flag is the opposite of the sample's, which gives 0x02 + 0x08 + 0x20 = 0x2a. Together
  // with 0x55 above, each flag is seen both set and clear.
  packet_city_info c = sample_city();
  c.is_building_unit = false;
  c.did_buy = true;
  c.did_sell = false;
  c.was_happy = true;
  c.airlift = false;
  c.diplomat_investigate = true;
  c.changed_from_is_unit = false;
  FakeConn peer(wire_conn(ALL_CAPS));
  auto d = expect_wire<packet_city_info>(
      peer, [&](connection *pc) { send_packet_city_info(pc, &c); },
      city_frame(true, 0x2a));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->is_building_unit);
  EXPECT_TRUE(d->did_buy);
  EXPECT_FALSE(d->did_sell);
  EXPECT_TRUE(d->was_happy);
  EXPECT_FALSE(d->airlift);
  EXPECT_TRUE(d->diplomat_investigate);
  EXPECT_FALSE(d->changed_from_is_unit);
}

TEST(CityLayouts, ShortCityFlags)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_short_city s{};
  s.id = 1004;
  s.owner = 5;
  s.x = 70;
  s.y = 71;
  sz_strlcpy(s.name, "Rill");
  s.size = 8;
  s.happy = true;
  s.capital = false;
  s.walls = true;
  s.occupied = false;
  s.unhappy = true;
  s.tile_trade = 401;
  /* Every frame here: the fields before the flag byte. */
  const FrameBuilder head =
      FrameBuilder(83).u16(1004).u8(5).u8(70).u8(71).str("Rill").u8(8);
  // The builder is copied for each frame, because appending to head itself would carry one frame's
  // tail into the next. Three fields are true but 0x35 has four bits set (0x01, 0x04, 0x10, 0x20),
  // as happy takes up more than one.
  auto d = expect_wire<packet_short_city>(
      peer, [&](connection *pc) { send_packet_short_city(pc, &s); },
      FrameBuilder(head).u8(0x35).u16(401).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 1004);
  EXPECT_EQ(d->owner, 5);
  EXPECT_EQ(d->x, 70);
  EXPECT_EQ(d->y, 71);
  EXPECT_STREQ(d->name, "Rill");
  EXPECT_EQ(d->size, 8);
  EXPECT_TRUE(d->happy);
  EXPECT_FALSE(d->capital);
  EXPECT_TRUE(d->walls);
  EXPECT_FALSE(d->occupied);
  EXPECT_TRUE(d->unhappy);
  EXPECT_EQ(d->tile_trade, 401);

  // With the opposite values only capital and occupied are set, which leaves 0x02 + 0x08 = 0x0a
  // and clears all the bits of 0x35.
  s.happy = false;
  s.capital = true;
  s.walls = false;
  s.occupied = true;
  s.unhappy = false;
  auto e = expect_wire<packet_short_city>(
      peer, [&](connection *pc) { send_packet_short_city(pc, &s); },
      FrameBuilder(head).u8(0x0a).u16(401).build());
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->happy);
  EXPECT_TRUE(e->capital);
  EXPECT_FALSE(e->walls);
  EXPECT_TRUE(e->occupied);
  EXPECT_FALSE(e->unhappy);

  /* The decoder takes happy from bit 4 alone. */
  auto g = peer.decode<packet_short_city>(
      FrameBuilder(head).u8(0x01).u16(1).build());
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->happy);
  // This frame has bit 4 without bit 0, the reverse of the one before. They are decoded directly,
  // since no record makes the encoder write either of them.
  auto h = peer.decode<packet_short_city>(
      FrameBuilder(head).u8(0x10).u16(1).build());
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->happy);
}

TEST(CityLayouts, CityRequestFieldsFollowType)
{
  FakeConn peer(wire_conn(NO_CAPS));
  // One record with all fields filled serves the four requests below. The packet type decides
  // which of them are really sent, so what is missing from a frame was left out by the encoder and
  // not by the test.
  packet_city_request r{};
  r.city_id = 1001;
  r.build_id = 33;
  r.is_build_id_unit_id = true;
  r.worker_x = 1;
  r.worker_y = 3;
  r.specialist_from = 0;
  r.specialist_to = 2;
  sz_strlcpy(r.name, "Newname");
  r.worklist.is_valid = true;
  r.worklist.wlefs[0] = WEF_IMPR;
  r.worklist.wlids[0] = 5;
  r.worklist.wlefs[1] = WEF_END;
  // The part common to the four types. The unit flag is a parameter because it is true on the wire
  // only for one of them. The builder is returned by value, so each block appends to its own copy.
  auto head = [](int type, bool unit) {
    FrameBuilder w(type);
    w.u16(1001).u8(33).b8(unit).u8(1).u8(3).u8(0).u8(2);
    return w;
  };
  {
    // Buying sends neither worklist nor name: a 0 for "no worklist" and an empty string take their
    // places. The unit flag is 0 as well, although the record has it set.
    FrameBuilder w = head(20, false);
    auto d = expect_wire<packet_city_request>(
        peer,
        [&](connection *pc) {
          send_packet_city_request(pc, &r, PACKET_CITY_BUY);
        },
        w.u8(0).str("").build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->city_id, 1001);
    EXPECT_EQ(d->build_id, 33);
    EXPECT_FALSE(d->is_build_id_unit_id);
    EXPECT_EQ(d->worker_x, 1);
    EXPECT_EQ(d->worker_y, 3);
    EXPECT_EQ(d->specialist_from, 0);
    EXPECT_EQ(d->specialist_to, 2);
    EXPECT_FALSE(d->worklist.is_valid);
    EXPECT_STREQ(d->name, "");
  }
  {
    // Changing the production is the one request of the four that passes the unit flag on.
    FrameBuilder w = head(21, true);
    auto d = expect_wire<packet_city_request>(
        peer,
        [&](connection *pc) {
          send_packet_city_request(pc, &r, PACKET_CITY_CHANGE);
        },
        w.u8(0).str("").build());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->is_build_id_unit_id);
  }
  {
    // The worklist is a valid byte, an empty name, a count of 1 and the pair 2, 5 for improvement
    // 5. The last empty string is the city name, which this type does not send either.
    FrameBuilder w = head(22, false);
    auto d = expect_wire<packet_city_request>(
        peer,
        [&](connection *pc) {
          send_packet_city_request(pc, &r, PACKET_CITY_WORKLIST);
        },
        w.u8(1).str("").u8(1).u8(2).u8(5).str("").build());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->worklist.is_valid);
    EXPECT_EQ(d->worklist.wlefs[0], WEF_IMPR);
    EXPECT_EQ(d->worklist.wlids[0], 5);
    EXPECT_EQ(d->worklist.wlefs[1], WEF_END);
  }
  {
    // Renaming is the only one of the four that sends the name, and it again has a 0 for the
    // worklist.
    FrameBuilder w = head(26, false);
    auto d = expect_wire<packet_city_request>(
        peer,
        [&](connection *pc) {
          send_packet_city_request(pc, &r, PACKET_CITY_RENAME);
        },
        w.u8(0).str("Newname").build());
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->name, "Newname");
  }
}

TEST(UnitLayouts, UnitInfoWithCargoAndFuel)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_unit_info u{};
  u.id = 2001;
  u.owner = 3;
  u.done_moving = true;
  // A cargo count above zero sets bit 0x04 in the flag byte and adds a byte after the activity
  // target.
  u.occupy = 2;
  u.carried = false;
  u.veteran = true;
  u.ai = false;
  u.paradropped = true;
  u.connecting = false;
  u.x = 50;
  u.y = 51;
  u.homecity = 1001;
  u.type = 9;
  u.movesleft = 6;
  u.hp = 20;
  u.upkeep = 11;
  u.upkeep_food = 12;
  u.upkeep_gold = 13;
  u.unhappiness = 14;
  u.activity = 5;
  u.activity_count = 15;
  u.goto_dest_x = 52;
  u.goto_dest_y = 53;
  // 0x0100 has nothing in its low byte, so a target cut to eight bits would arrive as 0.
  u.activity_target = static_cast<tile_special_type>(0x0100);
  // Fuel has no flag of its own. It is the last byte of the frame and is sent only when it is not
  // zero.
  u.fuel = 1;
  // The flag byte 0x56 is 0x02 + 0x10 + 0x40 for the three true flags and 0x04 for the cargo. The
  // frame ends with the cargo 2 and then the fuel 1; this order is fixed.
  auto d = expect_wire<packet_unit_info>(
      peer, [&](connection *pc) { send_packet_unit_info(pc, &u); },
      FrameBuilder(5)
          .u16(2001)
          .u8(3)
          .u8(0x56)
          .u8(50)
          .u8(51)
          .u16(1001)
          .u8(9)
          .u8(6)
          .u8(20)
          .u8(11)
          .u8(12)
          .u8(13)
          .u8(14)
          .u8(5)
          .u8(15)
          .u8(52)
          .u8(53)
          .u16(0x0100)
          .u8(2)
          .u8(1)
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 2001);
  EXPECT_EQ(d->owner, 3);
  EXPECT_TRUE(d->done_moving);
  EXPECT_FALSE(d->carried);
  EXPECT_TRUE(d->veteran);
  EXPECT_FALSE(d->ai);
  EXPECT_TRUE(d->paradropped);
  EXPECT_FALSE(d->connecting);
  EXPECT_EQ(d->x, 50);
  EXPECT_EQ(d->y, 51);
  EXPECT_EQ(d->homecity, 1001);
  EXPECT_EQ(d->type, 9);
  EXPECT_EQ(d->movesleft, 6);
  EXPECT_EQ(d->hp, 20);
  EXPECT_EQ(d->upkeep, 11);
  EXPECT_EQ(d->upkeep_food, 12);
  EXPECT_EQ(d->upkeep_gold, 13);
  EXPECT_EQ(d->unhappiness, 14);
  EXPECT_EQ(d->activity, 5);
  EXPECT_EQ(d->activity_count, 15);
  EXPECT_EQ(d->goto_dest_x, 52);
  EXPECT_EQ(d->goto_dest_y, 53);
  EXPECT_EQ(static_cast<int>(d->activity_target), 0x0100);
  EXPECT_EQ(d->occupy, 2);
  EXPECT_EQ(d->fuel, 1);
}

TEST(UnitLayouts, UnitInfoWithoutCargoNorFuelEndsAfterTarget)
{
  FakeConn peer(wire_conn(NO_CAPS));
  // The opposite flags of the test before: carried, ai and connecting give 0x08 + 0x20 + 0x80 =
  // 0xa8. Bit 0x04 stays clear, since there is no cargo.
  packet_unit_info u{};
  u.id = 2001;
  u.owner = 3;
  u.carried = true;
  u.ai = true;
  u.connecting = true;
  u.x = 50;
  u.y = 51;
  u.homecity = 0;
  u.type = 9;
  u.movesleft = 6;
  u.hp = 20;
  u.activity = 5;
  u.goto_dest_x = 52;
  u.goto_dest_y = 53;
  u.activity_target = static_cast<tile_special_type>(0);
  /* Both frames: everything up to the activity target. */
  const FrameBuilder head = FrameBuilder(5)
                                .u16(2001)
                                .u8(3)
                                .u8(0xa8)
                                .u8(50)
                                .u8(51)
                                .u16(0)
                                .u8(9)
                                .u8(6)
                                .u8(20)
                                .u8(0)
                                .u8(0)
                                .u8(0)
                                .u8(0)
                                .u8(5)
                                .u8(0)
                                .u8(52)
                                .u8(53)
                                .u16(0);
  // With neither byte present the frame ends at the target, and the decoder must give 0 for both
  // instead of reading on.
  auto d = expect_wire<packet_unit_info>(
      peer, [&](connection *pc) { send_packet_unit_info(pc, &u); },
      FrameBuilder(head).build());
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->done_moving);
  EXPECT_TRUE(d->carried);
  EXPECT_FALSE(d->veteran);
  EXPECT_TRUE(d->ai);
  EXPECT_FALSE(d->paradropped);
  EXPECT_TRUE(d->connecting);
  EXPECT_EQ(d->occupy, 0);
  EXPECT_EQ(d->fuel, 0);
  /* Fuel without cargo: the fuel byte follows the target directly. */
  u.fuel = 3;
  // The flag byte is still 0xa8, and its clear bit 0x04 is what tells the decoder that the single
  // trailing byte is fuel and not cargo.
  auto e = expect_wire<packet_unit_info>(
      peer, [&](connection *pc) { send_packet_unit_info(pc, &u); },
      FrameBuilder(head).u8(3).build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->occupy, 0);
  EXPECT_EQ(e->fuel, 3);
}

TEST(UnitLayouts, ShortUnit)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_short_unit s{};
  s.id = 2002;
  s.owner = 4;
  s.x = 60;
  s.y = 61;
  s.type = 10;
  s.hp = 9;
  s.activity = 3;
  s.carried = true;
  s.veteran = false;
  s.occupied = true;
  // This use is sent as the byte 2, and the city id and serial number follow it as 16-bit values.
  s.packet_use = UNIT_INFO_CITY_PRESENT;
  s.info_city_id = 1004;
  s.serial_num = 300;
  /* Both frames: the fields before the flag byte. */
  const FrameBuilder head =
      FrameBuilder(6).u16(2002).u8(4).u8(60).u8(61).u8(10).u8(9).u8(3);
  // carried and occupied give 0x08 + 0x20 = 0x28. Here occupied is only a flag; no cargo count is
  // sent as in the full unit packet.
  auto d = expect_wire<packet_short_unit>(
      peer, [&](connection *pc) { send_packet_short_unit(pc, &s); },
      FrameBuilder(head).u8(0x28).u8(2).u16(1004).u16(300).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 2002);
  EXPECT_EQ(d->owner, 4);
  EXPECT_EQ(d->x, 60);
  EXPECT_EQ(d->y, 61);
  EXPECT_EQ(d->type, 10);
  EXPECT_EQ(d->hp, 9);
  EXPECT_EQ(d->activity, 3);
  EXPECT_TRUE(d->carried);
  EXPECT_FALSE(d->veteran);
  EXPECT_TRUE(d->occupied);
  EXPECT_EQ(d->packet_use, UNIT_INFO_CITY_PRESENT);
  EXPECT_EQ(d->info_city_id, 1004);
  EXPECT_EQ(d->serial_num, 300);
  // The other way round only veteran is left, as 0x10, so its bit is known for certain.
  s.carried = false;
  s.veteran = true;
  s.occupied = false;
  auto e = expect_wire<packet_short_unit>(
      peer, [&](connection *pc) { send_packet_short_unit(pc, &s); },
      FrameBuilder(head).u8(0x10).u8(2).u16(1004).u16(300).build());
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->carried);
  EXPECT_TRUE(e->veteran);
  EXPECT_FALSE(e->occupied);
}

TEST(UnitLayouts, SmallUnitRequests)
{
  // All these packets go over the same connection one after another, so each frame has to be
  // consumed completely or the next one would be misread.
  FakeConn peer(wire_conn(NO_CAPS));
  packet_move_unit m{};
  m.x = 7;
  m.y = 8;
  m.unid = 2003;
  // The position comes before the unit id on the wire.
  auto a = expect_wire<packet_move_unit>(
      peer, [&](connection *pc) { send_packet_move_unit(pc, &m); },
      FrameBuilder(7).u8(7).u8(8).u16(2003).build());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->unid, 2003);

  packet_unit_request r{};
  r.unit_id = 2004;
  r.city_id = 1005;
  r.x = 9;
  r.y = 10;
  sz_strlcpy(r.name, "Port");
  // The record does not hold the packet type; it is passed to the send call and becomes 31 in the
  // header. Several requests can share this layout that way.
  auto b = expect_wire<packet_unit_request>(
      peer,
      [&](connection *pc) {
        send_packet_unit_request(pc, &r, PACKET_UNIT_BUILD_CITY);
      },
      FrameBuilder(31).u16(2004).u16(1005).u8(9).u8(10).str("Port").build());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->unit_id, 2004);
  EXPECT_EQ(b->city_id, 1005);
  EXPECT_EQ(b->x, 9);
  EXPECT_EQ(b->y, 10);
  EXPECT_STREQ(b->name, "Port");

  packet_unit_combat c{};
  c.attacker_unit_id = 2005;
  c.defender_unit_id = 2006;
  c.attacker_hp = 3;
  // Zero is an ordinary value here and still takes up its byte.
  c.defender_hp = 0;
  c.make_winner_veteran = 1;
  auto d = expect_wire<packet_unit_combat>(
      peer, [&](connection *pc) { send_packet_unit_combat(pc, &c); },
      FrameBuilder(36).u16(2005).u16(2006).u8(3).u8(0).u8(1).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->attacker_unit_id, 2005);
  EXPECT_EQ(d->defender_unit_id, 2006);
  EXPECT_EQ(d->attacker_hp, 3);

  packet_unit_connect k{};
  k.activity_type = 4;
  k.unit_id = 2007;
  k.dest_x = 11;
  k.dest_y = 12;
  // The destination takes 16 bits per coordinate here, unlike the single bytes of the move and
  // unit requests above.
  auto e = expect_wire<packet_unit_connect>(
      peer, [&](connection *pc) { send_packet_unit_connect(pc, &k); },
      FrameBuilder(79).u8(4).u16(2007).u16(11).u16(12).build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->activity_type, 4);
  EXPECT_EQ(e->unit_id, 2007);
  EXPECT_EQ(e->dest_x, 11);
  EXPECT_EQ(e->dest_y, 12);

  // This call takes the two values directly, without a record, but the peer still decodes them
  // into one.
  auto f = expect_wire<packet_unittype_info>(
      peer, [&](connection *pc) { send_packet_unittype_info(pc, 6, 1); },
      FrameBuilder(54).u8(6).u8(1).build());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 6);
  EXPECT_EQ(f->action, 1);

  packet_diplomat_action x{};
  x.action_type = 2;
  x.diplomat_id = 2008;
  x.target_id = 1006;
  // 300 does not fit into a byte, so it checks the 16-bit width of the value.
  x.value = 300;
  auto g = expect_wire<packet_diplomat_action>(
      peer, [&](connection *pc) { send_packet_diplomat_action(pc, &x); },
      FrameBuilder(42).u8(2).u16(2008).u16(1006).u16(300).build());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->action_type, 2);
  EXPECT_EQ(g->diplomat_id, 2008);
  EXPECT_EQ(g->target_id, 1006);
  EXPECT_EQ(g->value, 300);

  packet_city_name_suggestion n{};
  n.id = 2009;
  sz_strlcpy(n.name, "Delta");
  auto h = expect_wire<packet_city_name_suggestion>(
      peer, [&](connection *pc) { send_packet_city_name_suggestion(pc, &n); },
      FrameBuilder(75).u16(2009).str("Delta").build());
  ASSERT_TRUE(h);
  EXPECT_EQ(h->id, 2009);
  EXPECT_STREQ(h->name, "Delta");

  packet_sabotage_list s{};
  s.diplomat_id = 2010;
  s.city_id = 1007;
  // The improvements travel as a packed bit field, as in the city packet, and come back as a
  // string of digits.
  sz_strlcpy(s.improvements, improvement_digits().c_str());
  auto i = expect_wire<packet_sabotage_list>(
      peer, [&](connection *pc) { send_packet_sabotage_list(pc, &s); },
      FrameBuilder(80).u16(2010).u16(1007).bits(improvement_digits()).build());
  ASSERT_TRUE(i);
  EXPECT_EQ(std::string(i->improvements), improvement_digits());
}

TEST(UnitLayouts, GotoRoute)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_goto_route r{};
  r.unit_id = 2011;
  // The length counts positions, not bytes: 3 positions take 6 bytes after it, x before y. The
  // position array has room for more, and only the first three are sent.
  r.length = 3;
  r.pos[0] = {1, 2};
  r.pos[1] = {3, 4};
  r.pos[2] = {5, 6};
  auto d = expect_wire<packet_goto_route>(
      peer,
      [&](connection *pc) {
        send_packet_goto_route(pc, &r, PACKET_PATROL_ROUTE);
      },
      FrameBuilder(85)
          .u16(2011)
          .u16(3)
          .u8(1)
          .u8(2)
          .u8(3)
          .u8(4)
          .u8(5)
          .u8(6)
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->unit_id, 2011);
  EXPECT_EQ(d->length, 3);
  EXPECT_EQ(d->pos[2].x, 5);
  EXPECT_EQ(d->pos[2].y, 6);
}

TEST(DiplomacyLayouts, InfoFiveU32AndWrappedPlayerNumbers)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_diplomacy_info i{};
  i.plrno0 = 3;
  i.plrno1 = 5;
  i.plrno_from = 5;
  i.clause_type = 2;
  // Above 65535, so the value needs its full 32 bits. The five fields take 20 bytes, and the frame
  // has 23 with its header.
  i.value = 70010;
  auto d = expect_wire<packet_diplomacy_info>(
      peer,
      [&](connection *pc) {
        send_packet_diplomacy_info(pc, PACKET_DIPLOMACY_CREATE_CLAUSE, &i);
      },
      FrameBuilder(46).u32(3).u32(5).u32(5).u32(2).u32(70010).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->plrno0, 3);
  EXPECT_EQ(d->plrno1, 5);
  EXPECT_EQ(d->plrno_from, 5);
  EXPECT_EQ(d->clause_type, 2);
  EXPECT_EQ(d->value, 70010);

  /* A player number of 0xffffffff reads as -1 and must not reach a handler;
   * one of 0x80000000 is INT_MIN. */
  for (long long bad : {0xffffffffLL, 0x80000000LL, 0x7fffffffLL, 32LL}) {
    SCOPED_TRACE(bad);
    // The bad number goes through the three player fields in turn while the other two hold 1, so a
    // decoder that left out one of the checks would be found by its field number.
    for (int field = 0; field < 3; field++) {
      FrameBuilder w(45);
      for (int k = 0; k < 3; k++) {
        w.u32(k == field ? bad : 1);
      }
      w.u32(0).u32(0);
      auto r = peer.decode<packet_diplomacy_info>(w.build());
      // The frame is consumed although its record is refused, and no bytes stay behind. Otherwise
      // the next round would start in the middle of a frame.
      EXPECT_TRUE(peer.last_result());
      EXPECT_FALSE(r) << "field " << field;
      EXPECT_EQ(peer.pending_input(), 0);
    }
  }
}

TEST(UnitLayouts, UnitInfoCargoWithoutFuel)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_unit_info u{};
  u.id = 5;
  u.owner = 1;
  u.type = 2;
  // Cargo is the only thing set, so the flag byte is exactly 0x04. The frame ends with the cargo
  // byte, and the missing fuel byte must be read as 0.
  u.occupy = 4;
  auto d = expect_wire<packet_unit_info>(
      peer, [&](connection *pc) { send_packet_unit_info(pc, &u); },
      FrameBuilder(5)
          .u16(5)
          .u8(1)
          .u8(0x04)
          .u8(0)
          .u8(0)
          .u16(0)
          .u8(2)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u8(0)
          .u16(0)
          .u8(4)
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->occupy, 4);
  EXPECT_EQ(d->fuel, 0);
}

TEST(UnitLayouts, GotoRouteLongerThanTheRecordIsCut)
{
  FakeConn peer(wire_conn(NO_CAPS));
  FrameBuilder w(84);
  // The frame claims 3000 positions but carries 2020, which takes 3 + 4 + 4040 = 4047 bytes. The
  // claimed number is larger than both the 2000 places of the record and what was sent, so the
  // decoder has to limit it.
  w.u16(9).u16(3000);
  for (int i = 0; i < 2020; i++) {
    // Splitting the index by 200 keeps both numbers within a byte and makes each position unique.
    // Index 1999 gives x 199 and y 10.
    w.u8(i % 200).u8((i / 200) + 1);
  }
  // The capture has to exist before the frame is decoded, as the report is logged during decoding.
  LogCapture logs(LOG_DEBUG);
  auto d = peer.decode<packet_goto_route>(w.build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->length, 2000);
  EXPECT_EQ(d->pos[1999].x, 1999 % 200);
  EXPECT_EQ(d->pos[1999].y, 1999 / 200 + 1);
  // The 20 positions beyond the record leave 40 bytes unread, which is reported as a long packet;
  // the record is still delivered.
  EXPECT_TRUE(logs.contains("received long packet (type 84"));
}

TEST(UnitLayouts, NukeTile)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_nuke_tile n{};
  // Above 127, so a coordinate read as a signed byte would come back as -56.
  n.x = 200;
  n.y = 3;
  auto d = expect_wire<packet_nuke_tile>(
      peer, [&](connection *pc) { send_packet_nuke_tile(pc, &n); },
      FrameBuilder(41).u8(200).u8(3).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->x, 200);
  EXPECT_EQ(d->y, 3);
}

} // namespace
