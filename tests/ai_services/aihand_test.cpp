/* The turn decisions of a computer player: tax rates, government wants
 * and goal, and the research choice. */
#include <gtest/gtest.h>

#include "ai_fixture.h"
#include "aicity.h"
#include "aidata.h"
#include "aihand.h"
#include "aisettler.h"
#include "aitech.h"
#include "aitools.h"
#include "game.h"
#include "government.h"
#include "map.h"
#include "nation.h"
#include "player.h"
#include "tech.h"
#include "unit.h"

namespace {

using AiPlayerTest = AiPlayerFixture;

/* One row of the tax table: handicap, income, treasury against the
 * reserve, research of the future; the rates that result. */
struct TaxCase {
  const char *name;
  bool h_rates;    /* Despotism's maximum rate of 60 applies */
  int gold_upkeep; /* of a unit: the expected income is its negation */
  int gold;        /* the reserve is 100 */
  bool future;
  int tax, science;
};

class AiTaxTest : public AiPlayerTest,
                  public ::testing::WithParamInterface<TaxCase> {};

TEST_P(AiTaxTest, Rates)
{
  const TaxCase &c = GetParam();

  me()->ai.handicap = c.h_rates ? H_RATES : H_NONE;
  me()->ai.maxbuycost = 100;
  me()->economic.gold = c.gold;
  me()->economic.luxury = 30;
  if (c.future) {
    me()->research.researching = A_FUTURE;
  }
  if (c.gold_upkeep > 0) {
    fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3)->upkeep_gold =
        c.gold_upkeep;
  }

  ai_manage_taxes(me());

  EXPECT_EQ(me()->economic.luxury, 0);
  EXPECT_EQ(me()->economic.tax, c.tax);
  EXPECT_EQ(me()->economic.science, c.science);
  EXPECT_EQ(me()->economic.tax + me()->economic.science
                + me()->economic.luxury,
            100);
}

INSTANTIATE_TEST_SUITE_P(
    TaxTable, AiTaxTest,
    ::testing::Values(
        /* Non-negative income, treasury full: as much science as allowed. */
        TaxCase{"Max60Rich", true, 0, 500, false, 40, 60},
        TaxCase{"Max100Rich", false, 0, 500, false, 0, 100},
        /* Treasury below the reserve: one step of 10 more tax. */
        TaxCase{"Max60Poor", true, 0, 50, false, 50, 50},
        TaxCase{"Max100Poor", false, 0, 50, false, 10, 90},
        /* Negative income: tax rises to the maximum, science not below
         * 10. */
        TaxCase{"Max60Losing", true, 5, 500, false, 60, 40},
        TaxCase{"Max100Losing", false, 5, 500, false, 90, 10},
        /* Researching the future: all the tax allowed, the rest to
         * science. */
        TaxCase{"Max60Future", true, 5, 50, true, 60, 40},
        TaxCase{"Max100Future", false, 0, 500, true, 100, 0}),
    [](const ::testing::TestParamInfo<TaxCase> &param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(AiPlayerTest, NoPositiveWantKeepsTheGovernment)
{
  ai_data_turn_init(me());

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_EQ(ai->goal.revolution, FX_GOV_DESPOTISM);
  EXPECT_EQ(ai->goal.govt.idx, FX_GOV_DESPOTISM);
  EXPECT_EQ(ai->goal.govt.val, 0);
  EXPECT_EQ(ai->goal.govt.req, A_UNSET);
  /* No cities: the wants are recomputed every 5 turns; one turn used. */
  EXPECT_EQ(ai->govt_reeval, 4);
}

TEST_F(AiPlayerTest, WantsFromBonusesAloneWithoutCities)
{
  get_government(FX_GOV_DESPOTISM)->trade_bonus = 10;
  get_government(FX_GOV_KINGSHIP)->shield_bonus = 30;
  get_government(FX_GOV_ZEALOTS)->flags |= 1u << G_RAPTURE_CITY_GROWTH;
  get_government(FX_GOV_ANARCHY)->food_bonus = 50;

  ai_data_turn_init(me());

  const struct ai_data *ai = ai_data_get(me());

  /* Anarchy is never evaluated. */
  EXPECT_EQ(ai->government_want[FX_GOV_ANARCHY], 0);
  EXPECT_EQ(ai->government_want[FX_GOV_DESPOTISM], amortize(10, 1));
  /* Kingship is five advances away. */
  EXPECT_EQ(ai->government_want[FX_GOV_KINGSHIP], amortize(30, 5));
  /* Rapture growth adds 1; the percentage bonus of 1 is nothing. */
  EXPECT_EQ(ai->government_want[FX_GOV_ZEALOTS],
            amortize(1, num_unknown_techs_for_goal(me(), FX_TECH_ROOTED)));

  /* Kingship is best but out of reach; Despotism is the best reachable. */
  EXPECT_EQ(ai->goal.revolution, FX_GOV_DESPOTISM);
  EXPECT_EQ(ai->goal.govt.idx, FX_GOV_KINGSHIP);
  EXPECT_EQ(ai->goal.govt.req, FX_TECH_KINGSHIP);
  EXPECT_EQ(ai->goal.govt.val, amortize(30, 5) - amortize(10, 1));
}

TEST_F(AiPlayerTest, KnownBetterGovernmentIsTheOneToSwitchTo)
{
  fixture_learn(me(), {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                       FX_TECH_COINAGE, FX_TECH_KINGSHIP});
  get_government(FX_GOV_DESPOTISM)->trade_bonus = 10;
  get_government(FX_GOV_KINGSHIP)->shield_bonus = 30;

  ai_data_turn_init(me());

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_EQ(ai->goal.revolution, FX_GOV_KINGSHIP);
  EXPECT_EQ(ai->goal.govt.idx, FX_GOV_KINGSHIP);
  EXPECT_EQ(ai->goal.govt.val, 0);
  EXPECT_EQ(me()->government, FX_GOV_DESPOTISM); /* restored */
}

TEST_F(AiPlayerTest, StoredWantsAreReusedUntilTheCounterRunsOut)
{
  ai_data_turn_init(me());
  get_government(FX_GOV_DESPOTISM)->trade_bonus = 10;
  for (int turn = 0; turn < 4; turn++) {
    ai_data_turn_init(me());
    EXPECT_EQ(ai_data_get(me())->government_want[FX_GOV_DESPOTISM], 0);
  }
  ai_data_turn_init(me());
  EXPECT_EQ(ai_data_get(me())->government_want[FX_GOV_DESPOTISM],
            amortize(10, 1));
}

TEST_F(AiPlayerTest, CityWorthWeighsSurplusesAndMoods)
{
  struct city *pcity = add_city(me(), 3, 3);

  ai_data_turn_init(me());
  const struct ai_data *ai = ai_data_get(me());

  pcity->luxury_total = 1;
  pcity->tax_total = 2;
  pcity->food_surplus = 3;
  pcity->shield_surplus = 4;
  pcity->science_total = 5;
  pcity->pollution = 1;
  for (int s = 0; s < NUM_CITIZEN_STAGES; s++) {
    pcity->ppl_happy[s] = 0;
    pcity->ppl_unhappy[s] = 0;
    pcity->ppl_angry[s] = 0;
  }
  pcity->ppl_happy[4] = 2;
  pcity->ppl_unhappy[4] = 1;
  EXPECT_EQ(ai_eval_calc_city(pcity, ai),
            1 * 1 + 2 * 12 + 3 * 19 + 4 * 17 + 2 * 1 + 5 * 12 - 12 - 14);

  pcity->shield_surplus = -1;
  EXPECT_EQ(ai_eval_calc_city(pcity, ai), 0);
  pcity->shield_surplus = 0;
  pcity->food_surplus = -20;
  EXPECT_LT(ai_eval_calc_city(pcity, ai), 0);
}

/* Research: a want for Kingship (five steps) is spread over the four
 * advances on the way. */
class AiResearchTest : public AiPlayerTest {
protected:
  void SetUp() override
  {
    AiPlayerTest::SetUp();
    for (int &want : me()->ai.tech_want) {
      want = 0;
    }
    me()->research.researching = FX_TECH_METALWORK;
    me()->research.bulbs_researched = 0;
    me()->got_tech = false;
    me()->ai.tech_goal = A_UNSET;
  }
};

TEST_F(AiResearchTest, WantsSpreadOverTheWay)
{
  add_city(me(), 3, 3);
  me()->ai.tech_want[FX_TECH_KINGSHIP] = 100;
  me()->ai.tech_want[FX_TECH_SCRIPT] = 50;

  struct ai_tech_choice choice = {};
  struct ai_tech_choice goal = {};

  ai_select_tech(me(), &choice, &goal);

  /* Lettering: 100 / 5 + 50 / 2; Metalwork: 100 / 5. */
  EXPECT_EQ(choice.choice, FX_TECH_LETTERING);
  EXPECT_EQ(choice.want, 45);
  EXPECT_EQ(choice.current_want, 20);
  /* Script: (45 + 70) / 2 with its own value 50 + 100 / 5; it beats
   * Kingship's (100 + 45 + 20 + 70 + 20) / 5. */
  EXPECT_EQ(goal.choice, FX_TECH_SCRIPT);
  EXPECT_EQ(goal.want, 57);
}

TEST_F(AiResearchTest, NoWantsNoSwitchAndTheNationsGoal)
{
  get_nation_by_plr(me())->goals.tech[0] = FX_TECH_SCRIPT;

  ai_manage_tech(me());
  EXPECT_EQ(me()->research.researching, FX_TECH_METALWORK);

  EXPECT_EQ(ai_next_tech_goal(me()), FX_TECH_SCRIPT);
  EXPECT_EQ(me()->ai.tech_goal, FX_TECH_SCRIPT);
}

TEST_F(AiResearchTest, NoGoalAtAllLeavesTheGoal)
{
  me()->ai.tech_goal = FX_TECH_COINAGE;
  EXPECT_EQ(ai_next_tech_goal(me()), 0);
  EXPECT_EQ(me()->ai.tech_goal, FX_TECH_COINAGE);
}

struct SwitchCase {
  const char *name;
  bool got_tech;
  int bulbs_percent;    /* of the current advance's cost */
  bool gain_over_bulbs; /* Lettering is worth the bulbs invested ... */
  int gain;             /* ... plus this more than Metalwork */
  bool switches;
};

class AiResearchSwitchTest : public AiResearchTest,
                             public ::testing::WithParamInterface<SwitchCase> {
};

TEST_P(AiResearchSwitchTest, PenaltyAndInvestment)
{
  const SwitchCase &c = GetParam();
  const int cost = total_bulbs_required(me());

  ASSERT_GT(cost, 4);
  me()->got_tech = c.got_tech;
  me()->research.bulbs_researched = cost * c.bulbs_percent / 100;
  const int bulbs = me()->research.bulbs_researched;

  /* Half of Script's want goes to Lettering on the way. */
  me()->ai.tech_want[FX_TECH_SCRIPT] =
      2 * ((c.gain_over_bulbs ? bulbs : 0) + c.gain);

  ai_manage_tech(me());

  EXPECT_EQ(me()->research.researching,
            c.switches ? FX_TECH_LETTERING : FX_TECH_METALWORK);
}

INSTANTIATE_TEST_SUITE_P(
    SwitchTable, AiResearchSwitchTest,
    ::testing::Values(
        /* No bulbs, no penalty: any gain switches. */
        SwitchCase{"NothingInvested", false, 0, false, 1, true},
        /* The gain must beat the bulbs that would be lost ... */
        SwitchCase{"GainEqualsPenalty", false, 25, true, 0, false},
        SwitchCase{"GainAbovePenalty", false, 25, true, 1, true},
        /* ... unless an advance came this turn. */
        SwitchCase{"FreeAfterAnAdvance", true, 25, false, 1, true},
        /* More than half invested: never abandoned, however wanted. */
        SwitchCase{"HalfwayKept", false, 60, false, 1000000, false},
        SwitchCase{"QuarterInForAGreatWant", false, 25, false, 1000000, true}),
    [](const ::testing::TestParamInfo<SwitchCase> &param_info) {
      return std::string(param_info.param.name);
    });

} // namespace
