/*
 * srv_main: the server's arguments and phases, its start-up and shutdown,
 * turn done and report requests.
 */
#pragma once

#include "connection.h"
#include "dispatch.h" /* handle_packet_input */
#include "id_alloc.h" /* get_next_id_number and the other id functions */
#include "packets.h"

struct player;

#define MAX_LEN_META_INFO 256
#define MAX_LEN_META_ADDR 256

struct server_arguments {
  bool metaserver_no_send; /* true: no reports */
  char metaserver_info_line[MAX_LEN_META_INFO];
  char metaserver_addr[MAX_LEN_META_ADDR]; /* host, without the port */
  unsigned short metaserver_port;
  char *bind_addr; /* none: every interface */
  int port;
  int loglevel;
  char *log_filename;
  char *gamelog_filename;
  char *load_filename;
  char *script_filename;
  char extra_metaserver_info[MAX_LEN_META_INFO];
  int quitidle; /* seconds; 0 never */
};

enum server_states {
  PRE_GAME_STATE = 0,
  SELECT_RACES_STATE = 1,
  RUN_GAME_STATE = 2,
  GAME_OVER_STATE = 3
};

/* The report a client asks for with PACKET_REPORT_REQUEST. */
enum report_type {
  REPORT_WONDERS_OF_THE_WORLD = 0,
  REPORT_TOP_5_CITIES = 1,
  REPORT_DEMOGRAPHIC = 2,
  REPORT_SERVER_OPTIONS = 3,
  REPORT_SERVER_OPTIONS1 = 4,
  REPORT_SERVER_OPTIONS2 = 5
};

extern struct server_arguments srvarg;
extern enum server_states server_state;
/* Asks the network loop to return at its next pass. */
extern bool force_end_of_sniff;

void srv_init(void);
[[noreturn]] void srv_main(void);
[[noreturn]] void server_quit(void);
/* After a stop signal (SIGTERM, SIGINT, SIGHUP): saves a running game
 * under its save name, tells the clients the server shuts down and exits
 * with status 0.  Nothing while no such signal came. */
void handle_stop_signal(void);
void server_game_free(void);

void handle_turn_done(struct player *pplayer);
void check_for_full_turn_done(void);
void handle_report_request(struct connection *pconn, int type);
