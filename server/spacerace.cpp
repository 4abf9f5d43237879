/*
 * spacerace: PLACEHOLDER bodies until the space race is written;
 * every request is ignored.
 */
#include "spacerace.h"

void handle_spaceship_action(struct player *pplayer,
                             struct packet_spaceship_action *packet)
{
  (void) pplayer;
  (void) packet;
}
