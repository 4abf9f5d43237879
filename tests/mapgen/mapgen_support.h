/* Helpers of the map generator tests: one call that sets up a game and
 * generates its map from a set of parameters, a snapshot of everything a
 * generation decides, and a capture of log lines. */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "map.h"
#include "terrain.h"

struct gen_params {
  int generator = 1;
  int xsize = 50;
  int ysize = 40;
  int topology = TF_WRAPX;
  int seed = 1;     /* map.seed */
  int randseed = 1; /* the game's generator before the map is made */
  int nplayers = 3;
  int landmass = 30;
  int mountains = 30;
  int deserts = 5;
  int forests = 20;
  int swamps = 5;
  int grass = 35;
  int rivers = 5;
  int specials = 250;
  int huts = 50;
  bool tinyisles = false;
  bool separatepoles = true;
  enum terrain_river_type river_style = R_AS_SPECIAL;
};

/* The game (fixture players, terrains) and the map settings of p, with no
 * map allocated yet and the game's generator seeded with p.randseed. */
void setup_game(const gen_params &p);
/* setup_game, map_fractal_generate, the continent numbers the game set-up
 * adds when the generator made none, and (when starts) the start
 * positions. */
void generate(const gen_params &p, bool starts = true);
/* fixture_teardown. */
void teardown_game();

struct map_snapshot {
  std::vector<int> terrain, special, continent;
  std::vector<map_position> starts;
  int num_continents = 0;
};
map_snapshot take_snapshot();
/* FNV-1a over everything a generation decides (the snapshot's tiles and
 * start positions). */
std::uint64_t map_digest();

/* The number of tiles (map positions) for which pred holds. */
int count_tiles(const std::function<bool(int x, int y)> &pred);
bool is_land_tile(int x, int y);
bool has_resource(int x, int y);

/* "gen 3 topo 1 seed 7" for test messages. */
std::string describe(const gen_params &p);
