/*
 * stdinhand: PLACEHOLDER bodies until the command interpreter is written.
 * Each body below does the least that keeps the server correct; the real
 * interpreter replaces this whole file.
 */
#include "stdinhand.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "game.h"
#include "log.h"
#include "plrhand.h"
#include "shared.h"
#include "support.h"

/* PLACEHOLDER: no command is known yet; comments and blank lines are
 * ignored, anything else is answered as an unknown command. */
void handle_stdin_input(struct connection *caller, char *str)
{
  if (caller) {
    char clean[MAX_LEN_MSG];

    con_sanitize_text(clean, sizeof(clean), str);
    con_write(C_COMMENT, "%s: '%s'", caller->username, clean);
  }

  const char *p = skip_leading_spaces(str);

  if (*p == '\0' || *p == '#') {
    return;
  }
  if (caller) {
    notify_conn(caller->self, "/(unknown): Unknown command.  Try '/help'.");
  } else {
    con_write(C_SYNTAX, "Unknown command.  Try 'help'.");
  }
}

/* PLACEHOLDER: the player listing comes with the interpreter. */
void show_players(struct connection *caller)
{
  (void) caller;
}

/* The levels as the interpreter starts with them: new connections get
 * "info", the very first connection the first-come level "ctrl". */
enum cmdlevel_id access_level_for_next_connection(void)
{
  const enum cmdlevel_id default_level = ALLOW_INFO;
  const enum cmdlevel_id first_level = ALLOW_CTRL;

  if (default_level >= first_level
      || conn_list_size(&game.est_connections) > 0) {
    return default_level;
  }
  return first_level;
}

/* PLACEHOLDER: nothing tracks the first-come level yet. */
void notify_if_first_access_level_is_available(void)
{
}

/* PLACEHOLDER: computer control is not switched yet. */
void toggle_ai_player_direct(struct connection *caller,
                             struct player *pplayer)
{
  (void) caller;
  (void) pplayer;
}

bool read_init_script(struct connection *caller, char *script_filename)
{
  (void) caller;
  freelog(LOG_NORMAL, "Loading script file: %s", script_filename);

  FILE *script = nullptr;

  if (is_reg_file_for_access(script_filename, false)) {
    script = fopen(script_filename, "r");
  }
  if (!script) {
    con_write(C_FAIL, "Cannot read command line scriptfile '%s'.",
              script_filename);
    freelog(LOG_ERROR, "Could not read script file '%s'.", script_filename);
    return false;
  }

  char buffer[511];

  while (fgets(buffer, sizeof(buffer), script)) {
    char *nl = strchr(buffer, '\n');

    if (nl) {
      *nl = '\0';
    }
    handle_stdin_input(nullptr, buffer);
  }
  fclose(script);
  return true;
}

/* PLACEHOLDER: saved games cannot be read yet. */
bool load_command(struct connection *caller, char *arg)
{
  (void) caller;
  con_write(C_FAIL, "Couldn't load savefile: %s", arg);
  return false;
}
