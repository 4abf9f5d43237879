/* The fixture of the end-to-end tests in which two human players play the
 * real server on a copy of the default rules with the pathfinder armed:
 * the scratch directory holding the rules, the game, and one view per
 * client (View derives from e2e::GameView; every packet a client reads is
 * noted in its view).  Header only: the harness library has no test
 * framework in it. */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_session.h"

namespace e2e {

template <class View> class TwoPlayerGameTest : public ::testing::Test {
protected:
  TwoPlayerGameTest(const char *stem, const char *ruleset)
      : ruleset_(ruleset), stem_(stem)
  {}

  void SetUp() override
  {
    scratch_ = rules();
    ASSERT_FALSE(scratch_.empty());
  }

  /* The scratch directory of the test's rules, with the ruleset directory
   * ruleset_ in it. */
  virtual std::string rules()
  {
    return armed_pathfinder_rules(stem_, ruleset_, ZYR_SOURCE_DIR "/data");
  }
  void TearDown() override
  {
    /* The server must have survived whatever the clients did. */
    EXPECT_TRUE(game_.server_alive()) << game_.output();
    game_ = HumanGame(note());
    std::filesystem::remove_all(scratch_);
  }

  HumanGame::Note note()
  {
    return [this](size_t i, const Packet &p) { views_[i].note(p); };
  }

  std::string output() { return game_.output(); }

  /* A game of the two human players (user names of full length, the
   * leaders given, nations 1 and 2) on a 40 x 25 map with 60 percent
   * land, one founder and one explorer each, and the extra settings
   * lines, past the start of the first turn. */
  void start(int seed, int randseed, const char *leader0, const char *leader1,
             const std::string &extra = "")
  {
    const std::string script = scratch_ + "/settings";

    std::ofstream(script) << "rulesetdir " << ruleset_
                          << "\nset xsize 40\nset ysize 25\nset landmass 60"
                          << "\nset seed " << seed << "\nset randseed "
                          << randseed << "\nset dispersion 0\nset saveturns 0"
                          << "\nset settlers 1\nset explorer 1\nset timeout 0"
                          << "\n"
                          << extra;
    ASSERT_EQ(
        game_.start(script, {{full_length_name("aurelia"), leader0, false},
                             {full_length_name("bartho"), leader1, true}}),
        "");
  }

  bool read_until(size_t i, enum packet_type until, int timeout_ms = 10000)
  {
    return game_.read_until(i, until, timeout_ms);
  }

  /* Sends a request and reads everything up to the end of its handling. */
  template <typename Send> void request(size_t i, Send send)
  {
    ASSERT_TRUE(game_.request(i, send)) << output();
  }

  void next_turn() { ASSERT_TRUE(game_.next_turn()) << output(); }

  std::array<View, 2> views_;
  std::string scratch_;
  std::string ruleset_;
  HumanGame game_{note()};

private:
  std::string stem_;
};

} // namespace e2e
