/* The GTK front end's redraw of a whole 1280 x 1024 map view over a
 * 160 x 100 map into the view's backing pixmap, with the real sprites of
 * each projection's tileset, until the X server has done the drawing. */
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game.h"
#include "graphics.h"
#include "gui_main.h"
#include "log.h"
#include "map.h"
#include "mapview_common.h"
#include "netintf.h"
#include "options.h"
#include "rules_dump.h"
#include "shared.h"
#include "terrain.h"
#include "tilespec.h"
#include "zyrclient.h"

namespace {

std::string loaded_tileset;

/* The tileset of the projection, its sprites for the rules' entries, a
 * map of every terrain with rivers and roads, all known, a few tiles
 * fogged, and a view of 1280 x 1024 pixels at its middle. */
void setup_world(bool iso)
{
  const std::string tileset = iso ? "vidavaraz" : "velkor";

  if (loaded_tileset != tileset) {
    tilespec_reread(tileset.c_str());
    tilespec_setup_ruleset_sprites();
    loaded_tileset = tileset;
  }

  map_free();
  map.xsize = 160;
  map.ysize = 100;
  map.topology_id = TF_WRAPX;
  map_allocate();
  whole_map_iterate(x, y) {
    struct tile *ptile = map_get_tile(x, y);
    const int kind = (x / 5 + y / 4 + (x * y) % 3) % (T_COUNT - T_FIRST);

    ptile->known = (x + y) % 17 == 0 ? TILE_KNOWN_FOGGED : TILE_KNOWN;
    ptile->terrain = static_cast<enum tile_terrain_type>(T_FIRST + kind);
    if (ptile->terrain != T_OCEAN && (x + 2 * y) % 3 == 0) {
      ptile->special = S_ROAD;
    }
  } whole_map_iterate_end;

  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  mapview_canvas.width = 1280;
  mapview_canvas.height = 1024;
  mapview_canvas.tile_width = (1280 + W - 1) / W;
  mapview_canvas.tile_height = (1024 + H - 1) / H;
  mapview_canvas.map_x0 = 40;
  mapview_canvas.map_y0 = iso ? 60 : 30;
  if (map_canvas_store) {
    g_object_unref(map_canvas_store);
  }
  map_canvas_store = gdk_pixmap_new(root_window, mapview_canvas.tile_width * W,
                                    mapview_canvas.tile_height * H, -1);
  if (!mapview_canvas.store) {
    mapview_canvas.store = new struct canvas_store;
  }
  mapview_canvas.store->pixmap = map_canvas_store;
  mapview_canvas.store->pixcomm = nullptr;
}

void BM_GtkRedrawWholeView(benchmark::State &state)
{
  const bool iso = state.range(0) != 0;

  setup_world(iso);
  for (auto _ : state) {
    update_map_canvas_visible();
    gdk_flush(); /* the X server has drawn it all */
  }
  state.SetLabel(iso ? "isometric vidavaraz" : "overhead velkor");
}
BENCHMARK(BM_GtkRedrawWholeView)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "bench_gui_mapview: no display; run it under xvfb-run\n");
    return 0;
  }
  setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 0);
  init_nls();
  log_init(nullptr, LOG_FATAL, nullptr);
  init_messages_where();
  my_init_network();
  load_default_rules();
  ui_init();
  tilespec_read_toplevel("vidavaraz");
  loaded_tileset = "vidavaraz";
  gui_setup(&argc, &argv);
  tilespec_setup_ruleset_sprites();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
