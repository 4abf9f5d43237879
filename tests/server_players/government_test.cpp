/* Tax rates, revolution and the choice of government. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draws.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "packets.h"
#include "player.h"
#include "players_fixture.h"
#include "plrhand.h"
#include "srv_main.h"

namespace {

// Sends rate and government requests to the server handlers on behalf of player 0, then checks
// that player's rates, government, countdown and notices. Rates start at 40/0/60 in each test, so
// a refused request shows as these numbers left in place. Reading the notices also empties the
// capture, so a second look finds just what was sent in between. Where a revolution draws its
// length at random, the draw is scripted to make the countdown exact.
class GovernmentTest : public PlayersTest {
protected:
  void SetUp() override
  {
    PlayersTest::SetUp();
    me = player(0);
    set_rates(40, 0, 60);
  }
  void set_rates(int tax, int luxury, int science)
  {
    me->economic.tax = tax;
    me->economic.luxury = luxury;
    me->economic.science = science;
  }
  void request_rates(int tax, int luxury, int science)
  {
    struct packet_player_request req = {};

    req.tax = tax;
    req.luxury = luxury;
    req.science = science;
    handle_player_rates(me, &req);
  }
  void request_government(int gov)
  {
    struct packet_player_request req = {};

    req.government = gov;
    handle_player_government(me, &req);
  }
  struct player *me = nullptr;
};

// One request with its outcome. A refusal can be silent, so a null notice does not mean that the
// rates were accepted.
struct rates_case {
  int tax, luxury, science;
  bool accepted;
  const char *notice; /* nullptr: none */
};

class RatesTest : public GovernmentTest,
                  public ::testing::WithParamInterface<rates_case> {};

/* Despotism allows at most 60 percent for each rate. */
TEST_P(RatesTest, RatesWithinTheMaximumAreTaken)
{
  const rates_case c = GetParam();

  // The expected notices name Despotism and the table relies on its maximum, so the cases mean
  // nothing under another government.
  ASSERT_EQ(me->government, FX_GOV_DESPOTISM);
  request_rates(c.tax, c.luxury, c.science);

  if (c.accepted) {
    EXPECT_EQ(me->economic.tax, c.tax);
    EXPECT_EQ(me->economic.luxury, c.luxury);
    EXPECT_EQ(me->economic.science, c.science);
  } else {
    // A refusal is all or nothing: even the rates that were acceptable by themselves keep their
    // values from SetUp.
    EXPECT_EQ(me->economic.tax, 40);
    EXPECT_EQ(me->economic.luxury, 0);
    EXPECT_EQ(me->economic.science, 60);
  }
  const auto got = texts(0);

  if (c.notice) {
    EXPECT_EQ(got, std::vector<std::string>{c.notice});
  } else {
    // The streamed message is evaluated only when the check fails, which means that got has a
    // first element to show.
    EXPECT_TRUE(got.empty()) << got.front();
  }
}

// The cases over the maximum add up to 100, so nothing but the maximum can refuse them. The silent
// ones break a more basic rule: 50+50+10 is 110, 50+40+0 is 90, and two hold a negative rate.
// 110/-10/0 adds up to 100 and has a tax far above 60, yet gives no notice, so the basic rules
// come before the maximum.
INSTANTIATE_TEST_SUITE_P(
    Rates, RatesTest,
    ::testing::Values(
        rates_case{30, 30, 40, true, nullptr},
        rates_case{60, 0, 40, true, nullptr},
        rates_case{70, 0, 30, false,
                   "Game: Tax rate exceeds the max rate for Despotism."},
        rates_case{0, 70, 30, false,
                   "Game: Luxury rate exceeds the max rate for Despotism."},
        rates_case{30, 0, 70, false,
                   "Game: Science rate exceeds the max rate for Despotism."},
        /* The first rate over the maximum is named. */
        rates_case{0, 0, 100, false,
                   "Game: Science rate exceeds the max rate for Despotism."},
        rates_case{50, 50, 10, false, nullptr},
        rates_case{50, 40, 0, false, nullptr},
        rates_case{-10, 60, 50, false, nullptr},
        rates_case{110, -10, 0, false, nullptr},
        /* Rates move in steps of 10. */
        rates_case{33, 33, 34, false, nullptr}));

TEST_F(GovernmentTest, RatesBeforeTheGameAreRefusedWithANotice)
{
  server_state = PRE_GAME_STATE;
  request_rates(30, 30, 40);
  // The state is global, so it goes back before the expectations, whatever they find.
  server_state = RUN_GAME_STATE;

  EXPECT_EQ(me->economic.tax, 40);
  EXPECT_EQ(texts(0), std::vector<std::string>{
                          "Game: Cannot change rates before game start."});
}

TEST_F(GovernmentTest, RevolutionPassesThroughAnarchy)
{
  fixture_learn(me, {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                     FX_TECH_COINAGE, FX_TECH_KINGSHIP});
  {
    // The draw out of 5 is answered with 2, and the countdown is the draw plus one: 3 turns. The
    // block ends this recorder before the next one starts.
    DrawRecorder script({{5, 2}});

    handle_player_revolution(me);
    EXPECT_TRUE(script.script_done());
  }
  EXPECT_EQ(me->government, FX_GOV_ANARCHY);
  EXPECT_EQ(me->revolution, 3);
  EXPECT_TRUE(has_text(texts(0), "Game: The Nation0s have incited a revolt!"));

  /* During the countdown: no second revolution (no draw) and no new
   * government. */
  {
    DrawRecorder none;

    handle_player_revolution(me);
    EXPECT_TRUE(none.draws().empty());
  }
  request_government(FX_GOV_KINGSHIP);
  EXPECT_EQ(me->government, FX_GOV_ANARCHY);

  // Three updates take the countdown from 3 to 0. The one after the loop shows that it stays at 0
  // and does not turn negative.
  for (int turn = 0; turn < 3; turn++) {
    update_revolution(me);
  }
  EXPECT_EQ(me->revolution, 0);
  update_revolution(me);
  EXPECT_EQ(me->revolution, 0);

  /* A government the player may not have, and bad ids, are ignored. */
  request_government(FX_GOV_ZEALOTS);
  request_government(FX_GOV_COUNT);
  request_government(-1);
  EXPECT_EQ(me->government, FX_GOV_ANARCHY);

  clear_all();
  request_government(FX_GOV_KINGSHIP);
  EXPECT_EQ(me->government, FX_GOV_KINGSHIP);
  EXPECT_TRUE(has_text(texts(0), "Game: Player0 now governs the Nation0s as "
                                 "a Kingship."));
}

TEST_F(GovernmentTest, ImmediateChangeWonderSkipsTheCountdown)
{
  fixture_learn(me, {FX_TECH_LETTERING, FX_TECH_SCRIPT});
  fixture_give_building(add_city(me, 2, 4), B_LIBERTY);

  // No draw is needed here: the player still falls into Anarchy, but with a countdown of 0, so the
  // next request is granted at once.
  handle_player_revolution(me);
  EXPECT_EQ(me->government, FX_GOV_ANARCHY);
  EXPECT_EQ(me->revolution, 0);

  /* The wonder also opens governments whose advance is missing. */
  request_government(FX_GOV_KINGSHIP);
  EXPECT_EQ(me->government, FX_GOV_KINGSHIP);
}

TEST_F(GovernmentTest, NewGovernmentReshapesAHumanPlayersRates)
{
  governments[FX_GOV_KINGSHIP].max_rate = 50;
  fixture_learn(me, {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                     FX_TECH_COINAGE, FX_TECH_KINGSHIP});
  // This is the state a finished revolution leaves behind, set directly to do without the draw and
  // the updates.
  me->government = FX_GOV_ANARCHY;
  me->revolution = 0;
  set_rates(30, 40, 30);

  request_government(FX_GOV_KINGSHIP);

  // Science is raised from 30 to the maximum of 50. Luxury keeps its 40, so tax gets the remaining
  // 10.
  EXPECT_EQ(me->economic.science, 50);
  EXPECT_EQ(me->economic.tax, 10);
  EXPECT_EQ(me->economic.luxury, 40);
}

TEST_F(GovernmentTest, ComputerPlayersKeepTheirRates)
{
  fixture_learn(me, {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                     FX_TECH_COINAGE, FX_TECH_KINGSHIP});
  me->ai.control = true;
  me->government = FX_GOV_ANARCHY;
  me->revolution = 0;
  set_rates(30, 40, 30);

  // The rates start as in the test for a human player. With ai.control set the government still
  // changes, but the rates are not touched.
  request_government(FX_GOV_KINGSHIP);

  EXPECT_EQ(me->government, FX_GOV_KINGSHIP);
  EXPECT_EQ(me->economic.tax, 30);
  EXPECT_EQ(me->economic.luxury, 40);
  EXPECT_EQ(me->economic.science, 30);
}

TEST_F(GovernmentTest, RateCheckTellsEachChangedRateInOrder)
{
  /* Tax 60 under a maximum of 50: tax is cut and science takes the
   * rest. */
  set_rates(60, 0, 40);
  me->government = FX_GOV_ANARCHY;

  check_player_government_rates(me);

  EXPECT_EQ(me->economic.tax, 50);
  EXPECT_EQ(me->economic.science, 50);
  EXPECT_EQ(me->economic.luxury, 0);
  // The whole list is compared, so order and number count too. Luxury stayed at 0 and gets no
  // notice.
  EXPECT_EQ(texts(0),
            (std::vector<std::string>{
                "Game: Tax rate exceeded the max rate for Anarchy; adjusted.",
                "Game: Science rate exceeded the max rate for Anarchy; "
                "adjusted."}));

  /* Nothing to change, nothing told. */
  check_player_government_rates(me);
  EXPECT_TRUE(texts(0).empty());
}

} // namespace
