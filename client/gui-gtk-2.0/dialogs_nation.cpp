/* The nation selection dialog: nation, leader, sex and city style. */
#include "dialogs_nation.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "chatline_common.h"
#include "city.h"
#include "clinet.h"
#include "game.h"
#include "graphics.h"
#include "gui_main.h"
#include "log.h"
#include "nation.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "tilespec.h"
#include "zyrclient.h"

/**************************************************************************
  Nation selection
**************************************************************************/

static GtkWidget *races_shell;
// This and the other widget pointers below are set while the dialog is built and hold good as long
// as races_shell is not null; the next dialog overwrites them.
static GtkWidget *races_nation_list;
static GtkWidget *races_leader;
// Leader names now offered in the combo box, in row order, so an index into this vector is also a
// combo row.
static std::vector<std::string> races_leader_list;
// Indexed like selected_sex: 0 is the female button, 1 the male one.
static GtkWidget *races_sex[2];
static GtkWidget *races_city_style_list;
static GtkTextBuffer *races_text;

// Index into nations, or -1 while no row is selected; it must be checked before it is used as an
// index.
static int selected_nation = -1;
static int selected_sex = 0;
// Index into city_styles, not a row of the style list, which leaves some styles out; -1 when no
// row is selected.
static int selected_city_style = 0;

// Kept so that select_random_leader can silence races_leader_callback while it refills the combo
// box.
static gulong races_leader_handler;

// Declared early because races_nation_callback calls it, while its own cursor move leads back into
// that callback.
static void select_random_race(void);

/* A sprite's picture with its blank border cut away; the caller owns the
 * pixbuf. */
static GdkPixbuf *cropped_pixbuf(struct Sprite *sprite)
{
  // A null sprite, or one that yields no cropped copy, gives a null pixbuf, and the list row then
  // simply has no picture.
  if (!sprite) {
    return nullptr;
  }
  struct Sprite *cropped = crop_blankspace(sprite);

  if (!cropped) {
    return nullptr;
  }
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_sprite(cropped);

  // The cropped copy is released once the pixbuf is made from it; the sprite passed in is left
  // alone.
  free_sprite(cropped);
  return pixbuf;
}

// This is the sorted model, whose paths match the rows on screen. The list store beneath has its
// own order and needs its own iterators.
static GtkTreeModel *races_model(void)
{
  return gtk_tree_view_get_model(GTK_TREE_VIEW(races_nation_list));
}

static GtkWidget *races_leader_entry(void)
{
  return gtk_bin_get_child(GTK_BIN(races_leader));
}

// Compares exactly, case included, with the names the combo box offers at the moment, which tells
// a picked name from one the user typed.
static bool nation_is_listed_leader(const char *name)
{
  for (const std::string &leader : races_leader_list) {
    if (leader == name) {
      return true;
    }
  }
  return false;
}

// Refills the combo box for selected_nation, which must be a valid index by now. Ends by either
// restoring a typed name or picking a random leader; a nation without leaders leaves the entry
// empty unless a typed name is kept.
static void select_random_leader(void)
{
  GtkEntry *entry = GTK_ENTRY(races_leader_entry());
  // Copied into a string because the entry owns the returned text and it is replaced further down.
  const std::string typed = gtk_entry_get_text(entry);
  /* A name the user typed survives the change of nation. */
  const bool keep = !typed.empty() && !nation_is_listed_leader(typed.c_str());

  int dim = 0;
  struct leader *leaders = get_nation_leaders(selected_nation, &dim);
  std::vector<std::string> names;

  for (int i = 0; i < dim; i++) {
    names.emplace_back(leaders[i].name);
  }

  // Clearing the rows and the entry would emit "changed" and run races_leader_callback on a
  // half-built list, so the handler stays blocked until the refill is done.
  g_signal_handler_block(races_leader, races_leader_handler);
  GtkListStore *store =
      GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(races_leader)));

  gtk_list_store_clear(store);
  for (const std::string &name : names) {
    gtk_combo_box_append_text(GTK_COMBO_BOX(races_leader), name.c_str());
  }
  gtk_entry_set_text(entry, "");
  g_signal_handler_unblock(races_leader, races_leader_handler);
  // Replaced only now, since the test for a typed name above had to look at the previous nation's
  // list.
  races_leader_list = std::move(names);

  if (keep) {
    // The handler is active again here, so a kept name that also belongs to a leader of the new
    // nation still sets the sex button.
    gtk_entry_set_text(entry, typed.c_str());
  } else if (!races_leader_list.empty()) {
    const int choice = static_cast<int>(
        myrand(static_cast<RANDOM_TYPE>(races_leader_list.size())));

    // Setting the active row fills the entry and emits "changed", and through that
    // races_leader_callback sets the sex that goes with the leader.
    gtk_combo_box_set_active(GTK_COMBO_BOX(races_leader), choice);
  }
}

// Takes over a newly selected nation and brings the leader, city style and legend into line with
// it. It runs for clicks as well as for cursor moves made by select_random_race.
static void races_nation_callback(GtkTreeSelection *select, gpointer)
{
  GtkTreeModel *model;
  GtkTreeIter it;

  if (!gtk_tree_selection_get_selected(select, &model, &it)) {
    selected_nation = -1;
    return;
  }

  gboolean taken;
  gint nation;

  gtk_tree_model_get(model, &it, 0, &nation, 1, &taken, -1);
  selected_nation = nation;
  // Picking another row moves the cursor and re-enters this callback for the free nation, which
  // does the rest of the work, so the outer call has to stop here.
  if (taken) {
    select_random_race();
    return;
  }

  select_random_leader();

  /* The row of the nation's style among the basic styles listed. */
  const int style = get_nation_city_style(selected_nation);
  int row = 0;

  // Counts the listed styles that come before the wanted one. With styles 0 to 3, of which 2 needs
  // a tech, the list shows 0, 1 and 3; for style 3 the count reaches 2, which is its row. The
  // filter must stay the same as the one in races_properties_page, or the rows shift.
  for (int i = 0; i < game.styles_count; i++) {
    if (city_styles[i].techreq != A_NONE) {
      continue;
    }
    if (i >= style) {
      break;
    }
    row++;
  }
  GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

  // Moving the cursor selects the row, and races_city_style_callback then stores the style;
  // selected_city_style is not set here directly.
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(races_city_style_list), path, nullptr,
                           FALSE);
  gtk_tree_path_free(path);

  const char *legend = nations[selected_nation].legend;

  // A nation without a legend clears the text, so the previous nation's legend does not linger.
  gtk_text_buffer_set_text(races_text, legend ? legend : "", -1);
}

// Asked by GTK before a row's selection is toggled; it keeps the user from choosing a taken
// nation.
static gboolean races_selection_func(GtkTreeSelection *, GtkTreeModel *model,
                                     GtkTreePath *path,
                                     gboolean path_currently_selected,
                                     gpointer)
{
  // Deselecting is always allowed. Otherwise a nation that became taken while selected could not
  // be left again.
  if (path_currently_selected) {
    return TRUE;
  }
  GtkTreeIter it;
  gboolean taken = FALSE;

  if (gtk_tree_model_get_iter(model, &it, path)) {
    gtk_tree_model_get(model, &it, 1, &taken, -1);
  }
  return !taken;
}

// Runs for a pick from the list and for each edit of the entry. When the text is a leader name of
// the selected nation, the sex follows that leader; other names leave the sex as the user set it.
static void races_leader_callback(GtkWidget *, gpointer)
{
  const char *name = gtk_entry_get_text(GTK_ENTRY(races_leader_entry()));

  if (selected_nation >= 0
      && check_nation_leader_name(selected_nation, name)) {
    // Stored directly as well, because setting a button that is already active emits no "toggled"
    // signal.
    selected_sex = get_nation_leader_sex(selected_nation, name) ? 1 : 0;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(races_sex[selected_sex]),
                                 TRUE);
  }
}

// The data pointer carries the button's index, 0 or 1, packed in when the signal was connected.
static void races_sex_callback(GtkWidget *, gpointer data)
{
  selected_sex = GPOINTER_TO_INT(data);
}

static void races_city_style_callback(GtkTreeSelection *select, gpointer)
{
  GtkTreeModel *model;
  GtkTreeIter it;

  if (gtk_tree_selection_get_selected(select, &model, &it)) {
    gint style;

    // Column 0 holds the style's index in city_styles, which may differ from the row number.
    gtk_tree_model_get(model, &it, 0, &style, -1);
    selected_city_style = style;
  } else {
    selected_city_style = -1;
  }
}

// Handles the dialog's buttons: OK checks the choices and sends them, Quit ends the program, and
// the remaining responses, such as closing the window, drop the connection.
static void races_response(GtkWidget *, gint response, gpointer)
{
  if (response == GTK_RESPONSE_ACCEPT) {
    char name[MAX_LEN_NAME];

    // Each failed check prints a message and returns with the dialog still open, so the user can
    // correct the choice and press OK again.
    if (selected_nation == -1) {
      append_output_window("You must select a nation.");
      return;
    }
    if (selected_sex == -1) {
      append_output_window("You must select your sex.");
      return;
    }
    if (selected_city_style == -1) {
      append_output_window("You must select your city style.");
      return;
    }
    // The check below runs on this copy, which is also what goes into the packet, so the name
    // tested is the name sent.
    sz_strlcpy(name, gtk_entry_get_text(GTK_ENTRY(races_leader_entry())));
    if (!is_sane_name(name)) {
      append_output_window("You must type a legal name.");
      return;
    }

    // The braces zero the whole packet, so no field goes out with stray stack contents.
    struct packet_alloc_nation packet {};

    packet.nation_no = selected_nation;
    sz_strlcpy(packet.name, name);
    packet.is_male = (selected_sex != 0);
    packet.city_style = selected_city_style;
    send_packet_alloc_nation(&aconnection, &packet);
    /* The dialog stays until the server answers. */
  } else if (response == GTK_RESPONSE_CLOSE) {
    // Leaves the whole client, not just the dialog.
    exit(EXIT_SUCCESS);
  } else {
    // Reached for Disconnect and also when the window manager closes the window, since GTK reports
    // that as a response of its own.
    popdown_races_dialog();
    disconnect_from_server();
  }
}

// Runs however the window goes away. A null races_shell is what the other functions take as
// "closed", so it has to be reset here.
static void races_destroy_callback(GtkWidget *, gpointer)
{
  races_leader_list.clear();
  races_shell = nullptr;
}

// Builds the page with the leader, sex and city style choices. The leader and sex signals are
// connected later, in create_races_dialog.
static GtkWidget *races_properties_page(void)
{
  GtkWidget *vbox = gtk_vbox_new(FALSE, 6);

  gtk_container_set_border_width(GTK_CONTAINER(vbox), 6);

  GtkWidget *table = gtk_table_new(4, 3, FALSE);

  gtk_table_set_col_spacing(GTK_TABLE(table), 0, 12);
  gtk_table_set_col_spacing(GTK_TABLE(table), 1, 12);
  gtk_table_set_row_spacings(GTK_TABLE(table), 2);
  // Has to follow the call above, which sets the spacing of all rows and would overwrite this
  // wider gap below the sex buttons.
  gtk_table_set_row_spacing(GTK_TABLE(table), 1, 12);
  gtk_box_pack_start(GTK_BOX(vbox), table, TRUE, TRUE, 0);

  /* Leader: a free entry with the nation's names in its list; Enter does
   * not activate the dialog's default. */
  races_leader = gtk_combo_box_entry_new_text();
  gtk_entry_set_activates_default(GTK_ENTRY(races_leader_entry()), FALSE);
  GtkWidget *label = gtk_label_new_with_mnemonic("_Leader:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), races_leader_entry());
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_table_attach(GTK_TABLE(table), label, 0, 1, 0, 1, GTK_FILL, GTK_FILL, 0,
                   0);
  gtk_table_attach(GTK_TABLE(table), races_leader, 1, 3, 0, 1, GTK_FILL,
                   GTK_FILL, 0, 0);

  races_sex[0] = gtk_radio_button_new_with_mnemonic(nullptr, "_Female");
  races_sex[1] = gtk_radio_button_new_with_mnemonic_from_widget(
      GTK_RADIO_BUTTON(races_sex[0]), "_Male");
  gtk_table_attach(GTK_TABLE(table), races_sex[0], 1, 2, 1, 2, GTK_FILL,
                   GTK_FILL, 0, 0);
  gtk_table_attach(GTK_TABLE(table), races_sex[1], 2, 3, 1, 2, GTK_FILL,
                   GTK_FILL, 0, 0);

  /* City styles a nation can start with. */
  GtkListStore *store =
      gtk_list_store_new(3, G_TYPE_INT, GDK_TYPE_PIXBUF, G_TYPE_STRING);

  for (int i = 0; i < game.styles_count; i++) {
    // Styles that need a tech are left out, so rows and style indices drift apart; column 0 keeps
    // the real index for races_city_style_callback.
    if (city_styles[i].techreq != A_NONE) {
      continue;
    }
    GdkPixbuf *img = nullptr;
    // The picture is the style's last tile. A style with no tiles gives -1 here and is listed by
    // name alone.
    const int last = city_styles[i].tiles_num - 1;

    if (last >= 0 && sprites.city.tile && sprites.city.tile[i]) {
      img = cropped_pixbuf(sprites.city.tile[i][last]);
    }
    GtkTreeIter it;

    gtk_list_store_append(store, &it);
    gtk_list_store_set(store, &it, 0, i, 1, img, 2, city_styles[i].name, -1);
    // The store holds its own reference to the picture, so the local one is dropped; the same goes
    // for the store once the view has it.
    if (img) {
      g_object_unref(img);
    }
  }
  races_city_style_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(races_city_style_list),
                                    FALSE);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(races_city_style_list), -1, nullptr,
      gtk_cell_renderer_pixbuf_new(), "pixbuf", 1, nullptr);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(races_city_style_list), -1, nullptr,
      gtk_cell_renderer_text_new(), "text", 2, nullptr);

  label = gtk_label_new_with_mnemonic("_City Styles:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), races_city_style_list);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_table_attach(GTK_TABLE(table), label, 0, 1, 2, 4, GTK_FILL, GTK_FILL, 0,
                   0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(sw), races_city_style_list);
  gtk_table_attach(GTK_TABLE(table), sw, 1, 3, 2, 4,
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), 0, 0);

  g_signal_connect(
      gtk_tree_view_get_selection(GTK_TREE_VIEW(races_city_style_list)),
      "changed", G_CALLBACK(races_city_style_callback), nullptr);
  return vbox;
}

static GtkWidget *races_legend_page(void)
{
  GtkWidget *vbox = gtk_vbox_new(FALSE, 6);

  gtk_container_set_border_width(GTK_CONTAINER(vbox), 6);

  GtkWidget *text = gtk_text_view_new();

  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(text), 6);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(text), 6);
  gtk_box_pack_start(GTK_BOX(vbox), text, TRUE, TRUE, 0);
  // The buffer belongs to the text view and no reference is taken, so it lasts as long as the
  // dialog does.
  races_text = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  return vbox;
}

// Builds the nation list. The columns are 0 nation index, 1 taken, 2 flag, 3 name and 4 class; the
// callbacks fetch them by these numbers, so a change of layout must be made in all of them.
static GtkWidget *races_nation_view(void)
{
  GtkListStore *store =
      gtk_list_store_new(5, G_TYPE_INT, G_TYPE_BOOLEAN, GDK_TYPE_PIXBUF,
                         G_TYPE_STRING, G_TYPE_STRING);

  for (int i = 0; i < game.playable_nation_count; i++) {
    struct nation_type *nation = &nations[i];
    GdkPixbuf *img = cropped_pixbuf(nation->flag_sprite);
    GtkTreeIter it;

    gtk_list_store_append(store, &it);
    // Nations start as free; races_toggles_set_sensitive marks the taken ones when the server's
    // list arrives.
    gtk_list_store_set(
        store, &it, 0, i, 1, FALSE, 2, img, 3, nation->name, 4,
        skip_intl_qualifier_prefix(nation->class_ ? nation->class_ : ""), -1);
    if (img) {
      g_object_unref(img);
    }
  }

  // Sorting happens in a layer above the store, so a view row is not a nation index. Nation 0 may
  // stand in row 12, which is why the index is read from column 0.
  GtkTreeModel *sorted =
      gtk_tree_model_sort_new_with_model(GTK_TREE_MODEL(store));

  g_object_unref(store);
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(sorted), 3,
                                       GTK_SORT_ASCENDING);
  GtkWidget *view = gtk_tree_view_new_with_model(sorted);

  g_object_unref(sorted);

  GtkTreeSelection *select = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));

  g_signal_connect(select, "changed", G_CALLBACK(races_nation_callback),
                   nullptr);
  gtk_tree_selection_set_select_function(select, races_selection_func, nullptr,
                                         nullptr);

  GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
      "Flag", gtk_cell_renderer_pixbuf_new(), "pixbuf", 2, nullptr);

  gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);

  GtkCellRenderer *render = gtk_cell_renderer_text_new();

  // Binding "strikethrough" to column 1 makes a nation appear crossed out as soon as its taken
  // flag is set in the store.
  col = gtk_tree_view_column_new_with_attributes("Nation", render, "text", 3,
                                                 "strikethrough", 1, nullptr);
  gtk_tree_view_column_set_sort_column_id(col, 3);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);

  render = gtk_cell_renderer_text_new();
  g_object_set(render, "style", PANGO_STYLE_ITALIC, nullptr);
  col = gtk_tree_view_column_new_with_attributes("Class", render, "text", 4,
                                                 "strikethrough", 1, nullptr);
  gtk_tree_view_column_set_sort_column_id(col, 4);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);
  return view;
}

// Builds the dialog without showing its window; popup_races_dialog presents it and makes the first
// selection, by which time the widgets the callbacks touch exist.
static void create_races_dialog(void)
{
  GtkWidget *shell = gtk_dialog_new_with_buttons(
      "What Nation Will You Be?", nullptr, GTK_DIALOG_MODAL, "_Disconnect",
      GTK_RESPONSE_CANCEL, GTK_STOCK_OK, GTK_RESPONSE_ACCEPT, nullptr);

  races_shell = shell;
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_default_size(GTK_WINDOW(shell), -1, 310);
  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_ACCEPT);

  GtkWidget *quit = gtk_button_new_from_stock(GTK_STOCK_QUIT);

  gtk_dialog_add_action_widget(GTK_DIALOG(shell), quit, GTK_RESPONSE_CLOSE);
  // Marks Quit as a secondary child, which sets it apart from Disconnect and OK at the other end
  // of the button row.
  gtk_button_box_set_child_secondary(
      GTK_BUTTON_BOX(GTK_DIALOG(shell)->action_area), quit, TRUE);
  gtk_widget_show(quit);

  GtkWidget *frame = gtk_frame_new("Select a nation");

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), frame, TRUE, TRUE, 0);

  GtkWidget *hbox = gtk_hbox_new(FALSE, 18);

  gtk_container_set_border_width(GTK_CONTAINER(hbox), 3);
  gtk_container_add(GTK_CONTAINER(frame), hbox);

  GtkWidget *vbox = gtk_vbox_new(FALSE, 2);

  gtk_box_pack_start(GTK_BOX(hbox), vbox, TRUE, TRUE, 0);

  races_nation_list = races_nation_view();

  GtkWidget *label = gtk_label_new_with_mnemonic("_Nations:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), races_nation_list);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_ALWAYS);
  gtk_container_add(GTK_CONTAINER(sw), races_nation_list);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

  GtkWidget *notebook = gtk_notebook_new();

  gtk_notebook_set_tab_pos(GTK_NOTEBOOK(notebook), GTK_POS_BOTTOM);
  gtk_box_pack_start(GTK_BOX(hbox), notebook, TRUE, TRUE, 0);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), races_properties_page(),
                           gtk_label_new_with_mnemonic("_Properties"));
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), races_legend_page(),
                           gtk_label_new_with_mnemonic("L_egend"));

  g_signal_connect(shell, "destroy", G_CALLBACK(races_destroy_callback),
                   nullptr);
  g_signal_connect(shell, "response", G_CALLBACK(races_response), nullptr);
  // The handler's id is saved, as select_random_leader needs it to block this one callback.
  races_leader_handler = g_signal_connect(
      races_leader, "changed", G_CALLBACK(races_leader_callback), nullptr);
  g_signal_connect(races_sex[0], "toggled", G_CALLBACK(races_sex_callback),
                   GINT_TO_POINTER(0));
  g_signal_connect(races_sex[1], "toggled", G_CALLBACK(races_sex_callback),
                   GINT_TO_POINTER(1));

  // Clears what an earlier dialog left behind, so OK is refused until a nation has been selected
  // in this one.
  selected_nation = -1;
  // Shows the contents but not the shell itself, which stays hidden until it is presented.
  gtk_widget_show_all(GTK_DIALOG(shell)->vbox);
}

/* Puts the cursor on a random free nation of the list; none when all are
 * taken. */
static void select_random_race(void)
{
  GtkTreeModel *model = races_model();
  int free_rows = 0;
  GtkTreeIter it;

  // Counts the free rows first, because the drawing loop below ends only when it hits one and
  // would spin forever if there were none.
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
       ok = gtk_tree_model_iter_next(model, &it)) {
    gboolean taken;

    gtk_tree_model_get(model, &it, 1, &taken, -1);
    if (!taken) {
      free_rows++;
    }
  }
  if (free_rows == 0 || game.playable_nation_count <= 0) {
    return;
  }

  // Draws rows until a free one comes up. With five rows and only row 3 free, draws of 0, 1, 2 or
  // 4 are thrown away and repeated. The number is a row of the sorted view, not a nation index.
  for (;;) {
    const int index = static_cast<int>(
        myrand(static_cast<RANDOM_TYPE>(game.playable_nation_count)));
    GtkTreePath *path = gtk_tree_path_new_from_indices(index, -1);
    // Starts as taken, so a row that cannot be found counts as a miss and leads to another draw.
    gboolean taken = TRUE;

    if (gtk_tree_model_get_iter(model, &it, path)) {
      gtk_tree_model_get(model, &it, 1, &taken, -1);
    }
    if (!taken) {
      // The cursor move selects the row, and races_nation_callback fills in the leader, style and
      // legend from there.
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(races_nation_list), path, nullptr,
                               FALSE);
      gtk_tree_path_free(path);
      return;
    }
    gtk_tree_path_free(path);
  }
}

void popup_races_dialog(void)
{
  if (!races_shell) {
    create_races_dialog();
  }
  gtk_window_present(GTK_WINDOW(races_shell));
  // Runs on each call, so popping up a dialog that is already open also moves it to a new random
  // nation.
  select_random_race();
}

// Does nothing when the dialog is closed. Destroying the shell runs races_destroy_callback, which
// resets races_shell.
void popdown_races_dialog(void)
{
  if (races_shell) {
    gtk_widget_destroy(races_shell);
  }
}

// Marks the nations listed in the packet as taken and moves the user off a nation that has just
// gone. While the dialog is closed the packet has no effect beyond the log line.
void races_toggles_set_sensitive(struct packet_nations_used *packet)
{
  freelog(LOG_DEBUG, "%d nations used:", packet->num_nations_used);
  if (!races_shell) {
    return;
  }

  /* The rows live in the store under the sorted view. */
  GtkTreeModel *sorted = races_model();
  GtkListStore *store = GTK_LIST_STORE(
      gtk_tree_model_sort_get_model(GTK_TREE_MODEL_SORT(sorted)));
  // Bounds the count from the packet before it is used to index nations_used: -1 becomes 0, and
  // anything above MAX_NUM_PLAYERS becomes MAX_NUM_PLAYERS.
  const int used = CLIP(0, packet->num_nations_used, MAX_NUM_PLAYERS);
  GtkTreeIter it;

  for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &it);
       ok; ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(store), &it)) {
    gint nation;
    // Worked out afresh for each row, so a nation missing from the new packet becomes free again.
    gboolean taken = FALSE;

    gtk_tree_model_get(GTK_TREE_MODEL(store), &it, 0, &nation, -1);
    for (int i = 0; i < used; i++) {
      if (packet->nations_used[i] == nation) {
        taken = TRUE;
        break;
      }
    }
    gtk_list_store_set(store, &it, 1, taken, -1);
  }

  GtkTreePath *path;

  // Returns a newly allocated path that must be freed, or null when there is no cursor yet.
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(races_nation_list), &path, nullptr);
  if (path) {
    gboolean taken = FALSE;

    // The path comes from the view, so it is looked up in the sorted model; in the store the same
    // path could name another nation.
    if (gtk_tree_model_get_iter(sorted, &it, path)) {
      gtk_tree_model_get(sorted, &it, 1, &taken, -1);
    }
    gtk_tree_path_free(path);
    // The nation under the cursor was taken by someone else, so another free one is chosen; if
    // none is left, the cursor stays where it is.
    if (taken) {
      select_random_race();
    }
  }
}
