/* City management of a computer player: research hints of the
 * governments and the player-wide wants. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "ai_fixture.h"
#include "aicity.h"
#include "aidata.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log_capture.h"
#include "map.h"
#include "player.h"
#include "sanitycheck.h"
#include "tech.h"

namespace {

class AiCityTest : public AiPlayerFixture {
protected:
  void SetUp() override
  {
    AiPlayerFixture::SetUp();
    saved_hints = std::to_array(ai_gov_tech_hints);
    ai_data_turn_init(me());
  }
  void TearDown() override
  {
    std::copy(saved_hints.begin(), saved_hints.end(), ai_gov_tech_hints);
    AiPlayerFixture::TearDown();
  }

  std::array<struct ai_gov_tech_hint, MAX_NUM_TECH_LIST> saved_hints;
};

TEST_F(AiCityTest, GovernmentHintsUpToTheFirstToGetFirst)
{
  add_city(me(), 3, 3);
  add_city(me(), 8, 3);
  ai_gov_tech_hints[0] = {FX_TECH_KINGSHIP, 2, 7, false, false};
  ai_gov_tech_hints[1] = {FX_TECH_SCRIPT, 3, 1, true, false};
  ai_gov_tech_hints[2] = {FX_TECH_POWDER, 1, 1, false, false};
  ai_gov_tech_hints[3] = {A_LAST, 0, 0, false, false};

  ai_manage_cities(me());

  /* Two cities x (advances missing x turns factor + constant). */
  EXPECT_EQ(me()->ai.tech_want[FX_TECH_KINGSHIP], 2 * (5 * 2 + 7));
  EXPECT_EQ(me()->ai.tech_want[FX_TECH_SCRIPT], 2 * (2 * 3 + 1));
  EXPECT_EQ(me()->ai.tech_want[FX_TECH_POWDER], 0);
}

TEST_F(AiCityTest, GovernmentHintsStopAtAKnownDoneOne)
{
  add_city(me(), 3, 3);
  fixture_learn(me(), {FX_TECH_LETTERING});
  ai_gov_tech_hints[0] = {FX_TECH_LETTERING, 1, 1, false, true};
  ai_gov_tech_hints[1] = {FX_TECH_SCRIPT, 1, 1, false, false};
  ai_gov_tech_hints[2] = {A_LAST, 0, 0, false, false};

  ai_manage_cities(me());

  EXPECT_EQ(me()->ai.tech_want[FX_TECH_SCRIPT], 0);
}

TEST_F(AiCityTest, GovernmentHintsWithoutEndMarkStopAtTheTablesEnd)
{
  add_city(me(), 3, 3);
  for (struct ai_gov_tech_hint &hint : ai_gov_tech_hints) {
    hint = {FX_TECH_COINAGE, 0, 1, false, false};
  }

  ai_manage_cities(me());

  EXPECT_EQ(me()->ai.tech_want[FX_TECH_COINAGE], MAX_NUM_TECH_LIST);
}

TEST_F(AiCityTest, PalaceIsNotWantedWithAPalace)
{
  struct city *a = add_city(me(), 3, 3);
  struct city *b = add_city(me(), 8, 3);

  get_government(FX_GOV_DESPOTISM)->corruption_level = 20;
  fixture_give_building(a, B_PALACE);
  ai_manage_cities(me());
  EXPECT_EQ(a->ai.building_want[B_PALACE], 0);
  EXPECT_EQ(b->ai.building_want[B_PALACE], 0);
}

} // namespace

namespace {

/* A city in danger sells what it would not build again at once: neither a
 * building that defends it nor one that makes veterans (the next defender
 * choice turns into it). */
TEST_F(AiCityTest, CityInDangerSellsNeitherDefenceNorVeteranBuildings)
{
  struct city *pcity = add_city(me(), 3, 3);

  for (int id : {B_BARRACKS, B_CITY, B_COASTAL, B_TEMPLE}) {
    fixture_give_building(pcity, id);
  }
  EXPECT_TRUE(try_to_sell_stuff(me(), pcity));
  EXPECT_FALSE(city_got_building(pcity, B_TEMPLE));
  for (int id : {B_BARRACKS, B_CITY, B_COASTAL}) {
    EXPECT_TRUE(city_got_building(pcity, id)) << get_improvement_name(id);
  }

  pcity->did_sell = false;
  EXPECT_FALSE(try_to_sell_stuff(me(), pcity));
  EXPECT_TRUE(city_got_building(pcity, B_BARRACKS));
}

TEST_F(AiCityTest, ShieldDeficitCityTakesANeighboursTile)
{
  struct city *shortage = add_city(me(), 3, 3);
  struct city *neighbour = add_city(me(), 6, 3);

  /* The forest between them is the neighbour's; the short city has only
   * grassland without shields of its own. */
  map_set_terrain(5, 3, T_FOREST);
  fixture_city_work(neighbour, {{2, 2}, {1, 2}});
  neighbour->ppl_elvis = 0;
  for (int i = 0; i < 6; i++) {
    fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3, shortage);
  }
  city_refresh(shortage);
  city_refresh(neighbour);
  ASSERT_LT(shortage->shield_surplus, 0);
  ASSERT_EQ(map_get_tile(5, 3)->worked, neighbour);

  ai_manage_cities(me());

  EXPECT_EQ(map_get_tile(5, 3)->worked, shortage);
}

TEST_F(AiCityTest, UnitUpkeepBeyondTheEmergencyLimitsStillGetsAnArrangement)
{
  struct arrange_case {
    bool computer;
    int warriors; /* each costs a shield beyond the three free ones */
    bool beyond;  /* no arrangement comes within -20 shields */
  };
  const arrange_case cases[] = {
      {true, 20, false},
      {true, 30, true},
      {false, 20, false},
      {false, 30, true},
  };

  for (const arrange_case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.computer ? "computer" : "human")
                                    << ", " << c.warriors << " warriors");
    TearDown();
    SetUp();
    me()->ai.control = c.computer;

    struct city *pcity = add_city(me(), 3, 3);

    sz_strlcpy(pcity->name, "Overstretched Garrison");
    for (int i = 0; i < c.warriors; i++) {
      fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3, pcity);
    }
    pcity->size = 3;
    pcity->ppl_elvis = 3;

    LogCapture log(LOG_VERBOSE);

    auto_arrange_workers(pcity);
    sanity_check_city(pcity);

    const std::string line = std::string("No arrangement of ") + pcity->name
                             + " (" + me()->name + ")";

    EXPECT_EQ(log.count(line), c.beyond ? 1 : 0) << log.dump();
    EXPECT_EQ(pcity->shield_surplus < -20, c.beyond);
    if (c.beyond) {
      /* Not an error: the city turn deals with the deficit. */
      EXPECT_TRUE(log.contains(LOG_VERBOSE, line)) << log.dump();
      /* The figures logged are those of the arrangement applied. */
      EXPECT_EQ(
          log.count("shield " + std::to_string(pcity->shield_surplus) + ","),
          1)
          << log.dump();
      /* Every citizen works one of the free tiles. */
      EXPECT_EQ(pcity->ppl_elvis + pcity->ppl_scientist + pcity->ppl_taxman,
                0);
      EXPECT_FALSE(city_unhappy(pcity));
    }
  }
}

TEST_F(AiCityTest, NeighbourLeftBeyondTheEmergencyLimitsIsStillArranged)
{
  struct city *shortage = add_city(me(), 3, 3);
  struct city *neighbour = add_city(me(), 6, 3);

  sz_strlcpy(shortage->name, "Shortfall Harbour");
  sz_strlcpy(neighbour->name, "Upkeep Crossing");
  /* As above, but the neighbour's units cost 23 shields: with the forest
   * it makes 3 and stays within the emergency limit of -20; once the
   * short city takes the forest, no arrangement of the neighbour comes
   * within it. */
  map_set_terrain(5, 3, T_FOREST);
  fixture_city_work(neighbour, {{2, 2}, {1, 2}});
  neighbour->ppl_elvis = 0;
  for (int i = 0; i < 6; i++) {
    fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3, shortage);
  }
  for (int i = 0; i < 26; i++) {
    fixture_add_unit(me(), FX_UNIT_WARRIORS, 6, 3, neighbour);
  }
  city_refresh(shortage);
  city_refresh(neighbour);
  ASSERT_LT(shortage->shield_surplus, 0);
  ASSERT_EQ(neighbour->shield_surplus, -20);

  LogCapture log(LOG_VERBOSE);

  ai_manage_cities(me());

  /* The short city's emergency takes the forest, and the neighbour, left
   * beyond the limits, is arranged without them; then its own emergency
   * takes the forest back. */
  EXPECT_EQ(log.count("No arrangement of Upkeep Crossing "), 1) << log.dump();
  EXPECT_EQ(log.count("No arrangement of "), 1) << log.dump();
  EXPECT_EQ(log.count("shield -22,"), 1) << log.dump();
  EXPECT_EQ(map_get_tile(5, 3)->worked, neighbour);
  EXPECT_EQ(neighbour->shield_surplus, -20);
  EXPECT_EQ(neighbour->ppl_elvis + neighbour->ppl_scientist
                + neighbour->ppl_taxman,
            0);
  sanity_check_city(shortage);
  sanity_check_city(neighbour);
}

} // namespace
