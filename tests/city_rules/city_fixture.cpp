#include "city_fixture.h"

#include <algorithm>

#include "aisettler.h"
#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "sanitycheck.h"
#include "srv_main.h"

fixture_options CityTest::options() const
{
  fixture_options o;

  o.xsize = 16;
  o.ysize = 12;
  o.nplayers = 3;
  return o;
}

void CityTest::SetUp()
{
  ServerCoreTest::SetUp();
  fixture_world_install();
  server_state = RUN_GAME_STATE;
  init_settlers();
  for (int i = 0; i < game.nplayers; i++) {
    struct player *pplayer = get_player(i);

    player_map_allocate(pplayer);
    map_know_all(pplayer);
    pplayer->economic.tax = 30;
    pplayer->economic.luxury = 0;
    pplayer->economic.science = 70;
    conns_.push_back(add_conn("user" + std::to_string(i), pplayer));
  }
  nocity_send = false;
}

void CityTest::TearDown()
{
  for (int i = 0; i < game.nplayers; i++) {
    player_map_free(get_player(i));
  }
  fixture_world_free();
  ServerCoreTest::TearDown();
}

struct player *CityTest::p(int i) const
{
  return get_player(i);
}

struct city *CityTest::found(int player, int x, int y, const char *name)
{
  create_city(p(player), x, y, name);
  return map_get_city(x, y);
}

void CityTest::set_size(struct city *pcity, int size)
{
  const int diff = size - pcity->size;

  pcity->size = size;
  pcity->ppl_elvis += diff;
  auto_arrange_workers(pcity);
}

void CityTest::drain_all()
{
  for (struct connection *c : conns_) {
    packets_received(c);
  }
}

std::vector<std::string> CityTest::texts(int player)
{
  return texts_received(conns_[player]);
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
