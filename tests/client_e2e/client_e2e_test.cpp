/* The client core against the real zyrserver: log in (with a password),
 * receive the rules into tables equal to the server's, choose a nation,
 * see the game start, end turns, and keep copies that match what the
 * server sent. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "city.h"
#include "climap.h"
#include "clinet.h"
#include "control.h"
#include "game.h"
#include "goto.h"
#include "harness.h"
#include "headless.h"
#include "map.h"
#include "mapctrl_common.h"
#include "options.h"
#include "path_finding.h"
#include "player.h"
#include "recording_gui.h"
#include "registry.h"
#include "rules_dump.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* Long enough for a sanitizer build to generate a map. */
constexpr int SETUP_MS = 60000;

// A real server process is started and the client's own code is run against it, driven by the
// headless helpers and with a recording GUI in place of a window. A test starts the server, logs
// in, and then waits for a client state instead of assuming that a reply has come.
// expect_copies_match() compares the client's global tables with the last packets received, and
// other tests compare them with the default rules or a saved game. The client's state is global,
// so SetUp() and TearDown() reset it around each test.
class ClientE2e : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Static, so the tileset is loaded by the first test and shared by the rest of the process.
    static bool tileset_loaded = false;

    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
    recgui::reset();
    headless::reset();
    if (!tileset_loaded) {
      tilespec_read_toplevel(nullptr);
      tilespec_load_tiles();
      tileset_loaded = true;
    }

    char tmpl[] = "/tmp/zyr-client-e2e-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
  }

  // The clients go first and the server last. The server must still be running at that point,
  // since one that died during the test would otherwise go unnoticed.
  void TearDown() override
  {
    headless::reset();
    // The pointer is null in a test that got no server. EXPECT, not ASSERT, lets the clean-up
    // below go on after a failure.
    if (server_) {
      EXPECT_TRUE(server_->running()) << server_->output();
    }
    others_.clear();
    server_.reset();
    std::filesystem::remove_all(scratch_);
  }

  // Each setting is one server command, such as "set xsize 40". The settings file lies in the
  // scratch directory and is removed with it.
  void start_server(const std::vector<std::string> &settings)
  {
    server_ = e2e::server_with_settings(scratch_ + "/settings", settings);
    ASSERT_TRUE(server_->started()) << server_->output();
  }

  // A connection alone is not a log-in: the result is true once the server has accepted us, within
  // 15 seconds. A time-out gives false without a message, so callers assert on the result and
  // print the server's output.
  bool log_in(const std::string &user, const std::string &pw)
  {
    std::string error;

    if (!headless::connect(server_->port(), user, pw, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return headless::wait_until([] { return aconnection.established; }, 15000);
  }

  // A second human player without the client core, for games in which somebody else has to act.
  // The fixture owns it, and the pointer stays good until TearDown() even when more players are
  // added, as the vector holds pointers and not the clients themselves.
  e2e::Client *other_player(const std::string &name)
  {
    auto c = std::make_unique<e2e::Client>();

    EXPECT_TRUE(c->connect(server_->port()));
    EXPECT_TRUE(c->login(name, "secret1").accepted);
    others_.push_back(std::move(c));
    return others_.back().get();
  }

  /* The last packet of each kind and key the server sent us. */
  template <typename T, typename Key>
  static std::map<int, T> last_of(const std::vector<headless::Packet> &ps,
                                  enum packet_type type, Key key)
  {
    std::map<int, T> out;

    for (const auto &p : ps) {
      if (p.type == type) {
        // A later packet overwrites an earlier one with the same key: a city sent with size 1 and
        // then with size 2 leaves an entry with size 2.
        out[key(p.as<T>())] = p.as<T>();
      }
    }
    return out;
  }

  /* The client's copies against the last word of the server on each. */
  void expect_copies_match()
  {
    // Taken once, so that the comparisons below all rest on the same list of packets.
    const std::vector<headless::Packet> got = headless::received();

    auto players = last_of<packet_player_info>(
        got, PACKET_PLAYER_INFO,
        [](const packet_player_info &p) { return p.playerno; });

    // Guards against a comparison of nothing, which would pass.
    ASSERT_FALSE(players.empty());
    for (const auto &[n, p] : players) {
      const struct player &pl = game.players[n];

      EXPECT_STREQ(pl.name, p.name) << n;
      // In the packet 255 stands for no nation yet, for which the client has a value of its own.
      EXPECT_EQ(pl.nation, p.nation == 255 ? NO_NATION_SELECTED : p.nation)
          << n;
      EXPECT_EQ(pl.government, p.government) << n;
      EXPECT_EQ(pl.economic.gold, p.gold) << n;
      EXPECT_EQ(pl.economic.tax, p.tax) << n;
      EXPECT_EQ(pl.is_alive, p.is_alive) << n;
      EXPECT_EQ(pl.ai.control, p.ai) << n;
      EXPECT_EQ(pl.turn_done, p.turn_done) << n;
      EXPECT_EQ(pl.research.researching, p.researching) << n;
      for (int t = 0; t < game.num_tech_types; t++) {
        /* Known or not as the server says (reachable is worked out here). */
        EXPECT_EQ(pl.research.inventions[t].state == TECH_KNOWN,
                  p.inventions[t] == '1')
            << n << " tech " << t;
      }
    }

    // Row and column make one key, which is unique as long as x stays below 1000: tile (12, 3)
    // becomes 3012.
    auto tiles = last_of<packet_tile_info>(
        got, PACKET_TILE_INFO,
        [](const packet_tile_info &t) { return t.y * 1000 + t.x; });

    for (const auto &[k, t] : tiles) {
      const struct tile *ptile = map_get_tile(t.x, t.y);

      EXPECT_EQ(ptile->terrain, t.type) << t.x << "," << t.y;
      EXPECT_EQ(static_cast<int>(ptile->special), t.special);
      EXPECT_EQ(static_cast<int>(ptile->known), t.known);
    }

    auto cities = last_of<packet_city_info>(
        got, PACKET_CITY_INFO, [](const packet_city_info &c) { return c.id; });

    for (const auto &[id, c] : cities) {
      const struct city *pcity = find_city_by_id(id);

      // Removals are sorted out for units further down but not for cities, so every city the
      // server told of must still be in the client's table.
      ASSERT_NE(pcity, nullptr) << id;
      EXPECT_EQ(pcity->owner, c.owner);
      EXPECT_EQ(pcity->size, c.size);
      EXPECT_STREQ(pcity->name, c.name);
      EXPECT_EQ(pcity->food_stock, c.food_stock);
      EXPECT_EQ(pcity->shield_stock, c.shield_stock);
    }

    auto units = last_of<packet_unit_info>(
        got, PACKET_UNIT_INFO, [](const packet_unit_info &u) { return u.id; });
    // Units the server took away again. Their last info packet is still in the list, but the
    // client rightly no longer has them.
    std::map<int, bool> removed;

    for (const auto &p : got) {
      if (p.type == PACKET_REMOVE_UNIT) {
        removed[p.as<packet_generic_integer>().value] = true;
      }
    }
    for (const auto &[id, u] : units) {
      const struct unit *punit = find_unit_by_id(id);

      if (removed[id]) {
        continue;
      }
      // When tiles were sent, every unit that was not removed must be there. Without them a
      // missing unit is passed over.
      if (!tiles.empty()) {
        ASSERT_NE(punit, nullptr) << id;
      } else if (!punit) {
        /* Without tile packets a unit whose tile we do not know goes at
         * its next packet; nothing else may differ. */
        continue;
      }
      EXPECT_EQ(punit->owner, u.owner) << id;
      EXPECT_EQ(punit->type, u.type) << id;
      EXPECT_EQ(punit->x, u.x) << id;
      EXPECT_EQ(punit->y, u.y) << id;
      EXPECT_EQ(punit->hp, u.hp) << id;
      EXPECT_EQ(punit->moves_left, u.movesleft) << id;
      EXPECT_EQ(punit->homecity, u.homecity) << id;
      EXPECT_EQ(static_cast<int>(punit->activity), u.activity) << id;
      EXPECT_EQ(punit->veteran, u.veteran) << id;
    }

    // The constant key folds all these packets into one entry, which holds the newest.
    auto infos = last_of<packet_game_info>(
        got, PACKET_GAME_INFO, [](const packet_game_info &) { return 0; });

    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(game.nplayers, infos[0].nplayers);
    EXPECT_EQ(game.player_idx, infos[0].player_idx);
    EXPECT_EQ(game.gold, infos[0].gold);
    EXPECT_EQ(game.timeout, infos[0].timeout);
  }

  /* Logs in, starts the game against the computer players, chooses a
   * nation and waits for our first turn. */
  void play_alone()
  {
    // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(log_in("Quillamire_Valdorensk", "green-heron-42"))
        << server_->output();
    server_->console("start");
    // The choice of a nation has to wait until the server has asked for it.
    ASSERT_TRUE(headless::wait_until(
        [] { return get_client_state() == CLIENT_SELECT_RACE_STATE; },
        SETUP_MS))
        << server_->output();
    headless::choose_nation(0, "Hjoral Greyoar", true, 0);
    // The running state comes before the turn is ours. The button shows that the client may end
    // the turn, so both are waited for.
    ASSERT_TRUE(headless::wait_until(
        [] {
          return get_client_state() == CLIENT_GAME_RUNNING_STATE
                 && get_turn_done_button_state();
        },
        SETUP_MS))
        << server_->output();
    // Handles packets that are still on their way after the button came on.
    headless::pump(200);
  }

  std::string scratch_;
  // Null until start_server() is called.
  std::unique_ptr<e2e::Server> server_;
  // Declared after the server, so these clients are also destroyed before it.
  std::vector<std::unique_ptr<e2e::Client>> others_;
};

// Two people and one computer player go from log-in to the third turn, with the copies compared
// after each step. The rules are dumped as text early on and compared at the end, when the client
// has left the server.
TEST_F(ClientE2e, PlaysTheStartOfAGame)
{
  start_server({"set xsize 40", "set ysize 25", "set aifill 3"});

  ASSERT_TRUE(log_in("Quillamire_Valdorensk", "green-heron-42"))
      << server_->output();
  /* A new user: the server asked for a password, and the GUI answered. */
  EXPECT_GE(recgui::count("handle_authentication_request(1"), 1);
  EXPECT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);

  // Joins before the start command, so that the game begins with two human players.
  e2e::Client *other = other_player("Ostrevanka_Thulmere");

  server_->console("start");
  ASSERT_TRUE(headless::wait_until(
      [] { return get_client_state() == CLIENT_SELECT_RACE_STATE; }, SETUP_MS))
      << server_->output();
  EXPECT_EQ(recgui::count("popup_races_dialog"), 1);
  // Kept as text, because the tables behind it are filled anew from the data files at the end of
  // the test.
  const std::string client_rules = dump_rules();

  EXPECT_GT(game.num_unit_types, 0);

  headless::choose_nation(0, "Hjoral Greyoar", true, 0);
  // The other client may pick a nation once the server has asked it to.
  ASSERT_TRUE(other->wait_for(PACKET_SELECT_NATION, SETUP_MS));

  struct packet_alloc_nation pick = {};

  // Nation 0 is ours, so the other player takes a different one.
  pick.nation_no = 1;
  sz_strlcpy(pick.name, "Aubric Lanvesse");
  pick.is_male = true;
  send_packet_alloc_nation(other->conn(), &pick);
  other->flush();

  ASSERT_TRUE(headless::wait_until(
      [] { return get_client_state() == CLIENT_GAME_RUNNING_STATE; },
      SETUP_MS))
      << server_->output();
  /* Let the first turn's packets arrive. */
  headless::wait_until([] { return get_turn_done_button_state(); }, 10000);
  headless::pump(200);

  EXPECT_EQ(game.player_ptr->nation, 0);
  // aifill 3 fills the game up to three players: two people and one computer player.
  EXPECT_EQ(game.nplayers, 3);
  EXPECT_FALSE(map_is_empty());
  EXPECT_EQ(map.xsize, 40);
  EXPECT_GT(unit_list_size(&game.player_ptr->units), 0);
  EXPECT_GE(recgui::count("real_append_output_window(Game started.)"), 1);
  expect_copies_match();

  /* Two turns: we and the other human end them. */
  for (int i = 0; i < 2; i++) {
    // Copied before the turn ends, since game.turn changes as soon as the server's packets are
    // handled.
    const int turn = game.turn;

    ASSERT_TRUE(get_turn_done_button_state());
    user_ended_turn();
    // The turn ends when both people are done; with our message alone the wait below would run
    // into its time-out.
    send_packet_generic_empty(other->conn(), PACKET_TURN_DONE);
    other->flush();
    // A higher turn number is not enough: the button shows that the new turn has begun for us.
    ASSERT_TRUE(headless::wait_until(
        [&] { return game.turn > turn && get_turn_done_button_state(); },
        SETUP_MS))
        << server_->output();
    (void)other->collect(0);
    headless::pump(200);
    expect_copies_match();
  }

  /* The rules the client was sent are the server's own. */
  disconnect_from_server();
  EXPECT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);
  // Fills the same global tables from the data files, so dump_rules() now describes the default
  // rules and not what was received.
  load_default_rules();
  EXPECT_EQ(client_rules, dump_rules());
  ruleset_data_free();
}

// The first log-in creates the user with its password. The second has to give that password, and
// gets it wrong once.
TEST_F(ClientE2e, LogsInAgainWithItsPassword)
{
  start_server({});

  /* The server keeps only the first seven characters of a new user's
   * name while it asks for the password, so the name here is no longer
   * (see the report on this issue). */
  ASSERT_TRUE(log_in("Thessal", "first-of-two"));
  disconnect_from_server();
  ASSERT_FALSE(aconnection.used);
  // The server may notice the closed connection later than we do. Until it has, the name is still
  // in use there.
  ASSERT_TRUE(server_->wait_for_output("Lost connection: Thessal from"))
      << server_->output();

  /* A wrong password first, then the right one. */
  int asked = 0;

  // Drops the request recorded at the first log-in, so the counts at the end belong to the second
  // one.
  recgui::clear_calls();
  std::string error;

  ASSERT_TRUE(headless::connect(server_->port(), "Thessal", "", &error));
  recgui::on_authentication_request =
      [&](struct packet_authentication_request *) {
        struct packet_authentication_reply reply = {};

        // The counter goes up with each request: the first gets the wrong password, the second and
        // later ones the right one.
        sz_strlcpy(reply.password,
                   asked++ == 0 ? "not-this-one" : "first-of-two");
        send_packet_authentication_reply(&aconnection, &reply);
      };
  ASSERT_TRUE(
      headless::wait_until([] { return aconnection.established; }, 15000))
      << server_->output();
  // Exactly two requests: the first one, of kind 0, and one of kind 2 after the wrong password.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(recgui::count("handle_authentication_request(0"), 1);
  EXPECT_EQ(recgui::count("handle_authentication_request(2"), 1);
}

TEST_F(ClientE2e, MapAndCitiesMatchTheServersSavedGame)
{
  // Compression is off, so the saved game appears under exactly the name that is waited for below.
  start_server(
      {"set xsize 40", "set ysize 25", "set aifill 3", "set compress 0"});
  ASSERT_NO_FATAL_FAILURE(play_alone());

  /* Found a city with every unit that can, without the name dialog. */
  ask_city_name = false;
  int founders = 0;

  unit_list_iterate(&game.player_ptr->units, punit) {
    if (can_unit_build_city(punit)) {
      request_unit_build_city(punit);
      founders++;
    }
  } unit_list_iterate_end;
  // Without a unit that can found a city, the wait for one would just run out.
  ASSERT_GT(founders, 0);
  // One city is enough to go on; replies to the other requests can arrive during the two turns
  // below.
  ASSERT_TRUE(headless::wait_until(
      [] { return city_list_size(&game.player_ptr->cities) > 0; }, SETUP_MS))
      << server_->output();

  /* Two turns pass. */
  for (int i = 0; i < 2; i++) {
    const int turn = game.turn;

    user_ended_turn();
    ASSERT_TRUE(headless::wait_until(
        [&] { return game.turn > turn && get_turn_done_button_state(); },
        SETUP_MS))
        << server_->output();
  }
  // Lets the last packets in, so that the client is up to date before the server writes its state.
  headless::pump(300);

  const std::string save = scratch_ + "/match.sav";

  server_->console("save " + save);
  ASSERT_TRUE(headless::wait_until(
      [&] { return std::filesystem::exists(save); }, 20000))
      << server_->output();
  headless::pump(500); /* the file is complete once the server goes on */

  struct section_file sf;

  ASSERT_TRUE(section_file_load(&sf, save.c_str())) << server_->output();

  /* Every tile we know has the terrain the server holds. */
  static const char terrain_chars[] = "adfghjm prstu";
  int known = 0;

  for (int y = 0; y < map.ysize; y++) {
    // One string for each map row, under the names t000, t001 and so on, with one character for
    // each tile.
    const char *row = secfile_lookup_str(&sf, "map.t%03d", y);

    // A shorter row would make row[x] read past its end.
    ASSERT_EQ(static_cast<int>(strlen(row)), map.xsize);
    for (int x = 0; x < map.xsize; x++) {
      // The client has no terrain for a tile it does not know, so there is nothing to compare.
      if (tile_get_known(x, y) == TILE_UNKNOWN) {
        continue;
      }
      known++;
      // The terrain number is an index into the characters: terrain 3 is written as 'g', and the
      // blank at index 7 counts as well.
      EXPECT_EQ(terrain_chars[map_get_tile(x, y)->terrain], row[x])
          << x << "," << y;
    }
  }
  // Shows that the loop compared a fair number of tiles and did not skip nearly the whole map.
  EXPECT_GT(known, 20);

  /* Our cities, each with its place, name and size. */
  const int me = game.player_idx;
  const int ncities = secfile_lookup_int(&sf, "player%d.ncities", me);

  EXPECT_EQ(ncities, city_list_size(&game.player_ptr->cities));
  for (int i = 0; i < ncities; i++) {
    const int x = secfile_lookup_int(&sf, "player%d.c%d.x", me, i);
    const int y = secfile_lookup_int(&sf, "player%d.c%d.y", me, i);
    // Found by its place and not by its position in a list, so the order of the cities in the file
    // does not matter.
    const struct city *pcity = map_get_city(x, y);

    ASSERT_NE(pcity, nullptr) << x << "," << y;
    EXPECT_EQ(pcity->owner, me);
    EXPECT_STREQ(pcity->name,
                 secfile_lookup_str(&sf, "player%d.c%d.name", me, i));
    EXPECT_EQ(pcity->size,
              secfile_lookup_int(&sf, "player%d.c%d.size", me, i));
    EXPECT_EQ(pcity->food_stock,
              secfile_lookup_int(&sf, "player%d.c%d.food_stock", me, i));
  }
  section_file_free(&sf);
  ask_city_name = true;
}

// The route is drawn and sent once, on the first turn. After that the client does nothing but end
// turns, so any further step is the server's doing.
TEST_F(ClientE2e, GotoRouteIsWalkedByTheServerOverTurns)
{
  // Fixed seeds for the map and the random numbers, so that each run looks for its route from the
  // same start.
  start_server({"set xsize 40", "set ysize 25", "set aifill 3",
                "set seed 2718", "set randseed 2718"});
  ASSERT_NO_FATAL_FAILURE(play_alone());

  /* A unit of ours and a known land tile that takes it more than one
   * turn, as the client's own path finding draws the route. */
  int unit_id = 0, dest_x = -1, dest_y = -1;

  unit_list_iterate(&game.player_ptr->units, punit) {
    // The list macro goes through every unit, so once a route has been sent the rest are passed
    // over here.
    if (unit_id != 0 || is_sailing_unit(punit)) {
      continue;
    }

    struct pf_parameter parameter;

    // Path finding uses the client's own rules for a goto, so the turns counted here fit the line
    // drawn later.
    fill_client_goto_parameter(punit, &parameter);
    struct pf_map *pfm = pf_create_map(&parameter);

    // A square of 13 by 13 tiles around the unit. Setting unit_id ends both loops.
    for (int dy = -6; dy <= 6 && unit_id == 0; dy++) {
      for (int dx = -6; dx <= 6 && unit_id == 0; dx++) {
        int x = punit->x + dx, y = punit->y + dy;
        struct pf_position pos;

        // The order matters: normalize_map_pos() corrects x and y in place before they are used,
        // and pos is filled by pf_get_position() before its turn is read. A turn below 1 means the
        // tile can be reached at once, which would not test a walk over turns.
        if (!normalize_map_pos(&x, &y) || tile_get_known(x, y) == TILE_UNKNOWN
            || map_get_terrain(x, y) == T_OCEAN
            || unit_list_size(&map_get_tile(x, y)->units) > 0
            || map_get_city(x, y) || (map_get_tile(x, y)->special & S_HUT)
            || !pf_get_position(pfm, x, y, &pos) || pos.turn < 1) {
          continue;
        }
        // The line can be drawn while the goto state is active, so it is entered for each tile
        // that is tried.
        enter_goto_state(punit);
        draw_line(x, y);

        int lx, ly;

        get_line_dest(&lx, &ly);
        // The line may end somewhere else than asked, so the route is sent only if it really
        // reaches the tile.
        if (lx == x && ly == y) {
          unit_id = punit->id;
          dest_x = x;
          dest_y = y;
          // Sent before exit_goto_state(), which gives up the drawn line.
          send_goto_route(punit);
        }
        exit_goto_state();
      }
    }
    pf_destroy_map(pfm);
  } unit_list_iterate_end;
  ASSERT_NE(unit_id, 0) << "no unit with a route of more than a turn";

  /* The server walks the route as turns pass; the client sees every
   * step and finally the unit at its destination. */
  bool arrived = false;
  // Counts the turns that were ended, not the passes through the loop.
  int turns = 0;

  for (; turns < 12 && !arrived; turns++) {
    // The result is ignored on purpose: a unit that is still on its way when the half second is
    // over is the normal case.
    headless::wait_until(
        [&] {
          const struct unit *punit = find_unit_by_id(unit_id);
          return punit && punit->x == dest_x && punit->y == dest_y;
        },
        500);
    // Looked up afresh on each pass, because packets may have changed or removed the unit in the
    // meantime.
    const struct unit *punit = find_unit_by_id(unit_id);

    ASSERT_NE(punit, nullptr) << "the unit was lost on the way\n"
                              << server_->output();
    if (punit->x == dest_x && punit->y == dest_y) {
      arrived = true;
      // Leaves before the counter goes up, so a unit seen at its goal after one ended turn gives
      // 1.
      break;
    }

    const int turn = game.turn;

    user_ended_turn();
    ASSERT_TRUE(headless::wait_until(
        [&] { return game.turn > turn && get_turn_done_button_state(); },
        SETUP_MS))
        << server_->output();
  }
  EXPECT_TRUE(arrived) << "unit " << unit_id << " never reached " << dest_x
                       << "," << dest_y;
  // Zero would mean that the unit arrived on the first turn, against the path finder's answer of
  // at least one turn.
  EXPECT_GE(turns, 1) << "the route took more than one turn";
  expect_copies_match();
}

} // namespace
