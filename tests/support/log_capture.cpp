/*
 * Collects log messages in memory while a LogCapture lives, so that tests can search, count or
 * print them. The constructor makes the object the active one and installs a static callback,
 * which appends to whichever capture is active. The destructor gives control back to the outer
 * capture, so nested captures must end in reverse order. LogCaptureTest wraps each test in one
 * capture.
 */
#include "log_capture.h"

namespace {

LogCapture *active = nullptr;

} // namespace

LogCapture::LogCapture(int level) : outer_(active), old_level_(log_get_level())
{
  active = this;
  log_set_callback(callback);
  log_set_level(level);
  // The marker passes through the new callback and is then dropped, so the capture starts empty.
  freelog(LOG_FATAL, "---- log capture starts");
  lines_.clear();
}

LogCapture::~LogCapture()
{
  // Logged before the switch, so the outer capture does not receive this marker.
  freelog(LOG_FATAL, "---- log capture ends");
  active = outer_;
  log_set_callback(outer_ != nullptr ? callback : nullptr);
  log_set_level(old_level_);
}

void LogCapture::callback(int level, const char *message)
{
  if (active != nullptr) {
    active->lines_.push_back({level, message});
  }
}

std::vector<std::string> LogCapture::lines() const
{
  std::vector<std::string> texts;
  for (const logged_line &l : lines_) {
    texts.push_back(l.text);
  }
  return texts;
}

bool LogCapture::contains(const std::string &text) const
{
  return count(text) > 0;
}

bool LogCapture::contains(int level, const std::string &text) const
{
  for (const logged_line &l : lines_) {
    if (l.level == level && l.text.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

int LogCapture::count(const std::string &text) const
{
  int n = 0;
  for (const logged_line &l : lines_) {
    if (l.text.find(text) != std::string::npos) {
      n++;
    }
  }
  return n;
}

int LogCapture::errors() const
{
  int n = 0;
  for (const logged_line &l : lines_) {
    if (l.level <= LOG_ERROR) {
      n++;
    }
  }
  return n;
}

std::vector<std::string> LogCapture::at_most(int level) const
{
  std::vector<std::string> texts;
  for (const logged_line &l : lines_) {
    if (l.level <= level) {
      texts.push_back(l.text);
    }
  }
  return texts;
}

std::string LogCapture::dump() const
{
  std::string all;
  for (const logged_line &l : lines_) {
    all += std::to_string(l.level) + ": " + l.text + "\n";
  }
  return all;
}

void LogCaptureTest::SetUp()
{
  capture_.emplace(threshold);
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  freelog(LOG_FATAL, "---- %s.%s", info->test_suite_name(), info->name());
  capture_->clear();
}

void LogCaptureTest::TearDown()
{
  capture_.reset();
}
