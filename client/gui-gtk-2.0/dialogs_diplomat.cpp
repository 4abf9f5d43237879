/* The dialogs of diplomat and spy actions: the action choice, bribe and
 * incite questions, the advances to steal and the improvements to
 * sabotage. */
#include "dialogs_diplomat.h"

#include <gtk/gtk.h>

#include <iterator>

#include "city.h"
#include "clinet.h"
#include "control.h"
#include "dialogs.h"
#include "game.h"
#include "gui_main.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "zyrclient.h"

/**************************************************************************
  Diplomat and spy actions
**************************************************************************/

/* The incite cost the server gives for a city that cannot be incited. */
constexpr int INCITE_IMPOSSIBLE_COST = 1000000000;

// The action dialog, null while none is open. The ids below, the follow-up windows and this
// pointer form one shared state: button callbacks act on the ids, late server answers are matched
// against them, and destroying this dialog takes its follow-ups down too. It outlives a button
// press by being hidden, so each path has to destroy it explicitly when the action is finished or
// abandoned.
GtkWidget *diplomat_dialog;
static int diplomat_id;
// Holds a city id or a unit id, depending on which branch of popup_diplomat_dialog ran. Nothing
// here records which, so each callback states the kind itself through the city_target flag.
static int diplomat_target_id;

GtkWidget *spy_tech_shell;
// The advance picked in the steal dialog. 0 means no choice, which works because the list starts
// at advance 1.
static int steal_advance;
GtkWidget *spy_sabotage_shell;
// The improvement picked in the sabotage dialog. -1 is city production, so -2 stands for no
// choice.
static int sabotage_improvement;
/* The bribe or incite answer (information or question) while it is up. */
GtkWidget *diplomat_question_shell;

// Only destroys the widget; clearing the pointer and closing the follow-ups is left to
// diplomat_destroy_callback, so that closing from the window manager takes the same path.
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
  // Ids are kept instead of pointers because a unit or city can be removed while the dialog is up,
  // which would leave a stored pointer dangling.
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
    // The request goes out before the dialog closes, since closing can bring up the next waiting
    // diplomat, which overwrites both ids.
    request_diplomat_action(action, diplomat_id, diplomat_target_id, value);
    close_diplomat_dialog();
  }
}

static void diplomat_city_action(enum diplomat_actions action, int value)
{
  diplomat_action(true, action, value);
}

// Shared by the incite and bribe buttons: the packet holds nothing but the target's id, which is a
// city's in one case and a unit's in the other.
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
  // The plain diplomat does not choose a target, so it sends -1. That lies outside what the spy's
  // list sends, where city production is 0 and improvements start at 1.
  diplomat_city_action(DIPLOMAT_SABOTAGE, -1);
}

static void spy_poison_callback(GtkWidget *, gpointer)
{
  diplomat_city_action(SPY_POISON, 0);
}

static void diplomat_steal_callback(GtkWidget *, gpointer)
{
  // Sends 0, the value that never stands for a chosen advance; a spy's own pick is sent from
  // spy_advances_response with a value above 0.
  diplomat_city_action(DIPLOMAT_STEAL, 0);
}

/* The server answers with the city's improvements, which open the
 * sabotage dialog; the action dialog stays hidden meanwhile. */
static void spy_request_sabotage_list(GtkWidget *, gpointer)
{
  // Unlike the direct actions, this leaves the action dialog alive: popup_sabotage_dialog accepts
  // the answer only while the dialog exists and its target id still matches.
  if (diplomat_target_present(true)) {
    request_diplomat_action(SPY_GET_SABOTAGE_LIST, diplomat_id,
                            diplomat_target_id, 0);
  }
}

// Asks for the price only. The revolt itself is requested from incite_response, once
// popup_incite_dialog has shown the cost and the player has agreed.
static void diplomat_incite_callback(GtkWidget *, gpointer)
{
  if (diplomat_target_present(true)) {
    send_incite_inq(diplomat_target_id);
  }
}

static void diplomat_keep_moving_callback(GtkWidget *, gpointer)
{
  if (diplomat_target_present(true)) {
    // Both lookups are known to succeed here, because diplomat_target_present has just found the
    // same two ids.
    const struct unit *pdiplomat = find_unit_by_id(diplomat_id);
    const struct city *pcity = find_city_by_id(diplomat_target_id);

    // A diplomat already standing in the city has nowhere to move, so the dialog simply closes
    // without a request.
    if (!same_pos(pdiplomat->x, pdiplomat->y, pcity->x, pcity->y)) {
      request_diplomat_action(DIPLOMAT_MOVE, diplomat_id, diplomat_target_id,
                              0);
    }
    close_diplomat_dialog();
  }
}

static void diplomat_cancel_callback(GtkWidget *, gpointer)
{
  // Needed even though the button press hides the dialog: a hidden one would still count as open
  // in diplomat_dialog_is_open, and its destroy handler would not go on to the next arrival.
  close_diplomat_dialog();
}

static void diplomat_bribe_callback(GtkWidget *, gpointer)
{
  // The target is a unit here, so it must be looked up among units. The dialog stays hidden until
  // popup_bribe_dialog receives the price.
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
  // Cleared first, so that anything called below sees no open dialog and a new dialog set up by
  // the next arrival is not wiped out afterwards.
  diplomat_dialog = nullptr;
  /* The follow-ups act for this diplomat only: they go with it, before a
   * next arrival takes over the ids. */
  if (spy_tech_shell) {
    // The window's own destroy handler resets spy_tech_shell, so it needs no clearing here; the
    // same holds for the other two follow-ups.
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
    // Comes last, when the old dialog's pointers are all null, because handling the next arrival
    // may fill them and the ids again.
    process_diplomat_arrival(nullptr, 0);
  }
}

// Declared ahead because the spy's button table refers to it, while its body depends on the list
// helpers further down.
static void spy_steal_popup(GtkWidget *, gpointer);

// One row of the action dialog. The row's place in its table is also its button number when
// sensitivity is set.
struct diplomat_button {
  const char *label;
  void (*callback)(GtkWidget *, gpointer);
  // The action whose permission decides whether the button is enabled. It need not be the one the
  // callback requests: the spy's sabotage row tests DIPLOMAT_SABOTAGE but first asks for
  // SPY_GET_SABOTAGE_LIST.
  enum diplomat_actions needs;
};

// Opens the action dialog for a unit arriving at a tile: a city there gives the city actions,
// otherwise the first unit on the tile becomes the target. Impossible actions are shown greyed out
// instead of being left out.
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
    // A spy differs from a diplomat in three ways: it can poison, and its sabotage and theft open
    // a list to choose from instead of acting at once.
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
    // The tables differ in length, six rows against seven, so the pointer and the count must be
    // picked by the same test.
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
    // Added after the table rows so that button i remains row i in the loop below; placed first,
    // it would shift every number by one.
    message_dialog_add(shell, GTK_STOCK_CANCEL,
                       G_CALLBACK(diplomat_cancel_callback), nullptr);
    for (int i = 0; i < n; i++) {
      message_dialog_button_set_sensitive(
          shell, i,
          diplomat_can_do_action(punit, buttons[i].needs, dest_x, dest_y));
    }
  } else {
    struct tile *ptile = map_get_tile(dest_x, dest_y);

    // Without a city or a unit there is nothing to act on, and taking element 0 of an empty list
    // must be avoided.
    if (unit_list_size(&ptile->units) == 0) {
      return;
    }
    // When several units share the tile, only the first in its list is offered as the target.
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
    // Buttons are addressed by the order they were added: 0 is bribe, 1 is sabotage, and Cancel at
    // 2 stays enabled.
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
  // Connected before the dialog is finished and shown, so that however it ends, the pointer is
  // cleared and the follow-ups go with it.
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
  // Answers arrive some time after the request, when the dialog may be closed or serving another
  // target. If the target is 12 and an answer comes for 15, it is logged and dropped instead of
  // being shown for the wrong one.
  if (diplomat_dialog && id == diplomat_target_id) {
    return true;
  }
  freelog(LOG_VERBOSE, "%s for %d, which no diplomat is waiting at", what, id);
  return false;
}

static void diplomat_question_destroy(GtkWidget *, gpointer)
{
  // Runs for every way the question can end, which lets the response handlers and
  // diplomat_destroy_callback rely on the pointer to tell whether it still exists.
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
  // The question goes first and clears its pointer, so the action dialog's destroy handler does
  // not try to destroy it a second time.
  gtk_widget_destroy(w);
  close_diplomat_dialog();
}

// Serves both the yes/no question and the notice with only a Close button. Anything but Yes,
// closing the window included, abandons the bribe.
static void bribe_response(GtkWidget *w, gint response, gpointer)
{
  if (response == GTK_RESPONSE_YES) {
    diplomat_action(false, DIPLOMAT_BRIBE, 0);
  }
  // After Yes, the action dialog has closed and taken this question with it, so the pointer no
  // longer equals w. Without the test, the code below would destroy w again and could close a
  // dialog just opened for the next diplomat.
  if (diplomat_question_shell == w) {
    end_diplomat_question(w);
  }
}

static void unbribable_ok(GtkWidget *, gpointer)
{
  // Closing the action dialog is enough, as its destroy handler also removes this notice if it is
  // still up.
  close_diplomat_dialog();
}

// Shows the server's bribe price. The answer is ignored unless it concerns the waiting dialog's
// target, and a repeated one is ignored while a question is already up.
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

    // Registered by hand because this notice does not pass through show_diplomat_question;
    // otherwise closing the action dialog would leave it behind.
    diplomat_question_shell = shell;
    g_signal_connect(shell, "destroy", G_CALLBACK(diplomat_question_destroy),
                     nullptr);
    gtk_window_present(GTK_WINDOW(shell));
    return;
  }

  const int cost = punit->bribe_cost;
  const int gold = game.player_ptr->economic.gold;
  GtkWidget *shell;

  // Having exactly the price is enough: with a cost of 150, a treasury of 150 gets the question
  // and one of 149 only the notice.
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

// Counterpart of popup_bribe_dialog for cities, with the same guards against stale and repeated
// answers. All three outcomes share incite_response, where only the yes/no form can give Yes.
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

  // Tested before the treasury, because the value is a marker and not a price; it must be neither
  // shown as a cost nor compared with the gold.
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

  // The view now holds its own reference; dropping this one lets the list be freed together with
  // the view.
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  // Only column 0, the name, is displayed. Column 1 carries the value and is read back by
  // chosen_value.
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

  // Accept starts disabled and is enabled by the selection handler, so an empty list leaves it
  // disabled.
  gtk_dialog_set_response_sensitive(GTK_DIALOG(shell), GTK_RESPONSE_ACCEPT,
                                    FALSE);
  // The dialog is passed as data because the handler already runs during this function, before the
  // caller has stored the returned window.
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed",
                   selection_changed, shell);
  g_signal_connect(shell, "destroy", destroyed, nullptr);
  g_signal_connect(shell, "response", response, nullptr);

  gtk_widget_show_all(GTK_DIALOG(shell)->vbox);

  GtkTreePath *path = gtk_tree_path_new_first();

  // Preselects the first row, which fires the changed handler connected above. That stores the
  // row's value and enables Accept, so pressing Enter works at once.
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

  // The -1 ends the list of column and pointer pairs; it is not a value.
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

  // With no owner to steal from, the list stays empty and Accept cannot be enabled.
  if (!pvictim) {
    return store;
  }
  bool any = false;

  // Starts at 1, which keeps 0 free to mean no choice. The second bound keeps the index within the
  // advances table.
  for (int i = 1; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(pvictim, i) == TECH_KNOWN
        && get_invention(pplayer, i) != TECH_KNOWN) {
      add_choice(store, advances[i].name, i);
      any = true;
    }
  }
  if (any) {
    // Uses the number just past the last real advance: with 50 types the advances are 1 to 49 and
    // this row is 50. It is offered only if there is something to steal.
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
  // Kept in a static because the response handler receives only the dialog and the response, not
  // the selected row.
  steal_advance = value;
  gtk_dialog_set_response_sensitive(GTK_DIALOG(data), GTK_RESPONSE_ACCEPT,
                                    value > 0);
}

static void spy_advances_response(GtkWidget *, gint response, gpointer)
{
  if (response == GTK_RESPONSE_ACCEPT && steal_advance > 0) {
    diplomat_city_action(DIPLOMAT_STEAL, steal_advance);
  }
  // A successful send has already closed the action dialog and this window with it, clearing the
  // pointer. On Cancel the window is still there and is destroyed here.
  if (spy_tech_shell) {
    gtk_widget_destroy(spy_tech_shell);
  }
  close_diplomat_dialog();
}

static void spy_tech_destroy(GtkWidget *, gpointer)
{
  spy_tech_shell = nullptr;
}

// Needs no request to the server, as the list is built from what the client knows of both players'
// advances.
static void spy_steal_popup(GtkWidget *, gpointer)
{
  // The presence check stands last because it closes the action dialog when it fails; it also
  // guarantees that the city lookup below finds something.
  if (spy_tech_shell || !game.player_ptr || !diplomat_target_present(true)) {
    return;
  }
  struct city *pcity = find_city_by_id(diplomat_target_id);

  // Reset before the window is built, since building it selects the first row and stores that
  // choice; a later reset would erase it.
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

  // Always the first row, so this list is never empty and production is what is preselected.
  add_choice(store, "City Production", -1);
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (i != B_PALACE && !is_wonder(i) && city_got_building(pcity, i)) {
      add_choice(store, get_impr_name_ex(pcity, i), i);
    }
  }
  // B_LAST lies beyond every index the loop can add, so this row cannot be confused with a real
  // improvement.
  add_choice(store, "At Spy's Discretion", B_LAST);
  return store;
}

static void spy_improvements_callback(GtkTreeSelection *select, gpointer data)
{
  int value;

  if (!chosen_value(select, &value)) {
    // -1 would mean city production here, so a missing selection needs a lower value to keep
    // Accept disabled.
    value = -2;
  }
  sabotage_improvement = value;
  gtk_dialog_set_response_sensitive(GTK_DIALOG(data), GTK_RESPONSE_ACCEPT,
                                    value >= -1);
}

static void spy_improvements_response(GtkWidget *, gint response, gpointer)
{
  // With improvement 7 chosen, 8 is sent; with production, -1 becomes 0. A missing choice, -2, is
  // stopped here and would otherwise be sent as -1.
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

// Opened by the server's answer to spy_request_sabotage_list, not by the button itself. The target
// check drops a list that arrives after the player has left that city's dialog.
void popup_sabotage_dialog(struct city *pcity)
{
  if (!pcity || spy_sabotage_shell
      || !is_diplomat_target(pcity->id, "sabotage list")) {
    return;
  }
  // As with the steal dialog, this must precede the window's creation, which already stores the
  // preselected production row.
  sabotage_improvement = -2;
  spy_sabotage_shell = create_choice_dialog(
      "Sabotage Improvements", "_Sabotage", "Select Improvement to Sabotage",
      "_Improvements:", create_improvements_list(pcity),
      G_CALLBACK(spy_improvements_callback),
      G_CALLBACK(spy_improvements_response), G_CALLBACK(spy_sabotage_destroy));
}
