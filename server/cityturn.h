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


/* ---- added with the player rules ---------------------------------------- */

/* PLACEHOLDER stand-ins of the city rules until they are merged. */

/* PLACEHOLDER: the model's refresh of the city alone. */
void city_refresh(struct city *pcity);
/* PLACEHOLDER: city_refresh of every city of the player. */
void global_city_refresh(struct player *pplayer);
/* PLACEHOLDER: the workers stay where they are. */
void auto_arrange_workers(struct city *pcity);
/* PLACEHOLDER: nothing is sold. */
void remove_obsolete_buildings(struct player *pplayer);

#endif /* ZYR_CITYTURN_H */
