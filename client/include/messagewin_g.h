/* The messages window of the GUI. */
#pragma once

bool is_meswin_open(void);
void popup_meswin_dialog(void);
void real_update_meswin_dialog(void);
