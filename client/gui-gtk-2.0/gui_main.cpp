/* The frame of the GTK front end: start-up, the main window's layout, the
 * key handler, the half-second timer, the watch on the server socket, the
 * unit icon panel, the tear-off panes, the list of connected users and
 * the main window's click-and-hold popups. */
#include "gui_main.h"

#include <gdk/gdkkeysyms.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset.h"
#include "chat_history.h"
#include "chatline.h"
#include "clinet.h"
#include "colors.h"
#include "connection.h"
#include "control.h"
#include "dataio.h"
#include "game.h"
#include "graphics.h"
#include "gtkpixcomm.h"
#include "log.h"
#include "mapctrl.h"
#include "mapctrl_common.h"
#include "mapview.h"
#include "menu.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "status_logic.h"
#include "tilespec.h"
#include "unit.h"
#include "zyrclient.h"

// The main window. gui_setup() creates it before anything else here that needs a window, a style
// path or an accelerator target.
GtkWidget *toplevel = nullptr;
// The GDK window of toplevel, not the root window of the screen. It exists only once toplevel is
// realized, and it serves as the model for the GCs and pixmaps made in gui_setup().
GdkWindow *root_window = nullptr;
GtkWidget *top_vbox = nullptr;
GtkTooltips *main_tips = nullptr;
GtkWidget *main_frame_zyr_name = nullptr;
GtkWidget *main_label_info = nullptr;
// GtkImage widgets despite the name, one for each tenth of the tax rates. The index of a cell is
// also the data that taxrates_callback() gets on a click.
GtkWidget *econ_label[10];
GtkWidget *econ_ebox = nullptr;
// These are GtkImage widgets too, except that none of them has a window of its own; each sits in
// the matching event box below, which receives the clicks.
GtkWidget *bulb_label, *sun_label, *flake_label, *government_label;
GtkWidget *bulb_ebox, *sun_ebox, *flake_ebox, *government_ebox;
GtkWidget *timeout_label = nullptr;
GtkWidget *turn_done_button = nullptr;
GtkWidget *unit_info_frame = nullptr;
GtkWidget *unit_info_label = nullptr;
GtkWidget *map_canvas = nullptr;
GtkWidget *overview_canvas = nullptr;
GtkWidget *map_horizontal_scrollbar = nullptr;
GtkWidget *map_vertical_scrollbar = nullptr;
GtkWidget *main_message_area = nullptr;
GtkWidget *inputline = nullptr;
// Shares its place in the window with ahbox: update_conn_list_dialog() shows one and hides the
// other, depending on the client state.
GtkWidget *conn_box = nullptr;
GtkListStore *conn_model = nullptr;
GtkWidget *ahbox = nullptr;

// The widgets of the unit icon panel. populate_unit_pixmap_table() takes an extra reference on
// each icon, button and arrow, and reset_unit_table() gives these references back before it builds
// a new set.
GtkWidget *unit_pixmap_table = nullptr;
GtkWidget *unit_pixmap = nullptr;
GtkWidget *unit_pixmap_button = nullptr;
GtkWidget *unit_below_pixmap[4];
GtkWidget *unit_below_pixmap_button[4];
GtkWidget *more_arrow_pixmap = nullptr;
// Unit id shown in each slot of the lower row, with 0 for an empty slot. set_unit_icon() writes it
// and select_unit_pixmap_callback() reads it; the focus unit's icon has no entry.
int unit_ids[4];
// Number of slots in use in the lower row. It indexes the four-element arrays above, so it must
// not exceed 4, and it may change only while no icon widgets exist, because reset_unit_table()
// relies on it to release the old ones.
int num_units_below = 4;

GdkGC *zyr_gc, *fill_bg_gc, *fill_tile_gc, *thin_line_gc, *thick_line_gc,
    *border_line_gc, *mask_fg_gc, *mask_bg_gc;
GdkPixmap *gray50, *gray25, *black50, *mask_bitmap;
GdkPixmap *overview_canvas_store = nullptr;
// 2 * 80 by 2 * 50 gives 160 by 100 pixels, the same size that setup_widgets() requests for
// overview_canvas.
int overview_canvas_store_width = 2 * 80;
int overview_canvas_store_height = 2 * 50;
GdkPixmap *single_tile_pixmap = nullptr;
GdkPixmap *map_canvas_store = nullptr;
PangoFontDescription *main_font = nullptr;
PangoFontDescription *city_productions_font = nullptr;
enum Display_color_type display_color_type = COLOR_DISPLAY;

guint timer_id = 0;
// Tag of the current watch on the server socket, 0 after remove_net_input(). It changes whenever
// set_wait_for_writable_socket() replaces the watch, so no copy of it should be kept elsewhere.
gint input_id = 0;
GtkAccelGroup *toplevel_accel = nullptr;

// Built-in styles in GTK resource syntax. The patterns start with the widget name "Quorvan", so
// they reach only windows given that name: the main window and the torn-off panes. The last part
// must match a name set with gtk_widget_set_name(), such as "chatline", or a path passed to
// style_font().
const char *const fallback_resources =
    "style \"city_label\" {\n"
    "  font_name = \"Monospace 8\"\n"
    "}\n"
    "style \"notify_label\" {\n"
    "  font_name = \"Monospace Bold 9\"\n"
    "}\n"
    "style \"spaceship_label\" {\n"
    "  font_name = \"Monospace 8\"\n"
    "}\n"
    "style \"help_label\" {\n"
    "  font_name = \"Sans Bold 10\"\n"
    "  fg[NORMAL] = \"#FF0000\"\n"
    "  fg[PRELIGHT] = \"#FF0000\"\n"
    "  fg[ACTIVE] = \"#FF0000\"\n"
    "  fg[INSENSITIVE] = \"#FF0000\"\n"
    "}\n"
    "style \"help_link\" {\n"
    "  font_name = \"Sans 9\"\n"
    "  fg[NORMAL] = \"#0000FF\"\n"
    "  fg[PRELIGHT] = \"#0000FF\"\n"
    "  fg[ACTIVE] = \"#0000FF\"\n"
    "  fg[INSENSITIVE] = \"#0000FF\"\n"
    "}\n"
    "style \"help_text\" {\n"
    "  font_name = \"LucidaTypewriter,Monospace 8\"\n"
    "  bg[NORMAL] = { 0.9, 0.9, 0.9 }\n"
    "  base[NORMAL] = { 0.9, 0.9, 0.9 }\n"
    "  text[NORMAL] = \"#000000\"\n"
    "}\n"
    "style \"chatline\" {\n"
    "  font_name = \"Monospace 9\"\n"
    "  base[NORMAL] = \"#FFFFFF\"\n"
    "  base[INSENSITIVE] = \"#FFFFFF\"\n"
    "  text[NORMAL] = \"#000000\"\n"
    "  text[INSENSITIVE] = \"#000000\"\n"
    "}\n"
    "style \"comment_label\" {\n"
    "  font_name = \"Sans Italic 9\"\n"
    "  fg[NORMAL] = \"#0000FF\"\n"
    "  fg[PRELIGHT] = \"#0000FF\"\n"
    "}\n"
    "style \"city_names_font\" {\n"
    "  font_name = \"Sans Bold 10\"\n"
    "}\n"
    "style \"city_productions_font\" {\n"
    "  font_name = \"Serif 10\"\n"
    "}\n"
    "widget \"Quorvan*.city label\" style \"city_label\"\n"
    "widget \"Quorvan*.notify label\" style \"notify_label\"\n"
    "widget \"Quorvan*.spaceship label\" style \"spaceship_label\"\n"
    "widget \"Quorvan*.help label\" style \"help_label\"\n"
    "widget \"Quorvan*.help link\" style \"help_link\"\n"
    "widget \"Quorvan*.help text\" style \"help_text\"\n"
    "widget \"Quorvan*.chatline\" style \"chatline\"\n"
    "widget \"Quorvan*.comment label\" style \"comment_label\"\n"
    "widget \"Quorvan*.city names\" style \"city_names_font\"\n"
    "widget \"Quorvan*.city productions\" style \"city_productions_font\"\n";

namespace {

/* The window icon: 40 by 40 pixels, 5 bytes a row, least significant bit
 * first; a diamond tile with a border. */
struct icon_bits {
  // 40 pixels need 5 bytes a row, and 40 rows of 5 bytes make 200.
  unsigned char bytes[200];
};

// Computes the icon at compile time from the distance of each pixel to the centre. The even size
// puts the centre between pixels 19 and 20, so both halves count from 0 at the middle to 19 at the
// edge.
constexpr struct icon_bits make_icon_bits()
{
  // The zero start matters: the loop only ever sets bits with |=, so pixels outside the pattern
  // stay clear.
  struct icon_bits b = {};

  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 40; x++) {
      const int dx = x < 20 ? 19 - x : x - 20;
      const int dy = y < 20 ? 19 - y : y - 20;
      const int d = dx + dy;

      // Distances 17 to 19 form the solid border, 12 to 16 an empty ring, and 0 to 11 a
      // checkerboard. Pixel (0, 19) has d = 19 + 0 and is border; pixel (19, 19) has d = 0 and an
      // even sum of 38, so it is set as well.
      if (d <= 19 && (d >= 17 || (d <= 11 && (x + y) % 2 == 0))) {
        // Pixel (19, 19) lands in byte 19 * 5 + 19 / 8 = 97, at bit 19 % 8 = 3.
        b.bytes[y * 5 + x / 8] |= static_cast<unsigned char>(1 << (x % 8));
      }
    }
  }
  return b;
}

constexpr struct icon_bits quorvan_bits = make_icon_bits();
static_assert(sizeof(quorvan_bits.bytes) == 200);

// Mirrors whether more_arrow_pixmap is visible, so that set_unit_icons_more_arrow() touches the
// widget only on a change. Code that shows or hides the arrow directly must bring this flag back
// in step.
bool more_arrow_shown = false;
// Whether the current socket watch includes GDK_INPUT_WRITE. add_net_input() resets it, since a
// new watch starts without that condition.
bool wait_for_writable = false;

void log_callback_utf8(int level, const char *message)
{
  fprintf_utf8(stderr, "%d: %s\n", level, message);
}

// Ends gtk_main() and lets ui_main() do the cleaning up. Returning TRUE stops GTK's default answer
// to a delete event, which would destroy the window at once.
gboolean quit_on_delete(GtkWidget *, GdkEvent *, gpointer)
{
  gtk_main_quit();
  return TRUE;
}

gboolean timer_callback(gpointer)
{
  real_timer_callback();
  // A GTK timeout goes on only as long as its callback returns TRUE; FALSE would stop the
  // half-second timer for good.
  return TRUE;
}

void print_usage(void)
{
  fprintf(stderr, "Report bugs to <%s>.\n", ZYR_BUG_ADDRESS);
}

// Acts only on "--help" and ignores everything else, leaving argv as it is for gtk_init(). The
// scan starts at 1 to pass over the program name.
void parse_options(int argc, char **argv)
{
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0) {
      print_usage();
      exit(EXIT_SUCCESS);
    }
  }
}

// Makes Tab and Shift+Tab return the focus to the window widget itself instead of walking through
// its children. TRUE ends the signal there; FALSE lets GTK's own focus handling go on, which
// happens for other directions, for a widget that cannot take focus, and when it already has it.
gboolean toplevel_focus(GtkWidget *w, GtkDirectionType arg, gpointer)
{
  switch (arg) {
  case GTK_DIR_TAB_FORWARD:
  case GTK_DIR_TAB_BACKWARD:
    if (!GTK_WIDGET_CAN_FOCUS(w)) {
      return FALSE;
    }
    if (!gtk_widget_is_focus(w)) {
      gtk_widget_grab_focus(w);
      return TRUE;
    }
    break;
  default:
    break;
  }
  return FALSE;
}

// Connected twice to the chat line, with 1 for focus-in and 0 for focus-out. The menu accelerators
// are taken off the window while the user types, so that a key meant for the text does not trigger
// a menu entry. FALSE lets the entry handle the focus change itself.
gboolean inputline_focus(GtkWidget *, GdkEventFocus *, gpointer data)
{
  if (GPOINTER_TO_INT(data) == 1) {
    gtk_window_remove_accel_group(GTK_WINDOW(toplevel), toplevel_accel);
  } else {
    gtk_window_add_accel_group(GTK_WINDOW(toplevel), toplevel_accel);
  }
  return FALSE;
}

/* ---- tear-off panes --------------------------------------------------- */

void tearoff_destroy(GtkWidget *w, gpointer data)
{
  GtkWidget *box = GTK_WIDGET(data);
  GtkWidget *p =
      static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(w), "parent"));
  GtkWidget *b =
      static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(w), "toggle"));

  // If the user closed the window, the button is still down and this emits "toggled", which calls
  // tearoff_callback() and asks to destroy the same window again. GTK ignores that request because
  // the destruction is already under way. If the button started it, the state is already FALSE and
  // nothing is emitted.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), FALSE);
  gtk_widget_hide(w);
  gtk_widget_reparent(box, p);
}

// Pressing the toggle moves the whole pane, toggle included, into a window of its own; releasing
// it destroys that window, and tearoff_destroy() does the moving back.
void tearoff_callback(GtkWidget *b, gpointer data)
{
  GtkWidget *box = GTK_WIDGET(data);

  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b))) {
    GtkWidget *w = gtk_window_new(GTK_WINDOW_TOPLEVEL);

    // Without this name the "Quorvan*" style patterns would no longer match the widgets once they
    // live in the new window.
    gtk_widget_set_name(w, "Quorvan");
    gtk_window_set_title(GTK_WINDOW(w), "Quorvan");
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_MOUSE);
    g_signal_connect(w, "destroy", G_CALLBACK(tearoff_destroy), box);
    // The old parent has to be recorded before the reparent call below, which changes box->parent
    // to the new window.
    g_object_set_data(G_OBJECT(w), "parent", box->parent);
    g_object_set_data(G_OBJECT(w), "toggle", b);
    gtk_widget_reparent(box, w);
    gtk_widget_show(w);
  } else {
    // While torn off, the parent of box is the window made above, so this destroys only that
    // window and not a part of the main layout.
    gtk_widget_destroy(box->parent);
  }
}

// A pane is made in two steps: the caller packs this box where it belongs, then
// detached_widget_fill() adds the toggle and returns the inner box for the contents.
GtkWidget *detached_widget_new(void)
{
  return gtk_hbox_new(FALSE, 2);
}

// The toggle gets the outer box as its data, so tearing off moves both the button and the
// contents, and the button stays within reach to put the pane back.
GtkWidget *detached_widget_fill(GtkWidget *ahbox_)
{
  GtkWidget *b = gtk_toggle_button_new();

  gtk_box_pack_start(GTK_BOX(ahbox_), b, FALSE, FALSE, 0);
  g_signal_connect(b, "toggled", G_CALLBACK(tearoff_callback), ahbox_);

  GtkWidget *avbox = gtk_vbox_new(FALSE, 0);

  gtk_box_pack_start(GTK_BOX(ahbox_), avbox, TRUE, TRUE, 0);
  return avbox;
}

/* ---- popups of the main window ---------------------------------------- */

gboolean show_info_button_release(GtkWidget *w, GdkEventButton *, gpointer)
{
  // Both grabs taken by show_grabbing_popup() are given up before the popup is destroyed, so that
  // the pointer and the event flow return to the rest of the program.
  gtk_grab_remove(w);
  gdk_pointer_ungrab(GDK_CURRENT_TIME);
  gtk_widget_destroy(w);
  return FALSE;
}

/* A borderless popup at the mouse that goes away on button release. */
void show_grabbing_popup(GtkWidget *p, guint32 time)
{
  // The popup must be on screen first: p->window does not exist before the widget is realized, and
  // a pointer grab needs a viewable window.
  gtk_widget_show(p);
  // The pointer grab brings the button release to this program even if the mouse has left its
  // windows. The time is that of the press that opened the popup, which lets the X server order
  // the grab against other events.
  gdk_pointer_grab(p->window, TRUE, GDK_BUTTON_RELEASE_MASK, nullptr, nullptr,
                   time);
  // The GTK grab then steers the release to the popup, whichever widget of the program lies under
  // the mouse.
  gtk_grab_add(p);
  g_signal_connect_after(p, "button_release_event",
                         G_CALLBACK(show_info_button_release), nullptr);
}

GtkWidget *new_popup_window(void)
{
  GtkWidget *p = gtk_window_new(GTK_WINDOW_POPUP);

  gtk_widget_set_app_paintable(p, TRUE);
  gtk_container_set_border_width(GTK_CONTAINER(p), 4);
  gtk_window_set_position(GTK_WINDOW(p), GTK_WIN_POS_MOUSE);
  return p;
}

// Shows the game information for as long as the left button is held. Without a player there is
// nothing to open, but the press is still consumed.
gboolean show_info_popup(GtkWidget *, GdkEventButton *ev, gpointer)
{
  if (ev->button == 1 && game.player_ptr) {
    GtkWidget *p = new_popup_window();
    GtkWidget *label = gtk_label_new(info_popup_text());

    gtk_container_add(GTK_CONTAINER(p), label);
    gtk_widget_show(label);
    show_grabbing_popup(p, ev->time);
  }
  return TRUE;
}

// Finds the connection behind the clicked row and shows its name and host while the button is
// held. It returns FALSE on every path, so the list also gets the press and can select the row.
gboolean show_conn_popup(GtkWidget *view, GdkEventButton *ev, gpointer)
{
  GtkTreePath *path;

  if (!gtk_tree_view_get_path_at_pos(
          GTK_TREE_VIEW(view), static_cast<gint>(ev->x),
          static_cast<gint>(ev->y), &path, nullptr, nullptr, nullptr)) {
    // No row lies under the mouse; path was not filled in, so there is nothing to free.
    return FALSE;
  }

  GtkTreeIter it;
  gchar *name = nullptr;

  gtk_tree_model_get_iter(GTK_TREE_MODEL(conn_model), &it, path);
  gtk_tree_path_free(path);
  // The model hands out a newly allocated copy of the string, which is freed once the lookup is
  // done.
  gtk_tree_model_get(GTK_TREE_MODEL(conn_model), &it, 0, &name, -1);

  // The row stores only a user name, so the connection is looked up afresh on each click. It may
  // have gone since the list was filled, in which case no popup appears.
  struct connection *pconn = name ? find_conn_by_user(name) : nullptr;

  g_free(name);
  if (!pconn) {
    return FALSE;
  }

  GtkWidget *p = new_popup_window();
  GtkWidget *table = gtk_table_new(2, 2, FALSE);

  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_container_add(GTK_CONTAINER(p), table);

  // The pointers are used only until the labels are made, as a GtkLabel keeps its own copy of the
  // text.
  const char *texts[2][2] = {{"Name:", pconn->username},
                             {"Host:", pconn->addr}};

  for (guint row = 0; row < 2; row++) {
    for (guint col = 0; col < 2; col++) {
      GtkWidget *label = gtk_label_new(texts[row][col]);

      gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
      gtk_table_attach_defaults(GTK_TABLE(table), label, col, col + 1, row,
                                row + 1);
    }
  }
  gtk_widget_show_all(table);
  show_grabbing_popup(p, ev->time);
  return FALSE;
}

// Gives the focus to the unit whose icon was clicked. The data is the slot index, or -1 for the
// focus unit's own icon, which needs no change and must not be used as an index.
gboolean select_unit_pixmap_callback(GtkWidget *, GdkEvent *, gpointer data)
{
  const int i = GPOINTER_TO_INT(data);

  if (i == -1) {
    return TRUE;
  }
  if (unit_ids[i] != 0) {
    // Slots hold ids and not pointers, so a unit that has vanished since the icon was drawn is
    // simply not found. The owner check keeps the focus off units of other players.
    struct unit *punit = find_unit_by_id(unit_ids[i]);

    if (punit && punit->owner == game.player_idx) {
      set_unit_focus(punit);
    }
  }
  return TRUE;
}

gboolean end_turn_callback(GtkWidget *, gpointer)
{
  // The button is disabled before the turn end is reported, so a second click cannot report it
  // twice.
  gtk_widget_set_sensitive(turn_done_button, FALSE);
  user_ended_turn();
  return TRUE;
}

/* ---- the socket watch ------------------------------------------------- */

void get_net_input(gpointer, gint fid, GdkInputCondition)
{
  input_from_server(fid);
}

// Adds or drops the wish to be told when the server socket can take more data. add_net_input()
// installs this as the connection's notify_of_writable_data hook. Only the one connection to the
// server is supported.
void set_wait_for_writable_socket(struct connection *pc, bool wait)
{
  assert(pc == &aconnection);
  (void)pc;
  // Nothing to do if the watch already has the right conditions; this spares removing and adding
  // it again on repeated calls.
  if (wait_for_writable == wait) {
    return;
  }
  freelog(LOG_DEBUG, "set_wait_for_writable_socket(%d)", wait ? 1 : 0);
  // The conditions of an existing watch cannot be changed, so it is replaced. The old one goes
  // first, because input_id is overwritten with the new tag and the old tag would be lost.
  gtk_input_remove(input_id);
  input_id = gtk_input_add_full(
      aconnection.sock,
      static_cast<GdkInputCondition>(
          GDK_INPUT_READ | (wait ? GDK_INPUT_WRITE : 0) | GDK_INPUT_EXCEPTION),
      get_net_input, nullptr, nullptr, nullptr);
  wait_for_writable = wait;
}

/* ---- the layout ------------------------------------------------------- */

GtkWidget *image_of_sprite(struct Sprite *s)
{
  // A missing sprite gives an empty image, so the layout still has a widget in that place.
  return s ? gtk_image_new_from_pixmap(s->pixmap, s->mask) : gtk_image_new();
}

// Builds one indicator: an image inside an event box. Both are handed back through the pointers so
// that later code can change the picture and attach to the box; the return value is the box, ready
// to be put in the table.
GtkWidget *indicator_box(GtkWidget **ebox, GtkWidget **label, struct Sprite *s)
{
  *ebox = gtk_event_box_new();
  // A GtkImage has no window and receives no button events itself, hence the event box around it.
  gtk_widget_add_events(*ebox, GDK_BUTTON_PRESS_MASK);
  *label = gtk_image_new_from_pixmap(s ? s->pixmap : nullptr, nullptr);
  gtk_misc_set_alignment(GTK_MISC(*label), 0.0, 0.0);
  gtk_misc_set_padding(GTK_MISC(*label), 0, 0);
  gtk_container_add(GTK_CONTAINER(*ebox), *label);
  return *ebox;
}

/* The main window takes most of the screen (the map is what a person looks
 * at), never less than its content asks; the window manager places it. */
void size_main_window(void)
{
  GdkScreen *screen = gtk_widget_get_screen(toplevel);
  GtkRequisition req;

  // Needs the finished layout, which is why gui_setup() calls this after setup_widgets().
  gtk_widget_size_request(toplevel, &req);

  // On a screen 1280 pixels wide this gives 1280 * 4 / 5 = 1024, unless the contents ask for more.
  const int width = MAX(req.width, gdk_screen_get_width(screen) * 4 / 5);
  const int height = MAX(req.height, gdk_screen_get_height(screen) * 4 / 5);

  gtk_window_set_default_size(GTK_WINDOW(toplevel), width, height);
}

// Builds the layout inside toplevel: a vertical pane with the menu bar, the two side panes and the
// map above, and the chat below. Colours and sprites must be loaded first, since the map
// background, the rate cells and the unit icons use them at once. Everything is shown at the end,
// then the parts that start hidden are hidden again.
void setup_widgets(void)
{
  main_tips = gtk_tooltips_new();

  GtkWidget *paned = gtk_vpaned_new();

  gtk_container_add(GTK_CONTAINER(toplevel), paned);

  top_vbox = gtk_vbox_new(FALSE, 5);
  gtk_paned_pack1(GTK_PANED(paned), top_vbox, TRUE, FALSE);

  GtkWidget *menubar = nullptr;

  setup_menus(toplevel, &menubar);
  gtk_box_pack_start(GTK_BOX(top_vbox), menubar, FALSE, FALSE, 0);

  GtkWidget *hbox = gtk_hbox_new(FALSE, 0);

  gtk_box_pack_start(GTK_BOX(top_vbox), hbox, TRUE, TRUE, 0);

  GtkWidget *vbox = gtk_vbox_new(FALSE, 3);

  gtk_box_pack_start(GTK_BOX(hbox), vbox, FALSE, FALSE, 0);

  /* Pane A: the overview and the connected users. */
  GtkWidget *pane_a = detached_widget_new();

  gtk_box_pack_start(GTK_BOX(vbox), pane_a, TRUE, TRUE, 0);

  GtkWidget *avbox = detached_widget_fill(pane_a);
  GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0.0, 0.0);

  gtk_box_pack_start(GTK_BOX(avbox), align, TRUE, TRUE, 0);
  overview_canvas = gtk_drawing_area_new();
  gtk_widget_set_events(overview_canvas, GDK_EXPOSURE_MASK
                                             | GDK_POINTER_MOTION_MASK
                                             | GDK_BUTTON_PRESS_MASK);
  gtk_widget_set_size_request(overview_canvas, 160, 100);
  gtk_container_add(GTK_CONTAINER(align), overview_canvas);
  g_signal_connect(overview_canvas, "expose_event",
                   G_CALLBACK(overview_canvas_expose), nullptr);
  g_signal_connect(overview_canvas, "motion_notify_event",
                   G_CALLBACK(move_overviewcanvas), nullptr);
  g_signal_connect(overview_canvas, "button_press_event",
                   G_CALLBACK(butt_down_overviewcanvas), nullptr);

  conn_box = gtk_vbox_new(FALSE, 2);
  gtk_box_pack_start(GTK_BOX(avbox), conn_box, TRUE, TRUE, 6);

  GtkWidget *label = gtk_label_new_with_mnemonic("_Connected Users:");

  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(conn_box), label, FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_box_pack_start(GTK_BOX(conn_box), sw, TRUE, TRUE, 0);

  conn_model = gtk_list_store_new(1, G_TYPE_STRING);

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(conn_model));

  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);

  GtkCellRenderer *rend = gtk_cell_renderer_text_new();

  g_object_set(rend, "weight", PANGO_WEIGHT_BOLD, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              rend, "text", 0, nullptr);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), view);
  g_signal_connect(view, "button_press_event", G_CALLBACK(show_conn_popup),
                   nullptr);

  /* Pane B: the game information panel. */
  ahbox = detached_widget_new();
  gtk_box_pack_start(GTK_BOX(vbox), ahbox, FALSE, FALSE, 0);
  avbox = detached_widget_fill(ahbox);

  main_frame_zyr_name = gtk_frame_new(nullptr);
  gtk_box_pack_start(GTK_BOX(avbox), main_frame_zyr_name, FALSE, FALSE, 0);

  GtkWidget *vbox1 = gtk_vbox_new(FALSE, 0);

  gtk_container_add(GTK_CONTAINER(main_frame_zyr_name), vbox1);

  GtkWidget *ebox = gtk_event_box_new();

  gtk_widget_add_events(ebox, GDK_BUTTON_PRESS_MASK);
  gtk_box_pack_start(GTK_BOX(vbox1), ebox, FALSE, FALSE, 0);
  // The line breaks reserve the height of five lines, so the panel keeps its place before the
  // first real text arrives.
  main_label_info = gtk_label_new("\n\n\n\n");
  gtk_container_add(GTK_CONTAINER(ebox), main_label_info);
  g_signal_connect(ebox, "button_press_event", G_CALLBACK(show_info_popup),
                   nullptr);

  GtkWidget *box = gtk_hbox_new(FALSE, 0);

  gtk_box_pack_start(GTK_BOX(avbox), box, FALSE, FALSE, 0);

  GtkWidget *table = gtk_table_new(3, 10, TRUE);

  gtk_table_set_row_spacing(GTK_TABLE(table), 0, 0);
  gtk_table_set_col_spacing(GTK_TABLE(table), 0, 0);
  gtk_box_pack_start(GTK_BOX(box), table, TRUE, FALSE, 0);

  econ_ebox = gtk_event_box_new();
  gtk_table_attach_defaults(GTK_TABLE(table), econ_ebox, 0, 10, 0, 1);

  GtkWidget *econ_table = gtk_table_new(1, 10, TRUE);

  gtk_container_add(GTK_CONTAINER(econ_ebox), econ_table);
  // Ten cells, each standing for ten percent. They start as five scientists and five taxmen.
  for (int i = 0; i < 10; i++) {
    GtkWidget *cell = gtk_event_box_new();
    struct Sprite *s = get_citizen_sprite(
        i < 5 ? CITIZEN_SCIENTIST : CITIZEN_TAXMAN, i, nullptr);

    gtk_widget_add_events(cell, GDK_BUTTON_PRESS_MASK);
    gtk_table_attach_defaults(GTK_TABLE(econ_table), cell, i, i + 1, 0, 1);
    // The cell number travels as the callback data and tells taxrates_step() which tenth was
    // clicked.
    g_signal_connect(cell, "button_press_event", G_CALLBACK(taxrates_callback),
                     GINT_TO_POINTER(i));
    econ_label[i] = image_of_sprite(s);
    gtk_container_add(GTK_CONTAINER(cell), econ_label[i]);
  }

  gtk_table_attach_defaults(
      GTK_TABLE(table),
      indicator_box(&bulb_ebox, &bulb_label, sprites.bulb[0]), 0, 1, 1, 2);
  gtk_table_attach_defaults(
      GTK_TABLE(table),
      indicator_box(&sun_ebox, &sun_label, sprites.warming[0]), 1, 2, 1, 2);
  gtk_table_attach_defaults(
      GTK_TABLE(table),
      indicator_box(&flake_ebox, &flake_label, sprites.cooling[0]), 2, 3, 1,
      2);
  gtk_table_attach_defaults(
      GTK_TABLE(table),
      indicator_box(&government_ebox, &government_label,
                    get_citizen_sprite(CITIZEN_UNHAPPY, 0, nullptr)),
      3, 4, 1, 2);

  GtkWidget *frame = gtk_frame_new(nullptr);

  gtk_widget_set_size_request(frame, SMALL_TILE_WIDTH, SMALL_TILE_HEIGHT);
  gtk_table_attach_defaults(GTK_TABLE(table), frame, 4, 10, 1, 2);
  timeout_label = gtk_label_new("");
  gtk_container_add(GTK_CONTAINER(frame), timeout_label);

  turn_done_button = gtk_button_new_with_label("Turn Done");

  /* A private copy of the style, whose colours the blinking swaps. */
  GtkStyle *style = gtk_rc_get_style(turn_done_button);

  if (!style) {
    // No resource style need match the button; the style it already has is then the one to copy.
    style = turn_done_button->style;
  }
  gtk_widget_set_style(turn_done_button, gtk_style_copy(style));
  gtk_table_attach_defaults(GTK_TABLE(table), turn_done_button, 0, 10, 2, 3);
  g_signal_connect(turn_done_button, "clicked", G_CALLBACK(end_turn_callback),
                   nullptr);

  unit_info_frame = gtk_frame_new("");
  gtk_box_pack_start(GTK_BOX(avbox), unit_info_frame, FALSE, FALSE, 0);
  unit_info_label = gtk_label_new("\n\n\n");
  gtk_container_add(GTK_CONTAINER(unit_info_frame), unit_info_label);

  box = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(avbox), box, FALSE, FALSE, 0);
  unit_pixmap_table = gtk_table_new(0, 0, FALSE);
  gtk_box_pack_start(GTK_BOX(box), unit_pixmap_table, FALSE, FALSE, 5);
  gtk_table_set_row_spacings(GTK_TABLE(unit_pixmap_table), 2);
  gtk_table_set_col_spacings(GTK_TABLE(unit_pixmap_table), 2);
  populate_unit_pixmap_table();

  /* The map with its scroll bars. */
  table = gtk_table_new(2, 2, FALSE);
  gtk_box_pack_start(GTK_BOX(hbox), table, TRUE, TRUE, 0);

  frame = gtk_frame_new(nullptr);
  gtk_table_attach(
      GTK_TABLE(table), frame, 0, 1, 0, 1,
      static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL),
      static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL), 0, 0);

  map_canvas = gtk_drawing_area_new();
  // A drawing area cannot take the keyboard focus by default.
  GTK_WIDGET_SET_FLAGS(map_canvas, GTK_CAN_FOCUS);
  // The values 0 to 4 are the five GTK widget states, from normal to insensitive; setting them all
  // keeps the background black whatever state the widget is in.
  for (int i = 0; i < 5; i++) {
    gtk_widget_modify_bg(map_canvas, static_cast<GtkStateType>(i),
                         colors_standard[COLOR_STD_BLACK]);
    gtk_widget_modify_bg(overview_canvas, static_cast<GtkStateType>(i),
                         colors_standard[COLOR_STD_BLACK]);
  }
  gtk_widget_set_events(map_canvas, GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK
                                        | GDK_BUTTON_PRESS_MASK
                                        | GDK_BUTTON_RELEASE_MASK
                                        | GDK_KEY_PRESS_MASK);
  gtk_widget_set_size_request(map_canvas, 510, 300);
  gtk_container_add(GTK_CONTAINER(frame), map_canvas);

  map_horizontal_scrollbar = gtk_hscrollbar_new(nullptr);
  gtk_table_attach(
      GTK_TABLE(table), map_horizontal_scrollbar, 0, 1, 1, 2,
      static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL),
      static_cast<GtkAttachOptions>(0), 0, 0);
  map_vertical_scrollbar = gtk_vscrollbar_new(nullptr);
  gtk_table_attach(
      GTK_TABLE(table), map_vertical_scrollbar, 1, 2, 0, 1,
      static_cast<GtkAttachOptions>(0),
      static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL), 0, 0);

  g_signal_connect(map_canvas, "expose_event", G_CALLBACK(map_canvas_expose),
                   nullptr);
  g_signal_connect(map_canvas, "configure_event",
                   G_CALLBACK(map_canvas_configure), nullptr);
  g_signal_connect(map_canvas, "motion_notify_event",
                   G_CALLBACK(move_mapcanvas), nullptr);
  g_signal_connect(map_canvas, "button_press_event",
                   G_CALLBACK(butt_down_mapcanvas), nullptr);
  g_signal_connect(map_canvas, "button_release_event",
                   G_CALLBACK(butt_release_mapcanvas), nullptr);
  // Connected to the window, not to the map, so the keys work wherever the focus is. The handler
  // runs before the window's own key handling, which means that a TRUE from it also keeps the key
  // from menus and from the focused widget.
  g_signal_connect(toplevel, "key_press_event", G_CALLBACK(keyboard_handler),
                   nullptr);

  /* Pane C: the chat output and the chat line. */
  GtkWidget *pane_c = detached_widget_new();

  gtk_paned_pack2(GTK_PANED(paned), pane_c, TRUE, TRUE);
  avbox = detached_widget_fill(pane_c);

  sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_ALWAYS);
  gtk_box_pack_start(GTK_BOX(avbox), sw, TRUE, TRUE, 0);
  gtk_widget_set_size_request(sw, 600, 100);

  main_message_area = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(main_message_area), FALSE);
  gtk_widget_set_name(main_message_area, "chatline");
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(main_message_area), GTK_WRAP_WORD);
  gtk_container_add(GTK_CONTAINER(sw), main_message_area);
  gtk_widget_realize(main_message_area);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(main_message_area), 5);

  inputline = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(avbox), inputline, FALSE, FALSE, 3);
  g_signal_connect(inputline, "activate", G_CALLBACK(inputline_return),
                   nullptr);
  g_signal_connect(inputline, "focus_in_event", G_CALLBACK(inputline_focus),
                   GINT_TO_POINTER(1));
  g_signal_connect(inputline, "focus_out_event", G_CALLBACK(inputline_focus),
                   GINT_TO_POINTER(0));

  gtk_widget_show_all(paned);
  // gtk_widget_show_all() has just shown the arrow too; hiding it brings it back in line with
  // more_arrow_shown, which starts false.
  gtk_widget_hide(more_arrow_pixmap);
  if (!map_scrollbars) {
    gtk_widget_hide(map_horizontal_scrollbar);
    gtk_widget_hide(map_vertical_scrollbar);
  }
  // The game information stays hidden until update_conn_list_dialog() finds a running game; until
  // then the user list takes its place.
  gtk_widget_hide(ahbox);
}

/* The font of the resource style bound to a widget path. */
PangoFontDescription *style_font(const char *path)
{
  GtkStyle *style = gtk_rc_get_style_by_paths(
      gtk_widget_get_settings(toplevel), path, nullptr, G_TYPE_NONE);

  if (!style) {
    style = gtk_style_new();
  } else {
    g_object_ref(style);
  }
  return style->font_desc;
}

} // namespace

/* ---- the GUI interface ------------------------------------------------- */

void ui_init(void)
{
  log_set_callback(log_callback_utf8);
  init_network_charset();
  // These callbacks convert text as it goes out to and comes in from the network, so they have to
  // be set before any packet is exchanged.
  dio_set_put_conv_callback(gui_charset::put_conv);
  dio_set_get_conv_callback(gui_charset::get_conv);
  locale_to_utf8_in_place(user_name, sizeof(user_name));
  locale_to_utf8_in_place(metaserver, sizeof(metaserver));
  locale_to_utf8_in_place(server_host, sizeof(server_host));
}

// The order of the steps matters: options, GTK, styles, a realized window, colours and drawing
// contexts, then the tiles, and only then the widgets that use them all. The window is shown last,
// once its contents and size are settled.
void gui_setup(int *argc, char ***argv)
{
  // Runs before gtk_init(), so --help works even without a display.
  parse_options(*argc, *argv);

  gtk_init(argc, argv);
  freelog(LOG_NORMAL, "LANGUAGE=\"%s\"",
          pango_language_to_string(gtk_get_default_language()));

  // The built-in styles are read first so that the user's own file, parsed after them, can
  // override them.
  gtk_rc_parse_string(fallback_resources);

  gchar *rc_file =
      g_build_filename(g_get_home_dir(), ".quorvan.rc-2.0", nullptr);

  if (g_file_test(rc_file, G_FILE_TEST_EXISTS)) {
    gtk_rc_parse(rc_file);
  }
  g_free(rc_file);

  toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_role(GTK_WINDOW(toplevel), "toplevel");
  // Realizing the window now, long before it is shown, creates the GDK window that the contexts
  // and bitmaps below need.
  gtk_widget_realize(toplevel);
  gtk_widget_set_name(toplevel, "Quorvan");
  gtk_window_set_title(GTK_WINDOW(toplevel), "Quorvan");
  root_window = toplevel->window;
  g_signal_connect(toplevel, "delete_event", G_CALLBACK(quit_on_delete),
                   nullptr);

  const guint focus_id = g_signal_lookup("focus", GTK_TYPE_WIDGET);

  g_signal_handlers_disconnect_matched(toplevel, G_SIGNAL_MATCH_ID, focus_id,
                                       0, nullptr, nullptr, nullptr);
  g_signal_connect(toplevel, "focus", G_CALLBACK(toplevel_focus), nullptr);

  display_color_type = get_visual();
  init_color_system();

  GdkBitmap *icon_bitmap = gdk_bitmap_create_from_data(
      root_window, reinterpret_cast<const gchar *>(quorvan_bits.bytes), 40,
      40);

  gdk_window_set_icon(root_window, nullptr, icon_bitmap, icon_bitmap);

  zyr_gc = gdk_gc_new(root_window);
  main_font = style_font("Quorvan*.city names");
  city_productions_font = style_font("Quorvan*.city productions");

  fill_bg_gc = gdk_gc_new(root_window);
  thin_line_gc = gdk_gc_new(root_window);
  // With GDK_CAP_NOT_LAST the final pixel of a line is left out, so lines drawn end to end do not
  // paint their shared point twice.
  gdk_gc_set_line_attributes(thin_line_gc, 1, GDK_LINE_SOLID, GDK_CAP_NOT_LAST,
                             GDK_JOIN_MITER);
  thick_line_gc = gdk_gc_new(root_window);
  gdk_gc_set_line_attributes(thick_line_gc, 2, GDK_LINE_SOLID,
                             GDK_CAP_NOT_LAST, GDK_JOIN_MITER);
  border_line_gc = gdk_gc_new(root_window);
  gdk_gc_set_line_attributes(border_line_gc, 2, GDK_LINE_ON_OFF_DASH,
                             GDK_CAP_NOT_LAST, GDK_JOIN_MITER);
  fill_tile_gc = gdk_gc_new(root_window);
  gdk_gc_set_fill(fill_tile_gc, GDK_STIPPLED);

  // A row of 4 pixels still takes one whole byte, hence four bytes for each 4 by 4 pattern.
  static const char d1[] = {0x03, 0x0c, 0x03, 0x0c};
  static const char d2[] = {0x08, 0x02, 0x08, 0x02};
  static const char d3[] = {static_cast<char>(0xaa), 0x55,
                            static_cast<char>(0xaa), 0x55};

  gray50 = gdk_bitmap_create_from_data(root_window, d1, 4, 4);
  gray25 = gdk_bitmap_create_from_data(root_window, d2, 4, 4);
  black50 = gdk_bitmap_create_from_data(root_window, d3, 4, 4);

  // This one-pixel bitmap exists to give the two mask contexts below a depth of 1, since a GC can
  // be used only on drawables of the depth it was made for.
  mask_bitmap = gdk_pixmap_new(root_window, 1, 1, 1);

  GdkColor pixel = {1, 0, 0, 0};

  mask_fg_gc = gdk_gc_new(mask_bitmap);
  gdk_gc_set_foreground(mask_fg_gc, &pixel);
  // OR with a pixel value of 1 sets bits and leaves the others alone, so several shapes can be
  // added to one mask. mask_bg_gc keeps the default copy function and its value 0 clears bits.
  gdk_gc_set_function(mask_fg_gc, GDK_OR);
  mask_bg_gc = gdk_gc_new(mask_bitmap);
  pixel.pixel = 0;
  gdk_gc_set_foreground(mask_bg_gc, &pixel);

  // Must come before setup_widgets(), which reads the sprites and the tile sizes.
  tilespec_load_tiles();
  setup_widgets();
  load_intro_gfx();
  load_cursors();

  history_list.clear();
  size_main_window();
  gtk_widget_show(toplevel);

  timer_id = gtk_timeout_add(500, timer_callback, nullptr);

  new_overview_canvas_store(COLOR_STD_WHITE);
  // A depth of -1 means the same depth as root_window.
  single_tile_pixmap =
      gdk_pixmap_new(root_window, UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT, -1);

  set_client_state(CLIENT_PRE_GAME_STATE);
}

// Returns only after quit_on_delete() or another caller has ended the main loop; colours and tiles
// are freed then, when no more events are handled.
void ui_main(int argc, char **argv)
{
  gui_setup(&argc, &argv);
  gtk_main();

  free_color_system();
  tilespec_free_tiles();
}

void sound_bell(void)
{
  gdk_beep();
}

// Starts watching the socket for data and errors only. The hook set at the end lets the connection
// ask for writability later, through set_wait_for_writable_socket().
void add_net_input(int sock)
{
  input_id = gtk_input_add_full(
      sock,
      static_cast<GdkInputCondition>(GDK_INPUT_READ | GDK_INPUT_EXCEPTION),
      get_net_input, nullptr, nullptr, nullptr);
  wait_for_writable = false;
  aconnection.notify_of_writable_data = set_wait_for_writable_socket;
}

void remove_net_input(void)
{
  gtk_input_remove(input_id);
  input_id = 0;
  if (root_window) {
    // Goes back to the default cursor, so a special one set during the connection does not stay
    // behind.
    gdk_window_set_cursor(root_window, nullptr);
  }
}

// Swaps the two side panels: in a running game the information panel is shown and the list is left
// as it was; in any other state the list is rebuilt from game.est_connections and takes the
// panel's place.
void update_conn_list_dialog(void)
{
  if (get_client_state() == CLIENT_GAME_RUNNING_STATE) {
    gtk_widget_hide(conn_box);
    gtk_widget_show(ahbox);
    return;
  }

  gtk_list_store_clear(conn_model);
  conn_list_iterate(game.est_connections, pconn) {
    GtkTreeIter it;

    gtk_list_store_append(conn_model, &it);
    gtk_list_store_set(conn_model, &it, 0, pconn->username, -1);
  } conn_list_iterate_end;
  gtk_widget_hide(ahbox);
  gtk_widget_show(conn_box);
}

// Fills unit_pixmap_table with new widgets: the focus unit on top, the other units of its tile
// below, then the arrow. The table must be empty, so at run time it is reached through
// reset_unit_table().
void populate_unit_pixmap_table(void)
{
  GtkWidget *table = unit_pixmap_table;

  num_units_below = units_below_for_tile_width(NORMAL_TILE_WIDTH);
  gtk_table_resize(GTK_TABLE(table), 2, static_cast<guint>(num_units_below));

  unit_pixmap = gtk_pixcomm_new(UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
  // This reference belongs to the global pointer, apart from the container's own. It keeps the
  // widget alive when the button is taken out of the table, until reset_unit_table() lets go.
  gtk_widget_ref(unit_pixmap);
  gtk_pixcomm_clear(GTK_PIXCOMM(unit_pixmap));
  unit_pixmap_button = gtk_event_box_new();
  gtk_widget_ref(unit_pixmap_button);
  gtk_container_add(GTK_CONTAINER(unit_pixmap_button), unit_pixmap);
  gtk_table_attach_defaults(GTK_TABLE(table), unit_pixmap_button, 0, 1, 0, 1);
  g_signal_connect(unit_pixmap_button, "button_press_event",
                   G_CALLBACK(select_unit_pixmap_callback),
                   GINT_TO_POINTER(-1));

  for (int i = 0; i < num_units_below; i++) {
    unit_below_pixmap[i] = gtk_pixcomm_new(UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
    gtk_widget_ref(unit_below_pixmap[i]);
    unit_below_pixmap_button[i] = gtk_event_box_new();
    gtk_widget_ref(unit_below_pixmap_button[i]);
    gtk_container_add(GTK_CONTAINER(unit_below_pixmap_button[i]),
                      unit_below_pixmap[i]);
    g_signal_connect(unit_below_pixmap_button[i], "button_press_event",
                     G_CALLBACK(select_unit_pixmap_callback),
                     GINT_TO_POINTER(i));
    gtk_table_attach_defaults(GTK_TABLE(table), unit_below_pixmap_button[i],
                              static_cast<guint>(i), static_cast<guint>(i + 1),
                              1, 2);
    gtk_widget_set_size_request(unit_below_pixmap[i], UNIT_TILE_WIDTH,
                                UNIT_TILE_HEIGHT);
    // A new icon starts out with a clear action, so it has a defined look before any unit is drawn
    // in it.
    gtk_pixcomm_clear(GTK_PIXCOMM(unit_below_pixmap[i]));
  }

  more_arrow_pixmap =
      sprites.right_arrow
          ? gtk_image_new_from_pixmap(sprites.right_arrow->pixmap, nullptr)
          : gtk_image_new();
  gtk_widget_ref(more_arrow_pixmap);
  // The column is fixed at 4, just past a full row of four icons. GtkTable grows when a child is
  // attached beyond its size, so the smaller size set above does no harm.
  gtk_table_attach_defaults(GTK_TABLE(table), more_arrow_pixmap, 4, 5, 1, 2);
  gtk_widget_show_all(table);
}

// Rebuilds the icon panel from nothing, so that the icons follow the current tile size, and then
// redraws the focus unit and its text.
void reset_unit_table(void)
{
  gtk_container_remove(GTK_CONTAINER(unit_pixmap_table), unit_pixmap_button);
  gtk_widget_unref(unit_pixmap);
  gtk_widget_unref(unit_pixmap_button);
  // Still runs over the old count; populate_unit_pixmap_table() works out a new one, so the
  // release has to be finished before that call.
  for (int i = 0; i < num_units_below; i++) {
    gtk_container_remove(GTK_CONTAINER(unit_pixmap_table),
                         unit_below_pixmap_button[i]);
    gtk_widget_unref(unit_below_pixmap[i]);
    gtk_widget_unref(unit_below_pixmap_button[i]);
  }
  gtk_container_remove(GTK_CONTAINER(unit_pixmap_table), more_arrow_pixmap);
  gtk_widget_unref(more_arrow_pixmap);

  populate_unit_pixmap_table();
  gtk_widget_hide(more_arrow_pixmap);
  // Setting the flag to true makes the next call go through its hide branch, after which the flag
  // and the widget agree whatever the old state was.
  more_arrow_shown = true;
  set_unit_icons_more_arrow(false);
  set_unit_icon(-1, get_unit_in_focus());
  update_unit_pix_label(get_unit_in_focus());
}

// Draws a unit, or an empty icon for null, in slot idx; -1 means the focus unit's icon. For the
// lower slots the id is stored as well, so that a later click finds the unit.
void set_unit_icon(int idx, struct unit *punit)
{
  assert(idx >= -1 && idx < num_units_below);

  GtkWidget *w;

  if (idx == -1) {
    w = unit_pixmap;
  } else {
    w = unit_below_pixmap[idx];
    unit_ids[idx] = punit ? punit->id : 0;
  }

  // The widget is changed only between freeze and thaw, and the two calls must stay paired on
  // every path.
  gtk_pixcomm_freeze(GTK_PIXCOMM(w));
  if (punit) {
    put_unit_gpixmap(punit, GTK_PIXCOMM(w));
  } else {
    gtk_pixcomm_clear(GTK_PIXCOMM(w));
  }
  gtk_pixcomm_thaw(GTK_PIXCOMM(w));
}

void set_unit_icons_more_arrow(bool onoff)
{
  if (onoff && !more_arrow_shown) {
    gtk_widget_show(more_arrow_pixmap);
  } else if (!onoff && more_arrow_shown) {
    gtk_widget_hide(more_arrow_pixmap);
  }
  more_arrow_shown = onoff;
}

/* ---- keys and rates ---------------------------------------------------- */

enum key_action key_action_for(guint keyval)
{
  switch (keyval) {
  case GDK_7:
  case GDK_KP_7:
  case GDK_KP_Home:
    return KA_MOVE_NW;
  case GDK_8:
  case GDK_KP_8:
  case GDK_KP_Up:
    return KA_MOVE_N;
  case GDK_9:
  case GDK_KP_9:
  case GDK_KP_Page_Up:
    return KA_MOVE_NE;
  case GDK_4:
  case GDK_KP_4:
  case GDK_KP_Left:
    return KA_MOVE_W;
  case GDK_6:
  case GDK_KP_6:
  case GDK_KP_Right:
    return KA_MOVE_E;
  case GDK_1:
  case GDK_KP_1:
  case GDK_KP_End:
  case GDK_End:
    return KA_MOVE_SW;
  case GDK_2:
  case GDK_KP_2:
  case GDK_KP_Down:
    return KA_MOVE_S;
  case GDK_3:
  case GDK_KP_3:
  case GDK_KP_Page_Down:
    return KA_MOVE_SE;
  case GDK_5:
  case GDK_KP_5:
  case GDK_KP_Begin:
    return KA_RECALL_FOCUS;
  case GDK_t:
    return KA_CITY_WORKERS;
  case GDK_Return:
  case GDK_KP_Enter:
    return KA_END_TURN;
  case GDK_Escape:
    return KA_CANCEL;
  case GDK_Home:
    return KA_CENTER_CAPITAL;
  case GDK_Left:
    return KA_SCROLL_W;
  case GDK_Up:
    return KA_SCROLL_N;
  case GDK_Right:
    return KA_SCROLL_E;
  case GDK_Down:
    return KA_SCROLL_S;
  default:
    return KA_NONE;
  }
}

// Tries its uses for a key in turn: chat history, scrolling the messages, then game actions. TRUE
// means the key is used up; FALSE passes it on to GTK, for example for typing or for menu
// shortcuts.
gboolean keyboard_handler(GtkWidget *w, GdkEventKey *ev, gpointer)
{
  // While the user types, or while the upper part of the window is disabled, no key may move
  // units; just Up and Down are taken, for the history.
  if (GTK_WIDGET_HAS_FOCUS(inputline) || !GTK_WIDGET_IS_SENSITIVE(top_vbox)) {
    if (ev->keyval == GDK_Up) {
      // With no older line the text in the entry stays as it is, whereas Down past the newest line
      // empties the entry.
      if (const std::string *line = history_list.up()) {
        gtk_entry_set_text(GTK_ENTRY(inputline), line->c_str());
      }
      return TRUE;
    }
    if (ev->keyval == GDK_Down) {
      const std::string *line = history_list.down();

      gtk_entry_set_text(GTK_ENTRY(inputline), line ? line->c_str() : "");
      return TRUE;
    }
    return FALSE;
  }

  if (ev->keyval == GDK_Page_Up || ev->keyval == GDK_Page_Down) {
    // "move_cursor" is the signal behind the text view's own key bindings, so the messages scroll
    // by a page without having the focus. The final FALSE means no text gets selected.
    g_signal_emit_by_name(main_message_area, "move_cursor", GTK_MOVEMENT_PAGES,
                          ev->keyval == GDK_Page_Up ? -1 : 1, FALSE);
    return TRUE;
  }

  // An observer gives no orders. This stands after the history and scrolling keys, which observers
  // can therefore still use.
  if (client_is_observer()) {
    return TRUE;
  }

  switch (key_action_for(ev->keyval)) {
  case KA_MOVE_NW:
    key_unit_move(DIR8_NORTHWEST);
    break;
  case KA_MOVE_N:
    key_unit_move(DIR8_NORTH);
    break;
  case KA_MOVE_NE:
    key_unit_move(DIR8_NORTHEAST);
    break;
  case KA_MOVE_W:
    key_unit_move(DIR8_WEST);
    break;
  case KA_MOVE_E:
    key_unit_move(DIR8_EAST);
    break;
  case KA_MOVE_SW:
    key_unit_move(DIR8_SOUTHWEST);
    break;
  case KA_MOVE_S:
    key_unit_move(DIR8_SOUTH);
    break;
  case KA_MOVE_SE:
    key_unit_move(DIR8_SOUTHEAST);
    break;
  case KA_RECALL_FOCUS:
    key_recall_previous_focus_unit();
    break;
  case KA_CITY_WORKERS:
    key_city_workers(w, ev);
    break;
  case KA_END_TURN:
    key_end_turn();
    break;
  case KA_CANCEL:
    key_cancel_action();
    break;
  case KA_CENTER_CAPITAL:
    key_center_capital();
    break;
  case KA_SCROLL_W:
    scroll_mapview(DIR8_WEST);
    break;
  case KA_SCROLL_N:
    scroll_mapview(DIR8_NORTH);
    break;
  case KA_SCROLL_E:
    scroll_mapview(DIR8_EAST);
    break;
  case KA_SCROLL_S:
    scroll_mapview(DIR8_SOUTH);
    break;
  case KA_NONE:
    // The one way to here is a key without an action; passing it on lets the menu accelerators see
    // it.
    return FALSE;
  }
  return TRUE;
}

// Turns a click on one of the ten rate cells into a request to the server. The new rates are
// worked out on local copies, so the player data is not changed here.
gboolean taxrates_callback(GtkWidget *, GdkEventButton *, gpointer data)
{
  // Comes before the player pointer is used, and consumes the click when no orders may be given.
  if (!can_client_issue_orders()) {
    return TRUE;
  }

  struct player *pplayer = game.player_ptr;
  int lux = pplayer->economic.luxury, sci = pplayer->economic.science,
      tax = pplayer->economic.tax;

  taxrates_step(GPOINTER_TO_INT(data), &lux, &sci, &tax);

  // Zeroed first, so the fields not used by a rates request go out as zero and not as stack
  // contents.
  struct packet_player_request packet = {};

  packet.tax = tax;
  packet.luxury = lux;
  packet.science = sci;
  send_packet_player_request(&aconnection, &packet, PACKET_PLAYER_RATES);
  return TRUE;
}
