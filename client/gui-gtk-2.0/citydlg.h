/* City dialogs: one window per city, with the overview, production,
 * happiness, governor, trade-route and settings pages. */
#pragma once

#include <gtk/gtk.h>

#include "citydlg_g.h"

struct city;

/* After a tileset change: the open dialogs are rebuilt. */
void reset_city_dialogs(void);

/* ---- for tests: the widgets of a city's open dialog (NULL when no dialog
 * is open or the dialog has no such widget) -------------------------------- */

enum city_dialog_part {
  CDP_SHELL,
  CDP_NOTEBOOK,
  CDP_CITIZENS,       /* the citizens pixcomm */
  CDP_CITIZENS_EBOX,  /* its event box */
  CDP_MAP_EBOX,       /* overview city map */
  CDP_HAPPY_MAP_EBOX, /* happiness page city map */
  CDP_PRODUCTION_BAR, /* overview */
  CDP_WORKLIST_BAR,   /* production page */
  CDP_BUY,
  CDP_IMPROVEMENTS, /* the tree view of buildings */
  CDP_SUPPORTED_FRAME,
  CDP_PRESENT_FRAME,
  CDP_TRADELIST,
  CDP_RENAME,
  CDP_SHOW_UNITS,
  CDP_PREV,
  CDP_NEXT,
  CDP_POPUP_MENU,
  CDP_SELL_SHELL,
  CDP_RENAME_SHELL,
  CDP_WORKLIST
};

GtkWidget *city_dialog_part(struct city *pcity, enum city_dialog_part part);
/* Value label `row` (0..10) of the overview (or happiness page) figures. */
GtkWidget *city_dialog_info_label(struct city *pcity, bool happiness_page,
                                  int row);
/* The button of unit `index` of the supported (or present) strip. */
GtkWidget *city_dialog_unit_button(struct city *pcity, bool present,
                                   int index);
int city_dialog_unit_count(struct city *pcity, bool present);
/* Settings controls: `index` 0..4 the checks (land, sea, helicopters, air,
 * disband), 5..7 the radios entertainers, scientists, taxmen. */
GtkWidget *city_dialog_option_button(struct city *pcity, int index);
/* Radio `index` 0..6 of "Next time open". */
GtkWidget *city_dialog_page_radio(struct city *pcity, int index);
/* The spacing of the citizen icons last drawn. */
int city_dialog_citizen_spacing(struct city *pcity);
/* The modal question running now (buy or upgrade), or NULL. */
GtkWidget *city_dialog_running_question(void);
/* The remembered page values. */
int city_dialog_default_page(void);
int city_dialog_last_page(void);
