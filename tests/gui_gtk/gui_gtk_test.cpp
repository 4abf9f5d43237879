/* The GTK front end in-process on a real X server: the main window as
 * ui_main builds it, before a game and with a map in the overview. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat_history.h"
#include "chatline.h"
#include "colors.h"
#include "connectdlg.h"
#include "dialogs.h"
#include "game.h"
#include "graphics.h"
#include "gtkpixcomm.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "log.h"
#include "map.h"
#include "mapview.h"
#include "mapview_common.h"
#include "menu.h"
#include "messagewin.h"
#include "messagewin_common.h"
#include "netintf.h"
#include "options.h"
#include "packets.h"
#include "shared.h"
#include "support.h"
#include "terrain.h"
#include "tilespec.h"
#include "tilespec_draw.h"
#include "zyrclient.h"

namespace {

// Handles the events already queued and returns. The pending check comes first because
// gtk_main_iteration blocks when the queue is empty.
void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

std::string entry_text(GtkWidget *w)
{
  return gtk_entry_get_text(GTK_ENTRY(w));
}

std::string output_text()
{
  GtkTextBuffer *buf =
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(main_message_area));
  GtkTextIter start, end;

  gtk_text_buffer_get_bounds(buf, &start, &end);

  // GTK hands over a newly allocated string here, so it is copied into s and freed before the
  // return.
  gchar *text = gtk_text_buffer_get_text(buf, &start, &end, TRUE);
  std::string s = text;

  g_free(text);
  return s;
}

// Builds a key press by hand for keyboard_handler. Each field not set below stays zero, so the
// event carries no Shift or Control.
GdkEventKey key_event(guint keyval)
{
  GdkEventKey ev = {};

  ev.type = GDK_KEY_PRESS;
  ev.window = root_window;
  ev.keyval = keyval;
  return ev;
}

/* The RGB of a pixel of a drawable. */
struct rgb {
  int r, g, b;
  bool operator==(const rgb &o) const
  {
    return r == o.r && g == o.g && b == o.b;
  }
};

// Copies a one by one area of the drawable into a new pixbuf and reads its first three bytes. The
// bytes belong to the pixbuf, so they are taken into c before it is released.
rgb pixel_of(GdkDrawable *d, int x, int y)
{
  GdkPixbuf *pb = gdk_pixbuf_get_from_drawable(
      nullptr, d, gdk_drawable_get_colormap(d), x, y, 0, 0, 1, 1);
  const guchar *p = gdk_pixbuf_get_pixels(pb);
  rgb c = {p[0], p[1], p[2]};

  g_object_unref(pb);
  return c;
}

// Needs the state main leaves behind: the GUI set up, no connection made and the connection dialog
// already open.
TEST(GuiMain, PreGameShowsTheConnectionDialogOnceAndNoOrders)
{
  ASSERT_NE(connection_dialog(), nullptr);
  GtkWidget *first = connection_dialog();

  // Asking for the dialog while it is open must give back the same widget, not build a second one.
  gui_server_connect();
  EXPECT_EQ(connection_dialog(), first);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(first)),
               " Connect to Quorvan Server");
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(toplevel)), "Quorvan");

  update_menus();
  for (const char *menu : {"<main>/_Orders", "<main>/_Reports",
                           "<main>/_Kingdom", "<main>/_View"}) {
    ASSERT_NE(menus_get_item(menu), nullptr) << menu;
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(menus_get_item(menu))) << menu;
  }
  for (const char *menu : {"<main>/_Game", "<main>/_Help"}) {
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(menus_get_item(menu))) << menu;
  }
  // The slash inside this item's own name is escaped, because a plain slash separates the levels
  // of a menu path.
  EXPECT_NE(menus_get_item("<main>/_Orders/Diplomat\\/Spy Actions"), nullptr);
  EXPECT_NE(menus_get_item("<main>/_Kingdom/_Government/_Revolution"),
            nullptr);
  /* The game information pane waits for the game; the users list shows. */
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(ahbox));
}

// Hands the request packet straight to its handler, so no server is needed. The dialog goes from
// NEW_PASSWORD_TYPE to VERIFY_PASSWORD_TYPE and, as the two entries differ, back to
// NEW_PASSWORD_TYPE.
TEST(GuiMain, NewUserPasswordsThatDifferAreAskedAgain)
{
  struct packet_authentication_request req = {};

  req.type = AUTH_NEWUSER_FIRST;
  sz_strlcpy(req.message, "First time login. Choose a password");
  handle_authentication_request(&req);
  pump();

  GtkWidget *entry = connection_dialog_entry();

  EXPECT_EQ(connection_dialog_state(), NEW_PASSWORD_TYPE);
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(entry)));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(connection_dialog_message())),
               "First time login. Choose a password");

  gtk_entry_set_text(GTK_ENTRY(entry), "first-pass");
  // Activating the entry is what Return does. The second password goes through
  // connection_dialog_activate instead, so both ways in are used.
  gtk_widget_activate(entry);
  EXPECT_EQ(connection_dialog_state(), VERIFY_PASSWORD_TYPE);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(connection_dialog_message())),
               "Verify Password");
  // The entry must be emptied for the next question. Game::log_in in gui_live.cpp also takes an
  // empty entry as the sign that a password is wanted.
  EXPECT_EQ(entry_text(entry), "");

  gtk_entry_set_text(GTK_ENTRY(entry), "other-pass");
  connection_dialog_activate();
  EXPECT_EQ(connection_dialog_state(), NEW_PASSWORD_TYPE);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(connection_dialog_message())),
               "Passwords don't match, enter password.");
  // The button has to work again after the mismatch, or the user could not send another try.
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(connection_dialog_button()));
}

TEST(GuiMain, TheTwentyFirstChatLineDropsTheOldestFromTheHistory)
{
  for (int i = 1; i <= 21; i++) {
    gtk_entry_set_text(GTK_ENTRY(inputline),
                       ("chat line " + std::to_string(i)).c_str());
    gtk_widget_activate(inputline);
    EXPECT_EQ(entry_text(inputline), "");
  }
  /* An empty line sends nothing and adds nothing. */
  gtk_widget_activate(inputline);
  ASSERT_EQ(history_list.size(), 20u);

  /* While the main window is not sensitive only the history keys work. */
  gtk_widget_set_sensitive(top_vbox, FALSE);

  GdkEventKey up = key_event(GDK_Up), down = key_event(GDK_Down),
              digit = key_event(GDK_7);

  // TRUE means the handler has used the key. The first Up brings back the newest line.
  EXPECT_TRUE(keyboard_handler(toplevel, &up, nullptr));
  EXPECT_EQ(entry_text(inputline), "chat line 21");
  // Thirty presses are more than the 20 entries, so the walk reaches the oldest line and must stay
  // there, neither wrapping round nor running off the list.
  for (int i = 0; i < 30; i++) {
    keyboard_handler(toplevel, &up, nullptr);
  }
  EXPECT_EQ(entry_text(inputline), "chat line 2");
  // FALSE leaves the digit to GTK's own handling, as the handler has no use for it in this state.
  EXPECT_FALSE(keyboard_handler(toplevel, &digit, nullptr));
  // Going down past the newest line ends at an empty entry, and further presses keep it empty.
  for (int i = 0; i < 30; i++) {
    keyboard_handler(toplevel, &down, nullptr);
  }
  EXPECT_EQ(entry_text(inputline), "");
  // The later tests use the same main window, so it is made sensitive again.
  gtk_widget_set_sensitive(top_vbox, TRUE);
}

TEST(GuiMain, ObserverKeysDoNothingAndAreNotPassedOn)
{
  // The flags are set by hand on the global connection with no socket behind it. Both are put back
  // below so that later tests find the client unconnected.
  aconnection.established = true;
  aconnection.observer = true;

  GdkEventKey digit = key_event(GDK_7), end_turn = key_event(GDK_Return);

  EXPECT_TRUE(keyboard_handler(toplevel, &digit, nullptr));
  EXPECT_TRUE(keyboard_handler(toplevel, &end_turn, nullptr));
  aconnection.observer = false;
  aconnection.established = false;
  // The keypad's Home and the plain Home are different key values with different actions: the
  // first moves, the second centres on the capital. The plain End is still a move.
  EXPECT_EQ(key_action_for(GDK_KP_Home), KA_MOVE_NW);
  EXPECT_EQ(key_action_for(GDK_End), KA_MOVE_SW);
  EXPECT_EQ(key_action_for(GDK_Home), KA_CENTER_CAPITAL);
  EXPECT_EQ(key_action_for(GDK_KP_Enter), KA_END_TURN);
  EXPECT_EQ(key_action_for(GDK_a), KA_NONE);
}

// Earlier tests may have written to the same output window, so it is cleared first and the whole
// text can then be compared.
TEST(GuiMain, ClearLogLeavesOneLineAndTheNextStartsBelowIt)
{
  clear_output_window();
  EXPECT_EQ(output_text(), "Cleared output window.");
  // The line break is put in before the new line and not after the old one, so the text does not
  // end in an empty line.
  real_append_output_window("next line");
  EXPECT_EQ(output_text(), "Cleared output window.\nnext line");
}

TEST(GuiMain, MessagesWindowButtonsWaitForASelection)
{
  struct packet_generic_message msg = {};

  msg.x = -1;
  msg.y = -1;
  msg.event = E_REPORT;
  sz_strlcpy(msg.message, "a message without a place");
  // The message is added before the window is opened, so the list must pick up what was stored
  // earlier, and only once.
  add_notify_window(&msg);
  popup_meswin_dialog();
  pump();
  ASSERT_TRUE(is_meswin_open());
  EXPECT_EQ(
      gtk_tree_model_iter_n_children(GTK_TREE_MODEL(meswin_list()), nullptr),
      1);

  GList *buttons = gtk_container_get_children(
      GTK_CONTAINER(GTK_DIALOG(meswin_window())->action_area));
  // With no row selected two of the buttons must be insensitive. Counting them keeps the test free
  // of their order in the action area.
  int insensitive = 0;

  for (GList *b = buttons; b; b = b->next) {
    insensitive += GTK_WIDGET_SENSITIVE(GTK_WIDGET(b->data)) ? 0 : 1;
  }
  // Frees only the list's cells. The buttons belong to the dialog.
  g_list_free(buttons);
  EXPECT_EQ(insensitive, 2);
  popdown_meswin_dialog();
  pump();
  EXPECT_FALSE(is_meswin_open());
  // Empties the stored messages so that the next test does not inherit this one.
  clear_notify_window();
}

TEST(GuiStuff, LabelsSelectionsPositionsAndTheInputDialog)
{
  GtkWidget *label = gtk_label_new("same");
  GtkWidget *button = gtk_button_new();

  gtk_set_label(label, "same");
  gtk_set_label(label, "other");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "other");
  gtk_set_label(button, "ignored"); /* not a label: nothing */
  gtk_widget_destroy(label);
  gtk_widget_destroy(button);

  GtkListStore *store = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  GtkTreeIter it;

  gtk_list_store_append(store, &it);
  // Both appends write to the same iterator, so it ends on the second row. Selecting it must
  // therefore give row 1, counted from 0.
  gtk_list_store_append(store, &it);

  GtkTreeSelection *sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));

  EXPECT_EQ(gtk_tree_selection_get_row(sel), -1);
  gtk_tree_selection_select_iter(sel, &it);
  EXPECT_EQ(gtk_tree_selection_get_row(sel), 1);
  gtk_widget_destroy(view);
  // The view holds its own reference to the store, so the one from gtk_list_store_new has to be
  // dropped separately.
  g_object_unref(store);

  /* Enter in the entry acts as OK, with the entry as the widget. */
  static int ok_calls = 0, cancel_calls = 0;
  static std::string entered;
  // The plus turns a lambda without captures into a plain function pointer, which G_CALLBACK can
  // cast. As it cannot capture, the results go into static variables.
  auto ok = +[](GtkWidget *w, gpointer) {
    ok_calls++;
    // The text is read before the dialog is destroyed, because the entry goes with it.
    entered = input_dialog_get_input(w);
    input_dialog_destroy(w);
  };
  auto cancel = +[](GtkWidget *, gpointer) { cancel_calls++; };
  GtkWidget *dlg = input_dialog_create(GTK_WINDOW(toplevel), "Build New City",
                                       "What should we call our new city?",
                                       "Quorvan Springs", G_CALLBACK(ok),
                                       nullptr, G_CALLBACK(cancel), nullptr);
  // The dialog keeps its entry under this key. The OK handler can be given the entry itself, so
  // input_dialog_get_input and input_dialog_destroy must accept it as well.
  GtkWidget *entry =
      static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(dlg), "iinput"));

  gtk_widget_activate(entry);
  EXPECT_EQ(ok_calls, 1);
  EXPECT_EQ(cancel_calls, 0);
  EXPECT_EQ(entered, "Quorvan Springs");
  pump();

  /* A quarter of the reference's size from its corner. */
  GtkWidget *ref = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *w = gtk_window_new(GTK_WINDOW_TOPLEVEL);

  gtk_window_move(GTK_WINDOW(ref), 40, 80);
  gtk_window_resize(GTK_WINDOW(ref), 400, 200);
  gtk_widget_show(ref);
  // Lets the reference window be shown and its move and resize be handled before anything is
  // placed relative to it.
  pump();
  gtk_set_relative_position(ref, w, 25, 25);

  gint ref_x, ref_y, ref_w, ref_h, x, y;

  // The expected place is worked out from what GTK reports, as a window manager may change what
  // was asked for. If the reference does sit at 40, 80 with 400 by 200 pixels, w belongs at 140,
  // 130.
  gtk_window_get_position(GTK_WINDOW(ref), &ref_x, &ref_y);
  gtk_window_get_size(GTK_WINDOW(ref), &ref_w, &ref_h);
  gtk_window_get_position(GTK_WINDOW(w), &x, &y);
  EXPECT_EQ(x, ref_x + ref_w / 4);
  EXPECT_EQ(y, ref_y + ref_h / 4);
  gtk_widget_destroy(w);
  gtk_widget_destroy(ref);
}

// Checks the widget's recorded actions and not its pixels, so it never has to be shown.
TEST(Pixcomm, FillReplacesCopiesAndFreezesBatchRedraws)
{
  GtkWidget *w = gtk_pixcomm_new(30, 20);
  GtkPixcomm *p = GTK_PIXCOMM(w);
  struct Sprite *s = sprites.black_tile;

  ASSERT_NE(s, nullptr);
  gtk_pixcomm_copyto(p, s, 0, 0);
  gtk_pixcomm_copyto(p, s, 5, 5);
  // A fill covers what was drawn before, so the two copies leave the array and only the fill
  // remains. The copy after it is added at index 1.
  gtk_pixcomm_fill(p, colors_standard[COLOR_STD_RED]);
  ASSERT_EQ(p->actions->len, 1u);
  EXPECT_EQ(g_array_index(p->actions, struct op, 0).type, OP_FILL);
  gtk_pixcomm_copyto(p, s, 1, 2);
  ASSERT_EQ(p->actions->len, 2u);
  EXPECT_EQ(g_array_index(p->actions, struct op, 1).x, 1);

  gtk_pixcomm_thaw(p); /* without a freeze: nothing */
  EXPECT_EQ(p->freeze_count, 0u);
  // Freezes nest: the count goes 1, 2, 1, 0, and each freeze needs its own thaw.
  gtk_pixcomm_freeze(p);
  gtk_pixcomm_freeze(p);
  gtk_pixcomm_thaw(p);
  EXPECT_EQ(p->freeze_count, 1u);
  gtk_pixcomm_thaw(p);
  EXPECT_EQ(p->freeze_count, 0u);
  gtk_pixcomm_clear(p);
  EXPECT_EQ(p->actions->len, 0u);
  EXPECT_EQ(w->requisition.width, 30);
  gtk_widget_destroy(w);
}

TEST(Graphics, MasksAndBoundingBoxes)
{
  /* Any opacity counts as opaque. */
  GdkPixbuf *pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);

  // A new pixbuf's memory is not initialised, so it is made fully transparent before single pixels
  // are set.
  gdk_pixbuf_fill(pb, 0x00000000);

  guchar *px = gdk_pixbuf_get_pixels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);

  px[1 * stride + 2 * 4 + 3] = 1; /* (2, 1) barely opaque */
  // Four bytes a pixel with alpha last: this is the alpha of pixel (1, 2). Together with (2, 1)
  // the box runs from 1 to 2 both ways, with both edges inside it.
  px[2 * stride + 1 * 4 + 3] = 255;

  struct Sprite *s = sprite_from_pixbuf(pb);
  int x0, y0, x1, y1;

  ASSERT_TRUE(s->has_mask);
  sprite_get_bounding_box(s, &x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 1);
  EXPECT_EQ(y0, 1);
  EXPECT_EQ(x1, 2);
  EXPECT_EQ(y1, 2);

  gdk_pixbuf_fill(pb, 0x00000000);

  struct Sprite *empty = sprite_from_pixbuf(pb);

  // With no opaque pixel there is no box, and the corners come back as -1.
  sprite_get_bounding_box(empty, &x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, -1);
  EXPECT_EQ(y1, -1);

  /* An image without alpha has no mask, nor do its cuts. */
  GdkPixbuf *opaque = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);

  gdk_pixbuf_fill(opaque, 0xff0000ff);

  struct Sprite *solid = sprite_from_pixbuf(opaque);

  // The test gives up its pixbuf while the sprite is still to be cropped, so the sprite must not
  // depend on this reference.
  g_object_unref(opaque);
  struct Sprite *cut = crop_sprite(solid, 1, 1, 2, 2);

  EXPECT_FALSE(solid->has_mask);
  EXPECT_FALSE(cut->has_mask);
  EXPECT_EQ(cut->width, 2);
  free_sprite(cut);
  free_sprite(solid);
  free_sprite(empty);
  free_sprite(s);
  g_object_unref(pb);

  for (int i = 0; i < COLOR_STD_LAST; i++) {
    // GDK's colour channels have 16 bits and the table's have 8. The factor is 256, so 200 becomes
    // 51200 and 255 becomes 65280, not the full 65535.
    EXPECT_EQ(colors_standard[i]->red, colors_standard_rgb[i].r * 256) << i;
  }
}

/* A colour's distance as the eye sees it: CIE L*a*b* from sRGB, then the
 * plain distance in that space. */
std::array<double, 3> to_lab(const rgbtriple &c)
{
  // Undoes the sRGB transfer curve, which is a straight line near black and a power above it. The
  // matrix below is only valid for linear light.
  auto linear = [](int v) {
    const double u = v / 255.0;
    return u > 0.04045 ? std::pow((u + 0.055) / 1.055, 2.4) : u / 12.92;
  };
  const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
  // The divisors are the D65 white point, with 1 for y, so white comes out near 1 in all three and
  // its a and b near 0.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
  };

  // For black each f is 16/116, so L is 116 * 16/116 - 16 = 0 and a and b are 0. White has an L of
  // 100, which gives the scale for the limit of 30 used below.
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

/* Borders, flags and the players dialog tell players apart by colour:
 * every two of the first sixteen players get clearly different ones. */
TEST(PlayerColours, TheFirstSixteenPlayersAreFarApart)
{
  constexpr int players = 16;
  // Zeroed players with only the number filled in: player_color has to manage with player_no
  // alone.
  struct player p[players] = {};

  for (int i = 0; i < players; i++) {
    p[i].player_no = i;
  }
  for (int i = 0; i < players; i++) {
    // Starting at i + 1 compares each pair once, 120 pairs for 16 players, and never a player with
    // itself.
    for (int j = i + 1; j < players; j++) {
      const auto a = to_lab(colors_standard_rgb[player_color(&p[i])]);
      const auto b = to_lab(colors_standard_rgb[player_color(&p[j])]);
      const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

      EXPECT_GE(d, 30.0) << "players " << i << " and " << j;
    }
  }
  /* The seventeenth player starts the colours again. */
  struct player q = {};

  q.player_no = players;
  EXPECT_EQ(player_color(&q), player_color(&p[0]));
}

/* The overview of a map of ocean and land, each tile in the standard
 * colour of its terrain. */
TEST(Overview, OceanAndLandHaveTheirStandardColours)
{
  map_free();
  // Size and topology are set after the old map is freed and before map_allocate, which needs them
  // to lay out the tiles.
  map.xsize = 16;
  map.ysize = 10;
  map.topology_id = TF_WRAPX;
  map_allocate();
  whole_map_iterate(x, y) {
    map_get_tile(x, y)->known = TILE_KNOWN;
    // Columns 0 to 7 are ocean and 8 to 15 land, so the checks at x 2 and x 12 lie well inside
    // each half.
    map_get_tile(x, y)->terrain = x < 8 ? T_OCEAN : T_GRASSLAND;
  } whole_map_iterate_end;
  // Done after the loop, which marks each tile known. The tile's terrain stays ocean, so finding
  // it black below shows that known counts before terrain.
  map_get_tile(0, 9)->known = TILE_UNKNOWN;

  set_overview_dimensions(map.xsize, map.ysize);
  refresh_overview_canvas();

  const rgb ocean = {0, 0, 200}, land = {0, 200, 0}, black = {0, 0, 0};
  int bx, by;

  map_to_base_overview_pos(&bx, &by, 2, 3);
  EXPECT_EQ(pixel_of(overview_canvas_store, bx, by), ocean);
  map_to_base_overview_pos(&bx, &by, 12, 3);
  // Reads one pixel in from the tile's corner, as painting the corner alone would not be enough.
  EXPECT_EQ(pixel_of(overview_canvas_store, bx + 1, by + 1), land);
  map_to_base_overview_pos(&bx, &by, 0, 9);
  EXPECT_EQ(pixel_of(overview_canvas_store, bx, by), black);

  int w, h;

  gdk_drawable_get_size(overview_canvas_store, &w, &h);
  EXPECT_EQ(w, map.xsize * OVERVIEW_TILE_WIDTH);
  EXPECT_EQ(h, map.ysize * OVERVIEW_TILE_HEIGHT);
  map_free();
}

// The data is a pointer to the caller's counter, which must live as long as the button can be
// clicked.
void count_click(GtkWidget *, gpointer data)
{
  ++*static_cast<int *>(data);
}

// The data is the dialog, so the window goes away while the click on its own button is still being
// handled.
void destroy_on_click(GtkWidget *, gpointer data)
{
  gtk_widget_destroy(GTK_WIDGET(data));
}

TEST(MessageDialog, ButtonsRunTheirActionThenCloseOrHide)
{
  int clicks = 0;
  // After the text the arguments come in threes of label, callback and data, and a null label ends
  // them. Cancel has no callback: it only closes.
  GtkWidget *d = popup_message_dialog(
      nullptr, "Question", "Go on?", "_Yes", G_CALLBACK(count_click), &clicks,
      GTK_STOCK_CANCEL, nullptr, nullptr, nullptr);

  GtkWidget *destroyed = d;
  // GLib sets the weak pointer to null when the dialog goes, so the test can ask about it without
  // touching freed memory through d.
  g_object_add_weak_pointer(G_OBJECT(d),
                            reinterpret_cast<gpointer *>(&destroyed));
  GtkWidget *no = GTK_WIDGET(g_object_get_data(G_OBJECT(d), "button1"));

  ASSERT_NE(no, nullptr);
  EXPECT_EQ(g_object_get_data(G_OBJECT(d), "button2"), nullptr);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(no)), GTK_STOCK_CANCEL);
  // Buttons are numbered from 0 in the order given, here and in the "button0" keys, so 1 is
  // Cancel.
  message_dialog_button_set_sensitive(d, 1, false);
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(no));

  /* With "hide" set a click keeps the window for its owner. */
  message_dialog_set_hide(d, true);
  gtk_button_clicked(GTK_BUTTON(g_object_get_data(G_OBJECT(d), "button0")));
  pump();
  EXPECT_EQ(clicks, 1);
  ASSERT_NE(destroyed, nullptr);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(d));

  message_dialog_set_hide(d, false);
  // The hidden dialog's button still works. Its action runs a second time, and now the dialog is
  // destroyed.
  gtk_button_clicked(GTK_BUTTON(g_object_get_data(G_OBJECT(d), "button0")));
  pump();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(destroyed, nullptr);

  /* An action that destroys the window itself leaves nothing to close. */
  GtkWidget *e = message_dialog_start(nullptr, "Spy", "Act?");

  message_dialog_add(e, "_Act", G_CALLBACK(destroy_on_click), e);
  message_dialog_end(e);
  // The first dialog is gone and its weak pointer used up, so the variable can watch the second
  // one.
  destroyed = e;
  g_object_add_weak_pointer(G_OBJECT(e),
                            reinterpret_cast<gpointer *>(&destroyed));
  gtk_button_clicked(GTK_BUTTON(g_object_get_data(G_OBJECT(e), "button0")));
  pump();
  EXPECT_EQ(destroyed, nullptr);
}

TEST(MessageDialog, LeavingTheGameClosesDialogsButNotTheMainWindow)
{
  GtkWidget *d = popup_message_dialog(nullptr, "Note", "Text", GTK_STOCK_OK,
                                      nullptr, nullptr, nullptr);
  // A popup window is no dialog of the game and must survive the clearing, like the main window.
  GtkWidget *popup = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWidget *gone = d, *main_window = toplevel, *kept_popup = popup;

  g_object_add_weak_pointer(G_OBJECT(d), reinterpret_cast<gpointer *>(&gone));
  g_object_add_weak_pointer(G_OBJECT(toplevel),
                            reinterpret_cast<gpointer *>(&main_window));
  g_object_add_weak_pointer(G_OBJECT(popup),
                            reinterpret_cast<gpointer *>(&kept_popup));
  popdown_all_game_dialogs();
  pump();
  EXPECT_EQ(gone, nullptr);
  ASSERT_NE(main_window, nullptr);
  ASSERT_NE(kept_popup, nullptr);
  // The main window outlives this test. Left registered, GLib would later write null into a local
  // variable that no longer exists.
  g_object_remove_weak_pointer(G_OBJECT(toplevel),
                               reinterpret_cast<gpointer *>(&main_window));
  g_object_remove_weak_pointer(G_OBJECT(popup),
                               reinterpret_cast<gpointer *>(&kept_popup));
  gtk_widget_destroy(popup);
  // Six still fit in one row and seven need a second.
  EXPECT_EQ(number_of_rows(7), 2);
  EXPECT_EQ(number_of_rows(6), 1);
  EXPECT_EQ(number_of_rows(1), 1);
}

} // namespace

// Starts the client once for the whole run. The tests share its windows and globals, which is why
// they put back what they change.
int main(int argc, char **argv)
{
  ::testing::InitGoogleTest(&argc, argv);

  // Writing to a closed socket then returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  // The last argument 0 keeps a QUORVAN_PATH that the environment already sets.
  setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 0);
  init_nls();
  log_init(nullptr, LOG_NORMAL, nullptr);
  init_messages_where();
  my_init_network();
  ui_init();
  tilespec_read_toplevel("vidavaraz");
  gui_setup(&argc, &argv);
  pump();
  return RUN_ALL_TESTS();
}
