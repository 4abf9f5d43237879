/*
 * citytools: PLACEHOLDER bodies until the city rules are written.
 */
#include "citytools.h"

#include "city.h"
#include "game.h"
#include "improvement.h"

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

/* ---- added with the player rules ---------------------------------------- */

#include "player.h"
#include "support.h"

void send_city_info(struct player *dest, struct city *pcity)
{
  (void) dest;
  (void) pcity;
}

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

void sync_cities(void)
{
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
