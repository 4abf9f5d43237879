/*
 * stdinhand: the operator command interpreter and the player and server
 * commands.
 *
 * Placeholder: only what the network loop, the login code and the chat
 * router call is declared here so far; the command table, the settings
 * commands and the replies come with the interpreter itself.
 */
#ifndef ZYR_STDINHAND_H
#define ZYR_STDINHAND_H

#include "connection.h" /* struct connection, enum cmdlevel_id */

struct player;

/* Interprets one command line; caller NULL is the console. */
void handle_stdin_input(struct connection *caller, char *str);

/* "list players" for one caller. */
void show_players(struct connection *caller);

/* Access-level helpers for the network loop and the login code. */
enum cmdlevel_id access_level_for_next_connection(void);
void notify_if_first_access_level_is_available(void);

/* Hands a player to the computer or back to its human. */
void toggle_ai_player_direct(struct connection *caller,
                             struct player *pplayer);

/* Runs a command script; false when the file cannot be read. */
bool read_init_script(struct connection *caller, char *script_filename);

/* The "load" command. */
bool load_command(struct connection *caller, char *arg);

#endif /* ZYR_STDINHAND_H */
