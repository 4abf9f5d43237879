/* City management of a computer player: research hints of the
 * governments and the player-wide wants. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "ai_fixture.h"
#include "aicity.h"
#include "aidata.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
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

} // namespace
