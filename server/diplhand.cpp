/*
 * diplhand: PLACEHOLDER bodies until treaties are written;
 * every request is ignored.
 */
#include "diplhand.h"

void handle_diplomacy_init(struct player *pplayer,
                           struct packet_diplomacy_info *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_diplomacy_create_clause(struct player *pplayer,
                                    struct packet_diplomacy_info *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_diplomacy_remove_clause(struct player *pplayer,
                                    struct packet_diplomacy_info *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_diplomacy_cancel_meeting(struct player *pplayer,
                                     struct packet_diplomacy_info *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_diplomacy_accept_treaty(struct player *pplayer,
                                    struct packet_diplomacy_info *packet)
{
  (void) pplayer;
  (void) packet;
}

void send_diplomatic_meetings(struct connection *dest)
{
  (void) dest;
}
