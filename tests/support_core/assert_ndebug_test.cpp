// The fatal assertion stays active in builds without assertions.
#define NDEBUG 1

#include <gtest/gtest.h>

#include "log.h"
#include "mem.h"

namespace {

TEST(AssertNdebugDeathTest, StillFatal)
{
  volatile int value = 3;
  EXPECT_DEATH(qv_assert(value == 4), "assertion \"value == 4\" failed");
  EXPECT_DEATH(die("still dies"), "still dies");
}

} // namespace
