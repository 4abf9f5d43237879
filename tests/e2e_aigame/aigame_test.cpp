/* Games of computer players only, to their end.
 *
 * ZYR_AIGAME_SEED, ZYR_AIGAME_TURNS and ZYR_AIGAME_PLAYERS choose another
 * game (scripts/ai-soak); the defaults keep the suite bounded. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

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

/* A sanitizer report, a failed assertion or a fatal error. */
void expect_clean_output(const e2e::AiGameResult &r)
{
  for (const char *bad : {"AddressSanitizer", "LeakSanitizer", "runtime error:",
                          "assertion \"", "Detected fatal error"}) {
    EXPECT_EQ(r.server_output.find(bad), std::string::npos)
        << bad << "\n" << r.server_output.substr(0, 20000);
  }
}

class AiGame : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
  }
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
  EXPECT_TRUE(r.rate_faults.empty()) << r.rate_faults.size() << " faults, first: "
                                     << (r.rate_faults.empty() ? "" : r.rate_faults[0]);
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
        EXPECT_GE(p.techs, it->second) << p.name << " lost advances at turn " << t.turn;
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

}  // namespace
