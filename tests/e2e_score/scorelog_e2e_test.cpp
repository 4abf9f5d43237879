/* The score log over loopback: a game of three human and four computer
 * players with the log on writes the header, the game id, the 27 tags and
 * each turn's records; a saved game that is loaded again appends to the
 * log; and a log that does not reach the saved game's turn is refused and
 * left alone. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game_session.h"
#include "harness.h"
#include "packets.h"

namespace {

constexpr int SETUP_MS = 60000;
constexpr int TURN_MS = 60000;

const char *const TAGS[27] = {
    "pop",         "bnp",        "mfg",      "cities",     "techs",
    "munits",      "settlers",   "wonders",  "techout",    "landarea",
    "settledarea", "pollution",  "literacy", "spaceship",  "gold",
    "taxrate",     "scirate",    "luxrate",  "riots",      "happypop",
    "contentpop",  "unhappypop", "taxmen",   "scientists", "elvis",
    "gov",         "corruption"};

std::vector<std::string> lines_of(const std::string &file)
{
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;

  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> words_of(const std::string &line)
{
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;

  while (in >> w) {
    words.push_back(w);
  }
  return words;
}

/* The records of a score log, by kind. */
struct ScoreLog {
  std::vector<std::string> lines;
  std::vector<int> turns;
  /* (turn, tag, player) -> value */
  std::map<std::tuple<int, int, int>, int> data;
  std::map<int, std::string> added; /* player -> name */

  explicit ScoreLog(const std::string &file) : lines(lines_of(file))
  {
    for (const std::string &line : lines) {
      const std::vector<std::string> w = words_of(line);

      if (w.empty()) {
        continue;
      }
      if (w[0] == "turn") {
        turns.push_back(std::stoi(w[1]));
      } else if (w[0] == "data" && w.size() == 5) {
        data[{std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])}] =
            std::stoi(w[4]);
      } else if (w[0] == "addplayer") {
        /* "addplayer <turn> <player> <name with blanks>" */
        std::istringstream in(line);
        std::string kind, turn, name;
        int plr = -1;

        in >> kind >> turn >> plr;
        std::getline(in >> std::ws, name);
        added[plr] = name;
      }
    }
  }
};

std::string read_text(const std::string &file)
{
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;

  ss << in.rdbuf();
  return ss.str();
}

void write_text(const std::string &file, const std::string &text)
{
  std::ofstream out(file, std::ios::binary);

  out << text;
}

class E2eScoreLog : public ::testing::Test {
protected:
  void SetUp() override { setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1); }
  void TearDown() override
  {
    EXPECT_TRUE(game_.server_alive()) << game_.output();
    game_ = e2e::HumanGame(ignore());
    for (const std::string &file : files_) {
      std::filesystem::remove(file);
    }
  }

  static e2e::HumanGame::Note ignore()
  {
    return [](size_t, const e2e::Packet &) {};
  }

  /* The settings of a new game. */
  std::string script(const std::vector<std::string> &extra = {})
  {
    std::vector<std::string> lines = {"set xsize 40",  "set ysize 25",
                                      "set seed 3141", "set randseed 2718",
                                      "set aifill 7",  "set saveturns 0",
                                      "set timeout 0", "set scorelog 1"};

    lines.insert(lines.end(), extra.begin(), extra.end());
    return script_file("new", lines);
  }
  /* The settings of a loaded game come from its file. */
  std::string resume_script()
  {
    return script_file("resume", {"set timeout 0"});
  }

  /* A file of this test in the working directory of the test program. */
  std::string script_file(const std::string &kind,
                          const std::vector<std::string> &lines)
  {
    const std::string name =
        std::filesystem::current_path().string() + "/"
        + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "."
        + kind + ".settings";

    EXPECT_TRUE(e2e::write_settings(name, lines));
    files_.push_back(name);
    return name;
  }

  std::string log_file()
  {
    return game_.server() ? game_.server()->workdir() + "/zyrscore.log" : "";
  }

  std::vector<std::string> files_;
  e2e::HumanGame game_{ignore()};
  const std::vector<e2e::HumanPlayer> players_ = {
      {e2e::full_length_name("aurelia"), "Aurelia Marchetti-Bloom", false},
      {e2e::full_length_name("bartho"), "Bartholomew Quince", true},
      {e2e::full_length_name("cyrille"), "Cyrille Abernathy", true}};
};

TEST_F(E2eScoreLog, ThreeTurnsWriteHeaderIdTagsAndRecords)
{
  ASSERT_EQ(game_.start(script(), players_, SETUP_MS), "");
  for (int t = 0; t < 3; t++) {
    ASSERT_TRUE(game_.next_turn(TURN_MS)) << game_.output();
  }

  const ScoreLog log(log_file());
  const std::vector<std::string> &l = log.lines;

  ASSERT_GT(l.size(), 6u + 27u) << game_.output();
  EXPECT_EQ(l[0], "#QUORVAN SCORELOG2 1.14.99-devel");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "# The format of this file is described in "
                  "doc/scorelog-v2 or ");
  EXPECT_EQ(l[3].rfind("# ", 0), 0u);
  EXPECT_EQ(l[4], "");
  ASSERT_EQ(l[5].rfind("id ", 0), 0u);
  EXPECT_EQ(l[5].size(), 3u + 32u);
  for (int i = 0; i < 27; i++) {
    EXPECT_EQ(l[6 + static_cast<size_t>(i)],
              "tag " + std::to_string(i) + " " + TAGS[i]);
  }
  /* The game starts at turn 0 in -4000. */
  EXPECT_EQ(l[33], "turn 0 -4000 4000 BC");

  /* Each turn once, in order; all seven players join in the first. */
  EXPECT_EQ(log.turns, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(log.added.size(), 7u);
  std::set<std::string> names;
  for (const auto &[plr, name] : log.added) {
    names.insert(name);
  }
  for (const auto &p : players_) {
    EXPECT_EQ(names.count(p.leader), 1u) << p.leader;
  }
  /* One value per tag and player each turn. */
  EXPECT_EQ(log.data.size(), 3u * 27u * 7u);
  for (int turn : log.turns) {
    for (const auto &[plr, name] : log.added) {
      /* Everybody knows None at least; the rates add up to 100. */
      EXPECT_GE(log.data.at({turn, 4, plr}), 1) << name;
      EXPECT_EQ(log.data.at({turn, 15, plr}) + log.data.at({turn, 16, plr})
                    + log.data.at({turn, 17, plr}),
                100)
          << name;
    }
  }
}

/* ---- resuming after a load -------------------------------------------- */

class E2eScoreLogResume : public E2eScoreLog {
protected:
  /* Plays to the start of turn 40, where the autosave of saveturns 40 is
   * written, and keeps that file and the log as they are then (its last
   * turn 39). */
  void play_to_turn_forty()
  {
    ASSERT_EQ(game_.start(script({"set saveturns 40", "set savename forty"}),
                          players_, SETUP_MS),
              "");
    for (int t = 0; t < 40; t++) {
      ASSERT_TRUE(game_.next_turn(TURN_MS)) << game_.output();
    }

    /* The autosave follows the start of the turn; it is written to a
     * temporary file first. */
    const std::string dir = game_.server()->workdir();
    std::filesystem::path autosave;

    for (const long long until = e2e::now_ms() + TURN_MS;
         autosave.empty() && e2e::now_ms() < until;) {
      for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();

        if (name.rfind("forty", 0) == 0 && !name.ends_with(".tmp")) {
          autosave = entry.path();
        }
      }
      if (autosave.empty()) {
        usleep(50 * 1000);
      }
    }
    if (!autosave.empty()) {
      save_ = std::filesystem::current_path().string() + "/"
              + ::testing::UnitTest::GetInstance()->current_test_info()->name()
              + "-" + autosave.filename().string();
      std::filesystem::copy_file(
          autosave, save_, std::filesystem::copy_options::overwrite_existing);
      files_.push_back(save_);
    }
    ASSERT_FALSE(save_.empty()) << "no autosave at turn 40\n"
                                << game_.output();
    log_ = read_text(log_file());
    ASSERT_NE(log_.find("\nturn 39 "), std::string::npos);
    ASSERT_EQ(log_.find("\nturn 40 "), std::string::npos);
    game_ = e2e::HumanGame(ignore());
  }

  /* A new server that loads the autosave, the players logged in again
   * and the game started, with the log put into its working directory
   * before the first turn ends. */
  void resume(const std::string &log_text)
  {
    ASSERT_EQ(game_.resume(save_, resume_script(), players_, SETUP_MS), "");
    write_text(log_file(), log_text);
  }

  /* The log up to (without) the line of the turn. */
  std::string log_before_turn(int turn) const
  {
    const size_t at = log_.find("\nturn " + std::to_string(turn) + " ");

    return at == std::string::npos ? log_ : log_.substr(0, at + 1);
  }

  std::string save_;
  std::string log_;
};

TEST_F(E2eScoreLogResume, ALoadedGameAppendsToItsLog)
{
  play_to_turn_forty();
  if (HasFatalFailure()) {
    return;
  }
  resume(log_);
  ASSERT_TRUE(game_.next_turn(TURN_MS)) << game_.output();

  const std::string now = read_text(log_file());

  /* The old log stays as it was; turn 40 follows, without a new head and
   * without the players joining again. */
  ASSERT_GE(now.size(), log_.size());
  ASSERT_EQ(now.substr(0, log_.size()), log_);

  const std::string added = now.substr(log_.size());

  EXPECT_EQ(added.rfind("turn 40 ", 0), 0u) << added.substr(0, 200);
  EXPECT_EQ(added.find("#QUORVAN"), std::string::npos);
  EXPECT_EQ(added.find("addplayer"), std::string::npos);
  EXPECT_EQ(added.find("delplayer"), std::string::npos);
  EXPECT_NE(added.find("\ndata 40 26 "), std::string::npos);
  EXPECT_EQ(game_.output().find("Scorelog"), std::string::npos)
      << game_.output();
}

TEST_F(E2eScoreLogResume, ALogThatStopsShortIsRefusedAndLeftAlone)
{
  play_to_turn_forty();
  if (HasFatalFailure()) {
    return;
  }

  const std::string short_log = log_before_turn(39);

  resume(short_log);
  ASSERT_TRUE(game_.next_turn(TURN_MS)) << game_.output();
  EXPECT_TRUE(
      game_.server()->wait_for_output("Scorelog doesn't match savegame!"))
      << game_.output();
  ASSERT_TRUE(game_.next_turn(TURN_MS)) << game_.output();

  /* Logging has stopped: the file is as it was put there. */
  EXPECT_EQ(read_text(log_file()), short_log);
}

} // namespace
