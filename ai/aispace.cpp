/*
 * aispace: spaceship part placement of the computer players.
 */
#include "aispace.h"

/* PLACEHOLDER until part placement is written: nothing is placed. */
bool ai_spaceship_autoplace(struct player *pplayer,
                            struct player_spaceship *ship)
{
  (void) pplayer;
  (void) ship;
  return false;
}
