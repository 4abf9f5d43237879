/* Research: points into advances, the next target, switching with the
 * penalty, goals, start-of-game advances, the Great Library, advances
 * taken by conquest and the research costs. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draws.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "players_fixture.h"
#include "plrhand.h"
#include "tech.h"
#include "terrain.h"

namespace {

// Drives the server's research functions for player 0 and checks the research state, the known
// advances and the texts or packets the player's connection got. Tests set the counter, the target
// and the points by hand first, since the costs and the outcome hang on them. Where the server
// would pick at random, a scripted list of draws gives the number of candidates and the index
// taken, or a goal fixes the next target. Texts and packets are used up by reading them, so a test
// clears or takes them at the point from which it wants to look.
class ResearchTest : public PlayersTest {
protected:
  void SetUp() override
  {
    // The base set-up comes first because the lines below use the player and the game settings of
    // the world it makes.
    PlayersTest::SetUp();
    me = player(0);
    game.year = -4000;
    /* Cost style 0: researchcost times techs_researched. */
    game.rgame.tech_cost_style = 0;
    // With this style a test picks its cost through techs_researched: a counter of 2 gives 40, one
    // of 5 gives 100.
    game.researchcost = 20;
  }
  struct player *me = nullptr;
};

/* Every advance of the fixture except Rocketry. */
void learn_all_but_rocketry(struct player *pplayer)
{
  // Leaves Rocketry as the last ordinary advance to research, so that completing it must lead on
  // to the future advances. FX_TECH_NEVER is left out because the rules do not have it.
  fixture_learn(pplayer, {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                          FX_TECH_COINAGE, FX_TECH_KINGSHIP, FX_TECH_POWDER,
                          FX_TECH_ROOTED});
}

TEST_F(ResearchTest, ExcessPointsCarryOverToTheFutureAdvance)
{
  learn_all_but_rocketry(me);
  // Set after the advances are learned, so the cost is fixed here whatever the learning did to the
  // counter.
  me->research.techs_researched = 5; /* a cost of 5 * 20 = 100 */
  me->research.researching = FX_TECH_ROCKETRY;
  ASSERT_EQ(total_bulbs_required(me), 100);

  // 120 points pay the 100 of Rocketry and leave 20. The counter is then 6, and the rest stays as
  // points towards the future advance.
  update_tech(me, 120);

  EXPECT_EQ(get_invention(me, FX_TECH_ROCKETRY), TECH_KNOWN);
  EXPECT_EQ(me->research.researching, A_FUTURE);
  EXPECT_EQ(me->research.bulbs_researched, 20);
  EXPECT_EQ(me->research.techs_researched, 6);
  // The flag records an advance gained this turn; while it is set, a switch of target costs
  // nothing.
  EXPECT_TRUE(me->got_tech);
  EXPECT_TRUE(has_text(texts(0), "Game: Learned Rocketry.  Scientists choose "
                                 "to research Future Tech. 1."));
}

TEST_F(ResearchTest, SeveralAdvancesCompleteInOneCall)
{
  /* Style 1: researchcost times the advances needed, so Lettering and
   * Metalwork cost 10 and Script 20. */
  game.rgame.tech_cost_style = 1;
  game.researchcost = 10;
  // This counter does not enter the cost in style 1; it is set so that the two advances can be
  // counted, from 2 to 4.
  me->research.techs_researched = 2;
  me->research.researching = FX_TECH_LETTERING;

  /* Metalwork, the first of Metalwork and Script; then Script, the first
   * of Script, Coinage and Rooted. */
  DrawRecorder script({{2, 0}, {3, 0}});

  // 25 points pay 10 for Lettering, leaving 15, and 10 for Metalwork, leaving 5. Script costs 20,
  // so the loop of completions ends there with Script as target.
  update_tech(me, 25);

  // Both scripted draws must have been used: one new target is drawn after each completed advance.
  EXPECT_TRUE(script.script_done());
  EXPECT_EQ(get_invention(me, FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_EQ(get_invention(me, FX_TECH_METALWORK), TECH_KNOWN);
  EXPECT_EQ(me->research.researching, FX_TECH_SCRIPT);
  EXPECT_EQ(me->research.bulbs_researched, 5);
  EXPECT_EQ(me->research.techs_researched, 4);
}

TEST_F(ResearchTest, ATargetThatCannotBeGainedIsReplaced)
{
  game.rgame.tech_cost_style = 1;
  game.researchcost = 10;
  me->research.techs_researched = 2;
  // With no target set, the points have nothing to complete, so update_tech has to draw a target
  // before it can spend them.
  me->research.researching = A_UNSET;

  /* Metalwork, the second of Lettering and Metalwork. */
  DrawRecorder script({{2, 1}, {2, 0}});

  // The drawn Metalwork costs 10 of the 15 points. The second draw then picks the target for the 5
  // that are left, which are too few for another advance.
  update_tech(me, 15);

  EXPECT_EQ(get_invention(me, FX_TECH_METALWORK), TECH_KNOWN);
  EXPECT_EQ(me->research.bulbs_researched, 5);
  // Checks only that the new target can be researched, not which one the second draw gave.
  EXPECT_TRUE(is_valid_new_tech(me, me->research.researching));
}

TEST_F(ResearchTest, FutureAdvancesCountAndNameTheNext)
{
  learn_all_but_rocketry(me);
  // Now no ordinary advance is left, so the target has to stay A_FUTURE after each completion.
  fixture_learn(me, {FX_TECH_ROCKETRY});
  me->research.techs_researched = 8;
  me->research.researching = A_FUTURE;
  // Read from the server and not worked out here, so that the points given match the cost exactly
  // and complete one future advance.
  const int cost = total_bulbs_required(me);

  update_tech(me, cost);

  // future_tech counts the future advances already gained, so the text names number 1 as learned
  // and number 2, one above the count, as the next.
  EXPECT_EQ(me->future_tech, 1);
  EXPECT_EQ(me->research.researching, A_FUTURE);
  EXPECT_EQ(me->research.techs_researched, 9);
  EXPECT_TRUE(has_text(texts(0), "Game: Learned Future Tech. 1. "
                                 "Researching Future Tech. 2."));
}

// One row: the penalty in percent, the points before the switch, and the points expected right
// after it.
struct switch_case {
  int techpenalty;
  int bulbs;
  int after_switch;
};

class SwitchPenaltyTest : public ResearchTest,
                          public ::testing::WithParamInterface<switch_case> {};

// The switch away takes the penalty and remembers the old target in changed_from. Going back to
// that target undoes the charge in full, so trying out another target within a turn costs nothing
// in the end.
TEST_P(SwitchPenaltyTest, FirstSwitchPaysAndSwitchingBackRestores)
{
  const switch_case c = GetParam();

  game.techpenalty = c.techpenalty;
  me->research.researching = FX_TECH_LETTERING;
  me->research.bulbs_researched = c.bulbs;

  // With a penalty of 33 and 10 points, the charge is 10 * 33 / 100 = 3 in whole numbers, which
  // leaves 7.
  choose_tech(me, FX_TECH_METALWORK);
  EXPECT_EQ(me->research.researching, FX_TECH_METALWORK);
  EXPECT_EQ(me->research.bulbs_researched, c.after_switch);
  EXPECT_EQ(me->research.changed_from, FX_TECH_LETTERING);

  choose_tech(me, FX_TECH_LETTERING);
  EXPECT_EQ(me->research.researching, FX_TECH_LETTERING);
  // The full amount returns even where the penalty was 100 and the points had dropped to 0, so it
  // cannot be worked out from the reduced points alone.
  EXPECT_EQ(me->research.bulbs_researched, c.bulbs);
  // -1 means that no switch is pending; the next switch away would be charged again.
  EXPECT_EQ(me->research.changed_from, -1);
}

INSTANTIATE_TEST_SUITE_P(Penalties, SwitchPenaltyTest,
                         ::testing::Values(switch_case{50, 100, 50},
                                           switch_case{100, 100, 0},
                                           switch_case{0, 100, 100},
                                           switch_case{33, 10, 7},
                                           /* debts are not charged */
                                           switch_case{50, -30, -30}));

// The penalty is tied to the target the player left first, not to the number of switches: 100
// points become 50 on the way to Script, stay 50 on the way to Rooted, and are 100 again on the
// return to Metalwork.
TEST_F(ResearchTest, SwitchingOnToAThirdTargetChargesNoMore)
{
  game.techpenalty = 50;
  // Lettering opens Script and Rooted, so that there are two other targets besides Metalwork to
  // switch to.
  fixture_learn(me, {FX_TECH_LETTERING});
  me->research.researching = FX_TECH_METALWORK;
  me->research.bulbs_researched = 100;

  choose_tech(me, FX_TECH_SCRIPT);
  choose_tech(me, FX_TECH_ROOTED);
  EXPECT_EQ(me->research.bulbs_researched, 50);
  choose_tech(me, FX_TECH_METALWORK);
  EXPECT_EQ(me->research.bulbs_researched, 100);
}

TEST_F(ResearchTest, SwitchingAfterAnAdvanceThisTurnIsFree)
{
  // At 100 percent a charged switch would leave 0 points, so the 60 below can only come from the
  // got_tech exemption.
  game.techpenalty = 100;
  me->got_tech = true;
  me->research.researching = FX_TECH_LETTERING;
  me->research.bulbs_researched = 60;

  choose_tech(me, FX_TECH_METALWORK);
  EXPECT_EQ(me->research.researching, FX_TECH_METALWORK);
  EXPECT_EQ(me->research.bulbs_researched, 60);
}

TEST_F(ResearchTest, ResearchRequestsOfUnreachableOrBadAdvancesChangeNothing)
{
  me->research.researching = FX_TECH_LETTERING;
  me->research.bulbs_researched = 40;
  // A penalty is set so that a request wrongly taken as a switch would also show in the points, as
  // 20 instead of 40.
  game.techpenalty = 50;

  // The list mixes the current target, which must not be charged again, an advance whose
  // requirements are missing, one the rules lack, the special values, and numbers beyond the table
  // on both sides.
  for (int tech : std::initializer_list<int>{
           A_NONE, FX_TECH_LETTERING, FX_TECH_KINGSHIP, FX_TECH_NEVER,
           FX_TECH_COUNT, A_FUTURE, A_LAST, -1, 255}) {
    struct packet_player_request req = {};

    req.tech = tech;
    handle_player_research(me, &req);
    EXPECT_EQ(me->research.researching, FX_TECH_LETTERING) << tech;
    EXPECT_EQ(me->research.bulbs_researched, 40) << tech;
  }

  struct packet_player_request req = {};

  // A request for a reachable advance goes through the same handler, which shows that the refusals
  // above came from the values and not from the way the request is built.
  req.tech = FX_TECH_METALWORK;
  handle_player_research(me, &req);
  EXPECT_EQ(me->research.researching, FX_TECH_METALWORK);
  /* The player is sent its own information. */
  const auto got = capture(0).take();

  ASSERT_FALSE(
      records_of<struct packet_player_info>(got, PACKET_PLAYER_INFO).empty());
  // The last packet is read because more than one may have been sent, and only the final one has
  // to show the new target.
  EXPECT_EQ(records_of<struct packet_player_info>(got, PACKET_PLAYER_INFO)
                .back()
                .researching,
            FX_TECH_METALWORK);
}

TEST_F(ResearchTest, GoalRequests)
{
  struct packet_player_request req = {};

  // Unlike a target, a goal need not be reachable yet: Rocketry is accepted while only Lettering
  // and Metalwork can be researched.
  req.tech = FX_TECH_ROCKETRY;
  handle_player_tech_goal(me, &req);
  EXPECT_EQ(me->ai.tech_goal, FX_TECH_ROCKETRY);
  EXPECT_TRUE(has_text(texts(0), "Game: Technology goal is Rocketry."));

  // Refused values leave the former goal in place. A future advance is refused as well, although
  // it can be a target.
  for (int tech : std::initializer_list<int>{A_NONE, FX_TECH_NEVER,
                                             FX_TECH_COUNT, A_FUTURE, -5}) {
    req.tech = tech;
    handle_player_tech_goal(me, &req);
    EXPECT_EQ(me->ai.tech_goal, FX_TECH_ROCKETRY) << tech;
  }

  // A_UNSET is the one special value accepted here; it takes the goal away.
  req.tech = A_UNSET;
  handle_player_tech_goal(me, &req);
  EXPECT_EQ(me->ai.tech_goal, A_UNSET);
}

TEST_F(ResearchTest, GoalSetsTheNextTargetAndIsClearedWhenReached)
{
  fixture_learn(me, {FX_TECH_LETTERING});
  me->research.techs_researched = 2;
  me->research.researching = FX_TECH_SCRIPT;
  me->ai.tech_goal = FX_TECH_SCRIPT;

  // The cost is 2 * 20 = 40 and is paid exactly. Script is both target and goal, so completing it
  // also clears the goal.
  update_tech(me, total_bulbs_required(me));

  EXPECT_EQ(get_invention(me, FX_TECH_SCRIPT), TECH_KNOWN);
  EXPECT_EQ(me->ai.tech_goal, A_UNSET);

  /* A goal further away picks its first reachable step. */
  me->ai.tech_goal = FX_TECH_KINGSHIP;
  // Returns true when it has found a step towards the goal and made it the target. Lettering and
  // Script are known by now, so the step is Metalwork.
  EXPECT_TRUE(choose_goal_tech(me));
  EXPECT_EQ(me->research.researching, FX_TECH_METALWORK);
}

TEST_F(ResearchTest, LearnedTextNamesTheNewTargetAndGoal)
{
  me->research.techs_researched = 2;
  me->research.researching = FX_TECH_LETTERING;
  me->ai.tech_goal = FX_TECH_KINGSHIP;

  // The goal decides the next target without a draw, which lets the text be compared word for
  // word.
  update_tech(me, total_bulbs_required(me));

  EXPECT_TRUE(has_text(texts(0), "Game: Learned Lettering.  Our scientists "
                                 "focus on Script, goal is Kingship."));
  EXPECT_EQ(me->research.researching, FX_TECH_SCRIPT);
}

TEST_F(ResearchTest, BonusAdvanceGainedFirstBringsAnImmediateSecond)
{
  // The flag is put on Lettering because it can be researched from the start, so both players can
  // reach it in one step.
  advances[FX_TECH_LETTERING].flags |= 1u << TF_BONUS_TECH;
  me->research.techs_researched = 1;
  me->research.researching = FX_TECH_LETTERING;
  /* The next target is the goal's step: Metalwork. */
  me->ai.tech_goal = FX_TECH_COINAGE;

  // The points pay for Lettering alone. Metalwork, the new target by then, comes from the bonus,
  // so two advances are known after paying for one.
  update_tech(me, total_bulbs_required(me));

  EXPECT_EQ(get_invention(me, FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_EQ(get_invention(me, FX_TECH_METALWORK), TECH_KNOWN);
  EXPECT_TRUE(has_text(texts(0), "Game: Great scientists from all the world "
                                 "join your civilization: you get an "
                                 "immediate advance."));

  /* Not first: no bonus. */
  struct player *other = player(1);

  other->research.techs_researched = 1;
  other->research.researching = FX_TECH_LETTERING;
  other->ai.tech_goal = FX_TECH_COINAGE;
  // Player 1 completes the same flagged advance, but player 0 already knows it, so Metalwork stays
  // a target only.
  update_tech(other, total_bulbs_required(other));
  EXPECT_EQ(get_invention(other, FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_NE(get_invention(other, FX_TECH_METALWORK), TECH_KNOWN);
}

TEST_F(ResearchTest, NewGovernmentsAndFirstDiscoveriesAreAnnounced)
{
  /* The embassy owner hears of the discovery. */
  player(1)->embassy |= 1u << me->player_no;
  fixture_learn(me, {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                     FX_TECH_COINAGE});
  me->research.techs_researched = 5;
  me->research.researching = FX_TECH_KINGSHIP;

  update_tech(me, total_bulbs_required(me));

  EXPECT_TRUE(has_text(texts(0), "Game: Discovery of Kingship makes the "
                                 "government form Kingship available. You "
                                 "may want to start a revolution."));
  EXPECT_TRUE(has_text(texts(1), "Game: The Nation0s have researched "
                                 "Kingship."));
  EXPECT_FALSE(has_text(texts(2), "Game: The Nation0s have researched "
                                  "Kingship."));
}

TEST_F(ResearchTest, RailroadAndHappyBuildingAdvancesReachTheCities)
{
  /* The terrain rules are not rebuilt for each test. */
  struct restore_roads {
    // Takes the old value when the object is made, so the object has to be declared before the
    // setting is changed. The destructor puts it back even when a failed assertion leaves the test
    // early.
    bool was = terrain_control.may_road;
    ~restore_roads() { terrain_control.may_road = was; }
  } restore;

  terrain_control.may_road = true;
  advances[FX_TECH_LETTERING].flags |= 1u << TF_RAILROAD;
  game.rtech.temple_plus = FX_TECH_METALWORK;
  struct city *pcity = add_city(me, 2, 4);

  // Drops what founding the city sent, so that the packets read below come from the new advances
  // alone.
  clear_all();
  found_new_tech(me, FX_TECH_LETTERING, true, false);
  EXPECT_TRUE(map_has_special(pcity->x, pcity->y, S_RAILROAD));
  EXPECT_TRUE(
      records_of<struct packet_city_info>(capture(0).take(), PACKET_CITY_INFO)
          .empty());

  /* The temple's advance sends the refreshed cities. */
  found_new_tech(me, FX_TECH_METALWORK, true, false);
  // The earlier take emptied the capture, so a city packet found here must come from the Metalwork
  // call.
  EXPECT_FALSE(
      records_of<struct packet_city_info>(capture(0).take(), PACKET_CITY_INFO)
          .empty());
}

TEST_F(ResearchTest, FoundNewTechRefusesKnownAndUnavailableAdvances)
{
  fixture_learn(me, {FX_TECH_LETTERING});
  // The counter serves as the witness: every refused call must leave it as it was.
  const int researched = me->research.techs_researched;

  found_new_tech(me, FX_TECH_LETTERING, false, false); /* known */
  found_new_tech(me, FX_TECH_ROOTED, false, false);    /* root unknown */
  found_new_tech(me, FX_TECH_NEVER, false, false);     /* not in the rules */
  found_new_tech(me, A_LAST, false, false);
  found_new_tech(me, -1, false, false);
  EXPECT_EQ(me->research.techs_researched, researched);

  /* Not reachable but available: a treaty may give it. */
  found_new_tech(me, FX_TECH_KINGSHIP, false, true);
  EXPECT_EQ(get_invention(me, FX_TECH_KINGSHIP), TECH_KNOWN);
}

TEST_F(ResearchTest, StartAdvancesDrawInTheirOrder)
{
  /* Two random advances: Metalwork (second of Lettering, Metalwork), then
   * Lettering (first of Lettering, Coinage); the first target is the third
   * of Script, Coinage, Rooted. */
  DrawRecorder script({{2, 1}, {2, 0}, {3, 2}});

  // Start advances are given one by one, and each widens the choice for the next draw: Coinage
  // joins once Metalwork is known. The first target is drawn last, after all of them.
  init_tech(me, 2);

  EXPECT_TRUE(script.script_done());
  EXPECT_EQ(get_invention(me, FX_TECH_METALWORK), TECH_KNOWN);
  EXPECT_EQ(get_invention(me, FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_EQ(get_invention(me, FX_TECH_SCRIPT), TECH_REACHABLE);
  // The counter is 1 although two advances were given: start advances do not raise the cost of
  // research.
  EXPECT_EQ(me->research.techs_researched, 1);
  EXPECT_EQ(me->research.researching, FX_TECH_ROOTED);
}

TEST_F(ResearchTest, StartAdvancesIncludeTheGameAndNationLists)
{
  game.rgame.global_init_techs[0] = FX_TECH_LETTERING;
  // A_LAST ends a list, so each list here holds a single advance.
  game.rgame.global_init_techs[1] = A_LAST;
  get_nation_by_plr(me)->init_techs[0] = FX_TECH_SCRIPT;
  get_nation_by_plr(me)->init_techs[1] = A_LAST;

  // With no random advances asked for, what is known afterwards comes from the two lists alone.
  init_tech(me, 0);

  EXPECT_EQ(get_invention(me, FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_EQ(get_invention(me, FX_TECH_SCRIPT), TECH_KNOWN);
  EXPECT_EQ(get_invention(me, FX_TECH_METALWORK), TECH_REACHABLE);
  EXPECT_EQ(me->research.techs_researched, 1);
  // No draws are scripted here, so either of these advances may be the target.
  EXPECT_TRUE(me->research.researching == FX_TECH_METALWORK
              || me->research.researching == FX_TECH_ROOTED);
}

TEST_F(ResearchTest, TakingAnAdvanceFromATargetWithNothingNew)
{
  struct player *target = player(1);

  /* Equal future advances: nothing. */
  me->future_tech = 2;
  target->future_tech = 2;
  // The target knows no ordinary advance that player 0 lacks, so only the future advances are
  // compared.
  get_a_tech(me, target);
  EXPECT_EQ(me->future_tech, 2);

  /* More future advances: one more, and one more advance researched. */
  target->future_tech = 3;
  const int researched = me->research.techs_researched;

  // The gain is a single step and is counted as research done, like an ordinary advance.
  get_a_tech(me, target);
  EXPECT_EQ(me->future_tech, 3);
  EXPECT_EQ(me->research.techs_researched, researched + 1);
}

TEST_F(ResearchTest, TakingAnAdvanceDrawsAmongTheTargetsAndPaysTheCost)
{
  struct player *target = player(1);

  game.conquercost = 50;
  fixture_learn(target,
                {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT});
  fixture_learn(me, {FX_TECH_LETTERING});
  me->research.techs_researched = 2;
  me->research.researching = FX_TECH_METALWORK;
  me->research.bulbs_researched = 30;
  // 2 * 20 = 40, read before the call because gaining an advance may change it. Half of it is
  // charged: 30 - 20 = 10 points remain.
  const int cost = total_bulbs_required(me);

  /* The second of Metalwork, Script. */
  DrawRecorder script({{2, 1}});

  get_a_tech(me, target);

  EXPECT_TRUE(script.script_done());
  EXPECT_EQ(get_invention(me, FX_TECH_SCRIPT), TECH_KNOWN);
  EXPECT_EQ(me->research.bulbs_researched, 30 - cost * 50 / 100);
  // The advance taken was not the target, so research on Metalwork goes on with the points that
  // are left.
  EXPECT_EQ(me->research.researching, FX_TECH_METALWORK);
  EXPECT_TRUE(has_text(texts(0), "Game: You steal Script from the Nation1s."));
  EXPECT_TRUE(has_text(texts(1), "Game: The Nation0s stole Script from you!"));
}

TEST_F(ResearchTest, GreatLibraryGivesWhatTwoOthersKnowOncePerTurn)
{
  struct city *pcity = add_city(me, 2, 4);

  fixture_give_building(pcity, B_GREAT);
  // Exactly two other players know these advances, the number the library asks for.
  fixture_learn(player(1), {FX_TECH_LETTERING, FX_TECH_METALWORK});
  fixture_learn(player(2), {FX_TECH_LETTERING, FX_TECH_METALWORK});

  // One call gives one advance even though two qualify; the second has to wait for the next call.
  great_library(me);
  EXPECT_EQ(get_invention(me, FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_NE(get_invention(me, FX_TECH_METALWORK), TECH_KNOWN);
  EXPECT_TRUE(
      has_text(texts(0), "Game: Lettering acquired from The Great Library!"));

  great_library(me);
  EXPECT_EQ(get_invention(me, FX_TECH_METALWORK), TECH_KNOWN);

  /* Known by one other player only: nothing. */
  fixture_learn(player(1), {FX_TECH_SCRIPT});
  great_library(me);
  EXPECT_NE(get_invention(me, FX_TECH_SCRIPT), TECH_KNOWN);

  /* The library's owner only. */
  great_library(player(2));
  EXPECT_NE(get_invention(player(2), FX_TECH_SCRIPT), TECH_KNOWN);
}

// One row: the function that charges, the setting it reads, the percentage to store there, and the
// points before the charge.
struct cost_case {
  void (*charge)(struct player *);
  int *setting;
  int percent;
  int bulbs;
};

TEST_F(ResearchTest, ResearchCostsMayLeaveDebts)
{
  // 5 * 20 = 100, so each percentage is also the number of points charged.
  me->research.techs_researched = 5;
  me->research.researching = FX_TECH_LETTERING; /* 100 */

  const cost_case cases[] = {
      {do_dipl_cost, &game.diplcost, 50, 30},
      {do_free_cost, &game.freecost, 0, 30},
      {do_conquer_cost, &game.conquercost, 120, 100},
      {do_free_cost, &game.freecost, 33, 0},
  };
  // The points are not stopped at zero: 30 at 50 percent gives -20, 100 at 120 percent gives -20,
  // and 0 at 33 percent gives -33. At 0 percent the 30 stay.
  for (const cost_case &c : cases) {
    *c.setting = c.percent;
    // Set anew in each round, so that a debt does not run on into the next case.
    me->research.bulbs_researched = c.bulbs;
    c.charge(me);
    EXPECT_EQ(me->research.bulbs_researched, c.bulbs - 100 * c.percent / 100)
        << c.percent;
  }
}

} // namespace
