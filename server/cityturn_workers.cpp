/*
 * cityturn: where a city's citizens work (asked of the city governor with
 * weights from the owner's priorities, relaxed until an arrangement
 * exists), the server's city refresh, and the cost of inciting a city.
 */
#include "cityturn.h"

#include "city.h"
#include "citytools.h"
#include "cm.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "sanitycheck.h"
#include "srv_ai.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* A minimal surplus that never limits anything. */
constexpr int NO_LIMIT = -1000000000;

void apply_arrangement(struct city *pcity, const struct cm_result *result)
{
  city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
    if (is_city_center(cx, cy)) {
      continue;
    }

    const bool worked = get_worker_city(pcity, cx, cy) == C_TILE_WORKER;

    if (worked && !result->worker_positions_used[cx][cy]) {
      server_remove_worker_city(pcity, cx, cy);
    } else if (!worked && result->worker_positions_used[cx][cy]) {
      server_set_worker_city(pcity, cx, cy);
    }
  } city_map_checked_iterate_end;
  pcity->ppl_elvis = result->entertainers;
  pcity->ppl_scientist = result->scientists;
  pcity->ppl_taxman = result->taxmen;
}

} // namespace

void auto_arrange_workers(struct city *pcity)
{
  struct player *powner = city_owner(pcity);

  city_map_iterate_outwards(cx, cy) {
    int mx, my;

    if (city_map_to_map(&mx, &my, pcity, cx, cy)) {
      update_city_tile_status_map(pcity, mx, my);
    }
  } city_map_iterate_outwards_end;
  sanity_check_city(pcity);
  cm_clear_cache(pcity);

  const struct srv_ai_city_weights weights = srv_ai_get_city_weights(powner);
  struct cm_parameter cmp = {};
  struct cm_result cmr = {};

  cmp.require_happy = false;
  cmp.allow_disorder = false;
  cmp.allow_specialists = true;
  cmp.factor_target = FT_SURPLUS;
  cmp.factor[FOOD] = pcity->size == 1 ? 20 : weights.food - 9;
  cmp.factor[SHIELD] = weights.shield - 7;
  cmp.factor[TRADE] = 10;
  cmp.factor[GOLD] = weights.gold - 11;
  cmp.factor[LUXURY] = weights.luxury;
  cmp.factor[SCIENCE] = weights.science + 3;
  cmp.happy_factor = weights.happy - 1;
  cmp.minimal_surplus[FOOD] = 1;
  cmp.minimal_surplus[SHIELD] = 1;
  cmp.minimal_surplus[TRADE] = 0;
  cmp.minimal_surplus[GOLD] = 0;
  cmp.minimal_surplus[LUXURY] = 0;
  cmp.minimal_surplus[SCIENCE] = 0;

  cm_query_result(pcity, &cmp, &cmr);

  if (!cmr.found_a_valid) {
    if (powner->ai.control) {
      cmp.minimal_surplus[FOOD] = 0;
      cmp.minimal_surplus[SHIELD] = 0;
      cmp.minimal_surplus[GOLD] = NO_LIMIT;
      cm_query_result(pcity, &cmp, &cmr);
      if (!cmr.found_a_valid) {
        cmp.minimal_surplus[FOOD] = -pcity->food_stock;
        cmp.minimal_surplus[TRADE] = -20;
        cm_query_result(pcity, &cmp, &cmr);
      }
      if (!cmr.found_a_valid) {
        freelog(LOG_DEBUG, "emergency management for %s", pcity->name);
        cmp.minimal_surplus[FOOD] = NO_LIMIT;
        cmp.minimal_surplus[SHIELD] = -20;
        cmp.minimal_surplus[LUXURY] = -20;
        cmp.minimal_surplus[SCIENCE] = -20;
        cmp.allow_disorder = true;
        cmp.allow_specialists = false;
        cm_query_result(pcity, &cmp, &cmr);
      }
    } else {
      cmp.allow_disorder = true;
      cmp.allow_specialists = false;
      for (int i = 0; i < NUM_STATS; i++) {
        cmp.minimal_surplus[i] = -20;
      }
      cm_query_result(pcity, &cmp, &cmr);
    }
  }
  if (!cmr.found_a_valid) {
    /* Even the emergency limits cannot be met, e.g. when the upkeep of the
     * supported units exceeds every possible production by more than 20
     * shields (a city that just keeps up its many units, after another
     * city's emergency took its best tiles).  The city then works every
     * tile it can with no limit at all (disorder allowed, no specialists
     * it could put to work), and the city turn deals with the deficit as
     * with any other (units the city cannot keep up are disbanded). */
    for (int i = 0; i < NUM_STATS; i++) {
      cmp.minimal_surplus[i] = NO_LIMIT;
    }
    cm_query_result(pcity, &cmp, &cmr);
    freelog(LOG_VERBOSE,
            "No arrangement of %s (%s) meets the emergency minimal "
            "surpluses; arranged without limits (surplus: food %d, shield "
            "%d, trade %d, gold %d, luxury %d, science %d).",
            pcity->name, powner->name, cmr.surplus[FOOD], cmr.surplus[SHIELD],
            cmr.surplus[TRADE], cmr.surplus[GOLD], cmr.surplus[LUXURY],
            cmr.surplus[SCIENCE]);
  }
  /* With every limit open, working every available tile is always valid. */
  qv_assert(cmr.found_a_valid);

  apply_arrangement(pcity, &cmr);
  sanity_check_city(pcity);
  city_refresh(pcity);
}

void city_refresh(struct city *pcity)
{
  generic_city_refresh(pcity, true, send_unit_info);
  pcity->ai.trade_want = 12 - city_corruption(pcity, 12);
}

void global_city_refresh(struct player *pplayer)
{
  const buffered_list_output buffered(&pplayer->connections);
  city_list_iterate(&pplayer->cities, pcity) {
    city_refresh(pcity);
    send_city_info(pplayer, pcity);
  } city_list_iterate_end;
}

int city_incite_cost(struct player *pplayer, struct city *pcity)
{
  if (city_got_building(pcity, B_PALACE)) {
    return INCITE_IMPOSSIBLE_COST;
  }

  struct player *powner = city_owner(pcity);
  /* Building costs and gold add up beyond 32 bits only in absurd rulesets;
   * the arithmetic is wide so that such a case stays exact. */
  long long cost = powner->economic.gold + 1000LL;

  unit_list_iterate(&map_get_tile(pcity->x, pcity->y)->units, punit) {
    cost += unit_value(punit->type);
  } unit_list_iterate_end;

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id)) {
      cost +=
          is_wonder(id) ? 2LL * improvement_value(id) : improvement_value(id);
    }
  }

  if (get_gov_pcity(pcity)->index != game.government_when_anarchy) {
    if (!city_unhappy(pcity)) {
      cost *= 2;
    }
    if (city_celebrating(pcity)) {
      cost *= 2;
    }
  }

  if (unit_list_size(&map_get_tile(pcity->x, pcity->y)->units) == 0) {
    cost /= 2;
  }

  if (pcity->original != powner->player_no) {
    if (pcity->original == pplayer->player_no) {
      cost /= 2;
    } else {
      cost = cost * 2 / 3;
    }
  }

  /* The distance to the palace is the real map distance, as for
   * corruption. */
  const struct city *capital = find_palace(powner);
  int dist = 32;

  if (capital) {
    dist =
        MIN(32, real_map_distance(capital->x, capital->y, pcity->x, pcity->y));
  }
  if (city_got_building(pcity, B_COURTHOUSE)) {
    dist /= 4;
  }

  const int fixed = get_gov_pcity(pcity)->fixed_corruption_distance;

  if (fixed != 0 && fixed < dist) {
    dist = fixed;
  }

  int size = pcity->size + pcity->ppl_happy[4] - pcity->ppl_unhappy[4]
             - 3 * pcity->ppl_angry[4];

  if (size < 1) {
    size = 1;
  }
  cost *= size;
  return static_cast<int>(
      MIN(cost / (dist + 3), static_cast<long long>(INCITE_IMPOSSIBLE_COST)));
}
