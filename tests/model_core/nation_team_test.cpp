/* Nations and teams. */
#include <gtest/gtest.h>

#include "fixture.h"
#include "game.h"
#include "log_capture.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "team.h"

namespace {

// The tests rely on the four nations of the fixture: ids 0 to 2 are named after their number and
// id 3 is the barbarian.
class Nations : public ZyrGameTest {};

} // namespace

TEST_F(Nations, FindByNameIgnoresCase)
{
  EXPECT_EQ(find_nation_by_name("nation1"), 1);
  EXPECT_EQ(find_nation_by_name("BARBARIAN"), 3);
  // "Nation" begins several of the names but equals none, so the search wants the whole name and
  // is not a prefix match.
  EXPECT_EQ(find_nation_by_name("Nation"), -1);
  EXPECT_EQ(find_nation_by_name_orig("NATION2"), 2);
  EXPECT_STREQ(get_nation_name_plural(0), "Nation0s");
  EXPECT_STREQ(get_nation_name_orig(2), "Nation2");
  EXPECT_EQ(get_nation_by_plr(get_player(1)), &nations[1]);
}

TEST_F(Nations, BadIdLogsAndGivesEmptyName)
{
  LogCapture log(LOG_NORMAL);

  EXPECT_STREQ(get_nation_name(-5), "");
  EXPECT_TRUE(log.contains("Bad nation id -5 (count 4) in get_nation_name"));
  // With four nations the valid ids are 0 to 3, so 4 is the first bad one and 3, checked below,
  // the last good one.
  EXPECT_STREQ(get_nation_name_plural(4), "");
  EXPECT_FALSE(bounds_check_nation_id(4, LOG_DEBUG, "here"));
  EXPECT_TRUE(bounds_check_nation_id(3, LOG_ERROR, "here"));
}

TEST_F(Nations, EmptyTable)
{
  // Freeing also resets the count, so searches find nothing. Asking for id 0 then reports the
  // missing set-up and not a bad id.
  nations_free();
  EXPECT_EQ(game.nation_count, 0);
  EXPECT_EQ(find_nation_by_name("Nation0"), -1);

  LogCapture log(LOG_NORMAL);
  EXPECT_STREQ(get_nation_name(0), "");
  EXPECT_TRUE(log.contains("get_nation_name before nations setup"));
}

TEST_F(Nations, Leaders)
{
  struct nation_type *n = &nations[0];

  // The count is set by hand and has to match the length of the array. The array and both names
  // are allocated on the heap because nation_free releases them at the end.
  n->leader_count = 2;
  n->leaders = static_cast<struct leader *>(qv_calloc(2, sizeof(*n->leaders)));
  n->leaders[0] = {mystrdup("Ardis"), false};
  n->leaders[1] = {mystrdup("Borin"), true};

  int count = 0;
  EXPECT_EQ(get_nation_leaders(0, &count), n->leaders);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(get_nation_leader_sex(0, "Ardis"));
  EXPECT_TRUE(get_nation_leader_sex(0, "Borin"));
  // "ardis" matches no leader, and an unknown name gives true, although the entry "Ardis" itself
  // is false.
  EXPECT_TRUE(get_nation_leader_sex(0, "ardis")); /* exact names only */
  EXPECT_TRUE(check_nation_leader_name(0, "Borin"));
  EXPECT_FALSE(check_nation_leader_name(0, "borin"));

  LogCapture log(LOG_NORMAL);
  // A bad nation id falls back differently from an unknown name: the sex is false, and any leader
  // name is accepted.
  EXPECT_FALSE(get_nation_leader_sex(17, "Ardis"));
  EXPECT_TRUE(check_nation_leader_name(17, "Nobody"));

  /* Freeing clears what it freed. */
  nation_free(0);
  EXPECT_EQ(n->leaders, nullptr);
  EXPECT_EQ(n->civilwar_nations, nullptr);
}

using NationsDeathTest = Nations;

TEST_F(NationsDeathTest, BadIdIsFatalWhereARecordIsNeeded)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The name functions answer a bad id with an empty string; these two have no such fallback and
  // end the program.
  EXPECT_DEATH(get_nation_by_idx(9), "wrong nation 9");
  EXPECT_DEATH(get_nation_city_style(-1), "wrong nation -1");
}

namespace {

class Teams : public ZyrGameTest {};

} // namespace

TEST_F(Teams, JoinByNameInAnyCaseAndFreeWithTheLastMember)
{
  struct player *p0 = get_player(0), *p1 = get_player(1);

  team_add_player(p0, "Red");
  team_add_player(p1, "RED");
  ASSERT_NE(p0->team, TEAM_NONE);
  EXPECT_EQ(p0->team, p1->team);
  // The team keeps the spelling of whoever created it, so joining as "RED" leaves the name "Red".
  EXPECT_STREQ(team_get_by_id(p0->team)->name, "Red");
  EXPECT_EQ(team_count_members_alive(p0->team), 2);

  // Saved first because team_remove_player resets p0->team, and the entry is still needed for the
  // checks below.
  int id = p0->team;
  team_remove_player(p0);
  EXPECT_EQ(p0->team, TEAM_NONE);
  EXPECT_EQ(team_find_by_name("red"), id);
  EXPECT_EQ(team_count_members_alive(id), 1);

  team_remove_player(p1);
  EXPECT_EQ(p1->team, TEAM_NONE);
  EXPECT_EQ(team_find_by_name("Red"), TEAM_NONE);
  // Access by index still reaches a freed entry, whose id then reads TEAM_NONE.
  EXPECT_EQ(team_get_by_index(id)->id, TEAM_NONE);

  /* A player without team is left alone. */
  team_remove_player(p1);
  EXPECT_EQ(p1->team, TEAM_NONE);
}

TEST_F(Teams, NewTeamsTakeTheFirstFreeEntry)
{
  struct player *p0 = get_player(0), *p1 = get_player(1), *p2 = get_player(2);

  team_add_player(p0, "A");
  team_add_player(p1, "B");
  EXPECT_EQ(p0->team, 0);
  EXPECT_EQ(p1->team, 1);
  // "A" loses its only member, which frees entry 0 for "C", while "B" keeps entry 1.
  team_remove_player(p0);
  team_add_player(p2, "C");
  EXPECT_EQ(p2->team, 0);
  EXPECT_STREQ(team_get_by_id(0)->name, "C");
  EXPECT_EQ(team_get_by_id(TEAM_NONE), nullptr);

  /* Only living members count; a 31-character limit applies to names. */
  p1->is_alive = false;
  EXPECT_EQ(team_count_members_alive(1), 0);
  EXPECT_EQ(team_count_members_alive(TEAM_NONE), 0);
  // A name that is too long is cut to 31 characters and the player still gets the team.
  team_add_player(p0, "A team name that is longer than thirty-one");
  EXPECT_EQ(strlen(team_get_by_id(p0->team)->name), 31u);
}

TEST_F(Teams, LookupsBeforeInitSeeNoTeams)
{
  team_init();
  EXPECT_EQ(team_find_by_name(""), TEAM_NONE);
}

using TeamsDeathTest = Teams;

TEST_F(TeamsDeathTest, ThirtyFirstTeamIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct player *p0 = get_player(0);
  char name[8];

  // One player can fill the table because moving on to the next team does not free the one before;
  // otherwise T29 could not end up in entry 29.
  for (int i = 0; i < MAX_NUM_TEAMS; i++) {
    my_snprintf(name, sizeof(name), "T%d", i);
    team_add_player(p0, name);
  }
  EXPECT_EQ(team_find_by_name("T29"), 29);
  EXPECT_DEATH(team_add_player(p0, "One too many"),
               "Impossible: Too many teams!");
  // The empty pattern matches any output, so only the fact that the program dies is checked.
  EXPECT_DEATH(team_get_by_id(30), "");
}
