/* The spaceship window: one per player, its figures, and the launch
 * command offered only for one's own started ship that can succeed. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

#include "climisc.h"
#include "climisc_items.h"
#include "game.h"
#include "player.h"
#include "spaceship.h"
#include "spaceshipdlg.h"
#include "support.h"

namespace {

// Drives the spaceship window by writing into the players' ships, refreshing the dialog and
// reading its widgets back; no server takes part. The first test gives both players the same ship,
// so that ownership alone decides who may launch, then spoils one condition at a time. Pending GTK
// events are run after windows are opened or closed and before they are looked up. The second test
// opens no window and compares the formatted figures as text.
void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

bool launch_sensitive(const struct player *p)
{
  return GTK_WIDGET_SENSITIVE(spaceship_dialog_launch(p));
}

TEST(SpaceshipDialog, OneWindowPerPlayerAndLaunchOnlyForOwnStartedShip)
{
  struct player *me = &game.players[0], *other = &game.players[1];

  sz_strlcpy(me->name, "Isembard Varrowcombe");
  sz_strlcpy(other->name, "Thessaly Okonkwo");
  game.player_ptr = me;
  game.spacerace = true;
  for (struct player *p : {me, other}) {
    spaceship_init(&p->spaceship);
    p->spaceship.state = SSHIP_STARTED;
    p->spaceship.success_rate = 0.8;
    p->spaceship.habitation = 2;
    p->spaceship.fuel = 2;
    p->spaceship.propulsion = 1;
  }

  popup_spaceship_dialog(me);
  popup_spaceship_dialog(other);
  pump();
  GtkWidget *mine = spaceship_dialog_shell(me);

  ASSERT_NE(mine, nullptr);
  ASSERT_NE(spaceship_dialog_shell(other), nullptr);
  // The title is the player's name, which tells the windows apart.
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(mine)), me->name);
  // A second popup has to reuse the open window, so the pointer stays the same.
  popup_spaceship_dialog(me);
  EXPECT_EQ(spaceship_dialog_shell(me), mine);

  EXPECT_TRUE(launch_sensitive(me));
  EXPECT_FALSE(launch_sensitive(other));

  // Each case breaks a single condition and restores it before the next, so a failure points at
  // one cause. The widget follows just on a refresh, not on the write to the ship.
  me->spaceship.success_rate = 0.0;
  refresh_spaceship_dialog(me);
  EXPECT_FALSE(launch_sensitive(me));
  me->spaceship.success_rate = 0.8;
  me->spaceship.state = SSHIP_LAUNCHED;
  refresh_spaceship_dialog(me);
  EXPECT_FALSE(launch_sensitive(me));
  me->spaceship.state = SSHIP_STARTED;
  game.spacerace = false;
  refresh_spaceship_dialog(me);
  EXPECT_FALSE(launch_sensitive(me));
  game.spacerace = true;

  /* Close keeps the other player's window. */
  gtk_dialog_response(GTK_DIALOG(mine), GTK_RESPONSE_CLOSE);
  pump();
  EXPECT_EQ(spaceship_dialog_shell(me), nullptr);
  EXPECT_NE(spaceship_dialog_shell(other), nullptr);
  popdown_spaceship_dialog(other);
  pump();
  EXPECT_EQ(spaceship_dialog_shell(other), nullptr);
  // The pointer is global and would otherwise carry over into later tests.
  game.player_ptr = nullptr;
}

TEST(SpaceshipDialog, FiguresText)
{
  struct player_spaceship ship;

  spaceship_init(&ship);
  ship.population = 10000;
  // Shares are cut, not rounded: 0.999 shows as 99 %.
  ship.support_rate = 0.999;
  ship.energy_rate = 1.0;
  ship.mass = 1;
  ship.success_rate = 0.5;
  EXPECT_EQ(std::string(get_spaceship_descr(&ship)),
            "Population:      10000\nSupport:            99 %\n"
            "Energy:            100 %\nMass:                1 ton\n"
            "Travel time:        N/A     \nSuccess prob.:      50 %\n"
            "Year of arrival:     -   ");

  // With propulsion above 0 the travel time replaces the N/A seen above. It is cut to one decimal,
  // 15.97 giving 15.9, and a mass other than 1 takes the plural.
  ship.propulsion = 2;
  ship.travel_time = 15.97;
  ship.mass = 3200;
  const std::string text = get_spaceship_descr(&ship);

  EXPECT_NE(text.find("Travel time:      15.9 years"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Mass:             3200 tons"), std::string::npos);
  // Without a ship a sample text is returned; its first 22 characters are the whole population
  // line.
  EXPECT_EQ(std::string(get_spaceship_descr(nullptr)).substr(0, 22),
            "Population:       1234");
}

} // namespace
