/*
 * settler_records: what the settler and worker evaluators read of a tile
 * or a city tile, worked out once while one player's cities weigh their
 * workers and founders, and reused by every city after the first.
 */
#pragma once

#include "terrain.h" /* enum tile_special_type */

struct city;
struct player;
struct unit;

/* Records are kept from begin to end.  In between nothing may change a
 * tile's terrain or specials, a city (its place, size, workers, bonuses,
 * the owner's rates), or a unit's place or activity: every reuse returns
 * what a fresh computation would.  Outside that stretch each query
 * computes afresh.  Where assertions are on, every reuse is checked
 * against a fresh computation. */
void begin_settler_records(void);
void end_settler_records(void);

/* road_bonus(x, y, spc) of autosettlers.h. */
int recorded_road_bonus(int x, int y, enum tile_special_type spc);

/* city_tile_value(pcity, cx, cy, 0, 0) of citytools.h. */
int recorded_city_tile_value(struct city *pcity, int cx, int cy);

/* city_can_be_built_here(x, y, punit) of city.h, for a unit given. */
bool recorded_city_can_be_built_here(int x, int y, const struct unit *punit);

/* city_exists_within_city_radius(x, y, false) of city.h. */
bool recorded_city_near(int x, int y);

/* is_square_threatened(pplayer, x, y) of unit.h. */
bool recorded_square_threatened(const struct player *pplayer, int x, int y);
