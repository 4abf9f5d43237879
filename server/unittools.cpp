/*
 * unittools: creating and removing units, the change of type, the
 * transport bookkeeping the unit rules share, and the unit packets.
 */
#include "unittools.h"
#include "srv_ai.h"
#include "unittools_internal.h"

#include <vector>

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "gamelog.h"
#include "idex.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "sernet.h"
#include "srv_main.h"
#include "unit.h"
#include "unittype.h"

// Ids are copied rather than pointers, because an id can be looked up again after units have been
// removed, while a stored pointer may then refer to a unit that is gone.
std::vector<int> unit_list_ids(const struct unit_list *units)
{
  std::vector<int> ids;

  unit_list_iterate(*units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  return ids;
}

/* ---- creation -------------------------------------------------------- */

/* Units of other players can block work on a tile. */
void update_city_tiles_near(int x, int y)
{
  // Each offset is tried as the place of a city that could have (x, y) on its map; offsets that
  // give no map position are skipped.
  city_map_iterate_outwards(cx, cy) {
    int cx_map, cy_map;

    /* The city map is symmetric: a city at this offset has (x, y) at the
     * mirrored one of its own map. */
    if (base_city_map_to_map(&cx_map, &cy_map, x, y, cx, cy)) {
      struct city *pcity = map_get_city(cx_map, cy_map);

      if (pcity) {
        update_city_tile_status_map(pcity, x, y);
      }
    }
  } city_map_iterate_outwards_end;
  sync_cities();
}

// Passing -1 for hp_left keeps the hit points that create_unit_virtual() gave the new unit.
struct unit *create_unit(struct player *pplayer, int x, int y, int type,
                         bool make_veteran, int homecity_id, int moves_left)
{
  return create_unit_full(pplayer, x, y, type, make_veteran, homecity_id,
                          moves_left, -1);
}

// Negative moves_left and hp_left mean "not given" and leave the fresh unit's values. The unit is
// first registered under its id and given its position, then put in the lists of its owner, tile
// and home city, and only then does it lift fog and get sent out, since those steps read what was
// set before. Returns nullptr when no id could be had.
struct unit *create_unit_full(struct player *pplayer, int x, int y, int type,
                              bool make_veteran, int homecity_id,
                              int moves_left, int hp_left)
{
  const int id = get_next_id_number();

  // Tested before the unit is made, so a failure leaves nothing to undo.
  if (id == 0) {
    return nullptr;
  }

  struct unit *punit =
      create_unit_virtual(pplayer, nullptr, type, make_veteran);

  punit->id = id;
  idex_register_unit(punit);

  qv_assert(is_normal_map_pos(x, y));
  punit->x = x;
  punit->y = y;

  struct city *pcity = find_city_by_id(homecity_id);

  // An id that names no city and a type flagged F_NOHOME both end as 0, meaning no home; such a
  // unit joins no city's list of supported units below.
  punit->homecity = (pcity && !unit_flag(punit, F_NOHOME)) ? homecity_id : 0;

  if (hp_left >= 0) {
    punit->hp = hp_left;
  }
  if (moves_left >= 0) {
    // The new type's rate is the ceiling: with a rate of 3, a moves_left of 9 is stored as 3 and a
    // moves_left of 2 stays 2.
    punit->moves_left = MIN(moves_left, unit_move_rate(punit));
  }
  /* A unit made out of another one (bribed, transferred) counts as moved
   * so that its moves cannot be spent twice in one turn. */
  punit->moved = moves_left >= 0;
  /* A spy that changed hands can no longer establish an embassy. */
  punit->foul = moves_left != -1 && unit_flag(punit, F_SPY);

  unit_list_insert(&pplayer->units, punit);
  unit_list_insert(&map_get_tile(x, y)->units, punit);

  if (pcity && punit->homecity != 0) {
    // The home city must belong to the unit's new owner, so a caller handing a unit to another
    // player has to pass one of that player's cities, or an id that names none.
    qv_assert(city_owner(pcity) == pplayer);
    unit_list_insert(&pcity->units_supported, punit);
    city_refresh(pcity);
    send_city_info(pplayer, pcity);
  }

  unfog_area(pplayer, x, y, unit_vision_radius_at(punit, x, y));

  send_unit_info(nullptr, punit);
  maybe_make_contact(x, y, pplayer);
  wakeup_neighbor_sentries(punit);

  update_city_tiles_near(x, y);
  return punit;
}

/* ---- removal --------------------------------------------------------- */

void server_remove_unit(struct unit *punit)
{
  // Position, owner and both cities are fetched now because punit cannot be read after
  // game_remove_unit(), and the updates at the end still need them.
  const int x = punit->x, y = punit->y;
  struct player *pplayer = unit_owner(punit);
  struct city *pcity = map_get_city(x, y);
  struct city *phomecity = find_city_by_id(punit->homecity);

  // Precondition: no unit may still name this one as its transport. wipe_unit_spec_safe() clears
  // those links before it calls here.
  unit_list_iterate(map_get_tile(x, y)->units, pcargo) {
    qv_assert(pcargo->transported_by != punit->id);
  } unit_list_iterate_end;

  if (pplayer->ai.control) {
    // The role has to be given up while the unit still exists.
    srv_ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
  }

  remove_unit_sight_points(punit);

  struct packet_generic_integer packet = {};

  packet.value = punit->id;
  players_iterate(pviewer) {
    if (map_is_known_and_seen(x, y, pviewer)) {
      lsend_packet_generic_integer(&pviewer->connections, PACKET_REMOVE_UNIT,
                                   &packet);
    }
  } players_iterate_end;
  /* Observers without a player were sent every unit, so they are told of
   * every removal too. */
  conn_list_iterate(game.game_connections, pconn) {
    if (!pconn->player && pconn->observer) {
      send_packet_generic_integer(pconn, PACKET_REMOVE_UNIT, &packet);
    }
  } conn_list_iterate_end;

  if (unit_flag(punit, F_GAMELOSS) && pplayer->is_alive) {
    notify_conn_ex(&game.est_connections, x, y, E_UNIT_LOST,
                   "Unable to defend %s, %s has lost the game.",
                   unit_name(punit->type), pplayer->name);
    notify_player(pplayer,
                  "Losing %s meant losing the game! Be more careful next "
                  "time!",
                  unit_name(punit->type));
    gamelog(1, "Player %s lost a game loss unit and died", pplayer->name);
    // The player is only marked as dying here; the removal of the unit goes on as usual. The
    // is_alive test keeps the announcement from being made for a player who is already dead.
    pplayer->is_dying = true;
  }

  game_remove_unit(punit);
  punit = nullptr;

  // Done after the unit has left the tile's list, so the nearby cities judge the tile without it.
  update_city_tiles_near(x, y);

  if (phomecity) {
    city_refresh(phomecity);
    send_city_info(city_owner(phomecity), phomecity);
  }
  // A unit lost inside its own home city would otherwise have that city refreshed and sent twice.
  if (pcity && pcity != phomecity) {
    city_refresh(pcity);
    send_city_info(city_owner(pcity), pcity);
  }
  if (pcity && unit_list_size(&map_get_tile(x, y)->units) == 0) {
    /* Its occupied mark changes. */
    send_city_info(nullptr, pcity);
  }
}

void wipe_unit(struct unit *punit)
{
  wipe_unit_spec_safe(punit, true);
}

/* Tells the owner of the lost transport that a cargo unit is lost, and
 * removes the cargo unit. */
static void cargo_lost(struct player *pplayer, struct unit *pcargo,
                       int transport_type, int x, int y)
{
  // The message goes to the transport's owner, while the game log names the nation of the cargo's
  // owner, who may be an ally.
  notify_player_ex(pplayer, x, y, E_UNIT_LOST,
                   "Game: %s lost when %s was lost.", unit_name(pcargo->type),
                   unit_name(transport_type));
  gamelog(22, "%s lose %s when %s lost",
          get_nation_name_plural(unit_owner(pcargo)->nation),
          unit_name(pcargo->type), unit_name(transport_type));
  // Passing false keeps this removal from starting another settling of the same tile while one is
  // already running.
  wipe_unit_spec_safe(pcargo, false);
}

/* After a transport of the type was lost on the ocean tile (x, y), the
 * ground units there that its owner (pplayer) and his allies have no room
 * for are lost: ordinary units first, then undisbandable and game-loss
 * ones, an undisbandable one escaping to a coastal city when it can.  The
 * units left are then put on the transports that are left. */
static void settle_cargo_at_sea(int x, int y, struct player *pplayer,
                                int transport_type)
{
  // A negative value is used as the number of units without room. With -2, the passes below take
  // away two units, stepping through -1 to 0, and stop there; at 0 or more nobody is lost.
  int capacity = ground_unit_transporter_capacity(x, y, pplayer);

  if (capacity < 0) {
    // The loop runs over ids because wiping a unit changes the tile's list. Each id is looked up
    // again and skipped if its unit is no longer there.
    for (int id : tile_unit_ids(x, y)) {
      struct unit *pcargo = unit_still_at(id, x, y);

      if (pcargo && is_ground_unit(pcargo) && pcargo->transported_by == -1
          && !unit_flag(pcargo, F_UNDISBANDABLE)
          && !unit_flag(pcargo, F_GAMELOSS)) {
        wipe_unit_spec_safe(pcargo, false);
        if (++capacity >= 0) {
          break;
        }
      }
    }
  }

  // Reached with a shortage only when the ordinary units have run out, so the protected ones are
  // touched last.
  if (capacity < 0) {
    for (int id : tile_unit_ids(x, y)) {
      struct unit *pcargo = unit_still_at(id, x, y);

      if (!pcargo || !is_ground_unit(pcargo) || pcargo->transported_by != -1) {
        continue;
      }

      bool escaped = false;

      if (unit_flag(pcargo, F_UNDISBANDABLE)) {
        struct city *pcity =
            find_closest_owned_city(unit_owner(pcargo), x, y, true, nullptr);
        // The type is kept for the message, so that nothing has to be read from pcargo after the
        // teleport.
        const int cargo_type = pcargo->type;

        if (pcity && teleport_unit_to_city(pcargo, pcity, 0, false)) {
          notify_player(pplayer,
                        "Game: %s escaped the destruction of %s, and fled "
                        "to %s.",
                        unit_name(cargo_type), unit_name(transport_type),
                        pcity->name);
          escaped = true;
        }
      }
      /* An undisbandable unit that cannot reach a coastal city is lost
       * too: a ground unit at sea is always carried. */
      if (!escaped) {
        // The unit is looked up afresh, as the pointer from before the teleport attempt may no
        // longer hold.
        pcargo = unit_still_at(id, x, y);
        if (pcargo) {
          cargo_lost(pplayer, pcargo, transport_type, x, y);
        }
      }
      // An escape relieves the shortage by one just as a loss does.
      if (++capacity >= 0) {
        break;
      }
    }
  }

  /* The units left go on the transports left, in tile order. */
  unit_list_iterate(map_get_tile(x, y)->units, ptrans) {
    if (!is_ground_units_transport(ptrans) || is_ground_unit(ptrans)) {
      continue;
    }
    // Places already taken count against the transport: a capacity of 4 with 1 unit aboard leaves
    // room for 3 more. Since links are set as the loops go, a unit placed on one transport is
    // passed over by the next.
    int room =
        get_transporter_capacity(ptrans) - get_transporter_occupancy(ptrans);

    unit_list_iterate(map_get_tile(x, y)->units, pcargo) {
      if (room <= 0) {
        break;
      }
      if (is_ground_unit(pcargo) && pcargo->transported_by == -1
          && pplayers_allied(unit_owner(pcargo), unit_owner(ptrans))) {
        pcargo->transported_by = ptrans->id;
        room--;
      }
    } unit_list_iterate_end;
  } unit_list_iterate_end;
}

// For callers that have removed a transport without settling its cargo. The first uncarried ground
// unit found decides whose side is settled. On land or in a city nothing is done, as ground units
// can stand there by themselves.
void settle_survivors_at_sea(int x, int y, int lost_type)
{
  if (!is_ocean_tile(x, y) || map_get_city(x, y)) {
    return;
  }
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (is_ground_unit(punit) && punit->transported_by == -1) {
      settle_cargo_at_sea(x, y, unit_owner(punit), lost_type);
      // The walk must end here, because settling may have removed units from the list being
      // walked.
      return;
    }
  } unit_list_iterate_end;
}

// The order matters: cargo links are cleared first, as server_remove_unit() demands, then the unit
// goes, and only then is the room on the tile counted, without the lost transport. With wipe_cargo
// false, the former cargo is left uncarried on the tile and settling it is up to the caller.
void wipe_unit_spec_safe(struct unit *punit, bool wipe_cargo)
{
  const int x = punit->x, y = punit->y;
  const int type = punit->type;
  struct player *pplayer = unit_owner(punit);

  if (get_transporter_capacity(punit) > 0) {
    unit_list_iterate(map_get_tile(x, y)->units, pcargo) {
      if (pcargo->transported_by == punit->id) {
        pcargo->transported_by = -1;
      }
    } unit_list_iterate_end;
  }

  // Decided before the removal, since it reads the unit's type.
  const bool cargo_matters = wipe_cargo && is_ground_units_transport(punit);

  server_remove_unit(punit);

  if (!cargo_matters || !is_ocean_tile(x, y) || map_get_city(x, y)) {
    return;
  }
  settle_cargo_at_sea(x, y, pplayer, type);
}

/* ---- upgrade and transport helpers ----------------------------------- */

void upgrade_unit(struct unit *punit, int to_unit)
{
  struct player *pplayer = unit_owner(punit);
  // The old rate, hit points and vision depend on the type, so they are read before it changes.
  // With 5 of 10 hit points, a new type of 20 gets 20 * 5 / 10 = 10; with 1 of 20, a new type of
  // 10 would get 0 and is raised to 1. Moves are rounded down too: 3 of 6 at a new rate of 9 gives
  // 4.
  const int old_mr = unit_move_rate(punit);
  const int old_hp = unit_type(punit)->hp;
  const int old_vision = unit_vision_radius_at(punit, punit->x, punit->y);

  punit->type = to_unit;

  /* The damage ratio stays, never below one hit point. */
  punit->hp = MAX(unit_type(punit)->hp * punit->hp / MAX(old_hp, 1), 1);
  /* So does the ratio of moves left. */
  punit->moves_left =
      old_mr > 0 ? punit->moves_left * unit_move_rate(punit) / old_mr : 0;

  const buffered_list_output buffered(&pplayer->connections);
  // The new area is unfogged before the old one is fogged, so that tiles in both do not drop out
  // of sight in between.
  unfog_area(pplayer, punit->x, punit->y,
             unit_vision_radius_at(punit, punit->x, punit->y));
  fog_area(pplayer, punit->x, punit->y, old_vision);
  send_unit_info(nullptr, punit);
}

// There is no stored count: cargo is found by its transported_by link, and only on the transport's
// own tile, so cargo must be kept on the same tile as its carrier.
int get_transporter_occupancy(const struct unit *ptrans)
{
  int occupied = 0;

  unit_list_iterate(map_get_tile(ptrans->x, ptrans->y)->units, pcargo) {
    if (pcargo->transported_by == ptrans->id) {
      occupied++;
    }
  } unit_list_iterate_end;
  return occupied;
}

// Only idle cargo is put on sentry; a unit with another activity keeps it. The change is sent to
// the cargo's owner alone, who need not own the transport.
void sentry_transported_idle_units(struct unit *ptrans)
{
  unit_list_iterate(map_get_tile(ptrans->x, ptrans->y)->units, pcargo) {
    if (pcargo != ptrans && pcargo->transported_by == ptrans->id
        && pcargo->activity == ACTIVITY_IDLE) {
      pcargo->activity = ACTIVITY_SENTRY;
      send_unit_info(unit_owner(pcargo), pcargo);
    }
  } unit_list_iterate_end;
}

/* ---- unit information ------------------------------------------------ */

void package_unit(const struct unit *punit, struct packet_unit_info *packet,
                  bool carried)
{
  // This is the full view, with moves, fuel, upkeep and destination; send_unit_info_to_onlookers()
  // gives it to the owner and to observers, and the short form to other players.
  packet->id = punit->id;
  packet->owner = punit->owner;
  packet->x = punit->x;
  packet->y = punit->y;
  packet->veteran = punit->veteran;
  packet->homecity = punit->homecity;
  packet->type = punit->type;
  packet->movesleft = punit->moves_left;
  packet->hp = punit->hp;
  packet->activity = punit->activity;
  packet->activity_count = punit->activity_count;
  packet->unhappiness = punit->unhappiness;
  packet->upkeep = punit->upkeep;
  packet->upkeep_food = punit->upkeep_food;
  packet->upkeep_gold = punit->upkeep_gold;
  packet->ai = punit->ai.control;
  packet->fuel = punit->fuel;
  // A goto destination counts as set only when neither coordinate is -1; otherwise 255, 255 goes
  // out in its place.
  if (punit->goto_dest.x != -1 && punit->goto_dest.y != -1) {
    packet->goto_dest_x = punit->goto_dest.x;
    packet->goto_dest_y = punit->goto_dest.y;
  } else {
    /* Never a normal map position. */
    qv_assert(!is_normal_map_pos(255, 255));
    packet->goto_dest_x = 255;
    packet->goto_dest_y = 255;
  }
  packet->activity_target = punit->activity_target;
  packet->paradropped = punit->paradropped;
  packet->connecting = punit->connecting;
  packet->done_moving = punit->done_moving;
  packet->carried = carried;
  packet->occupy = get_transporter_occupancy(punit);
}

void package_short_unit(const struct unit *punit,
                        struct packet_short_unit *packet, bool carried,
                        enum unit_info_use packet_use, int info_city_id,
                        bool new_serial_num)
{
  /* 16 bits; 0 is never used. */
  static int serial_num = 0;

  // Without new_serial_num the last number is repeated, so several packets can share one. After
  // 65535 the mask gives 0, which is replaced by 1.
  if (new_serial_num) {
    serial_num = (serial_num + 1) & 0xFFFF;
    if (serial_num == 0) {
      serial_num = 1;
    }
  }

  packet->id = punit->id;
  packet->owner = punit->owner;
  packet->x = punit->x;
  packet->y = punit->y;
  packet->veteran = punit->veteran;
  packet->type = punit->type;
  packet->hp = punit->hp;
  /* Where a unit is going is its owner's secret. */
  if (punit->activity == ACTIVITY_GOTO || punit->activity == ACTIVITY_EXPLORE
      || punit->activity == ACTIVITY_PATROL) {
    packet->activity = ACTIVITY_IDLE;
  } else {
    packet->activity = punit->activity;
  }
  // Other players learn only whether something is aboard, whereas the full packet carries the
  // count.
  packet->occupied = get_transporter_occupancy(punit) > 0;
  packet->carried = carried;
  packet->packet_use = packet_use;
  packet->info_city_id = info_city_id;
  packet->serial_num = serial_num;
}

// (x, y) is a second position besides the unit's own, such as the tile it has just left: a player
// who can see the unit at either one gets the short packet. With remove_unseen, players who see it
// at neither are told to drop it. A null dest means all game connections.
void send_unit_info_to_onlookers(struct conn_list *dest, struct unit *punit,
                                 int x, int y, bool remove_unseen)
{
  struct player *owner = unit_owner(punit);
  const bool carried = punit->transported_by != -1;
  struct packet_unit_info info = {};
  struct packet_short_unit short_info = {};
  struct packet_generic_integer removal = {};

  if (!dest) {
    dest = &game.game_connections;
  }

  // The packets are built once, before the loop, as their contents do not depend on the receiver.
  package_unit(punit, &info, carried);
  package_short_unit(punit, &short_info, carried, UNIT_INFO_IDENTITY, 0,
                     false);
  removal.value = punit->id;

  conn_list_iterate(*dest, pconn) {
    struct player *pplayer = pconn->player;

    // A connection with neither a player nor observer status gets nothing.
    if (!pplayer) {
      if (pconn->observer) {
        send_packet_unit_info(pconn, &info);
      }
      continue;
    }
    if (pplayer == owner) {
      send_packet_unit_info(pconn, &info);
      continue;
    }

    /* Carried units are seen only under shared vision. */
    const bool candidate = !carried || gives_shared_vision(owner, pplayer);

    if (candidate
        && (can_player_see_unit_at(pplayer, punit, punit->x, punit->y)
            || can_player_see_unit_at(pplayer, punit, x, y))) {
      send_packet_short_unit(pconn, &short_info);
    } else if (remove_unseen) {
      send_packet_generic_integer(pconn, PACKET_REMOVE_UNIT, &removal);
    }
  } conn_list_iterate_end;
}

void send_unit_info(struct player *dest, struct unit *punit)
{
  // The second position is the unit's own, so only its present tile counts, and players who cannot
  // see it are told nothing.
  send_unit_info_to_onlookers(dest ? &dest->connections : nullptr, punit,
                              punit->x, punit->y, false);
}

void send_all_known_units(struct conn_list *dest)
{
  {
    // The inner block ends the buffering before flush_packets() is called, so the buffered packets
    // are handed on by then.
    const buffered_list_output buffered(dest);
    conn_list_iterate(*dest, pconn) {
      struct player *pplayer = pconn->player;

      if (!pplayer && !pconn->observer) {
        continue;
      }
      players_iterate(unit_owner_player) {
        unit_list_iterate(unit_owner_player->units, punit) {
          if (!pplayer || map_is_known_and_seen(punit->x, punit->y, pplayer)) {
            // pconn->self addresses this one connection, so each receives its own selection. The
            // tile test above is only a first sieve; whether the unit itself may be seen is
            // decided in the called function.
            send_unit_info_to_onlookers(pconn->self, punit, punit->x, punit->y,
                                        false);
          }
        } unit_list_iterate_end;
      } players_iterate_end;
    } conn_list_iterate_end;
  }
  flush_packets();
}
