/* The players dialog of the GUI. */
#ifndef ZYR_CLIENT_PLRDLG_G_H
#define ZYR_CLIENT_PLRDLG_G_H

void update_players_dialog(void);

#endif
