/* Unit focus, order requests, map clicks, key commands and the client
 * goto, through the real handlers and the fake server end. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "city.h"
#include "client_fixture.h"
#include "control.h"
#include "game.h"
#include "goto.h"
#include "map.h"
#include "mapctrl_common.h"
#include "player.h"
#include "recording_gui.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Hover mode, unit focus and the drawn goto line live in client globals, so a test that left them
// set would change the next one. The fixture gives each test a running game with known land round
// (10, 10) and puts that state back afterwards.
class ControlTest : public ClientTest {
protected:
  void SetUp() override
  {
    ClientTest::SetUp();
    start_game();
    land_around(10, 10, 3);
    // The tiles reach the client's map when the queued packets are delivered. A test that sends
    // more tiles or cities has to deliver again before it relies on them.
    server->deliver();
  }
  void TearDown() override
  {
    // Leaving hover mode also ends goto mode and clears its line, so this is done while the game
    // still exists, before the base class takes it down.
    set_hover_state(nullptr, HOVER_NONE);
    control_reset();
    ClientTest::TearDown();
  }

  /* The packets of the type the client sent since the last call. */
  std::vector<FakeServer::Received> sent(enum packet_type type)
  {
    std::vector<FakeServer::Received> out;

    // received() hands over what has arrived and empties the queue, so packets of other types in
    // the same batch are lost here. Ask for one type per batch, and drain the queue before the
    // action under test.
    for (auto &r : server->received()) {
      if (r.type == type) {
        out.push_back(r);
      }
    }
    return out;
  }

  static bool output_has(const std::string &text)
  {
    // The search covers the lines kept so far, not just the newest. A check that some text is
    // absent must therefore come before the step that prints it.
    const auto &out = recgui::output();

    return std::any_of(out.begin(), out.end(), [&](const std::string &line) {
      return line.find(text) != std::string::npos;
    });
  }
};

} // namespace

TEST_F(ControlTest, EquallyNearUnitsGiveTheFocusToTheEarlierInTheList)
{
  struct unit *a = add_unit(10, 10, 10, "Warband");
  (void)add_unit(11, 12, 10, "Warband");
  (void)add_unit(12, 8, 10, "Warband");

  ASSERT_NE(a, nullptr);
  set_unit_focus(a);

  // Units 11 and 12 both stand two tiles from unit 10, so distance cannot decide. The expected
  // winner is read from the player's own list rather than fixed, which keeps the test valid
  // whichever end new units join.
  int first = 0;

  unit_list_iterate(game.player_ptr->units, punit) {
    if (first == 0 && (punit->id == 11 || punit->id == 12)) {
      first = punit->id;
    }
  } unit_list_iterate_end;
  ASSERT_NE(first, 0);

  request_unit_move_done();
  ASSERT_NE(get_unit_in_focus(), nullptr);
  EXPECT_EQ(get_unit_in_focus()->id, first);
  EXPECT_EQ(a->focus_status, FOCUS_DONE);

  /* Waiting units come back when nothing else can move. */
  request_unit_wait(get_unit_in_focus());
  const int second = get_unit_in_focus()->id;

  EXPECT_NE(second, first);
  // Unit 10 is done and 11 and 12 now both wait, so no unit is available. The client has to turn
  // the waiting ones back to FOCUS_AVAIL and choose among them instead of leaving the focus empty.
  request_unit_wait(get_unit_in_focus());
  ASSERT_NE(get_unit_in_focus(), nullptr);
  EXPECT_EQ(get_unit_in_focus()->focus_status, FOCUS_AVAIL);
}

TEST_F(ControlTest, GivingTheFocusToASentriedUnitWakesIt)
{
  struct packet_unit_info u =
      unit(20, 0, 10, 10, find_unit_type_by_name("Warband"));

  // The activity is set before the unit is created, so the client first knows it as sentried and
  // the change to idle can come from nothing but the focus.
  u.activity = ACTIVITY_SENTRY;
  struct unit *punit = add_unit(u);
  (void)server->received();

  set_unit_focus(punit);
  // Waking is a request to the server: one unit info packet that carries the new activity.
  const auto infos = sent(PACKET_UNIT_INFO);

  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].as<packet_unit_info>().id, 20);
  EXPECT_EQ(infos[0].as<packet_unit_info>().activity, ACTIVITY_IDLE);
}

TEST_F(ControlTest, MoveRequestsWithAndWithoutMovesLeft)
{
  struct unit *punit = add_unit(30, 10, 10, "Warband", 0);

  ASSERT_NE(punit, nullptr);
  (void)server->received();

  // With no moves left the step becomes a goto to the neighbouring tile: southeast of (10, 10) is
  // (11, 11).
  request_move_unit_direction(punit, DIR8_SOUTHEAST);
  auto gotos = sent(PACKET_UNIT_GOTO_TILE);
  ASSERT_EQ(gotos.size(), 1u);
  const auto &req = gotos[0].as<packet_unit_request>();
  EXPECT_EQ(req.unit_id, 30);
  /* -1 travels as the wire's unsigned 16-bit form. */
  EXPECT_EQ(req.city_id, 65535);
  EXPECT_EQ(req.x, 11);
  EXPECT_EQ(req.y, 11);
  EXPECT_STREQ(req.name, "");

  // Changing the client's copy directly is enough, since the choice between goto and plain move
  // looks at moves_left. The earlier request did not shift the unit, so north is still counted
  // from (10, 10) and gives (10, 9).
  punit->moves_left = 3;
  request_move_unit_direction(punit, DIR8_NORTH);
  auto moves = sent(PACKET_MOVE_UNIT);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].as<packet_move_unit>().unid, 30);
  EXPECT_EQ(moves[0].as<packet_move_unit>().x, 10);
  EXPECT_EQ(moves[0].as<packet_move_unit>().y, 9);

  /* Off the top of the map (it wraps only east-west): nothing. */
  struct unit *edge = add_unit(31, 5, 0, "Warband");
  (void)server->received();
  // From (5, 0) north would be y = -1. The whole queue is checked, so neither a move nor a goto
  // may go out.
  request_move_unit_direction(edge, DIR8_NORTH);
  EXPECT_TRUE(server->received().empty());
}

TEST_F(ControlTest, RoadKeyOnARoadTileStartsTheRailroad)
{
  struct packet_player_info pi = player(0);

  // With each advance known, no missing technology can hold the railroad back. The table holds
  // characters, so the mark is '1' and not the number 1.
  for (int t = 0; t < game.num_tech_types; t++) {
    pi.inventions[t] = '1';
  }
  send_packet_player_info(server->conn(), &pi);

  tile(10, 10, T_GRASSLAND, TILE_KNOWN, S_ROAD);
  server->deliver();

  struct unit *punit = add_unit(40, 10, 10, "Laborers");

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);
  (void)server->received();

  key_unit_road();
  const auto infos = sent(PACKET_UNIT_INFO);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].as<packet_unit_info>().activity, ACTIVITY_RAILROAD);
}

TEST_F(ControlTest, GotoAndPatrolRoutesAndTheUnreachableTile)
{
  struct unit *punit = add_unit(50, 10, 10, "Warband");

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);
  (void)server->received();

  /* Unknown land cannot be planned through. */
  request_unit_goto();
  EXPECT_EQ(hover_state, HOVER_GOTO);
  EXPECT_TRUE(goto_is_active());
  // (25, 20) lies outside the land the fixture made known. The failed click still ends goto mode,
  // so the player is not left with a line that leads nowhere.
  do_map_click(25, 20);
  EXPECT_TRUE(output_has("Game: Didn't find a route to the destination!"));
  EXPECT_EQ(hover_state, HOVER_NONE);
  EXPECT_FALSE(goto_is_active());
  EXPECT_TRUE(sent(PACKET_GOTO_ROUTE).empty());

  /* A reachable tile: the route without the unit's own tile. */
  request_unit_goto();
  draw_line(12, 12);
  EXPECT_EQ(get_drawn(10, 10, DIR8_SOUTHEAST), 1);
  /* One counter per edge, seen from either end. */
  EXPECT_EQ(get_drawn(11, 11, DIR8_NORTHWEST), 1);
  do_map_click(12, 12);
  auto routes = sent(PACKET_GOTO_ROUTE);
  ASSERT_EQ(routes.size(), 1u);
  const auto &route = routes[0].as<packet_goto_route>();
  EXPECT_EQ(route.unit_id, 50);
  // The path is (10, 10), (11, 11), (12, 12). The unit's own tile is left out, which leaves two
  // positions.
  ASSERT_EQ(route.length, 2);
  EXPECT_EQ(route.pos[0].x, 11);
  EXPECT_EQ(route.pos[0].y, 11);
  EXPECT_EQ(route.pos[1].x, 12);
  EXPECT_EQ(route.pos[1].y, 12);
  /* The line is gone with the goto mode. */
  EXPECT_EQ(get_drawn(10, 10, DIR8_SOUTHEAST), 0);

  /* Patrol: out and back, 2n - 2 positions ending on the start. */
  request_unit_patrol();
  do_map_click(12, 12);
  auto patrols = sent(PACKET_PATROL_ROUTE);
  ASSERT_EQ(patrols.size(), 1u);
  const auto &patrol = patrols[0].as<packet_goto_route>();
  // The way out has n = 3 positions with the start, so 2 * 3 - 2 = 4 are sent: (11, 11), (12, 12),
  // (11, 11), (10, 10). The turning point appears once.
  ASSERT_EQ(patrol.length, 4);
  EXPECT_EQ(patrol.pos[1].x, 12);
  EXPECT_EQ(patrol.pos[2].x, 11);
  EXPECT_EQ(patrol.pos[3].x, 10);
  EXPECT_EQ(patrol.pos[3].y, 10);
}

TEST_F(ControlTest, WaypointsAreTakenBackOneByOneThenTheModeEnds)
{
  struct unit *punit = add_unit(55, 10, 10, "Warband");

  set_unit_focus(punit);
  request_unit_goto();
  /* An empty line adds no waypoint. */
  request_unit_goto();
  draw_line(11, 10);
  // While goto mode is on, a further request fixes the end of the line as a waypoint. This makes
  // (11, 10) the first and the next request makes (12, 10) the second.
  request_unit_goto();
  draw_line(12, 10);
  request_unit_goto();
  draw_line(12, 12);
  EXPECT_EQ(get_drawn(10, 10, DIR8_EAST), 1);
  EXPECT_EQ(get_drawn(11, 10, DIR8_EAST), 1);

  // Two waypoints need two cancels, and the third ends the mode. Had the empty line counted as a
  // waypoint, the mode would still be on after the third.
  key_cancel_action();
  EXPECT_EQ(hover_state, HOVER_GOTO);
  int x, y;
  // Taking back a waypoint redraws the last leg from the one before it; the end under the mouse
  // stays at (12, 12).
  get_line_dest(&x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 12);
  key_cancel_action();
  EXPECT_EQ(hover_state, HOVER_GOTO);
  key_cancel_action();
  EXPECT_EQ(hover_state, HOVER_NONE);
  whole_map_iterate(mx, my) {
    for (int dir = 0; dir < 8; dir++) {
      ASSERT_EQ(get_drawn(mx, my, dir), 0) << mx << "," << my;
    }
  } whole_map_iterate_end;
}

TEST_F(ControlTest, NukeOnAnotherTileIsRefusedWithAMessage)
{
  struct unit *punit = add_unit(60, 10, 10, "Atom Rocket", 30);

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);
  (void)server->received();

  key_unit_nuke();
  EXPECT_EQ(hover_state, HOVER_NUKE);
  do_map_click(11, 11);
  EXPECT_TRUE(output_has("Move the unit to the target first"));
  EXPECT_TRUE(sent(PACKET_UNIT_NUKE).empty());
  EXPECT_EQ(hover_state, HOVER_NONE);

  // The refused click ended nuke mode, so the key is needed again before the click on the unit's
  // own tile counts.
  key_unit_nuke();
  do_map_click(10, 10);
  const auto nukes = sent(PACKET_UNIT_NUKE);
  ASSERT_EQ(nukes.size(), 1u);
  EXPECT_EQ(nukes[0].as<packet_unit_request>().unit_id, 60);
  /* No position: -1 in the wire's unsigned byte. */
  EXPECT_EQ(nukes[0].as<packet_unit_request>().x, 255);
}

TEST_F(ControlTest, ClicksOnCitiesAndLoneUnits)
{
  struct packet_city_info c = city(70, 0, 9, 9);

  send_packet_city_info(server->conn(), &c);
  server->deliver();
  (void)add_unit(71, 9, 9, "Warband");
  // A new city of ours opens its dialog by itself, so the earlier calls are cleared and the count
  // of 1 belongs to the click. The city wins over unit 71 on the same tile.
  recgui::clear_calls();
  do_map_click(9, 9);
  EXPECT_EQ(recgui::count("popup_city_dialog"), 1);

  /* A lone foreign unit outside a city: nothing. */
  (void)add_unit(72, 12, 12, "Warband", 3, 1);
  recgui::clear_calls();
  do_map_click(12, 12);
  EXPECT_EQ(recgui::count("popup_unit_select_dialog"), 0);
  EXPECT_EQ(recgui::count("popup_city_dialog"), 0);

  /* A lone own unit takes the focus. */
  (void)add_unit(73, 11, 8, "Warband");
  do_map_click(11, 8);
  ASSERT_NE(get_unit_in_focus(), nullptr);
  EXPECT_EQ(get_unit_in_focus()->id, 73);
}

TEST_F(ControlTest, TileTextCountsOnlyOwnStacksAndNeedsAFocusForChances)
{
  (void)add_unit(80, 11, 11, "Warband");
  std::string text = popup_info_text(11, 11);

  EXPECT_NE(text.find("Location: (11, 11)"), std::string::npos);
  EXPECT_NE(text.find("Unit: Warband("), std::string::npos);
  EXPECT_EQ(text.find("more)"), std::string::npos);

  (void)add_unit(81, 11, 11, "Warband");
  // One unit of the stack is named and the others are counted, so two units read as one name and
  // "(1 more)".
  text = popup_info_text(11, 11);
  EXPECT_NE(text.find("  (1 more)"), std::string::npos);

  /* A foreign unit: the chances need a unit of ours in focus. */
  (void)add_unit(82, 9, 12, "Warband", 3, 1);
  set_unit_focus(nullptr);
  text = popup_info_text(9, 12);
  EXPECT_NE(text.find("Unit: Warband("), std::string::npos);
  EXPECT_EQ(text.find("Chance to win"), std::string::npos);
  EXPECT_LT(text.size(), 256u);
  set_unit_focus(find_unit_by_id(80));
  text = popup_info_text(9, 12);
  EXPECT_NE(text.find("Chance to win"), std::string::npos);
  /* Off the map: an empty text, nothing read. */
  EXPECT_STREQ(popup_info_text(5, -3), "");
}

TEST_F(ControlTest, ClipboardIgnoresForeignCitiesAndSkipsTheSameProduction)
{
  struct packet_city_info mine = city(90, 0, 8, 8);
  struct packet_city_info theirs = city(91, 1, 12, 8);

  send_packet_city_info(server->conn(), &mine);
  send_packet_city_info(server->conn(), &theirs);
  server->deliver();
  (void)server->received();

  clipboard_paste_production(find_city_by_id(90));
  EXPECT_TRUE(output_has("Game: Clipboard is empty."));

  // The refused copy must leave no message, and this is checked before the copy from our own city
  // prints one.
  clipboard_copy_production(12, 8);
  EXPECT_FALSE(output_has("to clipboard"));

  clipboard_copy_production(8, 8);
  EXPECT_TRUE(output_has("to clipboard."));
  // The clipboard holds what city 90 already builds, so pasting it back there would change nothing
  // and no packet is sent.
  clipboard_paste_production(find_city_by_id(90));
  EXPECT_TRUE(sent(PACKET_CITY_CHANGE).empty());
}

TEST_F(ControlTest, MoreLegsOverOneEdgeThanACounterHoldsDoNotStopTheClient)
{
  struct unit *punit = add_unit(95, 10, 10, "Warband");

  set_unit_focus(punit);
  request_unit_goto();
  // Even legs run to (11, 10) and odd ones back to (10, 10), so all 260 cross the same edge while
  // its counter stops at 255.
  for (int leg = 0; leg < 260; leg++) {
    draw_line(leg % 2 == 0 ? 11 : 10, 10);
    goto_add_waypoint();
  }
  EXPECT_EQ(get_drawn(10, 10, DIR8_EAST), 255);
  // Clearing takes back 260 legs from a counter that stopped at 255. It must end at 0 rather than
  // pass below it.
  set_hover_state(nullptr, HOVER_NONE);
  EXPECT_FALSE(goto_is_active());
  EXPECT_EQ(get_drawn(10, 10, DIR8_EAST), 0);
}

/* The unit that stands for a tile: every uncarried unit counts, not only
 * the focus; carried ones are left to their transporter. */
TEST_F(ControlTest, VisibleUnitIsAnyUncarriedUnitOfTheTile)
{
  struct packet_unit_info sentried =
      unit(80, 0, 9, 10, find_unit_type_by_name("Warband"));

  sentried.activity = ACTIVITY_SENTRY;
  struct unit *own = add_unit(sentried);

  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->transported_by, -1);
  // With no unit in focus the answer has to come from the tile's own list, and a sentried unit
  // counts there too.
  set_unit_focus(nullptr);
  EXPECT_EQ(find_visible_unit(map_get_tile(9, 10)), own);

  /* Another player's unit comes as a short record. */
  struct packet_short_unit foreign = {};

  foreign.id = 81;
  foreign.owner = 1;
  foreign.x = 11;
  foreign.y = 10;
  foreign.type = find_unit_type_by_name("Warband");
  foreign.hp = 10;
  foreign.activity = ACTIVITY_FORTIFIED;
  send_packet_short_unit(server->conn(), &foreign);
  server->deliver();
  struct unit *theirs = find_unit_by_id(81);

  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(theirs->transported_by, -1);
  EXPECT_EQ(find_visible_unit(map_get_tile(11, 10)), theirs);

  /* A carried unit is not the tile's unit; the boat that carries it is,
   * even listed after it. */
  tile(12, 12, T_OCEAN, TILE_KNOWN);
  server->deliver();
  struct packet_unit_info rider =
      unit(82, 0, 12, 12, find_unit_type_by_name("Warband"));

  // The server says that the unit is carried but not by whom, and the boat is not yet known to the
  // client.
  rider.carried = true;
  struct unit *carried = add_unit(rider);
  struct unit *boat = add_unit(83, 12, 12, "Longboat");

  ASSERT_NE(carried, nullptr);
  ASSERT_NE(boat, nullptr);
  // transported_by must differ from -1, which means not carried, and yet match no real unit. Code
  // that looks up the transporter has to accept a null result.
  EXPECT_NE(carried->transported_by, -1);
  EXPECT_EQ(find_unit_by_id(carried->transported_by), nullptr);
  set_unit_focus(nullptr);
  EXPECT_EQ(find_visible_unit(map_get_tile(12, 12)), boat);
}
