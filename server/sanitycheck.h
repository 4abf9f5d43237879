/*
 * sanitycheck: consistency checks of the game state, twice per turn.
 * They only log.
 *
 * PLACEHOLDER until the checks are written: nothing is checked.
 */
#ifndef ZYR_SANITYCHECK_H
#define ZYR_SANITYCHECK_H

void sanity_check(void);

#endif /* ZYR_SANITYCHECK_H */
