/* The GTK front end's logic that needs no display: menu sensitivity and
 * labels for the client's state and focus unit, the menu table, the
 * connection dialog's password states, the chat history, the status
 * panel's choices and texts, and the network character set. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "charset.h"
#include "chat_history.h"
#include "client_fixture.h"
#include "connectdlg_logic.h"
#include "control.h"
#include "game.h"
#include "government.h"
#include "mem.h"
#include "menu_logic.h"
#include "options.h"
#include "player.h"
#include "status_logic.h"
#include "terrain.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

// Unlike a fixture that starts the game in SetUp, this one leaves it to each test to call login()
// or start_game(), because the menus are also checked before the game runs. Hover mode and focus
// are client globals and are cleared at the end.
class MenuLogicTest : public ClientTest {
protected:
  void TearDown() override
  {
    set_hover_state(nullptr, HOVER_NONE);
    control_reset();
    ClientTest::TearDown();
  }
};

TEST_F(MenuLogicTest, PreGameLeavesOnlyGameAndHelpUsable)
{
  // Logging in without starting the game leaves the client connected but with no map to show, the
  // state in which the in-game menus must be grey.
  login();
  ASSERT_FALSE(can_client_change_view());

  const struct menu_update u = compute_menu_update();

  for (const char *menu : {"Reports", "Kingdom", "View", "Orders"}) {
    EXPECT_EQ(u.sensitive_of(std::string("<main>/") + menu), 0) << menu;
  }
  // 0 greys an entry and 1 enables it; -1 means that the update says nothing about the path, so
  // the entry stays as it is.
  EXPECT_EQ(u.sensitive_of("<main>/Game"), -1);
  EXPECT_EQ(u.sensitive_of("<main>/Help"), -1);
  EXPECT_FALSE(u.rebuild_governments);
  EXPECT_TRUE(u.active.empty());
  EXPECT_TRUE(u.labels.empty());
}

TEST_F(MenuLogicTest, RunningWithoutFocusUnitHasNoOrders)
{
  start_game();

  const struct menu_update u = compute_menu_update();

  EXPECT_EQ(u.sensitive_of("<main>/Reports"), 1);
  EXPECT_EQ(u.sensitive_of("<main>/Kingdom/Tax Rates"), 1);
  EXPECT_EQ(u.sensitive_of("<main>/Orders"), 0);
  EXPECT_TRUE(u.rebuild_governments);
  /* Every view check mark follows its option. */
  EXPECT_EQ(u.active.size(), 17u);
  EXPECT_EQ(u.active_of("<main>/View/City Names"), draw_city_names ? 1 : 0);
  // The coastline and focus unit entries matter when the fuller drawing is off, so each is enabled
  // exactly when draw_terrain or draw_units is not set.
  EXPECT_EQ(u.sensitive_of("<main>/View/Coastline"), draw_terrain ? 0 : 1);
  EXPECT_EQ(u.sensitive_of("<main>/View/Focus Unit"), draw_units ? 0 : 1);
}

TEST_F(MenuLogicTest, SettlerOnGrasslandReadsBuildCityAndIrrigation)
{
  start_game();
  land_around(10, 10, 2);
  server->deliver();

  struct unit *punit = add_unit(60, 10, 10, "Founders");

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);

  const struct menu_update u = compute_menu_update();

  EXPECT_EQ(u.sensitive_of("<main>/Orders"), 1);
  // The underscore in a label marks the letter used as the keyboard shortcut in the menu, so it
  // belongs to the expected text. The paths used as keys have none.
  EXPECT_EQ(u.label_of("<main>/Orders/Build City"), "_Build City");
  EXPECT_EQ(u.label_of("<main>/Orders/Build Road"), "Build _Road");
  /* Grassland irrigates to itself. */
  EXPECT_EQ(u.label_of("<main>/Orders/Build Irrigation"), "Build _Irrigation");
  EXPECT_EQ(u.label_of("<main>/Orders/Auto Settler"), "_Auto Settler");
  EXPECT_EQ(u.sensitive_of("<main>/Orders/Build City"), 1);
  EXPECT_EQ(u.sensitive_of("<main>/Orders/Explode Nuclear"), 0);
}

TEST_F(MenuLogicTest, SettlerOnARoadReadsRailroad)
{
  start_game();
  land_around(10, 10, 2);
  // The tile was already sent as plain grassland by land_around. This later packet for the same
  // place replaces it, so the order of the two matters.
  tile(10, 10, T_GRASSLAND, TILE_KNOWN, S_ROAD);
  server->deliver();

  struct unit *punit = add_unit(61, 10, 10, "Laborers");

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);
  EXPECT_EQ(compute_menu_update().label_of("<main>/Orders/Build Road"),
            "Build _Railroad");
}

TEST_F(MenuLogicTest, WorkThatChangesTheTerrainNamesTheNewTerrain)
{
  start_game();
  land_around(10, 10, 2);
  tile(10, 10, T_FOREST, TILE_KNOWN);
  server->deliver();

  struct unit *punit = add_unit(64, 10, 10, "Laborers");

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);

  const struct menu_update u = compute_menu_update();
  const struct tile_type *forest = get_tile_type(T_FOREST);
  // Terrain names come from the loaded rules, so the expected labels follow a changed ruleset
  // without an edit here.
  auto name_of = [](enum tile_terrain_type t) {
    return std::string(get_tile_type(t)->terrain_name);
  };

  // The check below holds a fixed form of label, "Change to ...", which is right as long as
  // irrigating forest yields another terrain. This stops the test at once if the rules say
  // otherwise.
  ASSERT_NE(forest->irrigation_result, T_FOREST);
  EXPECT_EQ(u.label_of("<main>/Orders/Build Irrigation"),
            "Change to " + name_of(forest->irrigation_result) + " (_I)");
  // Mining may leave the terrain alone or change it, and each case has its own label. When the
  // result is forest again the plain "Build _Mine" is expected.
  EXPECT_EQ(u.label_of("<main>/Orders/Build Mine"),
            forest->mining_result == T_FOREST
                ? std::string("Build _Mine")
                : "Change to " + name_of(forest->mining_result) + " (_M)");
}

TEST_F(MenuLogicTest, CaravanHelpsWondersAndMakesTradeRoutes)
{
  start_game();
  land_around(10, 10, 2);
  server->deliver();

  struct unit *punit = add_unit(62, 10, 10, "Trade Wagon");

  ASSERT_NE(punit, nullptr);
  set_unit_focus(punit);

  const struct menu_update u = compute_menu_update();

  // The menu path stays the same for all units and the label alone changes. Code that looks up an
  // entry must go by the path and not by the text shown.
  EXPECT_EQ(u.label_of("<main>/Orders/Build City"), "Help _Build Wonder");
  EXPECT_EQ(u.label_of("<main>/Orders/Build Road"), "Make Trade _Route");
  EXPECT_EQ(u.label_of("<main>/Orders/Auto Settler"), "_Auto Attack");
}

TEST_F(MenuLogicTest, ObserverHasReportsButNoOrders)
{
  start_game();
  aconnection.observer = true;

  const struct menu_update u = compute_menu_update();

  // The flag sits in the global connection, so it is put back as soon as the update has been
  // computed. The update is a value of its own and keeps what it found.
  aconnection.observer = false;
  EXPECT_EQ(u.sensitive_of("<main>/Reports"), 1);
  EXPECT_EQ(u.sensitive_of("<main>/View"), 1);
  for (const char *path :
       {"<main>/Orders", "<main>/Kingdom/Tax Rates",
        "<main>/Kingdom/Worklists", "<main>/Kingdom/Government"}) {
    EXPECT_EQ(u.sensitive_of(path), 0) << path;
  }
}

TEST(MenuTable, HasTheHundredAndSeventeenEntriesWithTheirAccelerators)
{
  const auto &entries = menu_entries();
  std::set<std::string> paths;
  std::set<int> actions;

  EXPECT_EQ(entries.size(), 117u);
  for (const struct menu_entry &e : entries) {
    // insert() reports false for a path or action that is already in the set, which is how
    // duplicates are found. Action 0 means no action and may repeat.
    EXPECT_TRUE(paths.insert(e.path).second) << e.path;
    if (e.action != 0) {
      EXPECT_TRUE(actions.insert(e.action).second) << e.path;
    }
  }
  /* Ids 1-8, 10-86 except none: 85 actions. */
  EXPECT_EQ(actions.size(), 85u);

  // An entry without an accelerator gives an empty text and an unknown path gives "?", so a
  // mistyped path cannot pass for an entry that has no key.
  auto accel_of = [&](const std::string &path) -> std::string {
    for (const struct menu_entry &e : entries) {
      if (path == e.path) {
        return e.accelerator ? e.accelerator : "";
      }
    }
    return "?";
  };

  EXPECT_EQ(accel_of("/_Game/_Quit"), "<control>q");
  EXPECT_EQ(accel_of("/_Orders/Done"), "space");
  EXPECT_EQ(accel_of("/_Reports/_Demographics"), "F11");
  EXPECT_EQ(accel_of("/_View/_Center View"), "c");
  EXPECT_EQ(accel_of("/_Kingdom/_Government/_Revolution"), "<shift>r");
  EXPECT_STREQ(help_menu_topic(MENU_HELP_CMA), "Citizen Management Agent");
  EXPECT_STREQ(menu_path_remove_uline("<main>/_View/City G_rowth"),
               "<main>/View/City Growth");
}

TEST(ConnectLogic, NewUserTypingTwoDifferentPasswordsIsAskedAgain)
{
  // The buffer belongs to the caller and carries the first password from one step to the next, so
  // the same one must be passed to each connect_action call.
  char kept[MAX_LEN_NAME] = "";
  struct auth_step a =
      auth_request_action(AUTH_NEWUSER_FIRST, LOGIN_TYPE, "", true);

  EXPECT_TRUE(a.show_password);
  EXPECT_EQ(a.next, NEW_PASSWORD_TYPE);

  struct connect_step s = connect_action(a.next, "first-pass", kept);

  EXPECT_EQ(s.next, VERIFY_PASSWORD_TYPE);
  EXPECT_STREQ(s.message, "Verify Password");
  EXPECT_FALSE(s.send_reply);

  // The second entry does not match the kept one. The dialog goes back to the first question with
  // an empty field, and nothing is sent to the server.
  s = connect_action(s.next, "other-pass", kept);
  EXPECT_EQ(s.next, NEW_PASSWORD_TYPE);
  EXPECT_STREQ(s.message, "Passwords don't match, enter password.");
  EXPECT_FALSE(s.send_reply);
  EXPECT_TRUE(s.clear_entry);

  // After a mismatch both entries are needed again: the first call keeps the new password, the
  // second compares it and asks for the reply. The state then stays at verify with the button off
  // while the server decides.
  s = connect_action(s.next, "second-pass", kept);
  s = connect_action(s.next, "second-pass", kept);
  EXPECT_EQ(s.next, VERIFY_PASSWORD_TYPE);
  EXPECT_TRUE(s.send_reply);
  EXPECT_TRUE(s.button_off);
  /* The kept copy is wiped once sent. */
  const char zeros[MAX_LEN_NAME] = {};

  // The whole buffer is compared, since a string check would stop at the first zero byte and miss
  // what is left behind it.
  EXPECT_EQ(memcmp(kept, zeros, sizeof(kept)), 0);
}

TEST(ConnectLogic, SavedPasswordGoesOnlyToTheDefaultServer)
{
  // The last argument tells whether this is the default server. With true the saved password is
  // sent without asking and the dialog state does not change; with false the same password is held
  // back and the user is asked.
  struct auth_step a =
      auth_request_action(AUTH_LOGIN_FIRST, LOGIN_TYPE, "saved-one", true);

  EXPECT_TRUE(a.send_saved);
  EXPECT_FALSE(a.show_password);
  EXPECT_EQ(a.next, LOGIN_TYPE);

  a = auth_request_action(AUTH_LOGIN_FIRST, LOGIN_TYPE, "saved-one", false);
  EXPECT_FALSE(a.send_saved);
  EXPECT_TRUE(a.show_password);
  EXPECT_EQ(a.next, ENTER_PASSWORD_TYPE);

  /* A wrong saved password comes back as a retry: the entry is shown. */
  a = auth_request_action(AUTH_LOGIN_RETRY, LOGIN_TYPE, "saved-one", true);
  // Sending the saved password again after a refusal would only fail again, so a retry asks the
  // user even on the default server.
  EXPECT_FALSE(a.send_saved);
  EXPECT_EQ(a.next, ENTER_PASSWORD_TYPE);

  char kept[MAX_LEN_NAME] = "";
  // An existing user types the password once, so the reply goes out in this step without a verify
  // round.
  const struct connect_step s = connect_action(ENTER_PASSWORD_TYPE, "x", kept);

  EXPECT_TRUE(s.send_reply);
  EXPECT_TRUE(s.button_off);
  EXPECT_EQ(s.next, ENTER_PASSWORD_TYPE);
  EXPECT_TRUE(connect_action(LOGIN_TYPE, "name", kept).connect);
}

// On page 0 the label follows the login state. On the other pages it is "Select" even while a
// password state is set.
TEST(ConnectLogic, ButtonLabelsByPageAndState)
{
  EXPECT_STREQ(connect_button_label(0, LOGIN_TYPE), "Connect");
  EXPECT_STREQ(connect_button_label(0, ENTER_PASSWORD_TYPE), "Next");
  EXPECT_STREQ(connect_button_label(1, LOGIN_TYPE), "Select");
  EXPECT_STREQ(connect_button_label(2, NEW_PASSWORD_TYPE), "Select");
}

TEST(ChatHistory, TheTwentyFirstLineDropsTheOldest)
{
  chat_history h;

  EXPECT_EQ(h.up(), nullptr); /* an empty history leaves the line */
  for (int i = 1; i <= 21; i++) {
    h.add("line " + std::to_string(i));
  }
  ASSERT_EQ(h.size(), 20u);
  EXPECT_EQ(h.at(0), "line 21");
  EXPECT_EQ(h.at(19), "line 2");

  // pos starts at -1, the line being typed. The calls take it to 0, 1, back to 0 and then to -1,
  // where down() gives null and stays.
  EXPECT_EQ(*h.up(), "line 21");
  EXPECT_EQ(*h.up(), "line 20");
  EXPECT_EQ(*h.down(), "line 21");
  EXPECT_EQ(h.down(), nullptr); /* past the newest: the line empties */
  EXPECT_EQ(h.pos, -1);
  EXPECT_EQ(h.down(), nullptr);

  for (int i = 0; i < 25; i++) {
    h.up();
  }
  EXPECT_EQ(h.pos, 19); /* stops at the oldest */
  // Adding a line also ends browsing, so the next up() starts from the newest again.
  h.add("new");
  EXPECT_EQ(h.pos, -1);
}

TEST(StatusLogic, RateIconsAndClicks)
{
  struct {
    int lux, sci;
    int elvis, sci_icons, tax_icons;
  } const cases[] = {{30, 40, 3, 4, 3}, {0, 0, 0, 0, 10}, {100, 0, 10, 0, 0}};

  for (const auto &c : cases) {
    int counts[CITIZEN_LAST] = {};

    // Each of the ten icons stands for ten points, in the order luxury, science, tax. For 30/40
    // that is icons 0 to 2, 3 to 6 and 7 to 9, hence 3, 4 and 3.
    for (int i = 0; i < 10; i++) {
      counts[rate_icon_kind(i, c.lux, c.sci)]++;
    }
    EXPECT_EQ(counts[CITIZEN_ELVIS], c.elvis) << c.lux << "/" << c.sci;
    EXPECT_EQ(counts[CITIZEN_SCIENTIST], c.sci_icons);
    EXPECT_EQ(counts[CITIZEN_TAXMAN], c.tax_icons);
  }

  /* The tenth icon with 30/30/40 moves ten points from tax to luxury. */
  int lux = 30, sci = 30, tax = 40;

  taxrates_step(9, &lux, &sci, &tax);
  EXPECT_EQ(lux, 40);
  EXPECT_EQ(sci, 30);
  EXPECT_EQ(tax, 30);
  // The rates are now 40/30/30, so icon 0 is a luxury icon and its click moves ten points from
  // luxury to science.
  taxrates_step(0, &lux, &sci, &tax);
  EXPECT_EQ(lux, 30);
  EXPECT_EQ(sci, 40);

  // Indicator steps are held to 0 to 7, so a value from outside cannot reach past the icons.
  EXPECT_EQ(clamp_indicator_step(9), 7);
  EXPECT_EQ(clamp_indicator_step(-3), 0);
  EXPECT_EQ(units_below_for_tile_width(136), 1);
  EXPECT_EQ(units_below_for_tile_width(30), 4);
  EXPECT_EQ(units_below_for_tile_width(64), 2);
}

/* What the player is told about the rates agrees with what the cities get:
 * for every government of the game's rules and every split the server
 * accepts, the panel shows the shares the city refresh hands out; outside
 * anarchy no accepted split is cut (so the rates dialog agrees too), and a
 * rate limit the help text names is the one the rules enforce. */
TEST_F(MenuLogicTest, RatesShownAgreeWithTheRulesAndTheHelp)
{
  start_game();
  server->deliver();
  // With a single government the loop would prove little about how the rates differ between them.
  ASSERT_GT(game.government_count, 1);

  struct player *me = game.player_ptr;
  // The loops write rates and government straight into the client's player. Both are copied first
  // and put back after the last round.
  const struct player_economic saved = me->economic;
  const int saved_gov = me->government;

  for (int g = 0; g < game.government_count; g++) {
    const struct government *gov = get_government(g);
    const int max = get_government_max_rate(g);
    const bool anarchy = g == game.government_when_anarchy;
    const std::string help = gov->helptext ? gov->helptext : "";

    SCOPED_TRACE(gov->name);
    me->government = g;
    /* "at most N%" or "above N%" in the help names the highest rate. */
    for (const char *word : {"at most ", "above "}) {
      // Each place where the word occurs is tried. "at most 60%" gives 60, which must equal the
      // enforced maximum; a word with no number after it gives 0 and is passed over.
      for (size_t at = help.find(word); at != std::string::npos;
           at = help.find(word, at + 1)) {
        const int n = atoi(help.c_str() + at + strlen(word));

        if (n > 0 && help.find('%', at) != std::string::npos) {
          EXPECT_EQ(n, max) << help;
        }
      }
    }
    if (anarchy) {
      EXPECT_NE(help.find("all trade becomes luxury"), std::string::npos)
          << help;
    }
    for (int sci = 0; sci <= max; sci += 10) {
      for (int lux = 0; lux <= max && sci + lux <= 100; lux += 10) {
        const int tax = 100 - sci - lux;

        // Two rates within the limit can leave too much for the third. With a maximum of 60,
        // science 0 and luxury 30 leave tax at 70, which is skipped.
        if (tax > max) {
          continue; /* the server refuses it */
        }
        me->economic.science = sci;
        me->economic.luxury = lux;
        me->economic.tax = tax;

        const struct tax_rates got = city_tax_rates(me, gov);
        // Under anarchy the stored rates do not count: the cities and the panel must both show 0
        // science, 100 luxury and 0 tax.
        const int shown_sci = anarchy ? 0 : sci;
        const int shown_lux = anarchy ? 100 : lux;
        const int shown_tax = anarchy ? 0 : tax;
        char want[64];

        EXPECT_EQ(got.science, shown_sci) << sci << "/" << lux << "/" << tax;
        EXPECT_EQ(got.luxury, shown_lux);
        EXPECT_EQ(got.tax, shown_tax);
        snprintf(want, sizeof(want), "Tax: %d Lux: %d Sci: %d", shown_tax,
                 shown_lux, shown_sci);
        EXPECT_NE(std::string(info_label_text()).find(want), std::string::npos)
            << info_label_text();
        // The popup writes the same three numbers without the spaces after the colons, so it needs
        // a pattern of its own.
        snprintf(want, sizeof(want), "Tax:%d Lux:%d Sci:%d", shown_tax,
                 shown_lux, shown_sci);
        EXPECT_NE(std::string(info_popup_text()).find(want), std::string::npos)
            << info_popup_text();
      }
    }
  }
  me->economic = saved;
  me->government = saved_gov;
}

TEST_F(MenuLogicTest, StatusTextsOfTheRunningGame)
{
  start_game();
  land_around(10, 10, 2);
  server->deliver();

  EXPECT_STREQ(timeout_label_text(), "off");
  EXPECT_NE(std::string(info_label_text()).find("\nGold: "),
            std::string::npos);

  /* The research as the server names it, and the ids that name none
   * (nothing chosen) shown as none, not a stop of the client. */
  for (const auto &[research, shown] :
       std::vector<std::pair<int, std::string>>{{A_UNKNOWN, "(Unknown)"},
                                                {A_UNSET, "None"},
                                                {A_NONE, "None"},
                                                {A_LAST + 5, "None"}}) {
    // The value is set directly, so ids that no packet need carry can be tried. A_LAST + 5 lies
    // past the table and must give "None" before it is used as an index.
    game.player_ptr->research.researching = research;
    EXPECT_EQ(researching_name(game.player_ptr), shown) << research;
    EXPECT_NE(std::string(info_popup_text()).find("Researching " + shown),
              std::string::npos)
        << research;
  }

  const char *title, *label;

  // Without a unit the title is empty, but the label still has three line breaks, the same four
  // lines as for a unit.
  unit_info_texts(nullptr, &title, &label);
  EXPECT_STREQ(title, "");
  EXPECT_STREQ(label, "\n\n\n");

  struct unit *punit = add_unit(63, 10, 10, "Founders");

  ASSERT_NE(punit, nullptr);
  unit_info_texts(punit, &title, &label);
  EXPECT_STREQ(title, "Founders ");
  /* Four lines whatever the tile holds. */
  EXPECT_EQ(std::count(label, label + strlen(label), '\n'), 3);
}

TEST(Charset, PlainAsciiLocalesSendLatinOne)
{
  // ANSI_X3.4-1968 is another name for ASCII. An ASCII locale is raised to ISO-8859-1, which keeps
  // all ASCII codes; UTF-8 passes through, and a charset given as the first argument wins over the
  // locale.
  EXPECT_STREQ(choose_network_charset(nullptr, "ANSI_X3.4-1968"),
               "ISO-8859-1");
  EXPECT_STREQ(choose_network_charset(nullptr, "ASCII"), "ISO-8859-1");
  EXPECT_STREQ(choose_network_charset(nullptr, "UTF-8"), "UTF-8");
  EXPECT_STREQ(choose_network_charset("KOI8-R", "ASCII"), "KOI8-R");
}

TEST(Charset, ConvertersRoundTripAndCut)
{
  char *saved = network_charset;
  char latin1[] = "ISO-8859-1";

  network_charset = latin1;

  size_t len = 0;
  // The text has five bytes in UTF-8, where the o with two dots takes c3 b6. In Latin-1 that
  // letter is the single byte f6, so four bytes go on the wire.
  char *wire = gui_charset::put_conv("K\xc3\xb6ln", &len);

  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(static_cast<unsigned char>(wire[1]), 0xf6);

  char back[16];

  EXPECT_TRUE(gui_charset::get_conv(back, sizeof(back), wire, len));
  EXPECT_STREQ(back, "K\xc3\xb6ln");

  char small[4];

  // The full text needs five bytes and a terminator. Four bytes hold K, the two-byte letter and
  // the terminator, so the call reports false yet leaves a valid, ended string of length 3.
  EXPECT_FALSE(gui_charset::get_conv(small, sizeof(small), wire, len));
  EXPECT_EQ(strlen(small), 3u);
  // put_conv gives its buffer to the caller, who frees it with qv_free.
  qv_free(wire);
  // network_charset points at a local array, so it has to be put back before this function
  // returns.
  network_charset = saved;
}

} // namespace
