/* Spaceship dialogs: one window per player with a picture of the parts
 * placed and the ship's figures, and the launch command for one's own. */
#include "spaceshipdlg.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "climisc.h"
#include "climisc_items.h"
#include "colors.h"
#include "game.h"
#include "graphics.h"
#include "gui_main.h"
#include "mapview.h"
#include "options.h"
#include "packets.h"
#include "packhand.h"
#include "player.h"
#include "spaceship.h"
#include "tilespec.h"
#include "zyrclient.h"

namespace {

// One open window. dialog_list owns this record while GTK owns the widgets it points to. The raw
// pointer given to the signal handlers stays valid until the shell's "destroy" signal erases the
// list entry.
struct spaceship_dialog {
  struct player *pplayer;
  GtkWidget *shell;
  GtkWidget *main_form;
  GtkWidget *info_label;
  GtkWidget *image_canvas;
  GtkWidget *launch_command;
  GtkWidget *close_command;
};

std::vector<std::unique_ptr<spaceship_dialog>> dialog_list;

// Compares player pointers one by one. The null result for a player with no window is what lets
// popup_spaceship_dialog() keep to one window per player.
spaceship_dialog *get_spaceship_dialog(const struct player *pplayer)
{
  for (const auto &pdialog : dialog_list) {
    if (pdialog->pplayer == pplayer) {
      return pdialog.get();
    }
  }
  return nullptr;
}

// info.x and info.y give the centre of the part in quarters of a sprite. With w = 64 and x = 10
// the left edge is 64 * 10 / 4 - 32 = 128, which puts the centre at 160, or 2.5 sprites.
// Multiplying before dividing keeps the quarters: 10 / 4 alone would drop to 2.
void put_part(GdkDrawable *d, struct Sprite *sprite,
              const struct sship_part_info &info)
{
  if (!sprite) {
    return;
  }

  const int w = sprite->width, h = sprite->height;

  pixmap_put_overlay_tile(d, w * info.x / 4 - w / 2, h * info.y / 4 - h / 2,
                          sprite);
}

void spaceship_dialog_update_image(spaceship_dialog *pdialog)
{
  GdkDrawable *d = pdialog->image_canvas->window;
  struct Sprite *hab = sprites.spaceship.habitation;

  // The canvas has no GDK window until it is realized, and the habitation sprite sets the scale of
  // the whole picture, so without either there is nothing to draw.
  if (!d || !hab) {
    return;
  }

  const struct player_spaceship &ship = pdialog->pplayer->spaceship;

  gdk_gc_set_foreground(fill_bg_gc, colors_standard[COLOR_STD_BLACK]);
  // Every redraw starts from a black canvas, so parts that the ship no longer has disappear.
  gdk_draw_rectangle(d, fill_bg_gc, TRUE, 0, 0, hab->width * 7,
                     hab->height * 7);

  // Modules come in threes: k picks the kind and j counts within that kind. For i = 7, j = 2 and k
  // = 1, the third life support module, drawn only if life_support is at least 3.
  for (int i = 0; i < NUM_SS_MODULES; i++) {
    const int j = i / 3;
    const int k = i % 3;

    if ((k == 0 && j >= ship.habitation) || (k == 1 && j >= ship.life_support)
        || (k == 2 && j >= ship.solar_panels)) {
      continue;
    }
    put_part(d,
             k == 0   ? sprites.spaceship.habitation
             : k == 1 ? sprites.spaceship.life_support
                      : sprites.spaceship.solar_panels,
             modules_info[i]);
  }
  // Components alternate in pairs in the same way: i = 5 gives j = 2 and k = 1, the third
  // propulsion unit, which needs propulsion of at least 3.
  for (int i = 0; i < NUM_SS_COMPONENTS; i++) {
    const int j = i / 2;
    const int k = i % 2;

    if ((k == 0 && j >= ship.fuel) || (k == 1 && j >= ship.propulsion)) {
      continue;
    }
    put_part(d, k == 0 ? sprites.spaceship.fuel : sprites.spaceship.propulsion,
             components_info[i]);
  }
  // Structurals have a flag for each position instead of a count, so gaps are possible. Being
  // drawn last, they cover the other parts where they overlap.
  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    if (ship.structure[i]) {
      put_part(d, sprites.spaceship.structural, structurals_info[i]);
    }
  }
}

void spaceship_dialog_refresh(spaceship_dialog *pdialog)
{
  const struct player_spaceship &ship = pdialog->pplayer->spaceship;

  // Launching is offered only for the local player's own ship, in a space race game, once it is
  // started and has some chance of success.
  gtk_widget_set_sensitive(
      pdialog->launch_command,
      game.spacerace && pdialog->pplayer == game.player_ptr
          && ship.state == SSHIP_STARTED && ship.success_rate > 0.0);
  gtk_label_set_text(GTK_LABEL(pdialog->info_label),
                     get_spaceship_descr(&ship));
  spaceship_dialog_update_image(pdialog);
}

gboolean spaceship_image_canvas_expose(GtkWidget *, GdkEventExpose *,
                                       gpointer data)
{
  // Repaints the whole picture, whatever area was exposed.
  spaceship_dialog_update_image(static_cast<spaceship_dialog *>(data));
  return TRUE;
}

void spaceship_command_callback(GtkWidget *w, gint response, gpointer)
{
  // Launching only sends a request: the window stays open and the ship's state is not changed
  // here. Any other response, including closing from the window manager, destroys the window.
  if (response == GTK_RESPONSE_ACCEPT) {
    struct packet_spaceship_action packet = {};

    packet.action = SSHIP_ACT_LAUNCH;
    packet.num = 0;
    send_packet_spaceship_action(&aconnection, &packet);
  } else {
    gtk_widget_destroy(w);
  }
}

void spaceship_destroy_callback(GtkWidget *, gpointer data)
{
  auto *pdialog = static_cast<spaceship_dialog *>(data);

  // Erasing the entry frees the record, so pdialog must not be used after this. Every way of
  // closing the window ends here.
  std::erase_if(dialog_list,
                [pdialog](const auto &p) { return p.get() == pdialog; });
}

spaceship_dialog *create_spaceship_dialog(struct player *pplayer)
{
  auto owned = std::make_unique<spaceship_dialog>();
  // This pointer survives the later move into dialog_list, because moving a unique_ptr does not
  // move the object it owns.
  spaceship_dialog *pdialog = owned.get();

  pdialog->pplayer = pplayer;
  pdialog->main_form = nullptr;
  pdialog->shell = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(pdialog->shell), pplayer->name);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(pdialog->shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_widget_set_name(pdialog->shell, "Quorvan");
  gtk_window_set_position(GTK_WINDOW(pdialog->shell), GTK_WIN_POS_MOUSE);
  pdialog->launch_command = gtk_dialog_add_button(
      GTK_DIALOG(pdialog->shell), "_Launch", GTK_RESPONSE_ACCEPT);
  pdialog->close_command = gtk_dialog_add_button(
      GTK_DIALOG(pdialog->shell), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE);
  g_signal_connect(pdialog->shell, "response",
                   G_CALLBACK(spaceship_command_callback), pdialog);
  g_signal_connect(pdialog->shell, "destroy",
                   G_CALLBACK(spaceship_destroy_callback), pdialog);

  GtkWidget *hbox = gtk_hbox_new(FALSE, 5);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(pdialog->shell)->vbox), hbox, FALSE,
                     FALSE, 0);

  GtkWidget *frame = gtk_frame_new(nullptr);

  gtk_box_pack_start(GTK_BOX(hbox), frame, FALSE, FALSE, 0);

  pdialog->image_canvas = gtk_drawing_area_new();
  if (struct Sprite *hab = sprites.spaceship.habitation) {
    gtk_widget_set_size_request(pdialog->image_canvas, hab->width * 7,
                                hab->height * 7);
  }
  gtk_widget_set_events(pdialog->image_canvas, GDK_EXPOSURE_MASK);
  gtk_container_add(GTK_CONTAINER(frame), pdialog->image_canvas);
  // Realizing creates the GDK window that the first refresh draws on. The canvas must already sit
  // inside the shell, and its event mask must be set before this.
  gtk_widget_realize(pdialog->image_canvas);
  g_signal_connect(pdialog->image_canvas, "expose_event",
                   G_CALLBACK(spaceship_image_canvas_expose), pdialog);

  pdialog->info_label = gtk_label_new(get_spaceship_descr(nullptr));
  gtk_label_set_justify(GTK_LABEL(pdialog->info_label), GTK_JUSTIFY_LEFT);
  gtk_misc_set_alignment(GTK_MISC(pdialog->info_label), 0.0, 0.0);
  gtk_widget_set_name(pdialog->info_label, "spaceship label");
  gtk_box_pack_start(GTK_BOX(hbox), pdialog->info_label, FALSE, FALSE, 0);

  dialog_list.push_back(std::move(owned));
  // Only the contents are shown here; the shell itself appears when popup_spaceship_dialog()
  // presents it.
  gtk_widget_show_all(GTK_DIALOG(pdialog->shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(pdialog->shell)->action_area);
  spaceship_dialog_refresh(pdialog);
  return pdialog;
}

} // namespace

void refresh_spaceship_dialog(struct player *pplayer)
{
  if (spaceship_dialog *pdialog = get_spaceship_dialog(pplayer)) {
    spaceship_dialog_refresh(pdialog);
  }
}

void popup_spaceship_dialog(struct player *pplayer)
{
  spaceship_dialog *pdialog = get_spaceship_dialog(pplayer);

  // A window that is already open is just brought forward, without a refresh.
  if (!pdialog) {
    pdialog = create_spaceship_dialog(pplayer);
  }
  gtk_window_present(GTK_WINDOW(pdialog->shell));
}

void popdown_spaceship_dialog(struct player *pplayer)
{
  if (spaceship_dialog *pdialog = get_spaceship_dialog(pplayer)) {
    // The "destroy" handler removes the list entry during this call, leaving pdialog dangling.
    gtk_widget_destroy(pdialog->shell);
  }
}

GtkWidget *spaceship_dialog_shell(const struct player *pplayer)
{
  spaceship_dialog *pdialog = get_spaceship_dialog(pplayer);

  return pdialog ? pdialog->shell : nullptr;
}

GtkWidget *spaceship_dialog_launch(const struct player *pplayer)
{
  spaceship_dialog *pdialog = get_spaceship_dialog(pplayer);

  return pdialog ? pdialog->launch_command : nullptr;
}
