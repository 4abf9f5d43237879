/* The worklist editor and the global worklists.
 *
 * The editor shows a target worklist beside a source list of what can be
 * built; every change of the target is written back to the worklist at
 * once and, for a city, sent to the server.  Global worklists are the
 * player's own templates: they live in the player record and the options
 * file and never travel to the server. */
#include "wldlg.h"

#include <gdk/gdkkeysyms.h>

#include <unordered_map>
#include <vector>

#include "city.h"
#include "citydlg_common.h"
#include "climisc_items.h"
#include "game.h"
#include "gui_main.h"
#include "helpdata.h"
#include "helpdlg.h"
#include "improvement.h"
#include "options.h"
#include "player.h"
#include "support.h"
#include "unittype.h"
#include "worklist.h"
#include "zyrclient.h"

// Two kinds of window work on worklists: a report listing the player's global ones by slot, and an
// editor box that popup_worklist puts in a window of its own and that can also be bound to a city.
// create_worklist builds the box, reset_worklist binds it to a worklist and perhaps a city, and
// refresh_worklist fills its lists, in that order. An edit changes the target list store first,
// then commit_worklist copies the rows into the worklist. The editor's stores hold only encoded
// ids, which become text when a cell is drawn.
GtkWidget *worklists_shell = nullptr;
GtkWidget *worklists_list = nullptr;

namespace {

// Column 0 is the name and column 1 the slot in the player's array. The tree view holds the only
// lasting reference, so the pointer is cleared when the window is destroyed.
GtkListStore *worklists_store = nullptr;

// This is GTK's own target name for a dragged tree row. The row data refers to a model in this
// process, so it is limited to the same application.
GtkTargetEntry wl_dnd_targets[] = {
    {const_cast<gchar *>("GTK_TREE_MODEL_ROW"), GTK_TARGET_SAME_APP, 0},
};

/* Global worklist (its slot) -> the editor shown in its window. */
std::unordered_map<const struct worklist *, GtkWidget *> &editor_table()
{
  // popup_worklist adds the entries and editor_destroyed takes them out. Only editors opened for
  // global worklists are entered.
  static std::unordered_map<const struct worklist *, GtkWidget *> table;

  return table;
}

// The state of one editor box, attached to it under "data" and deleted with it. The worklist and
// the city are borrowed; a null pwl means that the editor is not bound yet or is being destroyed,
// and then nothing is written.
struct worklist_data {
  struct worklist *pwl = nullptr;
  struct city *pcity = nullptr;
  GtkWidget *editor = nullptr;

  // The stores are kept alive by their views, so these pointers hold no reference.
  GtkListStore *src = nullptr, *dst = nullptr;
  GtkWidget *src_view = nullptr, *dst_view = nullptr;
  GtkTreeSelection *src_selection = nullptr, *dst_selection = nullptr;
  // The "Turns" columns, which reset_worklist hides when there is no city to work out turns for.
  GtkTreeViewColumn *src_col = nullptr, *dst_col = nullptr;

  GtkWidget *add_cmd = nullptr, *change_cmd = nullptr, *help_cmd = nullptr;
  GtkWidget *future_cmd = nullptr;
  // Follows the check button: both start off, and future_callback flips this on each toggle.
  bool future = false;
};

worklist_data *editor_data(GtkWidget *editor)
{
  return static_cast<worklist_data *>(
      g_object_get_data(G_OBJECT(editor), "data"));
}

/* A view in an etched scrolled window without a horizontal bar. */
GtkWidget *scrolled(GtkWidget *view, GtkPolicyType vertical)
{
  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 vertical);
  gtk_container_add(GTK_CONTAINER(sw), view);
  return sw;
}

GtkWidget *mnemonic_label(const char *text, GtkWidget *target)
{
  GtkWidget *label = gtk_label_new_with_mnemonic(text);

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), target);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  return label;
}

/* ---- the global worklists report ---------------------------------- */

int selected_slot()
{
  GtkTreeModel *model;
  GtkTreeIter it;
  gint slot = -1;

  if (!worklists_list
      || !gtk_tree_selection_get_selected(
          gtk_tree_view_get_selection(GTK_TREE_VIEW(worklists_list)), &model,
          &it)) {
    return -1;
  }
  // Free slots are not listed, so a row number is not a slot: with slots 0 and 2 in use, the
  // second row is slot 2. The slot is therefore read from the hidden column.
  gtk_tree_model_get(model, &it, 1, &slot, -1);
  return slot;
}

struct worklist *global_worklist(int slot)
{
  // A slot of -1, which selected_slot gives for no selection, ends here as null, so callers need
  // to test only the pointer.
  if (!game.player_ptr || slot < 0 || slot >= MAX_NUM_WORKLISTS) {
    return nullptr;
  }
  return &game.player_ptr->worklists[slot];
}

void worklists_response(GtkWidget *dlg, gint response, gpointer)
{
  const int slot = selected_slot();
  struct worklist *pwl = global_worklist(slot);

  // The numbers are those given to the buttons in create_worklists_report. Close, and closing the
  // window by its frame, fall to the default case.
  switch (response) {
  case 0: /* New */
    if (!game.player_ptr) {
      break;
    }
    // The first free slot is taken. When all slots are in use, the loop ends and nothing happens.
    for (auto &wl : game.player_ptr->worklists) {
      if (!wl.is_valid) {
        init_worklist(&wl);
        wl.is_valid = true;
        sz_strlcpy(wl.name, "new");
        update_worklist_report_dialog();
        break;
      }
    }
    break;
  case 1: /* Delete */
    if (pwl) {
      // The editor window goes first. Left open, it would keep writing to a freed slot, and its
      // table entry would make popup_worklist raise the old window for the next worklist created
      // in that slot.
      popdown_worklist(pwl);
      pwl->is_valid = false;
      pwl->name[0] = '\0';
      update_worklist_report_dialog();
    }
    break;
  case 2: /* Properties */
    if (pwl) {
      popup_worklist(pwl);
    }
    break;
  default:
    gtk_widget_destroy(dlg);
    break;
  }
}

void worklist_name_edited(GtkCellRendererText *, gchar *path, gchar *text,
                          gpointer)
{
  GtkTreeIter it;
  gint slot = -1;

  if (!worklists_store
      || !gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(worklists_store),
                                              &it, path)) {
    return;
  }
  gtk_tree_model_get(GTK_TREE_MODEL(worklists_store), &it, 1, &slot, -1);

  struct worklist *pwl = global_worklist(slot);

  if (!pwl) {
    return;
  }
  sz_strlcpy(pwl->name, text);
  /* A cut in the middle of a character would leave a name that is not
   * text: the cut goes back to the last whole character. */
  const gchar *end = nullptr;

  // On failure end points at the first byte that is not part of a whole character. If the copy
  // kept only the first byte of a two-byte character, that byte becomes the terminator.
  if (!g_utf8_validate(pwl->name, -1, &end)) {
    pwl->name[end - pwl->name] = '\0';
  }
  // The row is set from the stored name, not from the typed text, so that a shortened name shows
  // as it was kept.
  gtk_list_store_set(worklists_store, &it, 0, pwl->name, -1);
}

void worklists_destroyed(GtkWidget *, gpointer)
{
  // The null pointers tell popup_worklists_report to build a new window and make the update
  // function do nothing until then.
  worklists_shell = nullptr;
  worklists_list = nullptr;
  worklists_store = nullptr;
}

void create_worklists_report()
{
  worklists_shell = gtk_dialog_new_with_buttons(
      "Edit worklists", nullptr, static_cast<GtkDialogFlags>(0), GTK_STOCK_NEW,
      0, GTK_STOCK_DELETE, 1, GTK_STOCK_PROPERTIES, 2, GTK_STOCK_CLOSE, 3,
      nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(worklists_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_type_hint(GTK_WINDOW(worklists_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_window_set_position(GTK_WINDOW(worklists_shell), GTK_WIN_POS_MOUSE);
  g_signal_connect(worklists_shell, "response", G_CALLBACK(worklists_response),
                   nullptr);
  g_signal_connect(worklists_shell, "destroy", G_CALLBACK(worklists_destroyed),
                   nullptr);

  GtkWidget *vbox = GTK_DIALOG(worklists_shell)->vbox;

  worklists_store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);
  worklists_list =
      gtk_tree_view_new_with_model(GTK_TREE_MODEL(worklists_store));
  // The view took its own reference, so dropping this one lets the store go away together with the
  // view.
  g_object_unref(worklists_store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(worklists_list), FALSE);

  GtkCellRenderer *rend = gtk_cell_renderer_text_new();

  g_object_set(rend, "editable", TRUE, nullptr);
  g_signal_connect(rend, "edited", G_CALLBACK(worklist_name_edited), nullptr);
  // Only the name gets a visible column; the slot stays in the model for selected_slot and
  // worklist_name_edited.
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(worklists_list), -1, nullptr, rend, "text", 0, nullptr);

  gtk_box_pack_start(GTK_BOX(vbox),
                     mnemonic_label("_Worklists:", worklists_list), FALSE,
                     FALSE, 0);

  GtkWidget *sw = scrolled(worklists_list, GTK_POLICY_ALWAYS);

  gtk_widget_set_size_request(sw, -1, 200);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);
  // Only the contents are shown here. The window itself appears when popup_worklists_report
  // presents it, after the list is filled.
  gtk_widget_show_all(vbox);
}

/* ---- the editor --------------------------------------------------- */

bool editor_may_edit(const worklist_data *ptr)
{
  // A global worklist can be edited at any time. A city's needs both a client that may give orders
  // and a city owned by the current player.
  return !ptr->pcity
         || (can_client_issue_orders() && game.player_ptr
             && city_owner(ptr->pcity) == game.player_ptr);
}

bool selected_source(const worklist_data *ptr, cid *out)
{
  GtkTreeModel *model;
  GtkTreeIter it;
  gint id;

  // This call works only for a selection of at most one row, which is how the source view is set
  // up. The target view allows several rows and has to ask for a list of paths instead. When
  // nothing is selected, out is left untouched.
  if (!gtk_tree_selection_get_selected(ptr->src_selection, &model, &it)) {
    return false;
  }
  gtk_tree_model_get(model, &it, 0, &id, -1);
  *out = id;
  return true;
}

void append_target(worklist_data *ptr, cid id)
{
  GtkTreeIter it;

  // Only the store changes here. The caller must call commit_worklist afterwards, which lets
  // add_global_worklist append many rows and write them once.
  gtk_list_store_append(ptr->dst, &it);
  gtk_list_store_set(ptr->dst, &it, 0, id, -1);
}

/* Writes the target list back into the worklist; a city's goes to the
 * server. */
void commit_worklist(worklist_data *ptr)
{
  struct worklist *pwl = ptr->pwl;

  // Null before reset_worklist and after editor_destroyed: there is nothing to write to.
  if (!pwl) {
    return;
  }
  char name[MAX_LEN_NAME];

  // The name is put aside and restored, so that it survives the reset of the record.
  sz_strlcpy(name, pwl->name);
  // The loop below writes no end marker after the last row. When the list got shorter, the readers
  // that stop at WEF_END rely on this reset to have cleared the old entries.
  init_worklist(pwl);
  sz_strlcpy(pwl->name, name);

  GtkTreeModel *model = GTK_TREE_MODEL(ptr->dst);
  GtkTreeIter it;
  int i = 0;

  /* Rows past the capacity of a worklist are not stored. */
  for (bool ok = gtk_tree_model_get_iter_first(model, &it);
       ok && i < MAX_LEN_WORKLIST; ok = gtk_tree_model_iter_next(model, &it)) {
    gint id;

    gtk_tree_model_get(model, &it, 0, &id, -1);
    pwl->wlefs[i] = cid_is_unit(id) ? WEF_UNIT : WEF_IMPR;
    pwl->wlids[i] = cid_id(id);
    i++;
  }

  if (ptr->pcity) {
    city_set_worklist(ptr->pcity, pwl);
  }
}

/* One cell of the four production columns. */
void cell_render_func(GtkTreeViewColumn *, GtkCellRenderer *rend,
                      GtkTreeModel *model, GtkTreeIter *it, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  // One function draws all the columns of both views, so each renderer carries the number of its
  // column, set in populate_view.
  const int column =
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(rend), "column"));
  gint id;

  gtk_tree_model_get(model, it, 0, &id, -1);

  const bool is_unit = cid_is_unit(id);
  const int which = cid_id(id);

  // An id that names no existing unit type or improvement gives an empty cell and is never passed
  // on to the row function.
  if (is_unit ? !unit_type_exists(which) : !improvement_exists(which)) {
    g_object_set(rend, "text", "", nullptr);
    return;
  }

  char columns[4][64];
  char *row[4] = {columns[0], columns[1], columns[2], columns[3]};

  // The row function fills all four texts at once, and one of them is used. The buffers may live
  // on the stack because the renderer copies the string it is given.
  get_city_dialog_production_row(row, sizeof(columns[0]), which, is_unit,
                                 ptr->pcity);
  g_object_set(rend, "text", row[column], nullptr);
}

/* The four columns of a view; returns the "Turns" column. */
GtkTreeViewColumn *populate_view(GtkTreeView *view, worklist_data *ptr)
{
  static const char *const titles[4] = {"Type", "Info", "Cost", "Turns"};
  GtkTreeViewColumn *col = nullptr;

  for (int i = 0; i < 4; i++) {
    GtkCellRenderer *rend = gtk_cell_renderer_text_new();

    g_object_set_data(G_OBJECT(rend), "column", GINT_TO_POINTER(i));
    col = gtk_tree_view_column_new_with_attributes(titles[i], rend, nullptr);
    gtk_tree_view_append_column(view, col);
    // No destroy function is passed for ptr, since the record belongs to the editor box and is
    // shared by all columns.
    gtk_tree_view_column_set_cell_data_func(col, rend, cell_render_func, ptr,
                                            nullptr);
    // Cost and turns are numbers and line up on the right, titles included.
    if (i >= 2) {
      g_object_set(rend, "xalign", 1.0, nullptr);
      gtk_tree_view_column_set_alignment(col, 1.0);
    }
  }
  // The loop ends with the fourth column, so this is "Turns".
  return col;
}

void src_row_callback(GtkTreeView *, GtkTreePath *path, GtkTreeViewColumn *,
                      gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  GtkTreeIter it;
  gint id;

  // The source view stays usable for help even when the worklist may not be edited. The
  // sensitivity of the target view, set in refresh_worklist, serves as the permission to add.
  if (!GTK_WIDGET_IS_SENSITIVE(ptr->dst_view)
      || !gtk_tree_model_get_iter(GTK_TREE_MODEL(ptr->src), &it, path)) {
    return;
  }
  gtk_tree_model_get(GTK_TREE_MODEL(ptr->src), &it, 0, &id, -1);
  append_target(ptr, id);
  commit_worklist(ptr);
}

void dst_row_callback(GtkTreeView *, GtkTreePath *path, GtkTreeViewColumn *,
                      gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  GtkTreeIter it;

  if (!gtk_tree_model_get_iter(GTK_TREE_MODEL(ptr->dst), &it, path)) {
    return;
  }
  // Activating a target row, such as by a double click, removes it. No permission check is needed,
  // as an insensitive view gets no such input.
  gtk_list_store_remove(ptr->dst, &it);
  commit_worklist(ptr);
}

gboolean src_key_press_callback(GtkWidget *, GdkEventKey *ev, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  cid id;

  // The order matters: id is filled only when selected_source succeeds. Returning FALSE leaves any
  // other key to the view's own handling.
  if (ev->keyval != GDK_Insert || !GTK_WIDGET_IS_SENSITIVE(ptr->dst_view)
      || !selected_source(ptr, &id)) {
    return FALSE;
  }
  append_target(ptr, id);
  commit_worklist(ptr);
  return TRUE;
}

void remove_selected_targets(worklist_data *ptr)
{
  GList *paths =
      gtk_tree_selection_get_selected_rows(ptr->dst_selection, nullptr);
  std::vector<GtkTreeRowReference *> refs;

  // Removing a row shifts the paths of those after it: with rows 1 and 3 selected, the old row 3
  // is row 2 once row 1 is gone. Row references follow their rows, so all paths are turned into
  // references before the first removal.
  for (GList *p = paths; p; p = p->next) {
    auto *path = static_cast<GtkTreePath *>(p->data);

    refs.push_back(gtk_tree_row_reference_new(GTK_TREE_MODEL(ptr->dst), path));
    gtk_tree_path_free(path);
  }
  g_list_free(paths);

  bool removed = false;

  for (GtkTreeRowReference *ref : refs) {
    GtkTreePath *path = gtk_tree_row_reference_get_path(ref);
    GtkTreeIter it;

    // The path is null when the referenced row no longer exists.
    if (path && gtk_tree_model_get_iter(GTK_TREE_MODEL(ptr->dst), &it, path)) {
      gtk_list_store_remove(ptr->dst, &it);
      removed = true;
    }
    if (path) {
      gtk_tree_path_free(path);
    }
    gtk_tree_row_reference_free(ref);
  }
  // One write covers all the removed rows, and with an empty selection nothing is written or sent.
  if (removed) {
    commit_worklist(ptr);
  }
}

/* Swaps the cursor row with its neighbour above (up) or below. */
void move_target(worklist_data *ptr, bool up)
{
  GtkTreePath *path = nullptr;
  GtkTreeIter it, other;

  // Several rows can be selected, but there is only one cursor, so the cursor decides which row
  // moves.
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(ptr->dst_view), &path, nullptr);
  if (!path) {
    return;
  }
  if (gtk_tree_model_get_iter(GTK_TREE_MODEL(ptr->dst), &it, path)) {
    GtkTreePath *next = gtk_tree_path_copy(path);
    bool has_other;

    if (up) {
      has_other = gtk_tree_path_prev(next);
    } else {
      // Stepping a path forward cannot fail, even past the last row; the lookup of the iterator
      // below catches that. Stepping back reports failure at the first row.
      gtk_tree_path_next(next);
      has_other = true;
    }
    has_other =
        has_other
        && gtk_tree_model_get_iter(GTK_TREE_MODEL(ptr->dst), &other, next);
    if (has_other) {
      gtk_list_store_swap(ptr->dst, &it, &other);
      // The cursor goes along with the moved row. After moving row 2 up it stands on row 1, so
      // pressing the keys again moves the same item further.
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(ptr->dst_view), next, nullptr,
                               FALSE);
      commit_worklist(ptr);
    }
    gtk_tree_path_free(next);
  }
  gtk_tree_path_free(path);
}

gboolean dst_key_press_callback(GtkWidget *, GdkEventKey *ev, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);

  // The key counts as handled even when no row is selected, so the view does not see it. The same
  // holds for a move at either end of the list.
  if (ev->keyval == GDK_Delete) {
    remove_selected_targets(ptr);
    return TRUE;
  }
  if ((ev->state & GDK_MOD1_MASK)
      && (ev->keyval == GDK_Up || ev->keyval == GDK_Down)) {
    move_target(ptr, ev->keyval == GDK_Up);
    return TRUE;
  }
  return FALSE;
}

void dst_drag_end(GtkWidget *, GdkDragContext *, gpointer data)
{
  // The view, being reorderable, has already moved the row in the store by itself. What remains is
  // to write the new order back, which happens even if the drag changed nothing.
  commit_worklist(static_cast<worklist_data *>(data));
}

void src_selection_callback(GtkTreeSelection *, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  cid id;
  // This also runs when refresh_worklist clears the source list, so the buttons go insensitive
  // with the lost selection and come back when the row is selected again.
  const bool selected = selected_source(ptr, &id);

  gtk_widget_set_sensitive(ptr->help_cmd, selected);
  gtk_widget_set_sensitive(ptr->change_cmd,
                           selected && can_client_issue_orders() && ptr->pcity
                               && game.player_ptr
                               && city_owner(ptr->pcity) == game.player_ptr);
}

void future_callback(GtkToggleButton *, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);

  ptr->future = !ptr->future;
  // The source list has to be collected anew with the changed flag; the target rows are set again
  // from the worklist.
  refresh_worklist(ptr->editor);
}

void change_callback(GtkWidget *, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  cid id;

  if (ptr->pcity && selected_source(ptr, &id)) {
    // This changes what the city is building now and leaves the target list as it is.
    city_change_production(ptr->pcity, cid_is_unit(id), cid_id(id));
  }
}

void help_callback(GtkWidget *, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  cid id;

  // Without a selected item the help opens at the topic on the editor itself.
  if (!selected_source(ptr, &id)) {
    popup_help_dialog_string("Worklist Editor");
    return;
  }
  const int which = cid_id(id);

  if (cid_is_unit(id)) {
    if (unit_type_exists(which)) {
      popup_help_dialog_typed(get_unit_type(which)->name, HELP_UNIT);
    }
  } else if (improvement_exists(which)) {
    popup_help_dialog_typed(get_improvement_name(which),
                            is_wonder(which) ? HELP_WONDER : HELP_IMPROVEMENT);
  }
}

void add_global_worklist(GtkMenuItem *item, gpointer data)
{
  // The signal's own data is taken by the slot number, so the editor record travels on the menu
  // item.
  auto *ptr =
      static_cast<worklist_data *>(g_object_get_data(G_OBJECT(item), "data"));
  const struct worklist *pwl = global_worklist(GPOINTER_TO_INT(data));

  // The slot is looked up again at the click, because the worklist may have been deleted since the
  // menu was built.
  if (!ptr || !pwl || !pwl->is_valid) {
    return;
  }
  // A completely full worklist has no WEF_END entry, so the capacity must end the loop as well. It
  // is tested first to keep the index inside the array.
  for (int i = 0; i < MAX_LEN_WORKLIST && pwl->wlefs[i] != WEF_END; i++) {
    // The entries are copied behind the existing rows, so later changes of the global worklist do
    // not reach this one.
    append_target(ptr, cid_encode(pwl->wlefs[i] == WEF_UNIT, pwl->wlids[i]));
  }
  commit_worklist(ptr);
}

/* The "Add Global Worklist" submenu is rebuilt each time it is shown. */
void popup_add_menu(GtkMenuShell *menu, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);

  // The items of the last showing are removed first, or each opening would list the worklists
  // again.
  gtk_container_foreach(
      GTK_CONTAINER(menu),
      [](GtkWidget *w, gpointer) { gtk_widget_destroy(w); }, nullptr);
  if (!game.player_ptr) {
    return;
  }
  for (int i = 0; i < MAX_NUM_WORKLISTS; i++) {
    const struct worklist &wl = game.player_ptr->worklists[i];

    if (!wl.is_valid) {
      continue;
    }
    GtkWidget *item = gtk_menu_item_new_with_label(wl.name);

    g_object_set_data(G_OBJECT(item), "data", ptr);
    // The slot is passed, not the position in the menu, since unused slots are skipped.
    g_signal_connect(item, "activate", G_CALLBACK(add_global_worklist),
                     GINT_TO_POINTER(i));
    gtk_menu_shell_append(menu, item);
    gtk_widget_show(item);
  }
}

void editor_destroyed(GtkWidget *editor, gpointer data)
{
  auto *ptr = static_cast<worklist_data *>(data);
  auto &table = editor_table();

  if (ptr->pwl) {
    // An editor bound to a city's worklist has no entry here. Comparing the widget makes sure that
    // only this editor's own entry is erased.
    auto it = table.find(ptr->pwl);

    if (it != table.end() && it->second == editor) {
      table.erase(it);
    }
  }
  /* The record itself goes with the box; nothing may edit through it
   * any more, and the selection (which may outlive the view a moment)
   * no longer reports to it. */
  g_signal_handlers_disconnect_matched(ptr->src_selection, G_SIGNAL_MATCH_DATA,
                                       0, 0, nullptr, nullptr, ptr);
  // With both pointers cleared, a late callback that reaches commit_worklist or refresh_worklist
  // returns without touching the worklist.
  ptr->pwl = nullptr;
  ptr->pcity = nullptr;
}

void free_worklist_data(gpointer data)
{
  // Called when the box drops its attached data, which comes after the "destroy" handlers, so
  // editor_destroyed can still use the record.
  delete static_cast<worklist_data *>(data);
}

void worklist_response(GtkWidget *dlg, gint, gpointer)
{
  // Every response closes the window. Edits were written as they were made, so there is nothing to
  // save or undo.
  gtk_widget_destroy(dlg);
}

} // namespace

void popup_worklists_report(void)
{
  if (!worklists_shell) {
    create_worklists_report();
  }
  // The list is filled again even if the window was already open, so that it matches the player
  // record when it is raised.
  update_worklist_report_dialog();
  gtk_window_present(GTK_WINDOW(worklists_shell));
}

void update_worklist_report_dialog(void)
{
  if (!worklists_shell) {
    return;
  }
  // The rows are rebuilt from nothing, which drops the selection. Without a player the list stays
  // empty.
  gtk_list_store_clear(worklists_store);
  if (!game.player_ptr) {
    return;
  }
  for (int i = 0; i < MAX_NUM_WORKLISTS; i++) {
    const struct worklist &wl = game.player_ptr->worklists[i];

    if (wl.is_valid) {
      GtkTreeIter it;

      gtk_list_store_append(worklists_store, &it);
      gtk_list_store_set(worklists_store, &it, 0, wl.name, 1, i, -1);
    }
  }
}

void popup_worklist(struct worklist *pwl)
{
  auto &table = editor_table();
  auto found = table.find(pwl);

  // Each global worklist has at most one window. Two editors would overwrite each other, since
  // each commit writes the whole list.
  if (found != table.end()) {
    gtk_window_present(GTK_WINDOW(gtk_widget_get_toplevel(found->second)));
    return;
  }

  // When the report is open it becomes the parent, and closing it closes this editor too.
  // Otherwise the window stands alone.
  GtkWidget *shell = gtk_dialog_new_with_buttons(
      pwl->name, worklists_shell ? GTK_WINDOW(worklists_shell) : nullptr,
      GTK_DIALOG_DESTROY_WITH_PARENT, GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE,
      nullptr);

  gtk_window_set_role(GTK_WINDOW(shell), "worklist");
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_MOUSE);
  gtk_window_set_default_size(GTK_WINDOW(shell), 500, 400);
  g_signal_connect(shell, "response", G_CALLBACK(worklist_response), nullptr);

  GtkWidget *editor = create_worklist();

  // Binding must come before refresh_worklist, which does nothing while there is no worklist. The
  // null city makes it a global one.
  reset_worklist(editor, pwl, nullptr);
  // The key is the address of the slot in the player record, not the name, which can be edited and
  // need not be unique.
  table[pwl] = editor;
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), editor, TRUE, TRUE, 0);
  gtk_widget_show(editor);
  gtk_widget_show(shell);
  refresh_worklist(editor);
  gtk_window_present(GTK_WINDOW(shell));
}

void popdown_worklist(struct worklist *pwl)
{
  auto &table = editor_table();
  auto found = table.find(pwl);

  if (found != table.end()) {
    // Destroying the window also destroys the editor, whose handler erases the table entry, so
    // found must not be used after this.
    gtk_widget_destroy(gtk_widget_get_toplevel(found->second));
  }
}

GtkWidget *worklist_window(const struct worklist *pwl)
{
  auto &table = editor_table();
  auto found = table.find(pwl);

  return found == table.end() ? nullptr
                              : gtk_widget_get_toplevel(found->second);
}

GtkWidget *create_worklist(void)
{
  auto *ptr = new worklist_data;
  GtkWidget *editor = gtk_vbox_new(FALSE, 6);

  ptr->editor = editor;
  // Ties the record's lifetime to the box, whichever way the box is destroyed.
  g_object_set_data_full(G_OBJECT(editor), "data", ptr, free_worklist_data);
  g_signal_connect(editor, "destroy", G_CALLBACK(editor_destroyed), ptr);

  // Row 0 holds the labels and row 1 the lists. The target takes columns 0 and 1, the arrow column
  // 2, the source columns 3 and 4.
  GtkWidget *table = gtk_table_new(2, 5, FALSE);

  gtk_box_pack_start(GTK_BOX(editor), table, TRUE, TRUE, 0);

  // Both views join this group and so ask for the same width, whatever their contents. The views
  // keep the group alive after the reference is dropped below.
  GtkSizeGroup *group = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);

  /* The target worklist. */
  ptr->dst = gtk_list_store_new(1, G_TYPE_INT);
  ptr->dst_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(ptr->dst));
  g_object_unref(ptr->dst);
  ptr->dst_selection =
      gtk_tree_view_get_selection(GTK_TREE_VIEW(ptr->dst_view));
  gtk_tree_selection_set_mode(ptr->dst_selection, GTK_SELECTION_MULTIPLE);
  // Lets the view move rows by dragging on its own; dst_drag_end then writes the result.
  gtk_tree_view_set_reorderable(GTK_TREE_VIEW(ptr->dst_view), TRUE);
  gtk_size_group_add_widget(group, ptr->dst_view);
  ptr->dst_col = populate_view(GTK_TREE_VIEW(ptr->dst_view), ptr);

  gtk_table_attach(GTK_TABLE(table),
                   scrolled(ptr->dst_view, GTK_POLICY_AUTOMATIC), 0, 2, 1, 2,
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), 0, 0);
  gtk_table_attach(GTK_TABLE(table),
                   mnemonic_label("Target _Worklist:", ptr->dst_view), 0, 1, 0,
                   1, GTK_FILL, GTK_FILL, 0, 0);

  GtkWidget *arrow = gtk_arrow_new(GTK_ARROW_LEFT, GTK_SHADOW_NONE);

  gtk_table_attach(GTK_TABLE(table), arrow, 2, 3, 1, 2,
                   static_cast<GtkAttachOptions>(0),
                   static_cast<GtkAttachOptions>(0), 4, 0);

  /* The source list. */
  ptr->src = gtk_list_store_new(1, G_TYPE_INT);
  ptr->src_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(ptr->src));
  g_object_unref(ptr->src);
  ptr->src_selection =
      gtk_tree_view_get_selection(GTK_TREE_VIEW(ptr->src_view));
  gtk_tree_selection_set_mode(ptr->src_selection, GTK_SELECTION_SINGLE);
  gtk_size_group_add_widget(group, ptr->src_view);
  ptr->src_col = populate_view(GTK_TREE_VIEW(ptr->src_view), ptr);
  g_object_unref(group);

  gtk_table_attach(GTK_TABLE(table),
                   scrolled(ptr->src_view, GTK_POLICY_AUTOMATIC), 3, 5, 1, 2,
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), 0, 0);
  gtk_table_attach(GTK_TABLE(table),
                   mnemonic_label("Source _Tasks:", ptr->src_view), 3, 4, 0, 1,
                   GTK_FILL, GTK_FILL, 0, 0);

  ptr->future_cmd = gtk_check_button_new_with_mnemonic("Show _Future Targets");
  gtk_table_attach(GTK_TABLE(table), ptr->future_cmd, 4, 5, 0, 1, GTK_FILL,
                   GTK_FILL, 0, 0);
  g_signal_connect(ptr->future_cmd, "toggled", G_CALLBACK(future_callback),
                   ptr);

  /* The commands. */
  GtkWidget *bbox = gtk_hbutton_box_new();

  gtk_button_box_set_layout(GTK_BUTTON_BOX(bbox), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(bbox), 10);
  gtk_box_pack_start(GTK_BOX(editor), bbox, FALSE, FALSE, 0);

  GtkWidget *menubar = gtk_menu_bar_new();

  gtk_container_add(GTK_CONTAINER(bbox), menubar);
  // As a secondary child the menu bar sits at the opposite end of the box from the help and change
  // buttons.
  gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(bbox), menubar, TRUE);

  ptr->add_cmd = gtk_image_menu_item_new_with_mnemonic("_Add Global Worklist");
  gtk_image_menu_item_set_image(
      GTK_IMAGE_MENU_ITEM(ptr->add_cmd),
      gtk_image_new_from_stock(GTK_STOCK_ADD, GTK_ICON_SIZE_MENU));
  gtk_menu_shell_append(GTK_MENU_SHELL(menubar), ptr->add_cmd);

  GtkWidget *menu = gtk_menu_new();

  gtk_menu_item_set_submenu(GTK_MENU_ITEM(ptr->add_cmd), menu);
  g_signal_connect(menu, "show", G_CALLBACK(popup_add_menu), ptr);

  ptr->help_cmd = gtk_button_new_from_stock(GTK_STOCK_HELP);
  gtk_container_add(GTK_CONTAINER(bbox), ptr->help_cmd);
  g_signal_connect(ptr->help_cmd, "clicked", G_CALLBACK(help_callback), ptr);

  ptr->change_cmd = gtk_button_new_with_mnemonic("Chan_ge Production");
  gtk_container_add(GTK_CONTAINER(bbox), ptr->change_cmd);
  g_signal_connect(ptr->change_cmd, "clicked", G_CALLBACK(change_callback),
                   ptr);

  // Nothing is bound or selected yet. refresh_worklist enables the menu, and
  // src_selection_callback the two buttons.
  gtk_widget_set_sensitive(ptr->add_cmd, FALSE);
  gtk_widget_set_sensitive(ptr->help_cmd, FALSE);
  gtk_widget_set_sensitive(ptr->change_cmd, FALSE);

  g_signal_connect(ptr->dst_view, "drag_end", G_CALLBACK(dst_drag_end), ptr);
  g_signal_connect(ptr->src_view, "row_activated",
                   G_CALLBACK(src_row_callback), ptr);
  g_signal_connect(ptr->dst_view, "row_activated",
                   G_CALLBACK(dst_row_callback), ptr);
  g_signal_connect(ptr->src_view, "key_press_event",
                   G_CALLBACK(src_key_press_callback), ptr);
  g_signal_connect(ptr->dst_view, "key_press_event",
                   G_CALLBACK(dst_key_press_callback), ptr);
  g_signal_connect(ptr->src_selection, "changed",
                   G_CALLBACK(src_selection_callback), ptr);

  /* Shown here, so that whoever packs the editor needs only show the box
   * itself and what reset_worklist hides stays hidden. */
  gtk_widget_show_all(table);
  gtk_widget_show_all(bbox);
  return editor;
}

void reset_worklist(GtkWidget *editor, struct worklist *pwl,
                    struct city *pcity)
{
  worklist_data *ptr = editor_data(editor);

  // The binding is replaced before the lists are cleared, because clearing can change the
  // selection, and src_selection_callback then reads the city.
  ptr->pwl = pwl;
  ptr->pcity = pcity;
  gtk_list_store_clear(ptr->src);
  // Emptying the store does not write to the worklist, as only commit_worklist does that. The
  // lists stay empty until refresh_worklist is called.
  gtk_list_store_clear(ptr->dst);

  if (pcity) {
    gtk_tree_view_column_set_visible(ptr->src_col, TRUE);
    gtk_tree_view_column_set_visible(ptr->dst_col, TRUE);
    // Source rows are offered as copies, so dragging one away does not take it out of the source
    // list.
    gtk_tree_view_enable_model_drag_source(
        GTK_TREE_VIEW(ptr->src_view), GDK_BUTTON1_MASK, wl_dnd_targets,
        G_N_ELEMENTS(wl_dnd_targets), GDK_ACTION_COPY);
  } else {
    // Changing production and counting turns make sense only for a city, so the button and both
    // "Turns" columns are hidden, and source rows cannot be dragged.
    gtk_widget_hide(ptr->change_cmd);
    gtk_tree_view_column_set_visible(ptr->src_col, FALSE);
    gtk_tree_view_column_set_visible(ptr->dst_col, FALSE);
    gtk_tree_view_unset_rows_drag_source(GTK_TREE_VIEW(ptr->src_view));
  }
}

void refresh_worklist(GtkWidget *editor)
{
  worklist_data *ptr = editor_data(editor);

  if (!ptr || !ptr->pwl) {
    return;
  }

  /* The source list, keeping the cursor on the item that was selected. */
  cid selected = 0;
  // The selection must be read before the store is cleared, which loses it.
  const bool had_selection = selected_source(ptr, &selected);

  gtk_list_store_clear(ptr->src);

  cid cids[MAX_NUM_PRODUCTION_TARGETS];
  struct item items[MAX_NUM_PRODUCTION_TARGETS];
  // Without a player the count is 0, and the source list simply stays empty.
  const int count =
      game.player_ptr ? collect_cids4(cids, ptr->pcity, ptr->future) : 0;

  name_and_sort_items(cids, count, items, false, ptr->pcity);
  for (int i = 0; i < count; i++) {
    GtkTreeIter it;

    gtk_list_store_append(ptr->src, &it);
    gtk_list_store_set(ptr->src, &it, 0, items[i].cid_, -1);
    if (had_selection && items[i].cid_ == selected) {
      GtkTreePath *path =
          gtk_tree_model_get_path(GTK_TREE_MODEL(ptr->src), &it);

      // Setting the cursor also selects the row, which brings the help and change buttons back
      // through src_selection_callback. If the item is no longer offered, nothing is selected.
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(ptr->src_view), path, nullptr,
                               FALSE);
      gtk_tree_path_free(path);
    }
  }

  /* The target list: rows are overwritten in place, so that an unchanged
   * worklist keeps its rows and their selection. */
  GtkTreeModel *model = GTK_TREE_MODEL(ptr->dst);
  GtkTreeIter it;
  bool have_row = gtk_tree_model_get_iter_first(model, &it);

  for (int i = 0; i < MAX_LEN_WORKLIST && ptr->pwl->wlefs[i] != WEF_END; i++) {
    const cid id =
        cid_encode(ptr->pwl->wlefs[i] == WEF_UNIT, ptr->pwl->wlids[i]);

    // Once the old rows are used up, each further entry gets a new one. With rows A, B, C and a
    // worklist of A, C, row 0 is set to A, row 1 to C, and the third is left for the removal
    // below.
    if (!have_row) {
      gtk_list_store_append(ptr->dst, &it);
    }
    gtk_list_store_set(ptr->dst, &it, 0, id, -1);
    have_row = gtk_tree_model_iter_next(model, &it);
  }
  while (have_row) {
    // The removal moves the iterator on to the following row and returns false after the last one,
    // so no separate step is needed.
    have_row = gtk_list_store_remove(ptr->dst, &it);
  }

  const bool editable = editor_may_edit(ptr);

  gtk_widget_set_sensitive(ptr->add_cmd, editable);
  // This also controls adding from the source list, as its callbacks test the sensitivity of this
  // view.
  gtk_widget_set_sensitive(ptr->dst_view, editable);
}

void add_worklist_dnd_target(GtkWidget *w)
{
  // GTK handles motion, highlight and drop for the widget, and accepts the same row target that
  // the source view offers. Using the dropped data is left to a handler that the caller connects.
  gtk_drag_dest_set(w, GTK_DEST_DEFAULT_ALL, wl_dnd_targets,
                    G_N_ELEMENTS(wl_dnd_targets), GDK_ACTION_COPY);
}

struct worklist_editor_parts get_worklist_editor_parts(GtkWidget *editor)
{
  const worklist_data *ptr = editor_data(editor);

  // The values are given by position, so their order must match the fields of
  // worklist_editor_parts. The widgets still belong to the editor and are valid only as long as it
  // lives.
  return {ptr->src_view, ptr->dst_view,   ptr->src_col,  ptr->dst_col,
          ptr->add_cmd,  ptr->change_cmd, ptr->help_cmd, ptr->future_cmd};
}
