/*
 * advdomestic: the domestic advisor of the computer players: the want of
 * every improvement a city could build (also the server's production
 * advice for human players' cities), and the peaceful proposal of what a
 * city should build next.
 */
#pragma once

struct ai_choice;
struct city;
struct player;

/* The city's want for every improvement (building_want). */
void ai_eval_buildings(struct city *pcity);

/* Workers, founders, caravans for a wonder or the most wanted building;
 * the want is at most 199. */
void domestic_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice);

/* What making n citizens content is worth, an entertainer freed being
 * worth the tile value. */
int impr_happy_val(struct city *pcity, int happy, int tile_value);

/* The change in the cost of the city's pollution if the improvement were
 * added. */
int pollution_benefit(struct player *pplayer, struct city *pcity, int id);
