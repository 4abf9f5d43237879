/* The windows of a real game as a person sees them on a 1600x1200 screen:
 * each fits its content (no label cut, no entry past the edge), lies on
 * the screen, below the menu bar, is transient for the main window, and
 * reports opened one after another do not hide each other. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "connectdlg.h"
#include "control.h"
#include "game.h"
#include "gui_live.h"
#include "gui_main.h"
#include "map.h"
#include "mapview_g.h"
#include "menu.h"
#include "player.h"
#include "unit.h"

namespace {

std::string describe(GtkWidget *w)
{
  std::string s = G_OBJECT_TYPE_NAME(w);

  if (GTK_IS_LABEL(w)) {
    s += " \"" + std::string(gtk_label_get_text(GTK_LABEL(w))) + "\"";
  } else if (GTK_IS_WINDOW(w) && gtk_window_get_title(GTK_WINDOW(w))) {
    s += " \"" + std::string(gtk_window_get_title(GTK_WINDOW(w))) + "\"";
  }
  return s;
}

/* Every shown label and entry of the window gets the width it asks for
 * and lies inside the window. */
void expect_content_fits(GtkWidget *window, GtkWidget *w)
{
  if (!GTK_WIDGET_VISIBLE(w) || !GTK_WIDGET_MAPPED(w)) {
    return;
  }
  if (GTK_IS_SCROLLED_WINDOW(w) || GTK_IS_VIEWPORT(w)) {
    return; /* scrolled content may be larger than what shows */
  }
  if ((GTK_IS_LABEL(w) && !gtk_label_get_line_wrap(GTK_LABEL(w))
       && gtk_label_get_ellipsize(GTK_LABEL(w)) == PANGO_ELLIPSIZE_NONE)
      || GTK_IS_ENTRY(w)) {
    GtkRequisition req;

    gtk_widget_size_request(w, &req);
    EXPECT_GE(w->allocation.width, req.width)
        << describe(w) << " in " << describe(window);

    gint x = 0, y = 0;

    gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y);
    EXPECT_LE(x + w->allocation.width, window->allocation.width)
        << describe(w) << " runs past the edge of " << describe(window);
  }
  if (GTK_IS_CONTAINER(w)) {
    GList *kids = gtk_container_get_children(GTK_CONTAINER(w));

    for (GList *l = kids; l; l = l->next) {
      expect_content_fits(window, static_cast<GtkWidget *>(l->data));
    }
    g_list_free(kids);
  }
}

/* The bottom of the main window's menu bar, in screen coordinates. */
int menu_bar_bottom()
{
  GtkWidget *bar = gtk_widget_get_ancestor(
      menus_get_item("<main>/_Reports/_Units"), GTK_TYPE_MENU_BAR);
  gint ox = 0, oy = 0;

  if (!bar) {
    GtkWidget *item = menus_get_item("<main>/_Reports");

    bar = item ? item->parent : nullptr;
  }
  if (!bar || !bar->window) {
    return 0;
  }
  gdk_window_get_origin(toplevel->window, &ox, &oy);
  return oy + bar->allocation.y + bar->allocation.height;
}

/* On the screen, below the menu bar, transient for the main window, its
 * content not cut. */
void expect_placed_well(GtkWidget *w)
{
  ASSERT_TRUE(GTK_WIDGET_REALIZED(w)) << describe(w);
  /* As a person sees it: after the X server has done the resizes the
   * window asked for (slow on a loaded machine). */
  live::wait_until(
      [w] {
        GtkRequisition r;
        gint ww = 0, wh = 0;

        gtk_widget_size_request(w, &r);
        gdk_drawable_get_size(w->window, &ww, &wh);
        return ww >= r.width && wh >= r.height
               && w->allocation.width >= r.width;
      },
      3000);

  GdkScreen *screen = gtk_widget_get_screen(w);
  const int sw = gdk_screen_get_width(screen);
  const int sh = gdk_screen_get_height(screen);
  gint x = 0, y = 0, width = 0, height = 0;

  gdk_window_get_origin(w->window, &x, &y);
  gdk_drawable_get_size(w->window, &width, &height);
  EXPECT_GE(x, 0) << describe(w);
  EXPECT_LE(x + width, sw) << describe(w);
  EXPECT_LE(y + height, sh) << describe(w);
  EXPECT_GE(y, menu_bar_bottom()) << describe(w) << " covers the menu bar";
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(w)), GTK_WINDOW(toplevel))
      << describe(w);

  GtkRequisition req;

  gtk_widget_size_request(w, &req);
  EXPECT_GE(width, req.width) << describe(w);
  EXPECT_GE(height, req.height) << describe(w);
  expect_content_fits(w, w);

  /* A window at least as wide as its title, so that the title shows. */
  if (const char *title = gtk_window_get_title(GTK_WINDOW(w))) {
    PangoLayout *layout = gtk_widget_create_pango_layout(w, title);
    int tw = 0, th = 0;

    pango_layout_get_pixel_size(layout, &tw, &th);
    g_object_unref(layout);
    /* The title bar also holds the window's buttons. */
    EXPECT_GE(width, tw + 64) << describe(w) << " is narrower than its title";
  }
}

void activate(const char *path)
{
  GtkWidget *item = menus_get_item(path);

  ASSERT_NE(item, nullptr) << path;
  ASSERT_TRUE(GTK_WIDGET_IS_SENSITIVE(item)) << path;
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
}

TEST(LiveWindows, EveryWindowFitsItsContentAndTheScreen)
{
  live::Game g;
  const std::string user = e2e::full_length_name("Quillamire");
  int prompts = 0;

  ASSERT_TRUE(g.start_server({"set xsize 60", "set ysize 40", "set aifill 3"}))
      << g.server().output();
  /* A new user: the dialog asks for a password, then for it again. */
  g.on_password_prompt = [&] {
    prompts++;

    GtkWidget *dlg = connection_dialog();

    ASSERT_NE(dlg, nullptr);
    const std::string message =
        gtk_label_get_text(GTK_LABEL(connection_dialog_message()));

    if (prompts == 1) {
      EXPECT_NE(message.find(user), std::string::npos) << message;
    }
    expect_placed_well(dlg);
  };
  ASSERT_TRUE(g.log_in(user, "green-heron-42")) << g.server().output();
  EXPECT_EQ(prompts, 2);
  g.on_password_prompt = nullptr;
  ASSERT_TRUE(g.start_game()) << g.server().output();
  live::settle(300);

  /* The main window uses the screen. */
  {
    GdkScreen *screen = gtk_widget_get_screen(toplevel);
    gint x = 0, y = 0, width = 0, height = 0;

    gdk_window_get_origin(toplevel->window, &x, &y);
    gdk_drawable_get_size(toplevel->window, &width, &height);
    EXPECT_GE(width, gdk_screen_get_width(screen) * 2 / 3);
    EXPECT_GE(height, gdk_screen_get_height(screen) * 2 / 3);
    EXPECT_LE(x + width, gdk_screen_get_width(screen));
    EXPECT_LE(y + height, gdk_screen_get_height(screen));
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
  }

  /* The unit panel shows its whole text, a long terrain text too. */
  {
    struct unit *punit = unit_list_get(&game.player_ptr->units, 0);

    ASSERT_NE(punit, nullptr);
    struct tile *ptile = map_get_tile(punit->x, punit->y);

    ptile->special = static_cast<enum tile_special_type>(
        ptile->special | S_SPECIAL_1 | S_RIVER | S_ROAD | S_IRRIGATION);
    set_unit_focus(punit);
    update_unit_info_label(punit);
    live::settle(300);
    expect_content_fits(toplevel, unit_info_label);
  }

  /* The reports, one after another: each placed well, none on the spot of
   * another. */
  for (const char *path :
       {"<main>/_Reports/_Cities", "<main>/_Reports/_Units",
        "<main>/_Reports/_Players", "<main>/_Reports/_Economy",
        "<main>/_Reports/_Science"}) {
    const std::vector<GtkWidget *> before = live::other_windows();

    activate(path);
    ASSERT_TRUE(live::wait_until(
        [&before] { return live::other_windows().size() > before.size(); },
        5000))
        << path;
    live::settle(200);
    for (GtkWidget *o : live::other_windows()) {
      if (std::find(before.begin(), before.end(), o) == before.end()) {
        SCOPED_TRACE(path);
        expect_placed_well(o);
      }
    }
  }
  {
    std::set<std::pair<int, int>> seen;

    for (GtkWidget *o : live::other_windows()) {
      gint ox = 0, oy = 0;

      gdk_window_get_origin(o->window, &ox, &oy);
      EXPECT_TRUE(seen.insert({ox, oy}).second)
          << describe(o) << " opened on the spot of another at " << ox << ","
          << oy;
    }
  }
  for (GtkWidget *o : live::other_windows()) {
    gtk_widget_destroy(o);
  }
  live::pump();

  /* The rates and the options dialogs, and a report the server writes. */
  for (const char *path :
       {"<main>/_Kingdom/_Tax Rates", "<main>/_Game/_Local Options",
        "<main>/_Reports/_Wonders of the World"}) {
    SCOPED_TRACE(path);
    /* The pointer where a person's is after choosing from the menu. */
    gdk_display_warp_pointer(gdk_display_get_default(),
                             gdk_screen_get_default(), 4, 4);
    live::pump();
    activate(path);
    ASSERT_TRUE(live::wait_until([] { return !live::other_windows().empty(); },
                                 10000));
    live::settle(200);
    expect_placed_well(live::other_windows().front());
    for (GtkWidget *o : live::other_windows()) {
      gtk_widget_destroy(o);
    }
    live::pump();
  }
}

} // namespace
