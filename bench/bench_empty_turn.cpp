/*
 * The empty turn: 30 live players that do nothing, the whole turn as the
 * server's main loop runs it between two waits for the players (end of
 * one turn, start of the next), on a generated 200 x 100 map and, as the
 * yardstick, on a 40 x 25 one.
 *
 * Every player has its start (start position and starting units), so it
 * stays alive through every timed turn; none is a computer player and no
 * one is connected, so nothing moves and every turn does the same work:
 * what the server spends on a turn before any player acts.  Computer
 * players at work are timed by bench_turn and bench_aigame.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "aidata.h"
#include "aisettler.h"
#include "datafile.h"
#include "fixture.h"
#include "game.h"
#include "gamehand.h"
#include "map.h"
#include "mapgen.h"
#include "movement.h"
#include "nation.h"
#include "ruleset.h"
#include "sanitycheck.h"
#include "sernet.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "test_world.h"

namespace {

constexpr int kPlayers = 30;

void setup_world(int xsize, int ysize)
{
  fixture_options options;

  options.nplayers = kPlayers;
  options.xsize = xsize;
  options.ysize = ysize;
  fixture_setup(options);
  setenv("QUORVAN_PATH", ZYR_DATA_DIR, 1);
  datafile_free();
  load_rulesets();
  for (int i = 0; i < game.nplayers; i++) {
    get_player(i)->nation = i;
  }
  map_free();
  map.generator = 1;
  map.seed = 5;
  map.landpercent = 30;
  map_fractal_generate();
  if (map.num_continents == 0) {
    assign_continent_numbers();
  }
  initialize_move_costs();
  test_world_begin_game(true);
  map.num_start_positions = 0;
  create_start_positions();
  init_new_game();
  init_settlers();
  players_iterate(pplayer) {
    ai_data_init(pplayer);
  } players_iterate_end;
  game.barbarianrate = 0;
  game.end_year = 5000;
}

void teardown_world()
{
  players_iterate(pplayer) {
    ai_data_done(pplayer);
  } players_iterate_end;
  test_world_end_game();
  game_remove_all_players();
  nation_city_names_free(misc_city_names);
  misc_city_names = nullptr;
  fixture_teardown();
}

void BM_EmptyTurn(benchmark::State &state)
{
  setup_world(static_cast<int>(state.range(0)),
              static_cast<int>(state.range(1)));
  /* The first turn sets up what the computer players keep. */
  start_turn_activities();
  players_iterate(pplayer) {
    if (!pplayer->is_alive || unit_list_size(&pplayer->units) == 0) {
      state.SkipWithError("a player has no start");
      break;
    }
  } players_iterate_end;
  for (auto _ : state) {
    /* The main loop's work of one turn, its wait for the players left
     * out. */
    end_turn_activities();
    start_turn_activities();
  }
  int alive = 0;

  players_iterate(pplayer) {
    alive += pplayer->is_alive ? 1 : 0;
  } players_iterate_end;
  state.counters["alive"] = alive;
  teardown_world();
}

/* The two consistency checks of such a turn: the first, which recounts
 * the sighting counters, and the second, which reads their tally. */
void run_sanity_check(benchmark::State &state, void (*check)(void))
{
  setup_world(static_cast<int>(state.range(0)),
              static_cast<int>(state.range(1)));
  start_turn_activities();
  for (auto _ : state) {
    check();
  }
  teardown_world();
}

void BM_SanityCheck(benchmark::State &state)
{
  run_sanity_check(state, sanity_check);
}

void BM_SanityCheckTallied(benchmark::State &state)
{
  run_sanity_check(state, sanity_check_tallied);
}

} // namespace

BENCHMARK(BM_SanityCheck)
    ->Args({40, 25})
    ->Args({200, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SanityCheckTallied)
    ->Args({40, 25})
    ->Args({200, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTurn)
    ->Args({40, 25})
    ->Args({200, 100})
    ->Unit(benchmark::kMillisecond);
