/* The driver and the terrain passes: terrain shares, the generator's own
 * seed, reproducible maps, the bounded loops and tiny islands. */
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "mapgen_support.h"
#include "rand.h"
#include "terrain.h"

namespace {

// Looping tests tear down each game themselves. TearDown serves the others and any test that an
// ASSERT ends early.
class MapgenTest : public ::testing::Test {
protected:
  void TearDown() override { teardown_game(); }
};

// Compared field by field, because a memcmp of the whole struct would also compare any padding
// bytes.
bool same_state(const RANDOM_STATE &a, const RANDOM_STATE &b)
{
  return memcmp(a.v, b.v, sizeof(a.v)) == 0 && a.j == b.j && a.k == b.k
         && a.x == b.x && a.is_init == b.is_init;
}

// The six shares as set, then as adjust_terrain_param must leave them in the map settings.
struct share_case {
  int mountains, deserts, forests, swamps, grass, rivers;
  enum terrain_river_type style;
  int want_mountains, want_deserts, want_forests, want_swamps, want_grass,
      want_rivers;
};

TEST_F(MapgenTest, TerrainSharesAreNormalisedTo95)
{
  // Scaling drops fractions and grass takes what is left, so the sum is exactly 95. In the third
  // case 30, 5, 20, 5 and 5 become 28, 4, 19, 4 and 4, which leaves 36 for grass. Rivers as a
  // special stay out of the sum and keep their value, as the 7 in the second case does.
  const share_case cases[] = {
      /* Already 95 (rivers are not counted as a special). */
      {30, 5, 20, 5, 35, 5, R_AS_SPECIAL, 30, 5, 20, 5, 35, 5},
      /* Sum 50: each becomes value * 95 / 50, grass takes the rest. */
      {10, 10, 10, 10, 10, 7, R_AS_SPECIAL, 19, 19, 19, 19, 19, 7},
      /* Rivers as terrain count, and are scaled too: sum 100. */
      {30, 5, 20, 5, 35, 5, R_AS_TERRAIN, 28, 4, 19, 4, 36, 4},
      /* Already 95 with rivers as terrain. */
      {30, 5, 20, 5, 30, 5, R_AS_TERRAIN, 30, 5, 20, 5, 30, 5},
  };

  for (const share_case &c : cases) {
    gen_params p;

    p.mountains = c.mountains;
    p.deserts = c.deserts;
    p.forests = c.forests;
    p.swamps = c.swamps;
    p.grass = c.grass;
    p.rivers = c.rivers;
    p.river_style = c.style;
    setup_game(p);
    adjust_terrain_param();
    EXPECT_EQ(c.want_mountains, map.mountains);
    EXPECT_EQ(c.want_deserts, map.deserts);
    EXPECT_EQ(c.want_forests, map.forestsize);
    EXPECT_EQ(c.want_swamps, map.swampsize);
    EXPECT_EQ(c.want_grass, map.grasssize);
    EXPECT_EQ(c.want_rivers, map.riverlength);
    teardown_game();
  }
}

TEST_F(MapgenTest, SameSeedsGiveTheSameMapAndOnlyRandseedMovesStarts)
{
  for (int generator = 1; generator <= 5; generator++) {
    gen_params p;

    p.generator = generator;
    p.nplayers = 4;
    p.seed = 4242;
    p.randseed = 99;
    SCOPED_TRACE(describe(p));

    generate(p);
    const map_snapshot first = take_snapshot();
    teardown_game();

    // setup_game seeds both sequences again from the same p, so nothing may carry over from the
    // first run.
    generate(p);
    const map_snapshot second = take_snapshot();
    teardown_game();

    EXPECT_EQ(first.terrain, second.terrain);
    EXPECT_EQ(first.special, second.special);
    EXPECT_EQ(first.continent, second.continent);
    ASSERT_EQ(first.starts.size(), second.starts.size());
    for (size_t i = 0; i < first.starts.size(); i++) {
      EXPECT_EQ(first.starts[i].x, second.starts[i].x);
      EXPECT_EQ(first.starts[i].y, second.starts[i].y);
    }

    // Only the game's sequence changes. The tiles depend on map.seed alone and must stay equal.
    p.randseed = 100;
    generate(p);
    const map_snapshot other = take_snapshot();

    EXPECT_EQ(first.terrain, other.terrain);
    EXPECT_EQ(first.special, other.special);
    EXPECT_EQ(first.continent, other.continent);
    // One start that differs is enough, since separate draws may still pick some of the same
    // tiles. Both seeds are fixed, so the outcome does not vary between runs.
    bool moved = false;

    ASSERT_EQ(first.starts.size(), other.starts.size());
    for (size_t i = 0; i < first.starts.size(); i++) {
      if (first.starts[i].x != other.starts[i].x
          || first.starts[i].y != other.starts[i].y) {
        moved = true;
      }
    }
    EXPECT_TRUE(moved);
    teardown_game();
  }
}

TEST_F(MapgenTest, GameRandomStateIsTheSameAfterEveryGenerator)
{
  for (int generator = 1; generator <= 5; generator++) {
    gen_params p;

    p.generator = generator;
    setup_game(p);
    // The generator draws from its own seed and must put the game's sequence back, or later draws
    // in the game would depend on which generator ran. This holds for a map seed other than 0;
    // with 0 the seed itself comes from the game's sequence.
    const RANDOM_STATE before = get_myrand_state();

    map_fractal_generate();
    EXPECT_TRUE(same_state(before, get_myrand_state())) << generator;
    teardown_game();
  }
}

TEST_F(MapgenTest, SeedZeroDrawsASeedThatReproducesTheMap)
{
  gen_params p;

  p.seed = 0;
  p.randseed = 5;
  setup_game(p);
  map_fractal_generate();
  // Kept aside because the next setup_game overwrites map.seed.
  const int drawn = map.seed;
  const map_snapshot first = take_snapshot();

  EXPECT_GT(drawn, 0);
  teardown_game();

  // With a seed other than 0 nothing is drawn for it, so the same terrain must come back.
  p.seed = drawn;
  setup_game(p);
  map_fractal_generate();
  EXPECT_EQ(first.terrain, take_snapshot().terrain);
  teardown_game();

  /* Another game sequence draws another seed. */
  p.seed = 0;
  p.randseed = 6;
  setup_game(p);
  map_fractal_generate();
  EXPECT_NE(drawn, map.seed);
}

TEST_F(MapgenTest, MakeLandStopsAfterFiftyRounds)
{
  /* Every height equal: the land count is all or nothing and never comes
   * within maxval / 40 of the target. */
  gen_params p;

  p.rivers = 0;
  setup_game(p);
  map_allocate();
  // make_land is called directly, so the test supplies what it works on: allocated tiles, one
  // height per tile, maxval and has_poles.
  mapgen.height_map.assign(map_num_tiles(), 0);
  mapgen.maxval = 100;
  mapgen.has_poles = false;
  make_land();

  // Reaching this line shows that the loop ended. The last round leaves all 2000 tiles as land
  // although 30 per cent was asked for.
  EXPECT_EQ(map_num_tiles(), count_tiles(is_land_tile));
  // The height map is shared state that the test filled itself, so it also releases it.
  free_height_map();
}

TEST_F(MapgenTest, ForestsStopWhenNoGrasslandIsLeft)
{
  gen_params p;

  // Far more forest than two usable tiles can hold, so the pass can only end by running out of
  // grassland.
  p.forests = 100;
  setup_game(p);
  map_allocate();
  mapgen.height_map.assign(map_num_tiles(), 0);
  /* A little grassland, and some on the edge rows where no forest grows. */
  whole_map_iterate(x, y) {
    map_set_terrain(x, y, T_OCEAN);
  } whole_map_iterate_end;
  // These two tiles stay grassland for good, so the pass must not count them as land still to be
  // planted.
  map_set_terrain(3, 0, T_GRASSLAND);
  map_set_terrain(7, map.ysize - 1, T_GRASSLAND);
  map_set_terrain(10, 10, T_GRASSLAND);
  map_set_terrain(11, 10, T_GRASSLAND);

  make_forests();

  EXPECT_EQ(T_GRASSLAND, map_get_terrain(3, 0));
  EXPECT_EQ(T_GRASSLAND, map_get_terrain(7, map.ysize - 1));
  EXPECT_NE(T_GRASSLAND, map_get_terrain(10, 10));
  EXPECT_NE(T_GRASSLAND, map_get_terrain(11, 10));
  free_height_map();
}

TEST_F(MapgenTest, TinyIslandsGoDiagonalPairsToo)
{
  gen_params p;

  setup_game(p);
  map_allocate();
  whole_map_iterate(x, y) {
    map_set_terrain(x, y, T_OCEAN);
  } whole_map_iterate_end;
  /* A diagonal pair: neither tile has an orthogonal land neighbour. */
  map_set_terrain(5, 5, T_GRASSLAND);
  // A different terrain from its partner: what counts is land or ocean, not the kind of land.
  map_set_terrain(6, 6, T_HILLS);
  // The river and the continent number have to go with the terrain, since an ocean tile carries
  // neither.
  map_set_special(5, 5, S_RIVER);
  map_set_continent(5, 5, 4);
  /* An orthogonal pair stays. */
  map_set_terrain(20, 20, T_GRASSLAND);
  map_set_terrain(21, 20, T_GRASSLAND);

  remove_tiny_islands();

  EXPECT_EQ(T_OCEAN, map_get_terrain(5, 5));
  EXPECT_EQ(T_OCEAN, map_get_terrain(6, 6));
  EXPECT_FALSE(map_has_special(5, 5, S_RIVER));
  EXPECT_EQ(0, map_get_continent(5, 5));
  EXPECT_EQ(T_GRASSLAND, map_get_terrain(20, 20));
  EXPECT_EQ(T_GRASSLAND, map_get_terrain(21, 20));
}

TEST_F(MapgenTest, TinyIslandsStayWhenAllowed)
{
  /* Generator 1 leaves lone land tiles here and there; with tinyisles
   * they survive. */
  int tiny = 0;

  // Stops at the first seed that leaves a tiny island and tries six at most. One is enough to show
  // that the removal pass was skipped.
  for (int seed = 1; seed <= 6 && tiny == 0; seed++) {
    gen_params p;

    p.generator = 1;
    p.seed = seed;
    p.tinyisles = true;
    p.landmass = 15;
    generate(p, false);
    tiny += count_tiles(is_tiny_island);
    teardown_game();
  }
  EXPECT_GT(tiny, 0);
}

TEST_F(MapgenTest, NoRiversWhenRiversIsZero)
{
  for (int generator : {1, 5}) {
    // Both forms are checked under both styles, so a river of the wrong form would fail as well.
    for (enum terrain_river_type style : {R_AS_SPECIAL, R_AS_TERRAIN}) {
      gen_params p;

      p.generator = generator;
      p.rivers = 0;
      p.river_style = style;
      generate(p, false);
      whole_map_iterate(x, y) {
        EXPECT_FALSE(map_has_special(x, y, S_RIVER));
        EXPECT_NE(T_RIVER, map_get_terrain(x, y));
      } whole_map_iterate_end;
      teardown_game();
    }
  }
}

TEST_F(MapgenTest, RiversAppearWhenAsked)
{
  for (enum terrain_river_type style : {R_AS_SPECIAL, R_AS_TERRAIN}) {
    gen_params p;

    p.rivers = 20;
    p.river_style = style;
    generate(p, false);
    // A tile counts once whichever form its river takes, so one lower bound serves both styles.
    int rivers = count_tiles([](int x, int y) {
      return map_has_special(x, y, S_RIVER)
             || map_get_terrain(x, y) == T_RIVER;
    });

    /* (2000 - 100) * 20 * 30 * 10 / 53248 = 21 tiles wanted. */
    EXPECT_GE(rivers, 21) << style;
    teardown_game();
  }
}

TEST_F(MapgenTest, GeneratorZeroWithoutAMapFallsBackToOne)
{
  gen_params p;

  // Generator 0 means keeping the map that is already there. setup_game leaves no tiles allocated,
  // so there is nothing to keep and generator 1 has to run.
  p.generator = 0;
  setup_game(p);
  LogCapture log(LOG_NORMAL);

  map_fractal_generate();
  EXPECT_EQ(1, map.generator);
  ASSERT_FALSE(map_is_empty());
  EXPECT_TRUE(log.contains("Falling back to generator 1."));
  EXPECT_GT(count_tiles(is_land_tile), 0);
}

TEST_F(MapgenTest, GeneratorZeroKeepsALoadedMap)
{
  gen_params p;

  p.generator = 0;
  p.huts = 0;
  setup_game(p);
  map_allocate();
  whole_map_iterate(x, y) {
    map_set_terrain(x, y, T_GRASSLAND);
  } whole_map_iterate_end;
  // The one hut of the loaded map. With have_huts set, generation must neither add huts nor remove
  // this one.
  map_set_special(10, 10, S_HUT);
  map.have_huts = true;

  map_fractal_generate();
  EXPECT_EQ(0, map.generator);
  // The test left this flag unset, so the first call adds resources and sets it. The second call
  // below finds it set and must leave the count as it is.
  EXPECT_TRUE(map.have_specials);
  whole_map_iterate(x, y) {
    EXPECT_EQ(T_GRASSLAND, map_get_terrain(x, y));
    // Comparing the two truth values checks both sides at once: a hut at (10, 10) and none
    // elsewhere.
    EXPECT_EQ(x == 10 && y == 10, map_has_special(x, y, S_HUT));
  } whole_map_iterate_end;
  const int resources = count_tiles(has_resource);

  EXPECT_GT(resources, 0);

  /* A map that has its resources gets no more. */
  map_fractal_generate();
  EXPECT_EQ(resources, count_tiles(has_resource));
}

} // namespace

namespace {

TEST_F(MapgenTest, MapsAreTheSameFromBuildToBuild)
{
  /* Recorded once; a change here means that some pass now draws in
   * another order or decides differently, and every map changes.
   * Generators 2 to 4 were recorded anew when island growth came to draw
   * from the island's border cells and failed islands to shrink by
   * halving. */
  const std::uint64_t want[2][6] = {
      {0, 0xcc86e66de418e790ULL, 0xebdf95da6fce112dULL, 0xc0668053e70cc449ULL,
       0xd7da41f7e8315d25ULL, 0xe7ca999ab4216cd4ULL},
      {0, 0xddcb90ce52e67302ULL, 0xcf0b81cda8220bc0ULL, 0xf687004954d81d18ULL,
       0xcb3d7f54eb739e3cULL, 0xaf5e98fe96e377e7ULL},
  };

  for (int set = 0; set < 2; set++) {
    // The generator number is the column of want, so column 0 is only there to keep the index
    // simple.
    for (int generator = 1; generator <= 5; generator++) {
      gen_params p;

      p.generator = generator;
      p.nplayers = 4;
      p.seed = 31337;
      p.randseed = 271;
      p.landmass = 40;
      // The second set takes other paths: no wrapping, more land, tiny islands kept and rivers as
      // terrain.
      if (set == 1) {
        p.nplayers = 3;
        p.landmass = 70;
        p.topology = 0;
        p.tinyisles = true;
        p.river_style = R_AS_TERRAIN;
        p.rivers = 10;
      }
      // The start positions are made too and enter the digest, which is why randseed is fixed
      // along with the map seed.
      generate(p);
      EXPECT_EQ(want[set][generator], map_digest()) << generator;
      teardown_game();
    }
  }
}

} // namespace
