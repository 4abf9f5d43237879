/*
 * cityturn: the end-of-turn update of cities — growth and famine, science
 * and taxes, upkeep, disorder and pollution — and the turn notices.
 */
#include "cityturn.h"

#include <vector>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "gamelog.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "sanitycheck.h"
#include "settlermap.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// The test is on the effect rather than on the building itself, unlike the aqueduct and sewer
// checks, which ask city_got_building. Famine, growth and the turn notices all go through it, so
// they agree on which cities keep food.
bool city_has_granary(const struct city *pcity)
{
  return city_got_effect(pcity, B_GRANARY);
}

} // namespace

/* ---- the player's cities -------------------------------------------------- */

void update_city_activities(struct player *pplayer)
{
  // The treasury before any city is updated. The funds warning below and ai.prev_gold both rely on
  // this value, so it must be read before the loop.
  const int gold = pplayer->economic.gold;

  pplayer->got_tech = false;

  /* A city may disappear during its own update: walk a snapshot. */
  std::vector<int> ids;

  city_list_iterate(&pplayer->cities, pcity) {
    ids.push_back(pcity->id);
  } city_list_iterate_end;
  for (int id : ids) {
    struct city *pcity = player_find_city_by_id(pplayer, id);

    if (pcity) {
      update_city_activity(pplayer, pcity);
    }
  }

  pplayer->ai.prev_gold = gold;
  // Warns when three times this turn's loss exceeds the gold held at the start. Starting at 100
  // and ending at 60 gives 100 - 3 * 40 = -20 and a warning; ending at 70 gives 100 - 3 * 30 = 10
  // and none. A gain can't trigger it while the starting gold is not negative.
  if (gold - 3 * (gold - pplayer->economic.gold) < 0) {
    notify_player_ex(pplayer, -1, -1, E_LOW_ON_FUNDS,
                     "Game: WARNING, we're LOW on FUNDS sire.");
  }
}

void update_city_activity(struct player *pplayer, struct city *pcity)
{
  // Government, id and position are copied first because later steps can destroy the city. The id
  // is what finds it again, and a null lookup ends the update.
  const int government = get_gov_pcity(pcity)->index;
  const int id = pcity->id;
  const int x = pcity->x;
  const int y = pcity->y;

  city_refresh(pcity);

  // Production runs before growth and taxes. False means the city no longer exists, so pcity must
  // not be touched after this return.
  if (!city_build_stuff(pplayer, pcity)) {
    return;
  }

  // rapture counts the consecutive updates spent celebrating. The notices go out only when it
  // leaves zero or returns to zero, not on each turn of a long celebration.
  if (city_celebrating(pcity)) {
    if (pcity->rapture == 0) {
      notify_player_ex(pplayer, x, y, E_CITY_LOVE,
                       "Game: We Love The %s Day celebrated in %s.",
                       get_ruler_title(pplayer->government, pplayer->is_male,
                                       pplayer->nation),
                       pcity->name);
    }
    pcity->rapture++;
  } else {
    if (pcity->rapture != 0) {
      notify_player_ex(pplayer, x, y, E_CITY_NORMAL,
                       "Game: We Love The %s Day canceled in %s.",
                       get_ruler_title(pplayer->government, pplayer->is_male,
                                       pplayer->nation),
                       pcity->name);
    }
    pcity->rapture = 0;
  }
  // Taken before city_populate, so it records the mood of the city before this turn's growth or
  // famine changes its size.
  pcity->was_happy = city_happy(pcity);

  // Returns nothing, yet famine in a city of size 1 removes the city through city_reduce_size. The
  // pointer is therefore looked up again before use.
  city_populate(pcity);
  pcity = player_find_city_by_id(pplayer, id);
  if (!pcity) {
    return;
  }

  pcity->is_updated = true;
  pcity->did_sell = false;
  pcity->did_buy = false;
  pcity->airlift = city_got_building(pcity, B_AIRPORT);

  update_tech(pplayer, pcity->science_total);
  // Income is booked before upkeep, so a city's own taxes can pay for its buildings. The treasury
  // is shared: cities updated earlier in the list spend first, and income of later ones can't save
  // their buildings.
  pplayer->economic.gold += pcity->tax_total;

  pay_for_units(pplayer, pcity);
  pcity = player_find_city_by_id(pplayer, id);
  if (!pcity) {
    return;
  }
  pay_for_buildings(pplayer, pcity);

  // anarchy works like rapture: it counts consecutive updates in disorder and falls back to zero
  // as soon as order returns.
  if (city_unhappy(pcity)) {
    if (pcity->anarchy == 0) {
      notify_player_ex(pplayer, x, y, E_CITY_DISORDER,
                       "Game: Civil disorder in %s.", pcity->name);
    } else {
      notify_player_ex(pplayer, x, y, E_CITY_DISORDER,
                       "Game: CIVIL DISORDER CONTINUES in %s.", pcity->name);
    }
    pcity->anarchy++;
  } else {
    if (pcity->anarchy != 0) {
      notify_player_ex(pplayer, x, y, E_CITY_NORMAL,
                       "Game: Order restored in %s.", pcity->name);
    }
    pcity->anarchy = 0;
  }

  check_pollution(pcity);
  send_city_info(nullptr, pcity);

  // The counter was already raised above, so the third disorderly update in a row, when it reaches
  // 3, is the first that can bring the government down.
  if (pcity->anarchy > 2
      && government_has_flag(get_government(government),
                             G_REVOLUTION_WHEN_UNHAPPY)) {
    notify_player_ex(pplayer, x, y, E_ANARCHY,
                     "Game: The people have overthrown your %s, your "
                     "country is in turmoil.",
                     get_government_name(government));
    handle_player_revolution(pplayer);
  }
  sanity_check_city(pcity);
}

/* ---- growth and famine ---------------------------------------------------- */

void city_populate(struct city *pcity)
{
  // The stock may go negative here, and that is the famine signal. With 3 in stock, a surplus of
  // -3 leaves 0 and nothing happens, while -4 leaves -1 and costs a unit or, failing that, a
  // citizen.
  pcity->food_stock += pcity->food_surplus;

  if (pcity->food_stock >= city_granary_size(pcity->size)
      || city_rapture_grow(pcity)) {
    city_increase_size(pcity);
    return;
  }
  if (pcity->food_stock >= 0) {
    return;
  }

  struct player *powner = city_owner(pcity);

  // One unit at most is lost per call. The return after wipe_unit is needed, since the list being
  // walked has just lost an element, and resetting the stock has already ended the famine.
  unit_list_iterate(&pcity->units_supported, punit) {
    if (unit_type(punit)->food_cost > 0
        && !unit_flag(punit, F_UNDISBANDABLE)) {
      const char *type_name = unit_name(punit->type);

      notify_player_ex(powner, pcity->x, pcity->y, E_UNIT_LOST,
                       "Game: Famine feared in %s, %s lost!", pcity->name,
                       type_name);
      gamelog(25, "%s lose %s (famine)",
              get_nation_name_plural(powner->nation), type_name);
      wipe_unit(punit);
      pcity->food_stock =
          city_has_granary(pcity) ? city_granary_size(pcity->size) / 2 : 0;
      return;
    }
  } unit_list_iterate_end;

  notify_player_ex(powner, pcity->x, pcity->y, E_CITY_FAMINE,
                   "Game: Famine causes population loss in %s.", pcity->name);
  // Computed for the size after the loss, and stored before the reduction because city_reduce_size
  // may remove the city.
  pcity->food_stock =
      city_has_granary(pcity) ? city_granary_size(pcity->size - 1) / 2 : 0;
  city_reduce_size(pcity, 1);
}

// Adds one citizen, or refuses when a size limit is reached. Callers need not check the limits
// first; a refused city keeps its size but may lose food.
void city_increase_size(struct city *pcity)
{
  struct player *powner = city_owner(pcity);
  int missing = -1;

  // The aqueduct is tested first, so a city past both limits with neither building is told only
  // about the aqueduct.
  if (!city_got_building(pcity, B_AQUEDUCT)
      && pcity->size >= game.aqueduct_size) {
    missing = B_AQUEDUCT;
  } else if (!city_got_building(pcity, B_SEWER)
             && pcity->size >= game.sewer_size) {
    missing = B_SEWER;
  }

  if (missing >= 0) {
    if (!pcity->is_building_unit && pcity->currently_building == missing) {
      notify_player_ex(powner, pcity->x, pcity->y, E_CITY_AQ_BUILDING,
                       "Game: %s needs %s (being built) to grow any further.",
                       pcity->name, get_improvement_name(missing));
    } else {
      notify_player_ex(powner, pcity->x, pcity->y, E_CITY_AQUEDUCT,
                       "Game: %s needs %s to grow any further.", pcity->name,
                       get_improvement_name(missing));
    }

    int loss = game.aqueductloss;

    if (city_has_granary(pcity)) {
      loss /= 2;
    }
    // Caps the store so that a blocked city has to refill part of it. With a granary size of 40
    // and aqueductloss 50, the cap is 40 * 50 / 100 = 20; the granary effect halves the loss to 25
    // and lifts the cap to 30. MIN keeps a smaller stock as it is.
    pcity->food_stock = MIN(pcity->food_stock, city_granary_size(pcity->size)
                                                   * (100 - loss) / 100);
    return;
  }

  pcity->size++;

  int kept;

  // The size has already been raised, so these limits use the new size. A city growing by rapture
  // may keep up to a full store, a granary keeps up to half, and otherwise the store empties. MIN
  // means no food is created.
  if (city_rapture_grow(pcity)) {
    kept = city_granary_size(pcity->size);
  } else if (city_has_granary(pcity)) {
    kept = city_granary_size(pcity->size) / 2;
  } else {
    kept = 0;
  }
  pcity->food_stock = MIN(pcity->food_stock, kept);

  bool have_square = false;

  city_map_iterate(x, y) {
    if (get_worker_city(pcity, x, y) == C_TILE_EMPTY) {
      have_square = true;
    }
  } city_map_iterate_end;

  // The new citizen becomes a specialist directly only at size 5 or more, with one of the two
  // options set, and when food allows it or no tile is free. If both options are set, the
  // scientist wins.
  if ((pcity->food_surplus > 1 || !have_square) && pcity->size >= 5
      && (is_city_option_set(pcity, CITYO_NEW_EINSTEIN)
          || is_city_option_set(pcity, CITYO_NEW_TAXMAN))) {
    if (is_city_option_set(pcity, CITYO_NEW_EINSTEIN)) {
      pcity->ppl_scientist++;
    } else {
      pcity->ppl_taxman++;
    }
  } else {
    // The citizen is first booked as a taxman so that the head count matches the new size before
    // the workers are arranged.
    pcity->ppl_taxman++;
    auto_arrange_workers(pcity);
  }

  city_refresh(pcity);
  notify_player_ex(powner, pcity->x, pcity->y, E_CITY_GROWTH,
                   "Game: %s grows to size %d.", pcity->name, pcity->size);
  sanity_check_city(pcity);
  sync_cities();
}

bool city_reduce_size(struct city *pcity, int pop_loss)
{
  if (pop_loss == 0) {
    return true;
  }
  // Losing the whole population destroys the city. After false the caller's pointer is dead.
  if (pop_loss >= pcity->size) {
    remove_city_from_minimap(pcity->x, pcity->y);
    remove_city(pcity);
    return false;
  }

  pcity->size -= pop_loss;
  if (pcity->food_stock > city_granary_size(pcity->size)) {
    pcity->food_stock = city_granary_size(pcity->size);
  }

  /* Specialists go first: taxmen, then scientists, then entertainers. */
  while (pop_loss > 0 && city_specialists(pcity) > 0) {
    if (pcity->ppl_taxman > 0) {
      pcity->ppl_taxman--;
    } else if (pcity->ppl_scientist > 0) {
      pcity->ppl_scientist--;
    } else {
      pcity->ppl_elvis--;
    }
    pop_loss--;
  }

  if (pop_loss > 0) {
    // Reached only once the specialists are used up. Workers leave tiles in map iteration order,
    // not by yield, and auto_arrange_workers then sorts out the rest. The centre tile is skipped
    // because it takes no citizen.
    city_map_iterate(x, y) {
      if (pop_loss > 0 && !is_city_center(x, y)
          && get_worker_city(pcity, x, y) == C_TILE_WORKER) {
        server_remove_worker_city(pcity, x, y);
        pop_loss--;
      }
    } city_map_iterate_end;
    qv_assert(pop_loss == 0);
    auto_arrange_workers(pcity);
    sync_cities();
  } else {
    city_refresh(pcity);
    send_city_info(city_owner(pcity), pcity);
  }
  sanity_check_city(pcity);
  return true;
}

/* ---- upkeep and pollution ------------------------------------------------- */

void pay_for_buildings(struct player *pplayer, struct city *pcity)
{
  if (pplayer->government == game.government_when_anarchy) {
    return;
  }
  // Buildings are paid in id order, so when money runs short the lower ids are kept. Having
  // exactly the upkeep is enough: 2 gold pays an upkeep of 2 and leaves 0.
  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (!city_got_building(pcity, id) || is_wonder(id)) {
      continue;
    }

    const int upkeep = improvement_upkeep(pcity, id);

    if (pplayer->economic.gold - upkeep < 0) {
      notify_player_ex(pplayer, pcity->x, pcity->y, E_IMP_AUCTIONED,
                       "Game: Can't afford to maintain %s in %s, building "
                       "sold!",
                       get_improvement_name(id), pcity->name);
      do_sell_building(pplayer, pcity, id);
      city_refresh(pcity);
    } else {
      pplayer->economic.gold -= upkeep;
    }
  }
}

void check_pollution(struct city *pcity)
{
  if (pcity->pollution == 0) {
    return;
  }
  // A draw equal to the pollution still passes: at pollution 10, a draw of 10 goes on and 11
  // stops.
  if (static_cast<int>(myrand(100)) > pcity->pollution) {
    return;
  }

  int attempts = 0;

  while (attempts < 100) {
    /* A corner or a position off the map is drawn again without counting
     * as an attempt. */
    const int cx = static_cast<int>(myrand(CITY_MAP_SIZE));
    const int cy = static_cast<int>(myrand(CITY_MAP_SIZE));
    int x, y;

    if (!is_valid_city_coords(cx, cy)
        || !city_map_to_map(&x, &y, pcity, cx, cy)) {
      continue;
    }

    const enum tile_terrain_type terrain = map_get_terrain(x, y);

    // Ocean, unknown and already polluted tiles use up an attempt, so a city surrounded by them
    // ends the loop after 100 tries with nothing placed.
    if (terrain != T_OCEAN && terrain != T_UNKNOWN
        && !map_has_special(x, y, S_POLLUTION)) {
      map_set_special(x, y, S_POLLUTION);
      send_tile_info(nullptr, x, y);
      notify_player_ex(city_owner(pcity), pcity->x, pcity->y, E_POLLUTION,
                       "Game: Pollution near %s.", pcity->name);
      return;
    }
    attempts++;
  }
  freelog(LOG_DEBUG, "pollution not placed: city: %s", pcity->name);
}

/* ---- turn notices --------------------------------------------------------- */

void send_city_turn_notifications(struct conn_list *dest, struct city *pcity)
{
  // turns_growth counts the updates before the one that fills the store. With size 30, stock 20
  // and surplus 5 it is 9 / 5 = 1; with stock 25 it is 4 / 5 = 0, meaning growth at the next
  // update.
  if (pcity->food_surplus > 0) {
    const int turns_growth =
        (city_granary_size(pcity->size) - pcity->food_stock - 1)
        / pcity->food_surplus;

    if (!city_has_granary(pcity) && !pcity->is_building_unit
        && pcity->currently_building == B_GRANARY
        && pcity->shield_surplus > 0) {
      const int turns_granary =
          (improvement_value(B_GRANARY) - pcity->shield_stock)
          / pcity->shield_surplus;

      // The advice is given only if growth comes before the granary, with both near: growing first
      // would empty the store that a granary would have half kept.
      if (turns_growth <= 4 && turns_granary <= 4
          && turns_growth < turns_granary) {
        notify_conn_ex(dest, pcity->x, pcity->y, E_CITY_GRAN_THROTTLE,
                       "Game: Suggest throttling growth in %s to use %s "
                       "(being built) more effectively.",
                       pcity->name, get_improvement_name(B_GRANARY));
      }
    }

    // Mirrors the limits in city_increase_size; change both together, or the notice will promise
    // growth that is then refused.
    const bool can_grow = (city_got_building(pcity, B_AQUEDUCT)
                           || pcity->size < game.aqueduct_size)
                          && (city_got_building(pcity, B_SEWER)
                              || pcity->size < game.sewer_size);

    if (turns_growth <= 0 && !city_celebrating(pcity) && can_grow) {
      notify_conn_ex(dest, pcity->x, pcity->y, E_CITY_MAY_SOON_GROW,
                     "Game: %s may soon grow to size %i.", pcity->name,
                     pcity->size + 1);
    }
  } else if (pcity->food_surplus < 0
             && pcity->food_stock + pcity->food_surplus <= 0) {
    notify_conn_ex(dest, pcity->x, pcity->y, E_CITY_FAMINE_FEARED,
                   "Game: Warning: Famine feared in %s.", pcity->name);
  }
}

void send_global_city_turn_notifications(struct conn_list *dest)
{
  if (!dest) {
    dest = &game.game_connections;
  }
  players_iterate(pplayer) {
    city_list_iterate(&pplayer->cities, pcity) {
      // The id may be a unit type, so is_building_unit is tested before is_wonder reads it as an
      // improvement.
      const int id = pcity->currently_building;

      if (!pcity->is_building_unit && is_wonder(id)
          && city_turns_to_build(pcity, id, false, true) <= 1
          && can_player_build_improvement(city_owner(pcity), id)) {
        notify_conn_ex(dest, pcity->x, pcity->y, E_WONDER_WILL_BE_BUILT,
                       "Game: Notice: Wonder %s in %s will be finished next "
                       "turn.",
                       get_improvement_name(id), pcity->name);
      }
    } city_list_iterate_end;
  } players_iterate_end;
}
