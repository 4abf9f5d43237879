/* Continent numbers, island records, start positions, resources and huts
 * on maps built by hand. */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "mapgen_specials.h"
#include "mapgen_support.h"
#include "support.h"
#include "terrain.h"

namespace {

class MapgenStartTest : public ::testing::Test {
protected:
  void TearDown() override { teardown_game(); }

  /* A game with an all-ocean map of the given size, allocated. */
  void ocean_map(int xsize, int ysize, int topology, int nplayers,
                 int generator)
  {
    gen_params p;

    p.xsize = xsize;
    p.ysize = ysize;
    p.topology = topology;
    p.nplayers = nplayers;
    p.generator = generator;
    setup_game(p);
    map_allocate();
    fill(0, 0, xsize, ysize, T_OCEAN);
  }

  void fill(int x0, int y0, int w, int h, enum tile_terrain_type t)
  {
    for (int y = y0; y < y0 + h; y++) {
      for (int x = x0; x < x0 + w; x++) {
        map_set_terrain(x, y, t);
      }
    }
  }
};

TEST_F(MapgenStartTest, ContinentsAreNumberedInIndexOrderThroughDiagonals)
{
  ocean_map(20, 12, 0, 2, 0);
  fill(2, 2, 3, 3, T_GRASSLAND);
  map_set_terrain(5, 5, T_HILLS); /* diagonal to (4, 4) */
  fill(10, 1, 2, 2, T_PLAINS);
  fill(15, 8, 1, 1, T_DESERT);
  LogCapture log(LOG_VERBOSE);

  assign_continent_numbers();

  EXPECT_EQ(3, map.num_continents);
  EXPECT_TRUE(log.contains("Map has 3 continents"));
  /* (10, 1) comes first in index order. */
  EXPECT_EQ(1, map_get_continent(10, 1));
  EXPECT_EQ(2, map_get_continent(2, 2));
  EXPECT_EQ(2, map_get_continent(5, 5));
  EXPECT_EQ(3, map_get_continent(15, 8));
  EXPECT_EQ(0, map_get_continent(0, 0));
}

TEST_F(MapgenStartTest, GeneratedPolesAreContinentsOneAndTwo)
{
  ocean_map(20, 12, TF_WRAPX, 2, 1);
  fill(0, 0, 20, 1, T_ARCTIC);
  fill(0, 11, 20, 1, T_ARCTIC);
  fill(3, 4, 2, 2, T_GRASSLAND);

  assign_continent_numbers();

  EXPECT_EQ(3, map.num_continents);
  EXPECT_EQ(1, map_get_continent(7, 0));
  EXPECT_EQ(2, map_get_continent(7, 11));
  EXPECT_EQ(3, map_get_continent(3, 4));
}

TEST_F(MapgenStartTest, WithoutPolesSeparatePolesLeavesOneAndTwoUnused)
{
  /* Players never start on continents 1 and 2 after a generation with
   * separatepoles, so real land must not get those numbers. */
  ocean_map(20, 12, TF_WRAPX | TF_WRAPY, 2, 1);
  fill(3, 4, 2, 2, T_GRASSLAND);
  fill(12, 4, 2, 2, T_GRASSLAND);
  map.separatepoles = true;

  assign_continent_numbers();
  EXPECT_EQ(4, map.num_continents);
  EXPECT_EQ(3, map_get_continent(3, 4));
  EXPECT_EQ(4, map_get_continent(12, 4));

  map.separatepoles = false;
  assign_continent_numbers();
  EXPECT_EQ(2, map.num_continents);
  EXPECT_EQ(1, map_get_continent(3, 4));
}

TEST_F(MapgenStartTest, IslandRecordsShareSlotsByResources)
{
  /* Two equal islands far apart: equal goodies, equal starters, and
   * enough of them. */
  ocean_map(40, 20, 0, 3, 0);
  fill(3, 5, 6, 6, T_GRASSLAND);
  fill(25, 5, 6, 6, T_GRASSLAND);
  assign_continent_numbers();
  ASSERT_EQ(2, map.num_continents);

  setup_isledata();
  ASSERT_EQ(3u, islands.size());
  EXPECT_EQ(0, islands[0].goodies);
  EXPECT_GT(islands[1].goodies, 0);
  EXPECT_EQ(islands[1].goodies, islands[2].goodies);
  EXPECT_EQ(islands[1].starters, islands[2].starters);
  EXPECT_GE(islands[1].starters + islands[2].starters, game.nplayers);
}

TEST_F(MapgenStartTest, GoodiesCountTilesWithinCityReach)
{
  /* One land tile: it and the 20 other tiles of its city map count for
   * its continent, ocean 1 each, grassland 2. */
  ocean_map(20, 12, 0, 1, 0);
  map_set_terrain(10, 6, T_GRASSLAND);
  assign_continent_numbers();

  setup_isledata();
  EXPECT_EQ(20 * 1 + 2, islands[1].goodies);
}

TEST_F(MapgenStartTest, NoResourcesStopsTheServer)
{
  ocean_map(20, 12, 0, 1, 0);
  fill(0, 0, 20, 12, T_ARCTIC);
  assign_continent_numbers();

  EXPECT_DEATH(setup_isledata(), "Cannot create enough starting position");
}

TEST_F(MapgenStartTest, StartsKeepTheirDistanceOnABigContinent)
{
  ocean_map(80, 50, 0, 3, 0);
  fill(1, 1, 78, 48, T_GRASSLAND);
  assign_continent_numbers();

  create_start_positions();

  ASSERT_EQ(3, map.num_start_positions);
  EXPECT_TRUE(islands.empty());
  for (int i = 0; i < 3; i++) {
    const map_position &a = map.start_positions[i];

    EXPECT_EQ(1, map_get_continent(a.x, a.y));
    for (int j = 0; j < i; j++) {
      const map_position &b = map.start_positions[j];

      /* min(40, 80 / 2, 50 / 2) = 25. */
      EXPECT_GE(real_map_distance(a.x, a.y, b.x, b.y), 25);
    }
  }
}

TEST_F(MapgenStartTest, StartsAvoidHutsAndPoorTerrain)
{
  ocean_map(40, 25, 0, 2, 0);
  fill(2, 2, 36, 21, T_HILLS);
  /* Two good tiles only, one of them with a hut, and one more good one. */
  map_set_terrain(5, 5, T_GRASSLAND);
  map_set_terrain(30, 15, T_PLAINS);
  map_set_special(30, 15, S_HUT);
  map_set_terrain(20, 20, T_RIVER);
  assign_continent_numbers();

  create_start_positions();

  ASSERT_EQ(2, map.num_start_positions);
  std::set<std::pair<int, int>> got;

  for (int i = 0; i < 2; i++) {
    got.insert({map.start_positions[i].x, map.start_positions[i].y});
  }
  EXPECT_EQ((std::set<std::pair<int, int>>{{5, 5}, {20, 20}}), got);
}

TEST_F(MapgenStartTest, TooFewSlotsIsAFatalAssertion)
{
  ocean_map(40, 25, 0, 3, 0);
  fill(2, 2, 10, 10, T_GRASSLAND);
  assign_continent_numbers();
  islands.assign(map.num_continents + 1, isledata{0, 0});
  islands[1].starters = 2;

  EXPECT_DEATH(create_start_positions(), "game.nplayers *<= *nr *\\+ *sum");
}

TEST_F(MapgenStartTest, EndlessPlacementSavesTheMapAndStops)
{
  /* Slots on a continent without a single good tile. */
  ocean_map(40, 25, 0, 1, 0);
  fill(2, 2, 10, 10, T_HILLS);
  assign_continent_numbers();
  islands.assign(map.num_continents + 1, isledata{0, 0});
  islands[1].starters = 1;

  EXPECT_DEATH(create_start_positions(),
               "save_game\\(map_core.sav\\)(.|\n)*infinite loop in the "
               "allocation of starting positions(.|\n)*saved into "
               "map_core.sav");
}

TEST_F(MapgenStartTest, ResourcesFollowTheTerrainsSpecials)
{
  ocean_map(30, 20, 0, 1, 1);
  fill(0, 0, 10, 20, T_GRASSLAND);
  fill(10, 0, 10, 20, T_PLAINS);
  fill(20, 0, 10, 20, T_DESERT);
  /* Grassland has only a first resource, plains only a second, desert
   * none. */
  tile_types[T_GRASSLAND].special_2_name[0] = '\0';
  tile_types[T_PLAINS].special_1_name[0] = '\0';
  tile_types[T_DESERT].special_1_name[0] = '\0';
  tile_types[T_DESERT].special_2_name[0] = '\0';

  add_specials(1000);

  EXPECT_TRUE(map.have_specials);
  int first = 0, second = 0;

  whole_map_iterate(x, y) {
    bool s1 = map_has_special(x, y, S_SPECIAL_1);
    bool s2 = map_has_special(x, y, S_SPECIAL_2);
    enum tile_terrain_type t = map_get_terrain(x, y);

    if (y == 0 || y == map.ysize - 1 || t == T_DESERT) {
      EXPECT_FALSE(s1 || s2) << x << "," << y;
    }
    EXPECT_FALSE(s1 && t != T_GRASSLAND) << x << "," << y;
    EXPECT_FALSE(s2 && t != T_PLAINS) << x << "," << y;
    first += s1 ? 1 : 0;
    second += s2 ? 1 : 0;
  } whole_map_iterate_end;
  /* With chance 1000 every tile not next to a resource gets one. */
  EXPECT_GT(first, 10);
  EXPECT_GT(second, 10);
}

TEST_F(MapgenStartTest, HutsNeedEnoughOfThemAndLand)
{
  struct hut_case {
    int xsize, ysize, huts;
    enum tile_terrain_type terrain;
    int want_min, want_max;
  };
  const hut_case cases[] = {
      {40, 40, 0, T_GRASSLAND, 0, 0},
      /* 1 x 1600 tiles is below 2000. */
      {40, 40, 1, T_GRASSLAND, 0, 0},
      {50, 40, 1, T_GRASSLAND, 1, 1},
      /* All ocean: the picks run out and nothing is placed. */
      {50, 40, 20, T_OCEAN, 0, 0},
      {50, 40, 20, T_GRASSLAND, 20, 20},
  };

  for (const hut_case &c : cases) {
    ocean_map(c.xsize, c.ysize, TF_WRAPX, 1, 1);
    fill(0, 0, c.xsize, c.ysize, c.terrain);

    make_huts(c.huts);
    const int huts =
        count_tiles([](int x, int y) { return map_has_special(x, y, S_HUT); });

    EXPECT_GE(huts, c.want_min) << c.huts;
    EXPECT_LE(huts, c.want_max) << c.huts;
    teardown_game();
  }
}

} // namespace
