/* The players dialog model: updates wait while it is frozen. */
#pragma once

void plrdlg_freeze(void);
void plrdlg_thaw(void);
void plrdlg_force_thaw(void);
bool is_plrdlg_frozen(void);

struct player;

/* The ping time of the player's first connection as "%6d.%02d ms", empty
 * without connection or ping time; a static buffer. */
const char *get_ping_time_text(const struct player *pplayer);
