/*
 * The empty turn: 30 computer players without units or cities, the whole
 * turn as the server's main loop runs it between two waits for the
 * players (end of one turn, start of the next), on a generated 200 x 100
 * map and, as the yardstick, on a 40 x 25 one.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "aidata.h"
#include "aisettler.h"
#include "autoattack.h"
#include "autosettlers.h"
#include "barbarian.h"
#include "fixture.h"
#include "datafile.h"
#include "nation.h"
#include "ruleset.h"
#include "test_world.h"
#include "game.h"
#include "gamehand.h"
#include "map.h"
#include "mapgen.h"
#include "movement.h"
#include "plrhand.h"
#include "sernet.h"
#include "spacerace.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "stdinhand.h"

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
  init_settlers();
  players_iterate(pplayer) {
    pplayer->ai.control = true;
    set_ai_level_direct(pplayer, game.skill_level);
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

/* The main loop's work of one turn, its wait for the players left out. */
void one_turn()
{
  before_end_year();
  summon_barbarians();
  auto_settlers();
  auto_attack();
  end_turn();
  game_advance_year();
  update_timeout();
  check_spaceship_arrivals();
  send_player_info(nullptr, nullptr);
  send_game_info(nullptr);
  send_year_to_clients(game.year);

  begin_turn();
  shuffle_players();
  ai_start_turn();
  send_start_turn_to_clients();
}

void BM_EmptyTurn(benchmark::State &state)
{
  setup_world(static_cast<int>(state.range(0)),
              static_cast<int>(state.range(1)));
  /* The first turn sets up what the computer players keep. */
  begin_turn();
  shuffle_players();
  ai_start_turn();
  for (auto _ : state) {
    one_turn();
  }
  teardown_world();
}

}  // namespace

BENCHMARK(BM_EmptyTurn)
    ->Args({40, 25})
    ->Args({200, 100})
    ->Unit(benchmark::kMillisecond);
