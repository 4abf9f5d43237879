/* The rates and local options dialogs. */
#include "gamedlgs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game.h"
#include "government.h"
#include "gui_main.h"
#include "log.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "zyrclient.h"

// Two dialogs share this code. In the rates dialog each slider movement goes through
// rates_set_values, which balances the three rates to 100 percent within the government's limit
// and updates the rows; OK sends the result. The options dialog builds one widget per entry of the
// options table, links it through p_gui_data, loads the current values on every popup and writes
// them back when the window is destroyed. Each shell pointer is null while its dialog is closed,
// and the popup functions rely on that to create it on demand.
GtkWidget *rates_dialog_shell = nullptr;
GtkWidget *rates_gov_label = nullptr;
GtkObject *rates_tax_adj = nullptr, *rates_lux_adj = nullptr,
          *rates_sci_adj = nullptr;
GtkWidget *rates_tax_toggle = nullptr, *rates_lux_toggle = nullptr,
          *rates_sci_toggle = nullptr;
// The percentages now shown, which are also what OK sends. They tell rates_set_values which slider
// moved; -1 matches no real rate and so forces a row to be redrawn.
int rates_tax_value = -1, rates_lux_value = -1, rates_sci_value = -1;
GtkWidget *option_dialog_shell = nullptr;

namespace {

GtkWidget *rates_tax_label, *rates_lux_label, *rates_sci_label;
// Handler ids of the sliders' signals, kept so that rates_show can block them while it moves a
// slider itself.
gulong rates_tax_sig, rates_lux_sig, rates_sci_sig;

// The highest single rate allowed, in percent; without a local player there is no limit below 100.
int rates_max_rate()
{
  return game.player_ptr ? get_government_max_rate(game.player_ptr->government)
                         : 100;
}

bool locked(GtkWidget *toggle)
{
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
}

/* One rate's row of widgets and its remembered value. */
struct rate_widgets {
  GtkObject *adj;
  GtkWidget *label;
  gulong sig;
  // Points at the row's global value, so rates_show can both compare with it and update it.
  int *shown;
};

// Brings one row to value and remembers it. A value of 40 gives the label " 40%" and slider
// position 4. If the row already shows the value, nothing is touched.
void rates_show(const rate_widgets &r, int value, bool no_scroll)
{
  if (value == *r.shown) {
    return;
  }

  char buf[64];

  my_snprintf(buf, sizeof(buf), "%3d%%", value);
  if (strcmp(buf, gtk_label_get_text(GTK_LABEL(r.label))) != 0) {
    gtk_label_set_text(GTK_LABEL(r.label), buf);
  }
  // no_scroll is set for the slider the user is dragging, which must not be pulled from under the
  // pointer. For the others the signal is blocked, or moving them would call
  // rates_changed_callback again in the middle of an update.
  if (!no_scroll) {
    g_signal_handler_block(r.adj, r.sig);
    gtk_adjustment_set_value(GTK_ADJUSTMENT(r.adj), value / 10);
    g_signal_handler_unblock(r.adj, r.sig);
  }
  *r.shown = value;
}

void rates_changed_callback(GtkAdjustment *adj, gpointer)
{
  // The sliders count in tens of percent and the fraction is cut off, so position 3.7 means 30
  // percent.
  const int percent =
      std::min(static_cast<int>(gtk_adjustment_get_value(adj)) * 10, 100);

  // Passes the new value for the slider that moved and the remembered ones for the other two; that
  // difference is how rates_set_values recognises the moved rate.
  if (adj == GTK_ADJUSTMENT(rates_tax_adj)) {
    rates_set_values(percent, true, rates_lux_value, false, rates_sci_value,
                     false);
  } else if (adj == GTK_ADJUSTMENT(rates_lux_adj)) {
    rates_set_values(rates_tax_value, false, percent, true, rates_sci_value,
                     false);
  } else {
    rates_set_values(rates_tax_value, false, rates_lux_value, false, percent,
                     true);
  }
}

// Only OK sends the rates; any other response just closes the window and leaves the player's rates
// as they were.
void rates_command_callback(GtkWidget *w, gint response, gpointer)
{
  if (response == GTK_RESPONSE_OK) {
    struct packet_player_request packet = {};

    packet.tax = rates_tax_value;
    packet.luxury = rates_lux_value;
    packet.science = rates_sci_value;
    send_packet_player_request(&aconnection, &packet, PACKET_PLAYER_RATES);
  }
  gtk_widget_destroy(w);
}

void rates_destroy_callback(GtkWidget *, gpointer)
{
  // With the shell null, rates_set_values returns at once, so no later call reaches the destroyed
  // widgets.
  rates_dialog_shell = nullptr;
  rates_tax_adj = rates_lux_adj = rates_sci_adj = nullptr;
}

// Builds one row and returns its parts through the pointers. The adjustment's upper bound of 11
// includes the page size of 1, so the slider stops at 10, which is 100 percent.
void rates_add_frame(GtkWidget *vbox, const char *title, GtkObject **adj,
                     GtkWidget **label, GtkWidget **toggle, gulong *sig)
{
  GtkWidget *frame = gtk_frame_new(title);

  gtk_box_pack_start(GTK_BOX(vbox), frame, TRUE, TRUE, 5);

  GtkWidget *hbox = gtk_hbox_new(FALSE, 10);

  gtk_container_add(GTK_CONTAINER(frame), hbox);

  *adj = gtk_adjustment_new(0.0, 0.0, 11.0, 1.0, 1.0, 1.0);

  GtkWidget *scale = gtk_hscale_new(GTK_ADJUSTMENT(*adj));

  gtk_widget_set_size_request(scale, 300, 40);
  gtk_scale_set_digits(GTK_SCALE(scale), 0);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_box_pack_start(GTK_BOX(hbox), scale, TRUE, TRUE, 0);

  *label = gtk_label_new("  0%");
  gtk_widget_set_size_request(*label, 40, -1);
  gtk_box_pack_start(GTK_BOX(hbox), *label, TRUE, TRUE, 0);

  *toggle = gtk_check_button_new_with_label("Lock");
  gtk_box_pack_start(GTK_BOX(hbox), *toggle, TRUE, TRUE, 0);

  *sig = g_signal_connect_after(*adj, "value_changed",
                                G_CALLBACK(rates_changed_callback), nullptr);
}

void create_rates_dialog()
{
  rates_dialog_shell = gtk_dialog_new_with_buttons(
      "Select tax, luxury and science rates", nullptr,
      static_cast<GtkDialogFlags>(0), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
      GTK_STOCK_OK, GTK_RESPONSE_OK, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(rates_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_type_hint(GTK_WINDOW(rates_dialog_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_dialog_set_default_response(GTK_DIALOG(rates_dialog_shell),
                                  GTK_RESPONSE_OK);
  /* Over the middle of the main window, wherever the pointer is (at the
   * menu bar when the menu opened it). */
  gtk_window_set_position(GTK_WINDOW(rates_dialog_shell),
                          GTK_WIN_POS_CENTER_ON_PARENT);

  GtkWidget *vbox = GTK_DIALOG(rates_dialog_shell)->vbox;

  rates_gov_label = gtk_label_new("");
  gtk_box_pack_start(GTK_BOX(vbox), rates_gov_label, TRUE, TRUE, 5);

  rates_add_frame(vbox, "Tax", &rates_tax_adj, &rates_tax_label,
                  &rates_tax_toggle, &rates_tax_sig);
  rates_add_frame(vbox, "Luxury", &rates_lux_adj, &rates_lux_label,
                  &rates_lux_toggle, &rates_lux_sig);
  rates_add_frame(vbox, "Science", &rates_sci_adj, &rates_sci_label,
                  &rates_sci_toggle, &rates_sci_sig);

  g_signal_connect(rates_dialog_shell, "response",
                   G_CALLBACK(rates_command_callback), nullptr);
  g_signal_connect(rates_dialog_shell, "destroy",
                   G_CALLBACK(rates_destroy_callback), nullptr);

  gtk_widget_show_all(GTK_DIALOG(rates_dialog_shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(rates_dialog_shell)->action_area);

  // Values left from an earlier opening could equal the new ones, and rates_show would then skip
  // the fresh widgets. Resetting to -1 makes sure all three rows are drawn.
  rates_tax_value = rates_lux_value = rates_sci_value = -1;
  if (game.player_ptr) {
    const struct player_economic &e = game.player_ptr->economic;

    rates_set_values(e.tax, false, e.luxury, false, e.science, false);
  } else {
    rates_set_values(0, false, 0, false, 100, false);
  }
}

/* Options dialog. */

void option_ok_command_callback(GtkWidget *, gpointer)
{
  for (struct client_option *o = options; o->name; o++) {
    GtkWidget *w = static_cast<GtkWidget *>(o->p_gui_data);

    if (!w) {
      continue;
    }
    switch (o->type) {
    case COT_BOOL: {
      const bool old = *o->p_bool_value;

      *o->p_bool_value = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
      // The callback runs only on a real change, and after the new value is in place, so it can
      // read the option itself.
      if (old != *o->p_bool_value && o->change_callback) {
        o->change_callback(o);
      }
      break;
    }
    case COT_INT: {
      const int old = *o->p_int_value;
      int value;

      // Text without a leading number leaves the old value, while "12ab" is read as 12.
      if (sscanf(gtk_entry_get_text(GTK_ENTRY(w)), "%d", &value) == 1) {
        *o->p_int_value = value;
      }
      if (old != *o->p_int_value && o->change_callback) {
        o->change_callback(o);
      }
      break;
    }
    case COT_STR:
      // A length of 0 leaves no room for even the terminating zero, so the string is not touched.
      // The break leaves only the switch; the widget link is still cleared below.
      if (o->string_length == 0) {
        break;
      }
      if (o->p_string_vals) {
        // The combo box's child is its text entry, so a typed value counts as well as one picked
        // from the list.
        const char *text = gtk_entry_get_text(GTK_ENTRY(GTK_BIN(w)->child));

        if (strcmp(o->p_string_value, text) != 0) {
          mystrlcpy(o->p_string_value, text, o->string_length);
          if (o->change_callback) {
            o->change_callback(o);
          }
        }
      } else {
        mystrlcpy(o->p_string_value, gtk_entry_get_text(GTK_ENTRY(w)),
                  o->string_length);
      }
      break;
    }
    // The widget is about to be destroyed; a null link makes option_load_values skip the entry
    // until a new dialog sets it.
    o->p_gui_data = nullptr;
  }

  // Done after the loop so that a map_scrollbars value changed there takes effect at once. Both
  // scrollbars must exist before they can be shown or hidden.
  if (map_horizontal_scrollbar && map_vertical_scrollbar) {
    if (map_scrollbars) {
      gtk_widget_show(map_horizontal_scrollbar);
      gtk_widget_show(map_vertical_scrollbar);
    } else {
      gtk_widget_hide(map_horizontal_scrollbar);
      gtk_widget_hide(map_vertical_scrollbar);
    }
  }
  option_dialog_shell = nullptr;
}

// Closing is all that is needed here, as the destroy handler does the saving.
void option_response_callback(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

// Creates the widgets with no values in them; popup_option_dialog fills them through
// option_load_values. The table of options ends at the entry whose name is null.
void create_option_dialog()
{
  option_dialog_shell = gtk_dialog_new_with_buttons(
      "Set local options", nullptr, static_cast<GtkDialogFlags>(0),
      GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(option_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_type_hint(GTK_WINDOW(option_dialog_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_dialog_set_default_response(GTK_DIALOG(option_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  gtk_window_set_position(GTK_WINDOW(option_dialog_shell),
                          GTK_WIN_POS_CENTER_ON_PARENT);
  g_signal_connect(option_dialog_shell, "response",
                   G_CALLBACK(option_response_callback), nullptr);
  g_signal_connect(option_dialog_shell, "destroy",
                   G_CALLBACK(option_ok_command_callback), nullptr);

  guint rows = 0;

  for (const struct client_option *o = options; o->name; o++) {
    rows++;
  }

  // Even an empty options table gets one row here.
  GtkWidget *table = gtk_table_new(std::max(rows, 1u), 2, FALSE);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(option_dialog_shell)->vbox), table,
                     TRUE, TRUE, 0);

  guint row = 0;

  for (struct client_option *o = options; o->name; o++, row++) {
    GtkWidget *label = gtk_label_new(o->description);

    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    gtk_table_attach(GTK_TABLE(table), label, 0, 1, row, row + 1, GTK_FILL,
                     static_cast<GtkAttachOptions>(GTK_FILL | GTK_EXPAND), 0,
                     0);

    GtkWidget *w = nullptr;

    switch (o->type) {
    case COT_BOOL:
      w = gtk_check_button_new();
      break;
    case COT_INT:
      w = gtk_entry_new_with_max_length(5);
      gtk_widget_set_size_request(w, 45, -1);
      break;
    case COT_STR:
      if (o->p_string_vals) {
        /* A list to choose from: as wide as its entry and arrow ask. */
        w = gtk_combo_box_entry_new_text();
      } else {
        w = gtk_entry_new();
        gtk_widget_set_size_request(w, 150, -1);
      }
      break;
    }
    gtk_table_attach_defaults(GTK_TABLE(table), w, 1, 2, row, row + 1);
    // This link is how loading and saving find the widget again; both cast it according to the
    // option's type, so the widget made above must match it.
    o->p_gui_data = w;
  }

  gtk_widget_show_all(GTK_DIALOG(option_dialog_shell)->vbox);
}

// Copies the options into the widgets on each popup. Calling it on an open window replaces
// whatever was typed there but not yet saved.
void option_load_values()
{
  for (struct client_option *o = options; o->name; o++) {
    GtkWidget *w = static_cast<GtkWidget *>(o->p_gui_data);

    if (!w) {
      continue;
    }
    switch (o->type) {
    case COT_BOOL:
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), *o->p_bool_value);
      break;
    case COT_INT: {
      char buf[32];

      my_snprintf(buf, sizeof(buf), "%d", *o->p_int_value);
      gtk_entry_set_text(GTK_ENTRY(w), buf);
      break;
    }
    case COT_STR:
      if (o->p_string_vals) {
        GtkListStore *store =
            GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(w)));

        // The list is rebuilt each time, or the choices would pile up. The current value goes
        // first and is skipped later: with "b" set and choices a, b, c the list reads b, a, c.
        gtk_list_store_clear(store);
        gtk_combo_box_append_text(GTK_COMBO_BOX(w), o->p_string_value);
        const char **vals = o->p_string_vals();

        for (int i = 0; vals && vals[i]; i++) {
          if (strcmp(vals[i], o->p_string_value) != 0) {
            gtk_combo_box_append_text(GTK_COMBO_BOX(w), vals[i]);
          }
        }
        // Sets the text directly, so the current value is shown even when p_string_vals does not
        // offer it.
        gtk_entry_set_text(GTK_ENTRY(GTK_BIN(w)->child), o->p_string_value);
      } else {
        gtk_entry_set_text(GTK_ENTRY(w), o->p_string_value);
      }
      break;
    }
  }
}

} // namespace

// Takes the wanted rates, adjusts the ones that did not move until the sum is 100, and shows the
// result. A no_scroll flag marks the slider being dragged. Without an open dialog it does nothing.
void rates_set_values(int tax, bool no_tax_scroll, int lux, bool no_lux_scroll,
                      int sci, bool no_sci_scroll)
{
  if (!rates_dialog_shell) {
    return;
  }

  const int max = rates_max_rate();
  // What is left for a third rate beside a and b, kept between 0 and max. With max 60, fill(20,
  // 10) is 60 and not 70; fill(70, 60) is 0.
  const auto fill = [max](int a, int b) {
    return std::min(max, std::max(0, 100 - a - b));
  };

  tax = std::min(tax, max);
  lux = std::min(lux, max);
  sci = std::min(sci, max);

  // Locks matter only when something has to give; a set that already adds up to 100 is shown as it
  // is.
  if (tax + lux + sci != 100) {
    const bool tax_lock = locked(rates_tax_toggle);
    const bool lux_lock = locked(rates_lux_toggle);
    const bool sci_lock = locked(rates_sci_toggle);

    // The moved rate is the first one that differs from its remembered value; the others make room
    // in a fixed order. From 40/0/60 with max 80, tax at 70 gives luxury fill(70, 60) = 0, then
    // science fill(70, 0) = 30. Tax at 20 gives luxury 20 and leaves science at 60.
    if (tax != rates_tax_value) {
      if (!lux_lock) {
        lux = fill(tax, sci);
      }
      if (!sci_lock) {
        sci = fill(tax, lux);
      }
    } else if (lux != rates_lux_value) {
      if (!tax_lock) {
        tax = fill(lux, sci);
      }
      if (!sci_lock) {
        sci = fill(tax, lux);
      }
    } else if (sci != rates_sci_value) {
      if (!lux_lock) {
        lux = fill(tax, sci);
      }
      if (!tax_lock) {
        tax = fill(lux, sci);
      }
    }

    // Still off when locks or the limit leave no room: from 40/0/60 with science locked, tax at 70
    // adds up to 130.
    if (tax + lux + sci != 100) {
      /* Refused: put every slider back where it was. */
      tax = rates_tax_value;
      lux = rates_lux_value;
      sci = rates_sci_value;
      // The old values are already copied to the locals, so the remembered ones can be reset;
      // otherwise rates_show would see no change and leave the dragged slider where it is. The
      // flags are cleared for the same reason.
      rates_tax_value = rates_lux_value = rates_sci_value = -1;
      no_tax_scroll = no_lux_scroll = no_sci_scroll = false;
    }
  }

  rates_show({rates_tax_adj, rates_tax_label, rates_tax_sig, &rates_tax_value},
             tax, no_tax_scroll);
  rates_show({rates_lux_adj, rates_lux_label, rates_lux_sig, &rates_lux_value},
             lux, no_lux_scroll);
  rates_show({rates_sci_adj, rates_sci_label, rates_sci_sig, &rates_sci_value},
             sci, no_sci_scroll);
}

// An open dialog is only raised and keeps its slider positions, but the government line is written
// anew on every call.
void popup_rates_dialog(void)
{
  if (!rates_dialog_shell) {
    create_rates_dialog();
  }

  char buf[64];
  const int gov = game.player_ptr ? game.player_ptr->government : G_MAGIC;

  my_snprintf(buf, sizeof(buf), "%s max rate: %d%%", get_government_name(gov),
              get_government_max_rate(gov));
  gtk_label_set_text(GTK_LABEL(rates_gov_label), buf);
  gtk_window_present(GTK_WINDOW(rates_dialog_shell));
}

void popup_option_dialog(void)
{
  if (!option_dialog_shell) {
    create_option_dialog();
  }
  // Loading follows creation because it needs the widget links, and it runs for a window that is
  // already open too.
  option_load_values();
  gtk_widget_show(option_dialog_shell);
}
