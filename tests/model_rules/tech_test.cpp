/* Research state, required sets, next steps and the cost of advances. */
#include <gtest/gtest.h>

#include "city.h"
#include "rules_fixture.h"
#include "tech.h"

namespace {

// Adds four players to the rules fixture, with player 0 as the one whose research and prices are
// checked. The tests write straight into the shared globals (game, advances, player fields) and
// then query, relying on the base set-up to install the ruleset before each test. Setting an
// advance to known is only half a step: update_research must follow before the reachable states
// can be trusted, and learn() does both.
class TechTest : public RulesTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    // Leakage divides by the number of players, so its expected prices depend on this four.
    o.nplayers = 4;
    return o;
  }
  struct player *p0() const { return get_player(0); }
};

TEST_F(TechTest, NumReqsCountsDistinctExistingAdvances)
{
  // The count includes the advance itself. Powder's 4 are Lettering, Script, Metalwork and Powder,
  // while None counts 0.
  EXPECT_EQ(advances[FX_TECH_NONE].num_reqs, 0);
  EXPECT_EQ(advances[FX_TECH_LETTERING].num_reqs, 1);
  EXPECT_EQ(advances[FX_TECH_POWDER].num_reqs, 4);
  EXPECT_EQ(advances[FX_TECH_KINGSHIP].num_reqs, 5);
  /* Rocketry: Kingship's five, Powder (its Metalwork and Script counted
   * once), itself. */
  EXPECT_EQ(advances[FX_TECH_ROCKETRY].num_reqs, 7);
  // This one does not even count itself. It also stays unknown after update_research, and
  // get_next_tech finds no step towards it.
  EXPECT_EQ(advances[FX_TECH_NEVER].num_reqs, 0);
}

TEST_F(TechTest, CostStylesBeforeAndAfterYearOne)
{
  game.researchcost = 10;
  // Style 2 takes the preset cost as it is, without multiplying by researchcost.
  advances[FX_TECH_SCRIPT].preset_cost = 15;
  struct {
    int style, tech, year, cost;
  } cases[] = {
      {1, FX_TECH_POWDER, -4000, 40},
      {1, FX_TECH_POWDER, 0, 40},
      {1, FX_TECH_POWDER, 1, 80},
      {2, FX_TECH_SCRIPT, -50, 15},
      {2, FX_TECH_SCRIPT, 10, 30},
      /* No preset cost: style 1. */
      {2, FX_TECH_POWDER, -50, 40},
  };
  // Style 1 charges num_reqs times researchcost, so Powder costs 4 * 10 = 40. From year 1 on the
  // price doubles; year 0 still counts as before.
  for (const auto &c : cases) {
    game.rgame.tech_cost_style = c.style;
    game.year = c.year;
    EXPECT_EQ(base_total_bulbs_required(p0(), c.tech), c.cost)
        << "style " << c.style << " year " << c.year;
  }
}

TEST_F(TechTest, StyleZeroAndFutureTech)
{
  game.researchcost = 10;
  game.rgame.tech_cost_style = 1;
  // Style 0 looks at the player and not at the advance: 7 researched * 10 = 70, whichever advance
  // is asked for.
  p0()->research.techs_researched = 7;
  /* The future advance is always priced by style 0. */
  EXPECT_EQ(base_total_bulbs_required(p0(), A_FUTURE), 70);
  game.rgame.tech_cost_style = 0;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_KINGSHIP), 70);
  /* Known advances cost nothing, and a zero cost is reported as one. */
  EXPECT_EQ(base_total_bulbs_required(p0(), A_NONE), 0);
  // 0 * 10 would make the advance free, so the price is raised to 1. None above stays at 0 because
  // it is already known.
  p0()->research.techs_researched = 0;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_KINGSHIP), 1);
}

TEST_F(TechTest, Leakage)
{
  game.researchcost = 10;
  game.rgame.tech_cost_style = 2;
  advances[FX_TECH_SCRIPT].preset_cost = 100;
  // Three of the four players know Script, so one quarter of the price is left when all knowers
  // count: 100 * 1 / 4 = 25.
  for (int i = 1; i < 4; i++) {
    set_invention(get_player(i), FX_TECH_SCRIPT, TECH_KNOWN);
  }

  game.rgame.tech_leakage = 0;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_SCRIPT), 100);
  game.rgame.tech_leakage = 2;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_SCRIPT), 25);

  /* Only knowers with an embassy count. */
  game.rgame.tech_leakage = 1;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_SCRIPT), 100);
  // embassy is a bit mask by player number. With player 2 as the only knower that counts, three
  // quarters of the price remain.
  p0()->embassy = 1u << 2;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_SCRIPT), 75);

  /* Barbarian slots are left out on both sides. */
  game.rgame.tech_leakage = 3;
  get_player(3)->ai.barbarian_type = LAND_BARBARIAN;
  // Two knowers among three counted players leave 100 * 1 / 3, rounded down to 33. Taking a
  // rounded 66 off the price would give 34.
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_SCRIPT), 33);

  /* Leaked down to nothing: one bulb. */
  game.rgame.tech_leakage = 2;
  advances[FX_TECH_SCRIPT].preset_cost = 1;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_SCRIPT), 1);
}

TEST_F(TechTest, LeakageWithoutNonBarbarianSlotsKeepsTheCost)
{
  game.researchcost = 10;
  game.rgame.tech_cost_style = 1;
  game.rgame.tech_leakage = 3;
  // With every slot a barbarian there are zero players to divide by, so the leakage step must be
  // skipped and 4 * 10 = 40 stands.
  for (int i = 0; i < game.nplayers; i++) {
    get_player(i)->ai.barbarian_type = SEA_BARBARIAN;
  }
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_POWDER), 40);
}

TEST_F(TechTest, ComputerPlayersPayTheirFactorOnlyInTheServer)
{
  game.researchcost = 10;
  game.rgame.tech_cost_style = 1;
  p0()->ai.control = true;
  // A percentage: 40 * 250 / 100 = 100.
  p0()->ai.science_cost = 250;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_POWDER), 100);
  is_server = false;
  EXPECT_EQ(base_total_bulbs_required(p0(), FX_TECH_POWDER), 40);
  // is_server is a global that outlives the test. The EXPECT checks above do not return on
  // failure, so this line is reached even then.
  is_server = true;
}

TEST_F(TechTest, GoalBulbsUnderStyleZeroGrowStepByStep)
{
  game.researchcost = 10;
  game.rgame.tech_cost_style = 0;
  p0()->research.techs_researched = 5;
  // Learned before the required set is built, so Lettering is left out of it. learn() does not
  // touch techs_researched, which stays 5.
  learn(p0(), {FX_TECH_LETTERING});
  build_required_techs(p0(), FX_TECH_POWDER);

  /* Powder still needs Metalwork and Script. */
  EXPECT_EQ(num_unknown_techs_for_goal(p0(), FX_TECH_POWDER), 3);
  EXPECT_EQ(total_bulbs_required_for_goal(p0(), FX_TECH_POWDER), 50 + 60 + 70);
  // The sum prices each step as if the one before were done (5, 6, then 7 researched), but the
  // player's own counter must come out unchanged.
  EXPECT_EQ(p0()->research.techs_researched, 5);
  EXPECT_TRUE(is_tech_a_req_for_goal(p0(), FX_TECH_METALWORK, FX_TECH_POWDER));
  EXPECT_TRUE(is_tech_a_req_for_goal(p0(), FX_TECH_SCRIPT, FX_TECH_POWDER));
  EXPECT_FALSE(
      is_tech_a_req_for_goal(p0(), FX_TECH_LETTERING, FX_TECH_POWDER));
  // The goal is not its own requirement, although the count of 3 above includes it.
  EXPECT_FALSE(is_tech_a_req_for_goal(p0(), FX_TECH_POWDER, FX_TECH_POWDER));

  /* A known goal needs nothing. */
  EXPECT_EQ(num_unknown_techs_for_goal(p0(), FX_TECH_LETTERING), 0);
  EXPECT_EQ(total_bulbs_required_for_goal(p0(), FX_TECH_LETTERING), 0);
}

TEST_F(TechTest, UpdateResearchStates)
{
  struct player *p = p0();

  EXPECT_EQ(get_invention(p, FX_TECH_LETTERING), TECH_REACHABLE);
  EXPECT_EQ(get_invention(p, FX_TECH_SCRIPT), TECH_UNKNOWN);
  EXPECT_EQ(get_invention(p, FX_TECH_NEVER), TECH_UNKNOWN);

  learn(p, {FX_TECH_LETTERING});
  EXPECT_EQ(get_invention(p, FX_TECH_SCRIPT), TECH_REACHABLE);
  /* Behind its root requirement Rooted is not reachable, and even a
   * known one falls back to unknown. */
  EXPECT_EQ(get_invention(p, FX_TECH_ROOTED), TECH_UNKNOWN);
  EXPECT_FALSE(tech_is_available(p, FX_TECH_ROOTED));
  set_invention(p, FX_TECH_ROOTED, TECH_KNOWN);
  update_research(p);
  EXPECT_EQ(get_invention(p, FX_TECH_ROOTED), TECH_UNKNOWN);

  learn(p, {FX_TECH_METALWORK});
  EXPECT_TRUE(tech_is_available(p, FX_TECH_ROOTED));
  EXPECT_EQ(get_invention(p, FX_TECH_ROOTED), TECH_REACHABLE);
  EXPECT_EQ(p->research.num_known_tech_with_flag[TF_BRIDGE], 1);
  // The counters follow the known advances. TF_BOAT_FAST is first found on Coinage, which has not
  // been learned here.
  EXPECT_EQ(p->research.num_known_tech_with_flag[TF_BOAT_FAST], 0);
}

TEST_F(TechTest, SetInventionCountsKnowersOnce)
{
  int before = game.global_advances[FX_TECH_SCRIPT];

  set_invention(p0(), FX_TECH_SCRIPT, TECH_KNOWN);
  set_invention(p0(), FX_TECH_SCRIPT, TECH_KNOWN);
  EXPECT_EQ(game.global_advances[FX_TECH_SCRIPT], before + 1);
  // The counter rises only on the change to known. Losing the advance does not lower it.
  set_invention(p0(), FX_TECH_SCRIPT, TECH_UNKNOWN);
  EXPECT_EQ(game.global_advances[FX_TECH_SCRIPT], before + 1);
}

TEST_F(TechTest, IdsOutsideTheTableAreUnknown)
{
  // Covers both sides of the table: below zero, the first id after the ruleset's advances, and the
  // special ids at and beyond A_LAST. None of them may be used as an index.
  for (int id : {-1, int{FX_TECH_COUNT}, A_FUTURE, A_LAST, A_LAST + 5}) {
    EXPECT_EQ(get_invention(p0(), id), TECH_UNKNOWN) << id;
    EXPECT_FALSE(tech_exists(id)) << id;
  }
}

TEST_F(TechTest, NextStepTowardsAGoal)
{
  struct player *p = p0();

  EXPECT_EQ(get_next_tech(p, FX_TECH_KINGSHIP), FX_TECH_LETTERING);
  learn(p, {FX_TECH_LETTERING});
  EXPECT_EQ(get_next_tech(p, FX_TECH_KINGSHIP), FX_TECH_SCRIPT);
  learn(p, {FX_TECH_SCRIPT});
  EXPECT_EQ(get_next_tech(p, FX_TECH_KINGSHIP), FX_TECH_METALWORK);
  EXPECT_EQ(get_next_tech(p, FX_TECH_SCRIPT), A_UNSET); /* known */
  EXPECT_EQ(get_next_tech(p, FX_TECH_ROOTED), A_UNSET); /* not available */
  EXPECT_EQ(get_next_tech(p, FX_TECH_NEVER), A_UNSET);
}

TEST_F(TechTest, TurnsToAdvance)
{
  struct player *p = p0();

  game.researchcost = 10;
  game.rgame.tech_cost_style = 1;
  p->research.researching = FX_TECH_POWDER; /* 40 bulbs */
  // Without cities there are no bulbs, so a huge number is returned instead of dividing by zero.
  EXPECT_EQ(tech_turns_to_advance(p), 1000000000);

  struct city *pcity = create_city_virtual(p, 1, 1, "Lab");
  city_list_insert(&p->cities, pcity);
  pcity->science_total = 7;
  // Rounded up: five turns give 35 of the 40 bulbs, so a sixth is needed. With 8 bulbs the
  // division is exact and gives 5.
  EXPECT_EQ(tech_turns_to_advance(p), 6);
  pcity->science_total = 8;
  EXPECT_EQ(tech_turns_to_advance(p), 5);
  // Unlinked before it is freed, so that the player's list never holds a dead city.
  city_list_unlink(&p->cities, pcity);
  remove_city_virtual(pcity);
}

TEST_F(TechTest, FixedCosts)
{
  struct {
    int style, leakage;
    bool fixed;
  } cases[] = {
      {0, 0, false}, {1, 0, true}, {2, 0, true}, {1, 1, false}, {2, 3, false}};
  // A price is fixed only if neither the player's progress (style 0) nor other players' knowledge
  // (leakage) enters into it.
  for (const auto &c : cases) {
    game.rgame.tech_cost_style = c.style;
    game.rgame.tech_leakage = c.leakage;
    EXPECT_EQ(techs_have_fixed_costs(), c.fixed);
  }
}

TEST_F(TechTest, NamesAndFlags)
{
  EXPECT_EQ(find_tech_by_name("None"), A_NONE);
  EXPECT_EQ(find_tech_by_name("Kingship"), FX_TECH_KINGSHIP);
  EXPECT_EQ(find_tech_by_name("kingship"), A_LAST);
  EXPECT_EQ(find_tech_by_flag(0, TF_BOAT_FAST), FX_TECH_COINAGE);
  // The search starts at the given id, so passing the last hit plus one continues it. A_LAST ends
  // the search.
  EXPECT_EQ(find_tech_by_flag(FX_TECH_COINAGE + 1, TF_BOAT_FAST), A_LAST);
  EXPECT_TRUE(tech_flag(FX_TECH_ROCKETRY, TF_BUILD_AIRBORNE));
  EXPECT_FALSE(tech_flag(A_LAST, TF_BUILD_AIRBORNE));

  // Two future advances are done, so the name shows the one being worked on, number 3.
  p0()->future_tech = 2;
  EXPECT_STREQ(get_tech_name(p0(), A_FUTURE), "Future Tech. 3");
  EXPECT_STREQ(get_tech_name(p0(), A_UNKNOWN), "(Unknown)");
  EXPECT_STREQ(get_tech_name(p0(), FX_TECH_SCRIPT), "Script");
  EXPECT_TRUE(is_future_tech(A_FUTURE));
  EXPECT_FALSE(is_future_tech(A_UNSET));
}

using TechDeathTest = TechTest;

// Closes a loop, since Script already requires Lettering. The check runs in a child process, which
// must exit with code 1 and print the message; the parent goes on. GoogleTest runs suites whose
// names end in DeathTest before the others.
TEST_F(TechDeathTest, AnAdvanceRequiringItselfEndsTheProgram)
{
  // Makes the child start the test program afresh instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  advances[FX_TECH_LETTERING].req[0] = FX_TECH_SCRIPT;
  EXPECT_EXIT(update_research(p0()), testing::ExitedWithCode(1),
              "requires itself");
}

} // namespace
