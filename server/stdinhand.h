/*
 * stdinhand: the operator command interpreter and the player and server
 * commands.
 *
 * One entry point serves the console (caller nullptr, unrestricted),
 * command scripts (run as the console) and chat lines that a client
 * starts with '/' (caller: that connection, limited by its access level).
 * Every answer goes through cmd_reply_line, which sends it to the asking
 * connection or writes it to the console, and announces C_OK lines to
 * every game connection.
 */
#pragma once

#include <cstdarg>
#include <cstddef>

#include "commands.h"   /* enum command_id, the command table */
#include "connection.h" /* struct connection, enum cmdlevel_id */
#include "console.h"    /* enum rfc_status */
#include "shared.h"     /* enum m_pre_result */

struct player;

/* The level each new connection gets, and the "first come" level. */
extern enum cmdlevel_id default_access_level;
extern enum cmdlevel_id first_access_level;

/* ---- the interpreter ---------------------------------------------------- */

/* Interprets one command line; caller nullptr is the console. */
void handle_stdin_input(struct connection *caller, char *str);

/* Command id for a word: exact or unique prefix, else CMD_AMBIGUOUS (or,
 * accepting ambiguity, the first match in table order) or
 * CMD_UNRECOGNIZED. */
enum command_id command_named(const char *token, bool accept_ambiguity);
const char *cmdname_accessor(int i);

bool may_use(const struct connection *caller, enum command_id cmd);
bool may_use_nothing(const struct connection *caller);

/* Cuts a trailing comment (a '#' outside quotes, not after a backslash). */
void cut_comment(char *str);

/* ---- replies ------------------------------------------------------------ */

/* Formats (at most 4095 characters), splits at newlines and routes each
 * line.  The prefix variants put prefix in front of every line after the
 * first. */
void cmd_reply(enum command_id cmd, struct connection *caller,
               enum rfc_status rfc_status, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void cmd_reply_prefix(enum command_id cmd, struct connection *caller,
                      enum rfc_status rfc_status, const char *prefix,
                      const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void vcmd_reply_prefix(enum command_id cmd, struct connection *caller,
                       enum rfc_status rfc_status, const char *prefix,
                       const char *format, va_list ap)
    __attribute__((format(printf, 5, 0)));
void cmd_reply_line(enum command_id cmd, struct connection *caller,
                    enum rfc_status rfc_status, const char *prefix,
                    const char *line);
/* "Description:" and the text word-wrapped at 76 columns, every line
 * indented by two blanks. */
void cmd_reply_description(enum command_id cmd, struct connection *caller,
                           const char *text);
/* Names four to a line in columns of 19 (one per line for the console in
 * RFC style). */
void cmd_reply_name_columns(enum command_id cmd, struct connection *caller,
                            const char *const *names, int count);
void cmd_reply_no_such_player(enum command_id cmd, struct connection *caller,
                              const char *name,
                              enum m_pre_result match_result);
void cmd_reply_no_such_conn(enum command_id cmd, struct connection *caller,
                            const char *name, enum m_pre_result match_result);

/* ---- help and lists ----------------------------------------------------- */

void show_help(struct connection *caller, const char *arg);
void show_list(struct connection *caller, const char *arg);
void show_players(struct connection *caller);
void show_connections(struct connection *caller);

/* The 78 dashes above and below every listing. */
extern const char horiz_line[];

/* ---- access levels ------------------------------------------------------ */

/* The level a newly accepted connection gets: the first-come level for the
 * very first connection, else the default level. */
enum cmdlevel_id access_level_for_next_connection(void);
bool first_access_level_is_taken(void);
bool a_connection_exists(void);
/* After a connection is lost: tells everyone when the first-come level is
 * free for the taking. */
void notify_if_first_access_level_is_available(void);

/* ---- computer players and skill levels ---------------------------------- */

/* The skill levels of computer players, as games save them and the game
 * info sends them; the numbers between name no level. */
enum ai_skill_level : int {
  AI_LEVEL_AWAY = 1,
  AI_LEVEL_NOVICE = 2,
  AI_LEVEL_EASY = 3,
  AI_LEVEL_NORMAL = 5,
  AI_LEVEL_HARD = 7,
  AI_LEVEL_EXPERIMENTAL = 10,
  AI_LEVEL_LAST = 11 /* one above the highest */
};

const char *name_of_skill_level(int level);
int handicap_of_skill_level(int level);
int fuzzy_of_skill_level(int level);
int science_cost_of_skill_level(int level);
int expansionism_of_skill_level(int level);
/* The command of one of the six named levels. */
enum command_id cmd_of_level(int level);

/* Hands a player to the computer or back to its human. */
void toggle_ai_player_direct(struct connection *caller,
                             struct player *pplayer);
/* Writes handicap, skill level, fuzziness, expansionism and science cost
 * from the tables; the _direct form also replies as the console. */
void set_ai_level_directer(struct player *pplayer, int level);
void set_ai_level_direct(struct player *pplayer, int level);

/* Whether a connection may take (or observe) the player under the
 * setting allowtake; on refusal msg (of msg_size bytes) says why. */
bool is_allowed_to_take(const struct player *pplayer, bool will_observe,
                        char *msg, size_t msg_size);

/* ---- scripts and games -------------------------------------------------- */

/* Runs a command script as the console; false when the file cannot be
 * read (or is being read already). */
bool read_init_script(struct connection *caller, char *script_filename);
/* Writes every setting, level, fix mark and the ruleset directory as
 * commands that read_init_script takes back. */
void write_init_script(const char *script_filename);

/* The "load" command; false when no game was loaded.  A file that cannot
 * be loaded is refused and the game stays as it was; from the command line
 * (-f) such a file ends the server with exit status 1. */
bool load_command(struct connection *caller, char *arg,
                  bool from_command_line = false);

/* The text "/" for a connection, "" for the console (in "Try '%shelp'"). */
const char *cmd_prefix_for(const struct connection *caller);
