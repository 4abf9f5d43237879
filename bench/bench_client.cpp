/* The map view of a 1280 x 1024 canvas over a 160 x 100 map: the sprite
 * stacks of every tile in view, and a whole-view redraw (parts, stacks and
 * paint calls), in both projections. */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game.h"
#include "map.h"
#include "mapview_common.h"
#include "options.h"
#include "recording_gui.h"
#include "terrain.h"
#include "tilespec.h"
#include "tilespec_draw.h"

namespace {

// The tileset is loaded on the first call only. The map, tile sizes and canvas are set again on
// every call, so either projection can run first.
void setup_world(bool iso)
{
  static bool loaded = false;
  static struct Sprite terrain_sprite;

  if (!loaded) {
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
    tilespec_read_toplevel("vidavaraz");
    tilespec_load_tiles();
    // Every terrain sprite slot points at one placeholder. It is static because the terrain table
    // keeps the pointers after this call returns.
    for (int t = 0; t < T_COUNT; t++) {
      for (auto &s :
           get_tile_type(static_cast<enum tile_terrain_type>(t))->sprite) {
        s = &terrain_sprite;
      }
    }
    loaded = true;
  }
  map_free();
  map.xsize = 160;
  map.ysize = 100;
  map.topology_id = TF_WRAPX;
  map_allocate();
  whole_map_iterate(x, y) {
    struct tile *ptile = map_get_tile(x, y);

    ptile->known = (x + y) % 17 == 0 ? TILE_KNOWN_FOGGED : TILE_KNOWN;
    // Terrain comes in blocks of 7 x 5 tiles, every fourth one ocean: x 0-6, y 0-4 gives 0
    // (ocean), x 7-13 gives 1 (grassland), x 28-34 gives 4 (ocean again).
    ptile->terrain = (x / 7 + y / 5) % 4 == 0 ? T_OCEAN : T_GRASSLAND;
    if (ptile->terrain != T_OCEAN && (x + 2 * y) % 3 == 0) {
      ptile->special = S_ROAD;
    }
  } whole_map_iterate_end;

  is_isometric = iso;
  NORMAL_TILE_WIDTH = iso ? 64 : 30;
  NORMAL_TILE_HEIGHT = iso ? 32 : 30;
  UNIT_TILE_WIDTH = NORMAL_TILE_WIDTH;
  UNIT_TILE_HEIGHT = iso ? 48 : 30;
  mapview_canvas.width = 1280;
  mapview_canvas.height = 1024;
  // Rounded up so that a partly covered column counts: 1309 / 30 = 43 overhead, 1343 / 64 = 20
  // isometric.
  mapview_canvas.tile_width =
      (1280 + NORMAL_TILE_WIDTH - 1) / NORMAL_TILE_WIDTH;
  mapview_canvas.tile_height =
      (1024 + NORMAL_TILE_HEIGHT - 1) / NORMAL_TILE_HEIGHT;
  mapview_canvas.map_x0 = 40;
  mapview_canvas.map_y0 = iso ? 60 : 30;
  draw_city_names = draw_city_productions = false;
}

void BM_SpriteStacksOfAView(benchmark::State &state)
{
  const bool iso = state.range(0) != 0;

  setup_world(iso);
  struct drawn_sprite drawn[MAX_DRAWN_SPRITES];
  struct Sprite *coasts[4], *dither[4];
  bool solid_bg;
  struct player *pplayer;

  for (auto _ : state) {
    long total = 0;

    /* The tiles a whole-view redraw covers. */
    const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;
    const int x0 = mapview_canvas.map_x0;
    // The isometric view is a diamond in map coordinates, so its bounding square is scanned: 20
    // columns and 32 rows give 52 x 52 candidates from (40, 40). Overhead it is the plain 43 x 35
    // rectangle from (40, 30).
    const int y0 = iso ? mapview_canvas.map_y0 - tw : mapview_canvas.map_y0;
    const int w = iso ? tw + th : tw, h = iso ? tw + th : th;

    for (int j = 0; j < h; j++) {
      for (int i = 0; i < w; i++) {
        int x = x0 + i, y = y0 + j;

        // Normalizing may rewrite x and y, hence the fresh copies for each tile. The visibility
        // test then drops the square's corners outside the diamond.
        if (!normalize_map_pos(&x, &y) || !tile_visible_mapcanvas(x, y)) {
          continue;
        }
        total += iso ? fill_tile_sprite_array_iso(drawn, coasts, dither, x, y,
                                                  false, &solid_bg)
                     : fill_tile_sprite_array(drawn, x, y, false, &solid_bg,
                                              &pplayer);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetLabel(iso ? "isometric" : "overhead");
}
BENCHMARK(BM_SpriteStacksOfAView)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void BM_RedrawWholeView(benchmark::State &state)
{
  const bool iso = state.range(0) != 0;

  setup_world(iso);
  for (auto _ : state) {
    // Without clearing, the recorded calls would pile up over the iterations; the clearing is part
    // of the measured time.
    recgui::clear_calls();
    update_map_canvas_visible();
    benchmark::DoNotOptimize(recgui::calls().size());
  }
  state.SetLabel(iso ? "isometric" : "overhead");
}
BENCHMARK(BM_RedrawWholeView)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
