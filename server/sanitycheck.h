/*
 * sanitycheck: consistency checks of the game state, twice per turn, and
 * of single cities after the city code changed them.  A broken invariant
 * ends the program in the test build and is logged (once per turn and
 * check) in release builds; disagreements the game can recover from are
 * logged.
 */
#pragma once

/* Every check of the whole game: specials, the players' map memories,
 * player counts, the map, cities, units and players.  The players'
 * sighting counters are recounted on every tile. */
void sanity_check(void);
/* The same checks, except that the sighting counters are read only for
 * the players whose tally of broken tiles (kept where the counters
 * change, see maphand.h) is not zero: for the second check of a turn,
 * the first having recounted them.  What no change made here broke, the
 * next recount finds. */
void sanity_check_tallied(void);

struct city;

/* The consistency of one city; the caller's position goes into the
 * message of a city whose citizens do not add up. */
void real_sanity_check_city(struct city *pcity, const char *file, int line);
#define sanity_check_city(pcity)                                              \
  real_sanity_check_city((pcity), __FILE__, __LINE__)
