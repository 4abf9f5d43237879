/* Placing the built spaceship parts of a computer player. */
#include <gtest/gtest.h>

#include <tuple>

#include "ai_fixture.h"
#include "aispace.h"
#include "government.h"
#include "spaceship.h"

namespace {

class AiSpaceTest : public AiDataFixture {
protected:
  struct player_spaceship *ship() { return &me()->spaceship; }
  void start_ship(int structurals, int components, int modules)
  {
    spaceship_init(ship());
    ship()->state = SSHIP_STARTED;
    ship()->structurals = structurals;
    ship()->components = components;
    ship()->modules = modules;
  }
  void set_nice(bool nice)
  {
    struct government *gov = get_gov_pplayer(me());

    if (nice) {
      gov->hints |= 1u << G_IS_NICE;
    } else {
      gov->hints &= ~(1u << G_IS_NICE);
    }
  }
};

/* Modules one at a time: after n built, the placed habitation, life
 * support and solar panels; solar panels never fall below half the other
 * two once all three kinds are present. */
TEST_F(AiSpaceTest, ModulesFollowTheMixRule)
{
  using Row = std::tuple<int, int, int>;
  const Row plain[12] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1},
                         {2, 1, 2}, {2, 2, 2}, {3, 2, 2}, {3, 2, 3},
                         {3, 3, 3}, {4, 3, 3}, {4, 3, 4}, {4, 4, 4}};
  const Row nice[12] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 2},
                        {1, 2, 2}, {2, 2, 2}, {2, 2, 3}, {2, 3, 3},
                        {3, 3, 3}, {3, 3, 4}, {3, 4, 4}, {4, 4, 4}};

  for (int pass = 0; pass < 2; pass++) {
    set_nice(pass == 1);
    start_ship(0, 0, 0);
    for (int n = 1; n <= NUM_SS_MODULES; n++) {
      ship()->modules = n;
      EXPECT_TRUE(ai_spaceship_autoplace(me(), ship()));
      const Row &want = pass == 1 ? nice[n - 1] : plain[n - 1];
      EXPECT_EQ(
          Row(ship()->habitation, ship()->life_support, ship()->solar_panels),
          want)
          << "nice " << pass << " modules " << n;
    }
    /* Everything placed: nothing more to do. */
    EXPECT_FALSE(ai_spaceship_autoplace(me(), ship()));
  }
  set_nice(false);
}

/* Twelve modules built at once end as four of each kind. */
TEST_F(AiSpaceTest, AllModulesAtOnce)
{
  start_ship(0, 0, NUM_SS_MODULES);
  EXPECT_TRUE(ai_spaceship_autoplace(me(), ship()));
  EXPECT_EQ(ship()->habitation, 4);
  EXPECT_EQ(ship()->life_support, 4);
  EXPECT_EQ(ship()->solar_panels, 4);
}

/* Components alternate fuel, propulsion, fuel, ... */
TEST_F(AiSpaceTest, ComponentsAlternate)
{
  const int want[][2] = {{1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}};

  start_ship(0, 0, 0);
  for (int n = 1; n <= 5; n++) {
    ship()->components = n;
    ai_spaceship_autoplace(me(), ship());
    EXPECT_EQ(ship()->fuel, want[n - 1][0]) << n;
    EXPECT_EQ(ship()->propulsion, want[n - 1][1]) << n;
  }
  start_ship(0, 3, 0);
  ai_spaceship_autoplace(me(), ship());
  EXPECT_EQ(ship()->fuel, 2);
  EXPECT_EQ(ship()->propulsion, 1);
}

/* Structurals grow from the root toward what the placed parts stand on,
 * each one on an already placed support. */
TEST_F(AiSpaceTest, StructuralsClimbFromTheRoot)
{
  start_ship(1, 0, 1);
  EXPECT_TRUE(ai_spaceship_autoplace(me(), ship()));
  EXPECT_TRUE(ship()->structure[0]);
  EXPECT_EQ(num_spaceship_structurals_placed(ship()), 1);

  /* A second one goes on the chain from the habitation module's support
   * down to the root, next to the root. */
  ship()->structurals = 2;
  EXPECT_TRUE(ai_spaceship_autoplace(me(), ship()));
  int chain = modules_info[0].required;
  int placed = -1;
  while (chain > 0) {
    if (ship()->structure[chain]) {
      placed = chain;
    }
    chain = structurals_info[chain].required;
  }
  ASSERT_GT(placed, 0);
  EXPECT_EQ(structurals_info[placed].required, 0);

  /* Until the habitation module stands on a placed structural. */
  for (int n = 3; !ship()->structure[modules_info[0].required]; n++) {
    ASSERT_LE(n, NUM_SS_STRUCTURALS);
    ship()->structurals = n;
    EXPECT_TRUE(ai_spaceship_autoplace(me(), ship()));
    EXPECT_EQ(num_spaceship_structurals_placed(ship()), n);
  }

  /* The whole frame at once. */
  start_ship(NUM_SS_STRUCTURALS, 2, 3);
  EXPECT_TRUE(ai_spaceship_autoplace(me(), ship()));
  EXPECT_EQ(num_spaceship_structurals_placed(ship()), NUM_SS_STRUCTURALS);
  EXPECT_FALSE(ai_spaceship_autoplace(me(), ship()));
}

/* A ship that is not being built takes no request: nothing loops. */
TEST_F(AiSpaceTest, RefusedRequestsStopTheLoops)
{
  start_ship(4, 2, 3);
  ship()->state = SSHIP_LAUNCHED;
  EXPECT_FALSE(ai_spaceship_autoplace(me(), ship()));
  EXPECT_EQ(num_spaceship_structurals_placed(ship()), 0);
  EXPECT_EQ(ship()->fuel, 0);
  EXPECT_EQ(ship()->habitation, 0);
}

} // namespace
