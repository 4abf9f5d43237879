/*
 * advmilitary: the military advisor.
 */
#include "advmilitary.h"

/* PLACEHOLDER: the cities keep the danger values they have. */
void assess_danger_player(struct player *pplayer)
{
  (void) pplayer;
}
