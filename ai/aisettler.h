/*
 * aisettler: the maps that every settler decision shares (the minimap of
 * city coverage and site values, the territory of players), the discount
 * of future benefits and the boat helpers.
 *
 * The maps, the discount and the boat helpers are complete; choosing city
 * sites comes with the rest of the settlers.
 */
#pragma once

#include <cstdint>

struct unit;

/* Per map tile: below 0 minus the number of cities (built or planned)
 * covering it, 0 not valued yet, above 0 the cached site value.  None
 * before init_settlers. */
extern int *minimap;
/* Per map tile: the players that could reach it soon (bit per player). */
extern std::uint32_t *territory;

/* (Re)allocates both tables for the current map, zeroes the minimap and
 * counts every existing city's work area on it. */
void init_settlers(void);

/* A city founded or planned at (x, y), and its removal. */
void add_city_to_minimap(int x, int y);
void remove_city_from_minimap(int x, int y);

/* About benefit x (23/24)^delay in 32-bit integers; delay >= 0. */
int amortize(int benefit, int delay);

/* The first land unit on the unit's tile other than the unit itself. */
struct unit *other_passengers(struct unit *punit);

/* PLACEHOLDER until city sites are written: the city's founder want is
 * 0. */
void contemplate_new_city(struct city *pcity);
