/*
 * settings: who may see and change which setting and when, the commands
 * set, show, explain, help <option>, fix and unfix, the validators, and
 * the settings page for clients.  The rows themselves are in
 * settings_table.cpp.
 */
#include "settings.h"

#include <cstring>
#include <string>
#include <vector>

#include "game.h"
#include "gamehand.h"
#include "log.h"
#include "map.h"
#include "notify.h"
#include "player.h"
#include "report.h"
#include "shared.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "stdinhand_internal.h"
#include "support.h"

/* Width of the name column in "show". */
#define OPTION_NAME_SPACE 13

/* ---- look-up ------------------------------------------------------------ */

const char *optname_accessor(int i)
{
  // Gives match_prefix the name for a row number, so the index it reports can be used directly on
  // settings and sset_is_fixed.
  return settings[i].name;
}

// Returns a row number when match_prefix settles on one setting, -2 when the name fits several and
// -1 otherwise. Both failures are negative, so a caller has to rule them out before using the
// result as an index.
int lookup_option(const char *name)
{
  int ind;
  enum m_pre_result result = match_prefix(optname_accessor, SETTINGS_NUM, 0,
                                          mystrncasecmp, name, &ind);

  if (result < M_PRE_AMBIGUOUS) {
    return ind;
  }
  if (result == M_PRE_AMBIGUOUS) {
    return -2;
  }
  return -1;
}

/* ---- when and by whom --------------------------------------------------- */

bool sset_is_changeable(int idx)
{
  // Looks only at the class of the setting and the phase of the game. Rights of the caller and
  // marks left by fix_command are separate tests, made by may_set_option and through
  // sset_is_fixed.
  const struct settings_s *op = &settings[idx];

  switch (op->sclass) {
  case SSET_MAP_SIZE:
  case SSET_MAP_GEN:
    /* Only before a map was generated or loaded. */
    return map_is_empty();
  case SSET_MAP_ADD:
  case SSET_PLAYERS:
  case SSET_GAME_INIT:
  case SSET_RULES:
    /* Before the game begins to run. */
    return map_is_empty() || game.is_new_game;
  // These two classes stay open while a game runs, which is why they are the ones fix_command is
  // willing to mark.
  case SSET_RULES_FLEXIBLE:
  case SSET_META:
    return true;
  case SSET_LAST:
  default:
    // A row with an unknown class is logged and counts as closed, so a bad table entry cannot be
    // changed through set.
    freelog(LOG_ERROR, "Unexpected case %d in %s line %d",
            static_cast<int>(op->sclass), __FILE__, __LINE__);
    return false;
  }
}

// Names the same two classes for which sset_is_changeable returns true in every phase, so the two
// lists have to be kept in step. Neither the caller nor its access level is looked at.
bool sset_is_runtime_changeable_by_client(int idx)
{
  const struct settings_s *op = &settings[idx];

  return op->sclass == SSET_RULES_FLEXIBLE || op->sclass == SSET_META;
}

// This flag does more than control display: it lets ALLOW_CTRL callers set the row, makes
// set_command announce a change, and puts the row on the page of report_server_options.
bool sset_is_to_client(int idx)
{
  return settings[idx].to_client == SSET_TO_CLIENT;
}

// Tests rights alone, not the moment. A null caller may set everything, as may ALLOW_HACK and
// above; ALLOW_CTRL reaches only the settings shown to clients, and the remaining levels may set
// nothing.
bool may_set_option(const struct connection *caller, int idx)
{
  if (!caller) {
    return true;
  }
  if (caller->access_level >= ALLOW_HACK) {
    return true;
  }
  // Tested for equality, so a level added between ALLOW_CTRL and ALLOW_HACK would get no rights
  // until it is handled here.
  if (caller->access_level == ALLOW_CTRL) {
    return sset_is_to_client(idx);
  }
  return false;
}

// Rights, the absence of a fix mark and the game phase must all agree. The result decides the '+'
// in the lines of show_one.
bool may_set_option_now(const struct connection *caller, int idx)
{
  return may_set_option(caller, idx) && !sset_is_fixed[idx]
         && sset_is_changeable(idx);
}

// A setting for clients is visible to everyone. A server-only one is visible just to those who may
// set it, which leaves the null caller and ALLOW_HACK or above.
bool may_view_option(const struct connection *caller, int idx)
{
  return sset_is_to_client(idx) || may_set_option(caller, idx);
}

/* ---- validators --------------------------------------------------------- */

bool valid_max_players(int value, const char **reject_message)
{
  // Equality is accepted: with 5 players in the game, 5 passes and 4 is refused, so the limit
  // cannot drop below the players already there.
  if (value < game.nplayers) {
    *reject_message = "Number of players is higher than requested value, "
                      "keeping old value";
    return false;
  }
  return true;
}

// Compares with the current value of the other setting, so the order matters when both are raised.
// Going from 0 and 1 to 5 and 10, notradesize 5 is refused while fulltradesize is still 1; set
// fulltradesize to 10 first, and 5 then passes.
bool valid_notradesize(int value, const char **reject_message)
{
  if (value < game.fulltradesize) {
    return true;
  }
  *reject_message = "notradesize must be always smaller than fulltradesize, "
                    "keeping old value.";
  return false;
}

// The mirror of valid_notradesize, with equality refused as well. When both are lowered,
// notradesize has to go first: from 5 and 10 to 1 and 3, a fulltradesize of 3 is refused until
// notradesize is 1.
bool valid_fulltradesize(int value, const char **reject_message)
{
  if (value > game.notradesize) {
    return true;
  }
  *reject_message = "fulltradesize must be always bigger than notradesize, "
                    "keeping old value.";
  return false;
}

// A validator used for its side effect: it accepts both values and so leaves reject_message unset.
// set_command stores the new value only after this returns, so the toggling runs while the setting
// still holds its old value. Switching the option off does not hand any player back.
bool autotoggle(bool value, const char **reject_message)
{
  (void)reject_message;
  if (!value) {
    return true;
  }

  /* Players nobody controls go to the computer at once.  Toggling does not
   * change the player table, so the slots stay where they are. */
  players_iterate(pplayer) {
    if (!pplayer->ai.control && !pplayer->is_connected) {
      toggle_ai_player_direct(nullptr, pplayer);
    }
  } players_iterate_end;
  return true;
}

bool is_valid_allowtake(const char *allow_take, const char **error_string)
{
  // True only directly after a letter, which is the one place a digit may stand. "H4a" passes,
  // because the 4 follows H and uses up the flag; "4H" and "H44" are refused. An empty string
  // passes, since the loop does not run.
  bool after_letter = false;

  for (const char *c = allow_take; *c != '\0'; c++) {
    if (strchr("HhAadb", *c)) {
      after_letter = true;
      continue;
    }
    if (after_letter && strchr("1234", *c)) {
      after_letter = false;
      continue;
    }
    *error_string = "Allowed take string contains invalid\n"
                    "characters.  Try \"help allowtake\".";
    return false;
  }
  return true;
}

/* Automatic saves are named from the prefix and the year: without a
 * prefix the name would begin with the year's sign. */
bool is_valid_save_name(const char *value, const char **reject_message)
{
  // set_command passes on an empty value when only the option name was typed, so this test also
  // catches a forgotten value.
  if (value[0] == '\0') {
    *reject_message = "The save name prefix may not be empty.";
    return false;
  }
  return true;
}

/* ---- set ---------------------------------------------------------------- */

namespace {

/* Copies the run of characters accepted by ok from *src into dest (at
 * most size - 1) and advances *src past the whole run. */
template <typename Pred>
void copy_run(char *dest, size_t size, const char **src, Pred ok)
{
  // The size must be at least 1, because the end mark is written in every case and size - 1 is
  // unsigned. Characters that do not fit are dropped but still consumed: with size 4, "abcdef=1"
  // gives "abc" and leaves *src at the '='.
  size_t n = 0;

  while (**src != '\0' && ok(**src)) {
    if (n < size - 1) {
      dest[n++] = **src;
    }
    (*src)++;
  }
  dest[n] = '\0';
}

// The '-' admits negative numbers. A value cannot begin with '=', because set_command skips that
// character as a separator before it copies the value.
bool is_set_value_char(char c)
{
  return my_isalnum(c) || c == '*' || c == '+' || c == '-' || c == '=';
}

/* The first run of letters and digits of str. */
void first_word(char *dest, size_t size, const char *str)
{
  // Leading characters other than letters and digits are skipped, and dest ends up empty if
  // nothing else is there; callers take that as "no name given". Only the local pointer moves, so
  // the caller's string stays where it was.
  while (*str != '\0' && !my_isalnum(*str)) {
    str++;
  }
  copy_run(dest, size, &str, my_isalnum);
}

} // namespace

// Works through refusals in order: name, rights, game phase, fix mark, stray text, then type,
// range and validator. The setting is written only after all of them have passed, so a refused
// command leaves its old value in place.
void set_command(struct connection *caller, const char *str)
{
  char command[512];
  char arg[512];
  const char *cptr_s = str;

  while (*cptr_s != '\0' && !my_isalnum(*cptr_s)) {
    cptr_s++;
  }
  copy_run(command, sizeof(command), &cptr_s, my_isalnum);
  // Blanks and '=' separate equally well, in any number, so "name 5", "name=5" and "name = 5" give
  // the same value.
  while (*cptr_s == '=' || my_isspace(*cptr_s)) {
    cptr_s++;
  }
  copy_run(arg, sizeof(arg), &cptr_s, is_set_value_char);

  int cmd = lookup_option(command);

  if (cmd == -1) {
    cmd_reply(CMD_SET, caller, C_SYNTAX,
              "Undefined argument.  Usage: set <option> <value>.");
    return;
  }
  if (cmd == -2) {
    cmd_reply(CMD_SET, caller, C_SYNTAX, "Ambiguous option name.");
    return;
  }
  if (!may_set_option(caller, cmd)) {
    cmd_reply(CMD_SET, caller, C_FAIL,
              "You are not allowed to set this option.");
    return;
  }
  if (!sset_is_changeable(cmd)) {
    cmd_reply(CMD_SET, caller, C_BOUNCE,
              "This setting can't be modified after the game has started.");
    return;
  }
  // The mark counts only once the game has started. At that point the test above has let through
  // just SSET_RULES_FLEXIBLE and SSET_META, so these are the classes it can hold back.
  if (sset_is_fixed[cmd] && !map_is_empty() && !game.is_new_game) {
    cmd_reply(CMD_SET, caller, C_BOUNCE,
              "This setting is protected from being modified after the "
              "game has started.");
    return;
  }

  /* A value is one run of value characters: a character that would end
   * it early (a dot, a slash, a blank inside it) would make a different
   * value from the one that was asked for. */
  if (*skip_leading_spaces(cptr_s) != '\0') {
    // With "a.b" the copy stops at the dot, arg holds "a" and ".b" is left over, which leads here.
    // Blanks after the value are skipped and do no harm.
    cmd_reply(CMD_SET, caller, C_SYNTAX,
              "A value may hold only letters, digits and the characters "
              "'*', '+', '-' and '='.  Usage: set <option> <value>.");
    return;
  }

  const struct settings_s *op = &settings[cmd];
  const char *reject_message = nullptr;
  char buffer[512];
  long long val;

  // Stays empty unless one of the cases below completes, and an empty buffer means there is
  // nothing to announce.
  buffer[0] = '\0';

  switch (op->type) {
  case SSET_BOOL:
    if (!parse_decimal(arg, &val)) {
      cmd_reply(CMD_SET, caller, C_SYNTAX, "Value must be an integer.");
      return;
    }
    if (val != 0 && val != 1) {
      cmd_reply(CMD_SET, caller, C_SYNTAX,
                "Value out of range (minimum: 0, maximum: 1).");
      return;
    }
    // The validator is optional and runs last, on a value already known to be in range. One that
    // returns false must set reject_message, because the text is printed as it stands.
    if (op->bool_validate && !op->bool_validate(val != 0, &reject_message)) {
      cmd_reply(CMD_SET, caller, C_SYNTAX, "%s", reject_message);
      return;
    }
    *op->bool_value = (val != 0);
    my_snprintf(buffer, sizeof(buffer), "Option: %s has been set to %d.",
                op->name, *op->bool_value ? 1 : 0);
    break;

  case SSET_INT:
    if (!parse_decimal(arg, &val)) {
      cmd_reply(CMD_SET, caller, C_SYNTAX, "Value must be an integer.");
      return;
    }
    // Compared as long long, before the cast to int. 4294967301 would shrink to 5 on a 32-bit int
    // and might slip through; here it is above any int_max_value and is refused.
    if (val < op->int_min_value || val > op->int_max_value) {
      cmd_reply(CMD_SET, caller, C_SYNTAX,
                "Value out of range (minimum: %d, maximum: %d).",
                op->int_min_value, op->int_max_value);
      return;
    }
    if (op->int_validate
        && !op->int_validate(static_cast<int>(val), &reject_message)) {
      cmd_reply(CMD_SET, caller, C_SYNTAX, "%s", reject_message);
      return;
    }
    *op->int_value = static_cast<int>(val);
    my_snprintf(buffer, sizeof(buffer), "Option: %s has been set to %d.",
                op->name, *op->int_value);
    break;

  case SSET_STRING:
    // The size includes the end mark, so a field of 32 takes at most 31 characters. Refusing
    // longer ones here means the copy below does not shorten what was asked for.
    if (strlen(arg) >= op->string_value_size) {
      cmd_reply(CMD_SET, caller, C_SYNTAX,
                "String value too long.  Usage: set <option> <value>.");
      return;
    }
    if (op->string_validate && !op->string_validate(arg, &reject_message)) {
      cmd_reply(CMD_SET, caller, C_SYNTAX, "%s", reject_message);
      return;
    }
    mystrlcpy(op->string_value, arg, op->string_value_size);
    my_snprintf(buffer, sizeof(buffer), "Option: %s has been set to \"%s\".",
                op->name, op->string_value);
    break;
  }

  /* Server-only settings change silently. */
  if (buffer[0] != '\0' && sset_is_to_client(cmd)) {
    notify_player(nullptr, "%s", buffer);
  }
  // Depends on the type and the server state alone, so a server-only integer also causes the game
  // information to be sent during a running game.
  if (op->type == SSET_INT && server_state == RUN_GAME_STATE) {
    send_game_info(nullptr);
  }
}

/* ---- show --------------------------------------------------------------- */

namespace {

/* One "show" line of a setting. */
void show_one(struct connection *caller, int i, size_t titlelen)
{
  // Builds the line in two steps, first the name, marks, value and range, then the description
  // after padding. The caller has already checked that this setting may be viewed.
  const struct settings_s *op = &settings[i];
  char buf[512];
  int len = 0;
  const char may = may_set_option_now(caller, i) ? '+' : ' ';

  switch (op->type) {
  case SSET_BOOL:
    len = my_snprintf(buf, sizeof(buf), "%-*s %c%c%-5d (0,1)",
                      OPTION_NAME_SPACE, op->name, may,
                      *op->bool_value == op->bool_default_value ? '=' : ' ',
                      *op->bool_value ? 1 : 0);
    break;
  case SSET_INT:
    len = my_snprintf(buf, sizeof(buf), "%-*s %c%c%-5d (%d,%d)",
                      OPTION_NAME_SPACE, op->name, may,
                      *op->int_value == op->int_default_value ? '=' : ' ',
                      *op->int_value, op->int_min_value, op->int_max_value);
    break;
  case SSET_STRING:
    len = my_snprintf(
        buf, sizeof(buf), "%-*s %c%c\"%s\"", OPTION_NAME_SPACE, op->name, may,
        strcmp(op->string_value, op->string_default_value) == 0 ? '=' : ' ',
        op->string_value);
    break;
  }
  // A negative length is counted as a full buffer, so no padding is attempted on such a line.
  if (len < 0) {
    len = static_cast<int>(sizeof(buf)) - 1;
  }
  /* Line the descriptions up under their title. */
  if (static_cast<size_t>(len) < titlelen) {
    // The width is at least 1 here, and the single blank is padded to fill the gap. The title is
    // 37 wide; a boolean with a short name takes 13 + 1 + 2 + 5 + 1 + 5 = 27, so 10 blanks follow.
    // A line already that wide gets its description without any gap.
    cat_snprintf(buf, sizeof(buf), "%*s", static_cast<int>(titlelen) - len,
                 " ");
  }
  cat_snprintf(buf, sizeof(buf), "%s", op->short_help);
  cmd_reply(CMD_SHOW, caller, C_COMMENT, "%s", buf);
}

} // namespace

// One name shows one setting, an ambiguous prefix shows the settings it could mean, and no name
// shows them all.
void show_command(struct connection *caller, const char *str)
{
  char command[512];
  int cmd;
  bool prefix_listing = false;

  first_word(command, sizeof(command), str);

  if (command[0] != '\0') {
    cmd = lookup_option(command);
    // Asking for a hidden setting by its name is refused openly, while the listing loop below
    // leaves hidden ones out without a word.
    if (cmd >= 0 && !may_view_option(caller, cmd)) {
      cmd_reply(CMD_SHOW, caller, C_FAIL,
                "Sorry, you do not have access to view option '%s'.", command);
      return;
    }
    if (cmd == -1) {
      cmd_reply(CMD_SHOW, caller, C_FAIL, "Unknown option '%s'.", command);
      return;
    }
    if (cmd == -2) {
      // An ambiguous name is not an error here, unlike in set_command; cmd stays -2 and the loop
      // selects by prefix.
      prefix_listing = true;
    }
  } else {
    // Cannot be confused with an unknown name, since that case has already returned above.
    cmd = -1; /* every setting */
  }

  char title[128];

  cmd_reply(CMD_SHOW, caller, C_COMMENT, "%s", horiz_line);
  cmd_reply(CMD_SHOW, caller, C_COMMENT, "+ means you may change the option");
  cmd_reply(CMD_SHOW, caller, C_COMMENT,
            "= means the option is on its default value");
  cmd_reply(CMD_SHOW, caller, C_COMMENT, "%s", horiz_line);
  my_snprintf(title, sizeof(title), "%-*s value   (min,max)      ",
              OPTION_NAME_SPACE, "Option");
  // Measured before "description" is added, so it is the column where that word starts and where
  // show_one places the help texts.
  const size_t titlelen = strlen(title);
  cmd_reply(CMD_SHOW, caller, C_COMMENT, "%sdescription", title);
  cmd_reply(CMD_SHOW, caller, C_COMMENT, "%s", horiz_line);

  const size_t clen = strlen(command);

  for (int i = 0; i < SETTINGS_NUM; i++) {
    bool wanted;

    if (cmd >= 0) {
      wanted = (i == cmd);
    } else if (prefix_listing) {
      // Uses the same comparison function as lookup_option and only the length typed, so the list
      // holds the names that made the prefix ambiguous.
      wanted = mystrncasecmp(settings[i].name, command, clen) == 0;
    } else {
      wanted = true;
    }
    if (wanted && may_view_option(caller, i)) {
      show_one(caller, i, titlelen);
    }
  }
  cmd_reply(CMD_SHOW, caller, C_COMMENT, "%s", horiz_line);
}

/* ---- explain and help <option> ------------------------------------------ */

void show_help_option(struct connection *caller, enum command_id help_cmd,
                      int id)
{
  // The id must be a valid row, as it is used without a check. Help text and status go to any
  // caller; only the current and default values depend on may_view_option.
  const struct settings_s *op = &settings[id];

  if (op->short_help) {
    cmd_reply(help_cmd, caller, C_COMMENT, "%s %s  -  %s", "Option:", op->name,
              op->short_help);
  } else {
    cmd_reply(help_cmd, caller, C_COMMENT, "%s %s", "Option:", op->name);
  }

  if (op->extra_help && op->extra_help[0] != '\0') {
    cmd_reply_description(help_cmd, caller, op->extra_help);
  }
  // "fixed" here means closed by the game phase. A mark set by fix_command does not change this
  // line.
  cmd_reply(help_cmd, caller, C_COMMENT, "Status: %s",
            sset_is_changeable(id) ? "changeable" : "fixed");

  if (may_view_option(caller, id)) {
    switch (op->type) {
    case SSET_BOOL:
      cmd_reply(help_cmd, caller, C_COMMENT,
                "Value: %d, Minimum: 0, Default: %d, Maximum: 1",
                *op->bool_value ? 1 : 0, op->bool_default_value ? 1 : 0);
      break;
    case SSET_INT:
      cmd_reply(help_cmd, caller, C_COMMENT,
                "Value: %d, Minimum: %d, Default: %d, Maximum: %d",
                *op->int_value, op->int_min_value, op->int_default_value,
                op->int_max_value);
      break;
    case SSET_STRING:
      cmd_reply(help_cmd, caller, C_COMMENT, "Value: \"%s\", Default: \"%s\"",
                op->string_value, op->string_default_value);
      break;
    }
  }
}

void show_help_option_list(struct connection *caller, enum command_id help_cmd)
{
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", horiz_line);
  cmd_reply(help_cmd, caller, C_COMMENT,
            "Explanations are available for the following server options:");
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", horiz_line);

  // Holds the table's own name pointers, so there is nothing to free, and the names are collected
  // first because the column printer takes them as one array with a count.
  std::vector<const char *> names;

  for (int i = 0; i < SETTINGS_NUM; i++) {
    if (may_view_option(caller, i)) {
      names.push_back(settings[i].name);
    }
  }
  cmd_reply_name_columns(help_cmd, caller, names.data(),
                         static_cast<int>(names.size()));
  cmd_reply(help_cmd, caller, C_COMMENT, "%s", horiz_line);
}

// Makes no test of viewing rights itself: show_help_option withholds the values, and
// show_help_option_list leaves hidden names out.
void explain_option(struct connection *caller, const char *str)
{
  char command[512];

  first_word(command, sizeof(command), str);

  if (command[0] == '\0') {
    show_help_option_list(caller, CMD_EXPLAIN);
    return;
  }

  int cmd = lookup_option(command);

  if (cmd == -1) {
    cmd_reply(CMD_EXPLAIN, caller, C_FAIL, "No explanation for that yet.");
  } else if (cmd == -2) {
    cmd_reply(CMD_EXPLAIN, caller, C_FAIL, "Ambiguous option name.");
  } else {
    show_help_option(caller, CMD_EXPLAIN, cmd);
  }
}

/* ---- fix / unfix -------------------------------------------------------- */

void fix_command(struct connection *caller, const char *str,
                 enum command_id cmd_enum)
{
  // One function serves both commands; anything other than CMD_FIX removes the mark.
  const bool fix = (cmd_enum == CMD_FIX);

  // The same condition under which set_command starts to obey the marks, so they can be changed
  // only while they have no effect on it yet.
  if (!map_is_empty() && !game.is_new_game) {
    cmd_reply(cmd_enum, caller, C_FAIL,
              "This command may only be used before the game has started.");
    return;
  }

  char *tokens[1];
  int ntokens = get_tokens(str, tokens, 1, TOKEN_DELIMITERS);

  if (ntokens == 0) {
    cmd_reply(cmd_enum, caller, C_SYNTAX,
              "Need an argument.  Usage: %s <option-name>.",
              commands[cmd_enum].name);
    return;
  }

  int cmd = lookup_option(tokens[0]);

  // Freed as soon as the look-up is done, so the returns below need no clean-up. The later
  // messages must therefore take the name from op, not from the token.
  free_tokens(tokens, ntokens);

  if (cmd == -1) {
    cmd_reply(cmd_enum, caller, C_SYNTAX, "Unknown option name.");
    return;
  }
  if (cmd == -2) {
    cmd_reply(cmd_enum, caller, C_SYNTAX, "Ambiguous option name.");
    return;
  }

  const struct settings_s *op = &settings[cmd];

  // Other classes close by themselves when the game starts, so a mark would add nothing. A
  // SSET_RULES setting, for example, is turned away here for both fix and unfix.
  if (!sset_is_runtime_changeable_by_client(cmd)) {
    cmd_reply(cmd_enum, caller, C_BOUNCE,
              "Option '%s' can never be modified after the game has "
              "started.",
              op->name);
    return;
  }
  // Whoever may not set an option may not lock or unlock it either; an ALLOW_CTRL caller can
  // therefore mark only settings shown to clients.
  if (!may_set_option(caller, cmd)) {
    if (fix) {
      cmd_reply(cmd_enum, caller, C_FAIL,
                "You are not allowed to set option '%s', so you may not "
                "prevent it from being set, either.",
                op->name);
    } else {
      cmd_reply(cmd_enum, caller, C_FAIL,
                "You are not allowed to set option '%s', so you may not "
                "allow it to be set, either.",
                op->name);
    }
    return;
  }

  // Stores the wanted state without looking at the old one, so repeating a command changes nothing
  // and is answered like the first time.
  sset_is_fixed[cmd] = fix;
  if (fix) {
    cmd_reply(cmd_enum, caller, C_OK,
              "Option: '%s' now cannot be modified after the game has "
              "started.",
              op->name);
  } else {
    cmd_reply(cmd_enum, caller, C_OK,
              "Option: '%s' may now be modified after the game has started.",
              op->name);
  }
}

/* ---- the page for clients ----------------------------------------------- */

void report_server_options(struct conn_list *dest, int which)
{
  char buffer[4096];
  char title[128];
  char caption[128];

  buffer[0] = '\0';
  // The 20 columns match the name width of the rows below; there the default mark takes the next
  // column, ahead of the value.
  my_snprintf(title, sizeof(title), "%-20svalue  (min , max)", "Option");
  sz_strlcpy(caption, which == 1 ? "Server Options (initial)"
                                 : "Server Options (ongoing)");

  for (int i = 0; i < SETTINGS_NUM; i++) {
    const struct settings_s *op = &settings[i];

    // The page goes to a whole list of connections, so no single access level can be asked; the
    // flag of the setting alone decides.
    if (!sset_is_to_client(i)) {
      continue;
    }
    // Relies on the order of the class enum: classes up to SSET_GAME_INIT belong to page 1, later
    // ones to the other page. This test and the next are exact opposites, so a setting for clients
    // lands on one page and not on both. A new class has to be placed in the enum with this in
    // mind.
    if (which == 1 && op->sclass > SSET_GAME_INIT) {
      continue;
    }
    if (which != 1 && op->sclass <= SSET_GAME_INIT) {
      continue;
    }

    switch (op->type) {
    case SSET_BOOL:
      // Each row is appended to what buffer already holds, which is why it starts as an empty
      // string. The default is marked with '*' here, while show_one uses '='.
      cat_snprintf(buffer, sizeof(buffer), "%-20s%c%-6d (0,1)\n", op->name,
                   *op->bool_value == op->bool_default_value ? '*' : ' ',
                   *op->bool_value ? 1 : 0);
      break;
    case SSET_INT:
      cat_snprintf(buffer, sizeof(buffer), "%-20s%c%-6d (%d,%d)\n", op->name,
                   *op->int_value == op->int_default_value ? '*' : ' ',
                   *op->int_value, op->int_min_value, op->int_max_value);
      break;
    case SSET_STRING:
      cat_snprintf(
          buffer, sizeof(buffer), "%-20s%c\"%s\"\n", op->name,
          strcmp(op->string_value, op->string_default_value) == 0 ? '*' : ' ',
          op->string_value);
      break;
    }
  }
  page_conn(dest, caption, title, buffer);
}
