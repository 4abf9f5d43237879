/* The main menu: its items, accelerators and actions, and update_menus. */
#include "menu.h"

#include <cstring>
#include <vector>

#include "chatline.h"
#include "cityrep.h"
#include "climisc.h"
#include "clinet.h"
#include "control.h"
#include "dialogs.h"
#include "finddlg.h"
#include "game.h"
#include "gamedlgs.h"
#include "gotodlg.h"
#include "government.h"
#include "graphics.h"
#include "gui_main.h"
#include "helpdlg.h"
#include "log.h"
#include "mapctrl.h"
#include "menu_logic.h"
#include "messagedlg.h"
#include "messagewin_g.h"
#include "options.h"
#include "packhand.h"
#include "player.h"
#include "plrdlg.h"
#include "repodlgs.h"
#include "spaceshipdlg.h"
#include "unit.h"
#include "unittype.h"
#include "wldlg.h"
#include "zyrclient.h"

namespace {

/* The report kinds of PACKET_REPORT_REQUEST, as the server numbers them. */
constexpr int REPORT_WONDERS_OF_THE_WORLD = 0;
constexpr int REPORT_TOP_5_CITIES = 1;
constexpr int REPORT_DEMOGRAPHIC = 2;
constexpr int REPORT_SERVER_OPTIONS1 = 4;
constexpr int REPORT_SERVER_OPTIONS2 = 5;

// Null until setup_menus has run. item_of, rebuild_government_menu and update_menus test for this,
// so update_menus may be called before the menus exist.
GtkItemFactory *item_factory = nullptr;

// The callbacks of the item factory get the action number of the chosen entry, which setup_menus
// copied from the menu table; a number without a case is ignored.
void game_menu_callback(gpointer, guint callback_action, GtkWidget *)
{
  switch (callback_action) {
  case MENU_GAME_OPTIONS:
    popup_option_dialog();
    break;
  case MENU_GAME_MSG_OPTIONS:
    popup_messageopt_dialog();
    break;
  case MENU_GAME_SAVE_SETTINGS:
    save_options();
    break;
  case MENU_GAME_SERVER_OPTIONS1:
    send_report_request(REPORT_SERVER_OPTIONS1);
    break;
  case MENU_GAME_SERVER_OPTIONS2:
    send_report_request(REPORT_SERVER_OPTIONS2);
    break;
  case MENU_GAME_OUTPUT_LOG:
    log_output_window();
    break;
  case MENU_GAME_CLEAR_OUTPUT:
    clear_output_window();
    break;
  case MENU_GAME_DISCONNECT:
    disconnect_from_server();
    break;
  default:
    break;
  }
}

// Only ends the GTK main loop; what happens on exit is up to the code that started the loop.
void quit_menu_callback(gpointer, guint, GtkWidget *)
{
  gtk_main_quit();
}

void kingdom_menu_callback(gpointer, guint callback_action, GtkWidget *)
{
  switch (callback_action) {
  case MENU_KINGDOM_TAX_RATE:
    popup_rates_dialog();
    break;
  case MENU_KINGDOM_FIND_CITY:
    popup_find_dialog();
    break;
  case MENU_KINGDOM_WORKLISTS:
    popup_worklists_report();
    break;
  case MENU_KINGDOM_REVOLUTION:
    popup_revolution_dialog();
    break;
  default:
    break;
  }
}

/* A view check item and its option, key function and the items whose
 * sensitivity follows it. */
struct view_toggle {
  // The option is a pointer, so each comparison sees the live value. The items that depend on a
  // toggle are not listed in the table but handled by action in view_menu_callback.
  int action;
  bool *option;
  void (*toggle)(void);
};

// A new check item of the View menu needs a row here, otherwise view_menu_callback finds no match
// and its click does nothing.
const struct view_toggle view_toggles[] = {
    {MENU_VIEW_SHOW_MAP_GRID, &draw_map_grid, key_map_grid_toggle},
    {MENU_VIEW_SHOW_NATIONAL_BORDERS, &draw_borders, key_map_borders_toggle},
    {MENU_VIEW_SHOW_CITY_NAMES, &draw_city_names, key_city_names_toggle},
    {MENU_VIEW_SHOW_CITY_GROWTH_TURNS, &draw_city_growth,
     key_city_growth_toggle},
    {MENU_VIEW_SHOW_CITY_PRODUCTIONS, &draw_city_productions,
     key_city_productions_toggle},
    {MENU_VIEW_SHOW_TERRAIN, &draw_terrain, key_terrain_toggle},
    {MENU_VIEW_SHOW_COASTLINE, &draw_coastline, key_coastline_toggle},
    {MENU_VIEW_SHOW_ROADS_RAILS, &draw_roads_rails, key_roads_rails_toggle},
    {MENU_VIEW_SHOW_IRRIGATION, &draw_irrigation, key_irrigation_toggle},
    {MENU_VIEW_SHOW_MINES, &draw_mines, key_mines_toggle},
    {MENU_VIEW_SHOW_FORTRESS_AIRBASE, &draw_fortress_airbase,
     key_fortress_airbase_toggle},
    {MENU_VIEW_SHOW_SPECIALS, &draw_specials, key_specials_toggle},
    {MENU_VIEW_SHOW_POLLUTION, &draw_pollution, key_pollution_toggle},
    {MENU_VIEW_SHOW_CITIES, &draw_cities, key_cities_toggle},
    {MENU_VIEW_SHOW_UNITS, &draw_units, key_units_toggle},
    {MENU_VIEW_SHOW_FOCUS_UNIT, &draw_focus_unit, key_focus_unit_toggle},
    {MENU_VIEW_SHOW_FOG_OF_WAR, &draw_fog_of_war, key_fog_of_war_toggle},
};

// Center View is a plain command and is dealt with first; every other action is looked up in the
// table, and the first match ends the search.
void view_menu_callback(gpointer, guint callback_action, GtkWidget *widget)
{
  if (callback_action == MENU_VIEW_CENTER_VIEW) {
    center_on_unit();
    return;
  }
  for (const struct view_toggle &t : view_toggles) {
    if (static_cast<int>(callback_action) != t.action) {
      continue;
    }

    // GTK has already changed the check mark when the callback runs, so this is the new state.
    // After a click the mark is on while the option is still off, and the toggle runs; when
    // update_menus sets a mark to match an option, both agree and nothing is toggled.
    const bool active =
        gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));

    /* Setting the check mark from update_menus does not toggle again. */
    if (*t.option != active) {
      t.toggle();
    }
    // These options are read after the toggle, so the dependent items follow the new value.
    // Coastline, for instance, is open only with terrain off, the same condition under which
    // paint_overlays draws it.
    if (t.action == MENU_VIEW_SHOW_CITY_NAMES) {
      menus_set_sensitive("<main>/_View/City G_rowth", draw_city_names);
    } else if (t.action == MENU_VIEW_SHOW_TERRAIN) {
      menus_set_sensitive("<main>/_View/Coastline", !draw_terrain);
    } else if (t.action == MENU_VIEW_SHOW_UNITS) {
      menus_set_sensitive("<main>/_View/Focus Unit", !draw_units);
    }
    return;
  }
}

void orders_menu_callback(gpointer, guint callback_action, GtkWidget *)
{
  // May be null. The cases that use the unit themselves test it first, while the key functions
  // called without a test take no unit.
  struct unit *punit = get_unit_in_focus();

  switch (callback_action) {
  case MENU_ORDER_BUILD_CITY:
    if (punit) {
      // One entry serves two orders: a unit that can found or join a city here does that, and any
      // other is sent to help build a wonder.
      if (can_unit_add_or_build_city(punit)) {
        key_unit_build_city();
      } else {
        key_unit_build_wonder();
      }
    }
    break;
  case MENU_ORDER_ROAD:
    if (punit) {
      // A trade route takes precedence over a road when the unit can set one up on this tile.
      if (unit_can_est_traderoute_here(punit)) {
        key_unit_traderoute();
      } else {
        key_unit_road();
      }
    }
    break;
  case MENU_ORDER_IRRIGATE:
    key_unit_irrigate();
    break;
  case MENU_ORDER_MINE:
    key_unit_mine();
    break;
  case MENU_ORDER_TRANSFORM:
    key_unit_transform();
    break;
  case MENU_ORDER_FORTRESS:
    if (punit) {
      // The entry means fortress for a unit able to build one here and fortify for the rest.
      if (can_unit_do_activity(punit, ACTIVITY_FORTRESS)) {
        key_unit_fortress();
      } else {
        key_unit_fortify();
      }
    }
    break;
  case MENU_ORDER_AIRBASE:
    key_unit_airbase();
    break;
  case MENU_ORDER_POLLUTION:
    if (punit) {
      // Paradrop shares the entry with cleaning pollution and wins when the unit can drop now.
      if (can_unit_paradrop(punit)) {
        key_unit_paradrop();
      } else {
        key_unit_pollution();
      }
    }
    break;
  case MENU_ORDER_FALLOUT:
    key_unit_fallout();
    break;
  case MENU_ORDER_SENTRY:
    key_unit_sentry();
    break;
  case MENU_ORDER_PILLAGE:
    key_unit_pillage();
    break;
  case MENU_ORDER_HOMECITY:
    key_unit_homecity();
    break;
  case MENU_ORDER_UNLOAD:
    key_unit_unload();
    break;
  case MENU_ORDER_WAKEUP_OTHERS:
    key_unit_wakeup_others();
    break;
  case MENU_ORDER_AUTO_SETTLER:
    if (punit) {
      request_unit_auto(punit);
    }
    break;
  case MENU_ORDER_AUTO_EXPLORE:
    key_unit_auto_explore();
    break;
  case MENU_ORDER_CONNECT:
    key_unit_connect();
    break;
  case MENU_ORDER_PATROL:
    key_unit_patrol();
    break;
  case MENU_ORDER_GOTO:
    key_unit_goto();
    break;
  case MENU_ORDER_GOTO_CITY:
    if (punit) {
      popup_goto_dialog();
    }
    break;
  case MENU_ORDER_RETURN:
    if (punit) {
      request_unit_return(punit);
    }
    break;
  case MENU_ORDER_DISBAND:
    key_unit_disband();
    break;
  case MENU_ORDER_DIPLOMAT_DLG:
    key_unit_diplomat_actions();
    break;
  case MENU_ORDER_NUKE:
    key_unit_nuke();
    break;
  case MENU_ORDER_WAIT:
    key_unit_wait();
    break;
  case MENU_ORDER_DONE:
    key_unit_done();
    break;
  default:
    break;
  }
}

void reports_menu_callback(gpointer, guint callback_action, GtkWidget *)
{
  switch (callback_action) {
  case MENU_REPORT_CITIES:
    popup_city_report_dialog(false);
    break;
  case MENU_REPORT_UNITS:
    popup_activeunits_report_dialog(false);
    break;
  case MENU_REPORT_PLAYERS:
    popup_players_dialog();
    break;
  case MENU_REPORT_ECONOMY:
    popup_economy_report_dialog(false);
    break;
  case MENU_REPORT_SCIENCE:
    popup_science_dialog(false);
    break;
  case MENU_REPORT_WOW:
    send_report_request(REPORT_WONDERS_OF_THE_WORLD);
    break;
  case MENU_REPORT_TOP_CITIES:
    send_report_request(REPORT_TOP_5_CITIES);
    break;
  case MENU_REPORT_MESSAGES:
    popup_meswin_dialog();
    break;
  case MENU_REPORT_DEMOGRAPHIC:
    send_report_request(REPORT_DEMOGRAPHIC);
    break;
  case MENU_REPORT_SPACESHIP:
    // Without a player there is no spaceship to show, so the choice is ignored.
    if (game.player_ptr) {
      popup_spaceship_dialog(game.player_ptr);
    }
    break;
  default:
    break;
  }
}

void help_menu_callback(gpointer, guint callback_action, GtkWidget *)
{
  // An action without a help topic yields null and opens nothing.
  if (const char *topic = help_menu_topic(static_cast<int>(callback_action))) {
    popup_help_dialog_string(topic);
  }
}

// The data is not a pointer to anything but the government's index, packed into the pointer by
// rebuild_government_menu.
void government_callback(GtkMenuItem *, gpointer data)
{
  set_government_choice(GPOINTER_TO_INT(data));
}

/* The item factory takes its three-argument callbacks under the generic
 * function type. */
GtkItemFactoryCallback as_factory_callback(GtkItemFactoryCallback1 fn)
{
  // The cast takes away the compiler's check of the signature. The factory calls these functions
  // with data, action and widget, so each one passed here must take exactly those three.
  return reinterpret_cast<GtkItemFactoryCallback>(fn);
}

// The group selects the function and the entry's action selects the case inside it. MG_NONE gives
// null, so such an entry calls nothing when chosen.
GtkItemFactoryCallback callback_of(enum menu_group group)
{
  switch (group) {
  case MG_GAME:
    return as_factory_callback(game_menu_callback);
  case MG_KINGDOM:
    return as_factory_callback(kingdom_menu_callback);
  case MG_VIEW:
    return as_factory_callback(view_menu_callback);
  case MG_ORDERS:
    return as_factory_callback(orders_menu_callback);
  case MG_REPORTS:
    return as_factory_callback(reports_menu_callback);
  case MG_HELP:
    return as_factory_callback(help_menu_callback);
  case MG_QUIT:
    return as_factory_callback(quit_menu_callback);
  case MG_NONE:
    break;
  }
  return nullptr;
}

// Returns the path as it is, copied into a static buffer that the next call overwrites; a path of
// more than 99 characters is cut.
gchar *translate_func(const gchar *path, gpointer)
{
  static gchar res[100];

  g_strlcpy(res, path, sizeof(res));
  return res;
}

// The factory finds items by their path without mnemonic marks, so "<main>/_View/City G_rowth" is
// looked up as "<main>/View/City Growth". The result is null before setup_menus or for an unknown
// path, and callers have to test it.
GtkWidget *item_of(const char *path)
{
  return item_factory ? gtk_item_factory_get_item(item_factory,
                                                  menu_path_remove_uline(path))
                      : nullptr;
}

void rebuild_government_menu(void)
{
  // get_widget is used here instead of get_item because the submenu itself is needed, to empty and
  // refill it, and not the entry that opens it.
  GtkWidget *parent = item_factory ? gtk_item_factory_get_widget(
                          item_factory, "<main>/Kingdom/Government")
                                   : nullptr;

  if (!parent) {
    return;
  }

  GList *list = gtk_container_get_children(GTK_CONTAINER(parent));
  // The first two children stay and everything from the third on is destroyed, which makes a
  // repeated rebuild free of duplicates. The list is a copy of the children, so destroying widgets
  // does not disturb the walk; freeing it releases only the list.
  GList *iter = g_list_nth(list, 2);

  for (; iter; iter = g_list_next(iter)) {
    gtk_widget_destroy(GTK_WIDGET(iter->data));
  }
  g_list_free(list);

  for (int i = 0; i < game.government_count; i++) {
    // Anarchy is not offered as a choice. The loop index stays the real government number despite
    // the gap, and that number is what the callback receives.
    if (i == game.government_when_anarchy) {
      continue;
    }

    struct government *gov = get_government(i);
    GtkWidget *w = gtk_image_menu_item_new_with_label(gov->name);

    if (gov->sprite) {
      gtk_image_menu_item_set_image(
          GTK_IMAGE_MENU_ITEM(w),
          gtk_image_new_from_pixmap(gov->sprite->pixmap, gov->sprite->mask));
    }
    g_signal_connect(w, "activate", G_CALLBACK(government_callback),
                     GINT_TO_POINTER(i));
    // Every government is listed, but those the player can't change to now are greyed out.
    gtk_widget_set_sensitive(w, can_change_to_government(game.player_ptr, i));
    gtk_menu_shell_append(GTK_MENU_SHELL(parent), w);
    gtk_widget_show(w);
  }
}

} // namespace

// Builds the menu bar from the menu table; it must run before the other menu functions can find an
// item. The translate function is set before the items are created because it is applied to their
// paths during creation.
void setup_menus(GtkWidget *window, GtkWidget **menubar)
{
  toplevel_accel = gtk_accel_group_new();
  item_factory =
      gtk_item_factory_new(GTK_TYPE_MENU_BAR, "<main>", toplevel_accel);
  gtk_item_factory_set_translate_func(item_factory, translate_func, nullptr,
                                      nullptr);
  // The lock keeps the accelerators from being changed by the user while the program runs.
  gtk_accel_group_lock(toplevel_accel);

  const std::vector<struct menu_entry> &entries = menu_entries();
  std::vector<GtkItemFactoryEntry> items;

  for (const struct menu_entry &e : entries) {
    // Zeroed first, so that fields not set below are null. The casts are needed because the GTK
    // struct has non-const strings.
    GtkItemFactoryEntry item = {};

    item.path = const_cast<gchar *>(e.path);
    item.accelerator = const_cast<gchar *>(e.accelerator);
    item.callback = callback_of(e.group);
    item.callback_action = static_cast<guint>(e.action);
    item.item_type = const_cast<gchar *>(e.item_type);
    items.push_back(item);
  }
  // The last argument is the data handed to the callbacks; it is null, which is why they leave
  // their first parameter unnamed.
  gtk_item_factory_create_items(item_factory, static_cast<guint>(items.size()),
                                items.data(), nullptr);
  // The accelerators work only in a window that has the group attached.
  gtk_window_add_accel_group(GTK_WINDOW(window), toplevel_accel);
  // The caller may pass null if it has no use for the menu bar widget.
  if (menubar) {
    *menubar = gtk_item_factory_get_widget(item_factory, "<main>");
  }
}

GtkWidget *menus_get_item(const char *path)
{
  return item_of(path);
}

// The path may contain underscores, as item_of removes them. An unknown path is logged and
// otherwise ignored, as in the two functions below.
void menus_set_sensitive(const char *path, bool sensitive)
{
  GtkWidget *item = item_of(path);

  if (!item) {
    freelog(LOG_ERROR, "Can't set sensitivity for non-existent menu %s.",
            path);
    return;
  }
  gtk_widget_set_sensitive(item, sensitive);
}

void menus_set_active(const char *path, bool active)
{
  GtkWidget *item = item_of(path);

  if (!item) {
    freelog(LOG_ERROR, "Can't set active for non-existent menu %s.", path);
    return;
  }
  // When this changes the mark, GTK runs the item's callback as if the user had clicked.
  // view_menu_callback therefore compares the mark with the option before it toggles. The path
  // must name a check item.
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active);
}

void menus_rename(const char *path, const char *s)
{
  GtkWidget *item = item_of(path);

  if (!item) {
    freelog(LOG_ERROR, "Can't rename non-existent menu %s.", path);
    return;
  }
  // The text is set on the label inside the item, and an underscore in it marks the mnemonic. The
  // factory's path does not change with the label, so later calls must keep using the original
  // path.
  gtk_label_set_text_with_mnemonic(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))),
                                   s);
}

void update_menus(void)
{
  if (!item_factory) {
    return;
  }

  // All decisions are made up front in one result, and the rest of the method only applies it to
  // the widgets.
  const struct menu_update u = compute_menu_update();

  // The government items are rebuilt only on request, since that destroys and recreates widgets.
  if (u.rebuild_governments) {
    rebuild_government_menu();
  }
  for (const auto &[path, on] : u.sensitive) {
    menus_set_sensitive(path.c_str(), on);
  }
  // Setting a mark can run view_menu_callback, which may in turn set the sensitivity of the items
  // that depend on it, after the pass above.
  for (const auto &[path, on] : u.active) {
    menus_set_active(path.c_str(), on);
  }
  for (const auto &[path, text] : u.labels) {
    menus_rename(path.c_str(), text.c_str());
  }
}
