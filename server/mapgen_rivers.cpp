/*
 * mapgen_rivers: river tracing.  A river is first traced in the river map
 * only; it reaches the real map when it ended at water.
 */
#include "mapgen_rivers.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "log.h"
#include "map.h"
#include "rand.h"
#include "terrain.h"

#include "mapgen.h"

/* One set of river_map_type bits per tile, native index order, while
 * make_rivers runs. */
static std::vector<int> river_map;
/* Indexes of the entries of river_map that are not 0, so that clearing it
 * for the next river costs only what the last one touched. */
static std::vector<int> river_touched;

static int river_bits(int x, int y)
{
  return river_map[map_pos_to_index(x, y)];
}

static void river_mark(int x, int y, enum river_map_type type)
{
  int index = map_pos_to_index(x, y);

  if (river_map[index] == 0) {
    river_touched.push_back(index);
  }
  river_map[index] |= 1 << type;
}

static void river_map_clear(void)
{
  for (int index : river_touched) {
    river_map[index] = 0;
  }
  river_touched.clear();
}

/* River terrain or the river special. */
static bool is_river(int x, int y)
{
  return map_get_terrain(x, y) == T_RIVER || map_has_special(x, y, S_RIVER);
}

static int count_cardinal_terrain(int x, int y, enum tile_terrain_type t)
{
  int count = 0;

  cardinal_adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) == t) {
      count++;
    }
  } cardinal_adjc_iterate_end;
  return count;
}

static int count_cardinal_rivers(int x, int y)
{
  int count = 0;

  cardinal_adjc_iterate(x, y, x1, y1) {
    if (is_river(x1, y1)) {
      count++;
    }
  } cardinal_adjc_iterate_end;
  return count;
}

/* The tests rate a candidate tile; lower is better. */

static int river_test_blocked(int x, int y)
{
  if ((river_bits(x, y) & (1 << RS_BLOCKED)) != 0) {
    return 1;
  }
  /* "All four" are the orthogonal neighbours that lie on the map. */
  cardinal_adjc_iterate(x, y, x1, y1) {
    if ((river_bits(x1, y1) & (1 << RS_BLOCKED)) == 0) {
      return 0;
    }
  } cardinal_adjc_iterate_end;
  return 1;
}

static int river_test_rivergrid(int x, int y)
{
  return count_cardinal_rivers(x, y) > 1 ? 1 : 0;
}

static int river_test_highlands(int x, int y)
{
  switch (map_get_terrain(x, y)) {
  case T_HILLS:
    return 1;
  case T_MOUNTAINS:
    return 2;
  default:
    return 0;
  }
}

static int river_test_adjacent_ocean(int x, int y)
{
  return 4 - count_cardinal_terrain(x, y, T_OCEAN);
}

static int river_test_adjacent_river(int x, int y)
{
  return 4 - count_cardinal_rivers(x, y);
}

static int river_test_adjacent_highlands(int x, int y)
{
  return count_cardinal_terrain(x, y, T_HILLS)
         + 2 * count_cardinal_terrain(x, y, T_MOUNTAINS);
}

static int river_test_swamp(int x, int y)
{
  return map_get_terrain(x, y) == T_SWAMP ? 0 : 1;
}

static int river_test_adjacent_swamp(int x, int y)
{
  return 4 - count_cardinal_terrain(x, y, T_SWAMP);
}

static int river_test_height_map(int x, int y)
{
  return hmap(x, y);
}

struct test_func {
  int (*func)(int x, int y);
  bool fatal;
};

static constexpr struct test_func test_funcs[] = {
    {river_test_blocked, true},         {river_test_rivergrid, true},
    {river_test_highlands, false},      {river_test_adjacent_ocean, false},
    {river_test_adjacent_river, false}, {river_test_adjacent_highlands, false},
    {river_test_swamp, false},          {river_test_adjacent_swamp, false},
    {river_test_height_map, false},
};
static_assert(std::size(test_funcs) == 9, "nine river tests");

static void river_blockmark(int x, int y)
{
  freelog(LOG_DEBUG, "Blockmarking (%d, %d) and adjacent tiles.", x, y);
  river_mark(x, y, RS_BLOCKED);
  cardinal_adjc_iterate(x, y, x1, y1) {
    river_mark(x1, y1, RS_BLOCKED);
  } cardinal_adjc_iterate_end;
}

/* Traces one river from (x, y) in the river map; true when it reached the
 * sea or another river.  Every step blocks the tile it leaves and that
 * tile's neighbours, and a blocked candidate is fatal, so a river visits
 * fewer tiles than the map has and the loop ends. */
static bool make_river(int x, int y)
{
  for (;;) {
    river_mark(x, y, RS_RIVER);
    freelog(LOG_DEBUG,
            "The tile at (%d, %d) has been marked as river in river_map.\n", x,
            y);

    bool ends = false;

    cardinal_adjc_iterate(x, y, x1, y1) {
      if (is_river(x1, y1) || map_get_terrain(x1, y1) == T_OCEAN) {
        ends = true;
        break;
      }
    } cardinal_adjc_iterate_end;
    if (ends) {
      freelog(LOG_DEBUG, "The river ended at (%d, %d).\n", x, y);
      return true;
    }

    freelog(LOG_DEBUG,
            "The river did not end at (%d, %d). Evaluating directions...\n", x,
            y);

    /* Candidates in the order east, south, west, north. */
    bool valid[4];
    int cand_x[4], cand_y[4], value[4];

    for (int d = 0; d < 4; d++) {
      cand_x[d] = x + CAR_DIR_DX[d];
      cand_y[d] = y + CAR_DIR_DY[d];
      valid[d] = normalize_map_pos(&cand_x[d], &cand_y[d]);
    }

    for (const struct test_func &test : test_funcs) {
      int best_val = -1;

      for (int d = 0; d < 4; d++) {
        if (!valid[d]) {
          continue;
        }
        value[d] = test.func(cand_x[d], cand_y[d]);
        if (best_val == -1 || value[d] < best_val) {
          best_val = value[d];
        }
      }
      qv_assert(best_val != -1);
      if (best_val > 0 && test.fatal) {
        return false;
      }
      for (int d = 0; d < 4; d++) {
        if (valid[d] && value[d] > best_val) {
          valid[d] = false;
        }
      }
    }

    int num_valid = 0;

    for (int d = 0; d < 4; d++) {
      if (valid[d]) {
        num_valid++;
      }
    }
    if (num_valid == 0) {
      return false;
    }

    /* Among equal candidates one draw picks the n-th remaining one, each
     * equally likely, counted in the order east, south, west, north. */
    int pick = 0;

    if (num_valid > 1) {
      freelog(LOG_DEBUG, "mapgen: Had to let the random number generator "
                         "select a direction for a river.");
      pick = static_cast<int>(myrand(num_valid));
      freelog(LOG_DEBUG, "mapgen: direction: %d", pick);
    }

    int chosen = -1;

    for (int d = 0; d < 4; d++) {
      if (valid[d]) {
        if (pick == 0) {
          chosen = d;
          break;
        }
        pick--;
      }
    }
    qv_assert(chosen != -1);

    river_blockmark(x, y);
    x = cand_x[chosen];
    y = cand_y[chosen];
  }
}

/* Can a river start at (x, y) in the iteration with this counter?  Each
 * terrain condition is lifted in exactly one iteration. */
static bool is_river_start(int x, int y, int counter)
{
  enum tile_terrain_type t = map_get_terrain(x, y);

  if (t == T_OCEAN || t == T_RIVER || map_has_special(x, y, S_RIVER)) {
    return false;
  }
  if (count_cardinal_rivers(x, y) + count_cardinal_terrain(x, y, T_OCEAN)
      > 1) {
    return false;
  }
  if (count_cardinal_terrain(x, y, T_HILLS)
              + count_cardinal_terrain(x, y, T_MOUNTAINS)
          >= 4
      && counter != 16380) {
    return false;
  }
  if (t == T_HILLS && counter != 19656) {
    return false;
  }
  if (t == T_MOUNTAINS && counter != 22932) {
    return false;
  }
  if (t == T_ARCTIC && counter != 26208) {
    return false;
  }
  if (t == T_DESERT && counter != 29484) {
    return false;
  }
  return true;
}

void make_rivers(void)
{
  const int ntiles = map_num_tiles();
  const long long desirable_riverlength =
      static_cast<long long>(ntiles - 2 * map.xsize) * map.riverlength
      * map.landpercent * 10 / 53248;
  long long current_riverlength = 0;
  int iteration_counter = 0;

  river_map.assign(static_cast<size_t>(ntiles), 0);
  river_touched.clear();

  while (desirable_riverlength > 0) {
    int x, y;

    /* The edge rows are drawn again at once, without counting. */
    do {
      rand_map_pos(&x, &y);
    } while (native_row(x, y) == 0 || native_row(x, y) == map.ysize - 1);

    if (is_river_start(x, y, iteration_counter)) {
      river_map_clear();
      freelog(LOG_DEBUG,
              "Found a suitable starting tile for a river at (%d, %d)."
              " Starting to make it.",
              x, y);
      if (make_river(x, y)) {
        /* Applied in native index order. */
        std::sort(river_touched.begin(), river_touched.end());
        for (int index : river_touched) {
          if ((river_map[index] & (1 << RS_RIVER)) == 0) {
            continue;
          }
          int x1, y1;

          index_to_map_pos(&x1, &y1, index);
          if (terrain_control.river_style == R_AS_TERRAIN) {
            map_set_terrain(x1, y1, T_RIVER);
          } else if (terrain_control.river_style == R_AS_SPECIAL) {
            map_set_special(x1, y1, S_RIVER);
          }
          current_riverlength++;
          freelog(LOG_DEBUG, "Applied a river to (%d, %d).", x1, y1);
        }
      } else {
        freelog(LOG_DEBUG, "mapgen: A river failed. It might have gotten "
                           "stuck in a helix.");
      }
    }

    iteration_counter++;
    freelog(LOG_DEBUG,
            "current_riverlength: %d; desirable_riverlength: %d; "
            "iteration_counter: %d",
            static_cast<int>(current_riverlength),
            static_cast<int>(desirable_riverlength), iteration_counter);
    if (current_riverlength >= desirable_riverlength
        || iteration_counter > 32766) {
      break;
    }
  }

  std::vector<int>().swap(river_map);
  std::vector<int>().swap(river_touched);
}
