/* The test world of the server's rules (test_world.h). */
#include "test_world.h"

#include "tech.h"

#include <cstdlib>
#include <string>

#include "citytools.h"
#include "datafile.h"
#include "fixture_world.h"
#include "game.h"
#include "id_alloc.h"
#include "idex.h"
#include "mapgen_start.h"
#include "maphand.h"
#include "movement.h"
#include "nation.h"
#include "ruleset.h"
#include "sernet.h"
#include "srv_main.h"
#include "terrain.h"

namespace {

// Read as WORLD_ROWS[y][x], so [2][4] is the 'r' of RIVER_MOUTH. Each row must hold XSIZE
// characters: the compiler does not check the length, and a shorter row would be read past its
// end.
constexpr const char *WORLD_ROWS[world_map::YSIZE] = {
    "................", "..gghhf.........", ".grrrgff...ggp..",
    ".ggg.gpf...ggpp.", ".gg..ggggggpph..", ".gfgg.......pp..",
    "..ggg......gp...", "................", "..............g.",
    "................",
};

void draw_world_map()
{
  for (int y = 0; y < world_map::YSIZE; y++) {
    for (int x = 0; x < world_map::XSIZE; x++) {
      enum tile_terrain_type terrain = T_OCEAN;
      bool river = false;

      switch (WORLD_ROWS[y][x]) {
      case '.':
        terrain = T_OCEAN;
        break;
      case 'g':
        terrain = T_GRASSLAND;
        break;
      case 'p':
        terrain = T_PLAINS;
        break;
      case 'f':
        terrain = T_FOREST;
        break;
      case 'h':
        terrain = T_HILLS;
        break;
      case 'r':
        terrain = T_GRASSLAND;
        river = true;
        break;
      // An unknown character fails the test but does not stop the drawing; the tile stays ocean.
      default:
        ADD_FAILURE() << "map character at " << x << "," << y;
      }
      map_set_terrain(x, y, terrain);
      // Cleared before the river is set; the other way round the river would be wiped out again.
      map_clear_all_specials(x, y);
      if (river) {
        map_set_special(x, y, S_RIVER);
      }
    }
  }
}

void load_default_ruleset()
{
  // The final 1 replaces a value already in the environment, and the setting outlives this world.
  setenv("QUORVAN_PATH", ZYR_DATA_DIR, 1);
  datafile_free();
  load_rulesets();
}

} // namespace

void test_world_begin_game(bool fogofwar)
{
  init_connections();
  game.fogofwar = fogofwar;
  game.fogofwar_old = fogofwar;
  game.is_new_game = false;
  // Leaves no free player slots beyond the players already made, so game.nplayers must be final
  // here.
  game.max_players = game.nplayers;
  nocity_send = false;
  players_iterate(pplayer) {
    pplayer->is_alive = true;
    /* Every player knows "None" from the start, as research begins. */
    set_invention(pplayer, A_NONE, TECH_KNOWN);
    player_map_allocate(pplayer);
  } players_iterate_end;
  server_state = RUN_GAME_STATE;
}

struct city *test_world_add_city(struct player *pplayer, int x, int y,
                                 const char *name)
{
  const int id = get_next_id_number();
  struct city *pcity = fixture_add_city(pplayer, x, y, name);

  /* The world fixture numbers its own; the server's number is used. */
  idex_unregister_city(pcity);
  // The number may change only between the two index calls: the city has to leave the index under
  // its old number and enter it under the new one.
  pcity->id = id;
  idex_register_city(pcity);
  // Follows whatever size the fixture gave the city, so a different default size needs no change
  // here.
  pcity->ppl_elvis = pcity->size;
  return pcity;
}

// The loop walks the players to free their maps, so this must run before the players are removed.
void test_world_end_game()
{
  players_iterate(pplayer) {
    player_map_free(pplayer);
  } players_iterate_end;
  server_state = PRE_GAME_STATE;
}

// The steps build on each other: size and players, free ids, rules, terrain, what is computed from
// the terrain, the running game, and last the connections to its players.
TestWorld::TestWorld(const world_options &options) : options_(options)
{
  fixture_options fo;

  fo.xsize = world_map::XSIZE;
  fo.ysize = world_map::YSIZE;
  fo.topology_id = TF_WRAPX;
  fo.nplayers = options.nplayers;
  fo.seed = options.seed;
  fo.fill = T_OCEAN;
  fixture_setup(fo);
  /* As the server's game reset: ids taken by the games of earlier tests
   * (a loaded game's cities keep theirs) are free again. */
  reset_used_ids();

  if (options.rules == world_rules::fixture) {
    fixture_world_install();
  } else {
    load_default_ruleset();
    // Player i gets nation i, so the ruleset must define at least as many nations as there are
    // players.
    for (int i = 0; i < game.nplayers; i++) {
      get_player(i)->nation = i;
    }
  }
  draw_world_map();
  /* Numbered as a loaded map is: from 1, no poles kept apart. */
  map.generator = 0;
  assign_continent_numbers();
  initialize_move_costs();

  test_world_begin_game(options.fogofwar);

  // Done before any other add_capture, so the players' connections come first in captures_; with
  // three players a further one gets index 3.
  if (options.captures) {
    players_iterate(pplayer) {
      add_capture(pplayer->username, pplayer);
    } players_iterate_end;
  }
}

TestWorld::~TestWorld()
{
  // The connections go first, while the players they were given still exist.
  captures_.clear();
  test_world_end_game();
  // Must mirror the choice made in the constructor, which is why the options are kept as a member.
  if (options_.rules == world_rules::fixture) {
    fixture_world_free();
  } else {
    game_remove_all_players();
    nation_city_names_free(misc_city_names);
    misc_city_names = nullptr;
  }
  fixture_teardown();
}

CaptureConn &TestWorld::add_capture(const std::string &username,
                                    struct player *pplayer, bool observer,
                                    const char *capability)
{
  // Held by pointer, so a reference returned earlier stays valid when the vector grows.
  captures_.push_back(
      std::make_unique<CaptureConn>(username, pplayer, observer, capability));
  return *captures_.back();
}

void TestWorld::set_diplstate(struct player *p1, struct player *p2,
                              enum diplstate_type type)
{
  fixture_set_diplstate(p1, p2, type);
}
