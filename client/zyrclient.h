/* The client program's spine: start-up and command line, the client
 * states, the server connection record, packet dispatch, the request
 * senders and the half-second tick. */
#pragma once

#include "connection.h"
#include "packets.h"

struct player;
struct unit;

enum client_states {
  CLIENT_BOOT_STATE = 0,
  CLIENT_PRE_GAME_STATE = 1,
  CLIENT_SELECT_RACE_STATE = 2,
  CLIENT_WAITING_FOR_GAME_START_STATE = 3,
  CLIENT_GAME_RUNNING_STATE = 4,
  CLIENT_GAME_OVER_STATE = 5
};

#define MAX_LEN_RUN_VALUE 512

extern struct connection aconnection;

extern char tileset_name[MAX_LEN_RUN_VALUE];
extern char sound_plugin_name[MAX_LEN_RUN_VALUE];
extern char sound_set_name[MAX_LEN_RUN_VALUE];
extern char server_host[MAX_LEN_RUN_VALUE];
extern char user_name[MAX_LEN_RUN_VALUE];
extern char metaserver[MAX_LEN_RUN_VALUE];
extern int server_port;
extern bool auto_connect;
extern char password[MAX_LEN_NAME];

extern bool waiting_for_end_turn;
extern bool turn_done_sent;
extern int seconds_to_turndone;

/* The GUI flavour, also named in the metaserver request. */
extern const char *const client_string;

/* What the command line asks for. */
struct client_arguments {
  int loglevel = 2; /* LOG_NORMAL */
  char logfile[MAX_LEN_RUN_VALUE] = "";
  /* Index in argv of the first word after "--" (argc when none). */
  int ui_argv_start = 0;
};

/* Reads the command line into the run values above and *args.  Returns -1
 * to go on, or the exit status when the program must end now (--help,
 * --version: 0; a bad option or value: 1).  Messages go to standard
 * error.  The words after "--" are moved down to follow argv[0]; *argc
 * becomes their count plus one and argv[*argc] is a null entry. */
int client_parse_command_line(int *argc, char **argv,
                              struct client_arguments *args);

/* The start-up steps after the log is open and before the defaults are
 * filled: the connection lists, the GUI's own set-up, the network, the
 * message and city report tables and the options file. */
void client_init_core(void);

/* The program's main function: start-up, the GUI, and the end.  Does not
 * return; ends the process with status 0 (or 1 for a bad command line). */
[[noreturn]] void client_main(int argc, char *argv[]);

void handle_packet_input(void *packet, int type);

void set_client_state(enum client_states newstate);
enum client_states get_client_state(void);

void user_ended_turn(void);
void send_turn_done(void);
int send_unit_info(struct unit *punit);
int send_move_unit(struct unit *punit);
int send_goto_unit(struct unit *punit, int dest_x, int dest_y);
int send_report_request(int type);
int send_attribute_block_request(void);
int send_chat(const char *message);

void client_game_init(void);
void client_game_free(void);
/* Frees and sets up again a game whose release a lost connection left
 * to the end of an open wait (see set_client_state). */
void client_game_reset_if_pending(void);
void client_remove_cli_conn(struct connection *pconn);
void client_remove_all_cli_conn(void);

void wait_till_request_got_processed(int request_id);

bool client_is_observer(void);
bool can_client_issue_orders(void);
bool can_meet_with_player(struct player *pplayer);
bool can_intel_with_player(struct player *pplayer);
bool can_client_change_view(void);

void real_timer_callback(void);
