/* Prefixed log lines of the computer players. */
#include <string>
#include <vector>

#include "aidata.h"
#include "ailog.h"
#include "fixture_world.h"
#include "game.h"
#include "log.h"
#include "unit.h"

namespace {

// The tests here provoke one log line through a macro and compare its exact text. A callback
// appends each message with its level to this vector, which outlives the single test, so the
// fixture empties it before each one.
std::vector<std::pair<int, std::string>> lines;

void capture(int level, const char *message)
{
  lines.emplace_back(level, message);
}

class AiLogTest : public ZyrSidesTest {
protected:
  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    lines.clear();
    // The log level is global and the tests change it, so it is kept here for TearDown to put
    // back.
    saved_level_ = log_get_level();
    log_set_callback(capture);
  }
  void TearDown() override
  {
    log_set_callback(nullptr);
    log_set_level(saved_level_);
    ZyrSidesTest::TearDown();
  }

  int saved_level_ = 0;
};

TEST_F(AiLogTest, FlaggedCityLogsAtNormalLevelWhateverTheThreshold)
{
  struct city *pcity = fixture_add_city(me(), 3, 4, "Rome");

  // Shows up as d7 in the expected prefix.
  pcity->ai.danger = 7;
  log_set_level(LOG_ERROR);

  CITY_LOG(LOG_DEBUG, pcity, "quiet %d", 1);
  CITY_LOG(LOG_NORMAL, pcity, "quiet %d", 2);
  EXPECT_TRUE(lines.empty());

  // With the flag set, a LOG_DEBUG message passes the LOG_ERROR threshold and arrives as
  // LOG_NORMAL.
  pcity->debug = true;
  CITY_LOG(LOG_DEBUG, pcity, "loud %d", 3);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, LOG_NORMAL);
  EXPECT_EQ(lines[0].second, "Player0's Rome(3,4) [s1 d7 u0 g0] loud 3");
}

TEST_F(AiLogTest, UnitWithoutDestinationShowsMinusOne)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 5);

  log_set_level(LOG_NORMAL);
  punit->goto_dest.x = 4;
  // One negative coordinate is enough: x is 4, yet the line shows (-1,-1).
  punit->goto_dest.y = -1;
  UNIT_LOG(LOG_NORMAL, punit, "going");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, "Player0's Warriors[" + std::to_string(punit->id)
                                 + "] (2,5)->(-1,-1){0,0} going");
}

TEST_F(AiLogTest, BodyguardOfAGoneChargeShowsNone)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 5);

  log_set_level(LOG_NORMAL);
  // No unit in this test is given this id, so the charge prints as none with -1 for its id and
  // position.
  punit->ai.charge = 9999;
  BODYGUARD_LOG(LOG_NORMAL, punit, "alone");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, "Player0's bodyguard Warriors["
                                 + std::to_string(punit->id)
                                 + "] (2,5){none:-1@-1,-1} alone");
}

TEST_F(AiLogTest, PlayerLineNamesTargetAndLeaderMarks)
{
  ai_data_init(me());

  struct ai_data *ai = ai_data_get(me());

  ai->diplomacy.target = enemy();
  // Timer 3 prints as ti3 and countdown 2 as co2.
  ai->diplomacy.timer = 3;
  ai->diplomacy.countdown = 2;
  log_set_level(LOG_NORMAL);
  PLAYER_LOG(LOG_NORMAL, me(), ai, "plans");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, "Player0 [ti3 co2 lo1 Player1] (*) plans");
  ai_data_done(me());
}

} // namespace
