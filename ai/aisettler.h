/*
 * aisettler: the discount of future benefits, the boat helpers and the
 * settler reservations, over the maps that every settler decision shares
 * (settlermap.h: the minimap of city coverage and site values, the
 * territory of players).
 *
 * The maps, the discount and the boat helpers are complete; choosing city
 * sites comes with the rest of the settlers.
 */
#pragma once

#include <cstdint>

#include "aishared.h"   /* other_passengers */
#include "settlermap.h" /* minimap, territory */

struct city;
struct player;
struct unit;

/* About benefit x (23/24)^delay in 32-bit integers; delay >= 0. */
int amortize(int benefit, int delay);

/* Per player number: the players not allied with it. */
extern std::uint32_t enemies[32];

/* Reservations of settler targets, rebuilt each settler phase. */
void assign_settlers(void);
void assign_settlers_player(struct player *pplayer);
/* TRUE when (x, y) is taken for the player's settlers (on the unit's own
 * tile or target: by another unit in the way). */
bool is_already_assigned(struct unit *myunit, struct player *pplayer, int x,
                         int y);
/* The danger map: who could reach each tile soon. */
void assign_territory(void);
void assign_territory_player(struct player *pplayer);
void assign_region(int x, int y, int player_no, int distance, bool coastal);
void recount_enemy_masks(void);
/* A player not allied with this one could reach (x, y) soon. */
bool is_tile_dangerous_for(const struct player *pplayer, int x, int y);

/* Food the unit costs its home city a turn, and what it cost to grow. */
int unit_food_upkeep(struct unit *punit);
int unit_foodbox_cost(struct unit *punit);

/* The nearest own boat (warmap cost below 22) with room for cap land
 * units; its id (0 when none) and position. */
int find_boat(struct player *pplayer, int *x, int *y, int cap);

/* The value of a city at (x, y) for the player (joining when a city
 * stands there); cached on the minimap. */
int city_desirability(struct player *pplayer, int x, int y);
/* The want of the settler to found a city and where; (-1, -1) when the
 * best site needs a boat. */
int evaluate_city_building(struct unit *punit, int *gx, int *gy,
                           struct unit **ferryboat);
/* Founds (or joins) a city where the unit stands. */
bool ai_do_build_city(struct player *pplayer, struct unit *punit);
/* The city's want to build a city founder (negative: a boat first). */
void contemplate_new_city(struct city *pcity);
