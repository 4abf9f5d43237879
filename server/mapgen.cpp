/*
 * mapgen: the generator driver, generator 1 (a smoothed random height
 * map) and the terrain passes shared with the other generators.
 *
 * Every random draw comes from the game's generator, reseeded with the
 * map's seed for the length of one generation.  Where the order of two
 * draws is not fixed by the shape of the pass, the comment at that place
 * says which comes first; the same seed and settings always give the same
 * map.
 */
#include "mapgen.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "log.h"
#include "map.h"
#include "rand.h"
#include "terrain.h"

#include "mapgen_fractal.h"
#include "mapgen_islands.h"
#include "mapgen_rivers.h"
#include "mapgen_specials.h"

struct mapgen_state mapgen;

/* The forest counter of make_forests / make_forest. */
static int forests = 0;

int &hnat(int nat_x, int nat_y)
{
  qv_assert(nat_x >= 0 && nat_x < map.xsize && nat_y >= 0
            && nat_y < map.ysize);
  size_t index = static_cast<size_t>(native_pos_to_index(nat_x, nat_y));

  qv_assert(index < mapgen.height_map.size());
  return mapgen.height_map[index];
}

int &hmap(int x, int y)
{
  size_t index = static_cast<size_t>(map_pos_to_index(x, y));

  qv_assert(index < mapgen.height_map.size());
  return mapgen.height_map[index];
}

int native_row(int x, int y)
{
  int nat_x, nat_y;

  map_to_native_pos(&nat_x, &nat_y, x, y);
  return nat_y;
}

bool native_to_normal_map_pos(int *x, int *y, int nat_x, int nat_y)
{
  native_to_map_pos(x, y, nat_x, nat_y);
  return normalize_map_pos(x, y);
}

void free_height_map(void)
{
  std::vector<int>().swap(mapgen.height_map);
}

/* The tile of native position (nat_x, nat_y) inside the rectangle. */
static struct tile *native_tile(int nat_x, int nat_y)
{
  qv_assert(nat_x >= 0 && nat_x < map.xsize && nat_y >= 0
            && nat_y < map.ysize);
  return &map.tiles[native_pos_to_index(nat_x, nat_y)];
}

void map_fractal_generate(void)
{
  RANDOM_STATE rstate = get_myrand_state();

  if (map.seed == 0) {
    /* The time goes in whole; only the result is cut to 31 bits. */
    unsigned long long drawn = myrand(4294967295U);
    unsigned long long now = static_cast<unsigned long long>(time(nullptr));

    map.seed = static_cast<int>((drawn ^ now) & 2147483647ULL);
  }
  mysrand(static_cast<RANDOM_TYPE>(map.seed));

  mapgen.has_poles = !topo_has_flag(TF_WRAPY);

  if (map.generator == 0 && map_is_empty()) {
    /* Generator 0 means "the map was loaded"; a new game that has no map
     * at all gets one from generator 1 instead of running on without
     * tiles. */
    freelog(LOG_NORMAL, "No map was loaded. Falling back to generator %d.", 1);
    map.generator = 1;
  }

  if (map.generator != 0) {
    /* Island records of an earlier generation never reach this map. */
    islands.clear();
    map_allocate();
    /* Fresh tiles carry no continent numbers; generators 2 to 4 number
     * their islands, after the others the game set-up numbers the map. */
    map.num_continents = 0;
    adjust_terrain_param();
    /* Each test reads the generator afresh: a generator that cannot work
     * with the settings lowers it, and the next test runs that one. */
    if (map.generator == 5) {
      mapgenerator5();
    }
    if (map.generator == 4) {
      mapgenerator4();
    }
    if (map.generator == 3) {
      mapgenerator3();
    }
    if (map.generator == 2) {
      mapgenerator2();
    }
    if (map.generator == 1) {
      mapgenerator1();
    }
    if (!map.tinyisles) {
      remove_tiny_islands();
    }
  }

  if (!map.have_specials) {
    add_specials(map.riches);
  }
  if (!map.have_huts) {
    make_huts(map.huts);
  }

  /* The rest of the game's random sequence does not depend on the map. */
  set_myrand_state(rstate);
}

void adjust_terrain_param(void)
{
  bool river_terrain = terrain_control.river_style == R_AS_TERRAIN;
  int total = map.mountains + map.deserts + map.forestsize + map.swampsize
              + map.grasssize;

  if (river_terrain) {
    total += map.riverlength;
  }

  /* The settings keep the total at 20 or more (grass alone is at least
   * 20); a total of 0 from elsewhere leaves the shares as they are
   * instead of dividing by it. */
  if (total != 95 && total > 0) {
    map.forestsize = map.forestsize * 95 / total;
    map.swampsize = map.swampsize * 95 / total;
    map.mountains = map.mountains * 95 / total;
    map.deserts = map.deserts * 95 / total;
    int others = map.forestsize + map.swampsize + map.mountains + map.deserts;

    if (river_terrain) {
      map.riverlength = map.riverlength * 95 / total;
      others += map.riverlength;
    }
    map.grasssize = 95 - others;
  }
}

void mapgenerator1(void)
{
  const int ntiles = map_num_tiles();

  mapgen.height_map.assign(static_cast<size_t>(ntiles), 0);

  /* Native index order: the draw of each tile in turn. */
  for (int i = 0; i < ntiles; i++) {
    int nat_y = i / map.xsize;
    int bias = (500 - abs(map.ysize / 2 - nat_y)) / 10;

    mapgen.height_map[i] = static_cast<int>(myrand(40)) + bias;
  }

  for (int pass = 0; pass < 1500; pass++) {
    int x, y;

    /* The tile is drawn before the amount added to it. */
    rand_map_pos(&x, &y);
    hmap(x, y) += static_cast<int>(myrand(5000));
    if (pass % 100 == 0) {
      smooth_map();
    }
  }
  smooth_map();
  smooth_map();
  smooth_map();

  height_map_from_zero();

  make_land();
  free_height_map();
}

void smooth_map(void)
{
  const int ntiles = map_num_tiles();
  std::vector<int> smoothed(static_cast<size_t>(ntiles));

  /* Native index order; each tile draws once, after its neighbours were
   * summed. */
  for (int i = 0; i < ntiles; i++) {
    int x, y;

    index_to_map_pos(&x, &y, i);
    long long sum = 2LL * mapgen.height_map[i];
    int count = 2;

    adjc_iterate(x, y, x1, y1) {
      sum += hmap(x1, y1);
      count++;
    } adjc_iterate_end;

    sum += static_cast<int>(myrand(61)) - 30;
    if (sum < 0) {
      sum = 0;
    }
    smoothed[i] = static_cast<int>(sum / count);
  }
  mapgen.height_map.swap(smoothed);
}

void height_map_from_zero(void)
{
  /* The true extremes of the map, whichever value the search starts
   * from. */
  int minval = mapgen.height_map[0];

  mapgen.maxval = mapgen.height_map[0];
  for (int h : mapgen.height_map) {
    mapgen.maxval = MAX(mapgen.maxval, h);
    minval = MIN(minval, h);
  }
  mapgen.maxval -= minval;
  adjust_map(minval);
}

void adjust_map(int minval)
{
  for (int &h : mapgen.height_map) {
    h -= minval;
  }
}

void make_land(void)
{
  const int ntiles = map_num_tiles();
  long long tres =
      static_cast<long long>(mapgen.maxval) * map.landpercent / 100;
  const long long target =
      static_cast<long long>(ntiles) * map.landpercent / 100;

  for (int round = 0; round < 50; round++) {
    long long land = 0;

    for (int i = 0; i < ntiles; i++) {
      if (mapgen.height_map[i] < tres) {
        map.tiles[i].terrain = T_OCEAN;
      } else {
        map.tiles[i].terrain = T_GRASSLAND;
        land++;
      }
    }
    if (land > target) {
      tres = tres * 11 / 10;
    } else {
      tres = tres * 9 / 10;
    }
    if (llabs(target - land) <= mapgen.maxval / 40) {
      break;
    }
  }

  if (map.separatepoles && mapgen.has_poles) {
    make_passable();
  }
  make_mountains(
      static_cast<int>(static_cast<long long>(mapgen.maxval) * 8 / 10));
  make_forests();
  make_swamps();
  make_deserts();
  make_plains();
  if (mapgen.has_poles) {
    make_polar();
  }
  make_fair();
  make_rivers();
}

void make_passable(void)
{
  const int ys = map.ysize;

  for (int x = 0; x < map.xsize; x++) {
    native_tile(x, 2)->terrain = T_OCEAN;
    native_tile(x, ys - 3)->terrain = T_OCEAN;
    /* One draw per row, in the order 1, 3, ysize - 2, ysize - 4. */
    const int rows[4] = {1, 3, ys - 2, ys - 4};

    for (int row : rows) {
      if (myrand(100) > 50) {
        native_tile(x, row)->terrain = T_OCEAN;
      }
    }
  }
}

void make_mountains(int thill)
{
  const int ntiles = map_num_tiles();
  const long long wanted =
      static_cast<long long>(ntiles) * map.mountains / 1000;
  long long level = thill;

  for (int round = 0; round < 10; round++) {
    long long count = 0;

    for (int h : mapgen.height_map) {
      if (h > level) {
        count++;
      }
    }
    if (count < wanted) {
      level = level * 95 / 100;
    } else {
      level = level * 105 / 100;
    }
  }

  for (int i = 0; i < ntiles; i++) {
    struct tile *ptile = &map.tiles[i];

    if (mapgen.height_map[i] > level && ptile->terrain != T_OCEAN) {
      /* The second draw is made only when the first one gave no
       * mountain. */
      if (myrand(100) > 75) {
        ptile->terrain = T_MOUNTAINS;
      } else if (myrand(100) > 25) {
        ptile->terrain = T_HILLS;
      }
    }
  }
}

/* One tile of a polar band: the draw is made only for grassland off the
 * edge row, after the edge and terrain tests. */
static bool polar_test(struct tile *ptile, int height, bool edge_row,
                       int lat_term)
{
  if (edge_row) {
    return true;
  }
  if (ptile->terrain != T_GRASSLAND) {
    return false;
  }
  /* Unsigned 32-bit comparison: a negative left side always passes. */
  std::uint32_t left = static_cast<std::uint32_t>(
      static_cast<long long>(height) + map.ysize / 10 - lat_term);

  return left > myrand(static_cast<RANDOM_TYPE>(mapgen.maxval));
}

void make_polar(void)
{
  const int ys = map.ysize;

  /* Rows outer, columns inner, north band first. */
  for (int y = 0; y < ys / 10; y++) {
    for (int x = 0; x < map.xsize; x++) {
      struct tile *ptile = native_tile(x, y);

      if (polar_test(ptile, hnat(x, y), y == 0, 25 * y)) {
        ptile->terrain = y < 2 ? T_ARCTIC : T_TUNDRA;
      }
    }
  }
  for (int y = ys * 9 / 10; y < ys; y++) {
    for (int x = 0; x < map.xsize; x++) {
      struct tile *ptile = native_tile(x, y);

      if (polar_test(ptile, hnat(x, y), y == ys - 1, 25 * (ys - y))) {
        ptile->terrain = y > ys - 3 ? T_ARCTIC : T_TUNDRA;
      }
    }
  }
  const int rows[2] = {1, ys - 2};

  for (int y : rows) {
    for (int x = 0; x < map.xsize; x++) {
      struct tile *ptile = native_tile(x, y);

      if (ptile->terrain != T_ARCTIC && ptile->terrain != T_OCEAN) {
        ptile->terrain = T_TUNDRA;
      }
    }
  }
}

void make_forests(void)
{
  const int target = map_num_tiles() * map.forestsize / 1000;
  int grass_inside = 0;

  /* make_forest turns exactly one grassland tile off the edge rows into
   * forest or jungle per count, and nothing else makes grassland here:
   * once the counter equals the number of such tiles at the start, none
   * is left and the loop could never reach its target. */
  for (int y = 1; y < map.ysize - 1; y++) {
    for (int x = 0; x < map.xsize; x++) {
      if (native_tile(x, y)->terrain == T_GRASSLAND) {
        grass_inside++;
      }
    }
  }

  forests = 0;
  /* "Repeat until" is a test after the body: one round always runs. */
  do {
    int x, y;

    rand_map_pos(&x, &y);
    if (map_get_terrain(x, y) == T_GRASSLAND) {
      make_forest(x, y, hmap(x, y), 25);
    }
    if (myrand(100) > 75) {
      /* The equatorial band: the row is drawn before the column. */
      int nat_y = static_cast<int>(myrand(map.ysize / 5)) + map.ysize * 4 / 10;
      int nat_x = static_cast<int>(myrand(map.xsize));

      native_to_map_pos(&x, &y, nat_x, nat_y);
      if (map_get_terrain(x, y) == T_GRASSLAND) {
        make_forest(x, y, hmap(x, y), 25);
      }
    }
  } while (forests < target && forests < grass_inside);
}

void make_forest(int x, int y, int height, int diff)
{
  int nat_y = native_row(x, y);

  if (nat_y == 0 || nat_y == map.ysize - 1) {
    return;
  }
  if (map_get_terrain(x, y) != T_GRASSLAND) {
    return;
  }
  /* The jungle draw is made only inside the band. */
  if (map.ysize * 42 / 100 < nat_y && nat_y < map.ysize * 58 / 100
      && myrand(100) > 50) {
    map_set_terrain(x, y, T_JUNGLE);
  } else {
    map_set_terrain(x, y, T_FOREST);
  }
  forests++;

  if (abs(hmap(x, y) - height) < diff) {
    cardinal_adjc_iterate(x, y, x1, y1) {
      if (myrand(10) > 5) {
        make_forest(x1, y1, height, diff - 5);
      }
    } cardinal_adjc_iterate_end;
  }
}

void make_swamps(void)
{
  if (map.swampsize < 1) {
    return;
  }
  const long long low = static_cast<long long>(mapgen.maxval) * 60 / 100;
  int swamps = 0;

  for (int pick = 0; pick < 1000 && swamps < map.swampsize; pick++) {
    int x, y;

    rand_map_pos(&x, &y);
    if (map_get_terrain(x, y) == T_GRASSLAND && hmap(x, y) < low) {
      map_set_terrain(x, y, T_SWAMP);
      /* Ocean neighbours are passed over without a draw. */
      cardinal_adjc_iterate(x, y, x1, y1) {
        if (map_get_terrain(x1, y1) != T_OCEAN && myrand(10) > 5) {
          map_set_terrain(x1, y1, T_SWAMP);
        }
      } cardinal_adjc_iterate_end;
      swamps++;
    }
  }
}

/* One desert seed inside a band starting at row base: the row is drawn
 * before the column.  Returns whether a desert was started. */
static bool desert_seed(int base)
{
  int nat_y = static_cast<int>(myrand(map.ysize / 18)) + base;
  int nat_x = static_cast<int>(myrand(map.xsize));
  int x, y;

  native_to_map_pos(&x, &y, nat_x, nat_y);
  if (map_get_terrain(x, y) == T_GRASSLAND) {
    make_desert(x, y, hmap(x, y), 50);
    return true;
  }
  return false;
}

void make_deserts(void)
{
  if (map.deserts <= 0) {
    return;
  }
  int n = map.deserts;

  for (int round = 0; round < 500 && n > 0; round++) {
    /* Both bands are tried in every round, south of the equator first. */
    if (desert_seed(map.ysize * 110 / 180)) {
      n--;
    }
    if (desert_seed(map.ysize / 3)) {
      n--;
    }
  }
}

void make_desert(int x, int y, int height, int diff)
{
  if (abs(hmap(x, y) - height) >= diff
      || map_get_terrain(x, y) != T_GRASSLAND) {
    return;
  }
  map_set_terrain(x, y, T_DESERT);

  /* East, south, west, north; the north and south steps (same x) cost 3,
   * the east and west ones 1. */
  for (int d = 0; d < 4; d++) {
    int x1 = x + CAR_DIR_DX[d], y1 = y + CAR_DIR_DY[d];

    if (normalize_map_pos(&x1, &y1)) {
      make_desert(x1, y1, height, CAR_DIR_DX[d] == 0 ? diff - 3 : diff - 1);
    }
  }
}

void make_plains(void)
{
  const int ntiles = map_num_tiles();

  for (int i = 0; i < ntiles; i++) {
    if (map.tiles[i].terrain == T_GRASSLAND && myrand(100) > 50) {
      map.tiles[i].terrain = T_PLAINS;
    }
  }
}

static bool is_river_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_RIVER || map_has_special(x, y, S_RIVER);
}

void make_fair(void)
{
  /* Rows outer, columns inner; a tile made hills here already counts for
   * the cleanness test of the tiles after it. */
  for (int nat_y = 2; nat_y <= map.ysize - 3; nat_y++) {
    for (int nat_x = 0; nat_x < map.xsize; nat_x++) {
      int x, y;

      native_to_map_pos(&x, &y, nat_x, nat_y);
      if (!terrain_is_clean(x, y)) {
        continue;
      }
      if (!is_river_tile(x, y)) {
        map_set_terrain(x, y, T_HILLS);
      }
      cardinal_adjc_iterate(x, y, x1, y1) {
        /* The draw comes first, for every neighbour. */
        if (myrand(100) > 66 && map_get_terrain(x1, y1) != T_OCEAN
            && !is_river_tile(x1, y1)) {
          map_set_terrain(x1, y1, T_HILLS);
        }
      } cardinal_adjc_iterate_end;
    }
  }
}

bool is_tiny_island(int x, int y)
{
  if (map_get_terrain(x, y) == T_OCEAN) {
    return false;
  }
  cardinal_adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) != T_OCEAN) {
      return false;
    }
  } cardinal_adjc_iterate_end;
  return true;
}

void remove_tiny_islands(void)
{
  whole_map_iterate(x, y) {
    if (is_tiny_island(x, y)) {
      map_set_terrain(x, y, T_OCEAN);
      map_clear_special(x, y, S_RIVER);
      map_set_continent(x, y, 0);
    }
  } whole_map_iterate_end;
}
