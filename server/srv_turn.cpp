/*
 * srv_turn: the turn loop, end conditions and saving games.
 */
#include "srv_turn.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "autoattack.h"
#include "barbarian.h"
#include "citytools.h"
#include "cityturn.h"
#include "console.h"
#include "events.h"
#include "game.h"
#include "gamehand.h"
#include "gamelog.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "meta.h"
#include "notify.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "registry.h"
#include "sanitycheck.h"
#include "savegame.h"
#include "score.h"
#include "sernet.h"
#include "spacerace.h"
#include "srv_ai.h"
#include "srv_main.h"
#include "support.h"
#include "team.h"
#include "timing.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* File names of saved games are formatted into this many bytes. */
constexpr size_t SAVE_NAME_SIZE = 600;

/* The best reputation a player can have. */
constexpr int MAX_REPUTATION = 1000;

/* One ending of the game: to everyone, to the game log, and the tag line
 * when there is one. */
void announce_game_end(const char *text)
{
  notify_conn_ex(&game.est_connections, -1, -1, E_GAME_END, "%s", text);
  gamelog(1, "%s", text);
}

/* The status line of every player every tenth turn. */
void gamelog_player_info(void)
{
  players_iterate(pplayer) {
    int cities = 0, pop = 0, food = 0, shields = 0, trade = 0;
    int settlers = 0, units = 0;

    city_list_iterate(pplayer->cities, pcity) {
      cities++;
      pop += pcity->size;
      food += pcity->food_prod;
      shields += pcity->shield_prod;
      trade += pcity->trade_prod;
    } city_list_iterate_end;

    unit_list_iterate(pplayer->units, punit) {
      if (unit_flag(punit, F_CITIES)) {
        settlers++;
      }
      units++;
    } unit_list_iterate_end;

    gamelog(1,
            "INFO %s cities %d, pop %d food %d, prod %d, trade %d, "
            "settlers %d, units %d",
            pplayer->name, cities, pop, food, shields, trade, settlers, units);
  } players_iterate_end;
}

} // namespace

/* ---- the turn ----------------------------------------------------------- */

void begin_turn(void)
{
  if (game.fogofwar != game.fogofwar_old) {
    if (game.fogofwar) {
      enable_fog_of_war();
      game.fogofwar_old = true;
    } else {
      disable_fog_of_war();
      game.fogofwar_old = false;
    }
  }

  {
    const buffered_list_output buffered(&game.game_connections);

    players_iterate(pplayer) {
      freelog(LOG_DEBUG, "beginning player turn for #%d (%s)",
              pplayer->player_no, pplayer->name);
      begin_player_turn(pplayer);
      srv_ai_data_turn_init(pplayer);
    } players_iterate_end;

    players_iterate(pplayer) {
      send_player_cities(pplayer);
    } players_iterate_end;

    flush_packets();
  }

  players_iterate(pplayer) {
    if (pplayer->ai.control && !is_barbarian(pplayer)) {
      srv_ai_diplomacy_actions(pplayer);
    }
  } players_iterate_end;
}

void ai_start_turn(void)
{
  shuffled_players_iterate(pplayer) {
    if (pplayer->ai.control) {
      srv_ai_first_activities(pplayer);
      flush_packets();
    }
  } shuffled_players_iterate_end;
  kill_dying_players();
}

void end_turn(void)
{
  nocity_send = true;

  /* The computer players decide first, in slot order. */
  players_iterate(pplayer) {
    if (pplayer->ai.control) {
      srv_ai_last_activities(pplayer);
    }
  } players_iterate_end;

  shuffled_players_iterate(pplayer) {
    great_library(pplayer);
    update_revolution(pplayer);
    player_restore_units(pplayer);
    update_city_activities(pplayer);
    pplayer->research.changed_from = -1;
    flush_packets();
  } shuffled_players_iterate_end;

  shuffled_players_iterate(pplayer) {
    update_unit_activities(pplayer);
    flush_packets();
    pplayer->turn_done = false;
  } shuffled_players_iterate_end;

  kill_dying_players();
  nocity_send = false;

  players_iterate(pplayer) {
    send_player_cities(pplayer);
    srv_ai_data_turn_done(pplayer);
  } players_iterate_end;
  flush_packets();

  update_environmental_upset(S_POLLUTION, &game.heating, &game.globalwarming,
                             &game.warminglevel, global_warming);
  update_environmental_upset(S_FALLOUT, &game.cooling, &game.nuclearwinter,
                             &game.coolinglevel, nuclear_winter);
  update_diplomatics();
  do_apollo_program();
  quennet_make_contact();
  make_history_report();
  send_player_turn_notifications(nullptr);

  if (game.turn % 10 == 0) {
    gamelog_player_info();
  }

  freelog(LOG_DEBUG, "Turn ended.");
  game.turn_start = time(nullptr);
}

void before_end_year(void)
{
  lsend_packet_generic_empty(&game.game_connections, PACKET_BEFORE_NEW_YEAR);
}

namespace {

/* The random state when the current turn began, and when its start was
 * done (after the shuffle and the computer players' first moves). */
RANDOM_STATE turn_start_random;
RANDOM_STATE turn_begun_random;
bool turn_random_known = false;

bool same_random_state(const RANDOM_STATE &a, const RANDOM_STATE &b)
{
  return a.is_init == b.is_init && a.j == b.j && a.k == b.k && a.x == b.x
         && std::equal(std::begin(a.v), std::end(a.v), std::begin(b.v));
}

} // namespace

RANDOM_STATE random_state_to_save(void)
{
  const RANDOM_STATE now = get_myrand_state();

  /* A loaded game begins the turn it was saved in anew (the players'
   * order is shuffled again): saved before anything else drew from the
   * generator, the game keeps the state the turn began with, so that the
   * loaded game draws the same order and goes on exactly. */
  if (turn_random_known && server_state == RUN_GAME_STATE
      && same_random_state(now, turn_begun_random)) {
    return turn_start_random;
  }
  return now;
}

void start_turn_activities(void)
{
  turn_start_random = get_myrand_state();
  /* Broken invariants are logged once per turn. */
  qv_check_epoch = game.turn;
  begin_turn();
  sanity_check();
  force_end_of_sniff = false;
  shuffle_players();
  ai_start_turn();
  turn_begun_random = get_myrand_state();
  turn_random_known = true;
  send_start_turn_to_clients();
  lsend_packet_generic_empty(&game.game_connections, PACKET_THAW_HINT);
}

void end_turn_activities(void)
{
  /* All of it inside one freeze. */
  const buffered_list_output buffered(&game.game_connections);

  /* The start of the turn recounted the sighting counters. */
  sanity_check_tallied();
  before_end_year();
  lsend_packet_generic_empty(&game.game_connections, PACKET_FREEZE_HINT);

  summon_barbarians();
  srv_ai_auto_settlers();
  auto_attack();

  end_turn();

  game_advance_year();
  update_timeout();
  check_spaceship_arrivals();

  send_player_info(nullptr, nullptr);
  send_game_info(nullptr);
  send_year_to_clients(game.year);

  send_server_info_to_metaserver(false, false);
}

void main_loop(void)
{
  struct timer *eot_timer = new_timer_start(TIMER_CPU, TIMER_ACTIVE);
  int save_counter = 0;

  /* The start of the first turn lies between this hint and the first
   * thaw. */
  lsend_packet_generic_empty(&game.game_connections, PACKET_FREEZE_HINT);

  while (server_state == RUN_GAME_STATE) {
    start_turn_activities();

    freelog(LOG_VERBOSE, "End/start-turn server/ai activities: %g seconds",
            read_timer_seconds(eot_timer));

    /* With saveturns n the first autosave comes at the (n+1)-th turn of
     * the loop, then every n turns. */
    if (save_counter >= game.save_nturns && game.save_nturns > 0) {
      save_counter = 0;
      save_game_auto();
    }
    save_counter++;

    /* The players' part of the turn. */
    while (sniff_packets() == sniff_status::another_pass) {
      /* until everyone is done or the turn timeout has passed */
    }

    clear_timer_start(eot_timer);
    end_turn_activities();

    if (is_game_over()) {
      server_state = GAME_OVER_STATE;
    }
  }

  turn_random_known = false;
  lsend_packet_generic_empty(&game.game_connections, PACKET_THAW_HINT);
  free_timer(eot_timer);
}

/* ---- end of the game ---------------------------------------------------- */

bool is_game_over(void)
{
  if (game.year > game.end_year) {
    announce_game_end("Game ended in a draw as end year exceeded");
    return true;
  }

  int barbs = 0;

  players_iterate(pplayer) {
    if (is_barbarian(pplayer)) {
      barbs++;
    }
  } players_iterate_end;

  /* A single player (beside barbarians) plays until the end year. */
  if (game.nplayers == barbs + 1) {
    return false;
  }

  int alive = 0;
  struct player *victor = nullptr;

  players_iterate(pplayer) {
    if (pplayer->is_alive && !is_barbarian(pplayer)) {
      alive++;
      victor = pplayer;
    }
  } players_iterate_end;

  /* A team wins when its living members are all that is left.  When
   * nobody lives, no team has won: that is the draw below. */
  if (alive > 0) {
    for (int id = 0; id < MAX_NUM_TEAMS; id++) {
      const struct team *pteam = team_get_by_id(id);

      if (pteam->id == TEAM_NONE) {
        continue;
      }
      if (team_count_members_alive(id) == alive) {
        char text[MAX_LEN_MSG];

        my_snprintf(text, sizeof(text), "Team victory to %s", pteam->name);
        announce_game_end(text);
        gamelog(GAMELOG_END_TAG, "TEAMVICTORY %s", pteam->name);
        return true;
      }
    }
  }

  if (alive == 1) {
    char text[MAX_LEN_MSG];

    my_snprintf(text, sizeof(text), "Game ended in victory for %s",
                victor->name);
    announce_game_end(text);
    gamelog(GAMELOG_END_TAG, "SINGLEWINNER %s", victor->name);
    return true;
  }

  if (alive == 0) {
    announce_game_end("Game ended in a draw");
    gamelog(GAMELOG_END_TAG, "NOWINNER");
    return true;
  }

  bool all_allied = true;

  players_iterate(pplayer) {
    players_iterate(pplayer2) {
      if (pplayer->is_alive && pplayer2->is_alive
          && !pplayers_allied(pplayer, pplayer2)) {
        all_allied = false;
        break;
      }
    } players_iterate_end;
    if (!all_allied) {
      break;
    }
  } players_iterate_end;

  if (all_allied) {
    announce_game_end("Game ended in allied victory");
    gamelog(GAMELOG_END_TAG, "ALLIEDVICTORY");
    return true;
  }

  return false;
}

/* ---- saving ------------------------------------------------------------- */

namespace {

/* Waits until the file's contents are on disk. */
bool sync_file(const char *name)
{
  const int fd = open(name, O_RDONLY | O_CLOEXEC);

  if (fd < 0) {
    return false;
  }
  const bool ok = fsync(fd) == 0;

  return close(fd) == 0 && ok;
}

/* Waits until the directory entries of the file's directory are on disk
 * (a rename into it lasts through a power loss). */
void sync_directory_of(const std::string &name)
{
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : name.substr(0, slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
}

} // namespace

void save_game(const char *orig_filename)
{
  char filename[SAVE_NAME_SIZE];

  if (orig_filename && orig_filename[0] != '\0') {
    mystrlcpy(filename, orig_filename, sizeof(filename));
  } else {
    my_snprintf(filename, sizeof(filename), "%s%+05dm.sav", game.save_name,
                game.year);
  }

  struct timer *timer_cpu = new_timer_start(TIMER_CPU, TIMER_ACTIVE);
  struct timer *timer_user = new_timer_start(TIMER_USER, TIMER_ACTIVE);
  struct section_file file;

  section_file_init(&file);
  game_save(&file);

  if (game.save_compress_level > 0) {
    const size_t len = strlen(filename);

    if (len < 3 || strcmp(filename + len - 3, ".gz") != 0) {
      mystrlcat(filename, ".gz", sizeof(filename));
    }
  }

  /* Written beside the target and renamed over it when complete, so a
   * save that fails half-way never replaces a good file with a broken
   * one. */
  const std::string tmpname = std::string(filename) + ".tmp";
  bool saved =
      section_file_save(&file, tmpname.c_str(), game.save_compress_level);

  /* The contents reach the disk before the name does. */
  if (saved
      && (!sync_file(tmpname.c_str())
          || rename(tmpname.c_str(), filename) != 0)) {
    saved = false;
  }
  if (saved) {
    sync_directory_of(filename);
  }
  if (saved) {
    con_write(C_OK, "Game saved as %s", filename);
  } else {
    remove(tmpname.c_str());
    con_write(C_FAIL, "Failed saving game as %s", filename);
  }

  section_file_free(&file);

  /* Read (and freed) whether or not the line is written. */
  const double cpu_seconds = read_timer_seconds_free(timer_cpu);
  const double user_seconds = read_timer_seconds_free(timer_user);

  freelog(LOG_VERBOSE, "Save time: %g seconds (%g apparent)", cpu_seconds,
          user_seconds);
}

void save_game_auto(void)
{
  char filename[SAVE_NAME_SIZE];

  /* The save name setting is shorter than this by its type. */
  static_assert(sizeof(game.save_name) < 256);

  my_snprintf(filename, sizeof(filename), "%s%+05d.sav", game.save_name,
              game.year);
  save_game(filename);
  gamelog_save();
}

/* ---- world rules of the turn -------------------------------------------- */

void update_environmental_upset(enum tile_special_type cause, int *current,
                                int *accumulation, int *level,
                                void (*upset_action_fn)(int))
{
  int count = 0;

  const int ntiles = map_num_tiles();

  for (int index = 0; index < ntiles; index++) {
    if (tile_has_special(&map.tiles[index], cause)) {
      count++;
    }
  }

  *current = count;
  *accumulation += count;
  if (*accumulation < *level) {
    *accumulation = 0;
  } else {
    *accumulation -= *level;
    if (static_cast<int>(myrand(200)) <= *accumulation) {
      upset_action_fn((*accumulation * 5) + (map.xsize / 10)
                      + (map.ysize / 10));
      *accumulation = 0;
      *level += 4;
    }
  }

  freelog(LOG_DEBUG,
          "environmental_upset: cause=%-4d current=%-2d level=%-2d accum=%-2d",
          static_cast<int>(cause), *current, *level, *accumulation);
}

void update_diplomatics(void)
{
  players_iterate(plr1) {
    players_iterate(plr2) {
      struct player_diplstate *state = &plr1->diplstates[plr2->player_no];

      state->has_reason_to_cancel = MAX(state->has_reason_to_cancel - 1, 0);
      state->contact_turns_left = MAX(state->contact_turns_left - 1, 0);

      if (state->type == DS_CEASEFIRE) {
        state->turns_left--;
        if (state->turns_left == 1) {
          notify_player(plr1,
                        "Game: Concerned citizens point out that the "
                        "cease-fire with %s will run out soon.",
                        plr2->name);
        } else if (state->turns_left == -1) {
          notify_player(plr1,
                        "Game: The cease-fire with %s has run out. "
                        "You are now neutral towards the %s.",
                        plr2->name, get_nation_name_plural(plr2->nation));
          state->type = DS_NEUTRAL;
          check_city_workers(plr1);
          check_city_workers(plr2);
        }
      }

      plr1->reputation = MIN(plr1->reputation + 2, MAX_REPUTATION);
    } players_iterate_end;
  } players_iterate_end;
}

void do_apollo_program(void)
{
  struct city *pcity = find_city_wonder(B_APOLLO);

  if (!pcity) {
    return;
  }

  struct player *pplayer = get_player(pcity->owner);

  if (game.zyrstyle == 1) {
    players_iterate(other) {
      city_list_iterate(other->cities, ocity) {
        show_area(pplayer, ocity->x, ocity->y, 0);
      } city_list_iterate_end;
    } players_iterate_end;
  } else {
    map_know_all(pplayer);
  }
}

void quennet_make_contact(void)
{
  struct city *pcity = find_city_wonder(B_QUENNET);

  if (!pcity) {
    return;
  }

  struct player *pplayer = get_player(pcity->owner);

  players_iterate(other) {
    make_contact(pplayer, other, pcity->x, pcity->y);
  } players_iterate_end;
}
