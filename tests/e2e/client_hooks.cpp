/*
 * What a program supplies to the shared code, as the harness's clients
 * supply it.  Weak, so that a test which links another program's hooks as
 * well gets those; the harness sets is_server to false whatever was
 * linked.
 */
#include "game.h"
#include "map.h"

__attribute__((weak)) bool is_server = false;

/* A client keeps no id allocator. */
__attribute__((weak)) void dealloc_id(int id)
{
  (void)id;
}

/* The harness's clients keep no map. */
__attribute__((weak)) enum known_type map_get_known(int x, int y,
                                                    struct player *pplayer)
{
  (void)x;
  (void)y;
  (void)pplayer;
  return TILE_UNKNOWN;
}
