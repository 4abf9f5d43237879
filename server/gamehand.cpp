/*
 * gamehand: PLACEHOLDER module until new-game code is written; the game
 * state packet is already sent for real.
 */
#include "gamehand.h"

#include "packets.h"

void send_game_state(struct conn_list *dest, int state)
{
  struct packet_generic_integer packet = {};

  packet.value = state;
  lsend_packet_generic_integer(dest, PACKET_GAME_STATE, &packet);
}
