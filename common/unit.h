/* Units: the record, the typed unit list, kinds, activities, founding and
 * joining cities, and diplomat actions.  Movement, transport and zones of
 * control are declared in movement.h, which this header includes. */
#pragma once

#include "movement.h" /* movement, transport and zones of control */
#include "speclist.h"
#include "terrain.h" /* enum tile_special_type */

/* Forward declarations are enough here because this header uses these four types only through
   pointers; code that reads their members needs the full definitions. */
struct city;
struct player;
struct tile;
struct map_position;

/* Roles of a computer player's unit. */
enum ai_unit_task : int {
  /* Zero means no role, so a zero-filled unit_ai starts without one. */
  AIUNIT_NONE = 0,
  AIUNIT_AUTO_SETTLER = 1,
  AIUNIT_BUILD_CITY = 2,
  AIUNIT_DEFEND_HOME = 3,
  AIUNIT_ATTACK = 4,
  AIUNIT_FORTIFY = 5,
  AIUNIT_RUNAWAY = 6,
  AIUNIT_ESCORT = 7,
  AIUNIT_EXPLORE = 8,
  AIUNIT_PILLAGE = 9,
  AIUNIT_RECOVER = 10
};

/* The fixed int base lets this enum hold any int, so converting a number to it rejects nothing and
   the range has to be checked separately. A check for 0 to 17 alone is not enough, because 13 lies
   inside that range. */
enum unit_activity : int {
  ACTIVITY_IDLE = 0,
  ACTIVITY_POLLUTION = 1,
  ACTIVITY_ROAD = 2,
  ACTIVITY_MINE = 3,
  ACTIVITY_IRRIGATE = 4,
  ACTIVITY_FORTIFIED = 5,
  ACTIVITY_FORTRESS = 6,
  ACTIVITY_SENTRY = 7,
  ACTIVITY_RAILROAD = 8,
  ACTIVITY_PILLAGE = 9,
  ACTIVITY_GOTO = 10,
  ACTIVITY_EXPLORE = 11,
  ACTIVITY_TRANSFORM = 12,
  ACTIVITY_UNKNOWN = 13, /* never a valid activity */
  ACTIVITY_AIRBASE = 14,
  ACTIVITY_FORTIFYING = 15,
  ACTIVITY_FALLOUT = 16,
  ACTIVITY_PATROL = 17,
  /* One past the highest value. An array of this size has a slot for each activity, including one
     for 13. */
  ACTIVITY_LAST = 18
};

enum unit_focus_status : int {
  FOCUS_AVAIL = 0,
  FOCUS_WAIT = 1,
  FOCUS_DONE = 2
};

/* The result cannot be tested as a boolean. AB_BUILD_OK is 0 and AB_ADD_OK is 1, and both mean
   success; the values from 2 up are the reasons for refusal. */
enum add_build_city_result : int {
  AB_BUILD_OK = 0,
  AB_ADD_OK = 1,
  AB_NOT_BUILD_LOC = 2,
  AB_NOT_ADDABLE_UNIT = 3,
  AB_NOT_BUILD_UNIT = 4,
  AB_NO_MOVES_BUILD = 5,
  AB_NO_MOVES_ADD = 6,
  AB_NOT_OWNER = 7,
  AB_TOO_BIG = 8,
  AB_NO_AQUEDUCT = 9,
  AB_NO_SEWER = 10
};

/* There is no member for "no action": zero is DIPLOMAT_BRIBE, so a variable that was merely zeroed
   already names a real action. */
enum diplomat_actions : int {
  DIPLOMAT_BRIBE = 0,
  DIPLOMAT_EMBASSY = 1,
  DIPLOMAT_SABOTAGE = 2,
  DIPLOMAT_STEAL = 3,
  DIPLOMAT_INCITE = 4,
  SPY_POISON = 5,
  DIPLOMAT_INVESTIGATE = 6,
  SPY_SABOTAGE_UNIT = 7,
  SPY_GET_SABOTAGE_LIST = 8,
  DIPLOMAT_MOVE = 9,
  DIPLOMAT_ANY_ACTION = 10
};

/* Computer-player data of a unit. */
struct unit_ai {
  bool control;
  enum ai_unit_task ai_role;
  int ferryboat;
  int passenger;
  int bodyguard;
  int charge;
};

/* A goto route owned by its unit (freed with the unit). */
struct goto_route {
  int first_index;
  int last_index;
  int length;
  struct map_position *pos;
};

struct unit_goto_dest {
  int x, y;
};

struct unit {
  /* Index into unit_types. The helpers unit_type() and unit_flag() pass it to get_unit_type(),
     which asserts that it lies within the current ruleset, so it must be set before either is
     called on the record. */
  int type;
  int id;
  int owner;
  int x, y;
  bool veteran;
  int homecity;
  /* A value of 3 is one full move and 4 is one move and a third. Dividing down to whole moves
     drops the remainder, so 2 gives 0 although the unit still has movement left. */
  int moves_left; /* thirds of a move */
  int hp;
  int unhappiness;
  int upkeep;
  int upkeep_food;
  int upkeep_gold;
  int fuel;
  /* The marker is negative because 0 can be a real price; a plain test for non-zero would take -1
     for a computed cost. */
  int bribe_cost; /* -1: not computed */
  struct unit_ai ai;
  enum unit_activity activity;
  struct unit_goto_dest goto_dest;
  int activity_count;
  enum tile_special_type activity_target;
  enum unit_focus_status focus_status;
  int ord_map, ord_city; /* client */
  bool foul;             /* server */
  bool debug;
  bool moved;
  bool paradropped;
  bool connecting;
  bool done_moving;
  /* Zero does not mean "none" here, so a record that was only zero-filled would claim to be
     carried by unit 0. */
  int transported_by; /* -1: none */
  int occupy;         /* client */
  /* Copying a struct unit copies this pointer and not the route behind it. Since the route is
     freed with its unit, only one of the two records may keep the pointer, or the same route would
     be freed twice. */
  struct goto_route *pgr;
};

/* Provides struct unit_list, which the list functions below take, and so stands between struct
   unit and their prototypes. */
SPECLIST_DECLARE(unit, struct unit)

#define unit_list_iterate(unitlist, punit)                                    \
  TYPED_LIST_ITERATE(struct unit, unitlist, punit)
#define unit_list_iterate_end LIST_ITERATE_END

/* Lists. */
struct unit *unit_list_find(const struct unit_list *punitlist, int unit_id);
void unit_list_sort_ord_map(struct unit_list *punitlist);
void unit_list_sort_ord_city(struct unit_list *punitlist);
int compar_unit_ord_map(const void *a, const void *b);
int compar_unit_ord_city(const void *a, const void *b);

/* Validation of values that come from packets and files. */
bool is_valid_unit_activity(int activity);
/* Takes a plain int so that a raw number can be checked before it is converted to enum
   diplomat_actions and acted on. */
bool is_valid_diplomat_action(int action);

/* Records. */
struct unit *create_unit_virtual(struct player *pplayer, struct city *pcity,
                                 int type, bool make_veteran);
void destroy_unit_virtual(struct unit *punit);
void free_unit_goto_route(struct unit *punit);
struct player *unit_owner(const struct unit *punit);

/* Kinds. */
bool is_ground_unit(const struct unit *punit);
bool is_sailing_unit(const struct unit *punit);
bool is_air_unit(const struct unit *punit);
bool is_heli_unit(const struct unit *punit);
bool is_military_unit(const struct unit *punit);
bool is_diplomat_unit(const struct unit *punit);
bool is_field_unit(const struct unit *punit);
bool is_hiding_unit(const struct unit *punit);
bool unit_can_defend_here(const struct unit *punit);
bool kills_citizen_after_attack(const struct unit *punit);
bool unit_being_aggressive(const struct unit *punit);
bool is_ground_threat(const struct player *pplayer, const struct unit *punit);
bool is_square_threatened(const struct player *pplayer, int x, int y);
int trireme_loss_pct(const struct player *pplayer, int x, int y);
int base_trireme_loss_pct(const struct player *pplayer);

/* Allegiance of the units on a tile. */
struct unit *is_allied_unit_tile(const struct tile *ptile,
                                 const struct player *pplayer);
struct unit *is_enemy_unit_tile(const struct tile *ptile,
                                const struct player *pplayer);
struct unit *is_non_allied_unit_tile(const struct tile *ptile,
                                     const struct player *pplayer);
struct unit *is_non_attack_unit_tile(const struct tile *ptile,
                                     const struct player *pplayer);

/* Activities. */
void set_unit_activity(struct unit *punit, enum unit_activity new_activity);
void set_unit_activity_targeted(struct unit *punit,
                                enum unit_activity new_activity,
                                enum tile_special_type new_target);
bool is_build_or_clean_activity(enum unit_activity activity);
bool is_unit_activity_on_tile(enum unit_activity activity, int x, int y);
enum tile_special_type get_unit_tile_pillage_set(int x, int y);
bool can_unit_do_activity(const struct unit *punit,
                          enum unit_activity activity);
bool can_unit_do_activity_targeted(const struct unit *punit,
                                   enum unit_activity activity,
                                   enum tile_special_type target);
/* The unit is not const here, unlike in the other can_unit_ tests of this header, so callers
   holding a const unit cannot use it and should not assume that the record stays unchanged. */
bool can_unit_continue_current_activity(struct unit *punit);
bool can_unit_do_connect(const struct unit *punit,
                         enum unit_activity activity);
bool can_unit_do_auto(const struct unit *punit);

/* Cities. */
enum add_build_city_result
test_unit_add_or_build_city(const struct unit *punit);
bool can_unit_build_city(const struct unit *punit);
bool can_unit_add_to_city(const struct unit *punit);
bool can_unit_add_or_build_city(const struct unit *punit);
bool can_unit_change_homecity(const struct unit *punit);
bool unit_can_help_build_wonder(const struct unit *punit,
                                const struct city *pcity);
bool unit_can_help_build_wonder_here(const struct unit *punit);
bool unit_can_est_traderoute_here(const struct unit *punit);
bool unit_can_airlift_to(const struct unit *punit, const struct city *pcity);
bool can_unit_paradrop(const struct unit *punit);

/* Diplomats. */
bool is_diplomat_action_available(const struct unit *pdiplomat,
                                  enum diplomat_actions action, int destx,
                                  int desty);
bool diplomat_can_do_action(const struct unit *pdiplomat,
                            enum diplomat_actions action, int destx,
                            int desty);

/* Texts. */
const char *get_activity_text(enum unit_activity activity);
const char *unit_activity_text(const struct unit *punit);
