/* The fixture of the client tests. */
#include "client_fixture.h"

#include "fake_game.h"

#include <cstdlib>
#include <sstream>

#include "city.h"
#include "game.h"
#include "government.h"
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

// Builds the client's state for a test by feeding it packets through a fake server end. SetUp
// resets the recording GUI and the headless state and makes a new FakeServer, and TearDown drops
// it again. start_game sends the login, game info, rules, players, map and start in that order,
// and the later helpers build on the state this leaves. unit, city and player only fill a packet,
// which a test may change before it sends it. tile sends without delivering, while add_unit also
// delivers and looks the unit up.
void ClientTest::SetUp()
{
  // Static, so the tileset is read once per process and not once per test.
  static bool tileset_loaded = false;

  setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
  recgui::reset();
  headless::reset();
  if (!tileset_loaded) {
    /* A test that ran before may have read a tileset of its own. */
    tilespec_free_tiles();
    tilespec_free_toplevel();
    tilespec_read_toplevel("vidavaraz");
    tilespec_load_tiles();
    tileset_loaded = true;
  }
  server = std::make_unique<FakeServer>();
  // Drops what was recorded since the reset, so that a test counts only its own calls.
  recgui::clear_calls();
}

void ClientTest::TearDown()
{
  server.reset();
  headless::reset();
}

void ClientTest::login()
{
  send_login_accepted(server.get());
}

void ClientTest::send_rules()
{
  send_default_rules(server.get());
}

void ClientTest::tile(int x, int y, int terrain, int known, int special)
{
  struct packet_tile_info t = {};

  t.x = x;
  t.y = y;
  t.type = terrain;
  t.special = special;
  t.known = known;
  t.owner = 65535;
  send_packet_tile_info(server->conn(), &t);
}

// Both bounds are inclusive: radius 8 sends 17 by 17, that is 289 tiles. The caller must deliver
// them.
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
  return unit_info_packet(id, owner, x, y, type);
}

struct unit *ClientTest::add_unit(const struct packet_unit_info &u)
{
  /* The server shows a tile before the units on it. */
  if (is_normal_map_pos(u.x, u.y)
      && map_get_known(u.x, u.y, game.player_ptr) == TILE_UNKNOWN) {
    tile(u.x, u.y, T_GRASSLAND, TILE_KNOWN);
  }
  send_packet_unit_info(server->conn(), &u);
  // The lookup reads the client's own list, so the packet must have been handled before it.
  server->deliver();
  return find_unit_by_id(u.id);
}

struct unit *ClientTest::add_unit(int id, int x, int y, const char *type,
                                  int moves, int owner)
{
  struct packet_unit_info u =
      unit(id, owner, x, y, find_unit_type_by_name(type));

  u.movesleft = moves;
  return add_unit(u);
}

struct packet_city_info ClientTest::city(int id, int owner, int x, int y)
{
  struct packet_city_info c = {};

  c.id = id;
  c.owner = owner;
  c.x = x;
  c.y = y;
  sz_strlcpy(c.name, "Ostrevanka Thulmere");
  c.size = 3;
  c.ppl_content[4] = 3;
  c.is_building_unit = true;
  c.currently_building = 0;
  for (int i = 0; i < 25; i++) {
    // Index 12 is row 2, column 2 of the 5 by 5 city map, the centre.
    c.city_map[i] = i == 12 ? '1' : '0';
  }
  c.city_map[25] = '\0';
  // The count comes from the rules, so they must be loaded before a city is filled in.
  for (int i = 0; i < game.num_impr_types; i++) {
    c.improvements[i] = i == B_PALACE ? '1' : '0';
  }
  return c;
}

struct packet_player_info ClientTest::player(int p)
{
  struct packet_player_info pi = {};

  pi.playerno = p;
  my_snprintf(pi.name, sizeof(pi.name), "Player%d", p);
  pi.nation = p;
  pi.government = game.default_government;
  pi.is_alive = true;
  pi.is_connected = p == 0;
  pi.team = TEAM_NONE;
  pi.researching = A_UNSET;
  pi.tech_goal = A_UNSET;
  for (int t = 0; t < game.num_tech_types; t++) {
    pi.inventions[t] = t == 0 ? '1' : '0';
  }
  return pi;
}

void ClientTest::start_game()
{
  login();

  struct packet_game_info gi = {};

  gi.nplayers = 2;
  gi.player_idx = 0;
  gi.year = -4000;
  gi.turn = 1;
  gi.unhappysize = 4; /* the server's default */
  gi.timeout = 0;
  send_packet_game_info(server->conn(), &gi);
  server->deliver();
  send_rules();

  // player() reads the default government and the tech count from game, so the rules go out first.
  for (int p = 0; p < 2; p++) {
    struct packet_player_info pi = player(p);

    send_packet_player_info(server->conn(), &pi);
  }

  send_map_info(server.get(), 40, 25);
  send_game_running(server.get());
}
