/*
 * mapgen: the random map generator.  This module holds the driver that
 * runs one of the five generators under the map's own random seed, the
 * height-map generator (generator 1) and the terrain passes that turn a
 * height map into land.  Its siblings:
 *   mapgen_islands  generators 2 to 4 (island by island),
 *   mapgen_fractal  generator 5 (midpoint displacement),
 *   mapgen_rivers   rivers traced across the land of generators 1 and 5,
 *   mapgen_specials resources and huts,
 *   mapgen_start    continent numbers, island records and start positions.
 *
 * Positions inside the generator.  The generator thinks in rows and
 * columns of the native rectangle: row 0 is the northern edge, row
 * ysize - 1 the southern one, and every latitude test ("the pole rows",
 * "the equatorial band", "the northern fifth") is a test on the native
 * row.  Without TF_ISO native and map positions are the same; on an
 * isometric map each native position is converted to its map position
 * before a tile is read or written, and neighbours are always the map
 * neighbours (eight, or the four orthogonal ones in the order east,
 * south, west, north).
 */
#pragma once

#include <vector>

#include "mapgen_start.h" /* assign_continent_numbers, create_start_positions */

/* The whole generation, called once by the game set-up when the game has
 * no map.  Runs under the map's own seed and leaves the game's random
 * state as it found it. */
void map_fractal_generate(void);

/*
 * Between the generator's modules only.
 */

/* State kept between the passes of one generation. */
struct mapgen_state {
  /* One height per tile in native index order while generator 1 or 5
   * runs; the shape buffer of one island while generators 2 to 4 run;
   * empty otherwise. */
  std::vector<int> height_map;
  /* The largest height after the lowest one was moved to 0. */
  int maxval = 0;
  /* The map does not wrap north to south; set by every generation. */
  bool has_poles = false;
};

extern struct mapgen_state mapgen;

/* The height of the tile at map position (x, y), which must be normal. */
int &hmap(int x, int y);
/* The height map entry of native position (nat_x, nat_y). */
int &hnat(int nat_x, int nat_y);

/* The native row of map position (x, y). */
int native_row(int x, int y);
/* Map position of native (nat_x, nat_y) after wrapping; false when it
 * lies off the map. */
bool native_to_normal_map_pos(int *x, int *y, int nat_x, int nat_y);

/* Frees the height map (and the island shape buffer). */
void free_height_map(void);

void adjust_terrain_param(void);
void mapgenerator1(void);
void smooth_map(void);
/* Moves the lowest height to 0 and sets maxval to the highest then. */
void height_map_from_zero(void);
void adjust_map(int minval);
void make_land(void);
void make_passable(void);
void make_mountains(int thill);
void make_polar(void);
void make_forests(void);
void make_forest(int x, int y, int height, int diff);
void make_swamps(void);
void make_deserts(void);
void make_desert(int x, int y, int height, int diff);
void make_plains(void);
void make_fair(void);
bool is_tiny_island(int x, int y);
void remove_tiny_islands(void);
