/* Map geometry: the map record, tiles, positions, distances, directions and
 * random positions. */
#include "map.h"

#include <cstdlib>

#include "game.h" /* is_server */
#include "log.h"
#include "rand.h"

struct zyr_map map;

const int DIR_DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
const int DIR_DY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
const int CAR_DIR_DX[4] = {1, 0, -1, 0};
const int CAR_DIR_DY[4] = {0, 1, 0, -1};

static const char *const dir_names[8] = {"NW", "N",  "NE", "W",
                                         "E",  "SW", "S",  "SE"};

void map_init()
{
  static_cast<struct zyr_map_settings &>(map) = map_defaults;
  map.is_earth = false;
  map.num_start_positions = 0;
  map.fixed_start_positions = false;
  map.have_specials = false;
  map.have_huts = false;
  map.have_rivers_overlay = false;
  map.num_continents = 0;
  map.tiles = nullptr;
  /* start_positions is left alone: its owners set and size it. */
}

void tile_init(struct tile *ptile)
{
  ptile->terrain = T_UNKNOWN;
  ptile->special = S_NO_SPECIAL;
  ptile->city = nullptr;
  unit_list_init(&ptile->units);
  ptile->known = 0;
  ptile->assigned = 0;
  ptile->worked = nullptr;
  ptile->continent = 0;
  ptile->owner = nullptr;
  if (!is_server) {
    ptile->client.hilite = HILITE_NONE;
  }
}

void tile_free(struct tile *ptile)
{
  /* The units themselves belong to their owners. */
  unit_list_unlink_all(&ptile->units);
}

void map_allocate()
{
  freelog(LOG_DEBUG, "map_allocate (was %p) (%d,%d)", (void *)map.tiles,
          map.xsize, map.ysize);

  qv_assert(map.tiles == nullptr);
  qv_assert(map.xsize > 0 && map.ysize > 0);
  /* Value-initialised, so that the members tile_init leaves alone (the
   * cached move costs, the client part in the server) start as zero. */
  map.tiles = new struct tile[static_cast<size_t>(map.xsize) * map.ysize]();
  for (int i = 0; i < map.xsize * map.ysize; i++) {
    tile_init(&map.tiles[i]);
  }
}

void map_free()
{
  if (map.tiles != nullptr) {
    for (int i = 0; i < map.xsize * map.ysize; i++) {
      tile_free(&map.tiles[i]);
    }
    delete[] map.tiles;
    map.tiles = nullptr;
  }
}

bool map_is_empty()
{
  return map.tiles == nullptr;
}

int map_num_tiles()
{
  return map.xsize * map.ysize;
}

/* Reduces v into [0, size). */
static int wrap_coord(int v, int size)
{
  int r = v % size;

  return r < 0 ? r + size : r;
}

/* The native position of any map position, in 64 bits: positions that
 * come from outside may be far off the map, and the isometric conversion
 * would overflow an int there.  For positions near the map the result is
 * the one map_to_native_pos gives. */
static void map_to_native_pos64(long long *pnat_x, long long *pnat_y,
                                int map_x, int map_y)
{
  if (topo_has_flag(TF_ISO)) {
    long long ny = static_cast<long long>(map_x) + map_y - map.xsize;

    *pnat_y = ny;
    *pnat_x = (2LL * map_x - ny - (ny & 1)) / 2;
  } else {
    *pnat_x = map_x;
    *pnat_y = map_y;
  }
}

static int wrap_coord64(long long v, int size)
{
  long long r = v % size;

  return static_cast<int>(r < 0 ? r + size : r);
}

bool normalize_map_pos_wrapped(int *x, int *y)
{
  long long nat_x, nat_y;

  map_to_native_pos64(&nat_x, &nat_y, *x, *y);
  if (!topo_has_flag(TF_WRAPX) && (nat_x < 0 || nat_x >= map.xsize)) {
    return false;
  }
  if (!topo_has_flag(TF_WRAPY) && (nat_y < 0 || nat_y >= map.ysize)) {
    return false;
  }
  /* Each axis is now inside the rectangle or wraps into it. */
  int nx = topo_has_flag(TF_WRAPX) ? wrap_coord64(nat_x, map.xsize)
                                   : static_cast<int>(nat_x);
  int ny = topo_has_flag(TF_WRAPY) ? wrap_coord64(nat_y, map.ysize)
                                   : static_cast<int>(nat_y);

  native_to_map_pos(x, y, nx, ny);
  return true;
}

void nearest_real_pos(int *x, int *y)
{
  long long nat_x, nat_y;

  map_to_native_pos64(&nat_x, &nat_y, *x, *y);
  if (!topo_has_flag(TF_WRAPX)) {
    nat_x = CLIP(0, nat_x, map.xsize - 1);
  } else {
    nat_x = wrap_coord64(nat_x, map.xsize);
  }
  if (!topo_has_flag(TF_WRAPY)) {
    nat_y = CLIP(0, nat_y, map.ysize - 1);
  } else {
    nat_y = wrap_coord64(nat_y, map.ysize);
  }
  native_to_map_pos(x, y, static_cast<int>(nat_x), static_cast<int>(nat_y));
  if (!normalize_map_pos(x, y)) {
    die("nearest_real_pos: (%d, %d) is not real", *x, *y);
  }
}

void map_distance_vector(int *dx, int *dy, int x0, int y0, int x1, int y1)
{
  if (!topo_has_flag(TF_WRAPX) && !topo_has_flag(TF_WRAPY)) {
    *dx = x1 - x0;
    *dy = y1 - y0;
    return;
  }

  int nx0, ny0, nx1, ny1;

  map_to_native_pos(&nx0, &ny0, x0, y0);
  map_to_native_pos(&nx1, &ny1, x1, y1);
  int dnx = nx1 - nx0, dny = ny1 - ny0;

  /* On an even size the halves are not symmetric: the result lies in
   * [-size/2, size - size/2), so a difference of exactly size/2 comes out
   * negative. */
  if (topo_has_flag(TF_WRAPX)) {
    dnx = wrap_coord(dnx + map.xsize / 2, map.xsize) - map.xsize / 2;
  }
  if (topo_has_flag(TF_WRAPY)) {
    dny = wrap_coord(dny + map.ysize / 2, map.ysize) - map.ysize / 2;
  }

  /* Back to map coordinates, the target not normalised. */
  int mx0, my0, mx1, my1;

  native_to_map_pos(&mx0, &my0, nx0, ny0);
  native_to_map_pos(&mx1, &my1, nx0 + dnx, ny0 + dny);
  *dx = mx1 - mx0;
  *dy = my1 - my0;
}

int real_map_distance(int x0, int y0, int x1, int y1)
{
  int dx, dy;

  map_distance_vector(&dx, &dy, x0, y0, x1, y1);
  return MAX(abs(dx), abs(dy));
}

int sq_map_distance(int x0, int y0, int x1, int y1)
{
  int dx, dy;

  map_distance_vector(&dx, &dy, x0, y0, x1, y1);
  return dx * dx + dy * dy;
}

int map_distance(int x0, int y0, int x1, int y1)
{
  int dx, dy;

  map_distance_vector(&dx, &dy, x0, y0, x1, y1);
  return abs(dx) + abs(dy);
}

bool is_tiles_adjacent(int x0, int y0, int x1, int y1)
{
  return real_map_distance(x0, y0, x1, y1) == 1;
}

bool is_valid_dir(enum direction8 dir)
{
  return static_cast<int>(dir) >= 0 && static_cast<int>(dir) < 8;
}

const char *dir_get_name(enum direction8 dir)
{
  if (!is_valid_dir(dir)) {
    return "[Undef]";
  }
  return dir_names[dir];
}

enum direction8 dir_cw(enum direction8 dir)
{
  switch (dir) {
  case DIR8_NORTHWEST:
    return DIR8_NORTH;
  case DIR8_NORTH:
    return DIR8_NORTHEAST;
  case DIR8_NORTHEAST:
    return DIR8_EAST;
  case DIR8_EAST:
    return DIR8_SOUTHEAST;
  case DIR8_SOUTHEAST:
    return DIR8_SOUTH;
  case DIR8_SOUTH:
    return DIR8_SOUTHWEST;
  case DIR8_SOUTHWEST:
    return DIR8_WEST;
  case DIR8_WEST:
    return DIR8_NORTHWEST;
  }
  qv_assert(is_valid_dir(dir));
  return DIR8_NORTH;
}

enum direction8 dir_ccw(enum direction8 dir)
{
  switch (dir) {
  case DIR8_NORTHWEST:
    return DIR8_WEST;
  case DIR8_NORTH:
    return DIR8_NORTHWEST;
  case DIR8_NORTHEAST:
    return DIR8_NORTH;
  case DIR8_EAST:
    return DIR8_NORTHEAST;
  case DIR8_SOUTHEAST:
    return DIR8_EAST;
  case DIR8_SOUTH:
    return DIR8_SOUTHEAST;
  case DIR8_SOUTHWEST:
    return DIR8_SOUTH;
  case DIR8_WEST:
    return DIR8_SOUTHWEST;
  }
  qv_assert(is_valid_dir(dir));
  return DIR8_NORTH;
}

bool map_step(int x, int y, enum direction8 dir, int *dest_x, int *dest_y)
{
  qv_assert(is_valid_dir(dir));
  *dest_x = x + DIR_DX[dir];
  *dest_y = y + DIR_DY[dir];
  return normalize_map_pos(dest_x, dest_y);
}

bool base_get_direction_for_step(int start_x, int start_y, int end_x,
                                 int end_y, enum direction8 *dir)
{
  for (int d = 0; d < 8; d++) {
    int x, y;

    if (map_step(start_x, start_y, static_cast<enum direction8>(d), &x, &y)
        && x == end_x && y == end_y) {
      *dir = static_cast<enum direction8>(d);
      return true;
    }
  }
  return false;
}

enum direction8 get_direction_for_step(int start_x, int start_y, int end_x,
                                       int end_y)
{
  enum direction8 dir = DIR8_NORTHWEST;
  bool found =
      base_get_direction_for_step(start_x, start_y, end_x, end_y, &dir);

  qv_assert(found);
  return dir;
}

bool is_move_cardinal(int start_x, int start_y, int end_x, int end_y)
{
  int dx, dy;

  qv_assert(is_tiles_adjacent(start_x, start_y, end_x, end_y));
  map_distance_vector(&dx, &dy, start_x, start_y, end_x, end_y);
  return dx == 0 || dy == 0;
}

void rand_map_pos(int *x, int *y)
{
  /* The x draw comes first, then the y draw. */
  int nat_x = static_cast<int>(myrand(map.xsize));
  int nat_y = static_cast<int>(myrand(map.ysize));

  native_to_map_pos(x, y, nat_x, nat_y);
}

void rand_neighbour(int x0, int y0, int *x, int *y)
{
  int dirs[8] = {0, 1, 2, 3, 4, 5, 6, 7};

  CHECK_MAP_POS(x0, y0);

  for (int n = 8; n > 0; n--) {
    int choice = static_cast<int>(myrand(n));

    if (map_step(x0, y0, static_cast<enum direction8>(dirs[choice]), x, y)) {
      return;
    }
    /* Drop the tried direction by moving the last remaining one into its
     * slot. */
    dirs[choice] = dirs[n - 1];
  }

  die("rand_neighbour: (%d, %d) has no real neighbour", x0, y0);
}
