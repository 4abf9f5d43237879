/* The map a client knows before the first turn, over loopback against the
 * real server: a tile packet for every tile within the ruleset's initial
 * vision radius of the client's units, none for any other tile, and the
 * same packets from the same seeds. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"
#include "packets.h"

namespace {

constexpr int SETUP_MS = 60000;

/* Login names as long as the harness's login request carries today. */
const std::string ALICE = "aurelia";
const std::string BORIS = "boris_k";

/* What one client received up to the start of the first turn. */
struct Picture {
  int playerno = -1;
  int xsize = 0, ysize = 0, topology = -1;
  int radius_sq = -1;
  std::vector<std::pair<int, int>> units;
  /* The radius of the square each of those units sees. */
  std::vector<int> unit_vision;
  std::map<int, int> type_vision; /* by unit type */
  /* (x, y, type, special, known, owner, continent) in arrival order. */
  std::vector<std::tuple<int, int, int, int, int, int, int>> tiles;
};

class E2eVision : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);

    char tmpl[] = "/tmp/zyr-e2e-vision-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  /* A whole start of a game with two clients on the default map size. */
  std::vector<Picture> play(int seed, int randseed)
  {
    const std::unique_ptr<e2e::Server> started = e2e::server_with_settings(
        scratch_ + "/settings" + std::to_string(runs_++),
        {"set seed " + std::to_string(seed),
         "set randseed " + std::to_string(randseed), "set dispersion 2",
         "set saveturns 0"});
    e2e::Server &server = *started;

    EXPECT_TRUE(server.started()) << server.output();
    if (!server.started()) {
      return {};
    }

    std::vector<std::unique_ptr<e2e::Client>> clients;

    for (const std::string &name : {ALICE, BORIS}) {
      auto c = std::make_unique<e2e::Client>();

      EXPECT_TRUE(c->connect(server.port()));
      EXPECT_TRUE(c->login(name, "secret1").accepted) << server.output();
      EXPECT_TRUE(c->wait_for_chat([&](const std::string &t) {
        return t.rfind("You are logged in as '" + name + "'", 0) == 0;
      }));
      clients.push_back(std::move(c));
    }

    server.console("start");

    std::vector<Picture> pictures(clients.size());

    /* Everything up to the nation choice, then the choice. */
    for (size_t i = 0; i < clients.size(); i++) {
      if (!read_until(clients[i].get(), PACKET_SELECT_NATION, &pictures[i])) {
        ADD_FAILURE() << "no nation choice came\n" << server.output();
        return {};
      }
      struct packet_alloc_nation p = {};

      p.nation_no = static_cast<int>(i) + 2;
      snprintf(p.name, sizeof(p.name), "%s", i == 0 ? "Alexandrina" : "Boris");
      p.is_male = i != 0;
      p.city_style = 0;
      send_packet_alloc_nation(clients[i]->conn(), &p);
      clients[i]->flush();
    }
    for (size_t i = 0; i < clients.size(); i++) {
      if (!read_until(clients[i].get(), PACKET_START_TURN, &pictures[i])) {
        ADD_FAILURE() << "the first turn did not start\n" << server.output();
      }
    }
    EXPECT_TRUE(server.running()) << server.output();
    return pictures;
  }

  /* Reads and notes packets until one of the type has come. */
  static bool read_until(e2e::Client *c, enum packet_type until, Picture *pic)
  {
    const long long deadline = e2e::now_ms() + SETUP_MS;

    while (e2e::now_ms() < deadline) {
      auto p = c->next(static_cast<int>(deadline - e2e::now_ms()));

      if (!p) {
        return false;
      }
      note(*p, pic);
      if (p->type == until) {
        return true;
      }
    }
    return false;
  }

  static void note(const e2e::Packet &p, Picture *pic)
  {
    switch (p.type) {
    case PACKET_GAME_INFO:
      pic->playerno = p.as<packet_game_info>().player_idx;
      break;
    case PACKET_MAP_INFO:
      pic->xsize = p.as<packet_map_info>().xsize;
      pic->ysize = p.as<packet_map_info>().ysize;
      pic->topology = p.as<packet_map_info>().topology_id;
      break;
    case PACKET_RULESET_GAME:
      pic->radius_sq = p.as<packet_ruleset_game>().init_vis_radius_sq;
      break;
    case PACKET_RULESET_UNIT:
      pic->type_vision[p.as<packet_ruleset_unit>().id] =
          p.as<packet_ruleset_unit>().vision_range;
      break;
    case PACKET_UNIT_INFO: {
      const auto &u = p.as<packet_unit_info>();

      if (u.owner == pic->playerno) {
        pic->units.push_back({u.x, u.y});
        pic->unit_vision.push_back(pic->type_vision[u.type]);
      }
      break;
    }
    case PACKET_TILE_INFO: {
      const auto &t = p.as<packet_tile_info>();

      pic->tiles.emplace_back(t.x, t.y, t.type, t.special, t.known, t.owner,
                              t.continent);
      break;
    }
    default:
      break;
    }
  }

  /* The tiles within the squared radius of a start, and those in the
   * square each unit sees, on a map that wraps east to west. */
  static std::set<std::pair<int, int>> around_units(const Picture &pic)
  {
    std::set<std::pair<int, int>> out;

    for (size_t i = 0; i < pic.units.size(); i++) {
      const auto &u = pic.units[i];
      const int vision = pic.unit_vision[i];

      for (int y = 0; y < pic.ysize; y++) {
        for (int x = 0; x < pic.xsize; x++) {
          int dx = std::abs(x - u.first);
          const int dy = y - u.second;

          dx = std::min(dx, pic.xsize - dx);
          if (dx * dx + dy * dy <= pic.radius_sq
              || (dx <= vision && std::abs(dy) <= vision)) {
            out.insert({x, y});
          }
        }
      }
    }
    return out;
  }

  std::string scratch_;
  int runs_ = 0;
};

TEST_F(E2eVision, EachClientIsToldTheTilesAroundItsUnitsAndNoOthers)
{
  const std::vector<Picture> pictures = play(31, 2718);

  ASSERT_EQ(pictures.size(), 2u);
  for (const Picture &pic : pictures) {
    ASSERT_GE(pic.playerno, 0);
    ASSERT_EQ(pic.topology, 1) << "the test's geometry is east-west wrap";
    ASSERT_GT(pic.radius_sq, 0);
    ASSERT_FALSE(pic.units.empty());

    std::set<std::pair<int, int>> told;

    for (const auto &t : pic.tiles) {
      told.insert({std::get<0>(t), std::get<1>(t)});
      /* Known now, and as it was last seen. */
      EXPECT_NE(std::get<4>(t), 0) << std::get<0>(t) << "," << std::get<1>(t);
      EXPECT_LT(std::get<2>(t), 12) << "a known tile has a real terrain";
    }
    EXPECT_EQ(told, around_units(pic)) << "player " << pic.playerno;
  }
  /* Nobody was told of the other's surroundings as its own: the two
   * starts lie apart on this map. */
  EXPECT_NE(around_units(pictures[0]), around_units(pictures[1]));
}

TEST_F(E2eVision, SameSeedsGiveTheSameTilePackets)
{
  const std::vector<Picture> first = play(57, 9001);
  const std::vector<Picture> second = play(57, 9001);

  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  for (size_t i = 0; i < first.size(); i++) {
    EXPECT_FALSE(first[i].tiles.empty());
    EXPECT_EQ(first[i].tiles, second[i].tiles) << "client " << i;
    EXPECT_EQ(first[i].units, second[i].units) << "client " << i;
  }
}

} // namespace
