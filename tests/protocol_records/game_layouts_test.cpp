/* Game, map, tile, player and spaceship packets, byte by byte. */
#include <string>

#include "support.h"
#include "wire_harness.h"

namespace {

// game_info_frame() repeats these values as literals, so the two have to be changed together.
// Values such as 70001 do not fit in 16 bits and would come back as 4465 if a field were cut to
// two bytes.
packet_game_info sample_game_info()
{
  packet_game_info g{};
  g.gold = 1234;
  g.tech = 70001;
  g.researchcost = 57;
  g.skill_level = 3;
  g.timeout = 70002;
  g.end_year = 2000;
  g.year = -3000; /* negative years travel as u32 */
  g.turn = 70003;
  g.min_players = 2;
  g.max_players = 28;
  g.nplayers = 5;
  g.player_idx = 4;
  g.globalwarming = 70004;
  g.heating = 70005;
  g.nuclearwinter = 70006;
  g.cooling = 70007;
  g.cityfactor = 14;
  g.diplcost = 15;
  g.freecost = 16;
  g.conquercost = 17;
  g.unhappysize = 6;
  g.angrycitizen = true;
  for (int i = 0; i < A_LAST; i++) {
    // The mask keeps each entry within one byte: entry 85 would be 256 and becomes 0. The wonders
    // below start at 1000, so each of them needs both of its bytes.
    g.global_advances[i] = (i * 3 + 1) & 0xff;
  }
  for (int i = 0; i < B_LAST; i++) {
    g.global_wonders[i] = 1000 + i;
  }
  g.diplomacy = 2;
  g.techpenalty = 21;
  g.foodbox = 22;
  g.zyrstyle = 1;
  g.spacerace = true;
  g.seconds_to_turndone = 70008;
  return g;
}

// Uses literals and not the sample struct, so a mistake in the encoder cannot hide in the expected
// bytes. The turn goes last, after seconds_to_turndone, and not next to the year. With dip set,
// one byte of diplomacy follows the wonders.
Bytes game_info_frame(bool dip)
{
  FrameBuilder w(15);
  w.u16(1234)
      .u32(70001)
      .u8(57)
      .u32(3)
      .u32(70002)
      .u32(2000)
      .u32(-3000)
      .u8(2)
      .u8(28)
      .u8(5)
      .u8(4)
      .u32(70004)
      .u32(70005)
      .u32(70006)
      .u32(70007)
      .u8(14)
      .u8(15)
      .u8(16)
      .u8(17)
      .u8(6)
      .b8(true);
  for (int i = 0; i < A_LAST; i++) {
    w.u8((i * 3 + 1) & 0xff);
  }
  for (int i = 0; i < B_LAST; i++) {
    w.u16(1000 + i);
  }
  if (dip) {
    w.u8(2);
  }
  w.u8(21).u8(22).u8(1).b8(true).u32(70008).u32(70003);
  return w.build();
}

TEST(GameLayouts, GameInfoWithAndWithoutDip)
{
  packet_game_info g = sample_game_info();
  for (bool dip : {true, false}) {
    SCOPED_TRACE(dip ? "dip" : "no dip");
    FakeConn peer(wire_conn(dip ? ALL_CAPS : NO_CAPS));
    Bytes f = game_info_frame(dip);
    // The frame has 3 bytes of header, 49 before the tables, 200 + 400 for the advances and
    // wonders and 12 after them, which makes 664. The diplomacy byte is the 665th.
    EXPECT_EQ(f.size(), dip ? 665u : 664u);
    auto d = expect_wire<packet_game_info>(
        peer, [&](connection *pc) { send_packet_game_info(pc, &g); }, f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->gold, 1234);
    EXPECT_EQ(d->tech, 70001);
    EXPECT_EQ(d->researchcost, 57);
    EXPECT_EQ(d->skill_level, 3);
    EXPECT_EQ(d->timeout, 70002);
    EXPECT_EQ(d->end_year, 2000);
    EXPECT_EQ(d->year, -3000);
    EXPECT_EQ(d->turn, 70003);
    EXPECT_EQ(d->min_players, 2);
    EXPECT_EQ(d->max_players, 28);
    EXPECT_EQ(d->nplayers, 5);
    EXPECT_EQ(d->player_idx, 4);
    EXPECT_EQ(d->globalwarming, 70004);
    EXPECT_EQ(d->heating, 70005);
    EXPECT_EQ(d->nuclearwinter, 70006);
    EXPECT_EQ(d->cooling, 70007);
    EXPECT_EQ(d->cityfactor, 14);
    EXPECT_EQ(d->diplcost, 15);
    EXPECT_EQ(d->freecost, 16);
    EXPECT_EQ(d->conquercost, 17);
    EXPECT_EQ(d->unhappysize, 6);
    EXPECT_TRUE(d->angrycitizen);
    EXPECT_EQ(d->global_advances[0], 1);
    EXPECT_EQ(d->global_advances[199], (199 * 3 + 1) & 0xff);
    EXPECT_EQ(d->global_wonders[0], 1000);
    EXPECT_EQ(d->global_wonders[199], 1199);
    // Without the capability the byte is not sent, so the 2 in g is lost and the reader leaves 0.
    EXPECT_EQ(d->diplomacy, dip ? 2 : 0);
    EXPECT_EQ(d->techpenalty, 21);
    EXPECT_EQ(d->foodbox, 22);
    EXPECT_EQ(d->zyrstyle, 1);
    EXPECT_TRUE(d->spacerace);
    EXPECT_EQ(d->seconds_to_turndone, 70008);
  }
}

TEST(GameLayouts, MapInfoAndNewYear)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_map_info m{};
  m.xsize = 80;
  m.ysize = 50;
  m.topology_id = 1;
  m.is_earth = true;
  auto d = expect_wire<packet_map_info>(
      peer, [&](connection *pc) { send_packet_map_info(pc, &m); },
      FrameBuilder(16).u8(80).u8(50).u8(1).b8(true).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->xsize, 80);
  EXPECT_EQ(d->ysize, 50);
  EXPECT_EQ(d->topology_id, 1);
  EXPECT_TRUE(d->is_earth);

  packet_new_year y{};
  // A negative year goes out as its 32-bit two's complement, and the reader has to restore the
  // sign.
  y.year = -4000;
  y.turn = 1;
  auto e = expect_wire<packet_new_year>(
      peer, [&](connection *pc) { send_packet_new_year(pc, &y); },
      FrameBuilder(9).u32(-4000).u32(1).build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->year, -4000);
  EXPECT_EQ(e->turn, 1);
}

// Each of the two capabilities adds a two-byte field at the end, continent before owner. Nothing
// in the frame says which one is there: with either alone it is 11 bytes long. Sender and reader
// therefore have to go by the same capability string.
TEST(GameLayouts, TileInfoEveryCapabilityMix)
{
  packet_tile_info t{};
  t.x = 17;
  t.y = 23;
  t.type = 5;
  // The two bytes of this value differ, as do those of 772, which is 0x0304, so a swapped byte
  // order would be noticed.
  t.special = 0x0103;
  t.known = 2;
  t.continent = 772;
  t.owner = 3;
  struct Case {
    const char *caps;
    bool continent, borders;
  } cases[] = {
      {"+1.14.0", false, false},
      {"+1.14.0 +continent", true, false},
      {"+1.14.0 borders", false, true},
      {"+1.14.0 continent borders", true, true},
  };
  /* Every layout: the fields before the optional ones. */
  const FrameBuilder head =
      FrameBuilder(10).u8(17).u8(23).u8(5).u16(0x0103).u8(2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caps);
    FakeConn peer(wire_conn(c.caps));
    // Each row extends its own copy, so the optional fields of one row do not carry over to the
    // next.
    FrameBuilder w = head;
    if (c.continent) {
      w.u16(772);
    }
    if (c.borders) {
      w.u16(3);
    }
    Bytes f = w.build();
    // The booleans count as 0 or 1, giving 9, 11, 11 and 13 bytes for the four rows.
    EXPECT_EQ(f.size(), 9u + 2 * c.continent + 2 * c.borders);
    auto d = expect_wire<packet_tile_info>(
        peer, [&](connection *pc) { send_packet_tile_info(pc, &t); }, f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->x, 17);
    EXPECT_EQ(d->y, 23);
    EXPECT_EQ(d->type, 5);
    EXPECT_EQ(d->special, 0x0103);
    EXPECT_EQ(d->known, 2);
    // What the reader leaves in a field that was not sent is not tested here, nor for the owner
    // below.
    if (c.continent) {
      EXPECT_EQ(d->continent, 772);
    }
    if (c.borders) {
      EXPECT_EQ(d->owner, 3);
    }
  }
}

/* 200 digits, one per advance, with a pattern that is not periodic in 8. */
std::string invention_digits()
{
  std::string s;
  for (int i = 0; i < A_LAST; i++) {
    // Every third digit is set, but i / 9 shifts the pattern after each nine digits: 0, 3 and 6
    // are set, then 11, 14 and 17. The packed bytes therefore differ from each other, and bits
    // stored in the wrong byte or order would show.
    s += ((i * 7 + i / 9) % 3 == 0) ? '1' : '0';
  }
  return s;
}

packet_player_info sample_player()
{
  packet_player_info p{};
  p.playerno = 3;
  sz_strlcpy(p.name, "Freya");
  p.is_male = false;
  p.team = 7;
  p.government = 2;
  // Bit 31 is set, which makes the int negative. It checks that the top bit survives the trip;
  // gives_shared_vision does the same for an unsigned field.
  p.embassy = static_cast<int>(0x80000005u);
  p.city_style = 4;
  p.nation = 11;
  p.turn_done = true;
  p.nturns_idle = 300;
  p.is_alive = true;
  p.reputation = 1000;
  // The four fields of a slot follow different rules, so a mix-up between fields or between slots
  // changes the bytes. The largest value is 40 + 31 = 71, well within one byte.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    p.diplstates[i].type = static_cast<diplstate_type>(i % DS_LAST);
    p.diplstates[i].turns_left = i + 1;
    p.diplstates[i].has_reason_to_cancel = i % 3;
    p.diplstates[i].contact_turns_left = 40 + i;
  }
  p.gold = 70000;
  p.tax = 30;
  p.science = 60;
  p.luxury = 10;
  p.bulbs_researched = 70007;
  p.techs_researched = 45;
  p.researching = 12;
  sz_strlcpy(p.inventions, invention_digits().c_str());
  p.future_tech = 258;
  p.is_connected = false;
  p.revolution = 3;
  p.tech_goal = 77;
  p.ai = true;
  p.barbarian_type = 1;
  p.gives_shared_vision = 0x80000003u;
  return p;
}

// Repeats the values of sample_player() as literals in wire order. With team set, one more byte
// follows is_male and moves everything after it.
Bytes player_frame(bool team)
{
  FrameBuilder w(14);
  w.u8(3).str("Freya").b8(false);
  if (team) {
    w.u8(7);
  }
  w.u8(2).u32(0x80000005LL).u8(4).u8(11).b8(true).u16(300).b8(true).u32(1000);
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    // On the wire contact_turns_left comes before has_reason_to_cancel, the reverse of the order
    // in which sample_player() sets them.
    w.u8(i % DS_LAST).u8(i + 1).u8(40 + i).u8(i % 3);
  }
  w.u32(70000)
      .u8(30)
      .u8(60)
      .u8(10)
      .u32(70007)
      .u32(45)
      .u8(12)
      .bits(invention_digits())
      .u16(258)
      .b8(false)
      .u8(3)
      .u8(77)
      .b8(true)
      .u8(1)
      .u32(0x80000003LL);
  return w.build();
}

TEST(GameLayouts, PlayerInfoWithAndWithoutTeam)
{
  // The frame and the checks both loop up to this constant, so they would agree with each other at
  // another size as well. This line is what ties the layout to 32 slots.
  ASSERT_EQ(MAX_NUM_PLAYER_SLOTS, 32);
  packet_player_info p = sample_player();
  for (bool team : {true, false}) {
    SCOPED_TRACE(team ? "team" : "no team");
    FakeConn peer(wire_conn(team ? ALL_CAPS : NO_CAPS));
    auto d = expect_wire<packet_player_info>(
        peer, [&](connection *pc) { send_packet_player_info(pc, &p); },
        player_frame(team));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->playerno, 3);
    EXPECT_STREQ(d->name, "Freya");
    EXPECT_FALSE(d->is_male);
    // When the team is not sent, the reader stores 255 and not 0.
    EXPECT_EQ(d->team, team ? 7 : 255);
    EXPECT_EQ(d->government, 2);
    EXPECT_EQ(d->embassy, static_cast<int>(0x80000005u));
    EXPECT_EQ(d->city_style, 4);
    EXPECT_EQ(d->nation, 11);
    EXPECT_TRUE(d->turn_done);
    EXPECT_EQ(d->nturns_idle, 300);
    EXPECT_TRUE(d->is_alive);
    EXPECT_EQ(d->reputation, 1000);
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      EXPECT_EQ(d->diplstates[i].type, i % DS_LAST) << i;
      EXPECT_EQ(d->diplstates[i].turns_left, i + 1) << i;
      EXPECT_EQ(d->diplstates[i].has_reason_to_cancel, i % 3) << i;
      EXPECT_EQ(d->diplstates[i].contact_turns_left, 40 + i) << i;
    }
    EXPECT_EQ(d->gold, 70000);
    EXPECT_EQ(d->tax, 30);
    EXPECT_EQ(d->science, 60);
    EXPECT_EQ(d->luxury, 10);
    EXPECT_EQ(d->bulbs_researched, 70007);
    EXPECT_EQ(d->techs_researched, 45);
    EXPECT_EQ(d->researching, 12);
    EXPECT_EQ(std::string(d->inventions), invention_digits());
    EXPECT_EQ(d->future_tech, 258);
    EXPECT_FALSE(d->is_connected);
    EXPECT_EQ(d->revolution, 3);
    EXPECT_EQ(d->tech_goal, 77);
    EXPECT_TRUE(d->ai);
    EXPECT_EQ(d->barbarian_type, 1);
    EXPECT_EQ(d->gives_shared_vision, 0x80000003u);
  }
}

// The flag on the wire comes from the packet type and not from the struct. The test sets the
// struct field to the opposite each time: true with the rates, which must send 0, and false with
// the attribute block, which must send 1.
TEST(GameLayouts, PlayerRequestAttributeFlagFollowsType)
{
  FakeConn peer(wire_conn(NO_CAPS));
  packet_player_request r{};
  r.tax = 40;
  r.luxury = 20;
  // 41 keeps science apart from tax, so swapping the two would be seen. The wire order is tax,
  // luxury, science.
  r.science = 40 + 1;
  r.government = 3;
  r.tech = 88;
  r.attribute_block = true; /* ignored: the type decides */
  auto d = expect_wire<packet_player_request>(
      peer,
      [&](connection *pc) {
        send_packet_player_request(pc, &r, PACKET_PLAYER_RATES);
      },
      FrameBuilder(27).u8(40).u8(20).u8(41).u8(3).u8(88).b8(false).build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->tax, 40);
  EXPECT_EQ(d->luxury, 20);
  EXPECT_EQ(d->science, 41);
  EXPECT_EQ(d->government, 3);
  EXPECT_EQ(d->tech, 88);
  EXPECT_FALSE(d->attribute_block);
  r.attribute_block = false;
  auto e = expect_wire<packet_player_request>(
      peer,
      [&](connection *pc) {
        send_packet_player_request(pc, &r, PACKET_PLAYER_ATTRIBUTE_BLOCK);
      },
      FrameBuilder(90).u8(40).u8(20).u8(41).u8(3).u8(88).b8(true).build());
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->attribute_block);
}

// Some fields lose detail or change scale on the way. The population is sent in whole thousands,
// so 10999 goes out as 10 and returns as 10000. The three rates and the travel time are sent
// multiplied by 10000, so 0.75 becomes 7500 and 12.5 becomes 125000.
TEST(GameLayouts, SpaceshipInfoScaledFields)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_spaceship_info s{};
  s.player_num = 6;
  s.sship_state = SSHIP_STARTED;
  s.structurals = 17;
  s.components = 8;
  s.modules = 9;
  s.fuel = 4;
  s.propulsion = 5;
  s.habitation = 1;
  s.life_support = 2;
  s.solar_panels = 3;
  // Sent in two bytes as 65336, which the reader has to turn back into -200.
  s.launch_year = -200;
  s.population = 10999; /* truncated to thousands */
  s.mass = 70008;
  s.support_rate = 1.0;
  s.energy_rate = 0.5;
  s.success_rate = 0.75;
  s.travel_time = 12.5;
  std::string structure;
  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    // Digit 31 breaks the step of five, so the pattern does not simply repeat and a shifted digit
    // can be told from a correct one.
    structure += (i % 5 == 0 || i == 31) ? '1' : '0';
  }
  sz_strlcpy(s.structure, structure.c_str());
  auto d = expect_wire<packet_spaceship_info>(
      peer, [&](connection *pc) { send_packet_spaceship_info(pc, &s); },
      FrameBuilder(66)
          .u8(6)
          .u8(1)
          .u8(17)
          .u8(8)
          .u8(9)
          .u8(4)
          .u8(5)
          .u8(1)
          .u8(2)
          .u8(3)
          .u16(-200)
          .u8(10)
          .u32(70008)
          .u32(10000)
          .u32(5000)
          .u32(7500)
          .u32(125000)
          .bits(structure)
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->player_num, 6);
  EXPECT_EQ(d->sship_state, SSHIP_STARTED);
  EXPECT_EQ(d->structurals, 17);
  EXPECT_EQ(d->components, 8);
  EXPECT_EQ(d->modules, 9);
  EXPECT_EQ(d->fuel, 4);
  EXPECT_EQ(d->propulsion, 5);
  EXPECT_EQ(d->habitation, 1);
  EXPECT_EQ(d->life_support, 2);
  EXPECT_EQ(d->solar_panels, 3);
  EXPECT_EQ(d->launch_year, -200);
  EXPECT_EQ(d->population, 10000);
  EXPECT_EQ(d->mass, 70008);
  // The rates have been scaled to integers and back, so they are compared with a tolerance and not
  // for exact equality.
  EXPECT_NEAR(d->support_rate, 1.0, 1e-9);
  EXPECT_NEAR(d->energy_rate, 0.5, 1e-9);
  EXPECT_NEAR(d->success_rate, 0.75, 1e-9);
  EXPECT_NEAR(d->travel_time, 12.5, 1e-9);
  EXPECT_EQ(std::string(d->structure), structure);

  packet_spaceship_action a{};
  a.action = 2;
  a.num = 7;
  auto e = expect_wire<packet_spaceship_action>(
      peer, [&](connection *pc) { send_packet_spaceship_action(pc, &a); },
      FrameBuilder(67).u8(2).u8(7).build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->action, 2);
  EXPECT_EQ(e->num, 7);
}

} // namespace
