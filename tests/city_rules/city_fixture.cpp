/*
 * Builds the world that each city test starts from, and gives the tests shortcuts to found and
 * resize cities and to read what a player was sent. SetUp fixes the terrain, map knowledge and tax
 * rates and empties the captures last, so a test's first read holds only its own packets. Reading
 * also empties: packets() and texts() draw on the same capture, so a second call sees only what
 * came after the first.
 */
#include "city_fixture.h"

#include <algorithm>

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "fixture.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "mapgen_start.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "sanitycheck.h"
#include "settlermap.h"

world_options CityTest::world() const
{
  world_options o;

  o.rules = world_rules::fixture;
  o.nplayers = 3;
  o.fogofwar = false;
  return o;
}

void CityTest::SetUp()
{
  ZyrServerWorldTest::SetUp();
  /* Land everywhere, so that every test places its own water. */
  whole_map_iterate(x, y) {
    map_clear_all_specials(x, y);
  } whole_map_iterate_end;
  fixture_fill_terrain(0, 0, map.xsize, map.ysize, T_GRASSLAND);
  // Continents follow from the terrain, so they are numbered after the fill.
  assign_continent_numbers();
  initialize_move_costs();
  init_settlers();
  for (int i = 0; i < game.nplayers; i++) {
    struct player *pplayer = get_player(i);

    map_know_all(pplayer);
    pplayer->economic.tax = 30;
    pplayer->economic.luxury = 0;
    pplayer->economic.science = 70;
  }
  drain_all();
}

struct city *CityTest::found(int player, int x, int y, const char *name)
{
  create_city(p(player), x, y, name);
  return map_get_city(x, y);
}

void CityTest::set_size(struct city *pcity, int size)
{
  // The difference joins the entertainers so that the citizens still add up to the size: from 1 to
  // 3 adds 2.
  pcity->ppl_elvis += size - pcity->size;
  pcity->size = size;
  auto_arrange_workers(pcity);
}

void CityTest::drain_all()
{
  for (int i = 0; i < game.nplayers; i++) {
    capture(i).clear();
  }
}

std::vector<CapturedPacket> CityTest::packets(int player)
{
  return capture(player).take();
}

std::vector<std::string> CityTest::texts(int player)
{
  return texts_of(packets(player));
}

std::vector<std::string> texts_of(const std::vector<CapturedPacket> &packets)
{
  std::vector<std::string> out;

  for (const CapturedNotice &n : notices_of(packets)) {
    out.push_back(n.text);
  }
  return out;
}

bool has_text(const std::vector<std::string> &texts, const std::string &text)
{
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void sanity_check_all_cities()
{
  players_iterate(pplayer) {
    city_list_iterate(&pplayer->cities, pcity) {
      sanity_check_city(pcity);
    } city_list_iterate_end;
  } players_iterate_end;
}
