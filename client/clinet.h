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
