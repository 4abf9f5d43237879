/* Terrain types, tile specials and the operations that change a tile. */
#pragma once

#include <cstdint>

struct tile;
struct Sprite;

/* The twelve real terrains, then the marker for terrain a player has not
 * seen and the "no terrain" value used in result fields.  The rules name
 * ocean, river, grassland and plains by number, so the order is fixed. */
enum tile_terrain_type {
  T_ARCTIC = 0,
  T_DESERT = 1,
  T_FOREST = 2,
  T_GRASSLAND = 3,
  T_HILLS = 4,
  T_JUNGLE = 5,
  T_MOUNTAINS = 6,
  T_OCEAN = 7,
  T_PLAINS = 8,
  T_RIVER = 9,
  T_SWAMP = 10,
  T_TUNDRA = 11,
  T_UNKNOWN = 12,
  T_LAST = 13
};

/* Number of real terrains (ids 0 .. T_COUNT - 1). */
#define T_COUNT T_UNKNOWN
#define T_FIRST T_ARCTIC

/* Specials are bits; a tile holds any combination of them. */
enum tile_special_type : int {
  S_NO_SPECIAL = 0,
  S_SPECIAL_1 = 1,
  S_ROAD = 2,
  S_IRRIGATION = 4,
  S_RAILROAD = 8,
  S_MINE = 16,
  S_POLLUTION = 32,
  S_HUT = 64,
  S_FORTRESS = 128,
  S_SPECIAL_2 = 256,
  S_RIVER = 512,
  S_FARMLAND = 1024,
  S_AIRBASE = 2048,
  S_FALLOUT = 4096
};

/* Number of special bits (names in tile_special_type_names). */
#define S_NUM_SPECIALS 13

/* Road, irrigation, railroad, mine, fortress, farmland, airbase. */
#define S_INFRASTRUCTURE_MASK                                                 \
  (S_ROAD | S_IRRIGATION | S_RAILROAD | S_MINE | S_FORTRESS | S_FARMLAND      \
   | S_AIRBASE)
/* Pollution and fallout. */
#define S_DIRT_MASK (S_POLLUTION | S_FALLOUT)

/* The special set is a plain bit set kept in the enum type; these operators
 * keep combinations typed so that `ptile->special |= S_ROAD` works. */
constexpr enum tile_special_type operator|(enum tile_special_type a,
                                           enum tile_special_type b)
{
  return static_cast<enum tile_special_type>(static_cast<int>(a)
                                             | static_cast<int>(b));
}
constexpr enum tile_special_type operator&(enum tile_special_type a,
                                           enum tile_special_type b)
{
  return static_cast<enum tile_special_type>(static_cast<int>(a)
                                             & static_cast<int>(b));
}
constexpr enum tile_special_type operator~(enum tile_special_type a)
{
  return static_cast<enum tile_special_type>(~static_cast<int>(a));
}
constexpr enum tile_special_type &operator|=(enum tile_special_type &a,
                                             enum tile_special_type b)
{
  return a = a | b;
}
constexpr enum tile_special_type &operator&=(enum tile_special_type &a,
                                             enum tile_special_type b)
{
  return a = a & b;
}

static_assert((S_INFRASTRUCTURE_MASK) == 3230, "infrastructure bits");
static_assert((S_DIRT_MASK) == 4128, "dirt bits");

enum terrain_flag_id {
  TER_NO_BARBS = 0, /* no barbarians land here */
  TER_LAST = 1
};

enum terrain_river_type {
  R_AS_TERRAIN = 1,
  R_AS_SPECIAL = 2
};

/* How a river speeds up movement along it (see movement.h). */
enum special_river_move {
  RMV_NORMAL = 0,
  RMV_FAST_STRICT = 1,
  RMV_FAST_RELAXED = 2,
  RMV_FAST_ALWAYS = 3
};

#define MAX_LEN_TERRAIN_NAME 32

struct tile_special_graphic {
  char graphic_str[MAX_LEN_TERRAIN_NAME];
  char graphic_alt[MAX_LEN_TERRAIN_NAME];
  struct Sprite *sprite; /* client only */
};

struct tile_type {
  char terrain_name[MAX_LEN_TERRAIN_NAME];      /* name shown */
  char terrain_name_orig[MAX_LEN_TERRAIN_NAME]; /* name as in the ruleset */
  char graphic_str[MAX_LEN_TERRAIN_NAME];
  char graphic_alt[MAX_LEN_TERRAIN_NAME];

  struct Sprite *sprite[16]; /* client only */

  int movement_cost;
  int defense_bonus; /* percent */

  int food;
  int shield;
  int trade;

  char special_1_name[MAX_LEN_TERRAIN_NAME];
  char special_1_name_orig[MAX_LEN_TERRAIN_NAME];
  int food_special_1;
  int shield_special_1;
  int trade_special_1;

  char special_2_name[MAX_LEN_TERRAIN_NAME];
  char special_2_name_orig[MAX_LEN_TERRAIN_NAME];
  int food_special_2;
  int shield_special_2;
  int trade_special_2;

  struct tile_special_graphic special[2];

  int road_trade_incr;
  int road_time;

  enum tile_terrain_type irrigation_result;
  int irrigation_food_incr;
  int irrigation_time;

  enum tile_terrain_type mining_result;
  int mining_shield_incr;
  int mining_time;

  enum tile_terrain_type transform_result;
  int transform_time;

  uint64_t flags; /* bits of enum terrain_flag_id */

  char *helptext; /* owned */
};

struct terrain_misc {
  enum terrain_river_type river_style;
  bool may_road;
  bool may_irrigate;
  bool may_mine;
  bool may_transform;
  int ocean_reclaim_requirement; /* land neighbours needed */
  int land_channel_requirement;  /* ocean neighbours needed */
  enum special_river_move river_move_mode;
  int river_defense_bonus;
  int river_trade_incr;
  char *river_help_text; /* owned */
  int fortress_defense_bonus;
  int road_superhighway_trade_bonus;
  int rail_food_bonus;
  int rail_shield_bonus;
  int rail_trade_bonus;
  int farmland_supermarket_food_bonus;
  int pollution_food_penalty;
  int pollution_shield_penalty;
  int pollution_trade_penalty;
  int fallout_food_penalty;
  int fallout_shield_penalty;
  int fallout_trade_penalty;
};

extern struct tile_type tile_types[T_LAST];
extern struct terrain_misc terrain_control;
extern const char *const tile_special_type_names[S_NUM_SPECIALS];

/* True for a value that names one of the twelve real terrains. */
bool is_valid_terrain(int terrain);

/* Names and tables. */
struct tile_type *get_tile_type(enum tile_terrain_type type);
enum tile_terrain_type get_terrain_by_name(const char *name);
const char *get_terrain_name(enum tile_terrain_type type);
enum tile_special_type get_special_by_name(const char *name);
const char *get_special_name(enum tile_special_type type);
enum terrain_flag_id terrain_flag_from_str(const char *s);
bool terrain_has_flag(enum tile_terrain_type type, enum terrain_flag_id flag);
void tile_type_free(enum tile_terrain_type type);
void tile_types_free();

/* Specials on a tile. */
/* Whether every bit of to_test_for is in set. */
inline bool contains_special(enum tile_special_type set,
                             enum tile_special_type to_test_for)
{
  return (set & to_test_for) == to_test_for;
}
/* tile_has_special and map_has_special are in map.h, by the tile. */
void map_set_special(int x, int y, enum tile_special_type spe);
void map_clear_special(int x, int y, enum tile_special_type spe);
void map_clear_all_specials(int x, int y);
enum tile_special_type get_tile_infrastructure_set(const struct tile *ptile);
void clear_infrastructure(int x, int y);
void clear_dirtiness(int x, int y);

/* Texts in static buffers that the next call overwrites. */
const char *map_get_tile_info_text(int x, int y);
const char *map_get_tile_fpt_text(int x, int y);
const char *map_get_infrastructure_text(enum tile_special_type spe);

/* Base output of a tile: the terrain's or its resource's values. */
int get_tile_food_base(const struct tile *ptile);
int get_tile_shield_base(const struct tile *ptile);
int get_tile_trade_base(const struct tile *ptile);

/* Infrastructure rules. */
enum tile_special_type
map_get_infrastructure_prerequisite(enum tile_special_type spe);
enum tile_special_type get_preferred_pillage(enum tile_special_type pset);
bool is_water_adjacent_to_tile(int x, int y);
bool can_reclaim_ocean(int x, int y);
bool can_channel_land(int x, int y);

/* Work times in activity turns; `activity` is an enum unit_activity. */
int map_activity_time(int activity, int x, int y);
int map_build_road_time(int x, int y);
int map_build_irrigation_time(int x, int y);
int map_build_mine_time(int x, int y);
int map_transform_time(int x, int y);
int map_build_rail_time(int x, int y);
int map_build_fortress_time(int x, int y);
int map_build_airbase_time(int x, int y);
int map_clean_pollution_time(int x, int y);
int map_clean_fallout_time(int x, int y);

/* Neighbourhood queries (the centre is not counted). */
bool is_terrain_near_tile(int x, int y, enum tile_terrain_type t);
int count_terrain_near_tile(int x, int y, enum tile_terrain_type t);
bool is_special_near_tile(int x, int y, enum tile_special_type spe);
int count_special_near_tile(int x, int y, enum tile_special_type spe);
bool is_at_coast(int x, int y);
bool is_coastline(int x, int y);

/* Map generator helpers. */
bool terrain_is_clean(int x, int y);
bool is_starter_close(int x, int y, int nr, int dist);
int is_good_tile(int x, int y);
bool is_hut_close(int x, int y);
bool is_special_close(int x, int y);
bool is_sea_usable(int x, int y);

/* Changing a tile, with the clean-up each change implies. */
void change_terrain(int x, int y, enum tile_terrain_type type);
void map_irrigate_tile(int x, int y);
void map_mine_tile(int x, int y);
void map_transform_tile(int x, int y);
