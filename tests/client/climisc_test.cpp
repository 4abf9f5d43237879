/* The client's shared texts and commands: durations, ping times, the
 * diplomacy, spaceship and unit texts, the nearest city, changing and
 * buying production from the city report, and the economy report. */
#include <cstring>
#include <string>
#include <vector>

#include "city.h"
#include "client_fixture.h"
#include "climisc.h"
#include "climisc_items.h"
#include "connection.h"
#include "control.h"
#include "diptreaty.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "mapview_common.h"
#include "player.h"
#include "plrdlg_common.h"
#include "repodlgs_common.h"
#include "spaceship.h"
#include "support.h"
#include "terrain.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Calls the helpers for texts, orders and reports and compares their strings, packets and figures
// with expected values. The plain tests build their structures by hand, while the ClientMisc tests
// start a game on the fake server and let packets fill the client's state. Some of them then set
// fields on the client's own copies directly, without a packet. Tests that count requests or
// output lines empty both records first, so that only the call they check shows up.
TEST(ClientTexts, DurationsByTheirLargestUnits)
{
  struct Case {
    int seconds;
    const char *text;
  };
  // The cases sit on both sides of each change of units. 359999 seconds are 99 h 59 min 59 s and
  // the seconds are dropped; one second more makes 100 hours, shown as 4 days 4 hours. 8640000
  // seconds are 100 days, too many for two digits. Negative input counts as zero.
  const Case cases[] = {
      {-5, "00s"},           {0, "00s"},          {59, "59s"},
      {60, "01m 00s"},       {3599, "59m 59s"},   {3600, "01h 00m"},
      {359999, "99h 59m"},   {360000, "04d 04h"}, {8639999, "99d 23h"},
      {8640000, "overflow"},
  };
  char buf[64];

  for (const Case &c : cases) {
    format_duration(buf, sizeof(buf), c.seconds);
    EXPECT_STREQ(buf, c.text) << c.seconds;
  }
  // Four bytes hold three characters and the terminator, so "59m 59s" is cut to "59m".
  char small[4];

  format_duration(small, sizeof(small), 3599);
  EXPECT_STREQ(small, "59m");
}

TEST(ClientTexts, PingTimeOfTheFirstConnection)
{
  struct player plr = {};
  struct connection first = {}, second = {};

  // The list must be initialised before it is read, even while it is empty.
  conn_list_init(&plr.connections);
  EXPECT_STREQ(get_ping_time_text(&plr), "");

  first.ping_time = -1;
  second.ping_time = 0.5;
  conn_list_insert_back(&plr.connections, &first);
  conn_list_insert_back(&plr.connections, &second);
  EXPECT_STREQ(get_ping_time_text(&plr), "") << "only the first counts";

  first.ping_time = 0.25;
  EXPECT_STREQ(get_ping_time_text(&plr), "   250.00 ms");
  // 12.3456 ms is cut to 12.34; rounding would give 12.35.
  first.ping_time = 0.0123456;
  EXPECT_STREQ(get_ping_time_text(&plr), "    12.34 ms");
  first.ping_time = 1e12; /* a hostile figure is shown at its bound */
  EXPECT_STREQ(get_ping_time_text(&plr), "20000000.00 ms");
  // Empties the list before the local connections it points to go out of scope.
  conn_list_unlink_all(&plr.connections);
}

// Adds a helper that sends the fixture's default city under a chosen name. It delivers before the
// lookup, so the result is the client's own copy, which a test can change directly.
class ClientMisc : public ClientTest {
protected:
  struct city *add_city(int id, int owner, int x, int y,
                        const char *name = "Ostrevanka Thulmere")
  {
    struct packet_city_info c = city(id, owner, x, y);

    sz_strlcpy(c.name, name);
    send_packet_city_info(server->conn(), &c);
    server->deliver();
    return find_city_by_id(id);
  }
};

TEST_F(ClientMisc, DiplomacyClausesNameTheGiver)
{
  start_game();
  add_city(30, 1, 20, 12, "Velmarsk");

  struct player *giver = get_player(1);
  const std::string plural = get_nation_name_plural(giver->nation);
  struct Case {
    enum clause_type type;
    int value;
    std::string text;
  };
  // City 30 exists and is named, while 999 is not found and gets a fallback text, as does advance
  // 9999. The peace clause speaks of both parties and leaves out the giver. CLAUSE_LAST has no
  // text of its own.
  const Case cases[] = {
      {CLAUSE_GOLD, 120, "The " + plural + " give 120 gold"},
      {CLAUSE_SEAMAP, 0, "The " + plural + " give their seamap"},
      {CLAUSE_CITY, 30, "The " + plural + " give Velmarsk"},
      {CLAUSE_CITY, 999, "The " + plural + " give unknown city."},
      {CLAUSE_PEACE, 0, "The parties agree on a peace"},
      {CLAUSE_VISION, 0, "The " + plural + " gives shared vision"},
      {CLAUSE_ADVANCE, 9999, "The " + plural + " give (Unknown)"},
      {CLAUSE_LAST, 0, ""},
  };
  char buf[128];

  for (const Case &c : cases) {
    const struct Clause clause = {c.type, giver, c.value};

    // Old text in the buffer shows whether the call writes it in each case: for CLAUSE_LAST it
    // must come back empty, not as "stale".
    strcpy(buf, "stale");
    client_diplomacy_clause_string(buf, sizeof(buf), &clause);
    EXPECT_EQ(buf, c.text) << c.type;
  }
}

TEST(ClientTexts, SpaceshipTravelTimeCutToTenths)
{
  struct player_spaceship ship = {};

  // A null ship is accepted and gives a text with a fixed year of arrival.
  EXPECT_NE(strstr(get_spaceship_descr(nullptr), "Year of arrival:  1234 AD"),
            nullptr);

  ship.population = 10000;
  ship.support_rate = 1.0;
  // 99.9 percent is cut to 99, not rounded up to 100.
  ship.energy_rate = 0.999;
  ship.success_rate = 0.5;
  ship.mass = 1;
  // Without propulsion the travel time reads N/A, although travel_time is set below.
  ship.propulsion = 0;
  ship.travel_time = 15.37;
  ship.state = SSHIP_STARTED;
  EXPECT_STREQ(get_spaceship_descr(&ship), "Population:      10000\n"
                                           "Support:           100 %\n"
                                           "Energy:             99 %\n"
                                           "Mass:                1 ton\n"
                                           "Travel time:        N/A     \n"
                                           "Success prob.:      50 %\n"
                                           "Year of arrival:     -   ");

  // With propulsion the same 15.37 years are shown, cut to 15.3 where rounding would give 15.4.
  // The mass above 1 also switches "ton" to "tons".
  ship.propulsion = 2;
  ship.mass = 1600;
  const std::string text = get_spaceship_descr(&ship);

  EXPECT_NE(text.find("Travel time:      15.3 years"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Mass:             1600 tons"), std::string::npos);
}

TEST_F(ClientMisc, NearestCityPrefersTheOwnersAtATie)
{
  start_game();
  land_around(10, 10, 8);
  /* Our city comes first in the search, the unit's owner's at the same
   * distance later. */
  add_city(40, 0, 16, 10, "Karsendal");
  add_city(41, 1, 4, 10, "Ulvathmoor");

  struct packet_short_unit su = {};

  su.id = 70;
  su.owner = 1;
  su.x = 10;
  su.y = 10;
  su.hp = 10;
  su.type = find_unit_type_by_name("Founders");
  su.activity = ACTIVITY_IDLE;
  su.packet_use = UNIT_INFO_IDENTITY;
  send_packet_short_unit(server->conn(), &su);
  server->deliver();
  struct unit *punit = find_unit_by_id(70);

  ASSERT_NE(punit, nullptr);
  // Neither lookup is expected to give -2, so a distance that was not written would show.
  int dist = -2;

  EXPECT_EQ(get_nearest_city(punit, &dist), find_city_by_id(41));
  // The distance is squared: both cities lie 6 tiles from (10, 10), so both give 36 and the owner
  // decides.
  EXPECT_EQ(dist, 36);

  // This unit stands on Karsendal's own tile, hence the distance 0 and "in Karsendal" below.
  struct unit *ours = add_unit(71, 16, 10, "Founders");

  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(get_nearest_city(ours, &dist), find_city_by_id(40));
  EXPECT_EQ(dist, 0);

  const std::string descr = unit_description(ours);

  // Only the first and the last line of the description are compared, so the lines between them
  // may change freely.
  EXPECT_EQ(descr.substr(0, descr.find('\n')),
            get_unit_type(ours->type)->name);
  EXPECT_EQ(descr.substr(descr.rfind('\n') + 1), "in Karsendal");

  struct Case {
    bool with_city;
    int dist;
    const char *text;
  };
  // These are squared distances too: 71 is still near and 72, as for 6 tiles both across and down,
  // is the first that is far. A distance of -1 gives the bare name, and without a city the text is
  // empty whatever the distance.
  const Case cases[] = {
      {true, 72, "far from Karsendal"}, {true, 71, "near Karsendal"},
      {true, 1, "near Karsendal"},      {true, 0, "in Karsendal"},
      {true, -1, "Karsendal"},          {false, 30, ""},
  };
  char buf[64];

  for (const Case &c : cases) {
    get_nearest_city_text(c.with_city ? find_city_by_id(40) : nullptr, c.dist,
                          buf, sizeof(buf));
    EXPECT_STREQ(buf, c.text) << c.dist;
  }
}

TEST_F(ClientMisc, ChangeAllSendsOneChangePerCityAndFreezesTheReports)
{
  start_game();
  land_around(10, 10, 8);
  const int settlers = find_unit_type_by_name("Founders");
  const int warriors = find_unit_type_by_name("Warband");
  // Cities 50 and 51 build Founders and 52 already builds Warband, so a change from the first to
  // the second concerns two cities.
  struct packet_city_info c = city(50, 0, 6, 10);

  c.currently_building = settlers;
  send_packet_city_info(server->conn(), &c);
  c = city(51, 0, 14, 10);
  c.currently_building = settlers;
  send_packet_city_info(server->conn(), &c);
  c = city(52, 0, 10, 14);
  c.currently_building = warriors;
  send_packet_city_info(server->conn(), &c);
  server->deliver();
  // received() hands over the packets and empties the record, so this drops what the setup made
  // the client send.
  server->received();
  recgui::output().clear();

  client_change_all(cid_encode(true, settlers), cid_encode(true, warriors));

  std::vector<FakeServer::Received> got = server->received();

  ASSERT_EQ(got.size(), 2u);
  for (const FakeServer::Received &r : got) {
    EXPECT_EQ(r.type, PACKET_CITY_CHANGE);
    EXPECT_EQ(r.as<struct packet_city_request>().build_id, warriors);
    EXPECT_TRUE(r.as<struct packet_city_request>().is_build_id_unit_id);
  }
  // The order of the cities is left open; it matters only that the two requests are not for the
  // same one.
  EXPECT_NE(got[0].as<struct packet_city_request>().city_id,
            got[1].as<struct packet_city_request>().city_id);
  ASSERT_FALSE(recgui::output().empty());
  EXPECT_EQ(recgui::output().front(),
            std::string("Game: Changing production of every ")
                + get_unit_type(settlers)->name + " into "
                + get_unit_type(warriors)->name + ".");
  EXPECT_TRUE(is_report_dialogs_frozen());
  // No reply from the server ends the freeze here, so it is lifted by hand. Otherwise the check
  // after the second call would see the freeze of the first.
  reports_force_thaw();

  // None of the cities builds a temple, so there is nothing to change.
  client_change_all(cid_encode(false, B_TEMPLE), cid_encode(true, warriors));
  EXPECT_TRUE(server->received().empty());
  EXPECT_FALSE(is_report_dialogs_frozen()) << "no request, no freeze";
}

TEST_F(ClientMisc, BuyRefusesCoinageAndWhatWeCannotPay)
{
  start_game();
  land_around(10, 10, 4);
  struct city *pcity = add_city(60, 0, 10, 10, "Karsendal");

  ASSERT_NE(pcity, nullptr);
  server->received();
  recgui::output().clear();

  pcity->is_building_unit = false;
  pcity->currently_building = B_CAPITAL;
  // Plenty of gold, so that the refusal can only come from the kind of production and not from its
  // price.
  game.player_ptr->economic.gold = 100000;
  cityrep_buy(pcity);
  ASSERT_EQ(recgui::output().size(), 1u);
  EXPECT_EQ(recgui::output()[0], std::string("Game: You don't buy ")
                                     + get_improvement_name(B_CAPITAL)
                                     + " in Karsendal!");

  pcity->currently_building = B_TEMPLE;
  // Computed after the production is set, since the price depends on it. The gold is then tried at
  // one below the price and at exactly the price.
  const int cost = city_buy_cost(pcity);

  game.player_ptr->economic.gold = cost - 1;
  cityrep_buy(pcity);
  ASSERT_EQ(recgui::output().size(), 2u);
  EXPECT_EQ(recgui::output()[1],
            std::string("Game: ") + get_improvement_name(B_TEMPLE) + " costs "
                + std::to_string(cost) + " gold and you only have "
                + std::to_string(cost - 1) + " gold.");
  // Covers both refusals, as the record was last emptied before the first of them.
  EXPECT_TRUE(server->received().empty());

  game.player_ptr->economic.gold = cost;
  cityrep_buy(pcity);
  std::vector<FakeServer::Received> got = server->received();

  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, PACKET_CITY_BUY);
  // Still two lines: the purchase that goes through prints no message.
  EXPECT_EQ(recgui::output().size(), 2u);
}

TEST_F(ClientMisc, EconomyReportRowsAndTotals)
{
  start_game();
  land_around(10, 10, 8);
  struct city *a = add_city(80, 0, 6, 10, "Karsendal");
  struct city *b = add_city(81, 0, 14, 10, "Velmarsk");
  struct city *theirs = add_city(82, 1, 10, 16, "Ulvathmoor");

  ASSERT_TRUE(a && b && theirs);
  for (struct city *pcity : {a, b, theirs}) {
    // The foreign city gets a temple as well, so counting it by mistake would give 3 instead of 2.
    pcity->improvements[B_TEMPLE] = I_ACTIVE;
  }
  a->tax_total = 7;
  b->tax_total = 5;
  b->is_building_unit = false;
  b->currently_building = B_CAPITAL;
  b->shield_surplus = 3;
  a->shield_surplus = 9; /* builds a unit: no coinage */

  struct improvement_entry rows[B_LAST];
  int used = -1, cost = -1, income = -1;
  const int temple = improvement_upkeep(a, B_TEMPLE);

  get_economy_report_data(rows, &used, &cost, &income);
  // Both tax totals plus the 3 surplus shields of b, which makes coinage: 15. If a's 9 shields
  // were counted too, it would be 24.
  EXPECT_EQ(income, 7 + 5 + 3);
  int temple_row = -1;

  for (int i = 0; i < used; i++) {
    EXPECT_FALSE(is_wonder(rows[i].type));
    if (rows[i].type == B_TEMPLE) {
      temple_row = i;
    }
  }
  ASSERT_GE(temple_row, 0);
  EXPECT_EQ(rows[temple_row].count, 2) << "only our cities";
  EXPECT_EQ(rows[temple_row].total_cost, 2 * temple);
  EXPECT_EQ(rows[temple_row].cost, temple);

  /* Units with gold upkeep continue the counters. */
  const int settlers = find_unit_type_by_name("Founders");
  struct government *gov = get_gov_pplayer(game.player_ptr);

  // The gold upkeep of a unit is its gold_cost of 2 times this factor of 1, so two units cost 4.
  gov->unit_gold_cost_factor = 1;
  get_unit_type(settlers)->gold_cost = 2;
  for (int id : {90, 91}) {
    struct packet_unit_info u = unit(id, 0, 6, 10, settlers);

    // City 80 is a; the home puts both units on its units_supported list, which is checked below.
    u.homecity = 80;
    ASSERT_NE(add_unit(u), nullptr);
    find_unit_by_id(id)->upkeep_gold = 2;
  }
  struct unit_entry unit_rows[U_LAST];
  const int improvements_cost = cost;

  // Starts the unit rows at index 0 but leaves cost as it is, so that the units' gold is added to
  // that of the improvements.
  used = 0;
  get_economy_report_units_data(unit_rows, &used, &cost);
  ASSERT_EQ(unit_list_size(&a->units_supported), 2);
  ASSERT_GE(used, 1);
  const struct unit_entry *row = nullptr;

  for (int i = 0; i < used; i++) {
    if (unit_rows[i].type == settlers) {
      row = &unit_rows[i];
    }
  }
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->count, 2);
  EXPECT_EQ(row->cost, 2);
  EXPECT_EQ(row->total_cost, 4);
  EXPECT_GE(cost, improvements_cost + 4);
}

/* An observer's first view: the outward search from the map centre takes
 * the whole row below the centre before the row above it. */
TEST_F(ClientMisc, FirstKnownTileSearchTakesTheLowerRowFirst)
{
  start_game();
  // The canvas is global, so its old value is kept here and put back at the end for later tests.
  const struct canvas saved = mapview_canvas;

  mapview_canvas.width = 5 * NORMAL_TILE_WIDTH;
  mapview_canvas.height = 5 * NORMAL_TILE_HEIGHT;
  mapview_canvas.tile_width = 5;
  mapview_canvas.tile_height = 5;

  // On the 40 by 25 map the centre is (20, 12), which puts the two known tiles at (17, 9) and (23,
  // 15).
  const int cx = map.xsize / 2, cy = map.ysize / 2;

  /* Three steps out: the left end of the upper row and the right end of
   * the lower row. */
  tile(cx - 3, cy - 3, T_GRASSLAND, TILE_KNOWN);
  tile(cx + 3, cy + 3, T_GRASSLAND, TILE_KNOWN);
  server->deliver();
  // Without a unit in focus, a city or a unit of ours, the view has to fall back on the search for
  // a known tile.
  ASSERT_EQ(get_unit_in_focus(), nullptr);
  ASSERT_EQ(city_list_size(&game.player_ptr->cities), 0);
  ASSERT_EQ(unit_list_size(&game.player_ptr->units), 0);

  // Centring on each tile in turn records the view origin that belongs to it, so the test need not
  // work out the scrolling itself.
  center_tile_mapcanvas(cx - 3, cy - 3);
  const int upper_x0 = mapview_canvas.map_x0, upper_y0 = mapview_canvas.map_y0;

  center_tile_mapcanvas(cx + 3, cy + 3);
  const int lower_x0 = mapview_canvas.map_x0, lower_y0 = mapview_canvas.map_y0;

  // If both tiles gave the same origin, the comparison at the end could not tell them apart.
  ASSERT_TRUE(upper_x0 != lower_x0 || upper_y0 != lower_y0);
  // Moves the view off the lower tile, so that only the search can bring it back there.
  center_tile_mapcanvas(cx, cy);
  center_on_something();
  EXPECT_EQ(mapview_canvas.map_x0, lower_x0);
  EXPECT_EQ(mapview_canvas.map_y0, lower_y0);
  mapview_canvas = saved;
}

} // namespace
