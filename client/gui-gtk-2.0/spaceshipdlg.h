/* Spaceship dialogs. */
#pragma once

#include "spaceshipdlg_g.h"

void popup_spaceship_dialog(struct player *pplayer);
