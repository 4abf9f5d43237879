/*
 * unithand: the unit requests of clients.
 *
 * Placeholder: the handlers the request dispatcher calls; the unit rules
 * come later.
 */
#ifndef ZYR_UNITHAND_H
#define ZYR_UNITHAND_H

#include "packets.h"
#include "unit.h"

struct player;
struct unit;

void handle_unit_info(struct player *pplayer, struct packet_unit_info *pinfo);
void handle_move_unit(struct player *pplayer, struct packet_move_unit *pmove);
void handle_unit_build_city(struct player *pplayer,
                            struct packet_unit_request *req);
void handle_unit_disband(struct player *pplayer,
                         struct packet_unit_request *req);
void handle_unit_change_homecity(struct player *pplayer,
                                 struct packet_unit_request *req);
void handle_unit_establish_trade(struct player *pplayer,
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
void handle_unit_nuke(struct player *pplayer,
                      struct packet_unit_request *req);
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


/* ---- added with the city rules ------------------------------------------ */

#include "unit.h" /* enum unit_activity */

struct unit;

/* Sets the activity when the unit may do it, and sends the unit. */
void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity);
/* PLACEHOLDER until moving units is written: a plain step onto a tile the
 * unit may enter (no attack, city entry, trade or diplomat choice); TRUE
 * when the unit moved. */
bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city);

#endif /* ZYR_UNITHAND_H */

/* ---- added with the land changes ---------------------------------------- */

/* PLACEHOLDER until the unit requests are written: the unit takes up the
 * activity and is sent, without the activity's checks and consequences. */
void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity);

/* ---- added with barbarians ---------------------------------------------- */

/* PLACEHOLDER until move requests are written: a legal step to the
 * adjacent (dest_x, dest_y) moves the unit there and sends it; nothing
 * else (no attack, city entry, vision or huts).  TRUE when it moved. */
bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city);
