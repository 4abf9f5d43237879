/*
 * A game of computer players only, played to its end on the real
 * zyrserver: a settings script with the seed, the map size and the number
 * of players, a score log and a game log in the server's directory, and
 * observer connections that follow the players' records turn by turn
 * (rates, advances, government, diplomatic states).  The game ends
 * by itself at the end year; the server then quits.
 *
 * Diplomacy is the server's default: the computer players negotiate,
 * ally and declare their wars themselves.  The space race is off unless
 * asked for, so that the game's last turn is known from the start.  A game
 * may be saved on its way (autosaves, copied out before the server's
 * directory goes) and a saved game played on.  No test framework here:
 * the tests, the soak script and the benchmark share it.
 */
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "packets.h"

namespace e2e {

struct AiGameOptions {
  int seed = 1;
  int players = 5;
  int xsize = 80;
  int ysize = 50;
  int turns = 150; /* the game ends after this turn */
  std::string level = "hard";
  /* One observer per player (each sees its own player's whole record);
   * else one observer of the first player only, which changes the
   * server's load least. */
  bool observe_all = true;
  /* No observer at all: the game's time per turn comes from the server's
   * own verbose log lines, and no client's output can outgrow the
   * server's send buffer on a large map. */
  bool no_observer = false;
  /* Extra settings lines, written after the harness's own. */
  std::vector<std::string> settings;
  /* With the space race on, a spaceship that arrives ends the game (and
   * its parts speed up the calendar: the end year stays as set). */
  bool spacerace = false;
  /* Every this many turns the server saves the game ("saveturns"); the
   * saved files are copied into save_dir (which must exist) at the end. */
  int save_turns = 0;
  std::string save_dir;
  /* Where the game log, the score log and the server's output are kept
   * after the game (for a soak run's failures); empty: not kept. */
  std::string log_dir;
  /* A saved game to play on instead of a new one: its players, map and
   * settings are kept; the seed, the size, the players and the level
   * above are not used, `turns` is still the turn the game ends after. */
  std::string load_file;
  int timeout_ms = 15 * 60 * 1000; /* the whole game */
};

/* What its observer knew of one player at the start of a turn. */
struct PlayerRecord {
  std::string name;
  bool alive = false;
  bool ai = false;
  bool barbarian = false;
  int government = -1;
  int tax = 0, science = 0, luxury = 0;
  int techs = 0;
  int gold = 0;
  std::vector<int> diplstates; /* by player number */
  unsigned int embassy = 0;    /* one bit per player it has one with */
};

struct TurnRecord {
  int turn = 0;
  int year = 0;
  double server_cpu = 0.0; /* the server's CPU seconds when it began (as
                             * the first observer learnt of it) */
  long long at_ms = 0;     /* wall clock when it began */
  std::map<int, PlayerRecord> players;
};

struct AiGameResult {
  std::string error;    /* empty when the game was played to its end */
  int exit_status = -1; /* the server's */
  int end_year = 0;     /* the year set as the game's last */
  std::vector<TurnRecord> turns;
  /* Every time a player's record said tax + science + luxury != 100. */
  std::vector<std::string> rate_faults;
  std::string gamelog;
  std::string scorelog;
  std::string server_output;
  long long peak_kb = 0; /* the server's peak resident memory */
  /* Seconds of CPU of each turn's end and the next turn's start, as the
   * server logs them at the verbose level (only with no_observer). */
  std::vector<double> turn_seconds;
  /* Messages the observers were sent: wonders finished (to everybody,
   * kept once) and caravans that helped build one (to their owner). */
  std::set<std::string> wonders_built;
  std::vector<std::string> wonder_help;
  /* The saved games copied into save_dir, in the order they were made. */
  std::vector<std::string> saved_files;

  /* Game log lines "INFO <name> cities N, ..." by the year they carry. */
  std::map<int, std::map<std::string, int>> city_counts() const;
  /* The year of the turn (the first turn record that has it). */
  int year_of_turn(int turn) const;
  /* Lines of the game log that contain the text. */
  int gamelog_count(const std::string &text) const;
  /* By nation (plural name): the continents on which it founded cities up
   * to the year, from the map at the start of the game log (land and
   * ocean, wrapping east to west as the harness's maps do) and the
   * founding lines.  Empty when the log has no map (a loaded game). */
  std::map<std::string, std::set<int>>
  founding_continents(int up_to_year) const;
  /* A wonder that was finished in a city where a caravan had helped to
   * build it ("<wonder> in <city>"), or empty. */
  std::string wonder_built_with_help() const;
  /* The game ended before its end year by conquest (a single winner, or
   * allies or a team left after other players' civilizations were
   * destroyed) or by a spaceship's arrival. */
  bool ended_by_conquest_or_spaceship() const;
};

/* The year after `turns` turns from the start year, on the calendar
 * without space parts. */
int year_after_turns(int turns);

AiGameResult play_ai_game(const AiGameOptions &options);

} // namespace e2e
