/*
 * aispace: placing the spaceship parts that a computer player's cities
 * have built.
 *
 * PLACEHOLDER: no part is placed yet.
 */
#pragma once

struct player;
struct player_spaceship;

/* Places every built part not yet placed; TRUE when one was placed. */
bool ai_spaceship_autoplace(struct player *pplayer,
                            struct player_spaceship *ship);
