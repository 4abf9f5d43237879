/*
 * advmilitary: the military advisor of the computer players: the danger
 * to each city and the defenders and attackers it wants.
 *
 * The defence measures, the weakening of danger with distance, the wall
 * value and the re-evaluation of defensive buildings are complete; the
 * danger assessment itself is still a PLACEHOLDER.
 */
#pragma once

struct ai_choice;
struct city;
struct player;
struct unit;

/* The danger assessment of every city of the player. */
void assess_danger_player(struct player *pplayer);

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

/* PLACEHOLDER until the military advice is written: nothing is wanted
 * (an empty choice). */
void military_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice);
/* PLACEHOLDER until the military advice is written: the distances stay. */
void establish_city_distances(struct player *pplayer, struct city *pcity);
