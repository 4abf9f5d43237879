/*
 * cityturn: the cities' turn: growth and starvation, production,
 * upkeep, disorder and pollution, and the turn notices of cities.
 *
 * PLACEHOLDER until the city rules are written: the cities stand still.
 */
#ifndef ZYR_CITYTURN_H
#define ZYR_CITYTURN_H

#include "connection.h"

struct city;
struct player;

/* The end-of-turn update of every city of the player. */
void update_city_activities(struct player *pplayer);
/* The start of the turn of the player's cities. */
void begin_cities_turn(struct player *pplayer);
/* A city's turn notices, and the world-wide ones, to dest. */
void send_city_turn_notifications(struct conn_list *dest, struct city *pcity);
void send_global_city_turn_notifications(struct conn_list *dest);


/* ---- added with the unit rules ------------------------------------------ */

/* The city's production, trade and happiness recomputed; units whose
 * upkeep changed are sent.  PLACEHOLDER until the city refresh is
 * written: without the computer players' trade want. */
void city_refresh(struct city *pcity);
/* PLACEHOLDER until worker arrangement is written: the workers stay. */
void auto_arrange_workers(struct city *pcity);
/* FALSE when the city was destroyed.  PLACEHOLDER until the city turn is
 * written: the city keeps its size. */
bool city_reduce_size(struct city *pcity, int pop_loss);

#endif /* ZYR_CITYTURN_H */
