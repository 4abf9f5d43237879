/* The worklist editor and the global worklists.
 *
 * PLACEHOLDER: the worklist editor is not built yet; it never opens, and
 * the editor widget is an empty box. */
#include "wldlg.h"

void popup_worklists_report(void) {}
void update_worklist_report_dialog(void) {}

GtkWidget *create_worklist(void)
{
  return gtk_vbox_new(FALSE, 0);
}

void reset_worklist(GtkWidget *, struct worklist *, struct city *) {}
void refresh_worklist(GtkWidget *) {}
void add_worklist_dnd_target(GtkWidget *) {}
