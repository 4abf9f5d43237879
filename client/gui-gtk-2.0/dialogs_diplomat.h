/* The dialogs of diplomat and spy actions (their entry points are in
 * dialogs_g.h). */
#pragma once

#include <gtk/gtk.h>

#include "dialogs_g.h"

/* The unit action dialogs' windows, NULL while closed. */
extern GtkWidget *diplomat_dialog;
extern GtkWidget *spy_tech_shell;
extern GtkWidget *spy_sabotage_shell;
/* The bribe or incite answer of the server, while it is shown. */
extern GtkWidget *diplomat_question_shell;
