/* Cities: the record, the city map, tile output, building and trade rules.
 * The full city refresh (production, trade, happiness, upkeep) is declared
 * in city_refresh.h, which this header includes. */
#pragma once

#include "improvement.h" /* Impr_Status, B_LAST */
#include "speclist.h"
#include "unit.h"
#include "worklist.h" /* also MAX_LEN_NAME */

struct government;
struct player;
struct tile;

#define CITY_MAP_SIZE 5
#define CITY_MAP_RADIUS 2
#define NUM_CITY_TILES 21
#define NUM_TRADEROUTES 4
#define NUM_CITIZEN_STAGES 5 /* mood stages 0 .. 4; 4 is the final mood */

/* A government free-upkeep value of 127 means "as many as the city size". */
#define G_CITY_SIZE_FREE 127

enum city_tile_type : int {
  C_TILE_EMPTY = 0,
  C_TILE_WORKER = 1,
  C_TILE_UNAVAILABLE = 2
};

enum city_options : int {
  CITYO_ATT_LAND = 0,
  CITYO_ATT_SEA = 1,
  CITYO_ATT_HELI = 2,
  CITYO_ATT_AIR = 3,
  CITYO_DISBAND = 4,
  CITYO_NEW_EINSTEIN = 5,
  CITYO_NEW_TAXMAN = 6
};

/* The options a new city starts with: attack land, sea, helicopter, air. */
#define CITYOPT_DEFAULT 15

/* A build choice of the computer players (kept here because every city
 * carries one by value in its computer-player record). */
enum choice_type : int {
  CT_NONE = 0,
  CT_BUILDING = 0,
  CT_NONMIL = 1,
  CT_ATTACKER = 2,
  CT_DEFENDER = 3,
  CT_LAST = 4
};

struct ai_choice {
  int choice; /* improvement or unit type id */
  int want;
  enum choice_type type;
};

/* Computer-player data of a city. */
struct ai_city {
  int building_want[B_LAST];
  int danger;
  int urgency;
  int grave_danger;
  bool diplomat_threat;
  bool has_diplomat;
  int wallvalue;
  int trade_want;
  struct ai_choice choice;
  int downtown;
  int distance_to_wonder_city;
  short detox[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short derad[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short mine[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short irrigate[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short road[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short railroad[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short transform[CITY_MAP_SIZE][CITY_MAP_SIZE];
  short tile_value[CITY_MAP_SIZE][CITY_MAP_SIZE];
  int settler_want;
  int founder_want;
  int invasion;
  int attack;
  int bcost;
};

struct city_client_info {
  bool occupied;
  bool happy;
  bool unhappy;
};

struct city {
  int id;
  int owner;
  int x, y;
  char name[MAX_LEN_NAME];

  int size;
  int ppl_happy[NUM_CITIZEN_STAGES];
  int ppl_content[NUM_CITIZEN_STAGES];
  int ppl_unhappy[NUM_CITIZEN_STAGES];
  int ppl_angry[NUM_CITIZEN_STAGES];
  int ppl_elvis, ppl_scientist, ppl_taxman;

  int trade[NUM_TRADEROUTES];       /* partner city ids, 0 none */
  int trade_value[NUM_TRADEROUTES]; /* trade each route brings */

  int food_prod, food_surplus;
  int shield_prod, shield_surplus, shield_waste;
  int trade_prod, corruption, tile_trade;

  int shield_bonus, tax_bonus, science_bonus; /* percent */

  int luxury_total, tax_total, science_total;

  int food_stock;
  int shield_stock;
  int pollution; /* percent chance per turn */
  int incite_revolt_cost;

  bool is_building_unit;
  int currently_building;

  Impr_Status improvements[B_LAST];

  struct worklist worklist;

  enum city_tile_type city_map[CITY_MAP_SIZE][CITY_MAP_SIZE]; /* [x][y] */

  struct unit_list units_supported;

  struct city_client_info client;

  int steal;
  bool did_buy, did_sell;
  bool is_updated;
  int turn_last_built; /* a year */
  int changed_from_id;
  bool changed_from_is_unit;
  int disbanded_shields;
  int caravan_shields;
  int before_change_shields;
  int anarchy;
  int rapture;
  bool was_happy;
  bool airlift;
  int original;
  unsigned int city_options; /* bits of enum city_options */
  bool synced;               /* server */
  int turn_founded;

  struct unit_list info_units_supported; /* client */
  struct unit_list info_units_present;   /* client */

  struct ai_city ai;
  bool debug;
};

SPECLIST_DECLARE(city, struct city)

#define city_list_iterate(citylist, pcity)                                    \
  TYPED_LIST_ITERATE(struct city, citylist, pcity)
#define city_list_iterate_end LIST_ITERATE_END

/* City styles. */
struct citystyle {
  char name[MAX_LEN_NAME];
  char name_orig[MAX_LEN_NAME];
  char graphic[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
  char citizens_graphic[MAX_LEN_NAME];
  char citizens_graphic_alt[MAX_LEN_NAME];
  int techreq;
  int replaced_by; /* style index, -1 none */
  int tresh[8];    /* client graphics thresholds */
  int tiles_num;
};

extern struct citystyle *city_styles;

/* The 21 valid city-map pairs from the centre outwards. */
struct city_map_index {
  int x, y;
};
extern const struct city_map_index
    city_map_iterate_outwards_indices[NUM_CITY_TILES];

/* Visit every valid city-map pair, rows y 0..4 and x 0..4 within a row. */
#define city_map_iterate(cx, cy)                                              \
  for (int cx##_cy_itr = 0; cx##_cy_itr < CITY_MAP_SIZE; cx##_cy_itr++)       \
    for (int cx##_cx_itr = 0; cx##_cx_itr < CITY_MAP_SIZE; cx##_cx_itr++)     \
      if (int cx = cx##_cx_itr, cy = cx##_cy_itr; is_valid_city_coords(cx, cy))
#define city_map_iterate_end

/* Like city_map_iterate, skipping pairs whose map position is not real;
 * map_x, map_y get the normalised position. */
#define city_map_checked_iterate(city_x, city_y, cx, cy, map_x, map_y)        \
  city_map_iterate(cx, cy)                                                    \
    if (int map_x, map_y;                                                     \
        base_city_map_to_map(&map_x, &map_y, city_x, city_y, cx, cy))
#define city_map_checked_iterate_end

/* Visit the 21 pairs from the centre outwards. */
#define city_map_iterate_outwards(cx, cy)                                     \
  for (int cx##_out_itr = 0; cx##_out_itr < NUM_CITY_TILES; cx##_out_itr++)   \
    if (int cx = city_map_iterate_outwards_indices[cx##_out_itr].x,           \
        cy = city_map_iterate_outwards_indices[cx##_out_itr].y;               \
        true)
#define city_map_iterate_outwards_end

/* The unit callback of generic_city_refresh: called with the owner and a
 * supported unit whose upkeep or unhappiness changed. */
typedef void (*city_refresh_unit_cb)(struct player *pplayer,
                                     struct unit *punit);

/* Lists. */
struct city *city_list_find_id(const struct city_list *This, int id);
struct city *city_list_find_name(const struct city_list *This,
                                 const char *name);
int city_name_compare(const void *p1, const void *p2);

/* Validation of values that come from packets and files. */
bool is_valid_city_tile_type(int type);

/* City map. */
bool is_valid_city_coords(int city_x, int city_y);
bool is_city_center(int city_x, int city_y);
bool base_map_to_city_map(int *city_map_x, int *city_map_y, int city_center_x,
                          int city_center_y, int map_x, int map_y);
bool map_to_city_map(int *city_map_x, int *city_map_y,
                     const struct city *pcity, int map_x, int map_y);
bool base_city_map_to_map(int *map_x, int *map_y, int city_center_x,
                          int city_center_y, int city_map_x, int city_map_y);
bool city_map_to_map(int *map_x, int *map_y, const struct city *pcity,
                     int city_map_x, int city_map_y);
enum city_tile_type get_worker_city(const struct city *pcity, int city_x,
                                    int city_y);
bool is_worker_here(const struct city *pcity, int city_x, int city_y);
void set_worker_city(struct city *pcity, int city_x, int city_y,
                     enum city_tile_type type);
void get_worker_on_map_position(int map_x, int map_y,
                                enum city_tile_type *result_city_tile_type,
                                struct city **result_pcity);
bool city_exists_within_city_radius(int x, int y, bool may_be_on_center);
bool city_can_be_built_here(int x, int y, const struct unit *punit);

/* Tile output for a city. */
int base_city_get_shields_tile(int city_x, int city_y,
                               const struct city *pcity, bool is_celebrating);
int base_city_get_food_tile(int city_x, int city_y, const struct city *pcity,
                            bool is_celebrating);
int base_city_get_trade_tile(int city_x, int city_y, const struct city *pcity,
                             bool is_celebrating);
int city_get_shields_tile(int city_x, int city_y, const struct city *pcity);
int city_get_food_tile(int city_x, int city_y, const struct city *pcity);
int city_get_trade_tile(int city_x, int city_y, const struct city *pcity);

/* Tile output without a city. */
int get_food_tile(int x, int y);
int get_shields_tile(int x, int y);
int get_trade_tile(int x, int y);

/* Building rules. */
bool city_got_building(const struct city *pcity, int id);
bool city_has_terr_spec_gate(const struct city *pcity, int id);
bool can_eventually_build_improvement(const struct city *pcity, int id);
bool could_build_improvement(const struct city *pcity, int id);
bool can_build_improvement(const struct city *pcity, int id);
bool can_build_unit_direct(const struct city *pcity, int id);
bool can_build_unit(const struct city *pcity, int id);
bool can_eventually_build_unit(const struct city *pcity, int id);
bool wonder_replacement(const struct city *pcity, int id);
bool city_got_effect(const struct city *pcity, int id);
bool city_got_citywalls(const struct city *pcity);
bool city_affected_by_wonder(const struct city *pcity, int id);
int improvement_upkeep(const struct city *pcity, int id);
int improvement_upkeep_korvell(const struct city *pcity, int id,
                               bool korvell_affected);
int city_gold_surplus(const struct city *pcity);
const char *get_impr_name_ex(const struct city *pcity, int id);

/* Production. */
int city_buy_cost(const struct city *pcity);
int city_change_production_penalty(struct city *pcity, int target,
                                   bool is_unit, bool apply_it);
int city_turns_to_build(const struct city *pcity, int id, bool id_is_unit,
                        bool include_shield_stock);
int city_turns_to_grow(const struct city *pcity);
int city_granary_size(int city_size);
int city_population(const struct city *pcity);

/* Trade routes. */
bool can_cities_trade(const struct city *pc1, const struct city *pc2);
bool have_cities_trade_route(const struct city *pc1, const struct city *pc2);
int city_num_trade_routes(const struct city *pcity);
int get_city_min_trade_route(const struct city *pcity, int *slot);
int trade_between_cities(const struct city *pc1, const struct city *pc2);
bool can_establish_trade_route(const struct city *pc1, const struct city *pc2);
int get_caravan_enter_city_trade_bonus(const struct city *pc1,
                                       const struct city *pc2);

/* Allegiance and surroundings. */
struct player *city_owner(const struct city *pcity);
struct city *is_enemy_city_tile(const struct tile *ptile,
                                const struct player *pplayer);
struct city *is_allied_city_tile(const struct tile *ptile,
                                 const struct player *pplayer);
struct city *is_non_attack_city_tile(const struct tile *ptile,
                                     const struct player *pplayer);
struct city *is_non_allied_city_tile(const struct tile *ptile,
                                     const struct player *pplayer);
bool is_friendly_city_near(const struct player *owner, int x, int y);
bool is_unit_near_a_friendly_city(const struct unit *punit);
bool is_city_option_set(const struct city *pcity, enum city_options option);

/* Styles. */
void city_styles_alloc(int num);
void city_styles_free();
int get_style_by_name(const char *style_name);
int get_player_city_style(const struct player *pplayer);
int get_city_style(const struct city *pcity);

/* Creation. */
struct city *create_city_virtual(struct player *pplayer, int x, int y,
                                 const char *name);
void remove_city_virtual(struct city *pcity);
void city_add_improvement(struct city *pcity, int impr);
void city_remove_improvement(struct city *pcity, int impr);

#include "city_refresh.h"
