/*
 * srv_turn: the turns of a running game (main_loop with its fixed order
 * of steps), the per-turn world rules that live beside the loop
 * (environmental upset, diplomatic countdowns, two wonders), the end of
 * the game, and saving games by name and by autosave.
 */
#pragma once

#include "gamesetup.h" /* srv_loop, which runs one game and ends in main_loop */
#include "rand.h"      /* RANDOM_STATE */
#include "terrain.h"   /* enum tile_special_type */

/* The turns, until the server state leaves the running state. */
void main_loop(void);
/* The server's work at the start of a turn, up to the players' part, and
 * at its end, after it (main_loop runs them around sniff_packets). */
void start_turn_activities(void);
void end_turn_activities(void);
/* The random state a saved game holds: the generator's state, or the one
 * the current turn began with when nothing drew since its start. */
RANDOM_STATE random_state_to_save(void);

void begin_turn(void);
void end_turn(void);
/* PACKET_BEFORE_NEW_YEAR to the game connections. */
void before_end_year(void);
/* The computer players' first moves of the turn. */
void ai_start_turn(void);

/* The end conditions, in their order, each announced when it holds. */
bool is_game_over(void);

/* Writes the whole game under filename (none or empty: a name from the
 * save name and the year). */
void save_game(const char *filename);
/* An autosave ("<savename><year>.sav"), then the game log's status
 * lines. */
void save_game_auto(void);

/* Counts the tiles with the special into *current, adds them to
 * *accumulation, and may set off the action (global warming, nuclear
 * winter). */
void update_environmental_upset(enum tile_special_type cause, int *current,
                                int *accumulation, int *level,
                                void (*upset_action_fn)(int));
/* Countdowns of every pair of players, and the growth of reputation. */
void update_diplomatics(void);
/* The owner of the space wonder sees every city (or the whole map). */
void do_apollo_program(void);
/* The owner of the contact wonder meets everyone. */
void quennet_make_contact(void);
