/* The island generators and the fractal generator: fall-backs, starting
 * slots, island numbers without poles, and the midpoint rule of
 * generator 5. */
#include <gtest/gtest.h>

#include <set>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "mapgen_fractal.h"
#include "mapgen_support.h"
#include "rand.h"

namespace {

class MapgenIslandsTest : public ::testing::Test {
protected:
  void TearDown() override { teardown_game(); }
};

struct fallback_case {
  int generator, xsize, ysize, nplayers, landmass;
  int want_generator;
  const char *want_log; /* nullptr: no fall-back line at all */
};

TEST_F(MapgenIslandsTest, GeneratorsFallBackAsTheyShould)
{
  const fallback_case cases[] = {
      /* Generator 3 needs 40 x 40 and says so. */
      {3, 39, 40, 3, 30, 2, "Falling back to generator 2."},
      {3, 40, 39, 3, 30, 2, "Falling back to generator 2."},
      {3, 40, 40, 3, 30, 3, nullptr},
      /* Too much land for 4 and 3, silently, down to 2. */
      {4, 50, 40, 3, 81, 2, nullptr},
      {3, 50, 40, 3, 81, 2, nullptr},
      /* Generator 4 needs two players; 3 then runs. */
      {4, 50, 40, 1, 30, 3, nullptr},
      /* More than 85 per cent is too much for 2. */
      {2, 50, 40, 3, 86, 1, nullptr},
      /* Rows too few for any island: every big island fails until the
       * fractions meet. */
      {2, 40, 6, 2, 30, 1, "Falling back to generator 1."},
  };

  for (const fallback_case &c : cases) {
    gen_params p;

    p.generator = c.generator;
    p.xsize = c.xsize;
    p.ysize = c.ysize;
    p.nplayers = c.nplayers;
    p.landmass = c.landmass;
    SCOPED_TRACE(describe(p));
    setup_game(p);
    LogCapture log(LOG_NORMAL);

    map_fractal_generate();
    EXPECT_EQ(c.want_generator, map.generator);
    if (c.want_log != nullptr) {
      EXPECT_TRUE(log.contains(c.want_log));
    } else {
      EXPECT_FALSE(log.contains("Falling back"));
    }
    teardown_game();
  }
}

TEST_F(MapgenIslandsTest, FallbackFromGenerator2LeavesNoIslandData)
{
  gen_params p;

  p.generator = 2;
  p.xsize = 40;
  p.ysize = 6;
  p.nplayers = 2;
  setup_game(p);
  LogCapture log(LOG_VERBOSE);

  map_fractal_generate();
  ASSERT_EQ(1, map.generator);
  EXPECT_TRUE(log.contains(
      "Island too small, trying again with all smaller islands."));
  /* Generator 1 numbers nothing; the set-up numbers the continents and
   * makes island records from them. */
  EXPECT_TRUE(islands.empty());
  EXPECT_EQ(0, map.num_continents);
  whole_map_iterate(x, y) {
    EXPECT_EQ(0, map_get_continent(x, y));
    if (map_get_terrain(x, y) == T_OCEAN) {
      EXPECT_FALSE(map_has_special(x, y, S_RIVER));
    }
  } whole_map_iterate_end;
}

/* Starting slots of the island records 3 and up. */
std::multiset<int> slots_of_islands()
{
  std::multiset<int> slots;

  for (int c = 3; c <= map.num_continents; c++) {
    if (islands[c].starters != 0) {
      slots.insert(islands[c].starters);
    }
  }
  return slots;
}

TEST_F(MapgenIslandsTest, Generator4SharesIslandsByTwoOrThree)
{
  gen_params p;

  p.generator = 4;
  p.xsize = 60;
  p.ysize = 40;
  p.nplayers = 3;
  generate(p, false);
  ASSERT_EQ(4, map.generator);
  EXPECT_EQ((std::multiset<int>{3}), slots_of_islands());
  teardown_game();

  p.nplayers = 4;
  generate(p, false);
  ASSERT_EQ(4, map.generator);
  EXPECT_EQ((std::multiset<int>{2, 2}), slots_of_islands());
  teardown_game();

  p.nplayers = 5;
  generate(p, false);
  ASSERT_EQ(4, map.generator);
  EXPECT_EQ((std::multiset<int>{2, 3}), slots_of_islands());
}

TEST_F(MapgenIslandsTest, WithoutPolesIslandsAreNumberedFromThree)
{
  for (int generator = 2; generator <= 4; generator++) {
    gen_params p;

    p.generator = generator;
    p.topology = TF_WRAPX | TF_WRAPY;
    p.tinyisles = true;
    SCOPED_TRACE(describe(p));
    generate(p, false);
    ASSERT_EQ(generator, map.generator);

    std::set<int> numbers;

    whole_map_iterate(x, y) {
      if (map_get_terrain(x, y) != T_OCEAN) {
        numbers.insert(map_get_continent(x, y));
      }
    } whole_map_iterate_end;
    ASSERT_FALSE(numbers.empty());
    EXPECT_GE(*numbers.begin(), 3);
    EXPECT_EQ(2 + static_cast<int>(numbers.size()), map.num_continents);
    teardown_game();
  }
}

TEST_F(MapgenIslandsTest, FractalMidpointsKeepHeightsAlreadySet)
{
  gen_params p;

  p.xsize = 40;
  p.ysize = 30;
  setup_game(p);
  mapgen.height_map.assign(map_num_tiles(), 0);
  hnat(0, 0) = 100;
  hnat(8, 0) = 300;
  hnat(0, 8) = 500;
  hnat(8, 8) = 700;
  /* The midpoint of the top edge already has a height. */
  hnat(4, 0) = -7;

  gen5rec(60, 0, 0, 8, 8);

  EXPECT_EQ(-7, hnat(4, 0));
  /* The other points of the block were set. */
  EXPECT_NE(0, hnat(4, 8));
  EXPECT_NE(0, hnat(0, 4));
  EXPECT_NE(0, hnat(8, 4));
  EXPECT_NE(0, hnat(4, 4));
  /* Near the means: the displacement is below the step. */
  EXPECT_NEAR((500 + 700) / 2, hnat(4, 8), 30);
  EXPECT_NEAR((100 + 300 + 500 + 700) / 4, hnat(4, 4), 30);
  free_height_map();
}

TEST_F(MapgenIslandsTest, FractalBlocksReachingTheWrapTakeColumnZero)
{
  gen_params p;

  p.xsize = 40;
  p.ysize = 30;
  p.topology = TF_WRAPX;
  setup_game(p);
  mapgen.height_map.assign(map_num_tiles(), 0);
  hnat(36, 0) = 1000;
  hnat(0, 0) = 3000;
  hnat(36, 4) = 1000;
  hnat(0, 4) = 3000;

  /* x1 = xsize: the far corners are those of column 0. */
  gen5rec(4, 36, 0, 40, 4);

  EXPECT_NEAR(2000, hnat(38, 0), 2);
  EXPECT_NEAR(2000, hnat(38, 2), 2);
  free_height_map();
}

} // namespace
