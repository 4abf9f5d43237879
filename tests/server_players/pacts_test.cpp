/* Breaking pacts, the death of a player and civil war. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city.h"
#include "diptreaty.h"
#include "draws.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "maphand.h"
#include "nation.h"
#include "packets.h"
#include "player.h"
#include "players_fixture.h"
#include "plrhand.h"

namespace {

// Checks what happens when a pact is cancelled, when a player dies and when a civil war splits
// one. Pacts are cancelled by a request from one player, and the tests then compare the diplomatic
// state, the reputation, the government and the notices. Draws that decide an outcome are scripted
// with their range and answer, in the order in which the server makes them. The civil war tests
// that need a new player run on the default ruleset, since a rebel needs a nation nobody plays.
class PactsTest : public PlayersTest {
protected:
  void SetUp() override
  {
    PlayersTest::SetUp();
    me = player(0);
    other = player(1);
  }
  // The other side is passed as a plain number, not as a player, so that a test can also name one
  // that does not exist.
  void cancel(struct player *from, int other_no, int what)
  {
    struct packet_generic_values req = {};

    req.id = other_no;
    req.value1 = what;
    handle_player_cancel_pact(from, &req);
  }
  // This reads only what a has recorded about b. Each side keeps its own record, so a change of
  // state has to be checked both ways.
  static enum diplstate_type state(struct player *a, struct player *b)
  {
    return a->diplstates[b->player_no].type;
  }
  struct player *me = nullptr;
  struct player *other = nullptr;
};

// One cancellation: the state before, the clause asked for, and what must follow. The loss is
// counted from a reputation of 1000.
struct cancel_case {
  enum diplstate_type old_state;
  int what;
  enum diplstate_type new_state;
  int reputation_loss;
  const char *new_state_name;
};

class CancelTableTest : public PactsTest,
                        public ::testing::WithParamInterface<cancel_case> {};

TEST_P(CancelTableTest, EachStepHasItsStateAndPrice)
{
  const cancel_case c = GetParam();

  fixture_set_diplstate(me, other, c.old_state);
  cancel(me, other->player_no, c.what);

  EXPECT_EQ(state(me, other), c.new_state);
  EXPECT_EQ(state(other, me), c.new_state);
  EXPECT_EQ(me->reputation, 1000 - c.reputation_loss);
  // The fixture sets turns_left to 0 for all slots, and a cancelled pact starts the count at 16 on
  // both sides.
  EXPECT_EQ(me->diplstates[1].turns_left, 16);
  EXPECT_EQ(other->diplstates[0].turns_left, 16);
  EXPECT_TRUE(has_text(texts(0), std::string("Game: The diplomatic state "
                                             "between the Nation0s and the "
                                             "Nation1s is now ")
                                     + c.new_state_name + "."));
  // has_text compares whole strings, so the two spaces after "Game:" are part of what is expected.
  EXPECT_TRUE(has_text(texts(1), std::string("Game:  Player0 cancelled the "
                                             "diplomatic agreement! The "
                                             "diplomatic state between the "
                                             "Nation1s and the Nation0s is "
                                             "now ")
                                     + c.new_state_name + "."));
}

// CLAUSE_LAST goes all the way to war and pays for each step on the way: from an alliance 250 down
// to peace and 200 more down to neutral, 450 in all. The last step from neutral to war costs
// nothing, which is why peace costs 200 with either clause. The other values go down a single
// step, and the -7 shows that from DS_NO_CONTACT the value need not be a clause at all.
INSTANTIATE_TEST_SUITE_P(
    Steps, CancelTableTest,
    ::testing::Values(
        cancel_case{DS_ALLIANCE, CLAUSE_CEASEFIRE, DS_PEACE, 250, "Peace"},
        cancel_case{DS_ALLIANCE, CLAUSE_LAST, DS_WAR, 450, "War"},
        cancel_case{DS_PEACE, CLAUSE_PEACE, DS_NEUTRAL, 200, "Neutral"},
        cancel_case{DS_PEACE, CLAUSE_LAST, DS_WAR, 200, "War"},
        cancel_case{DS_CEASEFIRE, CLAUSE_ALLIANCE, DS_NEUTRAL, 166, "Neutral"},
        cancel_case{DS_NEUTRAL, CLAUSE_ADVANCE, DS_WAR, 0, "War"},
        cancel_case{DS_NO_CONTACT, -7, DS_WAR, 0, "War"}));

TEST_F(PactsTest, NothingToCancelAtWar)
{
  fixture_set_diplstate(me, other, DS_WAR);
  // The 3 serves as a marker: a cancellation that went through would have set it to 16.
  other->diplstates[0].turns_left = 3;

  cancel(me, 1, CLAUSE_LAST);

  EXPECT_EQ(state(me, other), DS_WAR);
  EXPECT_EQ(other->diplstates[0].turns_left, 3);
  EXPECT_TRUE(texts(0).empty());
}

TEST_F(PactsTest, ReputationNeverFallsBelowZero)
{
  // Leaving an alliance costs 250, more than the 100 there is, so the result has to stop at 0
  // instead of reaching -150.
  me->reputation = 100;
  fixture_set_diplstate(me, other, DS_ALLIANCE);

  cancel(me, 1, CLAUSE_PEACE);

  EXPECT_EQ(me->reputation, 0);
  EXPECT_TRUE(has_text(texts(0), "Game: Your reputation is now Atrocious."));
}

TEST_F(PactsTest, AReasonMakesTheFirstStepFreeAndPassesTheSenate)
{
  governments[FX_GOV_DESPOTISM].flags |= 1u << G_HAS_SENATE;
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  me->diplstates[1].has_reason_to_cancel = 2;

  /* The charged steps each ask the senate: it stays. */
  DrawRecorder script({{1000, 0}, {1000, 0}});

  // Alliance to peace is free because of the reason, peace to neutral costs 200, and neutral to
  // war costs 0. That leaves 800, and the two steps after the free one make the two senate draws.
  cancel(me, 1, CLAUSE_LAST);

  EXPECT_TRUE(script.script_done());
  EXPECT_EQ(state(me, other), DS_WAR);
  EXPECT_EQ(me->reputation, 800);
  // The reason is used up by the cancellation, although it stood at 2.
  EXPECT_EQ(me->diplstates[1].has_reason_to_cancel, 0);
  EXPECT_EQ(me->government, FX_GOV_DESPOTISM);
  EXPECT_TRUE(has_text(texts(0), "The senate passes your bill because of the "
                                 "constant provocations of the Nation1s."));
}

TEST_F(PactsTest, TheSenateDissolvesUnlessTheDrawIsWithinTheReputation)
{
  governments[FX_GOV_DESPOTISM].flags |= 1u << G_HAS_SENATE;
  // Exactly the price of leaving an alliance, so the reputation is 0 when the senate draws.
  me->reputation = 250;
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  {
    /* Reputation 0 now; a draw of 0 is not above it. */
    DrawRecorder script({{1000, 0}});

    cancel(me, 1, CLAUSE_PEACE);
    EXPECT_TRUE(script.script_done());
  }
  EXPECT_EQ(me->government, FX_GOV_DESPOTISM);

  // The first cancellation left the two at peace, so the alliance is set again for the second. The
  // reputation stays at 0.
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  clear_all();
  {
    /* A draw of 1 is: the senate goes, and a revolution of 1 turn
     * starts. */
    DrawRecorder script({{1000, 1}, {5, 0}});

    cancel(me, 1, CLAUSE_PEACE);
    EXPECT_TRUE(script.script_done());
  }
  EXPECT_EQ(me->government, FX_GOV_ANARCHY);
  EXPECT_EQ(me->revolution, 1);
  EXPECT_TRUE(has_text(texts(0), "Game: The senate decides to dissolve rather "
                                 "than support your actions any longer."));

  /* During the revolution there is no senate draw. */
  governments[FX_GOV_ANARCHY].flags |= 1u << G_HAS_SENATE;
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  DrawRecorder none;

  cancel(me, 1, CLAUSE_PEACE);
  // Anarchy has the senate flag too by now, so the missing draw comes from the countdown that is
  // still at 1.
  EXPECT_TRUE(none.draws().empty());
}

TEST_F(PactsTest, TeamMatesOneselfAndStrangersCannotBeCancelled)
{
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  // Sharing a team number is enough to block the first request, which would otherwise lead to war.
  me->team = 0;
  other->team = 0;

  cancel(me, 1, CLAUSE_LAST);
  cancel(me, 0, CLAUSE_LAST);
  // From here on the numbers belong to no player: one below the first, one past the last, and 255.
  // They have to be turned away before they are used to find a player.
  cancel(me, -1, CLAUSE_LAST);
  cancel(me, game.nplayers, CLAUSE_LAST);
  cancel(me, 255, CLAUSE_LAST);

  EXPECT_EQ(state(me, other), DS_ALLIANCE);
  EXPECT_EQ(me->reputation, 1000);
}

TEST_F(PactsTest, WithdrawingSharedVisionChangesNothingElse)
{
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  give_shared_vision(me, other);
  // Without this the check after the cancellation would also pass if the vision had never been
  // given.
  ASSERT_TRUE(gives_shared_vision(me, other));
  clear_all();

  cancel(me, 1, CLAUSE_VISION);

  EXPECT_FALSE(gives_shared_vision(me, other));
  EXPECT_EQ(state(me, other), DS_ALLIANCE);
  EXPECT_EQ(me->reputation, 1000);
  EXPECT_TRUE(has_text(texts(1), "Player0 no longer gives us shared vision!"));
}

TEST_F(PactsTest, WarDragsInTheAlliesOfTheAttacked)
{
  struct player *ally = player(2);

  fixture_set_diplstate(me, other, DS_NEUTRAL);
  fixture_set_diplstate(other, ally, DS_ALLIANCE);
  fixture_set_diplstate(me, ally, DS_PEACE);

  cancel(me, 1, CLAUSE_CEASEFIRE);

  EXPECT_EQ(state(me, other), DS_WAR);
  EXPECT_EQ(state(me, ally), DS_WAR);
  EXPECT_EQ(state(other, ally), DS_ALLIANCE);
  // The war with the attacked player starts from neutral and is free. The 200 are the price of the
  // peace with the ally, which the same request breaks.
  EXPECT_EQ(me->reputation, 800);
  EXPECT_TRUE(has_text(texts(2), "Game: Player0 has attacked one of your "
                                 "allies! The alliance brings you into the "
                                 "war as well."));
}

/* ---- death ------------------------------------------------------------- */

TEST_F(PactsTest, PlayersWithoutUnitsAndCitiesDie)
{
  // One unit is enough to stay alive. Player 1 gets neither unit nor city and is the one to die.
  add_unit(me, FX_UNIT_WARRIORS, 2, 4);
  add_unit(player(2), FX_UNIT_WARRIORS, 12, 3);

  kill_dying_players();

  EXPECT_TRUE(me->is_alive);
  EXPECT_FALSE(other->is_alive);
  EXPECT_TRUE(player(2)->is_alive);
  for (int i : {0, 1, 2}) {
    EXPECT_TRUE(has_text(texts(i), "Game: The Nation1s are no more!")) << i;
  }
}

TEST_F(PactsTest, ADeadPlayersCitiesGoBackToTheirLivingFounders)
{
  struct city *founded_by_two = add_city(other, 2, 4, "Returned");
  struct city *own = add_city(other, 12, 3, "Gone");
  // The ids are noted now because the objects may be gone after the death; later lookups go by id
  // and not through the old pointers.
  const int returned_id = founded_by_two->id;
  const int own_id = own->id;
  const int unit_id = add_unit(other, FX_UNIT_WARRIORS, 12, 3)->id;

  founded_by_two->original = 2;
  own->original = 1;
  // The other two need something of their own, or they would die in the same call and no living
  // founder would be left.
  add_unit(me, FX_UNIT_WARRIORS, 5, 4);
  add_unit(player(2), FX_UNIT_WARRIORS, 6, 4);
  // Player 1 still has cities and a unit, so the death has to be ordered by this flag.
  other->is_dying = true;
  game.savepalace = true;

  kill_dying_players();

  EXPECT_FALSE(other->is_alive);
  ASSERT_NE(find_city_by_id(returned_id), nullptr);
  EXPECT_EQ(city_owner(find_city_by_id(returned_id)), player(2));
  EXPECT_EQ(find_city_by_id(own_id), nullptr);
  EXPECT_EQ(find_unit_by_id(unit_id), nullptr);
  /* The setting is back once the player is gone. */
  EXPECT_TRUE(game.savepalace);
}

TEST_F(PactsTest, CivilWarChanceIsTheGovernmentsChance)
{
  /* Despotism: 80. */
  {
    // The draw out of 100 must be below the chance: 79 is below 80 and triggers the war, 80 in the
    // next script does not.
    DrawRecorder script({{100, 79}});

    EXPECT_TRUE(civil_war_triggered(me));
  }
  DrawRecorder script({{100, 80}});

  EXPECT_FALSE(civil_war_triggered(me));
}

TEST_F(PactsTest, NoCivilWarWithoutAFreeNation)
{
  /* Every nation of the fixture has a player. */
  add_city(me, 2, 4);
  add_city(me, 12, 3);
  const int nplayers = game.nplayers;

  civil_war(me);

  EXPECT_EQ(game.nplayers, nplayers);
  EXPECT_EQ(city_list_size(&me->cities), 2);
}

// Uses the default ruleset, where some nations are free for a rebel to take.
class CivilWarTest : public PlayersTest {
protected:
  world_options world() const override
  {
    world_options o;

    o.rules = world_rules::default_ruleset;
    return o;
  }
};

// The number of cities given away is only bounded from below, because chance has a part in the
// split.
struct civil_war_case {
  int palace_at; /* index in the city list */
  int given_at_least;
};

class CivilWarSplitTest
    : public CivilWarTest,
      public ::testing::WithParamInterface<civil_war_case> {};

TEST_P(CivilWarSplitTest, SevenCitiesGiveAtMostThreeAndNeverThePalace)
{
  const civil_war_case c = GetParam();
  struct player *me = player(0);
  const int places[7][2] = {{1, 2}, {3, 2},  {5, 2}, {2, 4},
                            {6, 4}, {11, 2}, {12, 4}};
  int palace_id = 0;

  for (int i = 0; i < 7; i++) {
    struct city *pcity = add_city(me, places[i][0], places[i][1]);

    if (i == c.palace_at) {
      fixture_give_building(pcity, B_PALACE);
      palace_id = pcity->id;
    }
  }
  // An odd sum shows the rounding: each side ends up with 50, and the odd coin is lost.
  me->economic.gold = 101;
  const int nplayers = game.nplayers;

  civil_war(me);

  ASSERT_EQ(game.nplayers, nplayers + 1);
  // The rebel takes the slot just past the old players, so the old count is its number. The
  // assertion before makes sure that the slot is in use.
  struct player *rebel = get_player(nplayers);

  EXPECT_TRUE(rebel->ai.control);
  EXPECT_NE(rebel->nation, me->nation);
  EXPECT_EQ(rebel->government, game.government_when_anarchy);
  EXPECT_EQ(rebel->economic.gold, 50);
  EXPECT_EQ(me->economic.gold, 50);
  const int given = city_list_size(&rebel->cities);

  // At most half of the seven cities, rounded down, may go.
  EXPECT_LE(given, 3);
  EXPECT_GE(given, c.given_at_least);
  EXPECT_EQ(city_list_size(&me->cities), 7 - given);
  EXPECT_EQ(city_owner(find_city_by_id(palace_id)), me);
  // The limit on players has to rise with the new one.
  EXPECT_EQ(game.max_players, game.nplayers);
}

/* With the palace first every other city is looked at while enough remain
 * to be given; with the palace last the last forced city may be it. */
INSTANTIATE_TEST_SUITE_P(Palaces, CivilWarSplitTest,
                         ::testing::Values(civil_war_case{0, 3},
                                           civil_war_case{6, 2},
                                           civil_war_case{3, 3}));

TEST_F(CivilWarTest, RebelNationIsDrawnAmongThePreferredFreeOnes)
{
  // The list ends at -1. With nation 0 taken, 5 and 7 are left, so the draw is out of 2, and the
  // answer 1 picks the second.
  int choices[] = {0, 5, 7, -1};

  /* Nation 0 has a player: of 5 and 7 the second. */
  DrawRecorder script({{2, 1}});

  EXPECT_EQ(pick_available_nation(choices), 7);
  EXPECT_TRUE(script.script_done());
}

} // namespace
