/*
 * gamesetup: game set-up, nation selection and computer players.
 *
 * Placeholder: only what the request dispatcher and the login code call is
 * declared so far.
 */
#ifndef ZYR_GAMESETUP_H
#define ZYR_GAMESETUP_H

#include "connection.h"
#include "packets.h"

struct player;

/* A human player's nation choice (PACKET_ALLOC_NATION). */
void handle_alloc_nation(struct player *pplayer,
                         struct packet_alloc_nation *packet);

/* The whole game state to the connections of dest. */
void send_all_info(struct conn_list *dest);

#endif /* ZYR_GAMESETUP_H */
