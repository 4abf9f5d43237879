/* The connection dialog of the GTK front end. */
#pragma once

#include <gtk/gtk.h>

#include "connectdlg_g.h"
#include "connectdlg_logic.h"

/* For tests: the dialog (NULL when none), its state and its widgets. */
GtkWidget *connection_dialog(void);
enum connection_dialog_state connection_dialog_state(void);
GtkWidget *connection_dialog_entry(void);
GtkWidget *connection_dialog_button(void);
GtkWidget *connection_dialog_message(void);
/* Presses the Connect/Next/Select button. */
void connection_dialog_activate(void);
