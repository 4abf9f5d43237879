/* Helpers of the ruleset tests: a data path over a scratch directory, the
 * fixtures under tests/data/ruleset and the game's own data, ruleset files
 * written from text, a log recorder, and regexes of literal texts for
 * death tests. */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "log_capture.h"
#include "mini_ruleset.h"

struct section_file;

/* The game's data directory and the ruleset fixtures. */
std::string data_dir();
std::string fixture_dir();
/* Whether the game's own default ruleset is present. */
bool have_default_ruleset();

/* A regex that matches the text literally. */
std::string literal_re(const std::string &text);

/* game_init with a fresh data path "<scratch>;<fixtures>;<data>"; a
 * scratch directory of its own per test.  TearDown frees the game. */
class RulesetTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /* Writes <scratch>/<dir>/<kind>.ruleset. */
  void write_ruleset(const std::string &dir, const std::string &kind,
                     const std::string &text);
  /* Writes every file of the texts into <scratch>/<dir>. */
  void write_texts(const std::string &dir, const RulesetTexts &texts);
  /* Writes the texts as the ruleset directory "mini" of the scratch
   * directory and selects it. */
  void use_mini(const RulesetTexts &texts);
  /* Writes the text to a scratch file and loads it as a section file. */
  void load_text(struct section_file *file, const std::string &name,
                 const std::string &text);
  /* The names and the detail pass of the small techs file below. */
  void load_small_techs();

  std::string scratch;
};

/* A techs file: None, then Alpha (None, None), Beta (Alpha, None), Gamma
 * (Alpha, Beta), Delta (Gamma, None) and Zeta, which is not in the game
 * (Never, Never). */
extern const char *const SMALL_TECHS;
