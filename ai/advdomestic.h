/*
 * advdomestic: the domestic advisor of the computer players: the want of
 * every improvement a city could build.
 *
 * PLACEHOLDER: no improvement is wanted yet.
 */
#ifndef ZYR_ADVDOMESTIC_H
#define ZYR_ADVDOMESTIC_H

struct city;

/* The city's want for every improvement (building_want). */
void ai_eval_buildings(struct city *pcity);

#endif /* ZYR_ADVDOMESTIC_H */
