/* The governor page of an own city's dialog: the goals and weights of the
 * city governor, the arrangement it would find, the named presets, and
 * the buttons that apply the arrangement once, hand the city to the
 * governor or release it. */
#pragma once

#include <gtk/gtk.h>

#include "cm.h"

struct city;

enum cma_refresh {
  REFRESH_ALL = 0,
  DONT_REFRESH_SELECT = 1,
  DONT_REFRESH_HSCALES = 2
};

struct cma_dialog {
  struct city *pcity; /* changed by the city dialog when it switches city */
  GtkWidget *shell;   /* the page's top box; destroying it frees the record */
  GtkWidget *name_shell;
  GtkWidget *preset_remove_shell;
  GtkWidget *preset_list;
  GtkListStore *store;
  GtkTreeSelection *selection;
  GtkWidget *result_label;
  GtkWidget *add_preset_command;
  GtkWidget *del_preset_command;
  GtkWidget *change_command;
  GtkWidget *perm_command;
  GtkWidget *release_command;
  GtkAdjustment *minimal_surplus[NUM_STATS];
  GtkWidget *happy_button;
  GtkAdjustment *factor[NUM_STATS + 1]; /* the last: the happy factor */
  GtkTooltips *tips;
  int id; /* the preset offered for removal, -1 after a removal */
};

/* A new page for the city; the city dialog packs its shell. */
struct cma_dialog *create_cma_dialog(struct city *pcity);
/* Destroys the city's page; a city without one is ignored. */
void close_cma_dialog(struct city *pcity);
void refresh_cma_dialog(struct city *pcity, enum cma_refresh refresh);

/* The city's page, or NULL. */
struct cma_dialog *get_cma_dialog(struct city *pcity);
