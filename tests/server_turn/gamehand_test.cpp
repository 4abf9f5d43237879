/* New game: the game id, start positions and starting units; the turn
 * timeout's growth; the new year. */
#include <algorithm>
#include <cstring>
#include <string>

#include "fixture_world.h"
#include "game.h"
#include "gamehand.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "packets.h"
#include "player.h"
#include "rand.h"
#include "turn_fixture.h"
#include "unit.h"

namespace {

using GameHandTest = TurnTest;

TEST_F(GameHandTest, GameIdIs32CharactersOfTheSetAndFollowsTheSeed)
{
  // Both runs start from seed 99, so the id must come from the shared random generator alone; a
  // draw between the seeding and the call would shift its characters.
  mysrand(99);
  init_game_id();
  // This copies the text, because the second init_game_id() writes into the same game.id.
  const std::string first = game.id;

  mysrand(99);
  init_game_id();

  EXPECT_EQ(first, std::string(game.id));
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            std::string::npos);
}

/* timeoutincrease with interval 2, added interval 1, increment 10 and
 * multiplier 2 from a timeout of 60. */
TEST_F(GameHandTest, TimeoutGrowsByItsIntervals)
{
  // With the counter at 1 and an interval of 2, the first call only counts. The second adds 10,
  // doubles the increment to 20 and lengthens the interval to 3. The additions therefore fall on
  // calls 2, 5 and 9: 60 + 10 = 70, 70 + 20 = 90, 90 + 40 = 130.
  game.timeout = 60;
  game.timeoutint = 2;
  game.timeoutintinc = 1;
  game.timeoutinc = 10;
  game.timeoutincmult = 2;
  game.timeoutcounter = 1;

  const int expected[] = {60, 70, 70, 70, 90, 90, 90, 90, 130};

  for (int turn = 0; turn < 9; turn++) {
    update_timeout();
    EXPECT_EQ(game.timeout, expected[turn]) << "after turn " << turn + 1;
  }
}

TEST_F(GameHandTest, TimeoutIsFixedAtItsLimits)
{
  struct connection *pconn = add_conn("watcher", get_player(0));

  // An interval of 1 with the counter at 1 makes the very next call add the increment. The sum
  // would be 5 above the maximum, so it is cut to the maximum, and the zeroed interval and
  // increment stop further growth.
  game.timeout = GAME_MAX_TIMEOUT - 5;
  game.timeoutint = 1;
  game.timeoutinc = 10;
  game.timeoutincmult = 1;
  game.timeoutcounter = 1;
  update_timeout();
  EXPECT_EQ(game.timeout, GAME_MAX_TIMEOUT);
  EXPECT_EQ(game.timeoutint, 0);
  EXPECT_EQ(game.timeoutinc, 0);

  game.timeout = 5;
  // The upper limit has just zeroed the interval and the increment, so both are set again; with an
  // interval of 0 the call would leave the timeout alone. Here 5 - 10 gives -5, which becomes 0.
  game.timeoutint = 1;
  game.timeoutinc = -10;
  game.timeoutcounter = 1;
  update_timeout();
  EXPECT_EQ(game.timeout, 0);

  // The messages are collected once, after both limits were hit, so this list has to hold both
  // texts.
  const auto texts = texts_received(pconn);

  EXPECT_TRUE(std::count(texts.begin(), texts.end(),
                         "The turn timeout has exceeded its maximum value, "
                         "fixing at its maximum"));
  EXPECT_TRUE(std::count(texts.begin(), texts.end(),
                         "The turn timeout is smaller than zero, fixing at "
                         "zero."));
}

TEST_F(GameHandTest, TimeoutWithoutIntervalOrTimerStays)
{
  // A timeout of 0 means that no timer runs. The interval and increment are set so that only the
  // missing timer can keep the value at 0.
  game.timeout = 0;
  game.timeoutint = 1;
  game.timeoutinc = 10;
  update_timeout();
  EXPECT_EQ(game.timeout, 0);

  // The opposite case: a timer runs, but an interval of 0 switches its growth off although the
  // increment is still 10.
  game.timeout = 30;
  game.timeoutint = 0;
  update_timeout();
  EXPECT_EQ(game.timeout, 30);
}

TEST_F(GameHandTest, NewYearClearsTurnDoneAndAnnouncesTheYear)
{
  struct connection *pconn = add_conn("watcher", get_player(0));

  // A finished turn and an idle count of 3 are set first, so that the cleared flag and the step to
  // 4 are visible changes.
  get_player(0)->turn_done = true;
  get_player(0)->nturns_idle = 3;
  game.turn = 4;
  send_year_to_clients(-3900);

  EXPECT_FALSE(get_player(0)->turn_done);
  EXPECT_EQ(get_player(0)->nturns_idle, 4);

  const auto types = types_received(pconn);

  EXPECT_NE(std::find(types.begin(), types.end(), PACKET_NEW_YEAR),
            types.end());
}

/* ---- starting units ----------------------------------------------------- */

class NewGameTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    fixture_world_install();
    // The radius is squared: a tile one step away diagonally has distance 1 + 1 = 2 and is still
    // inside, while (2, 1) away gives 5 and is outside. The hut test relies on these two tiles.
    game.rgame.init_vis_radius_sq = 2;
    /* The set-up gives every player its map of the world before the
     * units are placed. */
    players_iterate(pplayer) {
      player_map_allocate(pplayer);
    } players_iterate_end;
  }
  void TearDown() override
  {
    // The player maps are freed before the world and the base fixture are taken down, the reverse
    // of the order in SetUp().
    players_iterate(pplayer) {
      player_map_free(pplayer);
    } players_iterate_end;
    fixture_world_free();
    TurnTest::TearDown();
  }

  fixture_options options() const override
  {
    fixture_options o;

    o.xsize = 24;
    o.ysize = 16;
    return o;
  }

  /* The map's start positions. */
  static void set_starts(std::initializer_list<struct map_position> starts,
                         bool fixed)
  {
    // The count and the array must change together. The array is resized in place, so this can be
    // called again within one test, and the old positions are overwritten in the order given.
    map.num_start_positions = static_cast<int>(starts.size());
    map.fixed_start_positions = fixed;
    map.start_positions = static_cast<struct map_position *>(qv_realloc(
        map.start_positions, starts.size() * sizeof(struct map_position)));
    std::copy(starts.begin(), starts.end(), map.start_positions);
  }

  static int units_at(const struct player *pplayer, int x, int y, int type)
  {
    int n = 0;

    unit_list_iterate(pplayer->units, punit) {
      if (punit->x == x && punit->y == y && punit->type == type) {
        n++;
      }
    } unit_list_iterate_end;
    return n;
  }
};

TEST_F(NewGameTest, WithoutDispersionEveryUnitStandsOnTheStart)
{
  game.settlers = 2;
  game.explorer = 1;
  game.dispersion = 0;
  set_starts({{2, 2}, {10, 5}, {18, 10}}, false);

  init_new_game();

  players_iterate(pplayer) {
    // The start is read after init_new_game(), since positions that are not fixed are shuffled
    // among the players; afterwards the entry at a player's number is that player's own.
    const struct map_position start = map.start_positions[pplayer->player_no];

    EXPECT_EQ(unit_list_size(&pplayer->units), 3);
    EXPECT_EQ(units_at(pplayer, start.x, start.y, FX_UNIT_SETTLERS), 2);
    EXPECT_EQ(units_at(pplayer, start.x, start.y, FX_UNIT_EXPLORER), 1);
  } players_iterate_end;
}

TEST_F(NewGameTest, DispersedUnitsStayOnTheStartsLandNearby)
{
  game.settlers = 3;
  game.explorer = 2;
  game.dispersion = 2;
  /* Ocean west of x = 3 and a second continent east of x = 8. */
  fixture_fill_terrain(0, 0, 3, 16, T_OCEAN);
  // The continent numbers are written by hand to match the terrain: 0 for ocean, 1 for x from 3 to
  // 7, and 2 from x = 8 on.
  whole_map_iterate(x, y) {
    map_set_continent(x, y,
                      map_get_terrain(x, y) == T_OCEAN ? 0 : (x >= 8 ? 2 : 1));
  } whole_map_iterate_end;
  // With a dispersion of 2 the first start reaches x = 2, which is ocean, and the second reaches x
  // = 8 and 9 on the other continent, so both can draw tiles that must be refused. The third has
  // only its own land around it.
  set_starts({{4, 4}, {7, 10}, {12, 4}}, false);

  init_new_game();

  players_iterate(pplayer) {
    const struct map_position start = map.start_positions[pplayer->player_no];

    EXPECT_EQ(unit_list_size(&pplayer->units), 5);
    unit_list_iterate(pplayer->units, punit) {
      // Plain differences are enough, because no start is within 2 tiles of the map's edge and
      // wrapping cannot come into play.
      EXPECT_LE(std::abs(punit->x - start.x), 2);
      EXPECT_LE(std::abs(punit->y - start.y), 2);
      EXPECT_NE(map_get_terrain(punit->x, punit->y), T_OCEAN);
      EXPECT_EQ(map_get_continent(punit->x, punit->y),
                map_get_continent(start.x, start.y));
    } unit_list_iterate_end;
  } players_iterate_end;
}

TEST_F(NewGameTest, HutOnTheStartIsGoneAndTheStartIsRevealed)
{
  game.settlers = 1;
  game.explorer = 0;
  set_starts({{5, 5}, {12, 5}, {18, 10}}, false);
  map_set_special(5, 5, S_HUT);
  map_set_special(12, 5, S_HUT);
  map_set_special(18, 10, S_HUT);
  /* The units see only their neighbours, so that the circle of the start
   * shows beyond them. */
  for (int t = 0; t < game.num_unit_types; t++) {
    unit_types[t].vision_range = 1;
  }

  init_new_game();

  EXPECT_FALSE(map_has_special(5, 5, S_HUT));
  EXPECT_FALSE(map_has_special(12, 5, S_HUT));
  EXPECT_FALSE(map_has_special(18, 10, S_HUT));
  players_iterate(pplayer) {
    const struct map_position s = map.start_positions[pplayer->player_no];

    EXPECT_TRUE(map_is_known(s.x + 1, s.y + 1, pplayer));
    EXPECT_FALSE(map_is_known(s.x + 2, s.y + 1, pplayer));
  } players_iterate_end;
}

TEST_F(NewGameTest, NationStartsGoToTheirNationsAndTheRestIsDrawn)
{
  game.settlers = 1;
  game.explorer = 0;
  /* Positions 0 to 3 belong to nations 0 to 3; player 1's nation number
   * is past them, so it draws one of the two that nobody's nation
   * claims. */
  get_player(0)->nation = 0;
  // Nations 0 and 2 claim the positions with x = 1 and x = 11, which leaves x = 6 and x = 16 for
  // this player.
  get_player(1)->nation = 7;
  get_player(2)->nation = 2;
  set_starts({{1, 1}, {6, 1}, {11, 1}, {16, 1}}, true);

  init_new_game();

  EXPECT_EQ(map.start_positions[0].x, 1);
  EXPECT_EQ(map.start_positions[2].x, 11);
  /* Player 1 drew one of the two positions left. */
  EXPECT_TRUE(map.start_positions[1].x == 6 || map.start_positions[1].x == 16);
  EXPECT_EQ(
      units_at(get_player(1), map.start_positions[1].x, 1, FX_UNIT_SETTLERS),
      1);
  /* The position nobody got is kept after the players'. */
  EXPECT_EQ(map.start_positions[3].x, map.start_positions[1].x == 6 ? 16 : 6);
}

TEST_F(NewGameTest, SameSeedSameGame)
{
  game.settlers = 2;
  game.explorer = 1;
  game.dispersion = 3;

  auto run = [&]() {
    // Seed and start positions are both put back for each run: the draws continue from the
    // generator's state, and the previous run left the positions in shuffled order.
    mysrand(12345);
    set_starts({{3, 3}, {12, 6}, {20, 12}}, false);
    init_new_game();

    std::string picture = game.id;

    for (int i = 0; i < 3; i++) {
      picture += " " + std::to_string(map.start_positions[i].x) + ","
                 + std::to_string(map.start_positions[i].y);
    }
    players_iterate(pplayer) {
      unit_list_iterate(pplayer->units, punit) {
        picture +=
            " " + std::to_string(punit->x) + "," + std::to_string(punit->y);
      } unit_list_iterate_end;
    } players_iterate_end;
    return picture;
  };

  const std::string first = run();

  // The first run's units have to go, or the second picture would list them as well. Taking the
  // first unit until the list is empty avoids walking a list that shrinks underneath.
  players_iterate(pplayer) {
    while (unit_list_size(&pplayer->units) > 0) {
      game_remove_unit(unit_list_get(&pplayer->units, 0));
    }
  } players_iterate_end;
  EXPECT_EQ(run(), first);
}

} // namespace
