/* The packets with which a server starts a game. */
#include "fake_game.h"

#include "connection.h"
#include "game.h"
#include "map.h"
#include "rules_dump.h"
#include "support.h"
#include "unit.h"
#include "zyrclient.h"

// Each sender fills a packet, or loads the whole rule set, encodes it into the fake server's
// connection and ends with deliver(), so the client has already handled it when the function
// returns. unit_info_packet() only builds its packet; the caller sends and delivers it.
void send_login_accepted(FakeServer *server)
{
  struct packet_login_reply reply = {};

  reply.you_can_login = true;
  sz_strlcpy(reply.message, "welcome");
  sz_strlcpy(reply.capability, aconnection.capability);
  reply.conn_id = 1;
  send_packet_login_reply(server->conn(), &reply);
  server->deliver();
}

void send_default_rules(FakeServer *server)
{
  struct conn_list dest;

  load_default_rules();
  conn_list_insert_back(&dest, server->conn());
  send_rules_to(&dest);
  conn_list_unlink_all(&dest);
  // The rules are already encoded in the send buffer, so the tables can go. Freeing them after
  // deliver() instead would wipe what the client had just stored from the packets.
  ruleset_data_free();
  server->deliver();
}

void send_map_info(FakeServer *server, int xsize, int ysize)
{
  struct packet_map_info mi = {};

  mi.xsize = xsize;
  mi.ysize = ysize;
  mi.topology_id = TF_WRAPX;
  send_packet_map_info(server->conn(), &mi);
  server->deliver();
}

void send_game_running(FakeServer *server)
{
  struct packet_generic_integer state = {};

  send_packet_generic_empty(server->conn(), PACKET_FREEZE_HINT);
  state.value = CLIENT_GAME_RUNNING_STATE;
  send_packet_generic_integer(server->conn(), PACKET_GAME_STATE, &state);
  send_packet_generic_empty(server->conn(), PACKET_THAW_HINT);
  server->deliver();
}

struct packet_unit_info unit_info_packet(int id, int owner, int x, int y,
                                         int type, int homecity)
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
  u.homecity = homecity;
  return u;
}
