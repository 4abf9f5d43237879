/* A game of computer players to its end (ai_game.h). */
#include "ai_game.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "game.h"
#include "harness.h"

namespace e2e {

namespace {

/* The first year of a game. */
constexpr int START_YEAR = -4000;

// Runs a whole game of computer players on a real server and turns what it leaves behind into a
// result that tests can question. play_ai_game writes a settings script, starts the server,
// attaches observer clients if wanted, starts the game and follows it until the server exits or
// time runs out. With observers the turn records are built from their packets; without them only
// memory use and the turn times in the server's output are taken. Both ways end in collect_logs,
// which stops the server and reads its files. The AiGameResult methods then work on the stored
// logs, messages and turn records, without a server.
std::string read_file(const std::string &path)
{
  std::ifstream in(path);

  // A file that cannot be opened gives an empty string, so a missing log looks like an empty one.
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

// Reads the kernel's high-water mark of the resident memory. It gives 0 when the process is gone
// or the line is absent, so callers take the maximum with the value they already have.
long long peak_resident_kb(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;

  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      // Skips the six characters of the label; atoll passes over the blanks and stops at the unit,
      // so "VmHWM:   5120 kB" gives 5120.
      return std::atoll(line.c_str() + 6);
    }
  }
  return 0;
}

PlayerRecord record_of(const packet_player_info &info, int nplayers)
{
  PlayerRecord r;

  r.name = info.name;
  r.alive = info.is_alive;
  r.ai = info.ai;
  r.barbarian = info.barbarian_type != 0;
  r.government = info.government;
  r.tax = info.tax;
  r.science = info.science;
  r.luxury = info.luxury;
  r.techs = info.techs_researched;
  r.gold = info.gold;
  r.embassy = static_cast<unsigned int>(info.embassy);
  // The position in diplstates is the other player's number. With nplayers still 0, before any
  // game info has come, the list stays empty.
  for (int i = 0; i < nplayers && i < MAX_NUM_PLAYER_SLOTS; i++) {
    r.diplstates.push_back(static_cast<int>(info.diplstates[i].type));
  }
  return r;
}

/* Land ('.') and ocean (' ') by row, as the game log draws the map. */
using LandRows = std::vector<std::string>;

/* Continent numbers of the land tiles (0 for ocean), adjacent land tiles
 * (diagonals too) sharing one; the map wraps east to west. */
std::vector<std::vector<int>> number_continents(const LandRows &rows)
{
  const int ysize = static_cast<int>(rows.size());
  // The first row sets the width for all, so the rows must be equally long.
  const int xsize = ysize > 0 ? static_cast<int>(rows[0].size()) : 0;
  std::vector<std::vector<int>> number(
      static_cast<size_t>(ysize),
      std::vector<int>(static_cast<size_t>(xsize), 0));
  int next = 0;

  // Each land tile without a number starts a new continent, which is flooded completely before the
  // scan goes on. The numbers therefore begin at 1 and follow the reading order of each
  // continent's first tile.
  for (int y0 = 0; y0 < ysize; y0++) {
    for (int x0 = 0; x0 < xsize; x0++) {
      if (rows[y0][x0] != '.' || number[y0][x0] != 0) {
        continue;
      }
      std::vector<std::pair<int, int>> stack = {{x0, y0}};

      // A tile is numbered when it is pushed, not when it is popped, so it can enter the stack
      // only once.
      number[y0][x0] = ++next;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();

        stack.pop_back();
        for (int dy = -1; dy <= 1; dy++) {
          for (int dx = -1; dx <= 1; dx++) {
            // Adding xsize first keeps the remainder from going negative: with a width of 80, the
            // western neighbour of x 0 is (0 - 1 + 80) % 80 = 79.
            const int nx = (x + dx + xsize) % xsize;
            const int ny = y + dy;

            // Rows do not wrap, so those beyond the top and bottom are dropped. The tile itself
            // (dx and dy 0) is passed over here too, since it already has its number.
            if (ny < 0 || ny >= ysize || rows[ny][nx] != '.'
                || number[ny][nx] != 0) {
              continue;
            }
            number[ny][nx] = next;
            stack.emplace_back(nx, ny);
          }
        }
      }
    }
  }
  return number;
}

// A row of blanks only is a map row, all ocean, while an empty line is not. One other character
// rules a line out.
bool is_map_row(const std::string &line)
{
  return !line.empty() && line.find_first_not_of(" .") == std::string::npos;
}

/* The text between a prefix and a suffix found after it, or empty. */
std::string between(const std::string &text, const std::string &prefix,
                    const std::string &suffix)
{
  const size_t from = text.find(prefix);

  if (from == std::string::npos) {
    return "";
  }
  const size_t start = from + prefix.size();
  // The suffix is searched only behind the prefix, so an earlier occurrence does not matter.
  const size_t to = text.find(suffix, start);

  return to == std::string::npos ? "" : text.substr(start, to - start);
}

} // namespace

int year_after_turns(int turns)
{
  /* The game's own calendar, without the space parts that would speed it
   * up (the harness has no ruleset loaded). */
  const bool spacerace = game.spacerace;
  int year = START_YEAR;

  game.spacerace = false;
  // Steps the calendar once per turn, since the length of a year step is the calendar's affair; 0
  // turns give -4000.
  for (int i = 0; i < turns; i++) {
    year = game_next_year(year);
  }
  // The setting is global to the process, so it must be put back for later users.
  game.spacerace = spacerace;
  return year;
}

// Maps year and player name to the number of cities. "-3950 INFO Computer01 cities 2" has its
// markers at 5 and 21, so the name starts at 11 and is 21 - 5 - 6 = 10 characters long, and the
// count is read from 29. A later line for the same year and name replaces the earlier one.
std::map<int, std::map<std::string, int>> AiGameResult::city_counts() const
{
  std::map<int, std::map<std::string, int>> counts;
  std::istringstream in(gamelog);
  std::string line;

  while (std::getline(in, line)) {
    const size_t info = line.find(" INFO ");
    const size_t cities = line.find(" cities ");

    if (info == std::string::npos || cities == std::string::npos
        || cities < info) {
      continue;
    }
    const int year = std::atoi(line.c_str());
    const std::string name = line.substr(info + 6, cities - info - 6);

    counts[year][name] = std::atoi(line.c_str() + cities + 8);
  }
  return counts;
}

// Prefers the year the server announced. Turns that were not recorded, which is all of them in a
// run without observers, get the year from the calendar counted from the first year.
int AiGameResult::year_of_turn(int turn) const
{
  for (const TurnRecord &t : turns) {
    if (t.turn == turn) {
      return t.year;
    }
  }
  return year_after_turns(turn);
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int AiGameResult::gamelog_count(const std::string &text) const
{
  std::istringstream in(gamelog);
  std::string line;
  int n = 0;

  while (std::getline(in, line)) {
    if (line.find(text) != std::string::npos) {
      n++;
    }
  }
  return n;
}

namespace {

/* Stops the server and takes its logs and saved games. */
void collect_logs(Server &server, const AiGameOptions &options,
                  AiGameResult &result)
{
  // The server is stopped first, so that the files are read after its last writes.
  result.exit_status = server.stop();
  result.server_output = server.output();
  result.gamelog = read_file(server.workdir() + "/zyrgame.log");
  result.scorelog = read_file(server.workdir() + "/zyrscore.log");
  // The names tell runs apart: seed 7 over 200 turns gives "seed7-turns200.gamelog", with
  // "-loaded" before the extension for a game continued from a file.
  if (!options.log_dir.empty()) {
    const std::string stem = options.log_dir + "/seed"
                             + std::to_string(options.seed) + "-turns"
                             + std::to_string(options.turns)
                             + (options.load_file.empty() ? "" : "-loaded");

    std::ofstream(stem + ".gamelog") << result.gamelog;
    std::ofstream(stem + ".scorelog") << result.scorelog;
    std::ofstream(stem + ".output") << result.server_output;
  }
  if (options.save_dir.empty()) {
    return;
  }
  std::vector<std::filesystem::path> saves;

  for (const auto &entry :
       std::filesystem::directory_iterator(server.workdir())) {
    const std::string name = entry.path().filename().string();

    // Depends on the savename and compress settings that play_ai_game puts in the script; changing
    // either there means changing this test.
    if (name.rfind("zyrsave", 0) == 0 && entry.path().extension() == ".sav") {
      saves.push_back(entry.path());
    }
  }
  /* Named by year: the modification time gives the order. */
  std::sort(saves.begin(), saves.end(), [](const auto &a, const auto &b) {
    return std::filesystem::last_write_time(a)
           < std::filesystem::last_write_time(b);
  });
  // Copied in sorted order, so saved_files runs from the oldest save to the newest.
  for (const auto &from : saves) {
    const std::filesystem::path to =
        std::filesystem::path(options.save_dir) / from.filename();

    std::filesystem::copy_file(
        from, to, std::filesystem::copy_options::overwrite_existing);
    result.saved_files.push_back(to.string());
  }
}

} // namespace

// Replays the log from top to bottom: the map rows build the land, later terrain changes edit it,
// and each founding is looked up on the map as it was at that moment. The result is keyed by the
// nation's plural.
std::map<std::string, std::set<int>>
AiGameResult::founding_continents(int up_to_year) const
{
  std::map<std::string, std::set<int>> found;
  std::istringstream in(gamelog);
  std::string line;
  LandRows rows;
  std::vector<std::vector<int>> number;
  // Numbering floods the whole map, so it is put off until a founding needs it and repeated only
  // if the land has changed since.
  bool changed = true;

  while (std::getline(in, line)) {
    if (is_map_row(line)) {
      rows.push_back(line);
      changed = true;
      continue;
    }
    int year = 0, x = 0, y = 0;
    // Holds the 15 characters that the scan below allows, plus the terminator.
    char what[16] = "";

    /* "<year> (x,y) land created from ocean" and the reverse. */
    if (std::sscanf(line.c_str(), "%d (%d,%d) %15s", &year, &x, &y, what) == 4
        && y >= 0 && y < static_cast<int>(rows.size()) && x >= 0
        && x < static_cast<int>(rows[y].size())) {
      // Other words leave the map as it is, but the line is used up either way.
      if (std::string(what) == "land") {
        rows[y][x] = '.';
        changed = true;
      } else if (std::string(what) == "ocean") {
        rows[y][x] = ' ';
        changed = true;
      }
      continue;
    }
    /* "<year> <city> (x, y) founded by the <nation plural>" */
    const std::string tag = " founded by the ";
    const size_t at = line.find(tag);

    if (at == std::string::npos || rows.empty()) {
      continue;
    }
    year = std::atoi(line.c_str());
    // Ends the reading instead of skipping the line, which relies on the log being in order of
    // years. Foundings in up_to_year itself still count.
    if (year > up_to_year) {
      break;
    }
    // Searches backwards from the tag, so a parenthesis in the city's name is not taken for the
    // coordinates: "Fort (Old) (12, 30) founded by the ..." gives 12 and 30.
    const size_t open = line.rfind('(', at);

    if (open == std::string::npos
        || std::sscanf(line.c_str() + open, "(%d, %d)", &x, &y) != 2 || y < 0
        || y >= static_cast<int>(rows.size()) || x < 0
        || x >= static_cast<int>(rows[y].size())) {
      continue;
    }
    if (changed) {
      number = number_continents(rows);
      changed = false;
    }
    // Number 0 is ocean, which belongs to no continent.
    if (number[y][x] != 0) {
      found[line.substr(at + tag.size())].insert(number[y][x]);
    }
  }
  return found;
}

// Joins two kinds of chat message on the text "<wonder> in <city>" and returns the first that
// occurs in both, so the same wonder in another city does not match. Empty means no match.
std::string AiGameResult::wonder_built_with_help() const
{
  for (const std::string &built : wonders_built) {
    /* "... have finished building <wonder> in <city>." */
    const size_t at = built.find(" have finished building ");

    if (at == std::string::npos || built.empty()) {
      continue;
    }
    // 24 is the length of the searched phrase.
    std::string what = built.substr(at + 24);

    // The help message has no full stop after the city, so it must go before the two are compared.
    if (!what.empty() && what.back() == '.') {
      what.pop_back();
    }
    for (const std::string &help : wonder_help) {
      /* "Your <unit> helps build the <wonder> in <city> (...)." */
      if (between(help, " helps build the ", " (") == what) {
        return what;
      }
    }
  }
  return "";
}

bool AiGameResult::ended_by_conquest_or_spaceship() const
{
  // A game that reached its end year ran out of time, whatever else the log says; without turn
  // records nothing can be told.
  if (turns.empty() || turns.back().year >= end_year) {
    return false;
  }
  if (gamelog_count(" spaceship has arrived at ") > 0
      || gamelog_count("SINGLEWINNER") > 0) {
    return true;
  }
  /* The players left all allied (or of one team) after others were
   * conquered: the conquest of an alliance. */
  return (gamelog_count("ALLIEDVICTORY") > 0
          || gamelog_count("TEAMVICTORY") > 0)
         && gamelog_count(" civilization destroyed") > 0;
}

// Failures are reported in result.error, not thrown, and the scratch directory is removed on each
// return after its creation. The order matters: the settings go in before the server starts, and
// the observers are attached before the start command.
AiGameResult play_ai_game(const AiGameOptions &options)
{
  AiGameResult result;
  // A writable array, because mkdtemp puts the real name in place of the X's.
  char tmpl[] = "/tmp/zyr-ai-game-XXXXXX";

  if (!mkdtemp(tmpl)) {
    result.error = "no scratch directory";
    return result;
  }
  const std::string scratch = tmpl;
  const std::string script = scratch + "/settings";
  /* The game's last turn is the one whose year is the end year. */
  const int end_year = year_after_turns(options.turns);
  const bool loading = !options.load_file.empty();

  result.end_year = end_year;
  std::vector<std::string> lines;

  // A loaded game brings its own map and players, so the seeds, the size and the creation of
  // players below are left out for it.
  if (!loading) {
    lines.push_back("set seed " + std::to_string(options.seed));
    lines.push_back("set randseed " + std::to_string(options.seed));
    lines.push_back("set xsize " + std::to_string(options.xsize));
    lines.push_back("set ysize " + std::to_string(options.ysize));
  }
  /* The observers are the test's own readers: on a loaded machine they
   * may fall a minute behind the game, which is no fault of the server's,
   * so they are given the longest ping timeout. */
  lines.insert(
      lines.end(),
      {"set timeout -1", "set pingtimeout 1800",
       "set endyear " + std::to_string(end_year),
       "set saveturns " + std::to_string(options.save_turns),
       "set savename zyrsave", "set compress 0", "set scorelog 1",
       "set gamelog 40",
       /* Space parts would speed up the calendar, and the game
                 * would end before its last turn. */
       std::string("set spacerace ") + (options.spacerace ? "1" : "0")});
  if (!loading) {
    for (int i = 0; i < options.players; i++) {
      char name[32];

      // The observers below build their targets with the same format and numbering, so the two
      // must change together.
      std::snprintf(name, sizeof(name), "Computer%02d", i + 1);
      lines.push_back(std::string("create ") + name);
    }
    // The level is a complete console command, not a value for "set".
    lines.push_back(options.level);
  }
  // The caller's lines follow the fixed ones, so they can set the same option again.
  lines.insert(lines.end(), options.settings.begin(), options.settings.end());

  std::vector<std::string> args = {"-g", "zyrgame.log"};

  if (loading) {
    args.push_back("-f");
    args.push_back(options.load_file);
  }

  if (options.no_observer) {
    args.push_back("-d");
    args.push_back("3");
  }
  auto server = server_with_settings(script, lines, args);

  if (!server->started()) {
    result.error = "the server did not start: " + server->output();
    std::filesystem::remove_all(scratch);
    return result;
  }

  /* Observer i watches player i (or only the first one). */
  const int nobservers = options.no_observer   ? 0
                         : options.observe_all ? options.players
                                               : 1;
  std::vector<std::unique_ptr<Client>> observers;

  for (int i = 0; i < nobservers; i++) {
    char stem[32];
    char target[32];

    std::snprintf(stem, sizeof(stem), "observer%02d", i + 1);
    std::snprintf(target, sizeof(target), "Computer%02d", i + 1);

    auto c = std::make_unique<Client>();
    const std::string user = full_length_name(stem);

    /* Each from an address of its own: new accounts are limited per
     * address. */
    c->from_address = "127.0.2." + std::to_string(i + 1);
    if (!c->connect(server->port()) || !c->login(user, "secret1").accepted) {
      result.error = "an observer could not log in: " + server->output();
      std::filesystem::remove_all(scratch);
      return result;
    }
    // Waits for the server's confirmation before going on, so that no game starts with an observer
    // still unattached.
    c->send_chat(std::string("/observe ") + target);
    c->flush();
    const std::string ok = std::string(" now observes ") + target;

    if (!c->wait_for_chat([&ok](const std::string &t) {
          return t.find(ok) != std::string::npos;
        })) {
      result.error = "an observer was not attached: " + server->output();
      std::filesystem::remove_all(scratch);
      return result;
    }
    observers.push_back(std::move(c));
  }
  server->console("start");

  if (options.no_observer) {
    const long long end = now_ms() + options.timeout_ms;

    // Samples ten times a second while the process lives, since its memory figures vanish with it.
    // The kernel's figure is itself a peak, so only growth after the last sample is missed.
    while (server->running() && now_ms() < end) {
      result.peak_kb =
          std::max(result.peak_kb, peak_resident_kb(server->pid()));
      (void)poll(nullptr, 0, 100);
    }
    if (server->running()) {
      result.error = "the game did not end in time";
    }
    collect_logs(*server, options, result);

    // Searched after collect_logs, which fills server_output. The number behind the tag is one
    // turn's time: "... activities: 0.25 seconds" adds 0.25.
    const std::string tag = "End/start-turn server/ai activities: ";
    std::istringstream in(result.server_output);
    std::string line;

    while (std::getline(in, line)) {
      const size_t at = line.find(tag);

      if (at != std::string::npos) {
        result.turn_seconds.push_back(
            std::atof(line.c_str() + at + tag.size()));
      }
    }
    std::filesystem::remove_all(scratch);
    return result;
  }

  // Counted from the start command, so slow logins take nothing from the game's time.
  const long long deadline = now_ms() + options.timeout_ms;
  /* Per observer: its player's number and its turns so far. */
  std::vector<int> watched(observers.size(), -1);
  std::vector<std::map<int, PlayerRecord>> own(observers.size());
  // The newest info on the watched player, kept until a new year turns it into a record.
  std::vector<packet_player_info> latest(observers.size());
  std::vector<bool> have_latest(observers.size(), false);
  // Shared by all observers, so their views of one turn merge into one record.
  std::map<int, TurnRecord> turns;
  int nplayers = 0;
  bool over = false;

  while (now_ms() < deadline && !over) {
    bool any = false;

    // Takes at most 256 packets from one observer before the next has its turn, so a busy
    // connection cannot hold up the others.
    for (size_t i = 0; i < observers.size(); i++) {
      /* What has arrived, without waiting. */
      for (int n = 0; n < 256; n++) {
        auto p = observers[i]->next(0);

        if (!p) {
          break;
        }
        any = true;
        switch (p->type) {
        case PACKET_GAME_INFO:
          nplayers = p->as<packet_game_info>().nplayers;
          watched[i] = p->as<packet_game_info>().player_idx;
          break;
        case PACKET_PLAYER_INFO: {
          const packet_player_info &info = p->as<packet_player_info>();

          // Other players' infos are dropped. Before the first game info watched is -1, which fits
          // no player.
          if (info.playerno != watched[i]) {
            break;
          }
          latest[i] = info;
          have_latest[i] = true;
          // The three rates of a living player must add up to 100; 40, 50 and 0 would be noted as
          // a fault.
          if (info.is_alive && info.tax + info.science + info.luxury != 100) {
            char line[160];

            std::snprintf(line, sizeof(line),
                          "%s: tax %d science %d luxury %d", info.name,
                          info.tax, info.science, info.luxury);
            result.rate_faults.push_back(line);
          }
          break;
        }
        case PACKET_CHAT_MSG: {
          const std::string text = p->text();

          if (text.find(" have finished building ") != std::string::npos) {
            result.wonders_built.insert(text);
          } else if (text.find(" helps build the ") != std::string::npos) {
            result.wonder_help.push_back(text);
          }
          break;
        }
        case PACKET_NEW_YEAR: {
          const int turn = p->as<packet_new_year>().turn;
          TurnRecord &t = turns[turn];

          // A zero time marks a record just created by the lookup. The first observer to see the
          // turn sets its year, times and memory; the others only add their players.
          if (t.at_ms == 0) {
            t.turn = turn;
            t.year = p->as<packet_new_year>().year;
            t.server_cpu = server->cpu_seconds();
            t.at_ms = now_ms();
            result.peak_kb =
                std::max(result.peak_kb, peak_resident_kb(server->pid()));
          }
          // Stores the state as last reported before this packet. An observer that has had no info
          // yet leaves its player out of the turn.
          if (have_latest[i]) {
            t.players[latest[i].playerno] = record_of(latest[i], nplayers);
          }
          break;
        }
        default:
          break;
        }
      }
    }
    // The end is looked for only after a round that brought no packet, so what has already arrived
    // is handled before the loop can stop.
    if (!any) {
      if (!server->running()) {
        over = true;
      } else if (std::any_of(observers.begin(), observers.end(),
                             [](const std::unique_ptr<Client> &c) {
                               return !c->connected();
                             })) {
        /* At the game's end the server closes the connections before it
         * exits; otherwise it cut an observer off. */
        const long long grace = now_ms() + 30000;

        while (server->running() && now_ms() < grace) {
          (void)poll(nullptr, 0, 50);
        }
        if (server->running()) {
          // The break leaves the loop with over still false; the error set here keeps the timeout
          // message below from replacing it.
          result.error = "the server cut an observer off: " + server->output();
          break;
        }
        over = true;
      } else {
        /* Nothing came: wait until one of them can be read. */
        std::vector<struct pollfd> fds;

        // Sleeps until a socket has data, but at most 50 ms, so that the deadline and the server's
        // state are checked again.
        for (auto &c : observers) {
          fds.push_back({c->conn()->sock, POLLIN, 0});
        }
        (void)poll(fds.data(), fds.size(), 50);
      }
    }
  }
  // The map is ordered by turn, so turns.back() is the last turn seen, as the check for an early
  // end needs.
  for (auto &[turn, t] : turns) {
    result.turns.push_back(std::move(t));
  }
  if (!over && result.error.empty()) {
    result.error = "the game did not end in time";
  }
  // Runs after a failure too, so the logs are there to explain it.
  collect_logs(*server, options, result);
  std::filesystem::remove_all(scratch);
  return result;
}

} // namespace e2e
