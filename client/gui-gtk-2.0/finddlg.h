/* The find-city dialog. */
#pragma once

#include <gtk/gtk.h>

void popup_find_dialog(void);

/* The dialog's window and list (NULL while it is closed). */
extern GtkWidget *find_dialog_shell;
extern GtkWidget *find_view;
