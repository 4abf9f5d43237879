/*
 * Tests the CPU and wall-clock timers against two fake clocks that move only when a test advances
 * them, so the expected seconds are exact. The fixture resets and installs the fakes before each
 * test and removes them afterwards. Other cases cover misuse, ignored timers, failing clocks and a
 * run without the fakes.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "log.h"
#include "log_capture.h"
#include "timing.h"

namespace {

// Clocks under the test's control.
clock_t fake_ticks = 0;
time_t fake_seconds = 1000;

clock_t fake_clock(void)
{
  return fake_ticks;
}

time_t fake_time(time_t *out)
{
  // Follows the contract of time(): the result is returned, and also stored if a place is given.
  if (out != nullptr) {
    *out = fake_seconds;
  }
  return fake_seconds;
}

class TimerTest : public LogCaptureTest {
protected:
  void SetUp() override
  {
    LogCaptureTest::SetUp();
    // The fake clocks are shared variables, so they are reset before a test can start a timer.
    fake_ticks = 0;
    fake_seconds = 1000;
    timer_set_clocks(fake_clock, fake_time);
  }
  void TearDown() override
  {
    // Null pointers take the fakes out again, so no later test runs on a standing clock.
    timer_set_clocks(nullptr, nullptr);
    LogCaptureTest::TearDown();
  }
};

TEST_F(TimerTest, NewTimerReadsZeroAndIsStopped)
{
  for (timer_timetype type : {TIMER_CPU, TIMER_USER}) {
    struct timer *t = new_timer(type, TIMER_ACTIVE);
    EXPECT_EQ(t->state, TIMER_STOPPED);
    EXPECT_EQ(read_timer_seconds(t), 0.0);
    EXPECT_TRUE(timer_in_use(t));
    free_timer(t);
  }
  EXPECT_FALSE(timer_in_use(nullptr));
}

TEST_F(TimerTest, CpuTimerAccumulatesIntervalsInLibraryTicks)
{
  struct timer *t = new_timer_start(TIMER_CPU, TIMER_ACTIVE);
  EXPECT_EQ(t->state, TIMER_STARTED);
  fake_ticks += CLOCKS_PER_SEC / 2;
  stop_timer(t);
  fake_ticks += 5 * CLOCKS_PER_SEC; // not counted while stopped
  start_timer(t);
  fake_ticks += CLOCKS_PER_SEC / 4;
  stop_timer(t);
  // 1/2 + 1/4 second; the five seconds between the two intervals are left out.
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 0.75);
  EXPECT_EQ(t->usec, 0);

  // Drops the 0.75 seconds collected so far; otherwise the next reading would be 2.75.
  clear_timer_start(t);
  fake_ticks += 2 * CLOCKS_PER_SEC;
  // This call also releases the timer, so t must not be used after it.
  EXPECT_DOUBLE_EQ(read_timer_seconds_free(t), 2.0);
  EXPECT_EQ(lines().size(), 0u);
}

TEST_F(TimerTest, ReadingARunningUserTimerKeepsItRunning)
{
  struct timer *t = new_timer_start(TIMER_USER, TIMER_ACTIVE);
  fake_seconds += 3;
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 3.0);
  EXPECT_EQ(t->state, TIMER_STARTED);
  fake_seconds += 4;
  // The earlier reading neither restarted nor lost the interval: 3 + 4 seconds.
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 7.0);
  stop_timer(t);
  fake_seconds += 10;
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 7.0);
  free_timer(t);
}

TEST_F(TimerTest, MisuseIsLoggedAndIgnored)
{
  struct timer *t = new_timer(TIMER_USER, TIMER_ACTIVE);
  start_timer(t);
  fake_seconds += 2;
  stop_timer(t);
  fake_seconds += 2;
  stop_timer(t);
  // The second stop came two seconds later and added nothing.
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 2.0);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].level, LOG_ERROR);
  EXPECT_EQ(lines()[0].text, "tried to stop already stopped timer");

  clear_lines();
  start_timer(t);
  fake_seconds += 1;
  start_timer(t); // keeps the first start
  fake_seconds += 1;
  stop_timer(t);
  // 2 seconds from before plus 1 + 1. Had the second start replaced the first, this would be 3.
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 4.0);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].text, "tried to start already started timer");
  free_timer(t);
}

TEST_F(TimerTest, IgnoredTimerDoesNothing)
{
  struct timer *t = new_timer_start(TIMER_CPU, TIMER_IGNORE);
  EXPECT_FALSE(timer_in_use(t));
  EXPECT_EQ(t->state, TIMER_STOPPED);
  fake_ticks += CLOCKS_PER_SEC;
  stop_timer(t);
  // On an active timer a second stop logs an error; here the log stays empty.
  stop_timer(t);
  EXPECT_EQ(read_timer_seconds(t), 0.0);
  EXPECT_EQ(lines().size(), 0u);

  // Renewing reuses the record with the new type and use.
  struct timer *same = renew_timer_start(t, TIMER_USER, TIMER_ACTIVE);
  EXPECT_EQ(same, t);
  EXPECT_TRUE(timer_in_use(t));
  fake_seconds += 6;
  EXPECT_DOUBLE_EQ(read_timer_seconds(t), 6.0);
  free_timer(t);
}

clock_t failing_clock(void)
{
  // The C library reports a clock that cannot be read as -1.
  return static_cast<clock_t>(-1);
}

time_t failing_time(time_t *)
{
  return static_cast<time_t>(-1);
}

TEST_F(TimerTest, ClockFailureSwitchesTheTimerOffReportedOnce)
{
  // Both kinds of failure, each logged only the first time in the process.
  struct timer *a = new_timer(TIMER_CPU, TIMER_ACTIVE);
  // Started while the fake clock still works, so its failure comes later, in the read.
  struct timer *b = new_timer_start(TIMER_USER, TIMER_ACTIVE);
  timer_set_clocks(failing_clock, failing_time);
  start_timer(a);
  EXPECT_FALSE(timer_in_use(a));
  EXPECT_EQ(read_timer_seconds(b), 0.0); // the stop inside the read fails
  EXPECT_FALSE(timer_in_use(b));
  // Renewing makes the timer active again, so the clock fails a second time, yet only one message
  // is logged.
  renew_timer(a, TIMER_CPU, TIMER_ACTIVE);
  start_timer(a);
  EXPECT_FALSE(timer_in_use(a));
  EXPECT_EQ(count_containing("clock() returned -1, ignoring timer"), 1);
  EXPECT_EQ(count_containing("time() returned -1, ignoring timer"), 1);
  for (const auto &l : lines()) {
    EXPECT_EQ(l.level, LOG_NORMAL);
  }
  free_timer(a);
  free_timer(b);
}

TEST_F(TimerTest, RealClocksRun)
{
  timer_set_clocks(nullptr, nullptr);
  struct timer *t = new_timer_start(TIMER_CPU, TIMER_ACTIVE);
  // Volatile keeps the compiler from removing the loop that uses up CPU time.
  volatile unsigned long sink = 0;
  for (unsigned long i = 0; i < 2000000; i++) {
    sink = sink + i;
  }
  // The loop may take less than one clock tick, so zero is accepted.
  EXPECT_GE(read_timer_seconds(t), 0.0);
  EXPECT_TRUE(timer_in_use(t));
  usleep_since_timer_start_free(t, 1000);
}

TEST(TimerDeath, NullTimerIsFatal)
{
  // In this style the child process runs the test again from its start instead of continuing from
  // a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(start_timer(nullptr), "t != NULL");
  EXPECT_DEATH(read_timer_seconds(nullptr), "t != NULL");
}

} // namespace
