/* The world of the goto tests (goto_world.h). */
#include "goto_world.h"

#include "city.h"
#include "fixture.h"
#include "game.h"
#include "mapgen_start.h"
#include "maphand.h"
#include "movement.h"
#include "srv_main.h"
#include "test_world.h"
#include "unit.h"
#include "unittools.h"

// Builds a running game for each test and gives the tests helpers to edit it. The constructor
// works in layers: map and rules, game start, unit ids, diplomacy, then one capture connection per
// player, and the destructor takes them down again. The helpers act on the global map, so those
// that change terrain or add a city also refresh the stored move costs.
GotoWorld::GotoWorld(const goto_world_options &options)
{
  fixture_options fo;

  fo.xsize = options.xsize;
  fo.ysize = options.ysize;
  fo.topology_id = options.topology_id;
  fo.nplayers = 3;
  fo.fill = options.fill;
  fixture_setup(fo);
  fixture_world_install();
  map.generator = 0;
  assign_continent_numbers();
  initialize_move_costs();

  test_world_begin_game(true);
  /* The world fixture numbers its cities from 101: the server's ids start
   * past them. */
  reset_used_ids();
  // The call itself uses up an id, so the empty loop runs until the numbers below 1000 are spent.
  while (get_next_id_number() < 1000) {
  }
  reset_used_ids();

  fixture_set_diplstate(get_player(0), get_player(1), DS_WAR);
  fixture_set_diplstate(get_player(0), get_player(2), DS_ALLIANCE);
  fixture_set_diplstate(get_player(1), get_player(2), DS_WAR);

  players_iterate(pplayer) {
    captures_.push_back(
        std::make_unique<CaptureConn>(pplayer->username, pplayer));
  } players_iterate_end;
  if (options.know_all) {
    players_iterate(pplayer) {
      map_know_and_see_all(pplayer);
    } players_iterate_end;
    // Drops what revealing the map sent, so a test starts with empty captures.
    for (auto &c : captures_) {
      c->clear();
    }
  }
}

GotoWorld::~GotoWorld()
{
  // The connections refer to players, so they go before the game and its players do.
  captures_.clear();
  test_world_end_game();
  fixture_world_free();
  fixture_teardown();
}

void GotoTest::draw(const std::vector<std::string> &rows,
                    enum tile_terrain_type rest)
{
  if (rest != T_LAST) {
    whole_map_iterate(x, y) {
      map_set_terrain(x, y, rest);
    } whole_map_iterate_end;
  }
  for (size_t y = 0; y < rows.size(); y++) {
    for (size_t x = 0; x < rows[y].size(); x++) {
      enum tile_terrain_type terrain = T_GRASSLAND;

      switch (rows[y][x]) {
      case '.':
        terrain = T_OCEAN;
        break;
      case 'g':
        terrain = T_GRASSLAND;
        break;
      case 'p':
        terrain = T_PLAINS;
        break;
      case 'h':
        terrain = T_HILLS;
        break;
      case 'f':
        terrain = T_FOREST;
        break;
      case 'm':
        terrain = T_MOUNTAINS;
        break;
      default:
        // The test fails but drawing goes on, with grassland on this tile.
        ADD_FAILURE() << "map character at " << x << "," << y;
      }
      map_set_terrain(static_cast<int>(x), static_cast<int>(y), terrain);
    }
  }
  assign_continent_numbers();
  initialize_move_costs();
}

struct unit *GotoTest::add_unit(struct player *pplayer, int type, int x, int y)
{
  return create_unit(pplayer, x, y, type, false, 0, -1);
}

void GotoTest::remove_units(const std::vector<struct unit *> &units)
{
  // Wiping a ship can free cargo listed after it, which would leave a dangling pointer; ids are
  // collected first and each is looked up again before use.
  std::vector<int> ids;

  for (const struct unit *punit : units) {
    ids.push_back(punit->id);
  }
  for (int id : ids) {
    if (struct unit *punit = find_unit_by_id(id)) {
      wipe_unit(punit);
    }
  }
}

void GotoTest::place(struct unit *punit, int x, int y)
{
  // Must precede the new coordinates, as the old ones find the list holding the unit.
  unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
  punit->x = x;
  punit->y = y;
  unit_list_insert_back(&map_get_tile(x, y)->units, punit);
}

struct city *GotoTest::add_city(struct player *pplayer, int x, int y,
                                const char *name)
{
  struct city *pcity = test_world_add_city(pplayer, x, y, name);

  reset_move_costs(x, y);
  return pcity;
}
