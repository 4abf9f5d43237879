/*
 * cityturn: city production — the shield surplus, completing buildings,
 * wonders, space parts and units, the worklist and the advisor's choice,
 * automatic upgrades of production, and obsolete buildings.
 */
#include "cityturn.h"

#include <string>
#include <vector>

#include "aishared.h"
#include "city.h"
#include "citytools.h"
#include "game.h"
#include "gamelog.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "spacerace.h"
#include "srv_ai.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"
#include "worklist.h"

namespace {

// These parts are counted on the player's spaceship instead of being added to the city, so
// city_build_building treats them apart.
bool is_space_part(int id)
{
  return id == B_SSTRUCTURAL || id == B_SCOMP || id == B_SMODULE;
}

/* A unit supported by the city that is still alive and still the city's. */
struct unit *supported_unit(struct city *pcity, int id)
{
  struct unit *punit = find_unit_by_id(id);

  // The callers walk a list of ids taken beforehand, and disbanding one unit may affect others.
  // Both existence and home are therefore checked again for each id.
  return punit && punit->homecity == pcity->id ? punit : nullptr;
}

} // namespace

/* ---- shields -------------------------------------------------------------- */

bool city_distribute_surplus_shields(struct player *pplayer,
                                     struct city *pcity)
{
  // Covers a shield deficit in two passes, then books the surplus. The first pass disbands units
  // that cost shields; the second handles those that can't be disbanded by taking a citizen for
  // each. The stock is changed only after both, so false leaves it unbooked.
  struct government *gov = get_gov_pplayer(pplayer);

  if (pcity->shield_surplus < 0) {
    // The ids are copied out because disbanding changes units_supported. The surplus is tested
    // again for each unit, so disbanding stops once the deficit is gone, and units costing no
    // shields are spared.
    for (int id : unit_list_ids(&pcity->units_supported)) {
      struct unit *punit = supported_unit(pcity, id);

      if (punit && pcity->shield_surplus < 0
          && utype_shield_cost(unit_type(punit), gov) > 0
          && !unit_flag(punit, F_UNDISBANDABLE)) {
        struct packet_unit_request req = {};

        notify_player_ex(pplayer, pcity->x, pcity->y, E_UNIT_LOST,
                         "Game: %s can't upkeep %s, unit disbanded.",
                         pcity->name, unit_name(punit->type));
        req.unit_id = id;
        handle_unit_disband(pplayer, &req);
      }
    }
  }

  if (pcity->shield_surplus < 0) {
    const int city_id = pcity->id;

    for (int id : unit_list_ids(&pcity->units_supported)) {
      struct unit *punit = supported_unit(pcity, id);

      // Once the surplus is no longer negative, the remaining ids are passed over without harm to
      // the city.
      if (!punit || pcity->shield_surplus >= 0) {
        continue;
      }

      const int cost = utype_shield_cost(unit_type(punit), gov);

      if (cost > 0) {
        notify_player_ex(pplayer, pcity->x, pcity->y, E_UNIT_LOST,
                         "Game: Citizens in %s perish for their failure to "
                         "upkeep %s!",
                         pcity->name, unit_name(punit->type));
        // A city whose last citizen perishes is destroyed. The false goes up through
        // city_build_stuff to update_city_activity, which then stops.
        if (!city_reduce_size(pcity, 1)) {
          return false;
        }
        pcity = find_city_by_id(city_id);
        // The citizen stands in for the unit's upkeep, so the cost is credited back and the unit
        // lives on.
        pcity->shield_surplus += cost;
      }
    }
  }

  pcity->shield_stock += pcity->shield_surplus;
  // The stock including this turn's surplus is remembered separately. City_build_building pays out
  // this figure for B_CAPITAL, and completed items are subtracted from both fields to keep them in
  // step.
  pcity->before_change_shields = pcity->shield_stock;
  return true;
}

bool city_build_stuff(struct player *pplayer, struct city *pcity)
{
  if (!city_distribute_surplus_shields(pplayer, pcity)) {
    return false;
  }
  // Shields from caravans and disbanded units are tracked for one turn only. Clearing these
  // counters leaves shield_stock alone.
  nullify_caravan_and_disband_plus(pcity);
  return pcity->is_building_unit ? city_build_unit(pplayer, pcity)
                                 : city_build_building(pplayer, pcity);
}

/* ---- buildings ------------------------------------------------------------ */

namespace {

/* The advance the wonder of research grants next: the current target when
 * it is one, else a target is chosen first, so that a known or unknown id
 * never reaches found_new_tech. */
int research_target_for_gift(struct player *pplayer)
{
  // A goal is tried first and a random choice is the fallback. The result can still be invalid
  // when nothing is left to research, which is why the caller tests it again.
  if (!is_valid_new_tech(pplayer, pplayer->research.researching)) {
    if (!choose_goal_tech(pplayer)) {
      choose_random_tech(pplayer);
    }
  }
  return pplayer->research.researching;
}

void grant_research_wonder(struct player *pplayer, int wonder)
{
  notify_player(pplayer,
                "Game: %s boosts research, you gain 2 immediate advances.",
                get_improvement_name(wonder));

  int techs[2];

  // The target is worked out anew on each pass, since the first advance changes what may be
  // researched next. Both ids are kept for the notice to the embassies after the loop.
  for (int &tech : techs) {
    do_free_cost(pplayer);
    tech = research_target_for_gift(pplayer);
    if (is_valid_new_tech(pplayer, tech)) {
      found_new_tech(pplayer, tech, true, true);
    }
  }
  notify_embassies(
      pplayer, nullptr, "Game: The %s have acquired %s and %s from %s.",
      get_nation_name_plural(pplayer->nation),
      get_tech_name(pplayer, techs[0]), get_tech_name(pplayer, techs[1]),
      get_improvement_name(wonder));
}

} // namespace

// Completes the improvement in production if it is available and paid for. True means only that
// the city still exists, so a city that is waiting for shields or can't build its target also
// returns true.
bool city_build_building(struct player *pplayer, struct city *pcity)
{
  // B_CAPITAL turns shields into gold one for one: with 12 shields in before_change_shields the
  // treasury gains 12. Both counters are then cleared, so the same shields can't be paid out again
  // next turn or spent on a building.
  if (!pcity->is_building_unit && pcity->currently_building == B_CAPITAL) {
    qv_assert(pcity->shield_surplus >= 0);
    pplayer->economic.gold += pcity->before_change_shields;
    pcity->before_change_shields = 0;
    pcity->shield_stock = 0;
  }
  // Must come before id is read, because it may replace currently_building. All that follows, the
  // cost included, then applies to the upgraded building.
  upgrade_building_prod(pcity);

  const int id = pcity->currently_building;

  if (!can_build_improvement(pcity, id)) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                     "Game: %s is building %s, which is no longer available.",
                     pcity->name, get_impr_name_ex(pcity, id));
    return true;
  }
  // A stock equal to the cost is enough. A shortfall leaves the shields in place for the next
  // turn.
  if (pcity->shield_stock < improvement_value(id)) {
    return true;
  }

  // A player has one palace. The old one is removed before the new one is added, and the search
  // can stop at the first city found.
  if (id == B_PALACE) {
    city_list_iterate(&pplayer->cities, other) {
      if (other != pcity && city_got_building(other, B_PALACE)) {
        city_remove_improvement(other, B_PALACE);
        break;
      }
    } city_list_iterate_end;
  }

  const bool space_part = is_space_part(id);

  if (id == B_SSTRUCTURAL) {
    pplayer->spaceship.structurals++;
  } else if (id == B_SCOMP) {
    pplayer->spaceship.components++;
  } else if (id == B_SMODULE) {
    pplayer->spaceship.modules++;
  } else {
    city_add_improvement(pcity, id);
  }
  // The excess is carried over: a stock of 85 with a cost of 80 leaves 5 towards the next item.
  pcity->before_change_shields -= improvement_value(id);
  pcity->shield_stock -= improvement_value(id);
  pcity->turn_last_built = game.year;

  if (is_wonder(id)) {
    // Records which city holds the wonder, by id. The notice below goes to all players, whereas an
    // ordinary building is reported to its owner alone.
    game.global_wonders[id] = pcity->id;
    notify_player_ex(nullptr, pcity->x, pcity->y, E_WONDER_BUILD,
                     "Game: The %s have finished building %s in %s.",
                     get_nation_name_plural(pplayer->nation),
                     get_impr_name_ex(pcity, id), pcity->name);
    gamelog(4, "%s build %s in %s", get_nation_name_plural(pplayer->nation),
            get_improvement_name(id), pcity->name);
  } else {
    gamelog(28, "%s build %s in %s", get_nation_name_plural(pplayer->nation),
            get_improvement_name(id), pcity->name);
  }
  notify_player_ex(pplayer, pcity->x, pcity->y, E_IMP_BUILD,
                   "Game: %s has finished building %s.", pcity->name,
                   get_improvement_name(id));

  // Done after the wonder has been added and paid for, so the advances are granted with the city
  // already in its finished state.
  if (id == B_MOSKEL) {
    grant_research_wonder(pplayer, id);
  }

  if (space_part) {
    // The announcement is tied to leaving SSHIP_NONE, so only the first part is proclaimed to the
    // world; later parts just update the spaceship information.
    if (pplayer->spaceship.state == SSHIP_NONE) {
      notify_player_ex(nullptr, pcity->x, pcity->y, E_SPACESHIP,
                       "Game: The %s have started building a spaceship!",
                       get_nation_name_plural(pplayer->nation));
      pplayer->spaceship.state = SSHIP_STARTED;
    }
    send_spaceship_info(pplayer, nullptr);
  } else {
    // A new building can change the city's output, so its figures are recomputed before the next
    // target is chosen. Space parts add nothing to the city and skip this.
    city_refresh(pcity);
  }

  // The worklist has priority over the advisor. With no usable entry, a city that made a space
  // part goes on with the same part, while one that finished a building needs a new target.
  if (!worklist_change_build_target(pplayer, pcity) && !space_part) {
    freelog(LOG_DEBUG, "Trying advisor_choose_build.");
    advisor_choose_build(pplayer, pcity);
    freelog(LOG_DEBUG, "Advisor_choose_build didn't kill us.");
  }
  return true;
}

/* ---- units ---------------------------------------------------------------- */

bool city_build_unit(struct player *pplayer, struct city *pcity)
{
  // As with buildings, the upgrade comes first so that type, cost and population price belong to
  // the newer unit.
  upgrade_unit_prod(pcity);

  const int type = pcity->currently_building;

  // Barbarians are exempt from the availability test and may build types that the city could not
  // otherwise produce.
  if (!can_build_unit_direct(pcity, type) && !is_barbarian(pplayer)) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                     "Game: %s is building %s, which is no longer available.",
                     pcity->name, unit_name(type));
    freelog(LOG_VERBOSE, "%s's %s tried build %s, which is not available",
            pplayer->name, pcity->name, unit_name(type));
    return true;
  }
  if (pcity->shield_stock < unit_value(type)) {
    return true;
  }

  const int pop_cost = unit_pop_value(type);

  // With a population cost of 2, a city of size 3 builds and shrinks to 1. At size 2 it is
  // disbanded into the unit if the option is set, and otherwise waits; at size 1 it waits in
  // either case. The result is inverted because disband_city returns true when the city is gone,
  // while this method returns false then.
  if (pop_cost == pcity->size && is_city_option_set(pcity, CITYO_DISBAND)) {
    return !disband_city(pcity);
  }
  // Waiting keeps the shields, so the unit is completed in a later turn once the city has grown
  // enough.
  if (pop_cost >= pcity->size) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                     "Game: %s can't build %s yet.", pcity->name,
                     unit_name(type));
    return true;
  }

  pcity->turn_last_built = game.year;
  create_unit(pplayer, pcity->x, pcity->y, type,
              do_make_unit_veteran(pcity, type), pcity->id, -1);
  // The checks above leave at least one citizen, so the city survives and pcity remains usable for
  // the booking below.
  if (pop_cost > 0 && !city_reduce_size(pcity, pop_cost)) {
    /* Never: the cost is below the size. */
    return false;
  }
  pcity->before_change_shields -= unit_value(type);
  pcity->shield_stock -= unit_value(type);
  notify_player_ex(pplayer, pcity->x, pcity->y, E_UNIT_BUILD,
                   "Game: %s is finished building %s.", pcity->name,
                   unit_name(type));
  gamelog(21, "%s build %s in %s (%i,%i)",
          get_nation_name_plural(pplayer->nation), unit_name(type),
          pcity->name, pcity->x, pcity->y);

  // Without a worklist entry the city repeats the same unit type, since currently_building is
  // untouched. A type with F_UNIQUE is not repeated; the advisor picks a building instead.
  if (!worklist_change_build_target(pplayer, pcity)
      && unit_type_flag(type, F_UNIQUE)) {
    advisor_choose_build(pplayer, pcity);
  }
  return true;
}

bool disband_city(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);
  const int type = pcity->currently_building;
  // The nearest other city of the owner takes over the units. Passing pcity excludes the city
  // about to vanish; with no other city left nothing is changed and false is returned.
  struct city *rcity =
      find_closest_owned_city(pplayer, pcity->x, pcity->y, false, pcity);

  if (!rcity) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                     "Game: %s can't build %s yet, and we can't disband our "
                     "only city.",
                     pcity->name, unit_name(type));
    return false;
  }

  // The order matters. The new unit is created with this city as its home, so the transfer that
  // follows moves it to rcity along with the others, and only then is the city removed. Removing
  // it earlier would leave units without a home to be moved from.
  create_unit(pplayer, pcity->x, pcity->y, type,
              do_make_unit_veteran(pcity, type), pcity->id, -1);
  transfer_city_units(pplayer, pplayer, &pcity->units_supported, rcity, pcity,
                      -1, true);
  notify_player_ex(pplayer, pcity->x, pcity->y, E_UNIT_BUILD,
                   "Game: %s is disbanded into %s.", pcity->name,
                   unit_name(type));
  gamelog(21, "%s (%i, %i) disbanded into %s by the %s", pcity->name, pcity->x,
          pcity->y, unit_name(type), get_nation_name_plural(pplayer->nation));
  remove_city(pcity);
  return true;
}

/* ---- worklist ------------------------------------------------------------- */

bool worklist_change_build_target(struct player *pplayer, struct city *pcity)
{
  struct worklist *pwl = &pcity->worklist;

  // An empty list returns silently. The notice at the end is thus sent only when this call has
  // used up or purged the last entry, not on each later turn.
  if (worklist_is_empty(pwl)) {
    return false;
  }

  bool success = false;
  int i = 0;
  int target;
  bool is_unit;

  // Index i moves only past postponed entries. Removing an entry shifts the next one into place,
  // so those paths continue with the same i. Given X to purge, Y to postpone and Z buildable: X is
  // removed at 0, Y stays at 0, Z is found at 1, chosen and removed, and the list is left holding
  // Y.
  while (!success && worklist_peek_ith(pwl, &target, &is_unit, i)) {
    /* The entry's id came from a client: an unknown one is dropped. */
    if (is_unit ? !unit_type_exists(target) : !improvement_exists(target)) {
      freelog(LOG_ERROR, "%s's worklist holds an unknown %s %d", pcity->name,
              is_unit ? "unit type" : "improvement", target);
      worklist_remove(pwl, i);
      continue;
    }

    int new_target = target;

    if (is_unit) {
      // The normal case: the entry can be built as it stands and new_target remains equal to
      // target.
      if (can_build_unit(pcity, target)) {
        success = true;
      } else {
        // An upgrade is found only if the listed type is itself directly buildable, although
        // can_build_unit refused it. Otherwise the result is -1 and the listed type is kept for
        // the test below.
        const int up = unit_upgrades_to(pcity, target);

        new_target = up >= 0 ? up : target;
        // The test is on the upgraded type. An entry that can never be built is removed, whereas
        // one that is merely too early stays in the list for another turn.
        if (!can_eventually_build_unit(pcity, new_target)) {
          notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                           "Game: %s can't build %s from the worklist.  "
                           "Purging...",
                           pcity->name, unit_name(new_target));
          worklist_remove(pwl, i);
          continue;
        }
        if (new_target != target) {
          notify_player_ex(pplayer, pcity->x, pcity->y, E_WORKLIST,
                           "Game: Production of %s is upgraded to %s in %s.",
                           unit_name(target), unit_name(new_target),
                           pcity->name);
          success = true;
        } else {
          notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                           "Game: %s can't build %s from the worklist; tech "
                           "not yet available.  Postponing...",
                           pcity->name, unit_name(target));
        }
      }
    } else {
      if (can_build_improvement(pcity, target)) {
        success = true;
      } else {
        // Returns the same id when there is no upgrade, so comparing with target is enough to tell
        // whether one was found.
        new_target = improvement_upgrades_to(pcity, target);
        if (!can_eventually_build_improvement(pcity, new_target)) {
          notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                           "Game: %s can't build %s from the worklist.  "
                           "Purging...",
                           pcity->name, get_impr_name_ex(pcity, new_target));
          worklist_remove(pwl, i);
          continue;
        }
        if (new_target != target) {
          /* The names come from one static buffer: keep the first. */
          const std::string old_name = get_impr_name_ex(pcity, target);

          notify_player_ex(pplayer, pcity->x, pcity->y, E_WORKLIST,
                           "Game: Production of %s is upgraded to %s in %s.",
                           old_name.c_str(),
                           get_impr_name_ex(pcity, new_target), pcity->name);
          // An upgraded improvement counts as found at once, since improvement_upgrades_to returns
          // a different id only after checking that the city can build it.
          success = true;
        } else if (player_knows_improvement_tech(pplayer, target)) {
          // The technology is known, so something else blocks the building. B_LAST here means that
          // no other building is required, which leaves no reason to report.
          const int bldg_req = get_improvement_type(target)->bldg_req;

          if (bldg_req == B_LAST) {
            notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                             "Game: %s can't build %s from the worklist; "
                             "Reason unknown!  Postponing...",
                             pcity->name, get_impr_name_ex(pcity, target));
          } else {
            // Copied for the same reason as old_name above: the second name in this message would
            // overwrite the first.
            const std::string name = get_impr_name_ex(pcity, target);

            notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                             "Game: %s can't build %s from the worklist; "
                             "need to have %s first.  Postponing...",
                             pcity->name, name.c_str(),
                             get_impr_name_ex(pcity, bldg_req));
          }
        } else {
          notify_player_ex(pplayer, pcity->x, pcity->y, E_CITY_CANTBUILD,
                           "Game: %s can't build %s from the worklist; tech "
                           "not yet available.  Postponing...",
                           pcity->name, get_impr_name_ex(pcity, target));
        }
      }
    }

    if (success) {
      // The entry is removed only after its target has been taken over; new_target may differ from
      // what the list held.
      change_build_target(pplayer, pcity, new_target, is_unit, E_WORKLIST);
      worklist_remove(pwl, i);
    } else {
      i++;
    }
  }

  if (worklist_is_empty(pwl)) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_WORKLIST,
                     "Game: %s's worklist is now empty.", pcity->name);
  }
  return success;
}

void advisor_choose_build(struct player *pplayer, struct city *pcity)
{
  struct ai_choice choice;

  init_choice(&choice);
  // Players not run by the AI have their buildings evaluated here, just before the advisor draws
  // its choice from the city.
  if (!pplayer->ai.control) {
    srv_ai_eval_buildings(pcity);
  }
  srv_ai_advisor_choose_building(pcity, &choice);
  freelog(LOG_DEBUG,
          "Advisor_choose_build got %d/%d from ai_advisor_choose_building.",
          choice.choice, choice.want);

  // The choice is checked against the improvement range and must be wanted. Failing that, the loop
  // below takes the first buildable improvement in id order, leaving out the palace so that the
  // capital is not moved by accident. Last comes the advisor's choice even without want. If that
  // is out of range too, production stays as it was.
  if (choice.choice >= 0 && choice.choice < B_LAST && choice.want > 0) {
    change_build_target(pplayer, pcity, choice.choice, false, E_IMP_AUTO);
    return;
  }

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (id != B_PALACE && can_build_improvement(pcity, id)) {
      change_build_target(pplayer, pcity, id, false, E_IMP_AUTO);
      return;
    }
  }
  if (choice.choice >= 0 && choice.choice < B_LAST) {
    change_build_target(pplayer, pcity, choice.choice, false, E_IMP_AUTO);
  }
}

/* ---- upgrades of production ----------------------------------------------- */

int unit_upgrades_to(struct city *pcity, int id)
{
  // A type that the city can't build directly has no upgrade, whatever its successors are.
  if (!can_build_unit_direct(pcity, id)) {
    return -1;
  }

  int best = id;
  int check = id;

  /* Each step goes to a later type, so the chain ends; the bound only
   * guards against a ruleset that loops. */
  for (int steps = 0; steps < game.num_unit_types; steps++) {
    const int next = get_unit_type(check)->obsoleted_by;

    if (!unit_type_exists(next)) {
      break;
    }
    check = next;
    // The walk goes on past successors that can't be built and remembers the latest that can. If A
    // leads to B and B to C, with only A and C buildable, the result is C.
    if (can_build_unit_direct(pcity, check)) {
      best = check;
    }
  }
  return best == id ? -1 : best;
}

void upgrade_unit_prod(struct city *pcity)
{
  const int id = pcity->currently_building;
  const int up = unit_upgrades_to(pcity, id);

  if (up >= 0 && can_build_unit_direct(pcity, up)) {
    notify_player_ex(city_owner(pcity), pcity->x, pcity->y, E_UNIT_UPGRADED,
                     "Game: Production of %s is upgraded to %s in %s.",
                     unit_name(id), unit_name(up), pcity->name);
    // Only the target changes; the shields collected so far stay in stock and count towards the
    // new type.
    pcity->currently_building = up;
  }
}

int improvement_upgrades_to(struct city *pcity, int imp)
{
  // Barracks are the only improvements with an upgrade path. The newest kind is tried first, so a
  // city able to build both goes straight to B_BARRACKS3.
  if (imp == B_BARRACKS) {
    if (can_build_improvement(pcity, B_BARRACKS3)) {
      return B_BARRACKS3;
    }
    if (can_build_improvement(pcity, B_BARRACKS2)) {
      return B_BARRACKS2;
    }
  } else if (imp == B_BARRACKS2 && can_build_improvement(pcity, B_BARRACKS3)) {
    return B_BARRACKS3;
  }
  return imp;
}

// Switches production from b1 to b2 if b1 is being built and b2 is available. The is_building_unit
// test is needed because currently_building may hold a unit type with the same number as b1.
void obsolete_building_test(struct city *pcity, int b1, int b2)
{
  if (!pcity->is_building_unit && pcity->currently_building == b1
      && can_build_improvement(pcity, b2)) {
    pcity->currently_building = b2;
  }
}

void upgrade_building_prod(struct city *pcity)
{
  // The order makes plain barracks jump to the third kind when possible and fall back to the
  // second. After a switch to B_BARRACKS3 the remaining tests no longer match, so they do nothing.
  obsolete_building_test(pcity, B_BARRACKS, B_BARRACKS3);
  obsolete_building_test(pcity, B_BARRACKS, B_BARRACKS2);
  obsolete_building_test(pcity, B_BARRACKS2, B_BARRACKS3);
}

/* ---- obsolete buildings --------------------------------------------------- */

void remove_obsolete_buildings_city(struct city *pcity, bool refresh)
{
  struct player *pplayer = city_owner(pcity);
  bool sold = false;

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    // Wonders are kept even when obsolete; ordinary buildings are sold.
    if (city_got_building(pcity, id) && !is_wonder(id)
        && improvement_obsolete(pplayer, id)) {
      do_sell_building(pplayer, pcity, id);
      notify_player_ex(pplayer, pcity->x, pcity->y, E_IMP_SOLD,
                       "Game: %s is selling %s (obsolete) for %d.",
                       pcity->name, get_improvement_name(id),
                       improvement_value(id));
      sold = true;
    }
  }
  // One refresh after the loop serves all the sales. A caller passing false takes on the refresh
  // and the sending of city and player information itself.
  if (sold && refresh) {
    city_refresh(pcity);
    send_city_info(pplayer, pcity);
    send_player_info(pplayer, nullptr);
  }
}

void remove_obsolete_buildings(struct player *pplayer)
{
  city_list_iterate(&pplayer->cities, pcity) {
    // No refresh is done per city, so after this call the figures of cities that sold something
    // are out of date until the caller refreshes them.
    remove_obsolete_buildings_city(pcity, false);
  } city_list_iterate_end;
}

/* ---- start of turn -------------------------------------------------------- */

void define_orig_production_values(struct city *pcity)
{
  // Keeps the target held at the start of the turn, so that a later change can be compared with
  // it. Id and kind must be stored together, as the id alone does not tell a unit from an
  // improvement.
  pcity->changed_from_id = pcity->currently_building;
  pcity->changed_from_is_unit = pcity->is_building_unit;
  freelog(LOG_DEBUG, "In %s, building %s.  Beg of Turn shields = %d",
          pcity->name,
          pcity->changed_from_is_unit
              ? unit_name(pcity->changed_from_id)
              : get_improvement_name(pcity->changed_from_id),
          pcity->before_change_shields);
}

void begin_cities_turn(struct player *pplayer)
{
  // To be run before production is changed in the new turn; otherwise the changed target would be
  // recorded as the original one.
  city_list_iterate(&pplayer->cities, pcity) {
    define_orig_production_values(pcity);
  } city_list_iterate_end;
}

void nullify_caravan_and_disband_plus(struct city *pcity)
{
  pcity->disbanded_shields = 0;
  pcity->caravan_shields = 0;
}

void nullify_prechange_production(struct city *pcity)
{
  // Clears the whole record of shields gathered before a change of production, while the stock
  // itself stays as it is.
  nullify_caravan_and_disband_plus(pcity);
  pcity->before_change_shields = 0;
}
