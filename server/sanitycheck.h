/*
 * sanitycheck: consistency checks of the game state, twice per turn.
 * They only log.
 *
 * PLACEHOLDER until the checks are written: nothing is checked.
 */
#pragma once

void sanity_check(void);

struct city;

/* The consistency of one city; the caller's position goes into the
 * message.  PLACEHOLDER until the checks are written: only the fatal
 * invariants (size, position, supported units, citizens adding up) are
 * checked; the tile messages come with the checks. */
void real_sanity_check_city(struct city *pcity, const char *file, int line);
#define sanity_check_city(pcity)                                             \
  real_sanity_check_city((pcity), __FILE__, __LINE__)
