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
