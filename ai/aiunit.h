/*
 * aiunit: the computer players' unit dispatcher, unit roles and the
 * strength ratings that every military decision uses.
 *
 * The ratings, the list of plain combat types and the change of role are
 * complete; moving a player's units is still a PLACEHOLDER.
 */
#pragma once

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

/* Ratings: power x hit points x firepower / 30. */
int unittype_att_rating(int type, bool veteran, int moves_left, int hp);
int unit_att_rating(const struct unit *punit); /* as with one full move */
int unit_att_rating_now(const struct unit *punit);
int unit_att_rating_sq(const struct unit *punit);
int unit_def_rating_basic(const struct unit *punit);
int unit_def_rating_basic_sq(const struct unit *punit);

/* The only way a computer player's unit changes its role; (-1, -1) for
 * no target.  Releases ferry wishes, escorts and reserved city sites. */
void ai_unit_new_role(struct unit *punit, enum ai_unit_task task, int x,
                      int y);

/* PLACEHOLDER until unit roles are written: the most advanced type of
 * the role (or unit flag) the city can build, U_LAST when none; the
 * research wants of missing types are not raised yet. */
int ai_wants_role_unit(struct player *pplayer, struct city *pcity, int role,
                       int want);
/* The same, into choice.choice (want and type are the caller's). */
void ai_choose_role_unit(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice, int role, int want);

/* PLACEHOLDER until the unit dispatcher is written: the player's units
 * stay as they are. */
void ai_manage_units(struct player *pplayer);
