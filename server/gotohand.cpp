/*
 * gotohand: moving a unit along its goto step by step, the goto questions
 * other rules ask (sense, cost), and the flight test of air units.
 */
#include "gotohand.h"

#include "airgoto.h"
#include "gotohand_internal.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "srv_ai.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Idles the unit, ends its connect order and sends it. */
void stop_goto(struct unit *punit)
{
  set_unit_activity(punit, ACTIVITY_IDLE);
  punit->connecting = false;
  send_unit_info(nullptr, punit);
}

/* A connect order ends on every tile where the unit can do its work. */
bool connect_can_work_here(struct unit *punit)
{
  // The activity field still holds the ordered work while the unit travels, so it must not be set
  // to idle before this test.
  return punit->connecting && can_unit_do_activity(punit, punit->activity);
}

} // namespace

// Plans once, then moves tile by tile. Each step can end in a fight, a refusal or the unit's
// death, so its outcome is judged from the unit's state afterwards. Results that leave the order
// standing skip stop_goto, so the goto can resume later.
enum goto_result do_unit_goto(struct unit *punit,
                              enum goto_move_restriction restriction,
                              bool trigger_special_ability)
{
  // A stored route replaces the search altogether and does not need goto_dest, hence the return
  // before the assertions.
  if (punit->pgr) {
    return goto_route_execute(punit);
  }

  qv_assert((punit)->goto_dest.x != -1);
  qv_assert((punit)->goto_dest.y != -1);

  const int dest_x = punit->goto_dest.x, dest_y = punit->goto_dest.y;
  // Kept because punit may be dangling after a move; the id is then used to look the unit up
  // again.
  const int unit_id = punit->id;
  struct player *pplayer = unit_owner(punit);

  if (same_pos(punit->x, punit->y, dest_x, dest_y)
      || !goto_is_sane(punit, dest_x, dest_y, false)) {
    const bool arrived = same_pos(punit->x, punit->y, dest_x, dest_y);

    stop_goto(punit);
    return arrived ? GR_ARRIVED : GR_FAILED;
  }
  if (punit->moves_left <= 0) {
    send_unit_info(nullptr, punit);
    return GR_OUT_OF_MOVEPOINTS;
  }

  /* Air units fly from one refuelling stop to the next. */
  int waypoint_x = dest_x, waypoint_y = dest_y;

  if (is_air_unit(punit)) {
    if (!find_air_first_destination(punit, &waypoint_x, &waypoint_y)) {
      freelog(LOG_VERBOSE,
              "Did not find an airroute for %s's %s at (%d, %d) -> (%d, %d)",
              pplayer->name, unit_type(punit)->name, punit->x, punit->y,
              dest_x, dest_y);
      stop_goto(punit);
      return GR_FAILED;
    }
    // A first stop on the unit's own tile means it should stay for now. The goto is kept and the
    // unit is marked as done moving.
    if (same_pos(waypoint_x, waypoint_y, punit->x, punit->y)) {
      punit->done_moving = true;
      send_unit_info(nullptr, punit);
      return GR_WAITING;
    }
  }

  // The paths are left in the shared warmap for find_a_direction, so no other warmap search may
  // come between this call and the steps.
  if (!find_the_shortest_path(punit, waypoint_x, waypoint_y, restriction)) {
    freelog(LOG_VERBOSE,
            "Did not find the shortest path for %s's %s at (%d, %d) -> "
            "(%d, %d)",
            pplayer->name, unit_type(punit)->name, punit->x, punit->y, dest_x,
            dest_y);
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
    punit->connecting = false;
    send_unit_info(nullptr, punit);
    return GR_FAILED;
  }

  while (!same_pos(punit->x, punit->y, waypoint_x, waypoint_y)) {
    if (punit->moves_left <= 0) {
      return GR_OUT_OF_MOVEPOINTS;
    }

    const int dir =
        find_a_direction(punit, restriction, waypoint_x, waypoint_y);

    if (dir < 0) {
      /* The goto stays for the next turn. */
      freelog(LOG_DEBUG, "%s's %s at (%d, %d) stalls so as not to be killed",
              pplayer->name, unit_type(punit)->name, punit->x, punit->y);
      return GR_FAILED;
    }
    freelog(LOG_DEBUG, "Going %s",
            dir_get_name(static_cast<enum direction8>(dir)));

    int x, y;
    const bool is_real = map_step(punit->x, punit->y,
                                  static_cast<enum direction8>(dir), &x, &y);

    qv_assert(is_real);

    // Must be read before the move, since a fight can clear the tile.
    const bool penemy =
        is_enemy_unit_tile(map_get_tile(x, y), pplayer) != nullptr;
    // Compared with the final destination, not the waypoint, so a refuelling stop does not count
    // as the last step.
    const bool last_order = same_pos(x, y, dest_x, dest_y);
    bool moved;

    if (pplayer->ai.control) {
      moved = srv_ai_unit_move(punit, x, y);
    } else {
      /* A special action is offered on the final step only, when asked. */
      moved = handle_unit_move_request(
          punit, x, y, false, !(last_order && trigger_special_ability));
    }

    punit = player_find_unit_by_id(pplayer, unit_id);
    if (!punit) {
      return GR_DIED;
    }
    // A refusal with moves left means the step itself is impossible, so the order ends. With no
    // moves left, the position test further down returns GR_OUT_OF_MOVEPOINTS and the goto stands.
    if (!moved && punit->moves_left > 0) {
      stop_goto(punit);
      return GR_FAILED;
    }
    if (penemy && !pplayer->ai.control) {
      /* One attack per goto for human players. */
      stop_goto(punit);
      return GR_FOUGHT;
    }
    if (!same_pos(punit->x, punit->y, x, y)) {
      send_unit_info(nullptr, punit);
      return GR_OUT_OF_MOVEPOINTS;
    }
    if (connect_can_work_here(punit)) {
      return GR_ARRIVED;
    }
    freelog(LOG_DEBUG, "Moving on.");
  }

  if (connect_can_work_here(punit)) {
    return GR_ARRIVED;
  }

  enum goto_result result;

  // The loop ends at the waypoint, which for an air unit need not be the destination.
  if (same_pos(punit->x, punit->y, dest_x, dest_y)) {
    if (punit->activity != ACTIVITY_PATROL) {
      set_unit_activity(punit, ACTIVITY_IDLE);
    }
    result = GR_ARRIVED;
  } else {
    /* An air unit at a refuelling stop. */
    result = GR_OUT_OF_MOVEPOINTS;
  }
  punit->connecting = false;
  send_unit_info(nullptr, punit);
  return result;
}

bool goto_is_sane(struct unit *punit, int x, int y, bool omni)
{
  struct player *pplayer = unit_owner(punit);

  if (same_pos(punit->x, punit->y, x, y)) {
    return true;
  }
  // For a tile the owner cannot see, the answer is yes, so that a refusal does not give away what
  // lies there.
  if (!omni && !map_is_known_and_seen(x, y, pplayer)) {
    return true;
  }

  switch (unit_type(punit)->move_type) {
  case LAND_MOVING:
    // A land unit can aim for an ocean tile when a transporter with room is there and the tile
    // touches the unit's own continent, so that it can board from the shore.
    if (map_get_terrain(x, y) == T_OCEAN) {
      if (ground_unit_transporter_capacity(x, y, pplayer) <= 0) {
        return false;
      }
      const int continent = map_get_continent(punit->x, punit->y);

      adjc_iterate(x, y, x1, y1) {
        if (map_get_continent(x1, y1) == continent) {
          return true;
        }
      } adjc_iterate_end;
      return false;
    }
    // Another continent is accepted when it touches the unit's present tile, as for a unit on a
    // boat beside the coast.
    if (map_get_continent(x, y) != map_get_continent(punit->x, punit->y)) {
      /* About to land there. */
      const int continent = map_get_continent(x, y);

      adjc_iterate(punit->x, punit->y, x1, y1) {
        if (map_get_continent(x1, y1) == continent) {
          return true;
        }
      } adjc_iterate_end;
      return false;
    }
    return true;
  case SEA_MOVING:
    // A ship may be sent to a land tile if ocean adjoins it, which covers a port.
    if (map_get_terrain(x, y) != T_OCEAN) {
      adjc_iterate(x, y, x1, y1) {
        if (map_get_terrain(x1, y1) == T_OCEAN) {
          return true;
        }
      } adjc_iterate_end;
      return false;
    }
    return true;
  default:
    return true;
  }
}

// Air and helicopter units are charged by plain distance: 4 tiles cost 4 times SINGLE_MOVE. Others
// read the warmap, which this call may overwrite.
int calculate_move_cost(struct unit *punit, int dest_x, int dest_y)
{
  if (is_air_unit(punit) || is_heli_unit(punit)) {
    return SINGLE_MOVE * real_map_distance(punit->x, punit->y, dest_x, dest_y);
  }
  generate_warmap(nullptr, punit);
  return (is_sailing_unit(punit)
              ? warmap.seacost
              : warmap.cost)[map_pos_to_index(dest_x, dest_y)];
}

// With the handicaps, unseen tiles count as safe instead of being looked at. The city test stands
// before the fog test, so a known city that is not allied blocks even under fog, while units under
// fog do not.
bool airspace_looks_safe(int x, int y, struct player *pplayer)
{
  if (ai_handicap(pplayer, H_MAP) && !map_is_known(x, y, pplayer)) {
    return true;
  }

  struct tile *ptile = map_get_tile(x, y);

  if (ptile->city && !pplayers_allied(city_owner(ptile->city), pplayer)) {
    return false;
  }
  if (ai_handicap(pplayer, H_FOG) && !map_is_known_and_seen(x, y, pplayer)) {
    return true;
  }
  return !is_non_allied_unit_tile(ptile, pplayer);
}

// Tries the straight line first and searches the map just when that is blocked. With 6 moves and a
// clear line of 4 tiles the result is 2. The full search overwrites the warmap, so callers must
// not rely on earlier warmap contents.
int air_can_move_between(int moves, int src_x, int src_y, int dest_x,
                         int dest_y, struct player *pplayer)
{
  const int dist = real_map_distance(src_x, src_y, dest_x, dest_y);

  freelog(LOG_DEBUG,
          "air_can_move_between(moves=%d, src=(%i,%i), dest=(%i,%i), "
          "player=%s)",
          moves, src_x, src_y, dest_x, dest_y, pplayer->name);
  if (moves < dist) {
    return -1;
  }
  if (dist == 0) {
    return moves;
  }

  /* Quick test: the straightest line. */
  int x = src_x, y = src_y;
  bool straight_ok = true;

  // Takes dist - 1 steps, so the destination tile itself is not tested; for a distance of 4, the
  // three tiles between are.
  for (int i = 1; i < dist; i++) {
    if (!map_step(x, y, straightest_direction(x, y, dest_x, dest_y), &x, &y)
        || !airspace_looks_safe(x, y, pplayer)) {
      straight_ok = false;
      break;
    }
  }
  if (straight_ok) {
    qv_assert(real_map_distance(x, y, dest_x, dest_y) == 1);
    return moves - dist;
  }

  freelog(LOG_DEBUG,
          "air_can_move_between: quick search didn't work. Lets try full.");
  init_warmap(src_x, src_y, AIR_MOVING);
  add_to_mapqueue(0, src_x, src_y);

  while (get_from_mapqueue(&x, &y)) {
    const int cost = warmap.cost[map_pos_to_index(x, y)];

    adjc_iterate(x, y, x1, y1) {
      unsigned char &cost1 = warmap.cost[map_pos_to_index(x1, y1)];

      // Each tile gets its cost once; one that has a cost already is not entered again.
      if (cost1 != MAXCOST) {
        continue;
      }
      if (same_pos(x1, y1, dest_x, dest_y)) {
        freelog(LOG_DEBUG, "air_can_move_between: movecost: %i", cost + 1);
        // Cannot be negative: a tile is queued when its cost plus remaining distance fits in
        // moves, and next to the destination that distance is 1.
        return moves - (cost + 1);
      }
      if (airspace_looks_safe(x1, y1, pplayer)) {
        // Steps so far plus the least number still needed, so tiles on promising routes come out
        // of the queue first.
        const int priority =
            cost + 1 + real_map_distance(x1, y1, dest_x, dest_y);

        /* Both bounds are kept below MAXCOST, which the queue and the
         * byte costs need. */
        if (priority < MAXCOST) {
          cost1 = static_cast<unsigned char>(cost + 1);
          // Tiles whose best possible total exceeds the moves are marked but not queued. With 6
          // moves, a step from cost 3 to a tile 4 away from the destination totals 8 and is
          // dropped.
          if (priority <= moves) {
            add_to_mapqueue(priority, x1, y1);
          }
        }
      }
    } adjc_iterate_end;
  }
  freelog(LOG_DEBUG, "air_can_move_between: no route found");
  return -1;
}
