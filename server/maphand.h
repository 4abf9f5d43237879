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


/* ---- added with the player rules ---------------------------------------- */

struct city;

/* PLACEHOLDER stand-ins of vision and map knowledge until they are
 * merged. */

/* PLACEHOLDER: known counts as seen. */
bool map_is_known_and_seen(int x, int y, const struct player *pplayer);
/* PLACEHOLDER: no sighting is counted. */
void unfog_area(struct player *pplayer, int x, int y, int len);
void fog_area(struct player *pplayer, int x, int y, int len);
/* PLACEHOLDER: nothing is given. */
void give_map_from_player_to_player(struct player *pfrom,
                                    struct player *pdest);
void give_seamap_from_player_to_player(struct player *pfrom,
                                       struct player *pdest);
void give_citymap_from_player_to_player(struct city *pcity,
                                        struct player *pfrom,
                                        struct player *pdest);
/* PLACEHOLDER: only the bit of pto in pfrom's shared vision goes. */
void remove_shared_vision(struct player *pfrom, struct player *pto);
/* PLACEHOLDER: map_know_all. */
void map_know_and_see_all(struct player *pplayer);

/* The railroad reaches the player's cities.  PLACEHOLDER until the
 * environment rules are written: nothing is built. */
void upgrade_city_rails(struct player *pplayer, bool discovery);

#endif /* ZYR_MAPHAND_H */
