/* Automatic attacks: which enemy a city's unit picks within its range,
 * what it refuses, and which cities send units out. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoattack.h"
#include "capture.h"
#include "city.h"
#include "game.h"
#include "goto_world.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

class AutoAttackTest : public GotoTest {
protected:
  void SetUp() override
  {
    GotoTest::SetUp();
    city = add_city(me(), 4, 4, "Fortress Town");
    city->city_options = 1u << CITYO_ATT_LAND;
    guard = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
    guard->ai.control = true;
    capture(0).clear();
  }

  std::vector<std::string> texts()
  {
    std::vector<std::string> out;

    for (const CapturedNotice &n : notices_of(capture(0).take())) {
      out.push_back(n.text);
    }
    return out;
  }

  struct city *city = nullptr;
  struct unit *guard = nullptr;
};

/* The range is half the moves left (all of them for one-attack units), at
 * least one move; the goto cost to the enemy must be within it. */
TEST_F(AutoAttackTest, RangeOfTheSearch)
{
  struct unit *near = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  EXPECT_EQ(search_best_target(me(), city, guard), near)
      << "three fragments still reach one tile";
  wipe_unit(near);

  add_unit(enemy(), FX_UNIT_WARRIORS, 6, 5);
  EXPECT_EQ(search_best_target(me(), city, guard), nullptr) << "too far";

  unit_types[FX_UNIT_WARRIORS].move_rate = 2 * SINGLE_MOVE;
  guard->moves_left = 2 * SINGLE_MOVE;
  EXPECT_EQ(search_best_target(me(), city, guard), nullptr)
      << "half of two moves";
  unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_ONEATTACK;
  ASSERT_NE(search_best_target(me(), city, guard), nullptr);
  EXPECT_EQ(search_best_target(me(), city, guard)->x, 6);
}

/* What is never a target: a stack in a city, the wrong kind of unit for
 * the city's options; among equal values the last one found wins. */
TEST_F(AutoAttackTest, ChoiceOfTarget)
{
  add_city(enemy(), 3, 3, "Enemy Town");
  add_unit(enemy(), FX_UNIT_WARRIORS, 3, 3);
  EXPECT_EQ(search_best_target(me(), city, guard), nullptr) << "in a city";

  struct unit *west = add_unit(enemy(), FX_UNIT_WARRIORS, 3, 4);
  struct unit *east = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  EXPECT_EQ(search_best_target(me(), city, guard), east);
  east->hp = 7;
  EXPECT_EQ(search_best_target(me(), city, guard), west) << "6 beats 4";

  city->city_options = 1u << CITYO_ATT_SEA;
  EXPECT_EQ(search_best_target(me(), city, guard), nullptr)
      << "wrong target type";
}

/* A defender stronger than 1.5 times our attack is left to the player:
 * the unit leaves automatic control and goes idle. */
TEST_F(AutoAttackTest, TooToughEnemy)
{
  add_unit(enemy(), FX_UNIT_GUNMEN, 5, 5);
  guard->activity = ACTIVITY_IDLE;

  EXPECT_EQ(search_best_target(me(), city, guard), nullptr);
  EXPECT_FALSE(guard->ai.control);
  EXPECT_EQ(guard->activity, ACTIVITY_IDLE);
  EXPECT_EQ(texts(), std::vector<std::string>{
                         "Game: Auto-Attack: Fortress Town's Warriors found "
                         "a too tough enemy (Gunmen)"});

  /* Exactly 1.5 times is not too tough. */
  unit_types[FX_UNIT_WARRIORS].attack_strength = 2;
  guard->ai.control = true;
  EXPECT_NE(search_best_target(me(), city, guard), nullptr);
}

/* Which cities send units out: one with an attack option and not in
 * disorder; which units: automatic, idle, military. */
TEST_F(AutoAttackTest, CitiesAndUnitsThatAttack)
{
  add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  const std::string launch =
      "Game: Auto-Attack: Fortress Town's Warriors attacking Player1's "
      "Warriors";

  city->anarchy = 1;
  auto_attack_player(me());
  EXPECT_TRUE(texts().empty()) << "in disorder";

  city->anarchy = 0;
  city->city_options = 0;
  auto_attack_player(me());
  EXPECT_TRUE(texts().empty()) << "no option";

  city->city_options = 1u << CITYO_ATT_LAND;
  guard->ai.control = false;
  auto_attack_player(me());
  EXPECT_TRUE(texts().empty()) << "not automatic";

  guard->ai.control = true;
  guard->activity = ACTIVITY_FORTIFIED;
  auto_attack_player(me());
  EXPECT_TRUE(texts().empty()) << "not idle";

  guard->activity = ACTIVITY_IDLE;

  const int guard_id = guard->id;

  auto_attack_player(me());

  const std::vector<std::string> told = texts();

  /* The launch, then the fight's own news; a survivor comes home idle. */
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told[0], launch);
  if (struct unit *back = find_unit_by_id(guard_id)) {
    EXPECT_EQ(back->x, 4);
    EXPECT_EQ(back->y, 4);
    EXPECT_EQ(back->activity, ACTIVITY_IDLE);
  }
}

} // namespace
