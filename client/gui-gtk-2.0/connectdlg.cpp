/* The connection dialog: login name, host and port, the metaserver and
 * local network lists, the password pages, and the automatic
 * connection. */
#include "connectdlg.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset.h"
#include "chatline_common.h"
#include "clinet.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "log.h"
#include "options.h"
#include "packets.h"
#include "support.h"
#include "zyrclient.h"

namespace {

// Null while there is no dialog. connect_destroy_callback resets it, so the widget pointers below
// may be used only while this one is set.
GtkWidget *dialog = nullptr;
GtkWidget *book = nullptr;
// The first page's widgets: the message line, the label and entry shared by login name and
// password, and the host and port entries.
GtkWidget *imsg, *ilabel, *iinput, *ihost, *iport;
GtkWidget *connw;
GtkListStore *storemeta = nullptr, *storelan = nullptr;
// Which text iinput asks for at the moment; connect_action reads it and names the next value.
enum connection_dialog_state dialog_config = LOGIN_TYPE;
// Zero when no scan of the local network runs, otherwise the tick count of the running one.
int num_lanservers_timer = 0;
// Counts the direct first call of try_to_autoconnect as well as the timed ones.
int autoconnect_attempts = 0;

void send_password_reply(const char *text)
{
  // Zeroed first, so no leftover stack contents follow a short password in the array.
  struct packet_authentication_reply reply = {};

  sz_strlcpy(reply.password, text);
  send_packet_authentication_reply(&aconnection, &reply);
}

// Shared by the button, the Enter key in the three entries and a double click in a server list.
// connect_action decides what happens; the flags of its step are carried out here.
void connect_callback(GtkWidget *, gpointer)
{
  if (gtk_notebook_get_current_page(GTK_NOTEBOOK(book)) == 1) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(book), 0);
    return;
  }

  const char *entered = gtk_entry_get_text(GTK_ENTRY(iinput));
  const struct connect_step step =
      connect_action(dialog_config, entered, password);

  if (step.connect) {
    char errbuf[512];

    // The globals take over the entries before the call, so a later authentication request
    // compares its default server with the one really contacted.
    sz_strlcpy(user_name, entered);
    sz_strlcpy(server_host, gtk_entry_get_text(GTK_ENTRY(ihost)));
    // atoi gives 0 for text that does not begin with a number.
    server_port = atoi(gtk_entry_get_text(GTK_ENTRY(iport)));
    if (connect_to_server(user_name, server_host, server_port, errbuf,
                          sizeof(errbuf))
        == -1) {
      // The state is still LOGIN_TYPE after a failure, so the user can correct the entries and
      // press the button again.
      append_output_window(errbuf);
    }
    return;
  }
  // The button stays off until handle_authentication_request turns it on for the server's next
  // question.
  if (step.button_off) {
    gtk_widget_set_sensitive(connw, FALSE);
  }
  // The text points into the entry's own buffer, so it has to be sent before the entry is cleared
  // below. After two matching passwords it is also the copy to use, since connect_action has wiped
  // the kept one.
  if (step.send_reply) {
    send_password_reply(entered);
  }
  if (step.message) {
    gtk_label_set_text(GTK_LABEL(imsg), step.message);
  }
  if (step.clear_entry) {
    gtk_widget_grab_focus(iinput);
    gtk_entry_set_text(GTK_ENTRY(iinput), "");
  }
  dialog_config = step.next;
}

// Closing the window from its title bar also arrives here as a response, and like Quit it ends the
// main loop.
void connect_command_callback(GtkWidget *, gint response_id, gpointer)
{
  if (response_id == GTK_RESPONSE_ACCEPT) {
    connect_callback(nullptr, nullptr);
  } else {
    gtk_main_quit();
  }
}

void connect_destroy_callback(GtkWidget *, gpointer)
{
  dialog = nullptr;
}

void set_button_label(const char *text)
{
  /* The stock button's label is the last child of its box. */
  GtkWidget *align = gtk_bin_get_child(GTK_BIN(connw));
  GtkWidget *hbox = gtk_bin_get_child(GTK_BIN(align));
  GList *children = gtk_container_get_children(GTK_CONTAINER(hbox));
  GtkWidget *label = GTK_WIDGET(g_list_last(children)->data);

  // Frees only the list cells; the label belongs to the button and stays valid.
  g_list_free(children);
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text);
}

// The signal comes before the notebook has changed its current page, so the new page is taken from
// the argument and not asked of the notebook.
void switch_page_callback(GtkNotebook *, GtkNotebookPage *, guint page,
                          gpointer)
{
  set_button_label(
      connect_button_label(static_cast<int>(page), dialog_config));
}

void list_callback(GtkTreeSelection *select, gpointer)
{
  GtkTreeModel *model;
  GtkTreeIter it;

  // The signal also comes when the selection disappears, for instance when the store is cleared;
  // the host and port entries then keep their text.
  if (!gtk_tree_selection_get_selected(select, &model, &it)) {
    return;
  }

  char *name = nullptr, *port = nullptr;

  // Columns 0 and 1 are name and port, as fill_store lays them out. The model hands out copies,
  // hence the g_free calls.
  gtk_tree_model_get(model, &it, 0, &name, 1, &port, -1);
  gtk_entry_set_text(GTK_ENTRY(ihost), name ? name : "");
  gtk_entry_set_text(GTK_ENTRY(iport), port ? port : "");
  g_free(name);
  g_free(port);
}

gboolean click_callback(GtkWidget *, GdkEventButton *event, gpointer)
{
  if (event->type == GDK_2BUTTON_PRESS) {
    connect_callback(nullptr, nullptr);
  }
  // FALSE lets the tree view go on handling the press; otherwise the mouse could not select a row.
  return FALSE;
}

void fill_store(GtkListStore *store, const struct server_list *list)
{
  gtk_list_store_clear(store);
  for (int i = 0; i < server_list_size(list); i++) {
    const struct server *pserver = server_list_get(list, i);

    if (!pserver) {
      continue;
    }

    // The order must match the six titles in server_list_page. The store keeps its own copies, so
    // all six strings are freed after each row.
    char *row[6] = {ntoh_str(pserver->name),    ntoh_str(pserver->port),
                    ntoh_str(pserver->version), g_strdup(pserver->status),
                    ntoh_str(pserver->players), ntoh_str(pserver->metastring)};
    GtkTreeIter it;

    gtk_list_store_append(store, &it);
    gtk_list_store_set(store, &it, 0, row[0], 1, row[1], 2, row[2], 3, row[3],
                       4, row[4], 5, row[5], -1);
    for (char *s : row) {
      g_free(s);
    }
  }
}

void meta_update_callback(GtkWidget *, gpointer)
{
  char errbuf[128];
  struct server_list *list = create_server_list(errbuf, sizeof(errbuf));

  // On failure the rows of the last successful update stay in the list.
  if (!list) {
    append_output_window(errbuf);
    return;
  }
  fill_store(storemeta, list);
  delete_server_list(list);
}

// Runs every 100 ms during a scan. The count starts at 1, so the 49th call brings it to 50, about
// 4.9 seconds after the start, and ends the scan.
gboolean get_lanservers(gpointer)
{
  if (struct server_list *list = get_lan_server_list()) {
    fill_store(storelan, list);
  }
  num_lanservers_timer++;
  if (num_lanservers_timer == 50) {
    finish_lanserver_scan();
    // Zero permits the next scan, and FALSE removes this timer.
    num_lanservers_timer = 0;
    return FALSE;
  }
  return TRUE;
}

void lan_update_callback(GtkWidget *, gpointer)
{
  // A scan in progress is left to finish, so two timers never share the counter.
  if (num_lanservers_timer != 0) {
    return;
  }
  gtk_list_store_clear(storelan);
  if (begin_lanserver_scan()) {
    num_lanservers_timer = 1;
    gtk_timeout_add(100, get_lanservers, nullptr);
  }
}

// Builds one notebook page and hands its new store back through the first argument. The metaserver
// and local network pages differ only in their store and callbacks.
GtkWidget *server_list_page(GtkListStore **store, GCallback list_cb,
                            GCallback click_cb, GCallback update_cb)
{
  static const char *const titles[] = {"Server Name", "Port",    "Version",
                                       "Status",      "Players", "Comment"};
  GtkWidget *vbox = gtk_vbox_new(FALSE, 2);

  *store = gtk_list_store_new(6, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                              G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(*store));

  gtk_tree_view_columns_autosize(GTK_TREE_VIEW(view));
  for (int i = 0; i < 6; i++) {
    gtk_tree_view_insert_column_with_attributes(
        GTK_TREE_VIEW(view), -1, titles[i], gtk_cell_renderer_text_new(),
        "text", i, nullptr);
  }

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_ALWAYS);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

  GtkWidget *update = gtk_button_new_from_stock(GTK_STOCK_REFRESH);

  gtk_box_pack_start(GTK_BOX(vbox), update, FALSE, FALSE, 0);

  g_signal_connect(view, "button_press_event", click_cb, nullptr);
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed",
                   list_cb, nullptr);
  g_signal_connect(update, "clicked", update_cb, nullptr);
  return vbox;
}

// A GTK timeout function: TRUE asks for another call, FALSE ends the timer. server_autoconnect
// also calls it directly and reads the result in the same sense.
gboolean try_to_autoconnect(gpointer)
{
  char errbuf[512];

  autoconnect_attempts++;
  if (autoconnect_attempts > 99) {
    freelog(LOG_FATAL,
            "Failed to contact server \"%s\" at port %d as \"%s\" after %d "
            "attempts",
            server_host, server_port, user_name, autoconnect_attempts);
    exit(EXIT_FAILURE);
  }
  /* Success ends the retries. */
  return try_to_connect(user_name, errbuf, sizeof(errbuf)) != 0;
}

} // namespace

void gui_server_connect(void)
{
  if (dialog) {
    return;
  }

  // A new dialog starts at the login, even if the last one was closed in the middle of a password
  // exchange.
  dialog_config = LOGIN_TYPE;
  dialog =
      gtk_dialog_new_with_buttons(" Connect to Quorvan Server", nullptr,
                                  static_cast<GtkDialogFlags>(0), nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(toplevel));
  }
  g_signal_connect(dialog, "destroy", G_CALLBACK(connect_destroy_callback),
                   nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(connect_command_callback),
                   nullptr);

  // As an action widget with the ACCEPT response, the button reaches connect_callback by way of
  // connect_command_callback.
  connw = gtk_stockbutton_new(GTK_STOCK_JUMP_TO, "_Connect");
  gtk_dialog_add_action_widget(GTK_DIALOG(dialog), connw, GTK_RESPONSE_ACCEPT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_QUIT,
                        GTK_RESPONSE_REJECT);

  book = gtk_notebook_new();
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), book, TRUE, TRUE, 0);

  /* Page 0: login, host and port. */
  GtkWidget *vbox = gtk_vbox_new(FALSE, 2);

  gtk_notebook_append_page(GTK_NOTEBOOK(book), vbox,
                           gtk_label_new("Quorvan Server Selection"));

  GtkWidget *table = gtk_table_new(4, 2, FALSE);

  gtk_table_set_row_spacings(GTK_TABLE(table), 2);
  gtk_table_set_col_spacings(GTK_TABLE(table), 12);
  gtk_container_set_border_width(GTK_CONTAINER(table), 6);
  gtk_box_pack_start(GTK_BOX(vbox), table, FALSE, FALSE, 0);

  imsg = gtk_label_new(nullptr);
  gtk_misc_set_alignment(GTK_MISC(imsg), 0.0, 0.5);
  gtk_label_set_use_underline(GTK_LABEL(imsg), TRUE);
  gtk_table_attach_defaults(GTK_TABLE(table), imsg, 1, 2, 0, 1);

  char port_text[32];

  snprintf(port_text, sizeof(port_text), "%d", server_port);

  const struct {
    const char *label;
    const char *value;
    GtkWidget **entry;
  } rows[] = {{"_Login:", user_name, &iinput},
              {"_Host:", server_host, &ihost},
              {"_Port:", port_text, &iport}};

  // Entry r goes into table row r + 1, because row 0 holds the message; the port, with r = 2, is
  // in row 3.
  for (guint r = 0; r < 3; r++) {
    GtkWidget *label = gtk_label_new_with_mnemonic(rows[r].label);

    *rows[r].entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(*rows[r].entry), rows[r].value);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), *rows[r].entry);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    gtk_table_attach(GTK_TABLE(table), label, 0, 1, r + 1, r + 2, GTK_FILL,
                     GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), *rows[r].entry, 1, 2, r + 1, r + 2,
                     static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                     static_cast<GtkAttachOptions>(0), 0, 0);
    // The login label is remembered because handle_authentication_request turns this same row into
    // the password row.
    if (r == 0) {
      ilabel = label;
    }
  }

  /* Pages 1 and 2: the server lists. */
  gtk_notebook_append_page(GTK_NOTEBOOK(book),
                           server_list_page(&storemeta,
                                            G_CALLBACK(list_callback),
                                            G_CALLBACK(click_callback),
                                            G_CALLBACK(meta_update_callback)),
                           gtk_label_new("Metaserver"));
  gtk_notebook_append_page(GTK_NOTEBOOK(book),
                           server_list_page(&storelan,
                                            G_CALLBACK(list_callback),
                                            G_CALLBACK(click_callback),
                                            G_CALLBACK(lan_update_callback)),
                           gtk_label_new("Local Area Network"));

  // With automatic connection the dialog is built but stays hidden until a server asks for a
  // password that the user has to type.
  if (!auto_connect) {
    gtk_widget_show_all(GTK_DIALOG(dialog)->vbox);
    gtk_widget_show_all(GTK_DIALOG(dialog)->action_area);
  }

  // Connected only now that the pages are in place, so page switches during the building do not
  // reach the callback.
  g_signal_connect(book, "switch-page", G_CALLBACK(switch_page_callback),
                   nullptr);
  g_signal_connect(iinput, "activate", G_CALLBACK(connect_callback), nullptr);
  g_signal_connect(ihost, "activate", G_CALLBACK(connect_callback), nullptr);
  g_signal_connect(iport, "activate", G_CALLBACK(connect_callback), nullptr);

  /* At least this size, and as large as the server's messages need (the
   * first login's password request is long with a long name). */
  gtk_window_set_default_size(GTK_WINDOW(dialog), 500, 250);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  if (!auto_connect) {
    gtk_window_present(GTK_WINDOW(dialog));
    gtk_widget_grab_focus(iinput);
  }
}

// May be called without a dialog; the main window's contents become usable again in either case.
void close_connection_dialog(void)
{
  if (dialog) {
    gtk_widget_destroy(dialog);
    dialog = nullptr;
  }
  if (top_vbox) {
    gtk_widget_set_sensitive(top_vbox, TRUE);
  }
}

void handle_authentication_request(
    struct packet_authentication_request *packet)
{
  // Building a dialog here also sets the state back to LOGIN_TYPE and creates the widgets that the
  // lines below use.
  if (!dialog) {
    gui_server_connect();
  }
  gtk_widget_grab_focus(iinput);
  gtk_entry_set_text(GTK_ENTRY(iinput), "");
  // Set directly, because switch_page_callback changes the label only when the page changes.
  set_button_label("Next");
  gtk_widget_set_sensitive(connw, TRUE);
  gtk_label_set_text(GTK_LABEL(imsg), packet->message);

  /* The saved password goes only to the server the options file names. */
  const bool to_default_server = strcmp(server_host, default_server_host) == 0
                                 && server_port == default_server_port;
  const struct auth_step step = auth_request_action(
      packet->type, dialog_config, password, to_default_server);

  // The user is not involved: the state stays as it was, and a hidden dialog remains hidden.
  if (step.send_saved) {
    send_password_reply(password);
    return;
  }
  dialog_config = step.next;
  if (step.show_password) {
    gtk_widget_show_all(GTK_DIALOG(dialog)->vbox);
    gtk_widget_show_all(GTK_DIALOG(dialog)->action_area);
    gtk_window_present(GTK_WINDOW(dialog));
    gtk_widget_grab_focus(iinput);
    // From here on iinput takes the password; the login name is held in user_name.
    gtk_entry_set_visibility(GTK_ENTRY(iinput), FALSE);
    gtk_set_label(ilabel, "Password:");
  }
}

void server_autoconnect(void)
{
  gchar *text = g_strdup_printf(
      "Auto-connecting to server \"%s\" at port %d as \"%s\" every %f "
      "second(s) for %d times",
      server_host, server_port, user_name, 0.5, 100);

  append_output_window(text);
  g_free(text);

  char buf[512];

  // An address that cannot be resolved ends the program at once; only failed connections are tried
  // again.
  if (get_server_address(server_host, server_port, buf, sizeof(buf)) < 0) {
    freelog(LOG_FATAL,
            "Error contacting server \"%s\" at port %d as \"%s\":\n %s\n",
            server_host, server_port, user_name, buf);
    exit(EXIT_FAILURE);
  }
  // The first try is made immediately, and the half-second timer starts only if it failed.
  if (try_to_autoconnect(nullptr)) {
    gtk_timeout_add(500, try_to_autoconnect, nullptr);
  }
}

GtkWidget *connection_dialog(void)
{
  return dialog;
}

enum connection_dialog_state connection_dialog_state(void)
{
  return dialog_config;
}

GtkWidget *connection_dialog_entry(void)
{
  return iinput;
}

GtkWidget *connection_dialog_button(void)
{
  return connw;
}

GtkWidget *connection_dialog_message(void)
{
  return imsg;
}

void connection_dialog_activate(void)
{
  connect_callback(nullptr, nullptr);
}
