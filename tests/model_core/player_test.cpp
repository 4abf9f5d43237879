/* Players: initial state, rates, diplomatic relations and small queries. */
#include <gtest/gtest.h>

#include "connection.h"
#include "fixture.h"
#include "game.h"
#include "government.h"
#include "player.h"
#include "rand.h"
#include "team.h"
#include "tech.h"

namespace {

// The searches below rely on the fixture having named players and users for the first slots, while
// slot 5 remains unused.
class Players : public ZyrGameTest {};

} // namespace

TEST_F(Players, InitialState)
{
  // An unused slot shows what player_init leaves behind, without the names the fixture gives to
  // its players.
  const struct player *p = get_player(5);

  EXPECT_EQ(p->player_no, 5);
  EXPECT_STREQ(p->name, "noname");
  EXPECT_STREQ(p->username, "Unassigned");
  EXPECT_TRUE(p->is_male);
  EXPECT_EQ(p->government, G_MAGIC);
  EXPECT_EQ(p->nation, NO_NATION_SELECTED);
  EXPECT_EQ(p->team, TEAM_NONE);
  EXPECT_TRUE(p->is_alive);
  EXPECT_FALSE(p->is_dying);
  EXPECT_FALSE(p->capital);
  EXPECT_EQ(p->embassy, 0u);
  EXPECT_EQ(p->reputation, 1000);
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    EXPECT_EQ(p->diplstates[i].type, DS_NO_CONTACT);
    EXPECT_EQ(p->diplstates[i].has_reason_to_cancel, 0);
    EXPECT_EQ(p->diplstates[i].contact_turns_left, 0);
  }
  // The three rates add up to 100, with everything in science at the start.
  EXPECT_EQ(p->economic.tax, 0);
  EXPECT_EQ(p->economic.science, 100);
  EXPECT_EQ(p->economic.luxury, 0);
  EXPECT_EQ(p->research.changed_from, -1);
  EXPECT_EQ(p->spaceship.launch_year, 9999);
  EXPECT_EQ(p->ai.tech_goal, A_UNSET);
  EXPECT_EQ(p->ai.expand, 100);
  EXPECT_FALSE(p->ai.control);
  EXPECT_EQ(p->ai.barbarian_type, NOT_A_BARBARIAN);
  EXPECT_EQ(unit_list_size(&p->units), 0);
  EXPECT_EQ(city_list_size(&p->cities), 0);
  EXPECT_EQ(conn_list_size(&p->connections), 0);
  EXPECT_EQ(p->island_improv, nullptr);
  EXPECT_EQ(p->attribute_block.data, nullptr);
  EXPECT_EQ(p->attribute_block.length, 0);
}

TEST_F(Players, ASecondSetUpForgetsTheResearchOfTheGameBefore)
{
  struct player *p = get_player(4);
  // A reference into the player itself, so after player_init it shows the reset values and not an
  // old copy.
  struct player_research &r = p->research;

  r.bulbs_researched = 40;
  r.techs_researched = 7;
  r.researching = 5;
  r.changed_from = 4;
  r.bulbs_researched_before = 12;
  // Every field of every entry gets a value that differs from its default, so anything player_init
  // forgets to reset shows up below.
  for (int i = 0; i < A_LAST; i++) {
    r.inventions[i].state = TECH_KNOWN;
    BV_SET(r.inventions[i].required_techs, i);
    r.inventions[i].num_required_techs = 3;
    r.inventions[i].bulbs_required = 90;
  }
  // TF_LAST and TF_BRIDGE are technology flags here; they share only the prefix with the topology
  // flags TF_ISO and TF_WRAPX.
  for (int flag = 0; flag < TF_LAST; flag++) {
    r.num_known_tech_with_flag[flag] = 2;
  }

  player_init(p);
  EXPECT_EQ(r.bulbs_researched, 0);
  EXPECT_EQ(r.techs_researched, 0);
  EXPECT_EQ(r.researching, A_NONE);
  EXPECT_EQ(r.changed_from, -1);
  EXPECT_EQ(r.bulbs_researched_before, 0);
  for (int i = 0; i < A_LAST; i++) {
    EXPECT_EQ(r.inventions[i].state, TECH_UNKNOWN) << i;
    EXPECT_FALSE(BV_ISSET_ANY(r.inventions[i].required_techs)) << i;
    EXPECT_EQ(r.inventions[i].num_required_techs, 0) << i;
    EXPECT_EQ(r.inventions[i].bulbs_required, 0) << i;
  }
  for (int flag = 0; flag < TF_LAST; flag++) {
    EXPECT_FALSE(
        player_knows_techs_with_flag(p, static_cast<enum tech_flag_id>(flag)))
        << flag;
  }
}

TEST_F(Players, IslandTableFollowsTheContinents)
{
  struct player *p = get_player(0);

  // Both counts must be set before player_init, which takes the size of the table from them.
  map.num_continents = 3;
  game.num_impr_types = 5;
  player_init(p);
  ASSERT_NE(p->island_improv, nullptr);
  // The table has a row for continent 0 as well, so three continents and five improvements make 4
  // * 5 entries. The check starts at 5 and leaves that first row out.
  for (int i = 5; i < 4 * 5; i++) {
    EXPECT_EQ(p->island_improv[i], I_NONE);
  }
  /* A second set-up replaces the table without leaking it. */
  map.num_continents = 0;
  player_init(p);
  // With no continents there is no table at all, and the pointer goes back to null.
  EXPECT_EQ(p->island_improv, nullptr);
}

// Each rate is cut to the maximum and the excess is handed out to science first, then tax, then
// luxury, so the sum stays 100. Row one: luxury 60 is cut to 50 and the 10 left over raise science
// to 20. Row three: tax and science each drop to 40, and the 20 left over go to luxury.
TEST_F(Players, RatesAreLimitedToTheGovernmentMaximum)
{
  /* max rate; luxury, tax, science before; after. */
  const struct {
    int max_rate;
    int lux, tax, sci;
    int lux_after, tax_after, sci_after;
  } rows[] = {
      {50, 60, 30, 10, 50, 30, 20}, /* the excess goes to science */
      {50, 0, 0, 100, 0, 50, 50},   /* science full: to tax */
      {40, 0, 50, 50, 20, 40, 40},  /* both full: to luxury */
      {100, 10, 20, 70, 10, 20, 70},
  };

  // The table must exist before governments[0] is written, and the player is moved to this
  // government so that its limit applies.
  governments_alloc(1);
  struct player *p = get_player(0);
  p->government = 0;
  for (const auto &row : rows) {
    governments[0].max_rate = row.max_rate;
    p->economic.luxury = row.lux;
    p->economic.tax = row.tax;
    p->economic.science = row.sci;
    player_limit_to_government_rates(p);
    EXPECT_EQ(p->economic.luxury, row.lux_after) << row.lux;
    EXPECT_EQ(p->economic.tax, row.tax_after) << row.tax;
    EXPECT_EQ(p->economic.science, row.sci_after) << row.sci;
  }

  /* Computer players keep their rates. */
  governments[0].max_rate = 50;
  // Luxury 60 is above the limit of 50 and would be cut for a human player, but here it stays.
  p->ai.control = true;
  p->economic.luxury = 60;
  player_limit_to_government_rates(p);
  EXPECT_EQ(p->economic.luxury, 60);
}

using PlayersDeathTest = Players;

TEST_F(PlayersDeathTest, RatesThatCannotBePlacedAreFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  governments_alloc(1);
  governments[0].max_rate = 30;
  struct player *p = get_player(0);
  p->government = 0;
  // Three rates of at most 30 hold 90 together, so 10 of the 100 points have nowhere to go.
  EXPECT_DEATH(player_limit_to_government_rates(p), "byebye");
  // The call above died in a child process, so the parent goes on. Science at 95 is 65 over the
  // limit, which is no multiple of 10 and fails the check before anything is handed out.
  p->economic.science = 95;
  p->economic.tax = 5;
  EXPECT_DEATH(player_limit_to_government_rates(p), "surplus % 10 == 0");
}

namespace {

/* One row of the diplomatic relation table. */
struct relation_row {
  enum diplstate_type state;
  bool at_war, allied, in_peace, non_attack;
};

// Two rows are easy to misread: players who never met count as being at war, and allies count as
// in peace but not as bound by a non-attack pact.
const relation_row relation_table[] = {
    {DS_NEUTRAL, false, false, false, true},
    {DS_WAR, true, false, false, false},
    {DS_CEASEFIRE, false, false, false, true},
    {DS_PEACE, false, false, true, true},
    {DS_ALLIANCE, false, true, true, false},
    {DS_NO_CONTACT, true, false, false, false},
};

} // namespace

TEST_F(Players, DiplomaticRelationTable)
{
  struct player *p0 = get_player(0), *p1 = get_player(1);

  for (const relation_row &row : relation_table) {
    SCOPED_TRACE(diplstate_text(row.state));
    fixture_set_diplstate(p0, p1, row.state);
    EXPECT_EQ(pplayer_get_diplstate(p0, p1)->type, row.state);
    EXPECT_EQ(pplayers_at_war(p0, p1), row.at_war);
    EXPECT_EQ(pplayers_allied(p0, p1), row.allied);
    EXPECT_EQ(pplayers_in_peace(p0, p1), row.in_peace);
    EXPECT_EQ(pplayers_non_attack(p0, p1), row.non_attack);

    /* A barbarian on either side overrides every state. */
    p1->ai.barbarian_type = LAND_BARBARIAN;
    // War wins even in the alliance row, and it holds whichever of the two is named first.
    EXPECT_TRUE(pplayers_at_war(p0, p1));
    EXPECT_TRUE(pplayers_at_war(p1, p0));
    EXPECT_FALSE(pplayers_allied(p0, p1));
    EXPECT_FALSE(pplayers_in_peace(p1, p0));
    EXPECT_FALSE(pplayers_non_attack(p0, p1));
    // Must be undone before the next row, whose first checks expect a player who is no barbarian.
    p1->ai.barbarian_type = NOT_A_BARBARIAN;
  }

  /* With oneself: never at war, always allied and in peace, and never
   * "non-attack" (that is a pact between two). */
  p0->ai.barbarian_type = SEA_BARBARIAN;
  EXPECT_FALSE(pplayers_at_war(p0, p0));
  EXPECT_TRUE(pplayers_allied(p0, p0));
  EXPECT_TRUE(pplayers_in_peace(p0, p0));
  EXPECT_FALSE(pplayers_non_attack(p0, p0));
}

TEST_F(Players, CanAllyOnlyWithoutWarAgainstTheirAllies)
{
  struct player *p0 = get_player(0), *p1 = get_player(1), *p2 = get_player(2);

  EXPECT_TRUE(pplayer_can_ally(p0, p1));

  // p0 fights p2, and p2 is allied to p1, so an alliance with p1 would tie p0 to a friend of its
  // enemy.
  fixture_set_diplstate(p0, p2, DS_WAR);
  fixture_set_diplstate(p1, p2, DS_ALLIANCE);
  EXPECT_FALSE(pplayer_can_ally(p0, p1));
  /* The test reads the first player's wars: p1 is at war with nobody. */
  EXPECT_TRUE(pplayer_can_ally(p1, p0));

  /* Dead third players do not count, nor do never-met ones. */
  p2->is_alive = false;
  EXPECT_TRUE(pplayer_can_ally(p0, p1));
  // p2 has to live again, or the last check would pass because of its death and not because of the
  // state.
  p2->is_alive = true;
  // pplayers_at_war treats DS_NO_CONTACT as war, yet here it does not stand in the way of an
  // alliance.
  fixture_set_diplstate(p0, p2, DS_NO_CONTACT);
  EXPECT_TRUE(pplayer_can_ally(p0, p1));
}

TEST_F(Players, ReputationTextThresholds)
{
  const std::pair<int, const char *> rows[] = {
      {-1, "-"},
      {1000, "Spotless"},
      {951, "Spotless"},
      {950, "Excellent"},
      {851, "Excellent"},
      {850, "Honorable"},
      {751, "Honorable"},
      {750, "Questionable"},
      {551, "Questionable"},
      {550, "Dishonorable"},
      {301, "Dishonorable"},
      {300, "Poor"},
      {151, "Poor"},
      {150, "Despicable"},
      {71, "Despicable"},
      {70, "Atrocious"},
      {0, "Atrocious"},
  };

  for (auto [rep, text] : rows) {
    EXPECT_STREQ(reputation_text(rep), text) << rep;
  }
}

TEST_F(Players, DiplstateTextDropsTheQualifier)
{
  EXPECT_STREQ(diplstate_text(DS_NEUTRAL), "Neutral");
  EXPECT_STREQ(diplstate_text(DS_CEASEFIRE), "Cease-fire");
  EXPECT_STREQ(diplstate_text(DS_NO_CONTACT), "Never met");
  EXPECT_TRUE(is_valid_diplstate(DS_NO_CONTACT));
  // 6 is one past the last state and -1 one before the first; diplstate_text ends the program for
  // 6, so a doubtful number has to be checked here first.
  EXPECT_FALSE(is_valid_diplstate(6));
  EXPECT_FALSE(is_valid_diplstate(-1));
}

TEST_F(PlayersDeathTest, BadDiplstateTextIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(diplstate_text(static_cast<enum diplstate_type>(6)),
               "Bad diplstate_type in diplstate_text: 6");
}

TEST_F(Players, FuzzyDecisionsDrawOnlyWhenFuzzy)
{
  struct player *p = get_player(0);
  // Taken before two calls that must not draw, so that the generator can be compared afterwards. A
  // needless draw would shift every later random result of the game.
  RANDOM_STATE before = get_myrand_state();

  EXPECT_TRUE(ai_fuzzy(p, true)); /* human: no draw */
  p->ai.control = true;
  EXPECT_FALSE(ai_fuzzy(p, false)); /* fuzzy 0: no draw */
  RANDOM_STATE after = get_myrand_state();
  EXPECT_EQ(before.j, after.j);
  EXPECT_EQ(before.x, after.x);

  /* fuzzy 1000 always flips, with one draw each time. */
  p->ai.fuzzy = 1000;
  EXPECT_FALSE(ai_fuzzy(p, true));
  EXPECT_TRUE(ai_fuzzy(p, false));

  /* Otherwise a draw below fuzzy flips. */
  p->ai.fuzzy = 300;
  for (int i = 0; i < 20; i++) {
    RANDOM_STATE s = get_myrand_state();
    // Looks ahead at the number ai_fuzzy will get, then puts the state back so that it draws the
    // same one. A draw of 299 flips the answer, 300 does not.
    bool flip = myrand(1000) < 300;

    set_myrand_state(s);
    EXPECT_EQ(ai_fuzzy(p, true), !flip);
  }
}

TEST_F(Players, Handicaps)
{
  struct player *p = get_player(0);

  EXPECT_TRUE(ai_handicap(p, H_MAP)); /* humans have every handicap */
  p->ai.control = true;
  EXPECT_FALSE(ai_handicap(p, H_MAP));
  // Handicaps are bits that can be combined; H_RATES is not among the two set here, so it stays
  // off.
  p->ai.handicap = H_MAP | H_FOG;
  EXPECT_TRUE(ai_handicap(p, H_FOG));
  EXPECT_FALSE(ai_handicap(p, H_RATES));
}

TEST_F(Players, EmbassyAndSharedVisionBits)
{
  struct player *p0 = get_player(0), *p1 = get_player(1), *p2 = get_player(2);

  EXPECT_TRUE(player_has_embassy(p0, p0));
  EXPECT_FALSE(player_has_embassy(p0, p1));
  // Bit n stands for player number n, so this gives p0 an embassy with player 1. It works one way
  // only: p1 gains nothing.
  p0->embassy = 1u << 1;
  EXPECT_TRUE(player_has_embassy(p0, p1));
  EXPECT_FALSE(player_has_embassy(p1, p0));
  EXPECT_FALSE(player_has_embassy(p0, p2));

  // The bits are kept by the giver and name the receiver, so p2 shares its vision with player 0
  // and gets none in return.
  p2->gives_shared_vision = 1u << 0;
  EXPECT_TRUE(gives_shared_vision(p2, p0));
  EXPECT_FALSE(gives_shared_vision(p0, p2));
  EXPECT_FALSE(gives_shared_vision(p2, p1));
}

TEST_F(Players, FindByNameUserAndPrefix)
{
  EXPECT_EQ(find_player_by_name("PLAYER1"), get_player(1));
  // Slot 5 does carry this name, so the search must stop at the players in use.
  EXPECT_EQ(find_player_by_name("noname"), nullptr); /* unused slots */
  EXPECT_EQ(find_player_by_user("User2"), get_player(2));
  EXPECT_EQ(find_player_by_user("Unassigned"), nullptr);

  enum m_pre_result result;
  EXPECT_EQ(find_player_by_name_prefix("player2", &result), get_player(2));
  EXPECT_EQ(result, M_PRE_EXACT);
  // Several players match this prefix, so no player is returned and the result tells this apart
  // from finding none.
  EXPECT_EQ(find_player_by_name_prefix("Play", &result), nullptr);
  EXPECT_EQ(result, M_PRE_AMBIGUOUS);
  // After the rename a single letter is enough to pick out player 1, and case is again ignored.
  sz_strlcpy(get_player(1)->name, "Zed");
  EXPECT_EQ(find_player_by_name_prefix("z", &result), get_player(1));
  EXPECT_EQ(result, M_PRE_ONLY);
  EXPECT_EQ(find_player_by_name_prefix("q", &result), nullptr);
  EXPECT_EQ(result, M_PRE_FAIL);
}

TEST_F(Players, AddressOfConnections)
{
  struct player *p = get_player(0);
  struct connection a {
  }, b{};

  sz_strlcpy(a.addr, "10.0.0.1");
  sz_strlcpy(b.addr, "10.0.0.2");
  // Without a connection there is a placeholder, with one its address, and with more a fixed text
  // in place of a list.
  EXPECT_STREQ(player_addr_hack(p), "---.---.---.---");
  conn_list_insert_back(&p->connections, &a);
  EXPECT_STREQ(player_addr_hack(p), "10.0.0.1");
  conn_list_insert_back(&p->connections, &b);
  EXPECT_STREQ(player_addr_hack(p), "<multiple>");
  // Both connections are local variables, so they must leave the list before the test returns;
  // otherwise the player would keep pointers to objects that no longer exist.
  conn_list_unlink_all(&p->connections);
}

TEST_F(Players, TechFlagCounters)
{
  struct player *p = get_player(0);

  EXPECT_FALSE(player_knows_techs_with_flag(p, TF_BRIDGE));
  // Sets the counter directly, without any technology being learnt: the yes or no answer depends
  // just on this count being above zero.
  p->research.num_known_tech_with_flag[TF_BRIDGE] = 2;
  EXPECT_EQ(num_known_tech_with_flag(p, TF_BRIDGE), 2);
  EXPECT_TRUE(player_knows_techs_with_flag(p, TF_BRIDGE));
}
