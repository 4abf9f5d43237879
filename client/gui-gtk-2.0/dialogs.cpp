/* Unit action dialogs, the nation selection dialog, and the message and
 * unit selection dialogs. */
#include "dialogs.h"

#include <gtk/gtk.h>

#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "chatline_common.h"
#include "city.h"
#include "citydlg_g.h"
#include "climisc.h"
#include "clinet.h"
#include "control.h"
#include "game.h"
#include "government.h"
#include "graphics.h"
#include "gtkpixcomm.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapview.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "nation.h"
#include "options.h"
#include "packets.h"
#include "packhand.h"
#include "player.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "tilespec.h"
#include "unit.h"
#include "zyrclient.h"

/**************************************************************************
  Nation selection
**************************************************************************/

static GtkWidget *races_shell;
static GtkWidget *races_nation_list;
static GtkWidget *races_leader;
static std::vector<std::string> races_leader_list;
static GtkWidget *races_sex[2];
static GtkWidget *races_city_style_list;
static GtkTextBuffer *races_text;

static int selected_nation = -1;
static int selected_sex = 0;
static int selected_city_style = 0;

static gulong races_leader_handler;

static void select_random_race(void);

/* A sprite's picture with its blank border cut away; the caller owns the
 * pixbuf. */
static GdkPixbuf *cropped_pixbuf(struct Sprite *sprite)
{
  if (!sprite) {
    return nullptr;
  }
  struct Sprite *cropped = crop_blankspace(sprite);

  if (!cropped) {
    return nullptr;
  }
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_sprite(cropped);

  free_sprite(cropped);
  return pixbuf;
}

static GtkTreeModel *races_model(void)
{
  return gtk_tree_view_get_model(GTK_TREE_VIEW(races_nation_list));
}

static GtkWidget *races_leader_entry(void)
{
  return gtk_bin_get_child(GTK_BIN(races_leader));
}

static bool nation_is_listed_leader(const char *name)
{
  for (const std::string &leader : races_leader_list) {
    if (leader == name) {
      return true;
    }
  }
  return false;
}

static void select_random_leader(void)
{
  GtkEntry *entry = GTK_ENTRY(races_leader_entry());
  const std::string typed = gtk_entry_get_text(entry);
  /* A name the user typed survives the change of nation. */
  const bool keep = !typed.empty() && !nation_is_listed_leader(typed.c_str());

  int dim = 0;
  struct leader *leaders = get_nation_leaders(selected_nation, &dim);
  std::vector<std::string> names;

  for (int i = 0; i < dim; i++) {
    names.emplace_back(leaders[i].name);
  }

  g_signal_handler_block(races_leader, races_leader_handler);
  GtkListStore *store =
      GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(races_leader)));

  gtk_list_store_clear(store);
  for (const std::string &name : names) {
    gtk_combo_box_append_text(GTK_COMBO_BOX(races_leader), name.c_str());
  }
  gtk_entry_set_text(entry, "");
  g_signal_handler_unblock(races_leader, races_leader_handler);
  races_leader_list = std::move(names);

  if (keep) {
    gtk_entry_set_text(entry, typed.c_str());
  } else if (!races_leader_list.empty()) {
    const int choice = static_cast<int>(
        myrand(static_cast<RANDOM_TYPE>(races_leader_list.size())));

    gtk_combo_box_set_active(GTK_COMBO_BOX(races_leader), choice);
  }
}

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
  if (taken) {
    select_random_race();
    return;
  }

  select_random_leader();

  /* The row of the nation's style among the basic styles listed. */
  const int style = get_nation_city_style(selected_nation);
  int row = 0;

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

  gtk_tree_view_set_cursor(GTK_TREE_VIEW(races_city_style_list), path, nullptr,
                           FALSE);
  gtk_tree_path_free(path);

  const char *legend = nations[selected_nation].legend;

  gtk_text_buffer_set_text(races_text, legend ? legend : "", -1);
}

static gboolean races_selection_func(GtkTreeSelection *, GtkTreeModel *model,
                                     GtkTreePath *path,
                                     gboolean path_currently_selected,
                                     gpointer)
{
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

static void races_leader_callback(GtkWidget *, gpointer)
{
  const char *name = gtk_entry_get_text(GTK_ENTRY(races_leader_entry()));

  if (selected_nation >= 0
      && check_nation_leader_name(selected_nation, name)) {
    selected_sex = get_nation_leader_sex(selected_nation, name) ? 1 : 0;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(races_sex[selected_sex]),
                                 TRUE);
  }
}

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

    gtk_tree_model_get(model, &it, 0, &style, -1);
    selected_city_style = style;
  } else {
    selected_city_style = -1;
  }
}

static void races_response(GtkWidget *, gint response, gpointer)
{
  if (response == GTK_RESPONSE_ACCEPT) {
    char name[MAX_LEN_NAME];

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
    sz_strlcpy(name, gtk_entry_get_text(GTK_ENTRY(races_leader_entry())));
    if (!is_sane_name(name)) {
      append_output_window("You must type a legal name.");
      return;
    }

    struct packet_alloc_nation packet {};

    packet.nation_no = selected_nation;
    sz_strlcpy(packet.name, name);
    packet.is_male = (selected_sex != 0);
    packet.city_style = selected_city_style;
    send_packet_alloc_nation(&aconnection, &packet);
    /* The dialog stays until the server answers. */
  } else if (response == GTK_RESPONSE_CLOSE) {
    exit(EXIT_SUCCESS);
  } else {
    popdown_races_dialog();
    disconnect_from_server();
  }
}

static void races_destroy_callback(GtkWidget *, gpointer)
{
  races_leader_list.clear();
  races_shell = nullptr;
}

static GtkWidget *races_properties_page(void)
{
  GtkWidget *vbox = gtk_vbox_new(FALSE, 6);

  gtk_container_set_border_width(GTK_CONTAINER(vbox), 6);

  GtkWidget *table = gtk_table_new(4, 3, FALSE);

  gtk_table_set_col_spacing(GTK_TABLE(table), 0, 12);
  gtk_table_set_col_spacing(GTK_TABLE(table), 1, 12);
  gtk_table_set_row_spacings(GTK_TABLE(table), 2);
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
    if (city_styles[i].techreq != A_NONE) {
      continue;
    }
    GdkPixbuf *img = nullptr;
    const int last = city_styles[i].tiles_num - 1;

    if (last >= 0 && sprites.city.tile && sprites.city.tile[i]) {
      img = cropped_pixbuf(sprites.city.tile[i][last]);
    }
    GtkTreeIter it;

    gtk_list_store_append(store, &it);
    gtk_list_store_set(store, &it, 0, i, 1, img, 2, city_styles[i].name, -1);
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
  races_text = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  return vbox;
}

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
    gtk_list_store_set(
        store, &it, 0, i, 1, FALSE, 2, img, 3, nation->name, 4,
        skip_intl_qualifier_prefix(nation->class_ ? nation->class_ : ""), -1);
    if (img) {
      g_object_unref(img);
    }
  }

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
  races_leader_handler = g_signal_connect(
      races_leader, "changed", G_CALLBACK(races_leader_callback), nullptr);
  g_signal_connect(races_sex[0], "toggled", G_CALLBACK(races_sex_callback),
                   GINT_TO_POINTER(0));
  g_signal_connect(races_sex[1], "toggled", G_CALLBACK(races_sex_callback),
                   GINT_TO_POINTER(1));

  selected_nation = -1;
  gtk_widget_show_all(GTK_DIALOG(shell)->vbox);
}

/* Puts the cursor on a random free nation of the list; none when all are
 * taken. */
static void select_random_race(void)
{
  GtkTreeModel *model = races_model();
  int free_rows = 0;
  GtkTreeIter it;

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

  for (;;) {
    const int index = static_cast<int>(
        myrand(static_cast<RANDOM_TYPE>(game.playable_nation_count)));
    GtkTreePath *path = gtk_tree_path_new_from_indices(index, -1);
    gboolean taken = TRUE;

    if (gtk_tree_model_get_iter(model, &it, path)) {
      gtk_tree_model_get(model, &it, 1, &taken, -1);
    }
    if (!taken) {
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
  select_random_race();
}

void popdown_races_dialog(void)
{
  if (races_shell) {
    gtk_widget_destroy(races_shell);
  }
}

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
  const int used = CLIP(0, packet->num_nations_used, MAX_NUM_PLAYERS);
  GtkTreeIter it;

  for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &it);
       ok; ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(store), &it)) {
    gint nation;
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

  gtk_tree_view_get_cursor(GTK_TREE_VIEW(races_nation_list), &path, nullptr);
  if (path) {
    gboolean taken = FALSE;

    if (gtk_tree_model_get_iter(sorted, &it, path)) {
      gtk_tree_model_get(sorted, &it, 1, &taken, -1);
    }
    gtk_tree_path_free(path);
    if (taken) {
      select_random_race();
    }
  }
}

/**************************************************************************
  Server notifications
**************************************************************************/

static void transient_when_on_top(GtkWidget *shell)
{
  if (dialogs_on_top && toplevel) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
}

static void destroy_on_response(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

/* An etched scrolled window around the child, scrolling only up and
 * down; a child that cannot scroll itself goes in a viewport. */
static GtkWidget *vertical_scroller(GtkWidget *child, GtkPolicyType vpolicy,
                                    bool viewport)
{
  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 vpolicy);
  if (viewport) {
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(sw), child);
  } else {
    gtk_container_add(GTK_CONTAINER(sw), child);
  }
  return sw;
}

static GtkWidget *notify_label(const char *text)
{
  GtkWidget *label = gtk_label_new(text);

  gtk_widget_set_name(label, "notify label");
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_LEFT);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.0);
  return label;
}

void popup_notify_dialog(char *caption, char *headline, char *lines)
{
  GtkWidget *shell = gtk_dialog_new_with_buttons(
      caption, nullptr, static_cast<GtkDialogFlags>(0), GTK_STOCK_CLOSE,
      GTK_RESPONSE_CLOSE, nullptr);

  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_CLOSE);
  gtk_window_set_type_hint(GTK_WINDOW(shell), GDK_WINDOW_TYPE_HINT_NORMAL);
  transient_when_on_top(shell);
  g_signal_connect(shell, "response", G_CALLBACK(destroy_on_response),
                   nullptr);
  gtk_widget_set_name(shell, "Quorvan");

  GtkWidget *vbox = GTK_DIALOG(shell)->vbox;

  gtk_box_pack_start(GTK_BOX(vbox), notify_label(headline), FALSE, FALSE, 0);

  gtk_box_pack_start(
      GTK_BOX(vbox),
      vertical_scroller(notify_label(lines), GTK_POLICY_AUTOMATIC, true), TRUE,
      TRUE, 0);

  gtk_widget_set_size_request(shell, -1, 265);
  /* Wide enough for its caption in the title bar, with the title bar's
   * buttons (a report with few lines is narrow). */
  PangoLayout *layout = gtk_widget_create_pango_layout(shell, caption);
  int title_width = 0, title_height = 0;

  pango_layout_get_pixel_size(layout, &title_width, &title_height);
  g_object_unref(layout);
  gtk_window_set_default_size(GTK_WINDOW(shell), title_width + 120, -1);
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_widget_show_all(vbox);
  gtk_window_present(GTK_WINDOW(shell));
}

static void notify_goto_response(GtkWidget *w, gint response, gpointer)
{
  const int x = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "x"));
  const int y = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "y"));

  /* The map may have gone (a new game) while the window was open. */
  const bool on_map = !map_is_empty() && is_normal_map_pos(x, y);

  if (response == 1 && on_map) {
    center_tile_mapcanvas(x, y);
  } else if (response == 2 && on_map) {
    struct city *pcity = map_get_city(x, y);

    if (center_when_popup_city) {
      center_tile_mapcanvas(x, y);
    }
    if (pcity) {
      popup_city_dialog(pcity, false);
    }
  }
  gtk_widget_destroy(w);
}

void popup_notify_goto_dialog(char *headline, char *lines, int x, int y)
{
  GtkWidget *shell = gtk_dialog_new_with_buttons(
      headline, nullptr, static_cast<GtkDialogFlags>(0), nullptr);

  transient_when_on_top(shell);
  gtk_window_set_type_hint(GTK_WINDOW(shell), GDK_WINDOW_TYPE_HINT_NORMAL);

  GtkWidget *label = gtk_label_new(lines);

  gtk_container_add(GTK_CONTAINER(GTK_DIALOG(shell)->vbox), label);
  gtk_widget_show(label);

  GtkWidget *goto_button =
      gtk_stockbutton_new(GTK_STOCK_JUMP_TO, "_Goto location");

  gtk_dialog_add_action_widget(GTK_DIALOG(shell), goto_button, 1);
  gtk_widget_show(goto_button);

  GtkWidget *popup_button =
      gtk_stockbutton_new(GTK_STOCK_ZOOM_IN, "_Popup City");

  gtk_dialog_add_action_widget(GTK_DIALOG(shell), popup_button, 2);
  gtk_widget_show(popup_button);
  gtk_dialog_add_button(GTK_DIALOG(shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_CLOSE);

  /* The position comes from the server: anything off the map counts as
   * no position. */
  const bool at =
      x != -1 && y != -1 && !map_is_empty() && is_normal_map_pos(x, y);

  if (!at) {
    gtk_widget_set_sensitive(goto_button, FALSE);
    gtk_widget_set_sensitive(popup_button, FALSE);
  } else {
    struct city *pcity = map_get_city(x, y);

    gtk_widget_set_sensitive(popup_button,
                             pcity && game.player_ptr
                                 && city_owner(pcity) == game.player_ptr);
  }
  g_object_set_data(G_OBJECT(shell), "x", GINT_TO_POINTER(at ? x : -1));
  g_object_set_data(G_OBJECT(shell), "y", GINT_TO_POINTER(at ? y : -1));

  g_signal_connect(shell, "response", G_CALLBACK(notify_goto_response),
                   nullptr);
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_widget_show(shell);
}

/**************************************************************************
  Diplomat and spy actions
**************************************************************************/

/* The incite cost the server gives for a city that cannot be incited. */
constexpr int INCITE_IMPOSSIBLE_COST = 1000000000;

GtkWidget *diplomat_dialog;
static int diplomat_id;
static int diplomat_target_id;

GtkWidget *spy_tech_shell;
static int steal_advance;
GtkWidget *spy_sabotage_shell;
static int sabotage_improvement;
/* The bribe or incite answer (information or question) while it is up. */
GtkWidget *diplomat_question_shell;

static void close_diplomat_dialog(void)
{
  if (diplomat_dialog) {
    gtk_widget_destroy(diplomat_dialog);
  }
}

/* Whether the acting unit and its target, looked up again by id, are
 * still there: either may have gone while the player was choosing.  When
 * one has, the whole diplomat dialog closes and nothing is sent. */
static bool diplomat_target_present(bool city_target)
{
  const bool present =
      find_unit_by_id(diplomat_id)
      && (city_target ? find_city_by_id(diplomat_target_id) != nullptr
                      : find_unit_by_id(diplomat_target_id) != nullptr);

  if (!present) {
    close_diplomat_dialog();
  }
  return present;
}

/* Sends an action against the target (a city or a unit) and ends the
 * dialog. */
static void diplomat_action(bool city_target, enum diplomat_actions action,
                            int value)
{
  if (diplomat_target_present(city_target)) {
    request_diplomat_action(action, diplomat_id, diplomat_target_id, value);
    close_diplomat_dialog();
  }
}

static void diplomat_city_action(enum diplomat_actions action, int value)
{
  diplomat_action(true, action, value);
}

static void send_incite_inq(int target)
{
  struct packet_generic_integer packet {};

  packet.value = target;
  send_packet_generic_integer(&aconnection, PACKET_INCITE_INQ, &packet);
}

static void diplomat_embassy_callback(GtkWidget *, gpointer)
{
  diplomat_city_action(DIPLOMAT_EMBASSY, 0);
}

static void diplomat_investigate_callback(GtkWidget *, gpointer)
{
  diplomat_city_action(DIPLOMAT_INVESTIGATE, 0);
}

static void diplomat_sabotage_callback(GtkWidget *, gpointer)
{
  diplomat_city_action(DIPLOMAT_SABOTAGE, -1);
}

static void spy_poison_callback(GtkWidget *, gpointer)
{
  diplomat_city_action(SPY_POISON, 0);
}

static void diplomat_steal_callback(GtkWidget *, gpointer)
{
  diplomat_city_action(DIPLOMAT_STEAL, 0);
}

/* The server answers with the city's improvements, which open the
 * sabotage dialog; the action dialog stays hidden meanwhile. */
static void spy_request_sabotage_list(GtkWidget *, gpointer)
{
  if (diplomat_target_present(true)) {
    request_diplomat_action(SPY_GET_SABOTAGE_LIST, diplomat_id,
                            diplomat_target_id, 0);
  }
}

static void diplomat_incite_callback(GtkWidget *, gpointer)
{
  if (diplomat_target_present(true)) {
    send_incite_inq(diplomat_target_id);
  }
}

static void diplomat_keep_moving_callback(GtkWidget *, gpointer)
{
  if (diplomat_target_present(true)) {
    const struct unit *pdiplomat = find_unit_by_id(diplomat_id);
    const struct city *pcity = find_city_by_id(diplomat_target_id);

    if (!same_pos(pdiplomat->x, pdiplomat->y, pcity->x, pcity->y)) {
      request_diplomat_action(DIPLOMAT_MOVE, diplomat_id, diplomat_target_id,
                              0);
    }
    close_diplomat_dialog();
  }
}

static void diplomat_cancel_callback(GtkWidget *, gpointer)
{
  close_diplomat_dialog();
}

static void diplomat_bribe_callback(GtkWidget *, gpointer)
{
  if (diplomat_target_present(false)) {
    send_incite_inq(diplomat_target_id);
  }
}

static void spy_sabotage_unit_callback(GtkWidget *, gpointer)
{
  diplomat_action(false, SPY_SABOTAGE_UNIT, 0);
}

static void diplomat_destroy_callback(GtkWidget *, gpointer)
{
  diplomat_dialog = nullptr;
  /* The follow-ups act for this diplomat only: they go with it, before a
   * next arrival takes over the ids. */
  if (spy_tech_shell) {
    gtk_widget_destroy(spy_tech_shell);
  }
  if (spy_sabotage_shell) {
    gtk_widget_destroy(spy_sabotage_shell);
  }
  if (diplomat_question_shell) {
    gtk_widget_destroy(diplomat_question_shell);
  }
  /* Closed because the game ended: the queued arrivals are for a game
   * that is over. */
  if (get_client_state() == CLIENT_GAME_RUNNING_STATE) {
    process_diplomat_arrival(nullptr, 0);
  }
}

static void spy_steal_popup(GtkWidget *, gpointer);

struct diplomat_button {
  const char *label;
  void (*callback)(GtkWidget *, gpointer);
  enum diplomat_actions needs;
};

void popup_diplomat_dialog(struct unit *punit, int dest_x, int dest_y)
{
  if (!punit || map_is_empty() || !is_normal_map_pos(dest_x, dest_y)) {
    return;
  }
  struct city *pcity = map_get_city(dest_x, dest_y);
  GtkWidget *shell;

  diplomat_id = punit->id;

  if (pcity) {
    const bool spy = unit_flag(punit, F_SPY);
    char text[128];

    diplomat_target_id = pcity->id;
    my_snprintf(text, sizeof(text),
                "Your %s has arrived at %s.\nWhat is your command?",
                unit_name(punit->type), pcity->name);

    static constexpr diplomat_button diplomat_buttons[] = {
        {"Establish _Embassy", diplomat_embassy_callback, DIPLOMAT_EMBASSY},
        {"_Investigate City", diplomat_investigate_callback,
         DIPLOMAT_INVESTIGATE},
        {"_Sabotage City", diplomat_sabotage_callback, DIPLOMAT_SABOTAGE},
        {"Steal _Technology", diplomat_steal_callback, DIPLOMAT_STEAL},
        {"Incite a _Revolt", diplomat_incite_callback, DIPLOMAT_INCITE},
        {"_Keep moving", diplomat_keep_moving_callback, DIPLOMAT_MOVE},
    };
    static constexpr diplomat_button spy_buttons[] = {
        {"Establish _Embassy", diplomat_embassy_callback, DIPLOMAT_EMBASSY},
        {"_Investigate City (free)", diplomat_investigate_callback,
         DIPLOMAT_INVESTIGATE},
        {"_Poison City", spy_poison_callback, SPY_POISON},
        {"Industrial _Sabotage", spy_request_sabotage_list, DIPLOMAT_SABOTAGE},
        {"Steal _Technology", spy_steal_popup, DIPLOMAT_STEAL},
        {"Incite a _Revolt", diplomat_incite_callback, DIPLOMAT_INCITE},
        {"_Keep moving", diplomat_keep_moving_callback, DIPLOMAT_MOVE},
    };
    const diplomat_button *buttons = spy ? spy_buttons : diplomat_buttons;
    const int n = spy ? static_cast<int>(std::size(spy_buttons))
                      : static_cast<int>(std::size(diplomat_buttons));

    shell = message_dialog_start(GTK_WINDOW(toplevel),
                                 spy ? "Choose Your Spy's Strategy"
                                     : " Choose Your Diplomat's Strategy",
                                 text);
    for (int i = 0; i < n; i++) {
      message_dialog_add(shell, buttons[i].label,
                         G_CALLBACK(buttons[i].callback), nullptr);
    }
    message_dialog_add(shell, GTK_STOCK_CANCEL,
                       G_CALLBACK(diplomat_cancel_callback), nullptr);
    for (int i = 0; i < n; i++) {
      message_dialog_button_set_sensitive(
          shell, i,
          diplomat_can_do_action(punit, buttons[i].needs, dest_x, dest_y));
    }
  } else {
    struct tile *ptile = map_get_tile(dest_x, dest_y);

    if (unit_list_size(&ptile->units) == 0) {
      return;
    }
    diplomat_target_id = unit_list_get(&ptile->units, 0)->id;
    shell = message_dialog_start(
        GTK_WINDOW(toplevel), "Subvert Enemy Unit",
        unit_flag(punit, F_SPY) ? "Sir, the spy is waiting for your command"
                                : "Sir, the diplomat is waiting for your "
                                  "command");
    message_dialog_add(shell, "_Bribe Enemy Unit",
                       G_CALLBACK(diplomat_bribe_callback), nullptr);
    message_dialog_add(shell, "_Sabotage Enemy Unit",
                       G_CALLBACK(spy_sabotage_unit_callback), nullptr);
    message_dialog_add(shell, GTK_STOCK_CANCEL,
                       G_CALLBACK(diplomat_cancel_callback), nullptr);
    message_dialog_button_set_sensitive(
        shell, 0,
        diplomat_can_do_action(punit, DIPLOMAT_BRIBE, dest_x, dest_y));
    message_dialog_button_set_sensitive(
        shell, 1,
        diplomat_can_do_action(punit, SPY_SABOTAGE_UNIT, dest_x, dest_y));
  }

  /* A follow-up dialog still refers to the hidden action dialog. */
  message_dialog_set_hide(shell, true);
  diplomat_dialog = shell;
  g_signal_connect(shell, "destroy", G_CALLBACK(diplomat_destroy_callback),
                   nullptr);
  message_dialog_end(shell);
}

bool diplomat_dialog_is_open(void)
{
  return diplomat_dialog != nullptr;
}

/* A follow-up answers for the dialog's own target only. */
static bool is_diplomat_target(int id, const char *what)
{
  if (diplomat_dialog && id == diplomat_target_id) {
    return true;
  }
  freelog(LOG_VERBOSE, "%s for %d, which no diplomat is waiting at", what, id);
  return false;
}

static void diplomat_question_destroy(GtkWidget *, gpointer)
{
  diplomat_question_shell = nullptr;
}

/* Shows a bribe or incite answer; its end also ends the action dialog. */
static void show_diplomat_question(GtkWidget *shell, const char *title,
                                   GCallback response)
{
  gtk_window_set_title(GTK_WINDOW(shell), title);
  transient_when_on_top(shell);
  diplomat_question_shell = shell;
  g_signal_connect(shell, "destroy", G_CALLBACK(diplomat_question_destroy),
                   nullptr);
  g_signal_connect(shell, "response", response, nullptr);
  gtk_window_present(GTK_WINDOW(shell));
}

static void end_diplomat_question(GtkWidget *w)
{
  gtk_widget_destroy(w);
  close_diplomat_dialog();
}

static void bribe_response(GtkWidget *w, gint response, gpointer)
{
  if (response == GTK_RESPONSE_YES) {
    diplomat_action(false, DIPLOMAT_BRIBE, 0);
  }
  if (diplomat_question_shell == w) {
    end_diplomat_question(w);
  }
}

static void unbribable_ok(GtkWidget *, gpointer)
{
  close_diplomat_dialog();
}

void popup_bribe_dialog(struct unit *punit)
{
  if (!punit || !game.player_ptr
      || !is_diplomat_target(punit->id, "bribe cost")
      || diplomat_question_shell) {
    return;
  }
  if (unit_flag(punit, F_UNBRIBABLE)) {
    GtkWidget *shell = popup_message_dialog(
        GTK_WINDOW(toplevel), "Ooops...", "This unit cannot be bribed!",
        GTK_STOCK_OK, G_CALLBACK(unbribable_ok), nullptr, nullptr);

    diplomat_question_shell = shell;
    g_signal_connect(shell, "destroy", G_CALLBACK(diplomat_question_destroy),
                     nullptr);
    gtk_window_present(GTK_WINDOW(shell));
    return;
  }

  const int cost = punit->bribe_cost;
  const int gold = game.player_ptr->economic.gold;
  GtkWidget *shell;

  if (gold >= cost) {
    shell = gtk_message_dialog_new(
        nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_YES_NO,
        "Bribe unit for %d gold?\nTreasury contains %d gold.", cost, gold);
    show_diplomat_question(shell, "Bribe Enemy Unit",
                           G_CALLBACK(bribe_response));
  } else {
    shell = gtk_message_dialog_new(
        nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_INFO,
        GTK_BUTTONS_CLOSE,
        "Bribing the unit costs %d gold.\nTreasury contains %d gold.", cost,
        gold);
    show_diplomat_question(shell, "Traitors Demand Too Much!",
                           G_CALLBACK(bribe_response));
  }
}

static void incite_response(GtkWidget *w, gint response, gpointer)
{
  if (response == GTK_RESPONSE_YES) {
    diplomat_city_action(DIPLOMAT_INCITE, 0);
  }
  if (diplomat_question_shell == w) {
    end_diplomat_question(w);
  }
}

void popup_incite_dialog(struct city *pcity)
{
  if (!pcity || !game.player_ptr
      || !is_diplomat_target(pcity->id, "incite cost")
      || diplomat_question_shell) {
    return;
  }
  const int cost = pcity->incite_revolt_cost;
  const int gold = game.player_ptr->economic.gold;
  GtkWidget *shell;
  const char *title;

  if (cost == INCITE_IMPOSSIBLE_COST) {
    shell = gtk_message_dialog_new(
        GTK_WINDOW(toplevel), static_cast<GtkDialogFlags>(0), GTK_MESSAGE_INFO,
        GTK_BUTTONS_CLOSE, "You can't incite a revolt in %s.", pcity->name);
    title = "City can't be incited!";
  } else if (gold >= cost) {
    shell = gtk_message_dialog_new(
        GTK_WINDOW(toplevel), static_cast<GtkDialogFlags>(0),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
        "Incite a revolt for %d gold?\nTreasury contains %d gold.", cost,
        gold);
    title = "Incite a Revolt!";
  } else {
    shell = gtk_message_dialog_new(
        GTK_WINDOW(toplevel), static_cast<GtkDialogFlags>(0), GTK_MESSAGE_INFO,
        GTK_BUTTONS_CLOSE,
        "Inciting a revolt costs %d gold.\nTreasury contains %d gold.", cost,
        gold);
    title = "Traitors Demand Too Much!";
  }
  show_diplomat_question(shell, title, G_CALLBACK(incite_response));
}

/* The steal and sabotage dialogs: a list of (name, value) under a frame,
 * with Cancel and an accept button that needs a chosen row. */
static GtkWidget *create_choice_dialog(const char *title, const char *accept,
                                       const char *frame_title,
                                       const char *list_label,
                                       GtkListStore *store,
                                       GCallback selection_changed,
                                       GCallback response, GCallback destroyed)
{
  GtkWidget *shell = gtk_dialog_new_with_buttons(
      title, nullptr, static_cast<GtkDialogFlags>(0), GTK_STOCK_CANCEL,
      GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);

  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_ACCEPT);
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_MOUSE);
  transient_when_on_top(shell);

  GtkWidget *frame = gtk_frame_new(frame_title);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), frame, TRUE, TRUE, 0);

  GtkWidget *vbox = gtk_vbox_new(FALSE, 6);

  gtk_container_add(GTK_CONTAINER(frame), vbox);

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));

  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              gtk_cell_renderer_text_new(),
                                              "text", 0, nullptr);

  GtkWidget *label = gtk_label_new_with_mnemonic(list_label);

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), view);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);

  GtkWidget *sw = vertical_scroller(view, GTK_POLICY_ALWAYS, false);

  gtk_widget_set_size_request(sw, -1, 200);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

  gtk_dialog_set_response_sensitive(GTK_DIALOG(shell), GTK_RESPONSE_ACCEPT,
                                    FALSE);
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed",
                   selection_changed, shell);
  g_signal_connect(shell, "destroy", destroyed, nullptr);
  g_signal_connect(shell, "response", response, nullptr);

  gtk_widget_show_all(GTK_DIALOG(shell)->vbox);

  GtkTreePath *path = gtk_tree_path_new_first();

  gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  gtk_window_present(GTK_WINDOW(shell));
  return shell;
}

/* The chosen row's value, or none when no row is selected. */
static bool chosen_value(GtkTreeSelection *select, int *value)
{
  GtkTreeModel *model;
  GtkTreeIter it;

  if (!gtk_tree_selection_get_selected(select, &model, &it)) {
    return false;
  }
  gint v;

  gtk_tree_model_get(model, &it, 1, &v, -1);
  *value = v;
  return true;
}

static void add_choice(GtkListStore *store, const char *name, int value)
{
  GtkTreeIter it;

  gtk_list_store_append(store, &it);
  gtk_list_store_set(store, &it, 0, name, 1, value, -1);
}

/* Advances the victim knows and we do not, then the spy's own choice. */
static GtkListStore *create_advances_list(struct player *pplayer,
                                          struct player *pvictim)
{
  GtkListStore *store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);

  if (!pvictim) {
    return store;
  }
  bool any = false;

  for (int i = 1; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(pvictim, i) == TECH_KNOWN
        && get_invention(pplayer, i) != TECH_KNOWN) {
      add_choice(store, advances[i].name, i);
      any = true;
    }
  }
  if (any) {
    add_choice(store, "At Spy's Discretion", game.num_tech_types);
  }
  return store;
}

static void spy_advances_callback(GtkTreeSelection *select, gpointer data)
{
  int value;

  if (!chosen_value(select, &value)) {
    value = 0;
  }
  steal_advance = value;
  gtk_dialog_set_response_sensitive(GTK_DIALOG(data), GTK_RESPONSE_ACCEPT,
                                    value > 0);
}

static void spy_advances_response(GtkWidget *, gint response, gpointer)
{
  if (response == GTK_RESPONSE_ACCEPT && steal_advance > 0) {
    diplomat_city_action(DIPLOMAT_STEAL, steal_advance);
  }
  if (spy_tech_shell) {
    gtk_widget_destroy(spy_tech_shell);
  }
  close_diplomat_dialog();
}

static void spy_tech_destroy(GtkWidget *, gpointer)
{
  spy_tech_shell = nullptr;
}

static void spy_steal_popup(GtkWidget *, gpointer)
{
  if (spy_tech_shell || !game.player_ptr || !diplomat_target_present(true)) {
    return;
  }
  struct city *pcity = find_city_by_id(diplomat_target_id);

  steal_advance = 0;
  spy_tech_shell = create_choice_dialog(
      "Steal Technology", "_Steal", "Select Advance to Steal",
      "_Advances:", create_advances_list(game.player_ptr, city_owner(pcity)),
      G_CALLBACK(spy_advances_callback), G_CALLBACK(spy_advances_response),
      G_CALLBACK(spy_tech_destroy));
}

/* City production, the city's improvements but the palace and wonders, and
 * the spy's own choice. */
static GtkListStore *create_improvements_list(struct city *pcity)
{
  GtkListStore *store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);

  add_choice(store, "City Production", -1);
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (i != B_PALACE && !is_wonder(i) && city_got_building(pcity, i)) {
      add_choice(store, get_impr_name_ex(pcity, i), i);
    }
  }
  add_choice(store, "At Spy's Discretion", B_LAST);
  return store;
}

static void spy_improvements_callback(GtkTreeSelection *select, gpointer data)
{
  int value;

  if (!chosen_value(select, &value)) {
    value = -2;
  }
  sabotage_improvement = value;
  gtk_dialog_set_response_sensitive(GTK_DIALOG(data), GTK_RESPONSE_ACCEPT,
                                    value >= -1);
}

static void spy_improvements_response(GtkWidget *, gint response, gpointer)
{
  if (response == GTK_RESPONSE_ACCEPT && sabotage_improvement >= -1) {
    /* Production travels as 0, improvement i as i + 1. */
    diplomat_city_action(DIPLOMAT_SABOTAGE, sabotage_improvement + 1);
  }
  if (spy_sabotage_shell) {
    gtk_widget_destroy(spy_sabotage_shell);
  }
  close_diplomat_dialog();
}

static void spy_sabotage_destroy(GtkWidget *, gpointer)
{
  spy_sabotage_shell = nullptr;
}

void popup_sabotage_dialog(struct city *pcity)
{
  if (!pcity || spy_sabotage_shell
      || !is_diplomat_target(pcity->id, "sabotage list")) {
    return;
  }
  sabotage_improvement = -2;
  spy_sabotage_shell = create_choice_dialog(
      "Sabotage Improvements", "_Sabotage", "Select Improvement to Sabotage",
      "_Improvements:", create_improvements_list(pcity),
      G_CALLBACK(spy_improvements_callback),
      G_CALLBACK(spy_improvements_response), G_CALLBACK(spy_sabotage_destroy));
}

/**************************************************************************
  Caravans
**************************************************************************/

GtkWidget *caravan_dialog;
static int caravan_unit_id;
static int caravan_city_id;

static void caravan_request(enum packet_type type)
{
  struct unit *punit = find_unit_by_id(caravan_unit_id);
  struct city *pcity = find_city_by_id(caravan_city_id);

  if (!punit || !pcity) {
    return;
  }
  struct packet_unit_request req {};

  req.unit_id = caravan_unit_id;
  req.city_id = caravan_city_id;
  req.x = 0;
  req.y = 0;
  req.name[0] = '\0';
  send_packet_unit_request(&aconnection, &req, type);
}

static void caravan_establish_trade_callback(GtkWidget *, gpointer)
{
  caravan_request(PACKET_UNIT_ESTABLISH_TRADE);
}

static void caravan_help_build_wonder_callback(GtkWidget *, gpointer)
{
  caravan_request(PACKET_UNIT_HELP_BUILD_WONDER);
}

static void caravan_destroy_callback(GtkWidget *, gpointer)
{
  caravan_dialog = nullptr;
  if (get_client_state() == CLIENT_GAME_RUNNING_STATE) {
    process_caravan_arrival(nullptr);
  }
}

void popup_caravan_dialog(struct unit *punit, struct city *phomecity,
                          struct city *pdestcity)
{
  if (!punit || !phomecity || !pdestcity || caravan_dialog) {
    return;
  }
  char text[128];

  caravan_unit_id = punit->id;
  caravan_city_id = pdestcity->id;
  my_snprintf(text, sizeof(text),
              "Your caravan from %s reaches the city of %s.\nWhat now?",
              phomecity->name, pdestcity->name);

  const bool can_trade = can_cities_trade(phomecity, pdestcity);
  GtkWidget *shell = message_dialog_start(GTK_WINDOW(toplevel),
                                          "Your Caravan Has Arrived", text);

  message_dialog_add(shell,
                     can_trade
                             && can_establish_trade_route(phomecity, pdestcity)
                         ? "Establish _Traderoute"
                         : "Enter Marketplace",
                     G_CALLBACK(caravan_establish_trade_callback), nullptr);
  message_dialog_add(shell, "Help build _Wonder",
                     G_CALLBACK(caravan_help_build_wonder_callback), nullptr);
  message_dialog_add(shell, "_Keep moving", nullptr, nullptr);
  message_dialog_button_set_sensitive(shell, 0, can_trade);
  message_dialog_button_set_sensitive(
      shell, 1, unit_can_help_build_wonder(punit, pdestcity));

  caravan_dialog = shell;
  g_signal_connect(shell, "destroy", G_CALLBACK(caravan_destroy_callback),
                   nullptr);
  message_dialog_end(shell);
}

bool caravan_dialog_is_open(void)
{
  return caravan_dialog != nullptr;
}

/**************************************************************************
  Government and revolution
**************************************************************************/

static int is_showing_government_dialog;
GtkWidget *government_dialog_shell;

static void government_callback(GtkWidget *, gpointer data)
{
  struct packet_player_request packet {};

  packet.government = GPOINTER_TO_INT(data);
  send_packet_player_request(&aconnection, &packet, PACKET_PLAYER_GOVERNMENT);
  is_showing_government_dialog = 0;
  if (government_dialog_shell) {
    gtk_widget_destroy(government_dialog_shell);
  }
}

static void government_destroy_callback(GtkWidget *, gpointer)
{
  /* Also when the window goes with the game: the next game asks again. */
  government_dialog_shell = nullptr;
  is_showing_government_dialog = 0;
}

static gboolean refuse_delete(GtkWidget *, GdkEvent *, gpointer)
{
  return TRUE;
}

void popup_government_dialog(void)
{
  if (is_showing_government_dialog || !game.player_ptr) {
    return;
  }
  is_showing_government_dialog = 1;

  GtkWidget *shell = gtk_window_new(GTK_WINDOW_TOPLEVEL);

  government_dialog_shell = shell;
  gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  gtk_window_set_title(GTK_WINDOW(shell), "Choose Your New Government");
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_modal(GTK_WINDOW(shell), TRUE);
  g_signal_connect(shell, "delete_event", G_CALLBACK(refuse_delete), nullptr);
  g_signal_connect(shell, "destroy", G_CALLBACK(government_destroy_callback),
                   nullptr);

  GtkWidget *frame = gtk_frame_new("Select government type:");

  gtk_container_add(GTK_CONTAINER(shell), frame);

  GtkWidget *bbox = gtk_vbutton_box_new();

  gtk_container_set_border_width(GTK_CONTAINER(bbox), 5);
  gtk_container_add(GTK_CONTAINER(frame), bbox);

  for (int i = 0; i < game.government_count; i++) {
    if (i == game.government_when_anarchy) {
      continue;
    }
    struct government *gov = get_government(i);
    GtkWidget *button = gtk_button_new();
    GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0.0, 0.0);
    GtkWidget *hbox = gtk_hbox_new(FALSE, 0);

    gtk_container_add(GTK_CONTAINER(button), align);
    gtk_container_add(GTK_CONTAINER(align), hbox);
    if (gov->sprite) {
      GdkPixbuf *pixbuf = sprite_get_pixbuf(gov->sprite);

      if (pixbuf) {
        gtk_box_pack_start(GTK_BOX(hbox), gtk_image_new_from_pixbuf(pixbuf),
                           FALSE, FALSE, 0);
      }
    }
    GtkWidget *label = gtk_label_new_with_mnemonic(gov->name);

    gtk_label_set_mnemonic_widget(GTK_LABEL(label), button);
    gtk_box_pack_start(GTK_BOX(hbox), label, TRUE, TRUE, 5);
    gtk_container_add(GTK_CONTAINER(bbox), button);
    g_signal_connect(button, "clicked", G_CALLBACK(government_callback),
                     GINT_TO_POINTER(i));
    gtk_widget_set_sensitive(button,
                             can_change_to_government(game.player_ptr, i));
  }
  gtk_widget_show_all(shell);
}

GtkWidget *revolution_dialog_shell;

void popup_revolution_dialog(void)
{
  if (revolution_dialog_shell) {
    gtk_window_present(GTK_WINDOW(revolution_dialog_shell));
    return;
  }
  GtkWidget *shell = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_YES_NO,
      "You say you wanna revolution?");

  gtk_window_set_title(GTK_WINDOW(shell), "Revolution!");
  transient_when_on_top(shell);
  revolution_dialog_shell = shell;
  g_object_add_weak_pointer(
      G_OBJECT(shell), reinterpret_cast<gpointer *>(&revolution_dialog_shell));

  const gint response = gtk_dialog_run(GTK_DIALOG(shell));

  /* The loop ran packets: the game may have ended and the dialog gone with
   * it. */
  if (response == GTK_RESPONSE_YES && game.player_ptr
      && can_client_issue_orders()) {
    start_revolution();
  }
  if (revolution_dialog_shell) {
    g_object_remove_weak_pointer(
        G_OBJECT(revolution_dialog_shell),
        reinterpret_cast<gpointer *>(&revolution_dialog_shell));
    gtk_widget_destroy(revolution_dialog_shell);
    revolution_dialog_shell = nullptr;
  }
}

/**************************************************************************
  Pillage and connect
**************************************************************************/

static int is_showing_pillage_dialog;
static int unit_to_use_to_pillage;
GtkWidget *pillage_dialog_shell;

static void pillage_callback(GtkWidget *, gpointer data)
{
  struct unit *punit =
      game.player_ptr
          ? player_find_unit_by_id(game.player_ptr, unit_to_use_to_pillage)
          : nullptr;

  if (punit) {
    request_new_unit_activity_targeted(
        punit, ACTIVITY_PILLAGE,
        static_cast<enum tile_special_type>(GPOINTER_TO_INT(data)));
  }
}

static void pillage_destroy_callback(GtkWidget *, gpointer)
{
  is_showing_pillage_dialog = 0;
  pillage_dialog_shell = nullptr;
}

void popup_pillage_dialog(struct unit *punit,
                          enum tile_special_type may_pillage)
{
  if (is_showing_pillage_dialog || !punit) {
    return;
  }
  is_showing_pillage_dialog = 1;
  unit_to_use_to_pillage = punit->id;

  GtkWidget *shell = message_dialog_start(
      GTK_WINDOW(toplevel), "What To Pillage", "Select what to pillage:");

  may_pillage &= S_INFRASTRUCTURE_MASK;
  while (may_pillage != S_NO_SPECIAL) {
    const enum tile_special_type what = get_preferred_pillage(may_pillage);

    if (what == S_NO_SPECIAL) {
      break;
    }
    message_dialog_add(shell, map_get_infrastructure_text(what),
                       G_CALLBACK(pillage_callback),
                       GINT_TO_POINTER(static_cast<int>(what)));
    /* The road under a railroad goes with it. */
    may_pillage &= ~(what | map_get_infrastructure_prerequisite(what));
  }
  message_dialog_add(shell, GTK_STOCK_CANCEL, nullptr, nullptr);

  pillage_dialog_shell = shell;
  g_signal_connect(shell, "destroy", G_CALLBACK(pillage_destroy_callback),
                   nullptr);
  message_dialog_end(shell);
}

static int is_showing_unit_connect_dialog;
static int unit_to_use_to_connect;
static int connect_unit_x;
static int connect_unit_y;
GtkWidget *unit_connect_dialog_shell;

static void unit_connect_callback(GtkWidget *, gpointer data)
{
  struct unit *punit =
      game.player_ptr
          ? player_find_unit_by_id(game.player_ptr, unit_to_use_to_connect)
          : nullptr;
  const int activity = GPOINTER_TO_INT(data);

  if (!punit) {
    return;
  }
  if (activity == ACTIVITY_IDLE) {
    /* Cancelled. */
    update_unit_info_label(punit);
    return;
  }
  struct packet_unit_connect req {};

  req.activity_type = activity;
  req.unit_id = punit->id;
  req.dest_x = connect_unit_x;
  req.dest_y = connect_unit_y;
  send_packet_unit_connect(&aconnection, &req);
}

static void unit_connect_destroy_callback(GtkWidget *, gpointer)
{
  is_showing_unit_connect_dialog = 0;
  unit_connect_dialog_shell = nullptr;
}

void popup_unit_connect_dialog(struct unit *punit, int dest_x, int dest_y)
{
  if (is_showing_unit_connect_dialog || !punit) {
    return;
  }
  is_showing_unit_connect_dialog = 1;
  unit_to_use_to_connect = punit->id;
  connect_unit_x = dest_x;
  connect_unit_y = dest_y;

  GtkWidget *shell = message_dialog_start(GTK_WINDOW(toplevel), "Connect",
                                          "Choose unit activity:");

  for (int act = ACTIVITY_POLLUTION; act <= ACTIVITY_PATROL; act++) {
    const enum unit_activity activity = static_cast<enum unit_activity>(act);

    if (can_unit_do_connect(punit, activity)) {
      message_dialog_add(shell, get_activity_text(activity),
                         G_CALLBACK(unit_connect_callback),
                         GINT_TO_POINTER(act));
    }
  }
  message_dialog_add(shell, GTK_STOCK_CANCEL,
                     G_CALLBACK(unit_connect_callback),
                     GINT_TO_POINTER(ACTIVITY_IDLE));

  unit_connect_dialog_shell = shell;
  g_signal_connect(shell, "destroy", G_CALLBACK(unit_connect_destroy_callback),
                   nullptr);
  message_dialog_end(shell);
}

/**************************************************************************
  Message dialog: a text and a column of buttons.
**************************************************************************/

static void message_dialog_clicked(GtkWidget *w, gpointer data)
{
  /* The button's own action may have destroyed the window already; the
   * weak pointer is then cleared. */
  GtkWidget *dshell = *static_cast<GtkWidget **>(data);

  (void)w;
  if (!dshell) {
    return;
  }
  if (g_object_get_data(G_OBJECT(dshell), "hide")) {
    gtk_widget_hide(dshell);
  } else {
    gtk_widget_destroy(dshell);
  }
}

static void message_dialog_free_pointer(gpointer data, GClosure *)
{
  GtkWidget **ptr = static_cast<GtkWidget **>(data);

  if (*ptr) {
    g_object_remove_weak_pointer(G_OBJECT(*ptr),
                                 reinterpret_cast<gpointer *>(ptr));
  }
  g_free(ptr);
}

GtkWidget *message_dialog_start(GtkWindow *parent, const char *name,
                                const char *text)
{
  GtkWidget *dshell = gtk_window_new(GTK_WINDOW_TOPLEVEL);

  gtk_window_set_position(GTK_WINDOW(dshell), GTK_WIN_POS_MOUSE);
  gtk_window_set_title(GTK_WINDOW(dshell), name);
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(dshell), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dshell), TRUE);
  }

  GtkWidget *vbox = gtk_vbox_new(FALSE, 5);

  gtk_container_add(GTK_CONTAINER(dshell), vbox);
  gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);

  GtkWidget *label = gtk_label_new(text);

  gtk_box_pack_start(GTK_BOX(vbox), label, TRUE, TRUE, 0);

  GtkWidget *bbox = gtk_vbutton_box_new();

  gtk_box_set_spacing(GTK_BOX(bbox), 2);
  gtk_box_pack_start(GTK_BOX(vbox), bbox, FALSE, FALSE, 0);

  g_object_set_data(G_OBJECT(dshell), "bbox", bbox);
  g_object_set_data(G_OBJECT(dshell), "nbuttons", GINT_TO_POINTER(0));
  g_object_set_data(G_OBJECT(dshell), "hide", GINT_TO_POINTER(FALSE));

  gtk_widget_show(vbox);
  gtk_widget_show(label);
  return dshell;
}

void message_dialog_add(GtkWidget *dshell, const char *button,
                        GCallback action, gpointer data)
{
  GtkWidget *bbox = GTK_WIDGET(g_object_get_data(G_OBJECT(dshell), "bbox"));
  const int n =
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dshell), "nbuttons"));

  g_object_set_data(G_OBJECT(dshell), "nbuttons", GINT_TO_POINTER(n + 1));

  GtkStockItem item;
  GtkWidget *w = gtk_stock_lookup(button, &item)
                     ? gtk_button_new_from_stock(button)
                     : gtk_button_new_with_mnemonic(button);

  gtk_container_add(GTK_CONTAINER(bbox), w);

  char name[512];

  my_snprintf(name, sizeof(name), "button%d", n);
  g_object_set_data(G_OBJECT(dshell), name, w);

  if (action) {
    g_signal_connect(w, "clicked", action, data);
  }

  GtkWidget **ptr = g_new(GtkWidget *, 1);

  *ptr = dshell;
  g_object_add_weak_pointer(G_OBJECT(dshell),
                            reinterpret_cast<gpointer *>(ptr));
  g_signal_connect_data(w, "clicked", G_CALLBACK(message_dialog_clicked), ptr,
                        message_dialog_free_pointer, G_CONNECT_AFTER);
}

void message_dialog_end(GtkWidget *dshell)
{
  GtkWidget *bbox = GTK_WIDGET(g_object_get_data(G_OBJECT(dshell), "bbox"));

  gtk_widget_show_all(bbox);
  gtk_widget_show(dshell);
}

void message_dialog_set_hide(GtkWidget *dshell, bool hide)
{
  g_object_set_data(G_OBJECT(dshell), "hide", GINT_TO_POINTER(hide));
}

void message_dialog_button_set_sensitive(GtkWidget *dshell, int button,
                                         bool state)
{
  char name[512];

  my_snprintf(name, sizeof(name), "button%d", button);
  GtkWidget *w = GTK_WIDGET(g_object_get_data(G_OBJECT(dshell), name));

  if (w) {
    gtk_widget_set_sensitive(w, state);
  }
}

GtkWidget *popup_message_dialog(GtkWindow *parent, const char *dialogname,
                                const char *text, ...)
{
  GtkWidget *dshell = message_dialog_start(parent, dialogname, text);
  va_list args;

  va_start(args, text);
  for (;;) {
    const char *button = va_arg(args, const char *);

    if (!button) {
      break;
    }
    GCallback action = va_arg(args, GCallback);
    gpointer data = va_arg(args, gpointer);

    message_dialog_add(dshell, button, action, data);
  }
  va_end(args);

  message_dialog_end(dshell);
  return dshell;
}

/**************************************************************************
  Unit selection: the units of one tile in a grid of six columns.
**************************************************************************/

struct unit_select_node {
  GtkWidget *cmd;
  GtkWidget *pix;
  gulong handler;
};

GtkWidget *unit_select_dialog_shell;
GtkWidget *unit_select_table;
GtkTooltips *unit_select_tips;
static struct tile *unit_select_ptile;
static std::vector<unit_select_node> unit_select_nodes;
static int unit_select_no;

int number_of_rows(int n)
{
  return (n - 1) / 6 + 1;
}

static void unit_select_callback(GtkWidget *, gpointer data)
{
  struct unit *punit =
      player_find_unit_by_id(game.player_ptr, GPOINTER_TO_INT(data));

  if (punit) {
    set_unit_focus(punit);
  }
  if (unit_select_dialog_shell) {
    gtk_widget_destroy(unit_select_dialog_shell);
  }
}

static void unit_select_cmd_callback(GtkWidget *, gint response, gpointer)
{
  struct tile *ptile = unit_select_ptile;

  if (ptile && game.player_ptr) {
    if (response == 1) {
      /* Ready all: a snapshot of ids, since a request may change the
       * tile's list. */
      std::vector<int> ids;

      unit_list_iterate(&ptile->units, punit) {
        if (unit_owner(punit) == game.player_ptr) {
          ids.push_back(punit->id);
        }
      } unit_list_iterate_end;

      struct unit *last = nullptr;

      for (int id : ids) {
        struct unit *punit = player_find_unit_by_id(game.player_ptr, id);

        if (punit) {
          request_new_unit_activity(punit, ACTIVITY_IDLE);
          last = punit;
        }
      }
      if (last) {
        set_unit_focus(last);
      }
    } else if (response == 2) {
      std::vector<int> ids;

      unit_list_iterate(&ptile->units, punit) {
        if (unit_owner(punit) == game.player_ptr
            && punit->activity == ACTIVITY_IDLE && !punit->ai.control
            && can_unit_do_activity(punit, ACTIVITY_SENTRY)) {
          ids.push_back(punit->id);
        }
      } unit_list_iterate_end;

      for (int id : ids) {
        struct unit *punit = player_find_unit_by_id(game.player_ptr, id);

        if (punit) {
          request_new_unit_activity(punit, ACTIVITY_SENTRY);
        }
      }
    }
  }
  if (unit_select_dialog_shell) {
    gtk_widget_destroy(unit_select_dialog_shell);
  }
}

static void unit_select_destroy_callback(GtkWidget *, gpointer)
{
  if (unit_select_tips) {
    g_object_unref(unit_select_tips);
    unit_select_tips = nullptr;
  }
  unit_select_nodes.clear();
  unit_select_no = 0;
  unit_select_dialog_shell = nullptr;
  unit_select_table = nullptr;
}

void refresh_unit_select_dialog(void)
{
  if (!unit_select_dialog_shell || !unit_select_ptile) {
    return;
  }
  const int n = unit_list_size(&unit_select_ptile->units);
  const int rows = number_of_rows(n);

  for (int i = n; i < unit_select_no; i++) {
    gtk_widget_destroy(unit_select_nodes[static_cast<size_t>(i)].cmd);
  }
  gtk_table_resize(GTK_TABLE(unit_select_table), static_cast<guint>(rows), 6);
  unit_select_nodes.resize(static_cast<size_t>(n > 0 ? n : 0));

  for (int j = unit_select_no; j < n; j++) {
    unit_select_node &node = unit_select_nodes[static_cast<size_t>(j)];

    node.cmd = gtk_button_new();
    node.pix = gtk_pixcomm_new(UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
    node.handler = 0;
    gtk_container_add(GTK_CONTAINER(node.cmd), node.pix);
    gtk_table_attach_defaults(
        GTK_TABLE(unit_select_table), node.cmd, static_cast<guint>(j % 6),
        static_cast<guint>(j % 6 + 1), static_cast<guint>(j / 6),
        static_cast<guint>(j / 6 + 1));
  }

  int k = 0;

  gtk_tooltips_disable(unit_select_tips);
  unit_list_iterate(&unit_select_ptile->units, punit) {
    if (k >= n) {
      break;
    }
    unit_select_node &node = unit_select_nodes[static_cast<size_t>(k)];

    put_unit_gpixmap(punit, GTK_PIXCOMM(node.pix));
    if (node.handler) {
      g_signal_handler_disconnect(node.cmd, node.handler);
    }
    node.handler =
        g_signal_connect(node.cmd, "clicked", G_CALLBACK(unit_select_callback),
                         GINT_TO_POINTER(punit->id));
    gtk_tooltips_set_tip(unit_select_tips, node.cmd, unit_description(punit),
                         "");
    gtk_widget_show(node.pix);
    gtk_widget_show(node.cmd);
    k++;
  } unit_list_iterate_end;
  gtk_tooltips_enable(unit_select_tips);

  unit_select_no = n;
}

void popup_unit_select_dialog(struct tile *ptile)
{
  if (!unit_select_dialog_shell) {
    GtkWidget *shell = gtk_dialog_new_with_buttons(
        "Unit selection", nullptr, static_cast<GtkDialogFlags>(0), nullptr);

    unit_select_dialog_shell = shell;
    if (dialogs_on_top) {
      gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
    }
    gtk_window_set_type_hint(GTK_WINDOW(shell), GDK_WINDOW_TYPE_HINT_NORMAL);
    gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_MOUSE);

    /* The dialog keeps its tooltips until it is destroyed. */
    unit_select_tips = gtk_tooltips_new();
    g_object_ref_sink(unit_select_tips);

    g_signal_connect(shell, "destroy",
                     G_CALLBACK(unit_select_destroy_callback), nullptr);
    g_signal_connect(shell, "response", G_CALLBACK(unit_select_cmd_callback),
                     nullptr);

    GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0, 0);

    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), align, TRUE, TRUE, 0);
    unit_select_table = gtk_table_new(1, 6, TRUE);
    gtk_table_set_row_spacings(GTK_TABLE(unit_select_table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(unit_select_table), 2);
    gtk_container_add(GTK_CONTAINER(align), unit_select_table);

    GtkWidget *ready =
        gtk_dialog_add_button(GTK_DIALOG(shell), "_Ready all", 1);
    GtkWidget *sentry =
        gtk_dialog_add_button(GTK_DIALOG(shell), "_Sentry idle", 2);
    GtkWidget *bbox = GTK_DIALOG(shell)->action_area;

    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(bbox), ready, TRUE);
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(bbox), sentry, TRUE);
    gtk_dialog_add_button(GTK_DIALOG(shell), GTK_STOCK_CLOSE,
                          GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_CLOSE);
    gtk_widget_show_all(GTK_DIALOG(shell)->vbox);
    gtk_widget_show_all(bbox);
  }

  unit_select_ptile = ptile;
  refresh_unit_select_dialog();
  gtk_window_present(GTK_WINDOW(unit_select_dialog_shell));
}

/**************************************************************************
  Leaving a game closes every normal top-level window but the main one.
**************************************************************************/

void popdown_all_game_dialogs(void)
{
  GList *windows = gtk_window_list_toplevels();

  for (GList *l = windows; l; l = l->next) {
    g_object_ref(l->data);
  }
  for (GList *l = windows; l; l = l->next) {
    GtkWidget *w = GTK_WIDGET(l->data);

    if (GTK_IS_WINDOW(w) && GTK_WINDOW(w)->type == GTK_WINDOW_TOPLEVEL
        && w != toplevel) {
      gtk_widget_destroy(w);
    }
    g_object_unref(w);
  }
  g_list_free(windows);
}
