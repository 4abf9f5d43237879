/* What each program supplies to the shared code, as the test programs
 * supply it.  The definitions are weak, so a test that links a program's
 * own library gets that program's versions instead. */
#include "capstr.h"
#include "cm.h"
#include "game.h"
#include "map.h"
#include "player.h"

/* The tests run the shared code as the server does. */
__attribute__((weak)) bool is_server = true;

/* The tests keep no id allocator. */
__attribute__((weak)) void dealloc_id(int id)
{
  (void)id;
}

/* Without sighting counters a known tile counts as seen. */
__attribute__((weak)) enum known_type map_get_known(int x, int y,
                                                    struct player *pplayer)
{
  std::uint32_t bit = std::uint32_t{1} << pplayer->player_no;

  return (map_get_tile(x, y)->known & bit) != 0 ? TILE_KNOWN : TILE_UNKNOWN;
}

/* game_init sets the capability string and the governor's caches up as in
 * the programs. */
namespace {
const bool program_hooks_installed = [] {
  game_install_program_hooks({init_our_capability, cm_init, cm_free});
  return true;
}();
} // namespace
