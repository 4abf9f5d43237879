/* Saving and loading a whole game: 30 players on a generated 160 x 100 map
 * at turn 100 under the default rules, with fog of war.  Each player has
 * 8 cities (full worklists, buildings) and 24 units, knows the land around
 * its cities and a third of the map besides, and remembers other players'
 * cities it has seen.
 * - BM_save: game_save and writing the file (plain text);
 * - BM_load: reading the file and game_load (the rulesets included).
 * Both should stay under 300 ms. */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "aiservices.h"
#include "bench_map.h"
#include "citytools.h"
#include "datafile.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "plrhand.h"
#include "registry.h"
#include "ruleset.h"
#include "savegame.h"
#include "sernet.h"
#include "srv_main.h"
#include "support.h"
#include "tech.h"
#include "unittools.h"
#include "unittype.h"
#include "worklist.h"

namespace {

// Upper limits of 240 cities and 720 units in all; a city whose tile is already taken is left out.
constexpr int NUM_PLAYERS = 30;
constexpr int CITIES_PER_PLAYER = 8;
constexpr int UNITS_PER_PLAYER = 24;

// The file is created on the first call, which reserves a unique name; later calls return the same
// path, so both benchmarks write to one file.
std::string save_path()
{
  static std::string path;

  if (path.empty()) {
    char tmpl[] = "/tmp/zyr-bench-savegame-XXXXXX";
    const int fd = mkstemp(tmpl);

    if (fd >= 0) {
      close(fd);
    }
    path = tmpl;
  }
  return path;
}

// Drops every message, so that log output doesn't add to the measured times.
void quiet_log(int, const char *) {}

// Both benchmarks call this, and whichever runs first pays for the set-up, outside its timed loop.
// The order matters: server and rulesets first, then the map, the players, all cities, and last
// the units and map knowledge that refer to those cities.
void build_game()
{
  static bool done = false;

  if (done) {
    return;
  }
  done = true;
  // The last argument replaces a value already in the environment, so the benchmark uses its own
  // data directory.
  setenv("QUORVAN_PATH", ZYR_DATA_DIR, 1);
  log_init(nullptr, LOG_FATAL, quiet_log);
  ai_install_server_hooks();
  srv_init();
  game_init();
  init_connections();
  load_rulesets();

  game.nplayers = NUM_PLAYERS;
  game.max_players = NUM_PLAYERS;
  game.fogofwar = true;
  game.fogofwar_old = true;
  game.turn = 100;
  game.year = 1200;
  game.is_new_game = false;
  bench_generate_map();
  // A generator may fall back to another one and change this field, so it is set again to keep the
  // saved value fixed.
  map.generator = 5;
  // No start positions are placed here, so the terrain is final and the move costs can be computed
  // at once.
  initialize_move_costs();
  server_state = RUN_GAME_STATE;

  for (int i = 0; i < NUM_PLAYERS; i++) {
    struct player *pplayer = get_player(i);

    server_player_init(pplayer, true);
    my_snprintf(pplayer->name, sizeof(pplayer->name), "Leader_of_nation_%02d",
                i);
    my_snprintf(pplayer->username, sizeof(pplayer->username), "user%02d", i);
    pplayer->nation = i;
    pplayer->is_alive = true;
    pplayer->government = game.default_government;
    pplayer->economic = {500, 40, 60, 0};
    pplayer->research.researching = A_FIRST;
    pplayer->ai.tech_goal = A_UNSET;
    init_tech(pplayer, 0);
    for (int t = A_FIRST; t < game.num_tech_types && t < 30; t++) {
      if (tech_exists(t)) {
        set_invention(pplayer, t, TECH_KNOWN);
      }
    }
    // Comes after the loop above, so that it works with the complete set of known techs.
    update_research(pplayer);
    for (int j = 0; j < NUM_PLAYERS; j++) {
      pplayer->diplstates[j].type = j % 3 == 0 ? DS_PEACE : DS_WAR;
    }
  }

  /* Cities on land tiles spread over the map, owners in turn. */
  std::vector<int> land;

  whole_map_iterate(x, y) {
    if (map_get_terrain(x, y) != T_OCEAN) {
      land.push_back(map_pos_to_index(x, y));
    }
  } whole_map_iterate_end;

  // Rounded down, so the last index, 239 * step, stays inside the list. With 7,200 land tiles the
  // step is 30 and the last city goes to entry 7170.
  const size_t step = land.size() / (NUM_PLAYERS * CITIES_PER_PLAYER);
  const int warriors = find_unit_type_by_name("Warband");
  const int settlers = find_unit_type_by_name("Founders");

  for (int i = 0; i < NUM_PLAYERS * CITIES_PER_PLAYER; i++) {
    int x, y;

    index_to_map_pos(&x, &y, land[static_cast<size_t>(i) * step]);
    if (map_get_city(x, y)) {
      continue;
    }
    // Cities 1, 31, 61 and so on go to player 1, which scatters each player's cities over the
    // whole map.
    struct player *owner = get_player(i % NUM_PLAYERS);
    char name[MAX_LEN_NAME];

    my_snprintf(name, sizeof(name), "City_number_%03d_of_the_realm", i);
    /* As its founders saw the land. */
    show_area(owner, x, y, 3);
    create_city(owner, x, y, name);
    struct city *pcity = map_get_city(x, y);

    // k counts worklist slots while id walks the improvements and jumps over missing ones: if only
    // 3 were missing, slots 2 and 3 would hold 2 and 4.
    for (int k = 0, id = 0; k < MAX_LEN_WORKLIST; k++, id++) {
      while (!improvement_exists(id)) {
        id++;
      }
      worklist_append(&pcity->worklist, id % game.num_impr_types, false);
    }
    city_add_improvement(pcity, B_BARRACKS);
  }
  // A separate pass, because players also record other players' cities, and those must all exist
  // by now.
  for (int i = 0; i < NUM_PLAYERS; i++) {
    struct player *pplayer = get_player(i);
    std::vector<int> homes;

    city_list_iterate(&pplayer->cities, pcity) {
      homes.push_back(pcity->id);
    } city_list_iterate_end;
    // Units are dealt to the cities in turn, three to each of eight. The empty check also protects
    // the modulo below from a zero size for a player without cities.
    for (int u = 0; u < UNITS_PER_PLAYER && !homes.empty(); u++) {
      struct city *home =
          find_city_by_id(homes[static_cast<size_t>(u) % homes.size()]);

      (void)create_unit(pplayer, home->x, home->y,
                        u % 4 == 0 ? settlers : warriors, false, home->id, -1);
    }
    /* A third of the map besides. */
    for (int index = i % 3; index < map_num_tiles(); index += 3) {
      // Players whose numbers leave the same remainder by 3 learn the same tiles. Of 16,000 tiles,
      // player 0 gets indexes 0, 3, 6 up to 15999, which is 5,334 tiles.
      int x, y;

      index_to_map_pos(&x, &y, index);
      map_set_known(x, y, pplayer);
      update_tile_knowledge(pplayer, x, y);
      if (struct city *pcity = map_get_city(x, y)) {
        update_dumb_city(pplayer, pcity);
      }
    }
  }
}

void BM_save(benchmark::State &state)
{
  build_game();
  for (auto _ : state) {
    struct section_file file;

    section_file_init(&file);
    game_save(&file);
    if (!section_file_save(&file, save_path().c_str(), 0)) {
      state.SkipWithError("the game could not be saved");
    }
    section_file_free(&file);
  }
}

void BM_load(benchmark::State &state)
{
  build_game();
  {
    // Writes the file before timing starts, so this benchmark doesn't depend on BM_save having
    // run.
    struct section_file file;

    section_file_init(&file);
    game_save(&file);
    (void)section_file_save(&file, save_path().c_str(), 0);
    section_file_free(&file);
  }
  for (auto _ : state) {
    struct section_file file;

    section_file_init(&file);
    if (!section_file_load(&file, save_path().c_str())) {
      state.SkipWithError("the saved game could not be read");
      return;
    }
    // Each round discards the game before it, first the built one and then the one loaded last,
    // and resets the state before game_load fills it. Afterwards the loaded game stays in place,
    // and build_game won't build a new one.
    server_game_free();
    game_init();
    if (!game_load(&file)) {
      state.SkipWithError("the saved game could not be loaded");
    }
    section_file_free(&file);
  }
  state.counters["units"] = 0;
  int units = 0, cities = 0;

  // Counted in the game loaded last, so the report shows whether the cities and units came back
  // from the file.
  players_iterate(pplayer) {
    units += unit_list_size(&pplayer->units);
    cities += city_list_size(&pplayer->cities);
  } players_iterate_end;
  state.counters["units"] = units;
  state.counters["cities"] = cities;
}

} // namespace

BENCHMARK(BM_save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load)->Unit(benchmark::kMillisecond);
