/* The happiness breakdown of a city dialog: the citizens after each of the
 * five stages of the happiness calculation, with what acts at each. */
#pragma once

#include <gtk/gtk.h>

struct city;

GtkWidget *get_top_happiness_display(struct city *pcity);
void refresh_happiness_dialog(struct city *pcity);
void close_happiness_dialog(struct city *pcity);

/* The text of a city's breakdown at stage 0..4 (for tests). */
const char *happiness_dialog_text(struct city *pcity, int stage);
