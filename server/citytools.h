/*
 * citytools: the server's handling of cities: their names; founding,
 * transfer, conquest and removal; what each player is told and remembers
 * of them; the status of their tiles; production changes; and small city
 * queries.
 */
#pragma once

#include "city.h"
#include "connection.h"
#include "events.h"
#include "packets.h"

struct city;
struct city_name;
struct player;
struct unit;
struct unit_list;

/* ---- names ----------------------------------------------------------- */

/* A name for a new city of pplayer at the normal position (x, y); never
 * none.  Valid until the next call. */
const char *city_name_suggestion(struct player *pplayer, int x, int y);
/* Whether pplayer may call a city at (x, y) so; a refusal is told to
 * pplayer when notify_player is set. */
bool is_allowed_city_name(struct player *pplayer, const char *city_name, int x,
                          int y, bool notify_player);
/* Whether name is in pplayer's nation's list (case ignored). */
bool is_default_city_name(const char *name, struct player *pplayer);
/* The best free and allowed name of one list, or none. */
const char *search_for_city_name(int x, int y, struct city_name *city_names,
                                 struct player *pplayer);
/* The priority of one list entry (lower is better). */
int evaluate_city_name_priority(int x, int y, struct city_name *city_name,
                                int default_priority);

/* ---- founding, transfer, conquest and removal -------------------------- */

void create_city(struct player *pplayer, int x, int y, const char *name);
void remove_city(struct city *pcity);
/* kill_outside: -1 keeps every supported unit, otherwise units farther
 * than this real distance from the city are lost. */
void transfer_city(struct player *ptaker, struct city *pcity, int kill_outside,
                   bool transfer_unit_verbose, bool resolve_stack, bool raze);
void transfer_city_units(struct player *pplayer, struct player *pvictim,
                         struct unit_list *units, struct city *pcity,
                         struct city *exclude_city, int kill_outside,
                         bool verbose);
/* A copy of punit owned by tocity's owner, homed there; the caller wipes
 * the old unit. */
void transfer_unit(struct unit *punit, struct city *tocity, bool verbose);
/* After a unit moved into a city. */
void handle_unit_enter_city(struct unit *punit, struct city *pcity);
void raze_city(struct city *pcity);
void build_free_palace(struct player *pplayer, const char *old_capital_name);
void reestablish_city_trade_routes(struct city *pcity, const int cities[]);
struct city *find_closest_owned_city(struct player *pplayer, int x, int y,
                                     bool sea_required,
                                     struct city *pexclcity);
void establish_trade_route(struct city *pc1, struct city *pc2);
void remove_trade_route(struct city *pc1, struct city *pc2);
void remove_smallest_trade_route(struct city *pcity);

/* ---- city information to players --------------------------------------- */

/* While TRUE full city packets to a city's own owner are held back and
 * sync_cities does nothing (the end of a turn sends all cities at once). */
extern bool nocity_send;

/* dest a player, or none for everybody. */
void send_city_info(struct player *dest, struct city *pcity);
/* What pviewer (none: an observer) should get about the tile, sent to
 * dest; pcity none means the city standing there, if any. */
void send_city_info_at_tile(struct player *pviewer, struct conn_list *dest,
                            struct city *pcity, int x, int y);
void broadcast_city_info(struct city *pcity);
/* Refreshes every city of the player and sends it to the player. */
void send_player_cities(struct player *pplayer);
/* Every city the connections of dest know of (every city to observers). */
void send_all_known_cities(struct conn_list *dest);
/* After a unit moved in or out: the short packet to every other player
 * who sees or trades with the city and whose memory changed. */
void refresh_dumb_city(struct city *pcity);
/* Brings pplayer's memory of pcity up to date; TRUE if it changed. */
bool update_dumb_city(struct player *pplayer, struct city *pcity);
/* Drops pplayer's memory of a city at (x, y) that is no longer there. */
void reality_check_city(struct player *pplayer, int x, int y);
void package_city(struct city *pcity, struct packet_city_info *packet,
                  bool dipl_invest);
void package_dumb_city(struct player *pplayer, int x, int y,
                       struct packet_short_city *packet);
bool player_has_traderoute_with_city(struct player *pplayer,
                                     struct city *pcity);

/* ---- city tiles --------------------------------------------------------- */

bool city_can_work_tile(struct city *pcity, int city_x, int city_y);
bool can_place_worker_here(struct city *pcity, int city_x, int city_y);
void server_set_tile_city(struct city *pcity, int city_x, int city_y,
                          enum city_tile_type type);
void server_set_worker_city(struct city *pcity, int city_x, int city_y);
void server_remove_worker_city(struct city *pcity, int city_x, int city_y);
/* TRUE if the tile became available. */
bool update_city_tile_status(struct city *pcity, int city_x, int city_y);
bool update_city_tile_status_map(struct city *pcity, int map_x, int map_y);
/* After diplomatic states changed. */
void check_city_workers(struct player *pplayer);
/* Sends every unsynced city to its owner. */
void sync_cities(void);

/* ---- production and buildings --------------------------------------------- */

void change_build_target(struct player *pplayer, struct city *pcity,
                         int target, bool is_unit, enum event_type event);
void do_sell_building(struct player *pplayer, struct city *pcity, int id);
void building_lost(struct city *pcity, int id);
bool can_sell_building(struct city *pcity, int id);
/* After the tile (x, y) turned from ocean to land. */
void city_landlocked_sell_coastal_improvements(int x, int y);

/* ---- queries -------------------------------------------------------------- */

bool city_got_barracks(const struct city *pcity);
bool do_make_unit_veteran(struct city *pcity, int id);
/* The city that has the wonder, or none. */
struct city *find_city_wonder(int id);
int build_points_left(const struct city *pcity);
bool is_worked_here(int x, int y);
bool wants_to_be_bigger(const struct city *pcity);
int city_shield_bonus(const struct city *pcity);
int city_tax_bonus(const struct city *pcity);
int city_science_bonus(const struct city *pcity);

/* For the computer players. */
int food_weighting(int city_size);
int city_tile_value(struct city *pcity, int x, int y, int foodneed,
                    int prodneed);
int worst_worker_tile_value(struct city *pcity);
int best_worker_tile_value(struct city *pcity);
int settler_eats(struct city *pcity);
bool is_building_other_wonder(struct city *pcity);
bool built_elsewhere(struct city *pcity, int wonder);

/* ---- added with the land changes ---------------------------------------- */

/* After the tile (x, y) turned from ocean to land: each neighbouring city
 * left without ocean sells the improvements that needed it. */
void city_landlocked_sell_coastal_improvements(int x, int y);
