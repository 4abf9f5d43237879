/* Units over loopback: two clients at war walk their scouts toward each
 * other across a generated map, one attacks, and both are told of the
 * fight and its result; a client's founders build a road over turns.
 *
 * The test ruleset is the default one with the scout made a fighting unit,
 * so that the starting units can meet and fight; in another the scout is an
 * envoy that establishes an embassy in the other client's city. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diptreaty.h"
#include "game_session.h"
#include "harness.h"
#include "packets.h"
#include "two_player_test.h"

namespace {

constexpr int T_OCEAN_ID = 7;
constexpr int ACTIVITY_IDLE_ID = 0;
constexpr int ACTIVITY_ROAD_ID = 2;
constexpr int S_ROAD_BIT = 2;
constexpr int S_RIVER_BIT = 512;
constexpr int KNOWN_FOGGED = 1;

/* What one client knows (the shared view), and the other players' units
 * it sees, the fight packets, the removals, the diplomat dialogs and the
 * player records it was sent. */
struct View : e2e::GameView {
  std::map<int, packet_short_unit> others; /* by id */
  std::vector<packet_unit_combat> combats;
  std::vector<int> removed;
  std::vector<packet_diplomat_action> offers; /* diplomat dialogs */
  std::map<int, packet_player_info> players;  /* by player number */

  void note(const e2e::Packet &p)
  {
    e2e::GameView::note(p);
    switch (p.type) {
    case PACKET_SHORT_UNIT:
      others[p.as<packet_short_unit>().id] = p.as<packet_short_unit>();
      break;
    case PACKET_TILE_INFO: {
      const auto &t = p.as<packet_tile_info>();

      /* As a client does: nothing is shown on a fogged tile. */
      if (t.known == KNOWN_FOGGED) {
        std::erase_if(mine, [&](const auto &e) {
          return e.second.x == t.x && e.second.y == t.y;
        });
        std::erase_if(others, [&](const auto &e) {
          return e.second.x == t.x && e.second.y == t.y;
        });
      }
      break;
    }
    case PACKET_UNIT_COMBAT:
      combats.push_back(p.as<packet_unit_combat>());
      break;
    case PACKET_DIPLOMAT_ACTION:
      offers.push_back(p.as<packet_diplomat_action>());
      break;
    case PACKET_PLAYER_INFO:
      players[p.as<packet_player_info>().playerno] =
          p.as<packet_player_info>();
      break;
    case PACKET_REMOVE_UNIT:
      removed.push_back(p.as<packet_generic_integer>().value);
      mine.erase(p.as<packet_generic_integer>().value);
      others.erase(p.as<packet_generic_integer>().value);
      break;
    default:
      break;
    }
  }

  bool ocean(int x, int y) const
  {
    auto it = tiles.find({x, y});

    return it != tiles.end() && it->second.type == T_OCEAN_ID;
  }

  bool has_text(const std::string &start) const
  {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string &t) {
      return t.rfind(start, 0) == 0;
    });
  }
};

class E2eUnits : public e2e::TwoPlayerGameTest<View> {
protected:
  E2eUnits() : TwoPlayerGameTest("zyr-e2e-units", "e2eunits") {}

  /* A game of two human players past the start of the first turn, with
   * the extra settings lines. */
  void start(int seed, int randseed, const std::string &extra = "")
  {
    TwoPlayerGameTest::start(seed, randseed, "Alexandrina", "Bartholomew",
                             extra);
  }

  void move(size_t i, int unit_id, int x, int y)
  {
    request(i, [&](struct connection *pc) {
      struct packet_move_unit p = {};

      p.x = x;
      p.y = y;
      p.unid = unit_id;
      send_packet_move_unit(pc, &p);
    });
  }

  void set_activity(size_t i, int unit_id, int activity)
  {
    const packet_unit_info u = views_[i].mine.at(unit_id);

    request(i, [&](struct connection *pc) {
      struct packet_unit_info p = u;

      p.activity = activity;
      p.activity_target = S_NO_SPECIAL;
      send_packet_unit_info(pc, &p);
    });
  }

  /* One step of the client's unit toward (tx, ty): the neighbour closest
   * to it that takes the unit, trying the others in order of distance.
   * FALSE when no step was possible. */
  bool step_toward(size_t i, int unit_id, int tx, int ty)
  {
    View &v = views_[i];
    const packet_unit_info u = v.mine.at(unit_id);
    std::vector<std::pair<int, std::pair<int, int>>> options;

    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        int x = (u.x + dx + v.xsize) % v.xsize;
        const int y = u.y + dy;

        if ((dx == 0 && dy == 0) || y < 0 || y >= v.ysize || v.ocean(x, y)) {
          continue;
        }
        /* Nearer first; among equals, a stable order. */
        options.push_back({v.distance(x, y, tx, ty) * 100
                               + static_cast<int>(visits_[{x, y}]),
                           {x, y}});
      }
    }
    std::sort(options.begin(), options.end());
    for (const auto &[score, pos] : options) {
      move(i, unit_id, pos.first, pos.second);
      const auto it = v.mine.find(unit_id);

      if (it == v.mine.end()) {
        return false;
      }
      if (it->second.x == pos.first && it->second.y == pos.second) {
        visits_[pos]++;
        return true;
      }
      if (it->second.movesleft == 0) {
        return false;
      }
    }
    return false;
  }

  std::map<std::pair<int, int>, int> visits_;
};

TEST_F(E2eUnits, TwoClientsAtWarMeetAndOneAttacksBothSeeTheFight)
{
  start(31, 2718);

  const int scout_a = views_[0].unit_of("Pathfinder");
  const int scout_b = views_[1].unit_of("Pathfinder");

  ASSERT_GE(scout_a, 0);
  ASSERT_GE(scout_b, 0);

  bool adjacent = false;

  for (int turn = 0; turn < 40 && !adjacent; turn++) {
    /* Each walks toward the other until they stand side by side. */
    for (size_t i = 0; i < 2 && !adjacent; i++) {
      const int mine = i == 0 ? scout_a : scout_b;
      const int theirs = i == 0 ? scout_b : scout_a;

      for (int steps = 0; steps < 6; steps++) {
        const packet_unit_info &a = views_[i].mine.at(mine);
        const packet_unit_info &b = views_[1 - i].mine.at(theirs);

        if (views_[i].distance(a.x, a.y, b.x, b.y) <= 1) {
          adjacent = true;
          break;
        }
        if (a.movesleft == 0 || !step_toward(i, mine, b.x, b.y)) {
          break;
        }
      }
    }
    if (!adjacent) {
      next_turn();
    }
  }
  ASSERT_TRUE(adjacent) << "the scouts never met";

  /* Meeting made contact; the attacker declares war before it strikes. */
  request(0, [&](struct connection *pc) {
    struct packet_generic_values pact = {};

    pact.id = views_[1].playerno;
    pact.value1 = CLAUSE_LAST;
    send_packet_generic_values(pc, PACKET_PLAYER_CANCEL_PACT, &pact);
  });

  /* The attacker needs its moves: a fresh turn if it has none. */
  if (views_[0].mine.at(scout_a).movesleft == 0) {
    next_turn();
  }
  const packet_unit_info target = views_[1].mine.at(scout_b);

  /* The defender is seen by the attacker. */
  ASSERT_TRUE(views_[0].others.count(scout_b));
  move(0, scout_a, target.x, target.y);
  ASSERT_TRUE(read_until(1, PACKET_UNIT_COMBAT)) << output();
  /* The rest of the defender's news. */
  read_until(1, PACKET_REMOVE_UNIT, 2000);

  for (const View &v : views_) {
    ASSERT_EQ(v.combats.size(), 1u) << "player " << v.playerno;
    EXPECT_EQ(v.combats[0].attacker_unit_id, scout_a);
    EXPECT_EQ(v.combats[0].defender_unit_id, scout_b);
    EXPECT_TRUE((v.combats[0].attacker_hp == 0)
                != (v.combats[0].defender_hp == 0));
  }
  const bool attacker_won = views_[0].combats[0].defender_hp == 0;
  const size_t winner_side = attacker_won ? 0 : 1;
  const int loser = attacker_won ? scout_b : scout_a;

  /* The winner's side sees the loser go.  The loser's owner sees it go,
   * or, when nothing of its own is left to see the tile, the tile turns
   * fogged. */
  const View &w = views_[winner_side];

  EXPECT_NE(std::find(w.removed.begin(), w.removed.end(), loser),
            w.removed.end());
  const View &l = views_[1 - winner_side];

  EXPECT_EQ(l.mine.count(loser), 0u);
  if (attacker_won) {
    EXPECT_TRUE(views_[0].has_text("Game: Your attacking Pathfinder succeeded "
                                   "against Bartholomew's Pathfinder"));
    EXPECT_TRUE(views_[1].has_text("Game: Pathfinder lost to an attack by "
                                   "Alexandrina's Pathfinder"));
  } else {
    EXPECT_TRUE(views_[0].has_text("Game: Your attacking Pathfinder failed "
                                   "against Bartholomew's Pathfinder"));
    EXPECT_TRUE(views_[1].has_text("Game: Your Pathfinder"));
  }
}

TEST_F(E2eUnits, AWorkerBuildsARoadOverTurns)
{
  start(57, 9001);

  const int founders = views_[0].unit_of("Founders");

  ASSERT_GE(founders, 0);

  /* A river needs the bridge advance: such a start is left first. */
  for (int tries = 0; tries < 8; tries++) {
    const packet_unit_info &u = views_[0].mine.at(founders);
    const auto tile = views_[0].tiles.find({u.x, u.y});

    ASSERT_NE(tile, views_[0].tiles.end());
    if (!(tile->second.special & S_RIVER_BIT)) {
      set_activity(0, founders, ACTIVITY_ROAD_ID);
      if (views_[0].mine.at(founders).activity == ACTIVITY_ROAD_ID) {
        break;
      }
    }
    if (!step_toward(0, founders, (u.x + 3) % views_[0].xsize, u.y)) {
      next_turn();
    }
  }
  ASSERT_EQ(views_[0].mine.at(founders).activity, ACTIVITY_ROAD_ID);
  const int x = views_[0].mine.at(founders).x;
  const int y = views_[0].mine.at(founders).y;

  int turns = 0;

  while (views_[0].mine.at(founders).activity == ACTIVITY_ROAD_ID
         && turns < 10) {
    next_turn();
    turns++;
    if (views_[0].mine.at(founders).activity == ACTIVITY_ROAD_ID) {
      EXPECT_EQ(views_[0].mine.at(founders).activity_count, turns);
    }
  }
  EXPECT_GE(turns, 1);
  EXPECT_EQ(views_[0].mine.at(founders).activity, ACTIVITY_IDLE_ID);
  EXPECT_TRUE(views_[0].tiles.at({x, y}).special & S_ROAD_BIT)
      << "the road tile was sent";
  /* The other player sees the tile only if it is near. */
}

/* The pathfinder, every player's starting explorer, is an envoy here. */
class E2eDiplomats : public E2eUnits {
protected:
  std::string rules() override
  {
    ruleset_ = "e2edipl";
    return e2e::units_variant_rules(
        "zyr-e2e-dipl", ruleset_, ZYR_SOURCE_DIR "/data", "[unit_pathfinder]",
        {{"flags = \"IgTer\", \"IgZOC\", \"NonMil\"",
          "flags = \"Diplomat\", \"IgTer\", \"IgZOC\", \"NonMil\""}});
  }

  /* Reads the client's packets until a text starting so has come. */
  bool read_text(size_t i, const std::string &start, int timeout_ms = 10000)
  {
    const long long deadline = e2e::now_ms() + timeout_ms;

    while (!views_[i].has_text(start)) {
      const long long left = deadline - e2e::now_ms();

      if (left <= 0
          || !read_until(i, PACKET_CHAT_MSG, static_cast<int>(left))) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(E2eDiplomats, AnEnvoyEstablishesAnEmbassyInAnotherClientsCity)
{
  /* No huts on the way: the envoy is not to meet barbarians. */
  start(31, 2718, "set huts 0\n");

  /* The second player founds a city where its founders stand. */
  const std::string city_name = "Bartholomew's Harbourtown";
  const int founders = views_[1].unit_of("Founders");

  ASSERT_GE(founders, 0);
  for (int tries = 0; tries < 8 && views_[1].cities.empty(); tries++) {
    request(1, [&](struct connection *pc) {
      struct packet_unit_request p = {};

      p.unit_id = founders;
      snprintf(p.name, sizeof(p.name), "%s", city_name.c_str());
      send_packet_unit_request(pc, &p, PACKET_UNIT_BUILD_CITY);
    });
    if (views_[1].cities.empty()) {
      const packet_unit_info &u = views_[1].mine.at(founders);

      if (!step_toward(1, founders, (u.x + 2) % views_[1].xsize, u.y)) {
        next_turn();
      }
    }
  }
  ASSERT_EQ(views_[1].cities.size(), 1u) << output();
  const packet_city_info city = views_[1].cities.begin()->second;

  ASSERT_STREQ(city.name, city_name.c_str());

  /* The first player's envoy walks up to it. */
  const int envoy = views_[0].unit_of("Pathfinder");

  ASSERT_GE(envoy, 0);
  bool adjacent = false;

  for (int turn = 0; turn < 60 && !adjacent; turn++) {
    for (int steps = 0; steps < 3; steps++) {
      ASSERT_TRUE(views_[0].mine.count(envoy))
          << "the envoy was lost: " << testing::PrintToString(views_[0].texts)
          << " turn " << turn;
      const packet_unit_info &a = views_[0].mine.at(envoy);

      if (views_[0].distance(a.x, a.y, city.x, city.y) <= 1) {
        adjacent = true;
        break;
      }
      if (a.movesleft == 0 || !step_toward(0, envoy, city.x, city.y)) {
        break;
      }
    }
    if (!adjacent || views_[0].mine.at(envoy).movesleft == 0) {
      next_turn();
    }
  }
  ASSERT_TRUE(adjacent) << "the envoy never reached the city";

  /* Moving in offers the envoy's actions. */
  views_[0].offers.clear();
  move(0, envoy, city.x, city.y);
  ASSERT_EQ(views_[0].offers.size(), 1u) << output();
  EXPECT_EQ(views_[0].offers[0].diplomat_id, envoy);
  EXPECT_EQ(views_[0].offers[0].target_id, city.id);
  EXPECT_FALSE(views_[0].mine.at(envoy).x == city.x
               && views_[0].mine.at(envoy).y == city.y);

  request(0, [&](struct connection *pc) {
    struct packet_diplomat_action p = {};

    p.action_type = 1; /* embassy */
    p.diplomat_id = envoy;
    p.target_id = city.id;
    send_packet_diplomat_action(pc, &p);
  });

  /* The founder of the embassy is told, holds the embassy, and its envoy
   * is used up. */
  EXPECT_TRUE(views_[0].has_text("Game: You have established an embassy in "
                                 + city_name + "."));
  const int host = views_[1].playerno;

  ASSERT_TRUE(views_[0].players.count(views_[0].playerno));
  EXPECT_TRUE(views_[0].players.at(views_[0].playerno).embassy & (1 << host));
  EXPECT_EQ(views_[0].mine.count(envoy), 0u);

  /* The host is told who came, and sees the embassy in the guest's
   * record. */
  ASSERT_TRUE(read_text(1, "Game: The ")) << output();
  bool told = false;

  for (const std::string &t : views_[1].texts) {
    told |= t.rfind("Game: The ", 0) == 0
            && t.find(" have established an embassy in " + city_name + ".")
                   != std::string::npos;
  }
  EXPECT_TRUE(told);
  read_until(1, PACKET_PROCESSING_FINISHED, 2000);
  ASSERT_TRUE(views_[1].players.count(views_[0].playerno));
  EXPECT_TRUE(views_[1].players.at(views_[0].playerno).embassy & (1 << host));
}

} // namespace
