/* The science, economy, units and end-of-game reports. */
#pragma once

#include <gtk/gtk.h>

#include "repodlgs_g.h"

void popup_activeunits_report_dialog(bool make_modal);
void popup_economy_report_dialog(bool make_modal);
void popdown_science_dialog(void);
void popdown_economy_report_dialog(void);
void popdown_activeunits_report_dialog(void);

/* For tests: the windows (NULL when closed) and their pieces. */
GtkWidget *science_dialog(void);
GtkWidget *science_speed_label(void);
/* The research and goal option menus. */
GtkWidget *science_research_menu(void);
GtkWidget *science_goal_menu(void);
GtkWidget *science_progress(void);
GtkWidget *science_goal_steps(void);
GtkWidget *science_help_button(void);
/* One of the four lists of known advances. */
GtkTreeView *science_known_list(int n);

GtkWidget *economy_report_dialog(void);
GtkTreeView *economy_report_list(void);
GtkWidget *economy_report_totals(void);

GtkWidget *activeunits_report_dialog(void);
GtkTreeView *activeunits_report_list(void);

GtkWidget *endgame_report_dialog(void);
GtkTreeView *endgame_report_list(void);
