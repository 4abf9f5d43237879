/* Spaceship dialogs of the GUI. */
#ifndef ZYR_CLIENT_SPACESHIPDLG_G_H
#define ZYR_CLIENT_SPACESHIPDLG_G_H

struct player;

void refresh_spaceship_dialog(struct player *pplayer);

#endif
