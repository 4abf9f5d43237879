/* The players dialog of the GUI. */
#pragma once

void update_players_dialog(void);
