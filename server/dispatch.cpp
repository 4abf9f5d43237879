/*
 * dispatch: admits each packet a client sends and calls its handler.  The
 * handler of every type is the server column of packet_list.def.
 */
#include "dispatch.h"

#include <cstdarg>
#include <type_traits>

#include "cityhand.h"
#include "connecthand.h"
#include "diplhand.h"
#include "gamesetup.h"
#include "handchat.h"
#include "log.h"
#include "packet_handler.h"
#include "player.h"
#include "plrhand.h"
#include "sernet.h"
#include "spacerace.h"
#include "srv_main.h"
#include "unithand.h"

namespace {

/* The report request's handler takes the report type. */
void handle_report_request_packet(struct connection *pconn,
                                  const struct packet_generic_integer *packet)
{
  handle_report_request(pconn, packet->value);
}

/* Calls the handler of one type with the connection, its player (NULL
 * before login) and the record; false closes the connection. */
typedef bool (*server_handler_fn)(struct connection *pconn,
                                  struct player *pplayer, void *packet);

/* The table entry of a handler of records R (nullptr: none) of a type
 * sent in direction Dir.  Only the handlers of the login exchange, which
 * take the connection, answer whether it stays open; what other handlers
 * return is their own. */
template <class R, packet_list::packet_direction Dir, auto Handler>
constexpr server_handler_fn entry_of()
{
  static_assert(Dir != packet_list::SC
                    || std::is_null_pointer_v<decltype(Handler)>,
                "the server handles a type that only it sends");
  if constexpr (std::is_null_pointer_v<decltype(Handler)>) {
    return nullptr;
  } else {
    return [](struct connection *pconn, struct player *pplayer,
              void *packet) -> bool {
      using result =
          decltype(packet_handler::call<R>(Handler, packet, pconn, pplayer));

      if constexpr (
          std::is_same_v<
              result,
              bool> && packet_handler::takes_first<struct connection *>(Handler)) {
        return packet_handler::call<R>(Handler, packet, pconn, pplayer);
      } else {
        packet_handler::call<R>(Handler, packet, pconn, pplayer);
        return true;
      }
    };
  }
}

/* Indexed by packet type. */
constexpr server_handler_fn server_handlers[PACKET_LAST] = {
#define PACKET(name, number, record, dir, server_handler, client_handler)     \
  entry_of<packet_list::record, packet_list::dir, server_handler>(),
#include "packet_list.def"
};

} // namespace

void log_refused_request(struct connection *pconn, int level,
                         const char *format, ...)
{
  va_list ap;

  pconn->server.refused_requests++;
  va_start(ap, format);
  vreal_freelog(pconn->server.refused_requests == 1 ? level : LOG_DEBUG,
                format, ap);
  va_end(ap);
}

bool handle_packet_input(struct connection *pconn, packet_ptr owned,
                         enum packet_type type)
{
  /* The record is freed on every way out, after its handler. */
  void *const packet = owned.get();

  if (!packet) {
    return true;
  }

  const server_handler_fn handler =
      type >= 0 && type < PACKET_LAST ? server_handlers[type] : nullptr;

  /* The login exchange and the ping answer, from any connection; false
   * closes the connection. */
  if (type == PACKET_LOGIN_REQUEST || type == PACKET_AUTHENTICATION_REPLY
      || type == PACKET_CONN_PONG) {
    return handler(pconn, pconn->player, packet);
  }

  if (!pconn->established) {
    log_invalid_frame(pconn,
                      "Received game packet from unaccepted connection %s",
                      conn_description(pconn));
    return true;
  }

  if (type == PACKET_CHAT_MSG) {
    handler(pconn, pconn->player, packet);
    return true;
  }

  struct player *pplayer = pconn->player;

  if (!pplayer) {
    log_refused_request(pconn, LOG_ERROR,
                        "Received packet from non-player connection %s",
                        conn_description(pconn));
    return true;
  }

  if (server_state != RUN_GAME_STATE && type != PACKET_ALLOC_NATION
      && type != PACKET_REPORT_REQUEST && type != PACKET_CONN_PONG) {
    if (server_state == GAME_OVER_STATE) {
      freelog(LOG_DEBUG, "got a packet of type %d in GAME_OVER_STATE", type);
    } else {
      log_refused_request(pconn, LOG_ERROR,
                          "got a packet of type %d outside RUN_GAME_STATE",
                          type);
    }
    return true;
  }

  pplayer->nturns_idle = 0;

  if ((!pplayer->is_alive || pconn->observer) && type != PACKET_REPORT_REQUEST
      && type != PACKET_CONN_PONG) {
    log_refused_request(pconn, LOG_ERROR,
                        "Got a packet of type %d from a dead or observer "
                        "player",
                        type);
    return true;
  }

  /* Replies and notifications of the handler reach the asking connection
   * through current_conn. */
  pplayer->current_conn = pconn;
  if (handler) {
    handler(pconn, pplayer, packet);
  } else {
    /* A type that only the server sends. */
    log_invalid_frame(pconn, "Received unknown packet %d from %s", type,
                      conn_description(pconn));
  }
  if (server_state == RUN_GAME_STATE) {
    kill_dying_players();
  }
  /* The slot stays in the table even when the request removed its player,
   * so the pointer is still good to clear. */
  pplayer->current_conn = nullptr;
  return true;
}
