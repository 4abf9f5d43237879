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

/* ---- added with the player rules ---------------------------------------- */

#include "events.h"

/* PLACEHOLDER stand-ins of the city rules until they are merged. */

/* kill_outside: -1 keeps every supported unit.  PLACEHOLDER: the city
 * changes owner (lists and owner), nothing else. */
void transfer_city(struct player *ptaker, struct city *pcity,
                   int kill_outside, bool transfer_unit_verbose,
                   bool resolve_stack, bool raze);
/* PLACEHOLDER: the city leaves the world (tile, lists, id index). */
void remove_city(struct city *pcity);
/* The city has the building and it is not a wonder. */
bool can_sell_building(struct city *pcity, int id);
/* PLACEHOLDER: the building goes, its owner gets its value. */
void do_sell_building(struct player *pplayer, struct city *pcity, int id);
/* PLACEHOLDER: the target is set, nothing else. */
void change_build_target(struct player *pplayer, struct city *pcity,
                         int target, bool is_unit, enum event_type event);
/* PLACEHOLDER: the tile's status in the city only. */
void server_set_worker_city(struct city *pcity, int city_x, int city_y);
void server_remove_worker_city(struct city *pcity, int city_x, int city_y);
/* PLACEHOLDER: always the same name. */
const char *city_name_suggestion(struct player *pplayer, int x, int y);
/* PLACEHOLDER: every name is allowed. */
bool is_allowed_city_name(struct player *pplayer, const char *city_name,
                          int x, int y, bool notify_player);

#endif /* ZYR_CITYTOOLS_H */
