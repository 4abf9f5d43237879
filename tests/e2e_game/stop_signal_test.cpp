/* Stop signals: during a game the server saves it under its save name,
 * tells every client it shuts down and exits with status 0, and the save
 * loads and plays on; before a game it just shuts down. */
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_session.h"

namespace {

// Runs each of two scenarios once per stop signal, against a server process it really signals. In
// the first, two clients play two turns, the signal goes out, and the test follows the
// consequences in order: shutdown packet, closed connection, exit status, save file. That file is
// then copied to the scratch directory and resumed by a second game. The other scenario signals a
// server with one logged-in client and no game, and expects the same farewell without a save.
constexpr int SETUP_MS = 60000;
constexpr int TURN_MS = 60000;
const char SAVE_NAME[] = "nightgame";

/* The files in the directory whose names begin with the stem. */
std::vector<std::string> files_named(const std::string &dir,
                                     const std::string &stem)
{
  std::vector<std::string> found;

  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();

    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // "nightgame-x" passes, "old-nightgame" does not.
    if (name.rfind(stem, 0) == 0) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

/* Waits for the server to end by itself; its exit status, or -1. */
int wait_for_exit(e2e::Server &server, int timeout_ms = 30000)
{
  const long long deadline = e2e::now_ms() + timeout_ms;

  while (server.running() && e2e::now_ms() < deadline) {
    usleep(10000);
  }
  // stop() is reached only once the server is no longer running, so the status it gives comes from
  // the server's own end and not from this call.
  return server.running() ? -1 : server.stop();
}

struct StopCase {
  const char *name;
  int sig;
};

class StopSignal : public ::testing::TestWithParam<StopCase> {
protected:
  void SetUp() override
  {
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zyr-stop-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  std::string script(const std::string &text)
  {
    const std::string path = scratch_ + "/settings";

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed out. A second call overwrites the same file.
    std::ofstream(path) << text;
    return path;
  }

  const std::vector<e2e::HumanPlayer> players_ = {
      {e2e::full_length_name("aurelia"), "Aurelia", false},
      {e2e::full_length_name("bartho"), "Bartholomew", true}};
  std::string scratch_;
};

TEST_P(StopSignal, RunningGameIsSavedClientsAreToldAndTheExitIsClean)
{
  // Declared before the game, whose callback holds a reference to it, so that it is destroyed
  // after the game.
  std::array<e2e::GameView, 2> views;
  e2e::HumanGame game(
      [&views](size_t i, const e2e::Packet &p) { views.at(i).note(p); });

  ASSERT_EQ(game.start(script(std::string("set xsize 40\nset ysize 25\n"
                                          "set seed 5\nset randseed 5\n"
                                          "set aifill 4\nset timeout 0\n"
                                          "set saveturns 0\nset savename ")
                              + SAVE_NAME + "\n"),
                       players_, SETUP_MS),
            "");
  for (int t = 0; t < 2; t++) {
    ASSERT_TRUE(game.next_turn(TURN_MS)) << game.output();
  }

  e2e::Server &server = *game.server();
  const std::string workdir = server.workdir();

  // With no save present before the signal, the one found later must come from the stop.
  ASSERT_TRUE(files_named(workdir, SAVE_NAME).empty());
  ASSERT_EQ(kill(server.pid(), GetParam().sig), 0);

  for (size_t i = 0; i < game.size(); i++) {
    const auto shutdown =
        game.client(i).wait_for(PACKET_SERVER_SHUTDOWN, TURN_MS);

    // EXPECT rather than ASSERT, so one client's failure still lets the other client and the exit
    // be checked.
    EXPECT_TRUE(shutdown.has_value()) << "client " << i;
    EXPECT_TRUE(game.client(i).wait_closed(TURN_MS)) << "client " << i;
  }
  EXPECT_EQ(wait_for_exit(server), 0) << game.output();
  EXPECT_NE(game.output().find("Game saved as"), std::string::npos)
      << game.output();

  const std::vector<std::string> saves = files_named(workdir, SAVE_NAME);

  // Must stop the test on failure, since saves[0] is read next.
  ASSERT_EQ(saves.size(), 1u) << game.output();

  /* The save survives its server's directory, then loads and plays on. */
  const std::string kept =
      scratch_ + "/" + std::filesystem::path(saves[0]).filename().string();

  std::filesystem::copy_file(saves[0], kept);

  std::array<e2e::GameView, 2> again;
  e2e::HumanGame resumed(
      [&again](size_t i, const e2e::Packet &p) { again.at(i).note(p); });

  ASSERT_EQ(
      resumed.resume(kept, script("set timeout 0\n"), players_, SETUP_MS), "");
  // Completing a turn shows that the loaded game runs on, beyond merely being accepted.
  ASSERT_TRUE(resumed.next_turn(TURN_MS)) << resumed.output();
  EXPECT_TRUE(resumed.server_alive());
}

TEST_P(StopSignal, BeforeAGameTheServerJustShutsDown)
{
  e2e::Server server;

  ASSERT_TRUE(server.started()) << server.output();

  e2e::Client client;

  ASSERT_TRUE(client.connect(server.port()));
  // Logging in gives the server a client to notify, though no game has started.
  ASSERT_TRUE(
      client.login(e2e::full_length_name("carolus"), "secret1").accepted);
  ASSERT_EQ(kill(server.pid(), GetParam().sig), 0);
  EXPECT_TRUE(client.wait_for(PACKET_SERVER_SHUTDOWN, 10000).has_value());
  EXPECT_EQ(wait_for_exit(server), 0) << server.output();
  EXPECT_EQ(server.output().find("Game saved as"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{"Term", SIGTERM},
                                           StopCase{"Int", SIGINT},
                                           StopCase{"Hup", SIGHUP}),
                         [](const auto &param_info) {
                           // Becomes the end of the test's name, as in ".../Term", so each must be
                           // unique and made of letters, digits or underscores.
                           return param_info.param.name;
                         });

} // namespace
