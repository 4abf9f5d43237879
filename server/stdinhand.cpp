/*
 * stdinhand: the operator command interpreter: the command table, access
 * levels, the parsing of one line, the reply routing, help and lists.
 * The commands themselves are in settings.cpp, stdinhand_players.cpp and
 * stdinhand_server.cpp.
 */
#include "stdinhand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "game.h"
#include "log.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "settings.h"
#include "shared.h"
#include "srv_main.h"
#include "stdinhand_internal.h"
#include "support.h"
#include "team.h"

// Turns one line from the console or a connection into a call of a command handler and carries the
// answers back. handle_stdin_input finds the command by prefix in the commands table, checks the
// caller's access level and passes the arguments to the handler stored there. A null caller stands
// for the console throughout. Replies are split into lines and all end in cmd_reply_line, which
// picks the destination. The help and list functions use the same prefix matching and the same
// reply path. The two levels declared here decide what a newly arrived connection may do.
enum cmdlevel_id default_access_level = ALLOW_INFO;
// Only has an effect while it is higher than default_access_level; otherwise newcomers simply get
// the default.
enum cmdlevel_id first_access_level = ALLOW_CTRL;

const char horiz_line[] =
    "------------------------------------------------------------------------"
    "------";
// sizeof counts the terminator, so 79 means 78 visible dashes. The help texts are wrapped to the
// same width: 78 for the intro, and 76 plus an indent of two for descriptions.
static_assert(sizeof(horiz_line) == 79, "78 dashes");

/* ---- small helpers ------------------------------------------------------ */

const char *cmd_prefix_for(const struct connection *caller)
{
  // Clients have to type the slash and the console does not, so hints such as "Try '/help'" match
  // what the reader must enter.
  return caller ? "/" : "";
}

// Accepts an optional sign followed by digits up to the end of the text: "+5" gives 5, while "",
// "-", " 5" and "12a" are refused. On false, *value is left untouched, so callers must test the
// result first.
bool parse_decimal(const char *text, long long *value)
{
  const char *p = text;

  if (*p == '+' || *p == '-') {
    p++;
  }
  // At least one digit is required here, since the loop below would accept an empty rest and let a
  // lone sign through.
  if (!my_isdigit(*p)) {
    return false;
  }
  // The whole text is checked before converting because strtoll by itself would skip leading
  // blanks and stop quietly at the first bad character.
  for (const char *q = p; *q != '\0'; q++) {
    if (!my_isdigit(*q)) {
      return false;
    }
  }
  /* Out of range of long long: clipped, which fails any bound check. */
  *value = strtoll(text, nullptr, 10);
  return true;
}

bool is_new_unstarted_game(void)
{
  return (server_state == PRE_GAME_STATE || server_state == SELECT_RACES_STATE)
         && game.is_new_game;
}

// Has the shape match_prefix wants for looking up names by index. There is no range check, so i
// must lie between 0 and CMD_NUM - 1.
const char *cmdname_accessor(int i)
{
  return commands[i].name;
}

// Finds a command by any beginning of its name, ignoring case. With accept_ambiguity false, a
// prefix of several commands gives CMD_AMBIGUOUS; with true it gives the one candidate that
// match_prefix left in ind. The two special results are not indexes into commands.
enum command_id command_named(const char *token, bool accept_ambiguity)
{
  int ind;
  enum m_pre_result result =
      match_prefix(cmdname_accessor, CMD_NUM, 0, mystrncasecmp, token, &ind);

  // This relies on the order of the match results: those below M_PRE_AMBIGUOUS are usable matches
  // with ind set.
  if (result < M_PRE_AMBIGUOUS) {
    return static_cast<enum command_id>(ind);
  }
  if (result == M_PRE_AMBIGUOUS) {
    return accept_ambiguity ? static_cast<enum command_id>(ind)
                            : CMD_AMBIGUOUS;
  }
  return CMD_UNRECOGNIZED;
}

// Indexes the command table with cmd, so CMD_AMBIGUOUS and CMD_UNRECOGNIZED must be dealt with
// before asking.
bool may_use(const struct connection *caller, enum command_id cmd)
{
  if (!caller) {
    return true;
  }
  return caller->access_level >= commands[cmd].level;
}

// Differs from a failed may_use in that it concerns the caller as a whole, before any command is
// known.
bool may_use_nothing(const struct connection *caller)
{
  if (!caller) {
    return false;
  }
  return caller->access_level == ALLOW_NONE;
}

// Ends the string in place at the first '#' that is neither inside quotes nor preceded by a
// backslash. For example, 'save "a#1" # old' written without the outer quotes becomes 'save "a#1"
// ', keeping the blank before the '#'. A backslash that protected a '#' stays in the text.
void cut_comment(char *str)
{
  bool in_single = false;
  bool in_double = false;

  for (int i = 0; str[i] != '\0'; i++) {
    // A quote mark of one kind is plain text inside the other kind, so each flag changes only
    // while the other is off.
    if (str[i] == '"' && !in_single) {
      in_double = !in_double;
    } else if (str[i] == '\'' && !in_double) {
      in_single = !in_single;
    } else if (str[i] == '#' && !(in_single || in_double)
               && (i == 0 || str[i - 1] != '\\')) {
      str[i] = '\0';
      return;
    }
  }
}

/* ---- replies ------------------------------------------------------------ */

void cmd_reply_line(enum command_id cmd, struct connection *caller,
                    enum rfc_status rfc_status, const char *prefix,
                    const char *line)
{
  const char *cmdname;

  // The special command values lie outside the table, so they get a fixed label instead of an
  // index into it.
  if (cmd >= 0 && cmd < CMD_NUM) {
    cmdname = commands[cmd].name;
  } else if (cmd == CMD_AMBIGUOUS) {
    cmdname = "(ambiguous)";
  } else if (cmd == CMD_UNRECOGNIZED) {
    cmdname = "(unknown)";
  } else {
    cmdname = "(?!?)";
  }

  // A connection sees the command's name before the reply; the console gets only the text, with
  // rfc_status passed along to con_write.
  if (caller) {
    notify_conn(caller->self, "/%s: %s%s", cmdname, prefix, line);
  } else {
    con_write(rfc_status, "%s%s", prefix, line);
  }

  /* Success lines are news for everybody in the game. */
  if (rfc_status == C_OK) {
    // Sent without the prefix, as this line stands alone for its readers. A handler should
    // therefore use C_OK only for text that may be shown to the whole game.
    notify_conn(&game.game_connections, "Game: %s", line);
  }
}

// Formats the text once and sends each of its lines as a reply of its own. The prefix goes before
// every line except the first: "a\nb" with prefix "  " is sent as "a" and then "  b". The caller
// keeps the duty to call va_end.
void vcmd_reply_prefix(enum command_id cmd, struct connection *caller,
                       enum rfc_status rfc_status, const char *prefix,
                       const char *format, va_list ap)
{
  char buf[4096];

  my_vsnprintf(buf, sizeof(buf), format, ap);

  const char *c0 = buf;
  const char *c1;
  const char *line_prefix = "";

  while ((c1 = strchr(c0, '\n'))) {
    std::string line(c0, c1);

    cmd_reply_line(cmd, caller, rfc_status, line_prefix, line.c_str());
    c0 = c1 + 1;
    // From the second line on the real prefix applies; the first line carries whatever lead-in the
    // format already holds.
    line_prefix = prefix;
  }
  // The piece after the last newline is sent even when it is empty, so text ending in a newline
  // produces an extra blank reply.
  cmd_reply_line(cmd, caller, rfc_status, line_prefix, c0);
}

void cmd_reply_prefix(enum command_id cmd, struct connection *caller,
                      enum rfc_status rfc_status, const char *prefix,
                      const char *format, ...)
{
  va_list ap;

  va_start(ap, format);
  vcmd_reply_prefix(cmd, caller, rfc_status, prefix, format, ap);
  va_end(ap);
}

void cmd_reply(enum command_id cmd, struct connection *caller,
               enum rfc_status rfc_status, const char *format, ...)
{
  va_list ap;

  va_start(ap, format);
  vcmd_reply_prefix(cmd, caller, rfc_status, "", format, ap);
  va_end(ap);
}

// Explains a failed name lookup. It expects only the failing results of match_prefix; any other
// value, a successful match included, ends in the default branch, which also writes to the error
// log because it means a caller asked wrongly.
void cmd_reply_no_such_player(enum command_id cmd, struct connection *caller,
                              const char *name, enum m_pre_result match_result)
{
  switch (match_result) {
  case M_PRE_EMPTY:
    cmd_reply(cmd, caller, C_SYNTAX, "Name is empty, so cannot be a player.");
    break;
  case M_PRE_LONG:
    cmd_reply(cmd, caller, C_SYNTAX,
              "Name is too long, so cannot be a player.");
    break;
  case M_PRE_AMBIGUOUS:
    cmd_reply(cmd, caller, C_FAIL, "Player name prefix '%s' is ambiguous.",
              name);
    break;
  case M_PRE_FAIL:
    cmd_reply(cmd, caller, C_FAIL, "No player by the name of '%s'.", name);
    break;
  default:
    cmd_reply(cmd, caller, C_FAIL, "Unexpected match_result %d (%s) for '%s'.",
              match_result, m_pre_description(match_result), name);
    freelog(LOG_ERROR, "Unexpected match_result %d (%s) for '%s'.",
            match_result, m_pre_description(match_result), name);
  }
}

// The counterpart of cmd_reply_no_such_player for connection names, with the same expectations of
// match_result.
void cmd_reply_no_such_conn(enum command_id cmd, struct connection *caller,
                            const char *name, enum m_pre_result match_result)
{
  switch (match_result) {
  case M_PRE_EMPTY:
    cmd_reply(cmd, caller, C_SYNTAX,
              "Name is empty, so cannot be a connection.");
    break;
  case M_PRE_LONG:
    cmd_reply(cmd, caller, C_SYNTAX,
              "Name is too long, so cannot be a connection.");
    break;
  case M_PRE_AMBIGUOUS:
    cmd_reply(cmd, caller, C_FAIL, "Connection name prefix '%s' is ambiguous.",
              name);
    break;
  case M_PRE_FAIL:
    cmd_reply(cmd, caller, C_FAIL, "No connection by the name of '%s'.", name);
    break;
  default:
    cmd_reply(cmd, caller, C_FAIL, "Unexpected match_result %d (%s) for '%s'.",
              match_result, m_pre_description(match_result), name);
    freelog(LOG_ERROR, "Unexpected match_result %d (%s) for '%s'.",
            match_result, m_pre_description(match_result), name);
  }
}

void cmd_reply_description(enum command_id cmd, struct connection *caller,
                           const char *text)
{
  // wordwrap_string changes the text in place, and the help texts are constant, so it works on a
  // copy.
  std::string help(text);

  wordwrap_string(help.data(), 76);
  cmd_reply(cmd, caller, C_COMMENT, "Description:");
  // The format indents the first line and the prefix indents the following ones, so the whole
  // description is shifted by two columns.
  cmd_reply_prefix(cmd, caller, C_COMMENT, "  ", "  %s", help.c_str());
}

// Prints names four to a row, or one per line on the console when con_get_style() is set. With six
// names, the first four go out inside the loop and the last two after it. A count of zero prints
// nothing.
void cmd_reply_name_columns(enum command_id cmd, struct connection *caller,
                            const char *const *names, int count)
{
  if (!caller && con_get_style()) {
    for (int i = 0; i < count; i++) {
      cmd_reply(cmd, caller, C_COMMENT, "%s", names[i]);
    }
    return;
  }

  /* Four names of 19 columns each fit the line. */
  char buf[4 * 19 + 1];

  buf[0] = '\0';
  for (int i = 0; i < count; i++) {
    // The width only pads and does not cut: a name of 19 or more characters runs straight into the
    // next one, and the row is limited by the size of buf.
    cat_snprintf(buf, sizeof(buf), "%-19s", names[i]);
    if ((i + 1) % 4 == 0) {
      cmd_reply(cmd, caller, C_COMMENT, "%s", buf);
      buf[0] = '\0';
    }
  }
  // With a multiple of four names the buffer was just emptied, so this test avoids a blank last
  // row.
  if (buf[0] != '\0') {
    cmd_reply(cmd, caller, C_COMMENT, "%s", buf);
  }
}

/* ---- access levels ------------------------------------------------------ */

bool a_connection_exists(void)
{
  // Looks at established connections only; those still logging in do not count.
  return conn_list_size(&game.est_connections) > 0;
}

// A connection above first_access_level counts as holding it too.
bool first_access_level_is_taken(void)
{
  conn_list_iterate(&game.est_connections, pconn) {
    if (pconn->access_level >= first_access_level) {
      return true;
    }
  } conn_list_iterate_end;
  return false;
}

// Grants the higher first_access_level to a connection that arrives when nobody else is
// established. With the initial settings, the first one gets ALLOW_CTRL and those joining it get
// ALLOW_INFO. Ask before adding the newcomer to est_connections, or it would count itself and get
// the default.
enum cmdlevel_id access_level_for_next_connection(void)
{
  if (default_access_level >= first_access_level || a_connection_exists()) {
    return default_access_level;
  }
  return first_access_level;
}

void notify_if_first_access_level_is_available(void)
{
  // When the default is already as high as the first level, there is nothing to gain from claiming
  // it, so nothing is announced.
  if (first_access_level > default_access_level
      && !first_access_level_is_taken()) {
    notify_player(nullptr,
                  "Game: Anyone can assume command access level '%s' now "
                  "by issuing the 'firstlevel' command.",
                  cmdlevel_name(first_access_level));
  }
}

/* ---- help --------------------------------------------------------------- */

namespace {

// These two values are positions in help_general_args and must keep the order of that array;
// show_help compares against them.
constexpr int HELP_GENERAL_COMMANDS = 0;
constexpr int HELP_GENERAL_OPTIONS = 1;
constexpr int HELP_GENERAL_NUM = 2;
const char *const help_general_args[HELP_GENERAL_NUM] = {"commands",
                                                         "options"};

/* The help arguments: the commands, then "commands" and "options", then
 * the options. */
int help_arg_num(void)
{
  return static_cast<int>(CMD_NUM) + HELP_GENERAL_NUM + SETTINGS_NUM;
}

// Maps one running index onto the three groups by taking off the size of each group passed.
// CMD_NUM + 1 gives "options", and CMD_NUM + 2 gives the option with index 0. show_help undoes the
// same steps, so the order must be changed in both places and in help_arg_num.
const char *helparg_accessor(int i)
{
  if (i < CMD_NUM) {
    return cmdname_accessor(i);
  }
  i -= CMD_NUM;
  if (i < HELP_GENERAL_NUM) {
    return help_general_args[i];
  }
  i -= HELP_GENERAL_NUM;
  return optname_accessor(i);
}

void show_help_intro(struct connection *caller, enum command_id help_cmd)
{
  /* One paragraph, word-wrapped to the console width below. */
  static const char intro[] =
      "Welcome to the Quorvan server. You steer it with commands, typed "
      "here on the console or sent by a client as a chat line that starts "
      "with '/'. A command is a word followed by its arguments; it may be "
      "shortened to any beginning that names only one command. Options "
      "are the settings of the game: each has a value, bounds and a "
      "default, and some may only change before the game starts. "
      "Who may use which command depends on the command access level of "
      "the connection (see 'help cmdlevel'); the console may do "
      "everything.\n"
      "Type 'help commands' for the list of commands you may use, 'help "
      "options' for the list of options, and 'help' followed by the name "
      "of a command or option to learn about it; 'help help' tells more "
      "about help itself. The commands most often needed are:\n"
      "show   - see the options and their values\n"
      "set    - change an option, such as 'set xsize 60'\n"
      "start  - start the game once the players are present\n"
      "save   - save the game to a file\n"
      "quit   - shut the server down";
  // Wrapping edits the text, so the static original is copied on each call.
  std::string text(intro);

  wordwrap_string(text.data(), 78);
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", text.c_str());
}

// The short help, synopsis and extra help may each be null in the table, and the part concerned is
// then left out. The level is shown for every command.
void show_help_command(struct connection *caller, enum command_id help_cmd,
                       enum command_id id)
{
  const struct command *cmd = &commands[id];

  if (cmd->short_help) {
    cmd_reply(help_cmd, caller, C_COMMENT, "%s %s  -  %s",
              "Command:", cmd->name, cmd->short_help);
  } else {
    cmd_reply(help_cmd, caller, C_COMMENT, "%s %s", "Command:", cmd->name);
  }
  if (cmd->synopsis) {
    const char *syn = "Synopsis: ";
    // Ten blanks, as long as "Synopsis: ", so further lines of a synopsis start below the first
    // one's text.
    std::string indent(strlen(syn), ' ');

    cmd_reply_prefix(help_cmd, caller, C_COMMENT, indent.c_str(), "%s%s", syn,
                     cmd->synopsis);
  }
  cmd_reply(help_cmd, caller, C_COMMENT, "Level: %s",
            cmdlevel_name(cmd->level));
  if (cmd->extra_help) {
    cmd_reply_description(help_cmd, caller, cmd->extra_help);
  }
}

void show_help_command_list(struct connection *caller,
                            enum command_id help_cmd)
{
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", horiz_line);
  cmd_reply(help_cmd, caller, C_COMMENT,
            "The following server commands are available:");
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", horiz_line);

  std::vector<const char *> names;

  // The list is filtered by the caller's rights, so two connections may see different commands,
  // while the console sees them all. The vector borrows the name pointers from the table.
  for (int i = 0; i < CMD_NUM; i++) {
    if (may_use(caller, static_cast<enum command_id>(i))) {
      names.push_back(commands[i].name);
    }
  }
  cmd_reply_name_columns(help_cmd, caller, names.data(),
                         static_cast<int>(names.size()));
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", horiz_line);
}

} // namespace

// Shows the intro for an empty argument; otherwise matches it against commands, the two general
// words and options in a single search. A beginning shared by a command and an option is therefore
// ambiguous, even if it is unique within each group.
void show_help(struct connection *caller, const char *arg)
{
  char name[512];
  int ind;

  // Trimming works in place and arg is constant, hence the local copy.
  sz_strlcpy(name, arg);
  remove_leading_trailing_spaces(name);

  if (name[0] == '\0') {
    show_help_intro(caller, CMD_HELP);
    return;
  }

  enum m_pre_result match_result = match_prefix(
      helparg_accessor, help_arg_num(), 0, mystrncasecmp, name, &ind);

  if (match_result == M_PRE_AMBIGUOUS) {
    cmd_reply(CMD_HELP, caller, C_FAIL, "Help argument '%s' is ambiguous.",
              name);
    return;
  }
  // Past this point ind is known to be a valid help index.
  if (match_result == M_PRE_FAIL || match_result > M_PRE_AMBIGUOUS) {
    cmd_reply(CMD_HELP, caller, C_FAIL, "No match for help argument '%s'.",
              name);
    return;
  }

  if (ind < CMD_NUM) {
    show_help_command(caller, CMD_HELP, static_cast<enum command_id>(ind));
    return;
  }
  // From here ind counts from the first general word, and after the next subtraction from the
  // first option.
  ind -= CMD_NUM;
  if (ind == HELP_GENERAL_COMMANDS) {
    show_help_command_list(caller, CMD_HELP);
    return;
  }
  if (ind == HELP_GENERAL_OPTIONS) {
    show_help_option_list(caller, CMD_HELP);
    return;
  }
  ind -= HELP_GENERAL_NUM;
  show_help_option(caller, CMD_HELP, ind);
}

/* ---- lists -------------------------------------------------------------- */

namespace {

// Only this position has a name: show_list treats the other valid index as "connections", so a
// third list argument needs a branch of its own there.
constexpr int LIST_PLAYERS = 0;
constexpr int LIST_ARG_NUM = 2;
const char *const list_args[LIST_ARG_NUM] = {"players", "connections"};

const char *listarg_accessor(int i)
{
  return list_args[i];
}

} // namespace

// Prints one line per player and below it one line per connection of that player. For instance, a
// living human in a new game with no team appears as "Foo (user foo, Human) 1 connection:".
void show_players(struct connection *caller)
{
  cmd_reply(CMD_LIST, caller, C_COMMENT, "List of players:");
  cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", horiz_line);

  if (game.nplayers == 0) {
    cmd_reply(CMD_LIST, caller, C_WARNING, "<no players>");
  } else {
    players_iterate(pplayer) {
      /* Barbarians only for those who may change the game. */
      if (is_barbarian(pplayer) && caller
          && caller->access_level < ALLOW_CTRL) {
        continue;
      }

      char buf[1024];
      char buf2[1024];
      int n;

      // buf2 collects what goes between the brackets and is put into buf after the name. It must
      // start empty because everything below appends, and the user part is skipped for "nouser".
      buf2[0] = '\0';
      if (strcmp(pplayer->username, "nouser") != 0) {
        my_snprintf(buf2, sizeof(buf2), "user %s, ", pplayer->username);
      }
      // Tested before ai.control, so a barbarian is listed as such even if the computer plays it.
      if (is_barbarian(pplayer)) {
        sz_strlcat(buf2, "Barbarian");
      } else if (pplayer->ai.control) {
        sz_strlcat(buf2, "AI");
      } else {
        sz_strlcat(buf2, "Human");
      }
      if (!pplayer->is_alive) {
        sz_strlcat(buf2, ", Dead");
      }
      /* (a level outside the table, say from an old saved game, is left
       * out rather than stopping the server in a listing) */
      if (pplayer->ai.control && pplayer->ai.skill_level >= AI_LEVEL_AWAY
          && pplayer->ai.skill_level <= AI_LEVEL_EXPERIMENTAL) {
        cat_snprintf(buf2, sizeof(buf2), ", difficulty level %s",
                     name_of_skill_level(pplayer->ai.skill_level));
      }
      // Nations are left out while the game is new, and the range test keeps an unset or unknown
      // nation from being used as an index.
      if (!game.is_new_game && pplayer->nation >= 0
          && pplayer->nation < game.nation_count) {
        cat_snprintf(buf2, sizeof(buf2), ", nation %s",
                     get_nation_name_plural(pplayer->nation));
      }
      if (pplayer->team != TEAM_NONE) {
        struct team *pteam = team_get_by_id(pplayer->team);

        if (pteam) {
          cat_snprintf(buf2, sizeof(buf2), ", team %s", pteam->name);
        }
      }
      my_snprintf(buf, sizeof(buf), "%s (%s)", pplayer->name, buf2);

      n = conn_list_size(&pplayer->connections);
      if (n > 0) {
        cat_snprintf(buf, sizeof(buf), " %d connection%s:", n,
                     n == 1 ? "" : "s");
      }
      cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", buf);

      conn_list_iterate(&pplayer->connections, pconn) {
        // buf can be reused because the player's line has already been sent.
        my_snprintf(buf, sizeof(buf),
                    "  %s from %s (command access level %s), bufsize=%dkb",
                    pconn->username, pconn->addr,
                    cmdlevel_name(pconn->access_level),
                    pconn->send_buffer ? pconn->send_buffer->nsize >> 10 : 0);
        if (pconn->observer) {
          sz_strlcat(buf, " (observer mode)");
        }
        cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", buf);
      } conn_list_iterate_end;
    } players_iterate_end;
  }
  cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", horiz_line);
}

// Walks all connections, not just the established ones, so clients still logging in appear too.
// The access level is added only once a connection is established.
void show_connections(struct connection *caller)
{
  cmd_reply(CMD_LIST, caller, C_COMMENT, "List of connections to server:");
  cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", horiz_line);

  if (conn_list_size(&game.all_connections) == 0) {
    cmd_reply(CMD_LIST, caller, C_WARNING, "<no connections>");
  } else {
    conn_list_iterate(&game.all_connections, pconn) {
      char buf[512];

      sz_strlcpy(buf, conn_description(pconn));
      if (pconn->established) {
        cat_snprintf(buf, sizeof(buf), " command access level %s",
                     cmdlevel_name(pconn->access_level));
      }
      cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", buf);
    } conn_list_iterate_end;
  }
  cmd_reply(CMD_LIST, caller, C_COMMENT, "%s", horiz_line);
}

// An empty argument means the player list. Beginnings work as well: "p" selects the players and
// "c" the connections.
void show_list(struct connection *caller, const char *arg)
{
  char name[512];
  int ind;

  sz_strlcpy(name, arg);
  remove_leading_trailing_spaces(name);

  if (name[0] == '\0') {
    show_players(caller);
    return;
  }

  enum m_pre_result match_result = match_prefix(listarg_accessor, LIST_ARG_NUM,
                                                0, mystrncasecmp, name, &ind);

  // Covers ambiguous and failed matches together, so below this test ind is one of the two list
  // positions.
  if (match_result >= M_PRE_AMBIGUOUS) {
    cmd_reply(CMD_LIST, caller, C_SYNTAX,
              "Bad list argument: '%s'.  Try '%shelp list'.", name,
              cmd_prefix_for(caller));
    return;
  }
  if (ind == LIST_PLAYERS) {
    show_players(caller);
  } else {
    show_connections(caller);
  }
}

/* ---- one line ----------------------------------------------------------- */

namespace {

/* Text that came from a connection reaches the console and the log, so
 * control and escape characters become '?' before anything else looks at
 * it. */
std::string line_from(struct connection *caller, const char *str)
{
  // The operator's own input is passed on unchanged.
  if (!caller) {
    return std::string(str);
  }

  // The extra byte leaves room for the terminator, which con_sanitize_text writes within the given
  // size.
  std::string clean(strlen(str) + 1, '\0');

  con_sanitize_text(clean.data(), clean.size(), str);
  // Drops the unused tail, so that the string's length agrees with its terminator.
  clean.resize(strlen(clean.c_str()));
  return clean;
}

} // namespace

// Runs one line: rights in general, comment or blank, command word, rights for that command,
// arguments, handler. The order matters: the command must be resolved to a table entry before
// may_use can look up its level, and the announcement goes out only for callers who passed that
// check. The caller's str is only read, since all cutting is done on copies.
void handle_stdin_input(struct connection *caller, char *str)
{
  char command[512];
  char arg[512];
  char allargs[512];
  const std::string line = line_from(caller, str);
  // Points into line, which must stay alive and unchanged until the arguments have been copied.
  const char *cptr_s = line.c_str();

  /* Tell the console what a client asked for. */
  if (caller) {
    con_write(C_COMMENT, "%s: '%s'", caller->username, line.c_str());
  }

  /* A connection without rights gets this for every line, even a
   * comment. */
  if (may_use_nothing(caller)) {
    // No command has been read yet, so the reply is sent in the name of help.
    cmd_reply(CMD_HELP, caller, C_FAIL,
              "Sorry, you are not allowed to use server commands.");
    return;
  }

  while (*cptr_s != '\0' && my_isspace(*cptr_s)) {
    cptr_s++;
  }
  // Blank lines and whole-line comments end here without any reply.
  if (*cptr_s == '\0' || *cptr_s == '#') {
    return;
  }

  /* The slash of a chat line, and anything up to the command word. */
  if (*cptr_s == '/') {
    cptr_s++;
  }
  // Skips punctuation and blanks before the word, so "/ list" and "//list" both reach "list".
  while (*cptr_s != '\0' && !my_isalnum(*cptr_s)) {
    cptr_s++;
  }

  size_t n = 0;

  // The limit keeps one byte for the terminator. The word ends at the first character that is not
  // a letter or digit, so in "list players" only "list" is taken.
  while (*cptr_s != '\0' && my_isalnum(*cptr_s) && n < sizeof(command) - 1) {
    command[n++] = *cptr_s++;
  }
  command[n] = '\0';

  // Asked strictly first, so that an ambiguous word can be told apart from a clear one and the
  // user warned.
  enum command_id cmd = command_named(command, false);

  if (cmd == CMD_AMBIGUOUS) {
    // The second, lenient lookup gives a real table index. After the warning the command still
    // runs, subject to the rights check below.
    cmd = command_named(command, true);
    cmd_reply(cmd, caller, C_SYNTAX,
              "Warning: '%s' interpreted as '%s', but it is ambiguous."
              "  Try '%shelp'.",
              command, commands[cmd].name, cmd_prefix_for(caller));
  } else if (cmd == CMD_UNRECOGNIZED) {
    cmd_reply(cmd, caller, C_SYNTAX, "Unknown command.  Try '%shelp'.",
              cmd_prefix_for(caller));
    return;
  }

  if (!may_use(caller, cmd)) {
    cmd_reply(cmd, caller, C_FAIL, "You are not allowed to use this command.");
    return;
  }

  while (*cptr_s != '\0' && my_isspace(*cptr_s)) {
    cptr_s++;
  }
  // The handler gets two versions of the rest of the line: arg without comment and trailing
  // blanks, and allargs with only the comment removed.
  sz_strlcpy(arg, cptr_s);
  cut_comment(arg);
  /* timeoutincrease splits its own copy. */
  sz_strlcpy(allargs, cptr_s);
  cut_comment(allargs);
  remove_trailing_spaces(arg);

  /* Everybody in the game hears what changes it. */
  if (commands[cmd].level > ALLOW_INFO) {
    // Quotes the word as typed, not the full command name. It goes out before the handler runs, so
    // it is also heard when the handler then refuses the request.
    notify_player(nullptr, "%s: '%s %s'",
                  caller ? caller->username : "(server prompt)", command, arg);
  }

  if (cmd < 0 || cmd >= CMD_NUM) {
    die("bug in zyrserver: impossible command recognized; bye!");
  }

  // Holds pointers to the local buffers, so a handler that needs the text after it returns must
  // copy it.
  const struct command_call call = {cmd, arg, allargs};

  commands[cmd].handler(caller, call);
}
