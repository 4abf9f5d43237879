/*
 * settlermap: the maps that every settler decision shares: the minimap of
 * city coverage and site values, kept up to date as cities are founded
 * and lost, and the territory of players (who could reach a tile soon).
 */
#pragma once

#include <cstdint>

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
