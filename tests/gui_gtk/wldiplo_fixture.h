/* A running game for the worklist and diplomacy widget tests: the city
 * tests' game, with players that know a few advances each and hold
 * different treasuries. */
#pragma once

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "city_fixture.h"
#include "packets.h"

struct city;

class GtkGameTest : public CityGame {
protected:
  void SetUp() override;

  /* Player p knowing None and the named advances. */
  static struct packet_player_info
  player(int p, int gold, const std::vector<std::string> &techs);
  void send_player(const struct packet_player_info &pi);
  /* A city of ours (owner 0, full information) or another player's. */
  struct city *send_city(int id, int owner, int x, int y, const char *name,
                         bool capital);
};

/* The integers of column 0 of a list model, in order. */
std::vector<int> model_ints(GtkTreeModel *model);
std::vector<std::string> model_strings(GtkTreeModel *model);
/* The items of a menu, after showing it as a popup does (which rebuilds
 * menus rebuilt on show) or as they are. */
std::vector<GtkWidget *> shown_menu_items(GtkWidget *menu);
std::vector<GtkWidget *> menu_items(GtkWidget *menu);
std::string menu_item_label(GtkWidget *item);
/* A key press delivered to a widget; returns whether it was consumed. */
bool press_key(GtkWidget *w, unsigned keyval, unsigned state = 0);
