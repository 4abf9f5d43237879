// Invariant checks in the test build (no NDEBUG) are fatal, so that tests
// catch a broken invariant.  (check_release_test.cpp: release builds.)
#undef NDEBUG

#include <gtest/gtest.h>

#include "log.h"

namespace {

TEST(CheckDeathTest, BrokenInvariantIsFatalInTheTestBuild)
{
  volatile int value = 3;

  EXPECT_DEATH(qv_check(value == 4), "assertion \"value == 4\" failed");
  EXPECT_DEATH(qv_check_fail("city of size %d", value - 3), "city of size 0");
}

} // namespace
