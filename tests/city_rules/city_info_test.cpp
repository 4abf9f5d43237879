/* City information to players: the full packet to the owner and
 * observers, short packets from the players' memories, removal packets,
 * and the hold-back flag of the turn's end. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "maphand.h"
#include "packets.h"
#include "player.h"
#include "unittools.h"

namespace {

class CityInfo : public CityTest {
protected:
  // Copies out the packets of one type in the order they came, and gives an empty list when none
  // matches.
  static std::vector<CapturedPacket>
  of_type(const std::vector<CapturedPacket> &all, int type)
  {
    std::vector<CapturedPacket> out;

    for (const CapturedPacket &p : all) {
      if (p.type == type) {
        out.push_back(p);
      }
    }
    return out;
  }
};

TEST_F(CityInfo, TheOwnerGetsTheFullPacketAsTheCityIs)
{
  struct city *pcity = found(0, 4, 4, "Fulltown");

  set_size(pcity, 3);
  city_add_improvement(pcity, B_GRANARY);
  pcity->food_stock = 7;
  pcity->shield_stock = 5;
  worklist_append(&pcity->worklist, FX_UNIT_SETTLERS, true);
  city_refresh(pcity);
  drain_all();
  // Cleared by hand, so that the check below shows the send itself setting it again.
  pcity->synced = false;
  send_city_info(p(0), pcity);
  EXPECT_TRUE(pcity->synced);

  // packets(0) empties player 0's capture, so everything wanted from it is filtered out in this
  // one call.
  const auto infos = of_type(packets(0), PACKET_CITY_INFO);

  ASSERT_EQ(infos.size(), 1u);

  const auto &info = infos[0].as<packet_city_info>();

  EXPECT_EQ(info.id, pcity->id);
  EXPECT_EQ(info.owner, 0);
  EXPECT_STREQ(info.name, "Fulltown");
  EXPECT_EQ(info.size, 3);
  EXPECT_EQ(info.food_stock, 7);
  EXPECT_EQ(info.shield_stock, 5);
  // The surpluses follow from the tiles being worked, so they are compared with the city itself,
  // while the stocks above were set by hand.
  EXPECT_EQ(info.food_surplus, pcity->food_surplus);
  EXPECT_EQ(info.shield_surplus, pcity->shield_surplus);
  EXPECT_EQ(info.ppl_elvis, pcity->ppl_elvis);
  EXPECT_EQ(info.currently_building, pcity->currently_building);
  EXPECT_EQ(info.is_building_unit, pcity->is_building_unit);

  std::string improvements;
  std::string city_map;

  // The packet holds one character per improvement id, '1' for built. With four types and only ids
  // 0 and 2 built, the string would be 1010.
  for (int id = 0; id < game.num_impr_types; id++) {
    improvements += city_got_building(pcity, id) ? '1' : '0';
  }
  // The inner loop runs over x, so the string goes row by row and cell (x, y) sits at y *
  // CITY_MAP_SIZE + x. Swapping the loops would compare a mirrored map.
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      city_map += static_cast<char>('0' + pcity->city_map[x][y]);
    }
  }
  EXPECT_EQ(std::string(info.improvements), improvements);
  EXPECT_EQ(std::string(info.city_map), city_map);

  int id;
  bool is_unit;

  // An ASSERT, because id and is_unit have no value of their own until the peek fills them in.
  ASSERT_TRUE(worklist_peek(&info.worklist, &id, &is_unit));
  EXPECT_EQ(id, FX_UNIT_SETTLERS);
  EXPECT_TRUE(is_unit);

  /* Other players who see the tile get the short packet. */
  EXPECT_TRUE(of_type(packets(1), PACKET_CITY_INFO).empty());
}

TEST_F(CityInfo, HeldBackFromTheOwnerButNotFromOthers)
{
  struct city *pcity = found(0, 4, 4, "Held");

  drain_all();
  nocity_send = true;
  // Starts as not synced, so that a held-back send can be told from a completed one by the flag
  // alone.
  pcity->synced = false;
  send_city_info(p(0), pcity);
  // The flag stays false because the owner has not been served. sync_cities() must not serve it
  // either while the hold-back is on.
  EXPECT_FALSE(pcity->synced);
  sync_cities();
  EXPECT_TRUE(packets(0).empty());

  // A null player stands for everyone. This marks the city as synced although the owner's full
  // packet is still held back, and the other players get their short packet as usual.
  send_city_info(nullptr, pcity);
  EXPECT_TRUE(pcity->synced);
  EXPECT_TRUE(of_type(packets(0), PACKET_CITY_INFO).empty());

  const auto shorts = of_type(packets(1), PACKET_SHORT_CITY);

  ASSERT_EQ(shorts.size(), 1u);
  EXPECT_EQ(shorts[0].as<packet_short_city>().id, pcity->id);
  // Switched off again so that the hold-back does not reach beyond this test.
  nocity_send = false;
}

TEST_F(CityInfo, ShortPacketsComeFromTheMemory)
{
  struct city *pcity = found(0, 4, 4, "Seen");

  set_size(pcity, 2);
  drain_all();
  send_city_info(nullptr, pcity);

  const auto shorts = of_type(packets(1), PACKET_SHORT_CITY);

  ASSERT_EQ(shorts.size(), 1u);

  const auto &sc = shorts[0].as<packet_short_city>();

  EXPECT_STREQ(sc.name, "Seen");
  EXPECT_EQ(sc.size, 2);
  EXPECT_EQ(sc.owner, 0);
  EXPECT_EQ(sc.x, 4);
  EXPECT_EQ(sc.y, 4);
  EXPECT_TRUE(sc.capital);
  EXPECT_EQ(sc.tile_trade, 0);

  // What player 1 remembers of the tile is kept apart from the city, and the packet above has to
  // agree with it.
  const struct dumb_city *memory = map_get_player_tile(4, 4, p(1))->city;

  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->size, 2);

  /* Unchanged: no update; a new name: an update. */
  EXPECT_FALSE(update_dumb_city(p(1), pcity));
  // Only the real city is renamed here. The memory still says "Seen", and that difference is what
  // makes the next call report a change.
  strcpy(pcity->name, "Renamed");
  EXPECT_TRUE(update_dumb_city(p(1), pcity));
  EXPECT_STREQ(map_get_player_tile(4, 4, p(1))->city->name, "Renamed");

  /* refresh_dumb_city sends only where the memory changed. */
  drain_all();
  // Player 1's memory took the new name in the direct call above, so nothing is left to send to
  // it. Player 2 still remembers "Seen" and gets one packet.
  refresh_dumb_city(pcity);
  EXPECT_TRUE(of_type(packets(1), PACKET_SHORT_CITY).empty());
  EXPECT_EQ(of_type(packets(2), PACKET_SHORT_CITY).size(), 1u);
  // A unit inside changes what others can tell about the city, namely that it is occupied. The
  // drain comes after the creation so that only packets from the refresh are counted.
  create_unit(p(0), 4, 4, FX_UNIT_WARRIORS, false, 0, -1);
  drain_all();
  refresh_dumb_city(pcity);

  const auto occupied = of_type(packets(1), PACKET_SHORT_CITY);

  ASSERT_EQ(occupied.size(), 1u);
  EXPECT_TRUE(occupied[0].as<packet_short_city>().occupied);
  // The owner knows the city in full, so the refresh sends it no short packet.
  EXPECT_TRUE(of_type(packets(0), PACKET_SHORT_CITY).empty());
}

TEST_F(CityInfo, AGoneCityIsRemovedFromTheMemoriesOfThoseWhoSeeIt)
{
  struct city *pcity = found(0, 4, 4, "Gone");
  // Saved now, because pcity must not be read once remove_city has run.
  const int id = pcity->id;

  send_city_info(nullptr, pcity);
  // Without a memory to begin with, the null check at the end would prove nothing.
  ASSERT_NE(map_get_player_tile(4, 4, p(1))->city, nullptr);
  drain_all();
  remove_city(pcity);

  const auto removals = of_type(packets(1), PACKET_REMOVE_CITY);

  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].as<packet_generic_integer>().value, id);
  EXPECT_EQ(map_get_player_tile(4, 4, p(1))->city, nullptr);
}

TEST_F(CityInfo, AnObserverGetsEveryCityAndNothingElse)
{
  struct city *a = found(0, 4, 4, "Alpha");
  struct city *b = found(1, 10, 6, "Beta");
  // The connection belongs to no player, so what it gets cannot come from a player's memory.
  CaptureConn &observer = world_->add_capture("watcher", nullptr, true);

  drain_all();
  observer.take();

  // A list with a single member aims the send at the observer alone. It lives on the stack, so its
  // links are taken out again after use.
  struct conn_list just_observer;

  conn_list_init(&just_observer);
  conn_list_insert(&just_observer, observer.conn());
  send_all_known_cities(&just_observer);
  conn_list_unlink_all(&just_observer);

  const auto all = observer.take();
  std::vector<int> ids;

  for (const CapturedPacket &seen : all) {
    EXPECT_NE(seen.type, PACKET_SHORT_CITY);
    if (seen.type == PACKET_CITY_INFO) {
      ids.push_back(seen.as<packet_city_info>().id);
    }
  }
  /* Native index order: Alpha's row comes first. */
  EXPECT_EQ(ids, (std::vector<int>{a->id, b->id}));

  /* And a player gets only the cities it remembers: its own in full. */
  struct conn_list just_player;

  conn_list_init(&just_player);
  conn_list_insert(&just_player, capture(0).conn());
  send_all_known_cities(&just_player);
  conn_list_unlink_all(&just_player);

  const auto mine = packets(0);
  int full = 0, short_ = 0;

  for (const CapturedPacket &seen : mine) {
    // Each comparison counts as 1 or 0, so the sums are the numbers of full and short packets.
    full += seen.type == PACKET_CITY_INFO;
    short_ += seen.type == PACKET_SHORT_CITY;
  }
  EXPECT_EQ(full, 1);
  // Player 0 need not have seen Beta, so the expected count is read from its memory: 1 if it
  // remembers a city there, otherwise 0.
  EXPECT_EQ(short_, map_get_player_tile(10, 6, p(0))->city ? 1 : 0);
}

TEST_F(CityInfo, CapitalOnlyWhileTheRememberedIdMatches)
{
  struct city *pcity = found(0, 4, 4, "Crown");

  send_city_info(nullptr, pcity);

  struct packet_short_city sc = {};

  package_dumb_city(p(1), 4, 4, &sc);
  EXPECT_TRUE(sc.capital);
  // The memory now names a city other than the one on the tile. The packet must repeat the
  // remembered id but drop the capital mark, which holds only for the matching city.
  map_get_player_tile(4, 4, p(1))->city->id = pcity->id + 1000;
  package_dumb_city(p(1), 4, 4, &sc);
  EXPECT_FALSE(sc.capital);
  EXPECT_EQ(sc.id, pcity->id + 1000);
}

} // namespace

namespace {

/* With fog of war: other players see a city only while they see its tile,
 * or through a trade route. */
class FoggedCityInfo : public CityTest {
protected:
  world_options world() const override
  {
    // Keeps the rules and the number of players of the plain fixture and changes only the fog.
    world_options o = CityTest::world();

    o.fogofwar = true;
    return o;
  }
  static std::vector<packet_short_city>
  shorts_of(const std::vector<CapturedPacket> &packets)
  {
    return records_of<packet_short_city>(packets, PACKET_SHORT_CITY);
  }
};

TEST_F(FoggedCityInfo, GrowthReachesTheOtherPlayerOnlyWhenSeenAgain)
{
  struct city *pcity = found(0, 4, 4, "Hidden");

  // If player 1 already saw the tile, the unfogging below would show nothing new.
  ASSERT_FALSE(map_is_known_and_seen(4, 4, p(1)));
  drain_all();

  /* Player 1 comes to see the city, then looks away. */
  unfog_area(p(1), 4, 4, 1);

  auto seen = shorts_of(packets(1));

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].size, 1);
  // The same centre and radius as in the unfogging, so exactly the sight given there is taken
  // back.
  fog_area(p(1), 4, 4, 1);
  ASSERT_FALSE(map_is_known_and_seen(4, 4, p(1)));

  /* The city grows while fogged. */
  pcity->food_surplus = 2;
  // A full food box for size 1, so that the call below takes the city to 2.
  pcity->food_stock = city_granary_size(1);
  city_increase_size(pcity);
  ASSERT_EQ(pcity->size, 2);
  send_city_info(nullptr, pcity);
  EXPECT_TRUE(shorts_of(packets(1)).empty());
  // Player 1 was not only sent nothing: its memory is untouched too and still says 1 while the
  // city is 2.
  EXPECT_EQ(map_get_player_tile(4, 4, p(1))->city->size, 1);

  /* A remembered city is sent as remembered. */
  send_city_info(p(1), pcity);
  seen = shorts_of(packets(1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].size, 1);

  /* Seen again: the city as it is. */
  unfog_area(p(1), 4, 4, 1);
  seen = shorts_of(packets(1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].size, 2);
}

TEST_F(FoggedCityInfo, ATradeRouteShowsTheCityUnderFog)
{
  struct city *theirs = found(0, 2, 2, "Faraway");
  struct city *mine = found(1, 12, 8, "Homeport");

  ASSERT_FALSE(map_is_known_and_seen(2, 2, p(1)));
  establish_trade_route(theirs, mine);
  // Refreshed after the route is made, so that tile_trade is up to date before it is sent and
  // compared.
  city_refresh(theirs);
  drain_all();
  send_city_info(nullptr, theirs);

  const auto seen = shorts_of(packets(1));

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, theirs->id);
  EXPECT_EQ(seen[0].tile_trade, theirs->tile_trade);
  /* A third player without a route and without sight gets nothing. */
  EXPECT_TRUE(shorts_of(packets(2)).empty());
}

} // namespace
