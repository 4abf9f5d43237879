/* The log capture of the tests: every line logged at or below the chosen
 * level while a LogCapture lives, with its level.  Captures nest; the
 * innermost one receives the lines.
 *
 * Part of zyr_testlog (tests/support/CMakeLists.txt), which needs only the
 * support library. */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log.h"

struct logged_line {
  int level;
  std::string text;
};

class LogCapture {
public:
  /* Sets the log level to `level` and the callback to the capture; a line
   * at LOG_FATAL first ends any run of repeats pending from before, so that
   * the first line of the capture is never folded into it. */
  explicit LogCapture(int level = LOG_DEBUG);
  /* Gives back the level and callback found at construction. */
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  const std::vector<logged_line> &entries() const { return lines_; }
  /* The texts of the lines, in order. */
  std::vector<std::string> lines() const;
  bool contains(const std::string &text) const;
  /* True when a line at exactly this level holds the text. */
  bool contains(int level, const std::string &text) const;
  int count(const std::string &text) const;
  /* Lines at LOG_ERROR or worse. */
  int errors() const;
  /* The texts of the lines at this level or more severe. */
  std::vector<std::string> at_most(int level) const;
  /* Every line with its level, for failure messages. */
  std::string dump() const;
  void clear() { lines_.clear(); }

private:
  static void callback(int level, const char *message);

  std::vector<logged_line> lines_;
  LogCapture *outer_;
  int old_level_;
};

/* A test fixture capturing the log of each test at `threshold` (set it in
 * the derived fixture's constructor); the line "---- Suite.name" ends any
 * pending repeat run first. */
class LogCaptureTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  const std::vector<logged_line> &lines() const { return capture_->entries(); }
  int count_containing(const std::string &text) const
  {
    return capture_->count(text);
  }
  void clear_lines() { capture_->clear(); }

  int threshold = LOG_DEBUG;

private:
  std::optional<LogCapture> capture_;
};
