/*
 * aiunit: the computer players' unit dispatcher, unit roles and the
 * strength ratings that every military decision uses.
 */
#pragma once

#include <vector>

#include "aishared.h" /* unit_att_rating */
#include "city.h"     /* struct ai_choice */
#include "unit.h"     /* enum ai_unit_task */
#include "unittype.h" /* U_LAST */

struct player;

/* Unit types that exist, are military, no missiles, can attack land, do
 * not fly and carry at most 7 units, in type-id order; ended by U_LAST (one more entry than there are type ids, so a ruleset
 * with the full U_LAST types still has room for the end mark). */
extern int simple_ai_types[U_LAST + 1];

/* Rebuilds simple_ai_types after the unit types and their roles are
 * loaded. */
void update_simple_ai_types(void);

/* Ratings beside those of aishared.h: with the moves left, and
 * squared. */
int unit_att_rating_now(const struct unit *punit);
int unit_att_rating_sq(const struct unit *punit);

/* The only way a computer player's unit changes its role; (-1, -1) for
 * no target.  Releases ferry wishes, escorts and reserved city sites. */
void ai_unit_new_role(struct unit *punit, enum ai_unit_task task, int x,
                      int y);

/* The most advanced type of the role (or unit flag) the city can build,
 * U_LAST when none; the research want of each more advanced type's
 * missing advance grows by want. */
int ai_wants_role_unit(struct player *pplayer, struct city *pcity, int role,
                       int want);
/* The same, into choice.choice (want and type are the caller's). */
void ai_choose_role_unit(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice, int role, int want);

/* All of a computer player's units for the turn: airlift, then two
 * passes over snapshots of the unit ids. */
void ai_manage_units(struct player *pplayer);
/* One unit, by its kind. */
void ai_manage_unit(struct player *pplayer, struct unit *punit);
/* One military unit: its job for the turn, then the job. */
void ai_manage_military(struct player *pplayer, struct unit *punit);
/* Chooses the military unit's role for the turn. */
void ai_military_findjob(struct player *pplayer, struct unit *punit);
/* TRUE when the unit took up the defence of the undefended, threatened
 * city it stands in. */
bool stay_and_defend(struct unit *punit);
/* Back to the home city (or the nearest own city). */
void ai_military_gohome(struct player *pplayer, struct unit *punit);
/* Rest in a safe city until the hit points are full. */
void ai_manage_hitpoint_recovery(struct unit *punit);
/* A barbarian unit with nothing around it (its fuel counts down first). */
bool unit_can_be_retired(struct unit *punit);

/* ---- fighting (aiunit_military.cpp) ------------------------------------ */

/* Defence ratings of a defender against an attacker: power x hit points
 * (full ones against a virtual attacker) x firepower / 30, and squared. */
int unit_def_rating(const struct unit *attacker, const struct unit *defender);
int unit_def_rating_sq(const struct unit *attacker,
                       const struct unit *defender);
int unittype_def_rating_sq(int att_type, int def_type, int x, int y,
                           bool fortified, bool veteran);
/* What killing the victims is worth against the loss of the attacker. */
int kill_desire(int benefit, int attack, int loss, int vuln, int victim_count);
/* The share of the build cost that pays for attack. */
int build_cost_balanced(int type);
/* Attack ratings and build costs of allied units around (x, y). */
void reinforcements_cost_and_value(struct unit *punit, int x, int y,
                                   int *value, int *cost);
int reinforcements_value(struct unit *punit, int x, int y);
/* Turn estimates from the cost maps last generated; 999 when out of
 * reach. */
int turns_to_enemy_city(int our_type, struct city *acity, int speed,
                        bool go_by_boat, struct unit *boat, int boat_type);
int turns_to_enemy_unit(int our_type, int speed, int x, int y, int enemy_type);
/* The boat's type, else the best ferry type the player can build, else
 * the first ferry type of the ruleset (U_LAST when there is none). */
int ai_boat_type(struct player *pplayer, const struct unit *ferryboat);
/* A military unit with defence and hit points stands in the city. */
bool has_defense(struct city *pcity);
/* Marks enemy cities around the unit (or its destination) as threatened
 * by the bits of which. */
void invasion_funct(struct unit *punit, bool dest, int radius, int which);
/* goto_is_sane (omni) of a land unit toward the tiles of many targets:
 * the continents of the unit's tile and of the tiles next to it are read
 * once.  The unit stays where it is while this is used. */
class land_goto_sanity {
public:
  explicit land_goto_sanity(struct unit *punit);
  bool sane(int x, int y) const;

private:
  struct unit *punit_;
  int own_;
  std::vector<int> adjacent_;
};
/* The best target of the unit and its want; (x, y) is its own tile when
 * nothing is worth it. */
int find_something_to_kill(struct player *pplayer, struct unit *punit, int *x,
                           int *y);
/* While the player's cities choose what to build, no unit or city changes:
 * the records of the enemy cities that find_something_to_kill makes for a
 * virtual unit of the player (reinforcements, invasions) are made once
 * between these calls and written again from what was kept. */
void begin_virtual_target_records(struct player *pplayer);
void end_virtual_target_records(void);
/* get_defender and ai_choose_defender_versus; between those calls their
 * answers are kept, by the tile and what get_defender reads of the
 * attacker (type, hit points, moves left, veteran), and by the city and
 * the attacker's type. */
struct unit *target_defender(const struct unit *attacker, int x, int y);
int target_defender_versus(struct city *acity, int attacker_type);
/* can_unit_attack_all_at_tile, kept by the tile, the attacker's type and
 * the terrain it attacks from. */
bool target_attackable(const struct unit *punit, int x, int y);
/* The rampage: attacks, free cities and huts within this turn's reach. */
bool is_my_turn(struct unit *punit, struct unit *pdef);
int ai_rampage_want(struct unit *punit, int x, int y);
struct pf_path *find_rampage_target(struct unit *punit, int thresh_adj,
                                    int thresh_move);
bool ai_military_rampage(struct unit *punit, int thresh_adj, int thresh_move);
/* The handler of the attack role. */
void ai_military_attack(struct player *pplayer, struct unit *punit);
/* The nearest allied city within 73 fragments (barracks or port count a
 * third), or none. */
struct city *find_nearest_safe_city(struct unit *punit);
/* A landing tile next to (dest_x, dest_y); FALSE when none. */
bool find_beachhead(struct unit *punit, int dest_x, int dest_y, int *x,
                    int *y);
/* The tile on the city's continent nearest to the unit. */
void find_city_beach(struct city *pc, struct unit *punit, int *x, int *y);
