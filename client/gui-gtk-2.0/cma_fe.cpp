/* The governor page of a city dialog.
 *
 * The governor may wait for the server inside its calls (the packets that
 * arrive meanwhile are handled in full), so a handler looks its city and
 * its page up again by city id after each such call. */
#include "cma_fe.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "city.h"
#include "citydlg_g.h"
#include "cityrep_g.h"
#include "cma_core.h"
#include "cma_fec.h"
#include "game.h"
#include "gui_stuff.h"
#include "support.h"
#include "zyrclient.h"

namespace {

// Includes the closing NUL, so a list entry shows at most 63 bytes of a preset's name.
constexpr int PRESET_TEXT_SIZE = 64;

// Owns the records of the open pages. Signal handlers and get_cma_dialog() callers hold raw
// pointers to them, so each record is allocated on its own and keeps its address when the vector
// grows or closes a gap.
std::vector<std::unique_ptr<struct cma_dialog>> dialog_list;

/* While 0, slider and preset-list changes are being made by the program
 * and are not acted upon. */
int allow_refreshes = 1;

/* Holds allow_refreshes at 0 for a scope and puts the old value back. */
class refresh_guard {
public:
  // Guards may nest: an inner one saves 0 and puts 0 back, so handlers start acting again only
  // when the outermost guard ends.
  refresh_guard() : saved_(allow_refreshes) { allow_refreshes = 0; }
  ~refresh_guard() { allow_refreshes = saved_; }
  // A copy would put the saved value back a second time, at the end of its own scope, perhaps
  // while another guard still counts on 0.
  refresh_guard(const refresh_guard &) = delete;
  refresh_guard &operator=(const refresh_guard &) = delete;

private:
  int saved_;
};

// Turns a saved city id back into its page after a call during which either may have gone. Null
// means that the city no longer exists or has no page open.
struct cma_dialog *dialog_of_city_id(int city_id)
{
  struct city *pcity = find_city_by_id(city_id);

  return pcity ? get_cma_dialog(pcity) : nullptr;
}

// gtk_widget_get_toplevel() returns the topmost ancestor even when that is no window, for example
// the shell itself before it is packed anywhere. Null is returned then, and the dialogs opened
// from here simply get no parent.
GtkWindow *page_window(struct cma_dialog *pdialog)
{
  GtkWidget *top = gtk_widget_get_toplevel(pdialog->shell);

  return GTK_WIDGET_TOPLEVEL(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top)
                                                        : nullptr;
}

// The list is filled in preset order, so a row number is also a preset index. Callers treat a
// negative value as nothing selected and check the upper bound where they use the index.
int selected_preset(struct cma_dialog *pdialog)
{
  return gtk_tree_selection_get_row(pdialog->selection);
}

/* The preset's description in 64 bytes, cut on a character boundary. */
void preset_text(char (&buf)[PRESET_TEXT_SIZE], int index)
{
  // Validation stops at the first byte that does not complete a character and leaves end there.
  // With 62 ASCII bytes followed by a two-byte character, the limit of 63 bytes splits that
  // character, so end stays at 62 and the whole character is dropped. Invalid UTF-8 in a name cuts
  // the text in the same way.
  const char *descr = cmafec_preset_get_descr(index);
  const gchar *end = descr;

  g_utf8_validate(descr, std::min<gssize>(strlen(descr), sizeof(buf) - 1),
                  &end);
  const size_t len = end - descr;

  memcpy(buf, descr, len);
  buf[len] = '\0';
}

// Refills the list from the stored presets, which loses the selection. The caller follows with
// refresh_cma_dialog() if the matching row should be highlighted again.
void update_cma_preset_list(struct cma_dialog *pdialog)
{
  char buf[PRESET_TEXT_SIZE];

  gtk_list_store_clear(pdialog->store);
  for (int i = 0; i < cmafec_preset_num(); i++) {
    GtkTreeIter it;

    preset_text(buf, i);
    gtk_list_store_append(pdialog->store, &it);
    // The list store keeps its own copy of the string, so one buffer can serve all rows.
    gtk_list_store_set(pdialog->store, &it, 0, buf, -1);
  }
  // The hint about sample presets is of use only while the list is empty, so the tooltip is
  // switched off once there are presets.
  if (cmafec_preset_num() == 0) {
    gtk_tooltips_enable(pdialog->tips);
  } else {
    gtk_tooltips_disable(pdialog->tips);
  }
}

void set_hscales(const struct cm_parameter *parameter,
                 struct cma_dialog *pdialog)
{
  // Each value that changes below emits a signal that ends in hscale_changed(). Without the guard,
  // the first one would read a half-updated set of sliders, store it as the city's parameter and
  // hand it to the governor.
  refresh_guard guard;

  for (int i = 0; i < NUM_STATS; i++) {
    // The adjustment clamps to its range, -20 to 20 here, so a stored surplus of 30 would show as
    // 20.
    gtk_adjustment_set_value(pdialog->minimal_surplus[i],
                             parameter->minimal_surplus[i]);
    gtk_adjustment_set_value(pdialog->factor[i], parameter->factor[i]);
  }
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pdialog->happy_button),
                               parameter->require_happy);
  // The slot after the last stat holds the factor for celebrating.
  gtk_adjustment_set_value(pdialog->factor[NUM_STATS],
                           parameter->happy_factor);
}

/* Hands a governed city to the governor again with a new parameter.
 * False when the governor gave the city up (or the city went): the whole
 * city dialog has then been refreshed and the caller stops. */
bool reapply_governor(int city_id, const struct cm_parameter *parameter)
{
  // A city that is gone or not governed counts as success, as there is nothing to hand over.
  // Callers therefore still look the city up themselves after a true result.
  struct city *pcity = find_city_by_id(city_id);

  if (!pcity || !cma_is_city_under_agent(pcity, nullptr)) {
    return true;
  }
  // The city is released first and then put under the agent with the new parameter. Both steps may
  // wait for the server, so the pointer is fetched anew after each.
  cma_release_city(pcity);
  pcity = find_city_by_id(city_id);
  if (!pcity) {
    return false;
  }
  cma_put_city_under_agent(pcity, parameter);
  pcity = find_city_by_id(city_id);
  if (!pcity) {
    return false;
  }
  // Being put under the agent does not mean staying there: the governor may have given the city up
  // before the call returned, so its state is asked again.
  if (cma_is_city_under_agent(pcity, nullptr)) {
    city_report_dialog_update_city(pcity);
    return true;
  }
  refresh_city_dialog(pcity);
  return false;
}

// Serves the sliders' adjustments and the Celebrate check box alike, which is why the first
// argument, whose type differs between them, is not used. It gathers the whole page into one
// parameter, whichever control moved.
void hscale_changed(GtkWidget *, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);

  if (!allow_refreshes) {
    return;
  }

  struct cm_parameter param;
  const int city_id = pdialog->pcity->id;

  // Starts from the city's stored parameter and then overwrites the fields that have controls on
  // this page.
  cmafec_get_fe_parameter(pdialog->pcity, &param);
  for (int i = 0; i < NUM_STATS; i++) {
    param.minimal_surplus[i] = static_cast<int>(
        gtk_adjustment_get_value(pdialog->minimal_surplus[i]));
    param.factor[i] =
        static_cast<int>(gtk_adjustment_get_value(pdialog->factor[i]));
  }
  param.factor_target = FT_SURPLUS;
  param.require_happy =
      gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(pdialog->happy_button));
  param.happy_factor =
      static_cast<int>(gtk_adjustment_get_value(pdialog->factor[NUM_STATS]));
  cmafec_set_fe_parameter(pdialog->pcity, &param);

  if (!reapply_governor(city_id, &param)) {
    return;
  }
  if (struct city *pcity = find_city_by_id(city_id)) {
    // The sliders already show these values, and writing to them could disturb a drag in progress.
    // The preset selection is refreshed, so a preset equal to the new settings becomes highlighted
    // and otherwise none is.
    refresh_cma_dialog(pcity, DONT_REFRESH_HSCALES);
  }
}

void cma_select_preset_callback(GtkTreeSelection *, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  const int index = selected_preset(pdialog);

  // The signal also comes when the selection is cleared, for instance by refresh_cma_dialog() when
  // no preset matches. There is no row to load then.
  if (index < 0 || index >= cmafec_preset_num()) {
    return;
  }

  /* A copy: the governor may wait for the server, and the presets may
   * change meanwhile. */
  struct cm_parameter param = *cmafec_preset_get_parameter(index);
  const int city_id = pdialog->pcity->id;

  cmafec_set_fe_parameter(pdialog->pcity, &param);
  if (!allow_refreshes) {
    return;
  }
  if (!reapply_governor(city_id, &param)) {
    return;
  }
  if (struct city *pcity = find_city_by_id(city_id)) {
    // Moves the sliders to the preset's values, but leaves the selection alone because the user
    // has just set it and this runs inside its own signal.
    refresh_cma_dialog(pcity, DONT_REFRESH_SELECT);
  }
}

/* ---- Presets ------------------------------------------------------ */

/* Rows are preset indexes: every open page is refilled when the presets
 * change, not only the one that changed them, or a stale row would pick
 * another preset.  The report's governor menus list the presets too. */
void presets_changed(void)
{
  // The ids are copied first because pages may open or close during the refreshes, which would
  // invalidate an iterator into dialog_list. A page that has closed by its turn is skipped.
  std::vector<int> city_ids;

  for (const auto &p : dialog_list) {
    city_ids.push_back(p->pcity->id);
  }
  for (const int id : city_ids) {
    if (struct cma_dialog *pdialog = dialog_of_city_id(id)) {
      update_cma_preset_list(pdialog);
      refresh_cma_dialog(pdialog->pcity, DONT_REFRESH_HSCALES);
    }
  }
  city_report_dialog_update();
}

// Stores the city's current parameter, which hscale_changed() keeps in step with the sliders,
// under the name typed in. The name is read from the dialog, so the dialog is destroyed last.
void cma_preset_add_callback_yes(GtkWidget *w, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  struct cm_parameter param;

  cmafec_get_fe_parameter(pdialog->pcity, &param);
  cmafec_preset_add(input_dialog_get_input(w), &param);
  presets_changed();
  input_dialog_destroy(w);
}

void cma_preset_add_callback_no(GtkWidget *w, gpointer)
{
  input_dialog_destroy(w);
}

// Runs however the dialog is closed, so that name_shell never points to a dead widget and the
// page's own cleanup does not destroy it twice.
void cma_preset_add_callback_destroy(GtkWidget *, gpointer data)
{
  static_cast<struct cma_dialog *>(data)->name_shell = nullptr;
}

void cma_add_preset_callback(GtkWidget *, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  const int index = selected_preset(pdialog);
  const char *default_name = index >= 0 && index < cmafec_preset_num()
                                 ? cmafec_preset_get_descr(index)
                                 : "new preset";

  // The old dialog must go before the new one is stored: its destroy handler clears name_shell and
  // would otherwise wipe out the new pointer.
  if (pdialog->name_shell) {
    gtk_widget_destroy(pdialog->name_shell);
  }
  pdialog->name_shell =
      input_dialog_create(page_window(pdialog), "Name new preset",
                          "What should we name the preset?", default_name,
                          G_CALLBACK(cma_preset_add_callback_yes), pdialog,
                          G_CALLBACK(cma_preset_add_callback_no), pdialog);
  g_signal_connect(pdialog->name_shell, "destroy",
                   G_CALLBACK(cma_preset_add_callback_destroy), pdialog);
}

// Anything but Yes, including closing the window, only dismisses the question. The index is
// checked against the present count because the question does not block the other pages, where
// presets can be removed meanwhile.
void cma_preset_remove_response(GtkWidget *w, gint response, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);

  if (response == GTK_RESPONSE_YES && pdialog->id >= 0
      && pdialog->id < cmafec_preset_num()) {
    cmafec_preset_remove(pdialog->id);
    // Forgets the index before the lists are rebuilt, since it now denotes another preset or none.
    pdialog->id = -1;
    presets_changed();
  }
  gtk_widget_destroy(w);
}

void cma_preset_remove_destroy(GtkWidget *, gpointer data)
{
  static_cast<struct cma_dialog *>(data)->preset_remove_shell = nullptr;
}

// Common end of the Delete button, the Delete key and the activation of a row. It only asks; the
// removal happens in cma_preset_remove_response(), which finds the index in pdialog->id. With
// nothing selected the index is negative and no question appears.
void cma_preset_remove(struct cma_dialog *pdialog, int index)
{
  if (index < 0 || index >= cmafec_preset_num()) {
    return;
  }
  // Only one question is open per page. As with name_shell, the old one is destroyed before the
  // new pointer is stored, because its destroy handler clears the field.
  if (pdialog->preset_remove_shell) {
    gtk_widget_destroy(pdialog->preset_remove_shell);
  }

  GtkWindow *parent = page_window(pdialog);
  GtkWidget *shell = gtk_message_dialog_new(
      parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_YES_NO, "Remove this preset?");

  pdialog->id = index;
  pdialog->preset_remove_shell = shell;
  // The question itself does not name the preset, so the window title tells the user which one is
  // meant.
  gtk_window_set_title(GTK_WINDOW(shell), cmafec_preset_get_descr(index));
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  g_signal_connect(shell, "response", G_CALLBACK(cma_preset_remove_response),
                   pdialog);
  g_signal_connect(shell, "destroy", G_CALLBACK(cma_preset_remove_destroy),
                   pdialog);
  gtk_window_present(GTK_WINDOW(shell));
}

void cma_del_preset_callback(GtkWidget *, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);

  cma_preset_remove(pdialog, selected_preset(pdialog));
}

void cma_activate_preset_callback(GtkTreeView *, GtkTreePath *path,
                                  GtkTreeViewColumn *, gpointer data)
{
  // The list is flat, so the path has a single index, and that is the row and thus the preset.
  cma_preset_remove(static_cast<struct cma_dialog *>(data),
                    gtk_tree_path_get_indices(path)[0]);
}

gboolean cma_preset_key_pressed_callback(GtkWidget *, GdkEventKey *ev,
                                         gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  const int index = selected_preset(pdialog);

  // Returning FALSE leaves other keys, such as the arrows, to the tree view. TRUE below stops
  // further handling of a Delete that was used here.
  if (ev->type != GDK_KEY_PRESS || ev->keyval != GDK_Delete || index < 0) {
    return FALSE;
  }
  cma_preset_remove(pdialog, index);
  return TRUE;
}

/* ---- Buttons ------------------------------------------------------ */

void cma_change_to_callback(GtkWidget *, gpointer data)
{
  // Arranges the citizens a single time: the best result for the stored parameter is computed and
  // applied, but the city is not put under the agent, so nothing keeps it that way later.
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  struct city *pcity = pdialog->pcity;
  struct cm_parameter param;
  struct cm_result result;

  if (cma_is_city_under_agent(pcity, nullptr)) {
    return; /* the governor arranges it already */
  }
  cmafec_get_fe_parameter(pcity, &param);
  cm_query_result(pcity, &param, &result);
  cma_apply_result(pcity, &result);
}

void cma_change_permanent_to_callback(GtkWidget *, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  // The id is saved before the governor is called, because pdialog and its city may both be gone
  // when the call returns.
  const int city_id = pdialog->pcity->id;
  struct cm_parameter param;

  cmafec_get_fe_parameter(pdialog->pcity, &param);
  cma_put_city_under_agent(pdialog->pcity, &param);
  if (struct city *pcity = find_city_by_id(city_id)) {
    refresh_city_dialog(pcity);
  }
}

void cma_release_callback(GtkWidget *, gpointer data)
{
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);
  const int city_id = pdialog->pcity->id;

  cma_release_city(pdialog->pcity);
  if (struct city *pcity = find_city_by_id(city_id)) {
    refresh_city_dialog(pcity);
  }
}

/* ---- Creation and destruction ------------------------------------- */

void cma_dialog_destroy_callback(GtkWidget *, gpointer data)
{
  // Runs when the shell is destroyed, whether through close_cma_dialog() or along with the window
  // around it. It cuts the signal connections, closes the page's dialogs and frees the record, in
  // that order.
  struct cma_dialog *pdialog = static_cast<struct cma_dialog *>(data);

  /* The children go after this handler: nothing of theirs may call back
   * into the freed record. */
  g_signal_handlers_disconnect_matched(pdialog->selection, G_SIGNAL_MATCH_DATA,
                                       0, 0, nullptr, nullptr, pdialog);
  for (GtkAdjustment *adj : pdialog->minimal_surplus) {
    g_signal_handlers_disconnect_matched(adj, G_SIGNAL_MATCH_DATA, 0, 0,
                                         nullptr, nullptr, pdialog);
  }
  // Covers the celebration factor too, which is the array's last element.
  for (GtkAdjustment *adj : pdialog->factor) {
    g_signal_handlers_disconnect_matched(adj, G_SIGNAL_MATCH_DATA, 0, 0,
                                         nullptr, nullptr, pdialog);
  }
  g_signal_handlers_disconnect_matched(pdialog->happy_button,
                                       G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                       nullptr, pdialog);
  // These are windows of their own and not children of the shell, so they must be closed here.
  // Their destroy handlers write to pdialog, so this has to come before the record is freed.
  if (pdialog->name_shell) {
    gtk_widget_destroy(pdialog->name_shell);
  }
  if (pdialog->preset_remove_shell) {
    gtk_widget_destroy(pdialog->preset_remove_shell);
  }
  gtk_object_destroy(GTK_OBJECT(pdialog->tips));
  // Gives back the reference taken with g_object_ref_sink() in create_cma_dialog().
  g_object_unref(pdialog->tips);
  // Frees the record, so pdialog must not be used after this.
  std::erase_if(dialog_list,
                [pdialog](const auto &p) { return p.get() == pdialog; });
}

// The signal is connected to the adjustment and not to the scale, so changes made by the program
// through gtk_adjustment_set_value() are reported as well; refresh_guard exists to silence those.
GtkWidget *new_hscale(GtkAdjustment *adj, struct cma_dialog *pdialog)
{
  GtkWidget *scale = gtk_hscale_new(adj);

  // Zero digits also rounds what the user sets to whole numbers, so the casts to int in
  // hscale_changed() lose nothing.
  gtk_scale_set_digits(GTK_SCALE(scale), 0);
  gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_LEFT);
  g_signal_connect(adj, "value_changed", G_CALLBACK(hscale_changed), pdialog);
  return scale;
}

GtkWidget *table_label(const char *text)
{
  GtkWidget *label = gtk_label_new(text);

  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  return label;
}

GtkWidget *create_preset_column(struct cma_dialog *pdialog)
{
  GtkWidget *vbox = gtk_vbox_new(FALSE, 2);

  pdialog->store = gtk_list_store_new(1, G_TYPE_STRING);
  pdialog->preset_list =
      gtk_tree_view_new_with_model(GTK_TREE_MODEL(pdialog->store));
  // The view holds its own reference, so pdialog->store is only borrowed and stays valid as long
  // as the view keeps its model.
  g_object_unref(pdialog->store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(pdialog->preset_list),
                                    FALSE);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(pdialog->preset_list), -1, nullptr,
      gtk_cell_renderer_text_new(), "text", 0, nullptr);
  pdialog->selection =
      gtk_tree_view_get_selection(GTK_TREE_VIEW(pdialog->preset_list));
  // Needs pdialog->tips, so the tooltips object must be created before this column.
  gtk_tooltips_set_tip(pdialog->tips, pdialog->preset_list,
                       "For information on:\nCMA and presets\nincluding "
                       "sample presets,\nsee README.cma.",
                       "");

  GtkWidget *label = gtk_label_new_with_mnemonic("_Presets:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), pdialog->preset_list);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(sw), pdialog->preset_list);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

  g_signal_connect(pdialog->selection, "changed",
                   G_CALLBACK(cma_select_preset_callback), pdialog);
  g_signal_connect(pdialog->preset_list, "row_activated",
                   G_CALLBACK(cma_activate_preset_callback), pdialog);
  g_signal_connect(pdialog->preset_list, "key-press-event",
                   G_CALLBACK(cma_preset_key_pressed_callback), pdialog);

  GtkWidget *hbox = gtk_hbox_new(TRUE, 2);

  pdialog->add_preset_command = gtk_button_new_from_stock(GTK_STOCK_NEW);
  gtk_box_pack_start(GTK_BOX(hbox), pdialog->add_preset_command, TRUE, TRUE,
                     0);
  g_signal_connect(pdialog->add_preset_command, "clicked",
                   G_CALLBACK(cma_add_preset_callback), pdialog);
  pdialog->del_preset_command = gtk_button_new_from_stock(GTK_STOCK_DELETE);
  gtk_box_pack_start(GTK_BOX(hbox), pdialog->del_preset_command, TRUE, TRUE,
                     0);
  g_signal_connect(pdialog->del_preset_command, "clicked",
                   G_CALLBACK(cma_del_preset_callback), pdialog);
  gtk_box_pack_start(GTK_BOX(vbox), hbox, FALSE, FALSE, 0);
  return vbox;
}

GtkWidget *create_settings_column(struct cma_dialog *pdialog)
{
  GtkWidget *vbox = gtk_vbox_new(FALSE, 2);
  GtkWidget *frame = gtk_frame_new("Results");

  // A placeholder with the lines of a result, shown until refresh_cma_dialog() writes the first
  // real one.
  pdialog->result_label =
      gtk_label_new("food\n prod\n trade\n\n people\n grow\n prod\n name");
  gtk_widget_set_name(pdialog->result_label, "city label");
  gtk_label_set_justify(GTK_LABEL(pdialog->result_label), GTK_JUSTIFY_LEFT);
  gtk_misc_set_alignment(GTK_MISC(pdialog->result_label), 0.0, 0.5);
  gtk_container_add(GTK_CONTAINER(frame), pdialog->result_label);
  gtk_box_pack_start(GTK_BOX(vbox), frame, FALSE, FALSE, 0);

  GtkWidget *table = gtk_table_new(NUM_STATS + 2, 3, FALSE);

  gtk_table_attach_defaults(GTK_TABLE(table), table_label("Minimal Surplus"),
                            1, 2, 0, 1);
  gtk_table_attach_defaults(GTK_TABLE(table), table_label("Factor"), 2, 3, 0,
                            1);
  for (int i = 0; i < NUM_STATS; i++) {
    gtk_table_attach_defaults(
        GTK_TABLE(table),
        table_label(cm_get_stat_name(static_cast<enum cm_stat>(i))), 0, 1,
        i + 1, i + 2);
    // The page size, the last argument, is 0 so that the slider can reach its upper bound; a
    // larger one would be subtracted from the range.
    pdialog->minimal_surplus[i] =
        GTK_ADJUSTMENT(gtk_adjustment_new(0, -20, 20, 1, 1, 0));
    gtk_table_attach_defaults(GTK_TABLE(table),
                              new_hscale(pdialog->minimal_surplus[i], pdialog),
                              1, 2, i + 1, i + 2);
    pdialog->factor[i] = GTK_ADJUSTMENT(gtk_adjustment_new(1, 1, 25, 1, 1, 0));
    gtk_table_attach_defaults(GTK_TABLE(table),
                              new_hscale(pdialog->factor[i], pdialog), 2, 3,
                              i + 1, i + 2);
  }
  gtk_table_attach_defaults(GTK_TABLE(table), table_label("Celebrate"), 0, 1,
                            NUM_STATS + 1, NUM_STATS + 2);
  // Celebrating is either required or not, so this row has a check box where the others have a
  // surplus slider. It reports to the same handler as the sliders.
  pdialog->happy_button = gtk_check_button_new();
  g_signal_connect(pdialog->happy_button, "toggled",
                   G_CALLBACK(hscale_changed), pdialog);
  gtk_table_attach(GTK_TABLE(table), pdialog->happy_button, 1, 2,
                   NUM_STATS + 1, NUM_STATS + 2, GTK_FILL, GTK_FILL, 0, 0);
  pdialog->factor[NUM_STATS] =
      GTK_ADJUSTMENT(gtk_adjustment_new(1, 1, 50, 1, 1, 0));
  gtk_table_attach_defaults(GTK_TABLE(table),
                            new_hscale(pdialog->factor[NUM_STATS], pdialog), 2,
                            3, NUM_STATS + 1, NUM_STATS + 2);
  gtk_box_pack_start(GTK_BOX(vbox), table, FALSE, FALSE, 2);

  GtkWidget *hbox = gtk_hbox_new(TRUE, 2);
  // Pairs each button field of the record with its label and handler, so that the loop below can
  // create and connect them alike.
  const struct {
    GtkWidget **button;
    const char *label;
    GCallback cb;
  } buttons[] = {
      {&pdialog->change_command, "Apply onc_e",
       G_CALLBACK(cma_change_to_callback)},
      {&pdialog->perm_command, "Control c_ity",
       G_CALLBACK(cma_change_permanent_to_callback)},
      {&pdialog->release_command, "_Release city",
       G_CALLBACK(cma_release_callback)},
  };

  for (const auto &b : buttons) {
    *b.button = gtk_button_new_with_mnemonic(b.label);
    g_signal_connect(*b.button, "clicked", b.cb, pdialog);
    gtk_box_pack_start(GTK_BOX(hbox), *b.button, TRUE, TRUE, 0);
  }
  gtk_box_pack_start(GTK_BOX(vbox), hbox, FALSE, FALSE, 2);
  return vbox;
}

} // namespace

// Returns null if the city has no page open. The record stays owned by dialog_list and dies with
// the page, so the pointer must not be kept across calls that can close it.
struct cma_dialog *get_cma_dialog(struct city *pcity)
{
  for (const auto &p : dialog_list) {
    if (p->pcity == pcity) {
      return p.get();
    }
  }
  return nullptr;
}

// Builds the page and registers it, but fills in only the preset list. Sliders, result and button
// states are set by refresh_cma_dialog(), which has to follow. The caller packs pdialog->shell
// into its own window.
struct cma_dialog *create_cma_dialog(struct city *pcity)
{
  auto owned = std::make_unique<struct cma_dialog>();
  struct cma_dialog *pdialog = owned.get();

  pdialog->pcity = pcity;
  // No preset is waiting for its removal to be confirmed.
  pdialog->id = -1;
  pdialog->tips = gtk_tooltips_new();
  // Takes over the floating reference, so that the page owns the tooltips until its destroy
  // handler releases them.
  g_object_ref_sink(pdialog->tips);

  pdialog->shell = gtk_hbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(pdialog->shell), 8);
  g_signal_connect(pdialog->shell, "destroy",
                   G_CALLBACK(cma_dialog_destroy_callback), pdialog);
  gtk_box_pack_start(GTK_BOX(pdialog->shell), create_preset_column(pdialog),
                     TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(pdialog->shell), create_settings_column(pdialog),
                     TRUE, TRUE, 0);
  gtk_widget_show_all(pdialog->shell);

  dialog_list.push_back(std::move(owned));
  update_cma_preset_list(pdialog);
  return pdialog;
}

// Brings the page in line with the city's stored parameter and does nothing if no page is open.
// The refresh argument names the part that the user has just operated and that must not be written
// back to.
void refresh_cma_dialog(struct city *pcity, enum cma_refresh refresh)
{
  struct cma_dialog *pdialog = get_cma_dialog(pcity);

  if (!pdialog) {
    return;
  }

  struct cm_parameter param;
  struct cm_result result;
  const bool controlled = cma_is_city_under_agent(pcity, nullptr);

  cmafec_get_fe_parameter(pcity, &param);
  cm_query_result(pcity, &param, &result);
  gtk_label_set_text(GTK_LABEL(pdialog->result_label),
                     cmafec_get_result_descr(pcity, &result, &param));

  if (refresh != DONT_REFRESH_HSCALES) {
    set_hscales(&param, pdialog);
  }
  if (refresh != DONT_REFRESH_SELECT) {
    const int index = cmafec_preset_get_index_of_parameter(&param);
    // Moving the cursor or clearing the selection emits "changed"; the guard keeps
    // cma_select_preset_callback() from calling the governor and refreshing again from inside this
    // refresh.
    refresh_guard guard;

    if (index == -1) {
      gtk_tree_selection_unselect_all(pdialog->selection);
    } else {
      // The -1 ends the argument list and is not part of the path.
      GtkTreePath *path = gtk_tree_path_new_from_indices(index, -1);

      gtk_tree_view_set_cursor(GTK_TREE_VIEW(pdialog->preset_list), path,
                               nullptr, FALSE);
      gtk_tree_path_free(path);
    }
  }

  const bool orders = can_client_issue_orders();

  // Applying and taking control need a valid result and a city that is not governed yet, while
  // releasing needs a governed one. A governed city thus offers only the release button, and a
  // client that cannot give orders offers none.
  gtk_widget_set_sensitive(pdialog->change_command,
                           orders && result.found_a_valid && !controlled);
  gtk_widget_set_sensitive(pdialog->perm_command,
                           orders && result.found_a_valid && !controlled);
  gtk_widget_set_sensitive(pdialog->release_command, orders && controlled);
}

void close_cma_dialog(struct city *pcity)
{
  struct cma_dialog *pdialog = get_cma_dialog(pcity);

  if (pdialog) {
    // The shell's destroy handler takes the record off dialog_list and frees it, so pdialog is
    // dead after this call.
    gtk_widget_destroy(pdialog->shell);
  }
}
