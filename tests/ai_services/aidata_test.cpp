/* The per-player data of the computer players: set-up, the per-turn
 * rebuild and the ferry counts. */
#include "ai_fixture.h"
#include "aidata.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "tech.h"
#include "unit.h"

namespace {

class AiDataTest : public AiDataFixture {
protected:
  /* A computer player without handicaps. */
  static void make_ai(struct player *pplayer)
  {
    pplayer->ai.control = true;
    pplayer->ai.handicap = H_NONE;
  }
};

TEST_F(AiDataTest, SetUpValues)
{
  ai_data_init(me()); /* again: what the first call allocated is given back */
  /* The data was made for no continents; with none on the map either,
   * nothing is rebuilt when it is fetched. */
  map.num_continents = 0;

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_EQ(ai->diplomacy.alliance_leader, me());
  EXPECT_EQ(ai->diplomacy.target, nullptr);
  EXPECT_EQ(ai->diplomacy.strategy, WIN_OPEN);
  EXPECT_EQ(ai->diplomacy.love_coeff, 5);
  EXPECT_EQ(ai->diplomacy.love_incr, 4);
  EXPECT_EQ(ai->diplomacy.req_love_for_peace, 8);
  EXPECT_EQ(ai->diplomacy.req_love_for_alliance, 8);
  EXPECT_EQ(ai->diplomacy.req_love_for_ceasefire, 0);
  for (int i = 0; i < MAX_NUM_PLAYERS; i++) {
    EXPECT_EQ(ai->diplomacy.player_intel[i].spam, i);
    EXPECT_EQ(ai->diplomacy.player_intel[i].distance, 1);
    EXPECT_EQ(ai->diplomacy.player_intel[i].love, 1);
  }
  ASSERT_NE(ai->government_want, nullptr);
  for (int i = 0; i <= game.government_count; i++) {
    EXPECT_EQ(ai->government_want[i], 0);
  }
}

TEST_F(AiDataTest, PlayerWithoutCitiesHasNothingToAverage)
{
  ai_data_turn_init(me());

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_EQ(ai->stats.average_production, 0);
  EXPECT_EQ(ai->stats.cities[0], 0);
  EXPECT_EQ(ai->stats.cities[1], 0);
  EXPECT_EQ(ai->shield_priority, 17);
  EXPECT_EQ(ai->food_priority, 19);
  EXPECT_EQ(ai->luxury_priority, 1);
  EXPECT_EQ(ai->science_priority, 12);
  EXPECT_EQ(ai->happy_priority, 1);
  EXPECT_EQ(ai->gold_priority, 12);
}

TEST_F(AiDataTest, StatisticsCountOwnCitiesWorkersAndBoats)
{
  struct city *a = fixture_add_city(me(), 2, 2);
  struct city *b = fixture_add_city(me(), 6, 2);

  a->shield_surplus = 5;
  b->shield_surplus = 2;
  map_set_terrain(6, 6, T_OCEAN);
  struct unit *boat = fixture_add_unit(me(), FX_UNIT_GALLEY, 6, 6);
  boat->ai.passenger = -1;
  fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 3)->ai.ferryboat = -1;

  ai_data_turn_init(me());

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_EQ(ai->stats.cities[1], 2);
  EXPECT_EQ(ai->stats.average_production, 3);
  EXPECT_EQ(ai->stats.workers[1], 1);
  EXPECT_EQ(ai->stats.boats, 1);
  EXPECT_EQ(ai->stats.available_boats, 1);
  EXPECT_EQ(ai->stats.passengers, 1);
}

TEST_F(AiDataTest, ResearchingTheFutureSwapsLuxuryAndScience)
{
  me()->research.researching = A_FUTURE;

  ai_data_turn_init(me());

  EXPECT_EQ(ai_data_get(me())->luxury_priority, 12);
  EXPECT_EQ(ai_data_get(me())->science_priority, 1);
}

TEST_F(AiDataTest, ChangedContinentCountRebuildsTheArrays)
{
  ai_data_turn_init(me());
  fixture_add_city(me(), 7, 5);
  map_set_continent(7, 5, 2);
  map.num_continents = 2;

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_EQ(ai->num_continents, 2);
  EXPECT_EQ(ai->stats.cities[2], 1);
}

TEST_F(AiDataTest, EnemyShipsAndCitiesAreThreats)
{
  make_ai(me());
  map_set_terrain(4, 4, T_OCEAN);
  /* The friend's ship is no threat. */
  fixture_add_unit(friend_(), FX_UNIT_GALLEY, 4, 4);
  ai_data_turn_init(me());
  EXPECT_FALSE(ai_data_get(me())->threats.invasions);

  fixture_add_unit(enemy(), FX_UNIT_GALLEY, 4, 4);
  fixture_add_city(enemy(), 8, 6);
  ai_data_turn_init(me());

  const struct ai_data *ai = ai_data_get(me());

  EXPECT_TRUE(ai->threats.invasions);
  EXPECT_TRUE(ai->threats.continent[1]);
  EXPECT_EQ(ai->threats.nuclear, 0);
}

TEST_F(AiDataTest, WithoutTheTargetsHandicapOnlyHutsAndEmptyEnemyCitiesCall)
{
  make_ai(me());
  ai_data_turn_init(me());
  EXPECT_TRUE(ai_data_get_explore(me())->explore.sea_done);
  EXPECT_TRUE(ai_data_get_explore(me())->explore.land_done);

  map_set_special(5, 5, S_HUT);
  ai_data_turn_init(me());
  EXPECT_FALSE(ai_data_get_explore(me())->explore.land_done);
  EXPECT_TRUE(ai_data_get_explore(me())->explore.continent[1]);

  /* A human counts as having every handicap: the unknown map calls. */
  ai_data_turn_init(friend_());
  EXPECT_FALSE(ai_data_get_explore(friend_())->explore.land_done);
  EXPECT_TRUE(ai_data_get_explore(friend_())->explore.continent[1]);
}

TEST_F(AiDataTest, AllianceLeaderIsTheAllyWithMostCities)
{
  ai_data_turn_init(me());
  EXPECT_EQ(ai_data_get(me())->diplomacy.alliance_leader, friend_());

  ai_data_turn_init(enemy());
  EXPECT_EQ(ai_data_get(enemy())->diplomacy.alliance_leader, nullptr);
  /* me is at war with the enemy, allied to the friend, who is at war with
   * the enemy too. */
  EXPECT_EQ(ai_data_get(me())
                ->diplomacy.player_intel[friend_()->player_no]
                .at_war_with_ally,
            nullptr);
  EXPECT_EQ(ai_data_get(me())
                ->diplomacy.player_intel[enemy()->player_no]
                .at_war_with_ally,
            friend_());
}

TEST_F(AiDataTest, FerryWishIsCountedOnce)
{
  ai_data_turn_init(me());
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 2);

  ai_set_ferry(punit, nullptr);
  ai_set_ferry(punit, nullptr);
  EXPECT_EQ(ai_data_get(me())->stats.passengers, 1);
  EXPECT_EQ(punit->ai.ferryboat, -1);

  ai_clear_ferry(punit);
  EXPECT_EQ(ai_data_get(me())->stats.passengers, 0);
  EXPECT_EQ(punit->ai.ferryboat, 0);
}

/* Six players: besides the sides (me, my enemy, my ally), a fourth at
 * peace with me, allied to three players and at war with the fifth, my
 * ally; the sixth is at war with me and allied to my enemy. */
class AiAllianceRecordsTest : public AiDataFixture {
protected:
  fixture_options options() const override
  {
    fixture_options o;

    o.nplayers = 6;
    return o;
  }
  void SetUp() override
  {
    AiDataFixture::SetUp();
    const struct {
      int a, b;
      enum diplstate_type type;
    } pairs[] = {
        {0, 3, DS_PEACE},    {0, 4, DS_ALLIANCE}, {0, 5, DS_WAR},
        {3, 1, DS_ALLIANCE}, {3, 2, DS_ALLIANCE}, {3, 4, DS_WAR},
        {3, 5, DS_ALLIANCE}, {2, 4, DS_PEACE},    {2, 5, DS_PEACE},
        {1, 4, DS_PEACE},    {1, 5, DS_ALLIANCE},
    };

    for (const auto &pair : pairs) {
      fixture_set_diplstate(get_player(pair.a), get_player(pair.b), pair.type);
    }
  }
};

/* What me's records say of another player: the last ally of my enemies,
 * enemy of my allies and ally of my allies it has, in player order;
 * the dead count for nothing. */
TEST_F(AiAllianceRecordsTest, TheLastThirdPlayerInOrderIsNamed)
{
  struct records_case {
    const char *what;
    bool sixth_alive;
    int other;
    int allied_with_enemy, at_war_with_ally, allied_with_ally; /* -1: none */
  };
  const records_case cases[] = {
      {"the fourth, all alive", true, 3, 5, 4, 2},
      {"the fourth, the sixth dead", false, 3, 1, 4, 2},
      {"my ally", true, 2, -1, -1, -1},
      {"my enemy", true, 1, 5, 2, -1},
  };
  auto named = [](int no) { return no < 0 ? nullptr : get_player(no); };

  for (const records_case &c : cases) {
    get_player(5)->is_alive = c.sixth_alive;
    ai_data_turn_init(me());

    const struct ai_dip_intel &intel =
        ai_data_get(me())->diplomacy.player_intel[c.other];

    EXPECT_EQ(intel.is_allied_with_enemy, named(c.allied_with_enemy))
        << c.what;
    EXPECT_EQ(intel.at_war_with_ally, named(c.at_war_with_ally)) << c.what;
    EXPECT_EQ(intel.is_allied_with_ally, named(c.allied_with_ally)) << c.what;
    ai_data_turn_done(me());
  }
  get_player(5)->is_alive = true;
}

} // namespace
