// Collects log messages through the log callback for the tests of this
// group.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

struct logged_line {
  int level;
  std::string text;
};

// Installs the callback at the given threshold in SetUp and removes it in
// TearDown.  A marker line is logged first so that repeat folding of an
// earlier test cannot swallow this test's first message.
class LogCapture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  const std::vector<logged_line> &lines() const;
  int count_containing(const std::string &text) const;
  void clear_lines();

  int threshold = 4;
};
