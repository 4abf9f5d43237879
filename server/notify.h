/*
 * notify: the text notifications the server sends to connections and
 * players.
 *
 * A notification is a PACKET_CHAT_MSG with a text (cut to MAX_LEN_MSG - 1
 * characters), a map position and an event kind.  A receiver gets the
 * position only while the game runs (or is over) and only when its player
 * knows the tile; an observer without a player gets every position.  The
 * texts carry their own "Game: " or "Server: " prefix.
 */
#pragma once

#include <cstdarg>

#include "connection.h"
#include "events.h"

struct player;

void vnotify_conn_ex(struct conn_list *dest, int x, int y,
                     enum event_type event, const char *format, va_list vargs)
    __attribute__((format(printf, 5, 0)));
void notify_conn_ex(struct conn_list *dest, int x, int y,
                    enum event_type event, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void notify_conn(struct conn_list *dest, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* To the player's connections, or (no player) to every game connection. */
void notify_player_ex(const struct player *pplayer, int x, int y,
                      enum event_type event, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void notify_player(const struct player *pplayer, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* To every player holding an embassy with pplayer, except pplayer and
 * pexclude. */
void notify_embassies(const struct player *pplayer,
                      const struct player *pexclude, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
