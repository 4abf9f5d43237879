/*
 * conn_list: the typed list of connections that the game and player records
 * hold.  Only the list type; the connection record is in connection.h.
 */
#pragma once

#include "speclist.h"

struct connection;

SPECLIST_DECLARE(conn, struct connection)
#define conn_list_iterate(connlist, pconn)                                    \
  TYPED_LIST_ITERATE(struct connection, connlist, pconn)
#define conn_list_iterate_end LIST_ITERATE_END
