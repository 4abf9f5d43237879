/* The whole state that a client gets at game start comes in one fixed
 * order: clients build their picture of the game in that order. */
#include <algorithm>
#include <vector>

#include "fixture_world.h"
#include "game.h"
#include "gamesetup.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "turn_fixture.h"

namespace {

class SendAllInfoTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    fixture_world_install();
  }
  void TearDown() override
  {
    fixture_world_free();
    TurnTest::TearDown();
  }
};

TEST_F(SendAllInfoTest, GameThenMapThenPlayersThenConnections)
{
  struct player *p0 = get_player(0);
  struct connection *c0 = add_conn("user0", p0);

  (void)types_received(c0);

  send_all_info(&game.game_connections);

  const std::vector<int> types = types_received(c0);
  /* (Spaceships, tiles, cities and units follow the connections.) */
  const std::vector<int> order = {PACKET_GAME_INFO, PACKET_MAP_INFO,
                                  PACKET_PLAYER_INFO, PACKET_CONN_INFO};
  size_t last_end = 0;

  for (size_t i = 0; i < order.size(); i++) {
    const auto first = std::find(types.begin(), types.end(), order[i]);

    ASSERT_NE(first, types.end()) << "type " << order[i];
    /* Every packet of the kind comes after all of the kind before. */
    EXPECT_GE(static_cast<size_t>(first - types.begin()), last_end)
        << "type " << order[i];
    const auto last = std::find(types.rbegin(), types.rend(), order[i]);
    last_end = static_cast<size_t>(types.rend() - last);
  }
}

} // namespace
