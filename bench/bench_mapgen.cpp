/* The map generator on the largest map the settings allow (200 x 100),
 * once per generator, with the default shares and four players, at the
 * default land share and at the highest one: the whole
 * generation as the game set-up runs it (map, continent numbers, start
 * positions).  Each iteration takes the next of eight map seeds. */
#include <benchmark/benchmark.h>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "rand.h"
#include "support.h"
#include "terrain.h"

/* The program hooks come from tests/support/hooks.cpp. */

/* The emergency save of the start-position placement. */
void save_game(const char *filename)
{
  (void)filename;
}

namespace {

void setup_rules()
{
  static bool done = false;

  if (done) {
    return;
  }
  done = true;
  game_init();
  for (int t = T_FIRST; t < T_COUNT; t++) {
    sz_strlcpy(tile_types[t].special_1_name, "First");
    sz_strlcpy(tile_types[t].special_2_name, "Second");
  }
  terrain_control.river_style = R_AS_SPECIAL;
  game.nplayers = 4;
  mysrand(12345);
}

void generate_one(int generator, int seed, int landmass)
{
  map_free();
  map_init();
  map.xsize = 200;
  map.ysize = 100;
  map.generator = generator;
  map.seed = seed;
  map.landpercent = landmass;
  map.num_start_positions = 0;
  map_fractal_generate();
  if (map.num_continents == 0) {
    assign_continent_numbers();
  }
  create_start_positions();
}

void BM_generate(benchmark::State &state)
{
  const int generator = static_cast<int>(state.range(0));
  const int landmass = static_cast<int>(state.range(1));
  int seed = 0;

  setup_rules();
  for (auto _ : state) {
    generate_one(generator, 1 + seed++ % 8, landmass);
    benchmark::DoNotOptimize(map.tiles);
  }
  state.SetLabel(map.generator == generator ? "" : "fell back");
}

} // namespace

/* Arguments: generator, landmass (the default 30, and the most the
 * settings allow). */
BENCHMARK(BM_generate)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {30, 85}})
    ->Unit(benchmark::kMillisecond);
/* Generators 3 and 4 take at most 80 (above it they hand over to the
 * generator before them). */
BENCHMARK(BM_generate)
    ->Args({3, 80})
    ->Args({4, 80})
    ->Unit(benchmark::kMillisecond);
