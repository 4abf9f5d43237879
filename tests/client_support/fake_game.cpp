/* The packets that start a game, for client tests. */
#include "fake_game.h"

#include "city.h"
#include "fake_server.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "rules_dump.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "zyrclient.h"

namespace fake_game {

void login(FakeServer &server)
{
  struct packet_login_reply reply = {};

  reply.you_can_login = true;
  sz_strlcpy(reply.message, "welcome");
  sz_strlcpy(reply.capability, aconnection.capability);
  reply.conn_id = 1;
  send_packet_login_reply(server.conn(), &reply);
  server.deliver();
}

void send_rules(FakeServer &server)
{
  struct conn_list dest;

  load_default_rules();
  conn_list_insert_back(&dest, server.conn());
  send_rules_to(&dest);
  conn_list_unlink_all(&dest);
  /* The client's tables are filled from the packets alone. */
  ruleset_data_free();
  server.deliver();
}

struct packet_player_info player(int p, const options &opts)
{
  struct packet_player_info pi = {};

  pi.playerno = p;
  my_snprintf(pi.name, sizeof(pi.name), "Player%d", p);
  pi.nation = p;
  pi.government = game.default_government;
  pi.is_alive = true;
  pi.is_connected = p == 0;
  pi.team = TEAM_NONE;
  pi.gold = opts.gold;
  pi.researching = opts.researching;
  pi.tech_goal = A_UNSET;
  for (int t = 0; t < game.num_tech_types; t++) {
    pi.inventions[t] = t == 0 ? '1' : '0';
  }
  return pi;
}

void start_game(FakeServer &server, const options &opts)
{
  login(server);

  struct packet_game_info gi = {};

  gi.nplayers = 2;
  gi.player_idx = 0;
  gi.year = -4000;
  gi.turn = 1;
  gi.unhappysize = 4; /* the server's default */
  gi.timeout = 0;
  gi.foodbox = opts.foodbox;
  send_packet_game_info(server.conn(), &gi);
  server.deliver();
  send_rules(server);

  for (int p = 0; p < 2; p++) {
    struct packet_player_info pi = player(p, opts);

    send_packet_player_info(server.conn(), &pi);
  }

  struct packet_map_info mi = {};

  mi.xsize = 40;
  mi.ysize = 25;
  mi.topology_id = TF_WRAPX;
  send_packet_map_info(server.conn(), &mi);

  struct packet_generic_integer state = {};

  /* As the server does, the start of the game comes between a freeze and
   * a thaw hint (which also sets the agents going). */
  send_packet_generic_empty(server.conn(), PACKET_FREEZE_HINT);
  state.value = CLIENT_GAME_RUNNING_STATE;
  send_packet_generic_integer(server.conn(), PACKET_GAME_STATE, &state);
  send_packet_generic_empty(server.conn(), PACKET_THAW_HINT);
  server.deliver();
}

void tile(FakeServer &server, int x, int y, int terrain, int known,
          int special)
{
  struct packet_tile_info t = {};

  t.x = x;
  t.y = y;
  t.type = terrain;
  t.special = special;
  t.known = known;
  t.owner = 65535;
  send_packet_tile_info(server.conn(), &t);
}

struct packet_city_info city(int id, int owner, int x, int y)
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
    c.city_map[i] = i == 12 ? '1' : '0';
  }
  c.city_map[25] = '\0';
  for (int i = 0; i < game.num_impr_types; i++) {
    c.improvements[i] = i == B_PALACE ? '1' : '0';
  }
  return c;
}

}  // namespace fake_game
