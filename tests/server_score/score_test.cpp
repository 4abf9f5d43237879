/* Scores: the land map's claims (areas that meet, limited knowledge, a
 * barbarian in the first slot), the score record's sums and the score
 * itself, and an arrived spaceship. */
#include <gtest/gtest.h>

#include <cmath>

#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "mapgen_start.h"
#include "maphand.h"
#include "player.h"
#include "score.h"
#include "score_fixture.h"
#include "spaceship.h"
#include "tech.h"
#include "test_world.h"

namespace {

/* A 40 x 25 map without wrapping: ocean but for one row of land,
 * (5..34, 12).  Two players, and the server state as at the start of a
 * turn. */
constexpr int STRIP_Y = 12, STRIP_WEST = 5, STRIP_EAST = 34;

class LandAreaTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fixture_options fo;

    fo.xsize = 40;
    fo.ysize = 25;
    fo.topology_id = 0;
    fo.nplayers = 2;
    fo.fill = T_OCEAN;
    fixture_setup(fo);
    fixture_world_install();
    fixture_fill_terrain(STRIP_WEST, STRIP_Y, STRIP_EAST - STRIP_WEST + 1, 1,
                         T_GRASSLAND);
    map.generator = 0;
    assign_continent_numbers();
    test_world_begin_game(false);
  }
  void TearDown() override
  {
    test_world_end_game();
    fixture_world_free();
    fixture_teardown();
  }

  static void know_all(struct player *pplayer)
  {
    whole_map_iterate(x, y) {
      map_set_known(x, y, pplayer);
    } whole_map_iterate_end;
  }
  /* Scores every player in slot order, as every caller does. */
  static void score_all()
  {
    players_iterate(pplayer) {
      zyr_score(pplayer);
    } players_iterate_end;
  }
  static struct player *player(int i) { return get_player(i); }
};

TEST_F(LandAreaTest, AreasThatMeetLeaveTheMeetingTileToNobody)
{
  know_all(player(0));
  know_all(player(1));
  test_world_add_city(player(0), 10, STRIP_Y, "West");
  test_world_add_city(player(1), 20, STRIP_Y, "East");
  score_all();

  /* Both fills reach (15, 12) in the same generation: it is nobody's.
   * West holds 5..14, East 16..34; each has the five strip tiles of its
   * city's working area as settled land. */
  EXPECT_EQ(player(0)->score.landarea, 10 * 1000);
  EXPECT_EQ(player(1)->score.landarea, 19 * 1000);
  EXPECT_EQ(player(0)->score.settledarea, 5 * 1000);
  EXPECT_EQ(player(1)->score.settledarea, 5 * 1000);
}

TEST_F(LandAreaTest, APlayerClaimsOnlyWhatItKnows)
{
  know_all(player(0));
  test_world_add_city(player(0), 10, STRIP_Y, "West");
  /* The other player knows only the tiles around its one unit. */
  fixture_add_unit(player(1), FX_UNIT_WARRIORS, 30, STRIP_Y);
  square_iterate(30, STRIP_Y, 1, x, y) {
    map_set_known(x, y, player(1));
  } square_iterate_end;
  score_all();

  EXPECT_EQ(player(1)->score.landarea, 3 * 1000);
  EXPECT_EQ(player(1)->score.settledarea, 0);
  /* West stops at the tiles claimed before it got there: 5..28. */
  EXPECT_EQ(player(0)->score.landarea, 24 * 1000);
  EXPECT_EQ(player(1)->score.units, 1);
}

TEST_F(LandAreaTest, ABarbarianInTheFirstSlotScoresNothingAndClaimsAnyway)
{
  struct player *barbarian = player(0);

  barbarian->ai.barbarian_type = LAND_BARBARIAN;
  game.nbarbarians = 1;
  fixture_add_unit(barbarian, FX_UNIT_WARRIORS, STRIP_WEST, STRIP_Y);
  test_world_add_city(barbarian, 7, STRIP_Y, "Camp");
  know_all(player(1));
  test_world_add_city(player(1), 20, STRIP_Y, "East");
  score_all();

  EXPECT_EQ(zyr_score(barbarian), 0);
  EXPECT_EQ(barbarian->score.cities, 0);
  EXPECT_EQ(barbarian->score.units, 0);
  EXPECT_EQ(barbarian->score.landarea, 0);
  EXPECT_EQ(barbarian->score.elvis, 0);
  /* The land map is built for the first scored slot: the barbarians'
   * camp (worked centre, 7) and unit (5) hold their tiles, 6 lies behind
   * them and the rest of the strip is East's. */
  score_all();
  EXPECT_EQ(player(1)->score.landarea, 27 * 1000);
}

TEST_F(LandAreaTest, ScoreAddsWondersTechsCitizensAndSpaceship)
{
  struct player *me = player(0);
  struct city *small = test_world_add_city(me, 10, STRIP_Y, "Small");
  struct city *large = test_world_add_city(me, 20, STRIP_Y, "Large");

  large->size = 3;
  all_entertainers(small);
  all_entertainers(large);
  fixture_give_building(small, B_UNIVERSITY);
  fixture_give_building(large, B_LIBRARY);
  fixture_give_building(large, B_PYRAMIDS);
  /* A wonder whose city is gone counts for nobody. */
  game.global_wonders[B_ORACLE] = 31999;
  fixture_learn(me, {FX_TECH_LETTERING, FX_TECH_METALWORK});
  me->future_tech = 3;
  fixture_add_unit(me, FX_UNIT_WARRIORS, 11, STRIP_Y);
  fixture_add_unit(me, FX_UNIT_SETTLERS, 12, STRIP_Y);

  const int score = zyr_score(me);

  EXPECT_EQ(me->score.cities, 2);
  EXPECT_EQ(me->score.elvis, 4);
  EXPECT_EQ(me->score.wonders, 1);
  /* None, Lettering, Metalwork, and 5 x 3 / 2 for the future advances. */
  EXPECT_EQ(me->score.techs, 3 + 7);
  EXPECT_EQ(me->score.units, 1); /* settlers are not military */
  /* Populations 10 and 60: all of the university city's, half of the
   * library city's. */
  EXPECT_EQ(me->score.population, 70);
  EXPECT_EQ(me->score.literacy, 10 + 30);
  EXPECT_EQ(score, 1 * 5 + 10 * 2 + 4);
}

struct ship_case {
  int habitation;
  double success_rate;
  int points;
};

class SpaceshipScoreTest : public LandAreaTest,
                           public ::testing::WithParamInterface<ship_case> {};

TEST_P(SpaceshipScoreTest, ArrivedShipAddsHabitationTimesSuccess)
{
  struct player *me = player(0);
  const int base = zyr_score(me);

  me->spaceship.habitation = GetParam().habitation;
  me->spaceship.success_rate = GetParam().success_rate;
  me->spaceship.state = SSHIP_LAUNCHED;
  EXPECT_EQ(zyr_score(me), base);
  EXPECT_EQ(me->score.spaceship, 0);

  me->spaceship.state = SSHIP_ARRIVED;
  EXPECT_EQ(zyr_score(me), base + GetParam().points);
  EXPECT_EQ(me->score.spaceship, GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(
    Ships, SpaceshipScoreTest,
    ::testing::Values(ship_case{10, 0.5, 500},
                      /* truncated: just below one half loses a point */
                      ship_case{10, std::nextafter(0.5, 0.0), 499},
                      ship_case{4, 1.0, 400}, ship_case{0, 1.0, 0}));

} // namespace
