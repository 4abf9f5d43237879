/* Buildings and wonders: existence, who can build them, obsolescence and
 * redundancy at every range. */
#include <gtest/gtest.h>

#include <vector>

#include "city.h"
#include "improvement.h"
#include "map.h"
#include "mem.h"
#include "rules_fixture.h"

namespace {

// Cities made by city_at are remembered here and destroyed after each test, so a test must not
// remove them itself.
class ImprovementTest : public RulesTest {
protected:
  void TearDown() override
  {
    for (struct city *pcity : cities_) {
      // The city leaves its owner's list before it is destroyed, and all this happens before the
      // base teardown, while the players can still be reached.
      city_list_unlink(&get_player(pcity->owner)->cities, pcity);
      remove_city_virtual(pcity);
    }
    cities_.clear();
    RulesTest::TearDown();
  }

  /* A city of the player at (x, y) on the given continent, in the
   * player's city list. */
  struct city *city_at(int player, int x, int y, int continent)
  {
    struct player *p = get_player(player);
    struct city *pcity = create_city_virtual(p, x, y, "Town");

    // Ids run 100, 101 and so on, from the number of cities made so far, so they are unique within
    // a test. The city is not entered in the map tile or the id index.
    pcity->id = 100 + static_cast<int>(cities_.size());
    // The continent is stored on the tile because update() reads it back from there.
    map_set_continent(x, y, continent);
    city_list_insert_back(&p->cities, pcity);
    cities_.push_back(pcity);
    return pcity;
  }

  /* Gives the city a building and re-evaluates its range. */
  static void add(struct city *pcity, int id)
  {
    // The mark comes first: the re-evaluation must already see the new building to make others
    // redundant.
    mark_improvement(pcity, id, I_ACTIVE);
    update(pcity, id);
  }
  static void sell(struct city *pcity, int id)
  {
    // Clearing the mark before the update lets buildings that this one had replaced become active
    // again.
    mark_improvement(pcity, id, I_NONE);
    update(pcity, id);
  }
  static void update(struct city *pcity, int id)
  {
    // The range is that of the building that changed, not of the buildings it may affect. Owner,
    // city and continent say where that range is centred.
    improvements_update_redundant(city_owner(pcity), pcity,
                                  map_get_continent(pcity->x, pcity->y),
                                  improvement_types[id].equiv_range);
  }

  std::vector<struct city *> cities_;
};

TEST_F(ImprovementTest, Existence)
{
  EXPECT_TRUE(improvement_exists(B_AIRPORT));
  EXPECT_TRUE(improvement_exists(B_CAPITAL));
  // Ids outside the valid range, negative ones included, simply do not exist, so callers need no
  // check of their own.
  EXPECT_FALSE(improvement_exists(B_LAST_ENUM));
  EXPECT_FALSE(improvement_exists(-1));
  EXPECT_FALSE(improvement_exists(B_LAST));
  // A valid id can still be absent: a required advance of A_LAST takes the bank out of the game.
  improvement_types[B_BANK].tech_req = A_LAST;
  EXPECT_FALSE(improvement_exists(B_BANK));

  /* Space parts exist only with the space race on. */
  EXPECT_TRUE(improvement_exists(B_SMODULE));
  game.spacerace = false;
  for (int id : {B_SCOMP, B_SMODULE, B_SSTRUCTURAL}) {
    EXPECT_FALSE(improvement_exists(id)) << id;
  }
  // The wonder that opens the race is not a part itself, so switching the race off leaves it in
  // place.
  EXPECT_TRUE(improvement_exists(B_APOLLO));
}

TEST_F(ImprovementTest, NamesAndWonders)
{
  EXPECT_EQ(find_improvement_by_name("Granary"), B_GRANARY);
  // Matching is case-sensitive, and B_LAST is the answer for "not found".
  EXPECT_EQ(find_improvement_by_name("granary"), B_LAST);
  EXPECT_STREQ(get_improvement_name(B_PALACE), "Palace");
  EXPECT_TRUE(is_wonder(B_APOLLO));
  EXPECT_TRUE(is_wonder(B_WOMENS));
  EXPECT_FALSE(is_wonder(B_UNIVERSITY));
  EXPECT_FALSE(is_wonder(B_CAPITAL));
  EXPECT_FALSE(is_wonder(B_LAST));

  /* The great wonder needs three players who are not barbarians. */
  EXPECT_TRUE(is_wonder_useful(B_GREAT));
  // The player's type and the global barbarian count are changed together to stay consistent. That
  // leaves fewer than the three ordinary players needed.
  get_player(2)->ai.barbarian_type = LAND_BARBARIAN;
  game.nbarbarians = 1;
  EXPECT_FALSE(is_wonder_useful(B_GREAT));
  EXPECT_TRUE(is_wonder_useful(B_PYRAMIDS));
}

TEST_F(ImprovementTest, SpacePartsNeedTheEnablingWonder)
{
  struct player *p = get_player(0);

  learn(p,
        {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_METALWORK, FX_TECH_COINAGE,
         FX_TECH_KINGSHIP, FX_TECH_POWDER, FX_TECH_ROCKETRY});
  for (int id : {B_SSTRUCTURAL, B_SCOMP, B_SMODULE}) {
    // All the advances are known by now, so the refusal comes from the missing wonder alone.
    EXPECT_FALSE(can_player_build_improvement(p, id)) << id;
  }

  /* Built by somebody else: the race is open for everybody. */
  game.global_wonders[B_APOLLO] = 555;
  for (int id : {B_SSTRUCTURAL, B_SCOMP, B_SMODULE}) {
    EXPECT_TRUE(can_player_build_improvement(p, id)) << id;
    // Player 1 lacks the advances, which rules out building now but not eventually.
    EXPECT_FALSE(can_player_build_improvement(get_player(1), id)) << id;
    EXPECT_TRUE(could_player_eventually_build_improvement(get_player(1), id));
  }

  /* Complete parts are no longer buildable, the others still are. */
  p->spaceship.structurals = 32;
  EXPECT_FALSE(can_player_build_improvement(p, B_SSTRUCTURAL));
  EXPECT_TRUE(can_player_build_improvement(p, B_SCOMP));
  p->spaceship.components = 16;
  // Eleven modules are one short of the limit of 12, so this checks both sides of the boundary.
  // The full counts for the other parts are 32 and 16.
  p->spaceship.modules = 11;
  EXPECT_FALSE(can_player_build_improvement(p, B_SCOMP));
  EXPECT_TRUE(can_player_build_improvement(p, B_SMODULE));
  p->spaceship.modules = 12;
  EXPECT_FALSE(can_player_build_improvement(p, B_SMODULE));

  /* Nothing after the launch. */
  p->spaceship.structurals = 0;
  // The structurals were set back to zero first, so the refusal below can only come from the
  // launch.
  p->spaceship.state = SSHIP_LAUNCHED;
  EXPECT_FALSE(can_player_build_improvement(p, B_SSTRUCTURAL));
  p->spaceship.state = SSHIP_STARTED;
  EXPECT_TRUE(can_player_build_improvement(p, B_SSTRUCTURAL));
}

TEST_F(ImprovementTest, WondersThatStandAnywhereCannotBeBuilt)
{
  EXPECT_TRUE(can_player_build_improvement(get_player(0), B_ORACLE));
  // A nonzero city id in this table marks the wonder as built. That closes it to all players for
  // good, whatever they know.
  game.global_wonders[B_ORACLE] = 123;
  for (int i = 0; i < game.nplayers; i++) {
    EXPECT_FALSE(
        could_player_eventually_build_improvement(get_player(i), B_ORACLE));
  }
}

TEST_F(ImprovementTest, ObsolescenceOfWondersAndBuildings)
{
  struct player *p0 = get_player(0), *p1 = get_player(1);

  EXPECT_FALSE(improvement_obsolete(p0, B_PYRAMIDS));
  learn(p1, {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_METALWORK,
             FX_TECH_POWDER});

  /* A wonder is obsolete for all once anybody knows the advance ... */
  EXPECT_TRUE(improvement_obsolete(p0, B_PYRAMIDS));
  EXPECT_TRUE(wonder_obsolete(B_PYRAMIDS));
  /* ... a building only for the players who know it. */
  EXPECT_FALSE(improvement_obsolete(p0, B_BARRACKS));
  EXPECT_TRUE(improvement_obsolete(p1, B_BARRACKS));
  // The wonder query answers false for an ordinary building, even though one player already finds
  // it obsolete.
  EXPECT_FALSE(wonder_obsolete(B_BARRACKS));
  // Obsolescence rules out even building it eventually, unlike a missing advance.
  EXPECT_FALSE(could_player_eventually_build_improvement(p1, B_BARRACKS));
  EXPECT_TRUE(could_player_eventually_build_improvement(p0, B_BARRACKS));

  /* An obsoleting advance that does not exist never obsoletes. */
  improvement_types[B_TEMPLE].obsolete_by = FX_TECH_NEVER;
  EXPECT_FALSE(improvement_obsolete(p1, B_TEMPLE));
}

TEST_F(ImprovementTest, LearningMarksBuildingsObsolete)
{
  struct city *c0 = city_at(0, 1, 1, 1);
  struct city *c1 = city_at(1, 5, 5, 1);

  add(c0, B_BARRACKS);
  add(c1, B_BARRACKS);
  // There is no update call here: learning the advance must itself mark the buildings. Both cities
  // are on continent 1, so the owner alone makes the difference.
  learn(get_player(1), {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_METALWORK,
                        FX_TECH_POWDER});
  EXPECT_EQ(c0->improvements[B_BARRACKS], I_ACTIVE);
  EXPECT_EQ(c1->improvements[B_BARRACKS], I_OBSOLETE);
}

TEST_F(ImprovementTest, ReplacementInTheSameCityFlipsBack)
{
  struct city *c = city_at(0, 2, 2, 1);

  add(c, B_POWER);
  EXPECT_EQ(c->improvements[B_POWER], I_ACTIVE);
  EXPECT_FALSE(improvement_redundant(get_player(0), c, B_POWER, false));

  add(c, B_GASTREM);
  update(c, B_POWER);
  EXPECT_EQ(c->improvements[B_POWER], I_REDUNDANT);
  // The last argument asks on behalf of someone who wants to build. A replacement still counts
  // then, whereas the next test shows that a mere duplicate does not.
  EXPECT_TRUE(improvement_redundant(get_player(0), c, B_POWER, true));

  sell(c, B_GASTREM);
  // Power was not updated by hand this time; selling the replacement was enough to bring it back.
  EXPECT_EQ(c->improvements[B_POWER], I_ACTIVE);
}

TEST_F(ImprovementTest, DuplicatesCountOnlyForPresentBuildings)
{
  struct city *c = city_at(0, 2, 2, 1);

  add(c, B_HYDRO);
  /* Wanting to build a duplicate is fine, having it is useless. */
  EXPECT_FALSE(improvement_redundant(get_player(0), c, B_POWER, true));
  EXPECT_TRUE(improvement_redundant(get_player(0), c, B_POWER, false));
  /* Another city of the same player is not affected at city range. */
  struct city *other = city_at(0, 6, 6, 1);
  EXPECT_FALSE(improvement_redundant(get_player(0), other, B_POWER, false));
}

TEST_F(ImprovementTest, PlayerRangeReplacementFlipsBackWhenSold)
{
  struct city *walls = city_at(0, 1, 1, 1);
  // The wonder stands on another continent than the walls, so its effect must travel by player and
  // not by island. The foreign city shares the walls' continent and must stay unaffected.
  struct city *wonder = city_at(0, 6, 5, 2);
  struct city *foreign = city_at(1, 3, 6, 1);

  add(walls, B_CITY);
  add(foreign, B_CITY);
  add(wonder, B_WALL);
  // Marking a building in a city also records it in the table of its range, here the player's, and
  // selling clears that entry again.
  EXPECT_EQ(get_player(0)->improvements[B_WALL], I_ACTIVE);
  EXPECT_EQ(walls->improvements[B_CITY], I_REDUNDANT);
  EXPECT_EQ(foreign->improvements[B_CITY], I_ACTIVE);

  sell(wonder, B_WALL);
  EXPECT_EQ(get_player(0)->improvements[B_WALL], I_NONE);
  EXPECT_EQ(walls->improvements[B_CITY], I_ACTIVE);
}

TEST_F(ImprovementTest, WorldRangeReachesOtherPlayers)
{
  struct city *mine = city_at(0, 1, 1, 1);
  struct city *theirs = city_at(1, 6, 6, 2);

  // The old list is released and the new one comes from the matching allocator, so later cleanup
  // can treat it like any other. It has two slots: one replacement and the closing B_LAST.
  qv_free(improvement_types[B_UNIVERSITY].equiv_repl);
  improvement_types[B_UNIVERSITY].equiv_repl =
      static_cast<int *>(qv_malloc(2 * sizeof(int)));
  improvement_types[B_UNIVERSITY].equiv_repl[0] = B_UNITED;
  improvement_types[B_UNIVERSITY].equiv_repl[1] = B_LAST;

  add(mine, B_UNIVERSITY);
  add(theirs, B_UNITED);
  EXPECT_EQ(game.improvements[B_UNITED], I_ACTIVE);
  EXPECT_EQ(mine->improvements[B_UNIVERSITY], I_REDUNDANT);
  sell(theirs, B_UNITED);
  EXPECT_EQ(mine->improvements[B_UNIVERSITY], I_ACTIVE);
}

TEST_F(ImprovementTest, ObsoleteBuildingsAreNotReevaluated)
{
  struct city *c = city_at(0, 2, 2, 1);

  mark_improvement(c, B_POWER, I_OBSOLETE);
  add(c, B_GASTREM);
  // This is the widest re-evaluation, with no player or city given. Even so the obsolete mark must
  // not turn into redundant, though a replacement is present.
  improvements_update_redundant(nullptr, nullptr, 0, IR_WORLD);
  EXPECT_EQ(c->improvements[B_POWER], I_OBSOLETE);
}

TEST_F(ImprovementTest, IslandRange)
{
  // The number of continents must be set before allot_island_improvs sizes the table.
  map.num_continents = 2;
  struct city *c1 = city_at(0, 1, 1, 1);
  struct city *c2 = city_at(0, 5, 5, 2);

  /* The dreolt acts on its island; let it replace the granary there. */
  qv_free(improvement_types[B_GRANARY].equiv_repl);
  improvement_types[B_GRANARY].equiv_repl =
      static_cast<int *>(qv_malloc(2 * sizeof(int)));
  improvement_types[B_GRANARY].equiv_repl[0] = B_DREOLT;
  improvement_types[B_GRANARY].equiv_repl[1] = B_LAST;

  mark_improvement(c1, B_GRANARY, I_ACTIVE);
  mark_improvement(c2, B_GRANARY, I_ACTIVE);
  // The marks are set without an update, so the allotment below has to carry them into the island
  // table and work out redundancy itself.
  mark_improvement(c1, B_DREOLT, I_ACTIVE);
  allot_island_improvs();

  const Impr_Status *islands = get_player(0)->island_improv;
  ASSERT_NE(islands, nullptr);
  // The table is flat, with one row of num_impr_types entries per continent number. Continent 1
  // starts at num_impr_types, continent 2 at twice that.
  EXPECT_EQ(islands[1 * game.num_impr_types + B_DREOLT], I_ACTIVE);
  EXPECT_EQ(islands[2 * game.num_impr_types + B_DREOLT], I_NONE);
  EXPECT_EQ(c1->improvements[B_GRANARY], I_REDUNDANT);
  EXPECT_EQ(c2->improvements[B_GRANARY], I_ACTIVE);

  /* A continent the table was not allotted for is simply not looked at. */
  Impr_Status *slots[IR_LAST];
  // The table was made for two continents, so a row for 7 would lie far beyond its end.
  map_set_continent(c2->x, c2->y, 7);
  fill_ranges_improv_lists(slots, c2, get_player(0));
  EXPECT_EQ(slots[IR_NONE], nullptr);
  // The slots point at the live status arrays and are not copies, which is why addresses are
  // compared.
  EXPECT_EQ(slots[IR_CITY], c2->improvements);
  EXPECT_EQ(slots[IR_ISLAND], nullptr);
  EXPECT_EQ(slots[IR_PLAYER], get_player(0)->improvements);
  EXPECT_EQ(slots[IR_WORLD], game.improvements);
  // Without an island list nothing can replace the granary, so it is not redundant.
  EXPECT_FALSE(improvement_redundant(get_player(0), c2, B_GRANARY, false));
  mark_improvement(c2, B_DREOLT, I_ACTIVE); /* must not write anywhere */
}

} // namespace
