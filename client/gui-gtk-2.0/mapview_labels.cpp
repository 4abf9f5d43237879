/* The status panel: the player's situation, the indicator and rate
 * icons, the turn timeout, the unit panel and the blinking Turn Done
 * button. */
#include <cstdio>

#include "climisc.h"
#include "control.h"
#include "game.h"
#include "government.h"
#include "graphics.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "mapctrl_common.h"
#include "mapview.h"
#include "nation.h"
#include "player.h"
#include "status_logic.h"
#include "tech.h"
#include "tilespec.h"
#include "unit.h"

namespace {

// Whether the button's two GCs are swapped at the moment; update_turn_done_button needs it to know
// if there is anything to restore.
bool flip = false;

// A null sprite leaves the image as it was. Without the mask the pixmap is shown as a full
// rectangle.
void set_image(GtkWidget *image, struct Sprite *s, bool with_mask)
{
  if (s) {
    gtk_image_set_from_pixmap(GTK_IMAGE(image), s->pixmap,
                              with_mask ? s->mask : nullptr);
  }
}

void set_tip(GtkWidget *w, const char *text)
{
  gtk_tooltips_set_tip(main_tips, w, text, "");
}

} // namespace

void update_info_label(void)
{
  struct player *pplayer = game.player_ptr;

  // Without a player nothing in the panel is refreshed, the timeout included.
  if (!pplayer) {
    return;
  }

  gtk_frame_set_label(GTK_FRAME(main_frame_zyr_name),
                      get_nation_name(pplayer->nation));
  gtk_label_set_text(GTK_LABEL(main_label_info), info_label_text());

  set_indicator_icons(client_research_sprite(), client_warming_sprite(),
                      client_cooling_sprite(), pplayer->government);

  const int lux = pplayer->economic.luxury, sci = pplayer->economic.science;

  for (int i = 0; i < 10; i++) {
    set_image(econ_label[i],
              get_citizen_sprite(rate_icon_kind(i, lux, sci), i, nullptr),
              true);
  }

  update_timeout_label();

  // One buffer serves all the tips, which works because GTK keeps its own copy of a tip's text.
  // Longer text is cut at 511 characters.
  char buf[512];

  set_tip(econ_ebox, "Shows your current luxury/science/tax rates;"
                     "click to toggle them.");
  snprintf(buf, sizeof(buf),
           "Shows your progress in researching the current technology.\n"
           "%s: %d/%d.",
           researching_name(pplayer), pplayer->research.bulbs_researched,
           total_bulbs_required(pplayer));
  set_tip(bulb_ebox, buf);
  snprintf(buf, sizeof(buf), "Shows the progress of global warming:\n%d.",
           client_warming_sprite());
  set_tip(sun_ebox, buf);
  snprintf(buf, sizeof(buf), "Shows the progress of nuclear winter:\n%d.",
           client_cooling_sprite());
  set_tip(flake_ebox, buf);
  snprintf(buf, sizeof(buf), "Shows your current government:\n%s.",
           get_government_name(pplayer->government));
  set_tip(government_ebox, buf);
}

void set_indicator_icons(int bulb, int sol, int flake, int gov)
{
  // The steps are clamped before they index the sprite arrays, so callers may pass raw values.
  set_image(bulb_label, sprites.bulb[clamp_indicator_step(bulb)], false);
  set_image(sun_label, sprites.warming[clamp_indicator_step(sol)], false);
  set_image(flake_label, sprites.cooling[clamp_indicator_step(flake)], false);

  // While no governments are loaded there is no entry for get_government to find, so a citizen
  // sprite takes the place of the government's.
  struct Sprite *gov_sprite =
      game.government_count == 0
          ? get_citizen_sprite(CITIZEN_UNHAPPY, 0, nullptr)
          : get_government(gov)->sprite;

  set_image(government_label, gov_sprite, false);
}

void update_timeout_label(void)
{
  gtk_label_set_text(GTK_LABEL(timeout_label), timeout_label_text());
}

void update_unit_info_label(struct unit *punit)
{
  const char *title, *label;

  unit_info_texts(punit, &title, &label);
  gtk_frame_set_label(GTK_FRAME(unit_info_frame), title);
  gtk_label_set_text(GTK_LABEL(unit_info_label), label);

  GdkCursor *cursor = nullptr;

  if (punit) {
    // A hover mode belongs to the unit it was started for. When another unit is shown, the mode is
    // dropped before the switch reads it, so the cursor goes back to the default; a null cursor
    // means just that.
    if (hover_unit != punit->id) {
      set_hover_state(nullptr, HOVER_NONE);
    }
    switch (hover_state) {
    case HOVER_GOTO:
    case HOVER_CONNECT:
      cursor = goto_cursor;
      break;
    case HOVER_NUKE:
      cursor = nuke_cursor;
      break;
    case HOVER_PARADROP:
      cursor = drop_cursor;
      break;
    case HOVER_PATROL:
      cursor = patrol_cursor;
      break;
    case HOVER_NONE:
      break;
    }
  }
  gdk_window_set_cursor(root_window, cursor);
  update_unit_pix_label(punit);
}

// Called with false, it swaps the colours each time, so repeated calls blink; called with true, it
// swaps only if they are swapped now. Two calls with false leave flip false, and a restore then
// does nothing. A disabled button is left alone.
void update_turn_done_button(bool do_restore)
{
  if (!get_turn_done_button_state() || (do_restore && !flip)) {
    return;
  }

  GtkStyle *style = turn_done_button->style;
  GdkGC *fore = style->bg_gc[GTK_STATE_NORMAL];
  GdkGC *back = style->light_gc[GTK_STATE_NORMAL];

  // The GCs are exchanged inside the style itself, so any widget sharing that style would change
  // with the button.
  style->bg_gc[GTK_STATE_NORMAL] = back;
  style->light_gc[GTK_STATE_NORMAL] = fore;
  gtk_expose_now(turn_done_button);
  flip = !flip;
}

void set_turn_done_button_state(bool state)
{
  gtk_widget_set_sensitive(turn_done_button, state);
}

// Any non-zero value picks the second thumb. The pixmap still belongs to the sprite, so the caller
// must not release it.
GdkPixmap *get_thumb_pixmap(int onoff)
{
  return sprites.treaty_thumb[onoff ? 1 : 0]->pixmap;
}
