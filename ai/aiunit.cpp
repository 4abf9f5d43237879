/*
 * aiunit: unit dispatcher, roles and ratings of the computer players.
 */
#include "aiunit.h"

#include <vector>

#include "advmilitary.h"
#include "aiair.h"
#include "aibarbarian.h"
#include "aidata.h"
#include "aidiplomat.h"
#include "aiexplorer.h"
#include "aiguard.h"
#include "ailog.h"
#include "aisettler.h"
#include "aitools.h"
#include "autosettlers.h"
#include "barbarian.h"
#include "citytools.h"
#include "combat.h"
#include "game.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "rand.h"
#include "tech.h"
#include "unithand.h"
#include "unittools.h"

// Runs the units of a computer player for the turn and keeps the roles that link them.
// ai_manage_units hands the units to ai_manage_unit, which picks a handler by flags and type;
// military units go to ai_manage_military, where ai_military_findjob sets a role and a switch
// carries it out. Role changes go through ai_unit_new_role, which keeps charge, bodyguard,
// goto_dest and the reserved city sites in step. Handlers can lose their unit, so its id is kept
// and looked up again. Ratings and the choice of a unit type for a role sit beside this.
int simple_ai_types[U_LAST + 1];

/* Carriers and large transports carry this many units or more. */
#define AI_SIMPLE_MAX_CAPACITY 7

// Fills the list in ascending id order and closes it with U_LAST, so readers can walk it without a
// count. It mirrors the unit types as they are at the time of the call.
void update_simple_ai_types(void)
{
  int i = 0;

  for (int id = 0; id < game.num_unit_types && id < U_LAST; id++) {
    const struct unit_type *ptype = get_unit_type(id);

    if (unit_type_exists(id) && !unit_type_flag(id, F_NONMIL)
        && !unit_type_flag(id, F_MISSILE)
        && !unit_type_flag(id, F_NO_LAND_ATTACK)
        && ptype->move_type != AIR_MOVING
        && ptype->transport_capacity <= AI_SIMPLE_MAX_CAPACITY) {
      simple_ai_types[i++] = id;
    }
  }
  /* At most U_LAST types are listed: the end mark has its own entry. */
  qv_assert(i <= U_LAST);
  simple_ai_types[i] = U_LAST;
}

// Uses the moves and hit points of this moment, so the number is out of date once the unit moves
// or fights.
int unit_att_rating_now(const struct unit *punit)
{
  return unittype_att_rating(punit->type, punit->veteran, punit->moves_left,
                             punit->hp);
}

int unit_att_rating_sq(const struct unit *punit)
{
  // The product is formed in long long; the int result has room for ratings up to 46340.
  const long long v = unit_att_rating(punit);

  return static_cast<int>(v * v);
}

// The order matters: what the old role holds is released while its fields are still intact, then
// the new role and target are written, and only then is a new city site reserved.
void ai_unit_new_role(struct unit *punit, enum ai_unit_task task, int x, int y)
{
  struct unit *charge = find_unit_by_id(punit->ai.charge);
  struct unit *bodyguard = find_unit_by_id(punit->ai.bodyguard);

  if (task == AIUNIT_NONE || task == AIUNIT_DEFEND_HOME) {
    ai_clear_ferry(punit);
  }

  if (punit->activity == ACTIVITY_GOTO) {
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
  }

  // A founder's goto_dest is the site it reserved, so the reservation must be given back before
  // the target is overwritten below.
  if (punit->ai.ai_role == AIUNIT_BUILD_CITY) {
    if (is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)) {
      remove_city_from_minimap(punit->goto_dest.x, punit->goto_dest.y);
    } else {
      freelog(LOG_ERROR, "city founder %d had no site to give back",
              punit->id);
    }
  }

  // Cleared only if the charge still names this unit. It may have another guard by now, or have
  // set -1 to ask for one, and that must stay.
  if (charge && charge->ai.bodyguard == punit->id) {
    charge->ai.bodyguard = 0;
  }
  punit->ai.charge = 0;

  punit->ai.ai_role = task;
  // The pair (-1, -1) stands for no target; any other pair must be a real map position.
  if (x == -1 && y == -1) {
    punit->goto_dest.x = -1;
    punit->goto_dest.y = -1;
  } else {
    qv_assert(is_normal_map_pos(x, y));
    punit->goto_dest.x = x;
    punit->goto_dest.y = y;
  }

  // A unit without a task frees its guard too. The call comes back through the charge test above,
  // which clears this unit's bodyguard field, and the self test keeps a unit that names itself
  // from recursing without end.
  if (task == AIUNIT_NONE && bodyguard && bodyguard != punit) {
    ai_unit_new_role(bodyguard, AIUNIT_NONE, -1, -1);
  }

  if (task == AIUNIT_BUILD_CITY) {
    qv_assert(is_normal_map_pos(x, y));
    add_city_to_minimap(x, y);
  }
}

int ai_wants_role_unit(struct player *pplayer, struct city *pcity, int role,
                       int want)
{
  // Goes from the last unit of the role to the first and stops at the first the city can build. If
  // of A, B and C only B can be built, the advance for C gains the want, B is returned and A is
  // not looked at.
  for (int i = num_role_units(role) - 1; i >= 0; i--) {
    const int iunit = get_role_unit(role, i);

    if (can_build_unit(pcity, iunit)) {
      return iunit;
    }
    const int itech = get_unit_type(iunit)->tech_requirement;

    // The range test keeps a requirement that is no real advance from being used as an index. A
    // unit held back for another reason, with its advance known, adds no want.
    if (itech >= 0 && itech < A_LAST
        && get_invention(pplayer, itech) != TECH_KNOWN) {
      pplayer->ai.tech_want[itech] += want;
    }
  }
  return U_LAST;
}

void ai_choose_role_unit(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice, int role, int want)
{
  // The wants for missing advances are raised even when no unit can be built. In that case the
  // choice is left as it was, and in neither case are its want or type set here.
  const int type = ai_wants_role_unit(pplayer, pcity, role, want);

  if (type != U_LAST) {
    choice->choice = type;
  }
}

namespace {

/* Below a quarter of its hit points a unit goes to rest. */
constexpr double RECOVERY_SHARE = 0.25;
/* A barbarian unit with nothing around is retired at draws above 90. */
constexpr int RETIRE_DRAW = 90;
/* The square around a barbarian unit that must hold no enemy. */
constexpr int RETIRE_RADIUS = 3;

// Units can die or appear while others are being run, which would upset a walk over the live list;
// ids can be checked again one by one.
std::vector<int> unit_id_snapshot(struct player *pplayer)
{
  std::vector<int> ids;

  ids.reserve(static_cast<size_t>(unit_list_size(&pplayer->units)));
  unit_list_iterate(pplayer->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  return ids;
}

} // namespace

void ai_manage_units(struct player *pplayer)
{
  ai_airlift(pplayer);
  // The second pass lets units that still have moves act on what the first pass changed. Its fresh
  // snapshot also takes in units that joined in the meantime.
  for (int pass = 0; pass < 2; pass++) {
    for (const int id : unit_id_snapshot(pplayer)) {
      // Looked up among the player's own units, so one that died or changed hands since the
      // snapshot is passed over.
      struct unit *punit = player_find_unit_by_id(pplayer, id);

      if (punit) {
        ai_manage_unit(pplayer, punit);
      }
    }
  }
}

bool unit_can_be_retired(struct unit *punit)
{
  // Fuel serves as a delay here, and each call counts it down by one: with a fuel of 2 the first
  // two calls return false and the third is the first to look around.
  if (punit->fuel > 0) {
    punit->fuel--;
    return false;
  }
  struct player *owner = unit_owner(punit);
  const struct city *here = map_get_city(punit->x, punit->y);

  if (here && pplayers_allied(city_owner(here), owner)) {
    return false;
  }
  // Covers 7 by 7 tiles around the unit, its own included; one city or unit of a player at war
  // with the owner is enough to keep it.
  square_iterate(punit->x, punit->y, RETIRE_RADIUS, x, y) {
    const struct city *pcity = map_get_city(x, y);

    if (pcity && pplayers_at_war(city_owner(pcity), owner)) {
      return false;
    }
    unit_list_iterate(map_get_tile(x, y)->units, aunit) {
      if (pplayers_at_war(unit_owner(aunit), owner)) {
        return false;
      }
    } unit_list_iterate_end;
  } square_iterate_end;
  return true;
}

void ai_manage_unit(struct player *pplayer, struct unit *punit)
{
  qv_assert(punit->type >= 0 && punit->type < U_LAST);
  qv_assert(pplayer->player_no < MAX_NUM_PLAYER_SLOTS);

  if (is_barbarian(pplayer)) {
    // The draw runs from 0 to 99, so 91 to 99 retire the unit: 9 chances in 100 per call. The unit
    // is gone after wipe_unit, hence the return.
    if (unit_can_be_retired(punit) && myrand(100) > RETIRE_DRAW) {
      wipe_unit(punit);
      return;
    }
    if (!is_military_unit(punit)
        && !unit_has_role(punit->type, L_BARBARIAN_LEADER)) {
      freelog(LOG_VERBOSE, "Barbarians picked up non-military unit.");
      return;
    }
  }

  // Stands before the test for moves, so a unit that cannot act any more still asks for a new
  // guard.
  if (punit->ai.bodyguard > 0 && !find_unit_by_id(punit->ai.bodyguard)) {
    UNIT_LOG(LOG_DEBUG, punit, "lost bodyguard, asking for new");
    punit->ai.bodyguard = -1;
  }
  if (punit->moves_left <= 0) {
    return;
  }
  // The claim on a boat lasts only until the unit is next run; ai_gothere makes it again if the
  // trip still needs one.
  ai_clear_ferry(punit);

  // The first match wins, so the order of the tests matters. An air unit that can carry others,
  // for example, goes to the ferry handler, because capacity is tested before air movement.
  if (unit_flag(punit, F_DIPLOMAT) || unit_flag(punit, F_SPY)) {
    ai_manage_diplomat(pplayer, punit);
  } else if (unit_flag(punit, F_SETTLERS) || unit_flag(punit, F_CITIES)) {
    ai_manage_settler(pplayer, punit);
  } else if (unit_flag(punit, F_TRADE_ROUTE)
             || unit_flag(punit, F_HELP_WONDER)) {
    ai_manage_caravan(pplayer, punit);
  } else if (unit_has_role(punit->type, L_BARBARIAN_LEADER)) {
    ai_manage_barbarian_leader(pplayer, punit);
  } else if (get_transporter_capacity(punit) > 0) {
    ai_manage_ferryboat(pplayer, punit);
  } else if (is_air_unit(punit)) {
    ai_manage_airunit(pplayer, punit);
  } else if (is_heli_unit(punit)) {
    /* Helicopters have no handler. */
  } else if (is_military_unit(punit)) {
    ai_manage_military(pplayer, punit);
  } else {
    (void)ai_manage_explorer(punit);
  }
}

void ai_manage_military(struct player *pplayer, struct unit *punit)
{
  // Under this handicap units that are sentried or fortified are left as they are, before any role
  // is worked out.
  if ((punit->activity == ACTIVITY_SENTRY
       || punit->activity == ACTIVITY_FORTIFIED)
      && ai_handicap(pplayer, H_AWAY)) {
    return;
  }
  const int id = punit->id;

  ai_military_findjob(pplayer, punit);

  switch (punit->ai.ai_role) {
  // Roles of settlers have no action here. Dropping them through ai_unit_new_role also gives back
  // a reserved city site.
  case AIUNIT_AUTO_SETTLER:
  case AIUNIT_BUILD_CITY:
    ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
    break;
  case AIUNIT_DEFEND_HOME:
  case AIUNIT_FORTIFY:
    ai_military_gohome(pplayer, punit);
    break;
  case AIUNIT_ATTACK:
    ai_military_attack(pplayer, punit);
    break;
  case AIUNIT_RUNAWAY:
    break;
  case AIUNIT_ESCORT:
    ai_military_bodyguard(pplayer, punit);
    break;
  case AIUNIT_EXPLORE:
    (void)ai_manage_explorer(punit);
    break;
  case AIUNIT_PILLAGE:
    handle_unit_activity_request(punit, ACTIVITY_PILLAGE);
    // Returns at once, so the closing step below cannot replace the pillaging with another
    // activity.
    return;
  case AIUNIT_RECOVER:
    ai_manage_hitpoint_recovery(punit);
    break;
  case AIUNIT_NONE:
    qv_assert(punit->ai.ai_role != AIUNIT_NONE);
    break;
  }

  punit = find_unit_by_id(id);
  if (!punit) {
    return;
  }
  const struct unit *boat = find_unit_by_id(punit->ai.ferryboat);

  // A unit on the same tile as its ferry is sentried instead of fortified. Elsewhere only idle
  // units dig in, so an activity set by a handler is kept.
  if (punit->ai.ferryboat > 0 && boat
      && same_pos(boat->x, boat->y, punit->x, punit->y)) {
    handle_unit_activity_request(punit, ACTIVITY_SENTRY);
  } else if (punit->activity == ACTIVITY_IDLE) {
    handle_unit_activity_request(punit, ACTIVITY_FORTIFYING);
  }
}

bool stay_and_defend(struct unit *punit)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  if (!pcity) {
    return false;
  }
  bool has_defense = false;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, pdefender) {
    // Only units with their home in this city count as its defence; visitors do not, as they may
    // leave.
    if (pdefender != punit && pdefender->homecity == pcity->id) {
      has_defense = true;
    }
  } unit_list_iterate_end;

  // The rehoming stands last because it sends a request, which should happen only when the city is
  // in danger and has no defender of its own. If the city cannot afford the upkeep, the unit does
  // not stay.
  if (!has_defense && pcity->ai.danger > 0
      && ai_unit_make_homecity(punit, pcity)) {
    ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, pcity->x, pcity->y);
    return true;
  }
  return false;
}

// Tries the jobs in order of precedence and returns at the first that fits: barbarian roles, the
// present charge, holding the city it stands in, urgent home defence, recovery, then home defence
// against a new charge, and last attack. q measures how much the home city needs this unit; 0 or
// less means it can go.
void ai_military_findjob(struct player *pplayer, struct unit *punit)
{
  struct city *pcity = find_city_by_id(punit->homecity);
  const struct unit_type *ptype = unit_type(punit);
  long long q = 0;

  if (pcity && pcity->ai.danger != 0
      && same_pos(punit->x, punit->y, pcity->x, pcity->y)) {
    // The city's defence as it would be without this unit.
    const long long def = static_cast<long long>(assess_defense(pcity))
                          - assess_defense_unit(pcity, punit, false);
    int val = assess_defense_unit(pcity, punit, false);

    if (unit_flag(punit, F_FIELDUNIT)) {
      val = -1;
    }
    unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, aunit) {
      // Another military unit in the city that defends at least as well, and is no field unit,
      // makes this one dispensable.
      if (aunit != punit && unit_owner(aunit) == pplayer
          && is_military_unit(aunit) && !unit_flag(aunit, F_FIELDUNIT)
          && assess_defense_unit(pcity, aunit, false) >= val) {
        val = 0;
      }
    } unit_list_iterate_end;

    if (unit_def_rating_basic_sq(punit) != 0 && ptype->defense_strength != 0) {
      // The more a unit is built for attack, the easier it is let go. With a danger of 100 and 300
      // defence left, attack 1 and defence 2 give 200 - 150 = 50, so it is needed; attack 4 and
      // defence 1 give 200 - 1200, so it is not.
      q = 2LL * pcity->ai.danger
          - def * ptype->attack_strength / ptype->defense_strength;
    }
    if (val <= 0 && q <= 0) {
      q = 0;
    }
  }

  if (is_barbarian(pplayer)) {
    if (can_unit_do_activity(punit, ACTIVITY_PILLAGE)
        && is_land_barbarian(pplayer)) {
      ai_unit_new_role(punit, AIUNIT_PILLAGE, -1, -1);
    } else {
      ai_unit_new_role(punit, AIUNIT_ATTACK, -1, -1);
    }
    return;
  }

  // The field holds the id of either a unit or a city, so it is looked up both ways. The job is
  // kept while the unit still wants a guard weaker than this one, or the city is urgent and its
  // danger exceeds its defence; otherwise it is dropped.
  if (punit->ai.charge != 0) {
    struct unit *charge_unit =
        player_find_unit_by_id(pplayer, punit->ai.charge);
    struct city *charge_city = find_city_by_id(punit->ai.charge);

    if (charge_unit && charge_unit->ai.bodyguard != 0
        && unit_def_rating_basic(punit) > unit_def_rating_basic(charge_unit)) {
      qv_assert(punit->ai.ai_role == AIUNIT_ESCORT);
      return;
    }
    if (charge_city && city_owner(charge_city) == pplayer
        && charge_city->ai.urgency != 0
        && charge_city->ai.danger > assess_defense_quadratic(charge_city)) {
      qv_assert(punit->ai.ai_role == AIUNIT_ESCORT);
      return;
    }
    ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
  }

  if (stay_and_defend(punit)) {
    struct city *here = map_get_city(punit->x, punit->y);

    UNIT_LOG(LOG_DEBUG, punit, "stays to defend %s", here ? here->name : "");
    return;
  }

  // A positive q implies that pcity exists, since q is raised only inside the block that tested
  // it. Later uses of pcity under q rely on this too.
  if (q > 0 && pcity->ai.urgency > 0) {
    ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, pcity->x, pcity->y);
    return;
  }

  // Recovery starts below a quarter of the hit points but ends only at full. A unit with a maximum
  // of 20 enters at 4 and stays in the role until it has 20, so it does not go back to fight half
  // healed.
  if ((punit->ai.ai_role == AIUNIT_RECOVER && punit->hp < ptype->hp)
      || punit->hp < RECOVERY_SHARE * ptype->hp) {
    UNIT_LOG(LOG_DEBUG, punit, "set to hp recovery");
    ai_unit_new_role(punit, AIUNIT_RECOVER, -1, -1);
    return;
  }

  // Must come before unit_move_turns, which reads the cost map made here.
  generate_warmap(map_get_city(punit->x, punit->y), punit);

  if (q > 0) {
    const int basic = MAX(unit_def_rating_basic_sq(punit), 1);

    q = q * 100 / basic;
    const int turns = unit_move_turns(punit, pcity->x, pcity->y);

    // The need is halved for each turn of travel, so 800 at two turns counts as 200. A shift by 64
    // bits or more is undefined for long long, so long trips give 0 directly.
    q = turns >= 63 ? 0 : q >> turns;
  }

  struct unit *aunit = nullptr;
  struct city *acity = nullptr;
  int val = 0;

  if (ptype->move_type == LAND_MOVING
      && unit_has_role(punit->type, L_DEFEND_GOOD)) {
    val = look_for_charge(pplayer, punit, &aunit, &acity);
  }

  // Home must outweigh the best charge strictly; on a tie the unit goes on to the charge, if there
  // is one.
  if (q > val) {
    ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, pcity->x, pcity->y);
    return;
  }
  if (acity) {
    ai_unit_new_role(punit, AIUNIT_ESCORT, acity->x, acity->y);
    // Set after the role change, because ai_unit_new_role resets the charge to 0.
    punit->ai.charge = acity->id;
    BODYGUARD_LOG(LOG_DEBUG, punit, "going to defend city");
    return;
  }
  if (aunit) {
    ai_unit_new_role(punit, AIUNIT_ESCORT, aunit->x, aunit->y);
    punit->ai.charge = aunit->id;
    BODYGUARD_LOG(LOG_DEBUG, punit, "going to defend unit");
    return;
  }

  if (ai_unit_attack_desirability(punit->type) != 0
      || (pcity && !same_pos(pcity->x, pcity->y, punit->x, punit->y))) {
    ai_unit_new_role(punit, AIUNIT_ATTACK, -1, -1);
  } else {
    // No target is needed, as ai_military_gohome finds the city from the unit's home instead of
    // goto_dest.
    ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, -1, -1);
  }
}

void ai_military_gohome(struct player *pplayer, struct unit *punit)
{
  struct city *pcity = find_city_by_id(punit->homecity);

  if (!pcity) {
    pcity =
        find_closest_owned_city(pplayer, punit->x, punit->y, false, nullptr);
  }
  if (!pcity) {
    return;
  }
  UNIT_LOG(LOG_DEBUG, punit, "go home to %s(%d,%d)", pcity->name, pcity->x,
           pcity->y);
  // The role is kept while the unit is on its way and dropped only on a call that finds it already
  // there.
  if (!same_pos(punit->x, punit->y, pcity->x, pcity->y)) {
    (void)ai_unit_goto(punit, pcity->x, pcity->y);
    return;
  }
  UNIT_LOG(LOG_DEBUG, punit, "go home successful; role AI_NONE");
  ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
  (void)ai_military_rampage(punit, 1, 1);
}

// Ends the role only at full hit points, in line with the test in ai_military_findjob, which
// renews it until then. In a city the unit rests where it is; outside it first heads for a safe
// city.
void ai_manage_hitpoint_recovery(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int id = punit->id;

  if (map_get_city(punit->x, punit->y)) {
    if (!ai_military_rampage(punit, 1, 99999)) {
      return;
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
    UNIT_LOG(LOG_DEBUG, punit, "recovering hit points.");
  } else {
    if (!ai_military_rampage(punit, 99999, 99999)) {
      return;
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
    struct city *safe = find_nearest_safe_city(punit);

    if (safe) {
      UNIT_LOG(LOG_DEBUG, punit, "going to %s to recover", safe->name);
      if (!ai_unit_goto(punit, safe->x, safe->y)) {
        freelog(LOG_DEBUG, "died trying to hide and recover");
        return;
      }
      punit = find_unit_by_id(id);
      if (!punit) {
        return;
      }
    } else {
      UNIT_LOG(LOG_DEBUG, punit, "didn't find a city to recover in!");
      // With nowhere to rest the role is dropped before attacking, so the unit is not held in
      // recovery while it fights.
      ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
      ai_military_attack(pplayer, punit);
      return;
    }
  }
  if (punit->hp == unit_type(punit)->hp) {
    UNIT_LOG(LOG_DEBUG, punit, "ready to kick ass again!");
    ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
  }
}
