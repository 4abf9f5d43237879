/* The city report: every city of the player in one sortable table, with
 * menus and buttons that act on all selected cities at once. */
#pragma once

#include <gtk/gtk.h>

#include "cityrep_g.h"

struct city;

/* What a production submenu does with the item chosen. */
enum city_operation_type {
  CO_CHANGE = 0,
  CO_LAST = 1,
  CO_NEXT = 2,
  CO_FIRST = 3,
  CO_NONE = 4
};

void popup_city_report_dialog(bool make_modal);
void popdown_city_report_dialog(void);

/* The report's widgets while it is open (NULL while it is closed), for
 * the tests. */
struct city_report_widgets {
  GtkWidget *shell;
  GtkWidget *view;
  GtkTreeSelection *selection;
  GtkListStore *model;
  GtkWidget *center_command, *popup_command, *buy_command, *refresh_command;
  /* The menu-bar items "_Change", "Add _Last", "Add _First", "Add _Next"
   * and, under each, "Units", "Improvements", "Wonders"; "CMA" under
   * "_Change" only. */
  GtkWidget *change_command, *last_command, *first_command, *next_command;
  GtkWidget *production_items[4][3]; /* [operation][units, impr, wonders] */
  GtkWidget *change_cma_item;
  GtkWidget *select_command, *show_command;
  bool select_menu_cached;
};
struct city_report_widgets city_report_get_widgets(void);

/* The text of a cell as the table shows and sorts it. */
const char *city_report_cell_text(const struct city *pcity, int column);
