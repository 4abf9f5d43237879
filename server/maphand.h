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


/* ---- added with the turn loop ------------------------------------------ */

#include "connection.h"

/* PLACEHOLDER until vision is written: marks the tiles of the square
 * known to the player (nothing is sent and no sighting is counted). */
void show_area(struct player *pplayer, int x, int y, int len);
/* PLACEHOLDER until vision is written: show_area on every tile. */
void map_know_all(struct player *pplayer);
/* PLACEHOLDER until shared vision is written: nothing is shared. */
void give_shared_vision(struct player *pfrom, struct player *pto);
/* PLACEHOLDER until fog of war is written: nothing changes. */
void enable_fog_of_war(void);
void disable_fog_of_war(void);

/* PLACEHOLDER until tile information is written: no tile is sent. */
void send_tile_info(struct conn_list *dest, int x, int y);
void send_all_known_tiles(struct conn_list *dest);
/* The map-information packet to dest (none: all game connections). */
void send_map_info(struct conn_list *dest);

/* PLACEHOLDER until the environment is written: the land does not
 * change. */
void global_warming(int effect);
void nuclear_winter(int effect);


/* ---- added with the unit rules ------------------------------------------ */

struct unit;

/* PLACEHOLDER until vision is written: without sighting counters a known
 * tile counts as seen. */
bool map_is_known_and_seen(int x, int y, const struct player *pplayer);
/* PLACEHOLDER until vision is written: unfogging marks the square known
 * (as show_area); fogging changes nothing. */
void unfog_area(struct player *pplayer, int x, int y, int len);
void fog_area(struct player *pplayer, int x, int y, int len);
/* PLACEHOLDER until vision is written: nothing is withdrawn. */
void remove_unit_sight_points(struct unit *punit);
/* PLACEHOLDER until vision is written: nothing is sent. */
void reveal_hidden_units(struct player *pplayer, int x, int y);

enum ocean_land_change {
  OLC_NONE = 0,
  OLC_OCEAN_TO_LAND = 1,
  OLC_LAND_TO_OCEAN = 2
};
/* After a terrain change at (x, y) from oldter: which way the tile went.
 * PLACEHOLDER until land changes are written: only the answer, without
 * rivers, coastal buildings, continents or borders. */
enum ocean_land_change check_terrain_ocean_land_change(
    int x, int y, enum tile_terrain_type oldter);

#endif /* ZYR_MAPHAND_H */
