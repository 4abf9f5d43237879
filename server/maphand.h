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


/* ---- added with the city rules ----------------------------------------- */

#include <cstdint>

struct city;

/* What a player remembers of a city it has seen. */
struct dumb_city {
  int id;
  bool has_walls;
  bool occupied;
  bool happy;
  bool unhappy;
  char name[MAX_LEN_NAME];
  std::uint16_t size;
  std::uint8_t owner;
};

/* A player's memory of one tile; the remembered city is owned here. */
struct player_tile {
  enum tile_terrain_type terrain;
  enum tile_special_type special;
  std::uint16_t seen;
  std::uint16_t own_seen;
  std::uint16_t pending_seen;
  struct dumb_city *city;
  std::int16_t last_updated;
};

/* The player's memory of the normal position (x, y). */
struct player_tile *map_get_player_tile(int x, int y,
                                        const struct player *pplayer);
/* PLACEHOLDER until vision is written: without sighting counters a known
 * tile counts as seen. */
bool map_is_known_and_seen(int x, int y, const struct player *pplayer);

/* PLACEHOLDER until vision is written: no sighting is counted, so these
 * change nothing. */
void unfog_area(struct player *pplayer, int x, int y, int len);
void fog_area(struct player *pplayer, int x, int y, int len);
void map_unfog_pseudo_city_area(struct player *pplayer, int x, int y);
void map_fog_pseudo_city_area(struct player *pplayer, int x, int y);

/* PLACEHOLDER until tile information is written: the receiver learns the
 * city-map tiles the giver knows and the giver's memories of them (no
 * tile is sent yet). */
void give_citymap_from_player_to_player(struct city *pcity,
                                        struct player *pfrom,
                                        struct player *pto);

/* PLACEHOLDER until national borders are written: borders do not move. */
void map_update_borders_city_change(struct city *pcity);
void map_update_borders_city_destroyed(int x, int y);

#endif /* ZYR_MAPHAND_H */
