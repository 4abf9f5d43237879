/* The players dialog: every player but the barbarians with nation, flag,
 * colour, team, relation, embassy, vision, reputation, state and ping, and
 * the commands on the selected player: intelligence, a meeting, cancelling
 * a treaty, withdrawing shared vision and the spaceship. */
#include "plrdlg.h"

#include <gdk/gdkkeysyms.h>

#include <vector>

#include "climisc_items.h"
#include "colors.h"
#include "diptreaty.h"
#include "game.h"
#include "graphics.h"
#include "gui_main.h"
#include "inteldlg.h"
#include "nation.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "plrdlg_common.h"
#include "spaceshipdlg.h"
#include "support.h"
#include "team.h"
#include "tilespec_draw.h"
#include "zyrclient.h"

namespace {

/* Flags whose visible part is smaller than this in either direction are
 * not shown. */
constexpr int MIN_DIMENSION = 5;

// The widgets of the one players window. players_destroy_callback clears the shell, the list, the
// selection and the store, but not the command items, so code that uses the items has to know
// first that the window is open.
GtkWidget *players_dialog_shell;
GtkWidget *players_list;
GtkTreeSelection *players_selection;
GtkListStore *store;
GtkWidget *players_int_command, *players_meet_command, *players_war_command,
    *players_vision_command, *players_sship_command;
// Holds the text that diplstate_cell returns, so each call that formats a state overwrites the one
// before. That is enough for build_row, because the list store copies the string before the next
// row is built.
char dsbuf[32];

/* The player of the selected row, NULL without one. */
struct player *selected_player(void)
{
  GtkTreeModel *model;
  GtkTreeIter it;
  gint plrno;

  // The selection is null while the window is closed, so callers need no check of their own.
  if (!players_selection
      || !gtk_tree_selection_get_selected(players_selection, &model, &it)) {
    return nullptr;
  }
  // The player is read from the hidden number column, not from the row's position, because the
  // user can sort the list. The number is then checked against the current player count, since a
  // row may be older than the last change of the game.
  gtk_tree_model_get(model, &it, PLR_NUMBER, &plrno, -1);
  return plrno >= 0 && plrno < game.nplayers ? &game.players[plrno] : nullptr;
}

/* The nation's flag cut to its visible part, NULL when there is none to
 * show; the caller owns the copy. */
GdkPixbuf *get_flag(const struct player *pplayer)
{
  // A nation number outside the table gives no flag; the test has to come before the lookup by
  // nation.
  if (pplayer->nation < 0 || pplayer->nation >= game.nation_count) {
    return nullptr;
  }

  struct Sprite *flag = get_nation_by_plr(pplayer)->flag_sprite;
  int x0, y0, x1, y1;

  if (!flag) {
    return nullptr;
  }
  sprite_get_bounding_box(flag, &x0, &y0, &x1, &y1);

  // The box includes both of its corners, hence the + 1: with x0 = 3 and x1 = 7 the width is 5 and
  // passes, with x1 = 6 it is 4 and the flag is left out.
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;

  if (w < MIN_DIMENSION || h < MIN_DIMENSION) {
    return nullptr;
  }

  // A sub-pixbuf shares its pixels with the sprite. The copy has pixels of its own, so it does not
  // depend on the sprite afterwards, and the sub-pixbuf can be released at once.
  GdkPixbuf *sub =
      gdk_pixbuf_new_subpixbuf(sprite_get_pixbuf(flag), x0, y0, w, h);
  GdkPixbuf *copy = gdk_pixbuf_copy(sub);

  g_object_unref(sub);
  return copy;
}

const char *diplstate_cell(const struct player *me,
                           const struct player *pplayer)
{
  // There is no relation to oneself, so the local player's own row gets a dash.
  if (pplayer == me) {
    return "-";
  }

  const struct player_diplstate *ds = pplayer_get_diplstate(me, pplayer);

  // A ceasefire runs out, so its cell also carries the turns left: with 12 left, the state's text
  // is followed by "(12)".
  if (ds->type == DS_CEASEFIRE) {
    my_snprintf(dsbuf, sizeof(dsbuf), "%s (%d)", diplstate_text(ds->type),
                ds->turns_left);
  } else {
    my_snprintf(dsbuf, sizeof(dsbuf), "%s", diplstate_text(ds->type));
  }
  return dsbuf;
}

// Fills all columns of an existing row from player i. It is used both for new rows and for rows
// being refreshed, so each column must be written each time or an old value would stay.
void build_row(GtkTreeIter *it, int i)
{
  const struct player *pplayer = &game.players[i];
  const struct player *me = game.player_ptr;
  const struct team *pteam =
      pplayer->team >= 0 && pplayer->team < MAX_NUM_TEAMS
          ? team_get_by_id(pplayer->team)
          : nullptr;
  const char *state;
  enum color_std text_color = COLOR_STD_BLACK;

  // The order matters: a dead player is shown as such whether connected or not, and "done" or
  // "moving" appears just for a living, connected one.
  if (!pplayer->is_alive) {
    state = "R.I.P";
  } else if (!pplayer->is_connected) {
    state = "";
  } else {
    state = pplayer->turn_done ? "done" : "moving";
  }
  // Red marks a player at war with us and the ground colour an ally. The local player, other
  // relations and a client without a player of its own keep black.
  if (me && pplayer != me) {
    if (pplayers_at_war(me, pplayer)) {
      text_color = COLOR_STD_RED;
    } else if (pplayers_allied(me, pplayer)) {
      text_color = COLOR_STD_GROUND;
    }
  }

  const bool nation_known =
      pplayer->nation >= 0 && pplayer->nation < game.nation_count;

  // Columns that describe a relation to us are blank when there is no local player. The idle count
  // shows 0 up to 3 turns and one less than the count after that: 3 gives 0, 4 gives 3, 5 gives 4.
  // The row's player number goes in last and is what selected_player and update_players_dialog
  // read back.
  gtk_list_store_set(store, it, PLR_NAME, pplayer->name, PLR_NATION,
                     nation_known ? get_nation_name(pplayer->nation) : "",
                     PLR_BORDER, colors_standard[player_color(pplayer)],
                     PLR_TEAM, pteam ? pteam->name : "", PLR_AI,
                     pplayer->ai.control, PLR_EMBASSY,
                     me ? get_embassy_status(me, pplayer) : "", PLR_DIPLSTATE,
                     me ? diplstate_cell(me, pplayer) : "", PLR_VISION,
                     me ? get_vision_status(me, pplayer) : "", PLR_REPUTATION,
                     reputation_text(pplayer->reputation), PLR_STATE, state,
                     PLR_HOST, player_addr_hack(pplayer), PLR_IDLE,
                     pplayer->nturns_idle > 3 ? pplayer->nturns_idle - 1 : 0,
                     PLR_PING, get_ping_time_text(pplayer), PLR_TEXT_COLOR,
                     colors_standard[text_color], PLR_NUMBER, i, -1);

  GdkPixbuf *flag = get_flag(pplayer);

  // Set even when null, so that a refreshed row loses a flag it no longer has. The store takes its
  // own reference, so ours is dropped afterwards.
  gtk_list_store_set(store, it, PLR_FLAG, flag, -1);
  if (flag) {
    g_object_unref(flag);
  }
}

// Decides which commands apply to the selected player. It runs on a change of selection and after
// each refresh of the list, because treaties and the right to give orders can change while the
// same row stays selected.
void update_players_menu(void)
{
  struct player *plr = selected_player();
  const struct player *me = game.player_ptr;

  if (!plr) {
    for (GtkWidget *w :
         {players_int_command, players_meet_command, players_war_command,
          players_vision_command, players_sship_command}) {
      gtk_widget_set_sensitive(w, FALSE);
    }
    return;
  }

  const bool orders = can_client_issue_orders();
  // Without a local player the state counts as no contact, which keeps the treaty command off.
  const enum diplstate_type ds =
      me ? pplayer_get_diplstate(me, plr)->type : DS_NO_CONTACT;

  // Looking at a spaceship gives no order, so this does not depend on the right to issue orders,
  // unlike the treaty and vision commands.
  gtk_widget_set_sensitive(players_sship_command,
                           plr->spaceship.state != SSHIP_NONE);
  gtk_widget_set_sensitive(players_war_command, me && ds != DS_WAR
                                                    && ds != DS_NO_CONTACT
                                                    && orders && plr != me);
  gtk_widget_set_sensitive(players_vision_command,
                           me && orders && gives_shared_vision(me, plr));
  gtk_widget_set_sensitive(players_meet_command, can_meet_with_player(plr));
  gtk_widget_set_sensitive(players_int_command, can_intel_with_player(plr));
}

void selection_callback(GtkTreeSelection *, gpointer)
{
  update_players_menu();
}

void players_meet_callback(GtkMenuItem *, gpointer)
{
  struct player *plr = selected_player();

  if (!plr || !game.player_ptr) {
    return;
  }

  struct packet_diplomacy_info packet = {};

  // We are both the first party and the sender; the selected player is the second party.
  packet.plrno0 = game.player_ptr->player_no;
  packet.plrno1 = plr->player_no;
  packet.plrno_from = game.player_ptr->player_no;
  send_packet_diplomacy_info(&aconnection, PACKET_DIPLOMACY_INIT_MEETING,
                             &packet);
}

// Serves both cancelling commands: value1 tells the server which clause is meant, and id names the
// other player. Without a selection nothing is sent.
void send_cancel_pact(int clause)
{
  struct player *plr = selected_player();

  if (!plr) {
    return;
  }

  struct packet_generic_values packet = {};

  packet.id = plr->player_no;
  packet.value1 = clause;
  packet.value2 = 0;
  send_packet_generic_values(&aconnection, PACKET_PLAYER_CANCEL_PACT, &packet);
}

void players_war_callback(GtkMenuItem *, gpointer)
{
  /* Any clause but shared vision cancels the treaty itself. */
  send_cancel_pact(CLAUSE_CEASEFIRE);
}

void players_vision_callback(GtkMenuItem *, gpointer)
{
  send_cancel_pact(CLAUSE_VISION);
}

void players_intel_callback(GtkMenuItem *, gpointer)
{
  struct player *plr = selected_player();

  // Asked again here because the menu item's state dates from the last update_players_menu.
  if (plr && can_intel_with_player(plr)) {
    popup_intel_dialog(plr);
  }
}

void players_sship_callback(GtkMenuItem *, gpointer)
{
  if (struct player *plr = selected_player()) {
    popup_spaceship_dialog(plr);
  }
}

// Appends a menu item with a bare letter as its shortcut (no modifier key). It starts insensitive,
// and update_players_menu enables it once a suitable player is selected.
GtkWidget *add_command(GtkWidget *menu, GtkAccelGroup *accel,
                       const char *label, guint key, GCallback callback)
{
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(label);

  gtk_widget_add_accelerator(item, "activate", accel, key,
                             static_cast<GdkModifierType>(0),
                             GTK_ACCEL_VISIBLE);
  g_signal_connect(item, "activate", callback, nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_set_sensitive(item, FALSE);
  return item;
}

void players_destroy_callback(GtkWidget *, gpointer)
{
  // With the shell null the next popup builds a new window, and updates in the meantime return
  // early. selected_player depends on the null selection in the same way.
  players_dialog_shell = nullptr;
  players_list = nullptr;
  players_selection = nullptr;
  store = nullptr;
}

// The sole button is Close, so whatever response arrives ends the window.
void players_response_callback(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

void add_column(const char *title, GtkCellRenderer *r, const char *attr,
                int column)
{
  GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
      title, r, attr, column, nullptr);

  gtk_tree_view_append_column(GTK_TREE_VIEW(players_list), col);
  // The border column is a text cell with nothing but a background colour, so it gets neither a
  // text colour nor sorting. The flag and AI columns are not text cells and are skipped too.
  if (GTK_IS_CELL_RENDERER_TEXT(r) && column != PLR_BORDER) {
    gtk_tree_view_column_add_attribute(col, r, "foreground-gdk",
                                       PLR_TEXT_COLOR);
    gtk_tree_view_column_set_sort_column_id(col, column);
  }
  if (column == PLR_IDLE) {
    g_object_set(r, "xalign", 1.0, nullptr);
    gtk_tree_view_column_set_alignment(col, 1.0);
  }
}

void create_players_dialog(void)
{
  // One title for each column before PLR_TEXT_COLOR, that is 0 to 13. Columns 14 and 15 hold the
  // text colour and the player number and are not displayed.
  static const char *const titles[PLR_TEXT_COLOR] = {
      "Name",  "Flag",    "Nation",     "Border", "Team",
      "AI",    "Embassy", "Dipl.State", "Vision", "Reputation",
      "State", "Host",    "Idle",       "Ping"};

  players_dialog_shell = gtk_dialog_new_with_buttons(
      "Players", nullptr, static_cast<GtkDialogFlags>(0), GTK_STOCK_CLOSE,
      GTK_RESPONSE_CLOSE, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(players_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_type_hint(GTK_WINDOW(players_dialog_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_dialog_set_default_response(GTK_DIALOG(players_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  gtk_window_set_default_size(GTK_WINDOW(players_dialog_shell), -1, 270);
  gtk_window_set_position(GTK_WINDOW(players_dialog_shell), GTK_WIN_POS_MOUSE);
  g_signal_connect(players_dialog_shell, "response",
                   G_CALLBACK(players_response_callback), nullptr);
  g_signal_connect(players_dialog_shell, "destroy",
                   G_CALLBACK(players_destroy_callback), nullptr);

  GtkWidget *vbox = GTK_DIALOG(players_dialog_shell)->vbox;
  GtkAccelGroup *accel = gtk_accel_group_new();

  gtk_window_add_accel_group(GTK_WINDOW(players_dialog_shell), accel);
  // The window keeps the group alive, so accel can still be used below after our reference is
  // gone.
  g_object_unref(accel);

  /* The commands. */
  GtkWidget *menubar = gtk_menu_bar_new();
  GtkWidget *item = gtk_menu_item_new_with_mnemonic("_Player");
  GtkWidget *menu = gtk_menu_new();

  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(menubar), item);
  players_int_command = add_command(menu, accel, "_Intelligence", GDK_i,
                                    G_CALLBACK(players_intel_callback));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  players_meet_command = add_command(menu, accel, "_Meet", GDK_m,
                                     G_CALLBACK(players_meet_callback));
  players_war_command = add_command(menu, accel, "_Cancel Treaty", GDK_c,
                                    G_CALLBACK(players_war_callback));
  players_vision_command = add_command(menu, accel, "_Withdraw vision", GDK_w,
                                       G_CALLBACK(players_vision_callback));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  players_sship_command = add_command(menu, accel, "_Spaceship", GDK_s,
                                      G_CALLBACK(players_sship_callback));
  gtk_box_pack_start(GTK_BOX(vbox), menubar, FALSE, FALSE, 0);

  /* The list. */
  store = gtk_list_store_new(
      PLR_NUM_COLUMNS, G_TYPE_STRING, GDK_TYPE_PIXBUF, G_TYPE_STRING,
      GDK_TYPE_COLOR, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_STRING,
      G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
      G_TYPE_STRING, G_TYPE_INT, G_TYPE_STRING, GDK_TYPE_COLOR, G_TYPE_INT);
  // The types given to the store above follow the order of enum players_column; a new column has
  // to be added in the same place in both.
  players_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  players_selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(players_list));
  // Connected after the commands exist, because the callback changes their sensitivity.
  g_signal_connect(players_selection, "changed",
                   G_CALLBACK(selection_callback), nullptr);

  // The renderer's property must fit the type stored in the column: a pixbuf, a boolean, a colour
  // for the border, and text for the rest. The integer idle column also goes to "text", where GTK
  // converts it.
  for (int i = 0; i < PLR_TEXT_COLOR; i++) {
    if (i == PLR_FLAG) {
      add_column(titles[i], gtk_cell_renderer_pixbuf_new(), "pixbuf", i);
    } else if (i == PLR_AI) {
      add_column(titles[i], gtk_cell_renderer_toggle_new(), "active", i);
    } else if (i == PLR_BORDER) {
      add_column(titles[i], gtk_cell_renderer_text_new(),
                 "cell-background-gdk", i);
    } else {
      GtkCellRenderer *r = gtk_cell_renderer_text_new();

      g_object_set(r, "weight", PANGO_WEIGHT_BOLD, nullptr);
      add_column(titles[i], r, "text", i);
    }
  }
  // Typing in the list searches the nation names, not the player names in the first column.
  gtk_tree_view_set_search_column(GTK_TREE_VIEW(players_list), PLR_NATION);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  // With no horizontal scrolling the window has to be as wide as its columns, which is why the
  // default size leaves the width at -1.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_ALWAYS);
  gtk_container_add(GTK_CONTAINER(sw), players_list);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 5);

  gtk_widget_show_all(vbox);
  gtk_widget_show_all(GTK_DIALOG(players_dialog_shell)->action_area);
  // The first fill needs the store, the selection and the commands, so it closes the setup.
  update_players_dialog();
}

} // namespace

// An open window is just raised; its contents are refreshed by update_players_dialog.
void popup_players_dialog(void)
{
  if (!players_dialog_shell) {
    create_players_dialog();
  }
  gtk_window_present(GTK_WINDOW(players_dialog_shell));
}

void popdown_players_dialog(void)
{
  if (players_dialog_shell) {
    gtk_widget_destroy(players_dialog_shell);
  }
}

/* Rows are rebuilt in place so that they keep their order and the user's
 * sort; rows of players no longer in the game go, new players are
 * appended. */
void update_players_dialog(void)
{
  // A frozen dialog keeps its old rows until an update arrives after the freeze.
  if (!players_dialog_shell || is_plrdlg_frozen()) {
    return;
  }

  // Marks the players that have a row, so that the last loop can append the others.
  std::vector<bool> listed(game.nplayers > 0 ? game.nplayers : 0, false);
  GtkTreeModel *model = GTK_TREE_MODEL(store);
  std::vector<GtkTreeIter> rows;
  GtkTreeIter it;

  /* The rows first: a rebuilt row may move in a sorted list (its iterator
   * stays valid). */
  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    rows.push_back(it);
  }
  for (GtkTreeIter &row : rows) {
    gint plrno;

    gtk_tree_model_get(model, &row, PLR_NUMBER, &plrno, -1);
    // Drops rows whose player number is out of range and second rows for one player. With nplayers
    // = 2, the rows of players 0 and 1 are rebuilt and the row of player 2 goes.
    if (plrno < 0 || plrno >= game.nplayers || listed[plrno]) {
      gtk_list_store_remove(store, &row);
    } else {
      build_row(&row, plrno);
      listed[plrno] = true;
    }
  }
  for (int i = 0; i < game.nplayers; i++) {
    // Barbarians are kept out here, at the point where rows are added; the loop above does not
    // test for them.
    if (!listed[i] && !is_barbarian(&game.players[i])) {
      gtk_list_store_append(store, &it);
      build_row(&it, i);
    }
  }
  // The selection may be the same while the selected player's state is not, so the "changed"
  // signal alone would not refresh the menu.
  update_players_menu();
}

GtkWidget *players_dialog(void)
{
  return players_dialog_shell;
}

GtkTreeView *players_dialog_list(void)
{
  return players_list ? GTK_TREE_VIEW(players_list) : nullptr;
}

GtkWidget *players_dialog_command(char which)
{
  // The item pointers keep their values after the window is destroyed, so the shell is what tells
  // whether they can be handed out.
  if (!players_dialog_shell) {
    return nullptr;
  }
  switch (which) {
  case 'i':
    return players_int_command;
  case 'm':
    return players_meet_command;
  case 'c':
    return players_war_command;
  case 'w':
    return players_vision_command;
  case 's':
    return players_sship_command;
  default:
    return nullptr;
  }
}
