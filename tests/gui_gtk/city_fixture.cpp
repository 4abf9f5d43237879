/* A game in progress on a fake server end. */
#include "city_fixture.h"

#include <gtk/gtk.h>

#include "city.h"
#include "cityrepdata.h"
#include "clinet.h"
#include "fake_game.h"
#include "game.h"
#include "map.h"
#include "options.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "zyrclient.h"

void pump_gtk()
{
  // Running one iteration can queue more work, so the loop asks again until nothing is ready. It
  // doesn't wait for a timeout that isn't due yet.
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

void CityGame::SetUp()
{
  static bool once = false;

  // The static flag outlives the fixture object, so the report data is set up once per process,
  // however many tests run.
  if (!once) {
    once = true;
    init_city_report_data();
  }
  // Freeing before the init gives the test an empty game, whatever the one before it left.
  client_game_free();
  client_game_init();
  /* No city dialog opens by itself: it would hold pages of its own. */
  saved_popup_new_cities = popup_new_cities;
  popup_new_cities = false;
  server = std::make_unique<FakeServer>();

  send_login_accepted(server.get());

  struct packet_game_info gi = {};

  gi.nplayers = 2;
  gi.player_idx = 0;
  gi.year = -3000;
  gi.turn = 10;
  gi.unhappysize = 4;
  gi.gold = 500;
  send_packet_game_info(server->conn(), &gi);
  server->deliver();

  // The rules must be in the client before the players are built: the loop below reads the default
  // government and the number of tech types from `game`.
  send_default_rules(server.get());

  for (int p = 0; p < 2; p++) {
    struct packet_player_info pi = {};

    pi.playerno = p;
    my_snprintf(pi.name, sizeof(pi.name), "Velmorath Quistane %d", p);
    pi.nation = p;
    pi.government = game.default_government;
    pi.is_alive = true;
    pi.is_connected = p == 0;
    pi.team = TEAM_NONE;
    /* A real advance: the main window's labels name it. */
    pi.researching = game.num_tech_types > 1 ? 1 : A_NONE;
    pi.tech_goal = A_UNSET;
    pi.gold = 500;
    pi.tax = 30;
    pi.luxury = 0;
    pi.science = 70;
    for (int t = 0; t < game.num_tech_types; t++) {
      // Entry 0 alone is known; the zeroed packet leaves what follows the last tech type at zero.
      pi.inventions[t] = t == 0 ? '1' : '0';
    }
    send_packet_player_info(server->conn(), &pi);
  }

  send_map_info(server.get(), 40, 25);

  for (int y = 0; y < 25; y++) {
    for (int x = 0; x < 40; x++) {
      struct packet_tile_info t = {};

      t.x = x;
      t.y = y;
      t.type = x == 0 ? T_OCEAN : T_GRASSLAND;
      t.known = TILE_KNOWN;
      t.owner = 65535;
      send_packet_tile_info(server->conn(), &t);
    }
  }

  send_game_running(server.get());
  pump_gtk();
  // Drops what the client sent during the setup, so that a test finds its own packets.
  server->received();
}

void CityGame::TearDown()
{
  pump_gtk();
  // The server end goes first; the client then disconnects if it still holds its connection as
  // used.
  server.reset();
  if (aconnection.used) {
    disconnect_from_server();
  }
  set_client_state(CLIENT_PRE_GAME_STATE);
  client_game_free();
  client_game_init();
  pump_gtk();
  // Restored after the last pump, so events still queued run with the automatic popup off.
  popup_new_cities = saved_popup_new_cities;
}

struct packet_city_info CityGame::city_packet(int id, int x, int y,
                                              const char *name, int size,
                                              bool is_unit, int build_id)
{
  struct packet_city_info c = {};

  c.id = id;
  c.owner = 0;
  c.x = x;
  c.y = y;
  sz_strlcpy(c.name, name);
  c.size = size;
  /* Content at every stage of the happiness rules, as the server sends
   * a city. */
  for (int &content : c.ppl_content) {
    content = size;
  }
  c.is_building_unit = is_unit;
  c.currently_building = build_id;
  c.food_surplus = size;
  c.shield_surplus = 1;
  // Five rows of five cells, with index 12 in the middle; index 25 ends the string.
  for (int i = 0; i < 25; i++) {
    c.city_map[i] = i == 12 ? '1' : '0';
  }
  /* The other citizens work the cells west and east of the centre, then
   * as entertainers. */
  if (size >= 1) {
    c.city_map[11] = '1';
  }
  if (size >= 2) {
    c.city_map[13] = '1';
  }
  // Size 5 works cells 11 and 13 and leaves 3 entertainers, 5 citizens in all: the centre takes
  // none.
  c.ppl_elvis = size > 2 ? size - 2 : 0;
  c.city_map[25] = '\0';
  for (int i = 0; i < game.num_impr_types; i++) {
    c.improvements[i] = '0';
  }
  c.improvements[game.num_impr_types] = '\0';
  init_worklist(&c.worklist);
  return c;
}

struct city *CityGame::send_city(const struct packet_city_info &c)
{
  send_packet_city_info(server->conn(), &c);
  // Delivery runs the client's handlers and the pump lets the widgets settle, so a test can read
  // them at once.
  server->deliver();
  pump_gtk();
  return find_city_by_id(c.id);
}

std::vector<FakeServer::Received> CityGame::sent(enum packet_type type)
{
  std::vector<FakeServer::Received> out;

  // Reading empties the server's queue, so packets of other types are lost to a later call.
  for (auto &r : server->received()) {
    if (r.type == type) {
      out.push_back(std::move(r));
    }
  }
  return out;
}
