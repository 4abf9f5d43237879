/* The warmap: land and sea costs from a unit or a city, the search bound,
 * the cache of the last city or unmoved unit, the bucket queue's order and
 * growth, and re-sizing for a new map. */
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "city.h"
#include "fixture.h"
#include "goto_world.h"
#include "gotohand.h"
#include "gotohand_internal.h"
#include "map.h"
#include "movement.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

int land_cost(int x, int y)
{
  return warmap.cost[map_pos_to_index(x, y)];
}

int sea_cost(int x, int y)
{
  return warmap.seacost[map_pos_to_index(x, y)];
}

using WarmapTest = GotoTest;

/* Our own check: on open grassland every step costs a move, so the cost of
 * a tile is three times its Chebyshev distance. */
TEST_F(WarmapTest, GrasslandCostsAreThreeTimesTheChebyshevDistance)
{
  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 3, 6);

  generate_warmap(nullptr, warriors);
  whole_map_iterate(x, y) {
    const int dx = x > 3 ? x - 3 : 3 - x;
    const int dy = y > 6 ? y - 6 : 6 - y;

    EXPECT_EQ(land_cost(x, y), 3 * (dx > dy ? dx : dy)) << x << "," << y;
  } whole_map_iterate_end;

  /* A city's costs are the same where both directions cost alike. */
  struct city *pcity = add_city(me(), 7, 2);

  generate_warmap(pcity, nullptr);
  EXPECT_EQ(land_cost(7, 2), 0);
  EXPECT_EQ(land_cost(0, 9), 21);
  EXPECT_EQ(land_cost(9, 0), 6);
}

class WarmapBoundTest : public GotoTest {
protected:
  goto_world_options world() const override
  {
    return {.xsize = 30, .ysize = 30};
  }
};

/* A land warmap stops below 74, or below 37 for settlers of one move. */
TEST_F(WarmapBoundTest, LandSearchStopsAtItsBound)
{
  for (auto [type, last_reached] :
       {std::pair{FX_UNIT_WARRIORS, 24}, std::pair{FX_UNIT_SETTLERS, 12}}) {
    struct unit *punit = add_unit(me(), type, 0, 0);

    generate_warmap(nullptr, punit);
    for (int d = 0; d < 30; d++) {
      EXPECT_EQ(land_cost(d, d), d <= last_reached ? 3 * d : MAXCOST)
          << unit_types[type].name << " at distance " << d;
    }
  }
  /* Settlers of two moves search as far as anybody. */
  unit_types[FX_UNIT_SETTLERS].move_rate = 2 * SINGLE_MOVE;
  struct unit *settlers = add_unit(me(), FX_UNIT_SETTLERS, 0, 1);

  generate_warmap(nullptr, settlers);
  EXPECT_EQ(land_cost(24, 1), 72);
  EXPECT_EQ(land_cost(25, 1), MAXCOST);
}

/* The land and sea costs of the whole map as the warmap holds them. */
std::pair<std::vector<int>, std::vector<int>> all_costs()
{
  std::pair<std::vector<int>, std::vector<int>> costs;

  whole_map_iterate(x, y) {
    costs.first.push_back(land_cost(x, y));
    costs.second.push_back(sea_cost(x, y));
  } whole_map_iterate_end;
  return costs;
}

/* A city's search and a sea search asked again from the same tile give
 * what a new search gives (all move costs set anew, nothing kept): a road
 * or a coast changed on the way counts, a change out of reach does not. */
TEST_F(WarmapBoundTest, SearchesAskedAgainSeeTheTilesChangedSince)
{
  draw({"gggggggggg", "gggggggggg", "gggggggggg", "..........", ".........."});
  struct city *pcity = add_city(me(), 2, 2);
  struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 0, 4);

  generate_warmap(pcity, nullptr);
  EXPECT_EQ(land_cost(6, 2), 12);
  EXPECT_EQ(land_cost(5, 3), MAXCOST);
  EXPECT_EQ(sea_cost(6, 3), 12);

  struct {
    const char *what;
    int x, y;
    bool road; /* else the ocean tile becomes grassland */
    bool land_6_2_cheaper, land_5_3_reached, sea_6_3_reached;
  } cases[] = {
      {"a change out of reach", 29, 29, true, false, false, true},
      {"a road on the way", 3, 2, true, false, false, true},
      {"the road goes on", 4, 2, true, true, false, true},
      {"land where the ships went", 5, 3, false, true, true, true},
      {"land across the sea", 5, 4, false, true, true, false},
  };

  for (const auto &c : cases) {
    if (c.road) {
      map_set_special(c.x, c.y, S_ROAD);
    } else {
      change_terrain(c.x, c.y, T_GRASSLAND);
    }
    generate_warmap(nullptr, galley);
    const auto galley_costs = all_costs();

    generate_warmap(pcity, nullptr);
    const auto city_costs = all_costs();

    EXPECT_EQ(land_cost(6, 2) < 12, c.land_6_2_cheaper) << c.what;
    EXPECT_EQ(land_cost(5, 3) != MAXCOST, c.land_5_3_reached) << c.what;
    EXPECT_EQ(sea_cost(6, 3) != MAXCOST, c.sea_6_3_reached) << c.what;

    initialize_move_costs();
    generate_warmap(nullptr, galley);
    EXPECT_EQ(all_costs().second, galley_costs.second) << c.what;
    generate_warmap(pcity, nullptr);
    EXPECT_EQ(all_costs(), city_costs) << c.what;
  }
}

/* Step costs: a unit pays the terrain up to its move rate; a city takes the
 * rounded mean of both directions; IgTer pays a move for any step that
 * costs something; roads and railroads. */
TEST_F(WarmapTest, StepCostsByKindOfOrigin)
{
  draw({"gggggggggg", "ggggmggggg", "gggghggggg"});
  map_set_special(1, 5, S_ROAD);
  map_set_special(2, 5, S_ROAD);
  map_set_special(3, 5, S_RAILROAD);
  map_set_special(2, 5, S_RAILROAD);
  initialize_move_costs();

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 3, 2);

  generate_warmap(nullptr, warriors);
  EXPECT_EQ(land_cost(4, 2), 3)
      << "hills cost two moves, at most the move rate";
  EXPECT_EQ(land_cost(4, 1), 3) << "mountains too";

  /* Two-move units pay the hills in full. */
  unit_types[FX_UNIT_WARRIORS].move_rate = 2 * SINGLE_MOVE;
  really_generate_warmap(nullptr, warriors, LAND_MOVING);
  EXPECT_EQ(land_cost(4, 2), 6);
  EXPECT_EQ(land_cost(4, 1), 6);

  struct city *pcity = add_city(me(), 3, 2);

  /* Grassland to hills costs 6, back 3: the mean 4.5 rounds up. */
  generate_warmap(pcity, nullptr);
  EXPECT_EQ(land_cost(4, 2), 5);
  EXPECT_EQ(land_cost(4, 1), 6) << "(9 + 3 + 1) / 2";

  struct unit *explorer = add_unit(me(), FX_UNIT_EXPLORER, 1, 5);

  generate_warmap(nullptr, explorer);
  EXPECT_EQ(land_cost(2, 5), 3) << "a road step costs a move for IgTer";
  EXPECT_EQ(land_cost(3, 5), 3) << "and a railroad step nothing";
  EXPECT_EQ(land_cost(1, 4), 3);

  struct unit *rider = add_unit(me(), FX_UNIT_WARRIORS, 1, 5);

  generate_warmap(nullptr, rider);
  EXPECT_EQ(land_cost(2, 5), 1) << "road";
  EXPECT_EQ(land_cost(3, 5), 1) << "railroad costs nothing";
  EXPECT_EQ(land_cost(4, 5), 4);

  /* IgTer along the railroad pays nothing. */
  place(explorer, 2, 5);
  generate_warmap(nullptr, explorer);
  EXPECT_EQ(land_cost(3, 5), 0);
}

/* Sea costs: every step 3; coastal land gets a cost but leads nowhere;
 * land units reach the ocean only with room on a transport. */
TEST_F(WarmapTest, SeaCostsAndCoast)
{
  draw({"..........", "..........", "....ggg...", "....ggg...", "....ggg..."});

  struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 0, 2);

  generate_warmap(nullptr, galley);
  EXPECT_EQ(sea_cost(4, 2), 12) << "coast gets a sea cost";
  EXPECT_EQ(sea_cost(5, 3), MAXCOST) << "but no search goes on from it";
  EXPECT_EQ(sea_cost(9, 2), 27);

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 4, 2);

  generate_warmap(nullptr, warriors);
  EXPECT_EQ(land_cost(3, 2), MAXCOST) << "no transport";
  EXPECT_EQ(land_cost(5, 3), 3);

  add_unit(me(), FX_UNIT_GALLEY, 3, 2);
  really_generate_warmap(nullptr, warriors, LAND_MOVING);
  EXPECT_EQ(land_cost(3, 2), 3) << "a galley with room";
  EXPECT_EQ(land_cost(2, 2), MAXCOST) << "one ship is not the sea";
}

/* A city on a strip of land between two seas: ships pass through it (the
 * steps into and out of a coastal city are sea steps). */
TEST_F(WarmapTest, ShipsPassThroughCoastalCities)
{
  draw({"...g......", "...g......", "...g......"});

  struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 0, 1);

  generate_warmap(nullptr, galley);
  EXPECT_EQ(sea_cost(3, 1), 9);
  EXPECT_EQ(sea_cost(4, 1), MAXCOST);

  add_city(me(), 3, 1);
  place(galley, 0, 0); /* a fresh map: the unit moved */
  generate_warmap(nullptr, galley);
  EXPECT_EQ(sea_cost(3, 1), 9);
  EXPECT_EQ(sea_cost(4, 1), 12);
  EXPECT_EQ(sea_cost(4, 0), 12);
}

/* The cache: the same unmoved unit or the same city costs no new search;
 * after a move, or after another search overwrote the map, it is made
 * again. */
TEST_F(WarmapTest, CacheOfCityAndUnmovedUnit)
{
  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 2, 2);
  const int marker = map_pos_to_index(8, 8);

  generate_warmap(nullptr, warriors);
  EXPECT_EQ(warmap.warunit, warriors);
  warmap.cost[marker] = 200;
  generate_warmap(nullptr, warriors);
  EXPECT_EQ(warmap.cost[marker], 200) << "answered from the map";

  /* One step later the map is made again. */
  place(warriors, 3, 2);
  generate_warmap(nullptr, warriors);
  EXPECT_EQ(land_cost(8, 8), 18);

  /* A city's map serves a unit in the city. */
  draw({"gggggggggg", "gggggggggg", "gggghggggg"});
  struct city *pcity = add_city(me(), 3, 2);

  generate_warmap(pcity, nullptr);
  EXPECT_EQ(warmap.warcity, pcity);
  EXPECT_EQ(land_cost(4, 2), 5);
  generate_warmap(pcity, warriors);
  EXPECT_EQ(land_cost(4, 2), 5) << "the city's rounded cost, not a search";

  /* Any other search overwrites the map and ends both entries. */
  place(warriors, 2, 2);
  generate_warmap(nullptr, warriors);
  warmap.cost[marker] = 200;
  ASSERT_TRUE(find_the_shortest_path(warriors, 4, 4, GOTO_MOVE_ANY));
  EXPECT_EQ(warmap.warunit, nullptr);
  EXPECT_EQ(calculate_move_cost(warriors, 8, 8), 18);
  EXPECT_EQ(warmap.warunit, warriors);
}

/* The bucket queue: cheapest bucket first, first in first out within a
 * bucket, nothing below the bucket being emptied; buckets chain arrays
 * and the pool of arrays grows past any earlier search. */
TEST(WarmapQueue, OrderAndGrowth)
{
  init_queue();
  add_to_mapqueue(5, 1, 0);
  add_to_mapqueue(3, 2, 0);
  add_to_mapqueue(5, 3, 0);
  add_to_mapqueue(3, 4, 0);

  std::vector<int> order;
  int x, y;

  while (get_from_mapqueue(&x, &y)) {
    order.push_back(x);
    if (x == 1) {
      add_to_mapqueue(3, 9, 0); /* below the bucket being emptied */
      add_to_mapqueue(5, 5, 0); /* behind the rest of this bucket */
      add_to_mapqueue(254, 6, 0);
    }
  }
  EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3, 5, 6}));

  /* 150000 positions of one cost need 15000 arrays of 10. */
  init_queue();
  add_to_mapqueue(0, -1, -1);
  for (int i = 0; i < 150000; i++) {
    add_to_mapqueue(7, i, i / 3);
  }
  ASSERT_TRUE(get_from_mapqueue(&x, &y));
  EXPECT_EQ(x, -1);
  for (int i = 0; i < 150000; i++) {
    ASSERT_TRUE(get_from_mapqueue(&x, &y));
    ASSERT_EQ(x, i);
    ASSERT_EQ(y, i / 3);
  }
  EXPECT_FALSE(get_from_mapqueue(&x, &y));
}

TEST(WarmapQueueDeath, CostOutOfRangeIsFatal)
{
  init_queue();
  EXPECT_DEATH(add_to_mapqueue(MAXCOST, 0, 0), "cost < MAXCOST");
  EXPECT_DEATH(add_to_mapqueue(-1, 0, 0), "cost >= 0");
}

/* A later game on a larger map: the arrays follow the map's size. */
TEST(WarmapResize, LargerMapAfterSmallerOne)
{
  for (auto [xsize, ysize] :
       {std::pair{10, 8}, std::pair{60, 40}, std::pair{12, 12}}) {
    goto_world_options o;

    o.xsize = xsize;
    o.ysize = ysize;

    GotoWorld world(o);
    struct unit *walker = fixture_add_unit(get_player(0), FX_UNIT_WARRIORS,
                                           xsize - 1, ysize - 1);

    generate_warmap(nullptr, walker);
    EXPECT_EQ(warmap.cost[map_pos_to_index(xsize - 1, ysize - 1)], 0);
    EXPECT_EQ(warmap.cost[map_pos_to_index(xsize - 2, ysize - 5)], 12);
    ASSERT_TRUE(find_the_shortest_path(walker, 0, 0, GOTO_MOVE_ANY));
    EXPECT_NE(warmap.vector[map_pos_to_index(xsize - 1, ysize - 1)], 0);
  }
}

} // namespace
