/*
 * maphand: each player's knowledge of the map, vision and fog of war, and
 * the tile and map information sent to the players.
 *
 * Every player has a private map: one player_tile per map position with
 * what it last saw there and how many of its vision sources (and of those
 * shared with it) see the tile now.  Tiles go to a player's connections
 * only when they come into sight (the seen counter goes 0 -> 1) or go out
 * of it (1 -> 0), when they are shown or given, and when the real tile
 * changes while the player sees it.
 */
#pragma once

#include <cstdint>

#include "connection.h"
#include "map.h" /* enum known_type */
#include "player.h"
#include "shared.h"
#include "terrain.h"

struct city;
struct player;
struct unit;

/* What a player remembers of a city; hangs in its player_tile. */
struct dumb_city {
  int id;
  bool has_walls;
  bool occupied;
  bool happy, unhappy;
  char name[MAX_LEN_NAME];
  std::uint16_t size;
  std::uint8_t owner; /* player number */
};

/* A player's memory of one tile. */
struct player_tile {
  enum tile_terrain_type terrain; /* as last seen; T_UNKNOWN: never */
  enum tile_special_type special; /* as last seen */
  struct dumb_city *city;         /* remembered city or none; owned here */
  std::int16_t last_updated;      /* year last seen; -4000 at first */
};

/* A player's sighting counters of one tile. */
struct player_tile_seen {
  std::uint16_t seen;         /* sightings now, own and shared */
  std::uint16_t own_seen;     /* the player's own part of seen */
  std::uint16_t pending_seen; /* sightings waiting for the tile to be known */
};

/* The counters are kept apart from the memory, in one block per player
 * (private_seen) of three arrays by tile index, so that the consistency
 * checks of every turn read six bytes a tile of each player, in loops
 * the compiler turns into vector code, instead of its whole memory. */
struct player_seen_arrays {
  const std::uint16_t *seen, *own_seen, *pending_seen;
};
/* The player's arrays; all null when it has no private map. */
struct player_seen_arrays map_get_seen_arrays(const struct player *pplayer);

/* The limit of every sighting counter: a counter this high is a sighting
 * never withdrawn. */
constexpr int SEEN_LIMIT = 60000;
/* Whether a tile's counters break an invariant: a counter at the limit,
 * own sightings above all sightings, or a pending sighting of a known
 * tile. */
inline bool seen_counters_broken(std::uint16_t seen, std::uint16_t own_seen,
                                 std::uint16_t pending_seen, bool known)
{
  return seen >= SEEN_LIMIT || own_seen >= SEEN_LIMIT
         || pending_seen >= SEEN_LIMIT || own_seen > seen
         || (known && pending_seen != 0);
}
/* The number of the player's tiles whose counters are broken, kept up to
 * date by every change of the counters and known bits made here, so that
 * a check between two recounts need not read the arrays.  A recount
 * (sanity check) sets it to what it found: it is exact from then on. */
int map_broken_seen_tally(const struct player *pplayer);
void map_set_broken_seen_tally(const struct player *pplayer, int count);

/* ---- queries ------------------------------------------------------------ */

/* The player's bit in the tile's known mask. */
bool map_is_known(int x, int y, const struct player *pplayer);
/* The same for a tile in hand (whole-map loops walk tile indexes). */
inline bool tile_is_known(const struct tile *ptile,
                          const struct player *pplayer)
{
  return (ptile->known & (std::uint32_t{1} << pplayer->player_no)) != 0;
}
/* Known, and seen by at least one sighting. */
bool map_is_known_and_seen(int x, int y, const struct player *pplayer);
/* Unknown; known and fogged (no sighting); known and seen. */
enum known_type map_get_known(int x, int y, struct player *pplayer);
int map_get_seen(int x, int y, const struct player *pplayer);
int map_get_own_seen(int x, int y, const struct player *pplayer);
struct player_tile *map_get_player_tile(int x, int y,
                                        const struct player *pplayer);
struct player_tile_seen map_get_player_tile_seen(int x, int y,
                                                 const struct player *pplayer);
/* Whether land next to (x, y) may be taken as seen by the player. */
bool is_coast_seen(int x, int y, struct player *pplayer);

/* ---- knowledge and counters -------------------------------------------- */

void map_set_known(int x, int y, struct player *pplayer);
void map_clear_known(int x, int y, struct player *pplayer);
void map_change_seen(int x, int y, struct player *pplayer, int change);
void map_change_own_seen(int x, int y, struct player *pplayer, int change);
/* The real terrain and specials into the player's memory. */
void update_tile_knowledge(struct player *pplayer, int x, int y);
/* The current year as the year the player last saw the tile. */
void update_player_tile_last_seen(struct player *pplayer, int x, int y);
void increment_pending_seen(struct player *pplayer, int x, int y);
void decrement_pending_seen(struct player *pplayer, int x, int y);
int map_get_pending_seen(struct player *pplayer, int x, int y);
void map_set_pending_seen(struct player *pplayer, int x, int y, int value);

/* ---- vision (square areas of radius len around a normal position) ------ */

/* One sighting more, or one fewer, of every tile of the square. */
void unfog_area(struct player *pplayer, int x, int y, int len);
void fog_area(struct player *pplayer, int x, int y, int len);
/* Makes the tiles known and sends them, without a sighting. */
void show_area(struct player *pplayer, int x, int y, int len);
/* The vision of a city (standing or about to stand) at (x, y) over its
 * city map.  Tiles the player does not know get a pending sighting only:
 * a city never reveals a tile by itself. */
void map_unfog_pseudo_city_area(struct player *pplayer, int x, int y);
void map_fog_pseudo_city_area(struct player *pplayer, int x, int y);
void map_unfog_city_area(struct city *pcity);
void map_fog_city_area(struct city *pcity);
/* Withdraws the vision of a unit that leaves the game. */
void remove_unit_sight_points(struct unit *punit);
/* Hidden units next to (x, y) to the player. */
void reveal_hidden_units(struct player *pplayer, int x, int y);

/* ---- the whole map ------------------------------------------------------ */

void map_know_all(struct player *pplayer);
/* A permanent sighting of every tile. */
void map_know_and_see_all(struct player *pplayer);
/* map_know_and_see_all for every player (at the end of a game). */
void show_map_to_all(void);

void player_map_allocate(struct player *pplayer);
void player_map_free(struct player *pplayer);

void enable_fog_of_war(void);
void disable_fog_of_war(void);

/* ---- shared vision ------------------------------------------------------ */

void give_shared_vision(struct player *pfrom, struct player *pto);
void remove_shared_vision(struct player *pfrom, struct player *pto);
/* Whether me gives its vision to them, directly or through others. */
bool really_gives_vision(const struct player *me, const struct player *them);
/* Output buffering on the connections of every player that pplayer
 * really gives vision to, and on its own. */
void buffer_shared_vision(struct player *pplayer);
void unbuffer_shared_vision(struct player *pplayer);

/* ---- tile and map information ------------------------------------------- */

/* The tile to each connection of dest (none: all game connections) as that
 * connection may know it. */
void send_tile_info(struct conn_list *dest, int x, int y);
/* The tile as pplayer (none: an observer) knows it, to dest. */
void send_tile_info_always(struct player *pplayer, struct conn_list *dest,
                           int x, int y);
/* Every tile each connection of dest knows, flushed row by row. */
void send_all_known_tiles(struct conn_list *dest);
/* The map-information packet to dest (none: all game connections). */
void send_map_info(struct conn_list *dest);

/* pdest learns what pfrom knows of the whole map, of its ocean tiles, of
 * a city's map, or of one tile. */
void give_map_from_player_to_player(struct player *pfrom,
                                    struct player *pdest);
void give_seamap_from_player_to_player(struct player *pfrom,
                                       struct player *pdest);
void give_citymap_from_player_to_player(struct city *pcity,
                                        struct player *pfrom,
                                        struct player *pdest);
void give_tile_info_from_player_to_player(struct player *pfrom,
                                          struct player *pdest, int x, int y);

/* ---- environment -------------------------------------------------------- */

/* Up to effect random land tiles turn warmer or colder (at most as many
 * picks as the map has tiles). */
void global_warming(int effect);
void nuclear_winter(int effect);

/* Rails on the tile of every city of the player, who learnt the railroad
 * (discovery: the player found it first). */
void upgrade_city_rails(struct player *pplayer, bool discovery);

enum ocean_land_change {
  OLC_NONE = 0,
  OLC_OCEAN_TO_LAND = 1,
  OLC_LAND_TO_OCEAN = 2
};
/* After a terrain change at (x, y) from oldter: rivers, coastal buildings,
 * continent numbers and borders follow the tile; the answer says which
 * way it went. */
enum ocean_land_change
check_terrain_ocean_land_change(int x, int y, enum tile_terrain_type oldter);

/* ---- national borders --------------------------------------------------- */

/* Every tile's owner anew (after a game is loaded). */
void map_calculate_borders(void);
/* The owners around a city that was founded or changed hands, around a
 * destroyed city, around a tile that turned between ocean and land. */
void map_update_borders_city_change(struct city *pcity);
void map_update_borders_city_destroyed(int x, int y);
void map_update_borders_landmass_change(int x, int y);
