/* A seeded game on the test world's map under the default rules that holds
 * everything a saved game stores, and helpers to write, read and compare
 * saved games. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "test_world.h"

/* Players of the fixture game: 18, so that knowledge bits above slot 16
 * are used. */
constexpr int SAVE_FIXTURE_PLAYERS = 18;

/* Builds the game on the world (default rules, fog of war). */
void build_everything_game();

/* Saves the game now in place to the file (compression 0 plain, else
 * gzip); true on success. */
bool save_game_to(const std::string &path, int compression);
/* Frees the game and loads the file instead, in pre-game as the server
 * does; false when refused (the reason in *error). */
bool load_game_from(const std::string &path, std::string *error = nullptr);

namespace e2e {
class Server;
}

/* Has the running server save its game as the plain file in its working
 * directory; the text, or "" (with a test failure) when it did not. */
std::string save_in_server(e2e::Server &server, const std::string &name);

/* The text of a file, gzip or plain. */
std::string read_saved_text(const std::string &path);
/* The lines of a saved game without the derived entries that a load
 * recomputes (named in savegame_fixture.cpp). */
std::vector<std::string> comparable_lines(const std::string &text);
/* The first line where the two differ, or "". */
std::string first_difference(const std::vector<std::string> &a,
                             const std::vector<std::string> &b);

/* A directory of the test's own files, removed afterwards. */
class SaveScratch {
public:
  SaveScratch();
  ~SaveScratch();
  std::string file(const std::string &name) const
  {
    return path_ + "/" + name;
  }

private:
  std::string path_;
};

/* The world of the saved-game tests: default rules, fog of war, the
 * players of the fixture game, no captures. */
class SavegameTest : public ZyrServerWorldTest {
protected:
  world_options world() const override;
};
