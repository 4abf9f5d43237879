/*
 * autosettlers: the terrain work of automatic workers and the per-turn
 * driver of all automatic settlers and workers.
 *
 * PLACEHOLDER: the terrain-work choice is still to be written; the
 * driver moves nobody yet and the terrain-work caches hold no values.
 */
#pragma once

struct city;

/* One pass of every player's automatic settlers and workers. */
void auto_settlers(void);

/* Fills the city's caches of terrain-work values (the four corners of
 * the city map hold -1). */
void initialize_infrastructure_cache(struct city *pcity);

/* PLACEHOLDER until the workers are written: the city's settler want
 * (the worth of improving its land) is 0. */
void contemplate_terrain_improvements(struct city *pcity);
