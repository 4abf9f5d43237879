/*
 * unithand: the unit requests, the move request and the attack.
 */
#include "unithand.h"
#include "map.h"
#include "srv_ai.h"
#include "unittools.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "combat.h"
#include "diplomats.h"
#include "game.h"
#include "gotohand.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "movement.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"
#include "unittools_internal.h"
#include "unittype.h"

namespace {

/* A special value from the wire: none, or exactly one special. */
bool is_valid_activity_target(int target)
{
  // A single special has exactly one bit set, which `target & (target - 1)` tests by clearing the
  // lowest set bit: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails. The bound keeps out bits at or
  // above S_NUM_SPECIALS, and zero or negative values fail unless they equal S_NO_SPECIAL.
  return target == S_NO_SPECIAL
         || (target > 0 && target < (1 << S_NUM_SPECIALS)
             && (target & (target - 1)) == 0);
}

/* "Only <the unit types with the flag> can <action>.", or the text for
 * none. */
void notify_flag_units(struct player *pplayer, int x, int y, int flag,
                       const char *action, const char *none_text)
{
  // The string belongs to this function and is freed after the message. A null result means that
  // no unit type has the flag, so the caller's fallback text is sent instead.
  char *units = get_units_with_flag_string(flag);

  if (units) {
    notify_player_ex(pplayer, x, y, E_NOEVENT, "Game: Only %s can %s.", units,
                     action);
    qv_free(units);
  } else {
    // The text goes through "%s" so that a percent sign in it would not be read as a format.
    notify_player_ex(pplayer, x, y, E_NOEVENT, "%s", none_text);
  }
}

} // namespace

/* ---- activities ------------------------------------------------------ */

void handle_unit_activity_dependencies(struct unit *punit,
                                       enum unit_activity old_activity,
                                       enum tile_special_type old_target)
{
  // Runs after the unit's activity has been changed, so punit->activity is the new state and the
  // two arguments hold the old one. The request functions save these before they set anything,
  // because the change overwrites them.
  switch (punit->activity) {
  case ACTIVITY_IDLE:
    // When a pillager goes idle, units on the same tile that pillage the prerequisite of its old
    // target are stopped too. They are set idle directly and not through a request, so this does
    // not cascade to further units.
    if (old_activity == ACTIVITY_PILLAGE) {
      const enum tile_special_type prereq =
          map_get_infrastructure_prerequisite(old_target);

      if (prereq != S_NO_SPECIAL) {
        unit_list_iterate(map_get_tile(punit->x, punit->y)->units, punit2) {
          if (punit2->activity == ACTIVITY_PILLAGE
              && punit2->activity_target == prereq) {
            set_unit_activity(punit2, ACTIVITY_IDLE);
            send_unit_info(nullptr, punit2);
          }
        } unit_list_iterate_end;
      }
    }
    // Exploring runs under ai.control, so leaving it for idle hands the unit back to the player.
    // The ACTIVITY_EXPLORE case below is the counterpart that switches the control on.
    if (old_activity == ACTIVITY_EXPLORE) {
      punit->ai.control = false;
    }
    break;
  case ACTIVITY_EXPLORE:
    punit->ai.control = true;
    set_unit_activity(punit, ACTIVITY_EXPLORE);
    send_unit_info(nullptr, punit);
    break;
  default:
    break;
  }
}

// Changes the activity of a unit if the rules allow it, and does nothing otherwise. A goto route
// left from the former activity is freed here, so a caller that wants to give the unit a new route
// must install it after this call.
void handle_unit_activity_request(struct unit *punit,
                                  enum unit_activity new_activity)
{
  if (!can_unit_do_activity(punit, new_activity)) {
    return;
  }

  const enum unit_activity old_activity = punit->activity;
  const enum tile_special_type old_target = punit->activity_target;

  set_unit_activity(punit, new_activity);
  free_unit_goto_route(punit);
  send_unit_info(nullptr, punit);
  handle_unit_activity_dependencies(punit, old_activity, old_target);
}

// The same sequence as handle_unit_activity_request, for activities that work on a particular
// special such as pillaging. The old activity and target are read before the change, since
// handle_unit_activity_dependencies needs both.
void handle_unit_activity_request_targeted(struct unit *punit,
                                           enum unit_activity new_activity,
                                           enum tile_special_type new_target)
{
  if (!can_unit_do_activity_targeted(punit, new_activity, new_target)) {
    return;
  }

  const enum unit_activity old_activity = punit->activity;
  const enum tile_special_type old_target = punit->activity_target;

  set_unit_activity_targeted(punit, new_activity, new_target);
  free_unit_goto_route(punit);
  send_unit_info(nullptr, punit);
  handle_unit_activity_dependencies(punit, old_activity, old_target);
}

// Handles a unit record sent by a client, which can mean two things. If the position is the unit's
// own, it asks for a change of activity; if it is a neighbouring tile, it asks for a move and the
// activity fields are not used. A position further away is logged and ignored.
void handle_unit_info(struct player *pplayer, struct packet_unit_info *pinfo)
{
  struct unit *punit = player_find_unit_by_id(pplayer, pinfo->id);

  if (!punit || !is_normal_map_pos(pinfo->x, pinfo->y)) {
    return;
  }
  // The activity and target arrive as plain numbers, so they are checked before the casts below
  // turn them into enum values that the rest of the code relies on.
  if (!is_valid_unit_activity(pinfo->activity)
      || !is_valid_activity_target(pinfo->activity_target)) {
    freelog(LOG_ERROR, "%s sent activity %d, target %d for unit %d",
            pplayer->name, pinfo->activity,
            static_cast<int>(pinfo->activity_target), pinfo->id);
    return;
  }

  const auto activity = static_cast<enum unit_activity>(pinfo->activity);
  const enum tile_special_type target = pinfo->activity_target;

  if (same_pos(punit->x, punit->y, pinfo->x, pinfo->y)) {
    // A repeated request for the current activity is dropped, unless the unit is under ai.control.
    // In that case the request must go on, because it is how the player takes the unit back.
    if (punit->activity == activity && punit->activity_target == target
        && !punit->ai.control) {
      return;
    }
    // Has to come before the request: for ACTIVITY_EXPLORE the dependencies step switches the
    // control on again, and clearing it afterwards would undo that.
    punit->ai.control = false;
    handle_unit_activity_request_targeted(punit, activity, target);

    // Exploring starts at once when the unit can still move. The second activity test makes sure
    // that the request was accepted, since a refused one leaves the old activity in place.
    if (punit->moves_left > 0 && activity == ACTIVITY_EXPLORE
        && punit->activity == ACTIVITY_EXPLORE) {
      // The explorer may be lost while it moves, so its id is kept and the unit is looked up again
      // afterwards. The old pointer must not be used after the call.
      const int id = punit->id;
      const bool more_to_explore = srv_ai_manage_explorer(punit);

      punit = player_find_unit_by_id(pplayer, id);
      if (punit) {
        if (punit->activity != ACTIVITY_EXPLORE) {
          freelog(LOG_ERROR, "explorer %d stopped exploring", id);
        }
        // With nothing left to explore the unit goes idle. This sets the activity directly and
        // bypasses handle_unit_activity_dependencies, so ai.control has to be cleared by hand.
        if (!more_to_explore) {
          set_unit_activity(punit, ACTIVITY_IDLE);
          punit->ai.control = false;
        }
        send_unit_info(nullptr, punit);
      }
    }
  } else if (is_tiles_adjacent(punit->x, punit->y, pinfo->x, pinfo->y)) {
    punit->ai.control = false;
    handle_unit_move_request(punit, pinfo->x, pinfo->y, false, false);
  } else {
    freelog(LOG_DEBUG,
            "tiles are not adjacent, unit pos %d,%d trying to go to  %d,%d!\n",
            punit->x, punit->y, pinfo->x, pinfo->y);
  }
}

/* ---- cities ---------------------------------------------------------- */

void city_build(struct player *pplayer, struct unit *punit, const char *name)
{
  // Both name checks come before create_city, so a refused name costs nothing and the player keeps
  // the unit for another try. The position is copied first because it is still needed once the
  // unit's part is done.
  const int x = punit->x, y = punit->y;

  if (!is_sane_name(name)) {
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: Let's not build a city with such a stupid name.");
    return;
  }
  if (!is_allowed_city_name(pplayer, name, x, y, true)) {
    return;
  }
  create_city(pplayer, x, y, name);
  /* The founder is used up only when the city stands. */
  if (map_get_city(x, y)) {
    wipe_unit(punit);
  }
}

// Joins a unit to the city on its tile. The caller must have got AB_ADD_OK for this unit first,
// since a missing city or a unit without population value is treated as a programming error by the
// asserts.
void city_add_unit(struct player *pplayer, struct unit *punit)
{
  struct city *pcity = map_get_city(punit->x, punit->y);
  // The type is copied because the closing message names the unit after wipe_unit has removed it.
  const int type = punit->type;
  const int pop = unit_pop_value(type);

  qv_assert(pcity != nullptr);
  qv_assert(pop > 0);

  // Size and taxmen grow by the same number, so the citizens still add up to the city size before
  // auto_arrange_workers gives them their places. A unit worth 2 takes a city of size 5 to 7, with
  // 2 more taxmen to start from.
  pcity->size += pop;
  pcity->ppl_taxman += pop;
  auto_arrange_workers(pcity);
  wipe_unit(punit);
  send_city_info(nullptr, pcity);
  notify_player_ex(pplayer, pcity->x, pcity->y, E_NOEVENT,
                   "Game: %s added to aid %s in growing.", unit_name(type),
                   pcity->name);
}

// Turns a refusal from test_unit_add_or_build_city into a message for the player. It changes no
// game state.
void city_add_or_build_error(struct player *pplayer, struct unit *punit,
                             enum add_build_city_result res)
{
  const int x = punit->x, y = punit->y;
  struct city *pcity = map_get_city(x, y);
  const char *unit_str = unit_name(punit->type);
  // There may be no city on the tile, as when building a new one fails, so the name falls back to
  // an empty string instead of reading through a null pointer.
  const char *city_str = pcity ? pcity->name : "";

  switch (res) {
  case AB_NOT_BUILD_LOC:
    notify_player_ex(pplayer, x, y, E_NOEVENT, "Game: Can't place city here.");
    break;
  case AB_NOT_ADDABLE_UNIT:
    notify_flag_units(pplayer, x, y, F_ADD_TO_CITY, "add to a city",
                      "Game: Can't add to a city.");
    break;
  case AB_NOT_BUILD_UNIT:
    notify_flag_units(pplayer, x, y, F_CITIES, "build a city",
                      "Game: Can't build a city.");
    break;
  case AB_NO_MOVES_BUILD:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: %s unit has no moves left to build city.",
                     unit_str);
    break;
  case AB_NO_MOVES_ADD:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: %s unit has no moves left to add to %s.", unit_str,
                     city_str);
    break;
  case AB_TOO_BIG:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: %s is too big to add %s.", city_str, unit_str);
    break;
  case AB_NO_AQUEDUCT:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: %s needs %s to grow, so you cannot add %s.",
                     city_str, get_improvement_name(B_AQUEDUCT), unit_str);
    break;
  case AB_NO_SEWER:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: %s needs %s to grow, so you cannot add %s.",
                     city_str, get_improvement_name(B_SEWER), unit_str);
    break;
  // Catches results without a case of their own. AB_BUILD_OK and AB_ADD_OK do not reach this from
  // handle_unit_build_city, which acts on them itself.
  default:
    freelog(LOG_ERROR, "Cannot add %s to %s for unknown reason", unit_str,
            city_str);
    notify_player_ex(pplayer, x, y, E_NOEVENT, "Game: Can't add %s to %s.",
                     unit_str, city_str);
    break;
  }
}

// One request serves for both founding a city and joining one. The result of
// test_unit_add_or_build_city for the unit where it stands decides which of the two happens, or
// which refusal the player gets.
void handle_unit_build_city(struct player *pplayer,
                            struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (!punit) {
    return;
  }

  char name[MAX_LEN_NAME];

  // The name comes from the packet and is copied into a buffer of MAX_LEN_NAME, cutting off
  // anything longer, before city_build checks it.
  sz_strlcpy(name, req->name);

  const enum add_build_city_result res = test_unit_add_or_build_city(punit);

  if (res == AB_BUILD_OK) {
    city_build(pplayer, punit, name);
  } else if (res == AB_ADD_OK) {
    city_add_unit(pplayer, punit);
  } else {
    city_add_or_build_error(pplayer, punit, res);
  }
}

// Removes a unit at its owner's wish, unless its type carries F_UNDISBANDABLE.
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

  /* Whoever owns the city it stands in gets half its cost. */
  struct city *pcity = map_get_city(punit->x, punit->y);

  if (pcity) {
    // Integer division rounds down, so a unit that cost 25 shields leaves 12. The amount is added
    // to disbanded_shields as well as to the stock, which keeps a record of where those shields
    // came from.
    const int shields = unit_type(punit)->build_cost / 2;

    pcity->shield_stock += shields;
    pcity->disbanded_shields += shields;
    send_city_info(city_owner(pcity), pcity);
  }
  wipe_unit(punit);
}

// Moves the support of a unit to another city of the same player. Both lookups go through pplayer,
// so a unit or city of someone else is not found and the request ends quietly.
void handle_unit_change_homecity(struct player *pplayer,
                                 struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);
  struct city *pcity = player_find_city_by_id(pplayer, req->city_id);

  if (!punit || !pcity) {
    return;
  }
  /* Only in the city itself, for a unit that can have a home, and to a
   * new one. */
  if (!same_pos(punit->x, punit->y, pcity->x, pcity->y)
      || unit_flag(punit, F_NOHOME) || punit->homecity == pcity->id) {
    return;
  }

  // This must be read before homecity is overwritten below. It is null when the unit had no home
  // among the player's cities, and the steps for the old city are then skipped.
  struct city *old_city = player_find_city_by_id(pplayer, punit->homecity);

  unit_list_insert(&pcity->units_supported, punit);
  if (old_city) {
    unit_list_unlink(&old_city->units_supported, punit);
  }
  punit->homecity = pcity->id;
  send_unit_info(pplayer, punit);

  // Both cities are recalculated only after the lists and the unit's homecity agree, since the
  // unit now counts for one and no longer for the other. Each is sent after its own refresh.
  city_refresh(pcity);
  send_city_info(pplayer, pcity);
  if (old_city) {
    city_refresh(old_city);
    send_city_info(pplayer, old_city);
  }
}

// Spends a unit on the wonder a city is building. The city is looked up among all cities and not
// just the player's own, so unit_can_help_build_wonder has to decide whether this pair is
// acceptable.
void handle_unit_help_build_wonder(struct player *pplayer,
                                   struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);
  struct city *pcity_dest = find_city_by_id(req->city_id);

  if (!punit || !pcity_dest || !unit_flag(punit, F_HELP_WONDER)
      || !unit_can_help_build_wonder(punit, pcity_dest)) {
    return;
  }
  const bool here = same_pos(punit->x, punit->y, pcity_dest->x, pcity_dest->y);

  // The unit may stand in the city or next to it. From a neighbouring tile try_move_unit must
  // succeed as well; the order of the tests means that it is not tried for a city further away.
  if (!here
      && (!is_tiles_adjacent(punit->x, punit->y, pcity_dest->x, pcity_dest->y)
          || !try_move_unit(punit, pcity_dest->x, pcity_dest->y))) {
    return;
  }

  const char *unit_str = unit_name(punit->type);
  const int shields = unit_type(punit)->build_cost;

  // The full build cost is credited here, against half of it in handle_unit_disband. The
  // caravan_shields count rises by the same amount as the stock.
  pcity_dest->shield_stock += shields;
  pcity_dest->caravan_shields += shields;

  const buffered_list_output buffered(&pplayer->connections);
  // Worked out after the shields are added, so the message shows the new state. A result of 30
  // reads "30 remaining" and -20 reads "20 surplus", with std::abs dropping the sign.
  const int left = build_points_left(pcity_dest);

  notify_player_ex(
      pplayer, pcity_dest->x, pcity_dest->y, E_NOEVENT,
      left >= 0 ? "Game: Your %s helps build the %s in %s (%d remaining)."
                : "Game: Your %s helps build the %s in %s (%d surplus).",
      unit_str, get_improvement_name(pcity_dest->currently_building),
      pcity_dest->name, std::abs(left));
  // The message above comes first because it tells of the unit; unit_str and shields were taken
  // while it still existed.
  wipe_unit(punit);
  send_player_info(pplayer, pplayer);
  send_city_info(pplayer, pcity_dest);
}

/* The route of pcity with the least trade goes when this pair yields
 * more; FALSE when it does not (the player is told). */
static bool find_route_to_replace(struct player *pplayer, struct unit *punit,
                                  struct city *pcity, int trade,
                                  struct city **pout)
{
  *pout = nullptr;
  // With a slot still free nothing has to go: the answer is TRUE with *pout left null, and the
  // caller knows that there is no route to cancel.
  if (city_num_trade_routes(pcity) < NUM_TRADEROUTES) {
    return true;
  }

  int slot = -1;

  // The comparison is strict, so an equal route does not push out the old one. If the weakest
  // route yields 5, a new one needs at least 6. The slot test guards the index into trade[] in
  // case no route was picked.
  if (get_city_min_trade_route(pcity, &slot) < trade && slot >= 0) {
    *pout = find_city_by_id(pcity->trade[slot]);
    return true;
  }
  notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                   "Game: Sorry, your %s cannot establish a trade route here!",
                   unit_name(punit->type));
  notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                   "      The city of %s already has %d better trade routes!",
                   pcity->name, NUM_TRADEROUTES);
  return false;
}

/* The first free route slot of the city takes the partner. */
static void enter_trade_route(struct city *pcity, struct city *partner)
{
  // A slot holding 0 is free. The caller must have made room first, which is why running out of
  // slots ends the program instead of being reported to the player.
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pcity->trade[i] == 0) {
      pcity->trade[i] = partner->id;
      return;
    }
  }
  die("no free trade route slot in %s", pcity->name);
}

// Brings a trade unit into a foreign or domestic city for a one-time revenue and, if both ends
// have room or a weaker route to give up, a lasting route. TRUE means that the unit has arrived
// and been used up, so callers must not touch it afterwards; FALSE means no trade was made.
bool handle_unit_establish_trade(struct player *pplayer,
                                 struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);
  struct city *pcity_dest = find_city_by_id(req->city_id);

  if (!punit || !pcity_dest || !unit_flag(punit, F_TRADE_ROUTE)) {
    return false;
  }

  struct city *pcity_home = player_find_city_by_id(pplayer, punit->homecity);

  // A unit without a home city of this player has no starting point for a route, and a city cannot
  // trade with itself.
  if (!pcity_home || pcity_home == pcity_dest) {
    return false;
  }
  if (!same_pos(punit->x, punit->y, pcity_dest->x, pcity_dest->y)
      && (!is_tiles_adjacent(punit->x, punit->y, pcity_dest->x, pcity_dest->y)
          || !try_move_unit(punit, pcity_dest->x, pcity_dest->y))) {
    return false;
  }
  if (!can_cities_trade(pcity_home, pcity_dest)) {
    return false;
  }

  struct city *out_of_home = nullptr, *out_of_dest = nullptr;
  // An existing route between the two cities is not entered twice. The unit can still be cashed
  // in, but for the reduced revenue below.
  bool can_establish = !have_cities_trade_route(pcity_home, pcity_dest);

  if (can_establish) {
    const int trade = trade_between_cities(pcity_home, pcity_dest);

    // Both cities are asked before anything is cancelled, so a refusal by the second leaves the
    // routes of the first untouched. If the home city refuses, the destination is not asked, and
    // the player is told of one reason only.
    can_establish =
        find_route_to_replace(pplayer, punit, pcity_home, trade, &out_of_home)
        && find_route_to_replace(pplayer, punit, pcity_dest, trade,
                                 &out_of_dest);
  }

  if (can_establish) {
    // The old routes are removed before the new one is entered, because enter_trade_route needs a
    // free slot in each city and stops the program without one.
    if (out_of_home) {
      remove_trade_route(pcity_home, out_of_home);
      notify_player_ex(city_owner(out_of_home), out_of_home->x, out_of_home->y,
                       E_NOEVENT,
                       "Game: Sorry, %s has canceled the trade route from %s "
                       "to your city %s.",
                       pplayer->name, pcity_home->name, out_of_home->name);
    }
    if (out_of_dest) {
      remove_trade_route(pcity_dest, out_of_dest);
      notify_player_ex(
          city_owner(out_of_dest), out_of_dest->x, out_of_dest->y, E_NOEVENT,
          "Game: Sorry, %s has canceled the trade route from %s "
          "to your city %s.",
          city_owner(pcity_dest)->name, pcity_dest->name, out_of_dest->name);
    }
  }

  int revenue = get_caravan_enter_city_trade_bonus(pcity_home, pcity_dest);

  if (!can_establish) {
    // Without a new route the player gets a third of the bonus, rounded up: 100 becomes 34, 1
    // stays 1 and 0 stays 0.
    revenue = (revenue + 2) / 3;
  }
  if (can_establish) {
    // A route is recorded at both ends, each city holding the id of the other.
    enter_trade_route(pcity_home, pcity_dest);
    enter_trade_route(pcity_dest, pcity_home);
  }

  const buffered_list_output buffered(&pplayer->connections);
  notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                   "Game: Your %s from %s has arrived in %s, and revenues "
                   "amount to %d in gold and research.",
                   unit_name(punit->type), pcity_home->name, pcity_dest->name,
                   revenue);
  wipe_unit(punit);
  // The same amount is paid twice over, once as gold and once as research.
  pplayer->economic.gold += revenue;
  update_tech(pplayer, revenue);

  if (can_establish) {
    // Collects the two partners and any cities that lost a route. Both may have dropped the same
    // third city, and a null means that none was dropped, so each candidate is checked before it
    // is added.
    std::vector<struct city *> cities = {pcity_home, pcity_dest};

    for (struct city *pcity : {out_of_home, out_of_dest}) {
      if (pcity
          && std::find(cities.begin(), cities.end(), pcity) == cities.end()) {
        cities.push_back(pcity);
      }
    }
    // All cities are refreshed before the first one is sent, so that no owner receives figures
    // from halfway through the exchange.
    for (struct city *pcity : cities) {
      city_refresh(pcity);
    }
    /* Each city to its owner, and to the owners of the other cities of
     * the exchange. */
    for (struct city *pcity : cities) {
      // The list of players already served stops double sending. If cities one and two belong to
      // player A and city three to player B, each of the three goes once to A and once to B.
      std::vector<struct player *> sent = {city_owner(pcity)};

      send_city_info(city_owner(pcity), pcity);
      for (struct city *pother : cities) {
        struct player *powner = city_owner(pother);

        if (std::find(sent.begin(), sent.end(), powner) == sent.end()) {
          send_city_info(powner, pcity);
          sent.push_back(powner);
        }
      }
    }
  }
  send_player_info(pplayer, pplayer);
  return true;
}

/* ---- goto, connect, automation --------------------------------------- */

void handle_unit_goto_tile(struct player *pplayer,
                           struct packet_unit_request *req)
{
  // A goto to a single tile, where the server finds the way. The destination is stored before the
  // unit is announced, so that the clients receive both together.
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (!punit || !is_normal_map_pos(req->x, req->y)) {
    return;
  }
  punit->goto_dest.x = req->x;
  punit->goto_dest.y = req->y;
  set_unit_activity(punit, ACTIVITY_GOTO);
  send_unit_info(nullptr, punit);
  // Cargo is assigned before the journey starts, so that it is tied to the transporter when that
  // leaves the tile.
  if (get_transporter_capacity(punit) > 0) {
    assign_units_to_transporter(punit, true);
  }
  // This comes last because the unit moves here and may not survive the trip; nothing reads punit
  // after it.
  do_unit_goto(punit, GOTO_MOVE_ANY, true);
}

// Starts a unit on work that is carried on tile by tile towards a destination. The activity number
// is checked before it is cast, and can_unit_do_connect then decides whether this unit may do that
// kind of work.
void handle_unit_connect(struct player *pplayer,
                         struct packet_unit_connect *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (!punit || !is_normal_map_pos(req->dest_x, req->dest_y)
      || !is_valid_unit_activity(req->activity_type)) {
    return;
  }

  const auto activity = static_cast<enum unit_activity>(req->activity_type);

  if (!can_unit_do_connect(punit, activity)) {
    return;
  }
  punit->goto_dest.x = req->dest_x;
  punit->goto_dest.y = req->dest_y;
  set_unit_activity(punit, activity);
  punit->connecting = true;
  send_unit_info(nullptr, punit);

  // If the work can be done on the present tile, the unit stays and does it first. Otherwise it
  // sets off at once, with its progress cleared and a move restriction that suits the activity.
  if (!can_unit_do_activity(punit, activity)) {
    punit->activity_count = 0;
    do_unit_goto(punit, get_activity_move_restriction(activity), false);
  }
}

// Puts a unit under ai.control and tells its owner. It gives no order itself, so the unit does not
// move in this call.
void handle_unit_auto_request(struct player *pplayer,
                              struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (!punit || !can_unit_do_auto(punit)) {
    return;
  }
  punit->ai.control = true;
  send_unit_info(pplayer, punit);
}

/* ---- upgrades, unloading, special actions ----------------------------- */

void handle_upgrade_unittype_request(struct player *pplayer,
                                     struct packet_unittype_info *packet)
{
  // Upgrades as many units of one type as the player can pay for, taking those that stand in the
  // player's own cities. The type number comes from the client and must exist before it is used
  // for names or lookups.
  const int from = packet->type;

  if (!unit_type_exists(from)) {
    freelog(LOG_ERROR, "%s asked to upgrade unit type %d", pplayer->name,
            from);
    return;
  }

  const int to = can_upgrade_unittype(pplayer, from);

  if (to == -1) {
    notify_player(pplayer, "Game: Illegal packet, can't upgrade %s (yet).",
                  unit_name(from));
    return;
  }

  const int cost = unit_upgrade_price(pplayer, from, to);
  int upgraded = 0;

  // Gold is checked before the loop and again after each upgrade, so it cannot fall below zero.
  // With 250 gold and a price of 100 two units are upgraded and 50 gold is left, however many more
  // are waiting.
  if (pplayer->economic.gold >= cost) {
    const buffered_list_output buffered(&pplayer->connections);
    unit_list_iterate(pplayer->units, punit) {
      struct city *pcity = map_get_city(punit->x, punit->y);

      if (punit->type == from && pcity && city_owner(pcity) == pplayer) {
        upgrade_unit(punit, to);
        pplayer->economic.gold -= cost;
        upgraded++;
        if (pplayer->economic.gold < cost) {
          break;
        }
      }
    } unit_list_iterate_end;
  }

  if (upgraded > 0) {
    notify_player(pplayer, "Game: %d %s upgraded to %s for %d gold.", upgraded,
                  unit_name(from), unit_name(to), cost * upgraded);
    send_player_info(pplayer, pplayer);
  } else {
    notify_player(pplayer, "Game: No units could be upgraded.");
  }
}

// Upgrades one unit in one of the player's own cities. All checks come before the gold is taken,
// so a refused request costs nothing.
void handle_unit_upgrade_request(struct player *pplayer,
                                 struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);
  struct city *pcity = player_find_city_by_id(pplayer, req->city_id);

  if (!punit || !pcity) {
    return;
  }
  if (!same_pos(punit->x, punit->y, pcity->x, pcity->y)) {
    notify_player(pplayer, "Game: Illegal move, unit not in city!");
    return;
  }

  // The old type is kept because upgrade_unit changes the unit, while the message at the end still
  // has to name what it was.
  const int from = punit->type;
  const int to = can_upgrade_unittype(pplayer, from);

  if (to == -1) {
    notify_player(pplayer, "Game: Illegal package, can't upgrade %s (yet).",
                  unit_name(from));
    return;
  }

  const int cost = unit_upgrade_price(pplayer, from, to);

  if (cost > pplayer->economic.gold) {
    notify_player(pplayer, "Game: Insufficient funds, upgrade costs %d.",
                  cost);
    return;
  }
  pplayer->economic.gold -= cost;
  upgrade_unit(punit, to);
  send_player_info(pplayer, pplayer);
  notify_player(pplayer, "Game: %s upgraded to %s for %d gold.",
                unit_name(from), unit_name(to), cost);
}

// Wakes the sentried units that this transporter could be carrying, so that they ask for orders.
// Nothing is moved, and units with any other activity are left alone.
void handle_unit_unload_request(struct player *pplayer,
                                struct packet_unit_request *req)
{
  struct unit *ptrans = player_find_unit_by_id(pplayer, req->unit_id);

  if (!ptrans) {
    return;
  }
  unit_list_iterate(map_get_tile(ptrans->x, ptrans->y)->units, pcargo) {
    if (pcargo == ptrans || pcargo->activity != ACTIVITY_SENTRY) {
      continue;
    }

    bool wake = false;

    // A transporter for ground units wakes ground units. Any other wakes missiles if it has
    // F_MISSILE_CARRIER and air units if it has F_CARRIER, so a mere neighbour on the tile of the
    // wrong kind sleeps on.
    if (is_ground_units_transport(ptrans)) {
      wake = is_ground_unit(pcargo);
    } else {
      wake = (unit_flag(ptrans, F_MISSILE_CARRIER)
              && unit_flag(pcargo, F_MISSILE))
             || (unit_flag(ptrans, F_CARRIER) && is_air_unit(pcargo));
    }
    if (wake) {
      set_unit_activity(pcargo, ACTIVITY_IDLE);
      send_unit_info(nullptr, pcargo);
    }
  } unit_list_iterate_end;
}

// Detonates a nuclear unit where it stands. Passing the unit as its own target is the signal for
// this, and handle_unit_attack_request makes an exception for it in its alliance check.
void handle_unit_nuke(struct player *pplayer, struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);

  if (punit && unit_flag(punit, F_NUCLEAR)) {
    handle_unit_attack_request(punit, punit);
  }
}

void handle_unit_paradrop_to(struct player *pplayer,
                             struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);
  int x = req->x, y = req->y;

  // Works on copies, since normalize_map_pos writes to its arguments. The log line can therefore
  // show the coordinates as they were sent.
  if (!normalize_map_pos(&x, &y)) {
    freelog(LOG_ERROR, "paradrop of %s to (%d, %d), off the map",
            pplayer->name, req->x, req->y);
    return;
  }
  if (punit) {
    do_paradrop(punit, x, y);
  }
}

// Hands the unit over for an airlift if there is a city on the normalized tile. Without one the
// request is dropped and the player is not told.
void handle_unit_airlift(struct player *pplayer,
                         struct packet_unit_request *req)
{
  struct unit *punit = player_find_unit_by_id(pplayer, req->unit_id);
  int x = req->x, y = req->y;

  if (!punit || !normalize_map_pos(&x, &y)) {
    return;
  }

  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    do_airline(punit, pcity);
  }
}

namespace {

/* Whether a diplomat request's value names a target this ruleset lacks:
 * an advance or building id below the values that mean "random". */
bool is_unknown_diplomat_target(enum diplomat_actions action, int value)
{
  // Checks just the two actions whose value names something in the ruleset; for the others the
  // value is not looked at.
  switch (action) {
  case DIPLOMAT_STEAL:
    return value < 0 || (value < game.num_tech_types && !tech_exists(value));
  case DIPLOMAT_SABOTAGE: {
    const int improvement = value - 1;

    // The value is the building id plus one, so 0 gives -1, the current production, and passes. A
    // value of -1 gives -2 and is refused. Ids from 0 up to B_LAST must name a building that
    // exists.
    return improvement < -1
           || (improvement >= 0 && improvement < B_LAST
               && !improvement_exists(improvement));
  }
  default:
    return false;
  }
}

} // namespace

// Carries out the choice a player made for a diplomat. The numbers of the packet are checked
// first, then the diplomat and its target, and after that the action goes to the function that
// performs it. Refused requests end without a word to the player.
void handle_diplomat_action(struct player *pplayer,
                            struct packet_diplomat_action *packet)
{
  if (!is_valid_diplomat_action(packet->action_type)) {
    freelog(LOG_ERROR, "diplomat action %d from %s ignored",
            packet->action_type, pplayer->name);
    return;
  }
  const auto action = static_cast<enum diplomat_actions>(packet->action_type);

  if (is_unknown_diplomat_target(action, packet->value)) {
    freelog(LOG_ERROR,
            "diplomat action %d from %s names target %d, which "
            "this ruleset lacks",
            packet->action_type, pplayer->name, packet->value);
    return;
  }

  struct unit *pdiplomat =
      player_find_unit_by_id(pplayer, packet->diplomat_id);
  // The same id is looked up as a unit and as a city, because the packet does not say which it
  // means. The action decides which of the two results counts.
  struct unit *pvictim = find_unit_by_id(packet->target_id);
  struct city *pcity = find_city_by_id(packet->target_id);

  if (!pdiplomat || !unit_flag(pdiplomat, F_DIPLOMAT)
      || pdiplomat->moves_left <= 0) {
    return;
  }
  const bool on_unit = action == DIPLOMAT_BRIBE || action == SPY_SABOTAGE_UNIT;

  // The target is tested for null before its position is read, and the action must be possible at
  // that position. After this check the switch can rely on pvictim for the two unit actions and on
  // pcity for the rest.
  if (on_unit ? !pvictim
                    || !diplomat_can_do_action(pdiplomat, action, pvictim->x,
                                               pvictim->y)
              : !pcity
                    || !diplomat_can_do_action(pdiplomat, action, pcity->x,
                                               pcity->y)) {
    return;
  }

  switch (action) {
  case DIPLOMAT_BRIBE:
    diplomat_bribe(pplayer, pdiplomat, pvictim);
    break;
  case SPY_SABOTAGE_UNIT:
    spy_sabotage_unit(pplayer, pdiplomat, pvictim);
    break;
  case DIPLOMAT_SABOTAGE:
    /* The request carries the building plus one; 0 is the production. */
    diplomat_sabotage(pplayer, pdiplomat, pcity, packet->value - 1);
    break;
  case SPY_POISON:
    spy_poison(pplayer, pdiplomat, pcity);
    break;
  case DIPLOMAT_INVESTIGATE:
    diplomat_investigate(pplayer, pdiplomat, pcity);
    break;
  case DIPLOMAT_EMBASSY:
    diplomat_embassy(pplayer, pdiplomat, pcity);
    break;
  case DIPLOMAT_INCITE:
    diplomat_incite(pplayer, pdiplomat, pcity);
    break;
  case DIPLOMAT_MOVE:
    // The last argument marks that the player has already chosen to move, so diplomat_move lets
    // the unit into an own or allied city instead of asking for an action again.
    handle_unit_move_request(pdiplomat, pcity->x, pcity->y, false, true);
    break;
  case DIPLOMAT_STEAL:
    diplomat_get_tech(pplayer, pdiplomat, pcity, packet->value);
    break;
  case SPY_GET_SABOTAGE_LIST:
    spy_get_sabotage_list(pplayer, pdiplomat, pcity);
    break;
  case DIPLOMAT_ANY_ACTION:
    break;
  }
}

// Answers what it would cost to incite a city or bribe a unit. The packet carries one id for both,
// and a city with that id is taken before a unit.
void handle_incite_inq(struct connection *pconn,
                       struct packet_generic_integer *packet)
{
  struct player *pplayer = pconn->player;

  if (!pplayer) {
    freelog(LOG_ERROR, "Incite inquiry from non-player %s",
            conn_description(pconn));
    return;
  }

  struct city *pcity = find_city_by_id(packet->value);
  struct unit *punit = find_unit_by_id(packet->value);
  struct packet_generic_values reply = {};

  reply.id = packet->value;
  /* Only what the player sees: the answer tells the owner's gold. */
  if (pcity) {
    if (!map_is_known_and_seen(pcity->x, pcity->y, pplayer)) {
      return;
    }
    reply.value1 = city_incite_cost(pplayer, pcity);
  } else if (punit) {
    if (!can_player_see_unit_at(pplayer, punit, punit->x, punit->y)) {
      return;
    }
    // The price is stored in the unit as well as sent, so bribe_cost holds the figure that the
    // player was quoted.
    punit->bribe_cost = unit_bribe_cost(punit);
    reply.value1 = punit->bribe_cost;
  } else {
    return;
  }
  send_packet_generic_values(pconn, PACKET_INCITE_COST, &reply);
}

/* ---- waypoint routes ------------------------------------------------- */

bool check_route(struct player *pplayer, struct packet_goto_route *packet)
{
  // The length is tested before the loop, so pos[] is not read beyond MAX_LEN_ROUTE entries. A
  // route needs at least one tile, which handle_route relies on when it reads the last one.
  if (!player_find_unit_by_id(pplayer, packet->unit_id) || packet->length < 1
      || packet->length > MAX_LEN_ROUTE) {
    return false;
  }
  for (int i = 0; i < packet->length; i++) {
    if (!is_normal_map_pos(packet->pos[i].x, packet->pos[i].y)) {
      return false;
    }
  }
  return true;
}

// Installs a route sent by the client and starts the unit on it. It makes no checks of length or
// positions itself, so check_route must have accepted the packet first.
void handle_route(struct player *pplayer, struct packet_goto_route *packet)
{
  struct unit *punit = player_find_unit_by_id(pplayer, packet->unit_id);

  if (!punit) {
    return;
  }
  free_unit_goto_route(punit);

  /* One spare slot: the route is empty when the two indices meet. */
  auto *pgr =
      static_cast<struct goto_route *>(qv_malloc(sizeof(struct goto_route)));

  // For a route of 3 tiles this allocates 4 positions: the tiles take 0 to 2, first_index is 0 and
  // last_index is 3. The last tile is therefore at last_index - 1.
  pgr->pos = static_cast<struct map_position *>(
      qv_malloc((packet->length + 1) * sizeof(struct map_position)));
  pgr->first_index = 0;
  pgr->last_index = packet->length;
  pgr->length = packet->length + 1;
  freelog(LOG_DEBUG, "first:%d, last:%d, length:%d", pgr->first_index,
          pgr->last_index, pgr->length);
  for (int i = 0; i < packet->length; i++) {
    pgr->pos[i] = packet->pos[i];
    freelog(LOG_DEBUG, "  %d,%d", pgr->pos[i].x, pgr->pos[i].y);
  }
  // From here on the unit owns both allocations, and free_unit_goto_route is what releases them.
  punit->pgr = pgr;

  // For a plain goto the destination is the final tile of the route. A patrol keeps its goto_dest,
  // as its activity is a different one.
  if (punit->activity == ACTIVITY_GOTO) {
    punit->goto_dest.x = pgr->pos[pgr->last_index - 1].x;
    punit->goto_dest.y = pgr->pos[pgr->last_index - 1].y;
    send_unit_info(pplayer, punit);
  }
  if (get_transporter_capacity(punit) > 0) {
    assign_units_to_transporter(punit, true);
  }
  // Moving comes last because the unit may be gone when this returns.
  goto_route_execute(punit);
}

void handle_goto_route(struct player *pplayer,
                       struct packet_goto_route *packet)
{
  if (!check_route(pplayer, packet)) {
    return;
  }
  // The activity is set before the route is installed. The other way round, the activity request
  // would free the route that had just been given to the unit.
  handle_unit_activity_request(
      player_find_unit_by_id(pplayer, packet->unit_id), ACTIVITY_GOTO);
  handle_route(pplayer, packet);
}

void handle_patrol_route(struct player *pplayer,
                         struct packet_goto_route *packet)
{
  if (!check_route(pplayer, packet)) {
    return;
  }
  // The lookup is not null here, since check_route has already found the unit for this player. As
  // with a goto, the activity must be set before handle_route runs.
  handle_unit_activity_request(
      player_find_unit_by_id(pplayer, packet->unit_id), ACTIVITY_PATROL);
  handle_route(pplayer, packet);
}

/* ---- moving and attacking -------------------------------------------- */

void how_to_declare_war(struct player *pplayer)
{
  notify_player(pplayer, "Game: Cancel treaty in the players dialog first "
                         "(F3).");
}

// The same test as for any move, but with the commonest refusals explained to the owner. It
// returns TRUE for MR_OK alone and does not move the unit.
bool can_unit_move_to_tile_with_notify(struct unit *punit, int dest_x,
                                       int dest_y, bool igzoc)
{
  struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;
  const enum unit_move_result reason =
      test_unit_move_to_tile(punit->type, pplayer, punit->activity,
                             punit->connecting, x, y, dest_x, dest_y, igzoc);

  switch (reason) {
  case MR_OK:
    return true;
  case MR_BAD_TYPE_FOR_CITY_TAKE_OVER:
    notify_flag_units(pplayer, x, y, F_MARINES, "attack from sea",
                      "Game: Cannot attack from sea.");
    break;
  case MR_NO_WAR:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: Cannot attack unless you declare war first.");
    break;
  case MR_ZOC:
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: %s can only move into your own zone of control.",
                     unit_name(punit->type));
    break;
  // Other reasons are refused without a message.
  default:
    break;
  }
  return false;
}

/* What a diplomat does on a move; TRUE when the request goes on as for
 * any unit, FALSE with *result when it ends here. */
static bool diplomat_move(struct unit *punit, int dest_x, int dest_y,
                          bool igzoc, bool move_diplomat_city, bool *result)
{
  struct player *pplayer = unit_owner(punit);
  struct tile *pdesttile = map_get_tile(dest_x, dest_y);
  struct city *pcity = map_get_city(dest_x, dest_y);

  // The request goes on as a normal move if the player has already chosen to move and neither
  // units nor a city on the tile belong to a non-ally. In all other cases the possible actions are
  // looked at first.
  if (!is_non_allied_unit_tile(pdesttile, pplayer)
      && !is_non_allied_city_tile(pdesttile, pplayer) && move_diplomat_city) {
    return true;
  }

  *result = false;
  if (is_diplomat_action_available(punit, DIPLOMAT_ANY_ACTION, dest_x,
                                   dest_y)) {
    // An AI player is not asked: the move ends here, and no packet is sent.
    if (pplayer->ai.control) {
      return false;
    }

    struct packet_diplomat_action packet = {};
    struct unit *ptarget = is_non_allied_unit_tile(pdesttile, pplayer);

    packet.action_type = 0;
    packet.value = 0;
    packet.diplomat_id = punit->id;
    // A city is preferred to a unit as the target. One of them must be there, because an action
    // was found to be possible on this tile, so having neither stops the program.
    if (pcity) {
      packet.target_id = pcity->id;
    } else if (ptarget) {
      packet.target_id = ptarget->id;
    } else {
      die("no diplomat target at (%d, %d)", dest_x, dest_y);
    }
    // The player is asked what to do and the move stops. The answer comes back through
    // handle_diplomat_action as a request of its own.
    send_unit_info(pplayer, punit);
    lsend_packet_diplomat_action(player_reply_dest(pplayer), &packet);
    return false;
  }
  if (!can_unit_move_to_tile(punit, dest_x, dest_y, igzoc)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     is_ocean_tile(punit->x, punit->y)
                         ? "Game: Unit must be on land to perform diplomatic "
                           "action."
                         : "Game: No diplomat action possible.");
    return false;
  }
  return true;
}

/* An attack wished by a move; TRUE when the request goes on (an empty
 * enemy city is entered), FALSE with *result when it ends here. */
static bool attack_move(struct unit *punit, int dest_x, int dest_y,
                        bool *result)
{
  struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;
  struct tile *pdesttile = map_get_tile(dest_x, dest_y);
  struct city *pcity = map_get_city(dest_x, dest_y);

  *result = false;
  // War is required with the owner of the city and, in the next check, with the owners of the
  // units. Both come before a defender is chosen, since handle_unit_attack_request stops the
  // program when the owners are not free to fight.
  if (pcity && !pplayers_at_war(city_owner(pcity), pplayer)) {
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: Can't attack %s because you are not at war with "
                     "%s.",
                     pcity->name, city_owner(pcity)->name);
    how_to_declare_war(pplayer);
    return false;
  }

  struct unit *pvictim = is_non_attack_unit_tile(pdesttile, pplayer);

  if (pvictim) {
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: Can't attack %s's unitbecause you are not at war "
                     "with %s.",
                     unit_owner(pvictim)->name, unit_owner(pvictim)->name);
    how_to_declare_war(pplayer);
    return false;
  }

  struct unit *pdefender = get_defender(punit, dest_x, dest_y);

  if (pdefender) {
    if (!can_unit_attack_all_at_tile(punit, dest_x, dest_y)) {
      notify_player_ex(pplayer, x, y, E_NOEVENT,
                       "Game: You can't attack there.");
      return false;
    }
    // The attacker may be gone after this call, so punit is not read again. The result is TRUE
    // because a fight took place, which does not mean that the unit changed its tile.
    handle_unit_attack_request(punit, pdefender);
    *result = true;
    return false;
  }

  /* Nobody defends: only an empty enemy city is left. */
  if (!pcity) {
    freelog(LOG_ERROR, "no defender among the units at (%d, %d)", dest_x,
            dest_y);
    return false;
  }
  // Taking a city needs a military unit that goes by land or is a helicopter; ships and other
  // aircraft can fight for a city but not occupy it.
  if (!is_military_unit(punit)
      || !(is_ground_unit(punit) || is_heli_unit(punit))) {
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: This type of troops cannot take over a city.");
    return false;
  }
  return true;
}

// The common way for a unit to go to a neighbouring tile. Depending on what is there, this becomes
// a trade, a diplomat's action, an attack or a plain move, tried in that order. The unit may have
// been used up or killed when it returns, so callers that need it afterwards must look it up again
// by id.
bool handle_unit_move_request(struct unit *punit, int dest_x, int dest_y,
                              bool igzoc, bool move_diplomat_city)
{
  struct player *pplayer = unit_owner(punit);

  if (!is_normal_map_pos(dest_x, dest_y)) {
    return false;
  }
  if (!is_tiles_adjacent(punit->x, punit->y, dest_x, dest_y)) {
    freelog(LOG_DEBUG, "tiles not adjacent in move request");
    return false;
  }
  if (punit->moves_left <= 0) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: This unit has no moves left.");
    return false;
  }

  struct tile *pdesttile = map_get_tile(dest_x, dest_y);
  struct city *pcity = map_get_city(dest_x, dest_y);

  // A trade unit with a home that enters a non-allied city is taken to want trade. The order is
  // passed on as if the client had asked for it, and its result becomes the result of the move.
  if (unit_flag(punit, F_TRADE_ROUTE) && punit->homecity != 0 && pcity
      && !pplayers_allied(city_owner(pcity), pplayer)) {
    struct packet_unit_request req = {};

    req.unit_id = punit->id;
    req.city_id = pcity->id;
    return handle_unit_establish_trade(pplayer, &req);
  }

  bool result = false;

  if (is_diplomat_unit(punit)
      && !diplomat_move(punit, dest_x, dest_y, igzoc, move_diplomat_city,
                        &result)) {
    return result;
  }

  // Reached by diplomats too, when diplomat_move lets them through. If attack_move returns TRUE,
  // an empty enemy city is to be entered and the normal move below does it.
  if (is_non_allied_unit_tile(pdesttile, pplayer)
      || (pcity && !pplayers_allied(city_owner(pcity), pplayer))) {
    if (!attack_move(punit, dest_x, dest_y, &result)) {
      return result;
    }
  }

  if (get_transporter_capacity(punit) > 0) {
    unit_list_iterate(map_get_tile(punit->x, punit->y)->units, pcargo) {
      if (pcargo->transported_by != punit->id) {
        continue;
      }
      struct player *cargo_owner = unit_owner(pcargo);

      // Cargo can belong to an ally of the transporter's owner. The tile may then be open to the
      // transporter but not to a passenger, whose owner has other alliances, so each passenger is
      // tested for its own owner.
      if (is_non_allied_unit_tile(pdesttile, cargo_owner)
          || (pcity && !pplayers_allied(city_owner(pcity), cargo_owner))) {
        notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                         "Game: A transported unit is not allied to all "
                         "units or city on target tile.");
        return false;
      }
    } unit_list_iterate_end;
  }

  if (!can_unit_move_to_tile_with_notify(punit, dest_x, dest_y, igzoc)
      || !try_move_unit(punit, dest_x, dest_y)) {
    return false;
  }

  // The cost is taken before move_unit, as it is worked out from the tile on which the unit still
  // stands.
  const int move_cost = map_move_cost(punit, dest_x, dest_y);

  move_unit(punit, dest_x, dest_y, true, punit->activity == ACTIVITY_IDLE,
            move_cost);
  return true;
}

/* Every onlooker sees the fight: the attacker, the defender (the full
 * record for its owner, else the short one), then the combat. */
static void send_combat(struct unit *pattacker, struct unit *pdefender,
                        bool winner_veteran)
{
  // The packets are filled once and sent to many. Both units must still exist here, so this is
  // called after the fight has settled their hit points but before the loser is removed.
  struct packet_unit_info att_info = {}, def_info = {};
  struct packet_short_unit att_short = {}, def_short = {};
  struct packet_unit_combat combat = {};
  struct player *att_owner = unit_owner(pattacker);
  struct player *def_owner = unit_owner(pdefender);

  package_unit(pattacker, &att_info, pattacker->transported_by != -1);
  package_unit(pdefender, &def_info, pdefender->transported_by != -1);
  package_short_unit(pattacker, &att_short, pattacker->transported_by != -1,
                     UNIT_INFO_IDENTITY, 0, false);
  package_short_unit(pdefender, &def_short, pdefender->transported_by != -1,
                     UNIT_INFO_IDENTITY, 0, false);
  combat.attacker_unit_id = pattacker->id;
  combat.defender_unit_id = pdefender->id;
  combat.attacker_hp = pattacker->hp;
  combat.defender_hp = pdefender->hp;
  combat.make_winner_veteran = winner_veteran ? 1 : 0;

  players_iterate(pplayer) {
    // Seeing either of the two tiles is enough to be shown the fight, and such a player then gets
    // both units.
    if (!map_is_known_and_seen(pattacker->x, pattacker->y, pplayer)
        && !map_is_known_and_seen(pdefender->x, pdefender->y, pplayer)) {
      continue;
    }
    conn_list_iterate(pplayer->connections, pconn) {
      if (pplayer == att_owner) {
        send_packet_unit_info(pconn, &att_info);
      } else {
        send_packet_short_unit(pconn, &att_short);
      }
      if (pplayer == def_owner) {
        send_packet_unit_info(pconn, &def_info);
      } else {
        send_packet_short_unit(pconn, &def_short);
      }
      send_packet_unit_combat(pconn, &combat);
    } conn_list_iterate_end;
  } players_iterate_end;

  conn_list_iterate(game.game_connections, pconn) {
    // Observers without a player have no side in the fight, so they are sent the full record of
    // both units.
    if (!pconn->player && pconn->observer) {
      send_packet_unit_info(pconn, &att_info);
      send_packet_unit_info(pconn, &def_info);
      send_packet_unit_combat(pconn, &combat);
    }
  } conn_list_iterate_end;
}

/* A nuclear attacker explodes at the target unless an SDI defence
 * nearby shoots it down. */
static void nuclear_attack(struct unit *punit, int def_x, int def_y)
{
  struct player *pplayer = unit_owner(punit);
  struct city *psdi = sdi_defense_close(pplayer, def_x, def_y);

  if (psdi) {
    // Both sides are told before the missile is removed, as its position is used for the message
    // to the attacker.
    notify_player_ex(pplayer, punit->x, punit->y, E_UNIT_LOST_ATT,
                     "Game: Your Nuclear missile was shot down by SDI "
                     "defences, what a waste.");
    notify_player_ex(city_owner(psdi), def_x, def_y, E_UNIT_WIN,
                     "Game: The nuclear attack on %s was avoided by your SDI "
                     "defense.",
                     psdi->name);
    wipe_unit(punit);
    return;
  }

  struct packet_nuke_tile packet = {};

  packet.x = def_x;
  packet.y = def_y;
  lsend_packet_nuke_tile(&game.game_connections, &packet);
  // The missile is gone before the explosion is worked out, which therefore uses the owner and the
  // coordinates saved earlier and not the unit.
  wipe_unit(punit);
  do_nuclear_explosion(pplayer, def_x, def_y);
}

/* The winning attacker may advance into the emptied tile, paying only
 * that move. */
static void maybe_occupy(struct unit *punit, int def_x, int def_y)
{
  struct player *pplayer = unit_owner(punit);
  const int id = punit->id;

  // With an occupychance of 0 the advance does not happen. It is also given up if other non-allied
  // units remain on the tile, because the move request would then turn into a second attack.
  if (static_cast<int>(myrand(100)) >= game.occupychance
      || is_non_allied_unit_tile(map_get_tile(def_x, def_y), pplayer)) {
    return;
  }

  const int old_moves = punit->moves_left;
  const int full_moves = unit_move_rate(punit);

  // The attack may have used up the last moves, and the move request refuses a unit with none. The
  // unit gets its full rate for the moment, and the true remainder is put right afterwards.
  punit->moves_left = full_moves;
  const bool moved =
      handle_unit_move_request(punit, def_x, def_y, false, false);

  punit = find_unit_by_id(id);
  if (!punit) {
    return;
  }
  if (moved) {
    // The price of the advance is the full rate less what is left after it. With 5 moves before, a
    // full rate of 9 and 6 left after moving, the price is 3 and the unit keeps 2. A price above
    // the old moves leaves 0.
    punit->moves_left = MAX(0, old_moves - (full_moves - punit->moves_left));
  } else {
    punit->moves_left = old_moves;
  }
}

// Fights one battle and deals with its results: moves, the city, the notices, removal of the loser
// and a possible advance. Callers must have ruled out peace and alliance, since those stop the
// program here. The attacker can be gone on return, so it must be looked up again before further
// use.
void handle_unit_attack_request(struct unit *punit, struct unit *pdefender)
{
  struct player *pplayer = unit_owner(punit);
  struct player *def_owner = unit_owner(pdefender);
  const int def_x = pdefender->x, def_y = pdefender->y;

  if (pplayers_non_attack(pplayer, def_owner)) {
    die("Trying to attack a unit with which you have peace or cease-fire at "
        "%i, %i",
        def_x, def_y);
  }
  // The exception is a nuclear unit aimed at itself, the form used by handle_unit_nuke.
  if (pplayers_allied(pplayer, def_owner)
      && !(unit_flag(punit, F_NUCLEAR) && punit == pdefender)) {
    die("Trying to attack a unit with which you have alliance at %i, %i",
        def_x, def_y);
  }

  if (unit_flag(punit, F_NUCLEAR)) {
    nuclear_attack(punit, def_x, def_y);
    return;
  }

  // The moves already spent are noted before the fight, while the rates are still those of the
  // undamaged units. A defender with a rate of 6 and all 6 left has spent 0; if damage lowers its
  // rate to 3, it is left with 3.
  const int moves_used = unit_move_rate(punit) - punit->moves_left;
  const int def_moves_used = unit_move_rate(pdefender) - pdefender->moves_left;

  unit_versus_unit(punit, pdefender);

  /* Damage can lower the move rates. */
  punit->moves_left = MAX(0, unit_move_rate(punit) - moves_used - SINGLE_MOVE);
  pdefender->moves_left = MAX(0, unit_move_rate(pdefender) - def_moves_used);

  struct city *pcity = map_get_city(def_x, def_y);

  // A surviving attacker can cost the city a citizen, if it has no walls. Cities of size 1 are
  // spared, so this step does not take the last citizen.
  if (punit->hp > 0 && pcity && pcity->size > 1 && !city_got_citywalls(pcity)
      && kills_citizen_after_attack(punit)) {
    if (city_reduce_size(pcity, 1)) {
      city_refresh(pcity);
      send_city_info(nullptr, pcity);
    }
  }
  // Comes after the moves were worked out above, which would otherwise give the unit some back.
  if (unit_flag(punit, F_ONEATTACK)) {
    punit->moves_left = 0;
  }

  struct unit *pwinner = punit->hp > 0 ? punit : pdefender;
  struct unit *plooser = pdefender->hp > 0 ? punit : pdefender;

  // Has to come before kill_unit and wipe_unit below, because the packets are filled from both
  // units.
  send_combat(punit, pdefender, pwinner->veteran);

  if (plooser == pdefender) {
    punit->moved = true;
    notify_player_ex(pplayer, punit->x, punit->y, E_UNIT_WIN_ATT,
                     "Game: Your attacking %s succeeded against %s's %s%s!",
                     unit_name(punit->type), def_owner->name,
                     unit_name(pdefender->type),
                     get_location_str_at(pplayer, def_x, def_y));
    kill_unit(punit, pdefender);
  } else {
    notify_player_ex(def_owner, def_x, def_y, E_UNIT_WIN,
                     "Game: Your %s%s survived the pathetic attack from %s's "
                     "%s.",
                     unit_name(pdefender->type),
                     get_location_str_in(def_owner, def_x, def_y),
                     pplayer->name, unit_name(punit->type));
    notify_player_ex(pplayer, def_x, def_y, E_UNIT_LOST_ATT,
                     "Game: Your attacking %s failed against %s's %s%s!",
                     unit_name(punit->type), def_owner->name,
                     unit_name(pdefender->type),
                     get_location_str_at(pplayer, def_x, def_y));
    wipe_unit(punit);
  }

  // The surviving defender is sent to the clients with its new hit points and moves. The attacker
  // has been removed by now and is not read on this path.
  if (pwinner == pdefender) {
    send_unit_info(nullptr, pdefender);
    return;
  }

  /* The attacker won. */
  if (unit_flag(punit, F_MISSILE)) {
    wipe_unit(punit);
    return;
  }

  // The advance can cost the attacker its life, for it goes through the full move request. The id
  // allows a fresh lookup, and a null result ends the function.
  const int id = punit->id;

  maybe_occupy(punit, def_x, def_y);
  punit = find_unit_by_id(id);
  if (!punit) {
    return;
  }
  // Fighting ends whatever the attacker was doing before, such as a goto, and the clients are then
  // told of its final state.
  if (punit->activity != ACTIVITY_IDLE) {
    set_unit_activity(punit, ACTIVITY_IDLE);
  }
  send_unit_info(nullptr, punit);
}

/* ---- the move packet ------------------------------------------------- */

void handle_move_unit(struct player *pplayer, struct packet_move_unit *pmove)
{
  // Finding the unit through pplayer makes sure that players move only their own. Both flags are
  // passed as FALSE, so a diplomat sent this way is asked for its action where one is possible.
  struct unit *punit = player_find_unit_by_id(pplayer, pmove->unid);

  if (!punit || !is_normal_map_pos(pmove->x, pmove->y)
      || !is_tiles_adjacent(punit->x, punit->y, pmove->x, pmove->y)) {
    return;
  }
  handle_unit_move_request(punit, pmove->x, pmove->y, false, false);
}
