/* Terrain types, tile specials and the operations that change a tile. */
#include "terrain.h"

#include <cstring>

#include "city.h" /* get_food_tile, get_shields_tile, get_trade_tile */
#include "log.h"
#include "map.h"
#include "mem.h"
#include "movement.h"
#include "support.h"
#include "unit.h" /* enum unit_activity */

// Keeps the terrain table, answers questions about tiles (names, base output, work times,
// neighbourhood) and carries out what irrigating, mining and transforming do to a tile. Specials
// are bits in the tile's special field; map_set_special and map_clear_special also reset the move
// costs when road or railroad bits are involved. Work on a tile looks up the result for its
// current terrain, passes it through checked_result, and then adds a special or sets new terrain.
// The tile texts are built in static buffers that the next call of the same function overwrites.
struct tile_type tile_types[T_LAST];
struct terrain_misc terrain_control;

// The position of a name is the bit number of its special: "Irrigation" at index 2 belongs to 1 <<
// 2. get_special_by_name and get_special_name both depend on this order.
const char *const tile_special_type_names[S_NUM_SPECIALS] = {
    "Special1",  "Road",    "Irrigation", "Railroad", "Mine",
    "Pollution", "Hut",     "Fortress",   "Special2", "River",
    "Farmland",  "Airbase", "Fallout"};

static const char *const terrain_flag_names[TER_LAST] = {"NoBarbs"};

bool is_valid_terrain(int terrain)
{
  return terrain >= T_FIRST && terrain < T_COUNT;
}

/* The table entry of a tile's terrain.  A terrain outside the table (only
 * possible through bad outside data) reads the empty T_UNKNOWN entry. */
static const struct tile_type *tile_type_of(const struct tile *ptile)
{
  int t = ptile->terrain;

  if (t < 0 || t >= T_LAST) {
    freelog(LOG_ERROR, "tile with bad terrain %d", t);
    t = T_UNKNOWN;
  }
  return &tile_types[t];
}

/* A work result from the ruleset that names no real terrain (a name that
 * matched nothing gives T_UNKNOWN) cannot be applied: treat it like T_LAST,
 * "not possible", so that no tile ever turns into unknown terrain. */
static enum tile_terrain_type checked_result(enum tile_terrain_type r)
{
  if (r == T_LAST || is_valid_terrain(r)) {
    return r;
  }
  freelog(LOG_ERROR, "terrain work result %d is no terrain; ignored", (int)r);
  return T_LAST;
}

// A type outside the table is logged and gives the T_UNKNOWN entry, so the result is never null.
// The entry is the shared one and not a copy: writing through the pointer changes the terrain for
// the whole program.
struct tile_type *get_tile_type(enum tile_terrain_type type)
{
  int t = type;

  if (t < 0 || t >= T_LAST) {
    freelog(LOG_ERROR, "get_tile_type: bad terrain %d", t);
    t = T_UNKNOWN;
  }
  return &tile_types[t];
}

// The match is exact, including case, unlike terrain_flag_from_str. A name that matches nothing
// gives T_UNKNOWN, which checked_result later turns into "not possible" when it is used as a work
// result.
enum tile_terrain_type get_terrain_by_name(const char *name)
{
  for (int t = T_FIRST; t < T_COUNT; t++) {
    if (strcmp(tile_types[t].terrain_name, name) == 0) {
      return static_cast<enum tile_terrain_type>(t);
    }
  }
  return T_UNKNOWN;
}

const char *get_terrain_name(enum tile_terrain_type type)
{
  qv_assert(type >= 0 && type < T_COUNT);
  return tile_types[type].terrain_name;
}

// Turns the position in the name table into a bit: "Railroad" at index 3 gives 1 << 3 = 8. No
// match gives S_NO_SPECIAL.
enum tile_special_type get_special_by_name(const char *name)
{
  for (int i = 0; i < S_NUM_SPECIALS; i++) {
    if (strcmp(tile_special_type_names[i], name) == 0) {
      return static_cast<enum tile_special_type>(1 << i);
    }
  }
  return S_NO_SPECIAL;
}

// With several bits set, the lowest one names the result, so road and railroad together give
// "Road". An empty set gives null, which the caller must check before using it as text.
const char *get_special_name(enum tile_special_type type)
{
  for (int i = 0; i < S_NUM_SPECIALS; i++) {
    if ((type & (1 << i)) != 0) {
      return tile_special_type_names[i];
    }
  }
  return nullptr;
}

enum terrain_flag_id terrain_flag_from_str(const char *s)
{
  for (int i = 0; i < TER_LAST; i++) {
    if (mystrcasecmp(terrain_flag_names[i], s) == 0) {
      return static_cast<enum terrain_flag_id>(i);
    }
  }
  return TER_LAST;
}

bool terrain_has_flag(enum tile_terrain_type type, enum terrain_flag_id flag)
{
  qv_assert(flag >= 0 && flag < TER_LAST);
  // The 1 is widened to 64 bits before the shift, so that flag numbers above 31 would work as
  // well.
  return (get_tile_type(type)->flags & (uint64_t{1} << flag)) != 0;
}

void tile_type_free(enum tile_terrain_type type)
{
  struct tile_type *t = get_tile_type(type);

  qv_free(t->helptext);
  // Cleared so that no pointer to the freed text stays in the table.
  t->helptext = nullptr;
}

void tile_types_free()
{
  for (int t = T_FIRST; t < T_COUNT; t++) {
    tile_type_free(static_cast<enum tile_terrain_type>(t));
  }
  qv_free(terrain_control.river_help_text);
  terrain_control.river_help_text = nullptr;
}

/**************************************************************************
  Specials on a tile.
**************************************************************************/
void map_set_special(int x, int y, enum tile_special_type spe)
{
  struct tile *ptile = map_get_tile(x, y);

  ptile->special |= spe;
  // Roads and railroads affect movement, so the move costs are reset, and only after the bits have
  // changed. Other specials, the river among them, do not trigger this.
  if ((spe & (S_ROAD | S_RAILROAD)) != 0) {
    reset_move_costs(x, y);
  }
}

// spe may hold several bits, as the masks passed by clear_infrastructure and clear_dirtiness do;
// bits that are not set on the tile are left as they are.
void map_clear_special(int x, int y, enum tile_special_type spe)
{
  struct tile *ptile = map_get_tile(x, y);

  ptile->special &= ~spe;
  if ((spe & (S_ROAD | S_RAILROAD)) != 0) {
    reset_move_costs(x, y);
  }
}

void map_clear_all_specials(int x, int y)
{
  map_get_tile(x, y)->special = S_NO_SPECIAL;
}

enum tile_special_type get_tile_infrastructure_set(const struct tile *ptile)
{
  return ptile->special & S_INFRASTRUCTURE_MASK;
}

void clear_infrastructure(int x, int y)
{
  map_clear_special(x, y, S_INFRASTRUCTURE_MASK);
}

void clear_dirtiness(int x, int y)
{
  map_clear_special(x, y, S_DIRT_MASK);
}

/**************************************************************************
  Texts.
**************************************************************************/
const char *map_get_tile_info_text(int x, int y)
{
  // The parts are added in a fixed order: terrain, river, resources in round brackets, dirt in
  // square ones. A hill with a river, pollution and fallout reads "Hills/River
  // [Pollution/Fallout]" if the ruleset calls the terrain "Hills".
  static char s[64];
  const struct tile *ptile = map_get_tile(x, y);
  const struct tile_type *ptype = tile_type_of(ptile);
  bool first;

  sz_strlcpy(s, get_terrain_name(ptile->terrain));
  if (tile_has_special(ptile, S_RIVER)) {
    sz_strlcat(s, "/");
    sz_strlcat(s, get_special_name(S_RIVER));
  }

  // first stays true until a resource has opened the bracket. It decides between " (" and "/" for
  // the second name and whether a closing bracket is needed at all.
  first = true;
  if (tile_has_special(ptile, S_SPECIAL_1)) {
    first = false;
    sz_strlcat(s, " (");
    sz_strlcat(s, ptype->special_1_name);
  }
  if (tile_has_special(ptile, S_SPECIAL_2)) {
    if (first) {
      first = false;
      sz_strlcat(s, " (");
    } else {
      sz_strlcat(s, "/");
    }
    sz_strlcat(s, ptype->special_2_name);
  }
  if (!first) {
    sz_strlcat(s, ")");
  }

  // Reset for the second group, which follows the same pattern with square brackets.
  first = true;
  if (tile_has_special(ptile, S_POLLUTION)) {
    first = false;
    sz_strlcat(s, " [");
    sz_strlcat(s, get_special_name(S_POLLUTION));
  }
  if (tile_has_special(ptile, S_FALLOUT)) {
    if (first) {
      first = false;
      sz_strlcat(s, " [");
    } else {
      sz_strlcat(s, "/");
    }
    sz_strlcat(s, get_special_name(S_FALLOUT));
  }
  if (!first) {
    sz_strlcat(s, "]");
  }

  return s;
}

// Gives food, shields and trade in that order, such as "2/1/0".
const char *map_get_tile_fpt_text(int x, int y)
{
  static char s[64];

  my_snprintf(s, sizeof(s), "%d/%d/%d", get_food_tile(x, y),
              get_shields_tile(x, y), get_trade_tile(x, y));
  return s;
}

const char *map_get_infrastructure_text(enum tile_special_type spe)
{
  // Each name is added with a slash behind it and the last slash is cut off at the end, so road,
  // railroad and mine give "Railroad/Mine".
  static char s[64];
  char *p;

  s[0] = '\0';

  /* A railroad implies the road, farmland the irrigation: name only the
   * better one. */
  if (contains_special(spe, S_RAILROAD)) {
    sz_strlcat(s, "Railroad/");
  } else if (contains_special(spe, S_ROAD)) {
    sz_strlcat(s, "Road/");
  }
  if (contains_special(spe, S_FARMLAND)) {
    sz_strlcat(s, "Farmland/");
  } else if (contains_special(spe, S_IRRIGATION)) {
    sz_strlcat(s, "Irrigation/");
  }
  if (contains_special(spe, S_MINE)) {
    sz_strlcat(s, "Mine/");
  }
  if (contains_special(spe, S_FORTRESS)) {
    sz_strlcat(s, "Fortress/");
  }
  if (contains_special(spe, S_AIRBASE)) {
    sz_strlcat(s, "Airbase/");
  }

  p = s + strlen(s) - 1;
  if (p >= s && *p == '/') {
    *p = '\0';
  }
  return s;
}

/**************************************************************************
  Base output of a tile.
**************************************************************************/
int get_tile_food_base(const struct tile *ptile)
{
  // A resource replaces the plain terrain value and is not added to it: food 1 with food_special_1
  // of 3 gives 3. If a tile has both resources, the first one counts. Shields and trade below
  // follow the same rule.
  const struct tile_type *t = tile_type_of(ptile);

  if (tile_has_special(ptile, S_SPECIAL_1)) {
    return t->food_special_1;
  } else if (tile_has_special(ptile, S_SPECIAL_2)) {
    return t->food_special_2;
  }
  return t->food;
}

int get_tile_shield_base(const struct tile *ptile)
{
  const struct tile_type *t = tile_type_of(ptile);

  if (tile_has_special(ptile, S_SPECIAL_1)) {
    return t->shield_special_1;
  } else if (tile_has_special(ptile, S_SPECIAL_2)) {
    return t->shield_special_2;
  }
  return t->shield;
}

int get_tile_trade_base(const struct tile *ptile)
{
  const struct tile_type *t = tile_type_of(ptile);

  if (tile_has_special(ptile, S_SPECIAL_1)) {
    return t->trade_special_1;
  } else if (tile_has_special(ptile, S_SPECIAL_2)) {
    return t->trade_special_2;
  }
  return t->trade;
}

/**************************************************************************
  Infrastructure rules.
**************************************************************************/
enum tile_special_type
map_get_infrastructure_prerequisite(enum tile_special_type spe)
{
  // Returns only the missing lower step, not the special asked about: railroad and farmland
  // together give road and irrigation. Anything else needs nothing first.
  enum tile_special_type prereq = S_NO_SPECIAL;

  if (contains_special(spe, S_RAILROAD)) {
    prereq |= S_ROAD;
  }
  if (contains_special(spe, S_FARMLAND)) {
    prereq |= S_IRRIGATION;
  }
  return prereq;
}

enum tile_special_type get_preferred_pillage(enum tile_special_type pset)
{
  // Farmland stands before irrigation and railroad before road, so that the better work goes first
  // and is never left without the one it is built on. A set of irrigation, road and railroad gives
  // irrigation.
  static const enum tile_special_type order[] = {
      S_FARMLAND, S_IRRIGATION, S_MINE, S_FORTRESS,
      S_AIRBASE,  S_RAILROAD,   S_ROAD};

  for (enum tile_special_type spe : order) {
    if (contains_special(pset, spe)) {
      return spe;
    }
  }
  return S_NO_SPECIAL;
}

/* Ocean or river terrain, or a river or irrigation special: a water source
 * for irrigation. */
static bool tile_is_water_source(const struct tile *ptile)
{
  return ptile->terrain == T_OCEAN || ptile->terrain == T_RIVER
         || tile_has_special(ptile, S_RIVER)
         || tile_has_special(ptile, S_IRRIGATION);
}

// The tile itself is tested first, then its cardinal neighbours; water that touches only at a
// corner does not count. As irrigation is a source too, irrigated land can be extended tile by
// tile away from the water.
bool is_water_adjacent_to_tile(int x, int y)
{
  if (tile_is_water_source(map_get_tile(x, y))) {
    return true;
  }
  cardinal_adjc_iterate(x, y, x1, y1) {
    if (tile_is_water_source(map_get_tile(x1, y1))) {
      return true;
    }
  } cardinal_adjc_iterate_end;
  return false;
}

bool can_reclaim_ocean(int x, int y)
{
  int land_tiles = terrain_control.ocean_reclaim_requirement;

  // A tile has at most eight neighbours, so a requirement above 8 switches reclaiming off, while 0
  // or less allows it anywhere.
  if (land_tiles > 8) {
    return false;
  }
  if (land_tiles <= 0) {
    return true;
  }
  adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) != T_OCEAN) {
      // Counts down the land still needed: with a requirement of 3, the third neighbour that is
      // not ocean ends the search with true.
      land_tiles--;
      if (land_tiles <= 0) {
        return true;
      }
    }
  } adjc_iterate_end;
  return false;
}

bool can_channel_land(int x, int y)
{
  // The mirror of can_reclaim_ocean: the count goes down for ocean neighbours, with the same
  // meaning for values above 8 and for 0 or less.
  int ocean_tiles = terrain_control.land_channel_requirement;

  if (ocean_tiles > 8) {
    return false;
  }
  if (ocean_tiles <= 0) {
    return true;
  }
  adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) == T_OCEAN) {
      ocean_tiles--;
      if (ocean_tiles <= 0) {
        return true;
      }
    }
  } adjc_iterate_end;
  return false;
}

/**************************************************************************
  Work times.
**************************************************************************/
int map_build_road_time(int x, int y)
{
  return tile_type_of(map_get_tile(x, y))->road_time;
}

int map_build_irrigation_time(int x, int y)
{
  return tile_type_of(map_get_tile(x, y))->irrigation_time;
}

int map_build_mine_time(int x, int y)
{
  return tile_type_of(map_get_tile(x, y))->mining_time;
}

int map_transform_time(int x, int y)
{
  return tile_type_of(map_get_tile(x, y))->transform_time;
}

// This and the next four times are the same on any terrain. They take the coordinates all the
// same, so that map_activity_time can call every work time in one way.
int map_build_rail_time(int, int)
{
  return 3;
}

int map_build_fortress_time(int, int)
{
  return 3;
}

int map_build_airbase_time(int, int)
{
  return 3;
}

int map_clean_pollution_time(int, int)
{
  return 3;
}

int map_clean_fallout_time(int, int)
{
  return 3;
}

// An activity that is not listed gives 0, which means it has no work time here, not that it is
// finished at once.
int map_activity_time(int activity, int x, int y)
{
  switch (activity) {
  case ACTIVITY_POLLUTION:
    return map_clean_pollution_time(x, y);
  case ACTIVITY_ROAD:
    return map_build_road_time(x, y);
  case ACTIVITY_MINE:
    return map_build_mine_time(x, y);
  case ACTIVITY_IRRIGATE:
    return map_build_irrigation_time(x, y);
  case ACTIVITY_FORTRESS:
    return map_build_fortress_time(x, y);
  case ACTIVITY_RAILROAD:
    return map_build_rail_time(x, y);
  case ACTIVITY_TRANSFORM:
    return map_transform_time(x, y);
  case ACTIVITY_AIRBASE:
    return map_build_airbase_time(x, y);
  case ACTIVITY_FALLOUT:
    return map_clean_fallout_time(x, y);
  default:
    return 0;
  }
}

/**************************************************************************
  Neighbourhood queries.
**************************************************************************/
bool is_terrain_near_tile(int x, int y, enum tile_terrain_type t)
{
  adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) == t) {
      return true;
    }
  } adjc_iterate_end;
  return false;
}

int count_terrain_near_tile(int x, int y, enum tile_terrain_type t)
{
  int count = 0;

  adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) == t) {
      count++;
    }
  } adjc_iterate_end;
  return count;
}

bool is_special_near_tile(int x, int y, enum tile_special_type spe)
{
  adjc_iterate(x, y, x1, y1) {
    if (map_has_special(x1, y1, spe)) {
      return true;
    }
  } adjc_iterate_end;
  return false;
}

int count_special_near_tile(int x, int y, enum tile_special_type spe)
{
  int count = 0;

  adjc_iterate(x, y, x1, y1) {
    if (map_has_special(x1, y1, spe)) {
      count++;
    }
  } adjc_iterate_end;
  return count;
}

// Asks for ocean on a cardinal side only, so a tile that meets the ocean just at a corner is not
// at the coast. The terrain of the tile itself is not looked at.
bool is_at_coast(int x, int y)
{
  cardinal_adjc_iterate(x, y, x1, y1) {
    if (map_get_terrain(x1, y1) == T_OCEAN) {
      return true;
    }
  } cardinal_adjc_iterate_end;
  return false;
}

// The opposite question to is_at_coast: is there land next to this tile, corners included? Unknown
// terrain does not count as land.
bool is_coastline(int x, int y)
{
  adjc_iterate(x, y, x1, y1) {
    enum tile_terrain_type ter = map_get_terrain(x1, y1);

    if (ter != T_OCEAN && ter != T_UNKNOWN) {
      return true;
    }
  } adjc_iterate_end;
  return false;
}

/**************************************************************************
  Map generator helpers.
**************************************************************************/
bool terrain_is_clean(int x, int y)
{
  // Radius 2 covers a square of 5 x 5 tiles with the tile itself in the middle, so that one must
  // be grassland or plains as well.
  square_iterate(x, y, 2, x1, y1) {
    enum tile_terrain_type ter = map_get_terrain(x1, y1);

    if (ter != T_GRASSLAND && ter != T_PLAINS) {
      return false;
    }
  } square_iterate_end;
  return true;
}

// True means the tile is to be refused as a start, either for its own sake or because one of the
// first nr start positions is too near. With nr 0 only the tile itself is judged.
bool is_starter_close(int x, int y, int nr, int dist)
{
  enum tile_terrain_type t = map_get_terrain(x, y);
  int cont = map_get_continent(x, y);

  if (t != T_PLAINS && t != T_GRASSLAND && t != T_RIVER) {
    return true;
  }
  if (map_has_special(x, y, S_HUT)) {
    return true;
  }
  /* The poles are continents 1 and 2 when they are kept apart. */
  if ((cont == 1 || cont == 2) && map.generator != 0 && map.separatepoles) {
    return true;
  }
  for (int i = 0; i < nr; i++) {
    int sx = map.start_positions[i].x, sy = map.start_positions[i].y;

    // Distance matters only on the same continent. With dist 10, a start 9 tiles away refuses the
    // tile and one 10 away does not.
    if (map_get_continent(sx, sy) == cont
        && real_map_distance(x, y, sx, sy) < dist) {
      return true;
    }
  }
  return false;
}

int is_good_tile(int x, int y)
{
  // Any special at all counts here, a river or hut as much as a resource, and lifts the rating:
  // hills go from 2 to 4, swamp from 0 to 3.
  bool special = map_get_special(x, y) != S_NO_SPECIAL;

  switch (map_get_terrain(x, y)) {
  case T_DESERT:
  case T_OCEAN:
    return special ? 3 : 1;
  case T_FOREST:
    return special ? 5 : 3;
  case T_GRASSLAND:
  case T_HILLS:
  case T_PLAINS:
    return special ? 4 : 2;
  case T_JUNGLE:
  case T_MOUNTAINS:
  case T_SWAMP:
    return special ? 3 : 0;
  case T_RIVER:
    return special ? 4 : 3;
  default:
    return special ? 1 : 0;
  }
}

bool is_hut_close(int x, int y)
{
  // Radius 3 is a square of 7 x 7 tiles, the tile itself included.
  square_iterate(x, y, 3, x1, y1) {
    if (map_has_special(x1, y1, S_HUT)) {
      return true;
    }
  } square_iterate_end;
  return false;
}

bool is_special_close(int x, int y)
{
  // Radius 1 is the tile and its direct neighbours, so two resources can still lie two tiles
  // apart.
  square_iterate(x, y, 1, x1, y1) {
    if (map_has_special(x1, y1, S_SPECIAL_1)
        || map_has_special(x1, y1, S_SPECIAL_2)) {
      return true;
    }
  } square_iterate_end;
  return false;
}

bool is_sea_usable(int x, int y)
{
  /* The 21 tiles of a city map: the 5 x 5 square without its corners. */
  square_dxy_iterate(x, y, 2, x1, y1, dx, dy) {
    if ((dx == -2 || dx == 2) && (dy == -2 || dy == 2)) {
      continue;
    }
    // One tile that is not ocean is enough, so false means that the whole city area is ocean.
    if (map_get_terrain(x1, y1) != T_OCEAN) {
      return true;
    }
  } square_dxy_iterate_end;
  return false;
}

/**************************************************************************
  Changing a tile.
**************************************************************************/

/* A tile that became ocean loses its infrastructure, its dirt and its
 * river; resources and huts stay. */
static void clear_for_ocean(int x, int y)
{
  clear_infrastructure(x, y);
  clear_dirtiness(x, y);
  map_clear_special(x, y, S_RIVER);
}

void change_terrain(int x, int y, enum tile_terrain_type type)
{
  const struct tile_type *ptype;

  map_set_terrain(x, y, type);
  if (type == T_OCEAN) {
    clear_for_ocean(x, y);
  }
  // Has to come after clear_for_ocean, because clearing the river bit does not reset the move
  // costs by itself.
  reset_move_costs(x, y);

  /* A mine or irrigation survives only on a terrain where that work
   * improves the tile in place. */
  ptype = get_tile_type(type);
  // Compares with the result for the new terrain, not the old one. If mining the new terrain gives
  // T_LAST or another terrain, the two differ and the mine goes.
  if (ptype->mining_result != type) {
    map_clear_special(x, y, S_MINE);
  }
  if (ptype->irrigation_result != type) {
    // Farmland is built on irrigation, so both are removed together.
    map_clear_special(x, y, S_IRRIGATION);
    map_clear_special(x, y, S_FARMLAND);
  }
}

/* Step 2 of irrigating and mining: the work turns the tile into another
 * terrain. */
static void work_changes_terrain(int x, int y, enum tile_terrain_type result)
{
  // Unlike change_terrain, this leaves mines and irrigation alone; map_irrigate_tile and
  // map_mine_tile each clear the opposing work themselves afterwards.
  map_set_terrain(x, y, result);
  if (result == T_OCEAN) {
    clear_for_ocean(x, y);
  }
  reset_move_costs(x, y);
}

void map_irrigate_tile(int x, int y)
{
  enum tile_terrain_type now = map_get_terrain(x, y);
  // Read before anything changes, since the result belongs to the old terrain. The same terrain
  // means improving in place, another terrain means converting the tile, and T_LAST leaves the
  // terrain as it is.
  enum tile_terrain_type result =
      checked_result(tile_type_of(map_get_tile(x, y))->irrigation_result);

  if (now == result) {
    // The first irrigation sets S_IRRIGATION, the second adds S_FARMLAND and keeps the first bit,
    // which farmland has as its prerequisite.
    if (map_has_special(x, y, S_IRRIGATION)) {
      map_set_special(x, y, S_FARMLAND);
    } else {
      map_set_special(x, y, S_IRRIGATION);
    }
  } else if (result != T_LAST) {
    work_changes_terrain(x, y, result);
  }
  // Runs in all three cases, so a mine and fresh irrigation never share the tile.
  map_clear_special(x, y, S_MINE);
}

// Works like map_irrigate_tile with the roles swapped, but has a single level: mining a tile that
// already has a mine sets the same bit again.
void map_mine_tile(int x, int y)
{
  enum tile_terrain_type now = map_get_terrain(x, y);
  enum tile_terrain_type result =
      checked_result(tile_type_of(map_get_tile(x, y))->mining_result);

  if (now == result) {
    map_set_special(x, y, S_MINE);
  } else if (result != T_LAST) {
    work_changes_terrain(x, y, result);
  }
  // Both levels are cleared, so that no farmland is left behind without its irrigation.
  map_clear_special(x, y, S_FARMLAND);
  map_clear_special(x, y, S_IRRIGATION);
}

void map_transform_tile(int x, int y)
{
  enum tile_terrain_type result =
      checked_result(tile_type_of(map_get_tile(x, y))->transform_result);

  if (result != T_LAST) {
    // Goes through change_terrain and not work_changes_terrain, because transforming favours
    // neither mine nor irrigation: each stays only if the new terrain supports it.
    change_terrain(x, y, result);
  }
}
