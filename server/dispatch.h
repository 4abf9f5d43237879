/*
 * dispatch: admits each packet a client sends and calls its handler, the
 * server's column of packet_list.def.
 */
#pragma once

#include "connection.h"
#include "packets.h"

/* Admits one received packet and calls its handler; false asks the
 * caller to close the connection (a refused login).  The record is freed
 * when the handler is done, or when it is refused. */
bool handle_packet_input(struct connection *pconn, packet_ptr packet,
                         enum packet_type type);

/* The same for a record (of the type given, or NULL) that it takes over. */
inline bool handle_packet_input(struct connection *pconn, void *packet,
                                enum packet_type type)
{
  return handle_packet_input(pconn, packet_ptr(packet, packet_deleter{type}),
                             type);
}

/* A request that the connection may not make in the state it or the game
 * is in: a client may race a change of state, so it is not cut for it,
 * but only its first such request is logged at the level given, the
 * others at debug level. */
void log_refused_request(struct connection *pconn, int level,
                         const char *format, ...)
    __attribute__((format(printf, 3, 4)));
