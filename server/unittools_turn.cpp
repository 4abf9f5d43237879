/*
 * unittools_turn: the units' turn.  Hit points, fuel, the upgrade wonder
 * and gold upkeep; then the activities that advance at the end of the
 * turn: terrain work, pillage, fortifying, exploring, goto and patrol,
 * with the relocation of units when land and ocean change places.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "gamelog.h"
#include "gotohand.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "rand.h"
#include "srv_ai.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittools_internal.h"
#include "unittype.h"

/* ---- hit points ------------------------------------------------------ */

int hp_gain_coord(struct unit *punit)
{
  // The gain is built in steps: a fortress share, replaced by a city share if there is a city,
  // then single points. With 20 full hit points, a ground unit in an open fortress gets 20 / 4 + 1
  // = 6 and one in a city without a matching building gets 20 / 3 = 6. Fortified, either gets 7.
  const int full = unit_type(punit)->hp;
  int hp = 0;

  if (map_has_special(punit->x, punit->y, S_FORTRESS)) {
    hp = full / 4;
  }

  struct city *pcity = map_get_city(punit->x, punit->y);

  if (pcity) {
    // A building heals to full only its own kind of unit: barracks serve ground units, or every
    // unit when the variant is 1, the airport serves aircraft and helicopters, the port serves
    // ships. The assignments below drop any fortress share, so the two never add up.
    if ((city_got_barracks(pcity)
         && (is_ground_unit(punit) || improvement_variant(B_BARRACKS) == 1))
        || (city_got_building(pcity, B_AIRPORT)
            && (is_air_unit(punit) || is_heli_unit(punit)))
        || (city_got_building(pcity, B_PORT) && is_sailing_unit(punit))) {
      hp = full;
    } else {
      hp = full / 3;
    }
  } else if (!is_heli_unit(punit)) {
    // Helicopters miss this point, so in the open, with no fortress, they regain nothing by
    // resting.
    hp++;
  }

  // This can lift the result to one above the full value. unit_restore_hitpoints cuts off the
  // excess.
  if (punit->activity == ACTIVITY_FORTIFIED) {
    hp++;
  }
  return hp;
}

// Adds the turn's gains and losses first and clamps only at the end, so a bonus can offset a
// helicopter's loss. Call it once per turn, since it clears the flag that tells whether the unit
// rested.
void unit_restore_hitpoints(struct player *pplayer, struct unit *punit)
{
  const int full = unit_type(punit)->hp;
  // Taken before any change, so that a sentry wakes only in the turn in which it becomes whole. A
  // sentry that was already at full strength keeps its post.
  const bool was_lower = punit->hp < full;

  if (!punit->moved) {
    punit->hp += hp_gain_coord(punit);
  }
  if (player_owns_active_wonder(pplayer, B_UNITED)) {
    punit->hp += 2;
  }
  // A helicopter outside a city and off an airbase wears down by a tenth. With 30 full hit points
  // it loses 3, or 1 in total if the wonder above gave it 2.
  if (is_heli_unit(punit) && !map_get_city(punit->x, punit->y)
      && !map_has_special(punit->x, punit->y, S_AIRBASE)) {
    punit->hp -= full / 10;
  }

  if (punit->hp >= full) {
    punit->hp = full;
    if (was_lower && punit->activity == ACTIVITY_SENTRY) {
      set_unit_activity(punit, ACTIVITY_IDLE);
    }
  }
  // The unit is not removed here, so the pointer stays usable for the caller. player_restore_units
  // looks for this zero and wipes the unit.
  if (punit->hp < 0) {
    punit->hp = 0;
  }

  // Cleared only now, because the healing test above still needed the value from the turn that
  // ended.
  punit->moved = false;
  punit->paradropped = false;
}

// Also clears done_moving, which goto_route_execute sets on a unit that waits at a waypoint, so
// the unit can go on in the new turn.
void unit_restore_movepoints(struct player *pplayer, struct unit *punit)
{
  (void)pplayer;
  punit->moves_left = unit_move_rate(punit);
  punit->done_moving = false;
}

/* ---- the upgrade wonder ---------------------------------------------- */

bool upgrade_would_strand(struct unit *punit, int upgrade_type)
{
  const int x = punit->x, y = punit->y;

  // Passengers can be stranded only at sea. Units that do not sail, ships on a tile that is not
  // ocean and both kinds of carrier are let through without counting.
  if (!is_sailing_unit(punit) || !is_ocean_tile(x, y)
      || unit_flag(punit, F_CARRIER) || unit_flag(punit, F_MISSILE_CARRIER)) {
    return false;
  }

  const int old_cap = get_transporter_capacity(punit);
  const int new_cap = get_unit_type(upgrade_type)->transport_capacity;

  if (new_cap >= old_cap) {
    return false;
  }

  struct player *pplayer = unit_owner(punit);
  int tile_cap = 0, tile_ncargo = 0;

  // Room and passengers are counted over all allied owners on the tile, because an ally's ship can
  // carry the troops as well. The loop also meets punit itself.
  unit_list_iterate(map_get_tile(x, y)->units, pother) {
    if (!pplayers_allied(unit_owner(pother), pplayer)) {
      continue;
    }
    if (is_sailing_unit(pother) && is_ground_units_transport(pother)) {
      tile_cap += get_transporter_capacity(pother);
    } else if (is_ground_unit(pother)) {
      tile_ncargo++;
    }
  } unit_list_iterate_end;

  // For a ground transport, tile_cap already includes its old capacity, so that is taken out and
  // the new one put in. Example: a ship going from 4 to 2 beside another with 3 gives 2 + 7 - 4 =
  // 5 places, which strands someone if 6 ground units are there but not if there are 5.
  if (new_cap + tile_cap - old_cap < tile_ncargo) {
    freelog(LOG_VERBOSE,
            "Can't upgrade %s at (%d,%d) because would strand passenger(s)",
            unit_name(punit->type), x, y);
    return true;
  }
  return false;
}

/* The wonder's free upgrade of one unit. */
static void feskar_upgrade(struct player *pplayer, struct unit *punit)
{
  // The caller must have checked that an upgrade exists: the result is used at once as a unit
  // type, and -1 is not one. The message goes out first and names both types.
  const int from = punit->type;
  const int to = can_upgrade_unittype(pplayer, from);

  notify_player(pplayer, "Game: %s has upgraded %s to %s%s.",
                get_improvement_name(B_FESKAR), unit_name(from), unit_name(to),
                get_location_str_in(pplayer, punit->x, punit->y));
  // The free upgrade costs the unit its veteran status.
  punit->veteran = false;
  upgrade_unit(punit, to);
}

// Gathers the units that qualify before upgrading any, so a random pick is drawn among eligible
// units only and the player's list is not walked during the changes. Variant 0 upgrades one unit,
// any other value all of them.
void handle_feskar(struct player *pplayer)
{
  std::vector<struct unit *> candidates;

  unit_list_iterate(pplayer->units, punit) {
    const int to = can_upgrade_unittype(pplayer, punit->type);

    if (to != -1 && !upgrade_would_strand(punit, to)) {
      candidates.push_back(punit);
    }
  } unit_list_iterate_end;

  // An empty list has to stop here, since the draw below could not give a valid index for it.
  if (candidates.empty()) {
    return;
  }
  if (improvement_variant(B_FESKAR) == 0) {
    const RANDOM_TYPE pick =
        myrand(static_cast<RANDOM_TYPE>(candidates.size()));

    feskar_upgrade(pplayer, candidates[pick]);
  } else {
    for (struct unit *punit : candidates) {
      feskar_upgrade(pplayer, punit);
    }
  }
}

/* ---- fuel ------------------------------------------------------------ */

bool is_airunit_refuel_point(int x, int y, struct player *pplayer, int type,
                             bool unit_is_on_tile)
{
  // A tile qualifies through an allied city, a remembered airbase or free room on a carrier,
  // tested in that order. The unit type is passed instead of a unit, so tiles the aircraft has not
  // reached can be judged as well.
  struct tile *ptile = map_get_tile(x, y);
  struct city *pcity = map_get_city(x, y);

  if (pcity && pplayers_allied(city_owner(pcity), pplayer)
      && !is_non_allied_unit_tile(ptile, pplayer)) {
    return true;
  }
  /* An airbase as the player remembers the tile. */
  if (map_is_known(x, y, pplayer)
      && contains_special(map_get_player_tile(x, y, pplayer)->special,
                          S_AIRBASE)
      && !is_non_allied_unit_tile(ptile, pplayer)) {
    return true;
  }

  int room = unit_type_flag(type, F_MISSILE)
                 ? missile_carrier_capacity(x, y, pplayer, false)
                 : airunit_carrier_capacity(x, y, pplayer, false);

  // A unit that is already here fills one of the places itself. On a full carrier the room is 0
  // without this step, and its own passenger would be told that it cannot refuel there.
  if (unit_is_on_tile) {
    room++;
  }
  return room > 0;
}

// Ranks two units by one criterion after another, each used only on a tie in those before: least
// fuel left, higher build cost, veteran status, more hit points.
struct unit *choose_more_important_refuel_target(struct unit *punit1,
                                                 struct unit *punit2)
{
  // Lets a search start with no unit: the first candidate wins by default. Only punit1 may be
  // null.
  if (!punit1) {
    return punit2;
  }
  if (punit1->fuel != punit2->fuel) {
    return punit1->fuel < punit2->fuel ? punit1 : punit2;
  }
  const int cost1 = unit_type(punit1)->build_cost;
  const int cost2 = unit_type(punit2)->build_cost;

  if (cost1 != cost2) {
    return cost1 > cost2 ? punit1 : punit2;
  }
  if (punit1->veteran != punit2->veteran) {
    return punit1->veteran ? punit1 : punit2;
  }
  if (punit1->hp != punit2->hp) {
    return punit1->hp > punit2->hp ? punit1 : punit2;
  }
  // On a full tie the earlier unit stays, so the order of the tile's list decides.
  return punit1;
}

// Considers only the player's own aircraft, not those of allies, and only those below their full
// fuel. With missile set, other aircraft are passed over; without it, missiles compete too.
// Returns null when nobody needs fuel.
struct unit *find_best_air_unit_to_refuel(struct player *pplayer, int x, int y,
                                          bool missile)
{
  struct unit *best = nullptr;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (unit_owner(punit) == pplayer && is_air_unit(punit)
        && punit->fuel < unit_type(punit)->fuel
        && (!missile || unit_flag(punit, F_MISSILE))) {
      best = choose_more_important_refuel_target(best, punit);
    }
  } unit_list_iterate_end;
  return best;
}

// Each carrier may fill as many aircraft on its own tile as it has transport capacity. A filled
// unit no longer passes the test in find_best_air_unit_to_refuel, so the next pass finds another.
// With capacity 2 and aircraft at fuel 0, 0 and 1, the two at 0 are filled.
void refuel_air_units_from_carriers(struct player *pplayer)
{
  std::vector<struct unit *> carriers, missile_carriers;

  unit_list_iterate(pplayer->units, punit) {
    if (unit_flag(punit, F_CARRIER)) {
      carriers.push_back(punit);
    } else if (unit_flag(punit, F_MISSILE_CARRIER)) {
      missile_carriers.push_back(punit);
    }
  } unit_list_iterate_end;

  /* Missile carriers first, then the carriers. */
  for (bool missiles : {true, false}) {
    // Missiles filled in the first round no longer compete for the places of an ordinary carrier
    // on the same tile.
    for (struct unit *pcarrier : missiles ? missile_carriers : carriers) {
      for (int i = 0; i < unit_type(pcarrier)->transport_capacity; i++) {
        struct unit *punit = find_best_air_unit_to_refuel(
            pplayer, pcarrier->x, pcarrier->y, missiles);

        if (!punit) {
          break;
        }
        punit->fuel = unit_type(punit)->fuel;
      }
    }
  }
}

/* An air unit with its last turn of fuel flies to the first refuel point
 * it can reach: rings of growing distance, and within a ring row by row
 * from the north-west corner.  FALSE when it died on the way. */
static bool return_to_refuel(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int id = punit->id;
  const int x = punit->x, y = punit->y;
  // Whole moves only: the division drops a leftover fraction. With less than one full move the
  // loop below does not run and the unit stays put.
  const int max_dist = punit->moves_left / SINGLE_MOVE;

  for (int dist = 1; dist <= max_dist; dist++) {
    square_dxy_iterate(x, y, dist, x1, y1, dx, dy) {
      // The square also holds the inner rings, already searched, so only tiles whose larger offset
      // equals dist count. For dist 2, offsets (1, 2) pass and (1, 1) are skipped.
      if (std::max(std::abs(dx), std::abs(dy)) != dist
          || !is_airunit_refuel_point(x1, y1, pplayer, punit->type, false)
          || air_can_move_between(max_dist, x, y, x1, y1, pplayer) < 0) {
        continue;
      }
      // The destination has to be set before the goto starts, since do_unit_goto is not given it
      // as an argument.
      punit->goto_dest.x = x1;
      punit->goto_dest.y = y1;
      set_unit_activity(punit, ACTIVITY_GOTO);
      do_unit_goto(punit, GOTO_MOVE_ANY, false);
      // The flight can destroy the unit, so the old pointer must not be used after it. The id
      // saved at the top tells whether the unit is still there.
      punit = player_find_unit_by_id(pplayer, id);
      if (!punit) {
        return false;
      }
      notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                       "Game: Your %s has returned to refuel.",
                       unit_name(punit->type));
      return true;
    } square_dxy_iterate_end;
  }
  // Nothing in reach. The unit is alive where it was, and the caller goes on to charge it fuel as
  // usual.
  return true;
}

// Runs the start of a player's unit turn in a fixed order: wonder upgrades, then for each unit
// healing, sea losses and fuel use, then refuelling from carriers, and last the removal of
// aircraft without fuel.
void player_restore_units(struct player *pplayer)
{
  if (player_owns_active_wonder(pplayer, B_FESKAR)) {
    handle_feskar(pplayer);
  }

  // Works on a list of ids, because units are wiped inside the loop and a lost unit may not be the
  // current one. Each id is looked up again before use.
  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (!punit) {
      continue;
    }

    unit_restore_hitpoints(pplayer, punit);

    if (punit->hp <= 0) {
      notify_player_ex(pplayer, punit->x, punit->y, E_UNIT_LOST,
                       "Game: Your %s has run out of hit points.",
                       unit_name(punit->type));
      gamelog(23, "%s lose a %s (out of hp)",
              get_nation_name_plural(pplayer->nation), unit_name(punit->type));
      wipe_unit(punit);
      continue;
    }

    if (unit_flag(punit, F_TRIREME)) {
      const int loss = trireme_loss_pct(pplayer, punit->x, punit->y);

      // With a loss of 25, draws from 0 to 24 sink the ship. A loss of 0 never does.
      if (static_cast<int>(myrand(100)) < loss) {
        notify_player_ex(pplayer, punit->x, punit->y, E_UNIT_LOST,
                         "Game: Your %s has been lost on the high seas.",
                         unit_name(punit->type));
        gamelog(24, "%s Trireme lost at sea",
                get_nation_name_plural(pplayer->nation));
        wipe_unit(punit);
        continue;
      }
    }

    // The fuel has not been reduced yet for this turn, so 1 means it would reach 0 below. The
    // flight is tried only when the aircraft is not already at a refuel point, and the loop skips
    // on only if it died.
    if (is_air_unit(punit) && punit->fuel == 1
        && !is_airunit_refuel_point(punit->x, punit->y, pplayer, punit->type,
                                    true)
        && !return_to_refuel(punit)) {
      continue;
    }

    punit = player_find_unit_by_id(pplayer, id);
    if (punit && is_air_unit(punit)) {
      // Used up first, then refilled in a city or on an airbase, so an aircraft that just flew
      // home ends at full. One standing on a carrier keeps the reduced value for now.
      punit->fuel--;
      if (map_get_city(punit->x, punit->y)
          || map_has_special(punit->x, punit->y, S_AIRBASE)) {
        punit->fuel = unit_type(punit)->fuel;
      }
    }
  }

  // Has to stand between the loop that uses fuel and the one that removes units: an aircraft that
  // dropped to 0 on a carrier is filled here and survives.
  refuel_air_units_from_carriers(pplayer);

  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    // Types whose full fuel is 0 have no fuel limit. Their counter runs below zero without effect.
    if (punit && is_air_unit(punit) && punit->fuel <= 0
        && unit_type(punit)->fuel > 0) {
      notify_player_ex(pplayer, punit->x, punit->y, E_UNIT_LOST,
                       "Game: Your %s has run out of fuel.",
                       unit_name(punit->type));
      gamelog(23, "%s lose a %s (fuel)",
              get_nation_name_plural(pplayer->nation), unit_name(punit->type));
      wipe_unit(punit);
    }
  }
}

/* ---- gold upkeep ----------------------------------------------------- */

void pay_for_units(struct player *pplayer, struct city *pcity)
{
  // The value of the city's buildings serves only as cover in the comparison below; none is sold
  // here. With 3 gold, buildings worth 50 and an upkeep of 5, the unit stays and the treasury goes
  // to -2.
  int potential_gold = 0;

  for (int i = 0; i < game.num_impr_types; i++) {
    if (city_got_building(pcity, i)) {
      potential_gold += improvement_value(i);
    }
  }

  for (int id : unit_list_ids(&pcity->units_supported)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (!punit) {
      continue;
    }
    /* A unit that owes gold is disbanded when the treasury with the
     * city's buildings cannot cover it, even when the treasury is already
     * below zero; a unit that owes nothing stays. */
    if (punit->upkeep_gold > 0
        && pplayer->economic.gold + potential_gold < punit->upkeep_gold) {
      notify_player_ex(pplayer, -1, -1, E_UNIT_LOST,
                       "Not enough gold. %s disbanded",
                       unit_name(punit->type));
      wipe_unit(punit);
    } else {
      // Paid at once, so each later unit in the list is measured against what the earlier ones
      // left.
      pplayer->economic.gold -= punit->upkeep_gold;
    }
  }
}

/* ---- activities ------------------------------------------------------ */

int total_activity(int x, int y, enum unit_activity act)
{
  // Adds up the progress of all units on the tile with this activity, whoever owns them, so
  // several workers finish a job sooner.
  int total = 0;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->activity == act) {
      total += punit->activity_count;
    }
  } unit_list_iterate_end;
  return total;
}

// Like total_activity, but units busy with another target on the same tile do not count.
int total_activity_targeted(int x, int y, enum unit_activity act,
                            enum tile_special_type tgt)
{
  int total = 0;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->activity == act && punit->activity_target == tgt) {
      total += punit->activity_count;
    }
  } unit_list_iterate_end;
  return total;
}

// Picks the path rule with which do_unit_goto moves a connecting unit on to its next tile.
// Irrigation is held to cardinal steps, the other tile work takes the straightest way, and other
// activities are unrestricted.
enum goto_move_restriction
get_activity_move_restriction(enum unit_activity activity)
{
  switch (activity) {
  case ACTIVITY_IRRIGATE:
    return GOTO_MOVE_CARDINAL_ONLY;
  case ACTIVITY_POLLUTION:
  case ACTIVITY_ROAD:
  case ACTIVITY_MINE:
  case ACTIVITY_FORTRESS:
  case ACTIVITY_RAILROAD:
  case ACTIVITY_PILLAGE:
  case ACTIVITY_TRANSFORM:
  case ACTIVITY_AIRBASE:
  case ACTIVITY_FALLOUT:
    return GOTO_MOVE_STRAIGHTEST;
  default:
    return GOTO_MOVE_ANY;
  }
}

/* A fortress appeared on or vanished from (x, y): the ground units there
 * that profit from watchtowers see with the new radius.  Each unit's own
 * owner's vision changes, since that is where its sight is counted. */
static void change_watchtower_vision(int x, int y, bool fortress_now)
{
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (!unit_profits_of_watchtower(punit)) {
      continue;
    }
    struct player *owner = unit_owner(punit);
    const int plain = unit_type(punit)->vision_range;
    const int tower = get_watchtower_vision(punit);

    // Each branch counts one radius in and the other out. The radius taken away must be the one
    // counted until now, or the owner's sight would no longer add up.
    if (fortress_now) {
      fog_area(owner, x, y, plain);
      unfog_area(owner, x, y, tower);
    } else {
      unfog_area(owner, x, y, plain);
      fog_area(owner, x, y, tower);
    }
  } unit_list_iterate_end;
}

/* Pillage by the unit at (x, y). */
static void update_pillage(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);
  enum tile_special_type what;

  // Without a target the unit works alone: its own count decides, and the special to destroy is
  // chosen only now. With a target, the counts of all units pillaging the same special are added
  // together.
  if (punit->activity_target == S_NO_SPECIAL) {
    if (punit->activity_count < 1) {
      return;
    }
    what =
        get_preferred_pillage(get_tile_infrastructure_set(map_get_tile(x, y)));
    if (what == S_NO_SPECIAL) {
      return;
    }
    map_clear_special(x, y, what);
    send_tile_info(nullptr, x, y);
    set_unit_activity(punit, ACTIVITY_IDLE);
  } else {
    // Kept in a local, because the loop below compares against it while it changes the units on
    // the tile, punit included.
    what = punit->activity_target;
    if (total_activity_targeted(x, y, ACTIVITY_PILLAGE, what) < 1) {
      return;
    }
    map_clear_special(x, y, what);
    unit_list_iterate(map_get_tile(x, y)->units, punit2) {
      if (punit2->activity == ACTIVITY_PILLAGE
          && punit2->activity_target == what) {
        set_unit_activity(punit2, ACTIVITY_IDLE);
        send_unit_info(nullptr, punit2);
      }
    } unit_list_iterate_end;
    send_tile_info(nullptr, x, y);
  }

  if (what == S_FORTRESS
      && player_knows_techs_with_flag(pplayer, TF_WATCHTOWER)) {
    freelog(LOG_VERBOSE, punit->activity_target == S_NO_SPECIAL
                             ? "Watchtower pillaged!"
                             : "Watchtower(2) pillaged!");
    change_watchtower_vision(x, y, false);
  }
}

/* Terrain work at (x, y) for the activity; TRUE when the tile changed.
 * A change of ocean and land is reported in *olc. */
static bool update_terrain_work(struct player *pplayer, enum unit_activity act,
                                int x, int y, enum ocean_land_change *olc)
{
  // Activities that are not terrain work leave before map_activity_time is asked about them.
  if (!is_build_or_clean_activity(act)) {
    return false;
  }

  /* Railroad work on the tile counts toward a road. */
  const int total = act == ACTIVITY_ROAD
                        ? total_activity(x, y, ACTIVITY_ROAD)
                              + total_activity(x, y, ACTIVITY_RAILROAD)
                        : total_activity(x, y, act);

  // Not enough work yet; the counts stay on the units and grow next turn. For a road that takes 5,
  // a road builder at 2 and a railroad builder at 3 finish it together.
  if (total < map_activity_time(act, x, y)) {
    return false;
  }

  // Has to be read before the switch, since irrigating, mining or transforming may replace the
  // terrain and the check for a land or ocean change needs the old one.
  const enum tile_terrain_type old_terrain = map_get_terrain(x, y);

  switch (act) {
  case ACTIVITY_POLLUTION:
    map_clear_special(x, y, S_POLLUTION);
    break;
  case ACTIVITY_FALLOUT:
    map_clear_special(x, y, S_FALLOUT);
    break;
  case ACTIVITY_FORTRESS:
    map_set_special(x, y, S_FORTRESS);
    if (player_knows_techs_with_flag(pplayer, TF_WATCHTOWER)) {
      change_watchtower_vision(x, y, true);
    }
    break;
  case ACTIVITY_AIRBASE:
    map_set_special(x, y, S_AIRBASE);
    break;
  case ACTIVITY_ROAD:
    map_set_special(x, y, S_ROAD);
    break;
  case ACTIVITY_RAILROAD:
    map_set_special(x, y, S_RAILROAD);
    break;
  case ACTIVITY_IRRIGATE:
    map_irrigate_tile(x, y);
    *olc = check_terrain_ocean_land_change(x, y, old_terrain);
    break;
  case ACTIVITY_MINE:
    map_mine_tile(x, y);
    *olc = check_terrain_ocean_land_change(x, y, old_terrain);
    break;
  case ACTIVITY_TRANSFORM:
    map_transform_tile(x, y);
    *olc = check_terrain_ocean_land_change(x, y, old_terrain);
    break;
  default:
    return false;
  }
  return true;
}

/* One way of putting a unit somewhere after its tile changed between land
 * and ocean: which neighbour takes it, and what is logged and told. */
struct relocation {
  // Asked about one neighbouring tile at a time, on behalf of the unit's owner.
  bool (*fits)(const struct player *owner, int x, int y);
  // Passed on unchanged to move_unit. The tables below set it for ships leaving new land and clear
  // it for ground units leaving new ocean.
  bool take_from_land;
  const char *log_text; /* owner, unit, x, y */
  const char *text;     /* unit */
};

static bool fits_free_ocean(const struct player *owner, int x, int y)
{
  return is_ocean_tile(x, y)
         && !is_non_allied_unit_tile(map_get_tile(x, y), owner);
}

// Any allied city will do: no port building is asked for. A non-allied unit on the tile rules it
// out.
static bool fits_allied_port(const struct player *owner, int x, int y)
{
  struct city *pcity = map_get_city(x, y);

  return pcity && pplayers_allied(city_owner(pcity), owner)
         && !is_non_allied_unit_tile(map_get_tile(x, y), owner);
}

/* Land without non-allied units, and no city of theirs either (the move
 * would be a conquest). */
static bool fits_free_land(const struct player *owner, int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);

  return !is_ocean_tile(x, y) && !is_non_allied_unit_tile(ptile, owner)
         && !is_non_allied_city_tile(ptile, owner);
}

// At least one free place must be left on the ocean tile for a ground unit of this owner.
static bool fits_transport_room(const struct player *owner, int x, int y)
{
  return is_ocean_tile(x, y)
         && ground_unit_transporter_capacity(x, y, owner) > 0;
}

/* While a unit that passes is_stranded stands on (x, y), the first one is
 * moved at no cost to the first neighbour of the first way that fits (a
 * transport first sentries its idle cargo, and a moved sentry wakes), or
 * else disbanded without its cargo. */
/* The texts of a relocation come from the tables below (literals, each
 * with the arguments used here), which the compiler cannot check here. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
static void relocate_units(int x, int y,
                           bool (*is_stranded)(const struct unit *),
                           const struct relocation (&ways)[2],
                           const char *disband_log, const char *disband_text)
{
  // The search starts again from the tile's list after each unit, because moving or disbanding one
  // changes that list.
  while (true) {
    struct unit *punit = nullptr;

    unit_list_iterate(map_get_tile(x, y)->units, pcandidate) {
      if (is_stranded(pcandidate)) {
        punit = pcandidate;
        break;
      }
    } unit_list_iterate_end;
    if (!punit) {
      return;
    }

    struct player *owner = unit_owner(punit);
    const struct relocation *way = nullptr;
    int x1 = -1, y1 = -1;

    for (const struct relocation &candidate : ways) {
      adjc_iterate(x, y, ax, ay) {
        // The first match is kept by testing way, as the loop over the neighbours runs on to its
        // end. The ways are tried in order, so a neighbour that suits the first beats any that
        // suits only the second.
        if (!way && candidate.fits(owner, ax, ay)) {
          way = &candidate;
          x1 = ax;
          y1 = ay;
        }
      } adjc_iterate_end;
      if (way) {
        break;
      }
    }

    if (!way) {
      freelog(LOG_VERBOSE, disband_log, owner->name, unit_name(punit->type), x,
              y);
      notify_player_ex(owner, x, y, E_UNIT_LOST, disband_text,
                       unit_name(punit->type));
      wipe_unit_spec_safe(punit, false);
      continue;
    }

    const int id = punit->id;

    freelog(LOG_VERBOSE, way->log_text, owner->name, unit_name(punit->type), x,
            y);
    // Sent before the move, while the unit certainly still exists, but with the new position.
    notify_player_ex(owner, x1, y1, E_UNIT_RELOCATED, way->text,
                     unit_name(punit->type));
    if (get_transporter_capacity(punit) > 0) {
      sentry_transported_idle_units(punit);
    }
    move_unit(punit, x1, y1, true, way->take_from_land, 0);
    // The move may cost the unit its life, so it is looked up by id before its activity is read.
    punit = find_unit_by_id(id);
    if (punit && punit->activity == ACTIVITY_SENTRY) {
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
    }
  }
}
#pragma GCC diagnostic pop

static bool is_sailing(const struct unit *punit)
{
  return is_sailing_unit(punit);
}

static bool is_on_foot(const struct unit *punit)
{
  return is_ground_unit(punit);
}

// Ships try for open water beside the tile first and an allied city second. Those that find
// neither are disbanded.
static void relocate_after_ocean_to_land(int x, int y)
{
  static const struct relocation ways[2] = {
      {fits_free_ocean, true,
       "Moved %s's %s due to changing sea to land at (%d, %d).",
       "Game: Moved your %s due to changing sea to land."},
      {fits_allied_port, true,
       "Docked %s's %s due to changing sea to land at (%d, %d).",
       "Game: Docked your %s due to changing sea to land."},
  };

  /* A disbanded ship's cargo now stands on land. */
  relocate_units(x, y, is_sailing, ways,
                 "Disbanded %s's %s due to changing sea to land at (%d, %d).",
                 "Game: Disbanded your %s due to changing sea to land.");
}

// Ground units try for dry land first and a ship with room second. Those that find neither are
// disbanded.
static void relocate_after_land_to_ocean(int x, int y)
{
  static const struct relocation ways[2] = {
      {fits_free_land, false,
       "Moved %s's %s due to changing land to sea at (%d, %d).",
       "Game: Moved your %s due to changing land to sea."},
      {fits_transport_room, false,
       "Embarked %s's %s due to changing land to sea at (%d, %d).",
       "Game: Embarked your %s due to changing land to sea."},
  };

  relocate_units(x, y, is_on_foot, ways,
                 "Disbanded %s's %s due to changing land to sea at (%d, %d).",
                 "Game: Disbanded your %s due to changing land to sea.");
}

// Advances one unit by a turn: credits its work, refills its moves, lets a connecting unit move
// on, finishes tile work for all who share it, then runs goto or patrol. The unit may die in
// several of these steps, so after each of them it is looked up by id or the function returns.
void update_unit_activity(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int id = punit->id;
  // A working copy: it can be switched from railroad to road below without changing the unit's own
  // order.
  enum unit_activity activity = punit->activity;
  enum ocean_land_change solvedland = OLC_NONE;

  /* Work is accounted before the moves are restored. */
  if (activity != ACTIVITY_IDLE && activity != ACTIVITY_FORTIFIED
      && activity != ACTIVITY_GOTO && activity != ACTIVITY_EXPLORE
      && activity != ACTIVITY_PATROL) {
    // Any moves left earn the full rate: a unit whose rate is two SINGLE_MOVE gets 2 even if only
    // a fraction remains. A unit that spent all its moves gets nothing, while one that can never
    // move gets 1.
    if (punit->moves_left > 0) {
      punit->activity_count += unit_type(punit)->move_rate / SINGLE_MOVE;
    } else if (unit_type(punit)->move_rate == 0) {
      punit->activity_count += 1;
    }
  }

  unit_restore_movepoints(pplayer, punit);

  // The work is done or impossible on this tile, so the unit starts afresh on the next one. The
  // moves just restored pay for the trip.
  if (punit->connecting && !can_unit_do_activity(punit, activity)) {
    punit->activity_count = 0;
    if (do_unit_goto(punit, get_activity_move_restriction(activity), false)
        == GR_DIED) {
      return;
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
  }
  /* Work goes on where the unit stands now. */
  const int x = punit->x, y = punit->y;

  /* A connecting railroad builder lays the road first. */
  if (punit->connecting && activity == ACTIVITY_RAILROAD
      && !map_has_special(x, y, S_ROAD)) {
    activity = ACTIVITY_ROAD;
  }

  // An explorer is finished here, since it may by now stand far from the tile where it began.
  if (activity == ACTIVITY_EXPLORE) {
    const bool more_to_explore = srv_ai_manage_explorer(punit);

    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
    if (!more_to_explore) {
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
    }
    send_unit_info(nullptr, punit);
    return;
  }

  if (activity == ACTIVITY_PILLAGE) {
    update_pillage(punit, x, y);
  }

  if (update_terrain_work(pplayer, activity, x, y, &solvedland)) {
    send_tile_info(nullptr, x, y);
    // Every unit that shared the job is handled, not just punit. Ids are used because connecting
    // units move off during the loop, and unit_still_at leaves out those that are gone.
    for (int other_id : tile_unit_ids(x, y)) {
      struct unit *pworker = unit_still_at(other_id, x, y);

      if (!pworker || pworker->activity != activity) {
        continue;
      }
      // A connecting unit takes up the same work on the next tile with its count at zero. The
      // others have finished and become idle.
      if (pworker->connecting) {
        pworker->activity_count = 0;
        if (do_unit_goto(pworker, get_activity_move_restriction(activity),
                         false)
            != GR_DIED) {
          pworker = find_unit_by_id(other_id);
          if (pworker) {
            send_unit_info(nullptr, pworker);
          }
        }
      } else {
        set_unit_activity(pworker, ACTIVITY_IDLE);
        send_unit_info(nullptr, pworker);
      }
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
  }

  // The credit at the top counts for this turn already, so a unit that still had moves left
  // becomes fortified at the first update.
  if (activity == ACTIVITY_FORTIFYING && punit->activity_count >= 1) {
    set_unit_activity(punit, ACTIVITY_FORTIFIED);
  }

  if (activity == ACTIVITY_GOTO) {
    // Units under computer control are not moved here, nor are military units of a computer player
    // that have no passenger.
    if (!punit->ai.control
        && !(is_military_unit(punit) && pplayer->ai.control
             && punit->ai.passenger == 0)) {
      do_unit_goto(punit, GOTO_MOVE_ANY, true);
    }
    return;
  }

  // Reads the unit's present activity instead of the copy, as the steps above may have changed it.
  if (punit->activity == ACTIVITY_PATROL) {
    /* A patrol without a route (set by a plain activity request) has
     * nowhere to go. */
    if (!punit->pgr) {
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
    } else if (goto_route_execute(punit) == GR_DIED) {
      return;
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
  }

  send_unit_info(nullptr, punit);

  // Checks the tile where the work was done, even if a patrol has just left it: what changed there
  // can end the work of the units that remain.
  unit_list_iterate(map_get_tile(x, y)->units, punit2) {
    if (!can_unit_continue_current_activity(punit2)) {
      handle_unit_activity_request(punit2, ACTIVITY_IDLE);
    }
  } unit_list_iterate_end;

  // Kept for the end, because it may move or disband punit, which is not used after this.
  if (solvedland == OLC_OCEAN_TO_LAND) {
    relocate_after_ocean_to_land(x, y);
  } else if (solvedland == OLC_LAND_TO_OCEAN) {
    relocate_after_land_to_ocean(x, y);
  }
}

// Goes through a copy of the ids, since one unit's update can remove others of the same player.
void update_unit_activities(struct player *pplayer)
{
  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (punit) {
      update_unit_activity(punit);
    }
  }
}

/* ---- waypoint routes ------------------------------------------------- */

bool maybe_cancel_goto_due_to_enemy(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);
  struct tile *ptile = map_get_tile(x, y);

  // Looks at the given waypoint, not at the unit's own tile. Either a non-allied unit or a
  // non-allied city is enough.
  if (is_non_allied_unit_tile(ptile, pplayer)
      || is_non_allied_city_tile(ptile, pplayer)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: %s aborted GOTO as there are units in the way.",
                     unit_name(punit->type));
    return true;
  }
  return false;
}

// Searches the square within the unit's vision radius. A foreign unit counts only if the player
// can see it. On a hit the unit becomes idle, so the caller has to stop following the route.
bool maybe_cancel_patrol_due_to_enemy(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int radius = unit_vision_radius_at(punit, punit->x, punit->y);
  bool cancel = false;

  square_iterate(punit->x, punit->y, radius, x1, y1) {
    struct unit *penemy =
        is_non_allied_unit_tile(map_get_tile(x1, y1), pplayer);

    if (penemy && player_can_see_unit(pplayer, penemy)) {
      cancel = true;
      break;
    }
  } square_iterate_end;

  if (cancel) {
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: Your %s cancelled patrol order because it "
                     "encountered a foreign unit.",
                     unit_name(punit->type));
  }
  return cancel;
}

// Follows the route one waypoint at a time until it ends, the moves run out or something stops the
// unit. The waypoints lie in a ring: first_index is the next one, last_index the slot behind the
// last. With length 4, indices 0 to 3 hold three waypoints, as equal indices mean an empty route.
enum goto_result goto_route_execute(struct unit *punit)
{
  qv_assert(punit->pgr != nullptr);

  const int id = punit->id;
  // The end of the route as it was at the start. A patrol moves last_index along, so this marks
  // where one full lap is complete.
  const int stop = punit->pgr->last_index;

  while (true) {
    struct goto_route *pgr = punit->pgr;

    if (!pgr) {
      /* The order was cancelled on the way. */
      return GR_FAILED;
    }
    if (pgr->first_index == pgr->last_index) {
      free_unit_goto_route(punit);
      if (punit->activity == ACTIVITY_GOTO) {
        /* A unit that boarded a boat may be sentried already. */
        handle_unit_activity_request(punit, ACTIVITY_IDLE);
      }
      return GR_ARRIVED;
    }

    const int wx = pgr->pos[pgr->first_index].x;
    const int wy = pgr->pos[pgr->first_index].y;

    if (punit->moves_left == 0) {
      return GR_OUT_OF_MOVEPOINTS;
    }
    if (punit->activity == ACTIVITY_PATROL
        && maybe_cancel_patrol_due_to_enemy(punit)) {
      return GR_FAILED;
    }

    // True when the next waypoint is the last. With length 4, first_index 3 and last_index 0, (3 +
    // 1) % 4 = 0. A goto may run into an enemy at its destination but not on the way there.
    const bool last_order =
        (pgr->first_index + 1) % pgr->length == pgr->last_index;

    if (punit->activity == ACTIVITY_GOTO && !last_order
        && maybe_cancel_goto_due_to_enemy(punit, wx, wy)) {
      return GR_FAILED;
    }

    // A waypoint on the unit's own tile stands for a pause: no move is made, and the route resumes
    // next turn.
    const bool was_there = same_pos(punit->x, punit->y, wx, wy);
    bool moved = true;

    if (!was_there) {
      moved = handle_unit_move_request(punit, wx, wy, false, !last_order);
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return GR_DIED;
    }
    pgr = punit->pgr;

    if (same_pos(punit->x, punit->y, wx, wy)) {
      if (!pgr) {
        return GR_FAILED;
      }
      // The waypoint is struck off only once the unit really stands on it, so a failed step is
      // tried again later.
      pgr->first_index = (pgr->first_index + 1) % pgr->length;
      if (punit->activity == ACTIVITY_PATROL) {
        /* The patrol loops: the waypoint goes to the end again. */
        pgr->pos[pgr->last_index].x = wx;
        pgr->pos[pgr->last_index].y = wy;
        pgr->last_index = (pgr->last_index + 1) % pgr->length;
        // Ends the patrol's run for this turn after one lap. Without it, a unit with many moves
        // could circle on. For waypoints 0 to 2 the start value is 3, reached after the third.
        if (pgr->first_index == stop) {
          return GR_ARRIVED;
        }
        if (maybe_cancel_patrol_due_to_enemy(punit)) {
          return GR_FAILED;
        }
      }
      if (was_there) {
        punit->done_moving = true;
        send_unit_info(unit_owner(punit), punit);
        return GR_WAITING;
      }
    } else if (moved) {
      // The move was carried out but left the unit elsewhere, as after an attack. The waypoint
      // stays in the route.
      return GR_FOUGHT;
    } else if (punit->moves_left > 0) {
      freelog(LOG_DEBUG, "move idling\n");
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
      return GR_FAILED;
    }
  }
}
