/* The generated map the map benchmarks share: 160 x 100 tiles from the
 * fractal generator (map seed 3, game seed 12345), with the terrain move
 * costs of the default rules.  The generator's sources come with the
 * benchmark (server/cmake/server-mapgen.cmake lists them) or with the
 * server library. */
#pragma once

#include "map.h"
#include "mapgen.h"
#include "movement.h"
#include "rand.h"
#include "terrain.h"

/* Terrain move costs as the default rules give them, in map order; rivers
 * speed up straight steps. */
inline void bench_terrain_rules()
{
  constexpr int terrain_moves[T_COUNT] = {2, 1, 2, 1, 2, 2, 3, 1, 1, 1, 2, 1};

  for (int t = T_FIRST; t < T_COUNT; t++) {
    tile_types[t].movement_cost = terrain_moves[t];
  }
  terrain_control.river_style = R_AS_SPECIAL;
  terrain_control.river_move_mode = RMV_FAST_STRICT;
}

/* The map itself, with its continents; the move costs are left to the
 * caller (after start positions, which may change the map). */
inline void bench_generate_map()
{
  mysrand(12345);
  map.xsize = 160;
  map.ysize = 100;
  map.generator = 5;
  map.seed = 3;
  map_fractal_generate();
  if (map.num_continents == 0) {
    assign_continent_numbers();
  }
}
