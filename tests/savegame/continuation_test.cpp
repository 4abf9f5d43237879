/* A game of scripted test clients, saved at a turn and loaded into a fresh
 * server, plays the next ten turns with the same orders exactly as the
 * game that never stopped: the saves ten turns later are identical. */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game_session.h"
#include "harness.h"
#include "packets.h"
#include "savegame_fixture.h"

namespace {

constexpr int SETUP_MS = 60000;
constexpr int TURNS_BEFORE_SAVE = 3;
constexpr int TURNS_AFTER_SAVE = 10;

/* The own units a client knows, by id. */
struct View : e2e::GameView {
  void note(const e2e::Packet &p)
  {
    e2e::GameView::note(p);
    if (p.type == PACKET_REMOVE_UNIT) {
      mine.erase(p.as<packet_generic_integer>().value);
    }
  }
};

const std::vector<e2e::HumanPlayer> PLAYERS = {
    {e2e::full_length_name("aurelia"), "Alexandrina", false},
    {e2e::full_length_name("bartho"), "Bartholomew", true},
    {e2e::full_length_name("cassia"), "Cassiopeia", false},
};

class Continuation : public ::testing::Test {
protected:
  e2e::HumanGame::Note note()
  {
    return [this](size_t i, const e2e::Packet &p) { views_.at(i).note(p); };
  }

  /* The orders of turn k: founders found a city in the first turn, every
   * other unit steps one tile in a direction of its id and the turn. */
  void play_orders(e2e::HumanGame &game, int k)
  {
    for (size_t i = 0; i < game.size(); i++) {
      const std::map<int, packet_unit_info> units = views_[i].mine;

      for (const auto &[id, u] : units) {
        const std::string &type = views_[i].type_names[u.type];

        if (type == "Founders" && k == 0) {
          ASSERT_TRUE(game.request(i, [&](struct connection *pc) {
            struct packet_unit_request req = {};

            req.unit_id = id;
            snprintf(req.name, sizeof(req.name), "Town_%zu_%d_of_the_plains",
                     i, id);
            send_packet_unit_request(pc, &req, PACKET_UNIT_BUILD_CITY);
          })) << game.output();
          continue;
        }
        static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        const int dir = (id + k) % 8;
        const int x = (u.x + dx[dir] + views_[i].xsize) % views_[i].xsize;
        const int y = u.y + dy[dir];

        if (y < 0 || y >= views_[i].ysize) {
          continue;
        }
        ASSERT_TRUE(game.request(i, [&](struct connection *pc) {
          struct packet_move_unit p = {};

          p.x = x;
          p.y = y;
          p.unid = id;
          send_packet_move_unit(pc, &p);
        })) << game.output();
      }
    }
  }

  /* Saves the game in place under the name; its text. */
  static std::string save(e2e::HumanGame &game, const std::string &name)
  {
    const size_t from = game.output().size();

    game.server()->console("save " + name);
    EXPECT_TRUE(
        game.server()->wait_for_output("Game saved as " + name, 30000, from))
        << game.output();
    return read_saved_text(game.server()->workdir() + "/" + name);
  }

  std::vector<View> views_;
};

TEST_F(Continuation, TheLoadedGamePlaysTenTurnsAsTheGameThatNeverStopped)
{
  SaveScratch scratch;
  const std::string script = scratch.file("settings.serv");

  ASSERT_TRUE(e2e::write_settings(
      script, {"set xsize 40", "set ysize 25", "set landmass 50",
               "set seed 4242", "set randseed 777", "set saveturns 0",
               "set timeout 0", "set compress 0", "set barbarians 0",
               "set settlers 1", "set explorer 2", "set dispersion 0"}));

  const std::string at_save = scratch.file("at_save.sav");
  std::string first_end;
  {
    views_.assign(PLAYERS.size(), View());
    e2e::HumanGame game(note());

    ASSERT_EQ(game.start(script, PLAYERS, SETUP_MS), "");
    for (int k = 0; k < TURNS_BEFORE_SAVE; k++) {
      play_orders(game, k);
      ASSERT_TRUE(game.next_turn(SETUP_MS)) << game.output();
    }
    std::ofstream(at_save) << save(game, "at_save.sav");
    for (int k = TURNS_BEFORE_SAVE; k < TURNS_BEFORE_SAVE + TURNS_AFTER_SAVE;
         k++) {
      play_orders(game, k);
      ASSERT_TRUE(game.next_turn(SETUP_MS)) << game.output();
    }
    first_end = save(game, "end.sav");
  }

  views_.assign(PLAYERS.size(), View());
  e2e::HumanGame game(note());

  ASSERT_EQ(game.resume(at_save, script, PLAYERS, SETUP_MS), "");
  for (int k = TURNS_BEFORE_SAVE; k < TURNS_BEFORE_SAVE + TURNS_AFTER_SAVE;
       k++) {
    play_orders(game, k);
    ASSERT_TRUE(game.next_turn(SETUP_MS)) << game.output();
  }
  const std::string second_end = save(game, "end.sav");

  ASSERT_FALSE(first_end.empty());
  EXPECT_EQ(first_difference(comparable_lines(second_end),
                             comparable_lines(first_end)),
            "");
}

} // namespace
