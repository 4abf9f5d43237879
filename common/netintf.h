/*
 * netintf: the thin layer over the platform's socket calls that the
 * connection layer, the server's network loop, its metaserver reports and
 * the client use.
 *
 * Sockets are switched to non-blocking mode (my_nonblock) where a caller
 * must never wait; writes never raise SIGPIPE.  A call that would block or
 * was interrupted fails with -1 and my_socket_would_block() tells that it
 * only meant "not ready yet".
 */
#pragma once

#include <cstddef>

#include <sys/socket.h>

struct fz_FILE;

void my_init_network(void);
void my_shutdown_network(void);

/* One receive of at most size bytes: the count, 0 at end of stream, -1 on
 * error (or "not ready", see my_socket_would_block). */
int my_readsocket(int sock, void *buf, size_t size);
/* One send: the count sent or -1. */
int my_writesocket(int sock, const void *buf, size_t size);
void my_closesocket(int sock);
/* Switches a socket to non-blocking mode. */
void my_nonblock(int sockfd);
/* Sends small writes at once (no Nagle delay): the programs gather their
 * frames themselves before writing. */
void my_nodelay(int sockfd);

/* True when the last failed socket call only meant "not ready" (it would
 * have blocked, or a signal interrupted it). */
bool my_socket_would_block(void);

/* Fills an IPv4 socket address: family AF_INET, the port in network byte
 * order.  No name gives the wildcard address; a dotted-decimal name is
 * used as it is; other names are looked up.  False when len is not the
 * size of an IPv4 address (sa untouched), or the name has no IPv4
 * address. */
bool net_lookup_service(const char *name, int port, struct sockaddr *sa,
                        socklen_t len);

/* Sends size bytes of buf on a connected socket, reads the whole reply
 * until the peer closes, closes the socket and returns the reply as an
 * uncompressed stream (rewound).  NULL when no temporary file can be made
 * or the request cannot be sent. */
struct fz_FILE *my_querysocket(int sock, const void *buf, size_t size);
