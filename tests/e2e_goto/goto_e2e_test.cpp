/* Goto over loopback against the real server on generated maps: a goto of
 * four steps for a unit of one move arrives over four turns, a patrol goes
 * back along its route, and a city whose option says so sends its
 * garrison against an enemy that has come next to it.
 *
 * The rules are the default ones with the pathfinder armed, so that a
 * starting unit can garrison a city and strike. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "packets.h"

namespace {

constexpr int SETUP_MS = 30000;
constexpr int TERRAIN_OCEAN = 7;
constexpr int TILE_KNOWN_AND_SEEN = 2;
constexpr int SPECIAL_HUT = 64;
constexpr int SPECIAL_RIVER = 512;
constexpr int ACTIVITY_IDLE_ID = 0;
constexpr int ACTIVITY_PATROL_ID = 17;
constexpr int CITY_OPTION_ATTACK_LAND = 1;

using Pos = std::pair<int, int>;

/* What one client has been told. */
struct View {
  int playerno = -1;
  int xsize = 0, ysize = 0;
  std::map<int, std::string> type_names;
  std::map<int, std::string> player_names;
  std::map<int, packet_unit_info> units; /* its own, by id */
  std::map<Pos, packet_tile_info> tiles;
  std::map<int, packet_city_info> cities;
  std::vector<std::string> texts;

  void note(const e2e::Packet &p)
  {
    switch (p.type) {
    case PACKET_GAME_INFO:
      playerno = p.as<packet_game_info>().player_idx;
      break;
    case PACKET_MAP_INFO:
      xsize = p.as<packet_map_info>().xsize;
      ysize = p.as<packet_map_info>().ysize;
      break;
    case PACKET_RULESET_UNIT:
      type_names[p.as<packet_ruleset_unit>().id] =
          p.as<packet_ruleset_unit>().name;
      break;
    case PACKET_PLAYER_INFO:
      player_names[p.as<packet_player_info>().playerno] =
          p.as<packet_player_info>().name;
      break;
    case PACKET_UNIT_INFO:
      if (p.as<packet_unit_info>().owner == playerno) {
        units[p.as<packet_unit_info>().id] = p.as<packet_unit_info>();
      }
      break;
    case PACKET_TILE_INFO:
      tiles[{p.as<packet_tile_info>().x, p.as<packet_tile_info>().y}] =
          p.as<packet_tile_info>();
      break;
    case PACKET_CITY_INFO:
      cities[p.as<packet_city_info>().id] = p.as<packet_city_info>();
      break;
    case PACKET_CHAT_MSG:
      texts.push_back(p.text());
      break;
    default:
      break;
    }
  }

  int unit_of(const std::string &type) const
  {
    for (const auto &[id, u] : units) {
      if (type_names.count(u.type) && type_names.at(u.type) == type) {
        return id;
      }
    }
    return -1;
  }

  /* The position dx, dy away on a map that wraps east to west; false off
   * the map. */
  bool step(Pos from, int dx, int dy, Pos *to) const
  {
    const int y = from.second + dy;

    if (y < 0 || y >= ysize) {
      return false;
    }
    *to = {(from.first + dx + xsize) % xsize, y};
    return true;
  }

  int distance(Pos a, Pos b) const
  {
    int dx = std::abs(a.first - b.first);

    dx = std::min(dx, xsize - dx);
    return std::max(dx, std::abs(a.second - b.second));
  }

  /* Plain land in sight: no ocean, and neither a hut nor a river to make
   * the walk anything but one tile a turn. */
  bool plain_land(Pos p) const
  {
    auto it = tiles.find(p);

    return it != tiles.end() && it->second.known == TILE_KNOWN_AND_SEEN
           && it->second.type != TERRAIN_OCEAN
           && (it->second.special & (SPECIAL_HUT | SPECIAL_RIVER)) == 0;
  }

  Pos where(int unit_id) const
  {
    const packet_unit_info &u = units.at(unit_id);

    return {u.x, u.y};
  }
};

class E2eGoto : public ::testing::Test {
protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/zyr-e2e-goto-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
    write_rules();
    const std::string path = scratch_ + ";" ZYR_SOURCE_DIR "/data";

    setenv("QUORVAN_PATH", path.c_str(), 1);
  }
  void TearDown() override
  {
    const bool survived = !server_ || server_->running();

    EXPECT_TRUE(survived) << (server_ ? server_->output() : "");
    clients_.clear();
    server_.reset();
    std::filesystem::remove_all(scratch_);
  }

  /* The default units with the pathfinder armed. */
  void write_rules()
  {
    std::ifstream in(ZYR_SOURCE_DIR "/data/default/units.ruleset");
    std::stringstream ss;

    ss << in.rdbuf();
    std::string text = ss.str();
    const size_t start = text.find("[unit_pathfinder]");
    const size_t end = text.find("\n[", start + 1);

    ASSERT_NE(start, std::string::npos);
    std::string section = text.substr(start, end - start);

    for (const auto &[from, to] :
         {std::pair<std::string, std::string>{"attack = 0", "attack = 1"},
          {"\"IgTer\", \"IgZOC\", \"NonMil\"", "\"IgTer\", \"IgZOC\""}}) {
      const size_t at = section.find(from);

      ASSERT_NE(at, std::string::npos) << from;
      section.replace(at, from.size(), to);
    }
    text.replace(start, end - start, section);
    std::filesystem::create_directory(scratch_ + "/e2egoto");
    std::ofstream(scratch_ + "/e2egoto/units.ruleset") << text;
  }

  /* Two human players at the start of the first turn. */
  void start(int seed, int randseed)
  {
    const std::string script = scratch_ + "/settings";

    std::ofstream(script) << "rulesetdir e2egoto\nset xsize 40\n"
                          << "set ysize 25\nset landmass 60\nset seed " << seed
                          << "\nset randseed " << randseed
                          << "\nset dispersion 0\nset saveturns 0\n"
                          << "set settlers 1\nset explorer 1\nset timeout 0\n";
    server_ = std::make_unique<e2e::Server>(
        std::vector<std::string>{"-r", script});
    ASSERT_TRUE(server_->started()) << server_->output();

    const std::string names[2] = {e2e::full_length_name("aurelia"),
                                  e2e::full_length_name("bartho")};

    for (const std::string &name : names) {
      auto c = std::make_unique<e2e::Client>();

      ASSERT_TRUE(c->connect(server_->port()));
      ASSERT_TRUE(c->login(name, "secret1").accepted) << server_->output();
      ASSERT_TRUE(c->wait_for_chat([&](const std::string &t) {
        return t.rfind("You are logged in as '" + name + "'", 0) == 0;
      })) << server_->output();
      clients_.push_back(std::move(c));
    }
    views_.resize(clients_.size());
    server_->console("start");
    for (size_t i = 0; i < clients_.size(); i++) {
      ASSERT_TRUE(read_until(i, PACKET_SELECT_NATION, SETUP_MS))
          << server_->output();

      struct packet_alloc_nation p = {};

      p.nation_no = static_cast<int>(i) + 1;
      snprintf(p.name, sizeof(p.name), "%s",
               i == 0 ? "Aurelia Constantina" : "Bartholomew Severus");
      p.is_male = i != 0;
      send_packet_alloc_nation(clients_[i]->conn(), &p);
      clients_[i]->flush();
    }
    for (size_t i = 0; i < clients_.size(); i++) {
      ASSERT_TRUE(read_until(i, PACKET_START_TURN, SETUP_MS))
          << server_->output();
    }
  }

  bool read_until(size_t i, enum packet_type until, int timeout_ms = 10000)
  {
    const long long deadline = e2e::now_ms() + timeout_ms;

    while (e2e::now_ms() < deadline) {
      auto p = clients_[i]->next(static_cast<int>(deadline - e2e::now_ms()));

      if (!p) {
        return false;
      }
      views_[i].note(*p);
      if (p->type == until) {
        return true;
      }
    }
    return false;
  }

  /* Sends a request and reads up to the end of its handling. */
  template <typename Send> void request(size_t i, Send send)
  {
    send(clients_[i]->conn());
    clients_[i]->flush();
    ASSERT_TRUE(read_until(i, PACKET_PROCESSING_FINISHED))
        << server_->output();
  }

  void unit_request(size_t i, enum packet_type type, int unit_id, Pos at,
                    const char *name = "")
  {
    request(i, [&](struct connection *pc) {
      struct packet_unit_request p = {};

      p.unit_id = unit_id;
      p.x = at.first;
      p.y = at.second;
      snprintf(p.name, sizeof(p.name), "%s", name);
      send_packet_unit_request(pc, &p, type);
    });
  }

  /* Every client ends the turn; the next one starts. */
  void next_turn()
  {
    for (auto &c : clients_) {
      send_packet_generic_empty(c->conn(), PACKET_TURN_DONE);
      c->flush();
    }
    for (size_t i = 0; i < clients_.size(); i++) {
      ASSERT_TRUE(read_until(i, PACKET_START_TURN, SETUP_MS))
          << server_->output();
    }
  }

  /* The first of the eight directions whose next two tiles are plain
   * land; the unit's position four steps that way is the goal. */
  bool straight_goal(const View &v, Pos from, Pos *first, Pos *second,
                     Pos *goal) const
  {
    static constexpr int dirs[8][2] = {{1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1},  {-1, 1}, {1, -1}, {-1, -1}};

    for (const auto &d : dirs) {
      if (v.step(from, d[0], d[1], first) && v.plain_land(*first)
          && v.step(from, 2 * d[0], 2 * d[1], second) && v.plain_land(*second)
          && v.step(from, 4 * d[0], 4 * d[1], goal)) {
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<e2e::Server> server_;
  std::vector<std::unique_ptr<e2e::Client>> clients_;
  std::vector<View> views_;
  std::string scratch_;
};

/* A goto four tiles away for founders (one move a turn) moves them one
 * tile at once and one at each end of turn: the distance shrinks 3, 2, 1,
 * 0, and on the goal they stand idle. */
TEST_F(E2eGoto, GotoOfFourStepsArrivesOverFourTurns)
{
  start(31, 2718);

  View &v = views_[0];
  const int founders = v.unit_of("Founders");

  ASSERT_GE(founders, 0);

  Pos first, second, goal;

  ASSERT_TRUE(straight_goal(v, v.where(founders), &first, &second, &goal));
  unit_request(0, PACKET_UNIT_GOTO_TILE, founders, goal);

  std::vector<int> distances = {v.distance(v.where(founders), goal)};

  for (int turn = 2; turn <= 4; turn++) {
    next_turn();
    distances.push_back(v.distance(v.where(founders), goal));
  }
  EXPECT_EQ(distances, (std::vector<int>{3, 2, 1, 0})) << server_->output();
  EXPECT_EQ(v.units.at(founders).activity, ACTIVITY_IDLE_ID);
}

/* A patrol over two tiles: out to the first, on to the second, back to
 * the first, one tile a turn, patrolling all the while. */
TEST_F(E2eGoto, PatrolGoesBackAlongItsRoute)
{
  start(31, 2718);

  View &v = views_[0];
  const int founders = v.unit_of("Founders");

  ASSERT_GE(founders, 0);

  Pos first, second, goal;

  ASSERT_TRUE(straight_goal(v, v.where(founders), &first, &second, &goal));
  request(0, [&](struct connection *pc) {
    struct packet_goto_route p = {};

    p.unit_id = founders;
    p.length = 2;
    p.pos[0] = {first.first, first.second};
    p.pos[1] = {second.first, second.second};
    send_packet_goto_route(pc, &p, PACKET_PATROL_ROUTE);
  });

  std::vector<Pos> stops = {v.where(founders)};

  for (int turn = 2; turn <= 4; turn++) {
    next_turn();
    stops.push_back(v.where(founders));
  }
  EXPECT_EQ(stops, (std::vector<Pos>{first, second, first, second}))
      << server_->output();
  EXPECT_EQ(v.units.at(founders).activity, ACTIVITY_PATROL_ID);
}

/* The first client founds a city, puts its pathfinder there under
 * automatic control and lets the city attack land units; the second walks
 * its pathfinder by goto next to the city.  At the end of a turn the city
 * strikes: its owner reads the launch. */
TEST_F(E2eGoto, CityWithAutoAttackStrikesAnAdjacentEnemy)
{
  start(31, 2718);

  View &a = views_[0];
  View &b = views_[1];
  const int founders = a.unit_of("Founders");
  const int garrison = a.unit_of("Pathfinder");
  const int intruder = b.unit_of("Pathfinder");

  ASSERT_GE(founders, 0);
  ASSERT_GE(garrison, 0);
  ASSERT_GE(intruder, 0);
  ASSERT_EQ(a.where(founders), a.where(garrison));

  const Pos home = a.where(founders);

  unit_request(0, PACKET_UNIT_BUILD_CITY, founders, home, "Aureliopolis");
  ASSERT_EQ(a.cities.size(), 1u) << server_->output();

  const int city_id = a.cities.begin()->first;

  unit_request(0, PACKET_UNIT_AUTO, garrison, home);
  ASSERT_TRUE(a.units.at(garrison).ai);
  request(0, [&](struct connection *pc) {
    struct packet_generic_values p = {};

    p.value1 = city_id;
    p.value2 = CITY_OPTION_ATTACK_LAND;
    send_packet_generic_values(pc, PACKET_CITY_OPTIONS, &p);
  });

  /* A plain tile next to the city, on the intruder's side. */
  Pos target = home;
  int best = 1 << 30;

  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      Pos p;

      if ((dx || dy) && a.step(home, dx, dy, &p) && a.plain_land(p)
          && a.distance(p, b.where(intruder)) < best) {
        best = a.distance(p, b.where(intruder));
        target = p;
      }
    }
  }
  ASSERT_NE(target, home);
  unit_request(1, PACKET_UNIT_GOTO_TILE, intruder, target);

  const std::string launch = "Game: Auto-Attack: Aureliopolis's Pathfinder "
                             "attacking " + a.player_names.at(b.playerno)
                             + "'s Pathfinder";
  bool struck = false;

  for (int turn = 0; turn < 25 && !struck; turn++) {
    next_turn();
    struck = std::find(a.texts.begin(), a.texts.end(), launch)
             != a.texts.end();
  }
  EXPECT_TRUE(struck) << server_->output();
}

}  // namespace
