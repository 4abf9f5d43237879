/*
 * srv_turn: PLACEHOLDER bodies until the turn loop is written.
 */
#include "srv_turn.h"

#include "sernet.h"
#include "srv_main.h"

/* PLACEHOLDER: no game is ever set up; the server serves its clients in
 * its current state until that state becomes game over (idle shutdown or
 * an operator command). */
void srv_loop(void)
{
  while (server_state != GAME_OVER_STATE) {
    sniff_packets();
  }
}

/* PLACEHOLDER: saved games are not written yet. */
void save_game_auto(void)
{
}
