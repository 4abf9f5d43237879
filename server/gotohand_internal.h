/*
 * gotohand_internal: what the files of the goto module share and nobody
 * else uses: the bucket queue and the sizing of the per-tile arrays.
 */
#pragma once

/* The bucket queue: one first-in first-out bucket per cost 0 .. 254;
 * positions come out cheapest bucket first.  A position added below the
 * bucket being emptied is never returned. */
void init_queue(void);
void add_to_mapqueue(int cost, int x, int y);
bool get_from_mapqueue(int *x, int *y);

/* Makes the warmap's arrays fit the present map (allocated at the first
 * search, re-sized when the map size changed since). */
void warmap_fit_map(void);

/* The cost array a move type searches in: seacost for sea moves, cost for
 * the others. */
unsigned char *warmap_costs_for(enum unit_move_type move_type);

/* Forgets the searches kept and what was written into the cost arrays:
 * the next searches start from nothing, as the first ones of a game. */
void warmap_forget_searches(void);
