/* The client's answers to the map questions of the shared code. */
#ifndef ZYR_CLIENT_CLIMAP_H
#define ZYR_CLIENT_CLIMAP_H

#include "map.h"

/* The state of the tile as the server last said it, for our own player
 * only. */
enum known_type map_get_known(int x, int y, struct player *pplayer);

#endif
