/* The intelligence report on another player. */
#pragma once

#include <gtk/gtk.h>

struct player;

void popup_intel_dialog(struct player *p);

/* For tests: the window (NULL when closed). */
GtkWidget *intel_dialog(void);
/* Its labels in order (ruler, government, gold, tax, science, luxury,
 * research, capital) and the list of advances. */
GtkWidget *intel_dialog_label(int n);
GtkTreeView *intel_dialog_techs(void);
