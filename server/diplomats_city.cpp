/*
 * diplomats: the actions that change a foreign city: stealing an advance,
 * inciting a revolt, sabotage and poisoning the water supply.
 */
#include "diplomats.h"

#include <vector>

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "events.h"
#include "game.h"
#include "gamelog.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Game-log level of a stolen advance. */
constexpr int GAMELOG_THEFT = 7;

/* One past the largest building id: a random sabotage target. */
constexpr int SABOTAGE_RANDOM = B_LAST;

/* A draw of the diplomat's luck: TRUE when it fails. */
bool diplomat_draw_fails()
{
  // With diplchance 80 the draws 80 to 99 fail, 20 in 100. Each call takes a new random number, so
  // the number of calls is part of the rules of an action.
  return static_cast<int>(myrand(100)) >= game.diplchance;
}

/* What happens to a unit that ends its mission without doing anything:
 * it pays the move into the city and stays. */
void charge_and_send(struct player *pplayer, struct unit *pdiplomat,
                     const struct city *pcity)
{
  // The unit does not enter the city; it only pays what the step onto the city's tile would cost,
  // down to 0 at the least. The owner must be told, as no other step of these early returns sends
  // the unit.
  pdiplomat->moves_left =
      diplomat_charge_movement(pdiplomat, pcity->x, pcity->y);
  send_unit_info(pplayer, pdiplomat);
}

/* Buildings a saboteur may pick: neither wonders nor the palace. */
bool is_sabotage_candidate(int id)
{
  // Used both to build the list for a random pick and to refuse a named building, so the two ways
  // of choosing keep to the same rule.
  return !is_wonder(id) && id != B_PALACE;
}

} // namespace

/* ---- stealing an advance ------------------------------------------------ */

void diplomat_get_tech(struct player *pplayer, struct unit *pdiplomat,
                       struct city *pcity, int technology)
{
  // The theft runs in stages: the duel with a defender, the draws for being caught, the choice of
  // the advance, then the gain. The early returns differ in what they cost, from nothing at all to
  // the unit's life.
  struct player *cplayer = city_owner(pcity);

  if (!cplayer || cplayer == pplayer) {
    return;
  }
  const bool spy = unit_flag(pdiplomat, F_SPY);

  // A plain diplomat cannot pick its prize. Setting the value to num_tech_types, the mark for a
  // random advance, also spares it the extra draw for a named target.
  if (!spy) {
    technology = game.num_tech_types;
  }
  if (!diplomat_infiltrate_city(pplayer, cplayer, pdiplomat, pcity)) {
    return;
  }

  /* A city robbed before catches a diplomat without a draw; a spy draws
   * once per earlier theft, once more, and once more for a named
   * target, and the first failure ends it. */
  bool caught = pcity->steal > 0 && !spy;

  if (!caught) {
    // For a spy in a city robbed twice, a named advance takes 2 + 1 + 1 = 4 draws, and a random
    // one 3. With diplchance 80 that leaves about 41 and 51 chances in 100. A plain diplomat gets
    // here only when steal is 0 and so draws once.
    const int draws =
        pcity->steal + 1 + (technology < game.num_tech_types ? 1 : 0);

    for (int i = 0; i < draws && !caught; i++) {
      caught = diplomat_draw_fails();
    }
  }
  if (caught) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s was caught in the attempt of stealing "
                     "technology from %s.",
                     unit_name(pdiplomat->type), pcity->name);
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_FAILED,
                     "Game: %s's %s failed to steal technology from %s.",
                     pplayer->name, unit_name(pdiplomat->type), pcity->name);
    // A failed theft can cause an incident as well, unlike a failed attempt to incite a revolt.
    // The steal count is not raised, so being caught does not make the next attempt harder.
    maybe_cause_incident(DIPLOMAT_STEAL, pplayer, nullptr, pcity);
    wipe_unit(pdiplomat);
    return;
  }

  std::vector<int> candidates;

  // A candidate is an advance that the victim knows, the thief does not, and the thief is able to
  // acquire. The random pick is made from this list alone.
  for (int i = A_FIRST; i < game.num_tech_types; i++) {
    if (get_invention(pplayer, i) != TECH_KNOWN
        && get_invention(cplayer, i) == TECH_KNOWN
        && tech_is_available(pplayer, i)) {
      candidates.push_back(i);
    }
  }

  // Stays A_FUTURE when there are no candidates and the victim is ahead in future techs; the
  // branches below either replace it or return.
  int target = A_FUTURE;

  if (!candidates.empty()) {
    if (technology < game.num_tech_types) {
      if (get_invention(pplayer, technology) == TECH_KNOWN
          || get_invention(cplayer, technology) != TECH_KNOWN) {
        notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                         "Game: Your %s could not find the %s technology to "
                         "steal in %s.",
                         unit_name(pdiplomat->type),
                         get_tech_name(pplayer, technology), pcity->name);
        // The search came to nothing, so the unit survives and pays just its move. The steal count
        // stays as it was and no incident follows.
        charge_and_send(pplayer, pdiplomat, pcity);
        return;
      }
      target = technology;
    } else {
      target = candidates[myrand(static_cast<RANDOM_TYPE>(candidates.size()))];
    }
  } else if (pplayer->future_tech >= cplayer->future_tech) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: No new technology found in %s.", pcity->name);
    charge_and_send(pplayer, pdiplomat, pcity);
    return;
  }

  // This branch charges no conquer cost and does not tell the embassies, in contrast to the one
  // for an ordinary advance.
  if (target == A_FUTURE) {
    found_new_future_tech(pplayer);
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_THEFT,
                     "Game: Your %s stole Future Tech. %d from %s.",
                     unit_name(pdiplomat->type), pplayer->future_tech,
                     pcity->name);
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_THEFT,
                     "Game: Future Tech. %d stolen by %s %s from %s.",
                     pplayer->future_tech, get_nation_name(pplayer->nation),
                     unit_name(pdiplomat->type), pcity->name);
    gamelog(GAMELOG_THEFT, "%s steals Future Tech. %d from the %s",
            get_nation_name_plural(pplayer->nation), pplayer->future_tech,
            get_nation_name_plural(cplayer->nation));
  } else {
    char tech_name[MAX_LEN_NAME + 32];

    // The name is copied before the advance is granted, so the four reports below print the same
    // text whatever found_new_tech changes.
    sz_strlcpy(tech_name, get_tech_name(pplayer, target));
    do_conquer_cost(pplayer);
    found_new_tech(pplayer, target, false, true);
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_THEFT,
                     "Game: Your %s stole %s from %s.",
                     unit_name(pdiplomat->type), tech_name, pcity->name);
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_THEFT,
                     "Game: %s's %s stole %s from %s.", pplayer->name,
                     unit_name(pdiplomat->type), tech_name, pcity->name);
    notify_embassies(pplayer, cplayer,
                     "Game: The %s have stolen %s from the %s.",
                     get_nation_name_plural(pplayer->nation), tech_name,
                     get_nation_name_plural(cplayer->nation));
    gamelog(GAMELOG_THEFT, "%s steals %s from the %s",
            get_nation_name_plural(pplayer->nation), tech_name,
            get_nation_name_plural(cplayer->nation));
  }

  send_player_info(pplayer, pplayer);
  // This count is what the checks at the top read: from the first success on, a plain diplomat is
  // caught outright here and a spy faces one more draw for each theft.
  pcity->steal++;
  maybe_cause_incident(DIPLOMAT_STEAL, pplayer, nullptr, pcity);
  // Comes last because it may wipe the unit or send it home, and the messages above still need
  // pdiplomat for its name.
  diplomat_escape(pplayer, pdiplomat, pcity);
}

/* ---- inciting a revolt -------------------------------------------------- */

void diplomat_incite(struct player *pplayer, struct unit *pdiplomat,
                     struct city *pcity)
{
  // The refusals that depend on the city or on gold come before the duel, so a player who cannot
  // succeed does not risk the diplomat. War is not needed; allies are ruled out.
  struct player *cplayer = city_owner(pcity);

  if (!cplayer || pplayers_allied(cplayer, pplayer)) {
    return;
  }
  if (government_has_flag(get_gov_pcity(pcity), G_UNBRIBABLE)) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: You can't subvert a city from this nation.");
    return;
  }
  // When the owner has no palace, find_palace gives null, which matches no city, and each of the
  // owner's cities can then be incited.
  if (pcity == find_palace(cplayer)) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: You can't subvert the capital of a nation.");
    return;
  }
  // The price is fixed here and kept. The city shrinks before the gold is taken, and the player
  // must pay the amount that was checked.
  const int revolt_cost = city_incite_cost(pplayer, pcity);

  if (pplayer->economic.gold < revolt_cost) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: You don't have enough gold to subvert %s.",
                     pcity->name);
    return;
  }
  if (!diplomat_infiltrate_city(pplayer, cplayer, pdiplomat, pcity)) {
    return;
  }
  // A single draw decides, however often the city has been tried. Failure costs the unit but no
  // gold, since the payment comes further down.
  if (diplomat_draw_fails()) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s was caught in the attempt of inciting a "
                     "revolt!",
                     unit_name(pdiplomat->type));
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_FAILED,
                     "Game: You caught %s %s attempting to incite a revolt "
                     "in %s!",
                     get_nation_name(pplayer->nation),
                     unit_name(pdiplomat->type), pcity->name);
    wipe_unit(pdiplomat);
    return;
  }

  // A city of size 1 is left as it is, since taking one away would leave no inhabitants to hand
  // over.
  if (pcity->size > 1) {
    city_reduce_size(pcity, 1);
  }
  pplayer->economic.gold -= revolt_cost;
  notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_INCITE,
                   "Game: Revolt incited in %s, you now rule the city!",
                   pcity->name);
  notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_INCITE,
                   "Game: %s has revolted, %s influence suspected.",
                   pcity->name, get_nation_name(pplayer->nation));
  // The new owner does not inherit the production: the stored shields go, together with the record
  // kept from before a change of production.
  pcity->shield_stock = 0;
  nullify_prechange_production(pcity);
  get_a_tech(pplayer, cplayer);
  // Must run before the transfer. maybe_cause_incident takes the victim from city_owner, and
  // afterwards that would be the offender.
  maybe_cause_incident(DIPLOMAT_INCITE, pplayer, nullptr, pcity);

  // The transfer may remove units and the city itself, so both are kept as ids and looked up again
  // afterwards.
  const int city_id = pcity->id, diplomat_id = pdiplomat->id;

  transfer_city(pplayer, pcity, 1, true, true, false);

  /* The escape comes after the transfer, so that the city's area is not
   * fogged for the player in between. */
  struct unit *punit = player_find_unit_by_id(pplayer, diplomat_id);

  // If the diplomat did not survive the transfer there is nobody left to escape. If the city is
  // gone, null is passed on and diplomat_escape uses the unit's own position.
  if (punit) {
    diplomat_escape(pplayer, punit, find_city_by_id(city_id));
  }
  // Sent at the end so that the player sees the gold after the payment, whether or not the
  // diplomat still exists.
  send_player_info(pplayer, pplayer);
}

/* ---- sabotage ------------------------------------------------------------ */

void diplomat_sabotage(struct player *pplayer, struct unit *pdiplomat,
                       struct city *pcity, int improvement)
{
  // The order is duel, draws, choice of target, damage. Whatever the choice, target ends as a
  // building id or as -1 for the production, and the damage part looks mainly at that.
  struct player *cplayer = city_owner(pcity);

  if (!cplayer || !pplayers_at_war(pplayer, cplayer)) {
    return;
  }
  // A plain diplomat takes whatever it finds and makes one draw. A spy that names a target makes
  // two: with diplchance 80 it gets through 64 times in 100 instead of 80.
  if (!unit_flag(pdiplomat, F_SPY)) {
    improvement = SABOTAGE_RANDOM;
  }
  if (!diplomat_infiltrate_city(pplayer, cplayer, pdiplomat, pcity)) {
    return;
  }

  /* Any target but exactly the random one (the production too) needs a
   * second successful draw. */
  if (diplomat_draw_fails()
      || (improvement != SABOTAGE_RANDOM && diplomat_draw_fails())) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s was caught in the attempt of industrial "
                     "sabotage!",
                     unit_name(pdiplomat->type));
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_SABOTAGE,
                     "Game: You caught %s %s attempting sabotage in %s!",
                     get_nation_name(pplayer->nation),
                     unit_name(pdiplomat->type), pcity->name);
    wipe_unit(pdiplomat);
    return;
  }

  // Holds what a random saboteur may hit. Wonders and the palace are left out here, so the pick
  // below needs no further check.
  std::vector<int> buildings;

  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (city_got_building(pcity, i) && is_sabotage_candidate(i)) {
      buildings.push_back(i);
    }
  }

  int target = -1;

  if (improvement >= SABOTAGE_RANDOM) {
    // Both must be missing before the mission is called off. An empty list with shields in stock
    // still leaves the production to destroy.
    if (buildings.empty() && pcity->shield_stock == 0) {
      notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                       "Game: Your %s could not find anything to sabotage in "
                       "%s.",
                       unit_name(pdiplomat->type), pcity->name);
      charge_and_send(pplayer, pdiplomat, pcity);
      return;
    }
    // With buildings present, a coin decides between a building and the production. With four
    // candidates each has 1 chance in 8, and the production has 1 in 2 even if its stock is 0.
    // With no candidates the coin is not thrown and the target stays -1.
    if (!buildings.empty() && myrand(2) != 1) {
      target = buildings[myrand(static_cast<RANDOM_TYPE>(buildings.size()))];
    }
  } else if (improvement >= 0) {
    // Presence is checked before the kind of building, so a wonder that the city does not have is
    // reported as not found. In both refusals the spy lives and pays its move. A negative value
    // skips this branch and keeps the production as target.
    if (!city_got_building(pcity, improvement)) {
      notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                       "Game: Your %s could not find the %s to sabotage in "
                       "%s.",
                       unit_name(pdiplomat->type),
                       get_improvement_name(improvement), pcity->name);
      charge_and_send(pplayer, pdiplomat, pcity);
      return;
    }
    if (!is_sabotage_candidate(improvement)) {
      notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                       "Game: You cannot sabotage a wonder or a %s!",
                       get_improvement_name(B_PALACE));
      charge_and_send(pplayer, pdiplomat, pcity);
      return;
    }
    target = improvement;
  }

  if (target == -1) {
    char prod[MAX_LEN_NAME + 32];

    // currently_building is a unit type or a building id depending on is_building_unit, so the
    // flag has to choose the table of names.
    sz_strlcpy(prod, pcity->is_building_unit
                         ? unit_name(pcity->currently_building)
                         : get_improvement_name(pcity->currently_building));
    // Clearing the stock alone would not do: the record from before a production change has to be
    // cleared with it, as after a revolt.
    pcity->shield_stock = 0;
    nullify_prechange_production(pcity);
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_SABOTAGE,
                     "Game: Your %s succeeded in destroying the production "
                     "of %s in %s.",
                     unit_name(pdiplomat->type), prod, pcity->name);
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_SABOTAGE,
                     "Game: The production of %s was destroyed in %s, %s are "
                     "suspected.",
                     prod, pcity->name,
                     get_nation_name_plural(pplayer->nation));
  } else {
    char building[MAX_LEN_NAME + 32];

    // Copied once for the reports below, both for a capture and for a success.
    sz_strlcpy(building, get_improvement_name(target));
    /* The capital and city walls are guarded: one more chance to be
     * caught. */
    if ((pcity == find_palace(cplayer) || improvement == B_CITY)
        && myrand(2) == 1) {
      notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                       "Game: Your %s was caught in the attempt of sabotage!",
                       unit_name(pdiplomat->type));
      notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_FAILED,
                       "Game: You caught %s %s attempting to sabotage the %s "
                       "in %s!",
                       get_nation_name(pplayer->nation),
                       unit_name(pdiplomat->type), building, pcity->name);
      // Caught after the earlier draws were passed: the unit is lost, the building stands, and the
      // return skips both the city update and the escape.
      wipe_unit(pdiplomat);
      return;
    }
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_SABOTAGE,
                     "Game: Your %s destroyed the %s in %s.",
                     unit_name(pdiplomat->type), building, pcity->name);
    notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_SABOTAGE,
                     "Game: The %s destroyed the %s in %s.",
                     get_nation_name_plural(pplayer->nation), building,
                     pcity->name);
    building_lost(pcity, target);
  }

  // Reached from both kinds of damage, so the changed stock or the lost building goes out with one
  // call.
  send_city_info(nullptr, pcity);
  // The check at the top lets in only players at war, and for them maybe_cause_incident returns at
  // once: no incident and no loss of reputation.
  maybe_cause_incident(DIPLOMAT_SABOTAGE, pplayer, nullptr, pcity);
  diplomat_escape(pplayer, pdiplomat, pcity);
}

/* ---- poison --------------------------------------------------------------- */

void spy_poison(struct player *pplayer, struct unit *pdiplomat,
                struct city *pcity)
{
  // Poisoning has no draw of its own. Once no defender is left, the size of the city decides, and
  // the spy's remaining risk is the capture draw in diplomat_escape.
  struct player *cplayer = city_owner(pcity);

  if (!cplayer || !pplayers_at_war(pplayer, cplayer)) {
    return;
  }
  if (!diplomat_infiltrate_city(pplayer, cplayer, pdiplomat, pcity)) {
    return;
  }
  // At size 1 the loss would leave the city with no inhabitants. This is tested after the duel, so
  // a spy can fall to a defender in a city too small to poison. Past the duel, the refusal costs
  // it nothing.
  if (pcity->size < 2) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_FAILED,
                     "Game: Your %s could not poison the water supply in %s.",
                     unit_name(pdiplomat->type), pcity->name);
    return;
  }
  city_reduce_size(pcity, 1);
  notify_player_ex(pplayer, pcity->x, pcity->y, E_MY_DIPLOMAT_POISON,
                   "Game: Your %s poisoned the water supply of %s.",
                   unit_name(pdiplomat->type), pcity->name);
  notify_player_ex(cplayer, pcity->x, pcity->y, E_ENEMY_DIPLOMAT_POISON,
                   "Game: %s is suspected of poisoning the water supply of "
                   "%s.",
                   pplayer->name, pcity->name);
  // The city is worked out again for its smaller size before it is sent, otherwise the packet
  // could carry figures from before the loss.
  city_refresh(pcity);
  send_city_info(nullptr, pcity);
  maybe_cause_incident(SPY_POISON, pplayer, nullptr, pcity);
  // The last step, as in the other missions, because the spy may be captured here and pdiplomat is
  // then gone.
  diplomat_escape(pplayer, pdiplomat, pcity);
}
