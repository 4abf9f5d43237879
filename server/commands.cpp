/*
 * commands: the table of operator commands.
 */
#include "commands.h"

#include <iterator>

#include "console.h"
#include "settings.h"
#include "stdinhand.h"
#include "stdinhand_internal.h"

namespace {

/* Handlers that take only the caller, or the caller and the argument. */
template <void (*Fn)(struct connection *)>
void with_caller(struct connection *caller, const struct command_call &)
{
  // Fn is a template argument, so each row that uses this wrapper gets a function of its own,
  // whose address fits the handler field of the table. Fn must return void and take just the
  // caller, or the row does not compile. The call parameter is unnamed because nothing reads it:
  // text typed after the command word is dropped here, so "score abc" does the same as "score".
  Fn(caller);
}

// Turns a function that wants the caller and the text after the command word into a table handler.
// Fn has to match this signature exactly, including the const on the text; a function with another
// return type or further parameters needs a lambda in its row instead, as "timeoutincrease" and
// "wall" show. The wrapper holds no state, so one function can serve several rows.
template <void (*Fn)(struct connection *, const char *)>
void with_arg(struct connection *caller, const struct command_call &call)
{
  // The argument goes on as it was received, already without comment and trailing blanks. Nothing
  // is checked or split here: a missing argument, a quoted name or several words are left for Fn
  // to sort out. The caller is passed on in the same way and is nullptr for the console, so every
  // function wrapped here has to cope with that.
  Fn(caller, call.arg);
}

// The level is fixed at compile time by the row that names the handler, not worked out from
// call.cmd. The five rows from "novice" to "experimental" thus share this body, and moving them
// cannot mix up their levels. A new skill level needs a row with its own instance, plus a matching
// entry in command_id at the same position.
template <enum ai_skill_level Level>
void skill_level(struct connection *caller, const struct command_call &call)
{
  // The same call serves both forms of the command. For "hard abc" the text is "abc" and Level is
  // AI_LEVEL_HARD; for "hard" alone the level is the same but no name is given. No choice between
  // one player and all of them is made here, so set_ai_level has to tell the two forms apart by
  // the text.
  set_ai_level(caller, call.arg, Level);
}

// One handler stands in two rows, "fix" and "unfix". It cannot go through with_arg, because that
// wrapper drops call.cmd, and without it the two commands would look the same to the function that
// does the work.
void fix_or_unfix(struct connection *caller, const struct command_call &call)
{
  // The third argument tells the direction: CMD_FIX (12) for "fix" and CMD_UNFIX (13) for "unfix".
  // These numbers are also the positions of the two rows in the table, counted from 0. Keep rows
  // and enum in step when adding or moving commands: the assertion below the table compares only
  // their number, so it still holds after two rows are swapped.
  fix_command(caller, call.arg, call.cmd);
}

} // namespace

/* clang-format off */
const struct command commands[] = {
  {"start", ALLOW_CTRL,
   "start",
   "Start the game, or restart after loading a savegame.",
   "Begins the game with the players present: once everybody has picked "
   "a nation the map is made (unless one was loaded) and the first turn "
   "starts. After a saved game has been loaded in pre-game, 'start' "
   "resumes it. The game does not start while fewer players than "
   "'minplayers' are present.",
   with_caller<start_command>},
  {"help", ALLOW_INFO,
   "help\nhelp commands\nhelp options\nhelp <command-name>\n"
   "help <option-name>",
   "Show help about server commands and server options.",
   "Without an argument this prints a short introduction. 'help commands' "
   "and 'help options' list the commands you may use and the options you "
   "may see; 'help' followed by the name of a command or option (or a "
   "prefix that names only one) explains that one.",
   with_arg<show_help>},
  {"list", ALLOW_INFO,
   "list\nlist players\nlist connections",
   "Show a list of players or connections.",
   "Shows the players of the game with their kind, nation, team and "
   "connections, or every connection to the server with its access "
   "level. Without an argument the players are listed.",
   with_arg<show_list>},
  {"quit", ALLOW_HACK,
   "quit",
   "Quit the game and shutdown the server.",
   nullptr,
   with_caller<quit_game>},
  {"cut", ALLOW_CTRL,
   "cut <connection-name>",
   "Cut a client's connection to server.",
   "Closes the named connection at once, as if its client had gone away. "
   "Its player stays in the game; it is no longer assigned to that user.",
   with_arg<cut_client_connection>},
  {"explain", ALLOW_INFO,
   "explain\nexplain <option-name>",
   "Explain server options.",
   "'explain' alone lists the options you may see; with the name of an "
   "option (or a prefix of it) it shows what the option does, whether it "
   "may still change, and its value, bounds and default.",
   with_arg<explain_option>},
  {"show", ALLOW_INFO,
   "show\nshow <option-name>\nshow <option-prefix>",
   "Show server options.",
   "Lists options with their values. Without an argument every option "
   "you may see is shown; with a name only that option, and with a prefix "
   "shared by several options all of them. A '+' marks the options you "
   "may change now, a '=' the options still at their default.",
   with_arg<show_command>},
  {"score", ALLOW_CTRL,
   "score",
   "Show current scores.",
   "Sends the current score of every player to all players. Only "
   "possible while a game runs or just after it ended.",
   with_caller<score_command>},
  {"wall", ALLOW_HACK,
   "wall <message>",
   "Send message to all connections.",
   "Sends the message as a notice from the server operator to every "
   "connection that is attached to a player.",
   [](struct connection *, const struct command_call &call) {
     // The message is all that wall takes, so neither wrapper fits and the caller is left unnamed.
     // Who gave the command is therefore not passed on. The lambda must stay without captures,
     // since only then does it convert to the plain function pointer that the table stores.
     wall(call.arg);
   }},
  {"debug", ALLOW_HACK,
   "debug <player <player> | city <x> <y> | units <x> <y> | unit <id>>",
   "Turn on or off AI debugging of given entity.",
   "Switches detailed logging of the computer players' decisions on or "
   "off for one player, the city at a position, every unit at a position "
   "or one unit given by its id. Only possible while a game runs.",
   with_arg<debug_command>},
  {"set", ALLOW_CTRL,
   "set <option-name> <value>",
   "Set server option.",
   nullptr,
   with_arg<set_command>},
  {"team", ALLOW_CTRL,
   "team <player> [team]",
   "Change, add or remove a player's team affiliation.",
   "Puts the player into the named team, creating the team when it does "
   "not exist yet; without a team name the player leaves its team. "
   "Members of a team start the game allied and sharing their vision. "
   "Names with blanks must be quoted. Only possible before the game "
   "starts.",
   with_arg<team_command>},
  {"fix", ALLOW_CTRL,
   "fix <option-name>",
   "Make server option unchangeable during game.",
   nullptr,
   fix_or_unfix},
  {"unfix", ALLOW_CTRL,
   "unfix <option-name>",
   "Make server option changeable during game.",
   nullptr,
   fix_or_unfix},
  {"rulesetdir", ALLOW_CTRL,
   "rulesetdir <directory>",
   "Choose new ruleset directory or modpack. Calling this\n"
   " without any arguments will show you the currently selected ruleset.",
   nullptr,
   with_arg<set_rulesetdir>},
  {"rename", ALLOW_CTRL,
   nullptr,
   "This command is not currently implemented.",
   nullptr,
   [](struct connection *caller, const struct command_call &) {
     // The name is written out a second time because the handler has no access to its own row;
     // change both together. The row also holds the place of CMD_RENAME (15). Removing it alone
     // would leave 39 rows against a CMD_NUM of 40 and stop the build at the assertion, so row and
     // enum entry have to go together.
     generic_not_implemented(caller, "rename");
   }},
  {"metainfo", ALLOW_CTRL,
   "metainfo <meta-line>",
   "Set metaserver info line.",
   nullptr,
   with_arg<metainfo_command>},
  {"metaconnection", ALLOW_HACK,
   "metaconnection u|up\nmetaconnection d|down\nmetaconnection ?",
   "Control metaserver connection.",
   "'metaconnection ?' tells whether the server reports to the "
   "metaserver; 'u' or 'up' starts the reports and 'd' or 'down' stops "
   "them.",
   with_arg<metaconnection_command>},
  {"metaserver", ALLOW_HACK,
   "metaserver <address>",
   "Set address for metaserver to report to.",
   nullptr,
   with_arg<metaserver_command>},
  {"aitoggle", ALLOW_CTRL,
   "aitoggle <player-name>",
   "Toggle AI status of player.",
   nullptr,
   with_arg<toggle_ai_player>},
  {"take", ALLOW_INFO,
   "take [connection-name] <player-name>",
   "Take over a player's place in the game.",
   "Makes your connection (or, at the 'hack' level and on the console, "
   "the named connection) the controller of the player. Whether a player "
   "may be taken, and whether a connection already controlling it is "
   "pushed aside, depends on the option 'allowtake'. The server console "
   "must name both the connection and the player.",
   with_arg<take_command>},
  {"observe", ALLOW_INFO,
   "observe [connection-name] <player-name>",
   "Observe a player.",
   "Attaches your connection (or, at the 'hack' level and on the "
   "console, the named connection) to the player as an observer: it sees "
   "what the player sees but cannot give orders. Whether a player may be "
   "observed depends on the option 'allowtake'. The server console must "
   "name both the connection and the player.",
   with_arg<observe_command>},
  {"detach", ALLOW_INFO,
   "detach <connection-name>",
   "detach from a player.",
   "Releases your connection (or, at the 'hack' level and on the "
   "console, the named connection) from the player it controls or "
   "observes. Before the game starts, a player that was not created with "
   "'create' disappears once nobody controls it.",
   with_arg<detach_command>},
  {"create", ALLOW_CTRL,
   "create <player-name>",
   "Create an AI player with a given name.",
   "Adds a computer player with this name before the game starts. It "
   "gets the default skill level and keeps its name; it can later be "
   "taken over by a user.",
   with_arg<create_ai_player>},
  {"away", ALLOW_INFO,
   "away\naway",
   "Set yourself in away mode. The AI will watch your back.",
   "Hands your player to the computer, which plays it with great "
   "caution until you return; 'away' once more gives it back to you.",
   with_arg<set_away>},
  {"novice", ALLOW_CTRL,
   "novice\nnovice <player-name>",
   "Set one or all AI players to 'novice'.",
   "With a name, the computer player gets the skill level 'novice'; "
   "without one every computer player gets it, and it becomes the level "
   "of computer players added later. Novice players are handicapped "
   "much like easy ones, and their research costs more.",
   skill_level<AI_LEVEL_NOVICE>},
  {"easy", ALLOW_CTRL,
   "easy\neasy <player-name>",
   "Set one or all AI players to 'easy'.",
   "With a name, the computer player gets the skill level 'easy'; "
   "without one every computer player gets it, and it becomes the level "
   "of computer players added later. Easy players are slow to expand, "
   "build no aircraft and play defensively.",
   skill_level<AI_LEVEL_EASY>},
  {"normal", ALLOW_CTRL,
   "normal\nnormal <player-name>",
   "Set one or all AI players to 'normal'.",
   "With a name, the computer player gets the skill level 'normal'; "
   "without one every computer player gets it, and it becomes the level "
   "of computer players added later.",
   skill_level<AI_LEVEL_NORMAL>},
  {"hard", ALLOW_CTRL,
   "hard\nhard <player-name>",
   "Set one or all AI players to 'hard'.",
   "With a name, the computer player gets the skill level 'hard', at "
   "which it plays without handicaps; without one every computer player "
   "gets it, and it becomes the level of computer players added later.",
   skill_level<AI_LEVEL_HARD>},
  {"experimental", ALLOW_CTRL,
   "experimental\nexperimental <player-name>",
   "Set one or all AI players to 'experimental'.",
   "With a name, the computer player gets the skill level "
   "'experimental', which tries out new behaviour and may play worse; "
   "without one every computer player gets it, and it becomes the level "
   "of computer players added later.",
   skill_level<AI_LEVEL_EXPERIMENTAL>},
  {"cmdlevel", ALLOW_HACK,
   "cmdlevel\ncmdlevel <level>\ncmdlevel <level> new\n"
   "cmdlevel <level> first\ncmdlevel <level> <connection-name>",
   "Query or set command access level access.",
   "Without an argument the access level of every connection is shown. "
   "With a level alone, every connection and all later ones get it. "
   "'new' sets only the level of connections that arrive later, 'first' "
   "the level that the first connection gets and that 'firstlevel' "
   "grants; a connection name sets the level of that connection. Nobody "
   "can grant more than they have. The levels are:\n"
   "none    - no commands\n"
   "info    - informational commands only\n"
   "ctrl    - commands that affect the game and users\n"
   "hack    - *all* commands - dangerous!",
   with_arg<cmdlevel_command>},
  {"firstlevel", ALLOW_INFO,
   "firstlevel",
   "Grab the 'first come' command access level.",
   "Gives your connection the 'first come' access level, provided no "
   "other connection holds it already.",
   with_caller<firstlevel_command>},
  {"timeoutincrease", ALLOW_CTRL,
   "timeoutincrease <turn> <turninc> <value> <valuemult>",
   "See \"help timeoutincrease\".",
   "Makes the turn timeout grow as the game goes on: when the turn "
   "number reaches <turn> the timeout grows by <value>; then <turn> "
   "grows by <turninc> and <value> is multiplied by <valuemult>, ready "
   "for the next step. Only applies while a timeout is set.",
   [](struct connection *caller, const struct command_call &call) {
     // This is the one row that hands on allargs, the text with its trailing blanks, in place of
     // arg. It has to carry all four values of the synopsis. As the help describes them, "10 5 30
     // 2" with a timeout of 60 gives 90 at turn 10; the next step is then due at turn 15 and adds
     // 60, which makes 150.
     timeout_command(caller, call.allargs);
   }},
  {"endgame", ALLOW_HACK,
   "endgame",
   "End the game.",
   "Ends the running game at once. The server returns to pre-game once "
   "every client has disconnected.",
   with_caller<endgame_command>},
  {"remove", ALLOW_CTRL,
   "remove <player-name>",
   "Fully remove player from game.",
   "Takes the player out of the game together with everything it owns. "
   "Only possible before the game starts.",
   with_arg<remove_player>},
  {"save", ALLOW_HACK,
   "save\nsave <file-name>",
   "Save game to file.",
   "Saves the whole game. Without a file name the name is made from the "
   "option 'savename' and the year. With 'compress' above 0 the file is "
   "compressed and gets the ending \".gz\". A client may only name a "
   "plain file in the server's directory.",
   with_arg<save_command>},
  {"load", ALLOW_HACK,
   "load\nload <file-name>",
   "Load game from file.",
   "Replaces the current game, which must not have started yet, with "
   "the saved one; every connection is then attached to the player with "
   "its user name. Use 'start' to resume play. A client may only name a "
   "plain file in the server's directory.",
   [](struct connection *caller, const struct command_call &call) {
     // The values passed are the same as in with_arg, but a direct call does not demand that
     // load_command has exactly the type which that template expects. If it returns a result, the
     // result is dropped here, because a handler returns void and has no way to report success or
     // failure to whoever invoked it.
     load_command(caller, call.arg);
   }},
  {"read", ALLOW_HACK,
   "read <file-name>",
   "Process server commands from file.",
   nullptr,
   with_arg<read_command>},
  {"write", ALLOW_HACK,
   "write <file-name>",
   "Write current settings as server commands to file.",
   nullptr,
   with_arg<write_command>},
  {"rfcstyle", ALLOW_HACK,
   "rfcstyle",
   "Switch server output between 'RFC-style' and normal style.",
   nullptr,
   [](struct connection *, const struct command_call &) {
     // The new style is the opposite of the current one, so giving the command twice restores the
     // first state. Both parameters are unnamed: an argument cannot pick a style, and "rfcstyle"
     // with any text after it still switches. The setting is not tied to the caller, so a change
     // made by one connection holds for the server's output as a whole.
     con_set_style(!con_get_style());
   }},
};
/* clang-format on */

static_assert(std::size(commands) == CMD_NUM,
              "one row per command_id, in its order");
