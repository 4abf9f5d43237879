/*
 * gamehand: the start of a new game (its random identity, the start
 * positions and the starting units), the small game-wide packets (game
 * information, game state, start of turn, new year) and the automatic
 * growth of the turn timeout.
 */
#pragma once

#include "connection.h"
#include "map.h" /* struct map_position */

struct player;

/* The client's states as PACKET_GAME_STATE carries them. */
enum client_states {
  CLIENT_BOOT_STATE = 0,
  CLIENT_PRE_GAME_STATE = 1,
  CLIENT_SELECT_RACE_STATE = 2,
  CLIENT_WAITING_FOR_GAME_START_STATE = 3,
  CLIENT_GAME_RUNNING_STATE = 4,
  CLIENT_GAME_OVER_STATE = 5
};

/* The largest turn timeout (100 days less one second). */
#define GAME_MAX_TIMEOUT 8639999

/* 32 characters out of [0-9a-zA-Z] into game.id. */
void init_game_id(void);
/* Start positions and starting units of every player, then the world's
 * building table. */
void init_new_game(void);
/* One starting unit of the role at (x, y), after clearing a hut there and
 * revealing the start's surroundings to the player. */
void place_starting_unit(int x, int y, struct player *pplayer, int role);
void swap_map_positions(struct map_position *a, struct map_position *b);

/* PACKET_START_TURN to the game connections. */
void send_start_turn_to_clients(void);
/* Counts an idle turn for everyone, clears turn done, sends the new year
 * and announces it. */
void send_year_to_clients(int year);
/* PACKET_GAME_STATE with the client state to the list dest. */
void send_game_state(struct conn_list *dest, int state);
/* One PACKET_GAME_INFO to each connection of dest (none: the game
 * connections), each with its own player number. */
void send_game_info(struct conn_list *dest);

/* The automatic growth of the turn timeout, once per turn after the year
 * advanced. */
void update_timeout(void);
