// Process-wide log facility: a level threshold, per-source-file filters for
// debug output, output to standard error, a log file or a callback, folding
// of identical consecutive messages, and the fatal path.
#pragma once

#include <cstdarg>
#include <cstring>

enum log_level {
  LOG_FATAL = 0,
  LOG_ERROR = 1,
  LOG_NORMAL = 2,
  LOG_VERBOSE = 3,
  LOG_DEBUG = 4,
};

// Receives (level, finished message) when set and no log file is named.
typedef void (*log_callback_fn)(int level, const char *message);

// Filter of debug output for one source file: does it apply (tthis), and the
// line range min..max (max 0 means every line).
struct logdebug_afile_info {
  int tthis;
  int min;
  int max;
};

// Current threshold; a message is emitted when its level is not above it.
extern int qv_log_level;
// Generation of the debug filter table; bumped by log_parse_level_str so that
// every module recomputes its own filter record on its next debug check.
extern int logd_init_counter;

int log_parse_level_str(const char *level_str);
void log_init(const char *filename, int initial_level,
              log_callback_fn callback);
void log_set_level(int level);
void log_set_callback(log_callback_fn callback);
int log_get_level();

void real_freelog(int level, const char *message, ...)
    __attribute__((format(printf, 2, 3)));
void vreal_freelog(int level, const char *message, va_list ap)
    __attribute__((format(printf, 2, 0)));

struct logdebug_afile_info logdebug_update(const char *file);

[[noreturn]] void real_die(const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void real_qv_assert_fail(const char *file, int line,
                                      const char *expr);

// The epoch of the invariant checks (qv_check): the server moves it on
// every turn, and a broken invariant is logged once per epoch at each place.
extern int qv_check_epoch;
// Logs at LOG_ERROR what failed and where, unless this place (whose last
// epoch is *last_epoch) has already logged in the current epoch.
void real_qv_check_log(const char *file, int line, int *last_epoch,
                       const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Base name of a source file path, as the fatal path reports it.
constexpr const char *log_base_name(const char *path)
{
  const char *base = path;
  for (const char *p = path; *p != '\0'; p++) {
    if (*p == '/') {
      base = p + 1;
    }
  }
  return base;
}

namespace {
// The debug filter check of this translation unit.  Each module keeps its own
// record, recomputed whenever the filter table changed (the generation moved)
// or the call comes from a different file of this unit (an inline function of
// a header).
inline bool logdebug_check(const char *file, int line)
{
  static int logdebug_this_init = 0;
  static struct logdebug_afile_info logdebug_thisfile = {0, 0, 0};
  static const char *logdebug_thisname = nullptr;

  if (logdebug_this_init < logd_init_counter || logdebug_thisname == nullptr
      || (logdebug_thisname != file && strcmp(logdebug_thisname, file) != 0)) {
    logdebug_thisfile = logdebug_update(file);
    logdebug_this_init = logd_init_counter;
    logdebug_thisname = file;
  }
  if (!logdebug_thisfile.tthis) {
    return false;
  }
  if (logdebug_thisfile.max == 0) {
    return true;
  }
  return logdebug_thisfile.min <= line && line <= logdebug_thisfile.max;
}
} // namespace

// freelog(level, format, ...): the logging call of every module.  Debug
// messages pass the module's own filter first.
#define freelog(level, ...)                                                   \
  do {                                                                        \
    int freelog_level_ = (level);                                             \
    if (freelog_level_ <= qv_log_level) {                                     \
      if (freelog_level_ == LOG_DEBUG) {                                      \
        if (logdebug_check(__FILE__, __LINE__)) {                             \
          real_freelog(LOG_DEBUG, __VA_ARGS__);                               \
        }                                                                     \
      } else {                                                                \
        real_freelog(freelog_level_, __VA_ARGS__);                            \
      }                                                                       \
    }                                                                         \
  } while (false)

// die(format, ...): logs where the failure was found, then aborts.
#define die(...) real_die(log_base_name(__FILE__), __LINE__, __VA_ARGS__)

// qv_assert(cond): fatal assertion, active in every build (NDEBUG or not).
#define qv_assert(cond)                                                       \
  ((cond) ? (void)0                                                           \
          : real_qv_assert_fail(log_base_name(__FILE__), __LINE__, #cond))

// qv_check(cond) and qv_check_fail(format, ...): an invariant of the game
// state, and one found broken.  Where assertions are on (the test build,
// without NDEBUG) they are fatal like qv_assert and die, so that tests catch
// the fault; in release builds the failure is logged at LOG_ERROR with what
// failed and where, once per epoch at each place, and the program goes on.
#ifdef NDEBUG
#define qv_check_fail(...)                                                    \
  do {                                                                        \
    static int qv_check_last_epoch_ = -1;                                     \
    real_qv_check_log(log_base_name(__FILE__), __LINE__,                      \
                      &qv_check_last_epoch_, __VA_ARGS__);                    \
  } while (false)
#define qv_check(cond)                                                        \
  do {                                                                        \
    if (!(cond)) {                                                            \
      qv_check_fail("invariant \"%s\" broken", #cond);                        \
    }                                                                         \
  } while (false)
#else
#define qv_check_fail(...) die(__VA_ARGS__)
#define qv_check(cond)                                                        \
  ((cond) ? (void)0                                                           \
          : real_qv_assert_fail(log_base_name(__FILE__), __LINE__, #cond))
#endif
