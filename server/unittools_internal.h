/*
 * unittools_internal: what the files of the unit rules share among
 * themselves (unittools*.cpp, unithand.cpp).
 */
#pragma once

#include <vector>

#include "game.h"
#include "map.h"
#include "unit.h"
#include "unittools.h" /* unit_list_ids */

inline bool is_ocean_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

inline std::vector<int> tile_unit_ids(int x, int y)
{
  return unit_list_ids(&map_get_tile(x, y)->units);
}

/* The unit of the id if it still stands on (x, y). */
inline struct unit *unit_still_at(int id, int x, int y)
{
  struct unit *punit = find_unit_by_id(id);

  return (punit && same_pos(punit->x, punit->y, x, y)) ? punit : nullptr;
}

/* After units died on (x, y): on an ocean tile without a city, the ground
 * units left without transport are settled as after the loss of a
 * transport of lost_type. */
void settle_survivors_at_sea(int x, int y, int lost_type);

/* Every city whose city map covers (x, y) updates its status of the tile;
 * then the changed cities are sent. */
void update_city_tiles_near(int x, int y);
