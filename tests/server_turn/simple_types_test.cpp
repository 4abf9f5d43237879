/* The list of simple combat types holds every type of a ruleset with the
 * greatest number of unit types, and its end mark still fits. */
#include <cstring>
#include <vector>

#include "aiunit.h"
#include "fixture_world.h"
#include "game.h"
#include "turn_fixture.h"
#include "unittype.h"

namespace {

class SimpleTypesTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    fixture_world_install();
  }
  void TearDown() override
  {
    fixture_world_free();
    TurnTest::TearDown();
  }
};

TEST_F(SimpleTypesTest, AFullTableOfCombatTypesAllFitWithTheEndMark)
{
  std::vector<struct unit_type> saved(unit_types, unit_types + U_LAST);
  const int saved_count = game.num_unit_types;
  struct unit_type warriors = unit_types[FX_UNIT_WARRIORS];

  warriors.helptext = nullptr;
  for (int i = 0; i < U_LAST; i++) {
    unit_types[i] = warriors;
  }
  game.num_unit_types = U_LAST;

  update_simple_ai_types();

  const int last = simple_ai_types[U_LAST - 1];
  const int end = simple_ai_types[U_LAST];

  std::copy(saved.begin(), saved.end(), unit_types);
  game.num_unit_types = saved_count;

  EXPECT_EQ(last, U_LAST - 1);
  EXPECT_EQ(end, U_LAST);
}

} // namespace
