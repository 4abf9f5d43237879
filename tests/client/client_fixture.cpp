/* The fixture of the client tests. */
#include "client_fixture.h"

#include <cstdlib>
#include <sstream>

#include "city.h"
#include "game.h"
#include "government.h"
#include "fake_game.h"
#include "headless.h"
#include "improvement.h"
#include "map.h"
#include "nation.h"
#include "rules_dump.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

void ClientTest::SetUp()
{
  static bool tileset_loaded = false;

  setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
  recgui::reset();
  headless::reset();
  if (!tileset_loaded) {
    tilespec_read_toplevel("vidavaraz");
    tilespec_load_tiles();
    tileset_loaded = true;
  }
  server = std::make_unique<FakeServer>();
  recgui::clear_calls();
}

void ClientTest::TearDown()
{
  server.reset();
  headless::reset();
}

void ClientTest::login()
{
  fake_game::login(*server);
}

void ClientTest::send_rules()
{
  fake_game::send_rules(*server);
}

void ClientTest::tile(int x, int y, int terrain, int known, int special)
{
  fake_game::tile(*server, x, y, terrain, known, special);
}

void ClientTest::land_around(int cx, int cy, int radius)
{
  for (int y = cy - radius; y <= cy + radius; y++) {
    for (int x = cx - radius; x <= cx + radius; x++) {
      tile(x, y, T_GRASSLAND, TILE_KNOWN);
    }
  }
}

struct packet_unit_info ClientTest::unit(int id, int owner, int x, int y,
                                         int type)
{
  struct packet_unit_info u = {};

  u.id = id;
  u.owner = owner;
  u.x = x;
  u.y = y;
  u.type = type;
  u.hp = 10;
  u.movesleft = 3;
  u.activity = ACTIVITY_IDLE;
  u.homecity = 0;
  return u;
}

struct unit *ClientTest::add_unit(const struct packet_unit_info &u)
{
  send_packet_unit_info(server->conn(), &u);
  server->deliver();
  return find_unit_by_id(u.id);
}

struct unit *ClientTest::add_unit(int id, int x, int y, const char *type,
                                  int moves, int owner)
{
  struct packet_unit_info u = unit(id, owner, x, y,
                                   find_unit_type_by_name(type));

  u.movesleft = moves;
  return add_unit(u);
}

struct packet_city_info ClientTest::city(int id, int owner, int x, int y)
{
  return fake_game::city(id, owner, x, y);
}

struct packet_player_info ClientTest::player(int p)
{
  return fake_game::player(p);
}

void ClientTest::start_game()
{
  fake_game::start_game(*server);
}
