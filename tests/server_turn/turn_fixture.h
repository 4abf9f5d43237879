/* Fixture of the turn and game set-up tests: the server core fixture
 * (model, connections with a client end) run in a scratch directory of
 * its own, with helpers for the game log and for nations with leaders and
 * classes. */
#pragma once

#include <string>
#include <vector>

#include "server_fixture.h"

struct nation_spec {
  const char *name;
  const char *class_;                /* nullptr: none */
  std::vector<const char *> leaders; /* male unless listed in females */
  std::vector<const char *> females;
};

class TurnTest : public ServerCoreTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* The scratch directory (the working directory during the test). */
  const std::string &dir() const { return dir_; }
  /* Starts a game log in the scratch directory. */
  void open_gamelog(int level = 20);
  /* Its lines so far. */
  std::vector<std::string> gamelog_lines() const;

  /* Replaces the fixture's nations: the given playable ones, then one
   * barbarian nation. */
  void install_nations(const std::vector<nation_spec> &specs);

private:
  std::string dir_;
  std::string old_cwd_;
  std::string gamelog_path_;
};

/* Lines of a file (without their ends); none when it does not exist. */
std::vector<std::string> read_lines(const std::string &path);
bool file_exists(const std::string &path);
