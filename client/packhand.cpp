/* Game-state packet handlers: login reply, game state, years and turns,
 * game, map, player, connection, ping, tile and spaceship info, nation
 * selection, player removal, and the text packets. */
#include "packhand.h"

#include <cstdarg>
#include <cstring>
#include <set>
#include <string>

#include "agents.h"
#include "audio.h"
#include "capstr.h"
#include "chatline_common.h"
#include "city.h"
#include "cityrep_g.h"
#include "climisc.h"
#include "clitext.h"
#include "connectdlg_g.h"
#include "control.h"
#include "dialogs_g.h"
#include "game.h"
#include "goto.h"
#include "government.h"
#include "graphics_g.h"
#include "gui_main_g.h"
#include "helpdata.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "messagewin_common.h"
#include "movement.h"
#include "nation.h"
#include "options.h"
#include "player.h"
#include "plrdlg_g.h"
#include "repodlgs_g.h"
#include "spaceship.h"
#include "spaceshipdlg_g.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "wldlg_g.h"
#include "zyrclient.h"

namespace {

/* Positions travel as 8 bits: no map the protocol can describe is larger. */
constexpr int MAP_MAX_LINEAR_SIZE = 255;
// Both sides at their limit give 255 * 255 = 65025 tiles, the largest product handle_map_info lets
// through.
constexpr int MAP_MAX_SIZE = MAP_MAX_LINEAR_SIZE * MAP_MAX_LINEAR_SIZE;

// True from the moment set_government_choice has asked for a revolution until choose_government
// sends the wanted government. start_revolution and target_government_init clear it too.
bool government_selected = false;
// Only read while government_selected is true; at other times it may hold an old or unused choice.
int government_choice = 0;

/* Our player under computer control, and no popups wanted then. */
bool ai_suppresses_popups(void)
{
  // Without a player of our own the result is false, so popups are shown.
  return game.player_ptr && game.player_ptr->ai.control && !ai_popup_windows;
}

} // namespace

/* ---- checks shared by the handlers ------------------------------------- */

namespace {

/* The kinds of bad packet logged on this connection. */
std::set<std::string> &bad_kinds_logged(void)
{
  // Kept inside the function, so it is built on the first call. The entries are the format
  // strings, not the finished messages.
  static std::set<std::string> kinds;

  return kinds;
}

} // namespace

// Takes printf-style arguments. The first message of a kind since the last reset is logged as an
// error and repeats only at debug level, so a server that keeps sending the same bad packet does
// not flood the log.
void packhand_log_bad(const char *format, ...)
{
  char msg[MAX_LEN_MSG];
  va_list ap;

  va_start(ap, format);
  my_vsnprintf(msg, sizeof(msg), format, ap);
  va_end(ap);

  // insert() reports in .second whether the entry was new. As the format is the key, "bad game
  // state 90" and "bad game state 91" count as one kind, and the second goes to the debug log.
  const bool first = bad_kinds_logged().insert(format).second;

  freelog(first ? LOG_ERROR : LOG_DEBUG, "%s", msg);
}

// After this call the next bad packet of each kind is logged as an error again.
void packhand_reset_bad_log(void)
{
  bad_kinds_logged().clear();
}

// Only tells the user and marks the connection, then returns normally: the calling handler must
// itself stop using the refused rules.
void packhand_refuse_rules(const char *reason)
{
  char msg[MAX_LEN_MSG];

  my_snprintf(msg, sizeof(msg),
              "The server's rules cannot be used (%s); disconnecting.",
              reason);
  freelog(LOG_ERROR, "%s", msg);
  append_output_window(msg);
  /* The dispatcher closes the connection after this packet: the rules
   * and the game go with it, and the connection dialog comes back. */
  aconnection.delayed_disconnect = true;
}

// Guards the indexing of game.players. With no players known yet every number fails, so packets
// about a player are refused until handle_game_info has set game.nplayers.
bool packhand_valid_player(int playerno)
{
  return playerno >= 0 && playerno < game.nplayers
         && playerno < MAX_NUM_PLAYER_SLOTS;
}

// The empty-map test comes first, so that is_normal_map_pos is not asked about a map without
// dimensions.
bool packhand_valid_map_pos(int x, int y)
{
  return !map_is_empty() && is_normal_map_pos(x, y);
}

/* ---- login and game state ---------------------------------------------- */

void handle_login_reply(struct packet_login_reply *packet)
{
  char msg[MAX_LEN_MSG + 64];

  sz_strlcpy(aconnection.capability, packet->capability);
  close_connection_dialog();

  if (packet->you_can_login) {
    freelog(LOG_VERBOSE, "join game accept:%s", packet->message);
    aconnection.established = true;
    // handle_conn_info compares against this id to recognise the server's record of our own
    // connection.
    aconnection.id = packet->conn_id;
    agents_game_joined();
  } else {
    my_snprintf(msg, sizeof(msg), "You were rejected from the game: %s",
                packet->message);
    // msg has 64 bytes more than a message to make room for the prefix; the text is cut back to
    // MAX_LEN_MSG before it is shown.
    char line[MAX_LEN_MSG];

    utf8_strlcpy(line, msg);
    append_output_window(line);
    aconnection.id = 0;
    if (auto_connect) {
      freelog(LOG_NORMAL, "%s", line);
    }
    gui_server_connect();
  }

  // This compares the exact text and only informs the user, after an accepted login as well as a
  // refused one. It does not affect the connection.
  if (strcmp(packet->capability, our_capability) != 0) {
    my_snprintf(msg, sizeof(msg), "Client capability string: %s",
                our_capability);
    append_output_window(msg);
    my_snprintf(msg, sizeof(msg), "Server capability string: %s",
                packet->capability);
    append_output_window(msg);
  }
}

void handle_game_state(struct packet_generic_integer *packet)
{
  // The range test relies on the order of the enum and must come before the cast, since the number
  // is whatever the server sent.
  if (packet->value < CLIENT_PRE_GAME_STATE
      || packet->value > CLIENT_GAME_OVER_STATE) {
    packhand_log_bad("Received bad game state %d", packet->value);
    return;
  }

  const enum client_states value =
      static_cast<enum client_states>(packet->value);
  // Taken before set_client_state overwrites the old state; the redraw at the end depends on it.
  const bool changed = get_client_state() != value;

  // The game can start while we are still choosing a nation, and the dialog is then of no more
  // use. The test needs the old state, so it has to stay above set_client_state.
  if (get_client_state() == CLIENT_SELECT_RACE_STATE
      && value == CLIENT_GAME_RUNNING_STATE && game.player_ptr
      && game.player_ptr->nation == NO_NATION_SELECTED) {
    popdown_races_dialog();
  }

  set_client_state(value);

  if (get_client_state() == CLIENT_GAME_RUNNING_STATE) {
    refresh_overview_canvas();
    refresh_overview_viewrect();
    // The order matters from here on: the unit label and the centring come after update_unit_focus
    // because they use the unit it has settled on.
    player_set_unit_focus_status(game.player_ptr);
    update_info_label();
    update_unit_focus();
    update_unit_info_label(get_unit_in_focus());
    center_on_something();
    free_intro_radar_sprites();
    agents_game_start();
  }

  if (get_client_state() == CLIENT_GAME_OVER_STATE) {
    refresh_overview_canvas();
    refresh_overview_viewrect();
    update_info_label();
    update_unit_focus();
    // No unit is described once the game is over, even if one is still in focus.
    update_unit_info_label(nullptr);
  }

  // A repeated packet with the same state does not redraw the whole map.
  if (changed && can_client_change_view()) {
    update_map_canvas_visible();
  }
}

void handle_before_new_year(void)
{
  clear_notify_window();
  // Raised before the agents are told, so they already see the new number. A later game info
  // packet overwrites the count with the server's own.
  game.turn++;
  agents_before_new_turn();
}

void handle_new_year(struct packet_new_year *ppacket)
{
  game.year = ppacket->year;
  /* The before-new-year packet has already counted the turn. */
  update_info_label();
  player_set_unit_focus_status(game.player_ptr);
  update_unit_focus();
  auto_center_on_focus_unit();
  update_unit_info_label(get_unit_in_focus());
  update_menus();

  // The countdown starts again from the full timeout; 0 means there is no limit. handle_game_info
  // may later replace it with the seconds really left.
  seconds_to_turndone = game.timeout;
  queue_mapview_update(UPDATE_CITY_DESCRIPTIONS);

  // Under computer control the bell rings only if the user ends turns by hand, because otherwise
  // handle_start_turn ends the turn at once. The position -1, -1 stands for no place on the map.
  if (sound_bell_at_new_turn && game.player_ptr
      && (!game.player_ptr->ai.control || ai_manual_turn_done)) {
    create_event(-1, -1, E_TURN_BELL, "Start of turn %d", game.turn);
  }
  agents_new_turn();
}

void handle_start_turn(void)
{
  agents_start_turn();
  non_ai_unit_focus = false;
  // Must be cleared before the button is updated and before user_ended_turn below, which may end
  // this same turn; clearing it afterwards would wipe out the new state.
  turn_done_sent = false;
  update_turn_done_button_state();

  // A player under computer control ends the turn right here, unless the user asked to do that by
  // hand. The agents have had their call by then.
  if (game.player_ptr && game.player_ptr->ai.control && !ai_manual_turn_done) {
    user_ended_turn();
  }
}

/* ---- text packets ------------------------------------------------------ */

void play_sound_for_event(enum event_type type)
{
  const char *sound_tag = get_sound_tag_for_event(type);

  if (sound_tag) {
    audio_play_sound(sound_tag, nullptr);
  }
}

void handle_chat_msg(struct packet_generic_message *packet)
{
  // The default stays in force for events outside the table: negative ones go quietly to the chat
  // output, and too large ones do so after a log line.
  int where = MW_OUTPUT;
  const int event = packet->event;

  // Both ends are tested before the event is used as an index, as messages_where has exactly
  // E_LAST entries.
  if (event > E_LAST - 1) {
    freelog(LOG_NORMAL, "Unknown event type %d!", event);
  } else if (event >= 0) {
    where = messages_where[event];
  }

  // The bits are independent of each other. A value of 3 writes to the chat output and to the
  // messages window but opens no popup; 0 shows the message nowhere.
  if (where & MW_OUTPUT) {
    append_output_window(packet->message);
  }
  if (where & MW_MESSAGES) {
    add_notify_window(packet);
  }
  if ((where & MW_POPUP) && !ai_suppresses_popups()) {
    char caption[] = "Popup Request";

    popup_notify_goto_dialog(caption, packet->message, packet->x, packet->y);
  }
  // The sound does not depend on where the message went, so it plays even for an event that is
  // shown nowhere or whose popup was held back.
  if (event >= 0 && event < E_LAST) {
    play_sound_for_event(static_cast<enum event_type>(event));
  }
}

void handle_page_msg(struct packet_generic_message *packet)
{
  char text[MAX_LEN_MSG];
  char empty1[] = "", empty2[] = "";
  // The dialog texts are plain char pointers, so the empty defaults are writable arrays rather
  // than string literals. A message without a line break becomes a caption with nothing below it.
  char *caption = text, *headline = empty1, *lines = empty2;

  // The splitting below writes zero bytes into the text, so it works on a copy and leaves the
  // packet as it was. Text beyond MAX_LEN_MSG is cut off.
  sz_strlcpy(text, packet->message);
  // The first two line breaks divide the text and later ones stay in the body:
  // "Report\nRome\na\nb" gives the caption "Report", the headline "Rome" and the lines "a\nb".
  if (char *nl = strchr(caption, '\n')) {
    *nl = '\0';
    headline = nl + 1;
    if (char *nl2 = strchr(headline, '\n')) {
      *nl2 = '\0';
      lines = nl2 + 1;
    }
  }

  // Leaving here skips the sound as well. Only broadcast reports are held back; other pages appear
  // even under computer control.
  if (ai_suppresses_popups() && packet->event == E_BROADCAST_REPORT) {
    return;
  }
  popup_notify_dialog(caption, headline, lines);
  if (packet->event >= 0 && packet->event < E_LAST) {
    play_sound_for_event(static_cast<enum event_type>(packet->event));
  }
}

/* ---- game and map ------------------------------------------------------ */

void handle_map_info(struct packet_map_info *pinfo)
{
  // The sizes are accepted once per map. Changing them later would no longer match the tiles that
  // map_allocate has set up.
  if (!map_is_empty()) {
    packhand_log_bad("Received map info for a map already known; ignored");
    return;
  }
  // Each side is tested before the product, so a side above 255 ends the test without being
  // multiplied.
  if (pinfo->xsize > MAP_MAX_LINEAR_SIZE || pinfo->ysize > MAP_MAX_LINEAR_SIZE
      || pinfo->xsize * pinfo->ysize > MAP_MAX_SIZE) {
    packhand_log_bad("Received bad map size %dx%d", pinfo->xsize,
                     pinfo->ysize);
    return;
  }

  map.xsize = pinfo->xsize;
  map.ysize = pinfo->ysize;
  map.topology_id = pinfo->topology_id;
  map.is_earth = pinfo->is_earth;

  // The dimensions and topology must be stored before this call, and the goto data is set up only
  // once the map exists.
  map_allocate();
  init_client_goto();

  // Small maps get larger overview tiles: a width of 40 gives 120 / 40 + 1 = 4, 80 gives 2 and 200
  // gives 1. Adding 1 keeps the tile from shrinking to nothing when the width is above 120.
  const int overview_tile = 120 / map.xsize + 1;

  OVERVIEW_TILE_WIDTH = overview_tile;
  OVERVIEW_TILE_HEIGHT = overview_tile;
  set_overview_dimensions(map.xsize, map.ysize);
}

void handle_game_info(struct packet_game_info *pinfo)
{
  if (pinfo->nplayers < 0 || pinfo->nplayers > MAX_NUM_PLAYER_SLOTS) {
    packhand_log_bad("Received bad player count %d", pinfo->nplayers);
    return;
  }
  if (pinfo->nplayers < game.nplayers) {
    /* Players leave through the removal packet only: a smaller count
     * would strand the records (and units) of the slots above it. */
    packhand_log_bad("Received player count %d below the known %d",
                     pinfo->nplayers, game.nplayers);
    return;
  }

  game.gold = pinfo->gold;
  game.tech = pinfo->tech;
  game.researchcost = pinfo->researchcost;
  game.skill_level = pinfo->skill_level;
  game.timeout = pinfo->timeout;
  game.diplomacy = pinfo->diplomacy;
  game.end_year = pinfo->end_year;
  game.year = pinfo->year;
  game.turn = pinfo->turn;
  game.min_players = pinfo->min_players;
  game.max_players = pinfo->max_players;
  // This widens the range packhand_valid_player accepts, so packets about newly added players pass
  // from here on. The checks above ensure that it never shrinks here.
  game.nplayers = pinfo->nplayers;
  game.globalwarming = pinfo->globalwarming;
  game.heating = pinfo->heating;
  game.nuclearwinter = pinfo->nuclearwinter;
  game.cooling = pinfo->cooling;

  // Our own player and the improvement states are set up only before the map view is active. In a
  // running game the packet leaves both alone here, so game.player_ptr stays fixed.
  if (!can_client_change_view()) {
    improvement_status_init(game.improvements, B_LAST);
    if (pinfo->player_idx >= 0 && pinfo->player_idx < MAX_NUM_PLAYER_SLOTS) {
      game.player_idx = pinfo->player_idx;
      game.player_ptr = &game.players[game.player_idx];
    }
  }

  for (int i = 0; i < A_LAST; i++) {
    game.global_advances[i] = pinfo->global_advances[i];
  }
  for (int i = 0; i < B_LAST; i++) {
    game.global_wonders[i] = pinfo->global_wonders[i];
    // Handles world-wide wonders whose city we do not know. An id of 0 or less means no such
    // wonder stands, so its effect is off. A positive id, say 57 with no city 57 known to us,
    // switches the effect on, but only from I_NONE, so that other states are kept.
    if (i < game.num_impr_types && is_wonder(i)
        && get_improvement_type(i)->equiv_range == IR_WORLD
        && !find_city_by_id(game.global_wonders[i])) {
      if (game.global_wonders[i] <= 0) {
        if (game.improvements[i] != I_NONE) {
          game.improvements[i] = I_NONE;
        }
      } else if (game.improvements[i] == I_NONE) {
        game.improvements[i] = I_ACTIVE;
      }
    }
  }

  if (get_client_state() == CLIENT_SELECT_RACE_STATE) {
    popdown_races_dialog();
  }

  game.techpenalty = pinfo->techpenalty;
  game.foodbox = pinfo->foodbox;
  game.zyrstyle = pinfo->zyrstyle;
  game.unhappysize = pinfo->unhappysize;
  game.cityfactor = pinfo->cityfactor;

  // Compared before game.spacerace is overwritten below. The help texts themselves are rebuilt
  // further down, when the new value is in place.
  const bool boot_help =
      can_client_change_view() && game.spacerace != pinfo->spacerace;

  game.spacerace = pinfo->spacerace;
  // With a timeout set, a packet without remaining seconds leaves the running countdown alone.
  // Without a timeout the countdown is put to 0.
  if (game.timeout != 0) {
    if (pinfo->seconds_to_turndone != 0) {
      seconds_to_turndone = pinfo->seconds_to_turndone;
    }
  } else {
    seconds_to_turndone = 0;
  }

  if (boot_help) {
    boot_help_texts();
  }
  update_unit_focus();
}

/* ---- players ----------------------------------------------------------- */

bool read_player_info_techs(struct player *pplayer, const char *inventions)
{
  // Becomes true only when an advance is gained or lost. A step between unknown and reachable
  // changes no effects and leaves it false.
  bool need_effect_update = false;
  /* Only the digits that came: a short text leaves the rest unchanged. */
  const size_t len = strnlen(inventions, PACKET_INVENTIONS_LEN);
  // Limited by the ruleset's number of advances and by the size of the inventions array, whichever
  // is smaller.
  const int ntechs = MIN(game.num_tech_types, A_LAST);

  for (int i = 0; i < ntechs && static_cast<size_t>(i) < len; i++) {
    // '0' gives 0 and '1' gives 1, while a character below '0' gives a negative number. The range
    // test below catches that, and the bad entry alone is skipped.
    const int digit = inventions[i] - '0';

    if (digit < TECH_UNKNOWN || digit > TECH_REACHABLE) {
      packhand_log_bad("Received bad advance state '%c' for %d", inventions[i],
                       i);
      continue;
    }

    const enum tech_state newstate = static_cast<enum tech_state>(digit);
    const enum tech_state oldstate = pplayer->research.inventions[i].state;

    if (i == A_NONE && newstate != TECH_KNOWN) {
      /* "None" is known to everybody; the research rules rely on it. */
      packhand_log_bad("Received advance None as not known; ignored");
      continue;
    }

    pplayer->research.inventions[i].state = newstate;
    if (newstate != oldstate
        && (newstate == TECH_KNOWN || oldstate == TECH_KNOWN)) {
      need_effect_update = true;
    }
  }

  // Obsolescence depends on known advances, so it is worked out again only after the whole text
  // has been read, once rather than per advance.
  if (need_effect_update) {
    improvements_update_obsolete();
  }
  // Runs even when no state changed. The caller stores the researched advance and the goal only
  // after this returns.
  update_research(pplayer);
  return need_effect_update;
}

namespace {

/* The index checks of a player packet that the stateless check of the
 * wire layer cannot make. */
const char *bad_player_info(const struct packet_player_info *pinfo)
{
  // This must be the first check, as the handler uses the number as an index. The returned field
  // name goes into the log message.
  if (!packhand_valid_player(pinfo->playerno)) {
    return "playerno";
  }
  // Both forms of "no nation" pass. A nation_count of 0 means the nations are not known yet, and
  // then only negative numbers can be refused.
  if (pinfo->nation != NO_NATION_SELECTED && pinfo->nation != 255
      && (pinfo->nation < 0
          || (game.nation_count > 0 && pinfo->nation >= game.nation_count))) {
    return "nation";
  }
  /* "No government yet" is only for the time before the rules: once they
   * are known every player has one of theirs, and the readers of the
   * player's rules (labels, rates, city rules) look it up. */
  if (game.government_count > 0
      && (pinfo->government < 0
          || pinfo->government >= game.government_count)) {
    return "government";
  }
  // As with nations, the upper limit applies only once the number of styles is known.
  if (pinfo->city_style < 0
      || (game.styles_count > 0 && pinfo->city_style >= game.styles_count)) {
    return "city_style";
  }
  return nullptr;
}

} // namespace

void handle_player_info(struct packet_player_info *pinfo)
{
  // All checks come before the first write, so a refused packet leaves the player's record as it
  // was.
  if (const char *bad = bad_player_info(pinfo)) {
    packhand_log_bad("Received bad player info (%s %d); ignored", bad,
                     pinfo->playerno);
    return;
  }

  struct player *pplayer = &game.players[pinfo->playerno];
  const bool is_me = pplayer == game.player_ptr;

  utf8_strlcpy(pplayer->name, pinfo->name);
  /* 255: the wire form of no nation yet. */
  pplayer->nation = pinfo->nation == 255 ? NO_NATION_SELECTED : pinfo->nation;
  pplayer->is_male = pinfo->is_male;
  pplayer->team = pinfo->team;

  pplayer->economic.gold = pinfo->gold;
  pplayer->economic.tax = pinfo->tax;
  pplayer->economic.science = pinfo->science;
  pplayer->economic.luxury = pinfo->luxury;
  pplayer->government = pinfo->government;
  pplayer->embassy = static_cast<std::uint32_t>(pinfo->embassy);
  pplayer->gives_shared_vision = pinfo->gives_shared_vision;
  pplayer->city_style = pinfo->city_style;
  // All slots are copied, not just the players known now, so that the entry for a slot filled
  // later is not stale.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    pplayer->diplstates[i].type = pinfo->diplstates[i].type;
    pplayer->diplstates[i].turns_left = pinfo->diplstates[i].turns_left;
    pplayer->diplstates[i].has_reason_to_cancel =
        pinfo->diplstates[i].has_reason_to_cancel;
    pplayer->diplstates[i].contact_turns_left =
        pinfo->diplstates[i].contact_turns_left;
  }
  pplayer->reputation = pinfo->reputation;
  pplayer->is_connected = pinfo->is_connected;

  const bool new_tech = read_player_info_techs(pplayer, pinfo->inventions);
  // Compared before the new research and goal are stored below; afterwards the two sides would be
  // equal and the science dialog would never pop up.
  const bool poptechup = pplayer->research.researching != pinfo->researching
                         || pplayer->ai.tech_goal != pinfo->tech_goal;

  pplayer->research.bulbs_researched = pinfo->bulbs_researched;
  pplayer->research.techs_researched = pinfo->techs_researched;
  pplayer->research.researching = pinfo->researching;
  pplayer->future_tech = pinfo->future_tech;
  pplayer->ai.tech_goal = pinfo->tech_goal;

  if (can_client_change_view() && is_me) {
    if (poptechup || new_tech) {
      science_dialog_update();
    }
    // An open dialog is refreshed for any change, but it is popped up only for a new research or
    // goal, and under computer control only if the user wants popups.
    if (poptechup && (!game.player_ptr->ai.control || ai_popup_windows)) {
      popup_science_dialog(false);
    }
    if (new_tech && get_unit_in_focus()) {
      update_menus();
    }
    economy_report_dialog_update();
    activeunits_report_dialog_update();
    city_report_dialog_update();
  }

  // For our own player the flag is stored before the button is updated, so that the button shows
  // the new state. The assignment below does the same for everybody else.
  if (is_me && pplayer->turn_done != pinfo->turn_done) {
    pplayer->turn_done = pinfo->turn_done;
    update_turn_done_button_state();
  }
  pplayer->turn_done = pinfo->turn_done;
  pplayer->nturns_idle = pinfo->nturns_idle;
  pplayer->is_alive = pinfo->is_alive;
  pplayer->ai.barbarian_type =
      static_cast<enum barbarian_type>(pinfo->barbarian_type);
  pplayer->revolution = pinfo->revolution;

  // The new value is stored before the message is built, since the text reads it back through
  // game.player_ptr. The revolution test below relies on it too.
  if (pplayer->ai.control != pinfo->ai) {
    pplayer->ai.control = pinfo->ai;
    if (is_me) {
      char msg[64];

      my_snprintf(msg, sizeof(msg), "AI Mode is now %s.",
                  game.player_ptr->ai.control ? "ON" : "OFF");
      append_output_window(msg);
    }
  }

  // A counter from 1 to 5 means the revolution is still running. With 2 nothing happens; with 0
  // and the government still at anarchy it is over, and choose_government either sends the earlier
  // choice or asks the user.
  if (is_me && (pplayer->revolution < 1 || pplayer->revolution > 5)
      && pplayer->government == game.government_when_anarchy
      && (!game.player_ptr->ai.control || ai_popup_windows)
      && can_client_change_view()) {
    create_event(-1, -1, E_REVOLT_DONE, "Game: Revolution finished");
    choose_government();
  }

  update_players_dialog();
  update_worklist_report_dialog();
  upgrade_canvas_clipboard();

  if (is_me && can_client_change_view()) {
    update_info_label();
  }
}

/* ---- government choice ------------------------------------------------- */

void target_government_init(void)
{
  // Forgets a pending choice, so that the next finished revolution asks the user instead of
  // sending an old one.
  government_selected = false;
}

// The first half of changing to a wanted government: it asks for the revolution and remembers the
// target, which choose_government sends once anarchy has run its course.
void set_government_choice(int government)
{
  // A second call while a choice is pending only replaces the target and sends no further request.
  // Picking the present government sends nothing either.
  if (!government_selected && game.player_ptr
      && government != game.player_ptr->government
      && can_client_issue_orders()) {
    struct packet_player_request packet = {};

    send_packet_player_request(&aconnection, &packet,
                               PACKET_PLAYER_REVOLUTION);
    government_selected = true;
  }
  government_choice = government;
}

void start_revolution(void)
{
  struct packet_player_request packet = {};

  // A revolution started this way has no target, so clearing the flag makes choose_government open
  // the dialog when it ends.
  government_selected = false;
  send_packet_player_request(&aconnection, &packet, PACKET_PLAYER_REVOLUTION);
}

void choose_government(void)
{
  if (government_selected) {
    struct packet_player_request packet = {};

    packet.government = government_choice;
    send_packet_player_request(&aconnection, &packet,
                               PACKET_PLAYER_GOVERNMENT);
    // The choice is used up once it is sent; a later revolution starts without one.
    government_selected = false;
  } else if (!client_is_observer()) {
    // Reached only without a pending choice. Observers do not get the dialog, as the choice is not
    // theirs.
    popup_government_dialog();
  }
}

/* ---- connections and pings --------------------------------------------- */

void handle_conn_info(struct packet_conn_info *pinfo)
{
  struct connection *pconn = find_conn_by_id(pinfo->id);

  freelog(LOG_DEBUG, "conn_info id%d used%d est%d plr%d obs%d acc%d",
          pinfo->id, pinfo->used, pinfo->established, pinfo->player_num,
          pinfo->observer, pinfo->access_level);
  freelog(LOG_DEBUG, "conn_info \"%s\" \"%s\" \"%s\"", pinfo->username,
          pinfo->addr, pinfo->capability);

  // A record marked as not used is the server's way to say that the connection is gone.
  if (!pinfo->used) {
    if (!pconn) {
      freelog(LOG_VERBOSE, "Server removed unknown connection %d", pinfo->id);
      // Nothing changed in our lists, so the dialogs below need no update.
      return;
    }
    client_remove_cli_conn(pconn);
  } else {
    // A number that is no valid player is not an error here: it describes a connection without a
    // player, and pplayer stays null.
    struct player *pplayer = packhand_valid_player(pinfo->player_num)
                                 ? &game.players[pinfo->player_num]
                                 : nullptr;

    if (!pconn) {
      freelog(LOG_VERBOSE, "Server reports new connection %d %s", pinfo->id,
              pinfo->username);
      // This record only describes somebody else's link to the server, so it has no socket and no
      // buffers. The ping time of -1 stands until handle_ping_info brings a measured one.
      pconn = new connection{};
      pconn->sock = -1;
      pconn->buffer = nullptr;
      pconn->send_buffer = nullptr;
      pconn->ping_time = -1.0;
      if (pplayer) {
        conn_list_insert_back(&pplayer->connections, pconn);
      }
      conn_list_insert_back(&game.all_connections, pconn);
      conn_list_insert_back(&game.est_connections, pconn);
      conn_list_insert_back(&game.game_connections, pconn);
    } else {
      freelog(LOG_DEBUG, "Server reports updated connection %d %s", pinfo->id,
              pinfo->username);
      // A connection that changes player must leave the old player's list before it joins the new
      // one. This has to happen while pconn->player still names the old player, so before the
      // assignment further down.
      if (pplayer != pconn->player) {
        if (pconn->player) {
          conn_list_unlink(&pconn->player->connections, pconn);
        }
        if (pplayer) {
          conn_list_insert_back(&pplayer->connections, pconn);
        }
      }
    }
    pconn->id = pinfo->id;
    pconn->established = pinfo->established;
    pconn->observer = pinfo->observer;
    pconn->access_level = pinfo->access_level;
    pconn->player = pplayer;
    utf8_strlcpy(pconn->username, pinfo->username);
    utf8_strlcpy(pconn->addr, pinfo->addr);
    sz_strlcpy(pconn->capability, pinfo->capability);

    // Our own link is held in aconnection, separate from the record in the lists, so the fields
    // that can change are copied over as well.
    if (pinfo->id == aconnection.id) {
      aconnection.established = pconn->established;
      aconnection.observer = pconn->observer;
      aconnection.access_level = pconn->access_level;
      aconnection.player = pplayer;
    }
  }

  update_players_dialog();
  update_conn_list_dialog();
}

void handle_ping_info(struct packet_ping_info *packet)
{
  // The count comes from the packet and drives the indexing below, so it is limited at both ends;
  // a negative count becomes 0 and nothing is read.
  const int n = CLIP(0, packet->connections, MAX_NUM_PLAYERS);

  for (int i = 0; i < n; i++) {
    struct connection *pconn = find_conn_by_id(packet->conn_id[i]);

    // A ping for a connection we do not know is skipped without stopping the rest.
    if (!pconn) {
      continue;
    }
    pconn->ping_time = packet->ping_time[i];
    freelog(LOG_DEBUG, "conn-id=%d, ping=%fs", pconn->id, pconn->ping_time);
  }
  update_players_dialog();
}

/* ---- tiles ------------------------------------------------------------- */

void handle_tile_info(struct packet_tile_info *packet)
{
  const int x = packet->x, y = packet->y;

  if (!packhand_valid_map_pos(x, y)) {
    packhand_log_bad("Received tile info for bad position (%d, %d)", x, y);
    return;
  }
  /* A tile shown to us has a terrain: the map, the texts and the move
   * rules look it up. */
  if (packet->type < 0 || packet->type > T_UNKNOWN
      || packet->known < TILE_UNKNOWN || packet->known > TILE_KNOWN
      || (packet->known != TILE_UNKNOWN && packet->type >= T_COUNT)
      || (packet->owner != 65535 && !packhand_valid_player(packet->owner))
      || packet->continent > map_num_tiles()) {
    packhand_log_bad("Received bad tile info for (%d, %d)", x, y);
    return;
  }

  struct tile *ptile = map_get_tile(x, y);
  // Kept because ptile->known is overwritten below, while the removal of units and the redraw both
  // need to know what we saw before.
  const enum known_type old_known = static_cast<enum known_type>(ptile->known);
  // Covers terrain, special and owner. A change of visibility or continent alone does not set it.
  bool tile_changed = false;

  if (ptile->terrain != packet->type) {
    tile_changed = true;
    ptile->terrain = static_cast<enum tile_terrain_type>(packet->type);
  }
  if (ptile->special != packet->special) {
    tile_changed = true;
    ptile->special = static_cast<enum tile_special_type>(packet->special);
  }

  // 65535 is the wire form of no owner. Any other number has passed the player check above and can
  // be used as an index.
  struct player *owner =
      packet->owner == 65535 ? nullptr : &game.players[packet->owner];

  if (ptile->owner != owner) {
    ptile->owner = owner;
    tile_changed = true;
  }
  ptile->known = static_cast<std::uint32_t>(packet->known);
  // Must follow the storing of terrain and special, so that the costs are worked out from the new
  // tile.
  reset_move_costs(x, y);

  // This relies on the order unknown, fogged, known. A tile that was fogged and stays fogged keeps
  // its units, while one that falls from known to fogged loses them.
  if ((old_known == TILE_KNOWN && packet->known <= TILE_KNOWN_FOGGED)
      || packet->known == TILE_UNKNOWN) {
    /* Fogged: the units shown there are no longer seen; and no unit stands
     * on a tile we do not know.  Removal unlinks each unit from this list,
     * so the head is taken each time. */
    while (unit_list_size(&ptile->units) > 0) {
      client_remove_unit(unit_list_get(&ptile->units, 0));
    }
  }

  const int old_continent = ptile->continent;

  // A tile moving from one continent to another means the numbering has changed, so the highest
  // number is gathered afresh. With a count of 7, a tile going from 3 to 5 first sets 0, and the
  // next step raises it to 5. A tile that had no continent yet does not reset it.
  if (old_continent != packet->continent && old_continent != 0) {
    map.num_continents = 0;
  }
  ptile->continent = packet->continent;
  // The count follows the highest number seen so far, and the per-island improvement data is
  // allotted again whenever it rises.
  if (packet->continent > map.num_continents) {
    map.num_continents = packet->continent;
    allot_island_improvs();
  }

  if (can_client_change_view()) {
    if (tile_changed || old_known != packet->known) {
      refresh_tile_mapcanvas(x, y, false);
    }
    // Terrain, specials and owner can show in how the neighbours are drawn, so all adjacent known
    // tiles are redrawn too.
    if (tile_changed) {
      adjc_iterate(x, y, x1, y1) {
        if (map_get_tile(x1, y1)->known != TILE_UNKNOWN) {
          refresh_tile_mapcanvas(x1, y1, false);
        }
      } adjc_iterate_end;
    } else if (old_known == TILE_UNKNOWN && packet->known != TILE_UNKNOWN) {
      // If the tile only came into view, without any change in its contents, the neighbours in the
      // cardinal directions are enough.
      cardinal_adjc_iterate(x, y, x1, y1) {
        if (map_get_tile(x1, y1)->known != TILE_UNKNOWN) {
          refresh_tile_mapcanvas(x1, y1, false);
        }
      } cardinal_adjc_iterate_end;
    }
  }
}

/* ---- spaceships -------------------------------------------------------- */

void handle_spaceship_info(struct packet_spaceship_info *p)
{
  // The parts are tested for negative values as well as their sums, since a sum can hide one: fuel
  // -3 and propulsion 5 would add up to a harmless-looking 2.
  if (!packhand_valid_player(p->player_num) || p->structurals < 0
      || p->structurals > NUM_SS_STRUCTURALS || p->components < 0
      || p->components > NUM_SS_COMPONENTS || p->modules < 0
      || p->modules > NUM_SS_MODULES || p->fuel < 0 || p->propulsion < 0
      || p->fuel + p->propulsion > NUM_SS_COMPONENTS || p->habitation < 0
      || p->life_support < 0 || p->solar_panels < 0
      || p->habitation + p->life_support + p->solar_panels > NUM_SS_MODULES
      || p->sship_state < SSHIP_NONE || p->sship_state > SSHIP_ARRIVED) {
    packhand_log_bad("Received bad spaceship info for player %d",
                     p->player_num);
    return;
  }

  struct player *pplayer = &game.players[p->player_num];
  struct player_spaceship *ship = &pplayer->spaceship;
  // The text may fill its field without a closing zero, so the length is limited to the field.
  const size_t len = strnlen(p->structure, PACKET_SS_STRUCTURE_LEN);

  ship->state = p->sship_state;
  ship->structurals = p->structurals;
  ship->components = p->components;
  ship->modules = p->modules;
  ship->fuel = p->fuel;
  ship->propulsion = p->propulsion;
  ship->habitation = p->habitation;
  ship->life_support = p->life_support;
  ship->solar_panels = p->solar_panels;
  ship->launch_year = p->launch_year;
  ship->population = p->population;
  ship->mass = p->mass;
  ship->support_rate = p->support_rate;
  ship->energy_rate = p->energy_rate;
  ship->success_rate = p->success_rate;
  ship->travel_time = p->travel_time;

  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    // Structurals beyond the end of a short text count as not built, unlike advances in
    // read_player_info_techs, which keep their old state.
    const char c = static_cast<size_t>(i) < len ? p->structure[i] : '0';

    if (c == '0') {
      ship->structure[i] = false;
    } else if (c == '1') {
      ship->structure[i] = true;
    } else {
      packhand_log_bad("invalid spaceship structure '%c' %d", c, i);
      ship->structure[i] = false;
    }
  }

  // Parts are placed automatically only for our own ship; those of other players are just shown.
  if (pplayer != game.player_ptr) {
    refresh_spaceship_dialog(pplayer);
    return;
  }
  update_menus();
  // One part at most is requested per packet. The dialog is refreshed only when nothing was sent;
  // otherwise the ship is about to change again.
  if (!spaceship_autoplace(pplayer, ship)) {
    refresh_spaceship_dialog(pplayer);
  }
}

namespace {

// Returns true every time, so that spaceship_autoplace can pass it on as "a request was sent".
bool send_spaceship_action(int action, int num)
{
  struct packet_spaceship_action packet = {};

  packet.action = action;
  packet.num = num;
  send_packet_spaceship_action(&aconnection, &packet);
  return true;
}

/* Which module kind to place next, all three kinds being present. */
int next_module_action(const struct player *pplayer,
                       const struct player_spaceship *ship)
{
  // The sum of the two living kinds is compared with twice the solar panels, which aims at one
  // panel for each pair of habitation and life support.
  const int s = ship->habitation + ship->life_support;
  const bool nice = government_has_hint(get_gov_pplayer(pplayer), G_IS_NICE);

  // Missing panels come first: with 2 habitation, 2 life support and 1 panel, 2 is less than 4, so
  // a panel is next.
  if (2 * ship->solar_panels < s) {
    return SSHIP_ACT_PLACE_SOLAR_PANELS;
  }
  if (ship->habitation < ship->life_support) {
    // With 1 habitation, 2 life support and 2 panels, 4 is more than 3 and habitation catches up.
    // At an exact balance, such as 1, 3 and 2, the government's hint decides.
    if (2 * ship->solar_panels > s) {
      return SSHIP_ACT_PLACE_HABITATION;
    }
    return nice ? SSHIP_ACT_PLACE_SOLAR_PANELS : SSHIP_ACT_PLACE_HABITATION;
  }
  if (ship->life_support < ship->habitation) {
    return SSHIP_ACT_PLACE_LIFE_SUPPORT;
  }
  // From here on habitation and life support are equal in number and there are enough panels.
  if (!nice) {
    return SSHIP_ACT_PLACE_HABITATION;
  }
  // With one of each kind, 2 is not more than 2 and another panel follows. With 1, 1 and 2 panels,
  // life support is next.
  return 2 * ship->solar_panels > s ? SSHIP_ACT_PLACE_LIFE_SUPPORT
                                    : SSHIP_ACT_PLACE_SOLAR_PANELS;
}

} // namespace

// Requests the next part that is delivered but not yet placed: modules first, then components,
// then structurals. It does not change the ship itself; the new counts arrive with a later
// spaceship info. Returns false if nothing was requested.
bool spaceship_autoplace(struct player *pplayer, struct player_spaceship *ship)
{
  // ship->modules counts the delivered modules and the three kinds count the placed ones, so a
  // smaller sum means some are waiting.
  if (ship->habitation + ship->life_support + ship->solar_panels
      < ship->modules) {
    int action;

    // One module of each kind is placed before the balance between them is considered.
    if (ship->habitation == 0) {
      action = SSHIP_ACT_PLACE_HABITATION;
    } else if (ship->life_support == 0) {
      action = SSHIP_ACT_PLACE_LIFE_SUPPORT;
    } else if (ship->solar_panels == 0) {
      action = SSHIP_ACT_PLACE_SOLAR_PANELS;
    } else {
      action = next_module_action(pplayer, ship);
    }

    // Modules are requested by their number within their kind, counted from 1: with 2 habitation
    // modules placed, the next request carries 3.
    const int count = action == SSHIP_ACT_PLACE_HABITATION ? ship->habitation
                      : action == SSHIP_ACT_PLACE_LIFE_SUPPORT
                          ? ship->life_support
                          : ship->solar_panels;

    // Each kind may take a third of the module places. When the chosen kind is full the call ends
    // here, and components and structurals are not tried either.
    if (count + 1 > NUM_SS_MODULES / 3) {
      freelog(LOG_ERROR, "spaceship autoplace: no room for another module");
      return false;
    }
    return send_spaceship_action(action, count + 1);
  }

  if (ship->fuel + ship->propulsion < ship->components) {
    // Fuel and propulsion alternate, with fuel first: from 0 and 0 comes fuel 1, then propulsion
    // 1, then fuel 2.
    if (ship->propulsion < ship->fuel) {
      return send_spaceship_action(SSHIP_ACT_PLACE_PROPULSION,
                                   ship->propulsion + 1);
    }
    return send_spaceship_action(SSHIP_ACT_PLACE_FUEL, ship->fuel + 1);
  }

  if (num_spaceship_structurals_placed(ship) >= ship->structurals) {
    return false;
  }

  /* The first structure to aim for. */
  int req = -1;

  // Structural 0 goes before all others; each search below runs only while req is still negative.
  if (!ship->structure[0]) {
    req = 0;
  }
  const int first_modules[3] = {ship->habitation, ship->life_support,
                                ship->solar_panels};

  // Next come the structurals that the first module of each kind needs. A negative requirement
  // means that it needs none.
  for (int k = 0; k < 3 && req < 0; k++) {
    const int r = modules_info[k].required;

    if (first_modules[k] > 0 && r >= 0 && !ship->structure[r]) {
      req = r;
    }
  }
  // Even entries are fuel and odd ones propulsion, in pairs. Entry 5 is the third propulsion unit,
  // and it counts only if at least 3 are placed, as 5 / 2 = 2 must be below the count.
  for (int i = 0; i < NUM_SS_COMPONENTS && req < 0; i++) {
    const int count = i % 2 == 0 ? ship->fuel : ship->propulsion;
    const int r = components_info[i].required;

    if (i / 2 < count && r >= 0 && !ship->structure[r]) {
      req = r;
    }
  }
  // The same for the remaining modules in groups of three: entry 7 is the third life support, from
  // 7 % 3 = 1 and 7 / 3 = 2.
  for (int i = 0; i < NUM_SS_MODULES && req < 0; i++) {
    const int count = first_modules[i % 3];
    const int r = modules_info[i].required;

    if (i / 3 < count && r >= 0 && !ship->structure[r]) {
      req = r;
    }
  }
  // When all placed parts have their support, the missing structural with the lowest number is
  // taken.
  for (int i = 0; i < NUM_SS_STRUCTURALS && req < 0; i++) {
    if (!ship->structure[i]) {
      req = i;
    }
  }
  if (req < 0) {
    return false;
  }

  /* Down the chain of supports to the last one still missing. */
  for (int steps = 0; steps < NUM_SS_STRUCTURALS; steps++) {
    // If the target is 9, which needs 6, which needs 2, and only 2 is built, the walk stops at 6
    // and that one is requested. The step limit ends the loop even if the table led round in a
    // circle.
    const int below = structurals_info[req].required;

    if (below < 0 || ship->structure[below]) {
      break;
    }
    req = below;
  }
  // Structurals are requested by their index, counted from 0, unlike modules and components.
  return send_spaceship_action(SSHIP_ACT_PLACE_STRUCTURAL, req);
}

/* ---- nation selection and players leaving ------------------------------ */

void handle_select_nation(struct packet_nations_used *packet)
{
  if (get_client_state() == CLIENT_SELECT_RACE_STATE) {
    // A null packet ends the selection and we wait for the game to start; otherwise the packet
    // tells the open dialog which nations are used.
    if (!packet) {
      set_client_state(CLIENT_WAITING_FOR_GAME_START_STATE);
      popdown_races_dialog();
    } else {
      races_toggles_set_sensitive(packet);
    }
  } else if (get_client_state() == CLIENT_PRE_GAME_STATE) {
    set_client_state(CLIENT_SELECT_RACE_STATE);
    // Observers enter the selection state as well but get no dialog.
    if (!client_is_observer()) {
      popup_races_dialog();
      // The dialog has to be open before its toggles can be set, so the used nations are applied
      // after the popup.
      if (packet) {
        races_toggles_set_sensitive(packet);
      }
    }
  } else {
    packhand_log_bad("got a select nation packet in an incompatible state");
  }
}

void handle_remove_player(struct packet_generic_integer *packet)
{
  if (!packhand_valid_player(packet->value)) {
    packhand_log_bad("Received removal of bad player %d", packet->value);
    return;
  }
  // game.player_ptr points into the player array and is used throughout the handlers, so our own
  // record must stay in place.
  if (game.player_ptr == &game.players[packet->value]) {
    packhand_log_bad("Received removal of our own player %d; ignored",
                     packet->value);
    return;
  }
  client_remove_player(packet->value);
}
