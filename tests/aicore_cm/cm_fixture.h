/* Cities for the governor's tests and benchmark: the world fixture with
 * terrain whose specials, roads, rivers and mines give the tiles around a
 * city varied food, shields and trade, and a city placed among them. */
#pragma once

struct city;
struct player;

/* Gives the terrains trade specials beside the fixture's food and shield
 * specials, so that no tile output dominates the others. */
void cm_fixture_terrain();

/* Paints the 5 x 5 square around (x, y) with terrain and specials drawn
 * from `seed` (a private generator; the game's random state is left
 * alone).  The centre becomes grassland or plains. */
void cm_fixture_paint(int x, int y, unsigned int seed);

/* A city of the size at (x, y) on painted terrain that may work the first
 * `available` tiles of a seed-drawn order of its 20 tiles (the others are
 * unavailable), with only its centre worked and every other citizen an
 * entertainer; refreshed. */
struct city *cm_fixture_city(struct player *pplayer, int x, int y, int size,
                             int available, unsigned int seed);
