/* Diplomacy meetings: one window per pair of players. */
#pragma once

#include <gtk/gtk.h>

#include "diplodlg_g.h"

struct player;
struct Treaty;

/* The parts of the open meeting window of two players (in either order),
 * all NULL when none is open. */
struct diplomacy_dialog_parts {
  GtkWidget *shell;
  GtkWidget *clauses;       /* the clause list's tree view */
  GtkWidget *gold0, *gold1; /* the spin buttons of plr0's and plr1's side */
  GtkWidget *menu0, *menu1; /* the add-clause submenus */
  GtkWidget *image0, *image1;
  const struct Treaty *treaty;
};
struct diplomacy_dialog_parts
get_diplomacy_dialog_parts(const struct player *a, const struct player *b);
