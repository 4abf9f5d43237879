/* The client's answers to the map questions of the shared code. */
#pragma once

#include "map.h"

/* The state of the tile as the server last said it, for our own player
 * only. */
enum known_type map_get_known(int x, int y, struct player *pplayer);

/* The known state of the client's copy of the tile. */
enum known_type tile_get_known(int x, int y);
/* Directions on screen and on the map: the isometric view shows the map
 * turned one step. */
enum direction8 gui_to_map_dir(enum direction8 gui_dir);
enum direction8 map_to_gui_dir(enum direction8 map_dir);
