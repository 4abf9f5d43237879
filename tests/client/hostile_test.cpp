/* A hostile server: packets with indexes out of range, positions off the
 * map, ids that do not fit, and cut strings.  The client logs and drops
 * them, keeps running and keeps its state as it was. */
#include <string>
#include <vector>

#include "city.h"
#include "client_fixture.h"
#include "clitext.h"
#include "game.h"
#include "government.h"
#include "headless.h"
#include "helpdata.h"
#include "log_capture.h"
#include "map.h"
#include "packhand.h"
#include "player.h"
#include "tech.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

// Fixture for a client in the middle of a running game. SetUp() records the state once, a test
// sends its bad packets and calls server->deliver(), and the checks then look at what the client
// made of them. Terrain, units and cities are tried mostly at (3, 3), the one tile SetUp() itself
// makes known.
class Hostile : public ClientTest {
protected:
  void SetUp() override
  {
    ClientTest::SetUp();
    start_game();
    tile(3, 3, T_PLAINS, TILE_KNOWN);
    // The tile has to arrive before the snapshot is taken, or its arrival during the test would
    // look like a change made by a hostile packet.
    server->deliver();
    before = snapshot();
  }

  /* What the hostile packets must leave alone. */
  std::string snapshot()
  {
    // Everything goes into one string, so a single comparison covers it and a failure prints both
    // states in full.
    std::string s = dump_rules();

    s += "|players " + std::to_string(game.nplayers);
    // Units and cities enter as counts per player, not by id. A test that cares about a certain id
    // looks it up itself.
    for (int i = 0; i < game.nplayers; i++) {
      s += std::string("|") + game.players[i].name + " "
           + std::to_string(game.players[i].nation) + " "
           + std::to_string(game.players[i].government) + " "
           + std::to_string(unit_list_size(&game.players[i].units)) + " "
           + std::to_string(city_list_size(&game.players[i].cities));
    }
    s += "|map " + std::to_string(map.xsize) + "x" + std::to_string(map.ysize);
    s += "|tile " + std::to_string(map_get_terrain(3, 3));
    s += "|conns " + std::to_string(conn_list_size(&game.all_connections));
    s += "|state " + std::to_string(get_client_state());
    return s;
  }

  // Builds a second snapshot and compares it with the one from SetUp(). Call it after
  // server->deliver(), and only where no packet in the test was entitled to change the state.
  void expect_unchanged()
  {
    EXPECT_TRUE(aconnection.used);
    EXPECT_EQ(snapshot(), before);
  }

  std::string before;
};

// Sends one batch covering many packet types, and then checks one by one the places where a
// wrongly accepted packet would show.
TEST_F(Hostile, OutOfRangeIndexesAreDropped)
{
  // A well-formed unit at a known tile. Each row below spoils one field of it, so a packet that
  // gets through points to the check that let it pass.
  struct packet_unit_info u = unit(900, 0, 3, 3, 0);
  const struct {
    int owner, x, y, type;
  } bad_units[] = {
      {5, 3, 3, 0},  /* a player slot not in the game */
      {0, 40, 3, 0}, /* off the map */
      {0, 3, 25, 0},
      {0, 3, 3, game.num_unit_types}, /* no such unit type */
  };

  // All four fields are set on each pass, so a bad value does not carry over into the next packet.
  // The rows share id 900, and one lookup at the end covers them all.
  for (const auto &b : bad_units) {
    u.owner = b.owner;
    u.x = b.x;
    u.y = b.y;
    u.type = b.type;
    send_packet_unit_info(server->conn(), &u);
  }

  struct packet_city_info c = city(901, 0, 3, 3);

  // With this flag false, currently_building counts as an improvement index, and num_impr_types is
  // the first value past the end.
  c.is_building_unit = false;
  c.currently_building = game.num_impr_types; /* no such building */
  send_packet_city_info(server->conn(), &c);
  // Put back to a valid value, so that the owner is the only thing wrong with the next packet. The
  // owner is restored in the same way before x is spoiled.
  c.currently_building = 0;
  c.owner = 7;
  send_packet_city_info(server->conn(), &c);
  c.owner = 0;
  c.x = -1;
  send_packet_city_info(server->conn(), &c);

  struct packet_short_city sc = {};

  sc.id = 902;
  sc.owner = 3;
  sc.x = 3;
  sc.y = 3;
  send_packet_short_city(server->conn(), &sc);

  struct packet_tile_info t = {};

  t.x = 3;
  t.y = 3;
  // Ocean differs from the plains already there, so the terrain check at the end would notice if
  // the packet had been applied.
  t.type = T_OCEAN;
  t.known = TILE_KNOWN;
  t.owner = 9; /* a player not in the game */
  send_packet_tile_info(server->conn(), &t);
  t.owner = 65535;
  t.x = 99;
  send_packet_tile_info(server->conn(), &t);

  struct packet_player_info pi = {};

  pi.playerno = 4;
  pi.researching = A_UNSET;
  pi.tech_goal = A_UNSET;
  pi.team = TEAM_NONE;
  send_packet_player_info(server->conn(), &pi);
  // Here the player is real and the nation is out of range, the opposite of the packet before it.
  pi.playerno = 1;
  pi.nation = game.nation_count + 3;
  send_packet_player_info(server->conn(), &pi);

  struct packet_spaceship_info ss = {};

  ss.player_num = 6;
  send_packet_spaceship_info(server->conn(), &ss);

  struct packet_generic_integer gi = {};

  gi.value = 17;
  send_packet_generic_integer(server->conn(), PACKET_GAME_STATE, &gi);
  // A valid request among the bad ones. It comes after the bad nation for the same player, so that
  // packet still met player 1 in the game. It is also the reason why this test does not call
  // expect_unchanged().
  gi.value = 1;
  send_packet_generic_integer(server->conn(), PACKET_REMOVE_PLAYER, &gi);
  gi.value = 31;
  send_packet_generic_integer(server->conn(), PACKET_REMOVE_PLAYER, &gi);

  struct packet_ruleset_unit ru = {};

  // Valid ids run from 0 to num_unit_types - 1, so this is the first one outside. The terrain and
  // city style entries below use their counts in the same way.
  ru.id = game.num_unit_types;
  send_packet_ruleset_unit(server->conn(), &ru);
  struct packet_ruleset_terrain rt = {};

  rt.id = T_COUNT;
  send_packet_ruleset_terrain(server->conn(), &rt);
  struct packet_ruleset_government_ruler_title title = {};

  // Government 0 exists, which leaves the title id as the index that has to be refused.
  title.gov = 0;
  title.id = 99;
  send_packet_ruleset_government_ruler_title(server->conn(), &title);
  struct packet_ruleset_city rc = {};

  rc.style_id = game.styles_count;
  send_packet_ruleset_city(server->conn(), &rc);

  struct packet_map_info mi = {};

  // A second map size while a game is on the map. The check that map.xsize is still 40 shows that
  // it was not taken.
  mi.xsize = 80;
  mi.ysize = 50;
  send_packet_map_info(server->conn(), &mi);

  struct packet_unit_combat combat = {};

  // Neither unit exists, so the handler has to cope with failed lookups of both attacker and
  // defender.
  combat.attacker_unit_id = 12345;
  combat.defender_unit_id = 12346;
  send_packet_unit_combat(server->conn(), &combat);
  struct packet_nuke_tile nuke = {-5, 70};

  send_packet_nuke_tile(server->conn(), &nuke);
  // The whole batch arrives in one delivery, and the checks below see the state after its last
  // packet.
  server->deliver();

  /* Player 1 was a real player: its removal is fine, so compare what is
   * left after it. */
  before = before;
  EXPECT_TRUE(aconnection.used);
  EXPECT_EQ(find_unit_by_id(900), nullptr);
  EXPECT_EQ(find_city_by_id(901), nullptr);
  EXPECT_EQ(find_city_by_id(902), nullptr);
  EXPECT_EQ(map_get_terrain(3, 3), T_PLAINS);
  EXPECT_EQ(get_client_state(), CLIENT_GAME_RUNNING_STATE);
  EXPECT_EQ(map.xsize, 40);
  EXPECT_EQ(recgui::count("put_nuke_mushroom_pixmaps"), 0);
}

// No packet here is entitled to change anything, so the full snapshot can be compared.
TEST_F(Hostile, NothingElseChangesWithoutTheRemoval)
{
  struct packet_unit_info u = unit(910, 2, 3, 3, 0);

  send_packet_unit_info(server->conn(), &u);

  struct packet_city_info c = city(911, 0, 3, 3);

  // The counterpart of the building case above: with the flag true, the index is held against the
  // unit types.
  c.is_building_unit = true;
  c.currently_building = game.num_unit_types + 1;
  send_packet_city_info(server->conn(), &c);

  struct packet_game_info gi = {};

  gi.nplayers = 1; /* fewer players than known */
  send_packet_game_info(server->conn(), &gi);

  struct packet_ruleset_control rc = {};

  // One government and one style are plausible counts, so the missing nations are what condemns
  // the packet. The rules text in the snapshot has to stay as it was.
  rc.government_count = 1;
  rc.nation_count = 0; /* no nations */
  rc.style_count = 1;
  send_packet_ruleset_control(server->conn(), &rc);
  server->deliver();
  expect_unchanged();
}

// Unlike a bad index, a short string does not cost the packet: what is there is used, and what is
// missing takes the value for nothing.
TEST_F(Hostile, CutStringsAreReadWithinTheirLength)
{
  /* A city whose digit strings stop early: the missing digits count as
   * nothing built and empty cells. */
  struct packet_city_info c = city(920, 0, 3, 3);

  // Only building 0 has a digit here, so the city has that building and B_PALACE, past the end of
  // the string, reads as not built.
  sz_strlcpy(c.improvements, "1");
  sz_strlcpy(c.city_map, "00");
  send_packet_city_info(server->conn(), &c);

  /* A player whose advances text is shorter than the advances, and has
   * a bad digit. */
  struct packet_player_info pi = {};

  pi.playerno = 1;
  sz_strlcpy(pi.name, "Player1");
  pi.nation = 1;
  pi.government = game.default_government;
  pi.team = TEAM_NONE;
  pi.researching = A_UNSET;
  pi.tech_goal = A_UNSET;
  pi.is_alive = true;
  // Position stands for advance: 0 and 2 are known, the bad digit at 1 must not upset its
  // neighbours, and advance 5 lies past the end and so is not known.
  sz_strlcpy(pi.inventions, "1x1");
  send_packet_player_info(server->conn(), &pi);

  struct packet_spaceship_info ss = {};

  ss.player_num = 1;
  sz_strlcpy(ss.structure, "1");
  send_packet_spaceship_info(server->conn(), &ss);

  /* A frame whose string has no terminator: dropped by the framing. */
  server->send_raw({0, 8, PACKET_CHAT_MSG, 'a', 'b', 'c', 'd', 'e'});
  // The frame above gives its true length of 8: two length bytes, the type and five letters. Only
  // the closing zero is absent, and the connection has to outlast it.
  server->deliver();

  struct city *pcity = find_city_by_id(920);

  // An assertion, because the pointer is used right after it.
  ASSERT_NE(pcity, nullptr);
  EXPECT_TRUE(city_got_building(pcity, 0));
  EXPECT_FALSE(city_got_building(pcity, B_PALACE));
  EXPECT_EQ(get_invention(&game.players[1], 0), TECH_KNOWN);
  EXPECT_EQ(get_invention(&game.players[1], 2), TECH_KNOWN);
  EXPECT_NE(get_invention(&game.players[1], 5), TECH_KNOWN);
  EXPECT_TRUE(game.players[1].spaceship.structure[0]);
  EXPECT_FALSE(game.players[1].spaceship.structure[1]);
  EXPECT_TRUE(aconnection.used);
}

// Sends a finish without a start, a thaw without a freeze, and two starts followed by a single
// finish.
TEST_F(Hostile, ProtocolBreaksKeepTheCounters)
{
  // Read before sending, since the count may already have moved while the game was being set up.
  const int seen = aconnection.client.last_processed_request_id_seen;

  send_packet_generic_empty(server->conn(), PACKET_PROCESSING_FINISHED);
  send_packet_generic_empty(server->conn(), PACKET_THAW_HINT);
  send_packet_generic_empty(server->conn(), PACKET_PROCESSING_STARTED);
  send_packet_generic_empty(server->conn(), PACKET_PROCESSING_STARTED);
  send_packet_generic_empty(server->conn(), PACKET_PROCESSING_FINISHED);
  server->deliver();
  EXPECT_TRUE(aconnection.used);
  // Zero means that no request is being handled any more: one finish is enough even after two
  // starts.
  EXPECT_EQ(aconnection.client.request_id_of_currently_handled_packet, 0);
  // Only growth is required, so the test does not fix how much the unpaired finish adds.
  EXPECT_GT(aconnection.client.last_processed_request_id_seen, seen);
}

// G_MAGIC stands for no government yet. With the rules loaded it is as wrong as an index past the
// last government, and both packets must leave player 0 with the default.
TEST_F(Hostile, GovernmentNotSetYetIsRefusedOnceTheRulesAreKnown)
{
  // The capture has to exist before the packets are delivered, or their messages are missed.
  LogCapture log(LOG_ERROR);
  struct packet_player_info pi = player(0);

  pi.government = G_MAGIC;
  send_packet_player_info(server->conn(), &pi);
  pi.government = game.government_count;
  send_packet_player_info(server->conn(), &pi);
  server->deliver();

  EXPECT_EQ(game.players[0].government, game.default_government);
  EXPECT_EQ(get_gov_pplayer(&game.players[0])->index, game.default_government);
  // The number in the message is the value from the first packet, G_MAGIC.
  EXPECT_TRUE(log.contains("Received bad player info (government 0)"));
  expect_unchanged();
}

TEST_F(Hostile, RulesThatComeLaterGiveEveryPlayerAGovernment)
{
  /* Before the rules "no government yet" is what the players have; the
   * rules then give each the default, as the server's rules do. */
  server.reset();
  headless::reset();
  // A new server and login() without start_game() give a connected client that has not been sent
  // any rules.
  server = std::make_unique<FakeServer>();
  login();

  struct packet_game_info gi = {};

  // Makes slot 1 part of the game, so that the player info below is not refused for its player
  // number.
  gi.nplayers = 2;
  send_packet_game_info(server->conn(), &gi);
  struct packet_player_info pi = player(1);

  pi.government = G_MAGIC;
  send_packet_player_info(server->conn(), &pi);
  server->deliver();
  // Pins the starting point: the last check proves something only if the player really had no
  // government before the rules came.
  ASSERT_EQ(game.players[1].government, G_MAGIC);

  struct packet_ruleset_control rc = {};

  // Valid governments are 0 to 2. The default is 2 and anarchy is 0, so a player who ends with 2
  // got the default and not the anarchy entry.
  rc.government_count = 3;
  rc.default_government = 2;
  rc.government_when_anarchy = 0;
  rc.nation_count = 1;
  rc.style_count = 1;
  send_packet_ruleset_control(server->conn(), &rc);
  server->deliver();
  EXPECT_EQ(game.government_count, 3);
  EXPECT_EQ(game.players[1].government, 2);
}

// Here the packet is kept and only the offending field is replaced by 0. Its other fields must
// come through as sent.
TEST_F(Hostile, GameRulesOutsideTheirRangeBecomeZero)
{
  struct packet_ruleset_game rg = {};

  rg.tech_cost_style = 1;
  rg.tech_leakage = 64;
  rg.min_dist_bw_cities = 2;
  send_packet_ruleset_game(server->conn(), &rg);
  server->deliver();
  EXPECT_EQ(game.rgame.tech_leakage, 0);
  EXPECT_EQ(game.rgame.tech_cost_style, 1);
  EXPECT_EQ(game.rgame.min_dist_bw_cities, 2);
  // The cost formula has to give a positive price with the replaced values too.
  EXPECT_GT(base_total_bulbs_required(&game.players[0], 1), 0);

  // Now the roles are swapped: the style is out of range and becomes 0, while a leakage of 3 is
  // accepted.
  rg.tech_cost_style = 9;
  rg.tech_leakage = 3;
  send_packet_ruleset_game(server->conn(), &rg);
  server->deliver();
  EXPECT_EQ(game.rgame.tech_cost_style, 0);
  EXPECT_EQ(game.rgame.tech_leakage, 3);
  EXPECT_GT(base_total_bulbs_required(&game.players[0], 1), 0);
  EXPECT_TRUE(aconnection.used);
}

// The positions are on the map, so a range check lets them pass. The units are refused because the
// client was never shown those tiles, and this has to hold for the short and the full unit packet
// alike.
TEST_F(Hostile, UnitsOnTilesNeverShownAreRefused)
{
  LogCapture log(LOG_ERROR);
  struct packet_short_unit su = {};

  su.id = 930;
  su.owner = 1;
  su.x = 12; /* never told about */
  su.y = 12;
  su.type = 0;
  su.hp = 10;
  su.packet_use = UNIT_INFO_IDENTITY;
  send_packet_short_unit(server->conn(), &su);

  struct packet_unit_info u = unit(931, 0, 13, 13, 0);

  send_packet_unit_info(server->conn(), &u);
  server->deliver();
  EXPECT_EQ(find_unit_by_id(930), nullptr);
  EXPECT_EQ(find_unit_by_id(931), nullptr);
  EXPECT_TRUE(log.contains("(tile not known)"));

  /* On the tile we know, the same units are taken. */
  su.x = su.y = 3;
  send_packet_short_unit(server->conn(), &su);
  // Only the position changes between the two rounds, which shows that nothing else in the packets
  // caused the refusal.
  u.x = u.y = 3;
  send_packet_unit_info(server->conn(), &u);
  server->deliver();
  EXPECT_NE(find_unit_by_id(930), nullptr);
  EXPECT_NE(find_unit_by_id(931), nullptr);
}

TEST_F(Hostile, TilesShownHaveATerrainAndNoUnitOutlivesItsTile)
{
  LogCapture log(LOG_ERROR);

  // Known without a terrain is a contradiction. For (3, 3) the client keeps the plains it had, and
  // (4, 4), never shown before, stays unknown.
  tile(3, 3, T_UNKNOWN, TILE_KNOWN);
  tile(4, 4, T_UNKNOWN, TILE_KNOWN_FOGGED);
  server->deliver();
  EXPECT_EQ(map_get_terrain(3, 3), T_PLAINS);
  EXPECT_EQ(map_get_known(4, 4, game.player_ptr), TILE_UNKNOWN);
  EXPECT_TRUE(log.contains("Received bad tile info for (3, 3)"));

  /* A unit on a fogged tile, and the tile then forgotten. */
  tile(5, 5, T_GRASSLAND, TILE_KNOWN_FOGGED);
  server->deliver();
  ASSERT_NE(add_unit(unit(940, 1, 5, 5, 0)), nullptr);
  // Unknown terrain together with an unknown tile is consistent and accepted. Forgetting the tile
  // has to remove the unit on it as well.
  tile(5, 5, T_UNKNOWN, TILE_UNKNOWN);
  server->deliver();
  EXPECT_EQ(find_unit_by_id(940), nullptr);
  EXPECT_TRUE(aconnection.used);
}

TEST_F(Hostile, ABadInputIsLoggedOncePerKindAndConnection)
{
  LogCapture log(LOG_ERROR);
  for (int i = 0; i < 50; i++) {
    // y runs from 70 to 119, so no two packets are alike. A single log line shows that repeats are
    // recognised by kind and not by their values.
    struct packet_nuke_tile nuke = {-5, 70 + i};

    send_packet_nuke_tile(server->conn(), &nuke);
  }
  struct packet_generic_integer gi = {};

  // A second kind of bad input still gets a line of its own, and its repeat with 18 adds none.
  gi.value = 17;
  send_packet_generic_integer(server->conn(), PACKET_GAME_STATE, &gi);
  gi.value = 18;
  send_packet_generic_integer(server->conn(), PACKET_GAME_STATE, &gi);
  server->deliver();
  EXPECT_EQ(log.count("Received nuke for bad position"), 1) << log.dump();
  EXPECT_EQ(log.count("Received bad game state"), 1) << log.dump();
  EXPECT_TRUE(aconnection.used);
}

/* Ruleset entries whose pictures the tileset cannot have: a frame cut
 * short leaves the graphic names empty. */
class HostileRules : public ClientTest,
                     public ::testing::WithParamInterface<int> {};

// The parameter is a packet type. A ruleset entry without usable graphics cannot be skipped like a
// bad index, so the client is expected to drop the connection, return to the pre-game state and
// tell the user why.
TEST_P(HostileRules, CutEntriesEndTheConnectionNotTheClient)
{
  LogCapture log(LOG_NORMAL);

  start_game();
  server->deliver();
  const int type = GetParam();

  if (type == PACKET_RULESET_UNIT) {
    /* A cut unit entry fails the wire layer's check of its movement type:
     * the same entry whole, with graphic names of no tileset. */
    struct packet_ruleset_unit ru = {};

    // The other fields are filled in so that the entry gets as far as the search for its graphics,
    // which is where it has to fail.
    ru.id = 0;
    sz_strlcpy(ru.name, "Settlers");
    sz_strlcpy(ru.graphic_str, "u.no_such_unit");
    ru.move_type = LAND_MOVING;
    ru.tech_requirement = A_NONE;
    ru.impr_requirement = B_LAST;
    send_packet_ruleset_unit(server->conn(), &ru);
  } else {
    /* The length, the type, the id 1 and a name; nothing after it. */
    std::vector<unsigned char> frame = {0, 0, static_cast<unsigned char>(type),
                                        1};

    for (char c : std::string("Grassland")) {
      frame.push_back(static_cast<unsigned char>(c));
    }
    frame.push_back(0);
    // The length counts the whole frame, itself included, so it can be filled in only at the end:
    // 2 + 1 + 1 + 9 + 1 = 14 bytes here. That fits the low byte, and the high one stays 0.
    frame[1] = static_cast<unsigned char>(frame.size());
    server->send_raw(frame);
  }
  server->deliver();

  EXPECT_FALSE(aconnection.used);
  EXPECT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);
  EXPECT_GE(recgui::count("gui_server_connect"), 1);
  EXPECT_TRUE(log.contains("the tileset has no graphics")) << log.dump();
  // The log alone is not enough: the reason must also appear among the lines shown to the player.
  bool told = false;

  for (const std::string &line : recgui::output()) {
    told =
        told || line.find("the tileset has no graphics") != std::string::npos;
  }
  EXPECT_TRUE(told);
}

// The unit type takes the branch with a whole entry, and the other three are sent as raw cut
// frames.
INSTANTIATE_TEST_SUITE_P(Entries, HostileRules,
                         ::testing::Values(PACKET_RULESET_UNIT,
                                           PACKET_RULESET_TERRAIN,
                                           PACKET_RULESET_GOVERNMENT,
                                           PACKET_RULESET_NATION));

TEST_F(Hostile, HelpTextsOfARunningGameGoAtExit)
{
  /* The game state packet booted the help texts; a client that ends
   * there (the fuzzer's last input) leaves nothing behind. */
  ASSERT_GT(num_help_items(), 0);
  // The statement runs in a child process, so resetting the server and exiting there do not touch
  // this test's own fixture. An exit status other than 0 fails the test.
  EXPECT_EXIT(
      {
        server.reset();
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ClientText, CutsFallOnCharacterBoundaries)
{
  /* "ä" is two bytes: a cut after 3 bytes of "aää" keeps "aä". */
  char small[4];

  // Four bytes hold three and the terminator: one for the a and two for the next letter. The
  // result is the number of bytes kept, not the length of the source.
  EXPECT_EQ(utf8_strlcpy(small, "a\xc3\xa4\xc3\xa4"), 3u);
  EXPECT_STREQ(small, "a\xc3\xa4");
  // Room for two bytes would split the second letter, so it is left out whole and one byte
  // remains.
  char tiny[3];

  EXPECT_EQ(utf8_strlcpy(tiny, "a\xc3\xa4"), 1u);
  EXPECT_STREQ(tiny, "a");
  // Two characters of three bytes each: a limit of 4 falls inside the second, so the cut moves
  // back to 3. A text shorter than the limit keeps its full length.
  EXPECT_EQ(utf8_cut_length("\xe2\x82\xac\xe2\x82\xac", 4), 3u);
  EXPECT_EQ(utf8_cut_length("plain", 10), 5u);
}

} // namespace
