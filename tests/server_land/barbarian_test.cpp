/* Barbarians: the attempts of a turn, huts before and after the onset
 * year, the barbarian players, and uprisings near a player's cities. */
#include <algorithm>
#include <vector>

#include "barbarian.h"
#include "capture.h"
#include "draws.h"
#include "events.h"
#include "fixture_world.h"
#include "game.h"
#include "government.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "test_world.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

class BarbarianTest : public ZyrServerWorldTest {
protected:
  world_options world() const override
  {
    world_options options;
    options.rules = world_rules::default_ruleset;
    return options;
  }

  void SetUp() override
  {
    ZyrServerWorldTest::SetUp();
    game.barbarianrate = 3;
    game.onsetbarbarian = -2000;
    game.year = -1000;
  }

  static struct player *barbarian_of(enum barbarian_type type)
  {
    players_iterate(pplayer) {
      if (pplayer->ai.barbarian_type == type) {
        return pplayer;
      }
    } players_iterate_end;
    return nullptr;
  }

  /* Units from the server's own id allocator, as the barbarians' are. */
  static void add_unit(struct player *pplayer, int type, int x, int y)
  {
    ASSERT_NE(create_unit(pplayer, x, y, type, false, 0, -1), nullptr);
  }

  void prepare_uprising_site();

  static int units_of(const struct player *pplayer, int x, int y)
  {
    int n = 0;

    unit_list_iterate(map_get_tile(x, y)->units, punit) {
      if (unit_owner(punit) == pplayer) {
        n++;
      }
    } unit_list_iterate_end;
    return n;
  }
};

/* Without cities every attempt ends after its two position draws, so the
 * draws count the attempts: tiles / 2000 (at least 1) times rate - 1. */
TEST_F(BarbarianTest, AttemptsPerTurnFollowMapSizeRateAndOnset)
{
  struct Case {
    int xsize, ysize, rate, year;
    int attempts;
  };
  const Case cases[] = {
      {80, 50, 3, -1000, 4},                        /* 4000 tiles: 2 x 2 */
      {80, 50, 1, -1000, 0},                        /* rate 1: never */
      {80, 50, 0, -1000, 0}, {80, 50, 3, -2500, 0}, /* before the onset year */
      {16, 10, 4, -1000, 3},                        /* at least 1 */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.xsize << "x" << c.ysize << " rate "
                                    << c.rate << " year " << c.year);
    map_free();
    map.xsize = c.xsize;
    map.ysize = c.ysize;
    map_allocate();
    whole_map_iterate(x, y) {
      map_set_terrain(x, y, T_OCEAN);
    } whole_map_iterate_end;
    game.barbarianrate = c.rate;
    game.year = c.year;

    DrawRecorder rec;
    summon_barbarians();
    std::vector<RANDOM_TYPE> expected;
    for (int i = 0; i < c.attempts; i++) {
      expected.push_back(static_cast<RANDOM_TYPE>(c.xsize));
      expected.push_back(static_cast<RANDOM_TYPE>(c.ysize));
    }
    EXPECT_EQ(rec.bounds(), expected);
  }
}

TEST_F(BarbarianTest, HutBeforeTheOnsetYearKillsTheUnitsThatEnter)
{
  game.onsetbarbarian = 0;
  const int raider = get_role_unit(L_BARBARIAN, 0);
  add_unit(player(0), raider, 12, 3);
  add_unit(player(0), raider, 12, 3);

  DrawRecorder rec;
  EXPECT_FALSE(unleash_barbarians(12, 3));
  EXPECT_EQ(unit_list_size(&map_get_tile(12, 3)->units), 0);
  EXPECT_TRUE(rec.draws().empty());
  EXPECT_EQ(barbarian_of(LAND_BARBARIAN), nullptr);
}

/* A hut on open land: 3 to 6 raiders (the first draw) of a new land
 * barbarian player leave the hut; the unit that entered lives.  The
 * second uprising reuses the player and gives it 100 gold more. */
TEST_F(BarbarianTest, HutBarbariansAndTheSecondUprisingReuseThePlayer)
{
  const int nplayers = game.nplayers;
  add_unit(player(0), get_role_unit(L_BARBARIAN, 0), 12, 3);

  DrawRecorder rec;
  EXPECT_TRUE(unleash_barbarians(12, 3));
  ASSERT_FALSE(rec.draws().empty());
  EXPECT_EQ(rec.draws()[0].bound, 4u);
  const int raiders = static_cast<int>(rec.draws()[0].value) + 3;

  struct player *barbarians = barbarian_of(LAND_BARBARIAN);
  ASSERT_NE(barbarians, nullptr);
  EXPECT_EQ(game.nplayers, nplayers + 1);
  EXPECT_EQ(game.nbarbarians, 1);
  EXPECT_EQ(game.max_players, game.nplayers);
  EXPECT_EQ(barbarians->nation, game.nation_count - 1);
  EXPECT_STREQ(barbarians->username, "Unassigned");
  EXPECT_EQ(barbarians->economic.gold, 100);
  EXPECT_TRUE(barbarians->ai.control);
  EXPECT_TRUE(is_land_barbarian(barbarians));
  for (int i = 0; i < nplayers; i++) {
    EXPECT_EQ(player(i)->diplstates[barbarians->player_no].type, DS_WAR);
    EXPECT_EQ(barbarians->diplstates[i].type, DS_WAR);
  }
  EXPECT_EQ(unit_list_size(&barbarians->units), raiders);
  EXPECT_EQ(units_of(player(0), 12, 3), 1);
  /* They left the hut for the free land around it. */
  EXPECT_EQ(units_of(barbarians, 12, 3), 0);

  EXPECT_TRUE(unleash_barbarians(2, 4));
  EXPECT_EQ(barbarian_of(LAND_BARBARIAN), barbarians);
  EXPECT_EQ(game.nplayers, nplayers + 1);
  EXPECT_EQ(barbarians->economic.gold, 200);
}

/* A full player table skips the barbarians instead of stopping. */
TEST_F(BarbarianTest, NoSlotLeftSkipsTheUprising)
{
  const int nplayers = game.nplayers;

  game.nplayers = MAX_NUM_PLAYER_SLOTS;
  EXPECT_EQ(create_barbarian_player(false), nullptr);
  game.nplayers = nplayers;
  EXPECT_EQ(game.nbarbarians, 0);
}

/* Uprisings on schedule: only one tile can start one, (12, 3), 6 from the
 * nearest of the victim's six cities. */
void BarbarianTest::prepare_uprising_site()
{
  struct player *victim = player(0);
  const int sites[][2] = {{1, 2}, {3, 2}, {2, 4}, {4, 5}, {6, 3}, {6, 1}};
  for (const auto &s : sites) {
    fixture_add_city(victim, s[0], s[1]);
  }
  map_know_all(victim);
  get_gov_pplayer(victim)->civil_war = 100;
  for (int t = 0; t < T_COUNT; t++) {
    const uint64_t bit = uint64_t{1} << TER_NO_BARBS;
    auto *ptype = get_tile_type(static_cast<enum tile_terrain_type>(t));
    ptype->flags = t == T_TUNDRA ? ptype->flags & ~bit : ptype->flags | bit;
  }
  map_set_terrain(12, 3, T_TUNDRA);
  capture(0).clear();
}

/* They land on the first free tile around it and tell the victim. */
TEST_F(BarbarianTest, UprisingLandsNearTheVictimsCities)
{
  prepare_uprising_site();

  for (int turn = 0; turn < 100000 && !barbarian_of(LAND_BARBARIAN); turn++) {
    summon_barbarians();
  }
  struct player *barbarians = barbarian_of(LAND_BARBARIAN);
  ASSERT_NE(barbarians, nullptr);

  /* The first tile of the 3 x 3 square without units: (11, 2). */
  const int landed = units_of(barbarians, 11, 2);
  EXPECT_GE(landed, 3 + 1); /* myrand(3) + 1 x 3 raiders, and the leader */
  EXPECT_LE(landed, 5 + 1);
  EXPECT_EQ(unit_list_size(&barbarians->units), landed);
  const auto notes = notices_of(capture(0).take());
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().event, E_UPRISING);
  EXPECT_EQ(notes.back().x, 11);
  EXPECT_EQ(notes.back().y, 2);
  EXPECT_EQ(notes.back().text.rfind("Native unrest near ", 0), 0u);
  EXPECT_NE(notes.back().text.find(" led by "), std::string::npos);
}

/* The whole sequence of one turn at rate 3 (two attempts on a 16 x 10
 * map): the position, the city-count and civil-war draws, then before
 * each raider myrand(3) and the raider's type among the role's types,
 * and myrand(3) once more at the end; the second attempt stops at its
 * position.  The barbarian player exists already, so that its creation
 * adds no draws of its own. */
TEST_F(BarbarianTest, AnUprisingMakesItsDrawsInOrder)
{
  prepare_uprising_site();
  struct player *barbarians = create_barbarian_player(true);
  ASSERT_NE(barbarians, nullptr);
  const int gold = barbarians->economic.gold;

  /* No raider type with a tech role has an advance two players know. */
  for (int i = 0; i < num_role_units(L_BARBARIAN_TECH); i++) {
    const int req =
        get_unit_type(get_role_unit(L_BARBARIAN_TECH, i))->tech_requirement;
    ASSERT_LE(game.global_advances[req], 1);
  }
  const auto types = static_cast<RANDOM_TYPE>(num_role_units(L_BARBARIAN));
  ASSERT_GE(types, 2u);

  /* 6 cities - 10 / (3 - 1) = 1: the draw over 30 must not exceed it. */
  std::vector<Draw> script = {{16, 12}, {10, 3}, {30, 1}, {100, 100}};
  /* 0 + 3 raiders, then myrand(3) gives 1: a fourth; then 4 < 0 + 3
   * ends it. */
  const RANDOM_TYPE counts[] = {0, 0, 0, 1, 0};
  for (int i = 0; i < 5; i++) {
    script.push_back({3, counts[i]});
    if (i < 4) {
      script.push_back({types, static_cast<RANDOM_TYPE>(i) % types});
    }
  }
  script.push_back({16, 0}); /* (0, 0): ocean, no barbarians there */
  script.push_back({10, 0});

  {
    DrawRecorder rec(script);
    summon_barbarians();
    EXPECT_TRUE(rec.script_done());
    EXPECT_EQ(rec.draws().size(), script.size());
  }

  /* The raiders of the scripted types and the leader on (11, 2). */
  std::vector<int> raiders;
  bool leader = false;
  unit_list_iterate(map_get_tile(11, 2)->units, punit) {
    ASSERT_EQ(unit_owner(punit), barbarians);
    if (punit->type == get_role_unit(L_BARBARIAN_LEADER, 0)) {
      leader = true;
    } else {
      raiders.push_back(punit->type);
    }
  } unit_list_iterate_end;
  EXPECT_TRUE(leader);
  std::vector<int> expected;
  for (RANDOM_TYPE i = 0; i < 4; i++) {
    expected.push_back(
        get_role_unit(L_BARBARIAN, static_cast<int>(i % types)));
  }
  std::sort(raiders.begin(), raiders.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(raiders, expected);
  EXPECT_EQ(barbarians->economic.gold, gold + 100);
}

/* A hut on the one-tile island: with free sea the barbarians take to a
 * boat made on it; with every neighbour held by others they stay and the
 * unit that entered dies. */
TEST_F(BarbarianTest, HutOnAnIslandTakesToABoatOrKillsTheFinder)
{
  const auto island = world_map::ISLAND;
  const int raider = get_role_unit(L_BARBARIAN, 0);

  add_unit(player(0), raider, island.x, island.y);
  EXPECT_TRUE(unleash_barbarians(island.x, island.y));
  struct player *barbarians = barbarian_of(LAND_BARBARIAN);
  ASSERT_NE(barbarians, nullptr);
  int boats = 0;
  adjc_iterate(island.x, island.y, x, y) {
    unit_list_iterate(map_get_tile(x, y)->units, punit) {
      if (unit_owner(punit) == barbarians
          && get_transporter_capacity(punit) > 0) {
        boats++;
      }
    } unit_list_iterate_end;
  } adjc_iterate_end;
  EXPECT_GE(boats, 1);
  EXPECT_EQ(units_of(player(0), island.x, island.y), 1);

  /* Now every neighbour is held by another player. */
  TearDown();
  SetUp();
  adjc_iterate(island.x, island.y, x, y) {
    add_unit(player(1), get_role_unit(L_BARBARIAN_BOAT, 0), x, y);
  } adjc_iterate_end;
  add_unit(player(0), raider, island.x, island.y);
  add_unit(player(0), raider, island.x, island.y);
  EXPECT_FALSE(unleash_barbarians(island.x, island.y));
  barbarians = barbarian_of(LAND_BARBARIAN);
  ASSERT_NE(barbarians, nullptr);
  EXPECT_EQ(units_of(player(0), island.x, island.y), 0);
  EXPECT_EQ(units_of(barbarians, island.x, island.y),
            unit_list_size(&barbarians->units));
  EXPECT_GE(unit_list_size(&barbarians->units), 3);
}

} // namespace
