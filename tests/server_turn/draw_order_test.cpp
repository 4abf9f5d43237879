/* The random draws of a new game and of added computer players, replayed
 * one by one from the same seed: saved games and replays depend on this
 * exact sequence. */
#include <algorithm>
#include <string>
#include <vector>

#include "fixture_world.h"
#include "game.h"
#include "gamehand.h"
#include "gamesetup.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "rand.h"
#include "srv_main.h"
#include "turn_fixture.h"
#include "unit.h"

namespace {

constexpr char ID_CHARS[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

class NewGameDrawsTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    fixture_world_install();
    game.rgame.init_vis_radius_sq = 2;
    /* The set-up gives every player its map of the world before the
     * units are placed. */
    players_iterate(pplayer) {
      player_map_allocate(pplayer);
    } players_iterate_end;
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      player_map_free(pplayer);
    } players_iterate_end;
    fixture_world_free();
    TurnTest::TearDown();
  }
  fixture_options options() const override
  {
    fixture_options o;

    o.xsize = 30;
    o.ysize = 12;
    o.topology_id = 0; /* no wrap: draws off the map are rejected */
    return o;
  }
};

/* Game id, then one swap draw per player, then per player the dx, dy
 * pairs until every further unit is placed. */
TEST_F(NewGameDrawsTest, IdStartsAndDispersionInThatOrder)
{
  game.settlers = 2;
  game.explorer = 2;
  game.dispersion = 2;
  const std::vector<struct map_position> starts = {{0, 0}, {14, 6}, {29, 11}};

  map.num_start_positions = 3;
  map.fixed_start_positions = false;
  map.start_positions = static_cast<struct map_position *>(
      qv_realloc(map.start_positions, 3 * sizeof(struct map_position)));
  std::copy(starts.begin(), starts.end(), map.start_positions);

  /* The replay. */
  mysrand(777);
  std::string want_id;
  for (int i = 0; i < 32; i++) {
    want_id += ID_CHARS[myrand(62)];
  }
  std::vector<struct map_position> want_starts = starts;
  for (int i = 0; i < 3; i++) {
    std::swap(want_starts[i], want_starts[myrand(3)]);
  }
  std::vector<std::vector<std::pair<int, int>>> want_units(3);
  for (int i = 0; i < 3; i++) {
    want_units[i].push_back({want_starts[i].x, want_starts[i].y});
  }
  for (int i = 0; i < 3; i++) {
    while (want_units[i].size() < 4) {
      int x = want_starts[i].x + static_cast<int>(myrand(5)) - 2;
      int y = want_starts[i].y + static_cast<int>(myrand(5)) - 2;

      if (x < 0 || x >= 30 || y < 0 || y >= 12) {
        continue;
      }
      want_units[i].push_back({x, y});
    }
  }
  const RANDOM_TYPE want_next = myrand(1000000);

  mysrand(777);
  init_new_game();

  EXPECT_EQ(std::string(game.id), want_id);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(map.start_positions[i].x, want_starts[i].x) << i;
    EXPECT_EQ(map.start_positions[i].y, want_starts[i].y) << i;

    std::vector<std::pair<int, int>> got;
    unit_list_iterate(get_player(i)->units, punit) {
      got.push_back({punit->x, punit->y});
    } unit_list_iterate_end;
    std::vector<std::pair<int, int>> want = want_units[i];
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "player " << i;
  }
  EXPECT_EQ(myrand(1000000), want_next);
}

class AiFillDrawsTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    install_nations({{"Roman", nullptr, {"Caesar", "Augustus"}, {"Livia"}},
                     {"Greek", nullptr, {"Pericles", "Solon"}, {}},
                     {"Viking", nullptr, {"Erik"}, {"Freydis"}},
                     {"Saxon", nullptr, {"Alfred", "Edgar", "Harold"}, {}},
                     {"Gaul", nullptr, {"Brennus"}, {}}});
    players_iterate(pplayer) {
      pplayer->nation = NO_NATION_SELECTED;
    } players_iterate_end;
    game.is_new_game = true;
    game.nplayers = 1;
    get_player(0)->nation = NO_NATION_SELECTED;
    init_available_nations();
    server_state = RUN_GAME_STATE;
  }
};

/* The operator's player first gets a random nation and sex; then each
 * added player: nation, the leader draws of its name, and no sex draw
 * when the name is a leader's. */
TEST_F(AiFillDrawsTest, NationThenNameThenSex)
{
  sz_strlcpy(get_player(0)->name, "Somebody");
  get_player(0)->ai.control = true;
  game.aifill = 4;
  game.max_players = 30;

  const std::vector<int> leaders = {3, 2, 2, 3, 1};

  /* The replay, with the available set kept as the server keeps it (the
   * last free nation moves into a taken one's place). */
  mysrand(4242);
  std::vector<int> avail = {0, 1, 2, 3, 4};
  auto take = [&](size_t idx) {
    const int n = avail[idx];
    avail[idx] = avail.back();
    avail.pop_back();
    return n;
  };
  std::vector<int> want_nation;
  const int first = take(myrand(static_cast<RANDOM_TYPE>(avail.size())));
  want_nation.push_back(first);
  const bool first_male = myrand(2) == 1;
  for (int i = 1; i < 4; i++) {
    const int n = take(myrand(static_cast<RANDOM_TYPE>(avail.size())));
    want_nation.push_back(n);
    /* No name is taken yet, so the first leader drawn is accepted. */
    myrand(static_cast<RANDOM_TYPE>(leaders[static_cast<size_t>(n)]));
  }
  const RANDOM_TYPE want_next = myrand(1000000);

  mysrand(4242);
  generate_ai_players();

  ASSERT_EQ(game.nplayers, 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(get_player(i)->nation, want_nation[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(get_player(0)->is_male, first_male);
  EXPECT_EQ(myrand(1000000), want_next);
}

} // namespace
