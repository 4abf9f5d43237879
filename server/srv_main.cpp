/*
 * srv_main: start-up and shutdown of the server, turn done and report
 * requests.
 */
#include "srv_main.h"

#include <csignal>
#include <cstdlib>

#include "capstr.h"
#include "cityhand.h"
#include "cm.h"
#include "connecthand.h"
#include "console.h"
#include "diplhand.h"
#include "dispatch.h"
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
#include "notify.h"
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

/* The last stop signal that arrived, 0 while none did.  The handler only
 * notes it; the network loop acts on it (handle_stop_signal). */
volatile std::sig_atomic_t stop_signal = 0;

void note_stop_signal(int sig)
{
  stop_signal = sig;
}

/* Without SA_RESTART, so that the loop's wait returns at once. */
void install_stop_signals(void)
{
  struct sigaction action = {};

  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(sig, &action, nullptr);
  }
}

} // namespace

void handle_stop_signal(void)
{
  const int sig = stop_signal;

  if (sig == 0) {
    return;
  }
  freelog(LOG_NORMAL, "Shutting down on signal %d.", sig);
  /* A running game is kept as its autosave would keep it. */
  if (server_state == RUN_GAME_STATE) {
    save_game_auto();
  }
  con_flush();
  server_quit();
}

/* ---- start-up and shutdown ---------------------------------------------- */

void srv_init(void)
{
  /* game_init sets the protocol's capability string and the governor's
   * caches up through these. */
  game_install_program_hooks({init_our_capability, cm_init, cm_free});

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
  install_stop_signals();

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
  (void)ruleset_files_resolve();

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
