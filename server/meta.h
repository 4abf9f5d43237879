/*
 * meta: reports to the metaserver (UDP datagrams describing the server
 * and its players: at once when something important changes, otherwise
 * at most every 180 seconds) and answers to local-network discovery.
 */
#pragma once

#define DEFAULT_META_SERVER_NO_SEND true
#define DEFAULT_META_SERVER_PORT 12245
#define DEFAULT_META_SERVER_ADDR "meta.zyr.invalid"
#define METASERVER_UPDATE_INTERVAL (3 * 60)

const char *default_meta_server_info_string(void);

/* Moves a ":port" of srvarg.metaserver_addr into srvarg.metaserver_port
 * (a port that is not a number leaves the port as it was) and cuts the
 * address at the colon. */
void meta_addr_split(void);
/* The address alone for the default port, else "addr:port". */
const char *meta_addr_port(void);

/* Opens the reporting socket, connected to the metaserver; a failure is
 * logged and tells the console that this game is not reported. */
void server_open_udp(void);
void server_close_udp(void);
void metaserver_failed(void);

/* A report of the server and its players.  do_send false: only when 180
 * seconds have passed since the last one.  reset_timer true with a report
 * sent before: forgets the time of that report and sends nothing.  False
 * when nothing was sent (reporting off, or too early). */
bool send_server_info_to_metaserver(bool do_send, bool reset_timer);
/* One datagram of the two texts; false when no socket is open. */
bool send_to_metaserver(const char *desc, const char *info);

/* Polls the discovery socket and answers a waiting request. */
void get_lanserver_announcement(void);
/* The discovery answer to the multicast group. */
void send_lanserver_response(void);

/* Whether reports go to the metaserver now (the reporting socket is
 * open). */
bool is_metaserver_open(void);
