/*
 * stdinhand_server: the commands about the server and the game as a
 * whole: start, score, endgame, quit, wall, saving and loading, command
 * scripts, the ruleset directory, the metaserver, the dynamic timeout and
 * AI debugging.
 */
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "auth.h"
#include "city.h"
#include "connecthand.h"
#include "datafile.h"
#include "events.h"
#include "game.h"
#include "gamesetup.h"
#include "log.h"
#include "map.h"
#include "meta.h"
#include "notify.h"
#include "objlog.h"
#include "player.h"
#include "plrhand.h"
#include "registry.h"
#include "savegame.h"
#include "score.h"
#include "settings.h"
#include "shared.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "stdinhand.h"
#include "stdinhand_internal.h"
#include "support.h"
#include "timing.h"
#include "unit.h"
#include "unittype.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/* A whole decimal int with an optional sign. */
bool parse_int(const char *text, int *value)
{
  long long v;

  // The value is parsed as long long, so the range test happens before the narrowing: "2147483648"
  // is one above INT_MAX and is refused instead of wrapping. On false, *value is left as it was.
  if (!parse_decimal(text, &v) || v < INT_MIN || v > INT_MAX) {
    return false;
  }
  *value = static_cast<int>(v);
  return true;
}

} // namespace

/* ---- file names from connections ---------------------------------------- */

bool file_name_allowed(enum command_id cmd, struct connection *caller,
                       const char *name)
{
  // With no caller any path is accepted. An empty name also passes, so each command has to decide
  // for itself what an empty argument means.
  if (!caller || name[0] == '\0') {
    return true;
  }

  // The two dots are refused anywhere in the name, so "a..b" fails as well as "../a", while
  // "game.sav" goes on to the character check below.
  bool plain = name[0] != '.' && !strstr(name, "..");

  for (const char *c = name; *c != '\0' && plain; c++) {
    if (*c == '/' || *c == '\\' || !my_isprint(*c)) {
      plain = false;
    }
  }
  // The refusal is sent from here, so a command that gets false simply returns without a reply of
  // its own.
  if (!plain) {
    cmd_reply(cmd, caller, C_FAIL,
              "A client may only name a plain file: no '/', no leading "
              "'.' and no '..'.");
    return false;
  }
  /* Writing it would lose every account, reading it would show the
   * hashes. */
  if (auth_is_store_file(name)) {
    cmd_reply(cmd, caller, C_FAIL,
              "A client may not name the server's password store.");
    return false;
  }
  return true;
}

/* ---- start, score, endgame, quit, wall ---------------------------------- */

void start_command(struct connection *caller)
{
  switch (server_state) {
  case PRE_GAME_STATE:
    if (game.is_new_game) {
      // Only a new game on a map with fixed start positions is cut down. With maxplayers 8, 6
      // positions and 7 players, maxplayers becomes 6 and the player in slot 6 is removed.
      if (map.fixed_start_positions
          && game.max_players > map.num_start_positions) {
        freelog(LOG_VERBOSE,
                "Reduced maxplayers from %i to %i to fit to the number of "
                "start positions.",
                game.max_players, map.num_start_positions);
        game.max_players = map.num_start_positions;
      }
      if (game.nplayers > game.max_players) {
        /* Removing a player moves the later ones down a slot. */
        while (game.nplayers > game.max_players && game.nplayers > 0) {
          // Taking the last slot each time means no remaining player changes index during the
          // loop. The loop ends because nplayers falls with each removal.
          server_remove_player(get_player(game.nplayers - 1));
        }
        freelog(LOG_VERBOSE,
                "Had to cut down the number of players to the number of map "
                "start positions, there must be something wrong with the "
                "savegame or you adjusted the maxplayers value.");
      }
    }
    // Tested after the cut above, so a game that lost players there can still be refused for
    // having too few. The lowered maxplayers then stays in force.
    if (game.nplayers < game.min_players) {
      cmd_reply(CMD_START_GAME, caller, C_FAIL,
                "Not enough players, game will not start.");
    } else {
      start_game();
    }
    return;
  case SELECT_RACES_STATE:
    cmd_reply(CMD_START_GAME, caller, C_FAIL,
              "Cannot start the game: it has already been started.");
    return;
  case RUN_GAME_STATE:
    cmd_reply(CMD_START_GAME, caller, C_FAIL,
              "Cannot start the game: it is already running.");
    return;
  case GAME_OVER_STATE:
    cmd_reply(CMD_START_GAME, caller, C_FAIL,
              "Cannot start the game: the game is waiting for all clients "
              "to disconnect.");
    return;
  }
}

void score_command(struct connection *caller)
{
  if (server_state == RUN_GAME_STATE || server_state == GAME_OVER_STATE) {
    report_progress_scores();
  } else {
    cmd_reply(CMD_SCORE, caller, C_SYNTAX,
              "The game must be running before you can see the score.");
  }
}

// Nothing is torn down here: the command only changes the state and raises force_end_of_sniff, and
// leaves the rest to the code that looks at them.
void endgame_command(struct connection *caller)
{
  if (server_state == RUN_GAME_STATE) {
    server_state = GAME_OVER_STATE;
    force_end_of_sniff = true;
    cmd_reply(CMD_ENDGAME, caller, C_OK,
              "Ending the game. The server will restart once all clients "
              "have disconnected.");
  } else {
    cmd_reply(CMD_ENDGAME, caller, C_FAIL,
              "Cannot end the game: no game running.");
  }
}

void quit_game(struct connection *caller)
{
  // Replying first means the goodbye does not depend on server_quit() returning.
  cmd_reply(CMD_QUIT, caller, C_OK, "Goodbye.");
  server_quit();
}

void wall(const char *str)
{
  // The operator's text is passed as an argument and not as the format, so a percent sign in it is
  // printed as it stands.
  notify_conn_ex(&game.game_connections, -1, -1, E_MESSAGE_WALL,
                 "Server Operator: %s", str);
}

void generic_not_implemented(struct connection *caller, const char *cmdname)
{
  cmd_reply(CMD_RENAME, caller, C_FAIL,
            "Sorry, the '%s' command is not implemented yet.", cmdname);
}

/* ---- save and load ------------------------------------------------------ */

void save_command(struct connection *caller, const char *arg)
{
  if (!file_name_allowed(CMD_SAVE, caller, arg)) {
    return;
  }
  if (server_state == SELECT_RACES_STATE) {
    cmd_reply(CMD_SAVE, caller, C_SYNTAX,
              "The game cannot be saved before it is started.");
    return;
  }
  // An empty argument gets this far, since file_name_allowed() lets it through, and is handed on
  // unchanged.
  save_game(arg);
}

namespace {

/* Frees the game and loads the file in its place. */
bool replace_game(struct section_file *file, std::string *error)
{
  /* Everybody leaves the old players while their records are still
   * whole; afterwards each connection goes back to the player of its own
   * name. */
  conn_list_iterate(&game.est_connections, pconn) {
    unattach_connection_from_player(pconn);
  } conn_list_iterate_end;

  // From here the old game is gone, and a false result leaves nothing to go back to. That is why
  // load_command() either tries the file in a child first or ends the process on failure.
  server_game_free();
  game_init();
  return game_load(file, error);
}

/* Loads the file once in a child process, whose game is a copy of ours:
 * a file that cannot be loaded is refused there, and this process keeps
 * its game.  Nothing the child does reaches a client, the console or a
 * log file: every descriptor but the answer pipe goes to the null
 * device. */
bool trial_load(struct section_file *file, std::string *error)
{
  // The child sends its error text through fds[1] and the parent reads it from fds[0]. The verdict
  // itself travels in the exit status, so an empty answer is not taken for success.
  int fds[2];

  if (pipe(fds) != 0) {
    *error = "no pipe for the trial load";
    return false;
  }
  // A fork copies stdio buffers that are not yet written, so they are emptied first and pending
  // text belongs to the parent alone.
  fflush(stdout);
  fflush(stderr);

  const pid_t pid = fork();

  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    *error = "no process for the trial load";
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);

    // The fcntl() call picks out the numbers that are really open. dup2() swaps each in place, so
    // code in the child that still holds a socket or log descriptor keeps a valid number but
    // writes to the null device. The parent's own descriptors are not affected.
    for (int fd = 0; fd < 1024; fd++) {
      if (fd != fds[1] && fd != devnull && fcntl(fd, F_GETFD) != -1) {
        (void)dup2(devnull, fd);
      }
    }
    std::string why;
    // Both the game and the section file are the child's copies here, so the parent can afterwards
    // load the same file from its own untouched copy.
    const bool ok = replace_game(file, &why);

    if (!ok) {
      (void)!write(fds[1], why.data(), why.size());
    }
    // _exit() skips the exit handlers and the stdio flush inherited from the parent, which exit()
    // would run a second time in the child.
    _exit(ok ? EXIT_SUCCESS : EXIT_FAILURE);
  }

  // The parent has to drop its own write end before reading: read() reports end of file only once
  // no write end is open, so the loop below would otherwise wait forever.
  close(fds[1]);
  std::string answer;
  char buf[512];
  ssize_t n;

  // The pipe is drained before the child is waited for. A child with more text than the pipe can
  // hold would block in write(), and a parent already in waitpid() would never empty it.
  while ((n = read(fds[0], buf, sizeof(buf))) != 0) {
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);

  int status = 0;

  // Collects the child so that it does not stay behind as a zombie. An interrupted wait is
  // repeated; after any other error the result is unknown and counts as a failed load.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = "the trial load was lost";
      return false;
    }
  }
  // The exit code means something only if the child ended by itself, so WIFEXITED is asked first.
  // A child killed by a signal falls through to the error texts.
  if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS) {
    return true;
  }
  // The loader's own words are preferred. Without them, a child killed by signal 11 gives "the
  // loader stopped with signal 11", and one that merely exited with a failure code gives the last,
  // general text.
  if (!answer.empty()) {
    *error = answer;
  } else if (WIFSIGNALED(status)) {
    *error =
        "the loader stopped with signal " + std::to_string(WTERMSIG(status));
  } else {
    *error = "the loader stopped";
  }
  return false;
}

} // namespace

// Reads the file into memory, tries it in a child, replaces the game and then puts the connections
// back on their players. False means that the current game is still in place; once the replacement
// has begun, a failure ends the process instead.
bool load_command(struct connection *caller, char *arg, bool from_command_line)
{
  if (!file_name_allowed(CMD_LOAD, caller, arg)) {
    return false;
  }
  // This has to be caught here because file_name_allowed() accepts an empty name.
  if (arg[0] == '\0') {
    cmd_reply(CMD_LOAD, caller, C_FAIL, "Usage: load <filename>");
    return false;
  }
  if (server_state != PRE_GAME_STATE) {
    cmd_reply(CMD_LOAD, caller, C_FAIL,
              "Can't load a game while another is running.");
    return false;
  }

  struct section_file file;

  section_file_init(&file);
  // This step only fills the section file. The running game is first touched in replace_game(), so
  // returning from here costs nothing.
  if (!section_file_load(&file, arg)) {
    /* A file given on the command line is the game the operator asked
     * for: none is started in its place. */
    if (from_command_line) {
      freelog(LOG_FATAL, "Couldn't load savefile: %s", arg);
      exit(EXIT_FAILURE);
    }
    cmd_reply(CMD_LOAD, caller, C_FAIL, "Couldn't load savefile: %s", arg);
    return false;
  }

  cmd_reply(CMD_LOAD, caller, C_COMMENT, "Loading saved game: %s...", arg);

  std::string error;

  // A load from the command line skips the trial, because its failure ends the process anyway and
  // there is no game worth keeping. Otherwise the server waits here until the child has finished.
  if (!from_command_line && !trial_load(&file, &error)) {
    section_file_free(&file);
    cmd_reply(CMD_LOAD, caller, C_FAIL, "Couldn't load savefile: %s: %s", arg,
              error.c_str());
    return false;
  }

  // Started after the trial, so the reported times cover only the real load.
  struct timer *loadtimer = new_timer_start(TIMER_CPU, TIMER_ACTIVE);
  struct timer *uloadtimer = new_timer_start(TIMER_USER, TIMER_ACTIVE);

  // The point of no return: the old game is freed inside this call, so neither failure branch
  // returns to the caller.
  if (!replace_game(&file, &error)) {
    if (from_command_line) {
      freelog(LOG_FATAL, "Couldn't load savefile: %s: %s", arg, error.c_str());
      exit(EXIT_FAILURE);
    }
    /* The trial load of the same file succeeded. */
    die("Couldn't load savefile %s after a successful trial: %s", arg,
        error.c_str());
  }
  // Has to come between the load, which looks the entries up, and the free, which drops them.
  section_file_check_unused(&file, arg);
  section_file_free(&file);

  /* Read (and freed) whether or not the line is written: the logging
   * call skips its arguments below its level. */
  const double load_cpu_seconds = read_timer_seconds_free(loadtimer);
  const double load_user_seconds = read_timer_seconds_free(uloadtimer);

  freelog(LOG_VERBOSE, "Load time: %g seconds (%g apparent)", load_cpu_seconds,
          load_user_seconds);

  // replace_game() detached everybody, so each connection is matched again by exact,
  // case-sensitive user name. The break leaves only the player loop, at the first match; a
  // connection whose name is not in the loaded game stays without a player.
  conn_list_iterate(&game.est_connections, pconn) {
    players_iterate(pplayer) {
      if (strcmp(pconn->username, pplayer->username) == 0) {
        attach_connection_to_player(pconn, pplayer);
        break;
      }
    } players_iterate_end;
  } conn_list_iterate_end;
  return true;
}

/* ---- command scripts ---------------------------------------------------- */

namespace {

/* The scripts being read now, by their real paths: a script may read
 * others, but not one it is part of. */
std::vector<std::string> scripts_in_progress;

std::string script_identity(const char *filename)
{
  // Given a null buffer, realpath() allocates the result, which is why it is released with free()
  // below. Resolving the path makes "a.serv", "./a.serv" and a symbolic link to it count as one
  // script. If it fails, as for a missing file, the name itself serves.
  char *real = realpath(filename, nullptr);

  if (!real) {
    return std::string(filename);
  }
  std::string id(real);
  free(real);
  return id;
}

} // namespace

// True means the file was opened and read to its end, whatever its commands did. False means that
// none of its lines were run.
bool read_init_script(struct connection *caller, char *script_filename)
{
  freelog(LOG_NORMAL, "Loading script file: %s", script_filename);

  const std::string id = script_identity(script_filename);

  // The whole chain is searched and not just the innermost script, so a loop is found at any
  // depth: if A reads B and B reads A, the second A is refused while B carries on with its next
  // line.
  for (const std::string &other : scripts_in_progress) {
    if (other == id) {
      cmd_reply(CMD_READ_SCRIPT, caller, C_FAIL,
                "Script file '%s' is already being read.", script_filename);
      freelog(LOG_ERROR, "Script file '%s' reads itself.", script_filename);
      return false;
    }
  }

  FILE *script = nullptr;

  if (is_reg_file_for_access(script_filename, false)) {
    script = fopen(script_filename, "r");
  }
  // The pointer is null both when the access check refuses the file and when fopen() fails, so one
  // branch covers the two.
  if (!script) {
    cmd_reply(CMD_READ_SCRIPT, caller, C_FAIL,
              "Cannot read command line scriptfile '%s'.", script_filename);
    freelog(LOG_ERROR, "Could not read script file '%s'.", script_filename);
    return false;
  }

  // Pushed only once the file is open, so the early returns above have nothing to undo. Nested
  // scripts push and pop in between, which leaves this entry last again at the pop below.
  scripts_in_progress.push_back(id);

  char buffer[511];
  bool rest_of_long_line = false;

  while (fgets(buffer, sizeof(buffer), script)) {
    char *nl = strchr(buffer, '\n');
    // Remembers whether this piece continues an overlong line before the flag is reset for the
    // next one. A line of 1200 characters arrives as pieces of 510, 510 and 180 plus the newline:
    // the first is run as a command, the other two are skipped, and the third clears the flag.
    const bool skip = rest_of_long_line;

    rest_of_long_line = false;
    if (nl) {
      *nl = '\0';
    } else if (!feof(script)) {
      /* A line longer than the buffer: its tail is not a command of its
       * own. */
      freelog(LOG_ERROR,
              "Line too long in script file '%s'; its end is "
              "ignored.",
              script_filename);
      rest_of_long_line = true;
    }
    if (skip) {
      continue;
    }
    // Lets scripts with CR LF line ends work; otherwise the last word of each command would carry
    // a carriage return.
    remove_trailing_char(buffer, '\r');
    // A line may itself read another script and so re-enter this function. The buffer and the flag
    // are locals, so the outer script goes on undisturbed.
    handle_stdin_input(nullptr, buffer);
  }
  fclose(script);
  scripts_in_progress.pop_back();
  return true;
}

void read_command(struct connection *caller, const char *arg)
{
  if (!file_name_allowed(CMD_READ_SCRIPT, caller, arg)) {
    return;
  }

  // read_init_script() takes a writable string, so the const argument is copied first.
  std::string name(arg);

  read_init_script(caller, name.data());
}

namespace {

/* The command that gives the default skill level back. */
const char *skill_level_command(int level)
{
  // Every level yields some command: one without a name of its own becomes "experimental" from
  // AI_LEVEL_EXPERIMENTAL upwards and "hard" below it.
  switch (level) {
  case AI_LEVEL_AWAY:
    return "away";
  case AI_LEVEL_NOVICE:
    return "novice";
  case AI_LEVEL_EASY:
    return "easy";
  case AI_LEVEL_NORMAL:
    return "normal";
  default:
    return level >= AI_LEVEL_EXPERIMENTAL ? "experimental" : "hard";
  }
}

} // namespace

// Writes the present state as ordinary server commands, one to a line, so that read_init_script()
// can play them back.
void write_init_script(const char *script_filename)
{
  FILE *script = nullptr;

  if (is_reg_file_for_access(script_filename, true)) {
    script = fopen(script_filename, "w");
  }
  if (!script) {
    freelog(LOG_ERROR, "Could not write script file '%s'.", script_filename);
    return;
  }

  fprintf(script, "#QUORVAN SERVER COMMAND FILE, version %s\n",
          VERSION_STRING);
  fputs("# These are server options saved from a running zyrserver.\n",
        script);

  fprintf(script, "cmdlevel %s new\n", cmdlevel_name(default_access_level));
  fprintf(script, "cmdlevel %s first\n", cmdlevel_name(first_access_level));

  fprintf(script, "%s\n", skill_level_command(game.skill_level));

  // The metaserver is written only if it is set and differs from the default in address or port,
  // so a script from an unchanged server does not pin the default.
  if (srvarg.metaserver_addr[0] != '\0'
      && (strcmp(srvarg.metaserver_addr, DEFAULT_META_SERVER_ADDR) != 0
          || srvarg.metaserver_port != DEFAULT_META_SERVER_PORT)) {
    fprintf(script, "metaserver %s\n", meta_addr_port());
  }
  if (srvarg.metaserver_info_line[0] != '\0'
      && strcmp(srvarg.metaserver_info_line, default_meta_server_info_string())
             != 0) {
    fprintf(script, "metainfo %s\n", srvarg.metaserver_info_line);
  }

  for (int i = 0; i < SETTINGS_NUM; i++) {
    const struct settings_s *op = &settings[i];

    switch (op->type) {
    case SSET_BOOL:
      // Booleans are written as 1 or 0, so they have the same form as the integer settings.
      fprintf(script, "set %s %i\n", op->name, *op->bool_value ? 1 : 0);
      break;
    case SSET_INT:
      fprintf(script, "set %s %i\n", op->name, *op->int_value);
      break;
    case SSET_STRING:
      fprintf(script, "set %s %s\n", op->name, op->string_value);
      break;
    }
  }

  // A second pass, so that all the "set" lines come before the first "fix" line and every value is
  // in place before any setting is fixed on reading back.
  for (int i = 0; i < SETTINGS_NUM; i++) {
    if (sset_is_fixed[i]) {
      fprintf(script, "fix %s\n", settings[i].name);
    }
  }

  fprintf(script, "rulesetdir %s\n", game.rulesetdir);

  // Output is buffered, so an error such as a full disk may show up only when fclose() writes out
  // the rest.
  if (fclose(script) != 0) {
    freelog(LOG_ERROR, "Could not write script file '%s'.", script_filename);
  }
}

void write_command(struct connection *caller, const char *arg)
{
  if (!file_name_allowed(CMD_WRITE_SCRIPT, caller, arg)) {
    return;
  }
  write_init_script(arg);
}

/* ---- ruleset directory -------------------------------------------------- */

void set_rulesetdir(struct connection *caller, const char *arg)
{
  // Without an argument the command is a query and changes nothing.
  if (arg[0] == '\0') {
    cmd_reply(CMD_RULESETDIR, caller, C_SYNTAX,
              "Current ruleset directory is \"%s\"", game.rulesetdir);
    return;
  }

  /* A client names a directory, not a path. */
  if (caller) {
    for (const char *c = arg; *c != '\0'; c++) {
      if (!my_isalnum(*c) && *c != '_' && *c != '-') {
        cmd_reply(CMD_RULESETDIR, caller, C_SYNTAX,
                  "A ruleset directory name from a client may hold only "
                  "letters, digits, '_' and '-'.");
        return;
      }
    }
  }

  // The lookup comes before the copy, so a name that is not found leaves the current ruleset
  // directory as it was.
  if (!datafilename(arg, caller ? DF_UNTRUSTED : DF_TRUSTED)) {
    cmd_reply(CMD_RULESETDIR, caller, C_SYNTAX,
              "Ruleset directory \"%s\" not found", arg);
    return;
  }
  sz_strlcpy(game.rulesetdir, arg);
  cmd_reply(CMD_RULESETDIR, caller, C_OK, "Ruleset directory set to \"%s\"",
            game.rulesetdir);
}

/* ---- metaserver --------------------------------------------------------- */

void open_metaserver_connection(struct connection *caller)
{
  (void)caller;
  server_open_udp();
  // The announcement depends on the report going out; if it does not, the players are told
  // nothing.
  if (send_server_info_to_metaserver(true, false)) {
    notify_player(nullptr, "Open metaserver connection to [%s].",
                  meta_addr_port());
  }
}

void close_metaserver_connection(struct connection *caller)
{
  (void)caller;
  // The last report has to go out before the socket it uses is closed. If it is not sent, the
  // socket is left alone and nothing is announced.
  if (send_server_info_to_metaserver(true, true)) {
    server_close_udp();
    notify_player(nullptr, "Close metaserver connection to [%s].",
                  meta_addr_port());
  }
}

void metaconnection_command(struct connection *caller, const char *arg)
{
  if (arg[0] == '\0' || strcmp(arg, "?") == 0) {
    cmd_reply(CMD_METACONN, caller, C_COMMENT,
              is_metaserver_open() ? "Metaserver connection is open."
                                   : "Metaserver connection is closed.");
  } else if (mystrcasecmp(arg, "u") == 0 || mystrcasecmp(arg, "up") == 0) {
    if (is_metaserver_open()) {
      cmd_reply(CMD_METACONN, caller, C_METAERROR,
                "Metaserver connection is already open.");
    } else {
      open_metaserver_connection(caller);
    }
  } else if (mystrcasecmp(arg, "d") == 0 || mystrcasecmp(arg, "down") == 0) {
    if (!is_metaserver_open()) {
      cmd_reply(CMD_METACONN, caller, C_METAERROR,
                "Metaserver connection is already closed.");
    } else {
      close_metaserver_connection(caller);
    }
  } else {
    cmd_reply(CMD_METACONN, caller, C_METAERROR,
              "Argument must be 'u', 'up', 'd', 'down', or '?'.");
  }
}

void metainfo_command(struct connection *caller, const char *arg)
{
  // The new text is stored first because the report is built from the server's state. It stays
  // stored even if the report is not sent.
  sz_strlcpy(srvarg.metaserver_info_line, arg);
  if (!send_server_info_to_metaserver(true, false)) {
    cmd_reply(CMD_METAINFO, caller, C_METAERROR,
              "Not reporting to the metaserver.");
  } else {
    notify_player(nullptr, "Metaserver infostring set to '%s'.",
                  srvarg.metaserver_info_line);
  }
}

void metaserver_command(struct connection *caller, const char *arg)
{
  // The close comes first, while the old address is still set, so the last report and the notice
  // both concern the old metaserver. No connection to the new one is opened here.
  close_metaserver_connection(caller);
  sz_strlcpy(srvarg.metaserver_addr, arg);
  // Works on the address just stored, so it has to follow the copy and come before
  // meta_addr_port() is used in the notice.
  meta_addr_split();
  notify_player(nullptr, "Metaserver is now [%s].", meta_addr_port());
}

/* ---- dynamic timeout ---------------------------------------------------- */

void timeout_command(struct connection *caller, const char *arg)
{
  char *tokens[4];
  // The order of this table is the order of the arguments. "5 2 10" sets timeoutint to 5,
  // timeoutintinc to 2 and timeoutinc to 10, and leaves timeoutincmult alone.
  int *timeouts[4] = {&game.timeoutint, &game.timeoutintinc, &game.timeoutinc,
                      &game.timeoutincmult};
  int ntokens = get_tokens(arg, tokens, 4, TOKEN_DELIMITERS);

  for (int i = 0; i < ntokens; i++) {
    // A bad token leaves its own field unchanged, and the tokens after it are still applied.
    if (!parse_int(tokens[i], timeouts[i])) {
      cmd_reply(CMD_TIMEOUT, caller, C_FAIL, "Invalid argument %d.", i + 1);
    }
  }
  // Only the count is needed from here on, so the tokens are freed ahead of the early return.
  free_tokens(tokens, ntokens);

  if (ntokens == 0) {
    cmd_reply(CMD_TIMEOUT, caller, C_SYNTAX,
              "Usage: timeoutincrease <turn> <turnadd> <value> "
              "<valuemult>.");
    return;
  }

  // Shows all four values, so the caller also sees those that were not given or not accepted.
  cmd_reply(CMD_TIMEOUT, caller, C_OK, "Dynamic timeout set to %d %d %d %d",
            game.timeoutint, game.timeoutintinc, game.timeoutinc,
            game.timeoutincmult);
  game.timeoutcounter = 1;
}

/* ---- AI debugging ------------------------------------------------------- */

namespace {

// Flips the flag of one unit. Switching off is answered to the caller, while switching on is
// announced through UNIT_LOG.
void toggle_unit_debug(struct connection *caller, struct unit *punit)
{
  const struct player *owner = get_player(punit->owner);

  if (punit->debug) {
    punit->debug = false;
    cmd_reply(CMD_DEBUG, caller, C_OK, "%s's %s no longer debugged.",
              owner->name, unit_name(punit->type));
  } else {
    punit->debug = true;
    UNIT_LOG(LOG_NORMAL, punit, "%s's %s debugged.", owner->name,
             unit_name(punit->type));
  }
}

/* Positions x and y of tokens 1 and 2, or false after a reply. */
bool debug_position(struct connection *caller, char **tokens, int *x, int *y)
{
  // The second number is not parsed if the first is bad, so the caller may use x and y only after
  // a true result.
  if (!parse_int(tokens[1], x) || !parse_int(tokens[2], y)) {
    cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "Value 2 & 3 must be integer.");
    return false;
  }
  // Protects the map lookups that the caller makes with this position.
  if (!is_normal_map_pos(*x, *y)) {
    cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "Bad map coordinates.");
    return false;
  }
  return true;
}

} // namespace

void debug_command(struct connection *caller, const char *arg)
{
  static const char usage[] =
      "Undefined arguments. Usage: debug <player <player> | city <x> <y> | "
      "units <x> <y> | unit <id>>.";

  // This is the only early return. It stands before the tokens are made, so it has nothing to
  // free.
  if (server_state != RUN_GAME_STATE) {
    cmd_reply(CMD_DEBUG, caller, C_SYNTAX,
              "Can only use this command once game has begun.");
    return;
  }

  char *tokens[3];
  int ntokens = get_tokens(arg, tokens, 3, TOKEN_DELIMITERS);
  int x, y;

  // The count is tested before the word because tokens[0] is not set when the argument is empty.
  // The branches below do the same.
  if (ntokens > 0 && strcmp(tokens[0], "player") == 0) {
    if (ntokens != 2) {
      cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "%s", usage);
    } else {
      enum m_pre_result match_result;
      struct player *pplayer =
          find_player_by_name_prefix(tokens[1], &match_result);

      // match_result tells the reply why the prefix picked out no single player.
      if (!pplayer) {
        cmd_reply_no_such_player(CMD_DEBUG, caller, tokens[1], match_result);
      } else if (pplayer->debug) {
        pplayer->debug = false;
        cmd_reply(CMD_DEBUG, caller, C_OK, "%s no longer debugged",
                  pplayer->name);
      } else {
        pplayer->debug = true;
        cmd_reply(CMD_DEBUG, caller, C_OK, "%s debugged", pplayer->name);
      }
    }
  } else if (ntokens > 0 && strcmp(tokens[0], "city") == 0) {
    if (ntokens != 3) {
      cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "%s", usage);
    } else if (debug_position(caller, tokens, &x, &y)) {
      struct city *pcity = map_get_city(x, y);

      // A valid position may still hold no city, which is a separate case from bad coordinates.
      if (!pcity) {
        cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "No city at this coordinate.");
      } else if (pcity->debug) {
        pcity->debug = false;
        cmd_reply(CMD_DEBUG, caller, C_OK, "%s no longer debugged",
                  pcity->name);
      } else {
        pcity->debug = true;
        CITY_LOG(LOG_NORMAL, pcity, "debugged");
      }
    }
  } else if (ntokens > 0 && strcmp(tokens[0], "units") == 0) {
    if (ntokens != 3) {
      cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "%s", usage);
    } else if (debug_position(caller, tokens, &x, &y)) {
      // Each unit is flipped on its own and the tile is not set to one state: with one unit
      // debugged and two not, the command leaves two debugged and one not.
      unit_list_iterate(&map_get_tile(x, y)->units, punit) {
        toggle_unit_debug(caller, punit);
      } unit_list_iterate_end;
    }
  } else if (ntokens > 0 && strcmp(tokens[0], "unit") == 0) {
    int id;

    if (ntokens != 2) {
      cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "%s", usage);
    } else if (!parse_int(tokens[1], &id)) {
      cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "Value 2 must be integer.");
    } else if (struct unit *punit = find_unit_by_id(id)) {
      toggle_unit_debug(caller, punit);
    } else {
      cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "Unit %d does not exist.", id);
    }
  } else {
    cmd_reply(CMD_DEBUG, caller, C_SYNTAX, "%s", usage);
  }
  // Every branch above ends here, replies for bad input included, so the tokens are freed exactly
  // once.
  free_tokens(tokens, ntokens);
}
