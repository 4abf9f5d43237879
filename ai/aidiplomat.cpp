/*
 * aidiplomat: diplomat and spy units of the computer players.
 *
 * Nothing here draws random numbers: the draws of an action are the
 * server's, made inside the request handler.
 */
#include "aidiplomat.h"

#include <algorithm>
#include <memory>

#include "aidata.h"
#include "ailog.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "diplomats.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "packets.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "unittype.h"

namespace {

/* Weight of a shield against the gains of a mission. */
constexpr int SHIELD_WEIGHTING = 17;
/* Weights of a city's food, shields and trade when inciting it. */
constexpr int INCITE_FOOD_WEIGHT = 19;
constexpr int INCITE_SHIELD_WEIGHT = 17;
constexpr int INCITE_TRADE_WEIGHT = 12;
/* Weight of a bulb of the current research against a theft. */
constexpr int THEFT_BULB_WEIGHT = 12;
/* The want of a diplomat that can defend a threatened city: above any
 * domestic want. */
constexpr int DEFENSIVE_DIPLOMAT_WANT = 16000;
/* More research want for the diplomat's advance when none can be built. */
constexpr int DEFENSIVE_DIPLOMAT_TECH_WANT = 3000;
/* The least want of a diplomat that would open an embassy. */
constexpr int EMBASSY_WANT = 99;
/* Path cost from which a defended city's need is divided down. */
constexpr int DEFEND_DISTANCE = 30;
/* The sabotage request's value for a building of the saboteur's choice
 * (the server takes the building id plus one). */
constexpr int SABOTAGE_ANY_BUILDING = B_LAST + 1;

// The path finder hands out plain pointers that must go back through its own destroy calls.
// Wrapping them in owning pointers frees them on the many early returns below.
struct pf_map_deleter {
  void operator()(struct pf_map *pfm) const { pf_destroy_map(pfm); }
};
using pf_map_ptr = std::unique_ptr<struct pf_map, pf_map_deleter>;

struct pf_path_deleter {
  void operator()(struct pf_path *path) const { pf_destroy_path(path); }
};
using pf_path_ptr = std::unique_ptr<struct pf_path, pf_path_deleter>;

// A virtual unit is made just to plan with. It needs destroy_unit_virtual rather than a plain
// delete, and this holds on the early return in ai_choose_diplomat_offensive too.
struct virtual_unit_deleter {
  void operator()(struct unit *punit) const { destroy_unit_virtual(punit); }
};
using virtual_unit_ptr = std::unique_ptr<struct unit, virtual_unit_deleter>;

/* The unit's path map from where it stands; none (logged by the path
 * finder) for a unit it cannot plan for. */
pf_map_ptr make_unit_map(const struct unit *punit)
{
  struct pf_parameter parameter;

  pft_fill_default_parameter(&parameter);
  // A refused unit yields a null pointer, so callers must test the result before they iterate over
  // it or ask it for a path.
  if (!pft_fill_unit_parameter(&parameter, punit)) {
    return nullptr;
  }
  return pf_map_ptr(pf_create_map(&parameter));
}

/* Our diplomats on the tile. */
int count_own_diplomats(const struct player *pplayer, int x, int y)
{
  int count = 0;

  unit_list_iterate(map_get_tile(x, y)->units, aunit) {
    if (unit_owner(aunit) == pplayer && unit_flag(aunit, F_DIPLOMAT)) {
      count++;
    }
  } unit_list_iterate_end;
  return count;
}

bool is_unbribable(const struct player *pplayer)
{
  return government_has_flag(get_gov_pplayer(pplayer), G_UNBRIBABLE);
}

/* The owner may lose the city to a revolt we can afford. */
bool is_incitable(struct player *pplayer, struct city *acity, int incite_cost)
{
  // The comparison is strict: with 500 gold a city costing 499 qualifies and one costing 500 does
  // not. The palace and government tests keep diplomats from being sent out for a revolt in such
  // cities.
  return incite_cost < pplayer->economic.gold
         && !city_got_building(acity, B_PALACE)
         && !is_unbribable(city_owner(acity));
}

bool is_war_target(struct player *pplayer, const struct player *aplayer)
{
  // The player picked as diplomatic target counts as an enemy even before war is declared.
  return pplayers_at_war(pplayer, aplayer)
         || ai_data_get(pplayer)->diplomacy.target == aplayer;
}

/* Requests the action of the diplomat on the target (a city or a unit). */
void request_action(struct player *pplayer, const struct unit *punit,
                    enum diplomat_actions action, int target_id, int value)
{
  // The packet starts zeroed, so fields not set here go to the handler as zero. The action may use
  // up the diplomat, so callers must return at once or look the unit up again by id.
  struct packet_diplomat_action packet = {};

  packet.action_type = action;
  packet.value = value;
  packet.diplomat_id = punit->id;
  packet.target_id = target_id;
  handle_diplomat_action(pplayer, &packet);
}

/* The city action when the diplomat can do it now. */
bool try_city_action(struct player *pplayer, struct unit *punit,
                     struct city *ctarget, enum diplomat_actions action,
                     const char *action_name, int value)
{
  // False lets ai_diplomat_city fall through to its next action. True means that the request was
  // sent, not that it succeeded, and the caller must then stop using the unit.
  if (!diplomat_can_do_action(punit, action, ctarget->x, ctarget->y)) {
    return false;
  }
  freelog(LOG_DEBUG, "Player %s's diplomat %d does %s on %s", pplayer->name,
          punit->id, action_name, ctarget->name);
  request_action(pplayer, punit, action, ctarget->id, value);
  return true;
}

/* The largest hp x defence x firepower of the units on the tile. */
int best_defence_on_tile(int x, int y)
{
  // An empty tile gives 0. The hit points are the unit's present ones, so a unit with 10 hp,
  // defence 2 and firepower 1 gives 20, and the same unit at half health gives 10.
  int best = 0;

  unit_list_iterate(map_get_tile(x, y)->units, aunit) {
    const struct unit_type *ptype = unit_type(aunit);

    best = MAX(best, aunit->hp * ptype->defense_strength * ptype->firepower);
  } unit_list_iterate_end;
  return best;
}

} // namespace

int count_sabotagable_improvements(const struct city *pcity)
{
  int count = 0;

  // Both bounds are needed: the ruleset may define fewer buildings than the compile-time limit
  // B_LAST.
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (city_got_building(pcity, i) && !is_wonder(i) && i != B_PALACE) {
      count++;
    }
  }
  return count;
}

int count_stealable_techs(const struct player *pplayer,
                          const struct player *aplayer)
{
  int count = 0;

  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(aplayer, i) == TECH_KNOWN
        && get_invention(pplayer, i) != TECH_KNOWN) {
      count++;
    }
  }
  return count;
}

void ai_choose_diplomat_defensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice, int def)
{
  // A city that already has a diplomat, or is under no diplomat threat, leaves both the choice and
  // the research wants untouched.
  if (def == 0 || !pcity->ai.diplomat_threat || pcity->ai.has_diplomat) {
    return;
  }
  const int utype = best_role_unit(pcity, F_DIPLOMAT);

  if (utype != U_LAST) {
    freelog(LOG_DEBUG, "A defensive diplomat will be built in city %s.",
            pcity->name);
    // The choice is overwritten without comparing wants, so whatever the caller had chosen before
    // is lost.
    choice->want = DEFENSIVE_DIPLOMAT_WANT;
    choice->type = CT_DEFENDER;
    choice->choice = utype;
    // Raising the urgency also steers existing diplomats: ai_diplomat_defend and
    // ai_manage_diplomat both keep a lone diplomat in a city whose urgency is above zero.
    pcity->ai.urgency = 1;
  } else if (num_role_units(F_DIPLOMAT) > 0) {
    const int tech =
        get_unit_type(get_role_unit(F_DIPLOMAT, 0))->tech_requirement;

    freelog(LOG_DEBUG, "A defensive diplomat is wanted badly in city %s.",
            pcity->name);
    if (tech >= 0 && tech <= A_LAST) {
      // The want is added, not set, so two threatened cities that cannot build a diplomat raise it
      // by 6000 together.
      pplayer->ai.tech_want[tech] += DEFENSIVE_DIPLOMAT_TECH_WANT;
    }
  }
}

void ai_choose_diplomat_offensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice)
{
  const int utype = best_role_unit(pcity, F_DIPLOMAT);

  if (utype == U_LAST || ai_handicap(pplayer, H_DIPLOMAT)) {
    return;
  }
  struct ai_data *ai = ai_data_get(pplayer);
  struct city *acity = nullptr;
  int move_dist = -1;
  int move_rate;

  {
    // The search needs a unit to start from, so one is made up in this city with the veteran
    // status it would be built with. The block ends its life as soon as the target, distance and
    // move rate are known. The map is declared after the unit and is therefore destroyed before
    // it.
    virtual_unit_ptr punit(create_unit_virtual(
        pplayer, pcity, utype, do_make_unit_veteran(pcity, utype)));
    pf_map_ptr pfm = make_unit_map(punit.get());

    if (!pfm) {
      return;
    }
    find_city_to_diplomat(pplayer, punit.get(), &acity, &move_dist, pfm.get());
    move_rate = unit_move_rate(punit.get());
  }
  // The id is checked against the size of the reservation bit set before the bit is read. When the
  // nearest worthwhile city is already reserved the function gives up and does not look for the
  // next one.
  if (!acity || acity->id < 0 || acity->id >= AI_MAX_CITY_ID
      || BV_ISSET(ai->stats.diplomat_reservations, acity->id)) {
    return;
  }
  struct player *aplayer = city_owner(acity);
  const struct unit_type *ptype = get_unit_type(utype);
  const int incite_cost = city_incite_cost(pplayer, acity);
  long long incite_gain = 0;
  long long theft_gain = 0;

  if (is_war_target(pplayer, aplayer)
      && is_incitable(pplayer, acity, incite_cost)) {
    // The city's output is weighed in shields and the price is taken off. With food 5, shields 10
    // and 20 of luxury, tax and science together, the sum is 95 + 170 + 240 = 505, times 17 is
    // 8585. A price of 500 gold takes off 6000 and leaves 2585. The 64-bit arithmetic keeps large
    // cities and prices from overflowing.
    incite_gain =
        (INCITE_FOOD_WEIGHT * static_cast<long long>(acity->food_prod)
         + INCITE_SHIELD_WEIGHT * static_cast<long long>(acity->shield_prod)
         + INCITE_TRADE_WEIGHT
               * (static_cast<long long>(acity->luxury_total)
                  + acity->tax_total + acity->science_total))
            * SHIELD_WEIGHTING
        - INCITE_TRADE_WEIGHT * static_cast<long long>(incite_cost);
  }
  if (aplayer->research.techs_researched < pplayer->research.techs_researched
      && !pplayers_allied(pplayer, aplayer)) {
    theft_gain = THEFT_BULB_WEIGHT
                 * static_cast<long long>(total_bulbs_required(pplayer));
  }
  // The two gains are not added, as one diplomat carries out one mission. A negative incite gain
  // loses to a theft gain of zero.
  const long long gain = MAX(incite_gain, theft_gain);
  const long long loss =
      SHIELD_WEIGHTING * static_cast<long long>(ptype->build_cost);
  // The chances are percentages. A plain diplomat is counted as lost in every case, a spy just
  // when it fails. With diplchance 80, gain 2585 and build cost 30 the loss is 510, so a diplomat
  // is worth (206800 - 51000) / 100 = 1558 and a spy (206800 - 10200) / 100 = 1966, before travel
  // time.
  const int p_success = game.diplchance;
  const int p_failure =
      unit_type_flag(utype, F_SPY) ? 100 - game.diplchance : 100;
  // The distance is rounded up to whole turns, and a move rate of zero cannot divide. A path cost
  // of 10 at rate 3 gives 4 turns.
  const int turns = (move_dist + move_rate - 1) / MAX(move_rate, 1);
  // The delay grows faster than the distance. The inner division drops its remainder, so 4 turns
  // give 4 * 2 = 8 and 5 turns give 5 * 3 = 15. Each unit then takes 17 off the want.
  const int time_to_dest = turns * ((turns + 1) / 2);
  long long raw_want =
      (p_success * gain - p_failure * loss) / 100
      - SHIELD_WEIGHTING * static_cast<long long>(time_to_dest);

  // This comes before the embassy minimum below, so a mission whose costs outweigh its gains is
  // not built even when an embassy is missing.
  if (raw_want <= 0) {
    return;
  }
  // The 64-bit want is clamped before it is passed on as an int, since a plain conversion could
  // turn a huge want into a wrong or negative one.
  int want = military_amortize(pplayer, pcity, clamp_to_int(raw_want),
                               time_to_dest, ptype->build_cost);

  if (!player_has_embassy(pplayer, aplayer) && want < EMBASSY_WANT) {
    freelog(LOG_DEBUG,
            "A diplomat desired in %s to establish an embassy with %s in %s",
            pcity->name, aplayer->name, acity->name);
    want = EMBASSY_WANT;
  }
  if (want > choice->want) {
    freelog(LOG_DEBUG,
            "%s, %s: %s is desired with want %d to spy in %s (incite want %d "
            "cost %d gold %d, tech theft want %d, ttd %d)",
            pplayer->name, pcity->name, ptype->name, want, acity->name,
            clamp_to_int(incite_gain), incite_cost, pplayer->economic.gold,
            clamp_to_int(theft_gain), time_to_dest);
    choice->want = want;
    choice->type = CT_NONMIL;
    choice->choice = utype;
    // The city is reserved just when the diplomat really became the choice. Other cities that
    // later find the same target in their search then return without a want.
    BV_SET(ai->stats.diplomat_reservations, acity->id);
  }
}

void find_city_to_diplomat(struct player *pplayer, struct unit *punit,
                           struct city **ctarget, int *move_dist,
                           struct pf_map *pfm)
{
  *ctarget = nullptr;
  *move_dist = -1;

  // The iteration runs by rising path cost, so the first match is the nearest one and the search
  // can stop there. It uses up the map's iteration, and a caller who wants to search again needs a
  // new map.
  while (pf_next(pfm)) {
    struct pf_position pos;

    pf_next_get_position(pfm, &pos);

    struct city *acity = map_get_city(pos.x, pos.y);

    if (!acity) {
      continue;
    }
    struct player *aplayer = city_owner(acity);
    // A unit with the foul flag set is treated as if the embassy existed, because ai_diplomat_city
    // does not let such a unit try to open one.
    const bool has_embassy =
        player_has_embassy(pplayer, aplayer) || punit->foul;

    // An ally's city stays in the search while the embassy is missing, as that is the one action
    // ai_diplomat_city performs on allies.
    if (aplayer == pplayer || is_barbarian(aplayer)
        || (pplayers_allied(pplayer, aplayer) && has_embassy)) {
      continue;
    }
    const int incite_cost = city_incite_cost(pplayer, acity);
    const bool can_steal = acity->steal == 0
                           && aplayer->research.techs_researched
                                  > pplayer->research.techs_researched;

    // A missing embassy is enough by itself, even if a diplomat of ours already stands on the city
    // tile. With an embassy, the city must have none of our diplomats on it and offer either a
    // theft or an affordable revolt.
    if (!has_embassy
        || (count_own_diplomats(pplayer, acity->x, acity->y) == 0
            && (can_steal || is_incitable(pplayer, acity, incite_cost)))) {
      *ctarget = acity;
      *move_dist = pos.total_MC;
      return;
    }
  }
}

struct city *ai_diplomat_defend(struct player *pplayer, struct unit *punit,
                                int utype, struct pf_map *pfm)
{
  (void)utype; /* every diplomat type defends alike */
  struct city *pcity = map_get_city(punit->x, punit->y);

  // The unit stands on this tile, so a count of one means that it is the city's sole diplomat. It
  // stays without any search.
  if (pcity && city_owner(pcity) == pplayer
      && count_own_diplomats(pplayer, pcity->x, pcity->y) == 1
      && pcity->ai.urgency > 0) {
    return pcity;
  }
  struct city *best = nullptr;
  int best_urgency = 0;
  int best_dist = DEFEND_DISTANCE;

  // Unlike the search for a foreign city, this one visits the whole map, because a distant city in
  // great need can still beat a near one.
  while (pf_next(pfm)) {
    struct pf_position pos;

    pf_next_get_position(pfm, &pos);

    struct city *acity = map_get_city(pos.x, pos.y);

    if (!acity || city_owner(acity) != pplayer) {
      continue;
    }
    const int dist = pos.total_MC;
    int others = count_own_diplomats(pplayer, acity->x, acity->y);
    int urgency = acity->ai.urgency;

    // The diplomat must not count itself as help already present, or its own city would look
    // guarded.
    if (same_pos(punit->x, punit->y, acity->x, acity->y)) {
      others--;
    }
    // A threatened city without a diplomat gets at least 5 even at urgency 0, and urgency 2
    // becomes 15. With another diplomat there, urgency 2 drops to 0 and the city is out of the
    // running.
    if (others == 0 && acity->ai.diplomat_threat) {
      urgency = urgency * 5 + 5;
    } else if (others > 0) {
      urgency /= 3;
    }
    // The divisor is relative to the best city so far. At first it is 30, so a cost of 45 divides
    // by 1 and a cost of 90 by 3. Once a city at cost 6 leads, one at cost 18 has its need divided
    // by 3.
    if (dist > best_dist) {
      urgency /= dist / best_dist;
    }
    if (urgency > best_urgency) {
      best_urgency = urgency;
      // The minimum of 1 keeps the division above from dividing by zero after a city at path cost
      // 0 was chosen.
      best_dist = MAX(dist, 1);
      best = acity;
    }
  }
  return best;
}

bool ai_diplomat_bribe_nearby(struct player *pplayer, struct unit *punit,
                              struct pf_map *pfm)
{
  struct ai_data *ai = ai_data_get(pplayer);
  // The unit can die while moving or bribing, which would leave the pointer dangling. The id is
  // kept so that it can be looked up again after each such step.
  const int id = punit->id;

  while (pf_next(pfm)) {
    struct pf_position pos;

    pf_next_get_position(pfm, &pos);
    // Costs rise along the iteration, so the first tile out of reach ends the search for all later
    // ones.
    if (pos.total_MC > punit->moves_left) {
      break; /* nothing within this turn's reach */
    }
    struct tile *ptile = map_get_tile(pos.x, pos.y);

    if (unit_list_size(&ptile->units) != 1 || map_get_city(pos.x, pos.y)) {
      continue;
    }
    struct unit *pvictim = unit_list_get(&ptile->units, 0);
    struct player *vplayer = unit_owner(pvictim);

    if (!(pplayers_at_war(pplayer, vplayer) || ai->diplomacy.target == vplayer)
        || is_unbribable(vplayer) || unit_flag(pvictim, F_SETTLERS)
        || unit_flag(pvictim, F_CITIES)) {
      continue;
    }
    const struct unit_type *vtype = unit_type(pvictim);
    const bool threat = pvictim->hp * vtype->attack_strength * vtype->firepower
                            > best_defence_on_tile(pos.x, pos.y)
                        && vtype->move_rate > pos.total_MC;

    pvictim->bribe_cost = unit_bribe_cost(pvictim);
    // Against a threat the whole treasury may be spent, otherwise just what lies above the
    // reserve. With 200 gold and a reserve of 150, a threat may cost up to 200 and any other unit
    // up to 50.
    if (threat ? pvictim->bribe_cost > pplayer->economic.gold
               : pvictim->bribe_cost
                     > pplayer->economic.gold - ai_gold_reserve(pplayer)) {
      continue;
    }
    // The victim's id and tile are copied before the diplomat moves, as the request further down
    // is made after the move.
    const int victim_id = pvictim->id;
    const int vx = pos.x, vy = pos.y;
    pf_path_ptr path(pf_get_path(pfm, vx, vy));

    if (!path || !ai_unit_execute_path(punit, path.get())) {
      return false;
    }
    punit = find_unit_by_id(id);
    if (!punit || punit->moves_left <= 0) {
      return false;
    }
    if (diplomat_can_do_action(punit, DIPLOMAT_BRIBE, vx, vy)) {
      request_action(pplayer, punit, DIPLOMAT_BRIBE, victim_id, 0);
      punit = find_unit_by_id(id);
      // The bribe may have cost the diplomat its life or its last moves. The caller may go on with
      // the turn just when neither happened.
      return punit && punit->moves_left > 0;
    }
    UNIT_LOG(LOG_DEBUG, punit,
             "could not bribe target (%d, %d),  %d moves left", vx, vy,
             punit->moves_left);
    // Once the diplomat has set out for a victim it does not try another one, and its turn ends
    // here.
    return false;
  }
  return punit->moves_left > 0;
}

void ai_diplomat_city(struct unit *punit, struct city *ctarget)
{
  struct player *pplayer = unit_owner(punit);

  if (!pplayer->ai.control) {
    freelog(LOG_ERROR, "the diplomat %d of %s is not under computer control",
            punit->id, pplayer->name);
    return;
  }
  if (punit->moves_left <= 0) {
    UNIT_LOG(LOG_ERROR, punit, "no moves left in ai_diplomat_city()!");
  }
  struct player *tplayer = city_owner(ctarget);
  const int gold = pplayer->economic.gold;
  /* A steal or incite request names no particular advance. */
  const int any_tech = game.num_tech_types;

  handle_unit_activity_request(punit, ACTIVITY_IDLE);

  // The actions are tried in a fixed order and the first one sent ends the function, because the
  // unit may no longer exist afterwards.
  if (!punit->foul
      && try_city_action(pplayer, punit, ctarget, DIPLOMAT_EMBASSY,
                         "DIPLOMAT_EMBASSY", 0)) {
    return;
  }
  if (pplayers_allied(pplayer, tplayer)) {
    return;
  }
  // A plain diplomat tries a theft just in a city whose steal count is zero, while a spy may
  // return to the same city. If the theft cannot be done now, control goes on to the revolt.
  if (count_stealable_techs(pplayer, tplayer) > 0
      && (ctarget->steal == 0 || unit_flag(punit, F_SPY))) {
    if (try_city_action(pplayer, punit, ctarget, DIPLOMAT_STEAL,
                        "DIPLOMAT_STEAL", any_tech)) {
      return;
    }
  } else {
    UNIT_LOG(LOG_DEBUG, punit, "We have already stolen from %s!",
             ctarget->name);
  }
  if (city_incite_cost(pplayer, ctarget) <= gold) {
    if (try_city_action(pplayer, punit, ctarget, DIPLOMAT_INCITE,
                        "DIPLOMAT_INCITE", any_tech)) {
      return;
    }
  } else {
    UNIT_LOG(LOG_DEBUG, punit, "%s too expensive!", ctarget->name);
  }
  // Theft and revolt may be tried in peace as well, but sabotage and poisoning need an open war.
  if (!pplayers_at_war(pplayer, tplayer)) {
    return;
  }
  if (count_sabotagable_improvements(ctarget) > 0
      && try_city_action(pplayer, punit, ctarget, DIPLOMAT_SABOTAGE,
                         "DIPLOMAT_SABOTAGE", SABOTAGE_ANY_BUILDING)) {
    return;
  }
  if (try_city_action(pplayer, punit, ctarget, SPY_POISON, "SPY_POISON", 0)) {
    return;
  }
  UNIT_LOG(LOG_DEBUG, punit, "decides to stand idle outside enemy city %s!",
           ctarget->name);
  // Clearing the role makes ai_manage_diplomat look for a new job the next time it handles this
  // unit.
  ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
}

void ai_manage_diplomat(struct player *pplayer, struct unit *punit)
{
  if (!punit || !unit_type_exists(punit->type) || !pplayer
      || unit_owner(punit) != pplayer) {
    freelog(LOG_ERROR, "ai_manage_diplomat() given a unit it cannot manage");
    return;
  }
  const int id = punit->id;
  pf_map_ptr pfm = make_unit_map(punit);

  if (!pfm) {
    return;
  }
  // The starting tile is remembered so that the code can tell later whether a bribe moved the unit
  // and made the path map out of date.
  const int start_x = punit->x, start_y = punit->y;

  /* Bribes on the way come first. */
  if (!ai_diplomat_bribe_nearby(pplayer, punit, pfm.get())) {
    return;
  }
  punit = find_unit_by_id(id);
  if (!punit) {
    return;
  }

  /* The only diplomat of a threatened city of ours stays there. */
  struct city *pcity = map_get_city(punit->x, punit->y);

  // This is tested before the current mission, so a diplomat on its way elsewhere gives the
  // mission up when it passes through such a city.
  if (pcity && city_owner(pcity) == pplayer
      && count_own_diplomats(pplayer, pcity->x, pcity->y) == 1
      && (pcity->ai.diplomat_threat || pcity->ai.urgency > 0)) {
    UNIT_LOG(LOG_DEBUG, punit, "stays to protect %s (urg %d)", pcity->name,
             pcity->ai.urgency);
    ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
    return;
  }

  /* Is the mission still worth it? */
  if (punit->ai.ai_role == AIUNIT_ATTACK
      || punit->ai.ai_role == AIUNIT_DEFEND_HOME) {
    const int dx = punit->goto_dest.x, dy = punit->goto_dest.y;
    bool abort = !is_normal_map_pos(dx, dy);

    if (abort) {
      UNIT_LOG(LOG_ERROR, punit, "has a mission but no destination");
    } else {
      struct pf_position pos;
      struct city *ctarget = map_get_city(dx, dy);

      // A mission also ends when the target cannot be reached, when the city is gone, or when the
      // unit has arrived. An arrived diplomat thus gets a fresh look at where it is needed.
      if (!pf_get_position(pfm.get(), dx, dy, &pos) || !ctarget
          || same_pos(punit->x, punit->y, dx, dy)) {
        abort = true;
      } else if (punit->ai.ai_role == AIUNIT_ATTACK
                 && pplayers_allied(pplayer, city_owner(ctarget))
                 && player_has_embassy(pplayer, city_owner(ctarget))) {
        abort = true; /* nothing to do there any more */
      } else if (punit->ai.ai_role == AIUNIT_DEFEND_HOME
                 && !pplayers_allied(pplayer, city_owner(ctarget))) {
        abort = true; /* the city changed hands */
      }
    }
    if (abort) {
      UNIT_LOG(LOG_DEBUG, punit, "mission aborted");
      ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
    }
  }

  // The old map starts from the old tile, and the bribe search has already advanced its iteration.
  // A new one is needed after a move or before a new search, while an unmoved unit with a mission
  // can still take its path from the old map.
  if (!same_pos(punit->x, punit->y, start_x, start_y)
      || punit->ai.ai_role == AIUNIT_NONE) {
    pfm = make_unit_map(punit);
    if (!pfm) {
      return;
    }
  }

  /* A new job. */
  if (punit->ai.ai_role == AIUNIT_NONE) {
    struct city *ctarget = nullptr;
    int move_dist = -1;

    find_city_to_diplomat(pplayer, punit, &ctarget, &move_dist, pfm.get());
    if (ctarget) {
      ai_unit_new_role(punit, AIUNIT_ATTACK, ctarget->x, ctarget->y);
      punit->ai.bodyguard = -1; /* an escort is welcome */
      UNIT_LOG(LOG_DEBUG, punit, "going on attack");
    } else {
      /* The search above used up the map. */
      pfm = make_unit_map(punit);
      if (!pfm) {
        return;
      }
      ctarget = ai_diplomat_defend(pplayer, punit, punit->type, pfm.get());
      if (ctarget) {
        ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, ctarget->x, ctarget->y);
        UNIT_LOG(LOG_DEBUG, punit, "going defensive");
      } else {
        // No city needs the diplomat, so it goes to the closest one of ours and waits there.
        ctarget = find_closest_owned_city(pplayer, punit->x, punit->y, false,
                                          nullptr);
        if (ctarget) {
          ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, ctarget->x, ctarget->y);
          UNIT_LOG(LOG_DEBUG, punit, "going idle");
        } else {
          UNIT_LOG(LOG_DEBUG, punit, "could not find a job");
          return;
        }
      }
    }
  }

  /* Go there, and act on arrival. */
  struct city *ctarget =
      is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)
          ? map_get_city(punit->goto_dest.x, punit->goto_dest.y)
          : nullptr;

  if (punit->moves_left <= 0 || !ctarget || punit->ai.ai_role == AIUNIT_NONE) {
    UNIT_LOG(LOG_ERROR, punit, "diplomat without moves, target or task");
    return;
  }
  // A diplomat sent to the city it already stands in has nothing left to do this turn.
  if (same_pos(punit->x, punit->y, ctarget->x, ctarget->y)) {
    return;
  }
  // The destination is copied because the unit may be gone, or its orders changed, once the path
  // has been carried out.
  const int dest_x = punit->goto_dest.x, dest_y = punit->goto_dest.y;
  {
    pf_path_ptr path(pf_get_path(pfm.get(), dest_x, dest_y));

    if (path && !ai_unit_execute_path(punit, path.get())) {
      return; /* died on the way */
    }
  }
  punit = find_unit_by_id(id);
  if (!punit) {
    return;
  }
  if (punit->ai.ai_role == AIUNIT_ATTACK && punit->moves_left > 0) {
    // The city is looked up again, since it may have been destroyed while the diplomat moved.
    ctarget = map_get_city(dest_x, dest_y);
    const int dist =
        ctarget ? real_map_distance(punit->x, punit->y, ctarget->x, ctarget->y)
                : -1;

    UNIT_LOG(LOG_DEBUG, punit, "attack, dist %d to %s", dist,
             ctarget ? ctarget->name : "(none)");
    // Distance 1 covers diagonal neighbours too. At any larger distance the role is kept and the
    // trip goes on next turn.
    if (ctarget && dist == 1) {
      // The role is cleared before the action because the diplomat may not survive it.
      ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
      ai_diplomat_city(punit, ctarget);
    }
  }
}
