/* Automatic workers and city sites: the road rules, the tile evaluators
 * that change a tile for a moment, the worth of a city site and the
 * worker of a human player on auto mode. */
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "aidata.h"
#include "aisettler.h"
#include "aiunit.h"
#include "autosettlers.h"
#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

class AutoSettlersTest : public AiWorldTest {
protected:
  void SetUp() override
  {
    AiWorldTest::SetUp();
    init_settlers();
  }
};

/* The twelve neighbours of the road rules, by number. */
constexpr int NEIGHBOUR[12][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1},
                                  {0, -2},  {-2, 0}, {2, 0},  {0, 2}};

TEST_F(AutoSettlersTest, RoadRules)
{
  struct road_case {
    std::vector<int> roads;
    std::vector<int> mountains;
    int bonus;
  };
  const road_case cases[] = {
      {{}, {}, 0},
      {{0}, {}, 1},       /* rule 1 */
      {{0, 2, 8}, {}, 1}, /* rule 1 fails on 2 and 8, rule 2 holds */
      {{1}, {}, 1},       /* rule 5 */
      {{1, 6}, {}, 2},    /* rules 5 and 8 */
      {{1, 3}, {}, 0},    /* 5 and 6 stop each other */
      {{0, 7}, {}, 2},    /* rules 1 and 4 */
      {{0, 7, 9}, {}, 1}, /* rule 4 fails on 0 and 9 */
      {{5}, {}, 1},       /* rule 3 */
      {{5, 11}, {}, 0},
      {{0}, {2, 4, 5, 6, 7}, 0}, /* all of rule 1's terrain is rough */
      {{3}, {2, 4}, 1},          /* rule 6 */
      {{3}, {2, 4, 7}, 0},
  };
  const int cx = 5;
  const int cy = 4;

  for (const road_case &c : cases) {
    whole_map_iterate(x, y) {
      map_clear_special(x, y, S_ROAD);
      map_set_terrain(x, y, T_GRASSLAND);
    } whole_map_iterate_end;
    std::string roads;

    for (int k : c.roads) {
      map_set_special(cx + NEIGHBOUR[k][0], cy + NEIGHBOUR[k][1], S_ROAD);
      roads += " " + std::to_string(k);
    }
    for (int k : c.mountains) {
      map_set_terrain(cx + NEIGHBOUR[k][0], cy + NEIGHBOUR[k][1], T_MOUNTAINS);
    }
    EXPECT_EQ(road_bonus(cx, cy, S_ROAD), c.bonus) << "roads at" << roads;
  }
  /* A unit building a road counts as a road. */
  whole_map_iterate(x, y) {
    map_clear_special(x, y, S_ROAD);
    map_set_terrain(x, y, T_GRASSLAND);
  } whole_map_iterate_end;
  struct unit *worker =
      fixture_add_unit(me(), FX_UNIT_SETTLERS, cx - 1, cy - 1);

  worker->activity = ACTIVITY_ROAD;
  EXPECT_EQ(road_bonus(cx, cy, S_ROAD), 1);
}

TEST_F(AutoSettlersTest, EvaluatorsRestoreTheTileExactly)
{
  struct city *pcity = fixture_add_city(me(), 4, 4, "Home");
  const enum tile_terrain_type terrains[] = {
      T_HILLS, T_PLAINS, T_SWAMP, T_DESERT, T_GRASSLAND, T_MOUNTAINS};
  const int best = 3;

  fixture_learn(me(), {FX_TECH_METALWORK});
  for (const enum tile_terrain_type t : terrains) {
    map_set_terrain(5, 4, t);
    map_clear_all_specials(5, 4);
    map_set_special(5, 4, S_POLLUTION | S_FALLOUT | S_RIVER);

    const enum tile_terrain_type terrain_before = map_get_tile(5, 4)->terrain;
    const enum tile_special_type special_before = map_get_tile(5, 4)->special;

    (void)ai_calc_pollution(pcity, 3, 2, best, 5, 4);
    (void)ai_calc_fallout(pcity, me(), 3, 2, best, 5, 4);
    (void)ai_calc_irrigate(pcity, me(), 3, 2, 5, 4);
    (void)ai_calc_mine(pcity, 3, 2, 5, 4);
    (void)ai_calc_transform(pcity, 3, 2, 5, 4);
    (void)ai_calc_road(pcity, me(), 3, 2, 5, 4);
    (void)ai_calc_railroad(pcity, me(), 3, 2, 5, 4);

    const struct tile *after = map_get_tile(5, 4);

    EXPECT_EQ(after->terrain, terrain_before) << get_terrain_name(t);
    EXPECT_EQ(after->special, special_before) << get_terrain_name(t);
  }
}

TEST_F(AutoSettlersTest, MinesOnlyOnHillsAndMountains)
{
  struct city *pcity = fixture_add_city(me(), 4, 4, "Home");

  for (int t = T_FIRST; t < T_COUNT; t++) {
    const enum tile_terrain_type terrain =
        static_cast<enum tile_terrain_type>(t);

    map_set_terrain(5, 4, terrain);
    map_clear_all_specials(5, 4);
    const bool minable = terrain == T_HILLS || terrain == T_MOUNTAINS;

    EXPECT_EQ(ai_calc_mine(pcity, 3, 2, 5, 4) >= 0, minable)
        << get_terrain_name(terrain);
  }
}

TEST_F(AutoSettlersTest, SiteValueNeedsFoodAtTheCentreAndIsCached)
{
  map_set_terrain(2, 2, T_DESERT); /* no food at the centre */
  EXPECT_EQ(city_desirability(me(), 2, 2), 0);
  EXPECT_EQ(minimap[map_pos_to_index(2, 2)], 0) << "nothing cached";

  const int value = city_desirability(me(), 6, 4);

  EXPECT_EQ(minimap[map_pos_to_index(6, 4)], value);
  /* A cached value is returned as it is. */
  map_set_terrain(7, 4, T_DESERT);
  EXPECT_EQ(city_desirability(me(), 6, 4), value);
  /* A city nearby makes it stale. */
  add_city_to_minimap(8, 8);
  EXPECT_EQ(minimap[map_pos_to_index(6, 4)], 0);
}

TEST_F(AutoSettlersTest, HumanAutoWorkerWithNothingToDoLeavesAutoMode)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_SETTLERS, 4, 4);

  me()->ai.control = false;
  punit->ai.control = true;
  assign_settlers();
  assign_territory();
  recount_enemy_masks();
  auto_settler_findwork(me(), punit);
  EXPECT_FALSE(punit->ai.control);
  EXPECT_EQ(punit->activity, ACTIVITY_IDLE);
}

TEST_F(AutoSettlersTest, WorkerWantIsNeverNegative)
{
  struct city *pcity = fixture_add_city(me(), 4, 4, "Home");

  pcity->ai.settler_want = 17;
  contemplate_terrain_improvements(pcity);
  EXPECT_GE(pcity->ai.settler_want, 0);
}

} // namespace
