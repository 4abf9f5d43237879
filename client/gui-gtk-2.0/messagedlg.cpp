/* The Message Options dialog. */
#include "messagedlg.h"

#include "gui_main.h"
#include "gui_stuff.h"
#include "options.h"

namespace {

// Lets the user choose, for each kind of event, which of three places show its messages. The popup
// call builds the dialog if none is open and fills a list store from messages_where. Ticking a box
// changes only the store; OK copies the store back, and other responses drop the edits. The shell
// pointer is non-null just while the dialog exists.
GtkWidget *shell = nullptr;
// Columns 0 to 2 are the Out, Mes and Pop boxes, 3 is the event text and 4 the event number. The
// view owns the store, so use this pointer only while shell is set.
GtkListStore *model = nullptr;

void messageopt_destroy_callback(GtkWidget *, gpointer)
{
  // Makes the next popup build a new dialog from the current options.
  shell = nullptr;
}

void messageopt_command_callback(GtkWidget *w, gint response_id, gpointer)
{
  if (response_id == GTK_RESPONSE_OK) {
    ITree it;

    // Bits are only added below, so without this reset an unticked box would keep its old bit.
    for (int &where : messages_where) {
      where = 0;
    }
    for (itree_begin(GTK_TREE_MODEL(model), &it); !itree_end(&it);
         itree_next(&it)) {
      gboolean on[3];
      gint event;

      // Rows are in sorted order, so the event number must come from column 4, not from the row's
      // position.
      gtk_tree_model_get(GTK_TREE_MODEL(model), &it.it, 0, &on[0], 1, &on[1],
                         2, &on[2], 4, &event, -1);
      for (int j = 0; j < 3; j++) {
        if (on[j] && event >= 0 && event < E_LAST) {
          // Box j stands for bit j: Out and Pop ticked give 1 | 4 = 5.
          messages_where[event] |= (1 << j);
        }
      }
    }
  }
  // Comes last because destroying the dialog also releases the store read above.
  gtk_widget_destroy(w);
}

void item_toggled(GtkCellRendererToggle *cell, gchar *spath, gpointer)
{
  // All three toggle columns share this handler; the number attached to the renderer tells which
  // one was clicked.
  const gint column =
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(cell), "column"));
  GtkTreePath *path = gtk_tree_path_new_from_string(spath);
  GtkTreeIter it;
  gboolean toggle;

  gtk_tree_model_get_iter(GTK_TREE_MODEL(model), &it, path);
  gtk_tree_path_free(path);
  gtk_tree_model_get(GTK_TREE_MODEL(model), &it, column, &toggle, -1);
  // The renderer does not flip by itself; changing the store redraws the box.
  gtk_list_store_set(model, &it, column, !toggle, -1);
}

void create_messageopt_dialog(void)
{
  shell = gtk_dialog_new_with_buttons("Message Options", nullptr,
                                      static_cast<GtkDialogFlags>(0),
                                      GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
                                      GTK_STOCK_OK, GTK_RESPONSE_OK, nullptr);
  gtk_window_set_type_hint(GTK_WINDOW(shell), GDK_WINDOW_TYPE_HINT_NORMAL);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_OK);
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_MOUSE);
  gtk_widget_set_name(shell, "Quorvan");

  GtkWidget *explanation = gtk_label_new(nullptr);

  gtk_label_set_markup(GTK_LABEL(explanation),
                       "Where to display messages?\n"
                       "<b>Out</b>put window ; <b>Mes</b>sages window ; "
                       "<b>Pop</b>up individual window");
  gtk_widget_set_name(explanation, "comment label");
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), explanation, FALSE,
                     FALSE, 0);

  GtkWidget *hbox = gtk_hbox_new(FALSE, 0);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), hbox, TRUE, TRUE, 5);

  model = gtk_list_store_new(5, G_TYPE_BOOLEAN, G_TYPE_BOOLEAN, G_TYPE_BOOLEAN,
                             G_TYPE_STRING, G_TYPE_INT);
  // sorted_events sets the display order, while ev indexes messages_where.
  for (int i = 0; i < E_LAST; i++) {
    const int ev = sorted_events[i];
    GtkTreeIter it;

    gtk_list_store_append(model, &it);
    gtk_list_store_set(model, &it, 3,
                       get_message_text(static_cast<enum event_type>(ev)), 4,
                       ev, -1);
    for (int j = 0; j < 3; j++) {
      gtk_list_store_set(model, &it, j, (messages_where[ev] & (1 << j)) != 0,
                         -1);
    }
  }

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(model));

  // Drops the creator's reference, so the store goes away with the view.
  g_object_unref(model);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "Event",
                                              gtk_cell_renderer_text_new(),
                                              "text", 3, nullptr);

  static const char *const toggle_titles[3] = {"Out", "Mes", "Pop"};

  // Here j is at once the store column, the title index and the bit number, so these must stay in
  // step.
  for (int j = 0; j < 3; j++) {
    GtkCellRenderer *renderer = gtk_cell_renderer_toggle_new();

    g_object_set_data(G_OBJECT(renderer), "column", GINT_TO_POINTER(j));
    g_signal_connect(renderer, "toggled", G_CALLBACK(item_toggled), nullptr);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1,
                                                toggle_titles[j], renderer,
                                                "active", j, nullptr);
  }

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(sw, -1, 425);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_box_pack_start(GTK_BOX(hbox), sw, TRUE, TRUE, 0);
  gtk_tree_view_focus(GTK_TREE_VIEW(view));

  g_signal_connect(shell, "response", G_CALLBACK(messageopt_command_callback),
                   nullptr);
  g_signal_connect(shell, "destroy", G_CALLBACK(messageopt_destroy_callback),
                   nullptr);
  // Shows the contents only; the window itself appears through gtk_window_present.
  gtk_widget_show_all(GTK_DIALOG(shell)->vbox);
}

} // namespace

// An open dialog is raised with its unsaved ticks intact.
void popup_messageopt_dialog(void)
{
  if (!shell) {
    create_messageopt_dialog();
  }
  gtk_window_present(GTK_WINDOW(shell));
}

GtkWidget *messageopt_dialog(void)
{
  return shell;
}

GtkListStore *messageopt_model(void)
{
  return model;
}
