/*
 * srv_main: start-up and shutdown of the server, the request dispatcher,
 * turn done, report requests and the id allocator.
 */
#include "srv_main.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "cityhand.h"
#include "connecthand.h"
#include "console.h"
#include "diplhand.h"
#include "game.h"
#include "gamehand.h"
#include "gamelog.h"
#include "gamesetup.h"
#include "handchat.h"
#include "log.h"
#include "maphand.h"
#include "meta.h"
#include "nation.h"
#include "netintf.h"
#include "player.h"
#include "plrhand.h"
#include "report.h"
#include "ruleset.h"
#include "score.h"
#include "sernet.h"
#include "settings.h"
#include "shared.h"
#include "spacerace.h"
#include "srv_turn.h"
#include "stdinhand.h"
#include "support.h"
#include "team.h"
#include "unithand.h"

/* The port clients connect to unless -p says otherwise. */
#define DEFAULT_SOCK_PORT 5555

struct server_arguments srvarg;
enum server_states server_state = PRE_GAME_STATE;
bool force_end_of_sniff = false;

namespace {

bool has_been_srv_init = false;

/* Ids: a 16-bit counter increased before each use, and one bit per id
 * that is taken. */
unsigned short global_id_counter = 100;
unsigned char used_ids[8192] = {0};

void set_used_id(int id, bool used)
{
  const unsigned char mask = static_cast<unsigned char>(1u << (id & 0x7));

  if (used) {
    used_ids[id / 8] |= mask;
  } else {
    used_ids[id / 8] &= static_cast<unsigned char>(~mask);
  }
}

bool id_in_range(int id)
{
  return id > 0 && id < 65536;
}

}  // namespace

/* ---- start-up and shutdown ---------------------------------------------- */

void srv_init(void)
{
  srvarg.metaserver_no_send = DEFAULT_META_SERVER_NO_SEND;
  sz_strlcpy(srvarg.metaserver_info_line, default_meta_server_info_string());
  sz_strlcpy(srvarg.metaserver_addr, DEFAULT_META_SERVER_ADDR);
  srvarg.metaserver_port = DEFAULT_META_SERVER_PORT;
  srvarg.bind_addr = nullptr;
  srvarg.port = DEFAULT_SOCK_PORT;
  srvarg.loglevel = LOG_NORMAL;
  srvarg.log_filename = nullptr;
  srvarg.gamelog_filename = nullptr;
  srvarg.load_filename = nullptr;
  srvarg.script_filename = nullptr;
  srvarg.extra_metaserver_info[0] = '\0';
  srvarg.quitidle = 0;

  init_nls();
  team_init();
  has_been_srv_init = true;
}

void srv_main(void)
{
  if (!has_been_srv_init) {
    srv_init();
  }

  my_init_network();
  con_log_init(srvarg.log_filename, srvarg.loglevel);

  gamelog_init(srvarg.gamelog_filename);
  gamelog_set_level(20);
  gamelog(1, "Starting new log");
  con_flush();

  game_init();

  init_connections();
  server_open_socket();

  if (srvarg.load_filename) {
    load_command(nullptr, srvarg.load_filename, true);
  }

  if (!srvarg.metaserver_no_send) {
    freelog(LOG_NORMAL, "Sending info to metaserver [%s]", meta_addr_port());
    server_open_udp();
  }
  send_server_info_to_metaserver(true, false);

  server_state = PRE_GAME_STATE;

  if (srvarg.script_filename
      && !read_init_script(nullptr, srvarg.script_filename)) {
    exit(EXIT_FAILURE);
  }

  /* Told now rather than when a game starts and the rules cannot be
   * loaded; the operator may still choose another directory. */
  (void) ruleset_files_resolve();

  while (true) {
    srv_loop();

    if (game.timeout == -1) {
      server_quit();
    }

    send_game_state(&game.game_connections, CLIENT_GAME_OVER_STATE);
    report_final_scores();
    show_map_to_all();
    notify_player(nullptr, "Game: The game is over...");
    gamelog(1, "The game is over!");
    if (game.save_nturns > 0) {
      save_game_auto();
    }

    /* Let the clients see the finished game until the last one leaves. */
    while (conn_list_size(&game.est_connections) > 0) {
      sniff_packets();
    }

    server_game_free();
    game_init();
    game.is_new_game = true;
    server_state = PRE_GAME_STATE;
  }
}

void server_quit(void)
{
  server_game_free();
  close_connections_and_socket();
  exit(EXIT_SUCCESS);
}

void server_game_free(void)
{
  players_iterate(pplayer) {
    player_map_free(pplayer);
  } players_iterate_end;
  /* Meetings are not part of a game that is over. */
  free_treaties();
  nation_city_names_free(misc_city_names);
  misc_city_names = nullptr;
  game_free();
  /* No unit or city is left, so no id is held any more. */
  reset_used_ids();
}

/* ---- the dispatcher ----------------------------------------------------- */

namespace {

/* Calls the handler of an admitted request; false when the type has no
 * handler on this side. */
bool dispatch_request(struct connection *pconn, struct player *pplayer,
                      void *packet, enum packet_type type)
{
  switch (type) {
  case PACKET_UNIT_INFO:
    handle_unit_info(pplayer, static_cast<struct packet_unit_info *>(packet));
    return true;
  case PACKET_MOVE_UNIT:
    handle_move_unit(pplayer, static_cast<struct packet_move_unit *>(packet));
    return true;
  case PACKET_TURN_DONE:
    handle_turn_done(pplayer);
    return true;
  case PACKET_ALLOC_NATION:
    handle_alloc_nation(pplayer,
                        static_cast<struct packet_alloc_nation *>(packet));
    return true;
  case PACKET_CITY_SELL:
    handle_city_sell(pplayer, static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_BUY:
    handle_city_buy(pplayer, static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_CHANGE:
    handle_city_change(pplayer,
                       static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_WORKLIST:
    handle_city_worklist(pplayer,
                         static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_MAKE_SPECIALIST:
    handle_city_make_specialist(
        pplayer, static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_MAKE_WORKER:
    handle_city_make_worker(pplayer,
                            static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_CHANGE_SPECIALIST:
    handle_city_change_specialist(
        pplayer, static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_CITY_RENAME:
    handle_city_rename(pplayer,
                       static_cast<struct packet_city_request *>(packet));
    return true;
  case PACKET_PLAYER_RATES:
    handle_player_rates(pplayer,
                        static_cast<struct packet_player_request *>(packet));
    return true;
  case PACKET_PLAYER_REVOLUTION:
    handle_player_revolution(pplayer);
    return true;
  case PACKET_PLAYER_GOVERNMENT:
    handle_player_government(
        pplayer, static_cast<struct packet_player_request *>(packet));
    return true;
  case PACKET_PLAYER_RESEARCH:
    handle_player_research(pplayer,
                           static_cast<struct packet_player_request *>(packet));
    return true;
  case PACKET_UNIT_BUILD_CITY:
    handle_unit_build_city(pplayer,
                           static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNIT_DISBAND:
    handle_unit_disband(pplayer,
                        static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNIT_CHANGE_HOMECITY:
    handle_unit_change_homecity(
        pplayer, static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNIT_ESTABLISH_TRADE:
    handle_unit_establish_trade(
        pplayer, static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNIT_HELP_BUILD_WONDER:
    handle_unit_help_build_wonder(
        pplayer, static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNIT_GOTO_TILE:
    handle_unit_goto_tile(pplayer,
                          static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_DIPLOMAT_ACTION:
    handle_diplomat_action(pplayer,
                           static_cast<struct packet_diplomat_action *>(packet));
    return true;
  case PACKET_REPORT_REQUEST:
    handle_report_request(
        pconn, static_cast<struct packet_generic_integer *>(packet)->value);
    return true;
  case PACKET_DIPLOMACY_INIT_MEETING:
    handle_diplomacy_init(pplayer,
                          static_cast<struct packet_diplomacy_info *>(packet));
    return true;
  case PACKET_DIPLOMACY_CREATE_CLAUSE:
    handle_diplomacy_create_clause(
        pplayer, static_cast<struct packet_diplomacy_info *>(packet));
    return true;
  case PACKET_DIPLOMACY_REMOVE_CLAUSE:
    handle_diplomacy_remove_clause(
        pplayer, static_cast<struct packet_diplomacy_info *>(packet));
    return true;
  case PACKET_DIPLOMACY_CANCEL_MEETING:
    handle_diplomacy_cancel_meeting(
        pplayer, static_cast<struct packet_diplomacy_info *>(packet));
    return true;
  case PACKET_DIPLOMACY_ACCEPT_TREATY:
    handle_diplomacy_accept_treaty(
        pplayer, static_cast<struct packet_diplomacy_info *>(packet));
    return true;
  case PACKET_UNIT_AUTO:
    handle_unit_auto_request(pplayer,
                             static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNITTYPE_UPGRADE:
    handle_upgrade_unittype_request(
        pplayer, static_cast<struct packet_unittype_info *>(packet));
    return true;
  case PACKET_UNIT_UNLOAD:
    handle_unit_unload_request(
        pplayer, static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_PLAYER_TECH_GOAL:
    handle_player_tech_goal(
        pplayer, static_cast<struct packet_player_request *>(packet));
    return true;
  case PACKET_CITY_REFRESH:
    handle_city_refresh(pplayer,
                        static_cast<struct packet_generic_integer *>(packet));
    return true;
  case PACKET_INCITE_INQ:
    handle_incite_inq(pconn,
                      static_cast<struct packet_generic_integer *>(packet));
    return true;
  case PACKET_UNIT_UPGRADE:
    handle_unit_upgrade_request(
        pplayer, static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_PLAYER_CANCEL_PACT:
    handle_player_cancel_pact(
        pplayer, static_cast<struct packet_generic_values *>(packet));
    return true;
  case PACKET_CITY_OPTIONS:
    handle_city_options(pplayer,
                        static_cast<struct packet_generic_values *>(packet));
    return true;
  case PACKET_SPACESHIP_ACTION:
    handle_spaceship_action(
        pplayer, static_cast<struct packet_spaceship_action *>(packet));
    return true;
  case PACKET_UNIT_NUKE:
    handle_unit_nuke(pplayer, static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_CITY_NAME_SUGGEST_REQ:
    handle_city_name_suggest_req(
        pconn, static_cast<struct packet_generic_integer *>(packet));
    return true;
  case PACKET_UNIT_PARADROP_TO:
    handle_unit_paradrop_to(pplayer,
                            static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_UNIT_CONNECT:
    handle_unit_connect(pplayer,
                        static_cast<struct packet_unit_connect *>(packet));
    return true;
  case PACKET_GOTO_ROUTE:
    handle_goto_route(pplayer, static_cast<struct packet_goto_route *>(packet));
    return true;
  case PACKET_PATROL_ROUTE:
    handle_patrol_route(pplayer,
                        static_cast<struct packet_goto_route *>(packet));
    return true;
  case PACKET_UNIT_AIRLIFT:
    handle_unit_airlift(pplayer,
                        static_cast<struct packet_unit_request *>(packet));
    return true;
  case PACKET_ATTRIBUTE_CHUNK:
    handle_player_attribute_chunk(
        pplayer, static_cast<struct packet_attribute_chunk *>(packet));
    return true;
  case PACKET_PLAYER_ATTRIBUTE_BLOCK:
    handle_player_attribute_block(pplayer);
    return true;
  default:
    return false;
  }
}

/* A request that the connection may not make in the state it or the game
 * is in: a client may race a change of state, so it is not cut for it,
 * but only its first such request is logged at the level given, the
 * others at debug level. */
void log_refused_request(struct connection *pconn, int level,
                         const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void log_refused_request(struct connection *pconn, int level,
                         const char *format, ...)
{
  va_list ap;

  pconn->server.refused_requests++;
  va_start(ap, format);
  vreal_freelog(pconn->server.refused_requests == 1 ? level : LOG_DEBUG,
                format, ap);
  va_end(ap);
}

}  // namespace

bool handle_packet_input(struct connection *pconn, void *packet,
                         enum packet_type type)
{
  if (!packet) {
    return true;
  }

  /* The login exchange: its handlers free nothing, the record is freed
   * here after them; false closes the connection. */
  if (type == PACKET_LOGIN_REQUEST) {
    bool result = handle_login_request(
        pconn, static_cast<struct packet_login_request *>(packet));

    free_packet(type, packet);
    return result;
  }
  if (type == PACKET_AUTHENTICATION_REPLY) {
    bool result = handle_authentication_reply(
        pconn, static_cast<struct packet_authentication_reply *>(packet));

    free_packet(type, packet);
    return result;
  }

  if (type == PACKET_CONN_PONG) {
    handle_conn_pong(pconn);
    free_packet(type, packet);
    return true;
  }

  if (!pconn->established) {
    log_invalid_frame(pconn,
                      "Received game packet from unaccepted connection %s",
                      conn_description(pconn));
    free_packet(type, packet);
    return true;
  }

  if (type == PACKET_CHAT_MSG) {
    handle_chat_msg(pconn, static_cast<struct packet_generic_message *>(packet));
    free_packet(type, packet);
    return true;
  }

  struct player *pplayer = pconn->player;

  if (!pplayer) {
    log_refused_request(pconn, LOG_ERROR,
                        "Received packet from non-player connection %s",
                        conn_description(pconn));
    free_packet(type, packet);
    return true;
  }

  if (server_state != RUN_GAME_STATE && type != PACKET_ALLOC_NATION
      && type != PACKET_REPORT_REQUEST && type != PACKET_CONN_PONG) {
    if (server_state == GAME_OVER_STATE) {
      freelog(LOG_DEBUG, "got a packet of type %d in GAME_OVER_STATE", type);
    } else {
      log_refused_request(pconn, LOG_ERROR,
                          "got a packet of type %d outside RUN_GAME_STATE",
                          type);
    }
    free_packet(type, packet);
    return true;
  }

  pplayer->nturns_idle = 0;

  if ((!pplayer->is_alive || pconn->observer)
      && type != PACKET_REPORT_REQUEST && type != PACKET_CONN_PONG) {
    log_refused_request(pconn, LOG_ERROR,
                        "Got a packet of type %d from a dead or observer "
                        "player",
                        type);
    free_packet(type, packet);
    return true;
  }

  /* Replies and notifications of the handler reach the asking connection
   * through current_conn. */
  pplayer->current_conn = pconn;
  if (!dispatch_request(pconn, pplayer, packet, type)) {
    /* A type that only the server sends. */
    log_invalid_frame(pconn, "Received unknown packet %d from %s", type,
                      conn_description(pconn));
  }
  if (server_state == RUN_GAME_STATE) {
    kill_dying_players();
  }
  free_packet(type, packet);
  /* The slot stays in the table even when the request removed its player,
   * so the pointer is still good to clear. */
  pplayer->current_conn = nullptr;
  return true;
}

void handle_turn_done(struct player *pplayer)
{
  pplayer->turn_done = true;
  check_for_full_turn_done();
  send_player_info(pplayer, nullptr);
}

void check_for_full_turn_done(void)
{
  /* A fixed-length turn lasts its whole timeout. */
  if (game.fixedlength && game.timeout != 0) {
    return;
  }

  players_iterate(pplayer) {
    if (game.turnblock) {
      if (pplayer->is_alive && !pplayer->ai.control && !pplayer->turn_done) {
        return;
      }
    } else {
      if (pplayer->is_alive && pplayer->is_connected && !pplayer->turn_done) {
        return;
      }
    }
  } players_iterate_end;

  force_end_of_sniff = true;
}

void handle_report_request(struct connection *pconn, int type)
{
  struct conn_list *dest = pconn->self;

  if (server_state != RUN_GAME_STATE && server_state != GAME_OVER_STATE
      && type != REPORT_SERVER_OPTIONS1 && type != REPORT_SERVER_OPTIONS2) {
    log_refused_request(pconn, LOG_ERROR,
                        "Got a report request %d before game start", type);
    return;
  }

  switch (type) {
  case REPORT_WONDERS_OF_THE_WORLD:
    report_wonders_of_the_world(dest);
    break;
  case REPORT_TOP_5_CITIES:
    report_top_five_cities(dest);
    break;
  case REPORT_DEMOGRAPHIC:
    report_demographics(pconn);
    break;
  case REPORT_SERVER_OPTIONS1:
    report_server_options(dest, 1);
    break;
  case REPORT_SERVER_OPTIONS2:
    report_server_options(dest, 2);
    break;
  default:
    notify_conn(dest, "Game: request for unknown report (type %d)", type);
    break;
  }
}

/* ---- ids ---------------------------------------------------------------- */

int get_next_id_number(void)
{
  /* Every id from 1 to 65535 is tried at most once. */
  for (int tries = 0; tries < 65535; tries++) {
    global_id_counter++;
    if (global_id_counter != 0 && !is_id_allocated(global_id_counter)) {
      set_used_id(global_id_counter, true);
      return global_id_counter;
    }
    if (global_id_counter == 0) {
      /* 0 is skipped without using up one of the tries. */
      tries--;
    }
  }
  freelog(LOG_ERROR, "Every unit and city id is in use; nothing more can be "
                     "created.");
  return 0;
}

int get_last_id_number(void)
{
  return global_id_counter;
}

void set_last_id_number(int id)
{
  global_id_counter = static_cast<unsigned short>(id);
}

void alloc_id(int id)
{
  if (id_in_range(id)) {
    set_used_id(id, true);
  }
}

void dealloc_id(int id)
{
  if (id_in_range(id)) {
    set_used_id(id, false);
  }
}

bool is_id_allocated(int id)
{
  if (!id_in_range(id)) {
    return false;
  }
  return (used_ids[id / 8] & (1u << (id & 0x7))) != 0;
}

void reset_used_ids(void)
{
  memset(used_ids, 0, sizeof(used_ids));
}
