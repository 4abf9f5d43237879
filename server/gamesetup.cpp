/*
 * gamesetup: PLACEHOLDER bodies until game set-up is written.
 */
#include "gamesetup.h"

/* PLACEHOLDER: nation choices are ignored. */
void handle_alloc_nation(struct player *pplayer,
                         struct packet_alloc_nation *packet)
{
  (void) pplayer;
  (void) packet;
}

/* PLACEHOLDER: there is no game state to send yet. */
void send_all_info(struct conn_list *dest)
{
  (void) dest;
}

/* ---- added with the operator commands ----------------------------------- */

#include "console.h"
#include "srv_main.h"

/* PLACEHOLDER until game set-up is written (the whole request as it will
 * be: the wait of pre-game ends). */
void start_game(void)
{
  if (server_state != PRE_GAME_STATE) {
    con_puts(C_SYNTAX, "The game is already running.");
    return;
  }
  con_puts(C_OK, "Starting game.");
  server_state = SELECT_RACES_STATE;
  force_end_of_sniff = true;
}
