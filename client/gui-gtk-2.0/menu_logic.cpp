/* The main menu's table and the state update_menus gives it. */
#include "menu_logic.h"

#include <cstdio>
#include <cstring>

#include "control.h"
#include "game.h"
#include "government.h"
#include "map.h"
#include "options.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

// Holds the main menu as plain data and works out, from the client's state and the unit in focus,
// how its items should look. The entry table describes the items and their callback groups. The
// update computation reads the game, the drawing options and the focus unit, then appends
// sensitivity, check marks and labels to the lists of a menu_update, without touching a widget.
// Those lists are ordered: a path may occur twice, and the lookup methods let the later value win.
// The two sides meet only through path strings, so the texts must agree.
constexpr const char *BRANCH = "<Branch>";
constexpr const char *TEAROFF = "<Tearoff>";
constexpr const char *SEP = "<Separator>";
constexpr const char *CHECK = "<CheckItem>";
constexpr const char *ITEM = "";

// A parent comes before its children here. Branches, tearoffs and separators carry action 0 and
// MG_NONE; Quit also has action 0 and is told apart by its MG_QUIT group. The update code names an
// item by its path here, with the underscores dropped and "<main>" put in front: "/_Orders/Build
// _Road" becomes "<main>/Orders/Build Road". Changing a path here therefore means changing it
// there and in view_checks too.
const std::vector<struct menu_entry> entries = {
    /* Game */
    {"/_Game", nullptr, 0, BRANCH, MG_NONE},
    {"/_Game/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_Game/_Local Options", nullptr, MENU_GAME_OPTIONS, ITEM, MG_GAME},
    {"/_Game/Messa_ge Options", nullptr, MENU_GAME_MSG_OPTIONS, ITEM, MG_GAME},
    {"/_Game/_Save Settings", nullptr, MENU_GAME_SAVE_SETTINGS, ITEM, MG_GAME},
    {"/_Game/sep1", nullptr, 0, SEP, MG_NONE},
    {"/_Game/Server Opt _initial", nullptr, MENU_GAME_SERVER_OPTIONS1, ITEM,
     MG_GAME},
    {"/_Game/Server Opt _ongoing", nullptr, MENU_GAME_SERVER_OPTIONS2, ITEM,
     MG_GAME},
    {"/_Game/sep2", nullptr, 0, SEP, MG_NONE},
    {"/_Game/_Export Log", nullptr, MENU_GAME_OUTPUT_LOG, ITEM, MG_GAME},
    {"/_Game/_Clear Log", nullptr, MENU_GAME_CLEAR_OUTPUT, ITEM, MG_GAME},
    {"/_Game/sep3", nullptr, 0, SEP, MG_NONE},
    {"/_Game/_Disconnect", nullptr, MENU_GAME_DISCONNECT, ITEM, MG_GAME},
    {"/_Game/_Quit", "<control>q", 0, ITEM, MG_QUIT},
    /* Kingdom */
    {"/_Kingdom", nullptr, 0, BRANCH, MG_NONE},
    {"/_Kingdom/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_Kingdom/_Tax Rates", "<shift>t", MENU_KINGDOM_TAX_RATE, ITEM,
     MG_KINGDOM},
    {"/_Kingdom/sep1", nullptr, 0, SEP, MG_NONE},
    {"/_Kingdom/_Find City", "<shift>f", MENU_KINGDOM_FIND_CITY, ITEM,
     MG_KINGDOM},
    {"/_Kingdom/Work_lists", "<shift>l", MENU_KINGDOM_WORKLISTS, ITEM,
     MG_KINGDOM},
    {"/_Kingdom/sep2", nullptr, 0, SEP, MG_NONE},
    {"/_Kingdom/_Government", nullptr, 0, BRANCH, MG_NONE},
    {"/_Kingdom/_Government/_Revolution", "<shift>r", MENU_KINGDOM_REVOLUTION,
     ITEM, MG_KINGDOM},
    {"/_Kingdom/_Government/sep1", nullptr, 0, SEP, MG_NONE},
    /* View */
    {"/_View", nullptr, 0, BRANCH, MG_NONE},
    {"/_View/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_View/Map _Grid", "<control>g", MENU_VIEW_SHOW_MAP_GRID, CHECK,
     MG_VIEW},
    {"/_View/National _Borders", "<control>b", MENU_VIEW_SHOW_NATIONAL_BORDERS,
     CHECK, MG_VIEW},
    {"/_View/City _Names", "<control>n", MENU_VIEW_SHOW_CITY_NAMES, CHECK,
     MG_VIEW},
    {"/_View/City G_rowth", "<control>r", MENU_VIEW_SHOW_CITY_GROWTH_TURNS,
     CHECK, MG_VIEW},
    {"/_View/City _Productions", "<control>p", MENU_VIEW_SHOW_CITY_PRODUCTIONS,
     CHECK, MG_VIEW},
    {"/_View/sep1", nullptr, 0, SEP, MG_NONE},
    {"/_View/Terrain", nullptr, MENU_VIEW_SHOW_TERRAIN, CHECK, MG_VIEW},
    {"/_View/Coastline", nullptr, MENU_VIEW_SHOW_COASTLINE, CHECK, MG_VIEW},
    {"/_View/Improvements", nullptr, 0, BRANCH, MG_NONE},
    {"/_View/Improvements/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_View/Improvements/Roads & Rails", nullptr, MENU_VIEW_SHOW_ROADS_RAILS,
     CHECK, MG_VIEW},
    {"/_View/Improvements/Irrigation", nullptr, MENU_VIEW_SHOW_IRRIGATION,
     CHECK, MG_VIEW},
    {"/_View/Improvements/Mines", nullptr, MENU_VIEW_SHOW_MINES, CHECK,
     MG_VIEW},
    {"/_View/Improvements/Fortress & Airbase", nullptr,
     MENU_VIEW_SHOW_FORTRESS_AIRBASE, CHECK, MG_VIEW},
    {"/_View/Specials", nullptr, MENU_VIEW_SHOW_SPECIALS, CHECK, MG_VIEW},
    {"/_View/Pollution & Fallout", nullptr, MENU_VIEW_SHOW_POLLUTION, CHECK,
     MG_VIEW},
    {"/_View/Cities", nullptr, MENU_VIEW_SHOW_CITIES, CHECK, MG_VIEW},
    {"/_View/Units", nullptr, MENU_VIEW_SHOW_UNITS, CHECK, MG_VIEW},
    {"/_View/Focus Unit", nullptr, MENU_VIEW_SHOW_FOCUS_UNIT, CHECK, MG_VIEW},
    {"/_View/Fog of War", nullptr, MENU_VIEW_SHOW_FOG_OF_WAR, CHECK, MG_VIEW},
    {"/_View/sep2", nullptr, 0, SEP, MG_NONE},
    {"/_View/_Center View", "c", MENU_VIEW_CENTER_VIEW, ITEM, MG_VIEW},
    /* Orders */
    {"/_Orders", nullptr, 0, BRANCH, MG_NONE},
    {"/_Orders/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_Orders/_Build City", "b", MENU_ORDER_BUILD_CITY, ITEM, MG_ORDERS},
    {"/_Orders/Build _Road", "r", MENU_ORDER_ROAD, ITEM, MG_ORDERS},
    {"/_Orders/Build _Irrigation", "i", MENU_ORDER_IRRIGATE, ITEM, MG_ORDERS},
    {"/_Orders/Build _Mine", "m", MENU_ORDER_MINE, ITEM, MG_ORDERS},
    {"/_Orders/Transf_orm Terrain", "o", MENU_ORDER_TRANSFORM, ITEM,
     MG_ORDERS},
    {"/_Orders/Build _Fortress", "f", MENU_ORDER_FORTRESS, ITEM, MG_ORDERS},
    {"/_Orders/Build Airbas_e", "e", MENU_ORDER_AIRBASE, ITEM, MG_ORDERS},
    {"/_Orders/Clean _Pollution", "p", MENU_ORDER_POLLUTION, ITEM, MG_ORDERS},
    {"/_Orders/Clean _Nuclear Fallout", "n", MENU_ORDER_FALLOUT, ITEM,
     MG_ORDERS},
    {"/_Orders/sep1", nullptr, 0, SEP, MG_NONE},
    {"/_Orders/_Sentry", "s", MENU_ORDER_SENTRY, ITEM, MG_ORDERS},
    {"/_Orders/Pillage", "<shift>p", MENU_ORDER_PILLAGE, ITEM, MG_ORDERS},
    {"/_Orders/sep2", nullptr, 0, SEP, MG_NONE},
    {"/_Orders/Make _Homecity", "h", MENU_ORDER_HOMECITY, ITEM, MG_ORDERS},
    {"/_Orders/_Unload", "u", MENU_ORDER_UNLOAD, ITEM, MG_ORDERS},
    {"/_Orders/Wake up o_thers", "<shift>w", MENU_ORDER_WAKEUP_OTHERS, ITEM,
     MG_ORDERS},
    {"/_Orders/sep3", nullptr, 0, SEP, MG_NONE},
    {"/_Orders/_Auto Settler", "a", MENU_ORDER_AUTO_SETTLER, ITEM, MG_ORDERS},
    {"/_Orders/Auto E_xplore", "x", MENU_ORDER_AUTO_EXPLORE, ITEM, MG_ORDERS},
    {"/_Orders/_Connect", "<shift>c", MENU_ORDER_CONNECT, ITEM, MG_ORDERS},
    {"/_Orders/Patrol (_Q)", "q", MENU_ORDER_PATROL, ITEM, MG_ORDERS},
    {"/_Orders/_Go to", "g", MENU_ORDER_GOTO, ITEM, MG_ORDERS},
    {"/_Orders/Go\\/Airlift to City", "l", MENU_ORDER_GOTO_CITY, ITEM,
     MG_ORDERS},
    {"/_Orders/Return to nearest city", "<shift>g", MENU_ORDER_RETURN, ITEM,
     MG_ORDERS},
    {"/_Orders/sep4", nullptr, 0, SEP, MG_NONE},
    {"/_Orders/Disband Unit", "<shift>d", MENU_ORDER_DISBAND, ITEM, MG_ORDERS},
    {"/_Orders/Diplomat\\/Spy Actions", "d", MENU_ORDER_DIPLOMAT_DLG, ITEM,
     MG_ORDERS},
    {"/_Orders/Explode Nuclear", "<shift>n", MENU_ORDER_NUKE, ITEM, MG_ORDERS},
    {"/_Orders/sep5", nullptr, 0, SEP, MG_NONE},
    {"/_Orders/_Wait", "w", MENU_ORDER_WAIT, ITEM, MG_ORDERS},
    {"/_Orders/Done", "space", MENU_ORDER_DONE, ITEM, MG_ORDERS},
    /* Reports */
    {"/_Reports", nullptr, 0, BRANCH, MG_NONE},
    {"/_Reports/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_Reports/_Cities", "F1", MENU_REPORT_CITIES, ITEM, MG_REPORTS},
    {"/_Reports/_Units", "F2", MENU_REPORT_UNITS, ITEM, MG_REPORTS},
    {"/_Reports/_Players", "F3", MENU_REPORT_PLAYERS, ITEM, MG_REPORTS},
    {"/_Reports/_Economy", "F5", MENU_REPORT_ECONOMY, ITEM, MG_REPORTS},
    {"/_Reports/_Science", "F6", MENU_REPORT_SCIENCE, ITEM, MG_REPORTS},
    {"/_Reports/sep1", nullptr, 0, SEP, MG_NONE},
    {"/_Reports/_Wonders of the World", "F7", MENU_REPORT_WOW, ITEM,
     MG_REPORTS},
    {"/_Reports/_Top Five Cities", "F8", MENU_REPORT_TOP_CITIES, ITEM,
     MG_REPORTS},
    {"/_Reports/_Messages", "F9", MENU_REPORT_MESSAGES, ITEM, MG_REPORTS},
    {"/_Reports/_Demographics", "F11", MENU_REPORT_DEMOGRAPHIC, ITEM,
     MG_REPORTS},
    {"/_Reports/S_paceship", "F12", MENU_REPORT_SPACESHIP, ITEM, MG_REPORTS},
    /* Help */
    {"/_Help", nullptr, 0, BRANCH, MG_NONE},
    {"/_Help/tearoff1", nullptr, 0, TEAROFF, MG_NONE},
    {"/_Help/Language_s", nullptr, MENU_HELP_LANGUAGES, ITEM, MG_HELP},
    {"/_Help/Co_nnecting", nullptr, MENU_HELP_CONNECTING, ITEM, MG_HELP},
    {"/_Help/C_ontrols", nullptr, MENU_HELP_CONTROLS, ITEM, MG_HELP},
    {"/_Help/C_hatline", nullptr, MENU_HELP_CHATLINE, ITEM, MG_HELP},
    {"/_Help/_Worklist Editor", nullptr, MENU_HELP_WORKLIST_EDITOR, ITEM,
     MG_HELP},
    {"/_Help/Citizen _Management", nullptr, MENU_HELP_CMA, ITEM, MG_HELP},
    {"/_Help/_Playing", nullptr, MENU_HELP_PLAYING, ITEM, MG_HELP},
    {"/_Help/sep1", nullptr, 0, SEP, MG_NONE},
    {"/_Help/City _Improvements", nullptr, MENU_HELP_IMPROVEMENTS, ITEM,
     MG_HELP},
    {"/_Help/_Units", nullptr, MENU_HELP_UNITS, ITEM, MG_HELP},
    {"/_Help/Com_bat", nullptr, MENU_HELP_COMBAT, ITEM, MG_HELP},
    {"/_Help/_ZOC", nullptr, MENU_HELP_ZOC, ITEM, MG_HELP},
    {"/_Help/Techno_logy", nullptr, MENU_HELP_TECH, ITEM, MG_HELP},
    {"/_Help/_Terrain", nullptr, MENU_HELP_TERRAIN, ITEM, MG_HELP},
    {"/_Help/Won_ders", nullptr, MENU_HELP_WONDERS, ITEM, MG_HELP},
    {"/_Help/_Government", nullptr, MENU_HELP_GOVERNMENT, ITEM, MG_HELP},
    {"/_Help/Happin_ess", nullptr, MENU_HELP_HAPPINESS, ITEM, MG_HELP},
    {"/_Help/Space _Race", nullptr, MENU_HELP_SPACE_RACE, ITEM, MG_HELP},
    {"/_Help/sep2", nullptr, 0, SEP, MG_NONE},
    {"/_Help/_Copying", nullptr, MENU_HELP_COPYING, ITEM, MG_HELP},
    {"/_Help/_About", nullptr, MENU_HELP_ABOUT, ITEM, MG_HELP},
};

// Ties a Help action id to a topic title. The title is stored apart from the menu path because the
// two can differ: "Citizen _Management" in the menu goes with "Citizen Management Agent" here.
struct help_topic {
  int action;
  const char *topic;
};

// There is one row for each MENU_HELP_ id. A new Help item needs a row here as well as one in
// entries, or its lookup yields nullptr.
constexpr struct help_topic help_topics[] = {
    {MENU_HELP_LANGUAGES, "Languages"},
    {MENU_HELP_CONNECTING, "Connecting"},
    {MENU_HELP_CONTROLS, "Controls"},
    {MENU_HELP_CHATLINE, "Chatline"},
    {MENU_HELP_WORKLIST_EDITOR, "Worklist Editor"},
    {MENU_HELP_CMA, "Citizen Management Agent"},
    {MENU_HELP_PLAYING, "Strategy and tactics"},
    {MENU_HELP_IMPROVEMENTS, "City Improvements"},
    {MENU_HELP_UNITS, "Units"},
    {MENU_HELP_COMBAT, "Combat"},
    {MENU_HELP_ZOC, "Zones of Control"},
    {MENU_HELP_TECH, "Technology"},
    {MENU_HELP_TERRAIN, "Terrain"},
    {MENU_HELP_WONDERS, "Wonders of the World"},
    {MENU_HELP_GOVERNMENT, "Government"},
    {MENU_HELP_HAPPINESS, "Happiness"},
    {MENU_HELP_SPACE_RACE, "Space Race"},
    {MENU_HELP_COPYING, "Copying"},
    {MENU_HELP_ABOUT, "About"},
};

/* View check items and their options, in menu order. */
struct view_check {
  // Uses the "<main>" form without underscores, since it is copied unchanged into the active list.
  const char *path;
  // A pointer rather than a value, so each update reads the option as it stands at that moment.
  const bool *option;
};

// Matches the "<CheckItem>" rows of entries one for one. A check item left out here would get no
// check mark value from compute_menu_update.
const struct view_check view_checks[] = {
    {"<main>/View/Map Grid", &draw_map_grid},
    {"<main>/View/National Borders", &draw_borders},
    {"<main>/View/City Names", &draw_city_names},
    {"<main>/View/City Growth", &draw_city_growth},
    {"<main>/View/City Productions", &draw_city_productions},
    {"<main>/View/Terrain", &draw_terrain},
    {"<main>/View/Coastline", &draw_coastline},
    {"<main>/View/Improvements/Roads & Rails", &draw_roads_rails},
    {"<main>/View/Improvements/Irrigation", &draw_irrigation},
    {"<main>/View/Improvements/Mines", &draw_mines},
    {"<main>/View/Improvements/Fortress & Airbase", &draw_fortress_airbase},
    {"<main>/View/Specials", &draw_specials},
    {"<main>/View/Pollution & Fallout", &draw_pollution},
    {"<main>/View/Cities", &draw_cities},
    {"<main>/View/Units", &draw_units},
    {"<main>/View/Focus Unit", &draw_focus_unit},
    {"<main>/View/Fog of War", &draw_fog_of_war},
};

} // namespace

// Hands out a reference to the one table, which lives until the program ends. The vector is built
// during static initialisation, so initialisers of globals in other files must not rely on it.
const std::vector<struct menu_entry> &menu_entries(void)
{
  return entries;
}

// Searches the short table in sequence. Ids from other menus, and 0, match no row and fall through
// to nullptr, so callers have to allow for that.
const char *help_menu_topic(int action)
{
  for (const struct help_topic &t : help_topics) {
    if (t.action == action) {
      return t.topic;
    }
  }
  return nullptr;
}

// Drops every underscore, so "/_Game/Messa_ge Options" becomes "/Game/Message Options". The result
// is overwritten by the next call: copy it before converting a second path. It must not be used
// from two threads at once.
const char *menu_path_remove_uline(const char *path)
{
  static char res[100];
  size_t j = 0;

  // The limit is on characters written, not read, so dropped underscores use up no room. Copying
  // stops at 99 characters, which keeps the last byte for the terminator; a longer path is cut
  // silently.
  for (size_t i = 0; path[i] != '\0' && j + 1 < sizeof(res); i++) {
    if (path[i] != '_') {
      res[j++] = path[i];
    }
  }
  res[j] = '\0';
  return res;
}

namespace {

/* The last value set for the path: 1, 0, or -1 when none was set. */
int last_flag(const std::vector<std::pair<std::string, bool>> &flags,
              const std::string &path)
{
  int v = -1;

  for (const auto &[p, on] : flags) {
    if (p == path) {
      // The search goes on after a match so that a later entry overrides an earlier one. With
      // orders allowed but no focus unit, "<main>/Orders" is listed first as true and then as
      // false, and the answer is 0.
      v = on ? 1 : 0;
    }
  }
  return v;
}

} // namespace

// Compares whole strings, so the path needs its "<main>" prefix and no underscores. A result of -1
// tells "not mentioned" apart from "set insensitive".
int menu_update::sensitive_of(const std::string &path) const
{
  return last_flag(sensitive, path);
}

// Only the paths in view_checks can give 0 or 1 here, and only when the client could change its
// view; others give -1.
int menu_update::active_of(const std::string &path) const
{
  return last_flag(active, path);
}

// Follows the same last-one-wins rule as the flags. No empty label is ever computed, so an empty
// result from a computed update means that none was set for the path.
std::string menu_update::label_of(const std::string &path) const
{
  std::string v;

  for (const auto &[p, text] : labels) {
    if (p == path) {
      v = text;
    }
  }
  return v;
}

// Works in stages and returns as soon as the rest has no meaning: first the view must be
// changeable, then orders must be allowed, then a unit must be in focus. Each stage adds entries
// only for what it could decide, so a path may be missing from the result. The labels are filled
// only when all three conditions hold.
struct menu_update compute_menu_update(void)
{
  struct menu_update u;
  auto sens = [&u](const char *path, bool on) {
    u.sensitive.emplace_back(path, on);
  };

  // Without a changeable view the four menus are switched off as a whole. The check marks stay
  // unset and rebuild_governments stays false, so nothing below reads game data in this state.
  if (!can_client_change_view()) {
    sens("<main>/Reports", false);
    sens("<main>/Kingdom", false);
    sens("<main>/View", false);
    sens("<main>/Orders", false);
    return u;
  }

  u.rebuild_governments = true;

  const bool orders = can_client_issue_orders();

  sens("<main>/Reports", true);
  sens("<main>/Kingdom", true);
  sens("<main>/View", true);
  // This is a first value for the whole menu; the missing focus unit case below appends a second
  // one that overrides it.
  sens("<main>/Orders", orders);
  sens("<main>/Kingdom/Tax Rates", orders);
  sens("<main>/Kingdom/Worklists", orders);
  sens("<main>/Kingdom/Government", orders);
  sens("<main>/Kingdom/Find City", true);
  // The pointer is tested first because there may be no player; the item is then insensitive.
  sens("<main>/Reports/Spaceship",
       game.player_ptr && game.player_ptr->spaceship.state != SSHIP_NONE);

  // Check marks are set even for items made insensitive just below. With draw_terrain and
  // draw_coastline both on, Coastline is ticked but cannot be clicked.
  for (const struct view_check &c : view_checks) {
    u.active.emplace_back(c.path, *c.option);
  }
  // These four items depend on something else: borders on the game setting, growth on city names
  // being drawn, coastline on terrain not being drawn, and the focus unit on units not being
  // drawn.
  sens("<main>/View/National Borders", game.borders > 0);
  sens("<main>/View/City Growth", draw_city_names);
  sens("<main>/View/Coastline", !draw_terrain);
  sens("<main>/View/Focus Unit", !draw_units);

  if (!orders) {
    return u;
  }

  struct unit *punit = get_unit_in_focus();

  // Everything below dereferences punit, so this return has to come before any unit test.
  if (!punit) {
    sens("<main>/Orders", false);
    return u;
  }

  const int x = punit->x, y = punit->y;
  auto can = [punit](enum unit_activity act) {
    return can_unit_do_activity(punit, act);
  };

  // One item serves several actions, so it is sensitive if any of them is possible. The label
  // chosen further down says which one is offered. The road, fortress and pollution items are
  // shared in the same way.
  sens("<main>/Orders/Build City",
       can_unit_add_or_build_city(punit)
           || unit_can_help_build_wonder_here(punit));
  sens("<main>/Orders/Build Road", can(ACTIVITY_ROAD) || can(ACTIVITY_RAILROAD)
                                       || unit_can_est_traderoute_here(punit));
  sens("<main>/Orders/Build Irrigation", can(ACTIVITY_IRRIGATE));
  sens("<main>/Orders/Build Mine", can(ACTIVITY_MINE));
  sens("<main>/Orders/Transform Terrain", can(ACTIVITY_TRANSFORM));
  sens("<main>/Orders/Build Fortress",
       can(ACTIVITY_FORTRESS) || can(ACTIVITY_FORTIFYING));
  sens("<main>/Orders/Build Airbase", can(ACTIVITY_AIRBASE));
  sens("<main>/Orders/Clean Pollution",
       can(ACTIVITY_POLLUTION) || can_unit_paradrop(punit));
  sens("<main>/Orders/Clean Nuclear Fallout", can(ACTIVITY_FALLOUT));
  sens("<main>/Orders/Sentry", can(ACTIVITY_SENTRY));
  sens("<main>/Orders/Pillage", can(ACTIVITY_PILLAGE));
  sens("<main>/Orders/Disband Unit", !unit_flag(punit, F_UNDISBANDABLE));
  sens("<main>/Orders/Make Homecity", can_unit_change_homecity(punit));
  sens("<main>/Orders/Unload", get_transporter_capacity(punit) > 0);
  sens("<main>/Orders/Wake up others",
       is_unit_activity_on_tile(ACTIVITY_SENTRY, x, y));
  sens("<main>/Orders/Auto Settler", can_unit_do_auto(punit));
  sens("<main>/Orders/Auto Explore", can(ACTIVITY_EXPLORE));
  sens("<main>/Orders/Connect", can_unit_do_connect(punit, ACTIVITY_IDLE));
  sens("<main>/Orders/Patrol (Q)", can(ACTIVITY_PATROL));
  // Air units and helicopters are both excluded; either test being true disables the item.
  sens("<main>/Orders/Return to nearest city",
       !(is_air_unit(punit) || is_heli_unit(punit)));
  // The path keeps the backslash before the slash, as in entries, because a bare slash would start
  // a new menu level. The unit type is tested first, so the action check runs only for diplomat
  // units.
  sens("<main>/Orders/Diplomat\\/Spy Actions",
       is_diplomat_unit(punit)
           && diplomat_can_do_action(punit, DIPLOMAT_ANY_ACTION, x, y));
  sens("<main>/Orders/Explode Nuclear", unit_flag(punit, F_NUCLEAR));

  // Paths are written without underscores, but the texts carry them, since a new text also sets
  // the new mnemonic.
  auto label = [&u](const char *path, const char *text) {
    u.labels.emplace_back(path, text);
  };

  // The order decides for a unit with several flags: helping a wonder wins over joining a city.
  // "Add to City" also needs a city on the unit's tile; otherwise the plain text comes back, which
  // undoes a label set for an earlier unit.
  if (unit_flag(punit, F_HELP_WONDER)) {
    label("<main>/Orders/Build City", "Help _Build Wonder");
  } else if (unit_flag(punit, F_CITIES) && map_get_city(x, y)) {
    label("<main>/Orders/Build City", "Add to City (_B)");
  } else {
    label("<main>/Orders/Build City", "_Build City");
  }

  // Trade units come first again. Settlers see "Build _Railroad" only where the tile already has a
  // road.
  if (unit_flag(punit, F_TRADE_ROUTE)) {
    label("<main>/Orders/Build Road", "Make Trade _Route");
  } else if (unit_flag(punit, F_SETTLERS) && map_has_special(x, y, S_ROAD)) {
    label("<main>/Orders/Build Road", "Build _Railroad");
  } else {
    label("<main>/Orders/Build Road", "Build _Road");
  }

  const enum tile_terrain_type ttype = map_get_terrain(x, y);
  const struct tile_type *tinfo = get_tile_type(ttype);
  /* A work that turns the tile into another terrain names it; labels
   * are cut to 127 bytes. */
  auto change = [ttype](enum tile_terrain_type result, const char *before,
                        const char *after) -> std::string {
    // An empty string means that the work leaves the terrain as it is, either because there is no
    // result terrain or because it equals the present one. The callers then use their ordinary
    // label.
    if (result == T_LAST || result == ttype) {
      return "";
    }
    // The name is wrapped in a std::string because two plain C strings cannot be joined with +.
    // With a mining result named "Hills" the whole text is "Change to Hills (_M)".
    return (before + std::string(get_tile_type(result)->terrain_name) + after)
        .substr(0, 127);
  };
  const std::string irrigate =
      change(tinfo->irrigation_result, "Change to ", " (_I)");
  const std::string mine = change(tinfo->mining_result, "Change to ", " (_M)");
  // The mnemonic sits in the leading text here, so no suffix is needed as it is for the other two.
  const std::string transform =
      change(tinfo->transform_result, "Transf_orm to ", "");

  // A terrain change takes precedence over farmland. Farmland is offered only if the tile is
  // already irrigated and the player knows a technology with the farmland flag.
  if (!irrigate.empty()) {
    label("<main>/Orders/Build Irrigation", irrigate.c_str());
  } else if (map_has_special(x, y, S_IRRIGATION)
             && player_knows_techs_with_flag(game.player_ptr, TF_FARMLAND)) {
    label("<main>/Orders/Build Irrigation", "Bu_ild Farmland");
  } else {
    label("<main>/Orders/Build Irrigation", "Build _Irrigation");
  }
  label("<main>/Orders/Build Mine",
        mine.empty() ? "Build _Mine" : mine.c_str());
  label("<main>/Orders/Transform Terrain",
        transform.empty() ? "Transf_orm Terrain" : transform.c_str());

  // When the unit could do both, fortifying gives the label.
  label("<main>/Orders/Build Fortress",
        can(ACTIVITY_FORTIFYING) ? "_Fortify" : "Build _Fortress");
  label("<main>/Orders/Clean Pollution",
        unit_flag(punit, F_PARATROOPERS) ? "_Paradrop" : "Clean _Pollution");
  label("<main>/Orders/Auto Settler",
        unit_flag(punit, F_SETTLERS) ? "_Auto Settler" : "_Auto Attack");

  // Orders are allowed at this point, so this repeats the earlier value; it places the menu's own
  // entry after those of its items.
  sens("<main>/Orders", true);
  return u;
}
