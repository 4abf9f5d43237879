/*
 * Gives each test a scratch directory of its own, placed first on the data path before the
 * fixtures and the game's data, and a freshly initialised game. Tests then either write a ruleset
 * directory and select it with use_mini(), or parse one text with load_text(). The writing helpers
 * build on `scratch`, so SetUp() must have run before them.
 */
#include "ruleset_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "datafile.h"
#include "game.h"
#include "log.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "support.h"

namespace fs = std::filesystem;

const char *const SMALL_TECHS = R"RS(
[datafile]
description = "small techs"
options = "+1.9"

[advance_alpha]
name = "Alpha"
req1 = "None"
req2 = "None"
flags = ""

[advance_beta]
name = "Beta"
req1 = "Alpha"
req2 = "None"
flags = ""

[advance_gamma]
name = "Gamma"
req1 = "Alpha"
req2 = "Beta"
flags = ""

[advance_delta]
name = "Delta"
req1 = "Gamma"
req2 = "None"
flags = ""

[advance_zeta]
name = "Zeta"
req1 = "Never"
req2 = "Never"
)RS";

std::string data_dir()
{
  return std::string(ZYR_SOURCE_DIR) + "/data";
}

std::string fixture_dir()
{
  return std::string(ZYR_SOURCE_DIR) + "/tests/data/ruleset";
}

bool have_default_ruleset()
{
  static const char *const kinds[] = {"techs",   "buildings", "governments",
                                      "units",   "terrain",   "cities",
                                      "nations", "game"};
  for (const char *kind : kinds) {
    if (!fs::exists(data_dir() + "/default/" + kind + ".ruleset")) {
      return false;
    }
  }
  return true;
}

std::string literal_re(const std::string &text)
{
  std::string re;

  for (char c : text) {
    // The backslash is in the set too, so "a.b" becomes "a\.b" and a backslash is doubled.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      re += '\\';
    }
    re += c;
  }
  return re;
}

/**************************************************************************
  Fixture
**************************************************************************/

void RulesetTest::SetUp()
{
  const ::testing::TestInfo *info =
      ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();

  // Names of parameterised tests contain slashes, which would split the scratch path into nested
  // directories.
  for (char &c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  scratch = ::testing::TempDir() + "zyr_ruleset_" + std::to_string(getpid())
            + "_" + name;
  // The process id keeps parallel runs apart, but ids are reused, so leftovers under the same name
  // are removed first.
  fs::remove_all(scratch);
  fs::create_directories(scratch);

  std::string path = scratch + ";" + fixture_dir() + ";" + data_dir();
  setenv("QUORVAN_PATH", path.c_str(), 1);
  datafile_free();

  /* The loader runs in the server. */
  is_server = true;
  game_init();
}

void RulesetTest::TearDown()
{
  game_free();
  datafile_free();
  std::error_code ec;
  // With an error code this overload reports a failed removal instead of throwing out of the
  // teardown.
  fs::remove_all(scratch, ec);
}

void RulesetTest::write_ruleset(const std::string &dir,
                                const std::string &kind,
                                const std::string &text)
{
  fs::create_directories(scratch + "/" + dir);
  std::ofstream out(scratch + "/" + dir + "/" + kind + ".ruleset");
  out << text;
  ASSERT_TRUE(out.good());
}

void RulesetTest::load_text(struct section_file *file, const std::string &name,
                            const std::string &text)
{
  std::string path = scratch + "/" + name;
  {
    // The inner block closes the stream, so the whole text is written out before the file is
    // loaded below.
    std::ofstream out(path);
    out << text;
  }
  ASSERT_TRUE(section_file_load(file, path.c_str())) << path;
}

void RulesetTest::load_small_techs()
{
  struct section_file file;

  load_text(&file, "small_techs.ruleset", SMALL_TECHS);
  // The names pass comes before the detail pass, since the advances refer to each other by name in
  // req1 and req2.
  load_tech_names(&file);
  load_ruleset_techs(&file);
}

void RulesetTest::write_texts(const std::string &dir,
                              const RulesetTexts &texts)
{
  for (const auto &file : texts) {
    write_ruleset(dir, file.first, file.second);
  }
}

void RulesetTest::use_mini(const RulesetTexts &texts)
{
  write_texts("mini", texts);
  // This only selects the directory; the caller still has to run the loader.
  sz_strlcpy(game.rulesetdir, "mini");
}
