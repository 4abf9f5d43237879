/*
 * unittools_move: moving units, choosing what travels with a transporter,
 * sentries, moving units home, and sorting out stacks after a change of
 * diplomatic state.
 */
#include <cstdint>
#include <vector>

#include "aishared.h"
#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "combat.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"
#include "unittools_internal.h"
#include "unittype.h"

/* ---- vision ---------------------------------------------------------- */

bool unit_profits_of_watchtower(const struct unit *punit)
{
  // Both conditions belong to the unit and its owner; whether there is a fortress at all is tested
  // by unit_vision_radius_at.
  return is_ground_unit(punit)
         && player_knows_techs_with_flag(unit_owner(punit), TF_WATCHTOWER);
}

// The larger of two values wins. With a base of 1, an extra of 0 and a watchtower vision of 2 the
// result is 2; with a base of 2 and an extra of 1 it is 3.
int get_watchtower_vision(const struct unit *punit)
{
  const int base_vision = unit_type(punit)->vision_range;

  qv_assert(base_vision > 0);
  qv_assert(game.watchtower_vision > 0);
  qv_assert(game.watchtower_extra_vision >= 0);

  return MAX(base_vision + game.watchtower_extra_vision,
             game.watchtower_vision);
}

// The radius depends on the tile passed in, not on where the unit stands, so move_unit can ask for
// the old and the new tile after the position has changed.
int unit_vision_radius_at(const struct unit *punit, int x, int y)
{
  if (map_has_special(x, y, S_FORTRESS) && unit_profits_of_watchtower(punit)) {
    return get_watchtower_vision(punit);
  }
  return unit_type(punit)->vision_range;
}

/* ---- moving ---------------------------------------------------------- */

void check_unit_activity(struct unit *punit)
{
  // The activities listed here outlast a move, as does whatever a connecting unit is doing.
  // Anything else is tied to the tile left behind and ends.
  if (punit->activity != ACTIVITY_IDLE && punit->activity != ACTIVITY_GOTO
      && punit->activity != ACTIVITY_SENTRY
      && punit->activity != ACTIVITY_EXPLORE
      && punit->activity != ACTIVITY_PATROL && !punit->connecting) {
    set_unit_activity(punit, ACTIVITY_IDLE);
  }
}

/* The city is refreshed and sent to its owner unless it was sent. */
static void refresh_and_send_once(struct city *pcity, struct player *pplayer,
                                  bool *sent)
{
  // The caller shares one flag between its calls, so a home city affected for several reasons is
  // refreshed and sent a single time. A null city is passed over.
  if (pcity && !*sent) {
    city_refresh(pcity);
    send_city_info(pplayer, pcity);
    *sent = true;
  }
}

void handle_unit_move_consequences(struct unit *punit, int src_x, int src_y,
                                   int dest_x, int dest_y)
{
  struct player *pplayer = unit_owner(punit);
  // Owner and home city are read before the unit enters the city, since entering may remove it.
  // From handle_unit_enter_city onwards punit is not used again.
  const int homecity_id = punit->homecity;
  struct city *fromcity = map_get_city(src_x, src_y);
  struct city *tocity = map_get_city(dest_x, dest_y);

  if (tocity) {
    handle_unit_enter_city(punit, tocity);
  }

  /* Computer players refresh their cities themselves. */
  if (!pplayer->ai.control) {
    // Looking the city up by id after the entry gives null if the player no longer has it, and
    // refresh_and_send_once accepts that.
    struct city *homecity = player_find_city_by_id(pplayer, homecity_id);
    bool home_sent = false;

    if (tocity) {
      /* Entering may have changed its owner or destroyed it. */
      tocity = map_get_city(dest_x, dest_y);
      // The home city is left out here because the shared flag takes care of it; otherwise a unit
      // returning home would have it sent twice.
      if (tocity && city_owner(tocity) == pplayer && tocity != homecity) {
        city_refresh(tocity);
        send_city_info(pplayer, tocity);
      }
      refresh_and_send_once(homecity, pplayer, &home_sent);
    }
    if (fromcity) {
      refresh_and_send_once(homecity, pplayer, &home_sent);
      // The pointer taken at the start may be out of date after the entry and the refreshes, so
      // the tile is asked again.
      fromcity = map_get_city(src_x, src_y);
      if (fromcity && city_owner(fromcity) == pplayer
          && fromcity != homecity) {
        city_refresh(fromcity);
        send_city_info(pplayer, fromcity);
      }
    }
    /* Military unhappiness depends on being in a fortress near a friendly
     * city. */
    if ((map_has_special(src_x, src_y, S_FORTRESS)
         && is_friendly_city_near(pplayer, src_x, src_y))
        || (map_has_special(dest_x, dest_y, S_FORTRESS)
            && is_friendly_city_near(pplayer, dest_x, dest_y))) {
      refresh_and_send_once(homecity, pplayer, &home_sent);
    }
  }

  // This part runs for computer players too, because the status of worked tiles around both
  // positions can change for cities of other players.
  update_city_tiles_near(src_x, src_y);
  update_city_tiles_near(dest_x, dest_y);
}

// Call this once the unit is on its new tile, since distance and visibility are judged from there.
// It works in two passes: the first wakes sentries that see the unit, the second lets nearby
// patrols react.
void wakeup_neighbor_sentries(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;

  // Sentries further than 3 tiles away are not looked at. Within that square, each one must also
  // have the newcomer inside its own vision radius, so a sentry with vision 1 sleeps on while the
  // unit is 2 tiles away.
  square_iterate(x, y, 3, x1, y1) {
    unit_list_iterate(map_get_tile(x1, y1)->units, penemy) {
      struct player *enemy_owner = unit_owner(penemy);

      if (penemy->activity == ACTIVITY_SENTRY
          && !pplayers_allied(pplayer, enemy_owner)
          && map_is_known_and_seen(x, y, enemy_owner)
          && real_map_distance(x, y, x1, y1)
                 <= unit_vision_radius_at(penemy, x1, y1)
          && player_can_see_unit(enemy_owner, punit)
          && !(is_ground_unit(penemy) && is_ocean_tile(x1, y1))) {
        // Ground units on an ocean tile are excluded above, so passengers of a ship keep sleeping,
        // and with that they stay fit to be counted as sentried cargo.
        set_unit_activity(penemy, ACTIVITY_IDLE);
        send_unit_info(nullptr, penemy);
      }
    } unit_list_iterate_end;
  } square_iterate_end;

  /* Patrols that meet the newcomer end. */
  square_iterate(x, y, 3, x1, y1) {
    // Ending a patrol may change the units on the tile, so the loop runs over a copy of the ids
    // and finds each unit again before using it.
    for (int id : tile_unit_ids(x1, y1)) {
      struct unit *ppatrol = unit_still_at(id, x1, y1);

      if (ppatrol && ppatrol != punit
          && ppatrol->activity == ACTIVITY_PATROL) {
        maybe_cancel_patrol_due_to_enemy(ppatrol);
      }
    }
  } square_iterate_end;
}

/* A ground unit that arrived on an ocean tile without a city boards the
 * first transport there with room. */
static void board_transport_at_sea(struct unit *punit, int src_x, int src_y)
{
  struct player *pplayer = unit_owner(punit);
  struct unit *ptrans = nullptr;

  // The candidate must not be a ground unit itself, must belong to an ally and must have a free
  // place. The search ends at the first match in tile order.
  unit_list_iterate(map_get_tile(punit->x, punit->y)->units, pcandidate) {
    if (pcandidate != punit && is_ground_units_transport(pcandidate)
        && !is_ground_unit(pcandidate)
        && pplayers_allied(unit_owner(pcandidate), pplayer)
        && get_transporter_occupancy(pcandidate)
               < get_transporter_capacity(pcandidate)) {
      ptrans = pcandidate;
      break;
    }
  } unit_list_iterate_end;

  /* The move rules let no ground unit onto an ocean tile without room. */
  qv_assert(ptrans != nullptr);

  // move_unit has cleared the old carrier by now, so this link is the only one the unit has.
  punit->transported_by = ptrans->id;
  // A player's unit goes to sleep aboard unless a goto still leads further. If the goto ends on
  // this very tile, the unit is sentried.
  if (!pplayer->ai.control
      && !(punit->activity == ACTIVITY_GOTO
           && !same_pos(punit->goto_dest.x, punit->goto_dest.y, punit->x,
                        punit->y))) {
    set_unit_activity(punit, ACTIVITY_SENTRY);
  }
  send_unit_info(nullptr, ptrans);
  /* Carried units are shown only under shared vision. */
  send_unit_info_to_onlookers(nullptr, punit, src_x, src_y, true);
}

/* The cargo of a moving transporter goes along: positions, vision and
 * the tile lists. */
static void move_cargo_along(struct unit *ptrans, int src_x, int src_y,
                             int dest_x, int dest_y)
{
  // Needs transported_by set by assign_units_to_transporter beforehand, and must run while the
  // transporter is still on the source tile. The cargo keeps its transported_by, so it is still
  // aboard after the move.
  struct tile *psrctile = map_get_tile(src_x, src_y);
  struct tile *pdesttile = map_get_tile(dest_x, dest_y);
  std::vector<struct unit *> cargo;

  unit_list_iterate(psrctile->units, pcargo) {
    if (pcargo != ptrans && pcargo->transported_by == ptrans->id) {
      // The cargo is gathered first and unlinked afterwards, so that the tile's list does not
      // change while it is being walked.
      cargo.push_back(pcargo);
    }
  } unit_list_iterate_end;
  for (struct unit *pcargo : cargo) {
    unit_list_unlink(&psrctile->units, pcargo);
  }

  /* Last first, so that the cargo keeps its order at the front of the new
   * tile's list. */
  for (auto it = cargo.rbegin(); it != cargo.rend(); ++it) {
    struct unit *pcargo = *it;
    struct player *cargo_owner = unit_owner(pcargo);
    const int vision = unit_type(pcargo)->vision_range;

    // The new area is uncovered before the old one is fogged, so tiles in both areas stay visible
    // throughout.
    unfog_area(cargo_owner, dest_x, dest_y, vision);
    pcargo->x = dest_x;
    pcargo->y = dest_y;
    // A carried unit gives up its own goto or patrol, as the transporter now decides where it
    // goes.
    if ((pcargo->activity == ACTIVITY_GOTO
         || pcargo->activity == ACTIVITY_PATROL)
        && !pcargo->ai.control) {
      set_unit_activity(pcargo, ACTIVITY_IDLE);
    }
    unit_list_insert(&pdesttile->units, pcargo);
    check_unit_activity(pcargo);
    send_unit_info_to_onlookers(nullptr, pcargo, src_x, src_y, false);
    fog_area(cargo_owner, src_x, src_y, vision);
    // This comes last for each unit, because entering a city may remove it and pcargo could not be
    // used afterwards.
    handle_unit_move_consequences(pcargo, src_x, src_y, dest_x, dest_y);
  }
}

// Returns FALSE when the unit did not survive, be it on entering a city or in a hut. The order of
// steps matters: cargo is chosen and moved first, then the unit itself, then the sight of the old
// tile is dropped, and the consequences follow when positions and lists agree again.
bool move_unit(struct unit *punit, int dest_x, int dest_y,
               bool transport_units, bool take_from_land, int move_cost)
{
  qv_assert(is_normal_map_pos(dest_x, dest_y));

  struct player *pplayer = unit_owner(punit);
  const int id = punit->id;
  const int src_x = punit->x, src_y = punit->y;
  struct tile *psrctile = map_get_tile(src_x, src_y);
  struct tile *pdesttile = map_get_tile(dest_x, dest_y);
  struct city *psrccity = map_get_city(src_x, src_y);
  struct city *pdestcity = map_get_city(dest_x, dest_y);

  {
    // Output is buffered until the closing brace, so the move ends as one batch before a hut is
    // opened.
    const buffered_list_output buffered(&pplayer->connections);

    // The link between passenger and ferry is held on both sides and cleared on both, but only if
    // the ferry is on the tile being left. A unit still on its way to a ferry elsewhere keeps its
    // booking.
    if (punit->ai.ferryboat != 0) {
      struct unit *ferry = find_unit_by_id(punit->ai.ferryboat);

      if (ferry && same_pos(ferry->x, ferry->y, src_x, src_y)) {
        freelog(LOG_DEBUG, "%d disembarking from ferryboat %d", punit->id,
                punit->ai.ferryboat);
        ferry->ai.passenger = 0;
        punit->ai.ferryboat = 0;
      }
    }

    // A goto that runs from land into a tile with foreign units or a foreign city leaves the cargo
    // behind.
    if (punit->activity == ACTIVITY_GOTO
        && (is_non_allied_unit_tile(pdesttile, pplayer)
            || is_non_allied_city_tile(pdesttile, pplayer))
        && psrctile->terrain != T_OCEAN) {
      transport_units = false;
    }
    // A ground transporter that goes to sea becomes cargo itself, so it takes nobody along.
    if (is_ground_unit(punit) && pdesttile->terrain == T_OCEAN) {
      transport_units = false;
    }

    // Units already on the target tile can't be aboard a unit that is only arriving. An old link
    // left in place would make them count as its cargo from now on.
    unit_list_iterate(pdesttile->units, pcargo) {
      if (pcargo->transported_by == punit->id) {
        pcargo->transported_by = -1;
      }
    } unit_list_iterate_end;

    if (get_transporter_capacity(punit) > 0 && transport_units) {
      // The choice looks at the tile where the transporter stands, so it has to come before the
      // position changes.
      assign_units_to_transporter(punit, take_from_land);
      move_cargo_along(punit, src_x, src_y, dest_x, dest_y);
    }

    unfog_area(pplayer, dest_x, dest_y,
               unit_vision_radius_at(punit, dest_x, dest_y));

    unit_list_unlink(&psrctile->units, punit);
    punit->x = dest_x;
    punit->y = dest_y;
    punit->moved = true;

    // The carrier is looked up before the link is cleared below, so that it can be sent again
    // afterwards without this passenger.
    struct unit *pcarrier = punit->transported_by != -1
                                ? find_unit_by_id(punit->transported_by)
                                : nullptr;

    // The cost may exceed what is left: 1 remaining move and a cost of 3 give 0, not -2. At 0 the
    // unit also counts as done for the turn.
    punit->moves_left = MAX(0, punit->moves_left - move_cost);
    punit->transported_by = -1;
    if (punit->moves_left == 0) {
      punit->done_moving = true;
    }
    unit_list_insert(&pdesttile->units, punit);

    check_unit_activity(punit);

    if (pcarrier) {
      send_unit_info(nullptr, pcarrier);
    }
    send_unit_info_to_onlookers(nullptr, punit, src_x, src_y, false);

    if (is_ground_unit(punit) && pdesttile->terrain == T_OCEAN && !pdestcity) {
      board_transport_at_sea(punit, src_x, src_y);
    }

    if (psrccity) {
      refresh_dumb_city(psrccity);
    }
    if (pdestcity) {
      refresh_dumb_city(pdestcity);
    }
    reveal_hidden_units(pplayer, dest_x, dest_y);
    // The radius is asked for the source tile, so a fortress there is allowed for. It must come
    // after the new area was uncovered, or tiles in both would go dark for a moment.
    fog_area(pplayer, src_x, src_y,
             unit_vision_radius_at(punit, src_x, src_y));

    handle_unit_move_consequences(punit, src_x, src_y, dest_x, dest_y);

    /* Entering a city may have cost the unit its life. */
    punit = find_unit_by_id(id);
    if (!punit) {
      return false;
    }
    wakeup_neighbor_sentries(punit);
    maybe_make_contact(dest_x, dest_y, pplayer);
  }

  // Opening the hut is the last step, because it may kill the unit; its result becomes the result
  // of the move.
  if (map_has_special(dest_x, dest_y, S_HUT)) {
    return unit_enter_hut(punit);
  }
  return true;
}

/* ---- choosing cargo -------------------------------------------------- */

/* A unit on the tile carried by another unit there. */
static bool carried_by_other(const struct unit *pcargo,
                             const struct unit *ptrans)
{
  // The link alone is not enough. It may name a unit that is gone or stands elsewhere, so the
  // carrier has to be found and be on the same tile.
  if (pcargo->transported_by == -1 || pcargo->transported_by == ptrans->id) {
    return false;
  }

  const struct unit *pcarrier = find_unit_by_id(pcargo->transported_by);

  return pcarrier && same_pos(pcarrier->x, pcarrier->y, pcargo->x, pcargo->y);
}

// Works only on transported_by; nobody is moved here. First the present cargo is checked and the
// free places counted, then those places are filled by one rule at sea and another on land.
static void assign_ground_cargo(struct unit *ptrans, bool take_from_land)
{
  struct player *pplayer = unit_owner(ptrans);
  struct tile *ptile = map_get_tile(ptrans->x, ptrans->y);
  const bool at_sea = ptile->terrain == T_OCEAN;
  const bool ground_trans = is_ground_unit(ptrans);
  int capacity = get_transporter_capacity(ptrans);

  unit_list_iterate(ptile->units, pcargo) {
    if (pcargo->transported_by != ptrans->id) {
      continue;
    }
    // Cargo stays while there is room, so with a capacity of 2 and three fit passengers the third
    // in tile order is put off. On land a passenger must be sentried, at sea it need not be. A
    // ground transporter keeps nobody at sea and no other ground transport anywhere.
    if (is_ground_unit(pcargo) && capacity > 0
        && (at_sea || pcargo->activity == ACTIVITY_SENTRY)
        && pplayers_allied(unit_owner(pcargo), pplayer) && pcargo != ptrans
        && !(ground_trans && (at_sea || is_ground_units_transport(pcargo)))) {
      capacity--;
    } else {
      pcargo->transported_by = -1;
    }
  } unit_list_iterate_end;

  if (at_sea) {
    /* Those left behind would have no room otherwise. */
    if (!ground_trans
        && ground_unit_transporter_capacity(ptrans->x, ptrans->y, pplayer)
               < capacity) {
      // If the tile has room for 1 and this ship has 2 free places, the test holds. Units are then
      // taken until both places are full, not merely to cover the difference, and neither their
      // activity nor another carrier on the tile matters.
      unit_list_iterate(ptile->units, pcargo) {
        if (capacity <= 0) {
          break;
        }
        if (is_ground_unit(pcargo) && pcargo->transported_by != ptrans->id
            && pplayers_allied(unit_owner(pcargo), pplayer)) {
          pcargo->transported_by = ptrans->id;
          capacity--;
        }
      } unit_list_iterate_end;
    }
  } else if (take_from_land) {
    unit_list_iterate(ptile->units, pcargo) {
      if (capacity <= 0) {
        break;
      }
      // On land only the player's own sentried units get aboard, not those of allies, and none is
      // taken from another carrier on the tile.
      if (is_ground_unit(pcargo) && pcargo->activity == ACTIVITY_SENTRY
          && unit_owner(pcargo) == pplayer && pcargo != ptrans
          && pcargo->transported_by != ptrans->id
          && !carried_by_other(pcargo, ptrans)
          && !(ground_trans && is_ground_units_transport(pcargo))) {
        pcargo->transported_by = ptrans->id;
        capacity--;
      }
    } unit_list_iterate_end;
  }
}

/* Air units the carrier may take at all. */
static bool carrier_may_take(const struct unit *ptrans,
                             const struct unit *pcargo, bool missile_only)
{
  return pcargo != ptrans && is_air_unit(pcargo)
         && pplayers_allied(unit_owner(pcargo), unit_owner(ptrans))
         && (!missile_only || unit_flag(pcargo, F_MISSILE));
}

/* Takes air units the carrier may take, not yet its own, in tile order;
 * with non_missiles only those without F_MISSILE. */
static void take_air_cargo(struct unit *ptrans, int *capacity,
                           bool missile_only, bool non_missiles,
                           bool sentried_free_only)
{
  unit_list_iterate(map_get_tile(ptrans->x, ptrans->y)->units, pcargo) {
    // The count is the caller's, so a second call goes on with the places the first one left.
    if (*capacity <= 0) {
      break;
    }
    if (carrier_may_take(ptrans, pcargo, missile_only)
        && pcargo->transported_by != ptrans->id
        && !(non_missiles && unit_flag(pcargo, F_MISSILE))
        && !(sentried_free_only
             && (pcargo->activity != ACTIVITY_SENTRY
                 || carried_by_other(pcargo, ptrans)))) {
      pcargo->transported_by = ptrans->id;
      (*capacity)--;
    }
  } unit_list_iterate_end;
}

// Runs in stages that each rely on the one before: the air cargo already aboard is checked, free
// places are filled, and last the ground passengers of loaded air transports are sorted out.
static void assign_air_cargo(struct unit *ptrans)
{
  struct player *pplayer = unit_owner(ptrans);
  const int x = ptrans->x, y = ptrans->y;
  struct tile *ptile = map_get_tile(x, y);
  const bool at_sea = ptile->terrain == T_OCEAN;
  const bool missile_only =
      unit_flag(ptrans, F_MISSILE_CARRIER) && !unit_flag(ptrans, F_CARRIER);
  /* A carrier that is itself carried takes nothing. */
  const bool carried_itself = is_ground_unit(ptrans) && at_sea;
  int capacity = get_transporter_capacity(ptrans);

  unit_list_iterate(ptile->units, pcargo) {
    // Ground units linked to the carrier are passed over for now; the passenger stage further down
    // decides about them.
    if (pcargo->transported_by != ptrans->id || is_ground_unit(pcargo)) {
      continue;
    }
    if (!carried_itself && capacity > 0
        && carrier_may_take(ptrans, pcargo, missile_only)) {
      capacity--;
    } else {
      pcargo->transported_by = -1;
    }
  } unit_list_iterate_end;

  if (carried_itself) {
    // The first pass skipped ground units, so this one clears the links that remain.
    unit_list_iterate(ptile->units, pcargo) {
      if (pcargo->transported_by == ptrans->id) {
        pcargo->transported_by = -1;
      }
    } unit_list_iterate_end;
    return;
  }

  struct city *pcity = map_get_city(x, y);
  // An airbase counts only as the player knows it, read from the player's own map and not from the
  // real tile.
  const bool refuel_point =
      (pcity && pplayers_allied(city_owner(pcity), pplayer))
      || (map_is_known(x, y, pplayer)
          && contains_special(map_get_player_tile(x, y, pplayer)->special,
                              S_AIRBASE)
          && !is_non_allied_unit_tile(ptile, pplayer));

  if (refuel_point) {
    // Where aircraft can refuel nobody is in need, so only sentried ones that no other carrier
    // holds are taken.
    take_air_cargo(ptrans, &capacity, missile_only, false, true);
  } else {
    /* Only the aircraft that cannot stay up by themselves count. */
    const int room = missile_only
                         ? missile_carrier_capacity(x, y, pplayer, false)
                         : airunit_carrier_capacity(x, y, pplayer, false);

    // Less room on the tile than this carrier has free means that others would be stranded when it
    // leaves, so it fills up, whether or not they are sentried.
    if (room < capacity) {
      if (!missile_only) {
        // Aircraft other than missiles get the first pick. With 2 free places, one missile and two
        // bombers, both bombers are taken and the missile is not.
        take_air_cargo(ptrans, &capacity, missile_only, true, false);
      }
      take_air_cargo(ptrans, &capacity, missile_only, false, false);
    }
  }

  /* Aircraft that carry ground units bring their passengers along. */
  int nested_room = 0;
  std::vector<int> air_transports;

  unit_list_iterate(ptile->units, pcargo) {
    if (pcargo->transported_by == ptrans->id
        && is_ground_units_transport(pcargo)) {
      nested_room += get_transporter_capacity(pcargo);
      air_transports.push_back(pcargo->id);
    }
  } unit_list_iterate_end;

  auto by_air_transport = [&](const struct unit *pcargo) {
    for (int id : air_transports) {
      if (pcargo->transported_by == id) {
        return true;
      }
    }
    return false;
  };
  // Kept because nested_room is counted down in the next loop, while the check at sea needs the
  // full figure.
  const int total_room = nested_room;

  unit_list_iterate(ptile->units, pcargo) {
    if (!is_ground_unit(pcargo)
        || (pcargo->transported_by != ptrans->id
            && !by_air_transport(pcargo))) {
      continue;
    }
    if (nested_room > 0 && pplayers_allied(unit_owner(pcargo), pplayer)
        && (at_sea || pcargo->activity == ACTIVITY_SENTRY)) {
      // Passengers are linked to the carrier itself rather than to their aircraft.
      // move_cargo_along matches only the moving unit's id, so a passenger linked to the aircraft
      // would stay behind.
      pcargo->transported_by = ptrans->id;
      nested_room--;
    } else {
      pcargo->transported_by = -1;
    }
  } unit_list_iterate_end;

  if (at_sea && ground_unit_transporter_capacity(x, y, pplayer) < total_room) {
    unit_list_iterate(ptile->units, pcargo) {
      if (nested_room <= 0) {
        break;
      }
      // As for ships, the nested places still free go to allied ground units on the tile without
      // regard to their activity.
      if (is_ground_unit(pcargo) && pcargo->transported_by != ptrans->id
          && pplayers_allied(unit_owner(pcargo), pplayer)) {
        pcargo->transported_by = ptrans->id;
        nested_room--;
      }
    } unit_list_iterate_end;
  }
}

// Settles who is aboard just before a move by changing transported_by alone. Carrying ground units
// is tested first, so a type that can carry both kinds is handled as a ground transport.
void assign_units_to_transporter(struct unit *ptrans, bool take_from_land)
{
  if (is_ground_units_transport(ptrans)) {
    assign_ground_cargo(ptrans, take_from_land);
  } else if (is_air_units_transport(ptrans)) {
    assign_air_cargo(ptrans);
  } else {
    unit_list_iterate(map_get_tile(ptrans->x, ptrans->y)->units, pcargo) {
      // A unit that can carry nothing may still be named by old links, which would drag others
      // along, so they are cleared.
      if (pcargo->transported_by == ptrans->id) {
        pcargo->transported_by = -1;
      }
    } unit_list_iterate_end;
    freelog(LOG_VERBOSE,
            "trying to assign cargo to a non-transporter of type %s at %i,%i",
            unit_name(ptrans->type), ptrans->x, ptrans->y);
  }
}

/* ---- small moving rules ---------------------------------------------- */

bool try_move_unit(struct unit *punit, int dest_x, int dest_y)
{
  const int move_cost = map_move_cost(punit, dest_x, dest_y);
  // The draw runs from 0 to move_cost and succeeds if it does not exceed the moves left. With a
  // cost of 9 and 3 moves left, four of the ten values succeed.
  const int moves_left = punit->moves_left;

  /* The draw is made even when the moves suffice. */
  if (static_cast<int>(myrand(static_cast<RANDOM_TYPE>(move_cost + 1)))
      <= moves_left) {
    // A draw of 0 passes even with no moves left, hence the extra test.
    return moves_left > 0;
  }
  // A failed try costs the remaining moves, which keeps the player from trying again this turn.
  if (moves_left < unit_move_rate(punit)) {
    punit->moves_left = 0;
    send_unit_info(unit_owner(punit), punit);
    return false;
  }
  /* A unit with its full moves may always try. */
  return true;
}

// Refuses any city that is not the owner's. FALSE may also mean that the unit died on arrival, as
// the result of move_unit is passed on.
bool teleport_unit_to_city(struct unit *punit, struct city *pcity,
                           int move_cost, bool verbose)
{
  struct player *pplayer = unit_owner(punit);

  if (city_owner(pcity) != pplayer) {
    return false;
  }
  freelog(LOG_VERBOSE, "Teleported %s's %s from (%d, %d) to %s", pplayer->name,
          unit_name(punit->type), punit->x, punit->y, pcity->name);
  if (verbose) {
    notify_player(pplayer, "Game: Teleported your %s to %s.",
                  unit_name(punit->type), pcity->name);
  }
  // A cost of -1 stands for all the moves that are left.
  if (move_cost == -1) {
    move_cost = punit->moves_left;
  }
  return move_unit(punit, pcity->x, pcity->y, false, false, move_cost);
}

// The unit may be gone afterwards, so callers should hold its id and not the pointer.
void bounce_unit(struct unit *punit, bool verbose)
{
  struct player *pplayer = unit_owner(punit);
  struct city *pcity = find_closest_owned_city(
      pplayer, punit->x, punit->y, is_sailing_unit(punit), nullptr);

  if (pcity) {
    // The cost is 0, so a bounced unit keeps its moves.
    teleport_unit_to_city(punit, pcity, 0, verbose);
    return;
  }
  if (verbose) {
    notify_player(pplayer, "Game: Disbanded your %s.", unit_name(punit->type));
  }
  wipe_unit(punit);
}

void throw_units_from_illegal_cities(struct player *pplayer, bool verbose)
{
  // Bouncing can remove units from the player's list, so the loop walks a copy of the ids and
  // skips those no longer found.
  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (!punit) {
      continue;
    }
    struct city *pcity = map_get_city(punit->x, punit->y);

    if (pcity && !pplayers_allied(city_owner(pcity), pplayer)) {
      bounce_unit(punit, verbose);
    }
  }
}

// Deals with the stacks in which pplayer has units; resolve_unit_stacks calls it once for each
// side.
void resolve_stack_conflicts(struct player *pplayer, struct player *aplayer,
                             bool verbose)
{
  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (!punit
        || !is_non_allied_unit_tile(map_get_tile(punit->x, punit->y),
                                    pplayer)) {
      continue;
    }
    const int x = punit->x, y = punit->y;
    const bool at_sea = is_ocean_tile(x, y);

    for (int other_id : tile_unit_ids(x, y)) {
      struct unit *pother = unit_still_at(other_id, x, y);

      // On land only units of the two players are sent away and those of third players stay. At
      // sea the whole stack goes, whoever owns it.
      if (pother
          && (at_sea || unit_owner(pother) == pplayer
              || unit_owner(pother) == aplayer)) {
        bounce_unit(pother, verbose);
      }
    }
  }
}

void resolve_unit_stacks(struct player *pplayer, struct player *aplayer,
                         bool verbose)
{
  // Cities are cleared first, so the stack checks that follow deal only with conflicts still left.
  throw_units_from_illegal_cities(pplayer, verbose);
  throw_units_from_illegal_cities(aplayer, verbose);
  resolve_stack_conflicts(pplayer, aplayer, verbose);
  resolve_stack_conflicts(aplayer, pplayer, verbose);
}

bool enemies_at(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);
  struct tile *ptile = map_get_tile(x, y);
  struct city *pcity = map_get_city(x, y);

  // An allied city holding no foreign units counts as shelter, whatever stands around it.
  if (pcity && pplayers_allied(city_owner(pcity), pplayer)
      && !is_non_allied_unit_tile(ptile, pplayer)) {
    return false;
  }

  std::int64_t db = get_tile_type(ptile->terrain)->defense_bonus;

  // The river bonus is a percentage on top of the terrain: a db of 10 with a bonus of 50 becomes
  // 15.
  if (map_has_special(x, y, S_RIVER)) {
    db += db * terrain_control.river_defense_bonus / 100;
  }

  // The defence rating is already squared, so the attack total is squared to match. With a db of
  // 10 and a squared rating of 900 the threshold is 9000: a total of 30 gives 900 * 10 and reaches
  // it, while 29 gives 8410 and does not.
  const std::int64_t threshold = db * unit_def_rating_basic_sq(punit);
  const bool sees_all = pplayer->ai.control && !ai_handicap(pplayer, H_FOG);
  std::int64_t total = 0;

  adjc_iterate(x, y, x1, y1) {
    // Tiles out of the player's sight add nothing, so the answer can be FALSE with enemies hidden
    // nearby. Computer players without H_FOG look at every neighbouring tile.
    if (!sees_all && !map_is_known_and_seen(x1, y1, pplayer)) {
      continue;
    }
    unit_list_iterate(map_get_tile(x1, y1)->units, penemy) {
      if (pplayers_at_war(unit_owner(penemy), pplayer)
          && can_unit_attack_unit_at_tile(penemy, punit, x, y)
          && can_unit_attack_all_at_tile(penemy, x, y)) {
        // Attack ratings add up over all neighbouring tiles, so several weak enemies can reach the
        // threshold together.
        total += unit_att_rating(penemy);
        if (total * total * 10 >= threshold) {
          return true;
        }
      }
    } unit_list_iterate_end;
  } adjc_iterate_end;
  return false;
}
