/*
 * ailog: log lines of the computer players with a fixed prefix naming the
 * player, city or unit concerned.  An object whose debug flag is set is
 * logged at the normal level whatever the log level; others need the log
 * level to reach the level asked for, and debug lines must pass the
 * calling file's debug filter too.
 */
#pragma once

#include "log.h"

struct ai_data;
struct city;
struct player;
struct unit;

/* The level a line of an object is written at, or -1 when it is not
 * written at all. */
int ai_log_effective_level(int level, bool debug_flag);

void real_player_log(int level, const struct player *pplayer,
                     const struct ai_data *ai, const char *msg, ...)
    __attribute__((format(printf, 4, 5)));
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

#define PLAYER_LOG(level, pplayer, ai, ...)                                   \
  AI_LOG_DISPATCH_(                                                           \
      level, (pplayer)->debug,                                                \
      real_player_log(ai_log_level_, (pplayer), (ai), __VA_ARGS__))
#define CITY_LOG(level, pcity, ...)                                           \
  AI_LOG_DISPATCH_(level, (pcity)->debug,                                     \
                   real_city_log(ai_log_level_, (pcity), __VA_ARGS__))
#define UNIT_LOG(level, punit, ...)                                           \
  AI_LOG_DISPATCH_(level, (punit)->debug,                                     \
                   real_unit_log(ai_log_level_, (punit), __VA_ARGS__))
#define BODYGUARD_LOG(level, punit, msg)                                      \
  AI_LOG_DISPATCH_(level, (punit)->debug,                                     \
                   real_bodyguard_log(ai_log_level_, (punit), (msg)))
