/*
 * advmilitary: the military advisor of the computer players: the danger
 * to each city and the defenders and attackers it wants.
 */
#pragma once

struct ai_choice;
struct city;
struct player;
struct unit;

#include "unittype.h" /* enum unit_move_type */

/* The danger assessment of every city of the player. */
void assess_danger_player(struct player *pplayer);
/* The city's danger, urgency, grave danger, diplomat threat, wall value
 * and defensive building wants; returns the urgency. */
int assess_danger(struct city *pcity);
/* While the player's cities choose what to build no unit and no
 * diplomatic state changes: between these calls assess_danger of the
 * player's cities reads the enemies once. */
void begin_danger_records(struct player *pplayer);
void end_danger_records(void);

/* Defence of one unit in the city: power x hit points (x firepower, x 3
 * for land units in a city) / 30, squared when quadratic, walls scaled by
 * the wall value in tenths unless igwall. */
int base_assess_defense_unit(struct city *pcity, struct unit *punit,
                             bool igwall, bool quadratic, int wall_value);
int assess_defense_unit(struct city *pcity, struct unit *punit, bool igwall);
/* Sums of squares over the units in the city, walls counted or not. */
int assess_defense(struct city *pcity);
int assess_defense_igwall(struct city *pcity);
/* The square of the sum, walls by the root of ten times the wall value. */
int assess_defense_quadratic(struct city *pcity);

/* The danger of a unit move_rate fragments a turn away at distance
 * fragments: halved per whole turn, a fifth less per third of a turn. */
int dangerfunct(int danger, int move_rate, int distance);

/* Walls in tenths: 90 when no danger ignores walls, down to 10 when all
 * of it does. */
int ai_wall_value(int danger, int danger_ignoring_walls);

/* A defensive building's want raised by the danger against the
 * defence. */
int ai_reevaluate_building(int want, int urgency, int danger, int defense);

/* Desirability of a unit type for defence and for attack. */
int ai_unit_defence_desirability(int type);
int ai_unit_attack_desirability(int type);

/* The best plain combat type of the move type the city can build, for
 * attack, or for defence with the role (L_LAST: any); -1 when none. */
int ai_choose_attacker(struct city *pcity, enum unit_move_type which);
int ai_choose_bodyguard(struct city *pcity, enum unit_move_type move_type,
                        int role);

/* The defender to build against the danger want (research wants for
 * better ones not yet known). */
void process_defender_want(struct player *pplayer, struct city *pcity,
                           int danger, struct ai_choice *choice);
/* The attacker of the choice's move type most worth building against the
 * victim at (x, y). */
void process_attacker_want(struct city *pcity, int value, int victim_unit_type,
                           bool veteran, int x, int y,
                           struct ai_choice *choice, struct unit *boat,
                           int boattype);
/* What the virtual unit would attack, and whether to build it. */
void kill_something_with(struct player *pplayer, struct city *pcity,
                         struct unit *myunit, struct ai_choice *choice);
/* A bodyguard of the type when something needs guarding. */
void ai_unit_consider_bodyguard(struct city *pcity, int unit_type,
                                struct ai_choice *choice);
/* Barracks, port or airport first when the unit would not be veteran. */
void adjust_ai_unit_choice(struct city *pcity, struct ai_choice *choice);

/* The military advice for the city's production. */
void military_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice);
/* The city's downtown value and the other cities' distances to its
 * wonder. */
void establish_city_distances(struct player *pplayer, struct city *pcity);
/* Research is chosen elsewhere: an empty choice. */
void military_advisor_choose_tech(struct player *pplayer,
                                  struct ai_choice *choice);
