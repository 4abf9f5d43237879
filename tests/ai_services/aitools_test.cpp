/* Shared queries of the computer players: nearest city, steps, danger,
 * ratings, plain combat types, the discount and the settler minimap. */
#include <iterator>
#include <vector>

#include "aidata.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

class AiToolsTest : public ZyrSidesTest {
protected:
  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    players_iterate(pplayer) {
      ai_data_init(pplayer);
    } players_iterate_end;
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      ai_data_done(pplayer);
    } players_iterate_end;
    ZyrSidesTest::TearDown();
  }

  static void know(struct player *pplayer, int x, int y)
  {
    map_get_tile(x, y)->known |= 1u << pplayer->player_no;
  }
};

TEST_F(AiToolsTest, NearestCityFirstFoundWinsTies)
{
  struct city *a = fixture_add_city(enemy(), 2, 2, "A");
  struct city *b = fixture_add_city(friend_(), 6, 2, "B");

  /* (4, 2) is two steps from both: the lower player number wins. */
  EXPECT_EQ(dist_nearest_city(nullptr, 4, 2, true, false), a);
  EXPECT_EQ(dist_nearest_city(nullptr, 5, 2, true, false), b);
  /* With a player only known cities count, and with enemy only enemies'. */
  EXPECT_EQ(dist_nearest_city(me(), 5, 2, true, false), nullptr);
  know(me(), 2, 2);
  know(me(), 6, 2);
  EXPECT_EQ(dist_nearest_city(me(), 5, 2, true, true), a);
}

TEST_F(AiToolsTest, NearestCityKeepsToTheContinentUnlessEverywhere)
{
  struct city *a = fixture_add_city(enemy(), 2, 2, "A");
  struct city *b = fixture_add_city(enemy(), 8, 2, "B");

  map_set_continent(2, 2, 1);
  map_set_continent(8, 2, 2);
  map_set_continent(3, 2, 2);
  map_set_continent(4, 4, 0);

  EXPECT_EQ(dist_nearest_city(nullptr, 3, 2, false, false), b);
  EXPECT_EQ(dist_nearest_city(nullptr, 3, 2, true, false), a);
  /* Continent 0 means no restriction. */
  EXPECT_EQ(dist_nearest_city(nullptr, 4, 4, false, false), a);
}

TEST_F(AiToolsTest, StepTestTellsZonesOfControlApart)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3);

  EXPECT_EQ(could_unit_move_to_tile(punit, 4, 3), 1);
  /* Enemies beside both tiles: only the zone of control forbids it. */
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 2);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  EXPECT_EQ(could_unit_move_to_tile(punit, 4, 3), -1);
  /* An enemy on the target. */
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 2, 3);
  EXPECT_EQ(could_unit_move_to_tile(punit, 2, 3), 0);
}

TEST_F(AiToolsTest, DangerousPlayers)
{
  EXPECT_TRUE(is_player_dangerous(me(), enemy()));
  EXPECT_FALSE(is_player_dangerous(me(), friend_()));

  me()->diplstates[friend_()->player_no].has_reason_to_cancel = 1;
  EXPECT_TRUE(is_player_dangerous(me(), friend_()));
  me()->diplstates[friend_()->player_no].has_reason_to_cancel = 0;

  ai_data_turn_init(me()); /* the reputation we accept becomes 750 */
  friend_()->reputation = 749;
  EXPECT_TRUE(is_player_dangerous(me(), friend_()));
}

TEST_F(AiToolsTest, RatingsFollowPowerHitPointsAndFirepower)
{
  struct unit *zealot = fixture_add_unit(me(), FX_UNIT_ZEALOT, 3, 3);

  /* Attack 4 as power 40, 10 hit points, firepower 1: 40 x 10 / 30. */
  EXPECT_EQ(unit_att_rating(zealot), 13);
  zealot->moves_left = 0;
  EXPECT_EQ(unit_att_rating(zealot), 13); /* always as with a full move */
  EXPECT_EQ(unit_def_rating_basic_sq(zealot),
            unit_def_rating_basic(zealot) * unit_def_rating_basic(zealot));
  zealot->hp = 0;
  EXPECT_EQ(unit_def_rating_basic_sq(zealot), 0);
}

TEST_F(AiToolsTest, SimpleTypesAreThePlainCombatTypes)
{
  update_simple_ai_types();

  const int expected[] = {FX_UNIT_WARRIORS, FX_UNIT_SPEARMEN, FX_UNIT_GUNMEN,
                          FX_UNIT_GALLEY,   FX_UNIT_GYRO,     FX_UNIT_ZEALOT,
                          FX_UNIT_CHIEF,    FX_UNIT_MARINE,   U_LAST};

  for (size_t i = 0; i < std::size(expected); i++) {
    EXPECT_EQ(simple_ai_types[i], expected[i]) << i;
  }
}

TEST_F(AiToolsTest, DiscountExamplesAndLargeBenefits)
{
  EXPECT_EQ(amortize(1250, 12), 750);
  EXPECT_EQ(amortize(777, 0), 777);
  EXPECT_EQ(amortize(-1250, 12), -750);
  EXPECT_EQ(amortize(24, 1), 23);
  /* Past 2^28 no step of the scheme applies; it still ends, and lower. */
  const int big = amortize(1 << 29, 5);
  EXPECT_GT(big, 0);
  EXPECT_LT(big, 1 << 29);
}

/* The discount keeps its last answers: asked again, in any order and
 * after other questions, it answers as the first time. */
TEST_F(AiToolsTest, DiscountAnswersAlikeWhateverWasAskedBefore)
{
  struct asked {
    int benefit, delay, value;
  };
  const asked known[] = {
      {1250, 12, 750}, {1250, 0, 1250}, {-1250, 12, -750}, {777, 0, 777},
      {24, 1, 23},     {24, 0, 24},     {1250, 12, 750},   {0, 30, 0},
  };

  for (const asked &a : known) {
    EXPECT_EQ(amortize(a.benefit, a.delay), a.value)
        << a.benefit << " in " << a.delay;
  }
  /* Many questions share a slot of the kept answers. */
  std::vector<asked> first;

  for (int benefit = -3000; benefit <= 3000; benefit += 37) {
    for (int delay = 0; delay <= 40; delay++) {
      first.push_back({benefit, delay, amortize(benefit, delay)});
    }
  }
  for (auto it = first.rbegin(); it != first.rend(); ++it) {
    ASSERT_EQ(amortize(it->benefit, it->delay), it->value)
        << it->benefit << " in " << it->delay;
    if (it->delay > 0 && it->benefit > 0) {
      /* A longer wait is never worth more. */
      ASSERT_LE(it->value, amortize(it->benefit, it->delay - 1))
          << it->benefit << " in " << it->delay;
    }
  }
}

TEST_F(AiToolsTest, ChoicesStartEmpty)
{
  struct ai_choice choice = {5, 77, CT_ATTACKER};

  init_choice(&choice);
  EXPECT_EQ(choice.choice, 199);
  EXPECT_EQ(choice.want, 0);
  EXPECT_EQ(choice.type, CT_NONE);
}

TEST_F(AiToolsTest, MinimapCountsCoveringCities)
{
  fixture_add_city(me(), 3, 3);
  init_settlers();

  EXPECT_EQ(minimap[map_pos_to_index(3, 3)], -1);
  EXPECT_EQ(minimap[map_pos_to_index(5, 4)], -1);
  EXPECT_EQ(minimap[map_pos_to_index(5, 5)], 0); /* a corner */

  add_city_to_minimap(4, 3);
  EXPECT_EQ(minimap[map_pos_to_index(3, 3)], -2);
  remove_city_from_minimap(4, 3);
  remove_city_from_minimap(3, 3);
  EXPECT_EQ(minimap[map_pos_to_index(3, 3)], 0);

  /* A cached site value nearby is made stale by a new city. */
  minimap[map_pos_to_index(7, 3)] = 500;
  add_city_to_minimap(3, 3);
  EXPECT_EQ(minimap[map_pos_to_index(7, 3)], 0);
}

TEST_F(AiToolsTest, PassengersAreOtherLandUnits)
{
  map_set_terrain(4, 4, T_OCEAN);
  struct unit *boat = fixture_add_unit(me(), FX_UNIT_GALLEY, 4, 4);

  EXPECT_EQ(other_passengers(boat), nullptr);
  struct unit *rider = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  EXPECT_EQ(other_passengers(boat), rider);
  EXPECT_EQ(other_passengers(rider), nullptr);
}

TEST_F(AiToolsTest, NewRoleReleasesEscortAndSite)
{
  init_settlers();
  struct unit *settler = fixture_add_unit(me(), FX_UNIT_SETTLERS, 2, 2);
  struct unit *guard = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 2);

  ai_unit_new_role(settler, AIUNIT_BUILD_CITY, 5, 5);
  EXPECT_EQ(minimap[map_pos_to_index(5, 5)], -1);
  settler->ai.bodyguard = guard->id;
  guard->ai.charge = settler->id;
  guard->ai.ai_role = AIUNIT_ESCORT;

  ai_unit_new_role(settler, AIUNIT_NONE, -1, -1);

  EXPECT_EQ(minimap[map_pos_to_index(5, 5)], 0);
  EXPECT_EQ(settler->goto_dest.x, -1);
  EXPECT_EQ(guard->ai.ai_role, AIUNIT_NONE);
  EXPECT_EQ(guard->ai.charge, 0);
  EXPECT_EQ(settler->ai.bodyguard, 0);
}

} // namespace

namespace {

/* A step that is refused sends nothing: the unit keeps its activity.  A
 * step that is taken first makes the unit idle. */
class AiMoveTest : public AiToolsTest {
protected:
  void SetUp() override
  {
    AiToolsTest::SetUp();
    /* A step is a real move: the players' maps keep the unit's sight. */
    players_iterate(pplayer) {
      player_map_allocate(pplayer);
    } players_iterate_end;
    me()->ai.control = true;
    me()->ai.handicap = H_NONE;
    punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
    unfog_area(me(), 4, 4, unit_type(punit)->vision_range);
    punit->activity = ACTIVITY_FORTIFIED;
    punit->moves_left = unit_move_rate(punit);
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      player_map_free(pplayer);
    } players_iterate_end;
    AiToolsTest::TearDown();
  }

  bool refused(int x, int y)
  {
    const bool moved = ai_unit_move(punit, x, y);

    return !moved && punit->activity == ACTIVITY_FORTIFIED;
  }

  struct unit *punit = nullptr;
};

TEST_F(AiMoveTest, StepsRefused)
{
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  EXPECT_TRUE(refused(5, 4)) << "into an enemy unit";

  fixture_add_city(enemy(), 3, 4);
  EXPECT_TRUE(refused(3, 4)) << "into an enemy city";

  map_set_special(4, 5, S_HUT);
  me()->ai.barbarian_type = LAND_BARBARIAN;
  EXPECT_TRUE(refused(4, 5)) << "a barbarian into a hut";
  me()->ai.barbarian_type = NOT_A_BARBARIAN;

  struct unit *guard = fixture_add_unit(me(), FX_UNIT_SPEARMEN, 4, 4);

  guard->moves_left = 0;
  guard->ai.charge = punit->id;
  punit->ai.bodyguard = guard->id;
  EXPECT_TRUE(refused(5, 5)) << "away from a bodyguard without moves";
}

TEST_F(AiMoveTest, StepNextToAFriendIsTaken)
{
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 5, 4);
  map_set_special(4, 5, S_HUT); /* only barbarians keep out of huts */

  EXPECT_FALSE(refused(4, 5));
  EXPECT_EQ(punit->activity, ACTIVITY_IDLE);
}

TEST_F(AiMoveTest, BodyguardBookkeeping)
{
  struct unit *guard = fixture_add_unit(me(), FX_UNIT_SPEARMEN, 4, 4);

  EXPECT_FALSE(has_bodyguard(punit));

  /* A guard that did not know its charge learns it. */
  punit->ai.bodyguard = guard->id;
  guard->ai.charge = 0;
  EXPECT_TRUE(has_bodyguard(punit));
  EXPECT_EQ(guard->ai.charge, punit->id);

  /* A vanished guard is forgotten. */
  punit->ai.bodyguard = 99999;
  EXPECT_FALSE(has_bodyguard(punit));
  EXPECT_EQ(punit->ai.bodyguard, 0);
}

TEST_F(AiToolsTest, EqualWantsKeepTheFirstChoice)
{
  struct ai_choice best = {B_TEMPLE, 40, CT_BUILDING};
  const struct ai_choice same = {B_LIBRARY, 40, CT_BUILDING};
  const struct ai_choice more = {FX_UNIT_WARRIORS, 41, CT_DEFENDER};

  copy_if_better_choice(&same, &best);
  EXPECT_EQ(best.choice, B_TEMPLE);
  copy_if_better_choice(&more, &best);
  EXPECT_EQ(best.choice, FX_UNIT_WARRIORS);
  EXPECT_EQ(best.type, CT_DEFENDER);
}

TEST_F(AiToolsTest, MilitaryDiscountCountsTheTurnsToBuild)
{
  ai_data_turn_init(me());
  struct city *pcity = fixture_add_city(me(), 6, 6);

  pcity->shield_surplus = 5;
  EXPECT_EQ(military_amortize(me(), pcity, 0, 3, 50), 0);
  EXPECT_EQ(military_amortize(me(), pcity, -10, 3, 50), 0);
  /* 50 shields at 5 a turn: 10 turns more. */
  EXPECT_EQ(military_amortize(me(), pcity, 1000, 2, 50), amortize(1000, 12));
  /* No city: the empire's average, at least 1. */
  EXPECT_EQ(military_amortize(me(), nullptr, 1000, 0, 3), amortize(1000, 3));
}

} // namespace
