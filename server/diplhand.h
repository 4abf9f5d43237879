/*
 * diplhand: treaties and meetings.  Two players open a meeting, add and
 * remove clauses, each accepts, and when both have the treaty is checked
 * once more and carried out.  Also the helpers that close a player's
 * meetings, resend them to a reconnecting player and establish embassies.
 */
#pragma once

#include "packets.h"

struct connection;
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

/* Closes the meeting of the two players, telling both. */
void really_diplomacy_cancel_meeting(struct player *pplayer,
                                     struct player *pplayer2);
/* Closes every open meeting of a player. */
void cancel_all_meetings(struct player *pplayer);

/* Destroys every open treaty, telling nobody (the game is over). */
void free_treaties(void);

/* The open meetings of the connection's player, with their clauses, to
 * that connection. */
void send_diplomatic_meetings(struct connection *dest);

/* Gives pplayer an embassy with aplayer and sends the player information
 * that changes. */
void establish_embassy(struct player *pplayer, struct player *aplayer);
