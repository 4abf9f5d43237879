/*
 * maphand: each player's knowledge of the map, vision and fog of war.
 *
 * Placeholder: what the shared code and the server core call so far.
 * Without sighting counters a known tile counts as seen.
 */
#ifndef ZYR_MAPHAND_H
#define ZYR_MAPHAND_H

#include "map.h" /* enum known_type */

struct player;

/* The player's bit in the tile's known mask. */
bool map_is_known(int x, int y, const struct player *pplayer);

void player_map_allocate(struct player *pplayer);
void player_map_free(struct player *pplayer);

/* Reveals the whole map to every player (at the end of a game). */
void show_map_to_all(void);

#endif /* ZYR_MAPHAND_H */
