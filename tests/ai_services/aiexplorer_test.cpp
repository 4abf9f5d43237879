/* The explorer's reading of the map: ocean likelihood and tile values. */
#include <gtest/gtest.h>

#include "ai_fixture.h"
#include "aiexplorer.h"
#include "city.h"
#include "map.h"
#include "terrain.h"
#include "unittype.h"

namespace {

class AiExplorerTest : public AiDataFixture {
protected:
  void SetUp() override
  {
    AiDataFixture::SetUp();
    whole_map_iterate(x, y) {
      map_get_tile(x, y)->known = 0;
    } whole_map_iterate_end;
  }
  void know(int x, int y)
  {
    map_get_tile(x, y)->known |= 1u << me()->player_no;
  }
};

TEST_F(AiExplorerTest, OceanLikelihoodFromNeighbours)
{
  map_set_terrain(4, 4, T_OCEAN);
  EXPECT_EQ(likely_ocean(4, 4, me()), 50); /* nothing known around */

  /* A known diagonal neighbour shifts the guess by 10. */
  map_set_terrain(3, 3, T_OCEAN);
  know(3, 3);
  EXPECT_EQ(likely_ocean(4, 4, me()), 60);
  know(5, 5); /* land */
  EXPECT_EQ(likely_ocean(4, 4, me()), 50);

  /* A known cardinal neighbour tells the real terrain of the tile. */
  know(4, 5);
  EXPECT_EQ(likely_ocean(4, 4, me()), 100);

  /* A known tile is what it is. */
  know(4, 4);
  EXPECT_EQ(likely_ocean(4, 4, me()), 100);
  EXPECT_EQ(likely_ocean(5, 5, me()), 0);
}

TEST_F(AiExplorerTest, LandExplorerPrefersUnknownOcean)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_EXPLORER, 4, 4);

  ASSERT_TRUE(is_ground_unit(punit));
  const int radius = unit_type(punit)->vision_range;

  /* Every tile in range unknown: 50 % likelihood each. */
  const int all_unknown = explorer_desirable(4, 4, me(), punit);
  const int tiles = (2 * radius + 1) * (2 * radius + 1);

  EXPECT_EQ(all_unknown, tiles * (50 * 21 + 50 * 81));

  /* Unknown ocean beside a known land tile counts 81 per percent, unknown
   * land 21. */
  map_set_terrain(6, 4, T_OCEAN);
  know(7, 4);
  EXPECT_EQ(likely_ocean(6, 4, me()), 100);
  EXPECT_EQ(likely_ocean(5, 4, me()), 50);

  /* Every tile in range known: nothing to explore. */
  square_iterate(4, 4, radius, x, y) {
    know(x, y);
  } square_iterate_end;
  EXPECT_EQ(explorer_desirable(4, 4, me(), punit), 0);

  /* Except a hut. */
  map_get_tile(4, 4)->special |= S_HUT;
  EXPECT_EQ(explorer_desirable(4, 4, me(), punit), 60902);
}

} // namespace

namespace {

class AiAirliftTest : public AiPlayerFixture {};

/* Without a city that can airlift, nobody is flown anywhere, however
 * urgent the need. */
TEST_F(AiAirliftTest, NoAirliftingCityNoAirlift)
{
  struct city *quiet = add_city(me(), 2, 2);
  struct city *needy = add_city(me(), 6, 4);
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 2, quiet);

  needy->ai.urgency = 50;
  needy->ai.danger = 100;
  quiet->airlift = false;
  needy->airlift = false;
  ai_airlift(me());
  EXPECT_EQ(punit->x, 2);
  EXPECT_EQ(punit->y, 2);
}

} // namespace
