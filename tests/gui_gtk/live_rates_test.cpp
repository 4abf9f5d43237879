/* The rates dialog in a real game: it opens with the player's rates and
 * the government's maximum, and what OK sends is what the server keeps. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

#include "game.h"
#include "gamedlgs.h"
#include "government.h"
#include "gui_live.h"
#include "player.h"

namespace {

int slider(GtkObject *adj)
{
  return static_cast<int>(gtk_adjustment_get_value(GTK_ADJUSTMENT(adj)));
}

TEST(LiveRates, TheDialogShowsThePlayersRatesAndTheServerKeepsWhatOkSends)
{
  live::Game g;

  ASSERT_TRUE(g.start_server({"set xsize 60", "set ysize 40", "set aifill 3"}))
      << g.server().output();
  ASSERT_TRUE(g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
      << g.server().output();
  ASSERT_TRUE(g.start_game()) << g.server().output();

  /* The first government allows at most 60% in any rate. */
  const struct player *me = game.player_ptr;

  ASSERT_EQ(get_government_max_rate(me->government), 60);
  popup_rates_dialog();
  live::pump();
  ASSERT_NE(rates_dialog_shell, nullptr);
  /* The server never hands a player rates above the maximum (the
   * dialog's own limiting is tested in process): it shows the player's. */
  EXPECT_EQ(rates_tax_value, me->economic.tax);
  EXPECT_EQ(rates_lux_value, me->economic.luxury);
  EXPECT_EQ(rates_sci_value, me->economic.science);
  EXPECT_EQ(slider(rates_sci_adj) * 10, me->economic.science);
  EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(rates_gov_label))),
            std::string(get_government_name(me->government))
                + " max rate: 60%");

  /* Tax to 60: the others give way, and OK sends the three. */
  ASSERT_NE(me->economic.tax, 60);
  gtk_adjustment_set_value(GTK_ADJUSTMENT(rates_tax_adj), 6);
  live::pump();
  const int tax = rates_tax_value, lux = rates_lux_value,
            sci = rates_sci_value;

  EXPECT_EQ(tax, 60);
  EXPECT_EQ(tax + lux + sci, 100);
  EXPECT_LE(sci, 60);
  gtk_dialog_response(GTK_DIALOG(rates_dialog_shell), GTK_RESPONSE_OK);
  ASSERT_TRUE(live::wait_until([&] {
    return me->economic.tax == tax && me->economic.luxury == lux
           && me->economic.science == sci;
  })) << g.server().output();

  const auto save = g.read_saved_game("rates.sav");

  ASSERT_TRUE(save->loaded());
  EXPECT_EQ(save->number("player0.tax"), tax);
  EXPECT_EQ(save->number("player0.luxury"), lux);
  EXPECT_EQ(save->number("player0.science"), sci);
}

} // namespace
