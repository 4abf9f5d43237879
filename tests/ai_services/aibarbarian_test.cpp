/* The barbarian leader: cover by its own units, or flight. */
#include <gtest/gtest.h>

#include "ai_fixture.h"
#include "aibarbarian.h"
#include "game.h"
#include "map.h"
#include "unit.h"

namespace {

class AiBarbarianLeaderTest : public AiPlayerFixture {
protected:
  void SetUp() override
  {
    AiPlayerFixture::SetUp();
    // The player fixture does not make the move costs, and they need the map that its set-up
    // builds.
    initialize_move_costs();
  }
};

TEST_F(AiBarbarianLeaderTest, SharingALandTileOnlySentries)
{
  struct unit *leader = fixture_add_unit(me(), FX_UNIT_CHIEF, 4, 4);
  fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  // An enemy on the next tile gives the leader cause to flee, so staying put shows that the cover
  // decided it.
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  leader->moves_left = 3;
  ai_manage_barbarian_leader(me(), leader);
  EXPECT_EQ(leader->activity, ACTIVITY_SENTRY);
  EXPECT_EQ(leader->x, 4);
  EXPECT_EQ(leader->y, 4);
}

TEST_F(AiBarbarianLeaderTest, NoEnemyMeansIdle)
{
  struct unit *leader = fixture_add_unit(me(), FX_UNIT_CHIEF, 4, 4);

  leader->moves_left = 3;
  leader->fuel = 5;
  // Starts as a sentry so that the idle state checked below must come from the call.
  leader->activity = ACTIVITY_SENTRY;
  ai_manage_barbarian_leader(me(), leader);
  EXPECT_EQ(leader->activity, ACTIVITY_IDLE);
  EXPECT_EQ(leader->x, 4);
}

} // namespace
