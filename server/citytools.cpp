/*
 * citytools: PLACEHOLDER bodies until the city rules are written.
 */
#include "citytools.h"

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "unit.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "packets.h"
#include "player.h"

bool nocity_send = false;

/* PLACEHOLDER: no city packet is sent yet. */
void send_player_cities(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: no city packet is sent yet. */
void send_all_known_cities(struct conn_list *dest)
{
  (void) dest;
}

struct city *find_city_wonder(int id)
{
  if (id < 0 || id >= B_LAST) {
    return nullptr;
  }
  return find_city_by_id(game.global_wonders[id]);
}

/* PLACEHOLDER: the workers stay where they are. */
void check_city_workers(struct player *pplayer)
{
  (void) pplayer;
}

/* ---- added with vision -------------------------------------------------- */

/* PLACEHOLDER: no city packet is sent yet. */
void send_city_info(struct player *dest, struct city *pcity)
{
  (void) dest;
  (void) pcity;
}

/* PLACEHOLDER: no city packet is sent yet. */
void send_city_info_at_tile(struct player *pviewer, struct conn_list *dest,
                            struct city *pcity, int x, int y)
{
  (void) pviewer;
  (void) dest;
  (void) pcity;
  (void) x;
  (void) y;
}

/* PLACEHOLDER: no memory of a city is kept yet. */
bool update_dumb_city(struct player *pplayer, struct city *pcity)
{
  (void) pplayer;
  (void) pcity;
  return false;
}

void reality_check_city(struct player *pplayer, int x, int y)
{
  struct player_tile *plrtile = map_get_player_tile(x, y, pplayer);
  struct dumb_city *pdcity = plrtile->city;

  if (!pdcity) {
    return;
  }

  const struct city *pcity = map_get_city(x, y);

  if (!pcity || pcity->id != pdcity->id) {
    struct packet_generic_integer packet = {};

    packet.value = pdcity->id;
    lsend_packet_generic_integer(&pplayer->connections, PACKET_REMOVE_CITY,
                                 &packet);
    qv_free(pdcity);
    plrtile->city = nullptr;
  }
}

/* PLACEHOLDER: the tile keeps its status. */
void update_city_tile_status_map(struct city *pcity, int map_x, int map_y)
{
  (void) pcity;
  (void) map_x;
  (void) map_y;
}

/* PLACEHOLDER: no city waits to be sent. */
void sync_cities(void)
{
}

int city_shield_bonus(const struct city *pcity)
{
  return get_city_shield_bonus(pcity);
}

int food_weighting(int city_size)
{
  qv_assert(city_size > 0 && city_size < 100);
  return city_size == 1 ? 28 : 76 / (city_size + 1);
}

int city_tile_value(struct city *pcity, int x, int y, int foodneed,
                    int prodneed)
{
  const struct player *pplayer = city_owner(pcity);
  int food = city_get_food_tile(x, y, pcity);
  int shield = city_get_shields_tile(x, y, pcity);
  const long long trade = city_get_trade_tile(x, y, pcity);

  food += 9 * MIN(food, MAX(foodneed, 0));
  shield += 9 * MIN(shield, MAX(prodneed, 0));

  const long long rates =
      static_cast<long long>(pcity->tax_bonus)
          * (pplayer->economic.tax + pplayer->economic.luxury)
      + static_cast<long long>(pcity->science_bonus) * pplayer->economic.science;

  return food * food_weighting(MAX(2, pcity->size))
         + shield * pcity->shield_bonus * 17 / 100
         + static_cast<int>(trade * pcity->ai.trade_want * rates / 10000);
}

int worst_worker_tile_value(struct city *pcity)
{
  int worst = 0;

  city_map_iterate(x, y) {
    if (!is_city_center(x, y)
        && get_worker_city(pcity, x, y) == C_TILE_WORKER) {
      const int v = city_tile_value(pcity, x, y, 0, 0);

      if (v < worst || worst == 0) {
        worst = v;
      }
    }
  } city_map_iterate_end;
  return worst;
}

int settler_eats(struct city *pcity)
{
  int eats = 0;

  unit_list_iterate(pcity->units_supported, punit) {
    eats += punit->upkeep_food;
  } LIST_ITERATE_END;
  return eats;
}

bool built_elsewhere(struct city *pcity, int wonder)
{
  city_list_iterate(city_owner(pcity)->cities, acity) {
    if (acity != pcity && !acity->is_building_unit
        && acity->currently_building == wonder) {
      return true;
    }
  } LIST_ITERATE_END;
  return false;
}

bool can_place_worker_here(struct city *pcity, int city_x, int city_y)
{
  return get_worker_city(pcity, city_x, city_y) == C_TILE_EMPTY;
}

int build_points_left(const struct city *pcity)
{
  return improvement_value(pcity->currently_building) - pcity->shield_stock;
}

bool is_building_other_wonder(struct city *pcity)
{
  const int continent = map_get_continent(pcity->x, pcity->y);

  city_list_iterate(city_owner(pcity)->cities, acity) {
    if (acity != pcity && !acity->is_building_unit
        && is_wonder(acity->currently_building)
        && map_get_continent(acity->x, acity->y) == continent) {
      return true;
    }
  } LIST_ITERATE_END;
  return false;
}

/* PLACEHOLDER until the city rules are written: the building goes and its
 * value is paid, nobody is told. */
void do_sell_building(struct player *pplayer, struct city *pcity, int id)
{
  if (!is_wonder(id) && city_got_building(pcity, id)) {
    pcity->improvements[id] = I_NONE;
    pplayer->economic.gold += improvement_value(id);
  }
}

bool can_sell_building(struct city *pcity, int id)
{
  return city_got_building(pcity, id) && !is_wonder(id);
}

/* PLACEHOLDER until the city rules are written: the tile is freed in the
 * city's map alone. */
void server_remove_worker_city(struct city *pcity, int city_x, int city_y)
{
  qv_assert(get_worker_city(pcity, city_x, city_y) == C_TILE_WORKER);
  set_worker_city(pcity, city_x, city_y, C_TILE_EMPTY);
}
