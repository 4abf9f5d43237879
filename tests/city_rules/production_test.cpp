/* City production: worklist purge, postpone and upgrade, completions of
 * coinage, palace, space parts and units, disbanding into a unit, the
 * research wonder, and the incitement cost. */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "spaceship.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"
#include "worklist.h"

namespace {

// Puts a city into a known state, with target, shield stock, worklist and advances set by hand,
// then runs a production step and checks the fields it leaves and the messages sent. workshop
// supplies that city: at (4, 4), with 1000 gold for its owner and the founding messages cleared.
// city_build_unit returns true even when it builds nothing and false once the city has been
// disbanded, after which the old pointer must not be used. The two table tests found and remove
// their cities row by row, so each pass must undo what would disturb the next.
class Production : public CityTest {
protected:
  struct city *workshop()
  {
    struct city *pcity = found(0, 4, 4, "Works");

    p(0)->economic.gold = 1000;
    drain_all();
    return pcity;
  }
};

TEST_F(Production, WorklistPurgePostponeAndUpgrade)
{
  struct row {
    const char *what;
    int target;
    bool is_unit;
    std::function<void()> prepare;
    bool changed;
    int now_building; /* -1: unchanged */
    std::vector<std::string> texts;
    bool entry_kept;
  };

  // An entry that may become possible later, for want of an advance or a building, is postponed
  // and kept. One that the site rules out is purged, and an obsolete one is replaced by its
  // successor, which is then taken.
  const std::vector<row> rows = {
      {"unit without its advance",
       FX_UNIT_GUNMEN,
       true,
       [] {},
       false,
       -1,
       {"Game: Works can't build Gunmen from the worklist; tech not yet "
        "available.  Postponing..."},
       true},
      {"ship inland",
       FX_UNIT_GALLEY,
       true,
       [] {},
       false,
       -1,
       {"Game: Works can't build Galley from the worklist.  Purging...",
        "Game: Works's worklist is now empty."},
       false},
      {"obsolete unit",
       FX_UNIT_WARRIORS,
       true,
       [this] { fixture_learn(p(0), {FX_TECH_METALWORK}); },
       true,
       FX_UNIT_SPEARMEN,
       {"Game: Production of Warriors is upgraded to Spearmen in Works.",
        "Game: Works is building Spearmen from the worklist.",
        "Game: Works's worklist is now empty."},
       false},
      {"building needing a building",
       B_BANK,
       false,
       [] {},
       false,
       -1,
       {"Game: Works can't build Bank from the worklist; need to have "
        "Marketplace first.  Postponing..."},
       true},
      {"building without its advance",
       B_BARRACKS2,
       false,
       [] {},
       false,
       -1,
       {"Game: Works can't build Barracks II from the worklist; tech not yet "
        "available.  Postponing..."},
       true},
      {"harbour inland",
       B_HARBOUR,
       false,
       [] {},
       false,
       -1,
       {"Game: Works can't build Harbour from the worklist.  Purging...",
        "Game: Works's worklist is now empty."},
       false},
      {"obsolete barracks",
       B_BARRACKS,
       false,
       [this] {
         // This row comes last because its advances stay with the player: they make Barracks II
         // available, while the earlier row for that building needs it out of reach.
         fixture_learn(p(0), {FX_TECH_METALWORK, FX_TECH_LETTERING,
                              FX_TECH_SCRIPT, FX_TECH_POWDER});
       },
       true,
       B_BARRACKS2,
       {"Game: Production of Barracks(O) is upgraded to Barracks II in Works.",
        "Game: Works is building Barracks II from the worklist.",
        "Game: Works's worklist is now empty."},
       false},
  };

  for (const row &r : rows) {
    SCOPED_TRACE(r.what);

    struct city *pcity = workshop();

    r.prepare();
    pcity->is_building_unit = false;
    pcity->currently_building = B_CAPITAL;
    init_worklist(&pcity->worklist);
    worklist_append(&pcity->worklist, r.target, r.is_unit);
    // The list of messages is compared whole, so those from founding and learning must be gone
    // first.
    drain_all();
    EXPECT_EQ(worklist_change_build_target(p(0), pcity), r.changed);
    EXPECT_EQ(pcity->currently_building,
              r.now_building >= 0 ? r.now_building : B_CAPITAL);
    EXPECT_EQ(texts(0), r.texts);
    EXPECT_EQ(worklist_length(&pcity->worklist), r.entry_kept ? 1 : 0);
    remove_city(pcity);
    // With the flag cleared, the next row's city counts as the player's first again and gets a
    // palace.
    p(0)->capital = false;
  }
}

TEST_F(Production, PostponedEntriesStayBehindTheOneTaken)
{
  struct city *pcity = workshop();

  worklist_append(&pcity->worklist, FX_UNIT_GUNMEN, true);
  worklist_append(&pcity->worklist, B_TEMPLE, false);
  worklist_append(&pcity->worklist, FX_UNIT_SETTLERS, true);
  // Gunmen cannot be built yet and is passed over, Temple is taken, and the search ends before
  // Settlers. Just the entry taken leaves the list, so Gunmen keeps its place ahead of Settlers.
  EXPECT_TRUE(worklist_change_build_target(p(0), pcity));
  EXPECT_EQ(pcity->currently_building, B_TEMPLE);
  EXPECT_FALSE(pcity->is_building_unit);

  int id;
  bool is_unit;

  ASSERT_EQ(worklist_length(&pcity->worklist), 2);
  ASSERT_TRUE(worklist_peek_ith(&pcity->worklist, &id, &is_unit, 0));
  EXPECT_EQ(id, FX_UNIT_GUNMEN);
  ASSERT_TRUE(worklist_peek_ith(&pcity->worklist, &id, &is_unit, 1));
  EXPECT_EQ(id, FX_UNIT_SETTLERS);
}

TEST_F(Production, CoinageTurnsTheWholeStockIntoGold)
{
  struct city *pcity = workshop();

  pcity->is_building_unit = false;
  pcity->currently_building = B_CAPITAL;
  pcity->shield_stock = 7;
  // The refresh works out the surplus, which is read before the build step because that step
  // counts it in: with a surplus of 1, the stock of 7 would yield 8 gold.
  city_refresh(pcity);

  const int surplus = pcity->shield_surplus;

  ASSERT_GE(surplus, 0);
  ASSERT_TRUE(city_build_stuff(p(0), pcity));
  EXPECT_EQ(p(0)->economic.gold, 1000 + 7 + surplus);
  EXPECT_EQ(pcity->shield_stock, 0);
  EXPECT_EQ(pcity->before_change_shields, 0);
}

TEST_F(Production, APalaceMovesAndSpacePartsStayOutOfTheCity)
{
  struct city *old_capital = workshop();
  struct city *pcity = found(0, 10, 6, "Newcap");

  pcity->is_building_unit = false;
  pcity->currently_building = B_PALACE;
  pcity->shield_stock = improvement_value(B_PALACE);
  pcity->shield_surplus = 0;
  drain_all();
  ASSERT_TRUE(city_build_building(p(0), pcity));
  EXPECT_TRUE(city_got_building(pcity, B_PALACE));
  EXPECT_FALSE(city_got_building(old_capital, B_PALACE));
  EXPECT_TRUE(
      has_text(texts(0), "Game: Newcap has finished building Palace."));

  fixture_learn(p(0), {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                       FX_TECH_COINAGE, FX_TECH_KINGSHIP, FX_TECH_POWDER,
                       FX_TECH_ROCKETRY});
  fixture_give_building(old_capital, B_APOLLO);
  pcity->currently_building = B_SSTRUCTURAL;
  pcity->shield_stock = improvement_value(B_SSTRUCTURAL) + 3;
  drain_all();
  ASSERT_TRUE(city_build_building(p(0), pcity));
  EXPECT_EQ(p(0)->spaceship.structurals, 1);
  EXPECT_EQ(p(0)->spaceship.state, SSHIP_STARTED);
  EXPECT_FALSE(city_got_building(pcity, B_SSTRUCTURAL));
  // A part goes to the spaceship and not into the city, so the city can go on building the same
  // thing. The cost is taken off the stock, and the 3 shields above it stay.
  EXPECT_EQ(pcity->currently_building, B_SSTRUCTURAL);
  EXPECT_EQ(pcity->shield_stock, 3);

  const std::string started = std::string("Game: The ")
                              + get_nation_name_plural(p(0)->nation)
                              + " have started building a spaceship!";

  EXPECT_TRUE(has_text(texts(1), started));
}

TEST_F(Production, AUnitThatWouldEmptyTheCity)
{
  struct city *pcity = workshop();

  pcity->is_building_unit = true;
  pcity->currently_building = FX_UNIT_SETTLERS;
  pcity->shield_stock = unit_value(FX_UNIT_SETTLERS);
  // Settlers take a citizen and the city has just one, so nothing is built, yet the city lives on
  // and the call returns true. The stock is set once and serves the two later calls as well.
  ASSERT_TRUE(city_build_unit(p(0), pcity));
  EXPECT_TRUE(has_text(texts(0), "Game: Works can't build Settlers yet."));

  /* With the option but no other city. */
  pcity->city_options |= 1u << CITYO_DISBAND;
  ASSERT_TRUE(city_build_unit(p(0), pcity));
  EXPECT_TRUE(has_text(texts(0),
                       "Game: Works can't build Settlers yet, and we "
                       "can't disband our only city."));

  /* With another city the city becomes the unit. */
  struct city *other = found(0, 10, 6, "Other");
  struct unit *guard =
      create_unit(p(0), 6, 6, FX_UNIT_WARRIORS, false, pcity->id, -1);
  const int guard_id = guard->id;
  const int id = pcity->id;

  drain_all();
  EXPECT_FALSE(city_build_unit(p(0), pcity));
  EXPECT_EQ(find_city_by_id(id), nullptr);
  EXPECT_EQ(find_unit_by_id(guard_id), nullptr);
  EXPECT_TRUE(has_text(texts(0), "Game: Works is disbanded into Settlers."));

  int settlers = 0, warriors = 0;

  unit_list_iterate(&other->units_supported, punit) {
    // Each comparison adds 0 or 1. The new settlers stand on the former city tile and the guard's
    // replacement on (6, 6), under a new id; both are now supported by Other.
    settlers +=
        punit->type == FX_UNIT_SETTLERS && punit->x == 4 && punit->y == 4;
    warriors +=
        punit->type == FX_UNIT_WARRIORS && punit->x == 6 && punit->y == 6;
  } unit_list_iterate_end;
  EXPECT_EQ(settlers, 1);
  EXPECT_EQ(warriors, 1);
}

TEST_F(Production, AFinishedUnitAndTheNextTarget)
{
  struct city *pcity = workshop();

  set_size(pcity, 3);
  pcity->is_building_unit = true;
  pcity->currently_building = FX_UNIT_SETTLERS;
  pcity->shield_stock = unit_value(FX_UNIT_SETTLERS) + 2;
  pcity->before_change_shields = pcity->shield_stock;
  worklist_append(&pcity->worklist, FX_UNIT_WARRIORS, true);
  drain_all();
  ASSERT_TRUE(city_build_unit(p(0), pcity));
  EXPECT_EQ(pcity->size, 2);
  EXPECT_EQ(pcity->shield_stock, 2);
  EXPECT_EQ(pcity->currently_building, FX_UNIT_WARRIORS);
  EXPECT_EQ(pcity->turn_last_built, game.year);

  const auto got = texts(0);

  EXPECT_TRUE(has_text(got, "Game: Works is finished building Settlers."));
  EXPECT_TRUE(
      has_text(got, "Game: Works is building Warriors from the worklist."));
  sanity_check_all_cities();
}

TEST_F(Production, TheResearchWonderChoosesATargetFirst)
{
  struct city *pcity = workshop();

  /* The current target is an advance the player knows already. */
  p(0)->research.researching = A_NONE;

  const int before = p(0)->research.techs_researched;

  pcity->is_building_unit = false;
  pcity->currently_building = B_MOSKEL;
  pcity->shield_stock = improvement_value(B_MOSKEL);
  ASSERT_TRUE(city_build_building(p(0), pcity));
  // With no valid target the free advances would have nothing to go to, so one has to be picked
  // first. The counter must then rise by exactly 2.
  EXPECT_EQ(p(0)->research.techs_researched, before + 2);
  EXPECT_TRUE(has_text(texts(0), "Game: Moskel boosts research, you gain 2 "
                                 "immediate advances."));
}

TEST_F(Production, SpendingShieldsTheCityCannotUpkeep)
{
  struct city *pcity = workshop();
  std::vector<int> ids;

  for (int i = 0; i < 6; i++) {
    ids.push_back(
        create_unit(p(0), 4, 4, FX_UNIT_WARRIORS, false, pcity->id, -1)->id);
  }
  city_refresh(pcity);
  ASSERT_LT(pcity->shield_surplus, 0);
  drain_all();
  ASSERT_TRUE(city_distribute_surplus_shields(p(0), pcity));
  EXPECT_GE(pcity->shield_surplus, 0);

  int alive = 0;

  for (int id : ids) {
    alive += find_unit_by_id(id) != nullptr;
  }
  // The number lost is left open: what matters is that some units went and that the surplus,
  // brought up to date by the call itself, is no longer negative.
  EXPECT_LT(alive, 6);
  EXPECT_TRUE(has_text(texts(0), "Game: Works can't upkeep Warriors, unit "
                                 "disbanded."));
}

/* The incitement cost of a size-3 city of an owner with 500 gold, six
 * tiles from the owner's palace: the cost before the size factor and the
 * distance divisor of each case. */
TEST_F(Production, InciteCost)
{
  // Well above the target's size of 3, so that size alone makes no citizen unhappy; unrest would
  // change the cost. The two ASSERTs in the loop confirm that the city is in neither special mood.
  game.unhappysize = 10;

  struct row {
    const char *what;
    std::function<void(struct city *capital, struct city *target)> prepare;
    int base;    /* gold + 1000 + units + buildings, doubled and halved */
    int divisor; /* distance + 3 */
  };

  // The rows start from 500 + 1000 = 1500 and change at most one thing. The palace at (2, 2) and
  // the target at (8, 6) are 6 apart, the larger of the two differences, so the usual divisor is
  // 9. A courthouse cuts the distance to 6 / 4 = 1 in whole numbers, giving 4, and without a
  // palace the distance counts as 32, giving 35.
  const std::vector<row> rows = {
      {"plain", [](struct city *, struct city *) {}, 1500, 9},
      {"defended",
       [this](struct city *, struct city *t) {
         create_unit(p(0), t->x, t->y, FX_UNIT_WARRIORS, false, 0, -1);
       },
       (1500 + 10) * 2, 9},
      {"courthouse",
       [](struct city *, struct city *t) {
         city_add_improvement(t, B_COURTHOUSE);
       },
       1500 + 50, 6 / 4 + 3},
      {"wonder",
       [](struct city *, struct city *t) {
         city_add_improvement(t, B_PYRAMIDS);
       },
       1500 + 400, 9},
      {"the briber's own former city",
       [](struct city *, struct city *t) { t->original = 1; }, 1500 / 2, 9},
      {"a third player's former city",
       [](struct city *, struct city *t) { t->original = 2; }, 1500 * 2 / 3,
       9},
      {"no palace",
       [](struct city *c, struct city *) {
         city_remove_improvement(c, B_PALACE);
       },
       1500, 35},
      {"anarchy",
       [this](struct city *, struct city *) {
         p(0)->government = FX_GOV_ANARCHY;
       },
       750, 9},
  };

  for (const row &r : rows) {
    SCOPED_TRACE(r.what);

    struct city *capital = found(0, 2, 2, "Capital");
    struct city *target = found(0, 8, 6, "Target");

    set_size(target, 3);
    p(0)->economic.gold = 500;
    p(0)->government = FX_GOV_DESPOTISM;
    r.prepare(capital, target);
    // Must follow prepare, so that the citizens' moods read below match the changed city.
    city_refresh(target);
    ASSERT_FALSE(city_unhappy(target));
    ASSERT_FALSE(city_celebrating(target));

    // Happy citizens raise the factor, unhappy ones lower it and angry ones count three times. The
    // floor of 1 keeps the cost from reaching zero or turning negative.
    const int size_factor =
        std::max(1, target->size + target->ppl_happy[4]
                        - target->ppl_unhappy[4] - 3 * target->ppl_angry[4]);

    // Multiplied before dividing, as whole numbers lose less that way: for the courthouse and a
    // factor of 3, 1550 x 3 / 4 gives 1162, but 1550 / 4 x 3 gives 1161.
    EXPECT_EQ(city_incite_cost(p(1), target),
              r.base * size_factor / r.divisor);
    // A city with the palace cannot be incited at any price. The row that takes the palace away
    // has nothing to check here.
    if (city_got_building(capital, B_PALACE)) {
      EXPECT_EQ(city_incite_cost(p(1), capital), INCITE_IMPOSSIBLE_COST);
    }

    /* Clear the board for the next row. */
    std::vector<int> units;

    // The ids are copied first because wiping a unit alters the list being walked. The defender
    // was created without a home city, so it is cleared by hand and not left to the removal of the
    // cities.
    unit_list_iterate(&p(0)->units, punit) {
      units.push_back(punit->id);
    } unit_list_iterate_end;
    for (int id : units) {
      wipe_unit(find_unit_by_id(id));
    }
    remove_city(target);
    remove_city(capital);
    p(0)->capital = false;
  }
}

} // namespace
