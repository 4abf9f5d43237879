/*
 * meta: reports to the metaserver and answers to local-network discovery.
 *
 * Placeholder: the address helpers work; reporting and discovery answers
 * come with the metaserver code.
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

void server_open_udp(void);
void server_close_udp(void);
void metaserver_failed(void);
bool send_server_info_to_metaserver(bool do_send, bool reset_timer);

/* Polls the discovery socket and answers a waiting request. */
void get_lanserver_announcement(void);

/* ---- added with the operator commands ---------------------------------- */

/* Whether reports go to the metaserver now (the reporting socket is
 * open). */
bool is_metaserver_open(void);
