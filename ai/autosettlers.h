/*
 * autosettlers: the terrain work of automatic workers and the per-turn
 * driver of all automatic settlers and workers.
 */
#pragma once

#include "terrain.h" /* enum tile_special_type */
#include "unit.h"    /* enum unit_activity */

struct city;
struct player;
struct unit;

/* One pass of every player's automatic settlers and workers. */
void auto_settlers(void);

/* One player's automatic settlers and workers, and one of them. */
void auto_settlers_player(struct player *pplayer);
void auto_settler_findwork(struct player *pplayer, struct unit *punit);

/* Fills the city's caches of terrain-work values: the tile's value with
 * the work done, -1 where it is impossible or pointless. */
void initialize_infrastructure_cache(struct city *pcity);

/* The tile's value with the work done, or -1. */
int ai_calc_pollution(struct city *pcity, int cx, int cy, int best, int x,
                      int y);
int ai_calc_fallout(struct city *pcity, struct player *pplayer, int cx, int cy,
                    int best, int x, int y);
int ai_calc_irrigate(struct city *pcity, struct player *pplayer, int cx,
                     int cy, int x, int y);
int ai_calc_mine(struct city *pcity, int cx, int cy, int x, int y);
int ai_calc_transform(struct city *pcity, int cx, int cy, int x, int y);
int ai_calc_road(struct city *pcity, struct player *pplayer, int cx, int cy,
                 int x, int y);
int ai_calc_railroad(struct city *pcity, struct player *pplayer, int cx,
                     int cy, int x, int y);

/* Water for irrigation on the tile, or also on an edge neighbour. */
bool is_wet(struct player *pplayer, int x, int y);
bool is_wet_or_is_wet_cardinal_around(struct player *pplayer, int x, int y);
/* How many of the eight connection rules a road (or railroad) at (x, y)
 * would fulfil: 0 .. 8. */
int road_bonus(int x, int y, enum tile_special_type spc);

/* Weighs one action against the best so far. */
void consider_settler_action(struct player *pplayer, enum unit_activity act,
                             int extra, int new_tile_value, int old_tile_value,
                             bool in_use, int delay, int *best_value,
                             int *best_old_tile_value,
                             enum unit_activity *best_act, int *gx, int *gy,
                             int x, int y);
/* The unit's want of terrain work and where; outputs only written when
 * something is found. */
int evaluate_improvements(struct unit *punit, enum unit_activity *best_act,
                          int *gx, int *gy);

/* The city's want to build a worker (never negative). */
void contemplate_terrain_improvements(struct city *pcity);
/* A computer player's settler: under AI control, with the terrain-work
 * role when it has none. */
void ai_manage_settler(struct player *pplayer, struct unit *punit);
