/*
 * unithand: PLACEHOLDER bodies until the unit requests are written;
 * every request is ignored.
 */
#include "unithand.h"
#include "map.h"
#include "unittools.h"

#include "city.h"
#include "citytools.h"
#include "events.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "plrhand.h"
#include "shared.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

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

/* PLACEHOLDER until the unit requests are written: founding a city with
 * a sane, allowed name; joining a city and the refusal messages come with
 * the unit requests. */
void handle_unit_build_city(struct player *pplayer,
                            struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (!punit || test_unit_add_or_build_city(punit) != AB_BUILD_OK) {
    return;
  }
  /* The name comes from the wire: make sure it is a terminated string. */
  req->name[sizeof(req->name) - 1] = '\0';
  if (!is_sane_name(req->name)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: Let's not build a city with such a stupid name.");
    return;
  }
  if (!is_allowed_city_name(pplayer, req->name, punit->x, punit->y, true)) {
    return;
  }

  const int x = punit->x;
  const int y = punit->y;

  create_city(pplayer, x, y, req->name);
  /* Founding may have changed the unit (activity, home city). */
  punit = player_find_unit_by_id(pplayer, req->unit_id);
  if (punit) {
    wipe_unit(punit);
  }
}

void handle_unit_disband(struct player *pplayer,
                         struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (!punit) {
    return;
  }
  if (unit_flag(punit, F_UNDISBANDABLE)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: %s refuses to disband!", unit_name(punit->type));
    return;
  }

  struct city *pcity = map_get_city(punit->x, punit->y);

  if (pcity) {
    const int shields = unit_value(punit->type) / 2;

    pcity->shield_stock += shields;
    pcity->disbanded_shields += shields;
    send_city_info(city_owner(pcity), pcity);
  }
  wipe_unit(punit);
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

/* ---- added with the city rules ------------------------------------------ */

void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity)
{
  if (!can_unit_do_activity(punit, new_activity)) {
    return;
  }
  set_unit_activity(punit, new_activity);
  send_unit_info(nullptr, punit);
}

bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city)
{
  (void) move_diplomat_city;
  if (!is_tiles_adjacent(punit->x, punit->y, dest_x, dest_y)
      || !can_unit_move_to_tile(punit, dest_x, dest_y, igzoc)
      || is_non_allied_unit_tile(map_get_tile(dest_x, dest_y),
                                 unit_owner(punit))
      || is_non_allied_city_tile(map_get_tile(dest_x, dest_y),
                                 unit_owner(punit))) {
    return false;
  }

  const int cost = map_move_cost(punit, dest_x, dest_y);

  unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
  punit->x = dest_x;
  punit->y = dest_y;
  unit_list_insert(&map_get_tile(dest_x, dest_y)->units, punit);
  punit->moves_left = MAX(0, punit->moves_left - cost);
  send_unit_info(nullptr, punit);
  return true;
}
