/* A running game for the worklist and diplomacy widget tests: the GTK
 * client in-process with a fake server end, fed the default rules, two
 * players and a map through its real input path. */
#pragma once

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_server.h"
#include "packets.h"

struct city;

class GtkGameTest : public ::testing::Test {
protected:
  void SetUp() override;
  /* Closing the server end takes the client back to the pre-game state,
   * which frees the game. */
  void TearDown() override;

  /* Player p knowing None and the named advances. */
  static struct packet_player_info
  player(int p, int gold, const std::vector<std::string> &techs);
  void send_player(const struct packet_player_info &pi);
  /* A city of ours (owner 0, full information) or another player's. */
  struct city *send_city(int id, int owner, int x, int y, const char *name,
                         bool capital);

  /* What the client sent since the last call, of one type. */
  std::vector<FakeServer::Received> sent(enum packet_type type);

  std::unique_ptr<FakeServer> server;
};

/* Runs what is pending in the GTK main loop. */
void pump_gtk();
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
