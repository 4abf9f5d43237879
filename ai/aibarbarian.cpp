/*
 * aibarbarian: the barbarian leader.
 */
#include "aibarbarian.h"

#include "ailog.h"
#include "aitools.h"
#include "game.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "rand.h"
#include "terrain.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// The answer depends on the last really_generate_warmap call: first it is the distance from the
// leader, and once the flight begins the distance from the closest enemy.
int warmap_cost_at(int x, int y)
{
  return warmap.cost[map_pos_to_index(x, y)];
}

} // namespace

void ai_manage_barbarian_leader(struct player *pplayer, struct unit *leader)
{
  // The id is kept because ai_unit_goto can end with the leader dead, after which the old pointer
  // is invalid.
  const int leader_id = leader->id;
  const int con = map_get_continent(leader->x, leader->y);

  if (!find_unit_by_id(leader_id)) {
    freelog(LOG_ERROR, "barbarian leader %d is not in the unit index",
            leader_id);
    return;
  }
  // A leader stacked with another unit on land is under cover and stays. Ocean tiles are left out,
  // because aboard a boat the tile is shared anyway and he has to be able to land.
  if (leader->moves_left == 0
      || (map_get_terrain(leader->x, leader->y) != T_OCEAN
          && unit_list_size(&map_get_tile(leader->x, leader->y)->units) > 1)) {
    handle_unit_activity_request(leader, ACTIVITY_SENTRY);
    return;
  }

  /* The nearest own ground unit on the continent. */
  really_generate_warmap(nullptr, leader, LAND_MOVING);
  struct unit *nearest = nullptr;
  // A unit whose cost is 10000 or more is not picked, so one the warmap did not reach does not
  // count as cover.
  int mindist = 10000;

  unit_list_iterate(pplayer->units, aunit) {
    if (unit_has_role(aunit->type, L_BARBARIAN_LEADER)
        || !is_ground_unit(aunit)
        || map_get_continent(aunit->x, aunit->y) != con) {
      continue;
    }
    const int dist = warmap_cost_at(aunit->x, aunit->y);

    if (dist < mindist) {
      mindist = dist;
      nearest = aunit;
    }
  } unit_list_iterate_end;

  // A nearest unit on the leader's own tile gives nowhere to go. On land that case has already
  // returned above.
  if (nearest && (nearest->x != leader->x || nearest->y != leader->y)) {
    UNIT_LOG(LOG_DEBUG, leader, "Barbarian leader: going to (%d,%d)",
             nearest->x, nearest->y);
    ai_unit_goto(leader, nearest->x, nearest->y);
    return;
  }

  UNIT_LOG(LOG_DEBUG, leader, "Barbarian leader needs to flee");
  struct unit *closest_unit = nullptr;
  int closest_x = 0, closest_y = 0;
  int dist_min = 1000000;

  // Every other player counts here, whatever the diplomatic state.
  players_iterate(other) {
    if (other == pplayer) {
      continue;
    }
    unit_list_iterate(other->units, aunit) {
      if (!is_military_unit(aunit) || !is_ground_unit(aunit)
          || map_get_continent(aunit->x, aunit->y) != con) {
        continue;
      }
      // The move rate is taken off so that fast units count as closer: cost 12 with rate 9 gives 3
      // and beats cost 9 with rate 3, which gives 6.
      const int dist =
          warmap_cost_at(aunit->x, aunit->y) - unit_move_rate(aunit);

      if (dist < dist_min) {
        freelog(LOG_DEBUG,
                "Barbarian leader: closest enemy is %s at %d, %d, dist %d",
                unit_name(aunit->type), aunit->x, aunit->y, dist);
        dist_min = dist;
        closest_unit = aunit;
        closest_x = aunit->x;
        closest_y = aunit->y;
      }
    } unit_list_iterate_end;
  } players_iterate_end;

  // This comes before the test for an enemy, so a leader out of fuel on the coast may vanish in
  // one call out of three even when nobody threatens him.
  if (is_at_coast(leader->x, leader->y) && leader->fuel == 0
      && myrand(3) == 0) {
    UNIT_LOG(LOG_DEBUG, leader, "barbarian leader disappearing...");
    wipe_unit(leader);
    return;
  }
  if (!closest_unit) {
    handle_unit_activity_request(leader, ACTIVITY_IDLE);
    UNIT_LOG(LOG_DEBUG, leader, "Barbarian leader: no enemy.");
    return;
  }

  // The costs now start at the enemy, so from here on a high cost means safety. The earlier
  // distances from the leader are lost, and the searches above must be finished.
  really_generate_warmap(map_get_city(closest_x, closest_y), closest_unit,
                         LAND_MOVING);

  /* The safest tile and its safeness carry over from pass to pass. */
  int safest_x = leader->x, safest_y = leader->y;
  // A step needs a cost strictly above the best so far. If the first pass moves him to a tile of
  // cost 9 and the next finds at most 9, the target stays his own tile and the loop ends.
  int safeness = 0;

  do {
    UNIT_LOG(LOG_DEBUG, leader, "Barbarian leader: moves left: %d.",
             leader->moves_left);
    square_iterate(leader->x, leader->y, 1, x, y) {
      const int cost = warmap_cost_at(x, y);

      if (cost > safeness && could_unit_move_to_tile(leader, x, y) == 1) {
        safeness = cost;
        safest_x = x;
        safest_y = y;
        freelog(LOG_DEBUG, "Barbarian leader: safest is %d, %d, safeness %d",
                x, y, safeness);
      }
    } square_iterate_end;

    UNIT_LOG(LOG_DEBUG, leader, "Barbarian leader: fleeing to (%d,%d).",
             safest_x, safest_y);
    if (leader->x == safest_x && leader->y == safest_y) {
      UNIT_LOG(LOG_DEBUG, leader,
               "Barbarian leader: reached the safest position.");
      handle_unit_activity_request(leader, ACTIVITY_IDLE);
      return;
    }
    const int last_x = leader->x, last_y = leader->y;

    if (!ai_unit_goto(leader, safest_x, safest_y)) {
      return; /* died */
    }
    leader = find_unit_by_id(leader_id);
    // A goto that leaves him on the same tile would repeat without end while he has moves, so it
    // stops the flight.
    if (!leader || (leader->x == last_x && leader->y == last_y)) {
      return;
    }
  } while (leader->moves_left > 0);
}
