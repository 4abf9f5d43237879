/*
 * gamesetup: PLACEHOLDER bodies until game set-up is written.
 */
#include "gamesetup.h"

/* PLACEHOLDER: nation choices are ignored. */
void handle_alloc_nation(struct player *pplayer,
                         struct packet_alloc_nation *packet)
{
  (void) pplayer;
  (void) packet;
}

/* PLACEHOLDER: there is no game state to send yet. */
void send_all_info(struct conn_list *dest)
{
  (void) dest;
}
