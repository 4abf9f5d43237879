/* The goto and airlift city dialog. */
#pragma once

#include <gtk/gtk.h>

void popup_goto_dialog(void);

/* The dialog's window, list and "Show All Cities" button (NULL while it is
 * closed). */
extern GtkWidget *goto_dialog_shell;
extern GtkWidget *goto_view;
extern GtkWidget *goto_all_toggle;

/* The dialog's answers besides Cancel. */
enum {
  CMD_AIRLIFT = 1,
  CMD_GOTO = 2
};
