/*
 * diplhand: PLACEHOLDER bodies until treaties are written;
 * every request is ignored.
 */
#include "diplhand.h"

/* PLACEHOLDER: no treaty is ever open yet. */
struct Treaty *find_treaty(struct player *plr0, struct player *plr1)
{
  (void) plr0;
  (void) plr1;
  return nullptr;
}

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

/* ---- added with the operator commands ----------------------------------- */

/* PLACEHOLDER until meetings are written: no meeting is ever open. */
void cancel_all_meetings(struct player *pplayer)
{
  (void) pplayer;
}
