/* Collects the log lines written while it lives. */
#ifndef ZYR_TESTS_MODEL_CORE_LOG_CAPTURE_H
#define ZYR_TESTS_MODEL_CORE_LOG_CAPTURE_H

#include <string>
#include <vector>

#include "log.h"

class LogCapture {
public:
  LogCapture()
  {
    static int generation = 0;

    saved_level_ = log_get_level();
    log_set_level(LOG_NORMAL);
    log_set_callback(record);
    lines().clear();
    /* A fresh line first, so that a message equal to the last one logged
     * before is not folded into a repeat count. */
    freelog(LOG_NORMAL, "log capture %d", ++generation);
    lines().clear();
  }
  ~LogCapture()
  {
    log_set_callback(nullptr);
    log_set_level(saved_level_);
  }

  static std::vector<std::string> &lines()
  {
    static std::vector<std::string> l;
    return l;
  }

  bool contains(const std::string &text) const
  {
    for (const std::string &line : lines()) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

private:
  static void record(int level, const char *message)
  {
    (void) level;
    lines().push_back(message);
  }

  int saved_level_;
};

#endif /* ZYR_TESTS_MODEL_CORE_LOG_CAPTURE_H */
