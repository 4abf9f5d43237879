/* City tiles, production change, selling buildings and city queries. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"

namespace {

// Checks city rules by setting up small situations in a founded city, calling the rule or server
// function directly, and comparing the city's state and the messages each player received. Players
// 0 and 1 are at war in each test; player 0 owns the city and player 1 supplies the enemy units or
// the second audience for announcements. Captured packets pile up between steps, so a test drains
// them just before the action whose messages it wants to see. Several tests change one city step
// by step, so the order of their steps matters.
class CityTiles : public CityTest {
protected:
  void SetUp() override
  {
    CityTest::SetUp();
    fixture_set_diplstate(p(0), p(1), DS_WAR);
  }
};

TEST_F(CityTiles, AnEnemyOnAWorkedTileTakesTheWorkerAway)
{
  struct city *pcity = found(0, 4, 4, "Worked");

  ASSERT_EQ(pcity->size, 1);

  /* The one worker besides the centre. */
  int wx = -1, wy = -1;

  // The loop keeps the last match. With size 1 asserted above there is just one worker to find, so
  // wx and wy are certain.
  city_map_iterate(cx, cy) {
    if (!is_city_center(cx, cy)
        && get_worker_city(pcity, cx, cy) == C_TILE_WORKER) {
      wx = cx;
      wy = cy;
    }
  } city_map_iterate_end;
  ASSERT_GE(wx, 0);

  int mx, my;

  ASSERT_TRUE(city_map_to_map(&mx, &my, pcity, wx, wy));
  // Founding the city sent packets of its own. They are dropped here so that the search below sees
  // only what the enemy's arrival caused.
  drain_all();

  struct unit *enemy =
      create_unit(p(1), mx, my, FX_UNIT_WARRIORS, false, 0, -1);

  EXPECT_EQ(get_worker_city(pcity, wx, wy), C_TILE_UNAVAILABLE);
  /* Rearranged at once: the citizen works elsewhere again. */
  int workers = 0;

  city_map_iterate(cx, cy) {
    // Each true comparison adds 1. The citizen may land on another tile or become a specialist, so
    // only the sum is fixed: 1 + 0 or 0 + 1.
    workers += !is_city_center(cx, cy)
               && get_worker_city(pcity, cx, cy) == C_TILE_WORKER;
  } city_map_iterate_end;
  EXPECT_EQ(workers + city_specialists(pcity), 1);

  bool sent = false;

  for (const CapturedPacket &seen : packets(0)) {
    sent |= seen.type == PACKET_CITY_INFO;
  }
  EXPECT_TRUE(sent);

  /* When it leaves the tile is empty again, but nobody is put back. */
  wipe_unit(enemy);
  EXPECT_EQ(get_worker_city(pcity, wx, wy), C_TILE_EMPTY);

  /* The centre stays workable with an enemy on it. */
  create_unit(p(1), 4, 4, FX_UNIT_WARRIORS, false, 0, -1);
  // City position 2,2 is the centre, which lies on map tile 4,4 where the enemy was just placed.
  EXPECT_EQ(get_worker_city(pcity, 2, 2), C_TILE_WORKER);
  EXPECT_TRUE(city_can_work_tile(pcity, 2, 2));
}

TEST_F(CityTiles, FoodWeighting)
{
  const std::pair<int, int> rows[] = {{1, 28}, {2, 25}, {3, 19}, {4, 15},
                                      {37, 2}, {75, 1}, {76, 0}, {99, 0}};

  for (const auto &r : rows) {
    EXPECT_EQ(food_weighting(r.first), r.second) << r.first;
  }
}

TEST_F(CityTiles, ChangingProductionAnnouncesWonders)
{
  struct city *pcity = found(0, 4, 4, "Builder");
  const std::string nation = get_nation_name_plural(p(0)->nation);

  // Starting from a granary, which is no wonder, means the first row has no "stopped building"
  // message to expect.
  change_build_target(p(0), pcity, B_GRANARY, false, E_NOEVENT);
  drain_all();

  // The rows run in order on the same city, each starting from the target the row before left.
  // Only the second row expects a "stopped" line: Pyramids to Oracle with E_NOEVENT. Leaving a
  // wonder with E_WORKLIST or E_IMP_AUTO announces no stop, and choosing the current target again
  // says nothing at all.
  struct row {
    int target;
    enum event_type event;
    std::vector<std::string> owner;
    std::vector<std::string> other;
  } rows[] = {
      {B_PYRAMIDS,
       E_NOEVENT,
       {"Game: Builder is building Pyramids.",
        "Game: The " + nation
            + " have started building The Pyramids in Builder."},
       {"Game: The " + nation
        + " have started building The Pyramids in Builder."}},
      {B_ORACLE,
       E_NOEVENT,
       {"Game: The " + nation
            + " have stopped building The Pyramids in Builder.",
        "Game: Builder is building Oracle.",
        "Game: The " + nation
            + " have started building The Oracle in Builder."},
       {"Game: The " + nation
            + " have stopped building The Pyramids in Builder.",
        "Game: The " + nation
            + " have started building The Oracle in Builder."}},
      {B_PYRAMIDS,
       E_WORKLIST,
       {"Game: Builder is building Pyramids from the worklist.",
        "Game: The " + nation
            + " have started building The Pyramids in Builder."},
       {"Game: The " + nation
        + " have started building The Pyramids in Builder."}},
      {B_PYRAMIDS, E_WORKLIST, {}, {}},
      {B_TEMPLE, E_IMP_AUTO, {"Game: Builder is building Temple."}, {}},
  };

  for (const row &r : rows) {
    SCOPED_TRACE(get_improvement_name(r.target));
    change_build_target(p(0), pcity, r.target, false, r.event);
    EXPECT_EQ(pcity->currently_building, r.target);
    // Whole lists are compared, so an extra message or a changed order fails too.
    EXPECT_EQ(texts(0), r.owner);
    EXPECT_EQ(texts(1), r.other);
  }
}

TEST_F(CityTiles, SellingAndLandlockedHarbours)
{
  map_set_terrain(5, 4, T_OCEAN);

  struct city *pcity = found(0, 4, 4, "Harbourside");

  city_add_improvement(pcity, B_HARBOUR);
  city_add_improvement(pcity, B_LIGHTHOUSE);
  city_add_improvement(pcity, B_TEMPLE);
  // From zero, the gold at the end equals the sale price exactly.
  p(0)->economic.gold = 0;
  EXPECT_TRUE(can_sell_building(pcity, B_TEMPLE));
  // The lighthouse is refused although the city has it, the granary because the city lacks it.
  EXPECT_FALSE(can_sell_building(pcity, B_LIGHTHOUSE));
  EXPECT_FALSE(can_sell_building(pcity, B_GRANARY));

  do_sell_building(p(0), pcity, B_LIGHTHOUSE);
  EXPECT_TRUE(city_got_building(pcity, B_LIGHTHOUSE));
  EXPECT_EQ(p(0)->economic.gold, 0);

  drain_all();
  // The terrain must change before the call, which is given the changed tile 5,4 and not the
  // city's own 4,4.
  map_set_terrain(5, 4, T_GRASSLAND);
  city_landlocked_sell_coastal_improvements(5, 4);
  EXPECT_FALSE(city_got_building(pcity, B_HARBOUR));
  EXPECT_TRUE(city_got_building(pcity, B_LIGHTHOUSE));
  EXPECT_TRUE(city_got_building(pcity, B_TEMPLE));
  EXPECT_EQ(p(0)->economic.gold, improvement_value(B_HARBOUR));
  EXPECT_EQ(texts(0),
            (std::vector<std::string>{
                "Game: You sell Harbour in Harbourside (now "
                "landlocked) for "
                + std::to_string(improvement_value(B_HARBOUR)) + " gold."}));
}

TEST_F(CityTiles, VeteransFromBarracksPortAndAirport)
{
  struct city *pcity = found(0, 4, 4, "Veterans");

  EXPECT_FALSE(do_make_unit_veteran(pcity, FX_UNIT_WARRIORS));
  EXPECT_FALSE(do_make_unit_veteran(pcity, FX_UNIT_GALLEY));
  EXPECT_FALSE(do_make_unit_veteran(pcity, FX_UNIT_FIGHTER));
  city_add_improvement(pcity, B_BARRACKS2);
  EXPECT_TRUE(do_make_unit_veteran(pcity, FX_UNIT_WARRIORS));
  // Buildings add up through this test. Checking the galley before the port exists shows that the
  // port, not the barracks, makes the difference.
  EXPECT_FALSE(do_make_unit_veteran(pcity, FX_UNIT_GALLEY));
  city_add_improvement(pcity, B_PORT);
  EXPECT_TRUE(do_make_unit_veteran(pcity, FX_UNIT_GALLEY));
  EXPECT_FALSE(do_make_unit_veteran(pcity, FX_UNIT_FIGHTER));
  city_add_improvement(pcity, B_AIRPORT);
  EXPECT_TRUE(do_make_unit_veteran(pcity, FX_UNIT_FIGHTER));
}

TEST_F(CityTiles, WantsToBeBigger)
{
  struct city *pcity = found(0, 4, 4, "Growing");

  game.aqueduct_size = 8;
  game.sewer_size = 12;
  pcity->size = 7;
  EXPECT_TRUE(wants_to_be_bigger(pcity));
  pcity->size = 8;
  EXPECT_FALSE(wants_to_be_bigger(pcity));
  pcity->is_building_unit = false;
  // An aqueduct that is bought but not yet finished already lifts the limit of 8.
  pcity->currently_building = B_AQUEDUCT;
  pcity->did_buy = true;
  EXPECT_TRUE(wants_to_be_bigger(pcity));
  // The purchase is cleared so that the next success can only come from the aqueduct standing in
  // the city.
  pcity->did_buy = false;
  city_add_improvement(pcity, B_AQUEDUCT);
  EXPECT_TRUE(wants_to_be_bigger(pcity));
  pcity->size = 12;
  EXPECT_FALSE(wants_to_be_bigger(pcity));
  pcity->size = 8;
}

} // namespace
