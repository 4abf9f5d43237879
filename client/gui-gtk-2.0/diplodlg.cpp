/* Diplomacy meetings.
 *
 * The server opens a meeting, relays every clause either side adds or
 * removes and every acceptance, and closes it.  The window only shows
 * what the server relayed: proposing a clause or accepting sends a
 * request and changes nothing here until the relay arrives. */
#include "diplodlg.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chatline_common.h"
#include "city.h"
#include "climisc.h"
#include "diptreaty.h"
#include "game.h"
#include "gui_main.h"
#include "improvement.h"
#include "log.h"
#include "mapview.h"
#include "nation.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "zyrclient.h"

namespace {

// Keeps one dialog object per open meeting, holding a local copy of the treaty and the widgets
// that show it. Menu items, gold fields, clause rows and buttons turn into request packets; the
// handle_ functions take the relayed packets, find the dialog by its two players, change the
// treaty and redraw the clause list and thumbs from it. Player numbers in packets are resolved
// first, and a bad one is logged and dropped. GTK callbacks hold plain pointers to the dialog, so
// its life is tied to its window: the window's destroy handler is the one place that unlists and
// frees it.
struct Diplomacy_dialog {
  struct Treaty treaty;
  GtkWidget *shell = nullptr;
  GtkWidget *menu0 = nullptr, *menu1 = nullptr;
  GtkWidget *image0 = nullptr, *image1 = nullptr;
  GtkWidget *gold0 = nullptr, *gold1 = nullptr;
  GtkWidget *view = nullptr;
  GtkListStore *store = nullptr;
};

// Owns the open dialogs. Each entry points to its own allocation, so the address handed to the GTK
// callbacks stays valid when the vector grows or another entry is erased.
std::vector<std::unique_ptr<Diplomacy_dialog>> dialog_list;

// Matches the pair in either order, so a meeting of players 1 and 3 is also found for 3 and 1;
// this keeps a pair down to one window. The result is borrowed from dialog_list and becomes
// invalid once the window is destroyed.
Diplomacy_dialog *find_diplomacy_dialog(const struct player *a,
                                        const struct player *b)
{
  for (const auto &pdialog : dialog_list) {
    const struct Treaty &t = pdialog->treaty;

    if ((t.plr0 == a && t.plr1 == b) || (t.plr0 == b && t.plr1 == a)) {
      return pdialog.get();
    }
  }
  return nullptr;
}

/* A player named by number in a packet, or NULL (with a log line) when
 * the number names no player of this game. */
struct player *packet_player(int plrno, const char *what)
{
  struct player *pplayer = get_player_checked(plrno);

  if (!pplayer) {
    freelog(LOG_ERROR, "Diplomacy packet names %s %d of %d players; dropped.",
            what, plrno, game.nplayers);
  }
  return pplayer;
}

/* The open dialog of the packet's two players, or NULL. */
Diplomacy_dialog *packet_dialog(const struct packet_diplomacy_info *pa)
{
  // Both numbers are resolved before either is tested, so a packet with two bad numbers logs both.
  struct player *plr0 = packet_player(pa->plrno0, "player");
  struct player *plr1 = packet_player(pa->plrno1, "player");

  if (!plr0 || !plr1) {
    return nullptr;
  }
  // NULL from here is not logged: it only means that no window is open for the pair, for example
  // because popup_diplomacy_dialog declined to open one.
  return find_diplomacy_dialog(plr0, plr1);
}

/* The giver of a relayed clause, one of the treaty's two parties. */
struct player *packet_giver(const Diplomacy_dialog *pdialog,
                            const struct packet_diplomacy_info *pa)
{
  struct player *pgiver = packet_player(pa->plrno_from, "giver");

  // A number can name a real player who is not at this meeting. With players 1 and 3 meeting,
  // giver 2 passes packet_player but is refused here, which keeps the clause out of the treaty.
  if (pgiver && pgiver != pdialog->treaty.plr0
      && pgiver != pdialog->treaty.plr1) {
    freelog(LOG_ERROR,
            "Diplomacy clause from player %d, who is not in the "
            "meeting; dropped.",
            pa->plrno_from);
    return nullptr;
  }
  return pgiver;
}

// The single way out for requests from this window. The packet type says what is asked; accepting
// and cancelling have no clause, so they pass 0 for its type and value.
void send_diplomacy_request(enum packet_type type, int plrno0, int plrno1,
                            int plrno_from, int clause_type, int value)
{
  // The initializer is positional, so these values must stay in the field order of
  // packet_diplomacy_info.
  const struct packet_diplomacy_info pa = {plrno0, plrno1, plrno_from,
                                           clause_type, value};

  send_packet_diplomacy_info(&aconnection, type, &pa);
}

/* What a menu item of the add-clause submenu asks for. */
struct clause_request {
  // Plain numbers in the order send_diplomacy_request takes them, so the callback can send the
  // request without looking at the dialog.
  int plrno0, plrno1, plrno_from;
  enum clause_type type;
  int value;
};

// Sends the request stored on the item when the menu was built. The dialog pointer is not needed,
// which is why the signal carries no user data.
void clause_item_callback(GtkMenuItem *item, gpointer)
{
  auto *req = static_cast<const clause_request *>(
      g_object_get_data(G_OBJECT(item), "clause"));

  if (req) {
    send_diplomacy_request(PACKET_DIPLOMACY_CREATE_CLAUSE, req->plrno0,
                           req->plrno1, req->plrno_from, req->type,
                           req->value);
  }
}

// Destroy notifier for the data attached in clause_item; GObject calls it when the item goes away
// or the data is replaced.
void free_clause_request(gpointer data)
{
  delete static_cast<clause_request *>(data);
}

// Appends an item that sends req when chosen. Names of advances and cities go through the plain
// label variant, where an underscore in the name is shown as it is instead of marking an access
// key.
GtkWidget *clause_item(GtkWidget *menu, const char *label,
                       const clause_request &req, bool mnemonic = false)
{
  GtkWidget *item = mnemonic ? gtk_menu_item_new_with_mnemonic(label)
                             : gtk_menu_item_new_with_label(label);

  // The item gets its own heap copy because callers pass a temporary that is gone after the call.
  // Ownership goes to the item, so destroying the menu's items also frees their requests.
  g_object_set_data_full(G_OBJECT(item), "clause", new clause_request(req),
                         free_clause_request);
  g_signal_connect(item, "activate", G_CALLBACK(clause_item_callback),
                   nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

/* A mnemonic item of the add-clause menu holding a submenu. */
GtkWidget *submenu_item(GtkWidget *menu, const char *label, GtkWidget **sub)
{
  // The caller gets both widgets: the submenu through sub, to fill it, and the item itself, to
  // grey it out when there is nothing to choose.
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(label);

  *sub = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), *sub);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

/* Rebuilt every time it is shown: what the menu's player can give the
 * other party now. */
void popup_add_menu(GtkMenuShell *menu, gpointer data)
{
  auto *pdialog = static_cast<Diplomacy_dialog *>(data);
  const struct Treaty &t = pdialog->treaty;
  // side_column stored the player whose column this is under "plr"; the same handler therefore
  // serves both menus, and the other party is whichever side of the treaty is left.
  auto *pgiver =
      static_cast<struct player *>(g_object_get_data(G_OBJECT(menu), "plr"));
  struct player *pother = pgiver == t.plr0 ? t.plr1 : t.plr0;
  const int p0 = t.plr0->player_no, p1 = t.plr1->player_no;
  const int giver = pgiver->player_no, other = pother->player_no;
  GtkWidget *sub;

  // Items from the last showing go first, or each opening would append a second set. Destroying
  // them also frees their clause requests.
  gtk_container_foreach(
      GTK_CONTAINER(menu),
      [](GtkWidget *w, gpointer) { gtk_widget_destroy(w); }, nullptr);

  /* Maps. */
  submenu_item(GTK_WIDGET(menu), "_Maps", &sub);
  clause_item(sub, "World-map", {p0, p1, giver, CLAUSE_MAP, 0});
  clause_item(sub, "Sea-map", {p0, p1, giver, CLAUSE_SEAMAP, 0});

  /* Advances the giver knows and the other can research. */
  GtkWidget *item = submenu_item(GTK_WIDGET(menu), "_Advances", &sub);
  bool any = false;

  // An advance is listed when the giver has it, the other side does not and tech_is_available also
  // agrees. One known to both, or in any other state on the receiving side, is left out.
  for (int tech = A_FIRST; tech < game.num_tech_types; tech++) {
    const enum tech_state theirs = get_invention(pother, tech);

    if (get_invention(pgiver, tech) == TECH_KNOWN
        && (theirs == TECH_UNKNOWN || theirs == TECH_REACHABLE)
        && tech_is_available(pother, tech)) {
      clause_item(sub, advances[tech].name,
                  {giver, other, giver, CLAUSE_ADVANCE, tech});
      any = true;
    }
  }
  // With no advance to offer the entry stays visible but greyed out, so the menu keeps the same
  // layout.
  gtk_widget_set_sensitive(item, any);

  /* Cities other than the capital, by name. */
  std::vector<struct city *> cities;

  city_list_iterate(pgiver->cities, pcity) {
    if (!city_got_effect(pcity, B_PALACE)) {
      cities.push_back(pcity);
    }
  } city_list_iterate_end;
  // The guard avoids handing qsort the possibly null data pointer of an empty vector. The array
  // holds pointers, so city_name_compare receives the addresses of two city pointers, not of two
  // cities.
  if (!cities.empty()) {
    qsort(cities.data(), cities.size(), sizeof(cities[0]), city_name_compare);
  }
  item = submenu_item(GTK_WIDGET(menu), "_Cities", &sub);
  for (struct city *pcity : cities) {
    // The request carries the city's id, not its pointer, as the clause value.
    clause_item(sub, pcity->name,
                {giver, other, giver, CLAUSE_CITY, pcity->id});
  }
  gtk_widget_set_sensitive(item, !cities.empty());

  /* Shared vision. */
  item = clause_item(GTK_WIDGET(menu), "_Give shared vision",
                     {p0, p1, giver, CLAUSE_VISION, 0}, true);
  // Greyed out once the giver already shares vision with the other party, since the clause would
  // add nothing.
  gtk_widget_set_sensitive(item, !gives_shared_vision(pgiver, pother));

  /* Pacts, proposed by the local side only. */
  if (pgiver == t.plr0) {
    submenu_item(GTK_WIDGET(menu), "_Pacts", &sub);
    // The text before the colon is a qualifier for translators; skip_intl_qualifier_prefix drops
    // it, leaving "Cease-fire" as the label.
    clause_item(sub,
                skip_intl_qualifier_prefix("?diplomatic_state:Cease-fire"),
                {p0, p1, p0, CLAUSE_CEASEFIRE, 0});
    clause_item(sub, skip_intl_qualifier_prefix("?diplomatic_state:Peace"),
                {p0, p1, p0, CLAUSE_PEACE, 0});
    clause_item(sub, skip_intl_qualifier_prefix("?diplomatic_state:Alliance"),
                {p0, p1, p0, CLAUSE_ALLIANCE, 0});
  }

  // The items were created hidden, so they have to be shown after each rebuild.
  gtk_widget_show_all(GTK_WIDGET(menu));
}

// Runs when Enter is pressed in a gold field and asks for a gold clause from that column's player.
// The amount is checked against the gold the player has now, not against the range the field got
// when the window was built.
void gold_callback(GtkEntry *entry, gpointer data)
{
  auto *pdialog = static_cast<Diplomacy_dialog *>(data);
  auto *pplayer =
      static_cast<struct player *>(g_object_get_data(G_OBJECT(entry), "plr"));
  const char *text = gtk_entry_get_text(entry);
  char *end = nullptr;

  // strtol reports overflow only through errno and never clears it, so an old error would
  // otherwise reject a good amount.
  errno = 0;
  const long amount = strtol(text, &end, 10);

  /* Text that is no number counts as an invalid amount, not as 0. */
  if (end == text || *end != '\0' || errno != 0 || amount < 0
      || amount > pplayer->economic.gold) {
    append_output_window("Game: Invalid amount of gold specified.");
    return;
  }
  send_diplomacy_request(PACKET_DIPLOMACY_CREATE_CLAUSE,
                         pdialog->treaty.plr0->player_no,
                         pdialog->treaty.plr1->player_no, pplayer->player_no,
                         CLAUSE_GOLD, static_cast<int>(amount));
  // Back to 0 so that the field is ready for another amount; the requested sum shows up in the
  // clause list once it is relayed.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(entry), 0);
}

// Activating a row asks for that clause to be removed. The row number doubles as the index into
// the treaty's clause list, which holds because update_diplomacy_dialog fills the unsorted store
// in list order.
void clause_row_callback(GtkTreeView *, GtkTreePath *path, GtkTreeViewColumn *,
                         gpointer data)
{
  auto *pdialog = static_cast<Diplomacy_dialog *>(data);
  const struct Treaty &t = pdialog->treaty;
  const gint *indices = gtk_tree_path_get_indices(path);

  // Guards the lookup below: with three clauses the valid rows are 0 to 2.
  if (!indices || indices[0] < 0
      || indices[0] >= clause_list_size(&t.clauses)) {
    return;
  }
  const struct Clause *pclause = clause_list_get(&t.clauses, indices[0]);

  send_diplomacy_request(PACKET_DIPLOMACY_REMOVE_CLAUSE, t.plr0->player_no,
                         t.plr1->player_no, pclause->from->player_no,
                         pclause->type, pclause->value);
}

// Accept keeps the window open and waits for the relay. Every other response, including the one
// GTK sends when the window is closed by its frame, cancels the meeting.
void diplomacy_response(GtkWidget *w, gint response, gpointer data)
{
  auto *pdialog = static_cast<Diplomacy_dialog *>(data);
  const struct Treaty &t = pdialog->treaty;

  if (response == GTK_RESPONSE_ACCEPT) {
    send_diplomacy_request(PACKET_DIPLOMACY_ACCEPT_TREATY, t.plr0->player_no,
                           t.plr1->player_no, game.player_idx, 0, 0);
    return;
  }
  send_diplomacy_request(PACKET_DIPLOMACY_CANCEL_MEETING, game.player_idx,
                         t.plr1->player_no, game.player_idx, 0, 0);
  // Must come last: the destroy handler frees pdialog, and t refers into it. The packet above has
  // already read what it needs.
  gtk_widget_destroy(w);
}

// Final step of every way to close the window. It searches by address and touches the dialog only
// after finding it, so a second call for the same window would do nothing.
void diplomacy_destroy(GtkWidget *, gpointer data)
{
  auto *pdialog = static_cast<Diplomacy_dialog *>(data);

  for (auto it = dialog_list.begin(); it != dialog_list.end(); ++it) {
    if (it->get() == pdialog) {
      // The clauses are released while the treaty still exists; the erase on the next line frees
      // the whole dialog.
      clear_treaty_clauses(&pdialog->treaty);
      dialog_list.erase(it);
      // Erasing invalidates the iterator, so the loop must stop here.
      break;
    }
  }
}

// Rebuilds the display from the treaty alone, so it can follow any change without knowing what
// changed. It needs the store and both images, hence its late place in create_diplomacy_dialog.
void update_diplomacy_dialog(Diplomacy_dialog *pdialog)
{
  gtk_list_store_clear(pdialog->store);
  clause_list_iterate(pdialog->treaty.clauses, pclause) {
    char buf[64];
    GtkTreeIter it;

    client_diplomacy_clause_string(buf, sizeof(buf), pclause);
    gtk_list_store_append(pdialog->store, &it);
    // A string column keeps its own copy, so the buffer on the stack can be reused for the next
    // clause.
    gtk_list_store_set(pdialog->store, &it, 0, buf, -1);
  } clause_list_iterate_end;

  gtk_image_set_from_pixmap(GTK_IMAGE(pdialog->image0),
                            get_thumb_pixmap(pdialog->treaty.accept0),
                            nullptr);
  gtk_image_set_from_pixmap(GTK_IMAGE(pdialog->image1),
                            get_thumb_pixmap(pdialog->treaty.accept1),
                            nullptr);
}

/* One side's column: name, acceptance, gold and the add-clause menu. */
GtkWidget *side_column(Diplomacy_dialog *pdialog, struct player *pplayer,
                       GtkWidget **image, GtkWidget **gold, GtkWidget **menu)
{
  GtkWidget *vbox = gtk_vbox_new(FALSE, 18);

  gtk_container_set_border_width(GTK_CONTAINER(vbox), 2);

  GtkWidget *row = gtk_hbox_new(FALSE, 12);

  gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, FALSE, 0);

  char buf[256];
  // The name goes into markup below, so characters such as & and < must be escaped first. The
  // escaped copy is ours to free.
  gchar *name = g_markup_escape_text(get_nation_name(pplayer->nation), -1);

  my_snprintf(buf, sizeof(buf),
              "<span size=\"large\" weight=\"bold\">%s</span>", name);
  g_free(name);

  GtkWidget *label = gtk_label_new(nullptr);

  gtk_label_set_markup(GTK_LABEL(label), buf);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);

  *image = gtk_image_new();
  gtk_box_pack_end(GTK_BOX(row), *image, FALSE, FALSE, 0);

  GtkWidget *table = gtk_table_new(2, 2, FALSE);

  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  gtk_box_pack_start(GTK_BOX(vbox), table, FALSE, FALSE, 0);

  *gold = gtk_spin_button_new_with_range(0, MAX(0, pplayer->economic.gold), 1);
  // Gold is shown in whole units; the range above is cut off at 0, so negative gold gives a field
  // that can only hold 0.
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(*gold), 0);
  g_object_set_data(G_OBJECT(*gold), "plr", pplayer);
  g_signal_connect(*gold, "activate", G_CALLBACK(gold_callback), pdialog);

  GtkWidget *gold_label = gtk_label_new_with_mnemonic("_Gold:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(gold_label), *gold);
  gtk_table_attach_defaults(GTK_TABLE(table), gold_label, 0, 1, 0, 1);
  gtk_table_attach_defaults(GTK_TABLE(table), *gold, 1, 2, 0, 1);

  GtkWidget *menubar = gtk_menu_bar_new();
  GtkWidget *item = gtk_image_menu_item_new_with_mnemonic("_Add Clause...");

  gtk_image_menu_item_set_image(
      GTK_IMAGE_MENU_ITEM(item),
      gtk_image_new_from_stock(GTK_STOCK_ADD, GTK_ICON_SIZE_MENU));
  gtk_menu_shell_append(GTK_MENU_SHELL(menubar), item);
  *menu = gtk_menu_new();
  g_object_set_data(G_OBJECT(*menu), "plr", pplayer);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), *menu);
  // Filling the menu on "show" and not here keeps it current: advances and cities may change while
  // the meeting is open.
  g_signal_connect(*menu, "show", G_CALLBACK(popup_add_menu), pdialog);
  gtk_table_attach_defaults(GTK_TABLE(table), menubar, 1, 2, 1, 2);
  return vbox;
}

// Builds the window for a pair with no open dialog; the caller checks that first. plr0 gets the
// left column and plr1 the right. The window itself is not shown here but by
// popup_diplomacy_dialog.
Diplomacy_dialog *create_diplomacy_dialog(struct player *plr0,
                                          struct player *plr1)
{
  // Listed before any widget exists, so the pointer passed to the signals below already belongs to
  // dialog_list, where the destroy handler looks for it.
  dialog_list.push_back(std::make_unique<Diplomacy_dialog>());
  Diplomacy_dialog *pdialog = dialog_list.back().get();

  init_treaty(&pdialog->treaty, plr0, plr1);

  pdialog->shell = gtk_dialog_new_with_buttons(
      "Diplomacy meeting", nullptr, static_cast<GtkDialogFlags>(0),
      "_Cancel meeting", GTK_RESPONSE_CANCEL, "Accept _treaty",
      GTK_RESPONSE_ACCEPT, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(pdialog->shell),
                                 GTK_WINDOW(toplevel));
  }
  g_signal_connect(pdialog->shell, "response", G_CALLBACK(diplomacy_response),
                   pdialog);
  g_signal_connect(pdialog->shell, "destroy", G_CALLBACK(diplomacy_destroy),
                   pdialog);

  GtkWidget *vbox = GTK_DIALOG(pdialog->shell)->vbox;

  pdialog->store = gtk_list_store_new(1, G_TYPE_STRING);
  pdialog->view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(pdialog->store));
  // The tree view holds its own reference to the model. Dropping ours ties the store to the view,
  // and pdialog->store stays usable as long as the view lives.
  g_object_unref(pdialog->store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(pdialog->view), FALSE);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(pdialog->view), -1, nullptr, gtk_cell_renderer_text_new(),
      "text", 0, nullptr);
  gtk_widget_set_size_request(pdialog->view, 320, 100);
  g_signal_connect(pdialog->view, "row_activated",
                   G_CALLBACK(clause_row_callback), pdialog);

  GtkWidget *label = gtk_label_new_with_mnemonic("C_lauses:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), pdialog->view);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(sw), pdialog->view);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 2);

  GtkWidget *sides = gtk_hbox_new(TRUE, 18);

  gtk_box_pack_start(GTK_BOX(vbox), sides, FALSE, FALSE, 10);
  gtk_box_pack_start(GTK_BOX(sides),
                     side_column(pdialog, plr0, &pdialog->image0,
                                 &pdialog->gold0, &pdialog->menu0),
                     TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(sides),
                     side_column(pdialog, plr1, &pdialog->image1,
                                 &pdialog->gold1, &pdialog->menu1),
                     TRUE, TRUE, 0);

  // The first drawing, with a treaty that has just been initialised; it also gives the two thumb
  // images their first pictures.
  update_diplomacy_dialog(pdialog);
  gtk_widget_show_all(vbox);
  return pdialog;
}

// Opens the pair's window or raises the one already there, so a repeated opening packet does not
// discard the clauses.
void popup_diplomacy_dialog(struct player *plr0, struct player *plr1)
{
  // Without a local player, or with the AI playing for them, no window opens. Later packets of
  // that meeting then find no dialog and are ignored.
  if (!game.player_ptr || game.player_ptr->ai.control) {
    return;
  }
  Diplomacy_dialog *pdialog = find_diplomacy_dialog(plr0, plr1);

  if (!pdialog) {
    pdialog = create_diplomacy_dialog(plr0, plr1);
  }
  gtk_window_present(GTK_WINDOW(pdialog->shell));
}

void close_diplomacy_dialog(Diplomacy_dialog *pdialog)
{
  /* The destroy handler takes it off the list. */
  gtk_widget_destroy(pdialog->shell);
}

} // namespace

void handle_diplomacy_init_meeting(struct packet_diplomacy_info *pa)
{
  struct player *plr0 = packet_player(pa->plrno0, "player");
  struct player *plr1 = packet_player(pa->plrno1, "player");

  if (!plr0 || !plr1) {
    return;
  }
  // Two equal numbers pass the checks above, but a treaty needs two different parties: the menu
  // code picks the other party by comparing with plr0.
  if (plr0 == plr1) {
    freelog(LOG_ERROR, "Diplomacy meeting of player %d with itself; dropped.",
            pa->plrno0);
    return;
  }
  popup_diplomacy_dialog(plr0, plr1);
}

// The other side's cancellation, or the echo of our own, arrives here. After our own cancel the
// window is already gone, so finding no dialog is normal.
void handle_diplomacy_cancel_meeting(struct packet_diplomacy_info *pa)
{
  Diplomacy_dialog *pdialog = packet_dialog(pa);

  if (pdialog) {
    close_diplomacy_dialog(pdialog);
  }
}

void handle_diplomacy_create_clause(struct packet_diplomacy_info *pa)
{
  Diplomacy_dialog *pdialog = packet_dialog(pa);
  // The giver is looked up only for an open meeting, because it is checked against that treaty's
  // parties. A NULL giver thus covers both a missing dialog and a bad number, and one test is
  // enough.
  struct player *pgiver = pdialog ? packet_giver(pdialog, pa) : nullptr;

  if (!pgiver) {
    return;
  }
  add_clause(&pdialog->treaty, pgiver,
             static_cast<enum clause_type>(pa->clause_type), pa->value);
  update_diplomacy_dialog(pdialog);
}

// The clause is identified by giver, type and value together, the same three that
// clause_row_callback sends.
void handle_diplomacy_remove_clause(struct packet_diplomacy_info *pa)
{
  Diplomacy_dialog *pdialog = packet_dialog(pa);
  struct player *pgiver = pdialog ? packet_giver(pdialog, pa) : nullptr;

  if (!pgiver) {
    return;
  }
  remove_clause(&pdialog->treaty, pgiver,
                static_cast<enum clause_type>(pa->clause_type), pa->value);
  update_diplomacy_dialog(pdialog);
}

void handle_diplomacy_accept_treaty(struct packet_diplomacy_info *pa)
{
  Diplomacy_dialog *pdialog = packet_dialog(pa);

  if (!pdialog || !packet_player(pa->plrno_from, "acceptor")) {
    return;
  }
  /* Every relay flips the side's flag: accepting again withdraws. */
  if (pa->plrno_from == game.player_idx) {
    pdialog->treaty.accept0 = !pdialog->treaty.accept0;
  } else {
    pdialog->treaty.accept1 = !pdialog->treaty.accept1;
  }
  update_diplomacy_dialog(pdialog);
}

// Closes the windows without sending a cancel request, since the packet is sent only from the
// response handler.
void close_all_diplomacy_dialogs(void)
{
  std::vector<GtkWidget *> shells;

  // The shells are copied first because each destroy erases an entry from dialog_list, which would
  // break a loop running over it.
  for (const auto &pdialog : dialog_list) {
    shells.push_back(pdialog->shell);
  }
  /* Destroying a window takes it off the list. */
  for (GtkWidget *shell : shells) {
    gtk_widget_destroy(shell);
  }
}

struct diplomacy_dialog_parts
get_diplomacy_dialog_parts(const struct player *a, const struct player *b)
{
  const Diplomacy_dialog *pdialog = find_diplomacy_dialog(a, b);

  if (!pdialog) {
    return {};
  }
  // Positional again: the order must follow the fields of diplomacy_dialog_parts. The pointers are
  // borrowed, and the treaty lies inside the dialog, so they hold only until the window closes.
  return {pdialog->shell,  pdialog->view,   pdialog->gold0,
          pdialog->gold1,  pdialog->menu0,  pdialog->menu1,
          pdialog->image0, pdialog->image1, &pdialog->treaty};
}
