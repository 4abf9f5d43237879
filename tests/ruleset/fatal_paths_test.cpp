/* Fatal ruleset errors of the governments and nations files: each case
 * changes one line of the small ruleset and expects exit status 1 with the
 * fatal message. */
#include <string>

#include <gtest/gtest.h>

#include "ruleset.h"
#include "ruleset_test_util.h"

namespace {

// Each row of the table swaps one piece of text in the small ruleset, and a parameterised death
// test loads the result in a child process and checks exit status and message. The case of too
// many hints stands apart because its replacement text is built by a loop. Both ways edit the
// texts in memory first, then hand them to use_mini(), then load.
struct FatalPath {
  const char *name;
  const char *kind;
  const char *from;
  const char *to;
  const char *message;
};

std::string eleven_hints()
{
  // The text ends in the bare header of hint 0, since it takes the place of that header alone: the
  // hint's own body still follows it in the file. Sections 1 to 10 go in front, which makes eleven
  // hints, 0 to 10.
  std::string text = "[governments.ai_tech_hints0]\n";
  for (int i = 1; i <= 10; i++) {
    text = "[governments.ai_tech_hints" + std::to_string(i)
           + "]\ntech = \"Beta\"\nturns_factor = 2\nconst_factor = 50\n"
             "get_first = 0\ndone = 1\n\n"
           + text;
  }
  return text;
}

const FatalPath fatal_paths[] = {
    {"UnknownGovernmentHint", "governments", "hints = \"Is_Nice\"",
     "hints = \"Is_Rude\"", "has unknown hint Is_Rude"},
    {"HintTechUnknown", "governments",
     "[governments.ai_tech_hints0]\ntech = \"Beta\"",
     "[governments.ai_tech_hints0]\ntech = \"Omega\"",
     "Could not match tech Omega for gov ai_tech_hint 0 ("},
    {"NoLeader", "nations", "leader = \"Ama\"\nleader_sex = \"female\"",
     "leader_sex = \"female\"",
     "Nation Southman: number of leaders is 0; at least one is required."},
    {"DefaultStyleNeedsTech", "cities",
     "graphic = \"city.european\"\ngraphic_alt = \"-\"\ntech = \"None\"",
     "graphic = \"city.european\"\ngraphic_alt = \"-\"\ntech = \"Alpha\"",
     "the default city style is not available from the beginning"},
};

class RulesetFatalPath : public RulesetTest,
                         public ::testing::WithParamInterface<FatalPath> {
protected:
  void SetUp() override
  {
    // The child of a threadsafe death test starts the program anew and runs the test again up to
    // EXPECT_EXIT, so the set-up must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RulesetTest::SetUp();
  }
};

TEST_P(RulesetFatalPath, StopsWithMessage)
{
  const FatalPath &c = GetParam();
  RulesetTexts texts = mini_ruleset();

  replace_once(texts[c.kind], c.from, c.to);
  use_mini(texts);
  EXPECT_EXIT(load_rulesets(), ::testing::ExitedWithCode(1),
              literal_re(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Rulesets, RulesetFatalPath, ::testing::ValuesIn(fatal_paths),
    [](const ::testing::TestParamInfo<FatalPath> &param_info) {
      return std::string(param_info.param.name);
    });

class RulesetHints : public RulesetTest {
protected:
  void SetUp() override
  {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RulesetTest::SetUp();
  }
};

TEST_F(RulesetHints, EleventhHintStops)
{
  RulesetTexts texts = mini_ruleset();

  replace_once(texts["governments"], "[governments.ai_tech_hints0]\n",
               eleven_hints());
  use_mini(texts);
  EXPECT_EXIT(load_rulesets(), ::testing::ExitedWithCode(1),
              literal_re("Too many ai tech_hints in "));
}

} // namespace
