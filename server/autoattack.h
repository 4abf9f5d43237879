/*
 * autoattack: units in cities set to attack do so by themselves at the
 * end of the turn.
 *
 * PLACEHOLDER until automatic attacks are written: nobody attacks.
 */
#ifndef ZYR_AUTOATTACK_H
#define ZYR_AUTOATTACK_H

/* The automatic attacks of all players, once per turn. */
void auto_attack(void);

#endif /* ZYR_AUTOATTACK_H */
