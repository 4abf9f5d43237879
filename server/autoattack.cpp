/*
 * autoattack: PLACEHOLDER bodies until automatic attacks are written.
 */
#include "autoattack.h"

/* PLACEHOLDER: no unit attacks by itself yet. */
void auto_attack(void)
{
}
