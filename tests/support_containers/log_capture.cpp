/*
 * Gathers log messages in one file-wide list through a plain callback, which cannot reach a
 * fixture object, and lets tests search or empty that list.
 */
#include "log_capture.h"

#include "log.h"

static std::vector<logged_line> captured;

static void capture_line(int level, const char *message)
{
  captured.push_back({level, message});
}

void LogCapture::SetUp()
{
  log_init(nullptr, threshold, capture_line);
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  real_freelog(LOG_FATAL, "---- %s.%s", info->test_suite_name(), info->name());
  // The marker passed through the callback too; dropping it lets tests count from zero.
  captured.clear();
}

void LogCapture::TearDown()
{
  log_set_callback(nullptr);
  log_set_level(LOG_FATAL);
  captured.clear();
}

const std::vector<logged_line> &LogCapture::lines() const
{
  return captured;
}

int LogCapture::count_containing(const std::string &text) const
{
  int n = 0;
  for (const auto &l : captured) {
    if (l.text.find(text) != std::string::npos) {
      n++;
    }
  }
  return n;
}

void LogCapture::clear_lines()
{
  captured.clear();
}
