/*
 * A game of computer players only, played to its end on the real
 * zyrserver: a settings script with the seed, the map size and the number
 * of players, a score log and a game log in the server's directory, and
 * observer connections that follow the players' records turn by turn
 * (rates, advances, government, diplomatic states).  The game ends
 * by itself at the end year; the server then quits.
 *
 * Diplomacy is the server's default: the computer players negotiate,
 * ally and declare their wars themselves.  The space race is off, so that the game's last turn is known from the start.  No test framework
 * here: the tests, the soak script and the benchmark share it.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "packets.h"

namespace e2e {

struct AiGameOptions {
  int seed = 1;
  int players = 5;
  int xsize = 80;
  int ysize = 50;
  int turns = 150;          /* the game ends after this turn */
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
  std::string error;     /* empty when the game was played to its end */
  int exit_status = -1;  /* the server's */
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

  /* Game log lines "INFO <name> cities N, ..." by the year they carry. */
  std::map<int, std::map<std::string, int>> city_counts() const;
  /* The year of the turn (the first turn record that has it). */
  int year_of_turn(int turn) const;
  /* Lines of the game log that contain the text. */
  int gamelog_count(const std::string &text) const;
};

/* The year after `turns` turns from the start year, on the calendar
 * without space parts. */
int year_after_turns(int turns);

AiGameResult play_ai_game(const AiGameOptions &options);

}  // namespace e2e
