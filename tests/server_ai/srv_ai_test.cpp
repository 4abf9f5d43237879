/*
 * Checks the table of hooks through which the server asks for computer-player services, by
 * installing recorders and comparing the answers and the calls they note. Each row of services can
 * put a recorder into a hook table and ask the server's matching function; the recorders append to
 * the shared list asked, which is compared with recorded_calls by position. The installed table
 * outlives a single call, so the fixture puts an empty one back after each test. The last test
 * leaves the recorders out and plays whole turns on a test world with an empty table.
 */
#include <functional>
#include <string>
#include <vector>

#include "city.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "plrhand.h"
#include "srv_ai.h"
#include "srv_turn.h"
#include "stdinhand.h"
#include "test_world.h"
#include "unit.h"

namespace {

/* What the installed services were asked, in order. */
std::vector<std::string> asked;

// These addresses point at nothing and may only be passed on and compared. Their values differ so
// that swapped or wrong arguments show in the recorded text. The services must not look inside
// them, with or without a hook installed.
struct player *const PLAYER = reinterpret_cast<struct player *>(0x1000);
struct player *const OTHER = reinterpret_cast<struct player *>(0x2000);
struct city *const CITY = reinterpret_cast<struct city *>(0x3000);
struct unit *const UNIT = reinterpret_cast<struct unit *>(0x4000);
struct Treaty *const TREATY = reinterpret_cast<struct Treaty *>(0x5000);

/* One service: how a table sets it to a recorder, how the server asks
 * it, the answer without computer players, and the answer of the
 * recorder. */
struct service_case {
  const char *name;
  // A plain function pointer takes only lambdas without captures, so the recorders can't carry a
  // list of their own and write to asked instead.
  void (*set)(struct srv_ai_hooks &hooks);
  std::string (*ask)();
  // Both expected answers are compared with the text that ask returns. For a service without a
  // result they are empty, and only the recorded call tells whether the hook ran.
  const char *neutral;
  const char *recorded;
};

// Compares addresses only. An unexpected pointer becomes "?", which fails the comparison with
// recorded_calls instead of crashing the test.
std::string player_arg(struct player *pplayer)
{
  return pplayer == PLAYER ? "player" : pplayer == OTHER ? "other" : "?";
}

// Joins the six weights in a fixed order, so one string comparison covers them all and the
// expected text in the table has to keep this order.
std::string weights_text(const struct srv_ai_city_weights &w)
{
  return std::to_string(w.food) + "," + std::to_string(w.shield) + ","
         + std::to_string(w.gold) + "," + std::to_string(w.luxury) + ","
         + std::to_string(w.science) + "," + std::to_string(w.happy);
}

// Writes choice, want and type with slashes between them. The expected "199/0/0" therefore also
// relies on CT_BUILDING having the value 0.
std::string choice_text(const struct ai_choice &c)
{
  return std::to_string(c.choice) + "/" + std::to_string(c.want) + "/"
         + std::to_string(static_cast<int>(c.type));
}

// The order of the rows is part of the test: row i belongs to line i of recorded_calls, and asking
// all the rows from top to bottom must produce that list exactly. A new service needs an entry at
// the same place in both.
const std::vector<service_case> services = {
    {"data_init",
     [](srv_ai_hooks &h) {
       h.data_init = [](struct player *p) {
         asked.push_back("data_init " + player_arg(p));
       };
     },
     [] {
       srv_ai_data_init(PLAYER);
       return std::string();
     },
     "", ""},
    {"data_done",
     [](srv_ai_hooks &h) {
       h.data_done = [](struct player *p) {
         asked.push_back("data_done " + player_arg(p));
       };
     },
     [] {
       srv_ai_data_done(PLAYER);
       return std::string();
     },
     "", ""},
    {"data_turn_init",
     [](srv_ai_hooks &h) {
       h.data_turn_init = [](struct player *p) {
         asked.push_back("data_turn_init " + player_arg(p));
       };
     },
     [] {
       srv_ai_data_turn_init(PLAYER);
       return std::string();
     },
     "", ""},
    {"data_turn_done",
     [](srv_ai_hooks &h) {
       h.data_turn_done = [](struct player *p) {
         asked.push_back("data_turn_done " + player_arg(p));
       };
     },
     [] {
       srv_ai_data_turn_done(PLAYER);
       return std::string();
     },
     "", ""},
    {"city_weights",
     [](srv_ai_hooks &h) {
       // The hook fills a struct it is handed, while the server's function returns the weights by
       // value. With no hook the six zeros are expected, so the struct has to be cleared before it
       // is returned.
       h.city_weights = [](struct player *p, struct srv_ai_city_weights *w) {
         asked.push_back("city_weights " + player_arg(p));
         *w = {19, 17, 12, 1, 12, 1};
       };
     },
     [] { return weights_text(srv_ai_get_city_weights(PLAYER)); },
     "0,0,0,0,0,0", "19,17,12,1,12,1"},
    {"first_activities",
     [](srv_ai_hooks &h) {
       h.first_activities = [](struct player *p) {
         asked.push_back("first_activities " + player_arg(p));
       };
     },
     [] {
       srv_ai_first_activities(PLAYER);
       return std::string();
     },
     "", ""},
    {"diplomacy_actions",
     [](srv_ai_hooks &h) {
       h.diplomacy_actions = [](struct player *p) {
         asked.push_back("diplomacy_actions " + player_arg(p));
       };
     },
     [] {
       srv_ai_diplomacy_actions(PLAYER);
       return std::string();
     },
     "", ""},
    {"last_activities",
     [](srv_ai_hooks &h) {
       h.last_activities = [](struct player *p) {
         asked.push_back("last_activities " + player_arg(p));
       };
     },
     [] {
       srv_ai_last_activities(PLAYER);
       return std::string();
     },
     "", ""},
    {"assess_danger_player",
     [](srv_ai_hooks &h) {
       h.assess_danger_player = [](struct player *p) {
         asked.push_back("assess_danger_player " + player_arg(p));
       };
     },
     [] {
       srv_ai_assess_danger_player(PLAYER);
       return std::string();
     },
     "", ""},
    {"treaty_evaluate",
     [](srv_ai_hooks &h) {
       // Two different players go in, so an exchange of the two would be recorded as "other
       // player" and fail.
       h.treaty_evaluate = [](struct player *p, struct player *a,
                              struct Treaty *t) {
         asked.push_back("treaty_evaluate " + player_arg(p) + " "
                         + player_arg(a) + (t == TREATY ? " treaty" : " ?"));
       };
     },
     [] {
       srv_ai_treaty_evaluate(PLAYER, OTHER, TREATY);
       return std::string();
     },
     "", ""},
    {"treaty_accepted",
     [](srv_ai_hooks &h) {
       h.treaty_accepted = [](struct player *p, struct player *a,
                              struct Treaty *t) {
         asked.push_back("treaty_accepted " + player_arg(p) + " "
                         + player_arg(a) + (t == TREATY ? " treaty" : " ?"));
       };
     },
     [] {
       srv_ai_treaty_accepted(PLAYER, OTHER, TREATY);
       return std::string();
     },
     "", ""},
    {"eval_buildings",
     [](srv_ai_hooks &h) {
       h.eval_buildings = [](struct city *c) {
         // A wrong city records a bare "?", without the name of the service, and this differs from
         // the expected line as well.
         asked.push_back(c == CITY ? "eval_buildings city" : "?");
       };
     },
     [] {
       srv_ai_eval_buildings(CITY);
       return std::string();
     },
     "", ""},
    {"advisor_choose_building",
     [](srv_ai_hooks &h) {
       h.advisor_choose_building = [](struct city *c, struct ai_choice *ch) {
         asked.push_back(c == CITY ? "advisor_choose_building city" : "?");
         // The type is left alone, so the recorded answer "3/40/0" also shows that the caller's
         // own struct was handed through and not a fresh one with other contents.
         ch->choice = 3;
         ch->want = 40;
       };
     },
     [] {
       // The start values are chosen to be seen again: without a hook the answer is "199/0/0", the
       // struct exactly as it went in.
       struct ai_choice choice = {199, 0, CT_BUILDING};

       srv_ai_advisor_choose_building(CITY, &choice);
       return choice_text(choice);
     },
     "199/0/0", "3/40/0"},
    {"city_infrastructure_cache",
     [](srv_ai_hooks &h) {
       h.city_infrastructure_cache = [](struct city *c) {
         asked.push_back(c == CITY ? "city_infrastructure_cache city" : "?");
       };
     },
     [] {
       srv_ai_city_infrastructure_cache(CITY);
       return std::string();
     },
     "", ""},
    {"next_tech_goal",
     [](srv_ai_hooks &h) {
       h.next_tech_goal = [](struct player *p) {
         asked.push_back("next_tech_goal " + player_arg(p));
         // Differs from the neutral 0, so the answer alone tells whether the hook was reached.
         return 7;
       };
     },
     [] { return std::to_string(srv_ai_next_tech_goal(PLAYER)); }, "0", "7"},
    {"unit_new_role",
     [](srv_ai_hooks &h) {
       h.unit_new_role = [](struct unit *u, enum ai_unit_task task, int x,
                            int y) {
         // The task is recorded as its number. AIUNIT_ATTACK gives the 4 in "unit_new_role unit 4
         // 5,6", so reordering that enum changes the expected line.
         asked.push_back(std::string(u == UNIT ? "unit_new_role unit " : "?")
                         + std::to_string(static_cast<int>(task)) + " "
                         + std::to_string(x) + "," + std::to_string(y));
       };
     },
     [] {
       srv_ai_unit_new_role(UNIT, AIUNIT_ATTACK, 5, 6);
       return std::string();
     },
     "", ""},
    {"unit_move",
     [](srv_ai_hooks &h) {
       h.unit_move = [](struct unit *u, int x, int y) {
         asked.push_back(std::string(u == UNIT ? "unit_move unit " : "?")
                         + std::to_string(x) + "," + std::to_string(y));
         // The neutral answer is false, a refused step. The test of whole turns below depends on
         // it to end the goto of its worker.
         return true;
       };
     },
     [] { return std::string(srv_ai_unit_move(UNIT, 2, 3) ? "1" : "0"); }, "0",
     "1"},
    {"manage_explorer",
     [](srv_ai_hooks &h) {
       h.manage_explorer = [](struct unit *u) {
         asked.push_back(u == UNIT ? "manage_explorer unit" : "?");
         // The neutral answer here is false too, which in the whole turns below leaves the
         // explorer with nothing to do.
         return true;
       };
     },
     [] { return std::string(srv_ai_manage_explorer(UNIT) ? "1" : "0"); }, "0",
     "1"},
    {"auto_settlers",
     [](srv_ai_hooks &h) {
       // With no argument to check, the name in the list is the whole evidence that the call
       // arrived.
       h.auto_settlers = [] { asked.push_back("auto_settlers"); };
     },
     [] {
       srv_ai_auto_settlers();
       return std::string();
     },
     "", ""},
    {"unit_types_loaded",
     [](srv_ai_hooks &h) {
       h.unit_types_loaded = [] { asked.push_back("unit_types_loaded"); };
     },
     [] {
       srv_ai_unit_types_loaded();
       return std::string();
     },
     "", ""},
};

/* What the recorder of each service writes when asked as above. */
const std::vector<std::string> recorded_calls = {
    "data_init player",
    "data_done player",
    "data_turn_init player",
    "data_turn_done player",
    "city_weights player",
    "first_activities player",
    "diplomacy_actions player",
    "last_activities player",
    "assess_danger_player player",
    "treaty_evaluate player other treaty",
    "treaty_accepted player other treaty",
    "eval_buildings city",
    "advisor_choose_building city",
    "city_infrastructure_cache city",
    "next_tech_goal player",
    "unit_new_role unit 4 5,6",
    "unit_move unit 2,3",
    "manage_explorer unit",
    "auto_settlers",
    "unit_types_loaded",
};

// Both the list and the installed table are shared by all the tests in the program, so each test
// starts with an empty list and leaves neither recorders nor entries behind.
class ServerAiTable : public ::testing::Test {
protected:
  void SetUp() override { asked.clear(); }
  void TearDown() override
  {
    // Without this a later test would still reach the recorders.
    srv_ai_install_hooks({});
    asked.clear();
  }
};

/* Without computer players every service answers as the server needs:
 * nothing recorded, the neutral answers. */
TEST_F(ServerAiTable, AnEmptyTableAnswersEveryServiceNeutrally)
{
  // The next test reads recorded_calls at the positions of services, so a row added to just one of
  // the lists is reported here.
  ASSERT_EQ(services.size(), recorded_calls.size());
  srv_ai_install_hooks({});
  for (const service_case &c : services) {
    EXPECT_EQ(c.ask(), c.neutral) << c.name;
  }
  EXPECT_TRUE(asked.empty());
}

/* Each service set alone reaches its own function, with the arguments
 * and answer passed through, and every other service keeps its default. */
TEST_F(ServerAiTable, EachServiceReachesItsOwnFunctionOnly)
{
  // Every service is asked once under each table, 20 times 20 calls, because a hook wired to the
  // wrong service shows only when the others are asked too.
  for (size_t i = 0; i < services.size(); i++) {
    // A fresh table in each round holds nothing but the hook of row i.
    struct srv_ai_hooks hooks = {};

    services[i].set(hooks);
    srv_ai_install_hooks(hooks);
    asked.clear();
    for (size_t j = 0; j < services.size(); j++) {
      // Only the row whose hook is installed may give its recorded answer. Many services answer
      // with empty text either way, so this comparison can't catch every mix-up by itself.
      EXPECT_EQ(services[j].ask(),
                i == j ? services[j].recorded : services[j].neutral)
          << services[i].name << " installed, " << services[j].name
          << " asked";
    }
    // Exactly one entry is allowed. If data_done called the data_init hook, the first round would
    // end with "data_init player" twice, although all its answers matched.
    EXPECT_EQ(asked, std::vector<std::string>{recorded_calls[i]})
        << services[i].name;
  }
}

/* A table installed later replaces the whole earlier one: what it leaves
 * unset is back to the default. */
TEST_F(ServerAiTable, ALaterTableReplacesTheEarlierOne)
{
  struct srv_ai_hooks all = {};

  for (const service_case &c : services) {
    // Each row adds its own hook to the same table, which ends up complete.
    c.set(all);
  }
  srv_ai_install_hooks(all);
  for (const service_case &c : services) {
    EXPECT_EQ(c.ask(), c.recorded) << c.name;
  }
  // This also checks the order and that no service called its hook twice.
  EXPECT_EQ(asked, recorded_calls);

  asked.clear();
  // The recorders of the full table have to be gone after this, so the neutral answers return and
  // the list stays empty.
  srv_ai_install_hooks({});
  for (const service_case &c : services) {
    EXPECT_EQ(c.ask(), c.neutral) << c.name;
  }
  EXPECT_TRUE(asked.empty());
}

/* Whole turns of a computer-controlled player in a server that has no
 * computer players installed: its units and city stay as they are, the
 * goto of its worker (which the server walks for it) is cancelled at the
 * first refused step, its explorer finds nothing to explore. */
TEST(ServerWithoutAi, TurnsOfAComputerControlledPlayerLeaveItsThingsAlone)
{
  // Installed before the world is built, so that building it runs without hooks too.
  srv_ai_install_hooks({});
  TestWorld world;
  struct player *pplayer = get_player(0);

  toggle_ai_player_direct(nullptr, pplayer);
  // The call above switches control over rather than setting it, so the result is checked before
  // the turns rely on it.
  ASSERT_TRUE(pplayer->ai.control);
  struct city *pcity = test_world_add_city(pplayer, world_map::WEST_LAND.x,
                                           world_map::WEST_LAND.y, "Home");
  // Only the ids are kept for later. A turn may remove a unit or a city, and the old pointer would
  // then be invalid, so each is looked up again after the turns.
  const int city_id = pcity->id;
  struct unit *walker = fixture_add_unit(pplayer, FX_UNIT_SETTLERS, 5, 3);
  const int walker_id = walker->id;
  struct unit *explorer = fixture_add_unit(pplayer, FX_UNIT_EXPLORER, 6, 4);
  const int explorer_id = explorer->id;

  // The order is written straight into the unit, with a destination seven columns away and no
  // route, so finding the steps is left to the turn code.
  walker->activity = ACTIVITY_GOTO;
  walker->goto_dest.x = 12;
  walker->goto_dest.y = 3;
  explorer->activity = ACTIVITY_EXPLORE;
  players_iterate(p) {
    if (p != pplayer) {
      fixture_add_unit(p, FX_UNIT_WARRIORS, world_map::EAST_LAND.x,
                       world_map::EAST_LAND.y);
    }
  } players_iterate_end;

  // Three turns, each in the same order: begin, shuffle the players, let computer players act,
  // end. An order that came back after the first turn would still be noticed.
  for (int turn = 0; turn < 3; turn++) {
    begin_turn();
    shuffle_players();
    ai_start_turn();
    end_turn();
  }

  ASSERT_NE(find_city_by_id(city_id), nullptr);
  walker = find_unit_by_id(walker_id);
  ASSERT_NE(walker, nullptr);
  // The worker is still on its first tile, so not even one step was taken before the goto was
  // cancelled.
  EXPECT_EQ(walker->x, 5);
  EXPECT_EQ(walker->y, 3);
  // Only the end of the goto is required; which activity follows is left open.
  EXPECT_NE(walker->activity, ACTIVITY_GOTO);
  explorer = find_unit_by_id(explorer_id);
  ASSERT_NE(explorer, nullptr);
  EXPECT_EQ(explorer->x, 6);
  EXPECT_EQ(explorer->y, 4);
  // Stricter than for the worker: the explorer has to be idle, since no service managed it.
  EXPECT_EQ(explorer->activity, ACTIVITY_IDLE);
}

} // namespace
