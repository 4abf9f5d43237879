/* The turn: end conditions, environmental upset, diplomatic countdowns,
 * the turn order, the end of a turn and saving games. */
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fixture.h"
#include "fixture_world.h"
#include "game.h"
#include "gamelog.h"
#include "map.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "team.h"
#include "terrain.h"
#include "turn_fixture.h"

namespace {

// Starts from a game that the calendar does not end: the year is far from end_year and the three
// players live. Each test then changes just the condition it is about.
class GameOverTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    watcher_ = add_conn("watcher", nullptr);
    open_gamelog(20);
    game.year = -3000;
    game.end_year = 2000;
    players_iterate(pplayer) {
      pplayer->is_alive = true;
    } players_iterate_end;
  }

  /* What the game log got, and whether the watcher was told the text. */
  void expect_end(const std::string &text, const std::string &tag)
  {
    // The check itself announces and logs the result, so the text and the log are looked at only
    // after it. A call that returns false leaves no line behind, as the allied test shows by
    // making one first.
    EXPECT_TRUE(is_game_over());

    const auto seen = texts_received(watcher_);

    EXPECT_NE(std::find(seen.begin(), seen.end(), text), seen.end()) << text;

    // The first line carries the year, as in "-3000 Game ended in a draw"; the tag, if there is
    // one, follows on a line without it.
    std::vector<std::string> expected = {std::to_string(game.year) + " "
                                         + text};

    if (!tag.empty()) {
      expected.push_back(tag);
    }
    EXPECT_EQ(gamelog_lines(), expected);
  }

  struct connection *watcher_ = nullptr;
};

TEST_F(GameOverTest, EndYearComesFirst)
{
  // Years grow, so -3025 is already past at -3000. All three players live, which leaves the year
  // as the only reason to end; no tag is logged for it.
  game.end_year = -3025;
  expect_end("Game ended in a draw as end year exceeded", "");
}

TEST_F(GameOverTest, EndYearItselfIsStillPlayed)
{
  // The comparison is strict: year equal to end_year does not end the game. The war keeps the
  // survivors from counting as allied winners.
  game.end_year = -3000;
  fixture_set_diplstate(get_player(0), get_player(1), DS_WAR);
  EXPECT_FALSE(is_game_over());
}

TEST_F(GameOverTest, OneLivingPlayerWins)
{
  get_player(1)->is_alive = false;
  get_player(2)->is_alive = false;
  expect_end("Game ended in victory for Player0", "SINGLEWINNER Player0");
}

TEST_F(GameOverTest, NobodyLeftIsADrawEvenForATeam)
{
  // A team whose members are all dead must not be taken for a winner, so the draw has to be found
  // although Blue exists.
  team_add_player(get_player(0), "Blue");
  players_iterate(pplayer) {
    pplayer->is_alive = false;
  } players_iterate_end;
  expect_end("Game ended in a draw", "NOWINNER");
}

TEST_F(GameOverTest, TeamWithOnlyLivingMembersWins)
{
  team_add_player(get_player(0), "Blue");
  team_add_player(get_player(1), "Blue");
  // The one player outside the team is dead, so the living are all Blue.
  get_player(2)->is_alive = false;
  /* Never allied, still a team victory. */
  expect_end("Team victory to Blue", "TEAMVICTORY Blue");
}

TEST_F(GameOverTest, AlliedSurvivorsWinTogether)
{
  // Every pair of survivors must be allied. Player 0 is allied with both others here, but 1 and 2
  // are only at peace, so the game goes on until that last pair changes.
  fixture_set_diplstate(get_player(0), get_player(1), DS_ALLIANCE);
  fixture_set_diplstate(get_player(0), get_player(2), DS_ALLIANCE);
  fixture_set_diplstate(get_player(1), get_player(2), DS_PEACE);
  EXPECT_FALSE(is_game_over());

  fixture_set_diplstate(get_player(1), get_player(2), DS_ALLIANCE);
  expect_end("Game ended in allied victory", "ALLIEDVICTORY");
}

TEST_F(GameOverTest, SinglePlayerBesideBarbariansEndsOnlyByTheYear)
{
  // Player 0 is the only one alive, as in OneLivingPlayerWins, but the dead are barbarians here,
  // and outliving those is no victory.
  get_player(1)->ai.barbarian_type = LAND_BARBARIAN;
  get_player(2)->ai.barbarian_type = SEA_BARBARIAN;
  get_player(1)->is_alive = false;
  get_player(2)->is_alive = false;
  EXPECT_FALSE(is_game_over());
}

/* ---- environment and diplomacy ------------------------------------------ */

class UpsetTest : public TurnTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;

    // 20 * 12 = 240 tiles; the expected effect below is worked out from both sides and from this
    // total.
    o.xsize = 20;
    o.ysize = 12;
    return o;
  }

  // record() is handed over without an object, so what it collects is static. It outlives a single
  // test, which is why each test clears it first.
  static std::vector<int> effects;
  static void record(int effect) { effects.push_back(effect); }
};

std::vector<int> UpsetTest::effects;

TEST_F(UpsetTest, PollutionBelowTheLevelNeverAccumulates)
{
  int current = 0, accum = 0, level = 8;

  effects.clear();
  // Seven tiles, one below the level of 8: current is the plain count, and nothing is added to
  // accum however many turns pass.
  for (int x = 0; x < 7; x++) {
    map_set_special(x, 0, S_POLLUTION);
  }
  for (int turn = 0; turn < 20; turn++) {
    update_environmental_upset(S_POLLUTION, &current, &accum, &level, record);
  }
  EXPECT_EQ(current, 7);
  EXPECT_EQ(accum, 0);
  EXPECT_EQ(level, 8);
  EXPECT_TRUE(effects.empty());
}

TEST_F(UpsetTest, HeavyPollutionWarmsAndRaisesTheLevel)
{
  int current = 0, accum = 0, level = 8;

  effects.clear();
  whole_map_iterate(x, y) {
    map_set_special(x, y, S_POLLUTION);
  } whole_map_iterate_end;

  /* 240 polluted tiles leave 232 over the level, above any draw. */
  update_environmental_upset(S_POLLUTION, &current, &accum, &level, record);

  EXPECT_EQ(current, 240);
  // (240 - 8) * 5 + 2 + 1 = 1163; both map terms are integer divisions, so 12 / 10 gives 1.
  EXPECT_EQ(effects, std::vector<int>{232 * 5 + 20 / 10 + 12 / 10});
  // The upset uses up what had accumulated and lifts the level from 8 to 12, so the next one needs
  // more pollution.
  EXPECT_EQ(accum, 0);
  EXPECT_EQ(level, 12);
}

TEST_F(TurnTest, CeaseFireWarnsThenRunsOut)
{
  struct connection *c0 = add_conn("user0", get_player(0));
  struct player_diplstate *state = &get_player(0)->diplstates[1];

  fixture_set_diplstate(get_player(0), get_player(1), DS_CEASEFIRE);
  // Each player keeps a countdown of its own towards the other, so both are set to the same value.
  state->turns_left = 3;
  get_player(1)->diplstates[0].turns_left = 3;

  update_diplomatics();
  EXPECT_EQ(state->turns_left, 2);
  EXPECT_TRUE(texts_received(c0).empty());

  update_diplomatics();
  const auto warning = texts_received(c0);
  EXPECT_EQ(warning, std::vector<std::string>{
                         "Game: Concerned citizens point out that the "
                         "cease-fire with Player1 will run out soon."});

  // From 3, the first call is silent and the second warns. The third still leaves the cease-fire
  // in force, and only the fourth ends it.
  update_diplomatics();
  EXPECT_EQ(state->type, DS_CEASEFIRE);
  update_diplomatics();
  EXPECT_EQ(state->type, DS_NEUTRAL);
  // Read after both calls, so it also shows that the third one said nothing.
  EXPECT_EQ(texts_received(c0),
            (std::vector<std::string>{"Game: The cease-fire with Player1 has "
                                      "run out. You are now neutral towards "
                                      "the Nation1s."}));
}

TEST_F(TurnTest, CountdownsStopAtZeroAndReputationGrowsPerPlayer)
{
  struct player *p0 = get_player(0);

  // Three calls are more than either countdown needs (1 and 2), so going below zero would show.
  // Reputation goes from 990 to 996 and would reach 1002, but stops at 1000.
  p0->diplstates[1].has_reason_to_cancel = 1;
  p0->diplstates[2].contact_turns_left = 2;
  p0->reputation = 990;

  update_diplomatics();
  EXPECT_EQ(p0->reputation, 996); /* 2 for each of the 3 players */
  update_diplomatics();
  update_diplomatics();

  EXPECT_EQ(p0->diplstates[1].has_reason_to_cancel, 0);
  EXPECT_EQ(p0->diplstates[2].contact_turns_left, 0);
  EXPECT_EQ(p0->reputation, 1000);
}

/* ---- the turn order ------------------------------------------------------ */

TEST_F(TurnTest, ShuffledOrderHoldsEveryPlayerOnceAndFollowsTheSeed)
{
  auto order = []() {
    std::vector<int> v;

    shuffle_players();
    for (int i = 0; i < game.nplayers; i++) {
      v.push_back(shuffled_player(i)->player_no);
    }
    return v;
  };

  // The same seed before both shuffles must give the same order. The order has one entry per
  // player, so three different numbers in the set mean that nobody is missing or listed twice.
  mysrand(7);
  const auto first = order();
  mysrand(7);
  EXPECT_EQ(order(), first);
  EXPECT_EQ(std::set<int>(first.begin(), first.end()),
            (std::set<int>{0, 1, 2}));
}

TEST_F(TurnTest, EndOfTurnClearsTurnDoneAndLogsEveryTenthTurn)
{
  /* Players without units and cities would die during the turn. */
  fixture_world_install();
  open_gamelog(20);
  players_iterate(pplayer) {
    pplayer->turn_done = true;
    // Each player's unit stands on a tile of its own, x being the player number.
    fixture_add_unit(pplayer, FX_UNIT_WARRIORS, pplayer->player_no, 0);
  } players_iterate_end;
  // A multiple of ten, so this turn writes the INFO lines.
  game.turn = 10;

  begin_turn();
  shuffle_players();
  ai_start_turn();
  end_turn();

  players_iterate(pplayer) {
    EXPECT_FALSE(pplayer->turn_done);
  } players_iterate_end;

  const auto lines = gamelog_lines();
  // One line for each of the three players.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::to_string(game.year)
                          + " INFO Player0 cities 0, pop 0 food 0, prod 0, "
                            "trade 0, settlers 0, units 1");
  fixture_world_free();
}

/* ---- saving -------------------------------------------------------------- */

class SaveTest : public TurnTest {
protected:
  std::string saved(const std::string &name)
  {
    // The capture must be alive while the game is saved, and its text is taken before it goes out
    // of scope.
    StdoutCapture out;

    // An empty name stands for a null pointer, which makes save_game() build a name from the year.
    save_game(name.empty() ? nullptr : name.c_str());
    return out.text();
  }
};

TEST_F(SaveTest, NamesAndCompression)
{
  game.year = -3000;
  struct {
    int level;
    const char *given;
    const char *written;
  } cases[] = {
      {0, "plain.sav", "plain.sav"},
      {6, "packed.sav", "packed.sav.gz"},
      {6, "already.sav.gz", "already.sav.gz"},
      {0, "", "zyrgame-3000m.sav"},
  };

  for (const auto &c : cases) {
    // Level 0 writes plain files. A higher one adds ".gz", but not to a name that already ends in
    // it.
    game.save_compress_level = c.level;

    const std::string out = saved(c.given);

    EXPECT_TRUE(file_exists(c.written)) << c.written;
    // The temporary file has been renamed, so none is left beside the save.
    EXPECT_FALSE(file_exists(std::string(c.written) + ".tmp")) << c.written;
    EXPECT_NE(out.find(std::string("Game saved as ") + c.written),
              std::string::npos)
        << out;
  }
  EXPECT_FALSE(file_exists("packed.sav"));
}

TEST_F(SaveTest, AutosaveNameCarriesTheYear)
{
  // Autosaves show the year with its sign and at least four digits: -3000 and +0050.
  game.year = -3000;
  game.save_compress_level = 0;
  save_game_auto();
  EXPECT_TRUE(file_exists("zyrgame-3000.sav"));

  game.year = 50;
  game.save_compress_level = 1;
  save_game_auto();
  EXPECT_TRUE(file_exists("zyrgame+0050.sav.gz"));
}

TEST_F(SaveTest, FailedSaveLeavesTheOldFile)
{
  game.save_compress_level = 0;
  {
    // The inner block closes the stream, so the old contents are in the file before the save is
    // tried.
    std::ofstream old("kept.sav");
    old << "good old game\n";
  }
  /* The temporary name is taken by a directory, so nothing can be
   * written. */
  ASSERT_EQ(mkdir("kept.sav.tmp", 0700), 0);

  const std::string out = saved("kept.sav");

  EXPECT_NE(out.find("Failed saving game as kept.sav"), std::string::npos)
      << out;
  EXPECT_EQ(read_lines("kept.sav"), std::vector<std::string>{"good old game"});

  // A directory that does not exist is reported in the same way and is not created for the save.
  EXPECT_NE(saved("no/such/dir/x.sav").find("Failed saving game as"),
            std::string::npos);
}

} // namespace
