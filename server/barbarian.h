/*
 * barbarian: barbarians rising from huts and landing from the sea.
 *
 * PLACEHOLDER until barbarians are written: none ever appear.
 */
#ifndef ZYR_BARBARIAN_H
#define ZYR_BARBARIAN_H

/* The uprisings of the turn, once after the network phase. */
void summon_barbarians(void);

struct player;

/* Whether the player is a land barbarian. */
bool is_land_barbarian(const struct player *pplayer);

#endif /* ZYR_BARBARIAN_H */
