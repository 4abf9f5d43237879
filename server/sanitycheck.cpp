/*
 * sanitycheck: PLACEHOLDER bodies until the checks are written.
 */
#include "sanitycheck.h"

/* PLACEHOLDER: nothing is checked yet. */
void sanity_check(void)
{
}
