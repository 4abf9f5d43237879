/* Notification, caravan, government, pillage, connect, message and unit
 * selection dialogs; what the dialogs of the other modules share. */
#pragma once

#include <gtk/gtk.h>

#include "dialogs_g.h"

GtkWidget *message_dialog_start(GtkWindow *parent, const char *name,
                                const char *text);
void message_dialog_add(GtkWidget *dshell, const char *button,
                        GCallback action, gpointer data);
void message_dialog_end(GtkWidget *dshell);
void message_dialog_set_hide(GtkWidget *dshell, bool hide);
void message_dialog_button_set_sensitive(GtkWidget *dshell, int button,
                                         bool state);
GtkWidget *popup_message_dialog(GtkWindow *parent, const char *dialogname,
                                const char *text, ...);

void refresh_unit_select_dialog(void);
int number_of_rows(int n);

void popup_revolution_dialog(void);

/* Makes the dialog transient for the main window when the option to keep
 * dialogs on top is set. */
void transient_when_on_top(GtkWidget *shell);
/* An etched scrolled window around the child, scrolling only up and
 * down; a child that cannot scroll itself goes in a viewport. */
GtkWidget *vertical_scroller(GtkWidget *child, GtkPolicyType vpolicy,
                             bool viewport);

/* The caravan dialog's window, NULL while closed. */
extern GtkWidget *caravan_dialog;
extern GtkWidget *government_dialog_shell;
/* Set while the revolution question runs its own loop. */
extern GtkWidget *revolution_dialog_shell;
extern GtkWidget *pillage_dialog_shell;
extern GtkWidget *unit_connect_dialog_shell;

/* The unit selection window, its grid and its tooltips. */
extern GtkWidget *unit_select_dialog_shell;
extern GtkWidget *unit_select_table;
extern GtkTooltips *unit_select_tips;
