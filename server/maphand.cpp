/*
 * maphand: map knowledge.  map_is_known is real; the rest are PLACEHOLDER
 * bodies until vision and the players' private maps are written.
 */
#include "maphand.h"

#include <cstdint>

#include "city.h"
#include "log.h"
#include "player.h"

bool map_is_known(int x, int y, const struct player *pplayer)
{
  const std::uint32_t bit = std::uint32_t{1} << pplayer->player_no;

  return (map_get_tile(x, y)->known & bit) != 0;
}

/* PLACEHOLDER: without sighting counters every known tile counts as
 * seen. */
enum known_type map_get_known(int x, int y, struct player *pplayer)
{
  return map_is_known(x, y, pplayer) ? TILE_KNOWN : TILE_UNKNOWN;
}

/* PLACEHOLDER until vision is written: the memories are kept, but no
 * sighting is counted. */
void player_map_allocate(struct player *pplayer)
{
  player_map_free(pplayer);
  pplayer->private_map = new player_tile[map_num_tiles()];
  for (int i = 0; i < map_num_tiles(); i++) {
    pplayer->private_map[i] = player_tile{T_UNKNOWN, S_NO_SPECIAL, 0, 0, 0,
                                          nullptr, -4000};
  }
}

void player_map_free(struct player *pplayer)
{
  if (!pplayer->private_map) {
    return;
  }
  for (int i = 0; i < map_num_tiles(); i++) {
    delete pplayer->private_map[i].city;
  }
  delete[] pplayer->private_map;
  pplayer->private_map = nullptr;
}

/* PLACEHOLDER: there is no map knowledge to hand out yet. */
void show_map_to_all(void)
{
}

/* ---- added with the turn loop ------------------------------------------ */

#include "game.h"
#include "packets.h"

void show_area(struct player *pplayer, int x, int y, int len)
{
  const std::uint32_t bit = std::uint32_t{1} << pplayer->player_no;

  square_iterate(x, y, len, x1, y1) {
    map_get_tile(x1, y1)->known |= bit;
  } square_iterate_end;
}

void map_know_all(struct player *pplayer)
{
  whole_map_iterate(x, y) {
    show_area(pplayer, x, y, 0);
  } whole_map_iterate_end;
}

void give_shared_vision(struct player *pfrom, struct player *pto)
{
  (void) pfrom;
  (void) pto;
}

void enable_fog_of_war(void)
{
}

void disable_fog_of_war(void)
{
}

void send_tile_info(struct conn_list *dest, int x, int y)
{
  (void) dest;
  (void) x;
  (void) y;
}

void send_all_known_tiles(struct conn_list *dest)
{
  (void) dest;
}

void send_map_info(struct conn_list *dest)
{
  struct packet_map_info minfo = {};

  minfo.xsize = map.xsize;
  minfo.ysize = map.ysize;
  minfo.topology_id = map.topology_id;
  minfo.is_earth = map.is_earth;
  lsend_packet_map_info(dest ? dest : &game.game_connections, &minfo);
}

void global_warming(int effect)
{
  (void) effect;
}

void nuclear_winter(int effect)
{
  (void) effect;
}

/* ---- added with the city rules ----------------------------------------- */

struct player_tile *map_get_player_tile(int x, int y,
                                        const struct player *pplayer)
{
  qv_assert(is_normal_map_pos(x, y));
  qv_assert(pplayer->private_map != nullptr);
  return &pplayer->private_map[map_pos_to_index(x, y)];
}

bool map_is_known_and_seen(int x, int y, const struct player *pplayer)
{
  return map_is_known(x, y, pplayer);
}

void unfog_area(struct player *pplayer, int x, int y, int len)
{
  (void) pplayer;
  (void) x;
  (void) y;
  (void) len;
}

void fog_area(struct player *pplayer, int x, int y, int len)
{
  (void) pplayer;
  (void) x;
  (void) y;
  (void) len;
}

void map_unfog_pseudo_city_area(struct player *pplayer, int x, int y)
{
  (void) pplayer;
  (void) x;
  (void) y;
}

void map_fog_pseudo_city_area(struct player *pplayer, int x, int y)
{
  (void) pplayer;
  (void) x;
  (void) y;
}

void give_citymap_from_player_to_player(struct city *pcity,
                                        struct player *pfrom,
                                        struct player *pto)
{
  city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
    if (!map_is_known(mx, my, pfrom)) {
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << pto->player_no;
    struct player_tile *from = map_get_player_tile(mx, my, pfrom);
    struct player_tile *to = map_get_player_tile(mx, my, pto);

    map_get_tile(mx, my)->known |= bit;
    to->terrain = from->terrain;
    to->special = from->special;
    to->last_updated = from->last_updated;
    if (from->city) {
      if (!to->city) {
        to->city = new dumb_city(*from->city);
      } else {
        *to->city = *from->city;
      }
    }
  } city_map_checked_iterate_end;
}

void map_update_borders_city_change(struct city *pcity)
{
  (void) pcity;
}

void map_update_borders_city_destroyed(int x, int y)
{
  (void) x;
  (void) y;
}
