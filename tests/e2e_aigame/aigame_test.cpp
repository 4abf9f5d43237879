/* Games of computer players only, to their end.
 *
 * ZYR_AIGAME_SEED, ZYR_AIGAME_TURNS and ZYR_AIGAME_PLAYERS choose another
 * game (scripts/ai-soak); the defaults keep the suite bounded.  The
 * islands games, the small-map games and the saved game are bounded the
 * same way: ZYR_AIGAME_ISLAND_GAMES, ZYR_AIGAME_SMALL_GAMES and their
 * _TURNS, ZYR_AIGAME_WONDER_TURNS for the wonder games. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai_game.h"
#include "player.h"

namespace {

int env_int(const char *name, int fallback)
{
  const char *v = std::getenv(name);

  return v && *v ? std::atoi(v) : fallback;
}

e2e::AiGameOptions options_from_env()
{
  e2e::AiGameOptions o;

  o.seed = env_int("ZYR_AIGAME_SEED", 11);
  o.turns = env_int("ZYR_AIGAME_TURNS", 150);
  o.players = env_int("ZYR_AIGAME_PLAYERS", 5);
  return o;
}

bool is_computer_player(const std::string &name)
{
  return name.rfind("Computer", 0) == 0;
}

/* Where a soak run keeps the logs of its games (none in the suite). */
std::string log_dir_from_env()
{
  const char *dir = std::getenv("ZYR_AIGAME_LOG_DIR");

  return dir ? dir : "";
}

/* An islands game: every player starts on an island of its own. */
e2e::AiGameOptions islands_options(int seed, int turns)
{
  e2e::AiGameOptions o;

  o.seed = seed;
  o.turns = turns;
  o.players = env_int("ZYR_AIGAME_PLAYERS", 5);
  o.settings = {"set generator 3"};
  o.log_dir = log_dir_from_env();
  return o;
}

/* A sanitizer report, a failed assertion or a fatal error. */
void expect_clean_output(const e2e::AiGameResult &r)
{
  for (const char *bad :
       {"AddressSanitizer", "LeakSanitizer", "runtime error:", "assertion \"",
        "Detected fatal error"}) {
    EXPECT_EQ(r.server_output.find(bad), std::string::npos)
        << bad << "\n"
        << r.server_output.substr(0, 20000);
  }
}

/* Rates add up and no computer player loses an advance; `techs` carries
 * what each had from an earlier part of the same game. */
void expect_steady_records(const e2e::AiGameResult &r,
                           std::map<int, int> &techs)
{
  EXPECT_TRUE(r.rate_faults.empty())
      << r.rate_faults.size()
      << " faults, first: " << (r.rate_faults.empty() ? "" : r.rate_faults[0]);
  for (const e2e::TurnRecord &t : r.turns) {
    for (const auto &[no, p] : t.players) {
      if (!is_computer_player(p.name)) {
        continue;
      }
      const auto it = techs.find(no);

      if (it != techs.end()) {
        EXPECT_GE(p.techs, it->second)
            << p.name << " lost advances at turn " << t.turn;
      }
      techs[no] = p.techs;
    }
  }
}

/* The computer players that have an embassy with another player at the
 * game's last record. */
int players_with_embassies(const e2e::AiGameResult &r)
{
  int n = 0;

  if (r.turns.empty()) {
    return 0;
  }
  for (const auto &[no, p] : r.turns.back().players) {
    if (is_computer_player(p.name) && (p.embassy & ~(1u << no)) != 0) {
      n++;
    }
  }
  return n;
}

/* The nations that founded cities on two continents or more by the
 * year. */
std::vector<std::string> overseas_nations(const e2e::AiGameResult &r, int year)
{
  std::vector<std::string> nations;

  for (const auto &[nation, continents] : r.founding_continents(year)) {
    if (continents.size() >= 2) {
      nations.push_back(nation);
    }
  }
  return nations;
}

/* A check of a game, named in its failure. */
#define EXPECT_CHECK(check, condition, what)                                  \
  EXPECT_TRUE(condition) << check << ": " << (what)

class AiGame : public ::testing::Test {
protected:
  void SetUp() override { setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1); }
};

TEST_F(AiGame, ExpandsResearchesKeepsItsRatesAndGoesToWar)
{
  const e2e::AiGameOptions o = options_from_env();
  const e2e::AiGameResult r = e2e::play_ai_game(o);

  ASSERT_EQ(r.error, "") << r.server_output.substr(0, 20000);
  EXPECT_EQ(r.exit_status, 0);
  expect_clean_output(r);
  ASSERT_FALSE(r.turns.empty());
  EXPECT_GE(r.turns.back().turn, o.turns - 1);

  /* Every computer player of the start has 4 cities or more by turn 60. */
  if (o.turns >= 60) {
    const auto counts = r.city_counts();
    const auto at60 = counts.find(r.year_of_turn(60));

    ASSERT_NE(at60, counts.end()) << "no statistics of turn 60";
    for (int i = 1; i <= o.players; i++) {
      char name[32];

      std::snprintf(name, sizeof(name), "Computer%02d", i);
      const auto it = at60->second.find(name);

      ASSERT_NE(it, at60->second.end()) << name << " is gone by turn 60";
      EXPECT_GE(it->second, 4) << name << " at turn 60";
    }
  }

  /* Rates always add up; advances never fall and reach 15 by turn 150. */
  EXPECT_TRUE(r.rate_faults.empty())
      << r.rate_faults.size()
      << " faults, first: " << (r.rate_faults.empty() ? "" : r.rate_faults[0]);
  std::map<int, int> techs;
  std::set<int> changed_government;
  std::map<int, int> first_government;
  bool war = false;

  for (const e2e::TurnRecord &t : r.turns) {
    for (const auto &[no, p] : t.players) {
      if (!is_computer_player(p.name)) {
        continue;
      }
      auto it = techs.find(no);

      if (it != techs.end()) {
        EXPECT_GE(p.techs, it->second)
            << p.name << " lost advances at turn " << t.turn;
      }
      techs[no] = p.techs;
      if (!first_government.count(no)) {
        first_government[no] = p.government;
      } else if (first_government[no] != p.government) {
        changed_government.insert(no);
      }
      for (int state : p.diplstates) {
        war = war || state == DS_WAR;
      }
    }
  }
  if (o.turns >= 150) {
    for (const auto &[no, p] : r.turns.back().players) {
      if (is_computer_player(p.name) && p.alive) {
        EXPECT_GE(p.techs, 15) << p.name;
      }
    }
  }
  EXPECT_FALSE(changed_government.empty());
  EXPECT_GT(r.gamelog_count(" form a "), 0);
  EXPECT_TRUE(war);
  /* Cities change hands. */
  EXPECT_GT(r.gamelog_count(" conquered by "), 0);
}

TEST_F(AiGame, SameSeedPlaysTheSameGame)
{
  e2e::AiGameOptions o = options_from_env();

  o.turns = env_int("ZYR_AIGAME_REPLAY_TURNS", 60);

  const e2e::AiGameResult a = e2e::play_ai_game(o);
  const e2e::AiGameResult b = e2e::play_ai_game(o);

  ASSERT_EQ(a.error, "");
  ASSERT_EQ(b.error, "");
  expect_clean_output(a);
  EXPECT_FALSE(a.gamelog.empty());
  EXPECT_EQ(a.gamelog, b.gamelog);
  EXPECT_EQ(a.scorelog, b.scorelog);
  ASSERT_EQ(a.turns.size(), b.turns.size());
  for (size_t i = 0; i < a.turns.size(); i++) {
    for (const auto &[no, p] : a.turns[i].players) {
      const auto it = b.turns[i].players.find(no);

      ASSERT_NE(it, b.turns[i].players.end());
      EXPECT_EQ(p.techs, it->second.techs);
      EXPECT_EQ(p.gold, it->second.gold);
      EXPECT_EQ(p.tax, it->second.tax);
    }
  }
}

/* Islands maps, one game per seed: the computer players agree treaties,
 * send embassies, settle other islands by turn 150 and help wonders with
 * caravans. */
class AiIslandsGame : public AiGame,
                      public ::testing::WithParamInterface<int> {};

TEST_P(AiIslandsGame, PlayersTreatEmbassiesAndSettleOverseas)
{
  const int turns = env_int("ZYR_AIGAME_ISLAND_TURNS", 150);
  const int seed = env_int("ZYR_AIGAME_SEED", 11) + GetParam();
  const e2e::AiGameResult r = e2e::play_ai_game(islands_options(seed, turns));

  ASSERT_EQ(r.error, "") << r.server_output.substr(0, 20000);
  EXPECT_EQ(r.exit_status, 0);
  expect_clean_output(r);
  std::map<int, int> techs;

  expect_steady_records(r, techs);

  const std::string label = "islands seed " + std::to_string(seed);

  EXPECT_CHECK("treaties", r.gamelog_count(" agree ") > 0,
               label + ": no treaty agreed");
  EXPECT_CHECK("embassies", players_with_embassies(r) > 0,
               label + ": no embassy");
  if (turns >= 150) {
    EXPECT_CHECK("overseas cities",
                 !overseas_nations(r, r.year_of_turn(150)).empty(),
                 label + ": no cities on a second island by turn 150");
  }
}

/* Seeds ZYR_AIGAME_SEED and on, each a test of its own (they run side by
 * side). */
INSTANTIATE_TEST_SUITE_P(Seeds, AiIslandsGame,
                         ::testing::Range(0, env_int("ZYR_AIGAME_ISLAND_GAMES",
                                                     5)));

/* Islands games of the five seeds, longer ones (wonders come late): in at
 * least one a wonder is completed that caravans helped to build.  Stops at
 * the first such game. */
TEST_F(AiGame, AWonderIsCompletedWithCaravanHelp)
{
  const int games = env_int("ZYR_AIGAME_ISLAND_GAMES", 5);
  const int turns = env_int("ZYR_AIGAME_WONDER_TURNS", 300);
  const int first = env_int("ZYR_AIGAME_SEED", 11);
  std::string seen;
  bool helped = false;

  for (int seed = first; seed < first + games && !helped; seed++) {
    const e2e::AiGameResult r =
        e2e::play_ai_game(islands_options(seed, turns));

    ASSERT_EQ(r.error, "") << "seed " << seed << "\n"
                           << r.server_output.substr(0, 20000);
    expect_clean_output(r);
    helped = !r.wonder_built_with_help().empty();
    seen += "seed " + std::to_string(seed) + ": "
            + std::to_string(r.wonders_built.size()) + " wonders built, "
            + std::to_string(r.wonder_help.size()) + " caravans helped\n";
  }
  EXPECT_TRUE(helped) << "no wonder completed with caravan help in " << turns
                      << " turns:\n"
                      << seen;
}

/* Small maps: of five games at least one ends before its end year by
 * conquest (one player left, or allies after others were destroyed) or a
 * spaceship's arrival. */
TEST_F(AiGame, SmallMapGameEndsByConquestOrSpaceship)
{
  const int games = env_int("ZYR_AIGAME_SMALL_GAMES", 5);
  const int turns = env_int("ZYR_AIGAME_SMALL_TURNS", 250);
  const int first = env_int("ZYR_AIGAME_SEED", 11);
  std::vector<std::string> endings;
  bool ended = false;

  for (int seed = first; seed < first + games && !ended; seed++) {
    e2e::AiGameOptions o;

    o.seed = seed;
    o.turns = turns;
    o.players = env_int("ZYR_AIGAME_SMALL_PLAYERS", 4);
    o.xsize = 40;
    o.ysize = 25;
    o.spacerace = true;
    o.observe_all = false;
    o.log_dir = log_dir_from_env();

    const e2e::AiGameResult r = e2e::play_ai_game(o);

    ASSERT_EQ(r.error, "") << "seed " << seed << "\n"
                           << r.server_output.substr(0, 20000);
    expect_clean_output(r);
    ended = r.ended_by_conquest_or_spaceship();
    endings.push_back(
        "seed " + std::to_string(seed) + ": last year "
        + (r.turns.empty() ? "none" : std::to_string(r.turns.back().year))
        + " of " + std::to_string(r.end_year));
  }
  std::string all;

  for (const std::string &e : endings) {
    all += e + "\n";
  }
  EXPECT_CHECK("early end", ended, "no game ended early:\n" + all);
}

/* An islands game saved at turn 100 and loaded plays 25 more turns: it
 * goes on from the saved records and keeps to the same checks. */
TEST_F(AiGame, SavedIslandsGamePlaysOn)
{
  const int seed = env_int("ZYR_AIGAME_SEED", 11);
  const int saved_at = env_int("ZYR_AIGAME_SAVE_TURN", 100);
  const int more = env_int("ZYR_AIGAME_LOAD_TURNS", 25);
  char tmpl[] = "/tmp/zyr-ai-save-XXXXXX";

  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;

  /* The autosave comes at the start of the turn after each saveturns. */
  e2e::AiGameOptions o = islands_options(seed, saved_at + 1);

  o.save_turns = saved_at;
  o.save_dir = dir;

  const e2e::AiGameResult before = e2e::play_ai_game(o);

  ASSERT_EQ(before.error, "") << before.server_output.substr(0, 20000);
  expect_clean_output(before);
  ASSERT_FALSE(before.saved_files.empty())
      << before.server_output.substr(0, 20000);

  e2e::AiGameOptions on = islands_options(seed, saved_at + more);

  on.load_file = before.saved_files.front();

  const e2e::AiGameResult after = e2e::play_ai_game(on);

  std::filesystem::remove_all(dir);
  ASSERT_EQ(after.error, "") << after.server_output.substr(0, 20000);
  EXPECT_EQ(after.exit_status, 0);
  expect_clean_output(after);
  ASSERT_FALSE(after.turns.empty());
  EXPECT_LE(after.turns.front().turn, saved_at + 1) << "goes on from the save";
  EXPECT_GE(after.turns.back().turn, saved_at + more - 1);

  /* The records go on from the saved ones: advances never fall, rates
   * add up, embassies stay, every player of the save still plays. */
  std::map<int, int> techs;
  std::map<int, bool> alive;

  for (const auto &t : before.turns) {
    if (t.turn > saved_at + 1) {
      break;
    }
    for (const auto &[no, p] : t.players) {
      if (is_computer_player(p.name)) {
        techs[no] = p.techs;
        alive[no] = p.alive;
      }
    }
  }
  expect_steady_records(after, techs);
  for (const auto &[no, was_alive] : alive) {
    if (was_alive) {
      EXPECT_TRUE(after.turns.front().players.count(no)) << "player " << no;
    }
  }
  EXPECT_GE(players_with_embassies(after), players_with_embassies(before))
      << "embassies lost on loading";
  EXPECT_CHECK("embassies", players_with_embassies(after) > 0,
               "no embassy after loading");
  EXPECT_CHECK("treaties",
               before.gamelog_count(" agree ") + after.gamelog_count(" agree ")
                   > 0,
               "no treaty agreed before or after the save");
  /* The loaded game's log draws the map again; the cities founded before
   * the save are in the first log. */
  EXPECT_CHECK("overseas cities",
               !overseas_nations(before, before.end_year).empty()
                   || !overseas_nations(after, after.end_year).empty(),
               "no cities on a second island");
  /* Wonders come later than turn 125: AWonderIsCompletedWithCaravanHelp
   * plays longer games. */
}

} // namespace
