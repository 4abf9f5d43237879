/*
 * citytools: PLACEHOLDER bodies until the city rules are written.
 */
#include "citytools.h"

#include "city.h"
#include "game.h"
#include "improvement.h"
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

/* ---- added with the unit rules ------------------------------------------ */

#include "map.h"
#include "player.h"

void refresh_dumb_city(struct city *pcity)
{
  (void) pcity;
}

void handle_unit_enter_city(struct unit *punit, struct city *pcity)
{
  (void) punit;
  (void) pcity;
}

struct city *find_closest_owned_city(struct player *pplayer, int x, int y,
                                     bool sea_required,
                                     struct city *pexclcity)
{
  struct city *best = nullptr;
  int best_dist = -1;

  city_list_iterate(pplayer->cities, pcity) {
    if (pcity == pexclcity
        || (sea_required && !is_terrain_near_tile(pcity->x, pcity->y,
                                                  T_OCEAN))) {
      continue;
    }
    const int dist = real_map_distance(x, y, pcity->x, pcity->y);

    if (best_dist < 0 || dist < best_dist) {
      best = pcity;
      best_dist = dist;
    }
  } city_list_iterate_end;
  return best;
}

void create_city(struct player *pplayer, int x, int y, const char *name)
{
  (void) pplayer;
  (void) x;
  (void) y;
  (void) name;
}

void remove_trade_route(struct city *pc1, struct city *pc2)
{
  (void) pc1;
  (void) pc2;
}

bool city_got_barracks(const struct city *pcity)
{
  return city_affected_by_wonder(pcity, B_KELVARO)
         || city_got_building(pcity, B_BARRACKS)
         || city_got_building(pcity, B_BARRACKS2)
         || city_got_building(pcity, B_BARRACKS3);
}

int build_points_left(struct city *pcity)
{
  return improvement_value(pcity->currently_building) - pcity->shield_stock;
}

bool is_allowed_city_name(struct player *pplayer, const char *city_name,
                          int x, int y, bool notify_player)
{
  (void) pplayer;
  (void) city_name;
  (void) x;
  (void) y;
  (void) notify_player;
  return true;
}
