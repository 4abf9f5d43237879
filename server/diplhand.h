/*
 * diplhand: treaties and meetings.
 *
 * Placeholder: the handlers the request dispatcher and the login code
 * call; the treaty rules come later.
 */
#ifndef ZYR_DIPLHAND_H
#define ZYR_DIPLHAND_H

#include "packets.h"

struct player;
struct Treaty;

/* The open treaty between two players, in either order, or none. */
struct Treaty *find_treaty(struct player *plr0, struct player *plr1);

void handle_diplomacy_init(struct player *pplayer,
                           struct packet_diplomacy_info *packet);
void handle_diplomacy_create_clause(struct player *pplayer,
                                    struct packet_diplomacy_info *packet);
void handle_diplomacy_remove_clause(struct player *pplayer,
                                    struct packet_diplomacy_info *packet);
void handle_diplomacy_cancel_meeting(struct player *pplayer,
                                     struct packet_diplomacy_info *packet);
void handle_diplomacy_accept_treaty(struct player *pplayer,
                                    struct packet_diplomacy_info *packet);

/* The open meetings of the connection's player, to that connection. */
void send_diplomatic_meetings(struct connection *dest);

/* ---- added with the operator commands ---------------------------------- */

/* PLACEHOLDER until meetings are written: closes every open meeting of a
 * player. */
void cancel_all_meetings(struct player *pplayer);

#endif /* ZYR_DIPLHAND_H */
