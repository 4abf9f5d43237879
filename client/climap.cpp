/* The client's answers to the map questions of the shared code. */
#include "climap.h"

#include "game.h"
#include "log.h"
#include "tilespec.h"

enum known_type map_get_known(int x, int y, struct player *pplayer)
{
  if (pplayer != game.player_ptr) {
    /* The client knows only what its own player sees. */
    freelog(LOG_ERROR, "map_get_known asked for another player");
    return TILE_UNKNOWN;
  }

  const std::uint32_t known = map_get_tile(x, y)->known;

  return known <= TILE_KNOWN ? static_cast<enum known_type>(known)
                             : TILE_UNKNOWN;
}

enum known_type tile_get_known(int x, int y)
{
  if (!normalize_map_pos(&x, &y)) {
    return TILE_UNKNOWN;
  }
  const std::uint32_t known = map_get_tile(x, y)->known;

  return known <= TILE_KNOWN ? static_cast<enum known_type>(known)
                             : TILE_UNKNOWN;
}

enum direction8 gui_to_map_dir(enum direction8 gui_dir)
{
  return is_isometric ? dir_ccw(gui_dir) : gui_dir;
}

enum direction8 map_to_gui_dir(enum direction8 map_dir)
{
  return is_isometric ? dir_cw(map_dir) : map_dir;
}
