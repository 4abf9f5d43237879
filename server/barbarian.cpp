/*
 * barbarian: PLACEHOLDER bodies until barbarians are written.
 */
#include "barbarian.h"

/* PLACEHOLDER: no uprising and no landing. */
void summon_barbarians(void)
{
}
