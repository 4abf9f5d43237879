/*
 * aicity: city management of the computer players.
 */
#include "aicity.h"

#include <climits>
#include <vector>

#include "advdomestic.h"
#include "advmilitary.h"
#include "aidata.h"
#include "ailog.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "autosettlers.h"
#include "city.h"
#include "cityhand.h"
#include "citytools.h"
#include "cityturn.h"
#include "combat.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "settler_records.h"
#include "tech.h"
#include "unithand.h"
#include "unittype.h"

int ai_eval_calc_city(const struct city *pcity, const struct ai_data *ai)
{
  // The citizen arrays hold one entry per stage of the happiness calculation, and the last entry
  // is the final result.
  const int last = NUM_CITIZEN_STAGES - 1;
  int v = pcity->luxury_total * ai->luxury_priority
          + pcity->tax_total * ai->gold_priority
          + pcity->food_surplus * ai->food_priority
          + pcity->shield_surplus * ai->shield_priority
          + pcity->ppl_happy[last] * ai->happy_priority
          + pcity->science_total * ai->science_priority
          - pcity->ppl_unhappy[last] * ai->unhappy_priority
          - pcity->ppl_angry[last] * ai->angry_priority
          - pcity->pollution * ai->pollution_priority;

  // A shortage of food or shields takes away a positive score but keeps a negative one: 40 becomes
  // 0, and -15 stays -15. An arrangement that runs short thus cannot beat one with a positive
  // score.
  if ((pcity->food_surplus < 0 || pcity->shield_surplus < 0) && v > 0) {
    v = 0;
  }
  return v;
}

void ai_choose_ferryboat(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice)
{
  // The boat gets the want already in the choice, so it is as urgent as the unit that needs it.
  ai_choose_role_unit(pplayer, pcity, choice, L_FERRYBOAT, choice->want);
}

int ai_defender_candidates(struct city *pcity, int (&types)[U_LAST + 1])
{
  // The list ends at the U_LAST mark or at the table's end, and count cannot pass i, so the
  // caller's array is large enough. The candidates do not depend on the attacker, so one list can
  // serve several calls of ai_choose_defender_among.
  int count = 0;

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);

    if (can_build_unit(pcity, type)
        && (ptype->move_type == LAND_MOVING
            || ptype->move_type == SEA_MOVING)) {
      types[count++] = type;
    }
  }
  return count;
}

int ai_choose_defender_among(struct city *pcity, const int *types, int count,
                             int attacker_type)
{
  int best = 0;
  // Starting at -1 lets a type with defence 0 be chosen. With an empty list the result is 0.
  int best_defense = -1;
  int best_cost = 0;

  for (int i = 0; i < count; i++) {
    const int type = types[i];
    const struct unit_type *ptype = get_unit_type(type);
    const int defense = get_virtual_defense_power(
        attacker_type, type, pcity->x, pcity->y, false, false);

    // Equal defence goes to the cheaper type, and at equal cost to the later one in the list.
    if (defense > best_defense
        || (defense == best_defense && ptype->build_cost <= best_cost)) {
      best = type;
      best_defense = defense;
      best_cost = ptype->build_cost;
    }
  }
  return best;
}

int ai_choose_defender_versus(struct city *pcity, int attacker_type)
{
  int types[U_LAST + 1];
  const int count = ai_defender_candidates(pcity, types);

  return ai_choose_defender_among(pcity, types, count, attacker_type);
}

namespace {

/* Shield factor of the B_ORIVETH want: the wonder saves each sea unit's
 * cost over its moves. */
constexpr int ORIVETH_SHIELDS = 1700;
/* A city in danger buys whatever the want above this. */
constexpr int CRASH_BUY_WANT = 200;

bool city_in_trouble(const struct city *pcity)
{
  // A food deficit alone is no trouble while the stock covers the next turn: stock 5 with surplus
  // -3 passes, stock 2 with surplus -3 does not. A shield deficit counts at once.
  return pcity->shield_surplus < 0 || city_unhappy(pcity)
         || pcity->food_stock + pcity->food_surplus < 0;
}

bool building_unwanted(struct player *pplayer, int id)
{
  return ai_wants_no_science(pplayer)
         && (id == B_LIBRARY || id == B_RESEARCH || id == B_UNIVERSITY);
}

/* Sells at most one building that a wonder makes redundant or that is
 * not needed. */
void ai_sell_obsolete_buildings(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);
  // The ruleset's count is clipped to the size of the arrays indexed by building id.
  const int num_impr = CLIP(0, game.num_impr_types, B_LAST);

  for (int id = 0; id < num_impr; id++) {
    if (city_got_building(pcity, id) && !is_wonder(id) && id != B_CITY
        && (wonder_replacement(pcity, id) || building_unwanted(pplayer, id))) {
      do_sell_building(pplayer, pcity, id);
      notify_player_ex(pplayer, pcity->x, pcity->y, E_IMP_SOLD,
                       "Game: %s is selling %s (not needed) for %d.",
                       pcity->name, get_improvement_name(id),
                       improvement_value(id) / 2);
      // Returning after the first sale holds the city to one sale per call; further candidates
      // wait for a later call.
      return;
    }
  }
}

void ai_manage_city(struct city *pcity)
{
  auto_arrange_workers(pcity);
  ai_sell_obsolete_buildings(pcity);
  sync_cities();
}

void resolve_city_emergency(struct player *pplayer, struct city *pcity)
{
  // The cities that give up tiles are remembered so that they can be rearranged at the end, after
  // this city has made its choice.
  std::vector<int> helpers; /* ids of cities that gave up a tile */

  CITY_LOG(LOG_DEBUG, pcity,
           "Emergency in %s (%s, angry%d, unhap%d food%d, prod%d)",
           pcity->name, city_unhappy(pcity) ? "unhappy" : "content",
           pcity->ppl_angry[4], pcity->ppl_unhappy[4], pcity->food_surplus,
           pcity->shield_surplus);

  city_map_iterate_outwards(cx, cy) {
    int mx, my;

    if (!city_map_to_map(&mx, &my, pcity, cx, cy)) {
      continue;
    }
    struct city *acity = map_get_tile(mx, my)->worked;

    if (!acity || acity == pcity || city_owner(acity) != pplayer) {
      continue;
    }
    int ax, ay;
    const bool is_valid = map_to_city_map(&ax, &ay, acity, mx, my);

    qv_assert(is_valid);
    // A city's centre tile cannot be given up, so it is left alone even when it lies in range.
    if (!is_valid || is_city_center(ax, ay)) {
      continue;
    }
    freelog(LOG_DEBUG, "%s taking over %s's square in (%d, %d)", pcity->name,
            acity->name, mx, my);
    server_remove_worker_city(acity, ax, ay);
    // The citizen taken off the tile becomes an elvis. Without this the helper's citizens would no
    // longer add up to its size until it is rearranged.
    acity->ppl_elvis++;
    bool known = false;

    // A city that gives up several tiles is listed once and so rearranged once.
    for (int id : helpers) {
      known = known || id == acity->id;
    }
    if (!known) {
      helpers.push_back(acity->id);
    }
  } city_map_iterate_outwards_end;

  // This has to run before the helpers are rearranged, or they could take the freed tiles back.
  auto_arrange_workers(pcity);

  if (!city_in_trouble(pcity)) {
    CITY_LOG(LOG_DEBUG, pcity, "Emergency in %s resolved", pcity->name);
  } else {
    // Disbanding changes units_supported, so the ids are copied first and each unit is looked up
    // again.
    std::vector<int> units;

    unit_list_iterate(pcity->units_supported, punit) {
      units.push_back(punit->id);
    } unit_list_iterate_end;
    for (int id : units) {
      struct unit *punit = player_find_unit_by_id(pplayer, id);

      // Unhappiness is tested again for each unit, so the disbanding stops as soon as the city is
      // content. A shortage of food or shields alone costs no unit.
      if (!punit || !city_unhappy(pcity)) {
        continue;
      }
      // Just those units that cause unhappiness go, and one marked as a passenger is spared.
      if (punit->unhappiness != 0 && punit->ai.passenger == 0) {
        UNIT_LOG(LOG_DEBUG, punit, "is causing unrest, disbanded");
        struct packet_unit_request req = {};

        req.unit_id = id;
        handle_unit_disband(pplayer, &req);
        // Without the refresh the next city_unhappy test would still count the disbanded unit.
        city_refresh(pcity);
      }
    }
    if (!city_in_trouble(pcity)) {
      CITY_LOG(LOG_DEBUG, pcity,
               "Emergency in %s resolved by disbanding unit(s)", pcity->name);
    } else {
      CITY_LOG(LOG_DEBUG, pcity, "Emergency in %s remains unresolved",
               pcity->name);
    }
  }

  for (int id : helpers) {
    struct city *acity = find_city_by_id(id);

    if (acity) {
      city_refresh(acity);
      auto_arrange_workers(acity);
    }
  }
  sync_cities();
}

void ai_manage_buildings(struct player *pplayer)
{
  // The sums over the cities are kept in long long and cut to int only when they are stored, so
  // many large wants cannot overflow.
  long long totals[B_LAST] = {};
  int feskar_want = 0;
  long long palace_want = 0;
  const bool has_palace = find_palace(pplayer) != nullptr;
  const struct government *gov = get_gov_pplayer(pplayer);
  const int num_impr = CLIP(0, game.num_impr_types, B_LAST);

  // The research wants start from zero here. Later steps add to them, among them
  // ai_government_tech_hints, so this function has to run before those steps.
  for (int &want : pplayer->ai.tech_want) {
    want = 0;
  }

  city_list_iterate(pplayer->cities, pcity) {
    ai_eval_buildings(pcity);
    for (int id = 0; id < num_impr; id++) {
      // Negative wants are left out, so a city that has no use for a building does not cancel
      // another city's want.
      if (pcity->ai.building_want[id] > 0) {
        totals[id] += pcity->ai.building_want[id];
      }
    }
    // This want is the highest of any city and not the sum.
    feskar_want = MAX(feskar_want, pcity->ai.building_want[B_FESKAR]);
    // Without a palace, and under a government with corruption, the want is 8 times the corruption
    // of all the cities together: losses of 3 and 5 give 64.
    if (!has_palace && gov->corruption_level != 0) {
      palace_want += 8LL * pcity->corruption;
    }
  } city_list_iterate_end;

  unit_list_iterate(pplayer->units, punit) {
    if (is_sailing_unit(punit)) {
      // Cheap, fast ships add less than dear, slow ones: cost 40 with move rate 9 adds 240 / 9 =
      // 26. MAX keeps a ship that cannot move from dividing by zero.
      totals[B_ORIVETH] += static_cast<long long>(unit_type(punit)->build_cost)
                           * 6 / MAX(1, unit_type(punit)->move_rate);
    }
  } unit_list_iterate_end;
  // The multiplication comes first so that small sums are not rounded away: 26 with a building
  // value of 400 gives 44200 / 9600 = 4.
  totals[B_ORIVETH] = totals[B_ORIVETH] * ORIVETH_SHIELDS
                      / MAX(1, 24 * improvement_value(B_ORIVETH));

  // Under the default government or in anarchy buildings add nothing to the research wants.
  if (pplayer->government != game.default_government
      && pplayer->government != game.government_when_anarchy) {
    for (int id = 0; id < num_impr; id++) {
      const int tech = improvement_types[id].tech_req;

      // The range test has to come before get_invention, because a building's requirement may lie
      // outside the real advances. A known advance needs no want.
      if (tech < 0 || tech >= A_LAST
          || get_invention(pplayer, tech) == TECH_KNOWN) {
        continue;
      }
      // Each sum is capped at a quarter of INT_MAX before it is narrowed to int.
      pplayer->ai.tech_want[tech] += static_cast<int>(
          MIN(totals[id], static_cast<long long>(INT_MAX / 4)));
      // A bonus advance that nobody has yet counts double.
      if (game.global_advances[tech] == 0 && tech_flag(tech, TF_BONUS_TECH)) {
        pplayer->ai.tech_want[tech] *= 2;
      }
    }
  }

  const auto clamp_int = [](long long v) {
    return static_cast<int>(MIN(v, static_cast<long long>(INT_MAX)));
  };
  static constexpr int player_wide[] = {
      B_ORIVETH,  B_KORVELL, B_CURE,     B_WALL, B_GASTREM, B_DREOLT,
      B_SARVENNE, B_ORACLE,  B_PYRAMIDS, B_SETI, B_KELVARO, B_WOMENS};

  city_list_iterate(pplayer->cities, pcity) {
    // These buildings get the player's total in every city, so the want is the same wherever one
    // is built.
    for (int id : player_wide) {
      pcity->ai.building_want[id] = clamp_int(totals[id]);
    }
    pcity->ai.building_want[B_FESKAR] = feskar_want;
    pcity->ai.building_want[B_PALACE] = clamp_int(palace_want);
    // This keeps the city's own want and adds the player's total for B_CURE on top.
    pcity->ai.building_want[B_HANGING] =
        clamp_int(pcity->ai.building_want[B_HANGING] + totals[B_CURE]);
  } city_list_iterate_end;

  city_list_iterate(pplayer->cities, pcity) {
    // is_building_unit is tested first, because otherwise currently_building is a unit type and
    // not a building. Half the shields already stored count for every wonder in all the player's
    // cities: a stock of 100 adds 50. This has to follow the loop above, which would overwrite it.
    if (!pcity->is_building_unit && is_wonder(pcity->currently_building)) {
      city_list_iterate(pplayer->cities, acity) {
        for (int id = 0; id < num_impr; id++) {
          if (is_wonder(id)) {
            acity->ai.building_want[id] += pcity->shield_stock / 2;
          }
        }
      } city_list_iterate_end;
    }
  } city_list_iterate_end;
}

void ai_city_choose_build(struct player *pplayer, struct city *pcity)
{
  // The start is the military advisor's choice, stored by ai_manage_cities in an earlier loop.
  struct ai_choice bestchoice = pcity->ai.choice;

  // With H_AWAY the production is left alone unless the city has just completed something or is in
  // danger.
  if (ai_handicap(pplayer, H_AWAY) && pcity->turn_last_built + 1 != game.year
      && pcity->ai.urgency == 0) {
    return;
  }

  if (is_barbarian(pplayer)) {
    init_choice(&bestchoice);
    int best = U_LAST;
    // Any attack strength beats -1, so a unit is found whenever the first role has one. The
    // comparisons are strict: on a tie the earlier unit stays, and the second list has to be
    // stronger to win.
    int best_attack = -1;

    for (int i = 0; i < num_role_units(L_BARBARIAN_BUILD); i++) {
      const int id = get_role_unit(L_BARBARIAN_BUILD, i);

      if (get_unit_type(id)->attack_strength > best_attack) {
        best = id;
        best_attack = get_unit_type(id)->attack_strength;
      }
    }
    for (int i = 0; i < num_role_units(L_BARBARIAN_BUILD_TECH); i++) {
      const int id = get_role_unit(L_BARBARIAN_BUILD_TECH, i);
      const int tech = get_unit_type(id)->tech_requirement;

      // Units of the second role count only once their advance has been discovered somewhere in
      // the world.
      if (tech >= 0 && tech < A_LAST && game.global_advances[tech] != 0
          && get_unit_type(id)->attack_strength > best_attack) {
        best = id;
        best_attack = get_unit_type(id)->attack_strength;
      }
    }
    if (best != U_LAST) {
      bestchoice.choice = best;
      bestchoice.want = 101;
      bestchoice.type = CT_ATTACKER;
    } else {
      freelog(LOG_VERBOSE, "Barbarians don't know what to build!");
    }
  } else if (bestchoice.want <= 100 || pcity->ai.urgency == 0) {
    // The domestic advisor is left out when the military want is above 100 and the city is under
    // threat, so that no building can displace an urgent defender.
    struct ai_choice cur;

    domestic_advisor_choose_build(pplayer, pcity, &cur);
    copy_if_better_choice(&cur, &bestchoice);
  }
  // The result is stored because ai_spend_gold ranks its purchases by this choice.
  pcity->ai.choice = bestchoice;

  // With nothing wanted the city tries a trade unit, then B_CAPITAL, then settlers, and if none
  // can be built it keeps its production. The want stays 0, so ai_spend_gold buys nothing here.
  if (bestchoice.want == 0) {
    freelog(LOG_VERBOSE,
            "Falling back - %s didn't want soldiers, settlers, or buildings",
            pcity->name);
    const int trader = best_role_unit(pcity, F_TRADE_ROUTE);

    if (trader != U_LAST) {
      pcity->currently_building = trader;
      pcity->is_building_unit = true;
    } else if (can_build_improvement(pcity, B_CAPITAL)) {
      pcity->currently_building = B_CAPITAL;
      pcity->is_building_unit = false;
    } else {
      const int settler = best_role_unit(pcity, F_SETTLERS);

      if (settler != U_LAST) {
        pcity->currently_building = settler;
        pcity->is_building_unit = true;
      }
    }
    return;
  }

  qv_assert(bestchoice.type >= 0 && bestchoice.type < CT_LAST);
  // The type tells whether choice holds a unit type or a building id, so it has to be settled
  // before the number is used.
  const bool is_unit = is_unit_choice_type(bestchoice.type);

  CITY_LOG(LOG_DEBUG, pcity, "%s wants %s with desire %d.", pcity->name,
           is_unit ? get_unit_type(bestchoice.choice)->name
                   : get_improvement_name(bestchoice.choice),
           bestchoice.want);

  // This is read before the production changes, as the stop notice below needs the old wonder.
  // Going from one wonder to another sends both notices.
  const bool building_wonder =
      !pcity->is_building_unit && is_wonder(pcity->currently_building);

  if (building_wonder
      && (is_unit || bestchoice.choice != pcity->currently_building)) {
    notify_player_ex(nullptr, pcity->x, pcity->y, E_WONDER_STOPPED,
                     "Game: The %s have stopped building The %s in %s.",
                     get_nation_name_plural(pplayer->nation),
                     get_improvement_name(pcity->currently_building),
                     pcity->name);
  }
  if (!is_unit && is_wonder(bestchoice.choice)
      && (pcity->is_building_unit
          || pcity->currently_building != bestchoice.choice)) {
    notify_player_ex(nullptr, pcity->x, pcity->y, E_WONDER_STARTED,
                     "Game: The %s have started building The %s in %s.",
                     get_nation_name_plural(pplayer->nation),
                     get_improvement_name(bestchoice.choice), pcity->name);
    pcity->currently_building = bestchoice.choice;
    pcity->is_building_unit = false;
    // The distances depend on where the wonder is built, so a new start brings them up to date at
    // once.
    establish_city_distances(pplayer, pcity);
  } else {
    pcity->currently_building = bestchoice.choice;
    pcity->is_building_unit = is_unit;
  }
}

void increase_maxbuycost(struct player *pplayer, int cost)
{
  // This keeps the dearest purchase that was put off this turn. ai_manage_cities sets it back to 0
  // before the first one.
  pplayer->ai.maxbuycost = MAX(cost, pplayer->ai.maxbuycost);
}

void ai_upgrade_units(struct city *pcity, int limit, bool military)
{
  struct player *pplayer = city_owner(pcity);
  // The ids are collected first, so the upgrades do not depend on the tile's unit list staying as
  // it was.
  std::vector<int> ids;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;

  for (int id : ids) {
    struct unit *punit = find_unit_by_id(id);

    // Units of another player can stand in the city too, and this player does not pay for them.
    if (!punit || unit_owner(punit) != pplayer) {
      continue;
    }
    const int to = can_upgrade_unittype(pplayer, punit->type);

    if (to < 0) {
      continue;
    }
    const bool mil = is_military_unit(punit);

    // The military run takes ground fighters alone. The other run takes civilians and those
    // military units that can carry others.
    if (military ? !(mil && is_ground_unit(punit))
                 : (mil && unit_type(punit)->transport_capacity == 0)) {
      continue;
    }
    const int cost = unit_upgrade_price(pplayer, punit->type, to);
    // The gold left must be more than the limit: 200 gold, price 80 and limit 100 leave 120, which
    // passes. For F_TRIREME units the limit is 0, so they may use up the reserve.
    const int real_limit = unit_flag(punit, F_TRIREME) ? 0 : limit;

    if (pplayer->economic.gold - cost > real_limit) {
      CITY_LOG(LOG_DEBUG, pcity, "Upgraded %s to %s for %d (%s)",
               unit_type(punit)->name, get_unit_type(to)->name, cost,
               military ? "military" : "civilian");
      struct packet_unit_request req = {};

      req.unit_id = id;
      req.city_id = pcity->id;
      handle_unit_upgrade_request(pplayer, &req);
    } else {
      increase_maxbuycost(pplayer, cost);
    }
  }
}

} // namespace

/* What a city in danger keeps: the buildings that defend it, and those
 * that make its units veterans, into which the military advisor turns the
 * next defender it chooses (so a sold one would be built again). */
bool ai_keeps_in_danger(int id)
{
  switch (id) {
  case B_CITY:
  case B_COASTAL:
  case B_SAM:
  case B_SDI:
  case B_BARRACKS:
  case B_BARRACKS2:
  case B_BARRACKS3:
  case B_PORT:
  case B_AIRPORT:
    return true;
  default:
    return false;
  }
}

bool try_to_sell_stuff(struct player *pplayer, struct city *pcity)
{
  const int num_impr = CLIP(0, game.num_impr_types, B_LAST);

  for (int id = 0; id < num_impr; id++) {
    // The first building in id order that may go is sold, and then the search stops. FALSE means
    // nothing could be sold and the gold is unchanged.
    if (!ai_keeps_in_danger(id) && can_sell_building(pcity, id)) {
      really_handle_city_sell(pplayer, pcity, id);
      return true;
    }
  }
  return false;
}

namespace {

void ai_spend_gold(struct player *pplayer)
{
  const int reserve = ai_gold_reserve(pplayer);

  /* Explorers at home help the production. */
  std::vector<int> explorers;

  city_list_iterate(pplayer->cities, pcity) {
    // A city under threat keeps its explorers.
    if (pcity->ai.urgency != 0) {
      continue;
    }
    unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
      // Only an explorer standing in its own home city is taken. The ids are gathered first,
      // because disbanding would change the lists being walked.
      if (unit_has_role(punit->type, L_EXPLORER)
          && punit->homecity == pcity->id) {
        explorers.push_back(punit->id);
      }
    } unit_list_iterate_end;
  } city_list_iterate_end;
  for (int id : explorers) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (punit) {
      UNIT_LOG(LOG_DEBUG, punit, "disbanding %s to increase production",
               unit_type(punit)->name);
      struct packet_unit_request req = {};

      req.unit_id = id;
      handle_unit_disband(pplayer, &req);
    }
  }

  /* Each city is picked once: its want is spent afterwards, so the loop
   * ends. */
  for (;;) {
    struct city *pcity = nullptr;
    int best_want = 0;

    city_list_iterate(pplayer->cities, acity) {
      // A city for which ai_fuzzy says no is passed over in this round but keeps its want for the
      // next. A round that picks no city ends the spending.
      if (acity->ai.choice.want > best_want && ai_fuzzy(pplayer, true)) {
        best_want = acity->ai.choice.want;
        pcity = acity;
      }
    } city_list_iterate_end;
    if (!pcity) {
      break;
    }

    // The choice is copied before its want is cleared, because the want still decides about the
    // crash buy below.
    struct ai_choice bestchoice = pcity->ai.choice;

    pcity->ai.choice.want = 0;

    const bool is_unit = is_unit_choice_type(bestchoice.type);

    // A limit of 0 lets these upgrades use the reserve. They come before the purchase, so the
    // check for the purchase sees the gold that is left.
    if (pcity->ai.urgency > 1) {
      if (!is_unit && is_wonder(bestchoice.choice)) {
        CITY_LOG(LOG_DEBUG, pcity,
                 "Wonder being built in dangerous position!");
      } else {
        ai_upgrade_units(pcity, 0, true);
      }
    }
    // Units are not bought while the city is in disorder; buildings still are.
    if (pcity->anarchy != 0 && is_unit) {
      continue;
    }
    /* The production is the advisors' choice by now. */
    const int buycost = city_buy_cost(pcity);

    // A cost of 0 or less means there is nothing left to pay for.
    if (buycost <= 0) {
      continue;
    }
    int limit = reserve * 2;

    // City founders may draw the gold down to the reserve itself, where other purchases must leave
    // twice as much. A city of size 1 without B_GRANARY waits until its food would fill the
    // granary, and a player with more than 6 cities buys no founders.
    if (is_unit && unit_type_flag(bestchoice.choice, F_CITIES)) {
      if (!city_got_effect(pcity, B_GRANARY) && pcity->size == 1
          && pcity->food_stock + pcity->food_surplus < city_granary_size(1)) {
        continue;
      }
      if (city_list_size(&pplayer->cities) > 6) {
        continue;
      }
      limit = reserve;
    }
    // With a reserve of 100 the limit is 200: from 350 gold a price of 120 leaves 230 and is fine,
    // while 180 leaves 170 and counts as expensive. An empty shield stock makes a purchase
    // expensive at any price.
    const bool expensive =
        pcity->shield_stock == 0 || pplayer->economic.gold - buycost < limit;

    // An attacker is not bought at more than twice its build cost, however high its want.
    if (bestchoice.type == CT_ATTACKER
        && buycost > get_unit_type(bestchoice.choice)->build_cost * 2) {
      continue;
    }
    // The gold has to cover the price in every case. An expensive purchase goes through for a city
    // in grave danger without defence, or for a want above CRASH_BUY_WANT under high urgency.
    if (pplayer->economic.gold >= buycost
        && (!expensive
            || (pcity->ai.grave_danger != 0 && assess_defense(pcity) == 0)
            || (bestchoice.want > CRASH_BUY_WANT && pcity->ai.urgency > 1))) {
      CITY_LOG(LOG_DEBUG, pcity, "Crash buy of %s for %d (want %d)",
               is_unit ? get_unit_type(bestchoice.choice)->name
                       : get_improvement_name(bestchoice.choice),
               buycost, bestchoice.want);
      really_handle_city_buy(pplayer, pcity);
    } else if (pcity->ai.grave_danger != 0 && bestchoice.type == CT_DEFENDER
               && assess_defense(pcity) == 0) {
      CITY_LOG(LOG_DEBUG, pcity, "must have %s but can't afford it (%d < %d)!",
               get_unit_type(bestchoice.choice)->name, pplayer->economic.gold,
               buycost);
      // One building at most is sold, so the gold may still fall short and has to be checked again
      // before buying.
      try_to_sell_stuff(pplayer, pcity);
      if (pplayer->economic.gold >= buycost) {
        CITY_LOG(LOG_DEBUG, pcity, "now we can afford it (sold something)");
        really_handle_city_buy(pplayer, pcity);
      }
      increase_maxbuycost(pplayer, buycost);
    }
  }

  // These upgrades come last and respect the reserve, so cities in danger get the gold first.
  city_list_iterate(pplayer->cities, pcity) {
    ai_upgrade_units(pcity, reserve, false);
  } city_list_iterate_end;

  freelog(LOG_DEBUG, "%s wants to keep %d in reserve (tax factor %d)",
          pplayer->name, reserve, pplayer->ai.maxbuycost);
}

/* The government hints of the ruleset, in table order to the end mark
 * or the table's end. */
void ai_government_tech_hints(struct player *pplayer)
{
  const int cities = city_list_size(&pplayer->cities);

  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    const struct ai_gov_tech_hint *hint = &ai_gov_tech_hints[i];

    // An entry outside the range of real advances ends the list just as the A_LAST mark does, so
    // tech_want is not indexed with it.
    if (hint->tech == A_LAST || hint->tech < 0 || hint->tech > A_LAST) {
      break;
    }
    if (get_invention(pplayer, hint->tech) == TECH_KNOWN) {
      // A known advance marked done ends the hints; without the mark the next hint gets its turn.
      if (hint->done) {
        break;
      }
    } else {
      // The want grows with the number of cities and with the steps missing: 5 cities, 3 unknown
      // advances, turns_factor 2 and const_factor 10 give 5 * (3 * 2 + 10) = 80.
      pplayer->ai.tech_want[hint->tech] +=
          cities
          * (num_unknown_techs_for_goal(pplayer, hint->tech)
                 * hint->turns_factor
             + hint->const_factor);
      // With get_first set, later hints have no effect until this advance is known.
      if (hint->get_first) {
        break;
      }
    }
  }
}

} // namespace

void ai_manage_cities(struct player *pplayer)
{
  pplayer->ai.maxbuycost = 0;

  // The ids are copied because the work on one city disbands units and sells buildings. Each city
  // is looked up again, and its owner checked, before it is touched.
  std::vector<int> ids;

  city_list_iterate(pplayer->cities, pcity) {
    ids.push_back(pcity->id);
  } city_list_iterate_end;

  for (int id : ids) {
    struct city *pcity = find_city_by_id(id);

    if (!pcity || city_owner(pcity) != pplayer) {
      continue;
    }
    // The emergency comes first, because it frees tiles that the normal arrangement can then use.
    if (city_in_trouble(pcity)) {
      resolve_city_emergency(pplayer, pcity);
    }
    ai_manage_city(pcity);
  }

  // This clears the research wants, so it has to run before the advisors below add theirs.
  ai_manage_buildings(pplayer);

  /* Nothing here moves, makes or destroys a unit, changes a city, a tile,
   * an advance or a diplomatic state: only the computer player's own
   * records of its cities and its research wants change. */
  begin_virtual_target_records(pplayer);
  begin_danger_records(pplayer);
  begin_settler_records();
  city_list_iterate(pplayer->cities, pcity) {
    // The choice goes straight into the city's record, where ai_city_choose_build picks it up once
    // this loop has gone through all the cities.
    military_advisor_choose_build(pplayer, pcity, &pcity->ai.choice);
    establish_city_distances(pplayer, pcity);
    contemplate_terrain_improvements(pcity);
    contemplate_new_city(pcity);
  } city_list_iterate_end;
  // The records have to be closed before the next steps, which change production and buy, upgrade
  // and disband units; what they hold would then be out of date.
  end_settler_records();
  end_danger_records();
  end_virtual_target_records();

  // Production has to be set before ai_spend_gold runs, because the price it asks for is that of
  // the current production.
  city_list_iterate(pplayer->cities, pcity) {
    ai_city_choose_build(pplayer, pcity);
  } city_list_iterate_end;

  ai_spend_gold(pplayer);
  ai_government_tech_hints(pplayer);
}
