/*
 * citytools: city information to players, city tiles and their workers,
 * production changes and city queries of the server.
 *
 * PLACEHOLDER until the city rules are written: only the module flag that
 * suppresses city packets and the wonder look-up are real; no city packet
 * is sent and the workers are not checked yet.
 */
#ifndef ZYR_CITYTOOLS_H
#define ZYR_CITYTOOLS_H

#include "connection.h"

struct city;
struct player;

/* While TRUE no city packet is sent (the end of a turn sends all cities
 * once at its end). */
extern bool nocity_send;

/* Every city of the player to everyone who may see it. */
void send_player_cities(struct player *pplayer);
/* Every city the connections of dest know of. */
void send_all_known_cities(struct conn_list *dest);

/* The city that has the wonder, or none. */
struct city *find_city_wonder(int id);

/* Takes the player's workers off tiles they may no longer work. */
void check_city_workers(struct player *pplayer);

#endif /* ZYR_CITYTOOLS_H */
