/*
 * stdinhand_players: the commands about players and connections: computer
 * players and their skill levels, teams, taking over, observing and
 * leaving players, command access levels and cutting connections.
 *
 * Commands that detach, remove or close may make a player or connection
 * disappear (a player nobody controls before the game starts is removed,
 * and the players behind it move down one slot), so they keep names and
 * connection ids across such calls and look the objects up again.
 */
#include <cstring>
#include <string>
#include <vector>

#include "connecthand.h"
#include "diplhand.h"
#include "game.h"
#include "gamehand.h"
#include "gamesetup.h"
#include "log.h"
#include "meta.h"
#include "notify.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "ruleset.h"
#include "sernet.h"
#include "shared.h"
#include "srv_ai.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "stdinhand_internal.h"
#include "support.h"
#include "team.h"

/* The user name of a player that no user owns. */
#define ANON_USER_NAME "Unassigned"

/* ---- skill levels ------------------------------------------------------- */

namespace {

// One row of the skill table below. The name appears in replies, and the four numbers are copied
// into a player's ai fields by set_ai_level_directer, so a new column needs an accessor and a line
// there as well.
struct skill_level_row {
  const char *name;
  int handicap;
  int fuzzy;
  int science_cost;
  int expand;
};

// Shared by the novice and easy rows, so these two levels differ only in name, fuzziness and
// science cost.
constexpr int H_NOVICE_EASY = H_DIPLOMAT | H_LIMITEDHUTS | H_DEFENSIVE
                              | H_RATES | H_TARGETS | H_HUTS | H_NOPLANES;
// A subset of the novice and easy set: the four flags here also appear there, so moving up to
// normal only lifts handicaps and adds none.
constexpr int H_NORMAL = H_DIPLOMAT | H_RATES | H_TARGETS | H_HUTS;
// Stops the build when a flag value changes. The sums are 749 = 512+128+64+32+8+4+1 for the seven
// flags above and 225 = 128+64+32+1 for the four, so two flags sharing a bit would be noticed as
// well.
static_assert(H_NOVICE_EASY == 749 && H_NORMAL == 225, "handicap sets");

/* A player leaving computer control keeps no AI roles on its units:
 * escorts, ferry wishes and reserved sites are released. */
void release_ai_roles(struct player *pplayer)
{
  // The ids are collected first and the roles changed in a second loop, so that the unit list is
  // not being walked while role changes are at work.
  std::vector<int> ids;

  unit_list_iterate(pplayer->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  for (int id : ids) {
    // Looks the unit up again by id, because clearing the role of one unit could affect others. An
    // id that no longer belongs to the player is skipped.
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (punit) {
      srv_ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
    }
  }
}

/* Indexed by skill level; entry 0 is no level and never read. */
constexpr struct skill_level_row skill_levels[AI_LEVEL_LAST] = {
    {"UNKNOWN", H_NONE, 0, 100, 100},
    {"away", H_AWAY, 0, 100, 100},
    {"novice", H_NOVICE_EASY, 400, 250, 10},
    {"easy", H_NOVICE_EASY, 300, 100, 10},
    {"UNKNOWN", H_NONE, 0, 100, 100},
    {"normal", H_NORMAL, 0, 100, 100},
    {"UNKNOWN", H_NONE, 0, 100, 100},
    {"hard", H_NONE, 0, 100, 100},
    {"UNKNOWN", H_NONE, 0, 100, 100},
    {"UNKNOWN", H_NONE, 0, 100, 100},
    {"experimental", H_EXPERIMENTAL, 0, 100, 100},
};

// The one place where the table is indexed. The assertion checks only the range 1 to 10, so a gap
// number such as 4 passes and gets its filler row: name "UNKNOWN", no handicap, fuzziness 0 and
// both costs 100. Level 0 and level 11 are outside the range.
const struct skill_level_row &skill_row(int level)
{
  qv_assert(level >= AI_LEVEL_AWAY && level <= AI_LEVEL_EXPERIMENTAL);
  return skill_levels[level];
}

} // namespace

// This and the four accessors after it read one column each through skill_row, so they share its
// range check. The string returned is a literal and must not be freed or changed.
const char *name_of_skill_level(int level)
{
  return skill_row(level).name;
}

int handicap_of_skill_level(int level)
{
  return skill_row(level).handicap;
}

int fuzzy_of_skill_level(int level)
{
  return skill_row(level).fuzzy;
}

int science_cost_of_skill_level(int level)
{
  return skill_row(level).science_cost;
}

int expansionism_of_skill_level(int level)
{
  return skill_row(level).expand;
}

// Stricter than skill_row: the gap numbers 4, 6, 8 and 9 have a table row but no command, so they
// reach the assertion at the end. Callers that reply under a level's command therefore need one of
// the six named levels.
enum command_id cmd_of_level(int level)
{
  switch (level) {
  case AI_LEVEL_AWAY:
    return CMD_AWAY;
  case AI_LEVEL_NOVICE:
    return CMD_NOVICE;
  case AI_LEVEL_EASY:
    return CMD_EASY;
  case AI_LEVEL_NORMAL:
    return CMD_NORMAL;
  case AI_LEVEL_HARD:
    return CMD_HARD;
  case AI_LEVEL_EXPERIMENTAL:
    return CMD_EXPERIMENTAL;
  }
  // Reached only by a number that names no level. The return after it gives the function a defined
  // result should the assertion let execution continue.
  qv_assert(false);
  return CMD_NORMAL;
}

// Silent, and it does not look at ai.control, so it can prepare a player before the computer takes
// over, as set_away does. The five fields belong together: setting skill_level alone would leave
// the handicap and costs of the former level in force.
void set_ai_level_directer(struct player *pplayer, int level)
{
  pplayer->ai.handicap = handicap_of_skill_level(level);
  pplayer->ai.skill_level = level;
  pplayer->ai.fuzzy = fuzzy_of_skill_level(level);
  pplayer->ai.expand = expansionism_of_skill_level(level);
  /* The research cost of a computer player is scaled by this, so it is
   * always set together with the level (never 0). */
  pplayer->ai.science_cost = science_cost_of_skill_level(level);
}

// Passes nullptr as the caller, so the reply goes out as the console's, whoever caused the change.
void set_ai_level_direct(struct player *pplayer, int level)
{
  set_ai_level_directer(pplayer, level);
  cmd_reply(cmd_of_level(level), nullptr, C_OK,
            "Player '%s' now has AI skill level '%s'.", pplayer->name,
            name_of_skill_level(level));
}

// With a name, changes that one player and leaves the default alone. With an empty name, changes
// the players under computer control now and also the default for later ones. The same level
// number selects the table row and, through cmd_of_level, the command that the replies are filed
// under.
void set_ai_level(struct connection *caller, const char *name, int level)
{
  const enum command_id cmd = cmd_of_level(level);

  if (name[0] != '\0') {
    enum m_pre_result match_result;
    struct player *pplayer = find_player_by_name_prefix(name, &match_result);

    if (!pplayer) {
      cmd_reply_no_such_player(cmd, caller, name, match_result);
      return;
    }
    // A level is refused for a human player here, which is why toggle_ai_player_direct switches
    // control on before it calls this function.
    if (!pplayer->ai.control) {
      cmd_reply(cmd, caller, C_FAIL, "%s is not controlled by the AI.",
                pplayer->name);
      return;
    }
    set_ai_level_directer(pplayer, level);
    cmd_reply(cmd, caller, C_OK, "Player '%s' now has AI skill level '%s'.",
              pplayer->name, name_of_skill_level(level));
    return;
  }

  players_iterate(pplayer) {
    if (pplayer->ai.control) {
      set_ai_level_directer(pplayer, level);
      cmd_reply(cmd, caller, C_OK, "Player '%s' now has AI skill level '%s'.",
                pplayer->name, name_of_skill_level(level));
    }
  } players_iterate_end;
  // The default is read by create_ai_player for new computer players and by
  // toggle_ai_player_direct for a player whose level is still 0. Human players are skipped by the
  // loop above and keep the level they have.
  game.skill_level = level;
  cmd_reply(cmd, caller, C_OK, "Default AI skill level set to '%s'.",
            name_of_skill_level(level));
}

/* ---- computer control --------------------------------------------------- */

void toggle_ai_player_direct(struct connection *caller, struct player *pplayer)
{
  qv_assert(pplayer != nullptr);

  if (is_barbarian(pplayer)) {
    cmd_reply(CMD_AITOGGLE, caller, C_FAIL,
              "Cannot toggle a barbarian player.");
    return;
  }

  // Flipped before anything else, since set_ai_level below accepts only a player that is already
  // under computer control. Callers that want a certain direction must test ai.control first,
  // because a second call undoes the first.
  pplayer->ai.control = !pplayer->ai.control;
  if (pplayer->ai.control) {
    char name[MAX_LEN_NAME];

    cmd_reply(CMD_AITOGGLE, caller, C_OK, "%s is now under AI control.",
              pplayer->name);
    // Level 0 means that none was chosen yet. It must be replaced before set_ai_level, whose table
    // lookup does not accept 0; a level chosen earlier is kept.
    if (pplayer->ai.skill_level == 0) {
      pplayer->ai.skill_level = game.skill_level;
    }
    /* set_ai_level finds the player by name and answers for it. */
    sz_strlcpy(name, pplayer->name);
    // Although the level is already stored, this call is needed: it fills in the handicap,
    // fuzziness, expansionism and science cost that go with it.
    set_ai_level(caller, name, pplayer->ai.skill_level);
    cancel_all_meetings(pplayer);
    // The danger assessment is made only in a running game; before the start the switch of control
    // is enough.
    if (server_state == RUN_GAME_STATE) {
      srv_ai_assess_danger_player(pplayer);
    }
  } else {
    cmd_reply(CMD_AITOGGLE, caller, C_OK, "%s is now under human control.",
              pplayer->name);
    release_ai_roles(pplayer);
    if (!game.is_new_game) {
      check_player_government_rates(pplayer);
    }
  }

  if (server_state == RUN_GAME_STATE) {
    send_player_info(pplayer, nullptr);
  }
}

void toggle_ai_player(struct connection *caller, const char *arg)
{
  enum m_pre_result match_result;
  struct player *pplayer = find_player_by_name_prefix(arg, &match_result);

  if (!pplayer) {
    cmd_reply_no_such_player(CMD_AITOGGLE, caller, arg, match_result);
    return;
  }
  toggle_ai_player_direct(caller, pplayer);
}

/* ---- create, remove ----------------------------------------------------- */

namespace {

/* Empty names are refused, and so are names of 32 characters or more
 * (31 is the limit quoted). */
bool test_player_name(enum command_id cmd, struct connection *caller,
                      const char *name)
{
  const size_t len = strlen(name);

  if (len == 0) {
    cmd_reply(cmd, caller, C_SYNTAX, "Can't use an empty name.");
    return false;
  }
  // The limit leaves room for the terminating zero: 31 bytes pass and 32 are refused, so a name
  // accepted here fits a buffer of MAX_LEN_NAME without being cut short.
  if (len > MAX_LEN_NAME - 1) {
    cmd_reply(cmd, caller, C_SYNTAX,
              "That name exceeds the maximum of %d chars.", MAX_LEN_NAME - 1);
    return false;
  }
  return true;
}

/* The connection of this id, while it is still open. */
struct connection *conn_by_id_if_open(int id)
{
  struct connection *pconn = find_conn_by_id(id);

  return (pconn && pconn->used) ? pconn : nullptr;
}

/* Ids of the connections of a list, so that a loop survives changes of
 * the list. */
std::vector<int> conn_ids(struct conn_list *list)
{
  std::vector<int> ids;

  conn_list_iterate(list, pconn) {
    ids.push_back(pconn->id);
  } conn_list_iterate_end;
  return ids;
}

} // namespace

void create_ai_player(struct connection *caller, const char *arg)
{
  if (server_state != PRE_GAME_STATE) {
    cmd_reply(CMD_CREATE, caller, C_SYNTAX,
              "Can't add AI players once the game has begun.");
    return;
  }
  // Two limits apply: max_players is the game's own limit, and MAX_NUM_PLAYER_SLOTS guards the
  // slot index used below. With nplayers equal to either one, no further player is added.
  if (game.nplayers >= game.max_players
      || game.nplayers >= MAX_NUM_PLAYER_SLOTS) {
    cmd_reply(CMD_CREATE, caller, C_FAIL,
              "Can't add more players, server is full.");
    return;
  }
  if (!test_player_name(CMD_CREATE, caller, arg)) {
    return;
  }
  if (find_player_by_name(arg)) {
    cmd_reply(CMD_CREATE, caller, C_BOUNCE,
              "A player already exists by that name.");
    return;
  }
  // User names are checked too, because the two can meet: take_command gives a player that was not
  // made by this command the name of its user, so a computer player with a user's name could end
  // up as a namesake.
  if (find_player_by_user(arg)) {
    cmd_reply(CMD_CREATE, caller, C_BOUNCE,
              "A user already exists by that name.");
    return;
  }

  // Players fill the array without gaps, so the count is also the index of the first free slot:
  // with 3 players in slots 0 to 2, the new one goes into slot 3.
  struct player *pplayer = &game.players[game.nplayers];

  server_player_init(pplayer, false);
  sz_strlcpy(pplayer->name, arg);
  sz_strlcpy(pplayer->username, ANON_USER_NAME);
  // This mark makes the player outlast its controllers: detach_connection does not remove it
  // before the start, and take_command leaves its name as it is.
  pplayer->was_created = true;
  game.nplayers++;

  notify_player(nullptr, "Game: %s has been added as an AI-controlled player.",
                arg);
  send_server_info_to_metaserver(true, false);

  // The player is looked up again by its name after the announcements instead of relying on the
  // slot pointer from above.
  pplayer = find_player_by_name(arg);
  if (!pplayer) {
    cmd_reply(CMD_CREATE, caller, C_FAIL, "Error creating new AI player: %s.",
              arg);
    return;
  }
  pplayer->ai.control = true;
  // Uses the silent form, as the announcement has already gone out. It supplies every
  // level-dependent value, not just the level number.
  set_ai_level_directer(pplayer, game.skill_level);
}

void remove_player(struct connection *caller, const char *arg)
{
  enum m_pre_result match_result;
  struct player *pplayer = find_player_by_name_prefix(arg, &match_result);

  if (!pplayer) {
    cmd_reply_no_such_player(CMD_REMOVE, caller, arg, match_result);
    return;
  }
  if (!is_new_unstarted_game()) {
    cmd_reply(CMD_REMOVE, caller, C_FAIL,
              "Players cannot be removed once the game has started.");
    return;
  }

  // The name and the caller's id are copied while both objects are known to exist. Once the player
  // is removed, its slot may hold the player that stood behind it, and pplayer->name would then
  // give the wrong name.
  char name[MAX_LEN_NAME];
  const int caller_id = caller ? caller->id : -1;

  sz_strlcpy(name, pplayer->name);
  // The team is left first, while pplayer still points to the player being removed; after the next
  // call the pointer must not be used.
  team_remove_player(pplayer);
  server_remove_player(pplayer);

  /* The caller may have been attached to the player it removed; answer
   * only a connection that is still there. */
  if (!caller) {
    cmd_reply(CMD_REMOVE, nullptr, C_OK, "Removed player %s from the game.",
              name);
  } else if (struct connection *pconn = conn_by_id_if_open(caller_id)) {
    cmd_reply(CMD_REMOVE, pconn, C_OK, "Removed player %s from the game.",
              name);
  }
}

/* ---- away --------------------------------------------------------------- */

void set_away(struct connection *caller, const char *arg)
{
  if (!caller) {
    cmd_reply(CMD_AWAY, caller, C_FAIL, "This command is client only.");
    return;
  }
  if (arg[0] != '\0') {
    notify_conn(caller->self, "Usage: away");
    return;
  }
  /* Only a connection that controls a player can leave it to the
   * computer; an observer's player is not its own. */
  if (!caller->player || caller->observer) {
    cmd_reply(CMD_AWAY, caller, C_FAIL,
              "You do not control a player, so you cannot go away.");
    return;
  }

  struct player *pplayer = caller->player;

  // The command works as a switch on ai.control alone, so it also ends computer control that was
  // started in another way, for example by toggle_ai_player.
  if (pplayer->ai.control) {
    notify_conn(&game.est_connections, "%s returned to game.", pplayer->name);
    pplayer->ai.control = false;
    release_ai_roles(pplayer);
  } else {
    notify_conn(&game.est_connections, "%s set to away mode.", pplayer->name);
    // Uses the silent form because set_ai_level would refuse a player that is not yet under
    // computer control. The level values are in place before control is switched on.
    set_ai_level_directer(pplayer, AI_LEVEL_AWAY);
    pplayer->ai.control = true;
  }
}

/* ---- team --------------------------------------------------------------- */

void team_command(struct connection *caller, const char *arg)
{
  if (server_state != PRE_GAME_STATE) {
    cmd_reply(CMD_TEAM, caller, C_SYNTAX,
              "Cannot change teams once game has begun.");
    return;
  }

  char *tokens[2];
  // The tokens belong to this function from here on, so every way out has to pass them to
  // free_tokens. The player's name is the first word and the team the optional second.
  int ntokens = get_tokens(arg, tokens, 2, TOKEN_DELIMITERS);

  if (ntokens != 1 && ntokens != 2) {
    cmd_reply(CMD_TEAM, caller, C_SYNTAX,
              "Undefined argument.  Usage: team <player> [team].");
    free_tokens(tokens, ntokens);
    return;
  }

  enum m_pre_result match_result;
  struct player *pplayer =
      find_player_by_name_prefix(tokens[0], &match_result);

  if (!pplayer) {
    cmd_reply_no_such_player(CMD_TEAM, caller, tokens[0], match_result);
    free_tokens(tokens, ntokens);
    return;
  }

  // A former team is left before a new one is joined, and for the form with one word this is the
  // whole job. A player without a team has nothing to leave.
  if (pplayer->team != TEAM_NONE) {
    team_remove_player(pplayer);
  }

  if (ntokens == 1) {
    cmd_reply(CMD_TEAM, caller, C_OK, "Player %s is made teamless.",
              pplayer->name);
  } else if (!is_sane_name(tokens[1])) {
    cmd_reply(CMD_TEAM, caller, C_SYNTAX, "Bad team name.");
  } else if (is_barbarian(pplayer)) {
    cmd_reply(CMD_TEAM, caller, C_SYNTAX, "Cannot team a barbarian.");
  } else {
    team_add_player(pplayer, tokens[1]);
    cmd_reply(CMD_TEAM, caller, C_OK, "Player %s set to team %s.",
              pplayer->name, team_get_by_id(pplayer->team)->name);
  }
  free_tokens(tokens, ntokens);
}

/* ---- take, observe, detach ---------------------------------------------- */

bool is_allowed_to_take(const struct player *pplayer, bool will_observe,
                        char *msg, size_t msg_size)
{
  const char *allow;
  const char *verb = will_observe ? "observe" : "take";

  if (is_barbarian(pplayer)) {
    if (!(allow = strchr(game.allow_take, 'b'))) {
      my_snprintf(msg, msg_size,
                  "Sorry, one can't %s barbarians in this game.", verb);
      return false;
    }
  } else if (!pplayer->is_alive) {
    if (!(allow = strchr(game.allow_take, 'd'))) {
      my_snprintf(msg, msg_size,
                  "Sorry, one can't %s dead players in this game.", verb);
      return false;
    }
  } else if (pplayer->ai.control) {
    // Capital letters govern games marked as new and small letters all others, so "Ha" opens human
    // players in a new game but computer players in one that is not.
    if (!(allow = strchr(game.allow_take, game.is_new_game ? 'A' : 'a'))) {
      my_snprintf(msg, msg_size,
                  "Sorry, one can't %s AI players in this game.", verb);
      return false;
    }
  } else {
    if (!(allow = strchr(game.allow_take, game.is_new_game ? 'H' : 'h'))) {
      my_snprintf(msg, msg_size,
                  "Sorry, one can't %s human players in this game.", verb);
      return false;
    }
  }

  // Steps to the character after the letter. That is a digit, the next letter or the closing zero;
  // the last two match none of the tests below and so set no further limit.
  allow++;

  // Digits 2 and 3 forbid observing, 4 forbids taking, and 1 and 3 forbid taking a player that has
  // a controller. So '1' still lets anyone observe, while '3' leaves only the taking of
  // unconnected players.
  if (will_observe) {
    if (*allow == '2' || *allow == '3') {
      my_snprintf(msg, msg_size, "Sorry, one can't observe in this game.");
      return false;
    }
  } else {
    if (*allow == '4') {
      my_snprintf(msg, msg_size,
                  "Sorry, one can't take players in this game.");
      return false;
    }
    if ((*allow == '1' || *allow == '3') && pplayer->is_connected) {
      my_snprintf(msg, msg_size,
                  "Sorry, one can't take players already connected in this "
                  "game.");
      return false;
    }
  }
  return true;
}

namespace {

/* Detaches a connection from its player, as "detach" does; the replies
 * go to caller.  May remove the player (see detach_command). */
void detach_connection(struct connection *caller, struct connection *pconn,
                       bool is_newgame)
{
  // Kept in a local variable because the messages and tests after the unattaching still need the
  // player that the connection had.
  struct player *pplayer = pconn->player;

  if (!pplayer) {
    cmd_reply(CMD_DETACH, caller, C_FAIL, "%s is not attached to any player.",
              pconn->username);
    return;
  }

  if (server_state == RUN_GAME_STATE) {
    send_game_state(pconn->self, CLIENT_PRE_GAME_STATE);
  }
  unattach_connection_from_player(pconn);
  send_conn_info(pconn->self, &game.est_connections);
  cmd_reply(CMD_DETACH, caller, C_COMMENT, "%s detaching from %s",
            pconn->username, pplayer->name);

  /* Before the game starts, a player that a user brought along goes away
   * with its last controller; created players stay. */
  if (!pplayer->is_connected && !pplayer->was_created && is_newgame) {
    // With the controller gone, the connections still attached are observers. They must be
    // released before the player is removed, or they would go on pointing at a slot that is empty
    // or holds another player. Each is tested again, since the list of ids was made before the
    // loop changed anything.
    for (int id : conn_ids(&pplayer->connections)) {
      struct connection *aconn = conn_by_id_if_open(id);

      if (aconn && aconn->player == pplayer && aconn->observer) {
        unattach_connection_from_player(aconn);
        send_conn_info(aconn->self, &game.est_connections);
        notify_conn(aconn->self, "detaching from %s.", pplayer->name);
      }
    }
    // After this, pplayer and any pointer to a player behind it are stale, hence the immediate
    // return. Callers that go on working with a player must find it again by name.
    server_remove_player(pplayer);
    return;
  }

  if (!pplayer->is_connected) {
    // A player without a controller passes to the computer when the setting asks for it. The test
    // of ai.control matters because the toggle flips: when the last observer leaves a computer
    // player, a plain call would hand it to nobody.
    if (game.auto_ai_toggle && !pplayer->ai.control) {
      toggle_ai_player_direct(nullptr, pplayer);
    }
    // Only before the start does the player lose its user; later the user name stays on record
    // with the player.
    if (is_newgame) {
      sz_strlcpy(pplayer->username, ANON_USER_NAME);
    }
  }
}

/* What a client attached to a player in a running game needs to play on. */
void send_catch_up(struct connection *pconn)
{
  // The freeze and thaw hints enclose the bulk of the data, and the start of the turn is sent only
  // after the thaw. The rulesets go out before the game information, and the running state only
  // after both.
  send_packet_generic_empty(pconn, PACKET_FREEZE_HINT);
  send_rulesets(pconn->self);
  send_all_info(pconn->self);
  send_game_state(pconn->self, CLIENT_GAME_RUNNING_STATE);
  send_player_info(nullptr, nullptr);
  send_diplomatic_meetings(pconn);
  send_packet_generic_empty(pconn, PACKET_THAW_HINT);
  send_packet_generic_empty(pconn, PACKET_START_TURN);
}

/* The common start of take and observe: the connection and the player
 * named by the tokens, or nullptr after a reply. */
struct take_target {
  struct connection *pconn;
  struct player *pplayer;
};

/* Splits "[connection-name] <player-name>" (the console must give both,
 * a connection below hack only the player), finds both, and asks
 * is_allowed_to_take. */
bool find_take_target(enum command_id cmd, struct connection *caller,
                      const char *arg, struct take_target *target)
{
  const bool will_observe = (cmd == CMD_OBSERVE);
  char *tokens[2];
  const int ntokens = get_tokens(arg, tokens, 2, TOKEN_DELIMITERS);
  bool found = false;

  // The console has no connection of its own to fall back on, so it must name one. This test also
  // ensures that the branch with a single token below has a caller.
  if (ntokens == 0 || (!caller && ntokens != 2)) {
    cmd_reply(cmd, caller, C_SYNTAX, "%s",
              will_observe ? "Usage: observe [connection-name [player-name]]"
                           : "Usage: take [connection-name] <player-name>");
  } else if (caller && caller->access_level < ALLOW_HACK && ntokens != 1) {
    cmd_reply(cmd, caller, C_SYNTAX, "%s",
              will_observe ? "Usage: observe [player-name]"
                           : "Usage: take <player-name>");
  } else {
    enum m_pre_result match_result;
    // Index of the token holding the player: "take ann caesar" has the connection in token 0 and
    // the player in token 1, while "take caesar" has the player in token 0 and acts on the caller.
    const int i = (ntokens == 2) ? 1 : 0;

    target->pconn = caller;
    if (ntokens == 2) {
      target->pconn = find_conn_by_user_prefix(tokens[0], &match_result);
      if (!target->pconn) {
        cmd_reply_no_such_conn(cmd, caller, tokens[0], match_result);
      }
    }
    // Null here means that the connection name did not match and the reply has gone out. The
    // target may be used by callers only when the function returns true.
    if (target->pconn) {
      target->pplayer = find_player_by_name_prefix(tokens[i], &match_result);
      if (!target->pplayer) {
        cmd_reply_no_such_player(cmd, caller, tokens[i], match_result);
      } else {
        char msg[1536];

        found = is_allowed_to_take(target->pplayer, will_observe, msg,
                                   sizeof(msg));
        // The message is filled in only on a refusal, so it must not be read when the result is
        // true.
        if (!found) {
          cmd_reply(cmd, caller, C_FAIL, "%s", msg);
        }
      }
    }
  }
  free_tokens(tokens, ntokens);
  return found;
}

/* Detaches pconn from the player it has, then finds the target player
 * again by name: detaching may have removed a player and moved the
 * others.  nullptr (after a reply) when the target itself is gone. */
struct player *detach_and_find_again(enum command_id cmd,
                                     struct connection *caller,
                                     struct connection *pconn,
                                     struct player *pplayer, bool is_newgame)
{
  // Without a player there is nothing to detach, so no slot has moved and the pointer passed in is
  // still good.
  if (!pconn->player) {
    return pplayer;
  }

  char name[MAX_LEN_NAME];

  sz_strlcpy(name, pplayer->name);
  // If the connection leaves a player in slot 2 that gets removed, a target in slot 5 moves to
  // slot 4, and the old pointer would show the player behind it. Hence the name is saved before
  // and searched after. The nullptr sends the detach replies to the console, so the caller sees
  // only the outcome of its own command.
  detach_connection(nullptr, pconn, is_newgame);
  pplayer = find_player_by_name(name);
  if (!pplayer) {
    cmd_reply(cmd, caller, C_FAIL, "Player %s left the game meanwhile.", name);
  }
  return pplayer;
}

} // namespace

void take_command(struct connection *caller, const char *arg)
{
  // Determined once and used for the whole command, so that detaching, renaming and attaching
  // follow the same rule.
  const bool is_newgame = is_new_unstarted_game();
  struct take_target target;

  if (!find_take_target(CMD_TAKE, caller, arg, &target)) {
    return;
  }

  struct connection *pconn = target.pconn;
  struct player *pplayer = target.pplayer;

  // An observer of the same player passes this test, so a connection can go from watching a player
  // to controlling it.
  if (pconn->player == pplayer && !pconn->observer) {
    cmd_reply(CMD_TAKE, caller, C_FAIL, "%s already controls %s",
              pconn->username, pplayer->name);
    return;
  }

  if (pconn->player && server_state == RUN_GAME_STATE) {
    send_game_state(pconn->self, CLIENT_PRE_GAME_STATE);
  }

  /* Whoever controls the player now is pushed aside. */
  for (int id : conn_ids(&pplayer->connections)) {
    // Observers may stay, and the connection doing the taking is dealt with separately below. The
    // controller is unattached directly and not through detach_connection, which could remove the
    // player or hand it to the computer just as it is being taken.
    struct connection *aconn = conn_by_id_if_open(id);

    if (!aconn || aconn == pconn || aconn->player != pplayer
        || aconn->observer) {
      continue;
    }
    if (server_state == RUN_GAME_STATE) {
      send_game_state(aconn->self, CLIENT_PRE_GAME_STATE);
    }
    notify_conn(aconn->self, "being detached from %s.", pplayer->name);
    unattach_connection_from_player(aconn);
    send_conn_info(aconn->self, &game.est_connections);
  }

  pplayer =
      detach_and_find_again(CMD_TAKE, caller, pconn, pplayer, is_newgame);
  if (!pplayer) {
    return;
  }

  /* A user owns one player at a time. */
  players_iterate(aplayer) {
    // Runs before the attaching, so it clears only earlier claims of this user, whichever player
    // holds them. The comparison is exact and covers the whole name buffer.
    if (strncmp(aplayer->username, pconn->username, MAX_LEN_NAME) == 0) {
      sz_strlcpy(aplayer->username, ANON_USER_NAME);
    }
  } players_iterate_end;

  attach_connection_to_player(pconn, pplayer);
  // Before the start, a player that came with a user carries the name of whoever controls it; one
  // made by create_ai_player keeps its own.
  if (is_newgame && !pplayer->was_created) {
    sz_strlcpy(pplayer->name, pconn->username);
  }
  send_conn_info(pconn->self, &game.est_connections);

  if (server_state == RUN_GAME_STATE) {
    send_catch_up(pconn);
  }

  // Comes after the attaching, and ends computer control whether it was old or has just begun:
  // when the connection had been observing this same player, the detaching above may have given
  // the player to the computer. The test keeps the toggle from going the wrong way.
  if (pplayer->ai.control && game.auto_ai_toggle) {
    toggle_ai_player_direct(nullptr, pplayer);
  }

  cmd_reply(CMD_TAKE, caller, C_OK, "%s now controls %s", pconn->username,
            pplayer->name);
}

// Follows the course of take_command, but pushes no controller aside, changes neither user name
// nor player name, and does not end computer control. A controller may use it to step back and
// watch its own player, except in the case refused below.
void observe_command(struct connection *caller, const char *arg)
{
  const bool is_newgame = is_new_unstarted_game();
  struct take_target target;

  if (!find_take_target(CMD_OBSERVE, caller, arg, &target)) {
    return;
  }

  struct connection *pconn = target.pconn;
  struct player *pplayer = target.pplayer;

  /* Before the game starts, leaving one's own player to watch it would
   * remove it. */
  if (pconn->player == pplayer && !pconn->observer && is_newgame
      && !pplayer->was_created) {
    cmd_reply(CMD_OBSERVE, caller, C_FAIL,
              "%s already controls %s. Using 'observe' would remove %s",
              pconn->username, pplayer->name, pplayer->name);
    return;
  }
  if (pconn->player == pplayer && pconn->observer) {
    cmd_reply(CMD_OBSERVE, caller, C_FAIL, "%s is already observing %s.",
              pconn->username, pplayer->name);
    return;
  }

  if (pconn->player && server_state == RUN_GAME_STATE) {
    send_game_state(pconn->self, CLIENT_PRE_GAME_STATE);
  }

  // The old pointer must be replaced by the result even when the target was a different player,
  // since its slot may have changed.
  pplayer =
      detach_and_find_again(CMD_OBSERVE, caller, pconn, pplayer, is_newgame);
  if (!pplayer) {
    return;
  }

  pconn->observer = true; /* before attaching: observers own nothing */
  attach_connection_to_player(pconn, pplayer);

  if (server_state == RUN_GAME_STATE) {
    send_catch_up(pconn);
  }
  send_conn_info(pconn->self, &game.est_connections);

  cmd_reply(CMD_OBSERVE, caller, C_OK, "%s now observes %s", pconn->username,
            pplayer->name);
}

void detach_command(struct connection *caller, const char *arg)
{
  const bool is_newgame = is_new_unstarted_game();
  char *tokens[1];
  int ntokens = get_tokens(arg, tokens, 1, TOKEN_DELIMITERS);
  struct connection *pconn = caller;

  // No tokens were found, so there is nothing to free on this way out. A connection that gives no
  // name means itself, through the initial value of pconn.
  if (!caller && ntokens == 0) {
    cmd_reply(CMD_DETACH, caller, C_SYNTAX, "Usage: detach <connection-name>");
    return;
  }
  if (ntokens == 1) {
    enum m_pre_result match_result;

    pconn = find_conn_by_user_prefix(tokens[0], &match_result);
    if (!pconn) {
      cmd_reply_no_such_conn(CMD_DETACH, caller, tokens[0], match_result);
      free_tokens(tokens, ntokens);
      return;
    }
  }
  free_tokens(tokens, ntokens);

  // Compares the connections found and not the words typed, so a user may also detach itself by
  // giving its own name. The console passes unchecked.
  if (caller && caller->access_level < ALLOW_HACK && pconn != caller) {
    cmd_reply(CMD_DETACH, caller, C_FAIL, "You can not detach other users.");
    return;
  }
  detach_connection(caller, pconn, is_newgame);
}

/* ---- command access levels ---------------------------------------------- */

namespace {

/* A connection caller may not change the level of a connection that has
 * more than itself. */
bool set_cmdlevel(struct connection *caller, struct connection *ptarget,
                  enum cmdlevel_id level)
{
  // Only a higher level protects the target: a caller with 'ctrl' may change another 'ctrl'
  // connection but not one with 'hack'. That the new level does not exceed the caller's own is not
  // tested here; cmdlevel_command does so beforehand.
  if (caller && ptarget->access_level > caller->access_level) {
    cmd_reply(CMD_CMDLEVEL, caller, C_FAIL,
              "Cannot decrease command access level '%s' for connection "
              "'%s'; you only have '%s'.",
              cmdlevel_name(ptarget->access_level), ptarget->username,
              cmdlevel_name(caller->access_level));
    return false;
  }
  ptarget->access_level = level;
  return true;
}

// A refusal gives two answers: set_cmdlevel states the reason and the reply here names the level
// that was not set.
void reply_cmdlevel_set(struct connection *caller, struct connection *ptarget,
                        enum cmdlevel_id level)
{
  if (set_cmdlevel(caller, ptarget, level)) {
    cmd_reply(CMD_CMDLEVEL, caller, C_OK,
              "Command access level set to '%s' for connection %s.",
              cmdlevel_name(level), ptarget->username);
  } else {
    cmd_reply(CMD_CMDLEVEL, caller, C_FAIL,
              "Command access level could not be set to '%s' for connection "
              "%s.",
              cmdlevel_name(level), ptarget->username);
  }
}

void reply_default_level(struct connection *caller)
{
  cmd_reply(CMD_CMDLEVEL, caller, C_OK,
            "Command access level set to '%s' for new players.",
            cmdlevel_name(default_access_level));
}

void reply_first_level(struct connection *caller)
{
  cmd_reply(CMD_CMDLEVEL, caller, C_OK,
            "Command access level set to '%s' for first player to grab it.",
            cmdlevel_name(first_access_level));
}

bool is_conn_name_char(char c)
{
  return my_isalnum(c) || c == ' ' || c == '-';
}

} // namespace

void cmdlevel_command(struct connection *caller, const char *arg)
{
  char arg_level[MAX_LEN_NAME];
  char arg_name[MAX_LEN_NAME];
  const char *cptr_s = arg;
  size_t n;

  // The argument is split by hand and not with get_tokens, since a connection name may contain
  // blanks. Anything before the first letter or digit is skipped.
  while (*cptr_s != '\0' && !my_isalnum(*cptr_s)) {
    cptr_s++;
  }
  for (n = 0; *cptr_s != '\0' && my_isalnum(*cptr_s); cptr_s++) {
    // A word that is too long is read to its end but stored only up to 31 characters. Stopping at
    // the full buffer would let the remainder be taken for the connection name.
    if (n < sizeof(arg_level) - 1) {
      arg_level[n++] = *cptr_s;
    }
  }
  arg_level[n] = '\0';

  // Without a level the command only reports. The lines for the connections have the form of the
  // commands that would set those levels.
  if (arg_level[0] == '\0') {
    cmd_reply(CMD_CMDLEVEL, caller, C_COMMENT,
              "Command access levels in effect:");
    conn_list_iterate(&game.est_connections, pconn) {
      cmd_reply(CMD_CMDLEVEL, caller, C_COMMENT, "cmdlevel %s %s",
                cmdlevel_name(pconn->access_level), pconn->username);
    } conn_list_iterate_end;
    cmd_reply(CMD_CMDLEVEL, caller, C_COMMENT,
              "Command access level for new connections: %s",
              cmdlevel_name(default_access_level));
    cmd_reply(CMD_CMDLEVEL, caller, C_COMMENT,
              "Command access level for first player to take it: %s",
              cmdlevel_name(first_access_level));
    return;
  }

  const enum cmdlevel_id level = cmdlevel_named(arg_level);

  if (level == ALLOW_UNRECOGNIZED) {
    cmd_reply(CMD_CMDLEVEL, caller, C_SYNTAX,
              "Error: command access level must be one of 'none', 'info', "
              "'ctrl', or 'hack'.");
    return;
  }
  // Tested before the name is looked at, so the limit holds equally for one connection, for all of
  // them and for the levels of future connections. The console has no limit.
  if (caller && level > caller->access_level) {
    cmd_reply(CMD_CMDLEVEL, caller, C_FAIL,
              "Cannot increase command access level to '%s'; you only have "
              "'%s' yourself.",
              cmdlevel_name(level), cmdlevel_name(caller->access_level));
    return;
  }

  /* The rest: a connection name may hold blanks and '-'. */
  while (*cptr_s != '\0' && !my_isalnum(*cptr_s)) {
    cptr_s++;
  }
  // Reads on over blanks and hyphens: from "ctrl ann-marie 2" the level is "ctrl" and the name
  // "ann-marie 2". The first other character ends the name.
  for (n = 0; *cptr_s != '\0' && is_conn_name_char(*cptr_s); cptr_s++) {
    if (n < sizeof(arg_name) - 1) {
      arg_name[n++] = *cptr_s;
    }
  }
  arg_name[n] = '\0';

  // No name stands for everybody: the established connections, those still to come and the
  // first-come level. Connections ranking above the caller are refused one by one without ending
  // the loop.
  if (arg_name[0] == '\0') {
    conn_list_iterate(&game.est_connections, pconn) {
      reply_cmdlevel_set(caller, pconn, level);
    } conn_list_iterate_end;
    default_access_level = level;
    reply_default_level(caller);
    first_access_level = level;
    reply_first_level(caller);
  } else if (strcmp(arg_name, "new") == 0) {
    default_access_level = level;
    reply_default_level(caller);
    // The first-come level is kept from falling below the default. With default 'info' and first
    // 'ctrl', setting "hack new" raises both to 'hack'.
    if (level > first_access_level) {
      first_access_level = level;
      reply_first_level(caller);
    }
  } else if (strcmp(arg_name, "first") == 0) {
    first_access_level = level;
    reply_first_level(caller);
    // The same rule from the other side: with default 'ctrl' and first 'hack', setting "info
    // first" also lowers the default to 'info'.
    if (level < default_access_level) {
      default_access_level = level;
      reply_default_level(caller);
    }
  } else {
    enum m_pre_result match_result;
    struct connection *ptarget =
        find_conn_by_user_prefix(arg_name, &match_result);

    if (!ptarget) {
      cmd_reply_no_such_conn(CMD_CMDLEVEL, caller, arg_name, match_result);
      return;
    }
    reply_cmdlevel_set(caller, ptarget, level);
  }
}

void firstlevel_command(struct connection *caller)
{
  if (!caller) {
    cmd_reply(CMD_FIRSTLEVEL, caller, C_FAIL,
              "The 'firstlevel' command makes no sense from the server "
              "command line.");
    return;
  }
  // Tested before asking whether the level is taken, so that a caller who holds it already is told
  // so, and not that someone else has it.
  if (caller->access_level >= first_access_level) {
    cmd_reply(CMD_FIRSTLEVEL, caller, C_FAIL,
              "You already have command access level '%s' or better.",
              cmdlevel_name(first_access_level));
    return;
  }
  if (first_access_level_is_taken()) {
    cmd_reply(CMD_FIRSTLEVEL, caller, C_FAIL,
              "Someone else already has command access level '%s' or "
              "better.",
              cmdlevel_name(first_access_level));
    return;
  }
  // The level is raised directly, without the comparison of ranks made for cmdlevel, because this
  // command exists to give a connection more than it has.
  caller->access_level = first_access_level;
  cmd_reply(CMD_FIRSTLEVEL, caller, C_OK,
            "Command access level '%s' has been grabbed by connection %s.",
            cmdlevel_name(first_access_level), caller->username);
}

/* ---- cut ---------------------------------------------------------------- */

void cut_client_connection(struct connection *caller, const char *arg)
{
  enum m_pre_result match_result;
  struct connection *ptarget = find_conn_by_user_prefix(arg, &match_result);

  if (!ptarget) {
    cmd_reply_no_such_conn(CMD_CUT, caller, arg, match_result);
    return;
  }

  /* After the close nothing may use the connection (it may be the caller
   * itself) nor its player pointer (losing the connection may remove the
   * player and move the others): keep the names. */
  char username[MAX_LEN_NAME];
  char player_name[MAX_LEN_NAME];
  const bool had_player = (ptarget->player != nullptr);

  sz_strlcpy(username, ptarget->username);
  if (had_player) {
    sz_strlcpy(player_name, ptarget->player->name);
  }

  // Sent before the close, since the caller may be cutting itself and could not be answered
  // afterwards.
  cmd_reply(CMD_CUT, caller, C_DISCONNECTED, "Cutting connection %s.",
            username);
  lost_connection_to_client(ptarget);
  close_connection(ptarget);
  ptarget = nullptr;

  /* The player it controlled no longer belongs to that user (an
   * observer's player belongs to someone else and keeps its user). */
  if (had_player) {
    // Searched by name because the pointer may be stale. No match means that the player went away
    // with its connection and has no user name left to clear.
    struct player *pplayer = find_player_by_name(player_name);

    if (pplayer && strcmp(pplayer->username, username) == 0) {
      sz_strlcpy(pplayer->username, ANON_USER_NAME);
    }
  }
}
