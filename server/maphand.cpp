/*
 * maphand: map knowledge.  map_is_known is real; the rest are PLACEHOLDER
 * bodies until vision and the players' private maps are written.
 */
#include "maphand.h"

#include <cstdint>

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

/* PLACEHOLDER: no private map is kept yet. */
void player_map_allocate(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: nothing was allocated. */
void player_map_free(struct player *pplayer)
{
  (void) pplayer;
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

/* ---- added with the player rules ---------------------------------------- */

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

void give_map_from_player_to_player(struct player *pfrom,
                                    struct player *pdest)
{
  (void) pfrom;
  (void) pdest;
}

void give_seamap_from_player_to_player(struct player *pfrom,
                                       struct player *pdest)
{
  (void) pfrom;
  (void) pdest;
}

void give_citymap_from_player_to_player(struct city *pcity,
                                        struct player *pfrom,
                                        struct player *pdest)
{
  (void) pcity;
  (void) pfrom;
  (void) pdest;
}

void remove_shared_vision(struct player *pfrom, struct player *pto)
{
  pfrom->gives_shared_vision &= ~(std::uint32_t{1} << pto->player_no);
}

void map_know_and_see_all(struct player *pplayer)
{
  map_know_all(pplayer);
}

void upgrade_city_rails(struct player *pplayer, bool discovery)
{
  (void) pplayer;
  (void) discovery;
}
