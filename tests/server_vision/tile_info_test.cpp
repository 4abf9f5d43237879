/* What each connection is told about a tile, the whole known map at once,
 * and map knowledge passed from one player to another. */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "connection.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "test_world.h"

namespace {

using Pos = std::pair<int, int>;

class TileInfoTest : public ZyrServerWorldTest {};

/* A tile that changes under fog is sent with what the player remembers,
 * with the current owner and continent; seen again, it arrives as it is
 * now. */
TEST_F(TileInfoTest, FoggedTileKeepsTheMemoryUntilSeenAgain)
{
  struct player *me = player(0), *other = player(1);
  const int x = world_map::EAST_LAND.x, y = world_map::EAST_LAND.y;
  const int continent = map_get_continent(x, y);

  unfog_area(me, x, y, 0);
  auto tiles = tiles_of(capture(0).take());
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].type, T_GRASSLAND);
  EXPECT_EQ(tiles[0].owner, 65535); /* no border owner */
  EXPECT_EQ(tiles[0].continent, continent);

  fog_area(me, x, y, 0);
  capture(0).clear();

  /* The land changes while the player does not see it. */
  map_set_terrain(x, y, T_HILLS);
  map_set_special(x, y, S_IRRIGATION);
  map_set_owner(x, y, other);
  map_set_continent(x, y, continent + 7);
  send_tile_info(nullptr, x, y);

  tiles = tiles_of(capture(0).take());
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].known, TILE_KNOWN_FOGGED);
  EXPECT_EQ(tiles[0].type, T_GRASSLAND);
  EXPECT_EQ(tiles[0].special, S_NO_SPECIAL);
  EXPECT_EQ(tiles[0].owner, other->player_no);
  EXPECT_EQ(tiles[0].continent, continent + 7);
  EXPECT_EQ(map_get_player_tile(x, y, me)->terrain, T_GRASSLAND);
  /* Who has never known the tile is told nothing. */
  EXPECT_TRUE(tiles_of(capture(1).take()).empty());

  unfog_area(me, x, y, 0);
  tiles = tiles_of(capture(0).take());
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].known, TILE_KNOWN);
  EXPECT_EQ(tiles[0].type, T_HILLS);
  EXPECT_EQ(tiles[0].special, S_IRRIGATION);
  EXPECT_EQ(tiles[0].owner, other->player_no);
  EXPECT_EQ(map_get_player_tile(x, y, me)->terrain, T_HILLS);
}

/* A change on a tile the player sees reaches it at once and refreshes its
 * memory. */
TEST_F(TileInfoTest, SeenTileChangeIsSentAndRemembered)
{
  struct player *me = player(0);

  unfog_area(me, 9, 4, 0);
  capture(0).clear();
  map_set_special(9, 4, S_ROAD);
  send_tile_info(nullptr, 9, 4);

  const auto tiles = tiles_of(capture(0).take());

  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].known, TILE_KNOWN);
  EXPECT_EQ(tiles[0].special, S_ROAD);
  EXPECT_EQ(map_get_player_tile(9, 4, me)->special, S_ROAD);
}

/* A change is remembered by every player that sees the tile, also when
 * none of its connections is told (a computer player, a player away);
 * whoever does not see it keeps the old memory. */
TEST_F(TileInfoTest, SeenTileChangeIsRememberedWithoutAConnection)
{
  struct player *told = player(0), *untold = player(1), *fogged = player(2);
  const int x = world_map::EAST_LAND.x, y = world_map::EAST_LAND.y;

  for (struct player *p : {told, untold, fogged}) {
    unfog_area(p, x, y, 0);
  }
  fog_area(fogged, x, y, 0);
  map_set_terrain(x, y, T_HILLS);
  map_set_special(x, y, S_ROAD);
  send_tile_info(capture(0).conn()->self, x, y);

  for (struct player *p : {told, untold}) {
    EXPECT_EQ(map_get_player_tile(x, y, p)->terrain, T_HILLS) << p->name;
    EXPECT_EQ(map_get_player_tile(x, y, p)->special, S_ROAD) << p->name;
  }
  EXPECT_EQ(map_get_player_tile(x, y, fogged)->terrain, T_GRASSLAND);
  EXPECT_EQ(map_get_player_tile(x, y, fogged)->special, S_NO_SPECIAL);
}

/* Without the continent and borders capabilities the packet is 9 bytes
 * long with its header; with them 4 more. */
TEST_F(TileInfoTest, CapabilitiesDecideTheFields)
{
  CaptureConn &old_client =
      world_->add_capture("oldclient", player(0), false, "+1.14.0");

  unfog_area(player(0), 9, 4, 0);

  const auto old_packets = old_client.take();

  ASSERT_EQ(old_packets.size(), 1u);
  EXPECT_EQ(old_client.last_sizes(), std::vector<int>{9});
  EXPECT_EQ(old_packets[0].as<packet_tile_info>().known, TILE_KNOWN);

  const auto packets = capture(0).take();

  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(capture(0).last_sizes(), std::vector<int>{13});
}

/* The largest amount of output waiting in a connection's buffer while
 * packets are queued. */
int most_buffered = 0;
void note_buffered(struct connection *pc, int, int, int)
{
  most_buffered = std::max(most_buffered, pc->send_buffer->ndata);
}

/* An observer without a player gets every tile as seen; a connection with
 * neither player nor observer status nothing; a player what it knows.  No
 * more than about one row waits in the buffers. */
TEST_F(TileInfoTest, AllKnownTilesPerReceiverFlushedRowByRow)
{
  CaptureConn &observer = world_->add_capture("watcher", nullptr, true);
  CaptureConn &detached = world_->add_capture("nobody", nullptr, false);
  struct player *me = player(0);

  unfog_area(me, 2, 4, 1);
  show_area(me, 14, 8, 0);
  for (int i = 0; i < 3; i++) {
    capture(i).clear();
  }

  most_buffered = 0;
  observer.conn()->outgoing_packet_notify = note_buffered;
  /* Into every game connection; the detached one is not among them. */
  send_all_known_tiles(nullptr);
  observer.conn()->outgoing_packet_notify = nullptr;

  const auto seen_all = tiles_of(observer.take());

  EXPECT_EQ(static_cast<int>(seen_all.size()), map_num_tiles());
  for (size_t i = 0; i < seen_all.size(); i++) {
    int x, y;

    index_to_map_pos(&x, &y, static_cast<int>(i));
    EXPECT_EQ((Pos{seen_all[i].x, seen_all[i].y}), (Pos{x, y}));
    EXPECT_EQ(seen_all[i].known, TILE_KNOWN);
    EXPECT_EQ(seen_all[i].type, map_get_terrain(x, y));
  }
  /* 13 bytes a tile: never much more than a row of 16 in the buffer. */
  EXPECT_GT(most_buffered, 0);
  EXPECT_LE(most_buffered, 13 * world_map::XSIZE);

  const auto mine = tiles_of(capture(0).take());
  std::set<Pos> got;

  for (const auto &t : mine) {
    got.insert({t.x, t.y});
    EXPECT_EQ(t.known,
              (t.x == 14 && t.y == 8) ? TILE_KNOWN_FOGGED : TILE_KNOWN);
  }
  EXPECT_EQ(mine.size(), 10u);
  EXPECT_TRUE(got.count({14, 8}));
  EXPECT_TRUE(tiles_of(capture(1).take()).empty());

  send_all_known_tiles(detached.conn()->self);
  EXPECT_TRUE(detached.take().empty());
}

/* A sea map passes ocean tiles only. */
TEST_F(TileInfoTest, SeaMapPassesOceanOnly)
{
  struct player *from = player(0), *to = player(1);

  unfog_area(from, 4, 3, 1); /* the bay, the river mouth and their coast */
  give_seamap_from_player_to_player(from, to);

  square_iterate(4, 3, 1, x, y) {
    EXPECT_EQ(map_is_known(x, y, to), map_get_terrain(x, y) == T_OCEAN)
        << x << "," << y;
  } square_iterate_end;
  for (const auto &t : tiles_of(capture(1).take())) {
    EXPECT_EQ(map_get_terrain(t.x, t.y), T_OCEAN);
    /* What the giver saw, fogged: the receiver does not see it itself. */
    EXPECT_EQ(t.known, TILE_KNOWN_FOGGED);
  }
}

/* Equal years keep the receiver's memory; a receiver who sees the tile is
 * never overwritten; an older memory gives way to a newer one. */
TEST_F(TileInfoTest, MapExchangeKeepsTheNewerMemory)
{
  struct player *from = player(0), *to = player(1);
  const int x = 12, y = 3;

  /* Both saw the tile in the same year, as different land. */
  unfog_area(from, x, y, 0);
  fog_area(from, x, y, 0);
  map_set_terrain(x, y, T_FOREST);
  unfog_area(to, x, y, 0);
  fog_area(to, x, y, 0);
  capture(1).clear();

  give_tile_info_from_player_to_player(from, to, x, y);
  EXPECT_EQ(map_get_player_tile(x, y, to)->terrain, T_FOREST);
  EXPECT_TRUE(capture(1).take().empty());

  /* The giver saw it later. */
  game.year += 50;
  map_set_terrain(x, y, T_PLAINS);
  unfog_area(from, x, y, 0);
  fog_area(from, x, y, 0);
  give_tile_info_from_player_to_player(from, to, x, y);
  EXPECT_EQ(map_get_player_tile(x, y, to)->terrain, T_PLAINS);
  EXPECT_EQ(map_get_player_tile(x, y, to)->last_updated, game.year);
  EXPECT_EQ(tiles_of(capture(1).take()).size(), 1u);

  /* The receiver sees it: nothing it is given changes that. */
  map_set_terrain(x, y, T_HILLS);
  unfog_area(to, x, y, 0);
  game.year += 50;
  map_get_player_tile(x, y, from)->terrain = T_SWAMP;
  map_get_player_tile(x, y, from)->last_updated =
      static_cast<std::int16_t>(game.year);
  capture(1).clear();
  give_tile_info_from_player_to_player(from, to, x, y);
  EXPECT_EQ(map_get_player_tile(x, y, to)->terrain, T_HILLS);
  EXPECT_TRUE(capture(1).take().empty());
}

/* Given knowledge reaches the receiver's own receivers too, and pending
 * sightings there become real. */
TEST_F(TileInfoTest, GivenTileReachesTheReceiversVisionPartners)
{
  struct player *from = player(0), *to = player(1), *partner = player(2);

  give_shared_vision(to, partner);
  map_unfog_pseudo_city_area(to, 9, 4); /* to's city next to the isthmus */
  unfog_area(from, 10, 4, 0);
  fog_area(from, 10, 4, 0);

  give_tile_info_from_player_to_player(from, to, 10, 4);
  EXPECT_TRUE(map_is_known(10, 4, to));
  EXPECT_TRUE(map_is_known(10, 4, partner));
  /* to's city sighting was waiting for the tile: now it sees it, and so
   * does the partner through to's vision. */
  EXPECT_EQ(map_get_known(10, 4, to), TILE_KNOWN);
  EXPECT_EQ(map_get_seen(10, 4, partner), 1);
  EXPECT_EQ(map_get_pending_seen(to, 10, 4), 0);
}

} // namespace
