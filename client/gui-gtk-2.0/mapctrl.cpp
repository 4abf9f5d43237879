/* Mouse clicks, drags and motion on the map and the overview, the tile
 * information popup, the city workers key and the new city name dialog. */
#include "mapctrl.h"

#include <cstring>

#include "climap.h"
#include "control.h"
#include "game.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapview.h"
#include "mapview_common.h"
#include "packets.h"
#include "support.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

/* The tiles marked while the information popup is open; x -1 ends it. */
struct map_position cross_list[2 + 1];

// put_cross_overlay_tile draws on the window alone, so refreshing the listed tiles is enough to
// wipe the crosses. The list must stay unchanged while the popup is open.
void popupinfo_popdown_callback(GtkWidget *, gpointer)
{
  for (struct map_position *cross_head = cross_list; cross_head->x >= 0;
       cross_head++) {
    refresh_tile_mapcanvas(cross_head->x, cross_head->y, true);
  }
}

// Both grabs taken in popit are given back before the popup goes. Destroying it then fires
// popupinfo_popdown_callback, which removes the crosses.
gboolean popit_button_release(GtkWidget *w, GdkEventButton *, gpointer)
{
  gtk_grab_remove(w);
  gdk_pointer_ungrab(GDK_CURRENT_TIME);
  gtk_widget_destroy(w);
  return FALSE;
}

// Shows tile information for as long as the button is held. A tile below TILE_KNOWN_FOGGED gives
// no popup at all.
void popit(GdkEventButton *ev, int xtile, int ytile)
{
  if (tile_get_known(xtile, ytile) < TILE_KNOWN_FOGGED) {
    return;
  }

  GtkWidget *p = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWidget *b = gtk_vbox_new(FALSE, 0);

  gtk_container_add(GTK_CONTAINER(p), b);
  gtk_container_set_border_width(GTK_CONTAINER(p), 4);
  gtk_box_pack_start(GTK_BOX(b), gtk_label_new(popup_info_text(xtile, ytile)),
                     FALSE, FALSE, 0);

  struct map_position *cross_head = cross_list;
  struct unit *punit = find_visible_unit(map_get_tile(xtile, ytile));

  // A travelling unit adds its destination as a second cross, provided that destination is a
  // normal map position.
  if (punit && (punit->activity == ACTIVITY_GOTO || punit->connecting)) {
    if (is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)) {
      cross_head->x = punit->goto_dest.x;
      cross_head->y = punit->goto_dest.y;
      cross_head++;
    }
  }
  cross_head->x = xtile;
  cross_head->y = ytile;
  cross_head++;
  // The terminator follows the last entry. A unit on (5,7) heading for (9,3) gives (9,3), (5,7),
  // -1 and fills all three slots.
  cross_head->x = -1;

  for (cross_head = cross_list; cross_head->x >= 0; cross_head++) {
    put_cross_overlay_tile(cross_head->x, cross_head->y);
  }
  g_signal_connect(p, "destroy", G_CALLBACK(popupinfo_popdown_callback),
                   nullptr);

  // Placed 16 pixels right of the pointer, and never above the top of the screen.
  gtk_window_move(GTK_WINDOW(p), static_cast<gint>(ev->x_root) + 16,
                  MAX(static_cast<gint>(ev->y_root), 0));
  gtk_widget_show_all(p);
  // The pointer can be grabbed only once the window is shown. The grab brings the release to the
  // popup even when the pointer is elsewhere, which is what closes it.
  gdk_pointer_grab(p->window, TRUE, GDK_BUTTON_RELEASE_MASK, nullptr, nullptr,
                   ev->time);
  gtk_grab_add(p);
  g_signal_connect_after(p, "button_release_event",
                         G_CALLBACK(popit_button_release), nullptr);
}

// Serves both buttons of the city name dialog. The data is the unit's id for OK and 0 for cancel,
// so 0 closes the dialog without a request.
void name_new_city_callback(GtkWidget *w, gpointer data)
{
  const int unit_id = GPOINTER_TO_INT(data);

  if (unit_id != 0) {
    struct packet_unit_request req = {};

    req.unit_id = unit_id;
    mystrlcpy(req.name, input_dialog_get_input(w), sizeof(req.name));
    send_packet_unit_request(&aconnection, &req, PACKET_UNIT_BUILD_CITY);
  }
  input_dialog_destroy(w);
}

} // namespace

gboolean butt_down_mapcanvas(GtkWidget *, GdkEventButton *ev, gpointer)
{
  if (!can_client_change_view()) {
    return TRUE;
  }
  gtk_widget_grab_focus(map_canvas);

  const int cx = static_cast<int>(ev->x), cy = static_cast<int>(ev->y);
  int xtile, ytile;
  // A click may miss the map. is_real guards the uses of xtile and ytile below, and pcity is null
  // for a miss.
  const bool is_real = canvas_to_map_pos(&xtile, &ytile, cx, cy);
  struct city *pcity = is_real ? map_get_city(xtile, ytile) : nullptr;
  const bool shift = (ev->state & GDK_SHIFT_MASK) != 0;
  const bool control = (ev->state & GDK_CONTROL_MASK) != 0;

  switch (ev->button) {
  case 1:
    // Shift with control is tested first, since the plain shift case would otherwise take it.
    if (shift && control) {
      adjust_workers_button_pressed(cx, cy);
    } else if (is_real && shift) {
      // While cities are highlighted, a plain left click toggles the tile instead of acting on it.
      clipboard_copy_production(xtile, ytile);
    } else if (tiles_hilited_cities) {
      if (is_real) {
        toggle_tile_hilite(xtile, ytile);
      }
    } else if (is_real) {
      action_button_pressed(cx, cy);
    }
    break;
  case 2:
    if (control) {
      wakeup_button_pressed(cx, cy);
    } else if (is_real) {
      popit(ev, xtile, ytile);
    }
    break;
  case 3:
    if (shift) {
      clipboard_paste_production(pcity);
      cancel_tile_hiliting();
    } else if (rectangle_active) {
      // A selection rectangle already on screen is finished by this press rather than started
      // again.
      release_right_button(cx, cy);
    } else {
      cancel_tile_hiliting();
      // Old highlights are dropped first. rbutton_down then makes motion stretch the rectangle and
      // lets the release handler finish it.
      if (hover_state == HOVER_NONE) {
        anchor_selection_rectangle(cx, cy);
        rbutton_down = true;
      }
    }
    break;
  default:
    break;
  }
  return TRUE;
}

gboolean butt_release_mapcanvas(GtkWidget *, GdkEventButton *ev, gpointer)
{
  if (ev->button == 3 && (rbutton_down || hover_state != HOVER_NONE)) {
    release_right_button(static_cast<int>(ev->x), static_cast<int>(ev->y));
  }
  return TRUE;
}

gboolean move_mapcanvas(GtkWidget *, GdkEventButton *ev, gpointer)
{
  update_line(static_cast<int>(ev->x), static_cast<int>(ev->y));
  update_rect_at_mouse_pos();
  return TRUE;
}

// Tries the map canvas first and then the overview; with the pointer over neither, the line is
// left alone.
void create_line_at_mouse_pos(void)
{
  int x, y;

  gdk_window_get_pointer(map_canvas->window, &x, &y, nullptr);
  if (x >= 0 && y >= 0 && x < mapview_canvas.width
      && y < mapview_canvas.height) {
    update_line(x, y);
    return;
  }
  gdk_window_get_pointer(overview_canvas->window, &x, &y, nullptr);
  if (x >= 0 && y >= 0 && x < OVERVIEW_TILE_WIDTH * map.xsize
      && y < OVERVIEW_TILE_HEIGHT * map.ysize) {
    overview_update_line(x, y);
  }
}

void update_rect_at_mouse_pos(void)
{
  // Motion without the right button held must not touch the rectangle, as no anchor was set.
  if (!rbutton_down) {
    return;
  }

  int canvas_x, canvas_y;

  gdk_window_get_pointer(map_canvas->window, &canvas_x, &canvas_y, nullptr);
  update_selection_rectangle(canvas_x, canvas_y);
}

gboolean move_overviewcanvas(GtkWidget *, GdkEventMotion *ev, gpointer)
{
  overview_update_line(static_cast<int>(ev->x), static_cast<int>(ev->y));
  return TRUE;
}

gboolean butt_down_overviewcanvas(GtkWidget *, GdkEventButton *ev, gpointer)
{
  // GTK sends extra double and triple click events besides the plain presses; acting on those
  // would repeat the order.
  if (ev->type != GDK_BUTTON_PRESS) {
    return TRUE;
  }

  int xtile, ytile;

  overview_to_map_pos(&xtile, &ytile, static_cast<int>(ev->x),
                      static_cast<int>(ev->y));
  if (ev->button == 3 && can_client_change_view()) {
    center_tile_mapcanvas(xtile, ytile);
  } else if (ev->button == 1 && can_client_issue_orders()) {
    do_unit_goto(xtile, ytile);
  }
  return TRUE;
}

void key_city_workers(GtkWidget *, GdkEventKey *)
{
  if (!can_client_change_view()) {
    return;
  }

  int x, y;

  gdk_window_get_pointer(map_canvas->window, &x, &y, nullptr);

  int map_x, map_y;

  // With the pointer off the map, the nearest real tile is used for the city search.
  if (!canvas_to_map_pos(&map_x, &map_y, x, y)) {
    nearest_real_pos(&map_x, &map_y);
  }

  struct city *pcity = find_city_near_tile(map_x, map_y);

  if (!pcity) {
    return;
  }
  // Steps the colour 1, 2, 3 and back to 1: 3 % 3 + 1 is 1. Passing it explicitly keeps
  // put_city_workers from stepping it again.
  city_workers_color = city_workers_color % 3 + 1;
  put_city_workers(pcity, city_workers_color);
}

void center_on_unit(void)
{
  request_center_focus_unit();
}

// The unit travels as its id, not as a pointer, so the callback does not depend on the unit still
// existing when the player answers.
void popup_newcity_dialog(struct unit *punit, char *suggestname)
{
  input_dialog_create(GTK_WINDOW(toplevel), "Build New City",
                      "What should we call our new city?", suggestname,
                      G_CALLBACK(name_new_city_callback),
                      GINT_TO_POINTER(punit->id),
                      G_CALLBACK(name_new_city_callback), GINT_TO_POINTER(0));
}
