// Log facility: level strings, debug filters, repeat folding, targets and
// the fatal path.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "log.h"

namespace {

// Feeds level strings and messages to the log and compares what arrives at a callback, on standard
// error or in a file with the expected lines. The callback appends each message as a pair of level
// and text to this list, which the fixture clears after writing a start line. Level, debug filter,
// target and pending repeats outlive a single test, so SetUp and TearDown set them anew. Fatal
// paths run as death or exit tests, where a child process ends and the parent reads its standard
// error.
std::vector<std::pair<int, std::string>> captured;

void capture_cb(int level, const char *message)
{
  captured.emplace_back(level, message);
}

class LogTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    static int serial = 0;
    // A plain "4" carries no file list, so debug lines from any file pass; a filter such as
    // "4:city" left by an earlier test would hide them.
    log_parse_level_str("4");
    log_init(nullptr, LOG_DEBUG, capture_cb);
    // A fresh message ends any repeat run left from before.
    real_freelog(LOG_NORMAL, "--- test %d ---", ++serial);
    captured.clear();
  }
  void TearDown() override
  {
    log_parse_level_str("0");
    log_init(nullptr, LOG_FATAL, nullptr);
  }
};

using Lines = std::vector<std::pair<int, std::string>>;

struct LevelCase {
  const char *text;
  int result;
  const char *message; // expected on standard error
};

TEST_F(LogTest, ParseLevelStrings)
{
  // File entries are accepted only after level 4, which is why "3:city" is malformed. An entry is
  // a name with an optional minimum and maximum line, and one bad entry makes the whole string
  // fail with -1.
  const LevelCase cases[] = {
      {"3", 3, ""},
      {"0", 0, ""},
      {"4", 4, ""},
      {"5", -1, "Bad log level 5 in \"5\".\n"},
      {"-1", -1, "Bad log level -1 in \"-1\".\n"},
      {"loud", -1, "Bad log level \"loud\".\n"},
      {"4:city", 4, ""},
      {"4:city:unit", 4, ""},
      {"4:city,10", 4, ""},
      {"4:city,10,20", 4, ""},
      {"3:city", -1, "Badly formed log level argument \"3:city\".\n"},
      {"4:city::unit", -1,
       "Badly formed log level argument \"4:city::unit\".\n"},
      {"4:", -1, "Badly formed log level argument \"4:\".\n"},
      {"4:,1,2", -1, "Empty filename in log level argument \"4:,1,2\".\n"},
      {"4:city,ten,20", -1, "Not an integer: 'ten'\n"},
      {"4:city,10,x", -1, "Not an integer: 'x'\n"},
  };
  for (const LevelCase &c : cases) {
    testing::internal::CaptureStderr();
    int result = log_parse_level_str(c.text);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(err, c.message) << c.text;
  }
}

struct FilterCase {
  const char *level;
  const char *file;
  logdebug_afile_info expected;
};

TEST_F(LogTest, FilterLookup)
{
  // An entry matches when its text occurs anywhere in the path, so "city" covers
  // server/cityturn.cpp and "ity" covers common/city.cpp. The line range counts only when both
  // bounds are given: "4:city,10" and "4:city,10," yield 0 and 0, which stands for no limit.
  const FilterCase cases[] = {
      {"4", "server/cityturn.cpp", {1, 0, 0}},
      {"4:city", "server/cityturn.cpp", {1, 0, 0}},
      {"4:city", "common/unit.cpp", {0, 0, 0}},
      {"4:city:unit", "common/unit.cpp", {1, 0, 0}},
      {"4:city,10", "common/city.cpp", {1, 0, 0}},
      {"4:city,10,20", "common/city.cpp", {1, 10, 20}},
      {"4:city,10,", "common/city.cpp", {1, 0, 0}},
      // The first matching entry wins.
      {"4:ity,1,2:city,3,4", "common/city.cpp", {1, 1, 2}},
  };
  for (const FilterCase &c : cases) {
    ASSERT_EQ(log_parse_level_str(c.level), 4) << c.level;
    logdebug_afile_info info = logdebug_update(c.file);
    EXPECT_EQ(info.tthis, c.expected.tthis) << c.level << " " << c.file;
    EXPECT_EQ(info.min, c.expected.min) << c.level << " " << c.file;
    EXPECT_EQ(info.max, c.expected.max) << c.level << " " << c.file;
  }
}

// Two debug lines, the first on the line it notes.
int in_range_line = 0;
void log_in_range_then_out()
{
  // The first freelog call must stay on the line directly after this one, or the number noted here
  // will miss it and the range test below will fail.
  in_range_line = __LINE__ + 1;
  freelog(LOG_DEBUG, "in range");
  freelog(LOG_DEBUG, "out of range");
}

TEST_F(LogTest, DebugOutputFollowsThisFilesFilter)
{
  ASSERT_EQ(log_parse_level_str("4:log_test"), 4);
  freelog(LOG_DEBUG, "mine");
  // A new level string must take effect at once, even though this file was already looked up under
  // the previous filter.
  ASSERT_EQ(log_parse_level_str("4:city"), 4);
  freelog(LOG_DEBUG, "not mine");
  // Other levels never pass the filter.
  freelog(LOG_NORMAL, "normal");

  // A first run outside the filter only finds the line of its first call.
  log_in_range_then_out();
  // Minimum and maximum are the same line, so the first debug call of log_in_range_then_out passes
  // and the second, one line further down, does not.
  const std::string range = "4:log_test," + std::to_string(in_range_line) + ","
                            + std::to_string(in_range_line);
  ASSERT_EQ(log_parse_level_str(range.c_str()), 4);
  log_in_range_then_out();

  EXPECT_EQ(captured, (Lines{{4, "mine"}, {2, "normal"}, {4, "in range"}}));
}

TEST_F(LogTest, LevelThreshold)
{
  // LOG_NORMAL is 2, so messages of level 3 and 4 are dropped while 1 and 2 still pass.
  log_set_level(LOG_NORMAL);
  freelog(LOG_VERBOSE, "verbose");
  freelog(LOG_DEBUG, "debug");
  freelog(LOG_ERROR, "error");
  freelog(LOG_NORMAL, "normal");
  EXPECT_EQ(captured, (Lines{{1, "error"}, {2, "normal"}}));
}

TEST_F(LogTest, InitAnnouncesItself)
{
  log_init(nullptr, LOG_DEBUG, capture_cb);
  EXPECT_EQ(captured, (Lines{{3, "log started"}, {4, "LOG_DEBUG test"}}));
}

struct RepeatCase {
  int times;
  Lines expected;
};

TEST_F(LogTest, RepeatFolding)
{
  // The first copy is written and the rest are counted, with a notice when the count of repeats
  // reaches 2, 4 and 8. Nine copies are eight repeats, so "other" finds nothing pending. With ten
  // copies the ninth repeat is still unreported, and "other" brings out "1 time (total 9 repeats)"
  // before its own line.
  const RepeatCase cases[] = {
      {1, {{2, "same"}, {2, "other"}}},
      // One suppressed repeat is written again as it was.
      {2, {{2, "same"}, {2, "same"}, {2, "other"}}},
      {3, {{2, "same"}, {2, "last message repeated 2 times"}, {2, "other"}}},
      {9,
       {{2, "same"},
        {2, "last message repeated 2 times"},
        {2, "last message repeated 2 times (total 4 repeats)"},
        {2, "last message repeated 4 times (total 8 repeats)"},
        {2, "other"}}},
      {10,
       {{2, "same"},
        {2, "last message repeated 2 times"},
        {2, "last message repeated 2 times (total 4 repeats)"},
        {2, "last message repeated 4 times (total 8 repeats)"},
        {2, "last message repeated 1 time (total 9 repeats)"},
        {2, "other"}}},
  };
  for (const RepeatCase &c : cases) {
    captured.clear();
    for (int i = 0; i < c.times; i++) {
      freelog(LOG_NORMAL, "same");
    }
    freelog(LOG_NORMAL, "other");
    EXPECT_EQ(captured, c.expected) << c.times << " times";
  }
}

TEST_F(LogTest, SummaryUsesLevelOfRepeatedMessage)
{
  // Three copies make one line and two repeats. The notice goes out at level 1 like the errors it
  // counts, not at level 2 like the line that follows.
  for (int i = 0; i < 3; i++) {
    freelog(LOG_ERROR, "bad");
  }
  freelog(LOG_NORMAL, "fine");
  EXPECT_EQ(
      captured,
      (Lines{{1, "bad"}, {1, "last message repeated 2 times"}, {2, "fine"}}));
}

TEST_F(LogTest, SameTextAtAnotherLevelIsNoRepeat)
{
  // Text and level both have to agree for a repeat, so the second call is written in full and
  // "next" finds nothing held back.
  freelog(LOG_NORMAL, "text");
  freelog(LOG_ERROR, "text");
  freelog(LOG_ERROR, "next");
  EXPECT_EQ(captured, (Lines{{2, "text"}, {1, "text"}, {1, "next"}}));
}

TEST_F(LogTest, LongMessagesAreCut)
{
  std::string longtext(700, 'x');
  freelog(LOG_NORMAL, "%s", longtext.c_str());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].second, std::string(511, 'x'));

  // Texts equal in their first 511 characters count as repeats.
  freelog(LOG_NORMAL, "%sy", longtext.c_str());
  // The added "y" lies beyond the cut, so the second long message was a single repeat. This line
  // brings it out again as it was, which makes three entries in all.
  freelog(LOG_NORMAL, "end");
  EXPECT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[1].second, std::string(511, 'x'));
}

TEST_F(LogTest, CallbackKeepsStandardErrorQuiet)
{
  testing::internal::CaptureStderr();
  freelog(LOG_NORMAL, "to the callback");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(captured, (Lines{{2, "to the callback"}}));
}

TEST_F(LogTest, StandardErrorWithoutCallback)
{
  // With neither a file nor a callback, a message goes to standard error as its level, a colon, a
  // space and the text.
  log_set_callback(nullptr);
  testing::internal::CaptureStderr();
  freelog(LOG_ERROR, "to stderr %d", 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "1: to stderr 5\n");
}

TEST_F(LogTest, LogFileTakesPrecedenceOverCallback)
{
  char path[] = "/tmp/zyr_log_testXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);

  // At LOG_NORMAL the two start lines of log_init, levels 3 and 4, are dropped. The file therefore
  // holds just the two messages, and captured stays empty even after the switch back to the
  // callback.
  log_init(path, LOG_NORMAL, capture_cb);
  freelog(LOG_NORMAL, "first");
  freelog(LOG_ERROR, "second");
  log_init(nullptr, LOG_NORMAL, capture_cb);

  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "2: first\n1: second\n");
  EXPECT_TRUE(captured.empty());
  unlink(path);
}

TEST_F(LogTest, UnopenableLogFileExits)
{
  // The block holds both the init and a first message, so the check passes whichever of the two
  // opens the file.
  EXPECT_EXIT(
      {
        log_init("/nonexistent-dir/zyr.log", LOG_NORMAL, nullptr);
        freelog(LOG_NORMAL, "x");
      },
      testing::ExitedWithCode(1),
      "Couldn't open logfile: /nonexistent-dir/zyr.log for appending\\.");
}

TEST(LogDeathTest, DieReportsPlaceAndMessage)
{
  // The log is set to standard error first, since the pattern is matched there. Place and message
  // are two separate lines, both at level 0.
  EXPECT_DEATH(
      {
        log_init(nullptr, LOG_FATAL, nullptr);
        die("broken %s %d", "state", 7);
      },
      "0: Detected fatal error in log_test\\.cpp line [0-9]+:\n0: broken "
      "state 7");
}

TEST(LogDeathTest, DieWorksBeforeLogInit)
{
  EXPECT_DEATH(die("early"), "early");
}

TEST(LogDeathTest, AssertionIsFatal)
{
  int zero = 0;
  EXPECT_DEATH(
      qv_assert(zero == 1),
      "log_test\\.cpp line [0-9]+:\n0: assertion \"zero == 1\" failed");
}

} // namespace
