/* Server notifications, caravan, government, revolution, pillage and
 * connect dialogs, and the message and unit selection dialogs. */
#include "dialogs.h"

#include <gtk/gtk.h>

#include <cstdarg>
#include <vector>

#include "city.h"
#include "citydlg_g.h"
#include "climisc.h"
#include "clinet.h"
#include "control.h"
#include "game.h"
#include "government.h"
#include "graphics.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "log.h"
#include "map.h"
#include "mapview.h"
#include "mapview_g.h"
#include "options.h"
#include "packets.h"
#include "packhand.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tilespec.h"
#include "unit.h"
#include "zyrclient.h"

/**************************************************************************
  Server notifications
**************************************************************************/

void transient_when_on_top(GtkWidget *shell)
{
  // Does nothing when the option is off or there is no main window; the dialog then stands on its
  // own.
  if (dialogs_on_top && toplevel) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
}

// Any response closes the window, whether it comes from the button or from the title bar.
static void destroy_on_response(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

// With the horizontal policy NEVER the scroller is as wide as its child asks, and only the height
// scrolls. The viewport is needed for a child that cannot scroll by itself, such as a label.
GtkWidget *vertical_scroller(GtkWidget *child, GtkPolicyType vpolicy,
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

// The window is not modal and no variable keeps it, so several reports can be open at once, each
// closed by its own response.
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

  // The height is at least 265 pixels, while -1 leaves the width to the contents.
  gtk_widget_set_size_request(shell, -1, 265);
  /* Wide enough for its caption in the title bar, with the title bar's
   * buttons (a report with few lines is narrow). */
  PangoLayout *layout = gtk_widget_create_pango_layout(shell, caption);
  int title_width = 0, title_height = 0;

  pango_layout_get_pixel_size(layout, &title_width, &title_height);
  g_object_unref(layout);
  // A caption 200 pixels wide gives a default width of 320; the -1 sets no default height.
  gtk_window_set_default_size(GTK_WINDOW(shell), title_width + 120, -1);
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_widget_show_all(vbox);
  gtk_window_present(GTK_WINDOW(shell));
}

// Response 1 is the goto button and 2 the city button; anything else only closes the window. The
// position comes from the window's own data, so several such windows do not disturb each other.
static void notify_goto_response(GtkWidget *w, gint response, gpointer)
{
  const int x = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "x"));
  const int y = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "y"));

  /* The map may have gone (a new game) while the window was open. */
  const bool on_map = !map_is_empty() && is_normal_map_pos(x, y);

  if (response == 1 && on_map) {
    center_tile_mapcanvas(x, y);
  } else if (response == 2 && on_map) {
    // The city is looked up again now, because it may have vanished since the window was opened.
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
  // Nothing calls show_all on this window, so each widget added by hand has to be shown by itself.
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

    // The city button works only for a city of the player's own; a tile without a city, or a
    // client without a player, leaves it off.
    gtk_widget_set_sensitive(popup_button,
                             pcity && game.player_ptr
                                 && city_owner(pcity) == game.player_ptr);
  }
  // A position off the map is stored as -1, -1 in place of what came in. Both buttons are off
  // then, and notify_goto_response tests the position once more.
  g_object_set_data(G_OBJECT(shell), "x", GINT_TO_POINTER(at ? x : -1));
  g_object_set_data(G_OBJECT(shell), "y", GINT_TO_POINTER(at ? y : -1));

  g_signal_connect(shell, "response", G_CALLBACK(notify_goto_response),
                   nullptr);
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_widget_show(shell);
}

/**************************************************************************
  Caravans
**************************************************************************/

GtkWidget *caravan_dialog;
// Ids and not pointers, since the unit or the city may vanish while the dialog is open.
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

  // The lookups above only test that both still exist; the request itself carries the ids.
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
  // Cleared before the call below, because popup_caravan_dialog refuses to open a window while
  // this pointer is set.
  caravan_dialog = nullptr;
  // Once the game no longer runs, closing the dialog sets off no further arrival.
  if (get_client_state() == CLIENT_GAME_RUNNING_STATE) {
    process_caravan_arrival(nullptr);
  }
}

void popup_caravan_dialog(struct unit *punit, struct city *phomecity,
                          struct city *pdestcity)
{
  // There is one caravan dialog at a time. A call for a second is dropped before it can overwrite
  // the ids of the first.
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

  // Both labels lead to the same request. The button reads "Enter Marketplace" when no route can
  // be established, and is switched off below when the cities cannot trade at all.
  message_dialog_add(shell,
                     can_trade
                             && can_establish_trade_route(phomecity, pdestcity)
                         ? "Establish _Traderoute"
                         : "Enter Marketplace",
                     G_CALLBACK(caravan_establish_trade_callback), nullptr);
  message_dialog_add(shell, "Help build _Wonder",
                     G_CALLBACK(caravan_help_build_wonder_callback), nullptr);
  message_dialog_add(shell, "_Keep moving", nullptr, nullptr);
  // Buttons are numbered from 0 in the order they were added: 0 is trade, 1 the wonder, 2 keep
  // moving. A new button put in front would shift these numbers.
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

// The data is the government's index, as popup_government_dialog packed it. The window closes as
// soon as the request is sent, without waiting for an answer.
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

// TRUE stops GTK from destroying the window on a close request, so the title bar cannot dismiss
// the choice.
static gboolean refuse_delete(GtkWidget *, GdkEvent *, gpointer)
{
  return TRUE;
}

void popup_government_dialog(void)
{
  // The flag keeps a second call from putting another modal window on top of the first.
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
    // Anarchy gets no button, but the index is not renumbered: if anarchy is 0, the first button
    // sends 1.
    if (i == game.government_when_anarchy) {
      continue;
    }
    struct government *gov = get_government(i);
    // The button is put together by hand to hold a picture beside its label; a government without
    // a sprite or pixbuf gets the text alone.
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

    // Ties the label's mnemonic key to the button around it.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), button);
    gtk_box_pack_start(GTK_BOX(hbox), label, TRUE, TRUE, 5);
    gtk_container_add(GTK_CONTAINER(bbox), button);
    g_signal_connect(button, "clicked", G_CALLBACK(government_callback),
                     GINT_TO_POINTER(i));
    // Governments not open to the player are listed but cannot be pressed.
    gtk_widget_set_sensitive(button,
                             can_change_to_government(game.player_ptr, i));
  }
  gtk_widget_show_all(shell);
}

GtkWidget *revolution_dialog_shell;

void popup_revolution_dialog(void)
{
  // gtk_dialog_run below keeps handling events, so this function can be called again meanwhile;
  // such a call only raises the open dialog.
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
  // Sets the variable to null if the window is destroyed while gtk_dialog_run is looping; the test
  // after the loop relies on that.
  g_object_add_weak_pointer(
      G_OBJECT(shell), reinterpret_cast<gpointer *>(&revolution_dialog_shell));

  const gint response = gtk_dialog_run(GTK_DIALOG(shell));

  /* The loop ran packets: the game may have ended and the dialog gone with
   * it. */
  if (response == GTK_RESPONSE_YES && game.player_ptr
      && can_client_issue_orders()) {
    start_revolution();
  }
  // Still set means the window survived the loop and has to be destroyed here. The weak pointer
  // comes off first and the variable is then cleared by hand.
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
// An id, so that a unit lost while the dialog is open is noticed at the click.
static int unit_to_use_to_pillage;
GtkWidget *pillage_dialog_shell;

static void pillage_callback(GtkWidget *, gpointer data)
{
  // The search covers only the player's own units, so one that is gone or has changed hands gives
  // no request.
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

// Runs however the window closes, by a button, the title bar or the end of the game, so the next
// popup is not blocked by the flag.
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

  // Keeps only the infrastructure bits, so other specials of the tile are never offered.
  may_pillage &= S_INFRASTRUCTURE_MASK;
  // Each turn offers one item and clears its bit together with that of its prerequisite. With road
  // and railroad set, a turn that picks the railroad clears both, and one button results.
  while (may_pillage != S_NO_SPECIAL) {
    const enum tile_special_type what = get_preferred_pillage(may_pillage);

    // Without this the loop would not end when no preferred item is found, since no bit would be
    // cleared.
    if (what == S_NO_SPECIAL) {
      break;
    }
    message_dialog_add(shell, map_get_infrastructure_text(what),
                       G_CALLBACK(pillage_callback),
                       GINT_TO_POINTER(static_cast<int>(what)));
    /* The road under a railroad goes with it. */
    may_pillage &= ~(what | map_get_infrastructure_prerequisite(what));
  }
  // With neither action nor data the button only closes the window; the stock id gives it its
  // label and icon.
  message_dialog_add(shell, GTK_STOCK_CANCEL, nullptr, nullptr);

  pillage_dialog_shell = shell;
  g_signal_connect(shell, "destroy", G_CALLBACK(pillage_destroy_callback),
                   nullptr);
  message_dialog_end(shell);
}

static int is_showing_unit_connect_dialog;
static int unit_to_use_to_connect;
// The destination waits here between popup and click, because the button's data carries only the
// activity.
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
  // The Cancel button comes through this same callback with ACTIVITY_IDLE as its data; nothing is
  // sent, and only the unit's info label is brought up to date.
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

  // Walks the activity numbers from one end to the other and lets can_unit_do_connect choose. If
  // none fits, Cancel is the only button.
  for (int act = ACTIVITY_POLLUTION; act <= ACTIVITY_PATROL; act++) {
    const enum unit_activity activity = static_cast<enum unit_activity>(act);

    if (can_unit_do_connect(punit, activity)) {
      message_dialog_add(shell, get_activity_text(activity),
                         G_CALLBACK(unit_connect_callback),
                         GINT_TO_POINTER(act));
    }
  }
  // Unlike Cancel in the pillage dialog this one has an action, since the info label has to be
  // updated.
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
  // Set by message_dialog_set_hide for a window that is to be shown again; by default a click
  // destroys the window.
  if (g_object_get_data(G_OBJECT(dshell), "hide")) {
    gtk_widget_hide(dshell);
  } else {
    gtk_widget_destroy(dshell);
  }
}

// Runs when the click handler is dropped, normally as its button is destroyed. If the window still
// exists, the weak pointer has to be removed before g_free, or GObject would later write null into
// freed memory.
static void message_dialog_free_pointer(gpointer data, GClosure *)
{
  GtkWidget **ptr = static_cast<GtkWidget **>(data);

  if (*ptr) {
    g_object_remove_weak_pointer(G_OBJECT(*ptr),
                                 reinterpret_cast<gpointer *>(ptr));
  }
  g_free(ptr);
}

// A dialog is made in three steps: this call, one message_dialog_add for each button, then
// message_dialog_end. The button box, the button count and the hide flag travel with the window as
// object data, so callers need only the window itself. The parent may be null.
GtkWidget *message_dialog_start(GtkWindow *parent, const char *name,
                                const char *text)
{
  GtkWidget *dshell = gtk_window_new(GTK_WINDOW_TOPLEVEL);

  gtk_window_set_position(GTK_WINDOW(dshell), GTK_WIN_POS_MOUSE);
  gtk_window_set_title(GTK_WINDOW(dshell), name);
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(dshell), parent);
    // The dialog goes when its parent is destroyed, even if no button was pressed.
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

  // The button box stays hidden here; message_dialog_end shows it together with its buttons.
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

  // This button keeps the old count as its number, so the first is "button0" and the third
  // "button2".
  g_object_set_data(G_OBJECT(dshell), "nbuttons", GINT_TO_POINTER(n + 1));

  GtkStockItem item;
  // The lookup only tells whether the text is a stock id such as GTK_STOCK_CANCEL; any other text
  // becomes a label in which an underscore marks the mnemonic.
  GtkWidget *w = gtk_stock_lookup(button, &item)
                     ? gtk_button_new_from_stock(button)
                     : gtk_button_new_with_mnemonic(button);

  gtk_container_add(GTK_CONTAINER(bbox), w);

  char name[512];

  my_snprintf(name, sizeof(name), "button%d", n);
  // Stored under its number so that message_dialog_button_set_sensitive can find it.
  g_object_set_data(G_OBJECT(dshell), name, w);

  if (action) {
    g_signal_connect(w, "clicked", action, data);
  }

  // Each button has its own heap cell holding the window's address, cleared by the weak pointer
  // when the window goes. message_dialog_free_pointer frees the cell along with the handler.
  GtkWidget **ptr = g_new(GtkWidget *, 1);

  *ptr = dshell;
  g_object_add_weak_pointer(G_OBJECT(dshell),
                            reinterpret_cast<gpointer *>(ptr));
  // G_CONNECT_AFTER puts the closing handler behind the button's own action, so the action still
  // finds the window open.
  g_signal_connect_data(w, "clicked", G_CALLBACK(message_dialog_clicked), ptr,
                        message_dialog_free_pointer, G_CONNECT_AFTER);
}

// To be called after the last button is added, since a button added later would not be shown.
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

  // A number that no button has is ignored.
  if (w) {
    gtk_widget_set_sensitive(w, state);
  }
}

// The arguments after the text come in threes, label, action and data, and a null label ends them.
// A null action is allowed: such a button only closes the window.
GtkWidget *popup_message_dialog(GtkWindow *parent, const char *dialogname,
                                const char *text, ...)
{
  GtkWidget *dshell = message_dialog_start(parent, dialogname, text);
  va_list args;

  va_start(args, text);
  for (;;) {
    // Read before the other two, so the closing null needs no action or data behind it.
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
  // Id of the button's "clicked" handler, 0 while none is connected; refresh_unit_select_dialog
  // needs it when the button passes to another unit.
  gulong handler;
};

GtkWidget *unit_select_dialog_shell;
GtkWidget *unit_select_table;
GtkTooltips *unit_select_tips;
// The tile whose units are listed; every refresh reads its unit list anew.
static struct tile *unit_select_ptile;
static std::vector<unit_select_node> unit_select_nodes;
// How many buttons the table had after the last refresh, which is what the next one compares with
// the new number of units.
static int unit_select_no;

int number_of_rows(int n)
{
  // Rounds up to whole rows: 6 units need one row and 7 need two. For 0 the division cuts -1/6 to
  // 0, so the table still has one row.
  return (n - 1) / 6 + 1;
}

static void unit_select_callback(GtkWidget *, gpointer data)
{
  struct unit *punit =
      player_find_unit_by_id(game.player_ptr, GPOINTER_TO_INT(data));

  // A unit that died while the dialog was open changes no focus, but the window closes all the
  // same.
  if (punit) {
    set_unit_focus(punit);
  }
  if (unit_select_dialog_shell) {
    gtk_widget_destroy(unit_select_dialog_shell);
  }
}

static void unit_select_cmd_callback(GtkWidget *, gint response, gpointer)
{
  // A copy of the pointer, so that a refresh or a new popup during the requests does not change
  // the tile halfway.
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

      // Each id is looked up again, because an earlier request may have removed a unit. The focus
      // goes to the last unit still found.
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
        // Takes only idle units that the computer does not control and that are able to sentry, so
        // units with other orders keep them.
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
  // Reached for every response, so Close and the title bar do nothing more than this.
  if (unit_select_dialog_shell) {
    gtk_widget_destroy(unit_select_dialog_shell);
  }
}

static void unit_select_destroy_callback(GtkWidget *, gpointer)
{
  if (unit_select_tips) {
    // Gives back the reference taken with g_object_ref_sink when the dialog was built.
    g_object_unref(unit_select_tips);
    unit_select_tips = nullptr;
  }
  // The buttons die with the window, so only their pointers are dropped here. With the count at 0
  // the next dialog's refresh creates all its buttons anew.
  unit_select_nodes.clear();
  unit_select_no = 0;
  unit_select_dialog_shell = nullptr;
  unit_select_table = nullptr;
}

// Fits the buttons to the tile's present units: surplus buttons go, missing ones are added, and
// then every button is given its unit. Does nothing while the dialog is closed.
void refresh_unit_select_dialog(void)
{
  if (!unit_select_dialog_shell || !unit_select_ptile) {
    return;
  }
  const int n = unit_list_size(&unit_select_ptile->units);
  const int rows = number_of_rows(n);

  // Surplus buttons are destroyed first, while the vector still holds their pointers; GTK also
  // does not shrink a table below its occupied cells. Going from 8 units to 5 destroys buttons 5
  // to 7 and leaves one row.
  for (int i = n; i < unit_select_no; i++) {
    gtk_widget_destroy(unit_select_nodes[static_cast<size_t>(i)].cmd);
  }
  gtk_table_resize(GTK_TABLE(unit_select_table), static_cast<guint>(rows), 6);
  unit_select_nodes.resize(static_cast<size_t>(n > 0 ? n : 0));

  // Only the buttons beyond the old count are new. Button 7, for instance, goes to column 7 % 6 =
  // 1 and row 7 / 6 = 1, both counted from 0.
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
    // An old button may now stand for a different unit. Without the disconnect, a click would run
    // the callback for the former unit as well.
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
  // An open window is used again for the new tile, so there is at most one.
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

    // Scales of 0 keep the table at its natural size in the middle when the window is enlarged.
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

    // Secondary children form a group of their own, set apart from the Close button.
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(bbox), ready, TRUE);
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(bbox), sentry, TRUE);
    gtk_dialog_add_button(GTK_DIALOG(shell), GTK_STOCK_CLOSE,
                          GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_CLOSE);
    gtk_widget_show_all(GTK_DIALOG(shell)->vbox);
    gtk_widget_show_all(bbox);
  }

  // The tile has to be set before the refresh, which draws from it.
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

  // GTK's list holds no references. Destroying one window can take others with it, such as dialogs
  // tied to a parent, so all are referenced before the first is destroyed.
  for (GList *l = windows; l; l = l->next) {
    g_object_ref(l->data);
  }
  for (GList *l = windows; l; l = l->next) {
    GtkWidget *w = GTK_WIDGET(l->data);

    // The type test leaves out popup windows such as menus. Destroying a dialog runs its own
    // destroy handler, which resets the pointers and flags kept above for the next game.
    if (GTK_IS_WINDOW(w) && GTK_WINDOW(w)->type == GTK_WINDOW_TOPLEVEL
        && w != toplevel) {
      gtk_widget_destroy(w);
    }
    g_object_unref(w);
  }
  // Frees only the list itself; the reference to each window was dropped in the loop.
  g_list_free(windows);
}
