// Invariant checks in a release build (NDEBUG): a broken one is logged at
// LOG_ERROR with what failed and where, once per epoch at each place, and
// the program goes on.  (check_test.cpp: fatal in the test build.)
#define NDEBUG 1

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log.h"

namespace {

std::vector<std::pair<int, std::string>> logged;

void note(int level, const char *message)
{
  logged.emplace_back(level, message);
}

void check_value(int value)
{
  qv_check(value == 4);
}

void check_city(int size)
{
  if (size < 1) {
    qv_check_fail("city of size %d", size);
  }
}

TEST(CheckRelease, BrokenInvariantIsLoggedOncePerEpochAndPlace)
{
  const int old_level = log_get_level();

  logged.clear();
  log_set_callback(note);
  log_set_level(LOG_NORMAL);
  qv_check_epoch = 7;

  for (int i = 0; i < 3; i++) {
    check_value(3);
    check_city(0);
  }
  check_value(4); /* holds: nothing */
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].first, LOG_ERROR);
  EXPECT_EQ(logged[0].second.rfind("invariant \"value == 4\" broken in "
                                   "check_release_test.cpp line ",
                                   0),
            0u)
      << logged[0].second;
  EXPECT_EQ(logged[1].second.rfind("city of size 0 in "
                                   "check_release_test.cpp line ",
                                   0),
            0u)
      << logged[1].second;

  /* The next epoch (turn) logs each again. */
  qv_check_epoch = 8;
  check_value(3);
  check_value(3);
  check_city(-1);
  EXPECT_EQ(logged.size(), 4u);

  log_set_callback(nullptr);
  log_set_level(old_level);
}

} // namespace
