/*
 * unittools: units in the server.
 *
 * - Creation and removal with every consequence, the change of type, and
 *   the unit packets to the connections that may see a unit
 *   (unittools.cpp).
 * - Moving, transport, sentries, relocation home and the sorting out of
 *   stacks after a change of diplomatic state (unittools_move.cpp).
 * - The fight, veterans and the loser's side (unittools_combat.cpp).
 * - The units' turn: hit points, fuel, gold upkeep, the upgrade wonder,
 *   and the activities that advance over the turn, goto routes and
 *   patrols (unittools_turn.cpp).
 * - Nuclear detonations, airlifts, paradrops and partisans
 *   (unittools_arrivals.cpp); huts (unittools_huts.cpp).
 *
 * Callers hold unit ids, not pointers, across any call that may destroy
 * units, and look the unit up again.
 */
#pragma once

#include <vector>

#include "connection.h"
#include "gotohand.h" /* enum goto_result, enum goto_move_restriction */
#include "packets.h"
#include "terrain.h"
#include "unit.h"

struct city;
struct player;

/* The ids of the list's units, for loops that may destroy units. */
std::vector<int> unit_list_ids(const struct unit_list *units);

/* ---- creation, removal, upgrade -------------------------------------- */

/* A new unit of the type for the player at the normal position (x, y).
 * A negative moves_left or hp_left means full; -1 and other negative
 * moves differ only for a spy's foul mark.  None when no id is left. */
struct unit *create_unit(struct player *pplayer, int x, int y, int type,
                         bool make_veteran, int homecity_id, int moves_left);
struct unit *create_unit_full(struct player *pplayer, int x, int y, int type,
                              bool make_veteran, int homecity_id,
                              int moves_left, int hp_left);

/* Removes the unit; a lost ground-unit transport at sea takes the cargo
 * that no other transport there has room for with it (wipe_cargo). */
void wipe_unit(struct unit *punit);
void wipe_unit_spec_safe(struct unit *punit, bool wipe_cargo);
/* Removes one unit and nothing else. */
void server_remove_unit(struct unit *punit);

/* Changes the unit's type in place (the caller has checked and paid). */
void upgrade_unit(struct unit *punit, int to_unit);

/* Units on the transporter's tile marked as carried by it. */
int get_transporter_occupancy(const struct unit *ptrans);
/* Idle units carried by ptrans are sentried and sent to their owners. */
void sentry_transported_idle_units(struct unit *ptrans);

/* ---- unit information ------------------------------------------------ */

void package_unit(const struct unit *punit, struct packet_unit_info *packet,
                  bool carried);
void package_short_unit(const struct unit *punit,
                        struct packet_short_unit *packet, bool carried,
                        enum unit_info_use packet_use, int info_city_id,
                        bool new_serial_num);
/* The unit to the connections of dest (none: all game connections),
 * judging visibility at its present tile and at (x, y), where it came
 * from; those who see it at neither get a removal when remove_unseen. */
void send_unit_info_to_onlookers(struct conn_list *dest, struct unit *punit,
                                 int x, int y, bool remove_unseen);
/* The unit to the connections of dest (none: all game connections). */
void send_unit_info(struct player *dest, struct unit *punit);
/* The full unit picture for connections that have just joined. */
void send_all_known_units(struct conn_list *dest);

/* ---- moving ---------------------------------------------------------- */

/* The one place a unit changes tile.  TRUE when the unit still exists
 * afterwards.  The caller has checked that the move is legal. */
bool move_unit(struct unit *punit, int dest_x, int dest_y,
               bool transport_units, bool take_from_land, int move_cost);
/* Marks the units on the transporter's tile that travel with it. */
void assign_units_to_transporter(struct unit *ptrans, bool take_from_land);
/* TRUE if the unit may try the move with the moves it has (one draw). */
bool try_move_unit(struct unit *punit, int dest_x, int dest_y);
bool teleport_unit_to_city(struct unit *punit, struct city *pcity,
                           int move_cost, bool verbose);
void bounce_unit(struct unit *punit, bool verbose);
void throw_units_from_illegal_cities(struct player *pplayer, bool verbose);
void resolve_stack_conflicts(struct player *pplayer, struct player *aplayer,
                             bool verbose);
void resolve_unit_stacks(struct player *pplayer, struct player *aplayer,
                         bool verbose);
void wakeup_neighbor_sentries(struct unit *punit);
void handle_unit_move_consequences(struct unit *punit, int src_x, int src_y,
                                   int dest_x, int dest_y);
void check_unit_activity(struct unit *punit);
/* Whether the unit sees further from a fortress: a ground unit whose
 * owner knows an advance with the watchtower flag. */
bool unit_profits_of_watchtower(const struct unit *punit);
/* The radius a unit sees from a fortress with a watchtower. */
int get_watchtower_vision(const struct unit *punit);
/* The unit's vision radius if it stood at (x, y): the watchtower radius on
 * a fortress for a unit that profits from it, else its type's. */
int unit_vision_radius_at(const struct unit *punit, int x, int y);
bool enemies_at(struct unit *punit, int x, int y);

/* ---- combat ---------------------------------------------------------- */

/* Fights to the end: exactly one of the two keeps hit points. */
void unit_versus_unit(struct unit *attacker, struct unit *defender);
void maybe_make_veteran(struct unit *punit);
/* The consequences for the loser's side of pkiller's victory. */
void kill_unit(struct unit *pkiller, struct unit *punit);
/* " at|in|outside|near <city>" in one static buffer the next call
 * overwrites. */
const char *get_location_str(struct player *pplayer, int x, int y,
                             bool use_at);
const char *get_location_str_in(struct player *pplayer, int x, int y);
const char *get_location_str_at(struct player *pplayer, int x, int y);

/* ---- the units' turn ------------------------------------------------- */

/* Hit points, fuel and the upgrade wonder for each unit of the player. */
void player_restore_units(struct player *pplayer);
void unit_restore_hitpoints(struct player *pplayer, struct unit *punit);
int hp_gain_coord(struct unit *punit);
void unit_restore_movepoints(struct player *pplayer, struct unit *punit);
void handle_feskar(struct player *pplayer);
bool upgrade_would_strand(struct unit *punit, int upgrade_type);
void refuel_air_units_from_carriers(struct player *pplayer);
struct unit *find_best_air_unit_to_refuel(struct player *pplayer, int x, int y,
                                          bool missile);
struct unit *choose_more_important_refuel_target(struct unit *punit1,
                                                 struct unit *punit2);
bool is_airunit_refuel_point(int x, int y, struct player *pplayer, int type,
                             bool unit_is_on_tile);
/* Gold upkeep of the units the city supports. */
void pay_for_units(struct player *pplayer, struct city *pcity);

/* Terrain work, fortifying, exploring, goto and patrol of the player's
 * units, over a snapshot of their ids. */
void update_unit_activities(struct player *pplayer);
void update_unit_activity(struct unit *punit);
int total_activity(int x, int y, enum unit_activity act);
int total_activity_targeted(int x, int y, enum unit_activity act,
                            enum tile_special_type tgt);
enum goto_move_restriction
get_activity_move_restriction(enum unit_activity activity);
enum goto_result goto_route_execute(struct unit *punit);
bool maybe_cancel_goto_due_to_enemy(struct unit *punit, int x, int y);
bool maybe_cancel_patrol_due_to_enemy(struct unit *punit);

/* ---- special arrivals and departures (unittools_arrivals.cpp) -------- */

/* Destroys every unit and halves every city in the 3 x 3 square around
 * (x, y); pplayer fired the nuke. */
void do_nuclear_explosion(struct player *pplayer, int x, int y);
void do_nuke_tile(struct player *pplayer, int x, int y);
/* TRUE if the unit was airlifted to city2. */
bool do_airline(struct unit *punit, struct city *city2);
/* TRUE if the unit left its tile (landed, or died on arrival); FALSE
 * when the drop was refused. */
bool do_paradrop(struct unit *punit, int dest_x, int dest_y);
/* Partisans may rise around a city being conquered (its owner not yet
 * changed). */
void make_partisans(struct city *pcity);
void place_partisans(struct city *pcity, int count);
/* TRUE with the best free land tile of the city map for a partisan of the
 * type in (*x, *y). */
bool find_a_good_partisan_spot(struct city *pcity, int u_type, int *x, int *y);

/* ---- huts (unittools_huts.cpp) ---------------------------------------- */

/* Opens the hut the unit entered; FALSE only when the unit was killed. */
bool unit_enter_hut(struct unit *punit);
/* A unit type of role_tech whose advance more than one player knows, else
 * of role, chosen by one draw. */
int find_a_unit_type(int role, int role_tech);
