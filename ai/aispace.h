/*
 * aispace: placing the spaceship parts that a computer player's cities
 * have built.
 */
#pragma once

struct player;
struct player_spaceship;

/* Places every built part not yet placed through the spaceship request
 * handler, as a client would; TRUE when one was placed. */
bool ai_spaceship_autoplace(struct player *pplayer,
                            struct player_spaceship *ship);
