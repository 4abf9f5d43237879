/*
 * aidata: the data each computer player keeps about the game.
 *
 * Placeholder: only the set-up and release of a player slot's data, which
 * the server calls whenever a slot comes into use or is removed.
 */
#ifndef ZYR_AIDATA_H
#define ZYR_AIDATA_H

struct player;

void ai_data_init(struct player *pplayer);
void ai_data_done(struct player *pplayer);

#endif /* ZYR_AIDATA_H */
