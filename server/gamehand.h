/*
 * gamehand: new game, starting units and the game-wide information packets.
 *
 * Placeholder: only what the start-up and the login code call is declared
 * so far.
 */
#ifndef ZYR_GAMEHAND_H
#define ZYR_GAMEHAND_H

#include "connection.h"

/* The client's states as PACKET_GAME_STATE carries them. */
enum client_states {
  CLIENT_BOOT_STATE = 0,
  CLIENT_PRE_GAME_STATE = 1,
  CLIENT_SELECT_RACE_STATE = 2,
  CLIENT_WAITING_FOR_GAME_START_STATE = 3,
  CLIENT_GAME_RUNNING_STATE = 4,
  CLIENT_GAME_OVER_STATE = 5
};

/* PACKET_GAME_STATE with the client state to the list dest. */
void send_game_state(struct conn_list *dest, int state);

#endif /* ZYR_GAMEHAND_H */
