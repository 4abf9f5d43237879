/* Scripted packet sequences, delivered through the client's real input
 * path, drive the handlers; the recording GUI shows what reached the
 * display. */
#include <algorithm>
#include <string>
#include <vector>

#include "city.h"
#include "client_fixture.h"
#include "climisc.h"
#include "game.h"
#include "government.h"
#include "log.h"
#include "map.h"
#include "mapctrl_common.h"
#include "options.h"
#include "packhand.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

using Handlers = ClientTest;

TEST_F(Handlers, LoginReplyEstablishesTheConnection)
{
  login();
  EXPECT_TRUE(aconnection.established);
  // A successful login closes the connection dialog once, as the client needs nothing more from
  // it.
  EXPECT_EQ(recgui::count("close_connection_dialog"), 1);
  /* Same capabilities: no capability lines. */
  EXPECT_TRUE(recgui::output().empty());
}

TEST_F(Handlers, RejectedLoginWithOtherCapabilitiesSaysBoth)
{
  struct packet_login_reply reply = {};

  // The reply carries both a refusal and a foreign capability string, so the client has two things
  // to report: the reason first, then the two strings to compare.
  reply.you_can_login = false;
  sz_strlcpy(reply.message, "that name is taken");
  sz_strlcpy(reply.capability, "+Quorvan.Devel.other");
  send_packet_login_reply(server->conn(), &reply);
  server->deliver();

  EXPECT_FALSE(aconnection.established);
  ASSERT_EQ(recgui::output().size(), 3u);
  EXPECT_EQ(recgui::output()[0],
            "You were rejected from the game: that name is taken");
  // rfind with position 0 tests the start of the line. The client's own capability string may
  // change, so it is left out of the check.
  EXPECT_EQ(recgui::output()[1].rfind("Client capability string: ", 0), 0u);
  EXPECT_EQ(recgui::output()[2],
            "Server capability string: +Quorvan.Devel.other");
  EXPECT_GE(recgui::count("gui_server_connect"), 1);
}

TEST_F(Handlers, RulesetPacketsFillTheTablesAsTheServerLoadedThem)
{
  load_default_rules();
  const std::string server_rules = dump_rules();

  // The tables are globals used by the server's loader and by the client. Emptying them makes sure
  // the second dump shows what came in through packets and not what the direct load left there.
  ruleset_data_free();
  login();
  send_rules();
  EXPECT_EQ(dump_rules(), server_rules);
  /* Each entry got its sprites. */
  for (int i = 0; i < game.num_unit_types; i++) {
    // A packet can fill an entry correctly and still leave it impossible to draw, so the sprite
    // pointers are checked apart from the dump.
    EXPECT_NE(unit_types[i].sprite, nullptr) << i;
  }
  for (int i = 0; i < game.nation_count; i++) {
    EXPECT_NE(nations[i].flag_sprite, nullptr) << i;
  }
  EXPECT_GT(city_styles[0].tiles_num, 0);
}

TEST_F(Handlers, GameStartsWithPlayersMapTilesAndUnits)
{
  start_game();
  ASSERT_EQ(get_client_state(), CLIENT_GAME_RUNNING_STATE);
  EXPECT_EQ(game.nplayers, 2);
  EXPECT_EQ(game.player_ptr, &game.players[0]);
  EXPECT_STREQ(game.players[1].name, "Player1");
  EXPECT_EQ(map.xsize, 40);
  // The overview is sized once, from the map size of 40 by 25 that the server sent.
  EXPECT_EQ(recgui::count("set_overview_dimensions(40, 25)"), 1);
  EXPECT_GE(recgui::count("free_intro_radar_sprites"), 1);
  EXPECT_GE(recgui::count("real_append_output_window(Game started.)"), 1);

  land_around(10, 10, 2);
  struct packet_unit_info u = unit(101, 0, 10, 10, 0);

  send_packet_unit_info(server->conn(), &u);
  server->deliver();

  EXPECT_EQ(map_get_terrain(10, 10), T_GRASSLAND);
  EXPECT_EQ(map_get_known(10, 10, game.player_ptr), TILE_KNOWN);
  struct unit *punit = find_unit_by_id(101);

  ASSERT_NE(punit, nullptr);
  EXPECT_EQ(unit_list_size(&map_get_tile(10, 10)->units), 1);
  EXPECT_EQ(unit_list_size(&game.player_ptr->units), 1);

  /* A move. */
  u.x = 11;
  // The same packet is sent again with the changed fields. The client must update the unit it has,
  // so the old pointer punit shows the new place and moves.
  u.movesleft = 0;
  send_packet_unit_info(server->conn(), &u);
  server->deliver();
  EXPECT_EQ(punit->x, 11);
  EXPECT_EQ(punit->moves_left, 0);
  // The unit has to leave the list of the old tile as well as join that of the new one, or it
  // would be drawn in both places.
  EXPECT_EQ(unit_list_size(&map_get_tile(10, 10)->units), 0);
  EXPECT_EQ(unit_list_size(&map_get_tile(11, 10)->units), 1);

  /* A city, then the unit's home. */
  struct packet_city_info c = city(200, 0, 10, 10);

  // The city goes first, so it exists when the next unit packet names it as home and the unit can
  // be entered among those it supports.
  send_packet_city_info(server->conn(), &c);
  u.homecity = 200;
  send_packet_unit_info(server->conn(), &u);
  server->deliver();

  struct city *pcity = find_city_by_id(200);

  ASSERT_NE(pcity, nullptr);
  EXPECT_EQ(map_get_city(10, 10), pcity);
  EXPECT_STREQ(pcity->name, "Ostrevanka Thulmere");
  EXPECT_TRUE(city_got_building(pcity, B_PALACE));
  // A city works its own centre tile from the start, so the tile points back at the city.
  EXPECT_EQ(map_get_tile(10, 10)->worked, pcity);
  EXPECT_EQ(unit_list_size(&pcity->units_supported), 1);
  /* Ours and new: its dialog opens (popup_new_cities). */
  EXPECT_EQ(recgui::count("popup_city_dialog(city 200"), 1);

  struct packet_generic_integer rm = {};

  rm.value = 101;
  send_packet_generic_integer(server->conn(), PACKET_REMOVE_UNIT, &rm);
  rm.value = 200;
  send_packet_generic_integer(server->conn(), PACKET_REMOVE_CITY, &rm);
  server->deliver();
  EXPECT_EQ(find_unit_by_id(101), nullptr);
  EXPECT_EQ(find_city_by_id(200), nullptr);
  EXPECT_EQ(map_get_city(10, 10), nullptr);
  // The tile's worked pointer must be cleared with the city, or it would point at a city that is
  // gone.
  EXPECT_EQ(map_get_tile(10, 10)->worked, nullptr);
}

TEST_F(Handlers, FoggedTileLosesTheUnitsShownOnIt)
{
  start_game();
  land_around(5, 5, 1);
  struct packet_unit_info foreign = unit(300, 1, 5, 5, 0);

  send_packet_unit_info(server->conn(), &foreign);
  server->deliver();
  ASSERT_NE(find_unit_by_id(300), nullptr);

  // The terrain is the same and only the known state drops to fogged. The client can no longer see
  // who stands there, so the foreign unit leaves the id lookup and its owner's list.
  tile(5, 5, T_GRASSLAND, TILE_KNOWN_FOGGED);
  server->deliver();
  EXPECT_EQ(find_unit_by_id(300), nullptr);
  EXPECT_EQ(unit_list_size(&game.players[1].units), 0);
}

TEST_F(Handlers, ShortCityInventsItsCitizensFromTheFlags)
{
  start_game();
  land_around(20, 12, 2);

  struct packet_short_city sc = {};

  sc.id = 400;
  sc.owner = 1;
  sc.x = 20;
  sc.y = 12;
  sz_strlcpy(sc.name, "Brellisk");
  // A short record gives a size and a few flags but no citizens. With the unhappy flag all six are
  // made unhappy in the final column, index 4, and the other moods get none, so the sum still
  // equals the size.
  sc.size = 6;
  sc.unhappy = true;
  sc.walls = true;
  send_packet_short_city(server->conn(), &sc);
  server->deliver();

  struct city *pcity = find_city_by_id(400);

  ASSERT_NE(pcity, nullptr);
  EXPECT_EQ(pcity->ppl_unhappy[4], 6);
  EXPECT_EQ(pcity->ppl_happy[4], 0);
  EXPECT_EQ(pcity->ppl_content[4], 0);
  EXPECT_EQ(pcity->ppl_angry[4], 0);
  EXPECT_TRUE(pcity->client.unhappy);
  // The walls flag is turned into the building B_CITY. The capital flag was left unset, so there
  // is no palace.
  EXPECT_TRUE(city_got_building(pcity, B_CITY));
  EXPECT_FALSE(city_got_building(pcity, B_PALACE));
}

TEST_F(Handlers, CityThatChangesOwnerIsMadeAgainWithItsUnits)
{
  start_game();
  land_around(15, 15, 2);
  struct packet_city_info c = city(500, 1, 15, 15);

  send_packet_city_info(server->conn(), &c);
  struct packet_unit_info u = unit(501, 0, 15, 15, 0);

  // Unit 501 is ours while its home still belongs to player 1. The client does not count it as
  // supported there until the owners agree.
  u.homecity = 500;
  send_packet_unit_info(server->conn(), &u);
  server->deliver();
  ASSERT_NE(find_city_by_id(500), nullptr);
  /* Supported by a foreign city: not among its units. */
  EXPECT_EQ(unit_list_size(&find_city_by_id(500)->units_supported), 0);

  c.owner = 0;
  send_packet_city_info(server->conn(), &c);
  server->deliver();
  // The city is looked up again because a change of owner removes it and creates it anew; a
  // pointer taken earlier would no longer be valid.
  struct city *pcity = find_city_by_id(500);

  ASSERT_NE(pcity, nullptr);
  EXPECT_EQ(pcity->owner, 0);
  EXPECT_EQ(city_list_size(&game.players[1].cities), 0);
  EXPECT_EQ(city_list_size(&game.players[0].cities), 1);
  // Our unit already named city 500 as its home. Now that the city is ours too, rebuilding it has
  // to pick the unit up without another unit packet.
  EXPECT_EQ(unit_list_size(&pcity->units_supported), 1);
}

TEST_F(Handlers, InvestigationsShowOnlyTheLatestUnits)
{
  start_game();
  land_around(25, 5, 1);
  struct packet_city_info c = city(600, 1, 25, 5);

  send_packet_city_info(server->conn(), &c);
  server->deliver();

  // Units seen by one investigation share a serial number. A new number tells the client to empty
  // the list before it adds the first unit of that batch.
  auto investigate = [&](int serial, int count) {
    for (int i = 0; i < count; i++) {
      struct packet_short_unit su = {};

      su.id = 700 + i;
      su.owner = 1;
      su.x = 25;
      su.y = 5;
      su.hp = 10;
      su.activity = ACTIVITY_IDLE;
      // This use marks the record as part of a city report, so it goes to the list of city 600 and
      // not to the map or the id lookup.
      su.packet_use = UNIT_INFO_CITY_PRESENT;
      su.info_city_id = 600;
      su.serial_num = serial;
      send_packet_short_unit(server->conn(), &su);
    }
    server->deliver();
  };

  investigate(7, 3);
  EXPECT_EQ(unit_list_size(&find_city_by_id(600)->info_units_present), 3);
  // Serial 8 replaces the three units of serial 7, which gives 2. Adding to the old list would
  // give 5.
  investigate(8, 2);
  EXPECT_EQ(unit_list_size(&find_city_by_id(600)->info_units_present), 2);
  /* Not part of the world. */
  EXPECT_EQ(find_unit_by_id(700), nullptr);
}

TEST_F(Handlers, ChatIsRoutedByEvent)
{
  login();
  // The event's setting decides where its text goes. Here it asks for the output window, the
  // messages list and a popup, and the first and last are checked.
  messages_where[E_MESSAGE_WALL] = MW_OUTPUT | MW_MESSAGES | MW_POPUP;

  struct packet_generic_message m = {};

  sz_strlcpy(m.message, "Server: the operator speaks");
  m.x = 3;
  m.y = 4;
  m.event = E_MESSAGE_WALL;
  send_packet_generic_message(server->conn(), PACKET_CHAT_MSG, &m);
  server->deliver();
  EXPECT_EQ(recgui::count("real_append_output_window(Server: the operator"),
            1);
  EXPECT_EQ(recgui::count("popup_notify_goto_dialog(Popup Request, Server: "
                          "the operator speaks, 3, 4)"),
            1);

  /* No event: chat output only; an unknown one too. */
  recgui::clear_calls();
  m.event = -1;
  // The handler is called directly with -1 and then with E_LAST. Neither names an event with a
  // setting, so neither may be used to look one up; each gives one output line and no popup.
  handle_chat_msg(&m);
  m.event = E_LAST;
  handle_chat_msg(&m);
  EXPECT_EQ(recgui::count("real_append_output_window"), 2);
  EXPECT_EQ(recgui::count("popup_notify_goto_dialog"), 0);
}

TEST_F(Handlers, PageMessageIsSplitInThree)
{
  login();
  struct packet_generic_message m = {};

  // The first line becomes the title and the second the headline. All that follows stays one text
  // with its own line break.
  sz_strlcpy(m.message, "Demographics\nOf Valdrania\nLine one\nLine two");
  m.x = m.y = -1;
  m.event = E_REPORT;
  send_packet_generic_message(server->conn(), PACKET_PAGE_MSG, &m);
  server->deliver();
  EXPECT_EQ(recgui::count("popup_notify_dialog(Demographics, Of Valdrania, "
                          "Line one\nLine two)"),
            1);
}

TEST_F(Handlers, PingIsAnsweredBeforeLogin)
{
  // No login() comes first: the server may ping while the client is still waiting for its login
  // reply, and silence would look like a dead connection.
  send_packet_generic_empty(server->conn(), PACKET_CONN_PING);
  server->deliver();

  auto got = server->received();

  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, PACKET_CONN_PONG);
}

TEST_F(Handlers, ConnectionsAreTrackedAndOursCopied)
{
  login();
  struct packet_game_info gi = {};

  gi.nplayers = 1;
  gi.player_idx = 0;
  // The game info goes out first so that player 0 exists when the connection info refers to it.
  send_packet_game_info(server->conn(), &gi);

  struct packet_conn_info ci = {};

  // A record with our own id is also copied into aconnection, which is how the client learns its
  // player and access level.
  ci.id = aconnection.id;
  ci.used = true;
  ci.established = true;
  ci.player_num = 0;
  ci.access_level = ALLOW_CTRL;
  sz_strlcpy(ci.username, "Quillamire");
  sz_strlcpy(ci.addr, "127.0.0.1");
  send_packet_conn_info(server->conn(), &ci);
  ci.id = aconnection.id + 1;
  // 255 stands for no player, so this connection joins the general list but not that of player 0,
  // which keeps one entry.
  ci.player_num = 255;
  sz_strlcpy(ci.username, "Observer");
  send_packet_conn_info(server->conn(), &ci);
  server->deliver();

  EXPECT_EQ(conn_list_size(&game.all_connections), 2);
  EXPECT_EQ(aconnection.player, &game.players[0]);
  EXPECT_EQ(aconnection.access_level, ALLOW_CTRL);
  EXPECT_EQ(conn_list_size(&game.players[0].connections), 1);

  // ci still holds the second id, so this removes the observer and leaves our own connection.
  ci.used = false;
  send_packet_conn_info(server->conn(), &ci);
  server->deliver();
  EXPECT_EQ(conn_list_size(&game.all_connections), 1);
}

TEST_F(Handlers, SpaceshipPlacesLifeSupportNext)
{
  start_game();
  struct packet_spaceship_info s = {};

  s.player_num = 0;
  s.sship_state = SSHIP_STARTED;
  // Of six modules five are placed: two habitation, one life support and two solar panels. Life
  // support is behind, so the sixth goes there as number 2.
  s.modules = 6;
  s.habitation = 2;
  s.life_support = 1;
  s.solar_panels = 2;
  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    s.structure[i] = '0';
  }
  send_packet_spaceship_info(server->conn(), &s);
  server->deliver();

  auto got = server->received();

  // One action is sent per info packet and the dialog is not refreshed, since the server's answer
  // will bring a new state anyway.
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].type, PACKET_SPACESHIP_ACTION);
  EXPECT_EQ(got[0].as<packet_spaceship_action>().action,
            SSHIP_ACT_PLACE_LIFE_SUPPORT);
  EXPECT_EQ(got[0].as<packet_spaceship_action>().num, 2);
  EXPECT_EQ(recgui::count("refresh_spaceship_dialog"), 0);
}

TEST_F(Handlers, SpaceshipStructuralsFollowTheirSupports)
{
  start_game();
  struct packet_spaceship_info s = {};

  s.player_num = 0;
  s.sship_state = SSHIP_STARTED;
  // Two structurals exist and one is placed, while the two components are already used as one fuel
  // and one propulsion part. A structural is what remains to be put in place.
  s.structurals = 2;
  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    s.structure[i] = '0';
  }
  // The placed state is kept as characters, so part 0 is marked with '1' and the rest with '0'.
  s.structure[0] = '1';
  s.components = 2;
  s.fuel = 1;
  s.propulsion = 1;
  send_packet_spaceship_info(server->conn(), &s);
  server->deliver();

  auto got = server->received();

  ASSERT_EQ(got.size(), 1u);
  const auto &action = got[0].as<packet_spaceship_action>();

  EXPECT_EQ(action.action, SSHIP_ACT_PLACE_STRUCTURAL);
  /* The support of fuel part 0, or down its chain of supports the first
   * one that stands on a placed structural (only 0 is placed). */
  int expected = components_info[0].required;
  // The walk starts at the structural that fuel part 0 needs and goes down while the support is
  // not structural 0. It ends at a part that rests on 0, the one place where building can go on.
  while (structurals_info[expected].required > 0) {
    expected = structurals_info[expected].required;
  }
  EXPECT_EQ(action.num, expected);
  EXPECT_EQ(structurals_info[action.num].required, 0);
}

TEST_F(Handlers, NationSelectionMovesThroughTheStates)
{
  login();
  send_rules();

  struct packet_nations_used used = {};

  // The first list of taken nations is what moves the client into the selection state and opens
  // the dialog.
  used.num_nations_used = 1;
  used.nations_used[0] = 3;
  send_packet_nations_used(server->conn(), &used);
  server->deliver();
  EXPECT_EQ(get_client_state(), CLIENT_SELECT_RACE_STATE);
  EXPECT_EQ(recgui::count("popup_races_dialog"), 1);
  EXPECT_EQ(recgui::count("races_toggles_set_sensitive(1)"), 1);

  send_packet_generic_empty(server->conn(), PACKET_SELECT_NATION_OK);
  server->deliver();
  // Once the server accepts the choice, the client waits for the game to start and the dialog must
  // be gone.
  EXPECT_EQ(get_client_state(), CLIENT_WAITING_FOR_GAME_START_STATE);
  EXPECT_GE(recgui::count("popdown_races_dialog"), 1);
}

TEST_F(Handlers, TurnsEndWithTheButtonAndStartAgain)
{
  start_game();
  ASSERT_TRUE(get_turn_done_button_state());
  // The turn is read before the change, so the expected value is the next number whatever turn the
  // game starts with.
  const int turn = game.turn;

  user_ended_turn();
  auto got = server->received();

  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, PACKET_TURN_DONE);
  // Pressing the button turns it off at once, without waiting for an answer. That is what keeps a
  // second press from sending the packet again.
  EXPECT_FALSE(get_turn_done_button_state());
  /* A second press sends nothing. */
  user_ended_turn();
  EXPECT_TRUE(server->received().empty());

  // The packets follow the order of a turn change, between a freeze and a thaw hint, and arrive in
  // one delivery. The button must be usable again at the end.
  send_packet_generic_empty(server->conn(), PACKET_FREEZE_HINT);
  send_packet_generic_empty(server->conn(), PACKET_BEFORE_NEW_YEAR);
  struct packet_new_year ny = {};

  ny.year = -3950;
  ny.turn = turn + 1;
  send_packet_new_year(server->conn(), &ny);
  send_packet_generic_empty(server->conn(), PACKET_START_TURN);
  send_packet_generic_empty(server->conn(), PACKET_THAW_HINT);
  server->deliver();
  EXPECT_EQ(game.turn, turn + 1);
  EXPECT_EQ(game.year, -3950);
  EXPECT_TRUE(get_turn_done_button_state());
}

} // namespace

namespace {

TEST_F(Handlers, RemovedPlayerTakesItsUnitsAndTheOthersMoveDown)
{
  start_game();
  struct packet_game_info gi = {};

  // Player 2 is needed so that someone stands after the removed player 1 and has to move down.
  gi.nplayers = 3;
  gi.player_idx = 0;
  send_packet_game_info(server->conn(), &gi);
  for (int x = 1; x <= 3; x++) {
    struct packet_tile_info t = {};

    t.x = x;
    t.y = 1;
    t.type = T_GRASSLAND;
    t.known = TILE_KNOWN;
    // Tiles x = 1, 2 and 3 belong to players 0, 1 and 2, and units 800 to 802 stand on them in the
    // same order.
    t.owner = x - 1;
    send_packet_tile_info(server->conn(), &t);
  }
  for (int p = 0; p < 3; p++) {
    struct packet_unit_info u = unit(800 + p, p, p + 1, 1, 0);

    send_packet_unit_info(server->conn(), &u);
  }
  struct packet_generic_integer rm = {};

  rm.value = 1;
  send_packet_generic_integer(server->conn(), PACKET_REMOVE_PLAYER, &rm);
  server->deliver();

  EXPECT_EQ(game.nplayers, 2);
  EXPECT_EQ(find_unit_by_id(801), nullptr);
  struct unit *moved = find_unit_by_id(802);

  ASSERT_NE(moved, nullptr);
  // Player 2 becomes player 1, so both the number stored in the unit and the owner pointer of tile
  // 3 must be moved. Tile 2 belonged to the removed player and ends without an owner.
  EXPECT_EQ(moved->owner, 1);
  EXPECT_EQ(unit_owner(moved), &game.players[1]);
  EXPECT_EQ(map_get_tile(2, 1)->owner, nullptr);
  EXPECT_EQ(map_get_tile(3, 1)->owner, &game.players[1]);
  EXPECT_EQ(map_get_tile(1, 1)->owner, &game.players[0]);
}

} // namespace

namespace {

TEST(StatusIcons, StepsStayInsideTheIconTables)
{
  // Each row is count, level and expected step. With a count of 0 or less the level decides and is
  // held to 3, so level 9 gives 3. A positive count gives 4 to 7: 1 gives 4, 6 gives 5, and 16 and
  // above give 7.
  struct {
    int count, level, step;
  } const cases[] = {
      {0, 0, 0}, {0, 3, 3},  {-5, 2, 2}, {0, 4, 3},   {1, 0, 4},
      {6, 0, 5}, {16, 0, 7}, {21, 0, 7}, {500, 0, 7}, {-100, 9, 3},
  };

  for (const auto &c : cases) {
    // Warming and cooling get the same values, so one row tests both functions.
    game.globalwarming = c.count;
    game.heating = c.level;
    game.nuclearwinter = c.count;
    game.cooling = c.level;
    EXPECT_EQ(client_warming_sprite(), c.step) << c.count << " " << c.level;
    EXPECT_EQ(client_cooling_sprite(), c.step) << c.count << " " << c.level;
  }
  // The counters are in the global game, and later tests expect them at zero.
  game.globalwarming = game.heating = game.nuclearwinter = game.cooling = 0;
}

} // namespace

namespace {

// The log callback below captures nothing, so it reaches the test's local list through this
// pointer. Null means that no test is listening.
std::vector<std::string> *logged = nullptr;

TEST_F(Handlers, TypesTheClientDoesNotHandleAreLoggedAndDropped)
{
  std::vector<std::string> lines;

  const int saved_level = log_get_level();

  logged = &lines;
  log_set_level(LOG_NORMAL);
  log_set_callback([](int level, const char *message) {
    if (level == LOG_ERROR && logged) {
      logged->push_back(message);
    }
  });
  login();

  struct packet_move_unit move = {3, 4, 101};

  send_packet_move_unit(server->conn(), &move);
  send_packet_generic_empty(server->conn(), PACKET_CONN_PONG);
  struct packet_generic_message done = {};

  done.x = done.y = -1;
  // The client itself sends these three types, so it has no handler for them when they come from
  // the server.
  send_packet_generic_message(server->conn(), PACKET_TURN_DONE, &done);
  server->deliver();
  // The callback and the pointer are cleared before the local list goes away, so no later error
  // can be written into it.
  log_set_callback(nullptr);
  log_set_level(saved_level);
  logged = nullptr;

  // An unknown type costs one log line and no more: the connection stays in use and the packets
  // after it are still read.
  EXPECT_TRUE(aconnection.used);
  for (int type : {PACKET_MOVE_UNIT, PACKET_CONN_PONG, PACKET_TURN_DONE}) {
    const std::string text = "Received unknown packet (type "
                             + std::to_string(type) + ") from server!";

    EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end())
        << text;
  }
}

} // namespace
