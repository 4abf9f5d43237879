/* The game's own ruleset: every look-up the loader makes resolves, so that
 * no rule silently falls back to a default. */
#include <string>

#include <gtest/gtest.h>

#include "game.h"
#include "log.h"
#include "ruleset.h"
#include "ruleset_test_util.h"
#include "support.h"

namespace {

class DefaultRulesetData : public RulesetTest {
protected:
  void SetUp() override
  {
    RulesetTest::SetUp();
    if (!have_default_ruleset()) {
      GTEST_SKIP() << "no default ruleset in " << data_dir();
    }
  }
};

TEST_F(DefaultRulesetData, NoLookupFallsBack)
{
  LogCapture log(LOG_VERBOSE);

  sz_strlcpy(game.rulesetdir, "default");
  load_rulesets();

  /* The quiet repairs of the nations file (ruler titles, styles, goals). */
  static const char *const fallbacks[] = {
      "not found",    "is unknown",   "Could not match", "doesn't exist",
      "Didn't match", "not a wonder", "No valid goal",   "Only ",
      "too long",     "skipping",     "not available",
  };
  ASSERT_TRUE(log.contains("nations defined")) << log.dump();
  for (const char *text : fallbacks) {
    EXPECT_FALSE(log.contains(text)) << text << "\n" << log.dump();
  }
}

} // namespace
