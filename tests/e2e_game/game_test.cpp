/* Whole games over loopback: set-up, nation choice, computer players,
 * turns on turn done and on timeout, the freeze and thaw hints that
 * bracket the end of each turn, the end year, and reproducible starts. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "packets.h"
#include "unittype.h"

namespace {

/* The client states as PACKET_GAME_STATE carries them. */
constexpr int CLIENT_GAME_RUNNING = 4;
constexpr int CLIENT_GAME_OVER = 5;

/* Long enough for a sanitizer build to generate a map. */
constexpr int SETUP_MS = 30000;

/* Players log in with names of the full length a login takes. */
const std::string ALICE = e2e::full_length_name("alice");
const std::string BOB = e2e::full_length_name("bob");

class E2eGame : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);

    char tmpl[] = "/tmp/zyr-e2e-game-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
  }
  void TearDown() override
  {
    if (server_) {
      EXPECT_TRUE(server_->running()) << server_->output();
    }
    clients_.clear();
    server_.reset();
    std::filesystem::remove_all(scratch_);
  }

  /* A server that has read the settings from a start-up script, logging
   * at the verbose level. */
  void start_server(const std::vector<std::string> &settings)
  {
    /* A map seed of 0 mixes in the clock; a fixed one plays every run on
     * the same map.  The test's own settings come after it. */
    std::vector<std::string> lines = {"set xsize 40", "set ysize 25",
                                      "set seed 4242"};

    lines.insert(lines.end(), settings.begin(), settings.end());
    server_ = e2e::server_with_settings(
        scratch_ + "/settings" + std::to_string(runs_++), lines, {"-d", "3"});
    ASSERT_TRUE(server_->started()) << server_->output();
  }

  e2e::Client *join(const std::string &name)
  {
    auto client = std::make_unique<e2e::Client>();

    EXPECT_TRUE(client->connect(server_->port()));
    EXPECT_TRUE(client->login(name, "secret1").accepted) << server_->output();
    EXPECT_TRUE(client->wait_for_chat([&](const std::string &t) {
      return t.rfind("You are logged in as '" + name + "'", 0) == 0;
    }));
    clients_.push_back(std::move(client));
    return clients_.back().get();
  }

  /* The operator starts the game; the client gets the nation list. */
  void start_game(const std::vector<e2e::Client *> &choosers)
  {
    server_->console("start");
    for (e2e::Client *c : choosers) {
      ASSERT_TRUE(c->wait_for(PACKET_SELECT_NATION, SETUP_MS))
          << server_->output();
    }
  }

  /* Alice alone (beside any computer players) up to her first turn. */
  e2e::Client *play_alone(int nation)
  {
    e2e::Client *alice = join(ALICE);

    start_game({alice});
    choose(alice, nation, "Alice");
    EXPECT_TRUE(alice->wait_for(PACKET_SELECT_NATION_OK, SETUP_MS))
        << server_->output();
    until_turn_starts(alice);
    return alice;
  }

  static void choose(e2e::Client *c, int nation, const std::string &leader)
  {
    struct packet_alloc_nation p = {};

    p.nation_no = nation;
    sz_copy(p.name, leader);
    p.is_male = true;
    p.city_style = 0;
    send_packet_alloc_nation(c->conn(), &p);
    c->flush();
  }

  static void turn_done(e2e::Client *c)
  {
    send_packet_generic_empty(c->conn(), PACKET_TURN_DONE);
    c->flush();
  }

  /* Every packet up to and including the first thaw hint that follows a
   * start-of-turn packet. */
  static std::vector<e2e::Packet> until_turn_starts(e2e::Client *c,
                                                    int timeout_ms = SETUP_MS)
  {
    std::vector<e2e::Packet> seen;
    bool started = false;
    const long long deadline = e2e::now_ms() + timeout_ms;

    while (e2e::now_ms() < deadline) {
      auto p = c->next(static_cast<int>(deadline - e2e::now_ms()));

      if (!p) {
        break;
      }
      seen.push_back(*p);
      if (p->type == PACKET_START_TURN) {
        started = true;
      } else if (started && p->type == PACKET_THAW_HINT) {
        return seen;
      }
    }
    ADD_FAILURE() << "no start of turn came";
    return seen;
  }

  static std::vector<std::string> chats(const std::vector<e2e::Packet> &ps)
  {
    std::vector<std::string> texts;

    for (const auto &p : ps) {
      if (p.type == PACKET_CHAT_MSG) {
        texts.push_back(p.text());
      }
    }
    return texts;
  }

  static int count_chat(const std::vector<e2e::Packet> &ps,
                        const std::string &prefix, const std::string &suffix)
  {
    int n = 0;

    for (const std::string &t : chats(ps)) {
      if (t.rfind(prefix, 0) == 0 && t.size() >= suffix.size()
          && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
        n++;
      }
    }
    return n;
  }

  static std::vector<int> types_of(const std::vector<e2e::Packet> &ps)
  {
    std::vector<int> types;

    for (const auto &p : ps) {
      types.push_back(p.type);
    }
    return types;
  }

  /* The end of a turn as a client sees it: everything from the
   * before-new-year packet to the next start of turn lies between one
   * freeze hint, sent right after it, and one thaw hint, right after the
   * start of turn. */
  static void expect_bracketed_turn_end(const std::vector<e2e::Packet> &ps,
                                        int year)
  {
    const std::vector<int> types = types_of(ps);
    const auto find = [&](int type, size_t from) {
      for (size_t i = from; i < types.size(); i++) {
        if (types[i] == type) {
          return i;
        }
      }
      return types.size();
    };
    const size_t before = find(PACKET_BEFORE_NEW_YEAR, 0);

    ASSERT_LT(before, types.size());
    ASSERT_LT(before + 1, types.size());
    EXPECT_EQ(types[before + 1], PACKET_FREEZE_HINT);

    const size_t new_year = find(PACKET_NEW_YEAR, before);
    const size_t start = find(PACKET_START_TURN, before);

    ASSERT_LT(new_year, start);
    ASSERT_LT(start + 1, types.size());
    EXPECT_EQ(types[start + 1], PACKET_THAW_HINT);
    EXPECT_EQ(start + 2, types.size());
    EXPECT_EQ(ps[new_year].as<packet_new_year>().year, year);

    /* No other hint in between, and none before the year ends. */
    for (size_t i = 0; i < types.size(); i++) {
      if (i != before + 1 && i != start + 1) {
        EXPECT_NE(types[i], PACKET_FREEZE_HINT) << "at " << i;
        EXPECT_NE(types[i], PACKET_THAW_HINT) << "at " << i;
      }
    }
  }

  static void sz_copy(char (&dest)[MAX_LEN_NAME], const std::string &src)
  {
    snprintf(dest, sizeof(dest), "%s", src.c_str());
  }

  /* A copy of the game's data in the scratch directory with text of the
   * default ruleset changed (the first occurrence of each), which the
   * server then finds through QUORVAN_PATH. */
  struct Change {
    std::string file; /* units, game ... */
    std::string from;
    std::string to;
  };
  void use_changed_data(const std::vector<Change> &changes)
  {
    namespace fs = std::filesystem;
    const std::string data = scratch_ + "/data" + std::to_string(runs_);

    fs::create_directories(data + "/default");
    for (const auto &f :
         fs::directory_iterator(ZYR_SOURCE_DIR "/data/default")) {
      fs::copy_file(f.path(),
                    data + "/default/" + f.path().filename().string());
    }
    for (const Change &c : changes) {
      const std::string name = data + "/default/" + c.file + ".ruleset";
      std::ifstream in(name);
      std::stringstream ss;

      ss << in.rdbuf();
      std::string text = ss.str();
      const size_t at = text.find(c.from);

      ASSERT_NE(at, std::string::npos) << c.file << ": " << c.from;
      text.replace(at, c.from.size(), c.to);
      std::ofstream(name, std::ios::trunc) << text;
    }
    setenv("QUORVAN_PATH", data.c_str(), 1);
  }

  /* A sanitizer report ends the server with its own status, not with the
   * status 1 of a refusal. */
  static void give_sanitizers_their_own_status()
  {
    setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:exitcode=98", 1);
    setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=99",
           1);
  }

  static bool has_sanitizer_report(const std::string &out)
  {
    return out.find("runtime error") != std::string::npos
           || out.find("Sanitizer") != std::string::npos;
  }

  /* Waits until the server has ended by itself; its exit status, or -1
   * when it is still running. */
  int wait_for_exit(int timeout_ms)
  {
    const long long deadline = e2e::now_ms() + timeout_ms;

    while (server_->running()) {
      if (e2e::now_ms() > deadline) {
        return -1;
      }
      usleep(20000);
    }
    return server_->stop();
  }

  std::string scratch_;
  int runs_ = 0;
  std::unique_ptr<e2e::Server> server_;
  std::vector<std::unique_ptr<e2e::Client>> clients_;
};

TEST_F(E2eGame, TwoPlayersComputersTurnsAndTheEndYear)
{
  start_server({"set aifill 4", "set timeout 0", "set endyear -3950",
                "set saveturns 0", "set randseed 5"});

  e2e::Client *alice = join(ALICE);
  e2e::Client *bob = join(BOB);

  start_game({alice, bob});
  /* One after the other, so that alice sees bob's choice after her own
   * confirmation. */
  choose(alice, 0, "alice the first");
  ASSERT_TRUE(alice->wait_for(PACKET_SELECT_NATION_OK, SETUP_MS));
  choose(bob, 1, "Bob");
  ASSERT_TRUE(bob->wait_for(PACKET_SELECT_NATION_OK, SETUP_MS));

  /* The set-up up to the first turn. */
  const auto setup = until_turn_starts(alice);

  EXPECT_EQ(count_chat(setup, "Game: ",
                       " has been added as an AI-controlled player."),
            2)
      << server_->output();
  EXPECT_EQ(count_chat(setup, "Game: " + BOB + " is the ", " ruler Bob."), 1);

  bool running = false;
  int nplayers = -1;
  std::set<int> ai_players;
  /* A unit may come twice: when its sight reveals its own tile, and when
   * it is sent. */
  std::set<int> starts;

  for (const auto &p : setup) {
    if (p.type == PACKET_GAME_STATE
        && p.as<packet_generic_integer>().value == CLIENT_GAME_RUNNING) {
      running = true;
    } else if (p.type == PACKET_GAME_INFO) {
      nplayers = p.as<packet_game_info>().nplayers;
    } else if (p.type == PACKET_PLAYER_INFO && p.as<packet_player_info>().ai) {
      ai_players.insert(p.as<packet_player_info>().playerno);
    } else if (p.type == PACKET_UNIT_INFO) {
      starts.insert(p.as<packet_unit_info>().id);
    }
  }
  EXPECT_TRUE(running);
  EXPECT_EQ(nplayers, 4);
  EXPECT_EQ(ai_players.size(), 2u);
  /* Two city founders and an explorer of her own. */
  EXPECT_EQ(starts.size(), 3u);

  /* The first turn starts inside the freeze of the game start. */
  {
    const std::vector<int> types = types_of(setup);
    size_t last_freeze = 0;

    for (size_t i = 0; i < types.size(); i++) {
      if (types[i] == PACKET_FREEZE_HINT) {
        last_freeze = i;
      }
    }
    EXPECT_EQ(types.back(), PACKET_THAW_HINT);
    for (size_t i = last_freeze + 1; i + 1 < types.size(); i++) {
      EXPECT_NE(types[i], PACKET_THAW_HINT);
    }
  }
  /* Bob's set-up up to its own thaw: what is still on the way must not
   * count as the next turn's. */
  until_turn_starts(bob);

  /* Nothing ends while one of them is not done. */
  turn_done(alice);
  EXPECT_FALSE(alice->wait_for(PACKET_NEW_YEAR, 1500));
  turn_done(bob);

  const auto turn1 = until_turn_starts(bob);

  expect_bracketed_turn_end(turn1, -3950);
  EXPECT_EQ(count_chat(turn1, "Year: 3950 BC", ""), 1);

  /* -3950 is the end year itself, still played; the next year is past
   * it. */
  alice->collect(0);
  turn_done(alice);
  turn_done(bob);

  auto end = alice->wait_for_chat_text(
      "Game ended in a draw as end year exceeded", SETUP_MS);
  EXPECT_TRUE(end) << server_->output();

  bool over = false;
  for (int i = 0; i < 50 && !over; i++) {
    auto p = alice->wait_for(PACKET_GAME_STATE, 5000);

    if (!p) {
      break;
    }
    over = p->as<packet_generic_integer>().value == CLIENT_GAME_OVER;
  }
  EXPECT_TRUE(over);
}

TEST_F(E2eGame, TurnsAdvanceWhenTheTimeoutExpires)
{
  start_server({"set aifill 2", "set timeout 1", "set saveturns 0"});

  e2e::Client *alice = play_alone(3);

  /* Nobody ends the turn: the timeout does. */
  const auto turn1 = until_turn_starts(alice, 15000);
  expect_bracketed_turn_end(turn1, -3950);

  const auto turn2 = until_turn_starts(alice, 15000);
  expect_bracketed_turn_end(turn2, -3900);
}

/* The game id and the start positions depend only on the seeds and the
 * settings. */
TEST_F(E2eGame, SameSeedSameGameIdAndStarts)
{
  struct picture {
    std::string game_id;
    std::map<int, std::pair<int, int>> units; /* by id */
  };

  auto play = [&](int randseed) {
    start_server({"set aifill 3", "set seed 17",
                  "set randseed " + std::to_string(randseed),
                  "set dispersion 2", "set saveturns 0"});

    e2e::Client *alice = join(ALICE);

    start_game({alice});
    choose(alice, 2, "Alice");

    picture pic;

    for (const auto &p : until_turn_starts(alice)) {
      if (p.type == PACKET_UNIT_INFO) {
        pic.units[p.as<packet_unit_info>().id] = {p.as<packet_unit_info>().x,
                                                  p.as<packet_unit_info>().y};
      }
    }

    const std::string out = server_->output();
    const size_t at = out.find("Game id: ");

    if (at != std::string::npos) {
      pic.game_id = out.substr(at + 9, 32);
    }
    clients_.clear();
    server_.reset();
    return pic;
  };

  const picture first = play(4242);
  const picture second = play(4242);
  const picture other = play(4243);

  ASSERT_EQ(first.game_id.size(), 32u);
  EXPECT_EQ(first.game_id, second.game_id);
  EXPECT_EQ(first.units.size(), 3u);
  EXPECT_EQ(first.units, second.units);
  EXPECT_NE(first.game_id, other.game_id);
}

/* Started in an empty working directory without a data path, the server
 * finds its rules in the data directory of its build. */
TEST_F(E2eGame, StartsAGameFromAnEmptyDirectoryWithoutADataPath)
{
  unsetenv("QUORVAN_PATH");
  start_server({"set aifill 2", "set saveturns 0"});
  play_alone(0);
  EXPECT_EQ(server_->output().find("a game cannot start"), std::string::npos);
}

/* Without its rules the server says so before anyone connects. */
TEST_F(E2eGame, RulesetDirectoryThatDoesNotResolveIsToldAtStart)
{
  setenv("QUORVAN_PATH", scratch_.c_str(), 1);
  start_server({});

  const std::string out = server_->output();
  const size_t told = out.find("Could not find a readable \"techs\" ruleset "
                               "file for the ruleset directory \"default\": a "
                               "game cannot start.");

  ASSERT_NE(told, std::string::npos) << out;
  EXPECT_NE(out.find("The data path may be set via the environment variable "
                     "QUORVAN_PATH.",
                     told),
            std::string::npos);
  EXPECT_NE(out.find("Current data path is: \"" + scratch_ + ";\"", told),
            std::string::npos);
  EXPECT_LT(told, out.find("Now accepting new client connections."));
}

/* The real server with corrupted numbers: a refusal ends it with status 1
 * and names the entry, before any player sees a thing (the whole table of
 * numbers is driven through the loader in tests/ruleset). */
TEST_F(E2eGame, CorruptedRulesetNumberStopsTheServerWithStatusOne)
{
  give_sanitizers_their_own_status();

  const struct {
    Change change;
    std::string told;
  } cases[] = {
      {{"units", "move_rate = 1\n", "move_rate = 1000000000\n"},
       "Entry move_rate of section [unit_founders] in "},
      {{"game", "init_vis_radius_sq = 5", "init_vis_radius_sq = 2147483647"},
       "Entry init_vis_radius_sq of section [zyrstyle] in "},
      {{"terrain", "river_style = 2", "river_style = -7"},
       " is -7, not a whole number from 1 to 2."},
      {{"governments", "production_trade_bonus = 0, 0",
        "production_trade_bonus = 0, 99999999999"},
       "Entry production_trade_bonus,1 of section [government_anarchy] in "},
      {{"units", "hitpoints = 10\n", "hitpoints = 1.5\n"},
       "Could not load ruleset file "},
  };

  for (const auto &c : cases) {
    SCOPED_TRACE(c.change.to);
    use_changed_data({c.change});
    start_server({"set saveturns 0"});

    e2e::Client *alice = join(ALICE);

    server_->console("start");
    EXPECT_EQ(wait_for_exit(SETUP_MS), 1) << server_->output();
    EXPECT_NE(server_->output().find(c.told), std::string::npos)
        << server_->output();
    EXPECT_FALSE(has_sanitizer_report(server_->output())) << server_->output();
    EXPECT_FALSE(alice->wait_for(PACKET_SELECT_NATION, 0));
    clients_.clear();
    server_.reset();
  }
}

/* Numbers at the ends of their ranges, and negative ones where they are
 * allowed: the game starts and its turns go on. */
TEST_F(E2eGame, RulesetNumbersAtTheirLimitsGiveAGameThatRuns)
{
  give_sanitizers_their_own_status();
  use_changed_data({
      {"game", "init_vis_radius_sq = 5", "init_vis_radius_sq = 255"},
      {"game", "min_dist_bw_cities = 2", "min_dist_bw_cities = 255"},
      {"game", "granary_food_inc = 80", "granary_food_inc = 255"},
      {"units",
       "attack = 0\ndefense = 1\nmove_rate = 1\nvision_range = 2\n"
       "transport_cap = 0\nhitpoints = 10\nfirepower = 1\nfuel = 0\n",
       "attack = 255\ndefense = 255\nmove_rate = 85\nvision_range = 255\n"
       "transport_cap = 255\nhitpoints = 255\nfirepower = 255\nfuel = 255\n"},
      {"units", "build_cost = 30", "build_cost = 65535"},
      {"terrain", "river_style = 2", "river_style = 1"},
      {"terrain", "fortress_defense_bonus = 100",
       "fortress_defense_bonus = 1000"},
      {"terrain", "pollution_food_penalty = 50",
       "pollution_food_penalty = 100"},
      {"buildings", "\"City\", 50", "\"City\", -32768"},
      {"buildings", "\"City\", 100", "\"City\", -1"},
      {"governments", "civil_war_chance = 90", "civil_war_chance = 100"},
  });
  start_server({"set aifill 3", "set saveturns 0", "set randseed 7"});

  e2e::Client *alice = play_alone(0);

  for (int turn = 0; turn < 3; turn++) {
    turn_done(alice);
    until_turn_starts(alice);
  }
  EXPECT_TRUE(server_->running()) << server_->output();
  EXPECT_FALSE(has_sanitizer_report(server_->output())) << server_->output();
}

} // namespace

/* A client founds a city with its settlers and ends turns; the city grows
 * and completes its production, and the city packets it receives add up
 * from one turn to the next. */
TEST_F(E2eGame, ACityIsFoundedGrowsAndBuilds)
{
  start_server({"set aifill 0", "set timeout 0", "set saveturns 0",
                "set foodbox 5", "set randseed 11", "set seed 23"});

  e2e::Client *alice = join("alice");

  /* Everything from the start on: the rulesets come before the nation
   * choice, the units as the game starts. */
  server_->console("start");

  std::vector<e2e::Packet> setup;

  for (;;) {
    auto p = alice->next(SETUP_MS);

    ASSERT_TRUE(p) << server_->output();
    setup.push_back(*p);
    if (p->type == PACKET_SELECT_NATION) {
      break;
    }
  }
  choose(alice, 2, "Alice of the Riverlands");
  for (const auto &p : until_turn_starts(alice)) {
    setup.push_back(p);
  }

  std::set<int> founder_types;
  int settlers = -1;

  for (const auto &p : setup) {
    if (p.type == PACKET_RULESET_UNIT
        && (p.as<packet_ruleset_unit>().flags & (uint64_t{1} << F_CITIES))) {
      founder_types.insert(p.as<packet_ruleset_unit>().id);
    }
  }
  for (const auto &p : setup) {
    if (p.type == PACKET_UNIT_INFO && settlers < 0
        && founder_types.count(p.as<packet_unit_info>().type)) {
      settlers = p.as<packet_unit_info>().id;
    }
  }
  ASSERT_GE(settlers, 0) << "no city founder among the starting units";

  /* A name of the full 31 characters. */
  const std::string name = "Alexandria upon the Long River";

  ASSERT_EQ(name.size(), 30u);
  {
    struct packet_unit_request req = {};

    req.unit_id = settlers;
    snprintf(req.name, sizeof(req.name), "%s!", name.c_str());
    send_packet_unit_request(alice->conn(), &req, PACKET_UNIT_BUILD_CITY);
    alice->flush();
  }

  const std::string full_name = name + "!";

  ASSERT_TRUE(alice->wait_for_chat_text("Game: You have founded " + full_name,
                                        SETUP_MS))
      << server_->output();

  /* The city packets of one turn: the last one describes the city as the
   * turn leaves it. */
  auto last_city_info = [&](const std::vector<e2e::Packet> &ps)
      -> std::optional<packet_city_info> {
    std::optional<packet_city_info> last;

    for (const auto &p : ps) {
      if (p.type == PACKET_CITY_INFO
          && std::string(p.as<packet_city_info>().name) == full_name) {
        last = p.as<packet_city_info>();
      }
    }
    return last;
  };
  auto check_citizens = [](const packet_city_info &c) {
    int worked = 0;

    for (int i = 0; c.city_map[i] != '\0'; i++) {
      worked += c.city_map[i] == '1';
    }
    /* The centre counts as worked; every citizen works or is a
     * specialist. */
    EXPECT_EQ(worked + c.ppl_elvis + c.ppl_scientist + c.ppl_taxman,
              c.size + 1);
    EXPECT_EQ(c.ppl_happy[4] + c.ppl_content[4] + c.ppl_unhappy[4]
                  + c.ppl_angry[4] + c.ppl_elvis + c.ppl_scientist
                  + c.ppl_taxman,
              c.size);
  };

  /* The founder is gone. */
  bool removed = false;

  for (const auto &p : alice->collect(500)) {
    removed |= p.type == PACKET_REMOVE_UNIT
               && p.as<packet_generic_integer>().value == settlers;
  }
  EXPECT_TRUE(removed);
  turn_done(alice);

  auto turn = until_turn_starts(alice);
  auto prev = last_city_info(turn);

  ASSERT_TRUE(prev) << server_->output();
  EXPECT_EQ(prev->size, 1);
  check_citizens(*prev);

  const int city_id = prev->id;
  bool grew = false;
  bool built = false;

  for (int t = 0; t < 40 && !(grew && built); t++) {
    turn_done(alice);
    turn = until_turn_starts(alice);

    auto now = last_city_info(turn);

    ASSERT_TRUE(now) << "turn " << t;
    ASSERT_EQ(now->id, city_id);
    check_citizens(*now);

    const std::string finished =
        "Game: " + full_name + " is finished building ";
    bool finished_now = false;

    for (const std::string &text : chats(turn)) {
      if (text.rfind(finished, 0) == 0) {
        finished_now = true;
      }
    }

    if (now->size == prev->size + 1) {
      grew = true;
      EXPECT_TRUE(count_chat(turn,
                             "Game: " + full_name + " grows to size "
                                 + std::to_string(now->size) + ".",
                             "")
                  == 1);
    } else {
      EXPECT_EQ(now->size, prev->size);
      EXPECT_EQ(now->food_stock, prev->food_stock + prev->food_surplus)
          << "turn " << t;
    }
    if (finished_now) {
      built = true;
      EXPECT_LT(now->shield_stock, prev->shield_stock + prev->shield_surplus);
      EXPECT_GE(now->shield_stock, 0);
    } else if (now->currently_building == prev->currently_building
               && now->is_building_unit == prev->is_building_unit) {
      EXPECT_EQ(now->shield_stock, prev->shield_stock + prev->shield_surplus)
          << "turn " << t;
    }
    prev = now;
  }
  EXPECT_TRUE(grew) << server_->output();
  EXPECT_TRUE(built) << server_->output();
}
