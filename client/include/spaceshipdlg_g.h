/* Spaceship dialogs of the GUI. */
#pragma once

struct player;

void refresh_spaceship_dialog(struct player *pplayer);
