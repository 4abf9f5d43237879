/*
 * Gives each test a scratch directory of its own under /tmp, makes it the working directory, and
 * so lets saves and logs be written by bare file names. SetUp() starts the core fixture first and
 * notes the old directory; TearDown() undoes this in reverse, going back before the scratch
 * directory is deleted. open_gamelog() stores the path that gamelog_lines() later reads, so it
 * must be called first. install_nations() rebuilds the global nation table and the counts in game
 * that go with it.
 */
#include "turn_fixture.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "game.h"
#include "gamelog.h"
#include "gamesetup.h"
#include "map.h"
#include "mem.h"
#include "nation.h"
#include "support.h"

void TurnTest::SetUp()
{
  ServerCoreTest::SetUp();

  char cwd[PATH_MAX];
  char tmpl[] = "/tmp/zyr-turn-XXXXXX";

  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  old_cwd_ = cwd;
  // mkdtemp() writes the chosen name over the X's, so tmpl has to be a writable array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  gamelog_init(nullptr);
  init_available_nations();
}

void TurnTest::TearDown()
{
  gamelog_init(nullptr);
  // The pointer and the count are reset with the array, so that no later code reads or frees the
  // old one.
  qv_free(map.start_positions);
  map.start_positions = nullptr;
  map.num_start_positions = 0;
  // A failure is only noted here, not asserted, so that the rest of the cleanup still runs.
  if (chdir(old_cwd_.c_str()) != 0) {
    ADD_FAILURE() << "chdir back";
  }
  std::filesystem::remove_all(dir_);
  ServerCoreTest::TearDown();
}

void TurnTest::open_gamelog(int level)
{
  gamelog_path_ = dir_ + "/game.log";
  gamelog_init(gamelog_path_.c_str());
  gamelog_set_level(level);
}

std::vector<std::string> TurnTest::gamelog_lines() const
{
  return read_lines(gamelog_path_);
}

void TurnTest::install_nations(const std::vector<nation_spec> &specs)
{
  nations_free();
  // One entry more than specs: three specs give playable nations 0 to 2 and the barbarians at 3.
  nations_alloc(static_cast<int>(specs.size()) + 1);

  for (size_t i = 0; i <= specs.size(); i++) {
    struct nation_type *pnation = &nations[i];
    const bool barbarian = i == specs.size();
    const char *name = barbarian ? "Barbarian" : specs[i].name;

    sz_strlcpy(pnation->name, name);
    my_snprintf(pnation->name_plural, sizeof(pnation->name_plural), "%ss",
                name);
    sz_strlcpy(pnation->name_orig, pnation->name);
    sz_strlcpy(pnation->name_plural_orig, pnation->name_plural);
    // An empty list: just its end mark.
    pnation->civilwar_nations = static_cast<int *>(qv_malloc(sizeof(int)));
    pnation->civilwar_nations[0] = -1;
    pnation->city_style = static_cast<int>(i % 2);
    if (barbarian) {
      continue;
    }
    if (specs[i].class_) {
      pnation->class_ = mystrdup(specs[i].class_);
    }

    std::vector<std::pair<const char *, bool>> leaders;

    for (const char *l : specs[i].leaders) {
      leaders.emplace_back(l, true);
    }
    for (const char *l : specs[i].females) {
      leaders.emplace_back(l, false);
    }
    pnation->leader_count = static_cast<int>(leaders.size());
    // At least one element is asked for, so a nation without leaders still gets a real array.
    pnation->leaders = static_cast<struct leader *>(
        qv_calloc(MAX(leaders.size(), size_t{1}), sizeof(struct leader)));
    for (size_t j = 0; j < leaders.size(); j++) {
      pnation->leaders[j].name = mystrdup(leaders[j].first);
      pnation->leaders[j].is_male = leaders[j].second;
    }
  }
  game.playable_nation_count = static_cast<int>(specs.size());
  game.styles_count = 2;
  // SetUp() did this for the nations that were just freed, so it is done again.
  init_available_nations();
}

std::vector<std::string> read_lines(const std::string &path)
{
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;

  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

bool file_exists(const std::string &path)
{
  return std::filesystem::exists(path);
}
