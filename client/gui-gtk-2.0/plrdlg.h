/* The players dialog. */
#pragma once

#include <gtk/gtk.h>

#include "plrdlg_g.h"

void popup_players_dialog(void);
void popdown_players_dialog(void);

/* The columns of the players list. */
enum players_column {
  PLR_NAME = 0,
  PLR_FLAG = 1,
  PLR_NATION = 2,
  PLR_BORDER = 3,
  PLR_TEAM = 4,
  PLR_AI = 5,
  PLR_EMBASSY = 6,
  PLR_DIPLSTATE = 7,
  PLR_VISION = 8,
  PLR_REPUTATION = 9,
  PLR_STATE = 10,
  PLR_HOST = 11,
  PLR_IDLE = 12,
  PLR_PING = 13,
  PLR_TEXT_COLOR = 14,
  PLR_NUMBER = 15,
  PLR_NUM_COLUMNS = 16
};

/* For tests: the window (NULL when closed), its list and its commands
 * ("i", "m", "c", "w", "s": intelligence, meet, cancel treaty, withdraw
 * vision, spaceship). */
GtkWidget *players_dialog(void);
GtkTreeView *players_dialog_list(void);
GtkWidget *players_dialog_command(char which);
