/* The map: its record, the tile record, map and native positions under the
 * four topologies (with or without the isometric layout), wrapping, the
 * distances, the eight directions, neighbour iteration and random
 * positions.  Terrain and specials are in terrain.h, move costs in
 * movement.h.
 *
 * Include order: this header includes terrain.h and unit.h (for the tile's
 * unit list); neither of those, nor city.h, includes this one. */
#pragma once

#include <cstdint>

#include "log.h"
#include "shared.h"
#include "terrain.h"
#include "unit.h" /* struct unit_list */

struct city;
struct player;

/* Bits of map.topology_id. */
enum topology_flag {
  TF_WRAPX = 1, /* east-west wrap */
  TF_WRAPY = 2, /* north-south wrap */
  TF_ISO = 4    /* isometric layout of the native rectangle */
};

/* Highlight state of a tile, used by the client only. */
enum tile_hilite : int {
  HILITE_NONE = 0,
  HILITE_CITY = 1
};

/* What a player knows of a tile, as answered by map_get_known. */
enum known_type : int {
  TILE_UNKNOWN = 0,
  TILE_KNOWN_FOGGED = 1,
  TILE_KNOWN = 2
};

struct map_position {
  int x, y;
};

struct tile_client_data {
  enum tile_hilite hilite;
};

struct tile {
  enum tile_terrain_type terrain;
  enum tile_special_type special; /* bit set */
  struct city *city;              /* the city standing here, or none */
  struct unit_list units;
  std::uint32_t known; /* server: one bit per player slot */
  int assigned;        /* settler reservations; not read by the model */
  struct city *worked; /* the city working this tile, or none */
  std::uint16_t continent;
  std::int8_t move_cost[8]; /* cached step costs, see movement.h */
  struct player *owner;     /* owner of the national border, or none */
  struct tile_client_data client;
};

/* The map's settings.  Their defaults are written only in map_defaults
 * below: map_init resets the settings to them as a whole and the settings
 * table shows them as the defaults (the record is zero until map_init). */
struct zyr_map_settings {
  int topology_id;
  int xsize; /* in native tiles, as ysize */
  int ysize;
  int seed;
  int riches;
  int huts;
  int landpercent;
  int grasssize;
  int swampsize;
  int deserts;
  int mountains;
  int riverlength;
  int forestsize;
  int generator; /* 0: the map was loaded */
  bool tinyisles;
  bool separatepoles;
};

/* The defaults of the map settings. */
inline constexpr struct zyr_map_settings map_defaults = {
    .topology_id = TF_WRAPX,
    .xsize = 80,
    .ysize = 50,
    .seed = 0,
    .riches = 250,
    .huts = 50,
    .landpercent = 30,
    .grasssize = 35,
    .swampsize = 5,
    .deserts = 5,
    .mountains = 30,
    .riverlength = 5,
    .forestsize = 20,
    .generator = 1,
    .tinyisles = false,
    .separatepoles = true,
};

struct zyr_map : zyr_map_settings {
  bool is_earth;
  int num_start_positions;
  bool fixed_start_positions;
  bool have_specials;
  bool have_huts;
  bool have_rivers_overlay;
  int num_continents;
  struct tile *tiles; /* xsize * ysize, none until map_allocate */
  /* num_start_positions entries, allocated with qv_realloc by whoever sets
   * them (map generator, saved games); map_init leaves it alone. */
  struct map_position *start_positions;
};

extern struct zyr_map map;

/* Life cycle. */
void map_init();
void map_allocate();
void map_free();
bool map_is_empty();
int map_num_tiles();
void tile_init(struct tile *ptile);
void tile_free(struct tile *ptile);

/* Topology. */
inline bool topo_has_flag(int flag)
{
  return (map.topology_id & flag) != 0;
}

/* Native <-> map positions.  Without TF_ISO they are the same. */
inline void map_to_native_pos(int *pnat_x, int *pnat_y, int map_x, int map_y)
{
  if (topo_has_flag(TF_ISO)) {
    int ny = map_x + map_y - map.xsize;
    *pnat_y = ny;
    *pnat_x = (2 * map_x - ny - (ny & 1)) / 2;
  } else {
    *pnat_x = map_x;
    *pnat_y = map_y;
  }
}

inline void native_to_map_pos(int *pmap_x, int *pmap_y, int nat_x, int nat_y)
{
  if (topo_has_flag(TF_ISO)) {
    int x = nat_x + (nat_y + (nat_y & 1)) / 2;
    *pmap_x = x;
    *pmap_y = nat_y - x + map.xsize;
  } else {
    *pmap_x = nat_x;
    *pmap_y = nat_y;
  }
}

/* Index of a normal native position in map.tiles. */
inline int native_pos_to_index(int nat_x, int nat_y)
{
  return nat_x + nat_y * map.xsize;
}

inline void index_to_native_pos(int *pnat_x, int *pnat_y, int index)
{
  *pnat_x = index % map.xsize;
  *pnat_y = index / map.xsize;
}

inline void index_to_map_pos(int *pmap_x, int *pmap_y, int index)
{
  int nat_x, nat_y;

  index_to_native_pos(&nat_x, &nat_y, index);
  native_to_map_pos(pmap_x, pmap_y, nat_x, nat_y);
}

#define MAX_MAP_INDEX (map.xsize * map.ysize)

/* Positions. */

/* A map position is normal when its native position lies inside the
 * native rectangle: the conversion back gives the same map position, so
 * wrapping leaves it alone.  The isometric conversion is made in 64 bits,
 * as positions from outside may be far off the map. */
inline bool is_normal_map_pos(int x, int y)
{
  if (!topo_has_flag(TF_ISO)) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(map.xsize)
           && static_cast<unsigned>(y) < static_cast<unsigned>(map.ysize);
  }
  const long long ny = static_cast<long long>(x) + y - map.xsize;
  const long long nx = (2LL * x - ny - (ny & 1)) / 2;

  return nx >= 0 && nx < map.xsize && ny >= 0 && ny < map.ysize;
}
/* Wraps any map position onto the map; FALSE when it is off a border that
 * does not wrap (the position is then left alone). */
bool normalize_map_pos_wrapped(int *x, int *y);

/* A normal position stays as it is; only the others take the wrapping
 * path. */
inline bool normalize_map_pos(int *x, int *y)
{
  return is_normal_map_pos(*x, *y) || normalize_map_pos_wrapped(x, y);
}

inline bool is_real_map_pos(int x, int y)
{
  return normalize_map_pos(&x, &y);
}

void nearest_real_pos(int *x, int *y);

/* The fatal check every accessor makes, in every build. */
#define CHECK_MAP_POS(x, y) qv_assert(is_normal_map_pos((x), (y)))

inline bool same_pos(int x1, int y1, int x2, int y2)
{
  CHECK_MAP_POS(x1, y1);
  CHECK_MAP_POS(x2, y2);
  return x1 == x2 && y1 == y2;
}

/* Index of a normal map position in map.tiles (fatal if not normal). */
inline int map_pos_to_index(int map_x, int map_y)
{
  int nat_x, nat_y;

  CHECK_MAP_POS(map_x, map_y);
  map_to_native_pos(&nat_x, &nat_y, map_x, map_y);
  return native_pos_to_index(nat_x, nat_y);
}

inline struct tile *map_get_tile(int x, int y)
{
  return map.tiles + map_pos_to_index(x, y);
}

/* Per-tile accessors; each asserts a normal position. */
inline enum tile_terrain_type map_get_terrain(int x, int y)
{
  return map_get_tile(x, y)->terrain;
}
inline void map_set_terrain(int x, int y, enum tile_terrain_type ter)
{
  map_get_tile(x, y)->terrain = ter;
}
inline enum tile_special_type map_get_special(int x, int y)
{
  return map_get_tile(x, y)->special;
}
inline struct city *map_get_city(int x, int y)
{
  return map_get_tile(x, y)->city;
}
inline void map_set_city(int x, int y, struct city *pcity)
{
  map_get_tile(x, y)->city = pcity;
}
inline unsigned short map_get_continent(int x, int y)
{
  return map_get_tile(x, y)->continent;
}
inline void map_set_continent(int x, int y, int val)
{
  map_get_tile(x, y)->continent = static_cast<std::uint16_t>(val);
}
inline struct player *map_get_owner(int x, int y)
{
  return map_get_tile(x, y)->owner;
}
inline void map_set_owner(int x, int y, struct player *pplayer)
{
  map_get_tile(x, y)->owner = pplayer;
}

/* Specials on a tile: whether every bit of to_test_for is there. */
inline bool tile_has_special(const struct tile *ptile,
                             enum tile_special_type to_test_for)
{
  return contains_special(ptile->special, to_test_for);
}
inline bool map_has_special(int x, int y, enum tile_special_type to_test_for)
{
  return tile_has_special(map_get_tile(x, y), to_test_for);
}

/* Distances, all taken from the shortest wrapped vector. */
void map_distance_vector(int *dx, int *dy, int x0, int y0, int x1, int y1);
int real_map_distance(int x0, int y0, int x1, int y1);
int sq_map_distance(int x0, int y0, int x1, int y1);
int map_distance(int x0, int y0, int x1, int y1);
bool is_tiles_adjacent(int x0, int y0, int x1, int y1);

/* Directions, in the order every map algorithm visits neighbours.  The
 * base type is int so that a number from outside can be held and then
 * checked with is_valid_dir. */
enum direction8 : int {
  DIR8_NORTHWEST = 0,
  DIR8_NORTH = 1,
  DIR8_NORTHEAST = 2,
  DIR8_WEST = 3,
  DIR8_EAST = 4,
  DIR8_SOUTHWEST = 5,
  DIR8_SOUTH = 6,
  DIR8_SOUTHEAST = 7
};

/* Steps of the eight directions in map coordinates. */
extern const int DIR_DX[8];
extern const int DIR_DY[8];
/* The four cardinal steps: east, south, west, north. */
extern const int CAR_DIR_DX[4];
extern const int CAR_DIR_DY[4];

#define DIR_REVERSE(dir) (7 - (dir))

const char *dir_get_name(enum direction8 dir);
enum direction8 dir_cw(enum direction8 dir);
enum direction8 dir_ccw(enum direction8 dir);
bool is_valid_dir(enum direction8 dir);
bool base_get_direction_for_step(int start_x, int start_y, int end_x,
                                 int end_y, enum direction8 *dir);
enum direction8 get_direction_for_step(int start_x, int start_y, int end_x,
                                       int end_y);
bool is_move_cardinal(int start_x, int start_y, int end_x, int end_y);

/* The neighbour of (x, y) in direction dir, normalised; FALSE when it is
 * not on the map. */
bool map_step(int x, int y, enum direction8 dir, int *dest_x, int *dest_y);

/* Random positions, drawn from the game generator. */
void rand_map_pos(int *x, int *y);
void rand_neighbour(int x0, int y0, int *x, int *y);

/* The knowledge query that each program supplies itself: the server answers
 * from the player's known bit and sighting counter, the client from its
 * own copy of the tile. */
enum known_type map_get_known(int x, int y, struct player *pplayer);

/* Neighbour iteration.
 *
 * A visit around (x, y) needs wrap checks only on an isometric map or when
 * the square reaches over a border of the native rectangle; elsewhere the
 * computed positions are already normal.  Visited positions are always
 * normal; positions off the map are skipped.  Each loop is a single for
 * statement, so `break` and `continue` in the body work as expected. */
inline bool map_square_needs_checks(int x, int y, int radius)
{
  return topo_has_flag(TF_ISO) || x - radius < 0 || x + radius >= map.xsize
         || y - radius < 0 || y + radius >= map.ysize;
}

/* Every real position of the square of the given radius, row by row from
 * the north-west corner, the centre included; (dx, dy) is the offset. */
#define square_dxy_iterate(center_x, center_y, radius, x_itr, y_itr, dx_itr,  \
                           dy_itr)                                            \
  {                                                                           \
    const int SQ_cx_ = (center_x), SQ_cy_ = (center_y), SQ_r_ = (radius);     \
    const int SQ_w_ = 2 * SQ_r_ + 1;                                          \
    const bool SQ_check_ = map_square_needs_checks(SQ_cx_, SQ_cy_, SQ_r_);    \
    for (int SQ_i_ = 0; SQ_i_ < SQ_w_ * SQ_w_; SQ_i_++) {                     \
      const int dx_itr = SQ_i_ % SQ_w_ - SQ_r_;                               \
      const int dy_itr = SQ_i_ / SQ_w_ - SQ_r_;                               \
      int x_itr = SQ_cx_ + dx_itr, y_itr = SQ_cy_ + dy_itr;                   \
      if (SQ_check_ && !normalize_map_pos(&x_itr, &y_itr)) {                  \
        continue;                                                             \
      }                                                                       \
      (void)dx_itr;                                                           \
      (void)dy_itr;
#define square_dxy_iterate_end                                                \
  }                                                                           \
  }

#define square_iterate(center_x, center_y, radius, x_itr, y_itr)              \
  square_dxy_iterate(center_x, center_y, radius, x_itr, y_itr, SQ_dx_, SQ_dy_)
#define square_iterate_end square_dxy_iterate_end

/* The eight neighbours in direction order NW, N, NE, W, E, SW, S, SE. */
#define adjc_dir_iterate(center_x, center_y, x_itr, y_itr, dir_itr)           \
  {                                                                           \
    const int x_itr##_cx = (center_x), x_itr##_cy = (center_y);               \
    const bool x_itr##_chk =                                                  \
        map_square_needs_checks(x_itr##_cx, x_itr##_cy, 1);                   \
    for (int x_itr##_d = 0; x_itr##_d < 8; x_itr##_d++) {                     \
      const enum direction8 dir_itr =                                         \
          static_cast<enum direction8>(x_itr##_d);                            \
      int x_itr = x_itr##_cx + DIR_DX[x_itr##_d];                             \
      int y_itr = x_itr##_cy + DIR_DY[x_itr##_d];                             \
      if (x_itr##_chk && !normalize_map_pos(&x_itr, &y_itr)) {                \
        continue;                                                             \
      }                                                                       \
      (void)dir_itr;
#define adjc_dir_iterate_end                                                  \
  }                                                                           \
  }

#define adjc_iterate(center_x, center_y, x_itr, y_itr)                        \
  adjc_dir_iterate(center_x, center_y, x_itr, y_itr, x_itr##_dir)
#define adjc_iterate_end adjc_dir_iterate_end

/* The four cardinal neighbours in the order east, south, west, north. */
#define cardinal_adjc_iterate(center_x, center_y, x_itr, y_itr)               \
  {                                                                           \
    const int x_itr##_cx = (center_x), x_itr##_cy = (center_y);               \
    const bool x_itr##_chk =                                                  \
        map_square_needs_checks(x_itr##_cx, x_itr##_cy, 1);                   \
    for (int x_itr##_d = 0; x_itr##_d < 4; x_itr##_d++) {                     \
      int x_itr = x_itr##_cx + CAR_DIR_DX[x_itr##_d];                         \
      int y_itr = x_itr##_cy + CAR_DIR_DY[x_itr##_d];                         \
      if (x_itr##_chk && !normalize_map_pos(&x_itr, &y_itr)) {                \
        continue;                                                             \
      }
#define cardinal_adjc_iterate_end                                             \
  }                                                                           \
  }

/* Every tile of the map in native index order (WMI_index is the tile's
 * index); the native position is counted along, not divided out. */
#define whole_map_iterate(x_itr, y_itr)                                       \
  {                                                                           \
    const int WMI_count_ = map_num_tiles(), WMI_xs_ = map.xsize;              \
    int WMI_nx_ = -1, WMI_ny_ = 0;                                            \
    for (int WMI_index = 0; WMI_index < WMI_count_; WMI_index++) {            \
      if (++WMI_nx_ == WMI_xs_) {                                             \
        WMI_nx_ = 0;                                                          \
        WMI_ny_++;                                                            \
      }                                                                       \
      int x_itr, y_itr;                                                       \
      native_to_map_pos(&x_itr, &y_itr, WMI_nx_, WMI_ny_);
#define whole_map_iterate_end                                                 \
  }                                                                           \
  }
