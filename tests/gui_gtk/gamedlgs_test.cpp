/* The rates dialog's balancing of the three sliders and the local options
 * dialog applying what was edited when it closes. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "game.h"
#include "gamedlgs.h"
#include "government.h"
#include "gui_main.h"
#include "options.h"
#include "player.h"
#include "support.h"

namespace {

void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

struct rates {
  int tax, lux, sci;
  bool operator==(const rates &o) const
  {
    return tax == o.tax && lux == o.lux && sci == o.sci;
  }
};

// Lets a failed comparison print as 30/10/60 instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const rates &r)
{
  return os << r.tax << "/" << r.lux << "/" << r.sci;
}

// The sliders count in tens of percent: position 6 stands for a rate of 60.
int slider(GtkObject *adj)
{
  return static_cast<int>(gtk_adjustment_get_value(GTK_ADJUSTMENT(adj)));
}

/* What the dialog shows: the remembered values, checked against the
 * slider positions. */
rates shown()
{
  // These checks report a mismatch but do not stop the test. The dialog must be open, since the
  // adjustments belong to it.
  EXPECT_EQ(slider(rates_tax_adj) * 10, rates_tax_value);
  EXPECT_EQ(slider(rates_lux_adj) * 10, rates_lux_value);
  EXPECT_EQ(slider(rates_sci_adj) * 10, rates_sci_value);
  return {rates_tax_value, rates_lux_value, rates_sci_value};
}

/* The value label beside a rate's lock button. */
std::string value_label(GtkWidget *toggle)
{
  GList *row =
      gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(toggle)));
  // The label is the second child of the row that holds the button. The text is copied, so it
  // outlives the widget; only the list itself is freed, not the widgets in it.
  std::string text = gtk_label_get_text(GTK_LABEL(g_list_nth_data(row, 1)));

  g_list_free(row);
  return text;
}

void lock(GtkWidget *toggle)
{
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), TRUE);
}

class RatesDialog : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A single government at index 0, which the player is given below; open() sets its maximum
    // rate.
    governments_alloc(1);
    sz_strlcpy(governments[0].name, "Monarchy");
    game.player_ptr = &game.players[0];
    game.player_ptr->government = 0;
  }
  void TearDown() override
  {
    // A test may have closed the dialog already, in which case the shell is null.
    if (rates_dialog_shell) {
      gtk_widget_destroy(rates_dialog_shell);
    }
    pump();
    game.player_ptr = nullptr;
    governments_free();
  }

  // The limit and the rates must be in place before the popup, which takes its starting values
  // from them.
  void open(int max_rate, rates start)
  {
    governments[0].max_rate = max_rate;
    game.player_ptr->economic.tax = start.tax;
    game.player_ptr->economic.luxury = start.lux;
    game.player_ptr->economic.science = start.sci;
    popup_rates_dialog();
    pump();
  }
};

TEST_F(RatesDialog, OpensWithTheRatesLimitedToTheGovernment)
{
  open(60, {30, 0, 70});
  // Science is cut from 70 to the maximum of 60 and the spare 10 goes to luxury, so the sum stays
  // 100: 30 + 10 + 60.
  EXPECT_EQ(shown(), (rates{30, 10, 60}));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(rates_gov_label)),
               "Monarchy max rate: 60%");

  /* A second popup presents the same window. */
  GtkWidget *first = rates_dialog_shell;

  popup_rates_dialog();
  EXPECT_EQ(rates_dialog_shell, first);

  gtk_dialog_response(GTK_DIALOG(rates_dialog_shell), GTK_RESPONSE_CANCEL);
  pump();
  EXPECT_EQ(rates_dialog_shell, nullptr);
}

TEST_F(RatesDialog, MovingASliderMovesTheUnlockedOthers)
{
  /* Nothing locked: the difference comes from luxury, then science. */
  open(100, {40, 0, 60});
  gtk_adjustment_set_value(GTK_ADJUSTMENT(rates_tax_adj), 6);
  // Tax rises by 20. Luxury has 0 to give, so science pays it all and falls from 60 to 40.
  EXPECT_EQ(shown(), (rates{60, 0, 40}));

  /* Luxury locked: raising science takes from tax. */
  lock(rates_lux_toggle);
  gtk_adjustment_set_value(GTK_ADJUSTMENT(rates_sci_adj), 7);
  // Science rises from 40 to 70. The 30 has to come from tax, which falls from 60 to 30.
  EXPECT_EQ(shown(), (rates{30, 0, 70}));

  /* A value is never above the government's maximum; the moved slider
   * itself stays where the user put it. */
  gtk_widget_destroy(rates_dialog_shell);
  open(60, {40, 0, 60});
  gtk_adjustment_set_value(GTK_ADJUSTMENT(rates_tax_adj), 10);
  // The slider stands at 10 while the tax value is held at 60, so shown(), which expects the two
  // to agree, cannot be used here. Science gives the 20 that tax really gained.
  EXPECT_EQ((rates{rates_tax_value, rates_lux_value, rates_sci_value}),
            (rates{60, 0, 40}));
  EXPECT_EQ(value_label(rates_tax_toggle), " 60%");
}

TEST_F(RatesDialog, AMoveThatCannotBeBalancedIsPutBack)
{
  open(100, {40, 0, 60});
  lock(rates_lux_toggle);
  lock(rates_sci_toggle);
  gtk_adjustment_set_value(GTK_ADJUSTMENT(rates_tax_adj), 8);
  // With both other rates locked nothing can give the 40 that tax asks for, so slider, value and
  // label all return to 40.
  EXPECT_EQ(shown(), (rates{40, 0, 60}));
  EXPECT_EQ(value_label(rates_tax_toggle), " 40%");
}

int option_callbacks;
void count_callback(struct client_option *)
{
  option_callbacks++;
}

// The options array ends with an entry whose name is null. A name that is not found is reported as
// a test failure and gives null.
struct client_option *find_option(const char *name)
{
  for (struct client_option *o = options; o->name; o++) {
    if (strcmp(o->name, name) == 0) {
      return o;
    }
  }
  ADD_FAILURE() << name;
  return nullptr;
}

TEST(OptionsDialog, EditsApplyWhenTheDialogCloses)
{
  struct client_option *port = find_option("default_server_port");
  struct client_option *tileset = find_option("default_tileset_name");
  struct client_option *bars = find_option("map_scrollbars");
  // The options are global, so the callbacks and values are kept here and put back at the end. The
  // tileset name is copied into a string because the edit overwrites its buffer.
  auto *const saved_port_cb = port->change_callback;
  auto *const saved_tileset_cb = tileset->change_callback;
  const int saved_port = *port->p_int_value;
  const std::string saved_tileset = tileset->p_string_value;
  const bool saved_bars = map_scrollbars;

  // The counter stands in for the real callbacks, so the edits are counted without their usual
  // effects.
  port->change_callback = count_callback;
  tileset->change_callback = count_callback;
  option_callbacks = 0;
  map_scrollbars = true;

  popup_option_dialog();
  pump();
  ASSERT_NE(option_dialog_shell, nullptr);

  // The option points at its widget for the dialog now open. After the second popup the pointer is
  // read again, because the first widgets are gone.
  GtkWidget *port_entry = static_cast<GtkWidget *>(port->p_gui_data);
  GtkWidget *combo = static_cast<GtkWidget *>(tileset->p_gui_data);

  char buf[32];

  my_snprintf(buf, sizeof(buf), "%d", saved_port);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(port_entry)), buf);
  EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(GTK_BIN(combo)->child)),
            saved_tileset);

  /* Not a number: the port stays and no callback is made. */
  gtk_entry_set_text(GTK_ENTRY(port_entry), "abc");
  gtk_entry_set_text(GTK_ENTRY(GTK_BIN(combo)->child), "othertiles");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(bars->p_gui_data), FALSE);
  pump();
  // Edits live only in the widgets until the dialog closes, so neither the count nor the tileset
  // name has changed yet.
  EXPECT_EQ(option_callbacks, 0);
  EXPECT_EQ(saved_tileset, tileset->p_string_value);

  gtk_dialog_response(GTK_DIALOG(option_dialog_shell), GTK_RESPONSE_CLOSE);
  pump();
  EXPECT_EQ(option_dialog_shell, nullptr);
  EXPECT_EQ(*port->p_int_value, saved_port);
  EXPECT_STREQ(tileset->p_string_value, "othertiles");
  EXPECT_EQ(option_callbacks, 1); /* the tileset's, on closing */
  EXPECT_FALSE(map_scrollbars);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(map_horizontal_scrollbar));
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(map_vertical_scrollbar));

  /* A number is taken and reported. */
  popup_option_dialog();
  gtk_entry_set_text(GTK_ENTRY(port->p_gui_data), "5999");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(bars->p_gui_data), TRUE);
  // Destroying the window applies the edits just as the Close button does.
  gtk_widget_destroy(option_dialog_shell);
  pump();
  EXPECT_EQ(*port->p_int_value, 5999);
  // The count runs on from 1: the port adds one, and the tileset, left as it was this time, adds
  // none.
  EXPECT_EQ(option_callbacks, 2);
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(map_vertical_scrollbar));

  *port->p_int_value = saved_port;
  mystrlcpy(tileset->p_string_value, saved_tileset.c_str(),
            tileset->string_length);
  port->change_callback = saved_port_cb;
  tileset->change_callback = saved_tileset_cb;
  map_scrollbars = saved_bars;
}

} // namespace
