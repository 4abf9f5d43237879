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

/* ---- added with the player rules ---------------------------------------- */

#include "player.h"
#include "support.h"

void transfer_city(struct player *ptaker, struct city *pcity,
                   int kill_outside, bool transfer_unit_verbose,
                   bool resolve_stack, bool raze)
{
  (void) kill_outside;
  (void) transfer_unit_verbose;
  (void) resolve_stack;
  (void) raze;
  city_list_unlink(&city_owner(pcity)->cities, pcity);
  pcity->owner = ptaker->player_no;
  city_list_insert(&ptaker->cities, pcity);
}

void remove_city(struct city *pcity)
{
  game_remove_city(pcity);
}

bool can_sell_building(struct city *pcity, int id)
{
  return city_got_building(pcity, id) && !is_wonder(id);
}

void do_sell_building(struct player *pplayer, struct city *pcity, int id)
{
  if (!is_wonder(id)) {
    pplayer->economic.gold += improvement_value(id);
    city_remove_improvement(pcity, id);
  }
}

void change_build_target(struct player *pplayer, struct city *pcity,
                         int target, bool is_unit, enum event_type event)
{
  (void) pplayer;
  (void) event;
  pcity->currently_building = target;
  pcity->is_building_unit = is_unit;
}

void server_set_worker_city(struct city *pcity, int city_x, int city_y)
{
  set_worker_city(pcity, city_x, city_y, C_TILE_WORKER);
}

void server_remove_worker_city(struct city *pcity, int city_x, int city_y)
{
  set_worker_city(pcity, city_x, city_y, C_TILE_EMPTY);
}

const char *city_name_suggestion(struct player *pplayer, int x, int y)
{
  (void) pplayer;
  (void) x;
  (void) y;
  return "New City";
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
