/* Properties every generated map has, over many seeds, every generator and
 * every topology: land share, tiny islands, poles, continents, resources,
 * huts, rivers and start positions. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "mapgen_support.h"
#include "terrain.h"

namespace {

// One generator and topology pair. Each pair becomes one test instance, and that instance
// generates kSeeds maps.
struct case_params {
  int generator;
  int topology;
};

// gtest accepts only letters, digits and underscores here and needs a different name for each
// instance. Generator 3 with topology 1 gives gen3_topo1.
std::string case_name(const ::testing::TestParamInfo<case_params> &param_info)
{
  return "gen" + std::to_string(param_info.param.generator) + "_topo"
         + std::to_string(param_info.param.topology);
}

/* Settings varied with the seed. */
constexpr int landmasses[] = {15, 30, 50, 70, 85};
// Read with the same index as landmasses, so the two settings change together: seeds 3 and 8 both
// ask for 70 per cent land and one player.
constexpr int player_counts[] = {2, 3, 4, 1, 5};

// The result depends only on the case and the seed, so a failing map can be made again. describe
// prints p.seed, so "seed 1007" in a trace means index 7. Over indices 0 to 9 the poles are not
// separated for 2, 5 and 8, and rivers are terrain for 3 and 7.
gen_params params_for(const case_params &c, int seed)
{
  gen_params p;

  p.generator = c.generator;
  p.topology = c.topology;
  p.seed = 1000 + seed;
  p.randseed = 77 + seed;
  p.landmass = landmasses[seed % 5];
  p.nplayers = player_counts[seed % 5];
  p.separatepoles = seed % 3 != 2;
  p.river_style = seed % 4 == 3 ? R_AS_TERRAIN : R_AS_SPECIAL;
  p.rivers = seed % 4 == 3 ? 5 : 15;
  return p;
}

// Pole rows are rows of the native layout. The map y is not the row on an isometric layout, so the
// position is converted first.
int nat_row(int x, int y)
{
  int nx, ny;

  map_to_native_pos(&nx, &ny, x, y);
  return ny;
}

bool is_land(int x, int y)
{
  return map_get_terrain(x, y) != T_OCEAN;
}

// Rivers are a special or a terrain depending on river_style. Testing both forms lets the checks
// below ignore the style.
bool is_river_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_RIVER || map_has_special(x, y, S_RIVER);
}

bool is_polar(enum tile_terrain_type t)
{
  return t == T_ARCTIC || t == T_TUNDRA;
}

/* The land share of a 50 x 40 map, measured once over these seeds and
 * locked with some room.  The height-map generators come within 9 points
 * of landmass.  The island generators give every island a ring of sea, so
 * they fall short the more land is asked for (at 85 per cent they make
 * about 50); they never overshoot by more than 3. */
void expect_land_share(int generator, int landmass, int share)
{
  if (generator == 1 || generator == 5) {
    EXPECT_LE(abs(share - landmass), 12) << "share " << share;
  } else {
    // landmass / 2 drops the fraction: for 85 per cent asked, a share from 42 to 90 passes.
    EXPECT_LE(share, landmass + 5);
    EXPECT_GE(share, landmass / 2);
  }
}

// TearDown is needed when an ASSERT leaves the test body early. On a full run it follows the
// teardown of the last seed, so teardown_game has to stand being called twice.
class MapgenProperties : public ::testing::TestWithParam<case_params> {
protected:
  void TearDown() override { teardown_game(); }
};

// Ten seeds go through the five land and player settings twice.
constexpr int kSeeds = 10;

TEST_P(MapgenProperties, HoldOnEveryMap)
{
  const case_params c = GetParam();

  for (int seed = 0; seed < kSeeds; seed++) {
    const gen_params p = params_for(c, seed);
    SCOPED_TRACE(describe(p));

    generate(p);
    // The generator may fall back and then changes map.generator, for example from 4 to 3 with a
    // single player. The checks below must go by the one that ran, not by c.generator.
    const int generator_ran = map.generator;
    // A map that wraps from north to south has no edge rows and so no poles.
    const bool poles = !(p.topology & TF_WRAPY);
    const bool iso = (p.topology & TF_ISO) != 0;

    /* Land share. */
    int land = 0;

    whole_map_iterate(x, y) {
      if (is_land(x, y)) {
        land++;
      }
    } whole_map_iterate_end;
    // Integer per cent: 619 land tiles of 2000 count as 30.
    expect_land_share(generator_ran, p.landmass, land * 100 / map_num_tiles());

    /* No one-tile islands. */
    whole_map_iterate(x, y) {
      if (!is_land(x, y)) {
        continue;
      }
      // Only orthogonal neighbours count, as in remove_tiny_islands, so two land tiles touching at
      // a corner are still tiny islands.
      bool neighbour = false;

      cardinal_adjc_iterate(x, y, x1, y1) {
        if (is_land(x1, y1)) {
          neighbour = true;
        }
      } cardinal_adjc_iterate_end;
      EXPECT_TRUE(neighbour) << "tiny island at " << x << "," << y;
    } whole_map_iterate_end;

    /* Poles. */
    whole_map_iterate(x, y) {
      enum tile_terrain_type t = map_get_terrain(x, y);
      int row = nat_row(x, y);

      if (!poles) {
        EXPECT_NE(T_ARCTIC, t) << x << "," << y;
        // After generators 2 to 4 tundra is accepted on a map without poles.
        if (generator_ran == 1 || generator_ran == 5) {
          EXPECT_NE(T_TUNDRA, t) << x << "," << y;
        }
        continue;
      }
      if (row == 0 || row == map.ysize - 1) {
        /* A one-tile island is removed, and on the isometric layout a
         * pole tile has its orthogonal neighbours in the next row only. */
        if (!iso) {
          EXPECT_TRUE(t == T_ARCTIC || t == T_TUNDRA
                      || (t == T_RIVER && generator_ran != 2
                          && generator_ran != 3 && generator_ran != 4))
              << x << "," << y << " " << t;
        } else {
          EXPECT_TRUE(t == T_OCEAN || is_polar(t) || t == T_RIVER);
        }
      }
      // With 40 rows, rows 2 and 37 must be open sea all the way round. That leaves rows 0 and 1
      // and rows 38 and 39 to the poles, the limits the continent check below uses.
      if ((generator_ran == 1 || generator_ran == 5) && p.separatepoles
          && (row == 2 || row == map.ysize - 3)) {
        EXPECT_EQ(T_OCEAN, t) << "pole passage at " << x << "," << y;
      }
    } whole_map_iterate_end;

    /* Continents. */
    int max_cont = 0;

    // Diagonal neighbours belong to the same continent here, unlike in the tiny island check.
    // Comparing each land tile with its land neighbours is enough to show that a connected land
    // mass carries one number throughout.
    whole_map_iterate(x, y) {
      int cont = map_get_continent(x, y);

      if (!is_land(x, y)) {
        EXPECT_EQ(0, cont) << x << "," << y;
        continue;
      }
      EXPECT_GT(cont, 0) << x << "," << y;
      max_cont = std::max(max_cont, cont);
      adjc_iterate(x, y, x1, y1) {
        if (is_land(x1, y1)) {
          EXPECT_EQ(cont, map_get_continent(x1, y1))
              << x << "," << y << " and " << x1 << "," << y1;
        }
      } adjc_iterate_end;
      if (poles && p.separatepoles && (cont == 1 || cont == 2)) {
        int row = nat_row(x, y);

        EXPECT_TRUE(cont == 1 ? row <= 1 : row >= map.ysize - 2)
            << "pole continent " << cont << " at row " << row;
      }
      if (!poles && generator_ran >= 2 && generator_ran <= 4) {
        EXPECT_GE(cont, 3);
      }
    } whole_map_iterate_end;
    // Island records are indexed by continent number and there are num_continents + 1 of them, so
    // a larger number would reach past their end.
    EXPECT_LE(max_cont, map.num_continents);

    /* Resources and huts. */
    int huts = 0;

    whole_map_iterate(x, y) {
      const int row = nat_row(x, y);

      // Resources keep off the first and last row, lie on the sea only along a coast, and have no
      // other resource in the 3 x 3 block around them.
      if (map_has_special(x, y, S_SPECIAL_1)
          || map_has_special(x, y, S_SPECIAL_2)) {
        EXPECT_TRUE(row != 0 && row != map.ysize - 1);
        EXPECT_TRUE(is_land(x, y) || is_coastline(x, y));
        square_iterate(x, y, 1, x1, y1) {
          if (x1 == x && y1 == y) {
            continue;
          }
          EXPECT_FALSE(map_has_special(x1, y1, S_SPECIAL_1)
                       || map_has_special(x1, y1, S_SPECIAL_2))
              << "resources at " << x << "," << y << " and " << x1 << ","
              << y1;
        } square_iterate_end;
      }
      if (map_has_special(x, y, S_HUT)) {
        huts++;
        EXPECT_TRUE(is_land(x, y));
        // Radius 3 is a block of 7 x 7 tiles, so two huts are at least 4 tiles apart.
        square_iterate(x, y, 3, x1, y1) {
          if (x1 != x || y1 != y) {
            EXPECT_FALSE(map_has_special(x1, y1, S_HUT))
                << "huts at " << x << "," << y << " and " << x1 << "," << y1;
          }
        } square_iterate_end;
      }
    } whole_map_iterate_end;
    // Only an upper bound, since make_huts can run out of picks before it has placed them all.
    EXPECT_LE(huts, p.huts);

    /* Every river group reaches the ocean. */
    std::vector<int> group(map_num_tiles(), 0);
    // Group 0 means not visited yet. Each unvisited river tile starts a flood fill over its
    // orthogonal river neighbours, and one ocean tile beside any member is enough for the whole
    // group.
    int groups = 0;

    whole_map_iterate(x, y) {
      if (!is_river_tile(x, y) || group[map_pos_to_index(x, y)] != 0) {
        continue;
      }
      groups++;
      bool reaches = false;
      std::vector<int> stack = {map_pos_to_index(x, y)};

      group[stack.back()] = groups;
      while (!stack.empty()) {
        int x0, y0;

        index_to_map_pos(&x0, &y0, stack.back());
        stack.pop_back();
        cardinal_adjc_iterate(x0, y0, x1, y1) {
          int index = map_pos_to_index(x1, y1);

          if (map_get_terrain(x1, y1) == T_OCEAN) {
            reaches = true;
          } else if (is_river_tile(x1, y1) && group[index] == 0) {
            // Marked when pushed, not when popped, so a tile reached from two sides goes on the
            // stack once.
            group[index] = groups;
            stack.push_back(index);
          }
        } cardinal_adjc_iterate_end;
      }
      EXPECT_TRUE(reaches) << "river at " << x << "," << y;
    } whole_map_iterate_end;

    /* Start positions. */
    ASSERT_EQ(p.nplayers, map.num_start_positions);
    for (int i = 0; i < map.num_start_positions; i++) {
      const map_position &sp = map.start_positions[i];

      // Fatal, because the lookups that follow need a position on the map.
      ASSERT_TRUE(is_normal_map_pos(sp.x, sp.y));
      enum tile_terrain_type t = map_get_terrain(sp.x, sp.y);

      EXPECT_TRUE(t == T_GRASSLAND || t == T_PLAINS || t == T_RIVER) << t;
      EXPECT_FALSE(map_has_special(sp.x, sp.y, S_HUT));
      int cont = map_get_continent(sp.x, sp.y);

      // Numbers 1 and 2 are kept from players even when the map has no poles.
      if (p.separatepoles) {
        EXPECT_GT(cont, 2);
      }
      // Looking only at earlier positions compares each pair once.
      for (int j = 0; j < i; j++) {
        EXPECT_FALSE(same_pos(sp.x, sp.y, map.start_positions[j].x,
                              map.start_positions[j].y));
      }
    }

    teardown_game();
  }
}

// Five generators by four topologies make 20 instances, or 200 maps with ten seeds each.
std::vector<case_params> all_cases()
{
  std::vector<case_params> cases;

  for (int generator = 1; generator <= 5; generator++) {
    /* The topologies the settings allow (the isometric layouts are not
     * among them). */
    for (int topology = 0; topology < 4; topology++) {
      cases.push_back({generator, topology});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllGenerators, MapgenProperties,
                         ::testing::ValuesIn(all_cases()), case_name);

} // namespace
