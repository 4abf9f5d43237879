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

/* ---- added with vision -------------------------------------------------- */

/* PLACEHOLDER until city information is written: no city packet is sent.
 * The city to dest (none: everybody who may see it). */
void send_city_info(struct player *dest, struct city *pcity);
/* PLACEHOLDER: what pviewer (none: an observer) should get about the tile
 * (x, y), to dest; nothing is sent yet. */
void send_city_info_at_tile(struct player *pviewer, struct conn_list *dest,
                            struct city *pcity, int x, int y);
/* PLACEHOLDER: pplayer's memory of the city is not kept yet; FALSE (no
 * change). */
bool update_dumb_city(struct player *pplayer, struct city *pcity);
/* Drops pplayer's memory of a city at (x, y) that no longer stands there,
 * and tells its connections. */
void reality_check_city(struct player *pplayer, int x, int y);
/* PLACEHOLDER until city tiles are written: the status of the tile in the
 * city's map stays as it is. */
void update_city_tile_status_map(struct city *pcity, int map_x, int map_y);
/* PLACEHOLDER: no city packet is sent yet, so nothing waits to be
 * synchronised. */
void sync_cities(void);

/* PLACEHOLDERS (added for the computer players) until the city rules are
 * written; each gives the plain answer from the city as it stands. */
/* The city's shield bonus in percent. */
int city_shield_bonus(const struct city *pcity);
/* The weight of food for a city of that size: 76 / (size + 1), 28 for
 * size 1. */
int food_weighting(int city_size);
/* The worth of a city-map tile with the given food and shield needs. */
int city_tile_value(struct city *pcity, int x, int y, int foodneed,
                    int prodneed);
/* The lowest tile value of the non-centre tiles the city works; 0 when
 * none. */
int worst_worker_tile_value(struct city *pcity);
/* Food the city's supported units eat beyond the free upkeep. */
int settler_eats(struct city *pcity);
/* TRUE when another city of the owner builds the wonder. */
bool built_elsewhere(struct city *pcity, int wonder);
/* TRUE when another city of the owner on the same continent builds a
 * wonder. */
bool is_building_other_wonder(struct city *pcity);
/* Shields still missing for the improvement the city builds. */
int build_points_left(const struct city *pcity);
/* TRUE when the city-map tile is free for a worker. */
bool can_place_worker_here(struct city *pcity, int city_x, int city_y);

/* PLACEHOLDERS (added for the computer players) until the city rules are
 * written. */
/* Sells the building (not a wonder): the owner gets its value. */
void do_sell_building(struct player *pplayer, struct city *pcity, int id);
/* The city has the building and it is no wonder. */
bool can_sell_building(struct city *pcity, int id);
/* The worked tile becomes free. */
void server_remove_worker_city(struct city *pcity, int city_x, int city_y);

#endif /* ZYR_CITYTOOLS_H */
