/* The help browser: the topic tree, one page per kind of topic, the
 * technology tree and a back and forward history. */
#pragma once

#include <gtk/gtk.h>

#include "helpdata.h"
#include "helpdlg_g.h"

void popup_help_dialog_string(const char *item);
void popup_help_dialog_typed(const char *item, enum help_page_type htype);

/* For tests: the window (NULL when closed) and its pieces. */
GtkWidget *help_dialog(void);
GtkTreeView *help_dialog_topics(void);
GtkFrame *help_dialog_frame(void);
/* The text of the text area (the technology page has its own text view
 * inside the link box). */
GtkTextBuffer *help_dialog_text(void);
GtkTreeView *help_dialog_tech_tree(void);
/* The box of the technology page's text and link rows. */
GtkWidget *help_dialog_link_box(void);
/* The label of a table cell: the table of the page kind (unit,
 * improvement, wonder, terrain), row and column; NULL outside it. */
GtkWidget *help_dialog_cell(enum help_page_type table, int row, int col);
/* The picture of the unit page. */
GtkWidget *help_dialog_unit_tile(void);
/* The history: its length and the index of the current entry. */
int help_dialog_history_length(void);
int help_dialog_history_pos(void);
/* The item shown (NULL when none). */
const struct help_item *help_dialog_shown(void);
