/*
 * commands: the operator commands, each with its access level, its help
 * and its handler, in the order of prefix matching and of the command list
 * in help.
 */
#pragma once

#include "connection.h" /* struct connection, enum cmdlevel_id */

/* The commands in table order: the order of prefix matching and of the
 * command list in help. */
enum command_id : int {
  CMD_START_GAME = 0,
  CMD_HELP,
  CMD_LIST,
  CMD_QUIT,
  CMD_CUT,
  CMD_EXPLAIN,
  CMD_SHOW,
  CMD_SCORE,
  CMD_WALL,
  CMD_DEBUG,
  CMD_SET,
  CMD_TEAM,
  CMD_FIX,
  CMD_UNFIX,
  CMD_RULESETDIR,
  CMD_RENAME,
  CMD_METAINFO,
  CMD_METACONN,
  CMD_METASERVER,
  CMD_AITOGGLE,
  CMD_TAKE,
  CMD_OBSERVE,
  CMD_DETACH,
  CMD_CREATE,
  CMD_AWAY,
  CMD_NOVICE,
  CMD_EASY,
  CMD_NORMAL,
  CMD_HARD,
  CMD_EXPERIMENTAL,
  CMD_CMDLEVEL,
  CMD_FIRSTLEVEL,
  CMD_TIMEOUT,
  CMD_ENDGAME,
  CMD_REMOVE,
  CMD_SAVE,
  CMD_LOAD,
  CMD_READ_SCRIPT,
  CMD_WRITE_SCRIPT,
  CMD_RFCSTYLE,
  CMD_NUM,          /* the number of commands */
  CMD_UNRECOGNIZED, /* a word that names no command */
  CMD_AMBIGUOUS     /* a prefix of several commands */
};

/* What a command's handler gets besides the caller (nullptr: the
 * console). */
struct command_call {
  enum command_id cmd; /* the command, for handlers of several */
  char *arg;           /* the text after the command word, comment cut */
  const char *allargs; /* the same with its trailing blanks */
};

struct command {
  const char *name;
  enum cmdlevel_id level; /* the least level that may use it */
  const char *synopsis;   /* lines separated by '\n', or nullptr */
  const char *short_help; /* one line, or nullptr */
  const char *extra_help; /* a paragraph, or nullptr */
  void (*handler)(struct connection *caller, const struct command_call &call);
};

extern const struct command commands[CMD_NUM];
