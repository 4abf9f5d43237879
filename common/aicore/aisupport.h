/* Strategic estimates over the game model for the computer players.
 *
 * Only the space race leader is here so far; the distance between empires
 * and the gold worth of a city come with the rest of the computer
 * players. */
#ifndef ZYR_AISUPPORT_H
#define ZYR_AISUPPORT_H

struct player;

/* The living non-barbarian player whose launched spaceship arrives first,
 * else the one with the most advanced unlaunched ship; none when the
 * space race is off or nobody builds. */
struct player *player_leading_spacerace(void);

#endif /* ZYR_AISUPPORT_H */
