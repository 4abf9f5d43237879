/* The score log reader that decides whether a loaded game resumes its log:
 * what it takes from a good log, and each reason it refuses one. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game.h"
#include "log_capture.h"
#include "player.h"
#include "score.h"
#include "support.h"
#include "test_world.h"

namespace {

const char GAME_ID[] = "Abc123XyZ0Abc123XyZ0Abc123XyZ0ab";

/* The head of a log as the server writes it. */
std::string head(const char *id = GAME_ID)
{
  std::string text = "#QUORVAN SCORELOG2 1.14.99-devel\n\n"
                     "# For a specification of the format of this see "
                     "doc/scorelog-v2 or \n# elsewhere\n\n";

  text += std::string("id ") + id + "\n";
  text += "tag 0 pop\ntag 1 bnp\n";
  return text;
}

/* Turns from..to of a two-player log: the players join in the first. */
std::string turns(int from, int to)
{
  std::string text;

  for (int t = from; t <= to; t++) {
    text += "turn " + std::to_string(t) + " " + std::to_string(-4000 + 50 * t)
            + " " + std::to_string(4000 - 50 * t) + " BC\n";
    if (t == from) {
      text += "addplayer " + std::to_string(t) + " 0 Arnold Longname\n";
      text += "addplayer " + std::to_string(t) + " 1 Bea\n";
    }
    for (int tag = 0; tag < 2; tag++) {
      for (int p = 0; p < 2; p++) {
        text += "data " + std::to_string(t) + " " + std::to_string(tag) + " "
                + std::to_string(p) + " 7\n";
      }
    }
  }
  return text;
}

class ScoreLogScanTest : public ZyrServerWorldTest {
protected:
  void SetUp() override
  {
    ZyrServerWorldTest::SetUp();
    sz_strlcpy(game.id, GAME_ID);
  }

  /* Scans the text as a file. */
  bool scan(const std::string &text)
  {
    FILE *fp = tmpfile();

    fputs(text.c_str(), fp);
    rewind(fp);
    last_turn_ = -1;
    const bool good = scan_score_log(fp, &last_turn_, id_, names_);
    fclose(fp);
    return good;
  }

  int last_turn_ = -1;
  char id_[MAX_ID_LEN] = {};
  char names_[MAX_NUM_PLAYER_SLOTS][MAX_LEN_NAME] = {};
};

TEST_F(ScoreLogScanTest, AGoodLogGivesItsLastTurnIdAndNames)
{
  game.turn = 40;
  ASSERT_TRUE(scan(head() + turns(1, 39)));
  EXPECT_EQ(last_turn_, 39);
  EXPECT_STREQ(id_, GAME_ID);
  EXPECT_STREQ(names_[0], "Arnold Longname");
  EXPECT_STREQ(names_[1], "Bea");
  EXPECT_STREQ(names_[2], "");

  /* A player that left is forgotten. */
  game.turn = 41;
  ASSERT_TRUE(
      scan(head() + turns(1, 39) + "turn 40 0 0 AD\ndelplayer 39 1\n"));
  EXPECT_STREQ(names_[1], "");
}

TEST_F(ScoreLogScanTest, EachDamageIsRefusedWithItsReason)
{
  game.turn = 40;
  const std::string good = head() + turns(1, 39);
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {head() + turns(1, 38), "Scorelog doesn't match savegame!"},
      {"#OTHER SCORELOG2 x\n" + turns(1, 39), "Bad magic in file line 1!"},
      {head() + "id second\n" + turns(1, 39), "Multiple ID entries!"},
      {head("somebodyelse") + turns(1, 39), "IDs don't match! game='"
                                                + std::string(GAME_ID)
                                                + "' scorelog='somebodyelse'"},
      {head(), "Scorelog contains no turn!"},
      {"#QUORVAN SCORELOG2 1.14.99-devel\n" + turns(1, 39),
       "Scorelog contains no ID!"},
      {good + "# " + std::string(78, 'x') + "\n",
       "Scorelog file line is too long!"},
      {good + "turn 39 0 0 AD\n", "Scorelog file line is bad!"},
      {good + "data 39 0 32 7\n", "Scorelog file line is bad!"},
      {good + "addplayer 39 -1 Nobody\n", "Scorelog file line is bad!"},
      {good + "delplayer x 1\n", "Scorelog file line is bad!"},
  };

  for (const auto &c : cases) {
    /* A capture of its own, so that a reason equal to the last one is
     * not folded into a repeat count. */
    LogCapture log;

    EXPECT_FALSE(scan(c.text)) << c.reason;
    EXPECT_TRUE(log.contains(c.reason)) << c.reason;
  }
}

TEST_F(ScoreLogScanTest, RecordsOfOneTurnShareItsNumber)
{
  /* Every data line of a turn carries that turn: only a turn line that
   * does not go forward is out of order.  Lines of 79 characters fit. */
  game.turn = 3;
  EXPECT_TRUE(scan(head() + turns(1, 2) + "# " + std::string(77, 'y') + "\n"));
  EXPECT_EQ(last_turn_, 2);
}

} // namespace

namespace {

/* The only test of this program that writes the score log: the file stays
 * open for the rest of the run. */
TEST_F(ScoreLogScanTest, PlayersThatLeaveJoinOrTakeOverASlotAreLogged)
{
  char tmpl[] = "/tmp/zyr-scorelog-XXXXXX";
  char cwd[4096];

  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ASSERT_EQ(chdir(tmpl), 0);

  auto log_turn = [](int turn) {
    game.turn = turn;
    players_iterate(pplayer) {
      zyr_score(pplayer);
    } players_iterate_end;
    log_zyr_score();
  };

  game.year = GAME_START_YEAR;
  log_turn(0);

  /* Player 1 dies; a player appears in the free slot 3 (as a civil war
   * makes one); slot 2 gets another player under another name. */
  game.year += 50;
  get_player(1)->is_alive = false;
  game.nplayers = 4;
  sz_strlcpy(get_player(3)->name, "Rebel Leader");
  get_player(3)->is_alive = true;
  sz_strlcpy(get_player(2)->name, "Successor");
  log_turn(1);

  /* Nothing new: no player lines. */
  game.year += 50;
  log_turn(2);

  std::vector<std::string> lines;
  {
    FILE *fp = fopen("zyrscore.log", "r");
    char buf[256];

    ASSERT_NE(fp, nullptr);
    while (fgets(buf, sizeof(buf), fp)) {
      std::string line = buf;

      if (line.rfind("data ", 0) != 0) {
        lines.push_back(line.substr(0, line.size() - 1));
      }
    }
    fclose(fp);
  }
  EXPECT_EQ(chdir(cwd), 0);
  std::filesystem::remove_all(tmpl);

  ASSERT_GE(lines.size(), 6u + 27u);
  EXPECT_EQ(lines[5], std::string("id ") + GAME_ID);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 33, lines.end()),
            (std::vector<std::string>{
                "turn 0 -4000 4000 BC", "addplayer 0 0 Player0",
                "addplayer 0 1 Player1", "addplayer 0 2 Player2",
                "turn 1 -3950 3950 BC", "delplayer 0 1",
                "addplayer 1 3 Rebel Leader", "delplayer 0 2",
                "addplayer 1 2 Successor", "turn 2 -3900 3900 BC"}));
}

} // namespace
