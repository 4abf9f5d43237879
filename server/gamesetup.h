/*
 * gamesetup: one game from the pre-game phase to its first turn: the
 * operator's start, the rules sent to the clients, every human player's
 * choice of nation, the random seed, the computer players that fill the
 * game up, the map, players, teams and start positions, and the whole
 * state sent to the clients before the turns begin.
 */
#pragma once

#include "connection.h"
#include "packets.h"

struct player;

/* Runs one game: waits in pre-game for the start, sets the game up and
 * runs its turns; returns when the game is over. */
void srv_loop(void);

/* The operator's start request (outside pre-game it is refused). */
void start_game(void);

/* A human player's nation choice (PACKET_ALLOC_NATION). */
void handle_alloc_nation(struct player *pplayer,
                         struct packet_alloc_nation *packet);
/* PACKET_SELECT_NATION with the nations players hold, to the player's
 * connections. */
void send_select_nation(struct player *pplayer);

/* Every playable nation is free again (at the start of each game). */
void init_available_nations(void);
/* The nations not yet taken in this game. */
int nations_available_count(void);
/* Takes a nation out of the available set (fatal when none is left). */
int mark_nation_as_used(int nation);
/* One available nation drawn at random, of the class when one is given
 * and any of that class is left. */
int select_random_nation(const char *class_);
/* The class of every player's nation, or none as soon as two differ (or
 * nobody has a nation). */
const char *find_common_class(void);

/* Gives every operator-created player a nation and fills the game with
 * computer players up to aifill. */
void generate_ai_players(void);
/* A name for a computer player of the nation: a leader's name nobody
 * uses, else "Player <n>". */
void pick_ai_player_name(int nation, char *newname);
/* Copies the candidate into newname unless a player has it as name or
 * user name. */
bool good_name(const char *ptry, char *newname);
void announce_ai_player(struct player *pplayer);

/* The whole game state to the connections of dest. */
void send_all_info(struct conn_list *dest);
