/*
 * sanitycheck: PLACEHOLDER bodies until the checks are written.
 */
#include "sanitycheck.h"

/* PLACEHOLDER: nothing is checked yet. */
void sanity_check(void)
{
}

/* ---- added with the player rules ---------------------------------------- */

void real_sanity_check_city(struct city *pcity, const char *file, int line)
{
  (void) pcity;
  (void) file;
  (void) line;
}
