/*
 * unithand: PLACEHOLDER bodies until the unit requests are written;
 * every request is ignored.
 */
#include "unithand.h"
#include "map.h"
#include "unittools.h"

void handle_unit_info(struct player *pplayer, struct packet_unit_info *pinfo)
{
  (void) pplayer;
  (void) pinfo;
}

void handle_move_unit(struct player *pplayer, struct packet_move_unit *pmove)
{
  (void) pplayer;
  (void) pmove;
}

void handle_unit_build_city(struct player *pplayer,
                            struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_disband(struct player *pplayer,
                         struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_change_homecity(struct player *pplayer,
                                 struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_establish_trade(struct player *pplayer,
                                 struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_help_build_wonder(struct player *pplayer,
                                   struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_goto_tile(struct player *pplayer,
                           struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_diplomat_action(struct player *pplayer,
                            struct packet_diplomat_action *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_unit_auto_request(struct player *pplayer,
                              struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_upgrade_unittype_request(struct player *pplayer,
                                     struct packet_unittype_info *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_unit_unload_request(struct player *pplayer,
                                struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_incite_inq(struct connection *pconn,
                       struct packet_generic_integer *packet)
{
  (void) pconn;
  (void) packet;
}

void handle_unit_upgrade_request(struct player *pplayer,
                                 struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_nuke(struct player *pplayer,
                      struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_paradrop_to(struct player *pplayer,
                             struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

void handle_unit_connect(struct player *pplayer,
                         struct packet_unit_connect *req)
{
  (void) pplayer;
  (void) req;
}

void handle_goto_route(struct player *pplayer,
                       struct packet_goto_route *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_patrol_route(struct player *pplayer,
                         struct packet_goto_route *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_unit_airlift(struct player *pplayer,
                         struct packet_unit_request *req)
{
  (void) pplayer;
  (void) req;
}

/* PLACEHOLDER until the unit requests are written. */
void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity)
{
  set_unit_activity(punit, new_activity);
  send_unit_info(nullptr, punit);
}

/* PLACEHOLDER until move requests are written. */
bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city)
{
  (void) move_diplomat_city;
  if (!is_tiles_adjacent(punit->x, punit->y, dest_x, dest_y)
      || !can_unit_move_to_tile(punit, dest_x, dest_y, igzoc)) {
    return false;
  }
  unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
  punit->x = dest_x;
  punit->y = dest_y;
  unit_list_insert(&map_get_tile(dest_x, dest_y)->units, punit);
  send_unit_info(nullptr, punit);
  return true;
}
