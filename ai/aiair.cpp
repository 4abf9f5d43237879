/*
 * aiair: air units of the computer players.
 */
#include "aiair.h"

#include "airgoto.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "combat.h"
#include "game.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

#include "citytools.h"

namespace {

/* Bit 0 of a city's invasion: a land attack on it is planned. */
constexpr int INVASION_PLANNED = 1;

// Fuel is compared with the type's full load, so an aircraft back from a long flight stays on its
// base in ai_manage_airunit until the tank is full again.
bool is_fully_fuelled(const struct unit *punit)
{
  return punit->fuel == unit_type(punit)->fuel;
}

// The two handicaps act independently: a player without H_MAP and H_FOG gets TRUE for every tile.
// H_MAP hides unexplored tiles, and H_FOG also hides explored ones that are not in view now.
bool can_see_tile(const struct player *pplayer, int x, int y)
{
  if (ai_handicap(pplayer, H_MAP) && !map_is_known(x, y, pplayer)) {
    return false;
  }
  if (ai_handicap(pplayer, H_FOG) && !map_is_known_and_seen(x, y, pplayer)) {
    return false;
  }
  return true;
}

} // namespace

bool air_iterate_outward(int x0, int y0, int dist,
                         const std::function<bool(int x, int y)> &visit)
{
  // These bounds limit the x offset before wrapping. With xsize 81 half is 40 and lowest is -40,
  // so 81 columns pass; with xsize 80 the offsets -41 to 40 pass.
  const int half = map.xsize / 2;
  const int lowest = map.xsize % 2 - half - 1;
  // The coordinates are taken by value, so normalising them does not disturb the loop counters.
  // The offset test has to come first, because a wrapped x no longer tells how far it lay from the
  // centre. A skipped position returns FALSE and the walk goes on.
  const auto try_pos = [&](int x, int y) {
    const int dx = x0 - x;

    if (dx > half || dx < lowest) {
      return false;
    }
    if (!normalize_map_pos(&x, &y)) {
      return false;
    }
    return visit(x, y);
  };

  if (try_pos(x0, y0)) {
    return true;
  }
  // A dist of 0 or less visits the centre alone. Ring d offers 8 * d positions: for d = 1, two
  // rows of 3 and two columns of 1.
  for (int d = 1; d <= dist; d++) {
    for (int x = x0 - d; x <= x0 + d; x++) {
      if (try_pos(x, y0 + d)) {
        return true;
      }
    }
    for (int x = x0 - d; x <= x0 + d; x++) {
      if (try_pos(x, y0 - d)) {
        return true;
      }
    }
    for (int y = y0 - d + 1; y <= y0 + d - 1; y++) {
      if (try_pos(x0 + d, y)) {
        return true;
      }
    }
    for (int y = y0 - d + 1; y <= y0 + d - 1; y++) {
      if (try_pos(x0 - d, y)) {
        return true;
      }
    }
  }
  return false;
}

bool ai_should_we_air_attack_tile(struct unit *punit, int x, int y)
{
  // Units in the open have no city and pass at once. For a city the planned bit is masked out of
  // invasion, so other bits set there do not change the answer.
  struct city *acity = map_get_city(x, y);

  /* A virtual unit of the build advisor counts every target. */
  if (!acity || (acity->ai.invasion & INVASION_PLANNED) != 0
      || punit->id == 0) {
    return true;
  }
  /* Bombing a city only pays when a land attack on it follows. */
  freelog(LOG_DEBUG, "Don't want to attack %s, although we could",
          acity->name);
  return false;
}

int ai_evaluate_tile_for_air_attack(struct unit *punit, int x, int y)
{
  // Without a defender there is nothing to fight, and a stack holding a unit this type may not
  // attack is refused as a whole.
  struct unit *pdefender = get_defender(punit, x, y);

  if (!pdefender || !can_unit_attack_all_at_tile(punit, x, y)) {
    return 0;
  }
  // The loss scales the build cost by full over present hit points: cost 60 with 10 of 20 hit
  // points left gives 120. The product is taken in long long against overflow, and MAX keeps a
  // unit with 0 hit points from dividing by zero.
  const struct unit_type *ptype = unit_type(punit);
  /* A damaged aircraft counts as dearer. */
  const int loss = static_cast<int>(static_cast<long long>(ptype->build_cost)
                                    * ptype->hp / MAX(punit->hp, 1));
  int benefit = stack_cost(pdefender);

  if (unit_flag(punit, F_MISSILE)) {
    /* A missile is spent either way. */
    benefit -= ptype->build_cost;
  }
  // The win chance becomes a whole percentage, cut off downwards: 0.756 gives 75, leaving 25 as
  // the chance of loss.
  const int chance = static_cast<int>(unit_win_chance(punit, pdefender) * 100);
  /* Every strike's desire is raised by 7 before the sign test. */
  const int profit = kill_desire(benefit, chance, loss, 100 - chance, 1) + 7;

  // With the 7 added, a kill desire of -6 still ends as profit 1 and is amortised, while -7 ends
  // as 0 and the strike is dropped.
  if (profit > 0) {
    const int result =
        military_amortize(unit_owner(punit), find_city_by_id(punit->homecity),
                          profit, unit_flag(punit, F_ONEATTACK) ? 1 : 0,
                          build_cost_balanced(punit->type));

    freelog(LOG_DEBUG, "%s at (%d, %d) is a worthy target with profit %d",
            unit_type(pdefender)->name, x, y, result);
    return result;
  }
  freelog(LOG_DEBUG, "%s(%d, %d): %s at (%d, %d) is unworthy with profit %d",
          ptype->name, punit->x, punit->y, unit_type(pdefender)->name, x, y,
          profit);
  return 0;
}

int find_something_to_bomb(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);
  const struct unit_type *ptype = unit_type(punit);
  /* A strike planned from another base starts with full moves. */
  int reach = same_pos(x, y, punit->x, punit->y) ? punit->moves_left / 3
                                                 : ptype->move_rate / 3;
  // Starting at 0 means a tile without profit leaves goto_dest alone. Callers have to check for a
  // positive result before they read a target from goto_dest.
  int best = 0;

  // One move is set aside for the strike and the rest is split between the way out and back: a
  // reach of 8 becomes 3, using 7 moves in all.
  if (punit->fuel < 2) {
    /* There and back within this turn (a reach of 0 stays 0). */
    reach = (reach - 1) / 2;
  }
  // The visitor returns FALSE even after a hit, so the whole square is scanned for the best target
  // and not just the first.
  air_iterate_outward(x, y, reach, [&](int tx, int ty) {
    if (!can_see_tile(pplayer, tx, ty)) {
      return false;
    }
    // The square is only a rough limit. A negative answer from air_can_move_between rules out a
    // tile that is close by but has no path within the reach.
    if (is_enemy_unit_tile(map_get_tile(tx, ty), pplayer)
        && ai_should_we_air_attack_tile(punit, tx, ty)
        && air_can_move_between(reach, x, y, tx, ty, pplayer) >= 0) {
      const int profit = ai_evaluate_tile_for_air_attack(punit, tx, ty);

      /* The first of equal profits stays. */
      if (profit > best) {
        best = profit;
        punit->goto_dest.x = tx;
        punit->goto_dest.y = ty;
        freelog(LOG_DEBUG, "%s wants to attack tile (%d, %d)", ptype->name, tx,
                ty);
      }
    }
    return false;
  });
  return best;
}

bool find_nearest_airbase(int x, int y, struct unit *punit, int *dest_x,
                          int *dest_y)
{
  struct player *pplayer = unit_owner(punit);
  const int reach = punit->moves_left / 3;

  // The visitor stops the walk at the first match, so nearness is the square distance and not the
  // path length. The given tile itself is tried first. When nothing is found, dest_x and dest_y
  // keep their old values.
  return air_iterate_outward(x, y, reach, [&](int tx, int ty) {
    if (is_airunit_refuel_point(tx, ty, pplayer, punit->type, false)
        && air_can_move_between(reach, x, y, tx, ty, pplayer) >= 0) {
      *dest_x = tx;
      *dest_y = ty;
      return true;
    }
    return false;
  });
}

bool ai_find_strategic_airbase(struct unit *punit, int *dest_x, int *dest_y)
{
  struct pqueue *rp_queue =
      refuel_iterate_init(unit_owner(punit), punit->x, punit->y, punit->x,
                          punit->y, true, punit->moves_left / 3,
                          unit_move_rate(punit) / 3, unit_type(punit)->fuel);
  struct refuel *point;
  int best_profit = 0;
  int best_turns = 0;
  bool found = false;

  while ((point = refuel_iterate_next(rp_queue))) {
    // Points equally far from now are still compared by profit, and the first that needs more
    // turns ends the search. A base found at 1 turn therefore beats a richer one at 2. The found
    // test is needed because best_turns starts at 0.
    if (found && get_turns_to_refuel(point) > best_turns) {
      break;
    }
    const int px = get_refuel_x(point);
    const int py = get_refuel_y(point);
    // This search writes the target of each profitable base into the unit's goto_dest, so the
    // caller has to set goto_dest to the chosen base afterwards.
    const int profit = find_something_to_bomb(punit, px, py);

    if (profit > 0) {
      struct city *pcity = map_get_city(px, py);

      // The danger counts only when there is something to strike from here. A threatened city
      // without targets in range is passed over.
      if (pcity && pcity->ai.grave_danger != 0) {
        /* A city in grave danger gets its aircraft at once. */
        *dest_x = px;
        *dest_y = py;
        found = true;
        break;
      }
      if (profit > best_profit) {
        *dest_x = px;
        *dest_y = py;
        best_profit = profit;
        best_turns = get_turns_to_refuel(point);
        found = true;
      }
    }
    // Points without a profit are processed too, so the search can go on past bases that have
    // nothing to strike.
    refuel_iterate_process(rp_queue, point);
  }
  refuel_iterate_end(rp_queue);
  return found;
}

void ai_manage_airunit(struct player *pplayer, struct unit *punit)
{
  // The id outlives the unit: flying or striking can destroy it, and the pointer must not be used
  // before a fresh lookup.
  const int id = punit->id;
  const int start_moves = punit->moves_left;

  qv_assert(unit_type_exists(punit->type));
  qv_assert(is_valid_player_id(punit->owner));
  qv_assert(find_unit_by_id(id) == punit);

  const struct unit_type *ptype = unit_type(punit);

  if (!is_airunit_refuel_point(punit->x, punit->y, pplayer, punit->type,
                               false)) {
    /* In the air: back to a refuel point. */
    if (punit->activity == ACTIVITY_GOTO
        && is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)
        && is_airunit_refuel_point(punit->goto_dest.x, punit->goto_dest.y,
                                   pplayer, punit->type, false)
        && air_can_move_between(punit->moves_left / 3, punit->x, punit->y,
                                punit->goto_dest.x, punit->goto_dest.y,
                                pplayer)
               >= 0) {
      (void)ai_unit_gothere(punit);
    } else {
      int x, y;

      // With no base in reach the unit stays where it is. Returning here also skips the rerun at
      // the end, as no moves were spent.
      if (!find_nearest_airbase(punit->x, punit->y, punit, &x, &y)) {
        if (punit->fuel == 1) {
          freelog(LOG_DEBUG, "Oops, %s is fallin outta sky", ptype->name);
        }
        return;
      }
      punit->goto_dest.x = x;
      punit->goto_dest.y = y;
      freelog(LOG_DEBUG, "Sent %s to refuel", ptype->name);
      (void)ai_unit_gothere(punit);
    }
  } else if (!is_fully_fuelled(punit)) {
    /* Refuelling here. */
  } else if (find_something_to_bomb(punit, punit->x, punit->y) > 0) {
    // The target is copied out of goto_dest, where find_something_to_bomb left it, before the
    // flight starts.
    const int target_x = punit->goto_dest.x;
    const int target_y = punit->goto_dest.y;

    qv_assert(is_normal_map_pos(target_x, target_y));
    if (!ai_unit_gothere(punit)) {
      return; /* died on the way */
    }
    set_unit_activity(punit, ACTIVITY_IDLE);
    // The flight may stop short of the target, so the attack is ordered only from a neighbouring
    // tile.
    if (is_tiles_adjacent(punit->x, punit->y, target_x, target_y)) {
      (void)handle_unit_move_request(punit, target_x, target_y, true, false);
    }
  } else {
    int x, y;

    if (ai_find_strategic_airbase(punit, &x, &y)) {
      struct city *pcity = map_get_city(x, y);

      freelog(LOG_DEBUG, "%s will fly to (%i, %i) (%s) to fight there",
              ptype->name, x, y, pcity ? pcity->name : "");
      // The base search has left some strike target in goto_dest, which has to be replaced by the
      // base itself.
      punit->goto_dest.x = x;
      punit->goto_dest.y = y;
      (void)ai_unit_gothere(punit);
    } else {
      freelog(LOG_DEBUG, "%s cannot find anything to kill and is staying put",
              ptype->name);
      set_unit_activity(punit, ACTIVITY_IDLE);
    }
  }

  /* An aircraft that struck and still has moves heads back at once. */
  punit = find_unit_by_id(id);
  // A run that spends no moves leaves moves_left equal to start_moves, and this ends the
  // recursion.
  if (punit && punit->moves_left > 0 && punit->moves_left != start_moves) {
    ai_manage_airunit(pplayer, punit);
  }
}

bool ai_choose_attacker_air(struct player *pplayer, struct city *pcity,
                            struct ai_choice *choice)
{
  // A want above 99 for something other than an attacker is urgent, and aircraft do not compete
  // with it.
  if (ai_handicap(pplayer, H_NOPLANES)
      || (choice->want > 99 && choice->type != CT_ATTACKER)
      || !player_knows_techs_with_flag(pplayer, TF_BUILD_AIRBORNE)) {
    return false;
  }
  bool chosen = false;

  for (int type = 0; type < game.num_unit_types; type++) {
    if (get_unit_type(type)->move_type != AIR_MOVING
        || !can_build_unit(pcity, type)) {
      continue;
    }
    struct unit *virtual_unit = create_unit_virtual(
        pplayer, pcity, type, do_make_unit_veteran(pcity, type));
    const int profit =
        find_something_to_bomb(virtual_unit, pcity->x, pcity->y);

    // The want rises with each accepted type, so a later type must be strictly better and the
    // first of equals stays. The want already in the choice has to be beaten as well.
    if (profit > choice->want) {
      choice->choice = type;
      choice->want = profit;
      choice->type = CT_ATTACKER;
      chosen = true;
      freelog(LOG_DEBUG, "%s wants to build %s (want=%d)", pcity->name,
              get_unit_type(type)->name, profit);
    } else {
      freelog(LOG_DEBUG, "%s doesn't want to build %s (want=%d)", pcity->name,
              get_unit_type(type)->name, profit);
    }
    // The trial unit is released on each pass, whether or not its type was chosen.
    destroy_unit_virtual(virtual_unit);
  }
  return chosen;
}
