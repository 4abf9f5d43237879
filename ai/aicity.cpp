/*
 * aicity: city management of the computer players.
 */
#include "aicity.h"

/* PLACEHOLDER: production, workers and purchases stay as they are. */
void ai_manage_cities(struct player *pplayer)
{
  (void) pplayer;
}
