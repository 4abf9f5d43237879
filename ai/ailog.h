/*
 * ailog: log lines of the computer players' players, with a prefix of
 * the player's diplomatic state; the lines of cities and units and the
 * rules of when a line is written: objlog.h.
 */
#pragma once

#include "objlog.h"

struct ai_data;
struct player;

void real_player_log(int level, const struct player *pplayer,
                     const struct ai_data *ai, const char *msg, ...)
    __attribute__((format(printf, 4, 5)));

#define PLAYER_LOG(level, pplayer, ai, ...)                                   \
  AI_LOG_DISPATCH_(                                                           \
      level, (pplayer)->debug,                                                \
      real_player_log(ai_log_level_, (pplayer), (ai), __VA_ARGS__))
