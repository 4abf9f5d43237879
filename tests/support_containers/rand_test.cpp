/*
 * Tests the random generator by loading hand-made states and checking the drawn value, the indexes
 * and the stored cells. Further tests pin the sequences that known seeds give, and check saving,
 * restoring and refusing a state. The generator's state is global, so the tests put back what they
 * found.
 */
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "log.h"
#include "log_capture.h"
#include "rand.h"

namespace {

// Saves the generator's state before a test and restores it afterwards, so seeds and hand-made
// states do not leak into later tests.
class RandTest : public LogCaptureTest {
protected:
  void SetUp() override
  {
    LogCaptureTest::SetUp();
    saved = get_myrand_state();
  }
  void TearDown() override
  {
    set_myrand_state(saved);
    LogCaptureTest::TearDown();
  }

  // A state whose first steps are easy to follow by hand: every entry 0
  // except those given, indexes as after seeding.
  static RANDOM_STATE
  plain_state(std::initializer_list<std::pair<int, RANDOM_TYPE>> values)
  {
    RANDOM_STATE s{};
    for (auto [i, v] : values) {
      s.v[i] = v;
    }
    // With these indexes the first draw adds v[0] and v[31], and x moves from 55 to 0, so the sum
    // replaces v[0].
    s.j = 0;
    s.k = 31;
    s.x = 55;
    // Without this flag the first draw would abort.
    s.is_init = true;
    return s;
  }

  RANDOM_STATE saved;
};

TEST_F(RandTest, OneStepAddsWithWrapAndMovesAllIndexes)
{
  ASSERT_TRUE(set_myrand_state(
      plain_state({{0, 0xFFFFFFFFu}, {31, 2}, {1, 40}, {32, 2}})));
  // 0xFFFFFFFF + 2 wraps to 1; the full range has divisor 1.
  EXPECT_EQ(myrand(0xFFFFFFFFu), 1u);
  RANDOM_STATE s = get_myrand_state();
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.j, 1);
  EXPECT_EQ(s.k, 32);
  EXPECT_EQ(s.v[0], 1u); // the new value went to the new x
  // The second step adds v[1] and v[32], 40 + 2, and stores the sum in v[1].
  EXPECT_EQ(myrand(0xFFFFFFFFu), 42u);
  EXPECT_EQ(get_myrand_state().v[1], 42u);
}

TEST_F(RandTest, IndexesWrapAtFiftySix)
{
  RANDOM_STATE s = plain_state({{55, 7}, {30, 5}});
  s.j = 55;
  s.k = 30;
  s.x = 54;
  ASSERT_TRUE(set_myrand_state(s));
  // 7 + 5 is stored at 55, the last cell, while j wraps from 55 to 0.
  EXPECT_EQ(myrand(0xFFFFFFFFu), 12u);
  s = get_myrand_state();
  EXPECT_EQ(s.j, 0);
  EXPECT_EQ(s.k, 31);
  EXPECT_EQ(s.x, 55);
  EXPECT_EQ(s.v[55], 12u);
}

TEST_F(RandTest, SizeZeroAndOneReturnZeroAndStepOnce)
{
  for (RANDOM_TYPE size : {0u, 1u}) {
    ASSERT_TRUE(set_myrand_state(plain_state({{0, 5}, {31, 7}})));
    EXPECT_EQ(myrand(size), 0u) << size;
    RANDOM_STATE s = get_myrand_state();
    EXPECT_EQ(s.j, 1) << size;
    // The result is 0 either way; 5 + 7 in v[0] proves that a step was taken.
    EXPECT_EQ(s.v[0], 12u) << size;
  }
}

TEST_F(RandTest, RejectsValuesAboveTheLimit)
{
  // size 2: divisor 2147483647, limit 4294967293.
  ASSERT_TRUE(set_myrand_state(
      plain_state({{0, 0xFFFFFFFEu}, {1, 0xFFFFFFFFu}, {2, 0xFFFFFFFDu}})));
  // The first two sums, 4294967294 and 4294967295, lie above the limit and are thrown away.
  EXPECT_EQ(myrand(2), 1u);           // 4294967293 / 2147483647
  EXPECT_EQ(get_myrand_state().j, 3); // three steps were taken

  // The divisor is 4294967295 / size and the limit is size * divisor - 1. For size 10 that is
  // 429496729 and 4294967289, so 429496728 still gives 0 and 429496729 gives 1. For 0x80000000 the
  // divisor is 1, and an accepted value comes back whole.
  struct case_ {
    RANDOM_TYPE size;
    RANDOM_TYPE value; // the first step's value
    RANDOM_TYPE expected;
  } cases[] = {
      {2, 0x7FFFFFFEu, 0},
      {2, 0x7FFFFFFFu, 1},
      {10, 4294967289u, 9},
      {10, 429496728u, 0},
      {10, 429496729u, 1},
      {3, 4294967294u, 2},
      {0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu},
  };
  for (const auto &c : cases) {
    // v[31] stays 0, so the first sum is exactly the value given.
    ASSERT_TRUE(set_myrand_state(plain_state({{0, c.value}})));
    EXPECT_EQ(myrand(c.size), c.expected) << c.size << " " << c.value;
    EXPECT_EQ(get_myrand_state().j, 1);
  }
  // size 10: limit 4294967289; 4294967290 is drawn again.
  ASSERT_TRUE(set_myrand_state(plain_state({{0, 4294967290u}, {1, 5u}})));
  EXPECT_EQ(myrand(10), 0u);
  EXPECT_EQ(get_myrand_state().j, 2);
}

TEST_F(RandTest, SeedsGiveKnownSequences)
{
  // The five draws below 100 carry on from the three full-range ones, so the order of the two
  // loops matters.
  struct case_ {
    RANDOM_TYPE seed;
    RANDOM_TYPE full[3];
    RANDOM_TYPE hundred[5];
  } cases[] = {
      {0, {2436205506u, 1520321686u, 1656262352u}, {83, 91, 36, 87, 31}},
      {1, {170144967u, 4216866406u, 3837125686u}, {59, 11, 29, 59, 71}},
      {12345, {1040850399u, 73378790u, 3559109254u}, {19, 23, 18, 91, 40}},
  };
  for (const auto &c : cases) {
    mysrand(c.seed);
    EXPECT_TRUE(myrand_is_init());
    RANDOM_STATE s = get_myrand_state();
    // 10000 warm-up steps from j 0, k 31, x 55.
    EXPECT_EQ(s.j, 10000 % 56);
    EXPECT_EQ(s.k, (31 + 10000) % 56);
    EXPECT_EQ(s.x, (55 + 10000) % 56);
    for (RANDOM_TYPE expected : c.full) {
      EXPECT_EQ(myrand(0xFFFFFFFFu), expected) << c.seed;
    }
    for (RANDOM_TYPE expected : c.hundred) {
      EXPECT_EQ(myrand(100), expected) << c.seed;
    }
  }
}

TEST_F(RandTest, SaveAndRestoreRepeatsTheDraws)
{
  mysrand(77);
  myrand(6);
  RANDOM_STATE s = get_myrand_state();
  std::vector<RANDOM_TYPE> first, again;
  for (int i = 0; i < 50; i++) {
    first.push_back(myrand(1000));
  }
  // A private sequence in between, as the map generator runs one.
  mysrand(5);
  myrand(10);
  ASSERT_TRUE(set_myrand_state(s));
  for (int i = 0; i < 50; i++) {
    again.push_back(myrand(1000));
  }
  EXPECT_EQ(first, again);
}

TEST_F(RandTest, CorruptStateIsRefused)
{
  mysrand(3);
  RANDOM_STATE good = get_myrand_state();
  // Valid indexes run from 0 to 55, so -1 and 56 are the nearest bad ones.
  for (int bad : {-1, 56, 1000}) {
    RANDOM_STATE s = good;
    s.k = bad;
    // A changed cell would reveal a state that was partly copied before being refused.
    s.v[0] = 12345;
    EXPECT_FALSE(set_myrand_state(s));
    EXPECT_EQ(get_myrand_state().v[0], good.v[0]);
  }
  EXPECT_EQ(count_containing("Random state with bad indexes"), 3);
}

TEST_F(RandTest, DiagnosticLeavesTheSequenceAlone)
{
  mysrand(9);
  RANDOM_STATE before = get_myrand_state();
  test_random1(100);
  RANDOM_STATE after = get_myrand_state();
  EXPECT_EQ(after.j, before.j);
  // v[x] holds the latest sum, so a stray draw would show here.
  EXPECT_EQ(after.v[after.x], before.v[before.x]);
  ASSERT_EQ(count_containing("test_random1(100) same: "), 1);
  // same + change counts the flags of draws 3 .. n+2.
  int same = -1, change = -1;
  for (const auto &l : lines()) {
    if (sscanf(l.text.c_str(), "test_random1(100) same: %d, change: %d", &same,
               &change)
        == 2) {
      EXPECT_EQ(l.level, LOG_NORMAL);
    }
  }
  EXPECT_EQ(same + change, 100);
}

TEST(RandDeath, DrawBeforeSeedingIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This test does not use the fixture, so it saves and restores the state itself.
  RANDOM_STATE saved = get_myrand_state();
  RANDOM_STATE unseeded{};
  // An all-zero state has valid indexes and is accepted; only drawing from it is fatal.
  ASSERT_TRUE(set_myrand_state(unseeded));
  EXPECT_FALSE(myrand_is_init());
  EXPECT_DEATH(myrand(5), "rand_state.is_init");
  set_myrand_state(saved);
}

} // namespace
