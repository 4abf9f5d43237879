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

/* ---- added with the unit rules ------------------------------------------ */

struct unit;

/* PLACEHOLDER until city information is written: no memory changes. */
void refresh_dumb_city(struct city *pcity);
/* A unit has moved into the city.  PLACEHOLDER until conquest is written:
 * nothing happens. */
void handle_unit_enter_city(struct unit *punit, struct city *pcity);
/* The player's city nearest to (x, y) by real distance (a coastal one when
 * sea_required), never pexclcity; the first found wins ties. */
struct city *find_closest_owned_city(struct player *pplayer, int x, int y,
                                     bool sea_required,
                                     struct city *pexclcity);
/* Founds a city.  PLACEHOLDER until founding is written: no city is
 * founded. */
void create_city(struct player *pplayer, int x, int y, const char *name);
/* PLACEHOLDER until trade routes are written: nothing changes. */
void remove_trade_route(struct city *pc1, struct city *pc2);
/* Barracks of any kind, or the wonder that acts as them. */
bool city_got_barracks(const struct city *pcity);
/* Build cost of the improvement being built minus the shield stock. */
int build_points_left(struct city *pcity);
/* PLACEHOLDER until city naming is written: every name is allowed. */
bool is_allowed_city_name(struct player *pplayer, const char *city_name,
                          int x, int y, bool notify_player);

#endif /* ZYR_CITYTOOLS_H */
