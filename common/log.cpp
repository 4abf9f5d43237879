// The log facility and the fatal path.
#include "log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mem.h"
#include "shared.h"
#include "support.h"

// Until log_init or log_set_level raises it, only level 0 messages pass the threshold.
int qv_log_level = LOG_FATAL;
// Starts above the 0 in each unit's logdebug_check record, so a record never counts as current
// before its first lookup.
int logd_init_counter = 1;

namespace {

// Size of one message buffer; messages are cut to one byte less.
constexpr size_t MAX_LEN_LOG_LINE = 512;

struct logd_file {
  struct logdebug_afile_info info;
  std::string name;
};

// When true, the named file takes precedence over log_callback in log_write.
bool log_filename_set = false;
std::string log_filename;
log_callback_fn log_callback = nullptr;

// Debug filter table; logd_num_files is its size.
std::vector<logd_file> logd_files;
int logd_num_files = 0;

// Repeat folding: the two buffers take alternate messages, bufbuf1 telling
// which one receives the next.
char bufbuf[2][MAX_LEN_LOG_LINE];
bool bufbuf1 = false;
// No log level is -1, so the very first message cannot be taken for a repeat of the still empty
// buffer.
int prev_level = -1;
int repeated = 0;
// Repeat count at which the next summary is due; it doubles after each one (2, 4, 8), so a long
// run produces ever fewer lines.
int next = 2;
// Repeat count already covered by the last summary; the difference from repeated is what remains
// to be reported.
int prev = 0;

// Set while the fatal path runs, so that a failure inside logging cannot
// recurse forever.
bool in_fatal_path = false;

void log_write(FILE *fs, int level, const char *message)
{
  if (!log_filename_set && log_callback != nullptr) {
    log_callback(level, message);
  } else {
    fprintf(fs, "%d: %s\n", level, message);
    fflush(fs);
  }
}

// "last message repeated N time(s)", with the total when above 2.
void log_write_repeat_summary(FILE *fs)
{
  char buf[MAX_LEN_LOG_LINE];
  // With 4 repeats of which 2 were reported, this gives "last message repeated 2 times (total 4
  // repeats)".
  int diff = repeated - prev;

  my_snprintf(buf, sizeof(buf),
              diff == 1 ? "last message repeated %d time"
                        : "last message repeated %d times",
              diff);
  if (repeated > 2) {
    cat_snprintf(buf, sizeof(buf),
                 repeated == 1 ? " (total %d repeat)" : " (total %d repeats)",
                 repeated);
  }
  // The summary carries the level of the folded message, since the caller may already be handling
  // one of another level.
  log_write(fs, prev_level, buf);
}

void logd_clear()
{
  logd_files.clear();
  logd_num_files = 0;
}

} // namespace

// Parses a command-line log level: "0".."4", or "4:" followed by
// colon-separated filters "file" or "file,min,max".
int log_parse_level_str(const char *level_str)
{
  logd_clear();
  // Bumped even if parsing fails below, because the table has just been emptied and the cached
  // filter records are stale either way.
  logd_init_counter++;

  if (level_str == nullptr) {
    fprintf(stderr, "Bad log level \"%s\".\n", "");
    return -1;
  }

  int n = 0;
  for (const char *c = level_str; *c != '\0'; c++) {
    if (*c == ':') {
      n++;
    }
  }

  if (n == 0) {
    int level;
    if (sscanf(level_str, "%d", &level) != 1) {
      fprintf(stderr, "Bad log level \"%s\".\n", level_str);
      return -1;
    }
    if (level < LOG_FATAL || level > LOG_DEBUG) {
      fprintf(stderr, "Bad log level %d in \"%s\".\n", level, level_str);
      return -1;
    }
    return level;
  }

  // Filters are accepted only with level 4, as they apply to debug messages alone.
  if (!(level_str[0] == '4' && level_str[1] == ':')) {
    fprintf(stderr, "Badly formed log level argument \"%s\".\n", level_str);
    return -1;
  }

  std::vector<logd_file> files;
  files.reserve(n);
  std::string rest(level_str + 2);
  size_t pos = 0;
  // The last piece sets pos to size + 1, which ends the loop. For "4:map.cpp,10,20" there is one
  // piece, giving the name map.cpp, min 10 and max 20.
  while (pos <= rest.size()) {
    size_t end = rest.find(':', pos);
    if (end == std::string::npos) {
      end = rest.size();
    }
    std::string piece = rest.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) {
      // Empty pieces between adjacent colons are skipped (and then the count
      // of pieces no longer matches the count of colons).
      continue;
    }

    logd_file entry;
    entry.info.tthis = 1;
    entry.info.min = 0;
    entry.info.max = 0;

    size_t comma = piece.find(',');
    if (comma != std::string::npos) {
      std::string first = piece.substr(comma + 1);
      piece.erase(comma);
      size_t comma2 = first.find(',');
      // Without a second number the range stays 0 to 0, which logdebug_check reads as every line.
      if (comma2 != std::string::npos && comma2 + 1 < first.size()) {
        std::string second = first.substr(comma2 + 1);
        first.erase(comma2);
        if (!first.empty()) {
          if (sscanf(first.c_str(), "%d", &entry.info.min) != 1) {
            fprintf(stderr, "Not an integer: '%s'\n", first.c_str());
            logd_clear();
            return -1;
          }
          if (sscanf(second.c_str(), "%d", &entry.info.max) != 1) {
            fprintf(stderr, "Not an integer: '%s'\n", second.c_str());
            logd_clear();
            return -1;
          }
        }
      }
    }
    if (piece.empty()) {
      fprintf(stderr, "Empty filename in log level argument \"%s\".\n",
              level_str);
      logd_clear();
      return -1;
    }
    entry.name = piece;
    files.push_back(entry);
  }

  // The colon after the 4 makes colons and pieces equal in number: "4:a:b" has two of each, while
  // "4:a:" has two colons but one piece and is rejected.
  if (static_cast<int>(files.size()) != n) {
    fprintf(stderr, "Badly formed log level argument \"%s\".\n", level_str);
    return -1;
  }
  // The table is filled only once the whole argument has been accepted; every failure leaves it
  // empty.
  logd_files = std::move(files);
  logd_num_files = n;
  return LOG_DEBUG;
}

// Level and destination are set before the two opening messages, so these already go to the new
// destination. A null or empty filename selects the callback, or standard error without one.
void log_init(const char *filename, int initial_level,
              log_callback_fn callback)
{
  qv_log_level = initial_level;
  if (filename != nullptr && filename[0] != '\0') {
    log_filename = filename;
    log_filename_set = true;
  } else {
    log_filename.clear();
    log_filename_set = false;
  }
  log_callback = callback;
  freelog(LOG_VERBOSE, "log started");
  freelog(LOG_DEBUG, "LOG_DEBUG test");
}

void log_set_level(int level)
{
  qv_log_level = level;
}

void log_set_callback(log_callback_fn callback)
{
  log_callback = callback;
}

int log_get_level()
{
  return qv_log_level;
}

// An empty table lets every file through. Otherwise the first entry whose name occurs anywhere in
// the path wins, so the order of filters matters when several match.
struct logdebug_afile_info logdebug_update(const char *file)
{
  struct logdebug_afile_info result = {1, 0, 0};

  if (logd_num_files == 0) {
    return result;
  }
  result.tthis = 0;
  for (const logd_file &entry : logd_files) {
    if (file != nullptr && strstr(file, entry.name.c_str()) != nullptr) {
      result.tthis = 1;
      result.min = entry.info.min;
      result.max = entry.info.max;
      break;
    }
  }
  return result;
}

void real_freelog(int level, const char *message, ...)
{
  va_list ap;

  va_start(ap, message);
  vreal_freelog(level, message, ap);
  va_end(ap);
}

void vreal_freelog(int level, const char *message, va_list ap)
{
  // Repeats the freelog macro's test for direct callers. Returning before the folding state is
  // touched means a suppressed message does not interrupt a run of repeats.
  if (level > qv_log_level) {
    return;
  }

  FILE *fs = stderr;
  if (log_filename_set) {
    // The file is opened for appending and closed again for each message, so nothing stays open
    // between calls.
    fs = fopen(log_filename.c_str(), "a");
    if (fs == nullptr) {
      fprintf(stderr, "Couldn't open logfile: %s for appending.\n",
              log_filename.c_str());
      exit(EXIT_FAILURE);
    }
  }

  char *cur = bufbuf[bufbuf1 ? 1 : 0];
  const char *other = bufbuf[bufbuf1 ? 0 : 1];
  my_vsnprintf(cur, MAX_LEN_LOG_LINE, message, ap);

  // The first message is written at once, its first repeat is held back, and the second and fourth
  // repeats each trigger a summary.
  if (level == prev_level && strncmp(cur, other, MAX_LEN_LOG_LINE - 1) == 0) {
    repeated++;
    if (repeated == next) {
      log_write_repeat_summary(fs);
      prev = repeated;
      next *= 2;
    }
  } else {
    // A new message first settles repeats not yet reported: after 3 repeats with 2 summarised, one
    // more is announced before the new text.
    if (repeated > 0 && repeated != prev) {
      if (repeated == 1) {
        // One suppressed repeat: write the previous message again.
        log_write(fs, prev_level, other);
      } else {
        log_write_repeat_summary(fs);
      }
    }
    prev_level = level;
    repeated = 0;
    next = 2;
    prev = 0;
    log_write(fs, level, cur);
  }
  // Swapped after repeats too; both buffers then hold the same text, so the other one still has
  // the previous message.
  bufbuf1 = !bufbuf1;
  fflush(fs);
  if (fs != stderr) {
    fclose(fs);
  }
}

void real_die(const char *file, int line, const char *format, ...)
{
  va_list ap;

  if (in_fatal_path) {
    // A failure while reporting a failure: say what we can and stop.
    fprintf(stderr, "Detected fatal error in %s line %d (while dying)\n", file,
            line);
    abort();
  }
  // Must be set before the first logging call, since that call could itself end up here.
  in_fatal_path = true;

  real_freelog(LOG_FATAL, "Detected fatal error in %s line %d:", file, line);
  va_start(ap, format);
  vreal_freelog(LOG_FATAL, format, ap);
  va_end(ap);
  abort();
}

// The condition text is passed as an argument, not as the format, so a % inside it is printed
// literally.
void real_qv_assert_fail(const char *file, int line, const char *expr)
{
  real_die(file, line, "assertion \"%s\" failed", expr);
}

// Starts at 0 while each qv_check_fail place starts at -1, so a failure in the first epoch is
// logged.
int qv_check_epoch = 0;

void real_qv_check_log(const char *file, int line, int *last_epoch,
                       const char *format, ...)
{
  if (*last_epoch == qv_check_epoch) {
    return;
  }
  *last_epoch = qv_check_epoch;

  // The caller's text is formatted first so that text and place go out as one message, which
  // repeat folding then compares as a whole.
  char what[512];
  va_list ap;

  va_start(ap, format);
  vsnprintf(what, sizeof(what), format, ap);
  va_end(ap);
  real_freelog(LOG_ERROR, "%s in %s line %d", what, file, line);
}
