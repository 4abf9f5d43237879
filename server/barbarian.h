/*
 * barbarian: the two barbarian players, barbarians rising from huts, and
 * the uprisings that land near the cities of other players every turn.
 */
#pragma once

struct player;

bool is_land_barbarian(const struct player *pplayer);
bool is_sea_barbarian(const struct player *pplayer);

/* The land or sea barbarian player, revived or created when needed (100
 * gold more each time).  None when every player slot is taken. */
struct player *create_barbarian_player(bool land);

/* Barbarians out of the hut at (x, y); FALSE when they destroyed the unit
 * that entered it. */
bool unleash_barbarians(int x, int y);

/* The uprisings of the turn, once after the network phase. */
void summon_barbarians(void);

struct player;

/* Whether the player is a land barbarian. */
bool is_land_barbarian(const struct player *pplayer);
