/* The rates and local options dialogs. */
#pragma once

#include <gtk/gtk.h>

void popup_rates_dialog(void);
void popup_option_dialog(void);

/* The rates dialog's window and sliders (NULL while it is closed). */
extern GtkWidget *rates_dialog_shell;
extern GtkObject *rates_tax_adj, *rates_lux_adj, *rates_sci_adj;
extern GtkWidget *rates_tax_toggle, *rates_lux_toggle, *rates_sci_toggle;
extern GtkWidget *rates_gov_label;
/* The values last shown in percent, -1 before anything is shown. */
extern int rates_tax_value, rates_lux_value, rates_sci_value;

void rates_set_values(int tax, bool no_tax_scroll, int lux, bool no_lux_scroll,
                      int sci, bool no_sci_scroll);

/* The local options window (NULL while it is closed). */
extern GtkWidget *option_dialog_shell;
