/*
 * diplomats: what diplomats and spies do to foreign cities and units.
 *
 * diplomats.cpp holds the common rules (the defence of a city by its own
 * diplomats, the duel, the escape home, the diplomatic incident, the bribe
 * cost) and the actions that leave a city as it is: embassy,
 * investigation, the sabotage list, bribing and sabotaging a unit.
 * diplomats_city.cpp holds the actions that change a city: stealing an
 * advance, inciting a revolt, sabotage and poison.
 *
 * Each action checks its own target; the request handler has already
 * checked that the action is possible now.  An action may destroy the
 * diplomat: callers hold its id.
 */
#pragma once

#include "unit.h" /* enum diplomat_actions */

struct city;
struct player;
struct unit;

/* ---- actions on a city ------------------------------------------------ */

void diplomat_embassy(struct player *pplayer, struct unit *pdiplomat,
                      struct city *pcity);
void diplomat_investigate(struct player *pplayer, struct unit *pdiplomat,
                          struct city *pcity);
void spy_get_sabotage_list(struct player *pplayer, struct unit *pdiplomat,
                           struct city *pcity);
/* technology: an advance id, or game.num_tech_types or more for a random
 * one. */
void diplomat_get_tech(struct player *pplayer, struct unit *pdiplomat,
                       struct city *pcity, int technology);
void diplomat_incite(struct player *pplayer, struct unit *pdiplomat,
                     struct city *pcity);
/* improvement: -1 the production, a building id below 200, or 200 and
 * more for a random target. */
void diplomat_sabotage(struct player *pplayer, struct unit *pdiplomat,
                       struct city *pcity, int improvement);
void spy_poison(struct player *pplayer, struct unit *pdiplomat,
                struct city *pcity);

/* ---- actions on a unit ------------------------------------------------ */

void diplomat_bribe(struct player *pplayer, struct unit *pdiplomat,
                    struct unit *pvictim);
void spy_sabotage_unit(struct player *pplayer, struct unit *pdiplomat,
                       struct unit *pvictim);

/* ---- common rules ----------------------------------------------------- */

/* TRUE when the diplomat got past the city's defending diplomats; on
 * FALSE the action does not happen now (the intruder may have died). */
bool diplomat_infiltrate_city(struct player *pplayer, struct player *cplayer,
                              struct unit *pdiplomat, struct city *pcity);
/* TRUE when the intruder beats the defender (one draw, none against a
 * superspy). */
bool diplomat_success_vs_defender(const struct unit *pdefender);
/* After a mission: a spy may return home, a diplomat is used up.  pcity
 * is none after an action on a unit. */
void diplomat_escape(struct player *pplayer, struct unit *pdiplomat,
                     const struct city *pcity);
/* The diplomat's moves left after paying the move onto (x, y). */
int diplomat_charge_movement(const struct unit *pdiplomat, int x, int y);
/* An action against a player not at war may cause an incident that costs
 * reputation. */
void maybe_cause_incident(enum diplomat_actions action,
                          struct player *offender,
                          const struct unit *victim_unit,
                          const struct city *victim_city);
int unit_bribe_cost(const struct unit *punit);
/* Units with the diplomat flag on the tile. */
int count_diplomats_on_tile(int x, int y);
