/* World fixture for tests of units, cities and combat (fixture_world.h). */
#include "fixture_world.h"

#include "city.h"
#include "game.h"
#include "idex.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* Ids handed out by the helpers, as the server's allocator starts. */
int fixture_next_id = 101;

/* Terrain defence factors in tenths: the combat rules multiply by the
 * factor and divide by 10. */
constexpr int defense_tenths[T_COUNT] = {
    10, /* Arctic */
    10, /* Desert */
    15, /* Forest */
    10, /* Grassland */
    20, /* Hills */
    15, /* Jungle */
    30, /* Mountains */
    10, /* Ocean */
    10, /* Plains */
    15, /* River */
    15, /* Swamp */
    10, /* Tundra */
};

/* The next id no unit or city holds: a test may also number its own (the
 * server's allocator, whose counter goes on from test to test), and a
 * second registration under a held id would hide the first. */
int fixture_take_id()
{
  while (idex_lookup_city(fixture_next_id)
         || idex_lookup_unit(fixture_next_id)) {
    fixture_next_id++;
  }
  return fixture_next_id++;
}

} // namespace

void fixture_world_install()
{
  fixture_rules_install();
  fixture_next_id = 101;

  for (int t = T_FIRST; t < T_COUNT; t++) {
    tile_types[t].defense_bonus = defense_tenths[t];
  }
  for (int i = 0; i < game.nplayers; i++) {
    set_invention(get_player(i), A_NONE, TECH_KNOWN);
    update_research(get_player(i));
  }

  game.rgame.min_dist_bw_cities = 2;
  game.rgame.min_city_center_food = 1;
  game.rgame.min_city_center_shield = 1;
  game.rgame.min_city_center_trade = 0;
  game.rgame.granary_food_ini = 1;
  game.rgame.granary_food_inc = 100;
  game.add_to_size_limit = 8;
  game.aqueduct_size = 8;
  game.sewer_size = 12;
  /* No rtech advances unless a test names one. */
  game.rtech.cathedral_plus = A_LAST;
  game.rtech.cathedral_minus = A_LAST;
  game.rtech.colosseum_plus = A_LAST;
  game.rtech.temple_plus = A_LAST;
}

void fixture_world_free()
{
  /* Units and cities go while their types still exist. */
  game_remove_all_players();
  fixture_rules_free();
}

struct unit *fixture_add_unit(struct player *pplayer, int type, int x, int y,
                              struct city *home, bool veteran)
{
  struct unit *punit = create_unit_virtual(pplayer, home, type, veteran);

  punit->x = x;
  punit->y = y;
  punit->id = fixture_take_id();
  idex_register_unit(punit);
  unit_list_insert_back(&map_get_tile(x, y)->units, punit);
  unit_list_insert_back(&pplayer->units, punit);
  if (home) {
    unit_list_insert_back(&home->units_supported, punit);
  }
  return punit;
}

struct city *fixture_add_city(struct player *pplayer, int x, int y,
                              const char *name)
{
  struct city *pcity = create_city_virtual(pplayer, x, y, name);

  pcity->id = fixture_take_id();
  idex_register_city(pcity);
  map_set_city(x, y, pcity);
  city_list_insert_back(&pplayer->cities, pcity);

  city_map_iterate(cx, cy) {
    int mx, my;

    if (!city_map_to_map(&mx, &my, pcity, cx, cy)) {
      set_worker_city(pcity, cx, cy, C_TILE_UNAVAILABLE);
    } else {
      set_worker_city(pcity, cx, cy,
                      is_city_center(cx, cy) ? C_TILE_WORKER : C_TILE_EMPTY);
    }
  } city_map_iterate_end;
  pcity->ppl_elvis = 0;
  return pcity;
}

void fixture_city_work(struct city *pcity,
                       std::initializer_list<std::pair<int, int>> tiles)
{
  city_map_iterate(cx, cy) {
    if (get_worker_city(pcity, cx, cy) == C_TILE_WORKER) {
      set_worker_city(pcity, cx, cy, C_TILE_EMPTY);
    }
  } city_map_iterate_end;
  set_worker_city(pcity, 2, 2, C_TILE_WORKER);
  for (const auto &t : tiles) {
    set_worker_city(pcity, t.first, t.second, C_TILE_WORKER);
  }
}

void fixture_give_building(struct city *pcity, int id)
{
  city_add_improvement(pcity, id);
  if (is_wonder(id)) {
    game.global_wonders[id] = pcity->id;
  }
}

void fixture_learn(struct player *pplayer, std::initializer_list<int> techs)
{
  for (int t : techs) {
    set_invention(pplayer, t, TECH_KNOWN);
  }
  update_research(pplayer);
}
