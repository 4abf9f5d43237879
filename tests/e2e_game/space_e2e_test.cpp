/* The space race over loopback: a client founds a city, builds the
 * launch wonder and the parts of a small ship there, places them on the
 * frame, launches, and the game ends when the ship arrives.
 *
 * The test ruleset is the default one with the wonder and the three kinds
 * of parts needing no advance and costing 10 shields; the client buys each
 * of them, so that a part a turn is done. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game_session.h"
#include "harness.h"
#include "packets.h"
#include "spaceship.h"

namespace {

constexpr int SETUP_MS = 30000;
constexpr int CLIENT_GAME_OVER = 5;

/* Building ids of the rules (the buildings ruleset's order). */
constexpr int B_SCOMP_ID = 31;
constexpr int B_SMODULE_ID = 32;
constexpr int B_SSTRUCTURAL_ID = 33;
constexpr int B_APOLLO_ID = 39;

/* Spaceship actions of the request. */
enum ship_action {
  LAUNCH = 0,
  PLACE_STRUCTURAL = 1,
  PLACE_FUEL = 2,
  PLACE_PROPULSION = 3,
  PLACE_HABITATION = 4,
  PLACE_LIFE_SUPPORT = 5,
  PLACE_SOLAR_PANELS = 6
};

/* The client's view, and its own spaceship and the game state. */
struct SpaceView : e2e::GameView {
  packet_spaceship_info ship = {};
  bool game_over = false;

  void note(const e2e::Packet &p)
  {
    e2e::GameView::note(p);
    if (p.type == PACKET_SPACESHIP_INFO
        && p.as<packet_spaceship_info>().player_num == playerno) {
      ship = p.as<packet_spaceship_info>();
    } else if (p.type == PACKET_GAME_STATE
               && p.as<packet_generic_integer>().value == CLIENT_GAME_OVER) {
      game_over = true;
    }
  }
};

/* The structurals that carry one fuel and one propulsion component and
 * one module of each kind, with everything they hang from, in index
 * order (a structural's own requirement has a smaller index). */
std::vector<int> frame_for_one_of_each()
{
  std::set<int> needed = {0};
  std::vector<int> todo = {components_info[0].required,
                           components_info[1].required,
                           modules_info[0].required, modules_info[1].required,
                           modules_info[2].required};

  while (!todo.empty()) {
    const int s = todo.back();

    todo.pop_back();
    if (s >= 0 && needed.insert(s).second) {
      todo.push_back(structurals_info[s].required);
    }
  }
  return {needed.begin(), needed.end()};
}

class E2eSpace : public ::testing::Test {
protected:
  void SetUp() override
  {
    auto part = [](const std::string &section, const std::string &tech,
                   const std::string &cost) {
      return e2e::RulesetEdit{
          section,
          {{"tech_req = \"" + tech + "\"", "tech_req = \"None\""},
           {"build_cost = " + cost + "\n", "build_cost = 10\n"}}};
    };

    scratch_ = e2e::ruleset_variant(
        "zyr-e2e-space", "e2espace", ZYR_SOURCE_DIR "/data",
        {{"buildings",
          {part("[building_drive_section]", "Polymers", "160"),
           part("[building_habitat_pod]", "Superconduction", "320"),
           part("[building_hull_truss]", "Orbital Flight", "80"),
           part("[building_launch_gantry]", "Orbital Flight", "600")}}});
    ASSERT_FALSE(scratch_.empty());
  }
  void TearDown() override
  {
    EXPECT_TRUE(game_.server_alive()) << game_.output();
    game_ = e2e::HumanGame(note());
    std::filesystem::remove_all(scratch_);
  }

  e2e::HumanGame::Note note()
  {
    return [this](size_t, const e2e::Packet &p) { view_.note(p); };
  }

  void request(const std::function<void(struct connection *)> &send)
  {
    ASSERT_TRUE(game_.request(0, send)) << game_.output();
  }

  void city_request(enum packet_type type, int city_id, int build_id)
  {
    request([&](struct connection *pc) {
      struct packet_city_request p = {};

      p.city_id = city_id;
      p.build_id = build_id;
      p.is_build_id_unit_id = false;
      send_packet_city_request(pc, &p, type);
    });
  }

  void ship_action(enum ship_action action, int num)
  {
    request([&](struct connection *pc) {
      struct packet_spaceship_action p = {};

      p.action = action;
      p.num = num;
      send_packet_spaceship_action(pc, &p);
    });
  }

  /* The turn ends; FALSE when the game ended instead of a new turn. */
  bool end_turn()
  {
    struct packet_generic_message done = {};

    done.x = -1;
    done.y = -1;
    done.event = -1;
    send_packet_generic_message(game_.client(0).conn(), PACKET_TURN_DONE,
                                &done);
    game_.client(0).flush();
    const long long deadline = e2e::now_ms() + SETUP_MS;

    while (e2e::now_ms() < deadline) {
      auto p =
          game_.client(0).next(static_cast<int>(deadline - e2e::now_ms()));

      if (!p) {
        break;
      }
      view_.note(*p);
      if (p->type == PACKET_START_TURN) {
        return true;
      }
      if (view_.game_over) {
        return false;
      }
    }
    ADD_FAILURE() << "neither a new turn nor the end came\n" << game_.output();
    return false;
  }

  /* Places every part built and not yet placed, in the frame's order. */
  void place_parts(const std::vector<int> &frame)
  {
    for (int s : frame) {
      const packet_spaceship_info &ship = view_.ship;
      const int placed = static_cast<int>(std::count(
          ship.structure, ship.structure + NUM_SS_STRUCTURALS, '1'));

      if (placed >= ship.structurals) {
        break;
      }
      if (ship.structure[s] != '1') {
        ship_action(PLACE_STRUCTURAL, s);
      }
    }
    if (view_.ship.components > view_.ship.fuel + view_.ship.propulsion) {
      if (view_.ship.fuel == 0) {
        ship_action(PLACE_FUEL, 1);
      } else if (view_.ship.propulsion == 0) {
        ship_action(PLACE_PROPULSION, 1);
      }
    }
    const int modules = view_.ship.habitation + view_.ship.life_support
                        + view_.ship.solar_panels;

    if (view_.ship.modules > modules) {
      if (view_.ship.habitation == 0) {
        ship_action(PLACE_HABITATION, 1);
      } else if (view_.ship.life_support == 0) {
        ship_action(PLACE_LIFE_SUPPORT, 1);
      } else if (view_.ship.solar_panels == 0) {
        ship_action(PLACE_SOLAR_PANELS, 1);
      }
    }
  }

  e2e::HumanGame game_{note()};
  SpaceView view_;
  std::string scratch_;
};

TEST_F(E2eSpace, AShipIsBuiltPlacedLaunchedAndItsArrivalEndsTheGame)
{
  const std::string script = scratch_ + "/settings";

  ASSERT_TRUE(e2e::write_settings(
      script,
      {"rulesetdir e2espace", "set xsize 40", "set ysize 25", "set seed 23",
       "set randseed 11", "set aifill 0", "set saveturns 0", "set timeout 0",
       "set gold 2000", "set huts 0", "set barbarians 0"}));
  ASSERT_EQ(
      game_.start(script,
                  {{e2e::full_length_name("astronaut"), "Valentina", false}},
                  SETUP_MS),
      "");

  /* A city where the founders stand. */
  const std::string city_name = "Cape of the Long Countdown";
  const int founders = view_.unit_of("Founders");

  ASSERT_GE(founders, 0);
  request([&](struct connection *pc) {
    struct packet_unit_request p = {};

    p.unit_id = founders;
    snprintf(p.name, sizeof(p.name), "%s", city_name.c_str());
    send_packet_unit_request(pc, &p, PACKET_UNIT_BUILD_CITY);
  });
  ASSERT_EQ(view_.cities.size(), 1u) << game_.output();
  const int city_id = view_.cities.begin()->first;

  const std::vector<int> frame = frame_for_one_of_each();
  const int wanted_structurals = static_cast<int>(frame.size());
  bool launched = false;
  bool ended = false;

  for (int turn = 0; turn < 40 && !ended; turn++) {
    const packet_city_info &city = view_.cities.at(city_id);
    const packet_spaceship_info &ship = view_.ship;
    int build = -1;

    if (city.improvements[B_APOLLO_ID] != '1') {
      build = B_APOLLO_ID;
    } else if (ship.structurals < wanted_structurals) {
      build = B_SSTRUCTURAL_ID;
    } else if (ship.components < 2) {
      build = B_SCOMP_ID;
    } else if (ship.modules < 3) {
      build = B_SMODULE_ID;
    }
    if (build >= 0 && turn > 0) {
      if (city.is_building_unit || city.currently_building != build) {
        city_request(PACKET_CITY_CHANGE, city_id, build);
      }
      city_request(PACKET_CITY_BUY, city_id, 0);
    }

    place_parts(frame);
    if (!launched && build < 0 && view_.ship.success_rate > 0) {
      ship_action(LAUNCH, 0);
      ASSERT_EQ(view_.ship.sship_state, SSHIP_LAUNCHED) << game_.output();
      launched = true;
    }
    ended = !end_turn();
  }

  ASSERT_TRUE(launched) << "parts: " << view_.ship.structurals << " "
                        << view_.ship.components << " " << view_.ship.modules
                        << "\n"
                        << game_.output();
  ASSERT_TRUE(ended) << game_.output();
  /* What the server still sent after the end. */
  for (const e2e::Packet &p : game_.client(0).collect(1000)) {
    view_.note(p);
  }
  EXPECT_TRUE(view_.game_over);
  /* The last spaceship packet showed the ship on its way. */
  EXPECT_EQ(view_.ship.sship_state, SSHIP_LAUNCHED);
  EXPECT_EQ(view_.ship.habitation, 1);
  EXPECT_EQ(view_.ship.success_rate, 1.0);
  const auto launch_text = std::find_if(
      view_.texts.begin(), view_.texts.end(), [](const std::string &t) {
        return t.rfind("Game: The ", 0) == 0
               && t.find(" have launched a spaceship!  It is estimated to "
                         "arrive on Alpha Centauri in ")
                      != std::string::npos;
      });
  EXPECT_NE(launch_text, view_.texts.end());
  ASSERT_FALSE(view_.texts.empty());
  const bool arrived = std::any_of(
      view_.texts.begin(), view_.texts.end(), [](const std::string &t) {
        return t.rfind("Game: The ", 0) == 0
               && t.find(" spaceship has arrived at Alpha Centauri.")
                      != std::string::npos;
      });
  EXPECT_TRUE(arrived);
}

} // namespace
