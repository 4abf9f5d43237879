/*
 * barbarian: barbarians rising from huts and landing from the sea.
 *
 * PLACEHOLDER until barbarians are written: none ever appear.
 */
#ifndef ZYR_BARBARIAN_H
#define ZYR_BARBARIAN_H

/* The uprisings of the turn, once after the network phase. */
void summon_barbarians(void);

#endif /* ZYR_BARBARIAN_H */
