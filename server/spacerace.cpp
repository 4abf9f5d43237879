/*
 * spacerace: PLACEHOLDER bodies until the space race is written;
 * every request is ignored.
 */
#include "spacerace.h"

#include "player.h"
#include "spaceship.h"

void handle_spaceship_action(struct player *pplayer,
                             struct packet_spaceship_action *packet)
{
  (void) pplayer;
  (void) packet;
}

/* PLACEHOLDER: no spaceship packet is sent yet. */
void send_spaceship_info(struct player *src, struct conn_list *dest)
{
  (void) src;
  (void) dest;
}

/* PLACEHOLDER: without the space race no ship is ever launched, so none
 * arrives. */
void check_spaceship_arrivals(void)
{
}

void spaceship_lost(struct player *pplayer)
{
  spaceship_init(&pplayer->spaceship);
}

/* PLACEHOLDER until the space race is written: nothing is launched. */
void handle_spaceship_launch(struct player *pplayer)
{
  (void) pplayer;
}
