/*
 * settlermap: the minimap of city coverage and site values and the
 * territory map.
 */
#include "settlermap.h"

#include "city.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "player.h"
#include "shared.h"

int *minimap = nullptr;
std::uint32_t *territory = nullptr;

namespace {

/* Squared radius of a city's work area, and of the ring around it whose
 * cached site values a new or removed city makes stale. */
constexpr int WORK_AREA_SQ = 5;
constexpr int NEARBY_SQ = 20;

int *minimap_entry(int x, int y)
{
  return &minimap[map_pos_to_index(x, y)];
}

/* A city appears or goes at (x, y): the work area's entries change by
 * work_area_change; cached site values nearby become stale. */
template <typename Fn>
void update_minimap_around(int x, int y, Fn work_area_change)
{
  if (!minimap) {
    return;
  }
  square_iterate(x, y, 4, x1, y1) {
    const int d = sq_map_distance(x, y, x1, y1);
    int *v = minimap_entry(x1, y1);

    if (d <= WORK_AREA_SQ) {
      *v = work_area_change(*v);
    } else if (d <= NEARBY_SQ && *v > 0) {
      *v = 0;
    }
  } square_iterate_end;
}

} // namespace

void init_settlers(void)
{
  const size_t tiles = static_cast<size_t>(MAX(map_num_tiles(), 0));

  minimap =
      static_cast<int *>(qv_realloc(minimap, MAX(tiles, 1) * sizeof(int)));
  territory = static_cast<std::uint32_t *>(
      qv_realloc(territory, MAX(tiles, 1) * sizeof(std::uint32_t)));
  for (size_t i = 0; i < tiles; i++) {
    minimap[i] = 0;
    territory[i] = 0;
  }

  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
        (*minimap_entry(mx, my))--;
      } city_map_checked_iterate_end;
    } city_list_iterate_end;
  } players_iterate_end;
}

void add_city_to_minimap(int x, int y)
{
  freelog(LOG_DEBUG, "Adding (%d, %d) to minimap.", x, y);
  update_minimap_around(x, y, [](int v) { return v < 0 ? v - 1 : -1; });
}

void remove_city_from_minimap(int x, int y)
{
  freelog(LOG_DEBUG, "Removing (%d, %d) from minimap.", x, y);
  update_minimap_around(x, y, [](int v) { return v + 1 < 0 ? v + 1 : 0; });
}
