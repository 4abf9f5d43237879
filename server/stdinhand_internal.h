/*
 * stdinhand_internal: what the interpreter (stdinhand.cpp) shares with the
 * player commands (stdinhand_players.cpp) and the server commands
 * (stdinhand_server.cpp).  Every routine takes the caller (nullptr: the
 * console) and the argument text after the command word.
 */
#pragma once

#include "stdinhand.h"

struct player;

/* Token delimiters of commands that take several words. */
#define TOKEN_DELIMITERS " \t\n,"

/* A whole decimal number with an optional sign and nothing else; values
 * beyond long long come back clipped. */
bool parse_decimal(const char *text, long long *value);

/* A game that is new and not started yet (pre-game or nation selection
 * with is_new_game set). */
bool is_new_unstarted_game(void);

/* Player commands. */
void create_ai_player(struct connection *caller, const char *arg);
void remove_player(struct connection *caller, const char *arg);
void toggle_ai_player(struct connection *caller, const char *arg);
void set_ai_level(struct connection *caller, const char *name, int level);
void set_away(struct connection *caller, const char *arg);
void team_command(struct connection *caller, const char *arg);
void take_command(struct connection *caller, const char *arg);
void observe_command(struct connection *caller, const char *arg);
void detach_command(struct connection *caller, const char *arg);
void cmdlevel_command(struct connection *caller, const char *arg);
void firstlevel_command(struct connection *caller);
void cut_client_connection(struct connection *caller, const char *arg);

/* Server commands. */
void start_command(struct connection *caller);
void score_command(struct connection *caller);
void endgame_command(struct connection *caller);
void quit_game(struct connection *caller);
void wall(const char *str);
void generic_not_implemented(struct connection *caller, const char *cmdname);
void save_command(struct connection *caller, const char *arg);
void read_command(struct connection *caller, const char *arg);
void write_command(struct connection *caller, const char *arg);
void set_rulesetdir(struct connection *caller, const char *arg);
void metaconnection_command(struct connection *caller, const char *arg);
void metainfo_command(struct connection *caller, const char *arg);
void metaserver_command(struct connection *caller, const char *arg);
void open_metaserver_connection(struct connection *caller);
void close_metaserver_connection(struct connection *caller);
void timeout_command(struct connection *caller, const char *arg);
void debug_command(struct connection *caller, const char *arg);

/* A file name given by a connection must be plain: no '/', no '\\', no
 * leading '.', nothing outside printable characters, and not the password
 * store.  The console may give any path.  On refusal the reply has gone
 * out under cmd. */
bool file_name_allowed(enum command_id cmd, struct connection *caller,
                       const char *name);
