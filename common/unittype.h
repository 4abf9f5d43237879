/* Unit types: the unit type table, move types, classes, flags, roles,
 * upkeep under a government, role lists, build and upgrade rules. */
#pragma once

#include <cstdint>

#include "game.h" /* game.num_unit_types */
#include "log.h"
#include "unit.h"

struct player;
struct city;
struct unit;
struct government;
struct Sprite;

/* Size of the unit type table; 200 also means "no unit type". */
#define U_LAST 200

enum unit_move_type {
  LAND_MOVING = 1,
  SEA_MOVING = 2,
  HELI_MOVING = 3,
  AIR_MOVING = 4
};

enum unit_class_id {
  UCL_AIR = 0,
  UCL_HELICOPTER = 1,
  UCL_LAND = 2,
  UCL_MISSILE = 3,
  UCL_NUCLEAR = 4,
  UCL_SEA = 5,
  UCL_LAST = 6
};

enum unit_flag_id {
  F_TRADE_ROUTE = 0,
  F_HELP_WONDER = 1,
  F_MISSILE = 2,
  F_IGZOC = 3,
  F_NONMIL = 4,
  F_IGTER = 5,
  F_CARRIER = 6,
  F_ONEATTACK = 7,
  F_PIKEMEN = 8,
  F_HORSE = 9,
  F_IGWALL = 10,
  F_FIELDUNIT = 11,
  F_AEGIS = 12,
  F_FIGHTER = 13,
  F_MARINES = 14,
  F_PARTIAL_INVIS = 15,
  F_SETTLERS = 16,
  F_DIPLOMAT = 17,
  F_TRIREME = 18,
  F_NUCLEAR = 19,
  F_SPY = 20,
  F_TRANSFORM = 21,
  F_PARATROOPERS = 22,
  F_AIRBASE = 23,
  F_CITIES = 24,
  F_IGTIRED = 25,
  F_MISSILE_CARRIER = 26,
  F_NO_LAND_ATTACK = 27,
  F_ADD_TO_CITY = 28,
  F_FANATIC = 29,
  F_GAMELOSS = 30,
  F_UNIQUE = 31,
  F_UNBRIBABLE = 32,
  F_UNDISBANDABLE = 33,
  F_SUPERSPY = 34,
  F_NOHOME = 35,
  F_LAST = 36
};

/* Roles follow the flags in one number space so that role lists can be
 * indexed by either. */
enum unit_role_id {
  L_FIRSTBUILD = 64,
  L_EXPLORER = 65,
  L_HUT = 66,
  L_HUT_TECH = 67,
  L_PARTISAN = 68,
  L_DEFEND_OK = 69,
  L_DEFEND_GOOD = 70,
  L_ATTACK_FAST = 71,
  L_ATTACK_STRONG = 72,
  L_FERRYBOAT = 73,
  L_BARBARIAN = 74,
  L_BARBARIAN_TECH = 75,
  L_BARBARIAN_BOAT = 76,
  L_BARBARIAN_BUILD = 77,
  L_BARBARIAN_BUILD_TECH = 78,
  L_BARBARIAN_LEADER = 79,
  L_BARBARIAN_SEA = 80,
  L_BARBARIAN_SEA_TECH = 81,
  L_LAST = 82
};

#define L_FIRST L_FIRSTBUILD

#define MAX_LEN_UNIT_NAME 32

struct unit_type {
  char name[MAX_LEN_UNIT_NAME];
  char name_orig[MAX_LEN_UNIT_NAME];
  char graphic_str[MAX_LEN_UNIT_NAME];
  char graphic_alt[MAX_LEN_UNIT_NAME];
  char sound_move[MAX_LEN_UNIT_NAME];
  char sound_move_alt[MAX_LEN_UNIT_NAME];
  char sound_fight[MAX_LEN_UNIT_NAME];
  char sound_fight_alt[MAX_LEN_UNIT_NAME];
  struct Sprite *sprite; /* client only */
  enum unit_move_type move_type;
  int build_cost;
  int pop_cost;
  int attack_strength;
  int defense_strength;
  int move_rate;        /* thirds of a move */
  int tech_requirement; /* 200: the type does not exist in this ruleset */
  int impr_requirement; /* building whose advance must be known, 200 none */
  int vision_range;     /* radius of the square it sees */
  int transport_capacity;
  int hp;
  int firepower;
  int obsoleted_by; /* a value that is no existing type ends the chain */
  int fuel;         /* 0: unlimited */
  uint64_t flags;   /* bits of enum unit_flag_id */
  uint64_t roles;   /* bit (role - L_FIRST) */
  int happy_cost;
  int shield_cost;
  int food_cost;
  int gold_cost;
  int paratroopers_range;
  int paratroopers_mr_req;
  int paratroopers_mr_sub;
  char *helptext; /* owned */
};

extern struct unit_type unit_types[U_LAST];
extern const char *const move_type_names[4];
extern const char *const unit_class_names[UCL_LAST];
extern const char *const unit_flag_names[F_LAST];
extern const char *const role_names[L_LAST - L_FIRST];

bool unit_type_exists(int id);
/* The type of an id of this ruleset (fatal for any other). */
inline struct unit_type *get_unit_type(int id)
{
  qv_assert(id >= 0 && id < U_LAST && id < game.num_unit_types);
  return &unit_types[id];
}
/* The function shares its name with the record, as every caller expects;
 * the compiler's note that it hides the record's constructor is expected. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
inline struct unit_type *unit_type(const struct unit *punit)
{
  return get_unit_type(punit->type);
}
#pragma GCC diagnostic pop

bool is_ground_unittype(int id);
bool is_water_unit(int id);
bool is_heli_unittype(int id);
bool is_air_unittype(int id);

int utype_shield_cost(const struct unit_type *ut, const struct government *g);
int utype_food_cost(const struct unit_type *ut, const struct government *g);
int utype_happy_cost(const struct unit_type *ut, const struct government *g);
int utype_gold_cost(const struct unit_type *ut, const struct government *g);

/* Whether the type has the flag; both are checked (fatal). */
inline bool unit_type_flag(int id, int flag)
{
  qv_assert(flag >= 0 && flag < F_LAST);
  return (get_unit_type(id)->flags & (uint64_t{1} << flag)) != 0;
}
inline bool unit_flag(const struct unit *punit, int flag)
{
  return unit_type_flag(punit->type, flag);
}
bool unit_has_role(int id, int role);

int unit_value(int id);
int unit_pop_value(int id);
const char *unit_name(int id);
const char *get_unit_name(int id);
const char *unit_class_name(enum unit_class_id id);
char *get_units_with_flag_string(int flag);

int find_unit_type_by_name(const char *s);
enum unit_move_type unit_move_type_from_str(const char *s);
enum unit_class_id unit_class_from_str(const char *s);
enum unit_flag_id unit_flag_from_str(const char *s);
enum unit_role_id unit_role_from_str(const char *s);

bool can_player_build_unit_direct(const struct player *p, int id);
bool can_player_build_unit(const struct player *p, int id);
bool can_player_eventually_build_unit(const struct player *p, int id);
int can_upgrade_unittype(const struct player *pplayer, int id);
int unit_upgrade_price(const struct player *pplayer, int from, int to);

/* Role lists: existing types with a flag (0 .. F_LAST - 1) or a role
 * (L_FIRST .. L_LAST - 1), in ascending id order. */
void role_unit_precalcs();
int num_role_units(int role);
int get_role_unit(int role, int index);
int best_role_unit(const struct city *pcity, int role);
int best_role_unit_for_player(const struct player *pplayer, int role);

void unit_type_free(int id);
void unit_types_free();
