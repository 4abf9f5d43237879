/* The agents framework and the city governor agent on the recording GUI:
 * notices collected while frozen, level order, and a governed city
 * arranged through the real request and wait path. */
#include <unistd.h>

#include <cstring>
#include <vector>

#include "agents.h"
#include "attribute_store.h"
#include "city.h"
#include "city_refresh.h"
#include "client_fixture.h"
#include "cm.h"
#include "cma_core.h"
#include "cma_fec.h"
#include "connection.h"
#include "game.h"
#include "packhand.h"
#include "support.h"
#include "zyrclient.h"

namespace {

// Tests how agents are told of city changes and how the city governor turns an optimiser result
// into server requests. Packets from the fake server build the client's city; the agents'
// callbacks append to this shared log, from which the tests read the number and order of calls.
// The governor test works out the expected arrangement first, leaves the replies in the socket,
// and then starts the governor, which waits for them. The last test stores a governor parameter as
// an attribute and reads it back.
std::vector<std::pair<char, int>> agent_calls;

// A callback receives only the city id, so each level has its own function to mark its calls in
// the log.
void level1_changed(int id)
{
  agent_calls.push_back({'1', id});
}
void level2_changed(int id)
{
  agent_calls.push_back({'2', id});
}

class Agents : public ClientTest {
protected:
  void SetUp() override
  {
    ClientTest::SetUp();
    // The log is global and outlives the fixture, so calls from an earlier test must be removed.
    agent_calls.clear();
    start_game();
    // The client has to know the terrain around 10,10 before a test sends a city there.
    land_around(10, 10, 3);
    server->deliver();
  }

  static void add_agent(const char *name, int level, void (*cb)(int))
  {
    struct agent a = {};

    sz_strlcpy(a.name, name);
    a.level = level;
    // The same function serves both events, so a new city that also changed is logged twice for
    // each agent.
    a.city_callbacks[CB_CHANGE] = cb;
    a.city_callbacks[CB_NEW] = cb;
    register_agent(&a);
  }

  /* A size 3 city of ours with its three citizens as entertainers. */
  static struct packet_city_info idle_city(int id)
  {
    struct packet_city_info c = city(id, 0, 10, 10);

    for (int i = 0; i < 5; i++) {
      c.ppl_content[i] = 0;
    }
    c.ppl_elvis = 3;
    c.ppl_content[4] = 0;
    return c;
  }

  /* Writes what the server end holds to the socket without letting the
   * client read it: a wait inside the client finds it there. */
  void preload()
  {
    struct socket_packet_buffer *sb = server->conn()->send_buffer;

    // A failed assertion in this helper ends the helper only; the calling test carries on.
    ASSERT_GT(sb->ndata, 0);
    // A socket may accept fewer bytes than offered. The whole buffer must go in one write, as it
    // is marked empty right after.
    ASSERT_EQ(write(server->conn()->sock, sb->data, sb->ndata), sb->ndata);
    // Without this reset a later delivery would send the same bytes a second time.
    sb->ndata = 0;
  }
};

TEST_F(Agents, ChangesWhileFrozenGiveOneCallbackAfterTheThaw)
{
  // Level 2 registers first on purpose, so that order by level and order by registration give
  // different results.
  add_agent("second", 2, level2_changed);
  add_agent("first", 1, level1_changed);

  struct packet_city_info c = idle_city(31);

  send_packet_generic_empty(server->conn(), PACKET_PROCESSING_STARTED);
  // The first packet creates city 31, the next two change its food stock to 1 and 2.
  for (int i = 0; i < 3; i++) {
    c.food_stock = i;
    send_packet_city_info(server->conn(), &c);
  }
  server->deliver();
  EXPECT_TRUE(agent_calls.empty()) << "no notice runs inside a bracket";
  EXPECT_TRUE(agents_busy());

  send_packet_generic_empty(server->conn(), PACKET_PROCESSING_FINISHED);
  server->deliver();

  /* The new city and its two changes: one call of each kind per agent,
   * the level-1 agent's calls first although it registered later. */
  ASSERT_EQ(agent_calls.size(), 4u);
  // Two agents times two kinds of event gives four calls. Only the level is compared, so the order
  // of the kinds within a level is left open.
  EXPECT_EQ(agent_calls[0].first, '1');
  EXPECT_EQ(agent_calls[1].first, '1');
  EXPECT_EQ(agent_calls[2].first, '2');
  EXPECT_EQ(agent_calls[3].first, '2');
  EXPECT_FALSE(agents_busy());

  /* Three frozen changes of a known city: one callback per agent. */
  agent_calls.clear();
  // The freeze and thaw hints must hold notices back in the same way as the processing packets did
  // above.
  send_packet_generic_empty(server->conn(), PACKET_FREEZE_HINT);
  for (int i = 0; i < 3; i++) {
    c.shield_stock = i + 1;
    send_packet_city_info(server->conn(), &c);
  }
  send_packet_generic_empty(server->conn(), PACKET_THAW_HINT);
  server->deliver();
  ASSERT_EQ(agent_calls.size(), 2u);
  EXPECT_EQ(agent_calls[0], std::make_pair('1', 31));
  EXPECT_EQ(agent_calls[1], std::make_pair('2', 31));
}

TEST_F(Agents, GovernorArrangesTheCityAsTheOptimiserSaysAndThenSendsNothing)
{
  struct packet_city_info c = idle_city(32);

  send_packet_city_info(server->conn(), &c);
  server->deliver();
  // Earlier client packets are thrown away here, so what is read after the governor runs is its
  // own traffic.
  server->received();

  struct city *pcity = find_city_by_id(32);

  ASSERT_NE(pcity, nullptr);

  struct cm_parameter param;

  // A floor of -20 hardly limits the optimiser. Food alone gets a floor of 0, and it weighs three
  // times as much as the other stats.
  for (int i = 0; i < NUM_STATS; i++) {
    param.minimal_surplus[i] = -20;
    param.factor[i] = 1;
  }
  param.minimal_surplus[FOOD] = 0;
  param.factor[FOOD] = 3;
  param.happy_factor = 1;
  param.require_happy = false;
  param.allow_disorder = false;
  param.allow_specialists = true;
  param.factor_target = FT_SURPLUS;

  struct cm_result expected;

  // The governor is given the same parameter later, so this result tells in advance which tiles
  // and specialists it should ask for.
  cm_query_result(pcity, &param, &expected);
  ASSERT_TRUE(expected.found_a_valid);

  /* The server's answer: the city as the result arranges it, with the
   * figures the rules give for that arrangement. */
  int toggles = 0;
  struct packet_city_info answer = c;
  // The client's live city is borrowed to calculate the answer's figures, so everything altered by
  // hand is saved first.
  enum city_tile_type saved_map[CITY_MAP_SIZE][CITY_MAP_SIZE];
  const int saved[3] = {pcity->ppl_elvis, pcity->ppl_scientist,
                        pcity->ppl_taxman};

  memcpy(saved_map, pcity->city_map, sizeof(saved_map));
  city_map_iterate(x, y) {
    if (!(x == 2 && y == 2) && expected.worker_positions_used[x][y]) {
      toggles++;
      pcity->city_map[x][y] = C_TILE_WORKER;
      // The packet holds the map as one row after another: x 1, y 3 is at 3 * 5 + 1 = 16. A worked
      // tile is the character '1'.
      answer.city_map[y * CITY_MAP_SIZE + x] = '1';
    }
  } city_map_iterate_end;
  pcity->ppl_elvis = answer.ppl_elvis = expected.entertainers;
  pcity->ppl_scientist = answer.ppl_scientist = expected.scientists;
  pcity->ppl_taxman = answer.ppl_taxman = expected.taxmen;
  // The refresh derives moods and output from the arrangement just set, which makes the answer
  // consistent with the rules.
  generic_city_refresh(pcity, false, nullptr);
  for (int i = 0; i < 5; i++) {
    answer.ppl_happy[i] = pcity->ppl_happy[i];
    answer.ppl_content[i] = pcity->ppl_content[i];
    answer.ppl_unhappy[i] = pcity->ppl_unhappy[i];
    answer.ppl_angry[i] = pcity->ppl_angry[i];
  }
  answer.food_prod = pcity->food_prod;
  answer.food_surplus = pcity->food_surplus;
  answer.shield_prod = pcity->shield_prod;
  answer.shield_surplus = pcity->shield_surplus;
  answer.shield_waste = pcity->shield_waste;
  answer.trade_prod = pcity->trade_prod;
  answer.corruption = pcity->corruption;
  answer.tile_trade = pcity->tile_trade;
  answer.luxury_total = pcity->luxury_total;
  answer.tax_total = pcity->tax_total;
  answer.science_total = pcity->science_total;
  // The idle arrangement must return before the governor starts, otherwise it would find its work
  // already done. The second refresh brings the derived figures back in line as well.
  memcpy(pcity->city_map, saved_map, sizeof(saved_map));
  pcity->ppl_elvis = saved[0];
  pcity->ppl_scientist = saved[1];
  pcity->ppl_taxman = saved[2];
  generic_city_refresh(pcity, false, nullptr);

  // One request for each tile and for each scientist or taxman. Entertainers need none, as the
  // idle citizens already are entertainers. Two tiles and one scientist make three requests.
  const int requests = toggles + expected.scientists + expected.taxmen;

  ASSERT_GT(requests, 0);
  for (int i = 0; i < requests; i++) {
    send_packet_generic_empty(server->conn(), PACKET_PROCESSING_STARTED);
    // Every request gets its own started and finished pair, but the new city comes only with the
    // last. For three requests that is i = 2.
    if (i == requests - 1) {
      send_packet_city_info(server->conn(), &answer);
    }
    send_packet_generic_empty(server->conn(), PACKET_PROCESSING_FINISHED);
  }
  // The replies must be in the socket before the governor starts, because its call waits for them
  // and the test cannot send meanwhile.
  preload();

  struct cma_stats before;

  cma_get_stats(&before);
  cma_put_city_under_agent(pcity, &param);

  // Packets were handled during the call, so the city is looked up by id again.
  pcity = find_city_by_id(32);
  ASSERT_NE(pcity, nullptr);
  EXPECT_TRUE(cma_is_city_under_agent(pcity, nullptr));

  /* The requests: every cell to take, then the specialists wanted. */
  std::vector<FakeServer::Received> got = server->received();
  int made_workers = 0, specialists = 0;

  for (const auto &r : got) {
    if (r.type == PACKET_CITY_MAKE_WORKER) {
      const auto &req = r.as<struct packet_city_request>();

      EXPECT_EQ(specialists, 0) << "cells come before specialists";
      EXPECT_TRUE(expected.worker_positions_used[req.worker_x][req.worker_y]);
      made_workers++;
    } else if (r.type == PACKET_CITY_CHANGE_SPECIALIST) {
      specialists++;
    } else {
      EXPECT_EQ(r.type, PACKET_ATTRIBUTE_CHUNK) << "unexpected request";
    }
  }
  EXPECT_EQ(made_workers, toggles);
  EXPECT_EQ(specialists, expected.scientists + expected.taxmen);

  /* The city now is the optimiser's result. */
  city_map_iterate(x, y) {
    if (!(x == 2 && y == 2)) {
      // Comparing the two truth values catches both a wanted tile left idle and an unwanted one
      // worked.
      EXPECT_EQ(pcity->city_map[x][y] == C_TILE_WORKER,
                expected.worker_positions_used[x][y])
          << x << "," << y;
    }
  } city_map_iterate_end;
  EXPECT_EQ(pcity->ppl_elvis, expected.entertainers);

  struct cma_stats after;

  cma_get_stats(&after);
  EXPECT_EQ(after.apply_result_applied, before.apply_result_applied + 1);

  /* The same city again: nothing to change, nothing sent. */
  send_packet_city_info(server->conn(), &answer);
  server->deliver();
  for (const auto &r : server->received()) {
    EXPECT_EQ(r.type, PACKET_ATTRIBUTE_CHUNK) << "no city request";
  }
  cma_get_stats(&after);
  // Both counters are compared with the snapshot taken before the first run: the repeat adds one
  // ignored result and leaves the applied count at one more.
  EXPECT_EQ(after.apply_result_ignored, before.apply_result_ignored + 1);
  EXPECT_EQ(after.apply_result_applied, before.apply_result_applied + 1);
}

TEST_F(Agents, StoredParameterKeepsNegativeSurplusesAndIsTwentyNineBytes)
{
  struct cm_parameter p = {};

  p.minimal_surplus[FOOD] = -3;
  // This and the 32767 below are the ends of the signed 16-bit range, so a lost sign or a narrower
  // field would show.
  p.minimal_surplus[GOLD] = -32768;
  p.factor[SCIENCE] = 32767;
  p.happy_factor = 5;
  p.require_happy = true;
  p.factor_target = FT_EXTRA;
  cma_set_parameter(ATTR_CITY_CMA_PARAMETER, 77, &p);

  // The buffer is larger than the stored value, so the returned length is that of the value and
  // not of the buffer.
  unsigned char raw[64];

  EXPECT_EQ(attr_city_get(ATTR_CITY_CMA_PARAMETER, 77, sizeof(raw), raw),
            static_cast<size_t>(CMA_PARAMETER_SIZE));
  EXPECT_EQ(raw[0], 2);

  struct cm_parameter back;

  ASSERT_TRUE(cma_get_parameter(ATTR_CITY_CMA_PARAMETER, 77, &back));
  EXPECT_EQ(back.minimal_surplus[FOOD], -3);
  EXPECT_EQ(back.minimal_surplus[GOLD], -32768);
  EXPECT_EQ(back.factor[SCIENCE], 32767);
  EXPECT_EQ(back.happy_factor, 5);
  EXPECT_TRUE(back.require_happy);
  EXPECT_EQ(back.factor_target, FT_EXTRA);
  EXPECT_FALSE(back.allow_disorder);
  // The flag was left false in p yet reads back true, so it does not survive storage as the other
  // fields do.
  EXPECT_TRUE(back.allow_specialists);

  /* A value of another length is no parameter. */
  attr_city_set(ATTR_CITY_CMA_PARAMETER, 77, 5, raw);
  EXPECT_FALSE(cma_get_parameter(ATTR_CITY_CMA_PARAMETER, 77, &back));
}

} // namespace
