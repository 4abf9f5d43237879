/* The player rules over loopback against the real zyrserver: a treaty
 * with gold that is refused while the gold is missing and carried out
 * once it is there, a revolution through anarchy into a new government,
 * research over turns, and a hostile client whose out-of-range requests
 * change nothing. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diptreaty.h"
#include "harness.h"
#include "packets.h"
#include "worklist.h"

namespace {

/* Long enough for a sanitizer build to generate a map. */
constexpr int SETUP_MS = 60000;
constexpr int STEP_MS = 20000;

/* What one client has learned so far. */
struct View {
  int me = -1;
  std::map<int, struct packet_player_info> players;
  std::map<std::string, int> governments; /* name -> id */
  std::vector<std::string> chats;
  /* Every diplomacy packet, and its type. */
  std::vector<struct packet_diplomacy_info> meetings;
  std::vector<int> meeting_types;
  std::vector<int> own_units;
  std::map<int, struct packet_city_info> own_cities;
  int turns_started = 0;

  const struct packet_player_info &own() { return players[me]; }
  bool told(const std::string &text) const
  {
    for (const std::string &t : chats) {
      if (t == text) {
        return true;
      }
    }
    return false;
  }
  bool told_like(const std::string &prefix, const std::string &suffix) const
  {
    for (const std::string &t : chats) {
      if (t.rfind(prefix, 0) == 0 && t.size() >= prefix.size() + suffix.size()
          && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return true;
      }
    }
    return false;
  }
};

struct Player {
  std::unique_ptr<e2e::Client> client;
  View view;
};

class E2ePlayers : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);

    char tmpl[] = "/tmp/zyr-e2e-players-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
  }
  void TearDown() override
  {
    if (server_) {
      EXPECT_TRUE(server_->running()) << server_->output();
    }
    players_.clear();
    server_.reset();
    std::filesystem::remove_all(scratch_);
  }

  void start_server(const std::vector<std::string> &settings)
  {
    /* A map seed of 0 mixes in the clock: every run would play on
     * another map.  A fixed one makes the game the same each run; the
     * test's own settings come after and may change it. */
    std::vector<std::string> lines = {"set xsize 40",     "set ysize 25",
                                      "set timeout 0",    "set saveturns 0",
                                      "set endyear 1000", "set seed 4141"};

    lines.insert(lines.end(), settings.begin(), settings.end());
    server_ = e2e::server_with_settings(scratch_ + "/settings", lines);
    ASSERT_TRUE(server_->started()) << server_->output();
  }

  Player &join(const std::string &name)
  {
    auto p = std::make_unique<Player>();

    p->client = std::make_unique<e2e::Client>();
    EXPECT_TRUE(p->client->connect(server_->port()));
    EXPECT_TRUE(p->client->login(name, "secret1").accepted)
        << server_->output();
    EXPECT_TRUE(p->client->wait_for_chat([&](const std::string &t) {
      return t.rfind("You are logged in as '" + name + "'", 0) == 0;
    }));
    players_.push_back(std::move(p));
    return *players_.back();
  }

  /* The operator starts; each player takes a nation; everybody reads up
   * to the first turn. */
  void start_game(const std::vector<std::string> &leaders)
  {
    server_->console("start");
    for (size_t i = 0; i < players_.size(); i++) {
      Player &p = *players_[i];

      ASSERT_TRUE(read_until(
          p, [](const View &v) { return v.me >= 0; }, SETUP_MS,
          PACKET_SELECT_NATION))
          << server_->output();
      struct packet_alloc_nation nation = {};

      nation.nation_no = static_cast<int>(i) + 1;
      snprintf(nation.name, sizeof(nation.name), "%s", leaders[i].c_str());
      nation.is_male = i % 2 == 0;
      nation.city_style = 0;
      send_packet_alloc_nation(p.client->conn(), &nation);
      p.client->flush();
    }
    for (auto &p : players_) {
      ASSERT_TRUE(read_until(*p, [](const View &v) {
        return v.turns_started >= 1;
      })) << server_->output();
    }
  }

  /* Reads packets into the view until the test holds (or, with
   * until_type, until a packet of that type came). */
  bool read_until(Player &p, const std::function<bool(const View &)> &test,
                  int timeout_ms = STEP_MS,
                  enum packet_type until_type = PACKET_LAST)
  {
    const long long deadline = e2e::now_ms() + timeout_ms;

    while (until_type != PACKET_LAST || !test(p.view)) {
      const long long left = deadline - e2e::now_ms();

      if (left <= 0) {
        return false;
      }
      auto packet = p.client->next(static_cast<int>(left));

      if (!packet) {
        return false;
      }
      note(p.view, *packet);
      if (until_type != PACKET_LAST && packet->type == until_type) {
        return true;
      }
    }
    return true;
  }

  /* Reads what the server sent for the requests so far: the server takes
   * requests in order, so once a chat line sent now comes back, every
   * request before it has been handled. */
  bool settle(Player &p)
  {
    const std::string marker = "settled " + std::to_string(++markers_);

    p.client->send_chat(marker);
    p.client->flush();
    return read_until(p, [&marker](const View &v) {
      return v.told_like("<", "> " + marker);
    });
  }

  static void note(View &v, const e2e::Packet &packet)
  {
    switch (packet.type) {
    case PACKET_GAME_INFO:
      v.me = packet.as<packet_game_info>().player_idx;
      break;
    case PACKET_PLAYER_INFO: {
      const auto &info = packet.as<packet_player_info>();

      v.players[info.playerno] = info;
      break;
    }
    case PACKET_RULESET_GOVERNMENT: {
      const auto &gov = packet.as<packet_ruleset_government>();

      v.governments[gov.name] = gov.id;
      break;
    }
    case PACKET_CHAT_MSG:
      v.chats.push_back(packet.text());
      break;
    case PACKET_CITY_INFO: {
      const auto &city = packet.as<packet_city_info>();

      if (city.owner == v.me) {
        v.own_cities[city.id] = city;
      }
      break;
    }
    case PACKET_UNIT_INFO: {
      const auto &unit = packet.as<packet_unit_info>();

      if (unit.owner == v.me
          && std::find(v.own_units.begin(), v.own_units.end(), unit.id)
                 == v.own_units.end()) {
        v.own_units.push_back(unit.id);
      }
      break;
    }
    case PACKET_START_TURN:
      v.turns_started++;
      break;
    case PACKET_DIPLOMACY_INIT_MEETING:
    case PACKET_DIPLOMACY_CREATE_CLAUSE:
    case PACKET_DIPLOMACY_REMOVE_CLAUSE:
    case PACKET_DIPLOMACY_ACCEPT_TREATY:
    case PACKET_DIPLOMACY_CANCEL_MEETING:
      v.meetings.push_back(packet.as<packet_diplomacy_info>());
      v.meeting_types.push_back(packet.type);
      break;
    default:
      break;
    }
  }

  /* Two players in one team (team mates hold embassies with each other,
   * so they may meet), with computer players beside them. */
  void start_team_game(const std::vector<std::string> &settings,
                       const std::string &team,
                       const std::vector<std::string> &names,
                       const std::vector<std::string> &leaders)
  {
    start_server(settings);
    for (const std::string &name : names) {
      join(name);
      server_->console("team " + name + " " + team);
    }
    start_game(leaders);
  }

  /* The player founds a city with whichever of its units can; its id. */
  int found_city(Player &p, const std::string &name)
  {
    for (int id : p.view.own_units) {
      struct packet_unit_request req = {};

      req.unit_id = id;
      snprintf(req.name, sizeof(req.name), "%s", name.c_str());
      send_packet_unit_request(p.client->conn(), &req, PACKET_UNIT_BUILD_CITY);
    }
    p.client->flush();
    EXPECT_TRUE(read_until(p, [&](const View &v) {
      return v.told("Game: You have founded " + name) && !v.own_cities.empty();
    })) << server_->output();
    for (const auto &[id, city] : p.view.own_cities) {
      if (city.name == name) {
        return id;
      }
    }
    return 0;
  }

  static void turn_done(Player &p)
  {
    send_packet_generic_empty(p.client->conn(), PACKET_TURN_DONE);
    p.client->flush();
  }

  /* Every player ends the turn; everybody reads up to the next one. */
  void next_turn()
  {
    for (auto &p : players_) {
      turn_done(*p);
    }
    for (auto &p : players_) {
      const int seen = p->view.turns_started;

      ASSERT_TRUE(read_until(*p, [seen](const View &v) {
        return v.turns_started > seen;
      })) << server_->output();
    }
  }

  static void diplomacy(Player &p, enum packet_type type, int plrno0,
                        int plrno1, int from, int clause, int value)
  {
    struct packet_diplomacy_info d = {};

    d.plrno0 = plrno0;
    d.plrno1 = plrno1;
    d.plrno_from = from;
    d.clause_type = clause;
    d.value = value;
    send_packet_diplomacy_info(p.client->conn(), type, &d);
    p.client->flush();
  }

  static void player_request(Player &p, enum packet_type type,
                             struct packet_player_request req)
  {
    send_packet_player_request(p.client->conn(), &req, type);
    p.client->flush();
  }

  std::string scratch_;
  int markers_ = 0;
  std::unique_ptr<e2e::Server> server_;
  std::vector<std::unique_ptr<Player>> players_;
};

/* User and leader names of full length. */
const std::string ALICE = "aurelia_of_the_northern_marches";
const std::string BORIS = "boris_konstantin_vasilievich_ii";
const std::string MALLORY = "mallory_the_malicious_requester";
const std::string VICTOR = "victor_the_unsuspecting_victims";
const std::string ALICE_LEADER = "Alexandrina Theodora Wolfsbane";
const std::string BORIS_LEADER = "Boris Konstantin Vasilievich";

TEST_F(E2ePlayers, GoldIsGivenOnlyOnceItIsThere)
{
  start_team_game({"set aifill 4", "set gold 99", "set randseed 11"},
                  "Northmen", {ALICE, BORIS}, {ALICE_LEADER, BORIS_LEADER});
  Player &alice = *players_[0];
  Player &boris = *players_[1];
  const int a = alice.view.me, b = boris.view.me;

  ASSERT_EQ(alice.view.own().gold, 99);

  /* A meeting in which alice offers 100 gold she does not have. */
  diplomacy(alice, PACKET_DIPLOMACY_INIT_MEETING, a, b, a, 0, 0);
  diplomacy(alice, PACKET_DIPLOMACY_CREATE_CLAUSE, a, b, a, CLAUSE_GOLD, 100);
  diplomacy(alice, PACKET_DIPLOMACY_ACCEPT_TREATY, a, b, a, 0, 0);
  ASSERT_TRUE(read_until(alice, [](const View &v) {
    return v.told("Game: You don't have enough gold, you can't accept "
                  "treaty.");
  })) << server_->output();

  /* Boris gives one gold piece instead. */
  diplomacy(alice, PACKET_DIPLOMACY_REMOVE_CLAUSE, a, b, a, CLAUSE_GOLD, 100);
  diplomacy(boris, PACKET_DIPLOMACY_CREATE_CLAUSE, b, a, b, CLAUSE_GOLD, 1);
  ASSERT_TRUE(settle(boris));
  diplomacy(boris, PACKET_DIPLOMACY_ACCEPT_TREATY, b, a, b, 0, 0);
  diplomacy(alice, PACKET_DIPLOMACY_ACCEPT_TREATY, a, b, a, 0, 0);
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    return v.told("Game: You get 1 gold.") && v.players.at(a).gold == 100;
  })) << server_->output();

  /* Now the 100 gold are there. */
  alice.view.chats.clear();
  boris.view.chats.clear();
  diplomacy(alice, PACKET_DIPLOMACY_INIT_MEETING, a, b, a, 0, 0);
  diplomacy(alice, PACKET_DIPLOMACY_CREATE_CLAUSE, a, b, a, CLAUSE_GOLD, 100);
  diplomacy(alice, PACKET_DIPLOMACY_ACCEPT_TREATY, a, b, a, 0, 0);
  ASSERT_TRUE(settle(alice));
  EXPECT_FALSE(alice.view.told("Game: You don't have enough gold, you can't "
                               "accept treaty."));
  diplomacy(boris, PACKET_DIPLOMACY_ACCEPT_TREATY, b, a, b, 0, 0);

  ASSERT_TRUE(read_until(boris, [&](const View &v) {
    return v.told("Game: You get 100 gold.") && v.players.at(b).gold == 198;
  })) << server_->output();
  EXPECT_TRUE(boris.view.told("Game: A treaty containing 1 clause was agreed "
                              "upon."));
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    return v.told("Game: A treaty containing 1 clause was agreed upon.")
           && v.players.at(a).gold == 0;
  }));
}

/* A computer player takes a gift of gold: it accepts the treaty as soon
 * as the clause is there, and the treaty is agreed once the giver
 * accepts too. */
TEST_F(E2ePlayers, ComputerPlayerAcceptsAGiftOfGold)
{
  start_team_game({"set aifill 4", "set gold 99", "set randseed 11"},
                  "Northmen", {ALICE, BORIS}, {ALICE_LEADER, BORIS_LEADER});
  Player &alice = *players_[0];
  Player &boris = *players_[1];
  const int a = alice.view.me, b = boris.view.me;

  server_->console("aitoggle " + BORIS_LEADER);
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    return v.players.count(b) && v.players.at(b).ai;
  })) << server_->output();

  diplomacy(alice, PACKET_DIPLOMACY_INIT_MEETING, a, b, a, 0, 0);
  diplomacy(alice, PACKET_DIPLOMACY_CREATE_CLAUSE, a, b, a, CLAUSE_GOLD, 50);
  /* The computer player's acceptance. */
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    for (size_t i = 0; i < v.meetings.size(); i++) {
      if (v.meeting_types[i] == PACKET_DIPLOMACY_ACCEPT_TREATY
          && v.meetings[i].plrno_from == b) {
        return true;
      }
    }
    return false;
  })) << server_->output();
  diplomacy(alice, PACKET_DIPLOMACY_ACCEPT_TREATY, a, b, a, 0, 0);
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    return v.told("Game: A treaty containing 1 clause was agreed upon.")
           && v.players.at(a).gold == 49;
  })) << server_->output();
}

TEST_F(E2ePlayers, RevolutionThroughAnarchyIntoANewGovernment)
{
  start_server({"set aifill 3", "set randseed 23"});
  Player &alice = join(ALICE);

  start_game({ALICE_LEADER});
  const int anarchy = alice.view.governments.at("Interregnum");
  const int chieftaincy = alice.view.governments.at("Chieftaincy");

  ASSERT_EQ(alice.view.own().government, chieftaincy);

  player_request(alice, PACKET_PLAYER_REVOLUTION, {});
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    return v.players.at(v.me).government == anarchy
           && v.players.at(v.me).revolution == 1;
  })) << server_->output();
  EXPECT_TRUE(alice.view.told_like("Game: The ", " have incited a revolt!"));

  /* No government while the revolution counts down. */
  struct packet_player_request req = {};

  req.government = chieftaincy;
  player_request(alice, PACKET_PLAYER_GOVERNMENT, req);
  ASSERT_TRUE(settle(alice));
  EXPECT_EQ(alice.view.own().government, anarchy);

  int turns = 0;

  while (alice.view.own().revolution == 1 && turns < 6) {
    next_turn();
    turns++;
  }
  EXPECT_GE(turns, 1);
  EXPECT_LE(turns, 5);
  ASSERT_EQ(alice.view.own().revolution, 0);
  EXPECT_EQ(alice.view.own().government, anarchy);

  player_request(alice, PACKET_PLAYER_GOVERNMENT, req);
  ASSERT_TRUE(read_until(alice, [&](const View &v) {
    return v.players.at(v.me).government == chieftaincy;
  })) << server_->output();
  EXPECT_TRUE(alice.view.told_like(
      "Game: " + ALICE_LEADER + " now governs the ", " as a Chieftaincy."));
}

TEST_F(E2ePlayers, ResearchAdvancesOverTurns)
{
  start_server({"set aifill 3", "set researchcost 4", "set techlevel 0",
                "set randseed 41"});
  Player &alice = join(ALICE);
  Player &boris = join(BORIS);

  start_game({ALICE_LEADER, BORIS_LEADER});

  /* Each founds a city, whose science the research needs. */
  ASSERT_NE(found_city(alice, "Aurelian Northmarch Harborhaven"), 0);
  ASSERT_NE(found_city(boris, "Konstantinograd on the Volkhova"), 0);

  const int a = alice.view.me;
  const int researched = alice.view.own().techs_researched;
  const int first_target = alice.view.own().researching;
  int turns = 0;

  ASSERT_GE(researched, 1);
  ASSERT_NE(first_target, A_UNKNOWN);
  while (alice.view.own().techs_researched == researched && turns < 25) {
    next_turn();
    turns++;
  }

  /* The advance came with its notice, and the player's record shows it
   * to the player: one more advance, the old target known. */
  const auto &own = alice.view.own();

  ASSERT_EQ(own.techs_researched, researched + 1) << server_->output();
  EXPECT_EQ(own.inventions[first_target], '1');
  EXPECT_NE(own.researching, first_target);
  EXPECT_TRUE(alice.view.told_like("Game: Learned ", "."));
  EXPECT_GT(turns, 1) << server_->output();

  /* Without an embassy the other player sees no research at all. */
  ASSERT_TRUE(settle(boris));
  const auto &seen = boris.view.players.at(a);

  EXPECT_EQ(seen.techs_researched, 0);
  EXPECT_EQ(seen.researching, A_UNKNOWN);
  EXPECT_EQ(seen.inventions[first_target], '0');
}

/* The parts of a player's record that requests may change. */
struct Snapshot {
  int gold, government, tax, luxury, science, researching, tech_goal;
  int revolution, reputation;
  int diplstate[MAX_NUM_PLAYER_SLOTS];

  explicit Snapshot(const struct packet_player_info &info)
      : gold(info.gold), government(info.government), tax(info.tax),
        luxury(info.luxury), science(info.science),
        researching(info.researching), tech_goal(info.tech_goal),
        revolution(info.revolution), reputation(info.reputation)
  {
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      diplstate[i] = info.diplstates[i].type;
    }
  }
  bool operator==(const Snapshot &o) const
  {
    if (gold != o.gold || government != o.government || tax != o.tax
        || luxury != o.luxury || science != o.science
        || researching != o.researching || tech_goal != o.tech_goal
        || revolution != o.revolution || reputation != o.reputation) {
      return false;
    }
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      if (diplstate[i] != o.diplstate[i]) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(E2ePlayers, RequestsOutOfEveryRangeChangeNothing)
{
  start_team_game({"set aifill 3", "set gold 300", "set randseed 31"},
                  "Marauders", {MALLORY, VICTOR},
                  {"Mallory Malevolent Mischiefmaker", BORIS_LEADER});
  Player &mallory = *players_[0];
  Player &victim = *players_[1];
  const int m = mallory.view.me, v = victim.view.me;
  const Snapshot victim_before(victim.view.own());
  const int city_id = found_city(mallory, "Marauders Den of Ill Requesting");
  ASSERT_NE(city_id, 0);
  ASSERT_TRUE(settle(mallory));
  const Snapshot mallory_before(mallory.view.own());
  const Snapshot victim_seen_before(mallory.view.players.at(v));

  /* A meeting, so that the clause requests reach a treaty. */
  diplomacy(mallory, PACKET_DIPLOMACY_INIT_MEETING, m, v, m, 0, 0);
  ASSERT_TRUE(settle(mallory));
  ASSERT_TRUE(read_until(
      victim, [](const View &view) { return !view.meeting_types.empty(); }));
  victim.view.meeting_types.clear();

  /* The server cuts a connection after 16 frames that its decoder
   * refuses (numbers outside the wire's ranges); fewer than that go here,
   * the rest are numbers the handlers must refuse themselves. */

  /* Player numbers: slots without a player (the game has three) and u32
   * values above INT_MAX. */
  for (int bad : {7, 31}) {
    diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, bad, v, m, CLAUSE_MAP,
              0);
    diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, bad, m, CLAUSE_MAP,
              0);
    diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, v, bad, CLAUSE_MAP,
              0);
    diplomacy(mallory, PACKET_DIPLOMACY_ACCEPT_TREATY, m, v, bad, 0, 0);
    diplomacy(mallory, PACKET_DIPLOMACY_INIT_MEETING, m, bad, m, 0, 0);
    diplomacy(mallory, PACKET_DIPLOMACY_CANCEL_MEETING, bad, bad, bad, 0, 0);
  }
  diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, -1, v, m, CLAUSE_MAP, 0);
  diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, v, -1, CLAUSE_MAP, 0);
  /* Clause types past the last. */
  diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, v, m, CLAUSE_LAST, 0);
  diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, v, m, -1, 0);
  for (int gold : {0, -100, -2147483647}) {
    diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, v, m, CLAUSE_GOLD,
              gold);
  }
  diplomacy(mallory, PACKET_DIPLOMACY_CREATE_CLAUSE, m, v, m, CLAUSE_ADVANCE,
            250);
  /* The victim's gold, offered in the victim's name and accepted for
   * it. */
  diplomacy(mallory, PACKET_DIPLOMACY_ACCEPT_TREATY, m, v, v, 0, 0);

  /* Rates, governments and advances out of range. */
  struct packet_player_request req = {};

  req.tax = 33;
  req.luxury = 33;
  req.science = 34;
  player_request(mallory, PACKET_PLAYER_RATES, req);
  req.tax = 250;
  req.luxury = 6;
  req.science = 0;
  player_request(mallory, PACKET_PLAYER_RATES, req);
  for (int gov : {99, 127, 255}) {
    req = {};
    req.government = gov;
    player_request(mallory, PACKET_PLAYER_GOVERNMENT, req);
  }
  for (int tech : {0, 150, 197, 198, 200}) {
    req = {};
    req.tech = tech;
    player_request(mallory, PACKET_PLAYER_RESEARCH, req);
    player_request(mallory, PACKET_PLAYER_TECH_GOAL, req);
  }

  /* Pacts with nobody, with oneself, with the team mate. */
  for (int id : {-1, 31, 200, m, v}) {
    struct packet_generic_values pact = {};

    pact.id = id;
    pact.value1 = CLAUSE_LAST;
    send_packet_generic_values(mallory.client->conn(),
                               PACKET_PLAYER_CANCEL_PACT, &pact);
  }

  /* Worklists naming unit types and buildings the rules do not have
   * (within the wire's ranges): cut at the first such entry. */
  struct packet_city_request city = {};

  city.city_id = city_id;
  init_worklist(&city.worklist);
  city.worklist.wlefs[0] = WEF_UNIT;
  city.worklist.wlids[0] = 150;
  city.worklist.wlefs[1] = WEF_IMPR;
  city.worklist.wlids[1] = 1;
  send_packet_city_request(mallory.client->conn(), &city,
                           PACKET_CITY_WORKLIST);
  ASSERT_TRUE(settle(mallory));
  EXPECT_EQ(worklist_length(&mallory.view.own_cities.at(city_id).worklist), 0);
  city.worklist.wlefs[0] = WEF_IMPR;
  city.worklist.wlids[0] = 1;
  city.worklist.wlefs[1] = WEF_IMPR;
  city.worklist.wlids[1] = 150;
  city.worklist.wlefs[2] = WEF_UNIT;
  city.worklist.wlids[2] = 0;
  send_packet_city_request(mallory.client->conn(), &city,
                           PACKET_CITY_WORKLIST);
  ASSERT_TRUE(settle(mallory));
  EXPECT_EQ(worklist_length(&mallory.view.own_cities.at(city_id).worklist), 1);

  /* City requests with numbers out of range, for the city and for one
   * that is not there. */
  for (int id : {city_id, 65535}) {
    city = {};
    city.city_id = id;
    city.build_id = 199;
    city.is_build_id_unit_id = true;
    send_packet_city_request(mallory.client->conn(), &city,
                             PACKET_CITY_CHANGE);
    city.is_build_id_unit_id = false;
    send_packet_city_request(mallory.client->conn(), &city, PACKET_CITY_SELL);
    send_packet_city_request(mallory.client->conn(), &city,
                             PACKET_CITY_CHANGE);
    city.worker_x = 255;
    city.worker_y = 2;
    city.specialist_from = 255;
    city.specialist_to = 255;
    send_packet_city_request(mallory.client->conn(), &city,
                             PACKET_CITY_MAKE_WORKER);
    send_packet_city_request(mallory.client->conn(), &city,
                             PACKET_CITY_MAKE_SPECIALIST);
    send_packet_city_request(mallory.client->conn(), &city,
                             PACKET_CITY_CHANGE_SPECIALIST);
  }
  mallory.client->flush();

  ASSERT_TRUE(settle(mallory)) << server_->output();
  ASSERT_TRUE(settle(victim)) << server_->output();
  EXPECT_TRUE(server_->running());

  /* Nobody's record changed, and the victim saw no clause. */
  EXPECT_TRUE(Snapshot(mallory.view.players.at(m)) == mallory_before);
  EXPECT_TRUE(Snapshot(victim.view.players.at(v)) == victim_before);
  EXPECT_TRUE(Snapshot(mallory.view.players.at(v)) == victim_seen_before);
  for (int type : victim.view.meeting_types) {
    EXPECT_NE(type, PACKET_DIPLOMACY_CREATE_CLAUSE);
  }

  /* And the connection still serves a sound request. */
  req = {};
  req.tax = 30;
  req.luxury = 10;
  req.science = 60;
  player_request(mallory, PACKET_PLAYER_RATES, req);
  ASSERT_TRUE(read_until(mallory, [](const View &view) {
    return view.players.at(view.me).luxury == 10;
  })) << server_->output();
}

} // namespace
