/* Golden frames of the game, map, player and spaceship packets. */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support.h"
#include "wire_harness.h"

namespace {

// Returns a record that passes the decoder's checks. Tests that need a bad value change one field
// of their own copy, so a rejection has one cause.
struct packet_game_info sample_game_info()
{
  struct packet_game_info p {};
  p.gold = 50;
  p.tech = 3;
  p.researchcost = 10;
  p.skill_level = 3;
  p.timeout = 0;
  p.end_year = 2000;
  p.year = -3950;
  p.min_players = 1;
  p.max_players = 30;
  p.nplayers = 5;
  p.player_idx = 2;
  p.globalwarming = 1;
  p.heating = 2;
  p.nuclearwinter = 3;
  p.cooling = 4;
  p.cityfactor = 14;
  p.diplcost = 0;
  p.freecost = 5;
  p.conquercost = 6;
  p.unhappysize = 4;
  p.angrycitizen = true;
  for (int i = 0; i < A_LAST; i++) {
    p.global_advances[i] = i % 7;
  }
  for (int i = 0; i < B_LAST; i++) {
    // 1001 does not fit in one byte, so slot 41 shows that a wonder travels as two; the zeros
    // around it expose a shifted index.
    p.global_wonders[i] = i == 41 ? 1001 : 0;
  }
  p.diplomacy = 2;
  p.techpenalty = 7;
  p.foodbox = 100;
  p.zyrstyle = 2;
  p.spacerace = true;
  p.seconds_to_turndone = -1;
  p.turn = 3;
  return p;
}

/* The frame written from the field list, in wire order. */
Bytes game_info_frame(const struct packet_game_info &p, bool dip)
{
  FrameBuilder f(PACKET_GAME_INFO);
  f.u16(p.gold).u32(p.tech).u8(p.researchcost).u32(p.skill_level);
  f.u32(p.timeout).u32(p.end_year).u32(p.year);
  f.u8(p.min_players).u8(p.max_players).u8(p.nplayers).u8(p.player_idx);
  f.u32(p.globalwarming).u32(p.heating).u32(p.nuclearwinter).u32(p.cooling);
  f.u8(p.cityfactor).u8(p.diplcost).u8(p.freecost).u8(p.conquercost);
  f.u8(p.unhappysize).u8(p.angrycitizen ? 1 : 0);
  for (int v : p.global_advances) {
    f.u8(v);
  }
  for (int v : p.global_wonders) {
    f.u16(v);
  }
  // One optional byte in the middle of the frame: leaving it out moves the twelve bytes behind it
  // forward by one.
  if (dip) {
    f.u8(p.diplomacy);
  }
  f.u8(p.techpenalty).u8(p.foodbox).u8(p.zyrstyle).u8(p.spacerace ? 1 : 0);
  f.u32(p.seconds_to_turndone).u32(p.turn);
  return f.build();
}

TEST(GamePackets, GameInfoIs665BytesWithDipAnd664Without)
{
  const struct packet_game_info p = sample_game_info();
  Bytes with = game_info_frame(p, true);
  Bytes without = game_info_frame(p, false);
  // 52 bytes of header and fields up to angrycitizen, 600 for the two arrays, then 13 with the
  // diplomacy byte or 12 without it: 665 or 664.
  ASSERT_EQ(with.size(), 665u);
  ASSERT_EQ(without.size(), 664u);
  /* The year -3950 as u32, just before the player counts. */
  EXPECT_EQ(hexstr(Bytes(with.begin() + 22, with.begin() + 26)),
            "ff ff f0 92");

  FakeConn dip(wire_conn(ALL_CAPS));
  auto d = expect_golden(dip, p, send_packet_game_info, with);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->year, -3950);
  EXPECT_EQ(d->diplomacy, 2);
  EXPECT_EQ(d->seconds_to_turndone, -1);
  EXPECT_EQ(d->global_wonders[41], 1001);
  EXPECT_EQ(d->global_advances[199], 199 % 7);

  // This string does not name the capability for diplomacy, so the byte is left out and the field
  // reads 0 although the sample holds 2. A decoder that read it anyway would put 7 into diplomacy
  // and the foodbox value 100 into techpenalty.
  FakeConn nodip(wire_conn("+1.14.0 team borders"));
  d = expect_golden(nodip, p, send_packet_game_info, without);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->diplomacy, 0);
  EXPECT_EQ(d->techpenalty, 7);
  EXPECT_EQ(d->turn, 3);
}

// The frames go straight to the decoder, so the sending function plays no part here. A null result
// means that the record was dropped.
TEST(GamePackets, GameInfoValidatorChecksPlayerNumbers)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_game_info p = sample_game_info();
  p.player_idx = -1; /* a connection without a player: 255 */
  auto d = conn.decode<struct packet_game_info>(game_info_frame(p, true));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->player_idx, 255);
  p.player_idx = 32;
  EXPECT_FALSE(conn.decode<struct packet_game_info>(game_info_frame(p, true)));
  // Back to a valid index, so that the 33 players alone cause the next rejection.
  p.player_idx = 0;
  p.nplayers = 33;
  EXPECT_FALSE(conn.decode<struct packet_game_info>(game_info_frame(p, true)));
}

// The length 7 counts its own two bytes and the type byte 10; 80 and 50 follow as 50 and 32 in
// hex. The refused frames differ from this one in a single byte.
TEST(GamePackets, MapInfoGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_map_info p {};
  p.xsize = 80;
  p.ysize = 50;
  p.topology_id = 1;
  p.is_earth = false;
  expect_golden(conn, p, send_packet_map_info,
                hexbytes("00 07 10 50 32 01 00"));
  /* A map without tiles, or unknown topology bits, cannot be used. */
  EXPECT_FALSE(
      conn.decode<struct packet_map_info>(hexbytes("00 07 10 00 32 01 00")));
  EXPECT_FALSE(
      conn.decode<struct packet_map_info>(hexbytes("00 07 10 50 32 08 00")));
}

// Continent and owner are two-byte tails, each tied to its own capability. The bare frame ends at
// the known byte.
TEST(GamePackets, TileInfoIs9BytesBare13WithContinentAndBorders)
{
  struct packet_tile_info p {};
  p.x = 5;
  p.y = 7;
  p.type = T_GRASSLAND;
  p.special = S_ROAD | S_RIVER;
  p.known = TILE_KNOWN;
  p.continent = 300;
  p.owner = 65535;

  FakeConn bare(wire_conn("+1.14.0"));
  auto d = expect_golden(bare, p, send_packet_tile_info,
                         hexbytes("00 09 0a 05 07 03 02 02 02"));
  ASSERT_TRUE(d);
  // Fields that were not on the wire read as 0, not as the 300 and 65535 of the record that was
  // sent.
  EXPECT_EQ(d->continent, 0);
  EXPECT_EQ(d->owner, 0);
  EXPECT_EQ(d->special, S_ROAD | S_RIVER);

  FakeConn full(wire_conn(ALL_CAPS));
  d = expect_golden(full, p, send_packet_tile_info,
                    hexbytes("00 0d 0a 05 07 03 02 02 02 01 2c ff ff"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->continent, 300);
  EXPECT_EQ(d->owner, 65535);

  FakeConn continent(wire_conn("continent"));
  // Both frames with one capability are 11 bytes long, so the values have to tell the tails apart:
  // 01 2c is continent 300, 00 03 is owner 3, right after the known byte.
  p.owner = 3;
  expect_golden(continent, p, send_packet_tile_info,
                hexbytes("00 0b 0a 05 07 03 02 02 02 01 2c"));
  FakeConn borders(wire_conn("borders"));
  expect_golden(borders, p, send_packet_tile_info,
                hexbytes("00 0b 0a 05 07 03 02 02 02 00 03"));
}

TEST(GamePackets, TileInfoValidator)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  // After the type byte come x, y, terrain, two bytes of special, known, two of continent and two
  // of owner. The bad frames break one limit at a time: terrain 12 passes and 13 fails, owner 31
  // passes and 32 fails.
  struct {
    const char *frame;
    bool accepted;
  } cases[] = {
      {"00 0d 0a 05 07 0c 00 00 00 00 01 00 1f",
       true}, /* T_UNKNOWN, player 31 */
      {"00 0d 0a 05 07 0d 00 00 00 00 01 00 00", false}, /* terrain 13 */
      {"00 0d 0a 05 07 03 00 00 03 00 01 00 00", false}, /* known 3 */
      {"00 0d 0a 05 07 03 00 00 02 00 01 00 20", false}, /* owner 32 */
      {"00 0d 0a 05 07 03 00 00 02 00 01 ff fe", false}, /* owner 65534 */
  };
  for (const auto &c : cases) {
    auto d = conn.decode<struct packet_tile_info>(hexbytes(c.frame));
    EXPECT_EQ(d != nullptr, c.accepted) << c.frame;
    // A rejected record is not a connection error: the read succeeds and the frame is consumed
    // whole. Leftover bytes would be taken for the start of the next case, as the loop shares one
    // connection.
    EXPECT_TRUE(conn.last_result());
    EXPECT_EQ(conn.pending_input(), 0);
  }
}

// Two's complement in four bytes: -3000 is ff ff f4 48. Year and turn add 8 bytes to the 3 of the
// header, hence the length 0b.
TEST(GamePackets, NewYearNegativeYear)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_new_year p {};
  p.year = -3000;
  p.turn = 10;
  auto d = expect_golden(conn, p, send_packet_new_year,
                         hexbytes("00 0b 09 ff ff f4 48 00 00 00 0a"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->year, -3000);
}

struct packet_player_info sample_player_info()
{
  struct packet_player_info p {};
  p.playerno = 3;
  sz_strlcpy(p.name, "Ada");
  p.is_male = false;
  p.team = 4;
  p.government = 2;
  p.embassy = 0x0000000a;
  p.city_style = 1;
  p.nation = 17;
  p.turn_done = true;
  p.nturns_idle = 300;
  p.is_alive = true;
  p.reputation = 1000;
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    // The members of a slot get different values, so swapped ones show: slot 31 holds turns 31,
    // reason 31 % 3 = 1 and contact 10 + 31 = 41. The modulo keeps the type inside the enum.
    p.diplstates[i].type = static_cast<enum diplstate_type>(i % DS_LAST);
    p.diplstates[i].turns_left = i;
    p.diplstates[i].has_reason_to_cancel = i % 3;
    p.diplstates[i].contact_turns_left = 10 + i;
  }
  p.gold = -5; /* debts travel as two's complement */
  p.tax = 30;
  p.science = 60;
  p.luxury = 10;
  p.bulbs_researched = 123;
  p.techs_researched = 8;
  p.researching = A_UNKNOWN;
  sz_strlcpy(p.inventions, "1011");
  p.future_tech = 0;
  p.is_connected = true;
  p.revolution = 0;
  p.tech_goal = A_UNSET;
  p.ai = false;
  p.barbarian_type = 0;
  p.gives_shared_vision = 0x80000001u;
  return p;
}

// Lays the record out field by field; team says whether the team byte is present. The size and
// offset sums in the tests count on the sample's name taking 4 bytes, "Ada" and its terminator.
Bytes player_info_frame(const struct packet_player_info &p, bool team)
{
  FrameBuilder f(PACKET_PLAYER_INFO);
  f.u8(p.playerno).str(p.name).u8(p.is_male ? 1 : 0);
  if (team) {
    f.u8(p.team);
  }
  f.u8(p.government).u32(p.embassy).u8(p.city_style).u8(p.nation);
  f.u8(p.turn_done ? 1 : 0).u16(p.nturns_idle).u8(p.is_alive ? 1 : 0);
  f.u32(p.reputation);
  for (const auto &ds : p.diplstates) {
    /* contact turns before the reason to cancel */
    f.u8(ds.type).u8(ds.turns_left).u8(ds.contact_turns_left);
    f.u8(ds.has_reason_to_cancel);
  }
  f.u32(p.gold).u8(p.tax).u8(p.science).u8(p.luxury);
  f.u32(p.bulbs_researched).u32(p.techs_researched).u8(p.researching);
  // Two bytes of bit count, 4, then the bits packed from the lowest up: 1, 0, 1, 1 gives 0x0d.
  // This is a constant, so a change of inventions in the sample has to be repeated here.
  f.raw(hexbytes("00 04 0d")); /* "1011" */
  f.u16(p.future_tech).u8(p.is_connected ? 1 : 0).u8(p.revolution);
  f.u8(p.tech_goal).u8(p.ai ? 1 : 0).u8(p.barbarian_type);
  f.u32(static_cast<int>(p.gives_shared_vision));
  return f.build();
}

TEST(GamePackets, PlayerInfoWithAndWithoutTeam)
{
  const struct packet_player_info p = sample_player_info();
  FakeConn with(wire_conn(ALL_CAPS));
  Bytes frame = player_info_frame(p, true);
  // 25 bytes up to reputation, 32 slots of 4 bytes, then 30 bytes: 183 in total. The team accounts
  // for one of them.
  EXPECT_EQ(frame.size(), 3u + 1 + 4 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 2 + 1 + 4
                              + 128 + 4 + 3 + 4 + 4 + 1 + 3 + 2 + 1 + 1 + 1 + 1
                              + 1 + 4);
  auto d = expect_golden(with, p, send_packet_player_info, frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->team, 4);
  EXPECT_EQ(d->gold, -5);
  EXPECT_STREQ(d->inventions, "1011");
  EXPECT_EQ(d->diplstates[31].contact_turns_left, 41);
  EXPECT_EQ(d->diplstates[31].has_reason_to_cancel, 1);
  EXPECT_EQ(d->diplstates[5].type, DS_NO_CONTACT);
  EXPECT_EQ(d->gives_shared_vision, 0x80000001u);

  FakeConn without(wire_conn("+1.14.0"));
  d = expect_golden(without, p, send_packet_player_info,
                    player_info_frame(p, false));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->team, TEAM_NONE);
}

TEST(GamePackets, PlayerInfoOutOfRangeValuesAreDropped)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_player_info p = sample_player_info();
  p.playerno = 32;
  EXPECT_FALSE(
      conn.decode<struct packet_player_info>(player_info_frame(p, true)));
  // A fresh sample undoes the previous bad value, which would otherwise cause the next rejection
  // by itself.
  p = sample_player_info();
  p.government = G_MAGIC + 1;
  EXPECT_FALSE(
      conn.decode<struct packet_player_info>(player_info_frame(p, true)));
  p = sample_player_info();
  p.researching = A_LAST + 1;
  EXPECT_FALSE(
      conn.decode<struct packet_player_info>(player_info_frame(p, true)));
  /* A diplomatic state that does not exist cannot even be held. */
  p = sample_player_info();
  Bytes frame = player_info_frame(p, true);
  // Offset 25 is the type of slot 0, just past reputation. The byte is patched into a finished,
  // valid frame, so the record itself does not have to hold a value outside the enum.
  frame[3 + 1 + 4 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 2 + 1 + 4] = DS_LAST;
  EXPECT_FALSE(conn.decode<struct packet_player_info>(frame));
  EXPECT_TRUE(conn.last_result());
  EXPECT_EQ(conn.pending_input(), 0);
  /* No government yet, no team: accepted. */
  p = sample_player_info();
  p.government = G_MAGIC;
  p.team = TEAM_NONE;
  EXPECT_TRUE(
      conn.decode<struct packet_player_info>(player_info_frame(p, true)));
}

// The last byte is derived from the packet type, not from the record: both sends set the flag
// against the type, and the bytes still follow the type, 00 for 1b and 01 for 5a.
TEST(GamePackets, PlayerRequestAttributeFlagFollowsTheType)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_player_request p {};
  p.tax = 40;
  p.science = 60;
  p.attribute_block = true;
  send_packet_player_request(conn.pc, &p, PACKET_PLAYER_RATES);
  EXPECT_EQ(hexstr(conn.take()), "00 09 1b 28 00 3c 00 00 00");
  p.attribute_block = false;
  send_packet_player_request(conn.pc, &p, PACKET_PLAYER_ATTRIBUTE_BLOCK);
  EXPECT_EQ(hexstr(conn.take()), "00 09 5a 28 00 3c 00 00 01");

  auto d = conn.decode<struct packet_player_request>(
      hexbytes("00 09 5a 28 00 3c 00 00 01"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->attribute_block);
  EXPECT_EQ(conn.last_type(), PACKET_PLAYER_ATTRIBUTE_BLOCK);
  d = conn.decode<struct packet_player_request>(
      hexbytes("00 09 1b 28 00 3c 00 00 00"));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->attribute_block);
  EXPECT_EQ(d->science, 60);

  /* Only the fields a type's handler reads are checked. */
  EXPECT_TRUE(conn.decode<struct packet_player_request>(
      hexbytes("00 09 1b 28 00 3c ff ff 00")));
  // Type 1d is checked on the fourth byte after the type, where 0x80 is refused. Type 1e is
  // checked on the fifth: 201 (c9) fails and 200 (c8) passes. Type 1b accepted ff in both places.
  EXPECT_FALSE(conn.decode<struct packet_player_request>(
      hexbytes("00 09 1d 00 00 00 80 00 00")));
  EXPECT_FALSE(conn.decode<struct packet_player_request>(
      hexbytes("00 09 1e 00 00 00 00 c9 00")));
  EXPECT_TRUE(conn.decode<struct packet_player_request>(
      hexbytes("00 09 1e 00 00 00 00 c8 00")));
}

// The frame holds whole numbers: population in thousands, rates and travel time multiplied by
// 10000. So 0.75 becomes 7500 (1d 4c) and 15.5 becomes 155000 (00 02 5d 78). Anything finer than
// these steps is lost on the way.
TEST(GamePackets, SpaceshipInfoScalesPopulationAndRates)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_spaceship_info p {};
  p.player_num = 1;
  p.sship_state = SSHIP_STARTED;
  p.structurals = 3;
  p.components = 2;
  p.modules = 1;
  p.fuel = 1;
  p.propulsion = 1;
  p.habitation = 1;
  // Two signed bytes, unlike the four-byte year of the game and new year packets: -200 is ff 38
  // and has to be sign-extended when read.
  p.launch_year = -200;
  p.population = 10000;
  p.mass = 1600;
  p.support_rate = 1.0;
  p.energy_rate = 0.5;
  p.success_rate = 0.75;
  p.travel_time = 15.5;
  // Packed as in the player packet: bit count 4, then the lowest bit first, so "1110" is 07.
  sz_strlcpy(p.structure, "1110");
  auto d = expect_golden(conn, p, send_packet_spaceship_info,
                         hexbytes("00 27 42 01 01 03 02 01 01 01 01 00 00"
                                  "ff 38"       /* launch year */
                                  "0a"          /* population / 1000 */
                                  "00 00 06 40" /* mass */
                                  "00 00 27 10 00 00 13 88 00 00 1d 4c"
                                  "00 02 5d 78" /* travel time */
                                  "00 04 07")); /* structure "1110" */
  ASSERT_TRUE(d);
  EXPECT_EQ(d->launch_year, -200);
  EXPECT_EQ(d->population, 10000);
  EXPECT_DOUBLE_EQ(d->success_rate, 0.75);
  EXPECT_DOUBLE_EQ(d->travel_time, 15.5);
  EXPECT_EQ(d->sship_state, SSHIP_STARTED);
  EXPECT_STREQ(d->structure, "1110");

  /* A state beyond SSHIP_ARRIVED is dropped. */
  EXPECT_FALSE(conn.decode<struct packet_spaceship_info>(
      hexbytes("00 27 42 01 04 03 02 01 01 01 01 00 00 ff 38 0a 00 00 06 40"
               "00 00 27 10 00 00 13 88 00 00 1d 4c 00 02 5d 78 00 04 07")));
  /* More structurals than a ship holds. */
  EXPECT_FALSE(conn.decode<struct packet_spaceship_info>(
      hexbytes("00 27 42 01 01 21 02 01 01 01 01 00 00 ff 38 0a 00 00 06 40"
               "00 00 27 10 00 00 13 88 00 00 1d 4c 00 02 5d 78 00 04 07")));
}

TEST(GamePackets, SpaceshipActionGolden)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_spaceship_action p {};
  p.action = 1;
  p.num = 5;
  expect_golden(conn, p, send_packet_spaceship_action,
                hexbytes("00 05 43 01 05"));
  /* Structural slots run from 0 to 31. */
  EXPECT_FALSE(
      conn.decode<struct packet_spaceship_action>(hexbytes("00 05 43 01 20")));
  // The limit on num depends on the action: 32 is refused for action 1 and accepted for action 2.
  EXPECT_TRUE(
      conn.decode<struct packet_spaceship_action>(hexbytes("00 05 43 02 20")));
}

} // namespace
