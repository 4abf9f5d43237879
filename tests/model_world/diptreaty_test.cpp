/* Treaties and clauses, and who may negotiate. */
#include <gtest/gtest.h>

#include "diptreaty.h"
#include "fixture_world.h"
#include "game.h"
#include "player.h"
#include "team.h"

namespace {

// Runs the treaty tests on a fresh treaty between players 0 and 1. The tests change it through
// add_clause() and remove_clause(), then look at the return value, the clause list and the two
// acceptance flags. A call that changes the clauses returns true and withdraws both acceptances; a
// refused call returns false and leaves the treaty alone.
class TreatyTest : public ZyrWorldTest {
protected:
  void SetUp() override
  {
    // The base class comes first, so the players are looked up after its set-up has run.
    ZyrWorldTest::SetUp();
    a = get_player(0);
    b = get_player(1);
    init_treaty(&treaty, a, b);
  }
  void TearDown() override
  {
    // The clauses are cleared before the base class tears down, in the reverse order of SetUp().
    clear_treaty_clauses(&treaty);
    ZyrWorldTest::TearDown();
  }

  // Sets the flags directly, so that none_accepted() afterwards shows whether the call in between
  // withdrew them.
  void accept_both()
  {
    treaty.accept0 = true;
    treaty.accept1 = true;
  }
  bool none_accepted() const { return !treaty.accept0 && !treaty.accept1; }
  int clauses() const { return clause_list_size(&treaty.clauses); }
  // The index counts from 0. The tests check the list size with ASSERT_EQ first, which stops a
  // test before it reads a clause that is not there.
  const struct Clause *clause(int i) const
  {
    return clause_list_get(&treaty.clauses, i);
  }

  struct player *a = nullptr, *b = nullptr;
  struct Treaty treaty;
};

TEST_F(TreatyTest, InitialTreatyIsEmpty)
{
  EXPECT_EQ(a, treaty.plr0);
  EXPECT_EQ(b, treaty.plr1);
  EXPECT_TRUE(none_accepted());
  EXPECT_EQ(0, clauses());
}

TEST_F(TreatyTest, PactsCollapseIntoOne)
{
  EXPECT_TRUE(add_clause(&treaty, a, CLAUSE_PEACE, 0));
  accept_both();
  EXPECT_FALSE(add_clause(&treaty, a, CLAUSE_PEACE, 0)); /* the same */
  EXPECT_TRUE(treaty.accept0);
  EXPECT_EQ(1, clauses());

  // A different pact overwrites the type of the existing clause, even when the other side proposes
  // it. The count stays at 1, but the changed content costs both acceptances.
  EXPECT_TRUE(add_clause(&treaty, b, CLAUSE_ALLIANCE, 0));
  EXPECT_TRUE(none_accepted());
  ASSERT_EQ(1, clauses());
  EXPECT_EQ(CLAUSE_ALLIANCE, clause(0)->type);
  EXPECT_EQ(a, clause(0)->from); /* the giver stays */
}

TEST_F(TreatyTest, PactAlreadyInForceIsRefused)
{
  fixture_set_diplstate(a, b, DS_PEACE);
  EXPECT_FALSE(add_clause(&treaty, a, CLAUSE_PEACE, 0));
  EXPECT_TRUE(add_clause(&treaty, a, CLAUSE_ALLIANCE, 0));
  // The alliance clause is still in the treaty, and another pact would normally replace it, so
  // this refusal comes from the ceasefire already in force.
  fixture_set_diplstate(a, b, DS_CEASEFIRE);
  EXPECT_FALSE(add_clause(&treaty, a, CLAUSE_CEASEFIRE, 0));
}

TEST_F(TreatyTest, GoldFromOneGiverCollapses)
{
  EXPECT_TRUE(add_clause(&treaty, a, CLAUSE_GOLD, 50));
  EXPECT_TRUE(add_clause(&treaty, b, CLAUSE_GOLD, 20));
  accept_both();
  // Gold is matched by giver: 80 replaces the 50 from a in its place at index 0, and the 20 from b
  // stays at index 1.
  EXPECT_TRUE(add_clause(&treaty, a, CLAUSE_GOLD, 80));
  EXPECT_TRUE(none_accepted());
  ASSERT_EQ(2, clauses());
  EXPECT_EQ(80, clause(0)->value);
  EXPECT_EQ(20, clause(1)->value);
}

TEST_F(TreatyTest, AdvancesAndOtherClauses)
{
  EXPECT_TRUE(add_clause(&treaty, a, CLAUSE_ADVANCE, FX_TECH_LETTERING));
  EXPECT_TRUE(add_clause(&treaty, a, CLAUSE_ADVANCE, FX_TECH_SCRIPT));
  // Unlike pacts and gold, two advances from one giver stand side by side. The three refused
  // values add nothing, so two advances, a map and vision make 4.
  EXPECT_FALSE(add_clause(&treaty, a, CLAUSE_ADVANCE, FX_TECH_NEVER));
  EXPECT_FALSE(add_clause(&treaty, a, CLAUSE_ADVANCE, 500));
  EXPECT_FALSE(add_clause(&treaty, a, CLAUSE_ADVANCE, -1));
  EXPECT_TRUE(add_clause(&treaty, b, CLAUSE_MAP, 0));
  EXPECT_TRUE(add_clause(&treaty, b, CLAUSE_VISION, 0));
  EXPECT_EQ(4, clauses());

  /* A clause type from outside the enumeration is refused. */
  EXPECT_FALSE(add_clause(&treaty, a, static_cast<enum clause_type>(9), 0));
  EXPECT_FALSE(add_clause(&treaty, a, static_cast<enum clause_type>(-2), 0));
  EXPECT_EQ(4, clauses());
}

TEST_F(TreatyTest, RemoveClause)
{
  add_clause(&treaty, a, CLAUSE_GOLD, 50);
  add_clause(&treaty, b, CLAUSE_MAP, 0);
  accept_both();
  // Removal needs the exact value as well: 40 does not match the clause for 50, so the acceptance
  // survives.
  EXPECT_FALSE(remove_clause(&treaty, a, CLAUSE_GOLD, 40));
  EXPECT_TRUE(treaty.accept0);
  EXPECT_TRUE(remove_clause(&treaty, a, CLAUSE_GOLD, 50));
  EXPECT_TRUE(none_accepted());
  ASSERT_EQ(1, clauses());
  EXPECT_EQ(CLAUSE_MAP, clause(0)->type);
}

TEST_F(TreatyTest, WhoMayNegotiate)
{
  struct player *human = a, *computer = b;
  computer->ai.control = true;

  // Each step of the setting shuts out one more pairing: 1 refuses human with computer, 2 also two
  // humans, 3 also two computers.
  game.diplomacy = 0;
  EXPECT_TRUE(diplomacy_possible(human, computer));
  game.diplomacy = 1;
  EXPECT_FALSE(diplomacy_possible(human, computer));
  EXPECT_TRUE(diplomacy_possible(human, get_player(2)));
  game.diplomacy = 2;
  EXPECT_FALSE(diplomacy_possible(human, get_player(2)));
  // Player 2 was human up to here; as a computer player it now forms the pair that setting 2 still
  // lets through.
  get_player(2)->ai.control = true;
  EXPECT_TRUE(diplomacy_possible(computer, get_player(2)));
  game.diplomacy = 3;
  EXPECT_FALSE(diplomacy_possible(computer, get_player(2)));

  /* Team mates always may, even across human and computer players. */
  game.diplomacy = 1;
  team_add_player(human, "Blue");
  team_add_player(computer, "Blue");
  EXPECT_TRUE(diplomacy_possible(human, computer));
  game.diplomacy = 3;
  EXPECT_TRUE(diplomacy_possible(human, computer));
}

TEST_F(TreatyTest, MeetingAndIntelligence)
{
  game.diplomacy = 0;
  a->is_connected = true;
  b->is_connected = true;
  EXPECT_FALSE(could_meet_with_player(a, b)); /* never in contact */
  EXPECT_FALSE(could_intel_with_player(a, b));

  // The contact is recorded on b's side alone, and that is enough for a to meet b and to get
  // intelligence.
  b->diplstates[a->player_no].contact_turns_left = 3;
  EXPECT_TRUE(could_meet_with_player(a, b));
  EXPECT_TRUE(could_intel_with_player(a, b));
  EXPECT_FALSE(could_meet_with_player(a, a));

  // A human must be connected to meet, whereas a computer player need not be. Being dead rules out
  // both.
  b->is_connected = false;
  EXPECT_FALSE(could_meet_with_player(a, b));
  b->ai.control = true;
  EXPECT_TRUE(could_meet_with_player(a, b));
  b->is_alive = false;
  EXPECT_FALSE(could_meet_with_player(a, b));
  EXPECT_FALSE(could_intel_with_player(a, b));
  b->is_alive = true;

  /* An embassy of the other side lets them meet, but gives me no
   * intelligence. */
  b->diplstates[a->player_no].contact_turns_left = 0;
  // The embassy field is a bit mask indexed by player number. Contact was set to 0 above, so the
  // embassy alone explains the results.
  b->embassy |= 1u << a->player_no;
  EXPECT_TRUE(could_meet_with_player(a, b));
  EXPECT_FALSE(could_intel_with_player(a, b));
  // With the roles swapped, b is the one holding the embassy and gets the intelligence.
  EXPECT_TRUE(could_intel_with_player(b, a));
}

} // namespace
