/* Helpers of the map generator tests. */
#include "mapgen_support.h"

#include "fixture.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "mapgen.h"
#include "support.h"

void setup_game(const gen_params &p)
{
  fixture_options options;

  options.nplayers = p.nplayers;
  // Separate from map.seed: this seeds the game's own sequence, which places the starts and
  // supplies a map seed when p.seed is 0.
  options.seed = static_cast<RANDOM_TYPE>(p.randseed);
  fixture_setup(options);
  /* The generator allocates the tiles itself. */
  map_free();

  map.xsize = p.xsize;
  map.ysize = p.ysize;
  map.topology_id = p.topology;
  map.seed = p.seed;
  map.generator = p.generator;
  map.landpercent = p.landmass;
  map.mountains = p.mountains;
  map.deserts = p.deserts;
  map.forestsize = p.forests;
  map.swampsize = p.swamps;
  map.grasssize = p.grass;
  map.riverlength = p.rivers;
  map.riches = p.specials;
  map.huts = p.huts;
  map.tinyisles = p.tinyisles;
  map.separatepoles = p.separatepoles;
  map.num_start_positions = 0;
  // generate reads this count to learn whether the generator numbered its islands.
  map.num_continents = 0;
  terrain_control.river_style = p.river_style;
}

void generate(const gen_params &p, bool starts)
{
  setup_game(p);
  map_fractal_generate();
  // Generator 1 leaves the count at 0, also when it ran as a fall-back. The numbers must exist
  // before the start positions are made, since those are chosen by continent.
  if (map.num_continents == 0) {
    assign_continent_numbers();
  }
  if (starts) {
    create_start_positions();
  }
}

// islands is global and create_start_positions works from records it finds there, so they must not
// live on into the next map.
void teardown_game()
{
  islands.clear();
  fixture_teardown();
}

// Copies the values in tile index order, so a snapshot can be compared after teardown_game has
// released the map.
map_snapshot take_snapshot()
{
  map_snapshot snap;

  for (int i = 0; i < map_num_tiles(); i++) {
    snap.terrain.push_back(map.tiles[i].terrain);
    snap.special.push_back(map.tiles[i].special);
    snap.continent.push_back(map.tiles[i].continent);
  }
  for (int i = 0; i < map.num_start_positions; i++) {
    snap.starts.push_back(map.start_positions[i]);
  }
  snap.num_continents = map.num_continents;
  return snap;
}

// Integers go in as four bytes, lowest first, so the byte order of the machine does not matter.
// Changing the order or the set of fields changes every recorded digest. num_continents is not
// included.
std::uint64_t map_digest()
{
  const map_snapshot snap = take_snapshot();
  std::uint64_t h = 14695981039346656037ULL;
  auto add = [&h](int v) {
    for (int b = 0; b < 4; b++) {
      h ^= static_cast<std::uint8_t>(v >> (8 * b));
      h *= 1099511628211ULL;
    }
  };

  for (size_t i = 0; i < snap.terrain.size(); i++) {
    add(snap.terrain[i]);
    add(snap.special[i]);
    add(snap.continent[i]);
  }
  for (const map_position &sp : snap.starts) {
    add(sp.x);
    add(sp.y);
  }
  return h;
}

int count_tiles(const std::function<bool(int x, int y)> &pred)
{
  int count = 0;

  whole_map_iterate(x, y) {
    if (pred(x, y)) {
      count++;
    }
  } whole_map_iterate_end;
  return count;
}

bool is_land_tile(int x, int y)
{
  return map_get_terrain(x, y) != T_OCEAN;
}

bool has_resource(int x, int y)
{
  return map_has_special(x, y, S_SPECIAL_1)
         || map_has_special(x, y, S_SPECIAL_2);
}

std::string describe(const gen_params &p)
{
  // Seven ints of at most 11 characters plus 42 of fixed text need 119, so nothing is cut off.
  char buf[160];

  my_snprintf(buf, sizeof(buf),
              "gen %d topo %d size %dx%d seed %d landmass %d players %d",
              p.generator, p.topology, p.xsize, p.ysize, p.seed, p.landmass,
              p.nplayers);
  return buf;
}
