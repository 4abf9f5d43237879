/* The players dialog. */
#pragma once

#include "plrdlg_g.h"

void popup_players_dialog(void);
