/*
 * sernet: the network server: 64 connection slots, the listening socket
 * and the local-network discovery socket, the one wait of the server
 * (sniff_packets), pings, and the cuts of dead, lagging or silent
 * connections.
 */
#pragma once

#include "connection.h"

#define MAX_NUM_CONNECTIONS 64

/* Seconds a connection may stay without completing its login. */
#define LOGIN_TIMEOUT 60

/* Frames that could not be taken (unknown types, malformed or refused
 * records, game requests before the login) after which a connection is
 * cut: MAX_INVALID_FRAMES within INVALID_FRAME_PERIOD seconds.  They are
 * counted in a leaking bucket (one drains every INVALID_FRAME_PERIOD /
 * MAX_INVALID_FRAMES seconds), so an honest client's rare bad frame over a
 * long game is forgiven while a flood is cut. */
#define MAX_INVALID_FRAMES 16
#define INVALID_FRAME_PERIOD 60 /* seconds */

/* Connections from one address that may be logging in at the same time;
 * a further one is closed at once, so that idle connections from one
 * address cannot take every slot. */
#define MAX_LOGINS_PER_ADDRESS 8

/* Connections from one address that may end without a login within
 * FAILED_LOGIN_PERIOD seconds; further connections from it are closed at
 * once until the oldest of those ends is that old. */
#define FAILED_LOGINS_PER_ADDRESS 30
#define FAILED_LOGIN_PERIOD 60 /* seconds */

extern struct connection connections[MAX_NUM_CONNECTIONS];

void init_connections(void);
void server_open_socket(void);
/* What one pass of the network loop ended with. */
enum class sniff_status {
  timed_out = 0,    /* the turn timeout has passed (or timeout is -1
                     * outside pre-game) */
  another_pass = 1, /* nothing ended: the caller loops again */
  forced_end = 2    /* force_end_of_sniff was set */
};

/* One pass of the network loop: builds the poll set, waits, accepts,
 * reads and dispatches the requests, flushes the output. */
sniff_status sniff_packets(void);
void flush_packets(void);
int server_accept_connection(int sockfd);
void close_connection(struct connection *pconn);
void close_socket_callback(struct connection *pc);
void close_connections_and_socket(void);
const char *makeup_connection_name(int *id);

void start_processing_request(struct connection *pconn, int request_id);
void finish_processing_request(struct connection *pconn);

void ping_connection(struct connection *pconn);
void handle_conn_pong(struct connection *pconn);
void send_ping_times_to_all(void);

/* The slot index of a connection record of the table. */
int connection_slot(const struct connection *pconn);

/* The local-network discovery socket, -1 when none is open. */
extern int socklan;
