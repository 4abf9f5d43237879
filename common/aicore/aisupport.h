/* Strategic estimates over the game model for the computer players: the
 * space race leader, the distance between two empires and the gold worth
 * of a city.  All of them only read the game. */
#pragma once

struct city;
struct player;

/* The living non-barbarian player whose launched spaceship arrives first,
 * else the one with the most advanced unlaunched ship; none when the
 * space race is off or nobody builds. */
struct player *player_leading_spacerace(void);

/* The average over the player's cities of the real distance to the
 * target's nearest city, at least 1; 1 for the same player, a dead player
 * or one without cities. */
int player_distance_to_player(const struct player *pplayer,
                              const struct player *target);

/* What the city is worth in gold: 150 per citizen, the units it supports
 * on its tile, its buildings and its wonders; three quarters of that in
 * disorder. */
int city_gold_worth(const struct city *pcity);
