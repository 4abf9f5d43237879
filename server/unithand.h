/*
 * unithand: the unit requests of clients and computer players, the move
 * request that every wish to move a unit goes through, and the attack.
 *
 * Every handler looks the unit up among the sender's own units and does
 * nothing for an id that names none; values from the wire are checked
 * before use.
 */
#pragma once

#include "packets.h"
#include "terrain.h"
#include "unit.h"

struct city;
struct player;

/* ---- packet handlers ------------------------------------------------- */

void handle_unit_info(struct player *pplayer, struct packet_unit_info *pinfo);
void handle_move_unit(struct player *pplayer, struct packet_move_unit *pmove);
void handle_unit_build_city(struct player *pplayer,
                            struct packet_unit_request *req);
void handle_unit_disband(struct player *pplayer,
                         struct packet_unit_request *req);
void handle_unit_change_homecity(struct player *pplayer,
                                 struct packet_unit_request *req);
/* TRUE when the caravan was used up. */
bool handle_unit_establish_trade(struct player *pplayer,
                                 struct packet_unit_request *req);
void handle_unit_help_build_wonder(struct player *pplayer,
                                   struct packet_unit_request *req);
void handle_unit_goto_tile(struct player *pplayer,
                           struct packet_unit_request *req);
void handle_diplomat_action(struct player *pplayer,
                            struct packet_diplomat_action *packet);
void handle_unit_auto_request(struct player *pplayer,
                              struct packet_unit_request *req);
void handle_upgrade_unittype_request(struct player *pplayer,
                                     struct packet_unittype_info *packet);
void handle_unit_unload_request(struct player *pplayer,
                                struct packet_unit_request *req);
void handle_incite_inq(struct connection *pconn,
                       struct packet_generic_integer *packet);
void handle_unit_upgrade_request(struct player *pplayer,
                                 struct packet_unit_request *req);
void handle_unit_nuke(struct player *pplayer, struct packet_unit_request *req);
void handle_unit_paradrop_to(struct player *pplayer,
                             struct packet_unit_request *req);
void handle_unit_connect(struct player *pplayer,
                         struct packet_unit_connect *req);
void handle_goto_route(struct player *pplayer,
                       struct packet_goto_route *packet);
void handle_patrol_route(struct player *pplayer,
                         struct packet_goto_route *packet);
void handle_unit_airlift(struct player *pplayer,
                         struct packet_unit_request *req);

/* ---- shared operations ----------------------------------------------- */

void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity);
void handle_unit_activity_request_targeted(struct unit *punit,
                                           enum unit_activity new_activity,
                                           enum tile_special_type new_target);
void handle_unit_activity_dependencies(struct unit *punit,
                                       enum unit_activity old_activity,
                                       enum tile_special_type old_target);
void city_build(struct player *pplayer, struct unit *punit, const char *name);
void city_add_unit(struct player *pplayer, struct unit *punit);
void city_add_or_build_error(struct player *pplayer, struct unit *punit,
                             enum add_build_city_result res);
bool check_route(struct player *pplayer, struct packet_goto_route *packet);
void handle_route(struct player *pplayer, struct packet_goto_route *packet);

/* ---- moving and attacking -------------------------------------------- */

/* The single entry of a wish to move the unit to the adjacent (x, y):
 * TRUE when it moved or attacked (or its trade route was made), FALSE when
 * refused or a diplomat dialog was offered. */
bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city);
bool can_unit_move_to_tile_with_notify(struct unit *punit, int dest_x,
                                       int dest_y, bool igzoc);
void how_to_declare_war(struct player *pplayer);
/* One attack on the defender the combat rules chose; the owners may
 * fight. */
void handle_unit_attack_request(struct unit *punit, struct unit *pdefender);

/* ---- added with the land changes ---------------------------------------- */

/* The unit takes up the activity, when it can do it there. */
void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity);

/* ---- added with barbarians ---------------------------------------------- */

/* The unit's request to step to the adjacent (dest_x, dest_y): a move, an
 * attack or a diplomat's entry into a city.  TRUE when it moved. */
bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city);
