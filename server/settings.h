/*
 * settings: the table of game settings that the operator changes at run
 * time, who may see and change which of them and when, the commands that
 * work on it (set, show, explain, help <option>, fix, unfix) and the
 * settings page sent to clients.
 *
 * Each row points at the variable the rest of the server reads (a member
 * of game or map, or the game log level); the starting values of those
 * variables come from game_init and the map defaults and equal the row's
 * default.
 */
#pragma once

#include <cstddef>

#include "connection.h"

enum command_id : int; /* stdinhand.h */

enum sset_class {
  SSET_MAP_SIZE = 0,
  SSET_MAP_GEN = 1,
  SSET_MAP_ADD = 2,
  SSET_PLAYERS = 3,
  SSET_GAME_INIT = 4,
  SSET_RULES = 5,
  SSET_RULES_FLEXIBLE = 6,
  SSET_META = 7,
  SSET_LAST = 8
};

enum sset_to_client {
  SSET_TO_CLIENT = 0,
  SSET_SERVER_ONLY = 1
};

enum sset_type {
  SSET_BOOL = 0,
  SSET_INT = 1,
  SSET_STRING = 2
};

/* A validator accepts a value or refuses it with a message of its own. */
typedef bool (*bool_validate_func_t)(bool value, const char **reject_message);
typedef bool (*int_validate_func_t)(int value, const char **reject_message);
typedef bool (*string_validate_func_t)(const char *value,
                                       const char **reject_message);

struct settings_s {
  const char *name;
  enum sset_class sclass;
  enum sset_to_client to_client;
  const char *short_help;
  const char *extra_help; /* none: nullptr */
  enum sset_type type;

  bool *bool_value;
  bool bool_default_value;
  bool_validate_func_t bool_validate;

  int *int_value;
  int int_default_value;
  int_validate_func_t int_validate;
  int int_min_value, int_max_value;

  char *string_value;
  const char *string_default_value;
  string_validate_func_t string_validate;
  size_t string_value_size; /* of the buffer, terminator included */
};

/* The rows in table order, then a row with no name. */
extern const struct settings_s settings[];

/* The number of named rows of settings, counted from the table. */
extern const int SETTINGS_NUM;

/* fix / unfix marks, one per row. */
extern bool sset_is_fixed[];

/* Prefix match over the names, case-insensitive: the index on an exact
 * or unique match, -1 when nothing matches (or the name is empty), -2
 * when ambiguous. */
int lookup_option(const char *name);
const char *optname_accessor(int i);

bool sset_is_changeable(int idx);
bool sset_is_runtime_changeable_by_client(int idx);
bool sset_is_to_client(int idx);

/* caller nullptr is the console, which may do everything. */
bool may_set_option(const struct connection *caller, int idx);
bool may_set_option_now(const struct connection *caller, int idx);
bool may_view_option(const struct connection *caller, int idx);

/* The commands. */
void set_command(struct connection *caller, const char *str);
void show_command(struct connection *caller, const char *str);
void explain_option(struct connection *caller, const char *str);
void fix_command(struct connection *caller, const char *str,
                 enum command_id cmd);
void show_help_option(struct connection *caller, enum command_id help_cmd,
                      int id);
void show_help_option_list(struct connection *caller,
                           enum command_id help_cmd);

/* The visible settings as a report page (which: 1 initial, 2 ongoing). */
void report_server_options(struct conn_list *dest, int which);

/* Validators of the table (is_valid_demography is the report module's). */
bool valid_max_players(int value, const char **reject_message);
bool valid_notradesize(int value, const char **reject_message);
bool valid_fulltradesize(int value, const char **reject_message);
bool autotoggle(bool value, const char **reject_message);
bool is_valid_allowtake(const char *allow_take, const char **error_string);
bool is_valid_save_name(const char *value, const char **reject_message);
