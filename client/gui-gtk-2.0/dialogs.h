/* Unit action, nation selection, message and unit selection dialogs. */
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
