/*
 * objlog: log lines of cities and units with a fixed prefix naming the
 * object concerned (the computer players log their players the same
 * way).  An object whose debug flag is set is logged at the normal level
 * whatever the log level; others need the log level to reach the level
 * asked for, and debug lines must pass the calling file's debug filter
 * too.
 */
#pragma once

#include <cstdarg>
#include <cstddef>

#include "log.h"

struct city;
struct unit;

/* Prefix and message are each formatted into this many bytes, and the
 * line is cut there too. */
constexpr size_t AI_LOG_BUFFER = 500;

/* The level a line of an object is written at, or -1 when it is not
 * written at all. */
int ai_log_effective_level(int level, bool debug_flag);

/* Appends the formatted message to the prefix and writes the line (the
 * log threshold lifted for it when the level is above it). */
void finish_line(int level, const char *prefix, const char *msg, va_list ap)
    __attribute__((format(printf, 3, 0)));

void real_city_log(int level, const struct city *pcity, const char *msg, ...)
    __attribute__((format(printf, 3, 4)));
void real_unit_log(int level, const struct unit *punit, const char *msg, ...)
    __attribute__((format(printf, 3, 4)));
void real_bodyguard_log(int level, const struct unit *punit, const char *msg);

#define AI_LOG_DISPATCH_(level, debug_flag, call)                             \
  do {                                                                        \
    const int ai_log_level_ = ai_log_effective_level((level), (debug_flag));  \
    if (ai_log_level_ >= 0                                                    \
        && (ai_log_level_ != LOG_DEBUG                                        \
            || logdebug_check(__FILE__, __LINE__))) {                         \
      call;                                                                   \
    }                                                                         \
  } while (false)

#define CITY_LOG(level, pcity, ...)                                           \
  AI_LOG_DISPATCH_(level, (pcity)->debug,                                     \
                   real_city_log(ai_log_level_, (pcity), __VA_ARGS__))
#define UNIT_LOG(level, punit, ...)                                           \
  AI_LOG_DISPATCH_(level, (punit)->debug,                                     \
                   real_unit_log(ai_log_level_, (punit), __VA_ARGS__))
#define BODYGUARD_LOG(level, punit, msg)                                      \
  AI_LOG_DISPATCH_(level, (punit)->debug,                                     \
                   real_bodyguard_log(ai_log_level_, (punit), (msg)))
