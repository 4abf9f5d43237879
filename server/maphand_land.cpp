/*
 * maphand: changes of the land itself (global warming, nuclear winter,
 * railroads in every city, ocean turned to land and back with its rivers
 * and continent numbers) and national borders.
 */
#include "maphand.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "events.h"
#include "game.h"
#include "gamelog.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapgen_start.h"
#include "notify.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unithand.h"

namespace {

bool is_ocean_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

bool is_river_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_RIVER || map_has_special(x, y, S_RIVER);
}

/* The tile is a river, or touches ocean or a river. */
bool is_terrain_ecologically_wet(int x, int y)
{
  if (is_river_tile(x, y)) {
    return true;
  }
  adjc_iterate(x, y, ax, ay) {
    if (is_ocean_tile(ax, ay) || is_river_tile(ax, ay)) {
      return true;
    }
  } adjc_iterate_end;
  return false;
}

/* What the climate turns a terrain into; T_LAST: no change. */
using climate_change_fn = enum tile_terrain_type (*)(enum tile_terrain_type,
                                                     bool wet);

enum tile_terrain_type warming_result(enum tile_terrain_type t, bool wet)
{
  switch (t) {
  case T_FOREST:
    return wet ? T_JUNGLE : T_DESERT;
  case T_DESERT:
    return wet ? T_SWAMP : T_LAST;
  case T_PLAINS:
  case T_GRASSLAND:
    return wet ? T_SWAMP : T_DESERT;
  default:
    return T_LAST;
  }
}

enum tile_terrain_type winter_result(enum tile_terrain_type t, bool wet)
{
  switch (t) {
  case T_JUNGLE:
  case T_SWAMP:
  case T_PLAINS:
  case T_GRASSLAND:
    return wet ? T_DESERT : T_TUNDRA;
  case T_TUNDRA:
    return T_ARCTIC;
  default:
    return T_LAST;
  }
}

/* Up to effect random tiles change; at most as many picks as tiles.
 * Then everybody is told what happened (event) and what it did. */
void climate_change(int effect, climate_change_fn result, const char *event,
                    const char *detail)
{
  const int picks = map_num_tiles();

  for (int i = 0; effect > 0 && i < picks; i++) {
    int x, y;

    rand_map_pos(&x, &y);
    if (is_ocean_tile(x, y)) {
      continue;
    }
    const enum tile_terrain_type now =
        result(map_get_terrain(x, y), is_terrain_ecologically_wet(x, y));
    if (now != T_LAST) {
      change_terrain(x, y, now);
      effect--;
      send_tile_info(nullptr, x, y);
    }
    std::vector<int> ids;
    unit_list_iterate(map_get_tile(x, y)->units, punit) {
      ids.push_back(punit->id);
    } unit_list_iterate_end;
    for (int id : ids) {
      struct unit *punit = find_unit_by_id(id);

      if (punit && !can_unit_continue_current_activity(punit)) {
        handle_unit_activity_request(punit, ACTIVITY_IDLE);
      }
    }
  }
  notify_player_ex(nullptr, -1, -1, E_GLOBAL_ECO, "%s", event);
  notify_player(nullptr, "%s", detail);
}

/* Floods the land mass of (x, y) that carries the tile's number with
 * newnum.  An explicit stack instead of recursion: a land mass may hold
 * the whole map. */
void renumber_continent(int x, int y, int newnum)
{
  if (!normalize_map_pos(&x, &y)) {
    return;
  }
  const int old = map_get_continent(x, y);
  if (old == newnum) {
    return;
  }

  std::vector<std::pair<int, int>> stack;
  map_set_continent(x, y, newnum);
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    const auto [cx, cy] = stack.back();
    stack.pop_back();
    freelog(LOG_DEBUG, " renumbering continent %d to %d at (%d %d)", old,
            newnum, cx, cy);
    adjc_iterate(cx, cy, ax, ay) {
      if (!is_ocean_tile(ax, ay) && map_get_continent(ax, ay) == old) {
        map_set_continent(ax, ay, newnum);
        stack.emplace_back(ax, ay);
      }
    } adjc_iterate_end;
  }
}

/* TRUE when the change at (x, y) joined or split land masses, so that
 * every continent must be numbered anew. */
bool check_for_continent_change(int x, int y)
{
  if (is_ocean_tile(x, y)) {
    const int temp = map.num_continents + 1;

    map_set_continent(x, y, 0);
    adjc_iterate(x, y, x1, y1) {
      if (is_ocean_tile(x1, y1)) {
        continue;
      }
      adjc_iterate(x, y, x2, y2) {
        if (is_ocean_tile(x2, y2) || (x1 == x2 && y1 == y2)) {
          continue;
        }
        const int old = map_get_continent(x2, y2);
        renumber_continent(x2, y2, temp);
        if (map_get_continent(x1, y1) != temp) {
          return true;
        }
        renumber_continent(x2, y2, old);
      } adjc_iterate_end;
    } adjc_iterate_end;
    return false;
  }

  int found = 0;
  adjc_iterate(x, y, ax, ay) {
    if (is_ocean_tile(ax, ay)) {
      continue;
    }
    const int cont = map_get_continent(ax, ay);
    if (found != 0 && cont != found) {
      return true;
    }
    found = cont;
  } adjc_iterate_end;

  if (found != 0) {
    map_set_continent(x, y, found);
  } else {
    map.num_continents++;
    map_set_continent(x, y, map.num_continents);
    allot_island_improvs();
  }
  return false;
}

/* A river that reached the sea through (x, y) flows on across the new
 * land: the first orthogonal neighbour (east, south, west, north) with a
 * river and no ocean next to it gives the tile its river back. */
void ocean_to_land_fix_rivers(int x, int y)
{
  map_clear_special(x, y, S_RIVER);
  cardinal_adjc_iterate(x, y, nx, ny) {
    if (!map_has_special(nx, ny, S_RIVER)) {
      continue;
    }
    bool ocean_near = false;
    cardinal_adjc_iterate(nx, ny, ox, oy) {
      if (is_ocean_tile(ox, oy)) {
        ocean_near = true;
        break;
      }
    } cardinal_adjc_iterate_end;
    if (!ocean_near) {
      map_set_special(x, y, S_RIVER);
      break;
    }
  } cardinal_adjc_iterate_end;
}

void renumber_all_continents(void)
{
  assign_continent_numbers();
  allot_island_improvs();
  send_all_known_tiles(nullptr);
}

/* ---- borders ------------------------------------------------------------ */

struct player *city_owner_of(const struct city *pcity)
{
  return get_player(pcity->owner);
}

/* The city on the tile, else the oldest city on a neighbour (the first
 * of equally old ones in direction order). */
struct city *map_get_adjc_city(int x, int y)
{
  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    return pcity;
  }
  adjc_iterate(x, y, ax, ay) {
    struct city *padj = map_get_city(ax, ay);

    if (padj && (!pcity || padj->turn_founded < pcity->turn_founded)) {
      pcity = padj;
    }
  } adjc_iterate_end;
  return pcity;
}

/* An ocean tile with more than 4 land neighbours, all of one continent,
 * belongs to that continent. */
bool is_claimed_ocean(int x, int y, int *contp)
{
  int cont = -1, land = 0;

  adjc_iterate(x, y, ax, ay) {
    if (is_ocean_tile(ax, ay)) {
      continue;
    }
    const int c = map_get_continent(ax, ay);
    if (cont >= 0 && c != cont) {
      return false;
    }
    cont = c;
    land++;
  } adjc_iterate_end;
  if (land > 4) {
    *contp = cont;
    return true;
  }
  return false;
}

/* The city that claims the tile, or none. */
struct city *map_get_closest_city(int x, int y)
{
  struct city *closest = map_get_adjc_city(x, y);

  if (closest) {
    return closest;
  }

  int cont;
  if (is_ocean_tile(x, y)) {
    if (!is_claimed_ocean(x, y, &cont)) {
      return nullptr;
    }
  } else {
    cont = map_get_continent(x, y);
  }

  /* A city claims up to borders * (borders + 1), not borders squared. */
  int limit = game.borders * (game.borders + 1);
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      if (map_get_continent(pcity->x, pcity->y) != cont) {
        continue;
      }
      const int dist = sq_map_distance(pcity->x, pcity->y, x, y);
      if (dist < limit
          || (dist == limit
              && (!closest || closest->turn_founded > pcity->turn_founded))) {
        closest = pcity;
        limit = dist;
      }
    } city_list_iterate_end;
  } players_iterate_end;
  return closest;
}

/* Every position within the square of radius game.borders around (cx, cy),
 * ring by ring from the centre, each ring row by row from the north-west.
 * Columns whose offset (centre x minus tile x) lies outside
 * xsize % 2 - xsize / 2 - 1 .. xsize / 2 are left out, so that a narrow
 * wrapping map is not visited twice over from both sides. */
template <typename F> void border_square_iterate(int cx, int cy, F &&f)
{
  const int radius = game.borders;
  const int lo = map.xsize % 2 - map.xsize / 2 - 1;
  const int hi = map.xsize / 2;

  for (int ring = 0; ring <= radius; ring++) {
    for (int dy = -ring; dy <= ring; dy++) {
      for (int dx = -ring; dx <= ring; dx++) {
        if (std::abs(dx) != ring && std::abs(dy) != ring) {
          continue;
        }
        if (-dx < lo || -dx > hi) {
          continue;
        }
        int x = cx + dx, y = cy + dy;
        if (!normalize_map_pos(&x, &y)) {
          continue;
        }
        f(x, y);
      }
    }
  }
}

/* Every city whose city map holds the tile checks the tile's status. */
void tile_update_owner(int x, int y)
{
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      int cx, cy;

      if (map_to_city_map(&cx, &cy, pcity, x, y)) {
        update_city_tile_status_map(pcity, x, y);
      }
    } city_list_iterate_end;
  } players_iterate_end;
}

void map_update_borders_recalculate_position(int x, int y)
{
  if (game.borders < 1) {
    return;
  }
  border_square_iterate(x, y, [](int tx, int ty) {
    const struct city *pcity = map_get_closest_city(tx, ty);
    struct player *owner = pcity ? city_owner_of(pcity) : nullptr;

    if (owner != map_get_owner(tx, ty)) {
      map_set_owner(tx, ty, owner);
      send_tile_info(nullptr, tx, ty);
      tile_update_owner(tx, ty);
    }
  });
}

void map_clear_borders(void)
{
  whole_map_iterate(x, y) {
    map_set_owner(x, y, nullptr);
  } whole_map_iterate_end;
}

void map_calculate_territory(void)
{
  map_clear_borders();
  if (game.borders < 1) {
    return;
  }
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      border_square_iterate(pcity->x, pcity->y, [](int tx, int ty) {
        const struct city *pclosest = map_get_closest_city(tx, ty);

        if (pclosest) {
          map_set_owner(tx, ty, city_owner_of(pclosest));
        }
      });
    } city_list_iterate_end;
  } players_iterate_end;
}

} // namespace

/* ---- environment -------------------------------------------------------- */

void global_warming(int effect)
{
  freelog(LOG_NORMAL, "Global warming: %d", game.heating);
  climate_change(effect, warming_result, "Game: Global warming has occurred!",
                 "Game: Coastlines have been flooded and vast ranges of "
                 "grassland have become deserts.");
}

void nuclear_winter(int effect)
{
  freelog(LOG_NORMAL, "Nuclear winter: %d", game.cooling);
  climate_change(effect, winter_result, "Game: Nuclear winter has occurred!",
                 "Game: Wetlands have dried up and vast ranges of grassland "
                 "have become tundra.");
}

void upgrade_city_rails(struct player *pplayer, bool discovery)
{
  if (!terrain_control.may_road) {
    return;
  }

  const buffered_list_output buffered(&pplayer->connections);
  if (discovery) {
    notify_player(pplayer,
                  "Game: New hope sweeps like fire through the country as "
                  "the discovery of railroad is announced.\n"
                  "      Workers spontaneously gather and upgrade all "
                  "cities with railroads.");
  } else {
    notify_player(pplayer,
                  "Game: The people are pleased to hear that your "
                  "scientists finally know about railroads.\n"
                  "      Workers spontaneously gather and upgrade all "
                  "cities with railroads.");
  }
  city_list_iterate(pplayer->cities, pcity) {
    map_set_special(pcity->x, pcity->y, S_RAILROAD);
    send_tile_info(nullptr, pcity->x, pcity->y);
  } city_list_iterate_end;
}

enum ocean_land_change
check_terrain_ocean_land_change(int x, int y, enum tile_terrain_type oldter)
{
  const enum tile_terrain_type newter = map_get_terrain(x, y);

  if (oldter == T_OCEAN && newter != T_OCEAN) {
    ocean_to_land_fix_rivers(x, y);
    city_landlocked_sell_coastal_improvements(x, y);
    if (check_for_continent_change(x, y)) {
      renumber_all_continents();
    }
    map_update_borders_landmass_change(x, y);
    gamelog(GAMELOG_MAP, "(%d,%d) land created from ocean", x, y);
    return OLC_OCEAN_TO_LAND;
  }
  if (oldter != T_OCEAN && newter == T_OCEAN) {
    if (check_for_continent_change(x, y)) {
      renumber_all_continents();
    }
    map_update_borders_landmass_change(x, y);
    gamelog(GAMELOG_MAP, "(%d,%d) ocean created from land", x, y);
    return OLC_LAND_TO_OCEAN;
  }
  return OLC_NONE;
}

/* ---- borders ------------------------------------------------------------ */

void map_calculate_borders(void)
{
  if (game.borders < 1) {
    return;
  }
  map_calculate_territory();
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
        update_city_tile_status_map(pcity, mx, my);
      } city_map_checked_iterate_end;
    } city_list_iterate_end;
  } players_iterate_end;
}

void map_update_borders_city_change(struct city *pcity)
{
  map_update_borders_recalculate_position(pcity->x, pcity->y);
}

void map_update_borders_city_destroyed(int x, int y)
{
  map_update_borders_recalculate_position(x, y);
}

void map_update_borders_landmass_change(int x, int y)
{
  map_update_borders_recalculate_position(x, y);
}
