/*
 * citytools: the status of city tiles, kept consistent between all cities
 * whose radius covers a tile; the delayed sending of changed cities;
 * production changes; selling and losing buildings; and small city
 * queries.
 */
#include "citytools.h"

#include <array>

#include "city.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "notify.h"
#include "player.h"
#include "spacerace.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

/* ---- tile status ---------------------------------------------------------- */

bool city_can_work_tile(struct city *pcity, int city_x, int city_y)
{
  int map_x, map_y;

  // Positions outside the city's radius or off the map have no tile to work.
  if (!city_map_to_map(&map_x, &map_y, pcity, city_x, city_y)) {
    return false;
  }

  struct tile *ptile = map_get_tile(map_x, map_y);
  struct player *powner = city_owner(pcity);

  // An enemy unit blocks a tile, except for the city centre, which the city does not lose this
  // way.
  if (is_enemy_unit_tile(ptile, powner) && !is_city_center(city_x, city_y)) {
    return false;
  }
  if (!map_is_known(map_x, map_y, powner)) {
    return false;
  }
  // A tile worked by this same city passes, so the test can also be used to check whether an
  // existing worker may stay.
  if (ptile->worked && ptile->worked != pcity) {
    return false;
  }
  // Land without an owner is open to any city; only another player's land is barred.
  if (ptile->owner && ptile->owner != powner) {
    return false;
  }
  return true;
}

bool can_place_worker_here(struct city *pcity, int city_x, int city_y)
{
  // This reads the stored status without recomputing it, so it is only as current as the last
  // update_city_tile_status for the tile.
  return get_worker_city(pcity, city_x, city_y) == C_TILE_EMPTY;
}

void server_set_tile_city(struct city *pcity, int city_x, int city_y,
                          enum city_tile_type type)
{
  qv_assert(is_valid_city_coords(city_x, city_y));
  // Each call must be a real change. This also lets the mutual updates between neighbouring cities
  // come to an end, since a status that is already right causes no further call.
  qv_assert(pcity->city_map[city_x][city_y] != type);

  // The new status is stored before the neighbours are visited, because their own checks depend on
  // who works the tile now.
  set_worker_city(pcity, city_x, city_y, type);
  pcity->synced = false;

  int map_x, map_y;

  if (!city_map_to_map(&map_x, &map_y, pcity, city_x, city_y)) {
    return;
  }
  /* Every other city whose radius covers the tile sees it anew. */
  city_map_iterate_outwards(cx, cy) {
    int x1, y1;

    // The same radius pattern is laid around the tile instead of the city: a city that lies within
    // reach of the tile has the tile within its own reach. Positions off the map are passed over.
    if (!base_city_map_to_map(&x1, &y1, map_x, map_y, cx, cy)) {
      continue;
    }

    struct city *other = map_get_city(x1, y1);

    if (other && other != pcity) {
      int ox, oy;

      if (map_to_city_map(&ox, &oy, other, map_x, map_y)) {
        // This can lead back into server_set_tile_city for the other city. When one city puts a
        // worker on a shared tile, the others turn it from empty to unavailable; when the worker
        // leaves, they may turn it back.
        update_city_tile_status(other, ox, oy);
      }
    }
  } city_map_iterate_outwards_end;
}

void server_set_worker_city(struct city *pcity, int city_x, int city_y)
{
  // Only an empty tile can receive a worker. An unavailable one must first be freed by
  // update_city_tile_status.
  qv_assert(get_worker_city(pcity, city_x, city_y) == C_TILE_EMPTY);
  server_set_tile_city(pcity, city_x, city_y, C_TILE_WORKER);
}

void server_remove_worker_city(struct city *pcity, int city_x, int city_y)
{
  qv_assert(get_worker_city(pcity, city_x, city_y) == C_TILE_WORKER);
  server_set_tile_city(pcity, city_x, city_y, C_TILE_EMPTY);
}

bool update_city_tile_status(struct city *pcity, int city_x, int city_y)
{
  qv_assert(is_valid_city_coords(city_x, city_y));

  // The stored status is compared with what city_can_work_tile says now, and is changed only where
  // the two disagree.
  const enum city_tile_type current = get_worker_city(pcity, city_x, city_y);
  const bool is_available = city_can_work_tile(pcity, city_x, city_y);

  switch (current) {
  case C_TILE_EMPTY:
    if (!is_available) {
      server_set_tile_city(pcity, city_x, city_y, C_TILE_UNAVAILABLE);
    }
    return false;
  case C_TILE_WORKER:
    if (!is_available) {
      server_set_tile_city(pcity, city_x, city_y, C_TILE_UNAVAILABLE);
      // The displaced worker becomes an entertainer so that no citizen is lost from the count.
      // This has to happen before auto_arrange_workers hands out the citizens again.
      pcity->ppl_elvis++;
      auto_arrange_workers(pcity);
      // Workers may have moved to other tiles, so everybody concerned is told at once instead of
      // waiting for sync_cities.
      send_city_info(nullptr, pcity);
    }
    return false;
  case C_TILE_UNAVAILABLE:
    if (is_available) {
      // The tile is only opened; no worker is placed on it. The caller learns of it from the TRUE
      // and may rearrange the city.
      server_set_tile_city(pcity, city_x, city_y, C_TILE_EMPTY);
      return true;
    }
    return false;
  }
  return false;
}

bool update_city_tile_status_map(struct city *pcity, int map_x, int map_y)
{
  int city_x, city_y;
  const bool is_real = map_to_city_map(&city_x, &city_y, pcity, map_x, map_y);

  // The caller must pass a tile within this city's radius; the coordinates are unusable otherwise.
  qv_assert(is_real);
  return update_city_tile_status(pcity, city_x, city_y);
}

void check_city_workers(struct player *pplayer)
{
  city_list_iterate(&pplayer->cities, pcity) {
    city_map_iterate(cx, cy) {
      update_city_tile_status(pcity, cx, cy);
    } city_map_iterate_end;
  } city_list_iterate_end;
  // Changing one city's tiles can alter several neighbours, so sending waits until all tiles are
  // settled.
  sync_cities();
}

void sync_cities(void)
{
  if (nocity_send) {
    return;
  }
  players_iterate(pplayer) {
    city_list_iterate(&pplayer->cities, pcity) {
      // send_city_info sets synced when it sends to the owner, so a city is not sent again until
      // something changes it.
      if (!pcity->synced) {
        send_city_info(pplayer, pcity);
      }
    } city_list_iterate_end;
  } players_iterate_end;
}

/* ---- production change ---------------------------------------------------- */

void change_build_target(struct player *pplayer, struct city *pcity,
                         int target, bool is_unit, enum event_type event)
{
  // Units and improvements are numbered separately, so the id alone does not tell whether the
  // target is the same. An unchanged target costs no shields and causes no messages.
  if (pcity->currently_building == target
      && pcity->is_building_unit == is_unit) {
    return;
  }

  // This must come before the fields are overwritten, as it names the old production. Changes made
  // automatically or by the worklist do not announce that a wonder was stopped.
  if (!pcity->is_building_unit && is_wonder(pcity->currently_building)
      && event != E_IMP_AUTO && event != E_WORKLIST) {
    notify_player_ex(nullptr, pcity->x, pcity->y, E_WONDER_STOPPED,
                     "Game: The %s have stopped building The %s in %s.",
                     get_nation_name_plural(pplayer->nation),
                     get_impr_name_ex(pcity, pcity->currently_building),
                     pcity->name);
  }

  // The penalty depends on what the city was building until now, so the stock is worked out before
  // the new target is stored.
  pcity->shield_stock =
      city_change_production_penalty(pcity, target, is_unit, true);
  pcity->currently_building = target;
  pcity->is_building_unit = is_unit;

  const char *name =
      is_unit ? unit_name(target) : get_impr_name_ex(pcity, target);

  // A change without an event of its own is reported to the player as E_UNIT_BUILD, even when the
  // target is an improvement.
  if (event == E_NOEVENT) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_UNIT_BUILD,
                     "Game: %s is building %s.", pcity->name, name);
  } else {
    notify_player_ex(pplayer, pcity->x, pcity->y, event,
                     "Game: %s is building %s%s.", pcity->name, name,
                     event == E_WORKLIST ? " from the worklist" : "");
  }

  // Unlike the stop message, this one goes out for every event, including worklist changes.
  if (!is_unit && is_wonder(target)) {
    notify_player_ex(nullptr, pcity->x, pcity->y, E_WONDER_STARTED,
                     "Game: The %s have started building The %s in %s.",
                     get_nation_name_plural(pplayer->nation),
                     get_impr_name_ex(pcity, target), pcity->name);
  }
}

/* ---- buildings ------------------------------------------------------------ */

void do_sell_building(struct player *pplayer, struct city *pcity, int id)
{
  // Wonders are silently kept. Whether the city has the building is not tested here, so callers
  // check that first, for instance with can_sell_building.
  if (is_wonder(id)) {
    return;
  }
  pplayer->economic.gold += improvement_value(id);
  building_lost(pcity, id);
}

void building_lost(struct city *pcity, int id)
{
  // The owner is needed after the removal, since losing the palace also costs them a spaceship
  // that is under construction or in flight.
  struct player *powner = city_owner(pcity);

  city_remove_improvement(pcity, id);
  if (id == B_PALACE
      && (powner->spaceship.state == SSHIP_STARTED
          || powner->spaceship.state == SSHIP_LAUNCHED)) {
    spaceship_lost(powner);
  }
}

bool can_sell_building(struct city *pcity, int id)
{
  return city_got_building(pcity, id) && !is_wonder(id);
}

namespace {

// A null gate means that the improvement has no terrain requirement; otherwise the list runs up to
// T_LAST. Ocean may be one of several terrains listed.
bool needs_ocean(int id)
{
  const enum tile_terrain_type *gate = get_improvement_type(id)->terr_gate;

  if (!gate) {
    return false;
  }
  for (int i = 0; gate[i] != T_LAST; i++) {
    if (gate[i] == T_OCEAN) {
      return true;
    }
  }
  return false;
}

} // namespace

void city_landlocked_sell_coastal_improvements(int x, int y)
{
  adjc_iterate(x, y, x1, y1) {
    struct city *pcity = map_get_city(x1, y1);

    // Another ocean tile beside the city is enough to keep its improvements, so only cities that
    // lost their last one go on.
    if (!pcity || is_terrain_near_tile(x1, y1, T_OCEAN)) {
      continue;
    }

    struct player *pplayer = city_owner(pcity);

    for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
      // Listing ocean is not sufficient for a sale: an improvement that also accepts something
      // else is kept while city_has_terr_spec_gate still finds a requirement met.
      if (city_got_building(pcity, id) && !is_wonder(id) && needs_ocean(id)
          && !city_has_terr_spec_gate(pcity, id)) {
        do_sell_building(pplayer, pcity, id);
        notify_player_ex(pplayer, x1, y1, E_IMP_SOLD,
                         "Game: You sell %s in %s (now landlocked) for %d "
                         "gold.",
                         get_improvement_name(id), pcity->name,
                         improvement_value(id));
      }
    }
  } adjc_iterate_end;
}

/* ---- queries -------------------------------------------------------------- */

bool city_got_barracks(const struct city *pcity)
{
  return city_affected_by_wonder(pcity, B_KELVARO)
         || city_got_building(pcity, B_BARRACKS)
         || city_got_building(pcity, B_BARRACKS2)
         || city_got_building(pcity, B_BARRACKS3);
}

bool do_make_unit_veteran(struct city *pcity, int id)
{
  // The diplomat flag is tested before the unit's domain, so for these units the government alone
  // decides and no building helps.
  if (unit_type_flag(id, F_DIPLOMAT)) {
    return government_has_flag(get_gov_pcity(pcity), G_BUILD_VETERAN_DIPLOMAT);
  }
  // With variant 1 the barracks rule covers all remaining units, and the port and airport tests
  // below are not reached.
  if (is_ground_unittype(id) || improvement_variant(B_BARRACKS) == 1) {
    return city_got_barracks(pcity);
  }
  if (is_water_unit(id)) {
    return city_affected_by_wonder(pcity, B_LIGHTHOUSE)
           || city_got_building(pcity, B_PORT);
  }
  return city_got_building(pcity, B_AIRPORT);
}

struct city *find_city_wonder(int id)
{
  // The range test protects the array index. The array holds city ids, which are looked up afresh,
  // so no pointer to a removed city is kept.
  if (id < 0 || id >= B_LAST) {
    return nullptr;
  }
  return find_city_by_id(game.global_wonders[id]);
}

int build_points_left(const struct city *pcity)
{
  // The city must be building an improvement, since the id is priced as one. The result is
  // negative when the stock exceeds the cost: a cost of 80 with 100 in stock gives -20.
  return improvement_value(pcity->currently_building) - pcity->shield_stock;
}

bool is_worked_here(int x, int y)
{
  return map_get_tile(x, y)->worked != nullptr;
}

bool wants_to_be_bigger(const struct city *pcity)
{
  // With limits of, say, 8 and 16, a city of size 7 may always grow, size 12 needs an aqueduct or
  // a sewer, and size 16 needs a sewer.
  if (pcity->size < game.aqueduct_size) {
    return true;
  }
  if (city_got_building(pcity, B_SEWER)) {
    return true;
  }
  if (city_got_building(pcity, B_AQUEDUCT) && pcity->size < game.sewer_size) {
    return true;
  }
  if (!pcity->is_building_unit
      && (pcity->currently_building == B_AQUEDUCT
          || pcity->currently_building == B_SEWER)) {
    // A building that lifts the limit counts ahead of its completion only if the city has bought
    // this turn.
    return pcity->did_buy;
  }
  return false;
}

int city_shield_bonus(const struct city *pcity)
{
  // This is a stored percentage, as are the tax and science bonuses below; city_tile_value divides
  // it out again.
  return pcity->shield_bonus;
}

int city_tax_bonus(const struct city *pcity)
{
  return pcity->tax_bonus;
}

int city_science_bonus(const struct city *pcity)
{
  return pcity->science_bonus;
}

/* ---- queries for the computer players ------------------------------------- */

namespace {

constexpr int FOOD_WEIGHT_SIZES = 100; /* sizes 1 .. 99 */

constexpr std::array<int, FOOD_WEIGHT_SIZES> make_food_weights()
{
  std::array<int, FOOD_WEIGHT_SIZES> weights{};

  for (int size = 1; size < FOOD_WEIGHT_SIZES; size++) {
    // Integer division makes food matter less as a city grows: sizes 2, 4 and 75 give 25, 15 and
    // 1, and from size 76 on the weight is 0.
    weights[size] = 76 / (size + 1);
  }
  // Size 1 is lowered from 38 to 28, still a little above the 25 of size 2.
  weights[1] = weights[1] * 3 / 4;
  return weights;
}

constexpr std::array<int, FOOD_WEIGHT_SIZES> food_weights =
    make_food_weights();

/* The running rule of the worst and best tile values. */
void keep_value(int *result, int value, bool want_lowest)
{
  // A result of 0 stands for no value yet, so the first value is taken as it is. From 5, 3 and 7
  // the lowest kept is 3 and the highest 7.
  if (*result == 0 || (want_lowest ? value < *result : value > *result)) {
    *result = value;
  }
}

} // namespace

int food_weighting(int city_size)
{
  qv_assert(city_size > 0 && city_size < FOOD_WEIGHT_SIZES);
  return food_weights[city_size];
}

int city_tile_value(struct city *pcity, int x, int y, int foodneed,
                    int prodneed)
{
  const struct player *pplayer = city_owner(pcity);
  int food = city_get_food_tile(x, y, pcity);
  int shield = city_get_shields_tile(x, y, pcity);
  const long long trade = city_get_trade_tile(x, y, pcity);

  // Food that meets a need counts ten times, any surplus once. A yield of 3 with a need of 1 gives
  // 3 + 9 = 12, and a yield of 2 with a need of 5 gives 2 + 18 = 20.
  if (foodneed > 0) {
    food += 9 * MIN(food, foodneed);
  }
  if (prodneed > 0) {
    shield += 9 * MIN(shield, prodneed);
  }

  // The floor of 2 means that cities of size 1 and 2 are both weighed with 25.
  const int fval = food * food_weighting(MAX(2, pcity->size));
  // At a bonus of 100 each shield is worth 17, so a yield of 2 gives 34.
  const int sval = shield * pcity->shield_bonus * 17 / 100;
  const long long rates =
      static_cast<long long>(pcity->tax_bonus)
          * (pplayer->economic.tax + pplayer->economic.luxury)
      + static_cast<long long>(pcity->science_bonus)
            * pplayer->economic.science;
  // Bonuses and tax rates are both percentages, hence the 10000. With bonuses of 100 and rates
  // adding up to 100, trade 3 and a trade_want of 8 give 24. Dividing last, in long long, keeps
  // small fractions and avoids an overflow on the way.
  const int tval =
      static_cast<int>(trade * pcity->ai.trade_want * rates / 10000);

  return fval + sval + tval;
}

int worst_worker_tile_value(struct city *pcity)
{
  int worst = 0;

  city_map_iterate(x, y) {
    // The centre is left out because its worker cannot be moved elsewhere. The result is 0 when
    // the city has no other workers.
    if (is_city_center(x, y)) {
      continue;
    }
    if (get_worker_city(pcity, x, y) == C_TILE_WORKER) {
      keep_value(&worst, city_tile_value(pcity, x, y, 0, 0), true);
    }
  } city_map_iterate_end;
  return worst;
}

int best_worker_tile_value(struct city *pcity)
{
  int best = 0;

  city_map_iterate(x, y) {
    // Everything but unavailable tiles counts here, including the centre and tiles already worked,
    // so the result need not be a tile that is still free.
    if (is_city_center(x, y) || get_worker_city(pcity, x, y) == C_TILE_WORKER
        || get_worker_city(pcity, x, y) == C_TILE_EMPTY) {
      keep_value(&best, city_tile_value(pcity, x, y, 0, 0), false);
    }
  } city_map_iterate_end;
  return best;
}

int settler_eats(struct city *pcity)
{
  struct government *gov = get_gov_pcity(pcity);
  int free_food = citygov_free_food(pcity, gov);
  int eats = 0;

  unit_list_iterate(&pcity->units_supported, punit) {
    int cost = utype_food_cost(unit_type(punit), gov);

    if (cost > 0) {
      // The free food is shared by all units: each call uses up part of it, and only the cost that
      // remains is added. With 2 free and units costing 1, 2 and 1, the city pays 2.
      adjust_city_free_cost(&free_food, &cost);
      if (cost > 0) {
        eats += cost;
      }
    }
  } unit_list_iterate_end;
  return eats;
}

bool is_building_other_wonder(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);
  const int continent = map_get_continent(pcity->x, pcity->y);

  city_list_iterate(&pplayer->cities, other) {
    // Only cities on the same continent count, and the wonder may be any, even the one pcity
    // itself is building.
    if (other != pcity && !other->is_building_unit
        && is_wonder(other->currently_building)
        && map_get_continent(other->x, other->y) == continent) {
      return true;
    }
  } city_list_iterate_end;
  return false;
}

bool built_elsewhere(struct city *pcity, int wonder)
{
  struct player *pplayer = city_owner(pcity);

  city_list_iterate(&pplayer->cities, other) {
    // This finds a wonder under construction in another of the owner's cities, on any continent.
    // The unit test is needed because a unit type can have the same number as the wonder.
    if (other != pcity && !other->is_building_unit
        && other->currently_building == wonder) {
      return true;
    }
  } city_list_iterate_end;
  return false;
}
