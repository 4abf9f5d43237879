/* The Message Options dialog: where each kind of server message goes. */
#pragma once

#include <gtk/gtk.h>

void popup_messageopt_dialog(void);
/* For tests: the dialog (NULL when closed) and its store. */
GtkWidget *messageopt_dialog(void);
GtkListStore *messageopt_model(void);
