/*
 * notify: the text notifications to connections and players.
 */
#include "notify.h"

#include "game.h"
#include "map.h"
#include "maphand.h"
#include "packets.h"
#include "player.h"
#include "srv_main.h"
#include "support.h"

void vnotify_conn_ex(struct conn_list *dest, int x, int y,
                     enum event_type event, const char *format, va_list vargs)
{
  struct packet_generic_message genmsg = {};
  // Only the pair (-1, -1) means no position; a single -1 still counts as one.
  const bool has_pos = !(x == -1 && y == -1);
  const bool game_on =
      server_state == RUN_GAME_STATE || server_state == GAME_OVER_STATE;

  // The text is formatted once, ahead of the walk, because a va_list cannot be read a second time.
  // All receivers share this packet.
  my_vsnprintf(genmsg.message, sizeof(genmsg.message), format, vargs);
  genmsg.event = event;

  /* lsend_each takes the next receiver before each send, so a receiver
   * cut during its own send does not break the walk. */
  lsend_each(dest, [&](struct connection *pconn) {
    bool send_pos = false;

    // Before the game runs no receiver gets a position, not even an observer. A connection with a
    // player is judged by what that player knows, whatever its observer flag says.
    if (game_on && has_pos) {
      if (pconn->player) {
        send_pos = map_is_known(x, y, pconn->player);
      } else {
        send_pos = pconn->observer;
      }
    }
    if (send_pos) {
      CHECK_MAP_POS(x, y);
      genmsg.x = x;
      genmsg.y = y;
    } else {
      // Must be reset for each receiver: the packet is shared, and otherwise the tile sent to the
      // previous one would be revealed to a player who does not know it.
      genmsg.x = -1;
      genmsg.y = -1;
    }
    send_packet_generic_message(pconn, PACKET_CHAT_MSG, &genmsg);
  });
}

void notify_conn_ex(struct conn_list *dest, int x, int y,
                    enum event_type event, const char *format, ...)
{
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, x, y, event, format, args);
  va_end(args);
}

void notify_conn(struct conn_list *dest, const char *format, ...)
{
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, -1, -1, E_NOEVENT, format, args);
  va_end(args);
}

void notify_player_ex(const struct player *pplayer, int x, int y,
                      enum event_type event, const char *format, ...)
{
  // The cast is needed because the list parameter of vnotify_conn_ex is not const.
  struct conn_list *dest =
      pplayer ? const_cast<struct conn_list *>(&pplayer->connections)
              : &game.game_connections;
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, x, y, event, format, args);
  va_end(args);
}

void notify_player(const struct player *pplayer, const char *format, ...)
{
  struct conn_list *dest =
      pplayer ? const_cast<struct conn_list *>(&pplayer->connections)
              : &game.game_connections;
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, -1, -1, E_NOEVENT, format, args);
  va_end(args);
}

void notify_embassies(const struct player *pplayer,
                      const struct player *pexclude, const char *format, ...)
{
  players_iterate(other) {
    // The embassy must be held by the receiver, so the order of the arguments matters. A null
    // pexclude matches nobody and leaves out only pplayer.
    if (other == pplayer || other == pexclude
        || !player_has_embassy(other, pplayer)) {
      continue;
    }

    va_list args;

    // Started anew for each receiver, since formatting the message uses up the arguments.
    va_start(args, format);
    vnotify_conn_ex(&other->connections, -1, -1, E_NOEVENT, format, args);
    va_end(args);
  } players_iterate_end;
}
