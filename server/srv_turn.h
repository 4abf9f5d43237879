/*
 * srv_turn: the game loop of one game (set-up through the last turn), the
 * turn itself, and saving games.
 *
 * Placeholder: only what the server's start-up calls is declared so far.
 */
#ifndef ZYR_SRV_TURN_H
#define ZYR_SRV_TURN_H

/* Runs one game; returns when it is over. */
void srv_loop(void);

/* Writes an autosave. */
void save_game_auto(void);

#endif /* ZYR_SRV_TURN_H */
