/*
 * gamesetup: game set-up, nation selection and computer players.
 */
#include "gamesetup.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <vector>

#include "attribute.h"
#include "citytools.h"
#include "connecthand.h"
#include "console.h"
#include "events.h"
#include "game.h"
#include "gamehand.h"
#include "gamelog.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapgen.h"
#include "maphand.h"
#include "meta.h"
#include "movement.h"
#include "nation.h"
#include "notify.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "ruleset.h"
#include "score.h"
#include "sernet.h"
#include "settlermap.h"
#include "shared.h"
#include "spacerace.h"
#include "srv_ai.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "stdinhand.h"
#include "support.h"
#include "team.h"
#include "unittools.h"

namespace {

/* The nations of this game: the first num_nations_avail entries of
 * nations_avail are still free; nations_used holds each nation's index
 * in nations_avail, or -1 once it is taken.  Both are sized by the
 * ruleset's playable nations and made anew for each game. */
std::vector<int> nations_avail;
std::vector<int> nations_used;
// Slots of nations_avail at or past this index hold stale numbers and must not be read.
int num_nations_avail = 0;

/* The user name of a computer player nobody has taken. */
constexpr const char *ANON_USER_NAME = "Unassigned";

// A nation without a class yields the empty string, so callers can compare with strcmp directly,
// and two classless nations count as the same class.
const char *nation_class(int nation)
{
  const char *c = get_nation_by_idx(nation)->class_;

  return c ? c : "";
}

/* Whether the nation is a playable one that no player holds yet. */
bool is_nation_available(int nation)
{
  // The size test comes first because nation numbers can lie past the playable ones; those are
  // reported as not available instead of indexing outside the vector.
  return nation >= 0 && nation < static_cast<int>(nations_used.size())
         && nations_used[static_cast<size_t>(nation)] != -1;
}

} // namespace

// Starts with every nation at its own index: three playable nations give 0, 1, 2 in both vectors.
// select_nations calls this on each attempt, so nations taken in an abandoned choice are free
// again.
void init_available_nations(void)
{
  // A negative count would turn into a huge size in the cast, hence the clamp to 0 before it.
  const size_t n = static_cast<size_t>(MAX(game.playable_nation_count, 0));

  nations_avail.assign(n, 0);
  nations_used.assign(n, 0);
  for (size_t i = 0; i < n; i++) {
    nations_avail[i] = static_cast<int>(i);
    nations_used[i] = static_cast<int>(i);
  }
  num_nations_avail = static_cast<int>(n);
}

namespace {

/* The computer players are made after the nation choice, when the
 * server is already in the running state although no turn has begun;
 * removing a player is allowed only before the game runs, so the removal
 * happens under the state of the choice. */
void remove_player_before_start(struct player *pplayer)
{
  // The caller's state is put back afterwards, so the change lasts just for the removal.
  const enum server_states state = server_state;

  server_state = SELECT_RACES_STATE;
  server_remove_player(pplayer);
  server_state = state;
}

// Keeps the choice in select_nations open. Computer players are left out because
// generate_ai_players gives them a nation later.
bool human_without_nation(void)
{
  players_iterate(pplayer) {
    if (pplayer->nation == NO_NATION_SELECTED && !pplayer->ai.control) {
      return true;
    }
  } players_iterate_end;
  return false;
}

/* Steps 5 to 8 of the set-up: the rules go out, and the human players
 * choose their nations.  Returns false when everybody left during the
 * choice and the game went back to pre-game (the caller waits for the
 * next start and comes back here). */
bool select_nations(void)
{
  send_rulesets(&game.game_connections);
  init_available_nations();

  // This has to come before the loop below. A disconnected player who is still under human control
  // and has no nation would otherwise hold the server in the choice, waiting for a packet that
  // cannot come.
  if (game.auto_ai_toggle) {
    players_iterate(pplayer) {
      if (!pplayer->is_connected && !pplayer->ai.control) {
        toggle_ai_player_direct(nullptr, pplayer);
      }
    } players_iterate_end;
  }

  // Running is assumed first, and one human without a nation turns it back into the choice. When
  // every human has a nation already, the waiting loop is skipped entirely.
  server_state = RUN_GAME_STATE;
  players_iterate(pplayer) {
    if (pplayer->nation == NO_NATION_SELECTED && !pplayer->ai.control) {
      send_select_nation(pplayer);
      server_state = SELECT_RACES_STATE;
    }
  } players_iterate_end;

  while (server_state == SELECT_RACES_STATE) {
    // Choices arrive in here: handle_alloc_nation sets the nation that the test below looks at.
    sniff_packets();
    if (human_without_nation()) {
      // Going back to the loop condition also ends the wait if the state was changed while packets
      // were read.
      continue;
    }
    if (game.nplayers == 0) {
      con_write(C_COMMENT, "Last player has disconnected: will need to "
                           "restart.");
      server_state = PRE_GAME_STATE;
      // A new start request moves the state on and ends this wait. Returning false then makes
      // srv_loop call the function again, with fresh rules and a fresh nation list.
      while (server_state == PRE_GAME_STATE) {
        sniff_packets();
      }
      return false;
    }
    server_state = RUN_GAME_STATE;
  }
  return true;
}

/* Step 15: players, teams and start positions of a new game. */
void prepare_new_game_players(void)
{
  game.fogofwar_old = game.fogofwar;
  allot_island_improvs();

  players_iterate(pplayer) {
    player_map_allocate(pplayer);
    init_tech(pplayer, game.tech);
    player_limit_to_government_rates(pplayer);
    pplayer->economic.gold = game.gold;
  } players_iterate_end;

  // Closes the game at its present size. It must follow generate_ai_players, which still limits
  // aifill by the old max_players: a game filled up to 5 players gets a limit of 5 here.
  game.max_players = game.nplayers;

  // Start positions that came with the map are kept.
  if (map.num_start_positions == 0) {
    create_start_positions();
  }

  /* Team mates are allies, see what the others see, and have embassies
   * with each other. */
  players_iterate(pplayer) {
    // Both loops run over all players, so each pair of team mates is met twice, once from each
    // side, and both get their own alliance, vision and embassy entries.
    players_iterate(pdest) {
      if (pplayer != pdest && pplayer->team != TEAM_NONE
          && pplayer->team == pdest->team) {
        pplayer->diplstates[pdest->player_no].type = DS_ALLIANCE;
        give_shared_vision(pplayer, pdest);
        // One bit per player number: if players 1 and 4 are team mates, player 1 gains bit 4 (16)
        // and player 4 gains bit 1 (2). The unsigned operand keeps the shift defined even for bit
        // 31.
        pplayer->embassy |= std::uint32_t{1} << pdest->player_no;
      }
    } players_iterate_end;
  } players_iterate_end;
}

} // namespace

/* ---- the game ---------------------------------------------------------- */

void srv_loop(void)
{
  freelog(LOG_NORMAL, "Now accepting new client connections.");
  // start_game ends this wait by changing the state.
  while (server_state == PRE_GAME_STATE) {
    sniff_packets();
  }

  /* A game loaded while waiting is not a new one. */
  const bool new_game = game.is_new_game;

  send_server_info_to_metaserver(true, false);

  if (new_game) {
    load_rulesets();
  }

  while (!select_nations()) {
    /* everybody left during the choice: the rules go out again */
  }
  if (server_state == GAME_OVER_STATE) {
    /* The server gave up waiting (idle) during the choice: the game is
     * not set up, and no later step may bring it back to running. */
    return;
  }

  // A seed of 0 asks for one from the clock. The mask keeps 31 bits, so the value fits a
  // non-negative int.
  if (game.randseed == 0) {
    game.randseed = static_cast<int>(time(nullptr) & 0x7fffffff);
  }
  // A generator that already has a state keeps it and the seed is not applied. This has to be
  // settled before the computer players are made, since their nations and names are drawn at
  // random.
  if (!myrand_is_init()) {
    mysrand(static_cast<RANDOM_TYPE>(game.randseed));
  }

  // Comes after the humans' choice, so computer players get what is left, and before
  // prepare_new_game_players, which needs the final number of players.
  if (new_game) {
    generate_ai_players();
  }

  // An existing map is kept, except in a new game with generator 0, where it is generated
  // regardless.
  if (map_is_empty() || (map.generator == 0 && new_game)) {
    map_fractal_generate();
  }
  if (map.num_continents == 0) {
    assign_continent_numbers();
  }
  gamelog_map();

  server_state = RUN_GAME_STATE;
  send_server_info_to_metaserver(true, false);

  if (new_game) {
    prepare_new_game_players();
  }

  initialize_move_costs();
  init_settlers();

  // In a loaded game the scores are worked out again and each computer player's skill level is
  // applied anew. In a new game generate_ai_players applies the level to the players it adds.
  if (!new_game) {
    players_iterate(pplayer) {
      zyr_score(pplayer);
      if (pplayer->ai.control) {
        set_ai_level_direct(pplayer, pplayer->ai.skill_level);
      }
    } players_iterate_end;
  }

  players_iterate(pplayer) {
    srv_ai_data_init(pplayer);
  } players_iterate_end;

  game.turn_start = time(nullptr);

  // The freeze and thaw packets enclose the whole bulk of state and have to stay a pair around it.
  lsend_packet_generic_empty(&game.game_connections, PACKET_FREEZE_HINT);
  send_all_info(&game.game_connections);
  lsend_packet_generic_empty(&game.game_connections, PACKET_THAW_HINT);

  if (new_game) {
    init_new_game();
  }

  // The steps above use the local copy new_game, so clearing the flag here does not disturb them.
  game.is_new_game = false;
  // Clients are told that the game runs after the full state has been sent, so they have the map
  // and players by then.
  send_game_state(&game.game_connections, CLIENT_GAME_RUNNING_STATE);

  main_loop();
}

// Does none of the set-up itself: it changes the state, and the waiting loop in srv_loop or
// select_nations picks that up and carries on.
void start_game(void)
{
  if (server_state != PRE_GAME_STATE) {
    con_puts(C_SYNTAX, "The game is already running.");
    return;
  }
  con_puts(C_OK, "Starting game.");
  server_state = SELECT_RACES_STATE;
  // Asks sniff_packets to return, so that the waiting loop gets to test the new state.
  force_end_of_sniff = true;
}

/* ---- nations ----------------------------------------------------------- */

void send_select_nation(struct player *pplayer)
{
  // Zeroed, because num_nations_used serves as both the count and the next free index in the loop
  // below.
  struct packet_nations_used packet = {};

  players_iterate(other) {
    if (other->nation != NO_NATION_SELECTED
        && packet.num_nations_used < MAX_NUM_PLAYERS) {
      packet.nations_used[packet.num_nations_used++] = other->nation;
    }
  } players_iterate_end;

  lsend_packet_nations_used(&pplayer->connections, &packet);
}

// Every check comes before the first change to the player, so a refused choice leaves the player
// as before. From the name checks on, each refusal sends the list of used nations again so that
// the client can choose anew.
void handle_alloc_nation(struct player *pplayer,
                         struct packet_alloc_nation *packet)
{
  if (server_state != SELECT_RACES_STATE) {
    /* Counted as the asker's invalid frame: logged once per connection. */
    if (pplayer->current_conn) {
      log_invalid_frame(pplayer->current_conn,
                        "Trying to alloc nation outside of "
                        "SELECT_RACES_STATE from %s",
                        conn_description(pplayer->current_conn));
    } else {
      freelog(LOG_ERROR, "Trying to alloc nation outside of "
                         "SELECT_RACES_STATE!");
    }
    return;
  }

  if (pplayer->nation != NO_NATION_SELECTED) {
    /* A second choice would take a second nation from the others. */
    freelog(LOG_VERBOSE, "%s has a nation already; choice ignored.",
            pplayer->name);
    return;
  }

  // Rejects numbers that are no nation at all. Nations that exist but are not playable pass here
  // and are stopped by is_nation_available further down.
  if (packet->nation_no < 0 || packet->nation_no >= game.nation_count) {
    return;
  }

  char name[MAX_LEN_NAME];

  sz_strlcpy(name, packet->name);
  // Trimming goes before the blank test, so a name made of spaces is refused as blank.
  remove_leading_trailing_spaces(name);

  if (name[0] == '\0') {
    notify_player(pplayer, "Please choose a non-blank name.");
    send_select_nation(pplayer);
    return;
  }

  if (!is_sane_name(name)) {
    notify_player(pplayer, "Please choose a legal name.");
    send_select_nation(pplayer);
    return;
  }

  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold for non-ASCII letters.
  name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));

  players_iterate(other) {
    if (other->nation == packet->nation_no) {
      send_select_nation(pplayer);
      return;
    }
    // The comparison ignores case, so "CAESAR" clashes with "Caesar". The asker is skipped, which
    // lets a player keep the name already held.
    if (other != pplayer && mystrcasecmp(other->name, name) == 0) {
      notify_player(pplayer,
                    "Another player already has the name '%s'.  "
                    "Please choose another name.",
                    name);
      send_select_nation(pplayer);
      return;
    }
  } players_iterate_end;

  /* Only playable nations that nobody holds (barbarian nations are not
   * playable), and only the styles the ruleset has. */
  if (!is_nation_available(packet->nation_no)) {
    freelog(LOG_VERBOSE, "%s chose nation %d, which is not free.",
            pplayer->name, packet->nation_no);
    send_select_nation(pplayer);
    return;
  }
  if (packet->city_style < 0 || packet->city_style >= game.styles_count) {
    freelog(LOG_ERROR, "%s chose city style %d of %d.", pplayer->name,
            packet->city_style, game.styles_count);
    send_select_nation(pplayer);
    return;
  }

  // The announcement takes nation and name from the request, since the player's own fields are
  // filled in further down.
  notify_conn_ex(&game.game_connections, -1, -1, E_NATION_SELECTED,
                 "Game: %s is the %s ruler %s.", pplayer->username,
                 get_nation_name(packet->nation_no), name);
  lsend_packet_generic_empty(&pplayer->connections, PACKET_SELECT_NATION_OK);

  // Must be set before the loop below: the lists sent from there then contain this nation, and the
  // count includes this player.
  pplayer->nation = packet->nation_no;
  sz_strlcpy(pplayer->name, name);
  pplayer->is_male = packet->is_male;
  pplayer->city_style = packet->city_style;

  int nations_taken = 0;

  players_iterate(other) {
    if (other->nation == NO_NATION_SELECTED) {
      send_select_nation(other);
    } else {
      nations_taken++;
    }
  } players_iterate_end;

  mark_nation_as_used(packet->nation_no);

  // Once every playable nation is held, players still without one cannot be served. With 4
  // playable nations and 5 players, the fourth choice removes the fifth player.
  if (nations_taken == game.playable_nation_count) {
    /* Removal renumbers the later players, so each removal starts the
     * search again. */
    bool removed = true;

    while (removed) {
      removed = false;
      players_iterate(other) {
        if (other->nation == NO_NATION_SELECTED) {
          freelog(LOG_NORMAL, "No nations left: Removing player %s.",
                  other->name);
          // Sent ahead of the removal, while the player still exists to receive it.
          notify_player(other, "Game: Sorry, there are no nations left.");
          server_remove_player(other);
          removed = true;
          break;
        }
      } players_iterate_end;
    }
  }
}

int nations_available_count(void)
{
  return num_nations_avail;
}

// Removes in constant time by moving the last free nation into the gap. With 0, 1, 2, 3 free,
// taking 1 moves 3 into slot 1 and leaves 0, 3, 2 with a count of 3. The number is returned so
// that callers can assign it directly.
int mark_nation_as_used(int nation)
{
  if (num_nations_avail <= 0) {
    die("Argh! ran out of nations!");
  }
  // A taken nation has index -1, which cannot serve for the swap below, so the sets are left
  // alone.
  if (!is_nation_available(nation)) {
    freelog(LOG_ERROR, "Nation %d is taken already.", nation);
    return nation;
  }

  const int idx = nations_used[static_cast<size_t>(nation)];
  const int last = nations_avail[static_cast<size_t>(num_nations_avail - 1)];

  nations_used[static_cast<size_t>(last)] = idx;
  nations_avail[static_cast<size_t>(idx)] = last;
  // This store must come after the one for last: when the nation taken is itself the last free
  // one, both write the same element, and -1 has to win.
  nations_used[static_cast<size_t>(nation)] = -1;
  num_nations_avail--;
  return nation;
}

// Draws without taking: the nation stays free until the caller passes it to mark_nation_as_used.
// When no nation of the class is left, the draw falls back to all free ones.
int select_random_nation(const char *class_)
{
  if (class_) {
    std::vector<int> of_class;

    for (int i = 0; i < num_nations_avail; i++) {
      const int nation = nations_avail[static_cast<size_t>(i)];

      if (strcmp(nation_class(nation), class_) == 0) {
        of_class.push_back(nation);
      }
    }
    if (!of_class.empty()) {
      // myrand(n) gives 0 to n-1, a valid index as long as the list is not empty, which the test
      // above ensures.
      return of_class[myrand(static_cast<RANDOM_TYPE>(of_class.size()))];
    }
  }

  if (num_nations_avail <= 0) {
    /* mark_nation_as_used stops the server on this. */
    return 0;
  }
  return nations_avail[myrand(static_cast<RANDOM_TYPE>(num_nations_avail))];
}

// An empty string and a null result differ for select_random_nation: the first limits the draw to
// classless nations, the second lifts the limit. The string is not a copy, so the caller must not
// free it.
const char *find_common_class(void)
{
  const char *common = nullptr;

  players_iterate(pplayer) {
    if (pplayer->nation == NO_NATION_SELECTED) {
      continue;
    }

    const char *c = nation_class(pplayer->nation);

    if (!common) {
      common = c;
    } else if (strcmp(common, c) != 0) {
      return nullptr;
    }
  } players_iterate_end;

  return common;
}

/* ---- computer players -------------------------------------------------- */

bool good_name(const char *ptry, char *newname)
{
  if (find_player_by_name(ptry) || find_player_by_user(ptry)) {
    return false;
  }
  // The size of newname is not passed in, so the caller must provide MAX_LEN_NAME bytes. A refused
  // candidate leaves the buffer untouched.
  mystrlcpy(newname, ptry, MAX_LEN_NAME);
  return true;
}

// Works in three stages: random draws for variety, then a sweep in order, then numbered names. The
// draws may repeat, so with two leaders both can hit the same used name; the sweep still finds the
// other.
void pick_ai_player_name(int nation, char *newname)
{
  int count = 0;
  const struct leader *leaders = get_nation_leaders(nation, &count);

  for (int i = 0; i < count; i++) {
    const int j = static_cast<int>(myrand(static_cast<RANDOM_TYPE>(count)));

    if (good_name(leaders[j].name, newname)) {
      return;
    }
  }
  for (int i = 0; i < count; i++) {
    if (good_name(leaders[i].name, newname)) {
      return;
    }
  }
  // Needs no upper limit: there are finitely many players, so some number is free.
  for (int i = 1;; i++) {
    char tempname[MAX_LEN_NAME];

    my_snprintf(tempname, sizeof(tempname), "Player %d", i);
    if (good_name(tempname, newname)) {
      return;
    }
  }
}

// Nation and name must be set before the call, as both go into the messages.
void announce_ai_player(struct player *pplayer)
{
  freelog(LOG_NORMAL, "AI is controlling the %s ruled by %s.",
          get_nation_name_plural(pplayer->nation), pplayer->name);

  players_iterate(other) {
    notify_player(other, "Game: %s rules the %s.", pplayer->name,
                  get_nation_name_plural(pplayer->nation));
  } players_iterate_end;
}

void generate_ai_players(void)
{
  // Taken from the nations chosen so far, so that players without one are drawn from the same
  // class if there is one.
  const char *common_class = find_common_class();

  /* Players the operator created get their nations first. */
  for (int i = 0; i < game.nplayers;) {
    struct player *pplayer = get_player(i);

    if (pplayer->nation != NO_NATION_SELECTED) {
      // The index moves on just when the player in this slot stays.
      i++;
      continue;
    }

    // Tested before any draw, because mark_nation_as_used stops the server when nothing is free.
    if (num_nations_avail == 0) {
      freelog(LOG_NORMAL,
              "Ran out of nations.  AI controlled player %s not "
              "created.",
              pplayer->name);
      /* The later players move down into this slot. */
      remove_player_before_start(pplayer);
      continue;
    }

    int nation = -1;

    // Looks for a free nation that has a leader of the player's name, so a player created under a
    // leader's name gets that leader's nation and sex. The lowest-numbered match wins.
    for (int n = 0; n < game.playable_nation_count; n++) {
      if (is_nation_available(n)
          && check_nation_leader_name(n, pplayer->name)) {
        nation = n;
        break;
      }
    }

    if (nation >= 0) {
      pplayer->nation = mark_nation_as_used(nation);
      pplayer->city_style = get_nation_city_style(nation);
      pplayer->is_male = get_nation_leader_sex(nation, pplayer->name);
    } else {
      nation = select_random_nation(common_class);
      pplayer->nation = mark_nation_as_used(nation);
      pplayer->city_style = get_nation_city_style(nation);
      pplayer->is_male = myrand(2) == 1;
    }

    announce_ai_player(pplayer);
    i++;
  }

  // Worked out again because the players handled above now have nations, which may have set a
  // common class or broken it.
  common_class = find_common_class();

  // aifill is the total number of players wanted, humans included, and ends up as the smallest of
  // the three limits: an aifill of 12 with 10 playable nations and 8 player places becomes 10,
  // then 8.
  if (game.playable_nation_count < game.aifill) {
    game.aifill = game.playable_nation_count;
    freelog(LOG_NORMAL,
            "Nation count smaller than aifill; aifill reduced "
            "to %d.",
            game.aifill);
  }
  if (game.max_players < game.aifill) {
    game.aifill = game.max_players;
    freelog(LOG_NORMAL,
            "Maxplayers smaller than aifill; aifill reduced "
            "to %d.",
            game.aifill);
  }

  /* Fill up with computer players. */
  while (game.nplayers < game.aifill && game.nplayers < MAX_NUM_PLAYERS) {
    char player_name[MAX_LEN_NAME];
    const int nation = mark_nation_as_used(select_random_nation(common_class));

    pick_ai_player_name(nation, player_name);

    // The first slot behind the players in use: with 3 players in slots 0 to 2 it is slot 3. It
    // does not count as a player until nplayers grows below.
    struct player *pplayer = get_player(game.nplayers);

    // Initialisation goes before the fields are filled, so it cannot wipe them.
    server_player_init(pplayer, false);
    sz_strlcpy(pplayer->name, player_name);
    sz_strlcpy(pplayer->username, ANON_USER_NAME);

    freelog(LOG_NORMAL, "%s has been added as an AI-controlled player.",
            player_name);
    notify_player(nullptr,
                  "Game: %s has been added as an AI-controlled "
                  "player.",
                  player_name);

    game.nplayers++;
    send_server_info_to_metaserver(true, false);

    pplayer->nation = nation;
    pplayer->city_style = get_nation_city_style(nation);
    pplayer->ai.control = true;
    pplayer->ai.skill_level = game.skill_level;
    // A leader's name brings the leader's sex; a numbered name has none on record, so it is drawn
    // at random.
    if (check_nation_leader_name(nation, player_name)) {
      pplayer->is_male = get_nation_leader_sex(nation, player_name);
    } else {
      pplayer->is_male = myrand(2) == 1;
    }
    announce_ai_player(pplayer);
    set_ai_level_direct(pplayer, pplayer->ai.skill_level);
  }

  send_server_info_to_metaserver(true, false);
}

/* ---- the whole state ---------------------------------------------------- */

void send_all_info(struct conn_list *dest)
{
  conn_list_iterate(dest, pconn) {
    // Connections without a player have no attribute block to receive.
    if (pconn->player) {
      send_attribute_block(pconn->player, pconn);
    }
  } conn_list_iterate_end;

  // General data goes first and details last: the map information precedes the tiles, and the
  // tiles precede the cities and units that stand on them.
  send_game_info(dest);
  send_map_info(dest);
  send_player_info_c(nullptr, dest);
  send_conn_info(&game.est_connections, dest);
  send_spaceship_info(nullptr, dest);
  send_all_known_tiles(dest);
  send_all_known_cities(dest);
  send_all_known_units(dest);
  send_player_turn_notifications(dest);
}
