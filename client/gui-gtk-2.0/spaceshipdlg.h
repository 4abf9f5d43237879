/* Spaceship dialogs. */
#pragma once

#include <gtk/gtk.h>

#include "spaceshipdlg_g.h"

void popup_spaceship_dialog(struct player *pplayer);
void popdown_spaceship_dialog(struct player *pplayer);

/* The open window of a player's spaceship and its "Launch" button, or
 * NULL. */
GtkWidget *spaceship_dialog_shell(const struct player *pplayer);
GtkWidget *spaceship_dialog_launch(const struct player *pplayer);
