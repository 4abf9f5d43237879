/*
 * Fills a spaceship record with a nonzero byte pattern before spaceship_init(), so that a field
 * left untouched shows up, then counts placed structurals from the flags at both 0 and 31.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "spaceship.h"

TEST(Spaceship, InitResetsEverything)
{
  struct player_spaceship ship;
  std::memset(&ship, 0x5a, sizeof(ship));
  spaceship_init(&ship);
  EXPECT_EQ(SSHIP_NONE, ship.state);
  EXPECT_EQ(9999, ship.launch_year);
  EXPECT_EQ(0, ship.structurals);
  EXPECT_EQ(0, ship.components);
  EXPECT_EQ(0, ship.modules);
  EXPECT_EQ(0, ship.mass);
  EXPECT_EQ(0.0, ship.travel_time);
  EXPECT_EQ(0, num_spaceship_structurals_placed(&ship));

  ship.structure[0] = true;
  ship.structure[31] = true;
  EXPECT_EQ(2, num_spaceship_structurals_placed(&ship));
}
