/* City dialogs: the production, happiness, governor, trade-route and
 * settings pages, and renaming. */
#include <cstring>

#include "city.h"
#include "citydlg_common.h"
#include "citydlg_internal.h"
#include "climisc_items.h"
#include "cma_fe.h"
#include "game.h"
#include "gui_stuff.h"
#include "happiness.h"
#include "packets.h"
#include "support.h"
#include "wldlg.h"
#include "zyrclient.h"

namespace citydlg {

namespace {

// Puts page behind the notebook's existing tabs and hands the same widget back, so a caller can
// create, append and then go on filling it. Tab order is therefore the order in which the
// create_and_append functions are called. An underscore in tab marks the letter used as the
// keyboard shortcut.
GtkWidget *append_page(city_dialog *pdialog, GtkWidget *page, const char *tab)
{
  gtk_notebook_append_page(GTK_NOTEBOOK(pdialog->notebook), page,
                           gtk_label_new_with_mnemonic(tab));
  return page;
}

/* A worklist row dropped on the production bar becomes the current
 * production.  The target takes the default drop behaviours, which
 * complete every drop once: the handler only decides what it does. */
void target_drag_data_received(GtkWidget *, GdkDragContext *, gint, gint,
                               GtkSelectionData *data, guint, guint,
                               gpointer user_data)
{
  auto *pdialog = static_cast<city_dialog *>(user_data);

  // The dialog is tested first: the && stops there if it is gone, so pcity is not read through a
  // dead dialog. A drop on a city that is not ours changes nothing.
  if (!city_dialog_alive(pdialog) || !city_is_ours(pdialog->pcity)) {
    return;
  }

  GtkTreeModel *model;
  GtkTreePath *path;

  // Fails when the dropped data is not a tree row. On success the path belongs to us and has to be
  // freed below.
  if (!gtk_tree_get_row_drag_data(data, &model, &path)) {
    return;
  }

  GtkTreeIter it;

  if (gtk_tree_model_get_iter(model, &it, path)) {
    gint id;

    // Column 0 of the dragged row is read as a cid, one number that holds both the kind of target
    // and its id; cid_is_unit() and cid_id() take it apart again.
    gtk_tree_model_get(model, &it, 0, &id, -1);
    city_change_production(pdialog->pcity, cid_is_unit(id), cid_id(id));
  }
  // Freed on both outcomes, whether or not the path still led to a row.
  gtk_tree_path_free(path);
}

/* ---- settings --------------------------------------------------------- */

void cityopt_callback(GtkWidget *w, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  // Shared by the option check boxes and the new-citizen radios. block_signal is raised while
  // set_cityopt_values() writes the widgets, so that showing the city's options does not send them
  // back to the server.
  if (!city_dialog_alive(pdialog) || pdialog->misc.block_signal) {
    return;
  }
  /* A radio that goes off is followed by the one that comes on. */
  if (GTK_IS_RADIO_BUTTON(w)
      && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) {
    // Switching radios emits "toggled" for the old and for the new button; returning for the old
    // one keeps it at one packet per change.
    return;
  }

  unsigned int bits = 0;

  // The whole option set is rebuilt from the widgets, whichever of them changed. An index in
  // city_opts is also the bit number: with boxes 0 and 2 ticked, bits becomes 1 + 4 = 5. Each
  // entry must hold a widget by the time this runs.
  for (int i = 0; i < NUM_CITY_OPTS; i++) {
    if (gtk_toggle_button_get_active(
            GTK_TOGGLE_BUTTON(pdialog->misc.city_opts[i]))) {
      bits |= 1u << i;
    }
  }
  // Radio 0, "Entertainers", has no bit of its own: it is expressed by leaving both of these bits
  // clear. At most one of the two is set here.
  if (gtk_toggle_button_get_active(
          GTK_TOGGLE_BUTTON(pdialog->misc.new_citizens_radio[1]))) {
    bits |= 1u << CITYO_NEW_EINSTEIN;
  } else if (gtk_toggle_button_get_active(
                 GTK_TOGGLE_BUTTON(pdialog->misc.new_citizens_radio[2]))) {
    bits |= 1u << CITYO_NEW_TAXMAN;
  }

  // Zeroed first, so fields not set below go out as 0. value1 names the city and value2 carries
  // the complete set of bits, not a difference; the local city_options is left as it was.
  struct packet_generic_values packet = {};

  packet.id = 0;
  packet.value1 = pdialog->pcity->id;
  packet.value2 = static_cast<int>(bits);
  send_packet_generic_values(&aconnection, PACKET_CITY_OPTIONS, &packet);
}

void misc_whichtab_callback(GtkWidget *w, gpointer data)
{
  // Data is the radio's index, the same number create_and_append_settings_page() later uses to
  // preselect a radio. The button going off is ignored, otherwise its index could overwrite the
  // new choice. No dialog is touched, so no check for a live one is needed.
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) {
    new_dialog_def_page = GPOINTER_TO_INT(data);
  }
}

/* ---- renaming --------------------------------------------------------- */

void rename_callback_yes(GtkWidget *w, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  // If the city dialog has gone in the meantime, the typed name is dropped and just the input
  // window is closed.
  if (city_dialog_alive(pdialog)) {
    // The text has to be read before input_dialog_destroy() takes the entry away.
    city_rename(pdialog->pcity, input_dialog_get_input(w));
    pdialog->rename_shell = nullptr;
  }
  input_dialog_destroy(w);
}

// Cancelling clears rename_shell just as confirming does; a pointer left behind would make
// rename_callback() present a destroyed window instead of opening a new one.
void rename_callback_no(GtkWidget *w, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  if (city_dialog_alive(pdialog)) {
    pdialog->rename_shell = nullptr;
  }
  input_dialog_destroy(w);
}

// Clears the pointer but destroys nothing itself: returning FALSE lets GTK go on with its default
// handling of delete_event, which destroys the window.
gboolean rename_callback_delete(GtkWidget *, GdkEvent *, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  if (city_dialog_alive(pdialog)) {
    pdialog->rename_shell = nullptr;
  }
  return FALSE;
}

// Keeps one rename window per city dialog: while rename_shell is set, another click brings that
// window to the front. The yes, no and delete handlers reset the field so that the next click
// opens a new one.
void rename_callback(GtkWidget *, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  if (pdialog->rename_shell) {
    gtk_window_present(GTK_WINDOW(pdialog->rename_shell));
    return;
  }
  pdialog->rename_shell = input_dialog_create(
      GTK_WINDOW(pdialog->shell), "Rename City",
      "What should we rename the city to?", pdialog->pcity->name,
      G_CALLBACK(rename_callback_yes), pdialog, G_CALLBACK(rename_callback_no),
      pdialog);
  // Closing the window by its frame presses neither button, so that way out needs a handler of its
  // own.
  g_signal_connect(pdialog->rename_shell, "delete_event",
                   G_CALLBACK(rename_callback_delete), pdialog);
}

// Returns the frame for the caller to pack and passes back, through box, the vertical box inside
// it for the caller to fill. The settings page reuses one box variable for its frames, so each
// frame must be filled before the next call overwrites it.
GtkWidget *framed_box(const char *title, GtkWidget **box)
{
  GtkWidget *frame = gtk_frame_new(title);

  *box = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), *box);
  return frame;
}

} // namespace

/* ---- production ------------------------------------------------------- */

void create_and_append_worklist_page(city_dialog *pdialog)
{
  // The page is appended while still empty and filled afterwards; the notebook holds it from here
  // on.
  GtkWidget *page =
      append_page(pdialog, gtk_vbox_new(FALSE, 6), "Pro_duction");

  gtk_container_set_border_width(GTK_CONTAINER(page), 6);

  GtkWidget *label = gtk_label_new("Production:");

  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(page), label, FALSE, FALSE, 0);

  GtkWidget *row = gtk_hbox_new(FALSE, 10);

  gtk_box_pack_start(GTK_BOX(page), row, FALSE, FALSE, 0);

  GtkWidget *bar = gtk_progress_bar_new();

  pdialog->production.production_bar = bar;
  // gtk_progress_bar_set_text() does no formatting, so the percent signs are shown as they stand
  // until the text is set again.
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), "%d/%d %d turns");
  add_worklist_dnd_target(bar);
  // The default drop behaviour only completes the drag; this handler is what turns the dropped row
  // into a change of production.
  g_signal_connect(bar, "drag_data_received",
                   G_CALLBACK(target_drag_data_received), pdialog);
  gtk_box_pack_start(GTK_BOX(row), bar, TRUE, TRUE, 0);

  // The button sits on the production page but is kept under overview, which is where other code
  // has to look for it.
  pdialog->overview.buy_command =
      gtk_stockbutton_new(GTK_STOCK_EXECUTE, "_Buy");
  gtk_box_pack_start(GTK_BOX(row), pdialog->overview.buy_command, FALSE, FALSE,
                     0);
  g_signal_connect(pdialog->overview.buy_command, "clicked",
                   G_CALLBACK(buy_callback), pdialog);

  pdialog->production.worklist = create_worklist();
  reset_worklist(pdialog->production.worklist, &pdialog->pcity->worklist,
                 pdialog->pcity);
  gtk_box_pack_start(GTK_BOX(page), pdialog->production.worklist, TRUE, TRUE,
                     0);
}

/* ---- happiness -------------------------------------------------------- */

void create_and_append_happiness_page(city_dialog *pdialog)
{
  GtkWidget *page = append_page(pdialog, gtk_hbox_new(FALSE, 6), "_Happiness");

  gtk_container_set_border_width(GTK_CONTAINER(page), 6);

  // The display gets a box of its own, kept in the dialog, so that code holding just the dialog
  // can reach it through that box.
  pdialog->happiness.widget = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(pdialog->happiness.widget),
                     get_top_happiness_display(pdialog->pcity), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(page), pdialog->happiness.widget, TRUE, TRUE, 0);

  GtkWidget *right = gtk_vbox_new(FALSE, 6);
  // Scale 0.0 in both directions keeps the right column at its natural size, centred, while the
  // happiness display takes the spare room.
  GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0.0, 0.0);

  gtk_container_add(GTK_CONTAINER(align), right);
  gtk_box_pack_start(GTK_BOX(page), align, FALSE, FALSE, 0);
  // Given the addresses of this page's own canvas and pixmap fields, so what is stored through
  // them stays with the happiness page.
  gtk_box_pack_start(GTK_BOX(right),
                     city_map_image(pdialog, &pdialog->happiness.map_canvas,
                                    &pdialog->happiness.map_canvas_pixmap),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(right),
                     create_city_info_table(pdialog->happiness.info_label),
                     FALSE, FALSE, 0);
}

/* ---- governor --------------------------------------------------------- */

void create_and_append_cma_page(city_dialog *pdialog)
{
  // The editor must be created first, because its shell serves directly as the notebook page.
  pdialog->cma_editor = create_cma_dialog(pdialog->pcity);
  append_page(pdialog, pdialog->cma_editor->shell, "C_MA");
}

/* ---- trade routes ----------------------------------------------------- */

void create_and_append_trade_page(city_dialog *pdialog)
{
  GtkWidget *page =
      append_page(pdialog, gtk_vbox_new(FALSE, 0), "_Trade Routes");

  gtk_container_set_border_width(GTK_CONTAINER(page), 6);
  // Stands in until city_dialog_update_tradelist() writes the real text into this label.
  pdialog->overview.tradelist = gtk_label_new("Uninitialized.");
  gtk_label_set_justify(GTK_LABEL(pdialog->overview.tradelist),
                        GTK_JUSTIFY_LEFT);
  // The label is packed to fill the page, so without this alignment its text would float in the
  // middle instead of starting at the top left.
  gtk_misc_set_alignment(GTK_MISC(pdialog->overview.tradelist), 0.0, 0.0);
  gtk_box_pack_start(GTK_BOX(page), pdialog->overview.tradelist, TRUE, TRUE,
                     0);
}

// Rewrites the trade label from the city's route slots: one line per route, then the sum. Routes
// worth 3 and 5 give two lines and a total of 8. The trade page must exist already, since its
// label is written without a test.
void city_dialog_update_tradelist(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  char buf[512] = "";
  int total = 0, routes = 0;

  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    // A slot of 0 holds no route. The loop goes on instead of stopping, so a free slot in front of
    // a used one does no harm.
    if (!pcity->trade[i]) {
      continue;
    }

    struct city *partner = find_city_by_id(pcity->trade[i]);
    char cityname[64], line[128];

    // The partner may be a city this client cannot find; the route is then listed as "Unknown" and
    // its trade still counts.
    my_snprintf(cityname, sizeof(cityname), "%s",
                partner ? partner->name : "Unknown");
    my_snprintf(line, sizeof(line), "Trade with %s gives %d trade.\n",
                cityname, pcity->trade_value[i]);
    sz_strlcat(buf, line);
    total += pcity->trade_value[i];
    routes++;
  }

  // Routes are counted apart from their value: a single route worth 0 still gets its line and a
  // total, not the message that none exist.
  if (routes == 0) {
    sz_strlcpy(buf, "No trade routes exist.");
  } else {
    char line[64];

    my_snprintf(line, sizeof(line), "Total trade from trade route %d", total);
    sz_strlcat(buf, line);
  }
  gtk_label_set_text(GTK_LABEL(pdialog->overview.tradelist), buf);
}

/* ---- settings --------------------------------------------------------- */

void create_and_append_settings_page(city_dialog *pdialog)
{
  // The order of these labels is fixed by code elsewhere: entry 1 has to be the scientists and
  // entry 2 the taxmen, as cityopt_callback() and set_cityopt_values() tie those indices to option
  // bits.
  static const char *const new_citizens[NUM_NEW_CITIZEN_RADIOS] = {
      "Entertainers", "Scientists", "Taxmen"};
  // Index i is the option bit the box stands for, so reordering the labels would change what each
  // box sends.
  static const char *const attacks[4] = {"Land units", "Sea units",
                                         "Helicopters", "Air units"};
  // The index is the value stored in new_dialog_def_page when the radio is chosen.
  static const char *const pages[NUM_PAGE_CHOICES] = {
      "Overview page",     "Production page",    "Happiness page",  "CMA page",
      "Trade Routes page", "This Settings page", "Last active page"};

  GtkWidget *page =
      append_page(pdialog, gtk_table_new(2, 2, FALSE), "_Settings");

  gtk_table_set_col_spacings(GTK_TABLE(page), 18);
  gtk_container_set_border_width(GTK_CONTAINER(page), 8);

  /* Top left: new citizens and auto attack. */
  GtkWidget *left = gtk_vbox_new(FALSE, 6);
  GtkWidget *box;
  GSList *group = nullptr;

  gtk_table_attach(GTK_TABLE(page), left, 0, 1, 0, 1, GTK_FILL, GTK_FILL, 0,
                   0);
  gtk_box_pack_start(GTK_BOX(left), framed_box("New citizens are", &box),
                     FALSE, FALSE, 0);
  for (int i = 0; i < NUM_NEW_CITIZEN_RADIOS; i++) {
    GtkWidget *radio = gtk_radio_button_new_with_label(group, new_citizens[i]);

    // Read again after each button, so that the next radio joins the same group and just one of
    // them can be on.
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(radio));
    pdialog->misc.new_citizens_radio[i] = radio;
    gtk_box_pack_start(GTK_BOX(box), radio, FALSE, FALSE, 0);
    g_signal_connect(radio, "toggled", G_CALLBACK(cityopt_callback), pdialog);
  }

  gtk_box_pack_start(GTK_BOX(left), framed_box("Auto attack vs", &box), FALSE,
                     FALSE, 0);
  for (int i = 0; i < 4; i++) {
    GtkWidget *check = gtk_check_button_new_with_label(attacks[i]);

    pdialog->misc.city_opts[i] = check;
    gtk_box_pack_start(GTK_BOX(box), check, FALSE, FALSE, 0);
    g_signal_connect(check, "toggled", G_CALLBACK(cityopt_callback), pdialog);
  }

  /* Top right: the page of the next dialog. */
  GtkWidget *frame = framed_box("Next time open", &box);

  gtk_table_attach(GTK_TABLE(page), frame, 1, 2, 0, 1, GTK_FILL, GTK_FILL, 0,
                   0);
  // Starts a second group; if the old one were carried on, choosing a page would switch off the
  // new-citizens choice.
  group = nullptr;
  for (int i = 0; i < NUM_PAGE_CHOICES; i++) {
    GtkWidget *radio = gtk_radio_button_new_with_label(group, pages[i]);

    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(radio));
    pdialog->misc.whichtab_radio[i] = radio;
    gtk_box_pack_start(GTK_BOX(box), radio, FALSE, FALSE, 0);
    g_signal_connect(radio, "toggled", G_CALLBACK(misc_whichtab_callback),
                     GINT_TO_POINTER(i));
  }

  /* Bottom left: the city itself. */
  frame = framed_box("City", &box);
  gtk_table_attach(GTK_TABLE(page), frame, 0, 1, 1, 2, GTK_FILL, GTK_FILL, 0,
                   0);

  GtkWidget *rename = gtk_button_new_with_mnemonic("_Rename...");

  pdialog->misc.rename_command = rename;
  gtk_box_pack_start(GTK_BOX(box), rename, FALSE, FALSE, 0);
  g_signal_connect(rename, "clicked", G_CALLBACK(rename_callback), pdialog);
  gtk_widget_set_sensitive(rename, can_client_issue_orders());

  GtkWidget *disband =
      gtk_check_button_new_with_label("Disband if build settler at size 1");

  // Stored at its own bit number, beside the attack boxes. This has to happen before
  // set_cityopt_values() below, which walks through the whole array.
  pdialog->misc.city_opts[CITYO_DISBAND] = disband;
  gtk_box_pack_start(GTK_BOX(box), disband, FALSE, FALSE, 0);
  g_signal_connect(disband, "toggled", G_CALLBACK(cityopt_callback), pdialog);

  // The handlers are connected by now, so this may run misc_whichtab_callback(), which merely
  // stores the same index again. new_dialog_def_page must be a valid index into whichtab_radio.
  gtk_toggle_button_set_active(
      GTK_TOGGLE_BUTTON(pdialog->misc.whichtab_radio[new_dialog_def_page]),
      TRUE);
  set_cityopt_values(pdialog);
  gtk_widget_show_all(page);
  /* The notebook is turned to the chosen page once the dialog shows. */
}

// The reverse of cityopt_callback(): copies the city's option bits into the boxes and radios. A
// null entry 0 serves as the sign that the settings page was not built.
void set_cityopt_values(city_dialog *pdialog)
{
  if (!pdialog->misc.city_opts[0]) {
    return; /* no settings page */
  }

  const unsigned int bits = pdialog->pcity->city_options;

  // Without this, each box that changes would make cityopt_callback() send a packet put together
  // from half-updated widgets.
  pdialog->misc.block_signal = 1;
  for (int i = 0; i < NUM_CITY_OPTS; i++) {
    // Bit i drives box i: a value of 5 ticks boxes 0 and 2 and clears the others.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pdialog->misc.city_opts[i]),
                                 (bits >> i) & 1u);
  }

  int radio = 0;

  // Neither bit set means radio 0. Should both be set, the scientists win, because that bit is
  // tested first.
  if (bits & (1u << CITYO_NEW_EINSTEIN)) {
    radio = 1;
  } else if (bits & (1u << CITYO_NEW_TAXMAN)) {
    radio = 2;
  }
  gtk_toggle_button_set_active(
      GTK_TOGGLE_BUTTON(pdialog->misc.new_citizens_radio[radio]), TRUE);
  pdialog->misc.block_signal = 0;
}

} // namespace citydlg
