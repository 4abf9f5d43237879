// Strategic queries of the computer players: the space race leader, the
// distance between empires and a city's worth in gold.
#include <gtest/gtest.h>

#include "aisupport.h"
#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "player.h"
#include "spaceship.h"
#include "unit.h"

namespace {

class AiSupport : public ZyrWorldTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = 10;
    o.ysize = 8;
    o.topology_id = 0;
    o.nplayers = 4;
    return o;
  }

  static void ship(int player, enum spaceship_state state, int launch_year = 0,
                   double travel_time = 0.0)
  {
    struct player_spaceship *s = &get_player(player)->spaceship;

    s->state = state;
    s->launch_year = launch_year;
    s->travel_time = travel_time;
  }
};

struct ShipCase {
  const char *what;
  bool spacerace;
  // state, launch year, travel time of players 0..3
  struct {
    enum spaceship_state state;
    int year;
    double travel;
  } ships[4];
  int dead, barbarian; // player slot or -1
  int leader;          // slot or -1
};

TEST_F(AiSupport, SpaceRaceLeader)
{
  const ShipCase cases[] = {
      {"space race off",
       false,
       {{SSHIP_LAUNCHED, 1900, 10.0}, {SSHIP_STARTED, 0, 0}, {}, {}},
       -1,
       -1,
       -1},
      {"nobody builds", true, {{}, {}, {}, {}}, -1, -1, -1},
      {"the more advanced unlaunched ship",
       true,
       {{SSHIP_STARTED, 0, 0}, {SSHIP_NONE, 0, 0}, {SSHIP_ARRIVED, 0, 0}, {}},
       -1,
       -1,
       2},
      {"the earlier arrival, years truncated",
       true,
       {{SSHIP_LAUNCHED, 1900, 15.9}, {SSHIP_LAUNCHED, 1905, 9.5}, {}, {}},
       -1,
       -1,
       1},
      {"same arrival year: first in slot order",
       true,
       {{SSHIP_STARTED, 0, 0},
        {SSHIP_LAUNCHED, 1900, 15.2},
        {SSHIP_LAUNCHED, 1905, 10.7},
        {}},
       -1,
       -1,
       1},
      {"a launched ship beats an unlaunched one",
       true,
       {{SSHIP_STARTED, 0, 0}, {SSHIP_LAUNCHED, 1990, 20.0}, {}, {}},
       -1,
       -1,
       1},
      {"dead and barbarian players do not count",
       true,
       {{SSHIP_LAUNCHED, 1900, 5.0},
        {SSHIP_LAUNCHED, 1900, 1.0},
        {SSHIP_STARTED, 0, 0},
        {}},
       0,
       1,
       2},
  };

  for (const ShipCase &c : cases) {
    SCOPED_TRACE(c.what);
    game.spacerace = c.spacerace;
    for (int i = 0; i < 4; i++) {
      ship(i, c.ships[i].state, c.ships[i].year, c.ships[i].travel);
      get_player(i)->is_alive = i != c.dead;
      get_player(i)->ai.barbarian_type =
          i == c.barbarian ? LAND_BARBARIAN : NOT_A_BARBARIAN;
    }
    struct player *leader = player_leading_spacerace();
    EXPECT_EQ(leader, c.leader < 0 ? nullptr : get_player(c.leader));
  }
}

TEST_F(AiSupport, DistanceToPlayer)
{
  struct player *me = get_player(0), *them = get_player(1);

  // Nothing to measure.
  EXPECT_EQ(player_distance_to_player(me, me), 1);
  EXPECT_EQ(player_distance_to_player(me, them), 1);
  fixture_add_city(me, 0, 0, "A");
  EXPECT_EQ(player_distance_to_player(me, them), 1);

  fixture_add_city(me, 6, 0, "B");
  fixture_add_city(them, 2, 4, "C");
  fixture_add_city(them, 7, 2, "D");
  // (0,0): 4 to C, 7 to D; (6,0): 4 to C, 2 to D.  (4 + 2) / 2.
  EXPECT_EQ(player_distance_to_player(me, them), 3);
  // (2,4): 4 to A, 4 to B; (7,2): 7 to A, 2 to B.  (4 + 2) / 2.
  EXPECT_EQ(player_distance_to_player(them, me), 3);
  EXPECT_EQ(player_distance_to_player(me, me), 1);

  them->is_alive = false;
  EXPECT_EQ(player_distance_to_player(me, them), 1);
  EXPECT_EQ(player_distance_to_player(them, me), 1);
}

TEST_F(AiSupport, CityGoldWorth)
{
  struct player *me = get_player(0);
  struct city *pcity = fixture_add_city(me, 3, 3, "Worth");

  pcity->size = 4;
  EXPECT_EQ(city_gold_worth(pcity), 600);
  pcity->ppl_unhappy[4] = 1; // more unhappy than happy: disorder
  ASSERT_TRUE(city_unhappy(pcity));
  EXPECT_EQ(city_gold_worth(pcity), 450);
  pcity->ppl_unhappy[4] = 0;

  // Units it supports on its tile: a quarter of what the city could
  // build again, half of what it cannot (marines need a port).  Units
  // elsewhere and units of other cities do not count.
  fixture_add_unit(me, FX_UNIT_WARRIORS, 3, 3, pcity); // 10 / 4
  fixture_add_unit(me, FX_UNIT_MARINE, 3, 3, pcity);   // 60 / 2
  fixture_add_unit(me, FX_UNIT_SETTLERS, 4, 3, pcity);
  fixture_add_unit(me, FX_UNIT_SETTLERS, 3, 3);
  EXPECT_EQ(city_gold_worth(pcity), 600 + 2 + 30);

  // A building at a quarter, a wonder in full until it is obsolete.
  fixture_give_building(pcity, B_TEMPLE);   // 77
  fixture_give_building(pcity, B_PYRAMIDS); // 200, obsolete with Powder
  EXPECT_EQ(city_gold_worth(pcity), 632 + 19 + 200);
  fixture_learn(get_player(1), {FX_TECH_METALWORK, FX_TECH_LETTERING,
                                FX_TECH_SCRIPT, FX_TECH_POWDER});
  ASSERT_TRUE(improvement_obsolete(me, B_PYRAMIDS));
  EXPECT_EQ(city_gold_worth(pcity), 632 + 19 + 50);

  pcity->ppl_unhappy[4] = 1;
  EXPECT_EQ(city_gold_worth(pcity), (632 + 19 + 50) * 3 / 4);
}

} // namespace
