/*
 * diplomats: the common rules of diplomat and spy actions, and the
 * actions that leave the target city as it is.
 */
#include "diplomats.h"

#include <climits>

#include "city.h"
#include "citytools.h"
#include "diplhand.h"
#include "events.h"
#include "game.h"
#include "gamelog.h"
#include "government.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "nation.h"
#include "notify.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Game-log level of an established embassy. */
constexpr int GAMELOG_EMBASSY = 8;

/* The scale of reputations; half of it is the neutral point of the
 * incident draw. */
constexpr int MAX_REPUTATION = 1000;

} // namespace

/* ---- embassy, investigation, sabotage list ------------------------------ */

void diplomat_embassy(struct player *pplayer, struct unit *pdiplomat,
                      struct city *pcity)
{
  // The foul and barbarian checks come first and end with the diplomat's death. Past them the
  // embassy is made with no draw of luck and no duel with defenders, so diplomat_infiltrate_city
  // plays no part here.
  struct player *cplayer = city_owner(pcity);

  if (!cplayer || cplayer == pplayer) {
    return;
  }
  const char *unit = unit_name(pdiplomat->type);

  // A foul diplomat is refused before the owner's kind is looked at, so the barbarian message
  // below is reached only by one that is not foul. Both sides are told here; barbarians get no
  // message.
  if (pdiplomat->foul) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s was executed in %s on suspicion of "
                     "spying.  The %s welcome future diplomatic efforts "
                     "providing the Ambassador is reputable.",
                     unit, pcity->name,
                     get_nation_name_plural(cplayer->nation));
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_FAILED,
                     "You executed a %s the %s had sent to establish an "
                     "embassy in %s for being untrustworthy",
                     unit, get_nation_name_plural(pplayer->nation),
                     pcity->name);
    wipe_unit(pdiplomat);
    return;
  }
  if (is_barbarian(cplayer)) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s was executed in %s by primitive %s.", unit,
                     pcity->name, get_nation_name_plural(cplayer->nation));
    wipe_unit(pdiplomat);
    return;
  }

  establish_embassy(pplayer, cplayer);
  notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_EMBASSY,
                   "Game: You have established an embassy in %s.",
                   pcity->name);
  notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_EMBASSY,
                   "Game: The %s have established an embassy in %s.",
                   get_nation_name_plural(pplayer->nation), pcity->name);
  gamelog(GAMELOG_EMBASSY, "%s establish an embassy in %s (%s) (%i,%i)",
          get_nation_name_plural(pplayer->nation), pcity->name,
          get_nation_name(cplayer->nation), pcity->x, pcity->y);

  // One is taken off, not SINGLE_MOVE as after a won duel, and the result is held at 0 for a unit
  // that has nothing left.
  pdiplomat->moves_left = MAX(0, pdiplomat->moves_left - 1);
  // For this action maybe_cause_incident ends in its default case: no message and no loss of
  // reputation. Outside war it still takes one random number on the way there.
  maybe_cause_incident(DIPLOMAT_EMBASSY, pplayer, nullptr, pcity);
  // A spy survives the mission, so the owner must be sent its reduced moves. Any other diplomat is
  // used up, and pdiplomat must not be touched after wipe_unit.
  if (unit_flag(pdiplomat, F_SPY)) {
    send_unit_info(pplayer, pdiplomat);
  } else {
    wipe_unit(pdiplomat);
  }
}

// Shows the player a foreign city in a fixed order: the player's stored view of the city, the
// supported units, the units on its tile, and last the full city packet. There is no duel and no
// luck involved; a diplomat pays with its life and a spy with one off its moves.
void diplomat_investigate(struct player *pplayer, struct unit *pdiplomat,
                          struct city *pcity)
{
  struct player *cplayer = city_owner(pcity);

  if (!cplayer || cplayer == pplayer) {
    return;
  }

  update_dumb_city(pplayer, pcity);

  /* The investigator learns of every supported and present unit, fogged
   * or not, before the city itself. */
  bool first_packet = true;
  // Captures first_packet by reference, so the flag is true for the first unit sent over both
  // loops together and false from then on. A copy for each loop would mark a second start in the
  // middle of the list.
  auto send_short = [&](const struct unit *punit, enum unit_info_use use) {
    struct packet_short_unit packet = {};

    package_short_unit(punit, &packet, false, use, pcity->id, first_packet);
    lsend_packet_short_unit(&pplayer->connections, &packet);
    first_packet = false;
  };

  // A unit that this city supports and that also stands on its tile is sent twice, once under each
  // use value. With no units in either list no short packet goes out and the city packet comes
  // alone.
  unit_list_iterate(pcity->units_supported, punit) {
    send_short(punit, UNIT_INFO_CITY_SUPPORTED);
  } unit_list_iterate_end;
  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    send_short(punit, UNIT_INFO_CITY_PRESENT);
  } unit_list_iterate_end;

  struct packet_city_info city_packet = {};

  package_city(pcity, &city_packet, true);
  lsend_packet_city_info(&pplayer->connections, &city_packet);

  // The city has been sent by now, so the diplomat can be charged or removed without losing any of
  // the report.
  pdiplomat->moves_left = MAX(0, pdiplomat->moves_left - 1);
  maybe_cause_incident(DIPLOMAT_INVESTIGATE, pplayer, nullptr, pcity);
  if (unit_flag(pdiplomat, F_SPY)) {
    send_unit_info(pplayer, pdiplomat);
  } else {
    wipe_unit(pdiplomat);
  }
}

// Sends one character for each building type and leaves the unit alone: no moves are taken, nobody
// is wiped and no duel is fought. The choice made from the list comes back as a separate action,
// diplomat_sabotage.
void spy_get_sabotage_list(struct player *pplayer, struct unit *pdiplomat,
                           struct city *pcity)
{
  struct packet_sabotage_list packet = {};
  int i = 0;

  // Both limits are needed: num_impr_types is the number of types in this game, and B_LAST bounds
  // the ids whatever the rules say. The loop variable lives outside the loop because its end value
  // is used below.
  for (; i < game.num_impr_types && i < B_LAST; i++) {
    packet.improvements[i] = city_got_building(pcity, i) ? '1' : '0';
  }
  // The terminator goes right after the last flag, so the length of the string is the number of
  // types covered. With three types of which only the second is built, the string is "010". The
  // array needs room for B_LAST flags and this one more.
  packet.improvements[i] = '\0';
  packet.diplomat_id = pdiplomat->id;
  packet.city_id = pcity->id;
  lsend_packet_sabotage_list(player_reply_dest(pplayer), &packet);

  maybe_cause_incident(SPY_GET_SABOTAGE_LIST, pplayer, nullptr, pcity);
}

/* ---- bribing and sabotaging units ----------------------------------------- */

void diplomat_bribe(struct player *pplayer, struct unit *pdiplomat,
                    struct unit *pvictim)
{
  // The bribed unit is not handed over: a copy is made for the briber, the victim is wiped, and
  // then the briber tries to walk onto the tile. The refusals before that point cost neither gold
  // nor moves.
  struct player *uplayer = unit_owner(pvictim);

  if (!uplayer || pplayers_allied(pplayer, uplayer)) {
    return;
  }
  // The price is stored on the victim, and -1 means it has not been worked out. It is filled in
  // here so that the gold check and the payment below use one and the same number; paying with -1
  // would add gold.
  if (pvictim->bribe_cost == -1) {
    freelog(LOG_ERROR, "Bribe cost -1 in diplomat_bribe by %s", pplayer->name);
    pvictim->bribe_cost = unit_bribe_cost(pvictim);
  }

  // The place is copied because the move at the end needs it after pvictim has been wiped.
  const int x = pvictim->x, y = pvictim->y;

  if (government_has_flag(get_gov_pplayer(uplayer), G_UNBRIBABLE)) {
    notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_FAILED,
                     "Game: You can't bribe a unit from this nation.");
    return;
  }
  if (pplayer->economic.gold < pvictim->bribe_cost) {
    notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_FAILED,
                     "Game: You don't have enough gold to bribe %s's %s.",
                     uplayer->name, unit_name(pvictim->type));
    return;
  }
  if (unit_flag(pvictim, F_UNBRIBABLE)) {
    notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_FAILED,
                     "Game: You cannot bribe %s!", unit_name(pvictim->type));
    return;
  }

  // The copy keeps the victim's type, veteran status, remaining moves and hit points, so a bribe
  // neither heals nor refreshes it. Its home is the briber's home city. This must run while
  // pvictim still exists.
  create_unit_full(pplayer, x, y, pvictim->type, pvictim->veteran,
                   pdiplomat->homecity, pvictim->moves_left, pvictim->hp);
  notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_BRIBE,
                   "Game: Your %s succeeded in bribing %s's %s.",
                   unit_name(pdiplomat->type), uplayer->name,
                   unit_name(pvictim->type));
  notify_player_ex(uplayer, x, y, E_ENEMY_DIPLOMAT_BRIBE,
                   "Game: Your %s was bribed by %s.", unit_name(pvictim->type),
                   pplayer->name);
  // The payment and the incident both read pvictim, for its price, type and position, so wipe_unit
  // has to come after them.
  pplayer->economic.gold -= pvictim->bribe_cost;
  maybe_cause_incident(DIPLOMAT_BRIBE, pplayer, pvictim, nullptr);
  wipe_unit(pvictim);

  /* The briber steps onto the victim's tile. */
  const int diplomat_id = pdiplomat->id;

  // The move can destroy the diplomat, so from here on it is found again by id instead of through
  // pdiplomat. If the move is refused and the unit still exists, it loses its remaining moves.
  if (!handle_unit_move_request(pdiplomat, x, y, false, false)) {
    if (struct unit *punit = player_find_unit_by_id(pplayer, diplomat_id)) {
      punit->moves_left = 0;
    }
  }
  if (struct unit *punit = player_find_unit_by_id(pplayer, diplomat_id)) {
    send_unit_info(pplayer, punit);
  }
  // Sent last so that the player sees the gold left after the bribe; maybe_cause_incident sends
  // player info only when an incident really happens.
  send_player_info(pplayer, nullptr);
}

// Halves the victim's hit points without any draw for success; the risk for the spy lies in
// diplomat_escape afterwards. War is not required, only that the two players are not allied.
void spy_sabotage_unit(struct player *pplayer, struct unit *pdiplomat,
                       struct unit *pvictim)
{
  struct player *uplayer = unit_owner(pvictim);

  if (!uplayer || pplayers_allied(pplayer, uplayer)) {
    return;
  }
  const int x = pvictim->x, y = pvictim->y;

  // With 1 hit point the integer halving would give 0 and leave a dead unit on the map. The
  // attempt is refused instead, and the saboteur keeps its moves.
  if (pvictim->hp < 2) {
    notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s could not sabotage %s's %s.",
                     unit_name(pdiplomat->type), uplayer->name,
                     unit_name(pvictim->type));
    return;
  }
  // Rounds down: 10 becomes 5, 5 becomes 2, and 2 becomes 1, the lowest result possible after the
  // check above.
  pvictim->hp /= 2;
  send_unit_info(nullptr, pvictim);
  notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_SABOTAGE,
                   "Game: Your %s succeeded in sabotaging %s's %s.",
                   unit_name(pdiplomat->type), uplayer->name,
                   unit_name(pvictim->type));
  notify_player_ex(uplayer, x, y, E_ENEMY_DIPLOMAT_SABOTAGE,
                   "Game: Your %s was sabotaged by %s!",
                   unit_name(pvictim->type), pplayer->name);
  maybe_cause_incident(SPY_SABOTAGE_UNIT, pplayer, pvictim, nullptr);
  // There is no city to name, so diplomat_escape places its messages at the spy's own tile. This
  // stays the last step, since pdiplomat may be gone afterwards.
  diplomat_escape(pplayer, pdiplomat, nullptr);
}

/* ---- the defence of cities -------------------------------------------------- */

bool diplomat_success_vs_defender(const struct unit *pdefender)
{
  // A superspy is answered before the draw. This true does not let the intruder through:
  // diplomat_infiltrate_city tests the same flag again and gives the duel to the superspy.
  if (unit_flag(pdefender, F_SUPERSPY)) {
    return true;
  }
  int chance = game.diplchance;

  // The two adjustments stack, the spy's first. With diplchance 80 the intruder has 80 against a
  // plain diplomat, 2 * 80 - 100 = 60 against a spy, 80 - 20 / 2 = 70 against a veteran diplomat,
  // and 60 - 40 / 2 = 40 against a veteran spy. In the lower ranges the chance is about halved,
  // with an odd value rounded up.
  if (unit_flag(pdefender, F_SPY)) {
    chance = chance > 66 ? 2 * chance - 100 : chance - chance / 2;
  }
  if (pdefender->veteran) {
    chance = chance > 49 ? chance - (100 - chance) / 2 : chance - chance / 2;
  }
  return static_cast<int>(myrand(100)) < chance;
}

// Fights at most one duel per call and returns true only when no defender stands on the city's
// tile. A won duel also returns false, so a city with two defenders takes two won attempts before
// a third can act. After false the caller must return without using pdiplomat, which may have been
// wiped.
bool diplomat_infiltrate_city(struct player *pplayer, struct player *cplayer,
                              struct unit *pdiplomat, struct city *pcity)
{
  struct unit *pdefender = nullptr;

  // The first match in the tile's list defends; neither its strength nor its veteran status
  // affects the choice. A superspy counts even if it lacks the diplomat flag.
  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    if (unit_flag(punit, F_DIPLOMAT) || unit_flag(punit, F_SUPERSPY)) {
      pdefender = punit;
      break;
    }
  } unit_list_iterate_end;

  if (!pdefender) {
    return true;
  }
  // Both names are fetched through the unit types now, before either unit is wiped.
  const char *intruder = unit_name(pdiplomat->type);
  const char *defender = unit_name(pdefender->type);

  if (diplomat_success_vs_defender(pdefender)
      && !unit_flag(pdefender, F_SUPERSPY)) {
    notify_player_ex(unit_owner(pdefender), pcity->x, pcity->y,
                     E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s has been eliminated defending against a "
                     "%s in %s.",
                     defender, intruder, pcity->name);
    notify_player_ex(pplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_FAILED,
                     "Game: An enemy %s has been eliminated defending %s.",
                     defender, pcity->name);
    wipe_unit(pdefender);
    // The winner stays outside the city and pays a full SINGLE_MOVE, held at 0, so whether it can
    // try again this turn depends on the moves it has left.
    pdiplomat->moves_left = MAX(0, pdiplomat->moves_left - SINGLE_MOVE);
    return false;
  }

  notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                   "Game: Your %s was eliminated by a defending %s in %s.",
                   intruder, defender, pcity->name);
  notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_FAILED,
                   "Game: Eliminated %s %s while infiltrating %s.",
                   get_nation_name(pplayer->nation), intruder, pcity->name);
  wipe_unit(pdiplomat);
  return false;
}

/* ---- after the mission ------------------------------------------------------ */

void diplomat_escape(struct player *pplayer, struct unit *pdiplomat,
                     const struct city *pcity)
{
  // Only units with the spy flag can come back. An ordinary diplomat is removed without a draw or
  // a message, as the mission itself has been reported already.
  if (!unit_flag(pdiplomat, F_SPY)) {
    wipe_unit(pdiplomat);
    return;
  }
  const int x = pcity ? pcity->x : pdiplomat->x;
  const int y = pcity ? pcity->y : pdiplomat->y;

  /* A superspy draws too. */
  if (static_cast<int>(myrand(100)) >= game.diplchance
      && !unit_flag(pdiplomat, F_SUPERSPY)) {
    if (pcity) {
      notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_FAILED,
                       "Game: Your %s was captured after completing her "
                       "mission in %s.",
                       unit_name(pdiplomat->type), pcity->name);
    } else {
      notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_FAILED,
                       "Game: Your %s was captured after completing her "
                       "mission.",
                       unit_name(pdiplomat->type));
    }
    wipe_unit(pdiplomat);
    return;
  }

  // The home city may have been lost since the spy set out. The nearest city of the player then
  // serves as home, and a player without cities keeps the spy where it stands.
  struct city *spyhome = find_city_by_id(pdiplomat->homecity);

  if (!spyhome) {
    spyhome = find_closest_owned_city(pplayer, pdiplomat->x, pdiplomat->y,
                                      false, nullptr);
  }
  if (!spyhome) {
    send_unit_info(pplayer, pdiplomat);
    freelog(LOG_ERROR, "Bug in diplomat_escape: Unhomed Spy.");
    return;
  }
  notify_player_ex(pplayer, x, y, E_MY_DIPLOMAT_ESCAPE,
                   "Game: Your %s has successfully completed her mission and "
                   "returned unharmed to %s.",
                   unit_name(pdiplomat->type), spyhome->name);
  // Promotion comes after the capture draw and before the teleport, so a captured spy gets none
  // and the unit that arrives home already has its new status.
  maybe_make_veteran(pdiplomat);

  const int id = pdiplomat->id;

  // A failed teleport may or may not leave the unit alive, so it is looked up by the id taken
  // beforehand. Only a survivor is sent to the player and logged.
  if (!teleport_unit_to_city(pdiplomat, spyhome, -1, false)) {
    if (struct unit *punit = find_unit_by_id(id)) {
      send_unit_info(pplayer, punit);
      freelog(LOG_ERROR, "Bug in diplomat_escape: Spy can't teleport.");
    }
  }
}

// Works out the number without changing the unit; the caller stores it. A move dearer than what is
// left gives 0, not a negative value.
int diplomat_charge_movement(const struct unit *pdiplomat, int x, int y)
{
  return MAX(0, pdiplomat->moves_left - map_move_cost(pdiplomat, x, y));
}

/* ---- incidents -------------------------------------------------------------- */

void maybe_cause_incident(enum diplomat_actions action,
                          struct player *offender,
                          const struct unit *victim_unit,
                          const struct city *victim_city)
{
  struct player *victim = nullptr;
  int x = -1, y = -1;

  // The city takes precedence when both are given. The pointer must also fit the action, because
  // the messages below read victim_unit for a bribe and victim_city for a revolt.
  if (victim_city) {
    victim = city_owner(victim_city);
    x = victim_city->x;
    y = victim_city->y;
  } else if (victim_unit) {
    victim = unit_owner(victim_unit);
    x = victim_unit->x;
    y = victim_unit->y;
  }
  if (!victim) {
    die("maybe_cause_incident without a victim");
  }
  // Between players at war nothing is held against the offender, and no random number is drawn.
  if (pplayers_at_war(offender, victim)) {
    return;
  }

  /* Compared as signed numbers: a good reputation makes an incident
   * rarer on both sides. */
  const int r = static_cast<int>(myrand(MAX_REPUTATION));

  // An incident needs r above 500 + offender's reputation - victim's reputation. With equal
  // reputations that is 501 to 999, or 499 draws in 1000. With 1000 for the offender and 600 for
  // the victim it is 901 to 999, or 99 draws; the other way round it is 101 to 999, or 899 draws.
  if (r - offender->reputation <= MAX_REPUTATION / 2 - victim->reputation) {
    return;
  }

  switch (action) {
  case DIPLOMAT_BRIBE:
    notify_player_ex(offender, x, y, E_DIPLOMATIC_INCIDENT,
                     "Game: You have caused an incident while bribing %s's "
                     "%s.",
                     victim->name, unit_name(victim_unit->type));
    notify_player_ex(victim, x, y, E_DIPLOMATIC_INCIDENT,
                     "Game: %s has caused an incident while bribing your %s.",
                     offender->name, unit_name(victim_unit->type));
    break;
  case DIPLOMAT_STEAL:
    notify_player_ex(offender, x, y, E_DIPLOMATIC_INCIDENT,
                     "Game: You have caused an incident while stealing tech "
                     "from %s.",
                     victim->name);
    notify_player_ex(victim, x, y, E_DIPLOMATIC_INCIDENT,
                     "Game: %s has caused an incident while stealing tech "
                     "from you.",
                     offender->name);
    break;
  case DIPLOMAT_INCITE:
    notify_player_ex(offender, x, y, E_DIPLOMATIC_INCIDENT,
                     "Game: You have caused an incident while inciting a "
                     "revolt in %s.",
                     victim_city->name);
    notify_player_ex(victim, x, y, E_DIPLOMATIC_INCIDENT,
                     "Game: %s have caused an incident while inciting a "
                     "revolt in %s.",
                     offender->name, victim_city->name);
    break;
  default:
    /* Embassies, investigations, sabotage lists and moves are no
     * offence; the other actions happen only at war. */
    return;
  }

  // The closer the relation, the dearer the incident: 50, 100 or 200 points, with 0 as the floor.
  // An offender at 70 points who wrongs an ally ends at 0.
  switch (pplayer_get_diplstate(offender, victim)->type) {
  case DS_NEUTRAL:
    offender->reputation = MAX(offender->reputation - 50, 0);
    break;
  case DS_CEASEFIRE:
  case DS_PEACE:
    offender->reputation = MAX(offender->reputation - 100, 0);
    break;
  case DS_ALLIANCE:
    offender->reputation = MAX(offender->reputation - 200, 0);
    break;
  default:
    freelog(LOG_VERBOSE, "Trying to cause an incident between players at war");
    break;
  }
  // The mark is set in the victim's entry for the offender and not the other way round, so it is
  // the victim who gains the reason to cancel. It is set whatever the reputation loss was.
  victim->diplstates[offender->player_no].has_reason_to_cancel = 2;
  send_player_info(offender, nullptr);
  send_player_info(victim, nullptr);
}

/* ---- bribe cost ------------------------------------------------------------- */

int unit_bribe_cost(const struct unit *punit)
{
  // The price grows with the owner's gold and the unit's build cost and falls with distance from
  // the capital. With 250 gold, distance 8, build cost 40 and full hit points it is (250 + 750) /
  // 10 * 4 = 400.
  struct player *owner = unit_owner(punit);
  const struct government *gov = get_gov_pplayer(owner);
  const struct unit_type *ptype = unit_type(punit);
  /* Gold is not bounded by the rules: 64 bits until the division. */
  long long cost = static_cast<long long>(owner->economic.gold) + 750;
  int dist = 32;

  // Without a palace the distance stays at 32, the cheapest case. A capital farther away than that
  // counts as 32 too.
  if (const struct city *capital = find_palace(owner)) {
    dist = MIN(32, map_distance(capital->x, capital->y, punit->x, punit->y));
  }
  if (gov->fixed_corruption_distance != 0) {
    dist = MIN(gov->fixed_corruption_distance, dist);
  }
  // The 2 keeps the divisor above 0 for a unit standing in the capital. The order of the integer
  // steps matters: 1000 / 34 * 4 gives 116, while multiplying first would give 117. A build cost
  // below 10 makes the price 0.
  cost /= dist + 2;
  cost *= ptype->build_cost / 10;
  if (unit_flag(punit, F_CITIES)) {
    cost /= 2;
  }
  /* The last step in single precision, truncated toward 0. */
  const float half = static_cast<float>(cost) / 2.0f;
  // Half the price is fixed and half follows the unit's health. A price of 400 stays 400 at full
  // health and becomes 200 + 100 = 300 at half.
  const float scaled =
      half
      + half * (static_cast<float>(punit->hp) / static_cast<float>(ptype->hp));

  // INT_MAX rounds up to 2^31 as a float, so the comparison catches each value too large for an
  // int before the cast, which would be undefined for it.
  return scaled >= static_cast<float>(INT_MAX) ? INT_MAX
                                               : static_cast<int>(scaled);
}

// Counts by the diplomat flag alone and ignores owners. diplomat_infiltrate_city also accepts
// superspies, so the two can disagree about a superspy without that flag.
int count_diplomats_on_tile(int x, int y)
{
  int count = 0;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (unit_flag(punit, F_DIPLOMAT)) {
      count++;
    }
  } unit_list_iterate_end;
  return count;
}
