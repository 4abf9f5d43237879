/* The city dialog in-process: the game state comes through the client's
 * real packet handlers from a fake server end, and what the dialog sends
 * is read back there. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "citydlg.h"
#include "citydlg_common.h"
#include "citydlg_events.h"
#include "clinet.h"
#include "cma_fe.h"
#include "control.h"
#include "fake_server.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "wldiplo_fixture.h"
#include "zyrclient.h"

namespace {

// Call this after a change whose effect on the widgets may be put off to the main loop, such as a
// closing dialog. It returns once nothing is ready, without waiting for timeouts.
void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

// Works only while a question is running, so call it from inside_next_question. The response ends
// the question's modal loop, and the click that opened it then goes on with this answer.
void answer_question(gint response)
{
  gtk_dialog_response(GTK_DIALOG(city_dialog_running_question()), response);
}

std::string label_text(GtkWidget *w)
{
  return gtk_label_get_text(GTK_LABEL(w));
}

std::string bar_text(GtkWidget *w)
{
  // The bar returns null when no text was set, and a std::string can't be built from null.
  const gchar *t = gtk_progress_bar_get_text(GTK_PROGRESS_BAR(w));

  return t ? t : "";
}

bool red(GtkWidget *label)
{
  // The modifier style holds the colours set on this very widget, not those of the theme. Its
  // foreground means something only when the flag says it was set, so the flag is tested first.
  // Blue is not compared.
  GtkRcStyle *style = gtk_widget_get_modifier_style(label);

  return (style->color_flags[GTK_STATE_NORMAL] & GTK_RC_FG)
         && style->fg[GTK_STATE_NORMAL].red == 0xFFFF
         && style->fg[GTK_STATE_NORMAL].green == 0;
}

bool sensitive(GtkWidget *w)
{
  // This is the widget's own flag; an insensitive parent does not show here.
  return GTK_WIDGET_SENSITIVE(w);
}

/* The labels with their mnemonics. */
std::vector<std::string> item_labels(GtkWidget *menu, bool only_sensitive)
{
  std::vector<std::string> out;

  // The child of an item is taken to be its label, so this fits menus of plain text items. The
  // underscores stay in the text, which is why the expected strings have them.
  for (GtkWidget *item : menu_items(menu)) {
    if (!only_sensitive || GTK_WIDGET_SENSITIVE(item)) {
      out.push_back(gtk_label_get_label(GTK_LABEL(GTK_BIN(item)->child)));
    }
  }
  return out;
}

void activate_menu_item(GtkWidget *menu, const char *label)
{
  // The first item with exactly this text is activated. When none matches, nothing happens and
  // nothing fails, so the caller has to check the effect.
  for (GtkWidget *item : menu_items(menu)) {
    if (strcmp(gtk_label_get_label(GTK_LABEL(GTK_BIN(item)->child)), label)
        == 0) {
      /* The item may close the menu's dialog: nothing after it. */
      gtk_menu_item_activate(GTK_MENU_ITEM(item));
      return;
    }
  }
}

std::vector<std::string> tab_labels(struct city *pcity)
{
  GtkNotebook *nb = GTK_NOTEBOOK(city_dialog_part(pcity, CDP_NOTEBOOK));
  std::vector<std::string> out;

  for (int i = 0; i < gtk_notebook_get_n_pages(nb); i++) {
    GtkWidget *tab =
        gtk_notebook_get_tab_label(nb, gtk_notebook_get_nth_page(nb, i));

    // The text is read with its underscores, and the order is that of the pages, so an index in
    // the result is also a page number.
    out.push_back(gtk_label_get_label(GTK_LABEL(tab)));
  }
  return out;
}

int current_page(struct city *pcity)
{
  return gtk_notebook_get_current_page(
      GTK_NOTEBOOK(city_dialog_part(pcity, CDP_NOTEBOOK)));
}

void set_active(GtkWidget *w, bool on)
{
  // GTK emits "toggled" only when the state really changes: setting a button to the state it has
  // triggers no handler. Turning a radio button on also turns off the one that was active in its
  // group.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on);
}

void close_dialog(struct city *pcity)
{
  popdown_city_dialog(pcity);
  pump();
}

// Builds on the running game of CityGame: helpers put cities and units into the client by packets,
// open their dialogs, and read back the requests that the dialogs send. Player 0 is us, and a city
// with owner 1 is foreign.
class CityDialog : public CityGame {
protected:
  static constexpr const char *TOWN = "Ostrevanka Thulmere";

  void SetUp() override
  {
    CityGame::SetUp();
    /* Granaries of the usual size. */
    saved_foodbox = game.foodbox;
    game.foodbox = 100;
    // Empties the queue, so that a test's first look finds only its own packets.
    received();
  }

  void TearDown() override
  {
    // The dialogs close while their cities and the connection still exist; the base class frees
    // the game afterwards, so its TearDown must come last.
    popdown_all_city_dialogs();
    pump();
    game.foodbox = saved_foodbox;
    CityGame::TearDown();
  }

  /* What the dialog reads of the treasury. */
  static void set_gold(int gold) { game.player_ptr->economic.gold = gold; }

  /* A city of size 3, only its centre worked, two content citizens and
   * one entertainer, building a warband. */
  static struct packet_city_info town_packet(int id, int owner, int x, int y,
                                             const char *name)
  {
    // The base packet for size 3 has cells 11 and 13 worked and counts 3 content citizens. The
    // loops below replace both, so that 2 content and 1 entertainer make up the 3 and the cells
    // around the centre are free to be clicked.
    struct packet_city_info c = city_packet(id, x, y, name, 3, true,
                                            find_unit_type_by_name("Warband"));

    c.owner = owner;
    for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
      c.ppl_content[i] = 2;
    }
    c.ppl_elvis = 1;
    c.food_prod = 4;
    c.food_surplus = 2;
    c.food_stock = 5;
    c.shield_prod = 2;
    c.shield_surplus = 1;
    for (int i = 0; i < 25; i++) {
      c.city_map[i] = i == 12 ? '1' : '0';
    }
    return c;
  }

  struct city *add_city(int id, int x, int y, const char *name, int owner = 0)
  {
    // Goes through the packet handler like any city from the server. Sending the same id again
    // updates the city instead of adding one.
    return send_city(town_packet(id, owner, x, y, name));
  }

  struct unit *add_unit(int id, int x, int y, const char *type,
                        int homecity = 0, int activity = ACTIVITY_IDLE)
  {
    // The unit is always ours. Nothing is pumped or refreshed here, so a test with an open dialog
    // calls refresh_city_dialog before it reads the unit strips.
    struct packet_unit_info u = {};

    u.id = id;
    u.owner = 0;
    u.x = x;
    u.y = y;
    u.type = find_unit_type_by_name(type);
    u.hp = 10;
    u.movesleft = 3;
    u.activity = activity;
    u.homecity = homecity;
    send_packet_unit_info(server->conn(), &u);
    server->deliver();
    return find_unit_by_id(id);
  }

  void remove_unit(int id)
  {
    // The client forgets the unit during the delivery, so pointers to it are no longer valid after
    // this call.
    struct packet_generic_integer p = {};

    p.value = id;
    send_packet_generic_integer(server->conn(), PACKET_REMOVE_UNIT, &p);
    server->deliver();
  }

  void remove_city(int id)
  {
    // Nothing is pumped here, which lets a test remove the city from inside a running question and
    // pump once the click has returned.
    struct packet_generic_integer p = {};

    p.value = id;
    send_packet_generic_integer(server->conn(), PACKET_REMOVE_CITY, &p);
    server->deliver();
  }

  struct city *open(struct city *pcity)
  {
    // The pump lets the new window settle before its widgets are read. The city is returned so
    // that calls can be nested, as in open(add_city(...)).
    popup_city_dialog(pcity, false);
    pump();
    return pcity;
  }

  std::vector<FakeServer::Received> received() { return server->received(); }

  /* The city requests of one kind the client sent since the last look. */
  std::vector<struct packet_city_request> requests(enum packet_type type)
  {
    std::vector<struct packet_city_request> out;

    // The packets are copied out, so the result stays valid after the queue is gone. Packets of
    // other types are dropped by the same look.
    for (const auto &r : sent(type)) {
      out.push_back(r.as<struct packet_city_request>());
    }
    return out;
  }

  std::vector<int> option_bits()
  {
    std::vector<int> out;

    for (const auto &r : sent(PACKET_CITY_OPTIONS)) {
      const auto &p = r.as<struct packet_generic_values>();

      // The option mask travels in value2 and the id must be 0. One number is returned per packet,
      // so the length of the result also shows how often the dialog sent.
      EXPECT_EQ(p.id, 0);
      out.push_back(p.value2);
    }
    return out;
  }

  int saved_foodbox = 0;
};

TEST_F(CityDialog, OwnAndForeignDialogsTheirPagesAndTitle)
{
  struct city *mine = open(add_city(101, 10, 10, "Ostrevanka Thulmere"));
  struct city *theirs = open(add_city(102, 20, 10, "Caldermoor Vessanby", 1));

  // The order matters too: the governor page is looked up below as page 3, which is "C_MA" here.
  // The foreign dialog has three of the six pages.
  EXPECT_EQ(tab_labels(mine),
            (std::vector<std::string>{"_Overview", "Pro_duction", "_Happiness",
                                      "C_MA", "_Trade Routes", "_Settings"}));
  EXPECT_EQ(
      tab_labels(theirs),
      (std::vector<std::string>{"_Overview", "Pro_duction", "_Trade Routes"}));
  // The number of citizens comes from the game's own functions, so the test checks how the title
  // is put together and not the population formula.
  const std::string title = std::string("Ostrevanka Thulmere - ")
                            + population_to_text(city_population(mine))
                            + " citizens";

  EXPECT_EQ(
      gtk_window_get_title(GTK_WINDOW(city_dialog_part(mine, CDP_SHELL))),
      title);
  EXPECT_EQ(gtk_window_get_role(GTK_WINDOW(city_dialog_part(mine, CDP_SHELL))),
            std::string("city"));

  /* One dialog per city. */
  GtkWidget *shell = city_dialog_part(mine, CDP_SHELL);

  popup_city_dialog(mine, false);
  EXPECT_EQ(city_dialog_part(mine, CDP_SHELL), shell);

  /* A foreign city: nothing that sends orders. */
  EXPECT_FALSE(sensitive(city_dialog_part(theirs, CDP_BUY)));
  EXPECT_FALSE(sensitive(city_dialog_part(theirs, CDP_PREV)));
  EXPECT_FALSE(sensitive(city_dialog_part(theirs, CDP_SHOW_UNITS)));
  // The happiness page is not built for a foreign city, so its map is missing instead of being
  // insensitive.
  EXPECT_EQ(city_dialog_part(theirs, CDP_HAPPY_MAP_EBOX), nullptr);

  /* The title is set only when it changes. */
  int sets = 0;

  // GTK notifies on each call that sets a title, even with the same text, so the count shows
  // whether the dialog itself skips the call. The counter is a local variable; the dialog is
  // closed below before it goes out of scope.
  g_signal_connect_swapped(shell, "notify::title",
                           G_CALLBACK(+[](int *n) { (*n)++; }), &sets);
  refresh_city_dialog(mine);
  EXPECT_EQ(sets, 0);

  struct packet_city_info c = town_packet(101, 0, 10, 10, TOWN);

  // The title depends on the last stage of the happiness rules, index 4. Two happy citizens and
  // none content make the city happy.
  c.ppl_content[4] = 0;
  c.ppl_happy[4] = 2;
  send_city(c);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(shell)), title + " - happy");
  // The same citizens with was_happy set turn "happy" into "celebrating".
  c.was_happy = true;
  send_city(c);
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(shell)), title + " - celebrating");
  c.ppl_happy[4] = 0;
  // Two unhappy against no happy citizens is disorder, and that wins although was_happy is still
  // set. Three packets changed the title three times.
  c.ppl_unhappy[4] = 2;
  send_city(c);
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(shell)), title + " - DISORDER");
  EXPECT_EQ(sets, 3);

  /* The governor page is the city's, and goes with the dialog. */
  ASSERT_NE(get_cma_dialog(mine), nullptr);
  EXPECT_EQ(gtk_notebook_get_nth_page(
                GTK_NOTEBOOK(city_dialog_part(mine, CDP_NOTEBOOK)), 3),
            get_cma_dialog(mine)->shell);
  EXPECT_EQ(get_cma_dialog(theirs), nullptr);

  popdown_city_dialog(mine);
  pump();
  // Closing one dialog takes its governor page along and leaves the other dialog alone.
  EXPECT_FALSE(city_dialog_is_open(mine));
  EXPECT_EQ(get_cma_dialog(mine), nullptr);
  EXPECT_TRUE(city_dialog_is_open(theirs));
}

TEST_F(CityDialog, CitizenSpacingAndClicksRotateSpecialistsThroughTheServer)
{
  struct {
    int size, spacing;
  } rows[] = {
      {1, SMALL_TILE_WIDTH},
      {25, SMALL_TILE_WIDTH * 24 / 24},
      {40, 24 * SMALL_TILE_WIDTH / 39},
  };

  for (const auto &row : rows) {
    struct packet_city_info c =
        town_packet(201, 0, 8, 8, "Brindlewick Hollow");

    c.size = row.size;
    for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
      // All but one are content and the last is an entertainer, so the counts add up to the size;
      // for size 1 that leaves no content citizen.
      c.ppl_content[i] = row.size - 1;
    }
    c.ppl_elvis = 1;
    struct city *pcity = open(send_city(c));

    EXPECT_EQ(city_dialog_citizen_spacing(pcity), row.spacing) << row.size;
    // The next row sends the same city with another size, and closing here makes it start with a
    // new dialog.
    close_dialog(pcity);
  }

  /* Size 3: content, content, entertainer. */
  struct city *pcity = open(add_city(202, 12, 8, "Ostrevanka Thulmere"));
  GtkWidget *ebox = city_dialog_part(pcity, CDP_CITIZENS_EBOX);
  const int w = city_dialog_citizen_spacing(pcity);

  received();
  // The third citizen starts at twice the spacing, so one pixel more lands on the entertainer.
  EXPECT_TRUE(send_button(ebox, GDK_BUTTON_PRESS, 1, 2 * w + 1, 2));
  // From here on the name hides the fixture's method sent; requests still reaches it.
  auto sent = requests(PACKET_CITY_CHANGE_SPECIALIST);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].city_id, 202);
  EXPECT_EQ(sent[0].specialist_from, SP_ELVIS);
  EXPECT_EQ(sent[0].specialist_to, SP_SCIENTIST);
  /* The client's copy waits for the server. */
  EXPECT_EQ(pcity->ppl_elvis, 1);

  /* A worker, and a click right of the last citizen: nothing. */
  send_button(ebox, GDK_BUTTON_PRESS, 1, 1, 2);
  // The last citizen begins at 2 * w and is a full tile wide, so two pixels past that hits nobody,
  // and the handler leaves the event alone.
  EXPECT_FALSE(
      send_button(ebox, GDK_BUTTON_PRESS, 1, 2 * w + SMALL_TILE_WIDTH + 2, 2));
  EXPECT_TRUE(requests(PACKET_CITY_CHANGE_SPECIALIST).empty());
}

TEST_F(CityDialog, FiguresAndTheirWarnings)
{
  struct {
    int food_surplus, food_stock, pollution;
    const char *change;
    bool granary_red, change_red, pollution_red;
  } rows[] = {
      {0, 5, 9, "never", false, false, false},
      {3, 5, 10, "", false, false, true}, /* growing */
      {-5, 4, 0, "1 turn", true, true, false},
  };

  for (const auto &row : rows) {
    struct packet_city_info c = town_packet(301, 0, 10, 10, TOWN);

    c.food_surplus = row.food_surplus;
    c.food_stock = row.food_stock;
    c.pollution = row.pollution;
    struct city *pcity = send_city(c);

    // The city keeps its id, so from the second row on the dialog is already open and has been
    // updated by the packet.
    open(pcity);

    std::string change = row.change;

    // An empty text marks the row whose number of turns depends on the granary size. It must be
    // more than one, or the label would use the singular and the comparison would be wrong.
    if (change.empty()) {
      change = std::to_string(city_turns_to_grow(pcity)) + " turns";
      EXPECT_NE(change, "1 turns");
    }
    // The second argument picks the page, false for the overview and true for happiness. Row 6 is
    // the granary, 7 the turns to change and 10 the pollution.
    EXPECT_EQ(label_text(city_dialog_info_label(pcity, false, 7)), change)
        << row.food_surplus;
    EXPECT_EQ(red(city_dialog_info_label(pcity, false, 6)), row.granary_red)
        << row.food_surplus;
    EXPECT_EQ(red(city_dialog_info_label(pcity, false, 7)), row.change_red)
        << row.food_surplus;
    EXPECT_EQ(red(city_dialog_info_label(pcity, false, 10)), row.pollution_red)
        << row.food_surplus;
    /* The happiness page shows the same figures. */
    EXPECT_EQ(label_text(city_dialog_info_label(pcity, true, 7)), change);
  }

  struct city *pcity = find_city_by_id(301);

  // These are the figures of the last row: production 4, padded to two places, with a surplus of
  // -5, and a stock of 4 against the granary of a size 3 city.
  EXPECT_EQ(label_text(city_dialog_info_label(pcity, false, 0)), " 4 (-5)");
  EXPECT_EQ(label_text(city_dialog_info_label(pcity, false, 6)),
            "4/" + std::to_string(city_granary_size(3)));
}

TEST_F(CityDialog, ProductionBarsAndBuyButton)
{
  struct packet_city_info c = town_packet(401, 0, 10, 10, TOWN);

  // One entry followed by the end mark. The worklist is not empty, which is what the "(+)" in the
  // bar's text shows.
  c.worklist.is_valid = true;
  c.worklist.wlefs[0] = WEF_UNIT;
  c.worklist.wlids[0] = find_unit_type_by_name("Founders");
  c.worklist.wlefs[1] = WEF_END;
  c.shield_stock = 5;
  struct city *pcity = open(send_city(c));
  GtkWidget *bar = city_dialog_part(pcity, CDP_PRODUCTION_BAR);
  char prod[32];

  get_city_dialog_production(pcity, prod, sizeof(prod));
  EXPECT_EQ(bar_text(bar), std::string("Warband (+): ") + prod);
  EXPECT_EQ(bar_text(city_dialog_part(pcity, CDP_WORKLIST_BAR)),
            bar_text(bar));
  // The bar shows stock over cost, here the 5 shields set above.
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)),
                   5.0 / get_unit_type(c.currently_building)->build_cost);
  EXPECT_TRUE(sensitive(city_dialog_part(pcity, CDP_BUY)));

  c.is_building_unit = false;
  c.currently_building = B_CAPITAL;
  // The end mark in the first slot empties the worklist, so the "(+)" has to go.
  c.worklist.wlefs[0] = WEF_END;
  send_city(c);
  // This item shows a full bar though the stock is still 5, and there is nothing to buy.
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 1.0);
  EXPECT_FALSE(sensitive(city_dialog_part(pcity, CDP_BUY)));
  EXPECT_EQ(bar_text(bar).find(" (+)"), std::string::npos);

  c.is_building_unit = true;
  c.currently_building = find_unit_type_by_name("Warband");
  // Back to the warband, which could be bought before: did_buy alone now turns the button off.
  c.did_buy = true;
  send_city(c);
  EXPECT_FALSE(sensitive(city_dialog_part(pcity, CDP_BUY)));
}

TEST_F(CityDialog, BuyQuestionDefaultsToNoAndSurvivesTheCityGoing)
{
  struct city *pcity = open(add_city(501, 10, 10, "Ostrevanka Thulmere"));
  GtkWidget *buy = city_dialog_part(pcity, CDP_BUY);
  std::string text;

  received();
  // Must be set up before the click: gtk_button_clicked returns only after the question has been
  // answered. The action waits in a timeout and runs inside the question's own main loop.
  inside_next_question([&text] {
    GtkWidget *q = city_dialog_running_question();

    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(q)), "Buy It!");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(q)));
    /* Enter answers No. */
    gtk_window_activate_default(GTK_WINDOW(q));
  });
  gtk_button_clicked(GTK_BUTTON(buy));
  // No request after the default answer proves that the default button is not Yes.
  EXPECT_TRUE(requests(PACKET_CITY_BUY).empty());

  inside_next_question([] { answer_question(GTK_RESPONSE_YES); });
  gtk_button_clicked(GTK_BUTTON(buy));
  auto sent = requests(PACKET_CITY_BUY);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].city_id, 501);

  /* The city is taken while the question is open: the answer sends
   * nothing and touches no closed dialog. */
  inside_next_question([this] {
    // This runs inside the modal loop, below the click handler. Removing the city may already have
    // ended the question, so it is looked up again before it is answered.
    remove_city(501);
    if (city_dialog_running_question()) {
      answer_question(GTK_RESPONSE_YES);
    }
  });
  gtk_button_clicked(GTK_BUTTON(buy));
  // What was put off while the question ran is finished here, so a late use of the closed dialog
  // would show within this test.
  pump();
  EXPECT_EQ(find_city_by_id(501), nullptr);
  EXPECT_TRUE(requests(PACKET_CITY_BUY).empty());
}

TEST_F(CityDialog, TooLittleGoldOnlyTellsThePrice)
{
  // Set before the dialog opens, so it never sees the gold that the setup gave.
  set_gold(0);
  struct city *pcity = open(add_city(502, 10, 10, "Ostrevanka Thulmere"));

  received();
  gtk_button_clicked(GTK_BUTTON(city_dialog_part(pcity, CDP_BUY)));
  // The click has returned and no question is running, so the price was told without waiting for
  // an answer.
  EXPECT_EQ(city_dialog_running_question(), nullptr);
  EXPECT_TRUE(requests(PACKET_CITY_BUY).empty());
}

TEST_F(CityDialog, SellingIsOfferedOnlyWhenAllowed)
{
  const int temple = B_TEMPLE;
  int wonder = 0;

  // Takes the first wonder of the default rules, which must contain one for the loop to end.
  while (!is_wonder(wonder)) {
    wonder++;
  }
  struct packet_city_info c = town_packet(601, 0, 10, 10, TOWN);

  c.improvements[temple] = '1';
  c.improvements[wonder] = '1';
  // The city has already sold something, which has to block even the temple.
  c.did_sell = true;
  struct city *pcity = open(send_city(c));
  GtkTreeView *view = GTK_TREE_VIEW(city_dialog_part(pcity, CDP_IMPROVEMENTS));
  GtkTreeModel *model = gtk_tree_view_get_model(view);

  ASSERT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 2);

  // Activates the row of a building as a double click would. Rows are found by the id in column 0,
  // so the test doesn't depend on their order. The path belongs to the caller and is freed here.
  auto activate_row_of = [&](int impr) {
    GtkTreeIter it;

    for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
      gint id;

      gtk_tree_model_get(model, &it, 0, &id, -1);
      if (id == impr) {
        GtkTreePath *path = gtk_tree_model_get_path(model, &it);

        gtk_tree_view_row_activated(view, path, nullptr);
        gtk_tree_path_free(path);
      }
    }
  };

  activate_row_of(temple);
  EXPECT_EQ(city_dialog_part(pcity, CDP_SELL_SHELL), nullptr);

  // With the sale allowed again, a wonder still opens no question, so that refusal has its own
  // reason.
  c.did_sell = false;
  send_city(c);
  activate_row_of(wonder);
  EXPECT_EQ(city_dialog_part(pcity, CDP_SELL_SHELL), nullptr);

  activate_row_of(temple);
  GtkWidget *sell = city_dialog_part(pcity, CDP_SELL_SHELL);

  ASSERT_NE(sell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(sell)), "Sell It!");
  // This question is not modal, unlike the buying one: the activation returns at once and the test
  // can answer it directly, without inside_next_question.
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(sell)));
  received();
  gtk_dialog_response(GTK_DIALOG(sell), GTK_RESPONSE_YES);
  EXPECT_EQ(city_dialog_part(pcity, CDP_SELL_SHELL), nullptr);

  auto sent = requests(PACKET_CITY_SELL);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].build_id, temple);

  /* An open question goes with its dialog. */
  activate_row_of(temple);
  ASSERT_NE(city_dialog_part(pcity, CDP_SELL_SHELL), nullptr);
  close_dialog(pcity);
  EXPECT_TRUE(requests(PACKET_CITY_SELL).empty());
}

TEST_F(CityDialog, UnitStripsReuseTheirButtons)
{
  struct city *pcity = open(add_city(701, 10, 10, "Ostrevanka Thulmere"));

  EXPECT_EQ(city_dialog_unit_count(pcity, false), 0);
  EXPECT_STREQ(gtk_frame_get_label(
                   GTK_FRAME(city_dialog_part(pcity, CDP_SUPPORTED_FRAME))),
               "Supported units 0");

  for (int i = 0; i < 5; i++) {
    // The units stand on the tile beside the city and have it as their home, so they belong to the
    // supported strip and not to the present one.
    add_unit(7000 + i, 11, 10, "Warband", 701);
  }
  refresh_city_dialog(pcity);
  ASSERT_EQ(city_dialog_unit_count(pcity, false), 5);
  GtkWidget *first = city_dialog_unit_button(pcity, false, 0);
  GtkWidget *second = city_dialog_unit_button(pcity, false, 1);

  // With the reference held, the address of this button can't be given to a new widget, so equal
  // pointers below really mean that the button was reused.
  g_object_ref(first);
  for (int i = 2; i < 5; i++) {
    // Units 7002 to 7004 go and two remain. Buttons belong to positions in the strip, so the first
    // two must be the same widgets as before.
    remove_unit(7000 + i);
  }
  refresh_city_dialog(pcity);
  EXPECT_EQ(city_dialog_unit_count(pcity, false), 2);
  EXPECT_EQ(city_dialog_unit_button(pcity, false, 0), first);
  EXPECT_EQ(city_dialog_unit_button(pcity, false, 1), second);
  EXPECT_STREQ(gtk_frame_get_label(
                   GTK_FRAME(city_dialog_part(pcity, CDP_SUPPORTED_FRAME))),
               "Supported units 2");
  g_object_unref(first);

  /* A foreign city's strips never react. */
  struct city *theirs = open(add_city(702, 20, 10, "Caldermoor Vessanby", 1));

  EXPECT_EQ(city_dialog_unit_count(theirs, true), 0);
}

TEST_F(CityDialog, UnitMenusAndMouseButtons)
{
  struct city *pcity = open(add_city(801, 10, 10, "Ostrevanka Thulmere"));
  struct city *other = add_city(802, 14, 10, "Brindlewick Hollow");

  // Both units stand in the city, but only the first is supported by it. That difference decides
  // below which of them may take it as a new home.
  add_unit(8001, 10, 10, "Warband", 801, ACTIVITY_SENTRY);
  add_unit(8002, 10, 10, "Warband", 802, ACTIVITY_FORTIFYING);
  refresh_city_dialog(pcity);
  ASSERT_EQ(city_dialog_unit_count(pcity, true), 2);
  (void)other;

  GtkWidget *menu = city_dialog_part(pcity, CDP_POPUP_MENU);
  GtkWidget *sentried = nullptr, *fortifying = nullptr;

  for (int i = 0; i < 2; i++) {
    GtkWidget *b = city_dialog_unit_button(pcity, true, i);

    gtk_widget_show_all(b);
    /* Order of the tile's list: find which is which by a menu. */
    ASSERT_TRUE(send_button(b, GDK_BUTTON_PRESS, 1));
    auto on = item_labels(menu, true);

    // A sentried unit can't be told to sentry again, so its menu lacks that item among the
    // sensitive ones; the other unit's menu has it.
    if (std::find(on.begin(), on.end(), "_Sentry unit") == on.end()) {
      sentried = b;
    } else {
      fortifying = b;
    }
  }
  ASSERT_NE(sentried, nullptr);
  ASSERT_NE(fortifying, nullptr);

  send_button(sentried, GDK_BUTTON_PRESS, 1);
  EXPECT_EQ(item_labels(menu, false),
            (std::vector<std::string>{
                "_Activate unit", "Activate unit, _close dialog",
                "_Sentry unit", "_Fortify unit", "_Disband unit",
                "Make new _homecity", "_Upgrade unit"}));
  /* Already sentried, supported by this city, nothing to upgrade to. */
  EXPECT_EQ(item_labels(menu, true),
            (std::vector<std::string>{"_Activate unit",
                                      "Activate unit, _close dialog",
                                      "_Fortify unit", "_Disband unit"}));
  send_button(fortifying, GDK_BUTTON_PRESS, 1);
  auto on = item_labels(menu, true);

  // A fortifying unit can't fortify again, and its home is the other city, so a new home is
  // offered.
  EXPECT_EQ(std::count(on.begin(), on.end(), "_Fortify unit"), 0);
  EXPECT_EQ(std::count(on.begin(), on.end(), "Make new _homecity"), 1);

  received();
  activate_menu_item(menu, "_Disband unit");
  bool disbanded = false;

  for (const auto &r : received()) {
    // The test sends no removal in reply, so the unit stays and its button can still be used
    // below.
    disbanded |= r.type == PACKET_UNIT_DISBAND;
  }
  EXPECT_TRUE(disbanded);
  gtk_menu_popdown(GTK_MENU(menu));

  /* A double click opens nothing; right release focuses and keeps the
   * dialog, middle release focuses and closes it. */
  gtk_container_foreach(
      GTK_CONTAINER(menu),
      [](GtkWidget *w, gpointer) { gtk_widget_destroy(w); }, nullptr);
  // The menu was emptied just before, so if one of these presses filled it again, its items would
  // show up in the check.
  send_button(sentried, GDK_2BUTTON_PRESS, 1);
  send_button(sentried, GDK_BUTTON_PRESS, 3);
  send_button(sentried, GDK_BUTTON_PRESS, 2);
  EXPECT_TRUE(item_labels(menu, false).empty());

  // Focus is cleared before each release; otherwise a unit focused earlier would let the check
  // pass.
  set_unit_focus(nullptr);
  EXPECT_TRUE(send_button(fortifying, GDK_BUTTON_RELEASE, 3));
  ASSERT_NE(get_unit_in_focus(), nullptr);
  EXPECT_TRUE(city_dialog_is_open(pcity));
  set_unit_focus(nullptr);
  send_button(fortifying, GDK_BUTTON_RELEASE, 2);
  EXPECT_NE(get_unit_in_focus(), nullptr);
  // The window may go only in the main loop, so pump before asking whether it is open.
  pump();
  EXPECT_FALSE(city_dialog_is_open(pcity));

  /* The supported strip's menu: centre, and focus with closing. */
  open(pcity);
  // Unit 8001 is the one with its home here, so it is the first and only unit in this strip.
  GtkWidget *supported = city_dialog_unit_button(pcity, false, 0);

  ASSERT_NE(supported, nullptr);
  ASSERT_TRUE(send_button(supported, GDK_BUTTON_PRESS, 1));
  // The dialog was opened anew, so the menu pointer from before is not valid and has to be fetched
  // again.
  menu = city_dialog_part(pcity, CDP_POPUP_MENU);
  EXPECT_EQ(item_labels(menu, false),
            (std::vector<std::string>{"Cen_ter", "_Activate unit",
                                      "Activate unit, _close dialog",
                                      "_Disband unit"}));
  set_unit_focus(nullptr);
  activate_menu_item(menu, "Activate unit, _close dialog");
  pump();
  ASSERT_NE(get_unit_in_focus(), nullptr);
  // The home city tells the two units apart: this has to be 8001, not the other one on the same
  // tile.
  EXPECT_EQ(get_unit_in_focus()->homecity, 801);
  EXPECT_FALSE(city_dialog_is_open(pcity));
}

TEST_F(CityDialog, UpgradeQuestionForAGoneUnitSendsNothing)
{
  struct city *pcity = open(add_city(851, 10, 10, "Ostrevanka Thulmere"));
  const int from = find_unit_type_by_name("Warband");
  const int to = get_unit_type(from)->obsoleted_by;

  // The test needs a unit type with a successor; a negative value here would mean there is none.
  ASSERT_GE(to, 0);
  /* Every advance: the newer type can be built. */
  set_gold(5000);
  for (int t = 0; t < game.num_tech_types; t++) {
    set_invention(game.player_ptr, t, TECH_KNOWN);
  }
  add_unit(8501, 10, 10, "Warband", 851);
  refresh_city_dialog(pcity);
  // Makes sure that the upgrade is possible, or the missing packet at the end would prove nothing.
  ASSERT_NE(can_upgrade_unittype(game.player_ptr, from), -1);

  GtkWidget *b = city_dialog_unit_button(pcity, true, 0);
  GtkWidget *menu = city_dialog_part(pcity, CDP_POPUP_MENU);

  ASSERT_TRUE(send_button(b, GDK_BUTTON_PRESS, 1));
  received();
  inside_next_question([this] {
    GtkWidget *q = city_dialog_running_question();

    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(q)),
                 "Upgrade Obsolete Units");
    // The unit vanishes while the question about it is open. The answer is still Yes, so the
    // handler has to notice by itself that the unit is gone.
    remove_unit(8501);
    /* Enter answers Yes. */
    gtk_window_activate_default(GTK_WINDOW(q));
  });
  activate_menu_item(menu, "_Upgrade unit");
  for (const auto &r : received()) {
    EXPECT_NE(r.type, PACKET_UNIT_UPGRADE);
  }
}

TEST_F(CityDialog, NextAndPrevSkipCitiesWithDialogs)
{
  struct city *a = add_city(901, 4, 4, "Ashcombe Valderan");
  struct city *b = add_city(902, 8, 4, "Brindlewick Hollow");
  struct city *c = add_city(903, 12, 4, "Caldermoor Vessanby");
  struct city *d = add_city(904, 16, 4, "Dunmarrow Estelle");
  struct city_list *mine = &game.player_ptr->cities;
  std::vector<struct city *> order;

  // The buttons follow the player's city list, whose order need not be that of creation, so the
  // test takes its order from there.
  for (int i = 0; i < city_list_size(mine); i++) {
    order.push_back(city_list_get(mine, i));
  }
  ASSERT_EQ(order.size(), 4u);
  (void)a;
  (void)b;
  (void)c;
  (void)d;

  /* Open all but order[2]: Next from order[0] skips order[1]. */
  open(order[0]);
  open(order[1]);
  open(order[3]);
  GtkWidget *shell = city_dialog_part(order[0], CDP_SHELL);

  EXPECT_TRUE(sensitive(city_dialog_part(order[0], CDP_NEXT)));
  gtk_button_clicked(GTK_BUTTON(city_dialog_part(order[0], CDP_NEXT)));
  EXPECT_FALSE(city_dialog_is_open(order[0]));
  // The window is not replaced: the same shell now shows the other city, while the first city no
  // longer has a dialog.
  EXPECT_EQ(city_dialog_part(order[2], CDP_SHELL), shell);
  /* Its governor page follows it. */
  EXPECT_EQ(get_cma_dialog(order[0]), nullptr);
  EXPECT_NE(get_cma_dialog(order[2]), nullptr);
  // rfind with position 0 can match only at the start, so a result of 0 means that the title
  // begins with the city's name.
  EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(shell)))
                .rfind(order[2]->name, 0),
            0u);

  /* Every city has its dialog now: the buttons do nothing. */
  open(order[0]);
  for (struct city *pcity : order) {
    EXPECT_FALSE(sensitive(city_dialog_part(pcity, CDP_NEXT))) << pcity->name;
    EXPECT_FALSE(sensitive(city_dialog_part(pcity, CDP_PREV)));
  }

  /* Prev from order[3] with order[2] closed wraps back to order[2]. */
  close_dialog(order[2]);
  gtk_button_clicked(GTK_BUTTON(city_dialog_part(order[3], CDP_PREV)));
  // The dialog moved from one city to the other, so the one it left has none.
  EXPECT_TRUE(city_dialog_is_open(order[2]));
  EXPECT_FALSE(city_dialog_is_open(order[3]));
}

TEST_F(CityDialog, OneCityKeepsPrevAndNextOff)
{
  struct city *pcity = open(add_city(951, 4, 4, "Ashcombe Valderan"));

  EXPECT_FALSE(sensitive(city_dialog_part(pcity, CDP_NEXT)));
  // gtk_button_clicked emits the signal even on an insensitive button, so this reaches the
  // handler, which must cope with having no city to go to.
  gtk_button_clicked(GTK_BUTTON(city_dialog_part(pcity, CDP_NEXT)));
  EXPECT_TRUE(city_dialog_is_open(pcity));
}

TEST_F(CityDialog, SettingsSendTheOptionBits)
{
  struct packet_city_info c = town_packet(1001, 0, 10, 10, TOWN);

  // The two bits stand for two kinds of control: a check button of its own, and one choice from
  // the group for new citizens.
  c.city_options = (1 << CITYO_ATT_SEA) | (1 << CITYO_NEW_EINSTEIN);
  struct city *pcity = open(send_city(c));

  /* Loading the controls sends nothing. */
  EXPECT_TRUE(option_bits().empty());
  EXPECT_TRUE(gtk_toggle_button_get_active(
      GTK_TOGGLE_BUTTON(city_dialog_option_button(pcity, 1))));
  EXPECT_TRUE(gtk_toggle_button_get_active(
      GTK_TOGGLE_BUTTON(city_dialog_option_button(pcity, 6))));

  set_active(city_dialog_option_button(pcity, 7), true); /* Taxmen */
  // Choosing another radio button toggles two of them, the old one off and the new one on, yet
  // exactly one packet may be sent. The scientist bit is replaced and the sea bit is kept.
  EXPECT_EQ(option_bits(), (std::vector<int>{(1 << CITYO_ATT_SEA)
                                             | (1 << CITYO_NEW_TAXMAN)}));
  set_active(city_dialog_option_button(pcity, 5), true); /* Entertainers */
  // Entertainers have no bit of their own: the choice is sent as neither of the other two.
  EXPECT_EQ(option_bits(), (std::vector<int>{1 << CITYO_ATT_SEA}));
  set_active(city_dialog_option_button(pcity, 4), true); /* Disband */
  set_active(city_dialog_option_button(pcity, 0), true); /* Land */
  // Two changes send two packets, and the second includes the first although the server has not
  // answered. The mask is therefore built from the controls and not from the city's copy.
  EXPECT_EQ(option_bits(),
            (std::vector<int>{(1 << CITYO_ATT_SEA) | (1 << CITYO_DISBAND),
                              (1 << CITYO_ATT_SEA) | (1 << CITYO_DISBAND)
                                  | (1 << CITYO_ATT_LAND)}));
  /* The city's copy changes only with the server's answer. */
  EXPECT_EQ(pcity->city_options, static_cast<unsigned int>(c.city_options));
}

TEST_F(CityDialog, DefaultPageAndLastActivePage)
{
  struct city *mine = open(add_city(1101, 10, 10, "Ostrevanka Thulmere"));

  EXPECT_EQ(current_page(mine), 0);
  set_active(city_dialog_page_radio(mine, 3), true); /* CMA page */
  // Page 3 is the governor page, and the choice takes effect for dialogs opened from now on.
  EXPECT_EQ(city_dialog_default_page(), 3);
  close_dialog(mine);
  open(mine);
  EXPECT_EQ(current_page(mine), 3);

  /* Foreign dialogs always open on the overview. */
  struct city *theirs = open(add_city(1102, 20, 10, "Caldermoor Vessanby", 1));

  EXPECT_EQ(current_page(theirs), 0);

  /* The last page is a bare index: a foreign dialog closed on its trade
   * routes (2 of 3) opens the next own dialog on happiness (2 of 6). */
  set_active(city_dialog_page_radio(mine, 6), true);
  // The order of closing matters: this dialog leaves page 3 as the last one, and the foreign
  // dialog closed after it replaces that by 2.
  close_dialog(mine);
  gtk_notebook_set_current_page(
      GTK_NOTEBOOK(city_dialog_part(theirs, CDP_NOTEBOOK)), 2);
  close_dialog(theirs);
  EXPECT_EQ(city_dialog_last_page(), 2);
  open(mine);
  EXPECT_EQ(current_page(mine), 2);

  /* Control with Left and Right turns the pages. */
  GtkWidget *shell = city_dialog_part(mine, CDP_SHELL);

  EXPECT_TRUE(press_key(shell, GDK_Right, GDK_CONTROL_MASK));
  EXPECT_EQ(current_page(mine), 3);
  EXPECT_TRUE(press_key(shell, GDK_Left, GDK_CONTROL_MASK));
  EXPECT_EQ(current_page(mine), 2);
  // The default page outlives the dialog, so it goes back to the overview that this test expected
  // at its start.
  set_active(city_dialog_page_radio(mine, 0), true);
}

TEST_F(CityDialog, TradeRoutesListKnownAndUnknownPartners)
{
  // The partners are sent first, so that the client knows their names when the routes arrive.
  add_city(1202, 20, 10, "Brindlewick Hollow");
  add_city(1203, 30, 10, "Caldermoor Vessanby", 1);
  struct packet_city_info c = town_packet(1201, 0, 10, 10, TOWN);
  struct city *pcity = open(send_city(c));

  EXPECT_EQ(label_text(city_dialog_part(pcity, CDP_TRADELIST)),
            "No trade routes exist.");

  c.trade[0] = 1202;
  c.trade_value[0] = 3;
  c.trade[1] = 1203;
  c.trade_value[1] = 4;
  // Slot 2 stays empty, so the list must skip a gap and not stop there. No city 1299 was sent,
  // which makes its name "Unknown", but its trade still counts: 3 + 4 + 2 = 9.
  c.trade[3] = 1299;
  c.trade_value[3] = 2;
  send_city(c);
  EXPECT_EQ(label_text(city_dialog_part(pcity, CDP_TRADELIST)),
            "Trade with Brindlewick Hollow gives 3 trade.\n"
            "Trade with Caldermoor Vessanby gives 4 trade.\n"
            "Trade with Unknown gives 2 trade.\n"
            "Total trade from trade route 9");
}

TEST_F(CityDialog, RenameSendsTheNewName)
{
  struct city *pcity = open(add_city(1301, 10, 10, "Ostrevanka Thulmere"));

  gtk_button_clicked(GTK_BUTTON(city_dialog_part(pcity, CDP_RENAME)));
  GtkWidget *shell = city_dialog_part(pcity, CDP_RENAME_SHELL);

  ASSERT_NE(shell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shell)), "Rename City");

  GtkWidget *entry =
      static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(shell), "iinput"));

  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Ostrevanka Thulmere");
  gtk_entry_set_text(GTK_ENTRY(entry), "Vellmarsh on the Tarrow");
  received();
  // Activating the entry is what Enter does. It closes the question, so the entry must not be used
  // afterwards.
  gtk_widget_activate(entry);
  EXPECT_EQ(city_dialog_part(pcity, CDP_RENAME_SHELL), nullptr);

  auto sent = requests(PACKET_CITY_RENAME);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_STREQ(sent[0].name, "Vellmarsh on the Tarrow");
}

TEST_F(CityDialog, CityMapClickTogglesAWorker)
{
  struct city *pcity = open(add_city(1401, 10, 10, "Ostrevanka Thulmere"));
  int cx, cy;

  // Cell (1, 2) lies just west of the centre (2, 2) and is not worked in this city, so the click
  // asks for a worker. Half a tile is added to the position to hit the middle of the cell.
  city_to_canvas_pos(&cx, &cy, 1, 2);
  received();
  send_button(city_dialog_part(pcity, CDP_MAP_EBOX), GDK_BUTTON_PRESS, 1,
              cx + NORMAL_TILE_WIDTH / 2, cy + NORMAL_TILE_HEIGHT / 2);
  auto sent = requests(PACKET_CITY_MAKE_WORKER);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].worker_x, 1);
  EXPECT_EQ(sent[0].worker_y, 2);
}

TEST_F(CityDialog, ARemovedCityClosesItsDialog)
{
  struct city *pcity = open(add_city(1501, 10, 10, "Ostrevanka Thulmere"));

  ASSERT_TRUE(city_dialog_is_open(pcity));
  remove_city(1501);
  pump();
  EXPECT_EQ(find_city_by_id(1501), nullptr);
  EXPECT_EQ(city_dialog_part(pcity, CDP_SHELL), nullptr);

  /* reset_city_dialogs leaves none open. */
  struct city *other = open(add_city(1502, 20, 10, "Brindlewick Hollow"));

  // Unlike the removal above, the city still exists here and only its dialog goes.
  reset_city_dialogs();
  pump();
  EXPECT_FALSE(city_dialog_is_open(other));
}

} // namespace
