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

/* ---- added with the unit rules ------------------------------------------ */

bool map_is_known_and_seen(int x, int y, const struct player *pplayer)
{
  return map_is_known(x, y, pplayer);
}

void unfog_area(struct player *pplayer, int x, int y, int len)
{
  show_area(pplayer, x, y, len);
}

void fog_area(struct player *pplayer, int x, int y, int len)
{
  (void) pplayer;
  (void) x;
  (void) y;
  (void) len;
}

void remove_unit_sight_points(struct unit *punit)
{
  (void) punit;
}

void reveal_hidden_units(struct player *pplayer, int x, int y)
{
  (void) pplayer;
  (void) x;
  (void) y;
}

enum ocean_land_change check_terrain_ocean_land_change(
    int x, int y, enum tile_terrain_type oldter)
{
  const enum tile_terrain_type newter = map_get_terrain(x, y);

  if (oldter == T_OCEAN && newter != T_OCEAN) {
    return OLC_OCEAN_TO_LAND;
  }
  if (oldter != T_OCEAN && newter == T_OCEAN) {
    return OLC_LAND_TO_OCEAN;
  }
  return OLC_NONE;
}
