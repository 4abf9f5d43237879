/*
 * advmilitary: the military advisor of the computer players: the danger
 * to each city and the defenders and attackers it wants.
 *
 * PLACEHOLDER: the danger assessment is still to be written.
 */
#ifndef ZYR_ADVMILITARY_H
#define ZYR_ADVMILITARY_H

struct player;

/* The danger assessment of every city of the player. */
void assess_danger_player(struct player *pplayer);

#endif /* ZYR_ADVMILITARY_H */
