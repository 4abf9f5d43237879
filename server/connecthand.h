/*
 * connecthand: logging clients in (user name, capabilities and password),
 * attaching connections to players, the connection lists of the clients,
 * and the clean-up when a connection is lost.
 *
 * Login: the client sends its user name and capabilities; a name already
 * in the user store must then give its password, a new name chooses one
 * (PACKET_AUTHENTICATION_REQUEST / REPLY).  A wrong password is answered
 * after AUTH_FAILED_WAIT seconds; after MAX_AUTH_TRIES wrong ones the
 * connection is refused.  Wrong passwords are also throttled per account
 * and per address (authlimit.h): a password waits, unchecked, until the
 * throttle lets it be checked, and a locked account or address is
 * refused.  Only then is the connection established.
 *
 * A name is held only once it is proven: every connection that asks for
 * it gets a prompt of its own, the first right password wins, and the
 * other connections still proving the name are refused then.  At most
 * NEW_ACCOUNTS_PER_PERIOD accounts are made from one address within
 * NEW_ACCOUNT_PERIOD seconds.
 */
#pragma once

#include "connection.h"
#include "packets.h"

struct player;

#define MAX_AUTH_TRIES 3
#define AUTH_FAILED_WAIT 2 /* seconds */
#define MIN_PASSWORD_LEN 4
#define NEW_ACCOUNTS_PER_PERIOD 5
#define NEW_ACCOUNT_PERIOD 60 /* seconds */

/* False when the connection was refused (it is closed already). */
bool handle_login_request(struct connection *pconn,
                          struct packet_login_request *req);
bool handle_authentication_reply(struct connection *pconn,
                                 struct packet_authentication_reply *packet);
/* Sends the next password request once the wait after a wrong password
 * is over; called for every connection still logging in on each pass of
 * the network loop. */
void process_authentication_status(struct connection *pconn);
/* Applies the results of the password jobs that are done (loop thread). */
void apply_auth_results(void);
/* Hands the passwords that wait for the throttle (authlimit.h) to the
 * hashing worker once they may be checked, addresses without wrong
 * passwords first; refuses those whose account or address got locked. */
void start_held_password_checks(void);
/* Forgets a login in progress on a connection that is closed. */
void connecthand_forget_login(struct connection *pconn);
/* Whether a connection still proving its login asked for this user name
 * (compared without regard to case). */
bool login_name_in_progress(const char *name);

void establish_new_connection(struct connection *pconn);
void reject_new_connection(const char *msg, struct connection *pconn);
void lost_connection_to_client(struct connection *pconn);

void send_conn_info(struct conn_list *src, struct conn_list *dest);
void send_conn_info_remove(struct conn_list *src, struct conn_list *dest);

bool attach_connection_to_player(struct connection *pconn,
                                 struct player *pplayer);
bool unattach_connection_from_player(struct connection *pconn);
