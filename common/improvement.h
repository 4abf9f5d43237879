/* Buildings and wonders: the building table, status tables at every range,
 * obsolescence, redundancy and the names of ranges and effects. */
#pragma once

#include <cstddef>

#include "terrain.h"

struct player;
struct city;
struct Sprite;

/* Size of the building tables; 200 also means "no building". */
#define B_LAST 200

/* Hard-coded building ids: the city, unit, space and computer-player rules
 * refer to buildings by these numbers, so a buildings ruleset lists its
 * buildings in exactly this order. */
enum improvement_type_id {
  B_AIRPORT = 0,
  B_AQUEDUCT = 1,
  B_BANK = 2,
  B_BARRACKS = 3,
  B_BARRACKS2 = 4,
  B_BARRACKS3 = 5,
  B_CATHEDRAL = 6,
  B_CITY = 7,
  B_COASTAL = 8,
  B_COLOSSEUM = 9,
  B_COURTHOUSE = 10,
  B_FACTORY = 11,
  B_GRANARY = 12,
  B_HARBOUR = 13,
  B_HYDRO = 14,
  B_LIBRARY = 15,
  B_MARKETPLACE = 16,
  B_MASS = 17,
  B_MFG = 18,
  B_NUCLEAR = 19,
  B_OFFSHORE = 20,
  B_PALACE = 21,
  B_POLICE = 22,
  B_PORT = 23,
  B_POWER = 24,
  B_RECYCLING = 25,
  B_RESEARCH = 26,
  B_SAM = 27,
  B_SDI = 28,
  B_SEWER = 29,
  B_SOLAR = 30,
  B_SCOMP = 31,
  B_SMODULE = 32,
  B_SSTRUCTURAL = 33,
  B_STOCK = 34,
  B_SUPERHIGHWAYS = 35,
  B_SUPERMARKET = 36,
  B_TEMPLE = 37,
  B_UNIVERSITY = 38,
  B_APOLLO = 39,
  B_KORVELL = 40,
  B_COLLOSSUS = 41,
  B_ILVARTH = 42,
  B_CURE = 43,
  B_MOSKEL = 44,
  B_PELLORN = 45,
  B_GREAT = 46,
  B_WALL = 47,
  B_HANGING = 48,
  B_GASTREM = 49,
  B_UNTHAR = 50,
  B_DREOLT = 51,
  B_TAVLOW = 52,
  B_FESKAR = 53,
  B_LIGHTHOUSE = 54,
  B_ORIVETH = 55,
  B_MANHATTEN = 56,
  B_QUENNET = 57,
  B_SARVENNE = 58,
  B_ORACLE = 59,
  B_PYRAMIDS = 60,
  B_SETI = 61,
  B_OMBRITH = 62,
  B_LIBERTY = 63,
  B_KELVARO = 64,
  B_UNITED = 65,
  B_WOMENS = 66,
  B_CAPITAL = 67,
  B_LAST_ENUM = 68
};

/* Status of a building in a status table (one byte). */
typedef unsigned char Impr_Status;
#define I_NONE 0 /* not present */
#define I_ACTIVE 1
#define I_OBSOLETE 2
#define I_REDUNDANT 3

enum impr_range {
  IR_NONE = 0,
  IR_CITY = 1,
  IR_ISLAND = 2,
  IR_PLAYER = 3,
  IR_WORLD = 4,
  IR_LAST = 5
};

enum effect_range {
  EFR_LOCAL = 0,
  EFR_CITY = 1,
  EFR_ISLAND = 2,
  EFR_PLAYER = 3,
  EFR_WORLD = 4,
  EFR_LAST = 5
};

enum effect_type {
  EFT_ADV_PARASITE = 0,
  EFT_AIRLIFT = 1,
  EFT_ANY_GOVERNMENT = 2,
  EFT_BARB_ATTACK = 3,
  EFT_BARB_DEFEND = 4,
  EFT_BUILDING_COST = 5,
  EFT_BUILDING_COST_PCT = 6,
  EFT_CAPITAL_CITY = 7,
  EFT_CAPITAL_EXISTS = 8,
  EFT_CORRUPT_ADJ = 9,
  EFT_CORRUPT_PCT = 10,
  EFT_ENABLE_NUKE = 11,
  EFT_ENABLE_SPACE = 12,
  EFT_ENEMY_PEACEFUL = 13,
  EFT_FOOD_ADD_TILE = 14,
  EFT_FOOD_BONUS = 15,
  EFT_FOOD_PCT = 16,
  EFT_FOOD_INC_TILE = 17,
  EFT_FOOD_PER_TILE = 18,
  EFT_FORCE_CONTENT = 19,
  EFT_FORCE_CONTENT_PCT = 20,
  EFT_GIVE_IMM_ADV = 21,
  EFT_GROWTH_FOOD = 22,
  EFT_HAVE_EMBASSIES = 23,
  EFT_IMPROVE_REP = 24,
  EFT_LUXURY_BONUS = 25,
  EFT_LUXURY_PCT = 26,
  EFT_MAKE_CONTENT = 27,
  EFT_MAKE_CONTENT_MIL = 28,
  EFT_MAKE_CONTENT_MIL_PER = 29,
  EFT_MAKE_CONTENT_PCT = 30,
  EFT_MAKE_HAPPY = 31,
  EFT_MAY_DECLARE_WAR = 32,
  EFT_NO_ANARCHY = 33,
  EFT_NO_SINK_DEEP = 34,
  EFT_NUKE_PROOF = 35,
  EFT_POLLU_ADJ = 36,
  EFT_POLLU_PCT = 37,
  EFT_POLLU_POP_ADJ = 38,
  EFT_POLLU_POP_PCT = 39,
  EFT_POLLU_PROD_ADJ = 40,
  EFT_POLLU_PROD_PCT = 41,
  EFT_PROD_ADD_TILE = 42,
  EFT_PROD_BONUS = 43,
  EFT_PROD_PCT = 44,
  EFT_PROD_INC_TILE = 45,
  EFT_PROD_PER_TILE = 46,
  EFT_PROD_TO_GOLD = 47,
  EFT_REVEAL_CITIES = 48,
  EFT_REVEAL_MAP = 49,
  EFT_REVOLT_DIST_ADJ = 50,
  EFT_REVOLT_DIST_Pct = 51,
  EFT_SCIENCE_BONUS = 52,
  EFT_SCIENCE_PCT = 53,
  EFT_SIZE_UNLIMIT = 54,
  EFT_SLOW_NUKE_WINTER = 55,
  EFT_SLOW_GLOBAL_WARM = 56,
  EFT_SPACE_PART = 57,
  EFT_SPY_RESISTANT = 58,
  EFT_TAX_BONUS = 59,
  EFT_TAX_PCT = 60,
  EFT_TRADE_ADD_TILE = 61,
  EFT_TRADE_BONUS = 62,
  EFT_TRADE_PCT = 63,
  EFT_TRADE_INC_TILE = 64,
  EFT_TRADE_PER_TILE = 65,
  EFT_TRADE_ROUTE_PCT = 66,
  EFT_UNIT_ATTACK = 67,
  EFT_UNIT_ATTACK_FIREPOWER = 68,
  EFT_UNIT_COST = 69,
  EFT_UNIT_COST_PCT = 70,
  EFT_UNIT_DEFEND = 71,
  EFT_UNIT_DEFEND_FIREPOWER = 72,
  EFT_UNIT_MOVE = 73,
  EFT_UNIT_NO_LOSE_POP = 74,
  EFT_UNIT_RECOVER = 75,
  EFT_UNIT_REPAIR = 76,
  EFT_UNIT_VET_COMBAT = 77,
  EFT_UNIT_VETERAN = 78,
  EFT_UPGRADE_ONE_STEP = 79,
  EFT_UPGRADE_ONE_LEAP = 80,
  EFT_UPGRADE_ALL_STEP = 81,
  EFT_UPGRADE_ALL_LEAP = 82,
  EFT_UPKEEP_FREE = 83,
  EFT_LAST = 84
};

struct impr_effect {
  enum effect_type type;
  enum effect_range range;
  int amount;
  int survives;
  int cond_bldg; /* building id */
  int cond_gov;
  int cond_adv; /* advance id */
  enum effect_type cond_eff;
  int aff_unit; /* enum unit_class_id */
  enum tile_terrain_type aff_terr;
  enum tile_special_type aff_spec;
};

#define MAX_LEN_IMPR_NAME 32

struct impr_type {
  char name[MAX_LEN_IMPR_NAME];
  char name_orig[MAX_LEN_IMPR_NAME];
  char graphic_str[MAX_LEN_IMPR_NAME];
  char graphic_alt[MAX_LEN_IMPR_NAME];
  int tech_req; /* 200: the building does not exist in this ruleset */
  int bldg_req; /* building needed in the city, 200 none */
  enum tile_terrain_type
      *terr_gate; /* owned, ended by T_LAST; none: no gate */
  enum tile_special_type *spec_gate; /* owned, ended by S_NO_SPECIAL */
  enum impr_range equiv_range;
  int *equiv_dupl; /* owned, building ids ended by B_LAST */
  int *equiv_repl; /* owned, building ids ended by B_LAST */
  int obsolete_by; /* advance id */
  bool is_wonder;
  int build_cost;
  int upkeep;
  int sabotage;               /* percent */
  struct impr_effect *effect; /* owned, ended by an EFT_LAST entry */
  int variant;
  struct Sprite *sprite; /* client only */
  char *helptext;        /* owned */
  char soundtag[MAX_LEN_IMPR_NAME];
  char soundtag_alt[MAX_LEN_IMPR_NAME];
};

extern struct impr_type improvement_types[B_LAST];
extern const char *const impr_range_names[IR_LAST];
extern const char *const effect_range_names[EFR_LAST];
extern const char *const effect_type_names[EFT_LAST];

/* Look-ups. */
bool improvement_exists(int id);
struct impr_type *get_improvement_type(int id);
const char *get_improvement_name(int id);
int improvement_value(int id);
bool is_wonder(int id);
int improvement_variant(int id);
int find_improvement_by_name(const char *s);

/* Obsolescence and who can build what. */
bool improvement_obsolete(const struct player *pplayer, int id);
bool wonder_obsolete(int id);
bool is_wonder_useful(int id);
bool could_player_eventually_build_improvement(const struct player *p, int id);
bool could_player_build_improvement(const struct player *p, int id);
bool can_player_build_improvement(const struct player *p, int id);

/* Status tables at every range. */
void improvement_status_init(Impr_Status *improvements, size_t elements);
void fill_ranges_improv_lists(Impr_Status *equiv_list[IR_LAST],
                              struct city *pcity, struct player *pplayer);
bool improvement_redundant(struct player *pplayer, struct city *pcity, int id,
                           bool want_to_build);
void mark_improvement(struct city *pcity, int id, Impr_Status status);
void allot_island_improvs();
void improvements_update_obsolete();
void improvements_update_redundant(struct player *pplayer, struct city *pcity,
                                   int cont, enum impr_range range);

/* Names of ranges and effects (case-insensitive look-ups). */
enum impr_range impr_range_from_str(const char *str);
const char *impr_range_name(enum impr_range id);
enum effect_range effect_range_from_str(const char *str);
const char *effect_range_name(enum effect_range id);
enum effect_type effect_type_from_str(const char *str);
const char *effect_type_name(enum effect_type id);

void improvement_free(int id);
void improvements_free();
