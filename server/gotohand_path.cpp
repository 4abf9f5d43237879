/*
 * gotohand_path: the goto path search, which marks every cheapest path to
 * the destination in warmap.vector, and the choice of each single step
 * among those directions by how well the unit and its allies would defend
 * on the next tile.
 */
#include <cstdint>
#include <vector>

#include "aishared.h"
#include "city.h"
#include "combat.h"
#include "gotohand.h"
#include "gotohand_internal.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "rand.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h" /* enemies_at */
#include "unittype.h"

namespace {

/* Per tile, bit d: a cheapest way into the tile comes from its neighbour
 * in direction d.  Kept between searches, sized to the map. */
std::vector<unsigned char> came_from;

// Hands out a writable reference, so callers both read and change the set in place. The reference
// stays good until the map's tile count changes, because the store is then rebuilt.
unsigned char &came_from_at(int x, int y)
{
  const size_t tiles = static_cast<size_t>(map_num_tiles());

  // A different tile count drops every stored set. With an unchanged count the sets of earlier
  // searches remain, so a search may trust only the tiles it has written itself.
  if (came_from.size() != tiles) {
    came_from.assign(tiles, 0);
  }
  return came_from[static_cast<size_t>(map_pos_to_index(x, y))];
}

int warmap_index(int x, int y)
{
  return map_pos_to_index(x, y);
}

// Directions run from 0 to 7, so the eight bits just fill one byte: direction 3 gives 8.
constexpr unsigned char dir_bit(int dir)
{
  return static_cast<unsigned char>(1u << dir);
}

bool dir_allowed(enum goto_move_restriction restriction, int dir)
{
  if (restriction != GOTO_MOVE_CARDINAL_ONLY) {
    return true;
  }
  return dir == DIR8_NORTH || dir == DIR8_WEST || dir == DIR8_EAST
         || dir == DIR8_SOUTH;
}

bool is_ocean_at(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

/* The step cost of a land unit from (x, y) in direction dir to (x1, y1),
 * or -1 when the step is not taken.  c is the cost of (x, y). */
int land_goto_step(struct unit *punit, struct player *owner,
                   enum goto_move_restriction restriction, bool igter, int x,
                   int y, enum direction8 dir, int x1, int y1, int dest_x,
                   int dest_y)
{
  const struct tile *ptile = map_get_tile(x, y);
  struct tile *ptile1 = map_get_tile(x1, y1);
  const int move_rate = unit_type(punit)->move_rate;
  const bool from_ocean = ptile->terrain == T_OCEAN;
  const bool at_dest = same_pos(x1, y1, dest_x, dest_y);
  int m;

  if (ptile1->terrain == T_OCEAN) {
    // A land unit enters ocean only where a transporter has room for it, and boarding then costs
    // one full move whatever the terrain costs say.
    if (ground_unit_transporter_capacity(x1, y1, owner) <= 0) {
      return -1;
    }
    m = SINGLE_MOVE;
  } else if (from_ocean) {
    // A step ashore is priced from the terrain being entered, not from the ocean tile's move_cost
    // entry. The cap at move_rate means that terrain worth two moves costs a one-move unit just
    // its single move.
    m = igter ? 1
              : get_tile_type(ptile1->terrain)->movement_cost * SINGLE_MOVE;
    if (!igter && m > move_rate) {
      m = move_rate;
    }
  } else if (igter) {
    m = ptile->move_cost[dir] != 0 ? SINGLE_MOVE : 0;
  } else {
    m = ptile->move_cost[dir] < move_rate ? ptile->move_cost[dir] : move_rate;
  }

  // The branches from here on exclude each other. For a human player an unknown tile gets a flat
  // price that replaces the one worked out above, and neither its occupants nor zones of control
  // are looked at.
  if (!owner->ai.control && !map_is_known(x1, y1, owner)) {
    /* Known land is preferred. */
    m = restriction == GOTO_MOVE_STRAIGHTEST ? SINGLE_MOVE : 5 * SINGLE_MOVE;
  } else if (is_non_allied_unit_tile(ptile1, owner)) {
    if (from_ocean && !unit_flag(punit, F_MARINES)) {
      return -1;
    }
    m = SINGLE_MOVE;
    // Tiles held by others are normally entered only as the goal. The exception is for computer
    // players, whose paths may run through an enemy stack when the unit is military, or through
    // any such stack when it is a diplomat.
    if (!at_dest) {
      const bool fights =
          is_enemy_unit_tile(ptile1, owner) && is_military_unit(punit);

      if (!owner->ai.control || !(fights || is_diplomat_unit(punit))) {
        return -1;
      }
    }
  } else if (is_non_allied_city_tile(ptile1, owner)) {
    if (from_ocean && !unit_flag(punit, F_MARINES)) {
      return -1;
    }
    // A military unit facing a city it may attack skips this block and keeps the terrain price,
    // even when the city is not the destination. For the others the city must be the goal, unless
    // the unit is a diplomat.
    if (is_non_attack_city_tile(ptile1, owner) || !is_military_unit(punit)) {
      m = SINGLE_MOVE;
      if (!is_diplomat_unit(punit) && !at_dest) {
        return -1;
      }
    }
  } else if (!goto_zoc_ok(punit, x, y, x1, y1, came_from_at(x, y))) {
    return -1;
  }
  return m;
}

/* The step cost of a ship, or -1; passenger is the cargo that would land
 * on an occupied destination (none otherwise). */
int sea_goto_step(struct unit *punit, struct player *owner,
                  enum goto_move_restriction restriction,
                  struct unit *passenger, int x, int y, enum direction8 dir,
                  int x1, int y1, int dest_x, int dest_y)
{
  struct tile *ptile1 = map_get_tile(x1, y1);
  const bool at_dest = same_pos(x1, y1, dest_x, dest_y);
  int m;

  // Steps that are not sea steps are refused except into the destination, so a ship can end its
  // path at a port or a coast but never pass over land.
  if (map_get_tile(x, y)->move_cost[dir] != MOVE_COST_SEA && !at_dest) {
    return -1;
  }
  m = (unit_flag(punit, F_TRIREME) && trireme_loss_pct(owner, x1, y1) > 0)
          ? 7
          : SINGLE_MOVE;
  // The last step is made dear when the tile it starts from is not in the passenger's own zone of
  // control. A path whose final tile is controlled therefore wins even if it is up to a few dozen
  // points longer.
  if (at_dest && passenger && m < 60
      && !is_my_zoc(unit_owner(passenger), x, y)) {
    m = 60;
  }
  if (!owner->ai.control && !map_is_known(x1, y1, owner)) {
    m = restriction == GOTO_MOVE_STRAIGHTEST ? SINGLE_MOVE : 5 * SINGLE_MOVE;
  }
  if (!at_dest
      && (is_non_allied_unit_tile(ptile1, owner)
          || is_non_allied_city_tile(ptile1, owner))) {
    return -1;
  }
  return m;
}

/* The cargo of a ship that matters for the last step: one that would land
 * on a destination held by others, against their zone of control. */
struct unit *landing_cargo(struct unit *punit, struct player *owner,
                           int dest_x, int dest_y)
{
  struct unit *passenger = other_passengers(punit);
  struct tile *pdest = map_get_tile(dest_x, dest_y);

  // The cargo is dropped as soon as one condition makes the landing unproblematic. What remains is
  // a passenger without the marines flag, facing land with foreign units on it, no allied city and
  // no control of its own there.
  if (passenger
      && (pdest->terrain == T_OCEAN || !is_non_allied_unit_tile(pdest, owner)
          || is_allied_city_tile(pdest, owner)
          || unit_flag(passenger, F_MARINES)
          || is_my_zoc(unit_owner(passenger), dest_x, dest_y))) {
    passenger = nullptr;
  }
  return passenger;
}

/* Marks in warmap.vector the directions of every cheapest path, walking
 * back from the destination along the recorded direction sets. */
void mark_paths(const unsigned char *costs, int dest_x, int dest_y,
                enum goto_move_restriction restriction)
{
  // The array was sized by init_warmap, which the caller has already run. Clearing it first keeps
  // the directions of an earlier goto from mixing with the new ones.
  std::fill(warmap.vector, warmap.vector + map_num_tiles(), 0);
  init_queue();
  add_to_mapqueue(0, dest_x, dest_y);

  int x, y;

  while (get_from_mapqueue(&x, &y)) {
    unsigned char &set = came_from_at(x, y);

    // A bit in the set points back to the tile the path came from, so the reverse is stored there
    // as the way forward: a west bit here marks east on the western neighbour. The order is by
    // falling cost: a tile costing 6 goes to bucket 248 and the origin to 254, the last one.
    adjc_dir_iterate(x, y, x1, y1, dir) {
      if (!dir_allowed(restriction, dir) || !(set & dir_bit(dir))) {
        continue;
      }
      /* Tiles nearer the origin come later. */
      add_to_mapqueue(MAXCOST - 1 - costs[warmap_index(x1, y1)], x1, y1);
      warmap.vector[warmap_index(x1, y1)] |= dir_bit(DIR_REVERSE(dir));
      // A tile can be queued several times, once for each path leaving it. Removing the bit makes
      // later visits find nothing left to do, but it also uses up the recorded sets.
      set &= static_cast<unsigned char>(~dir_bit(dir));
      freelog(LOG_DEBUG, "PATH-SEGMENT: %s from (%d, %d) to (%d, %d)",
              dir_get_name(static_cast<enum direction8>(DIR_REVERSE(dir))), x1,
              y1, x, y);
    } adjc_dir_iterate_end;
  }
}

} // namespace

// Only the signs of the distance count, not its proportions: dx 3 and dy 7 give southeast, and the
// diagonal is kept until one of the two reaches 0. Equal positions give north.
enum direction8 straightest_direction(int src_x, int src_y, int dest_x,
                                      int dest_y)
{
  int dx, dy;

  map_distance_vector(&dx, &dy, src_x, src_y, dest_x, dest_y);
  if (dx == 0) {
    return dy <= 0 ? DIR8_NORTH : DIR8_SOUTH;
  }
  if (dy == 0) {
    return dx <= 0 ? DIR8_WEST : DIR8_EAST;
  }
  if (dx > 0) {
    return dy <= 0 ? DIR8_NORTHEAST : DIR8_SOUTHEAST;
  }
  return dy > 0 ? DIR8_SOUTHWEST : DIR8_NORTHWEST;
}

bool goto_zoc_ok(struct unit *punit, int x, int y, int x1, int y1,
                 unsigned char came_from_set)
{
  struct player *owner = unit_owner(punit);

  if (can_step_taken_wrt_to_zoc(punit->type, owner, x, y, x1, y1)) {
    return true;
  }
  // Here the unit really stands on the tile, so no other approach can be supposed. A step the zone
  // rules forbid is then accepted only towards a tile with non-allied units, which makes it an
  // attack.
  if (same_pos(x, y, punit->x, punit->y)) {
    return is_non_allied_unit_tile(map_get_tile(x1, y1), owner) != nullptr;
  }
  /* The unit could have come around the zone of control unless an enemy
   * stands beside (x, y) on a side it did not come from. */
  adjc_dir_iterate(x, y, x2, y2, dir) {
    // Enemies on ocean tiles do not count, nor do those on a side from which a cheapest path
    // enters.
    if (!(came_from_set & dir_bit(dir)) && !is_ocean_at(x2, y2)
        && is_enemy_unit_tile(map_get_tile(x2, y2), owner)) {
      return false;
    }
  } adjc_dir_iterate_end;
  return true;
}

// A cheapest-first search from the unit outwards. Each tile reached records its cost and all
// equally cheap ways in, and mark_paths then turns these into forward directions for
// find_a_direction. A unit already at its destination gets true without any search, so
// warmap.vector keeps its old contents.
bool find_the_shortest_path(struct unit *punit, int dest_x, int dest_y,
                            enum goto_move_restriction restriction)
{
  if (same_pos(punit->x, punit->y, dest_x, dest_y)) {
    return true;
  }

  struct player *owner = unit_owner(punit);
  const enum unit_move_type move_type = unit_type(punit)->move_type;
  int maxcost = MAXCOST;
  const bool igter = unit_flag(punit, F_IGTER);

  // No path enters the origin, yet bits of an earlier search may be left there. Without this
  // mark_paths would walk on past the origin.
  came_from_at(punit->x, punit->y) = 0;
  // This empties the bucket queue and may allocate the cost arrays, so the origin can be queued
  // and the cost pointer fetched only afterwards.
  init_warmap(punit->x, punit->y, move_type);
  add_to_mapqueue(0, punit->x, punit->y);

  unsigned char *costs = warmap_costs_for(move_type);
  struct unit *passenger = nullptr;

  if (move_type == SEA_MOVING) {
    passenger = landing_cargo(punit, owner, dest_x, dest_y);
  }

  int x, y;

  while (get_from_mapqueue(&x, &y)) {
    // The cost is read from the array rather than taken from the bucket, since a tile queued twice
    // may have become cheaper in the meantime.
    const int cost = costs[warmap_index(x, y)];
    // Northwest is a mere filler: the value is looked at only under GOTO_MOVE_STRAIGHTEST.
    const enum direction8 straight =
        restriction == GOTO_MOVE_STRAIGHTEST
            ? straightest_direction(x, y, dest_x, dest_y)
            : DIR8_NORTHWEST;

    adjc_dir_iterate(x, y, x1, y1, dir) {
      if (!dir_allowed(restriction, dir)) {
        continue;
      }

      const int index1 = warmap_index(x1, y1);
      const bool at_dest = same_pos(x1, y1, dest_x, dest_y);
      int m;
      int extra = 0;

      // Equal cost is refused too. With free steps two tiles could otherwise each record the other
      // as its predecessor, and the recorded paths would run in circles.
      if (cost >= costs[index1]) {
        continue;
      }
      switch (move_type) {
      case LAND_MOVING:
        m = land_goto_step(punit, owner, restriction, igter, x, y, dir, x1, y1,
                           dest_x, dest_y);
        // The sign test must come first: -1 / 3 is 0 in integers, which would turn a refused step
        // into a free one. A straight step of 3 counts as 1.
        if (m >= 0 && restriction == GOTO_MOVE_STRAIGHTEST
            && dir == straight) {
          m /= 3;
        }
        break;
      case SEA_MOVING:
        m = sea_goto_step(punit, owner, restriction, passenger, x, y, dir, x1,
                          y1, dest_x, dest_y);
        if (m < 0) {
          break;
        }
        if (restriction == GOTO_MOVE_STRAIGHTEST && dir == straight) {
          m /= 3;
        }
        // Only steps begun with this turn's moves are weighed. With 12 moves left and k = 2, a
        // step bringing the cost to 10 or more next to enemies gets a whole turn's moves added,
        // while one ending at 9 does not.
        if (owner->ai.control && cost < punit->moves_left
            && cost + m < maxcost) {
          const int k = get_transporter_capacity(punit)
                                > unit_type(punit)->attack_strength
                            ? 3
                            : 2;

          if (cost + m >= punit->moves_left - k && enemies_at(punit, x1, y1)) {
            /* Dissuade the unit from ending its turn there. */
            extra = unit_move_rate(punit);
            freelog(LOG_DEBUG, "%s's %s at (%d, %d) dissuaded from (%d, %d)",
                    owner->name, unit_type(punit)->name, punit->x, punit->y,
                    x1, y1);
          }
        }
        break;
      case HELI_MOVING:
      case AIR_MOVING:
        // The destination is exempt from the airspace check, so an aircraft can be sent to a
        // target that would be refused as a waypoint.
        if (!at_dest && !airspace_looks_safe(x1, y1, owner)) {
          m = -1;
        } else {
          m = (restriction == GOTO_MOVE_STRAIGHTEST && dir == straight)
                  ? 1
                  : SINGLE_MOVE;
        }
        break;
      default:
        die("Bad move_type in find_the_shortest_path().");
      }
      if (m < 0) {
        continue;
      }

      const int total = cost + m + extra;

      // As maxcost never exceeds MAXCOST, each total stored fits the unsigned char of the cost
      // array.
      if (total < maxcost) {
        // A cheaper way replaces the whole set of ways in, while an equal one only adds its bit.
        // The direction is reversed because the set belongs to the tile entered: a step east is
        // stored as west.
        if (total < costs[index1]) {
          costs[index1] = static_cast<unsigned char>(total);
          add_to_mapqueue(total, x1, y1);
          came_from_at(x1, y1) = dir_bit(DIR_REVERSE(dir));
          freelog(LOG_DEBUG,
                  "Candidate: %s from (%d, %d) to (%d, %d), cost %d",
                  dir_get_name(dir), x, y, x1, y1, total);
        } else if (total == costs[index1]) {
          came_from_at(x1, y1) |= dir_bit(DIR_REVERSE(dir));
          freelog(LOG_DEBUG,
                  "Co-Candidate: %s from (%d, %d) to (%d, %d), cost %d",
                  dir_get_name(dir), x, y, x1, y1, total);
        }
        // Reaching the goal at cost 9 sets maxcost to 10, so other paths of cost 9 are still
        // recorded but dearer ones are cut off. A cheaper arrival lowers the limit again.
        if (at_dest) {
          /* Only paths as cheap as this one are recorded from now on. */
          maxcost = total + 1;
          freelog(LOG_DEBUG, "Found path, cost = %d", total);
        }
      }
    } adjc_dir_iterate_end;
  }

  freelog(LOG_DEBUG, "GOTO: (%d, %d) -> (%d, %d), cost = %d", punit->x,
          punit->y, dest_x, dest_y, maxcost - 1);
  // On failure nothing is marked, and warmap.vector still holds the directions of an earlier
  // search.
  if (maxcost == MAXCOST) {
    return false;
  }
  mark_paths(costs, dest_x, dest_y, restriction);
  return true;
}

// Relies on find_the_shortest_path having marked warmap.vector for this goto. Every marked
// direction is rated by the defence expected on the next tile less the danger around it, and the
// best is returned, or -1 when none will do.
int find_a_direction(struct unit *punit,
                     enum goto_move_restriction restriction, int dest_x,
                     int dest_y)
{
  struct player *owner = unit_owner(punit);
  const bool afraid = unit_flag(punit, F_TRIREME)
                      && !player_owns_active_wonder(owner, B_LIGHTHOUSE);
  struct unit *passenger =
      is_ocean_at(punit->x, punit->y) ? other_passengers(punit) : nullptr;
  const unsigned char vector = warmap.vector[warmap_index(punit->x, punit->y)];
  const struct tile *punit_tile = map_get_tile(punit->x, punit->y);
  enum direction8 dir_to_dest;

  // When the destination is the next tile and the paths lead straight to it, no rating is needed.
  // A trireme without the lighthouse wonder goes through the rating even then, so that the coast
  // is considered.
  if (!afraid
      && base_get_direction_for_step(punit->x, punit->y, dest_x, dest_y,
                                     &dir_to_dest)
      && (vector & dir_bit(dir_to_dest))
      && dir_allowed(restriction, dir_to_dest)) {
    return dir_to_dest;
  }

  int fitness[8];
  int best_fitness = -1;

  // -1 stands for a direction that is not a candidate, which the final draw relies on.
  for (int &f : fitness) {
    f = -1;
  }

  adjc_dir_iterate(punit->x, punit->y, x, y, dir) {
    if (!(vector & dir_bit(dir)) || !dir_allowed(restriction, dir)) {
      continue;
    }

    int base_move_cost =
        is_ground_unit(punit) ? punit_tile->move_cost[dir] : SINGLE_MOVE;

    if (unit_flag(punit, F_IGTER) && base_move_cost > 0) {
      base_move_cost = 1;
    }
    freelog(LOG_DEBUG, "%d@(%d,%d) evaluating (%d,%d)[%d/%d]", punit->id,
            punit->x, punit->y, x, y, base_move_cost, punit->moves_left);

    struct tile *ptile = map_get_tile(x, y);
    struct city *pcity = ptile->city;
    // The multiplier counts in halves: 2 leaves the strength as it is, walls double it, and each
    // of the three buildings adds a half. Walls with one such building give 5, that is two and a
    // half times.
    int defence_multiplier = 2;

    if (pcity) {
      if (city_got_citywalls(pcity)) {
        defence_multiplier = 4;
      }
      for (int building : {B_SDI, B_SAM, B_COASTAL}) {
        if (city_got_building(pcity, building)) {
          defence_multiplier++;
        }
      }
    }

    /* Our defence there, and the best of the allies already there. */
    int num_of_allied_units = 0;
    struct unit *best_ally = nullptr;
    int best_ally_rating = 0;

    unit_list_iterate(&ptile->units, aunit) {
      if (pplayers_allied(unit_owner(aunit), owner)) {
        const int rating =
            get_virtual_defense_power(U_LAST, aunit->type, x, y, false, false)
            * defence_multiplier / 2 * aunit->hp;

        num_of_allied_units++;
        if (!best_ally || rating > best_ally_rating) {
          best_ally = aunit;
          best_ally_rating = rating;
        }
      }
    } unit_list_iterate_end;
    qv_assert((best_ally != nullptr) == (num_of_allied_units > 0));

    const int own_defence =
        get_virtual_defense_power(U_LAST, punit->type, x, y, false, false)
        * defence_multiplier / 2;
    int defence = own_defence;

    // This defence leaves hit points out, unlike the ratings, because it serves as the strength
    // per fight in the danger sum below.
    if (best_ally) {
      const int ally_defence = get_virtual_defense_power(
                                   U_LAST, best_ally->type, x, y, false, false)
                               * defence_multiplier / 2;

      if (ally_defence > defence) {
        defence = ally_defence;
      }
    }

    const int64_t u = static_cast<int64_t>(own_defence) * punit->hp;
    const int64_t a = best_ally ? best_ally_rating : 0;
    const int64_t n = num_of_allied_units;
    int64_t f;

    // In a city or fortress just the better defender counts. Elsewhere a weaker newcomer gets the
    // ally's rating scaled by the stack: a = 100 gives 50 beside one unit and 75 beside three. A
    // stronger one gets the smaller of two values: u = 200, a = 100, n = 1 gives 400 and 200, so
    // 200. An ally rated 0 is taken as 1 to avoid dividing by zero.
    if (n == 0) {
      f = u;
    } else if (pcity || tile_has_special(ptile, S_FORTRESS)) {
      f = u > a ? u : a;
    } else if (u <= a) {
      f = a * n / (n + 1);
    } else {
      /* u^2 overflows 32 bits for strong veteran defenders. */
      const int64_t alone = u * (n + 1);
      const int64_t together = u * u * n / ((n + 1) * (a > 1 ? a : 1));

      f = alone < together ? alone : together;
    }
    if (tile_has_special(ptile, S_ROAD)
        || tile_has_special(ptile, S_RAILROAD)) {
      f += 10;
    }

    /* Danger from the tiles around. */
    adjc_iterate(x, y, x2, y2) {
      // Unknown surroundings cost 6 percent per tile when the moves left do not cover the step,
      // each time of what remains: 100 becomes 94, then 89. Otherwise each adds a point, which
      // favours exploring.
      if (!map_is_known(x2, y2, owner)) {
        if (punit->moves_left < base_move_cost) {
          f -= f * 6 / 100;
        } else {
          f += 1;
        }
      } else if (punit->moves_left < base_move_cost + SINGLE_MOVE) {
        unit_list_iterate(&map_get_tile(x2, y2)->units, eunit) {
          const int64_t attack = get_attack_power(eunit);

          if (!pplayers_at_war(unit_owner(eunit), owner) || attack == 0) {
            continue;
          }
          if (!passenger || is_ground_unit(eunit)) {
            const int64_t d = defence;

            // The loss grows with the attacker's share of the squared strengths. With 10 hit
            // points, attack 4 and defence 2 it is 10 * 16 / 20 = 8, times 2, so 16. The divisor
            // cannot be 0, as attackers of strength 0 were skipped above.
            f -= (eunit->hp * attack * attack / (d * d + attack * attack)) * d;
          } else {
            /* A loaded ship does not go where ships and aircraft strike. */
            f = -1;
          }
        } unit_list_iterate_end;
      }
    } adjc_iterate_end;

    if (afraid && !is_coast_seen(x, y, owner)) {
      f = punit->moves_left < 2 * SINGLE_MOVE ? -1 : 1;
    }

    // Poor ratings are lifted to 1, so a marked direction stays eligible however dangerous it is.
    // Only a computer player's unit with ai.passenger set and at most 5 moves left keeps 0 or -1,
    // and -1 rules the direction out.
    if (f < 1) {
      if (owner->ai.control && punit->ai.passenger != 0
          && punit->moves_left <= 5) {
        if (f < 0) {
          f = -1;
        }
      } else {
        f = 1;
      }
    }
    fitness[dir] = static_cast<int>(f);
    if (fitness[dir] > best_fitness) {
      best_fitness = fitness[dir];
      freelog(LOG_DEBUG, "New best = %d: dir=%d (%d, %d) -> (%d, %d)",
              best_fitness, dir, punit->x, punit->y, x, y);
    }
  } adjc_dir_iterate_end;

  // Also reached when the unit stands on a tile without marked directions. The search for a coast
  // then looks at all neighbours, regardless of the marked paths and of the restriction.
  if (best_fitness == -1) {
    if (afraid && !is_coastline(punit->x, punit->y)) {
      freelog(LOG_DEBUG,
              "%s's trireme in trouble at (%d,%d), looking for coast",
              owner->name, punit->x, punit->y);
      adjc_dir_iterate(punit->x, punit->y, x, y, dir) {
        if (is_coast_seen(x, y, owner)) {
          fitness[dir] = 1;
          best_fitness = 1;
          freelog(LOG_DEBUG, "found coast");
        }
      } adjc_dir_iterate_end;
    }
    if (best_fitness == -1) {
      freelog(LOG_DEBUG, "find_a_direction: no good direction found");
      return -1;
    }
  }

  /* Ties are broken at random, so that units do not all take one road. */
  int dir;

  // The draw ends because at least one entry equals best_fitness. As that is not -1 here,
  // directions that were never rated cannot be drawn.
  do {
    dir = static_cast<int>(myrand(8));
  } while (fitness[dir] != best_fitness);
  freelog(LOG_DEBUG, "find_a_direction: returning dir=%d with fitness=%d", dir,
          best_fitness);
  return dir;
}
