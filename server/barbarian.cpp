/*
 * barbarian: PLACEHOLDER bodies until barbarians are written.
 */
#include "barbarian.h"

#include "player.h"

/* PLACEHOLDER: no uprising and no landing. */
void summon_barbarians(void)
{
}

bool is_land_barbarian(const struct player *pplayer)
{
  return pplayer->ai.barbarian_type == LAND_BARBARIAN;
}
