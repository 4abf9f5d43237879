/*
 * spacerace: spaceships.
 *
 * Placeholder: the handler the request dispatcher calls; the space race
 * comes later.
 */
#ifndef ZYR_SPACERACE_H
#define ZYR_SPACERACE_H

#include "packets.h"

struct player;

void handle_spaceship_action(struct player *pplayer,
                             struct packet_spaceship_action *packet);

#endif /* ZYR_SPACERACE_H */
