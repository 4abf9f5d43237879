/*
 * spacerace: spaceships.
 *
 * Placeholder: the handler the request dispatcher calls; the space race
 * comes later.
 */
#ifndef ZYR_SPACERACE_H
#define ZYR_SPACERACE_H

#include "connection.h"
#include "packets.h"

struct player;

void handle_spaceship_action(struct player *pplayer,
                             struct packet_spaceship_action *packet);

/* PLACEHOLDER (added for the computer players): launches a ready ship. */
void handle_spaceship_launch(struct player *pplayer);

/* PLACEHOLDER (added for the turn loop): sends the spaceship of src
 * (every player when none) to dest (all game connections when none). */
void send_spaceship_info(struct player *src, struct conn_list *dest);

/* PLACEHOLDER (added for the turn loop): the arrivals of launched ships,
 * once a turn after the year has advanced. */
void check_spaceship_arrivals(void);

/* PLACEHOLDER until the space race is written (added with the city
 * rules): the ship is lost, so its state goes back to none. */
void spaceship_lost(struct player *pplayer);

#endif /* ZYR_SPACERACE_H */
