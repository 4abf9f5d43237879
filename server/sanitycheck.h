/*
 * sanitycheck: consistency checks of the game state, twice per turn.
 * They only log.
 *
 * PLACEHOLDER until the checks are written: nothing is checked.
 */
#ifndef ZYR_SANITYCHECK_H
#define ZYR_SANITYCHECK_H

void sanity_check(void);


/* ---- added with the player rules ---------------------------------------- */

struct city;

/* PLACEHOLDER until the checks are written: nothing is checked. */
void real_sanity_check_city(struct city *pcity, const char *file, int line);
#define sanity_check_city(pcity)                                             \
  real_sanity_check_city((pcity), __FILE__, __LINE__)

#endif /* ZYR_SANITYCHECK_H */
