/*
 * unittools_combat: the fight in rounds, veterans, the loser's side and
 * the location phrases of combat messages.
 */
#include <string>

#include "aishared.h"
#include "city.h"
#include "combat.h"
#include "game.h"
#include "gamelog.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "unit.h"
#include "unittools.h"
#include "unittools_internal.h"
#include "unittype.h"

// The phrase starts with a space so that it can follow a unit name directly in a message. A caller
// that needs it beyond the next call must copy it, as kill_unit does.
const char *get_location_str(struct player *pplayer, int x, int y, bool use_at)
{
  static char buffer[96];
  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    my_snprintf(buffer, sizeof(buffer), use_at ? " at %s" : " in %s",
                pcity->name);
    return buffer;
  }

  pcity = dist_nearest_city(pplayer, x, y, false, false);
  if (pcity) {
    my_snprintf(buffer, sizeof(buffer),
                is_tiles_adjacent(x, y, pcity->x, pcity->y) ? " outside %s"
                                                            : " near %s",
                pcity->name);
  } else {
    // Without any city the buffer must be cleared, or the phrase of an earlier call would be
    // returned.
    buffer[0] = '\0';
  }
  return buffer;
}

const char *get_location_str_in(struct player *pplayer, int x, int y)
{
  return get_location_str(pplayer, x, y, false);
}

const char *get_location_str_at(struct player *pplayer, int x, int y)
{
  return get_location_str(pplayer, x, y, true);
}

// A unit that is already a veteran returns before any draw. Otherwise an owner with the active
// wonder B_KELVARO gets the promotion for certain, and others get it one time in two.
void maybe_make_veteran(struct unit *punit)
{
  if (punit->veteran) {
    return;
  }
  if (player_owns_active_wonder(unit_owner(punit), B_KELVARO)) {
    punit->veteran = true;
  } else {
    punit->veteran = myrand(2) == 1;
  }
}

void unit_versus_unit(struct unit *attacker, struct unit *defender)
{
  // Both strengths and the firepower are fixed before the first round, so damage taken during the
  // fight does not change the odds.
  const int attackpower = get_total_attack_power(attacker, defender);
  const int defensepower = get_total_defense_power(attacker, defender);
  int attack_firepower, defense_firepower;

  get_modified_firepower(attacker, defender, &attack_firepower,
                         &defense_firepower);

  freelog(LOG_VERBOSE,
          "attack:%d, defense:%d, attack firepower:%d, defense firepower:%d",
          attackpower, defensepower, attack_firepower, defense_firepower);

  // A side without strength loses outright, the attacker if both have none. This also keeps the
  // sum passed to myrand above zero.
  if (attackpower == 0) {
    attacker->hp = 0;
  } else if (defensepower == 0) {
    defender->hp = 0;
  }
  while (attacker->hp > 0 && defender->hp > 0) {
    const RANDOM_TYPE draw =
        myrand(static_cast<RANDOM_TYPE>(attackpower + defensepower));

    // With attack 100 and defense 300 the draw runs from 0 to 399, and the 100 values from 300 up
    // are hits on the defender, one chance in four. Each round hurts just one side, so the two
    // cannot fall together.
    if (draw >= static_cast<RANDOM_TYPE>(defensepower)) {
      defender->hp -= attack_firepower;
    } else {
      attacker->hp -= defense_firepower;
    }
  }
  // The last hit may overshoot: 10 hit points less a firepower of 30 gives -20, which is stored as
  // 0.
  attacker->hp = MAX(attacker->hp, 0);
  defender->hp = MAX(defender->hp, 0);

  if (attacker->hp > 0) {
    maybe_make_veteran(attacker);
  } else if (defender->hp > 0) {
    maybe_make_veteran(defender);
  }
}

void kill_unit(struct unit *pkiller, struct unit *punit)
{
  struct player *pvictim = unit_owner(punit);
  struct player *pvictor = unit_owner(pkiller);
  // Position and types are copied now because they are still needed after units have been removed,
  // when punit may be gone.
  const int x = punit->x, y = punit->y;
  const int killer_type = pkiller->type;
  const int lost_type = punit->type;
  struct tile *ptile = map_get_tile(x, y);
  const std::string loc_str = get_location_str_in(pvictim, x, y);
  int unitcount = 0;

  // The ransom applies only to a barbarian leader alone on its tile, taken by a ground or
  // helicopter unit.
  if (is_barbarian(pvictim) && unit_has_role(punit->type, L_BARBARIAN_LEADER)
      && unit_list_size(&ptile->units) == 1
      && (is_ground_unit(pkiller) || is_heli_unit(pkiller))) {
    // The ransom is what the barbarians have, up to 100 gold: with 250 they pay 100, with 40 they
    // pay 40.
    const int ransom = CLIP(0, pvictim->economic.gold, 100);

    notify_player_ex(pvictor, pkiller->x, pkiller->y, E_UNIT_WIN_ATT,
                     "Game: Barbarian leader captured, %d gold ransom paid.",
                     ransom);
    pvictor->economic.gold += ransom;
    pvictim->economic.gold -= ransom;
    send_player_info(pvictor, nullptr);
    // Setting the count to 1 sends the captured leader down the single-loss path below, where it
    // is removed.
    unitcount = 1;
  } else {
    unit_list_iterate(ptile->units, pother) {
      // Only units at war with the victor count. Others sharing the tile neither add to the losses
      // nor die as part of the stack.
      if (pplayers_at_war(unit_owner(pother), pvictor)) {
        unitcount++;
      }
    } unit_list_iterate_end;
  }

  // Where the stack is not vulnerable, only the defender dies, however many units stand with it.
  if (!is_stack_vulnerable(x, y) || unitcount == 1) {
    notify_player_ex(pvictim, x, y, E_UNIT_LOST,
                     "Game: %s lost to an attack by %s's %s%s.",
                     unit_name(punit->type), pvictor->name,
                     unit_name(killer_type), loc_str.c_str());
    gamelog(22, "%s lose %s to the %s",
            get_nation_name_plural(pvictim->nation), unit_name(punit->type),
            get_nation_name_plural(pvictor->nation));
    wipe_unit(punit);
    return;
  }

  // A count of 0 here would mean that not even the defender is at war with the victor, which
  // breaks what this function assumes.
  if (unitcount < 2) {
    die("Error in kill_unit, unitcount is %i", unitcount);
  }

  // The tally is kept per player slot, since a stack may hold units of several owners, and is
  // taken before any removal so that each gets one total.
  int num_killed[MAX_NUM_PLAYER_SLOTS] = {};

  unit_list_iterate(ptile->units, pother) {
    if (pplayers_at_war(unit_owner(pother), pvictor)) {
      num_killed[unit_owner(pother)->player_no]++;
    }
  } unit_list_iterate_end;

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    if (num_killed[i] == 1) {
      notify_player_ex(get_player(i), x, y, E_UNIT_LOST,
                       "Game: You lost %d unit to an attack from %s's %s%s.",
                       num_killed[i], pvictor->name, unit_name(killer_type),
                       loc_str.c_str());
    } else if (num_killed[i] > 1) {
      notify_player_ex(get_player(i), x, y, E_UNIT_LOST,
                       "Game: You lost %d units to an attack from %s's "
                       "%s%s.",
                       num_killed[i], pvictor->name, unit_name(killer_type),
                       loc_str.c_str());
    }
  }

  // Ids are used because the list shrinks as units die, and the war test is repeated so that
  // exactly the units counted above are removed.
  for (int id : tile_unit_ids(x, y)) {
    struct unit *pother = unit_still_at(id, x, y);

    if (pother && pplayers_at_war(unit_owner(pother), pvictor)) {
      notify_player_ex(unit_owner(pother), x, y, E_UNIT_LOST,
                       "Game: %s lost to an attack from %s's %s.",
                       unit_name(pother->type), pvictor->name,
                       unit_name(killer_type));
      gamelog(22, "%s lose %s to the %s",
              get_nation_name_plural(unit_owner(pother)->nation),
              unit_name(pother->type),
              get_nation_name_plural(pvictor->nation));
      // Cargo is not taken along here: enemy cargo has its own turn in the loop, and cargo of
      // players not at war is dealt with by the last step.
      wipe_unit_spec_safe(pother, false);
    }
  }

  /* Units of players not at war with the victor stay; at sea those whose
   * transport died need room on what is left. */
  settle_survivors_at_sea(x, y, lost_type);
}
