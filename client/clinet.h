/* The server connection: connect and log in, read what the server sends,
 * close, and the blocking wait for one request. */
#pragma once

struct connection;

int get_server_address(const char *hostname, int port, char *errbuf,
                       int errbufsize);
int try_to_connect(const char *username, char *errbuf, int errbufsize);
int connect_to_server(const char *username, const char *hostname, int port,
                      char *errbuf, int errbufsize);
void disconnect_from_server(void);
void close_socket_nomessage(struct connection *pc);

void input_from_server(int fd);
void input_from_server_till_request_got_processed(int fd,
                                                  int expected_request_id);

/* How many blocking waits are open (0 or 1). */
int clinet_wait_depth(void);

/* ---- server lists: the metaserver and the local network ---------------- */

/* One server of a list (every field a separately allocated string). */
struct server {
  char *name;
  char *port;
  char *version;
  char *status;
  char *players;
  char *metastring;
};

struct server_list;

int server_list_size(const struct server_list *plist);
struct server *server_list_get(const struct server_list *plist, int index);

/* The metaserver's list, or NULL with the reason in errbuf. */
struct server_list *create_server_list(char *errbuf, int n_errbuf);
void delete_server_list(struct server_list *server_list);
/* Starts a scan of the local network; false when it could not start. */
bool begin_lanserver_scan(void);
/* The servers that answered so far, or NULL. */
struct server_list *get_lan_server_list(void);
void finish_lanserver_scan(void);
/* The operating-system text of the metaserver request. */
const char *win_uname(void);
/* How long the metaserver request may wait for the connection and for the
 * whole reply (for tests; the defaults are 10 s and 20 s). */
void clinet_set_metaserver_timeouts(int connect_ms, int read_ms);
