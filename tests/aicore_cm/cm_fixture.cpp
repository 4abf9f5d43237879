/* Cities for the governor's tests and benchmark (cm_fixture.h). */
#include "cm_fixture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "city.h"
#include "fixture_world.h"
#include "map.h"
#include "terrain.h"

namespace {

/* A small linear congruential generator, independent of the game's. */
struct draw {
  unsigned int state;

  // The state wraps modulo 2^32. Bits 16 to 30 give 0 to 32767, which the remainder brings down to
  // 0 to n - 1, so n must not be 0.
  unsigned int next(unsigned int n)
  {
    state = state * 1103515245u + 12345u;
    return ((state >> 16) & 0x7fff) % n;
  }
};

} // namespace

void cm_fixture_terrain()
{
  /* Trade specials: gold, wine, silk, whales, spices, furs, gems. */
  tile_types[T_MOUNTAINS].trade_special_1 = 6;
  tile_types[T_HILLS].trade_special_2 = 4;
  tile_types[T_FOREST].trade_special_2 = 3;
  tile_types[T_OCEAN].shield_special_2 = 1;
  tile_types[T_SWAMP].trade_special_2 = 4;
  tile_types[T_TUNDRA].trade_special_2 = 3;
  tile_types[T_JUNGLE].trade_special_1 = 4;
  terrain_control.river_trade_incr = 1;
}

void cm_fixture_paint(int x, int y, unsigned int seed)
{
  // A terrain listed twice is drawn twice as often: grassland, plains and ocean have 2 chances in
  // 13 each.
  static const enum tile_terrain_type land[] = {
      T_GRASSLAND, T_GRASSLAND, T_PLAINS, T_PLAINS, T_FOREST,
      T_HILLS,     T_OCEAN,     T_OCEAN,  T_DESERT, T_SWAMP,
      T_TUNDRA,    T_MOUNTAINS, T_JUNGLE};
  draw d{seed};

  square_iterate(x, y, CITY_MAP_RADIUS, mx, my) {
    const enum tile_terrain_type t =
        land[d.next(sizeof(land) / sizeof(land[0]))];

    map_set_terrain(mx, my, t);
    map_get_tile(mx, my)->special = S_NO_SPECIAL;
    switch (d.next(6)) {
    case 0:
      map_set_special(mx, my, S_SPECIAL_1);
      break;
    case 1:
      map_set_special(mx, my, S_SPECIAL_2);
      break;
    default:
      break;
    }
    // Ocean short-circuits before the draw, so the number of draws differs by tile. Reordering
    // these tests changes the rest of the square for the same seed.
    if (t != T_OCEAN && d.next(3) == 0) {
      map_set_special(mx, my, S_ROAD);
    }
    if (t != T_OCEAN && d.next(5) == 0) {
      map_set_special(mx, my, S_RIVER);
    }
    // A tile that passes the first comparison but loses its draw can still become a mine: with
    // both results equal to t, the chances are 1/3 irrigation and 2/3 * 1/3 = 2/9 mine.
    if (t == tile_types[t].irrigation_result && d.next(3) == 0) {
      map_set_special(mx, my, S_IRRIGATION);
    } else if (t == tile_types[t].mining_result && d.next(3) == 0) {
      map_set_special(mx, my, S_MINE);
    }
  } square_iterate_end;
  map_set_terrain(x, y, d.next(2) ? T_GRASSLAND : T_PLAINS);
  map_get_tile(x, y)->special = S_NO_SPECIAL;
  map_set_special(x, y, S_ROAD);
}

struct city *cm_fixture_city(struct player *pplayer, int x, int y, int size,
                             int available, unsigned int seed)
{
  cm_fixture_paint(x, y, seed);

  struct city *pcity = fixture_add_city(pplayer, x, y, "Governed City");
  std::vector<std::pair<int, int>> tiles;
  // The changed seed keeps the tile order from replaying the draws that painted the terrain.
  draw d{seed ^ 0x5a5a5a5au};

  city_map_iterate(cx, cy) {
    if (!is_city_center(cx, cy)) {
      tiles.emplace_back(cx, cy);
    }
  } city_map_iterate_end;
  // Fisher-Yates shuffle from the back: i = 19 swaps with one of 0 to 19, and i = 1 with 0 or 1.
  for (size_t i = tiles.size() - 1; i > 0; i--) {
    std::swap(tiles[i], tiles[d.next(static_cast<unsigned int>(i + 1))]);
  }
  // With 11 available, entries 11 to 19 are closed; a negative count closes all 20, and 20 or more
  // closes none.
  for (size_t i = static_cast<size_t>(std::max(available, 0));
       i < tiles.size(); i++) {
    pcity->city_map[tiles[i].first][tiles[i].second] = C_TILE_UNAVAILABLE;
  }

  pcity->size = size;
  pcity->ppl_elvis = size;
  pcity->ppl_scientist = 0;
  pcity->ppl_taxman = 0;
  generic_city_refresh(pcity, false, nullptr);
  return pcity;
}
