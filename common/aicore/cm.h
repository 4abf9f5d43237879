/* City governor: finds the best arrangement of a city's workers and
 * specialists for weighted goals and minimal surpluses.
 *
 * PLACEHOLDER: only the cache set-up and release that game_init and
 * game_free call exist so far; the governor itself replaces this file. */
#ifndef ZYR_CM_H
#define ZYR_CM_H

/* Empties the governor's caches and counters. */
void cm_init();
/* Frees the governor's caches. */
void cm_free();

#endif /* ZYR_CM_H */
