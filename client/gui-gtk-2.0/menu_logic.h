/* The main menu without widgets: its table of entries, and what
 * update_menus sets (sensitivity, check marks and labels) for the client's
 * state and focus unit. */
#pragma once

#include <string>
#include <vector>

enum MenuID {
  MENU_END_OF_LIST = 0,

  MENU_GAME_OPTIONS = 1,
  MENU_GAME_MSG_OPTIONS,
  MENU_GAME_SAVE_SETTINGS,
  MENU_GAME_SERVER_OPTIONS1,
  MENU_GAME_SERVER_OPTIONS2,
  MENU_GAME_OUTPUT_LOG,
  MENU_GAME_CLEAR_OUTPUT,
  MENU_GAME_DISCONNECT,

  MENU_KINGDOM_TAX_RATE = 10,
  MENU_KINGDOM_FIND_CITY,
  MENU_KINGDOM_WORKLISTS,
  MENU_KINGDOM_REVOLUTION,

  MENU_VIEW_SHOW_MAP_GRID = 14,
  MENU_VIEW_SHOW_NATIONAL_BORDERS,
  MENU_VIEW_SHOW_CITY_NAMES,
  MENU_VIEW_SHOW_CITY_GROWTH_TURNS,
  MENU_VIEW_SHOW_CITY_PRODUCTIONS,
  MENU_VIEW_SHOW_TERRAIN,
  MENU_VIEW_SHOW_COASTLINE,
  MENU_VIEW_SHOW_ROADS_RAILS,
  MENU_VIEW_SHOW_IRRIGATION,
  MENU_VIEW_SHOW_MINES,
  MENU_VIEW_SHOW_FORTRESS_AIRBASE,
  MENU_VIEW_SHOW_SPECIALS,
  MENU_VIEW_SHOW_POLLUTION,
  MENU_VIEW_SHOW_CITIES,
  MENU_VIEW_SHOW_UNITS,
  MENU_VIEW_SHOW_FOCUS_UNIT,
  MENU_VIEW_SHOW_FOG_OF_WAR,
  MENU_VIEW_CENTER_VIEW,

  MENU_ORDER_BUILD_CITY = 32,
  MENU_ORDER_ROAD,
  MENU_ORDER_IRRIGATE,
  MENU_ORDER_MINE,
  MENU_ORDER_TRANSFORM,
  MENU_ORDER_FORTRESS,
  MENU_ORDER_AIRBASE,
  MENU_ORDER_POLLUTION,
  MENU_ORDER_FALLOUT,
  MENU_ORDER_SENTRY,
  MENU_ORDER_PILLAGE,
  MENU_ORDER_HOMECITY,
  MENU_ORDER_UNLOAD,
  MENU_ORDER_WAKEUP_OTHERS,
  MENU_ORDER_AUTO_SETTLER,
  MENU_ORDER_AUTO_EXPLORE,
  MENU_ORDER_CONNECT,
  MENU_ORDER_PATROL,
  MENU_ORDER_GOTO,
  MENU_ORDER_GOTO_CITY,
  MENU_ORDER_RETURN,
  MENU_ORDER_DISBAND,
  MENU_ORDER_DIPLOMAT_DLG,
  MENU_ORDER_NUKE,
  MENU_ORDER_WAIT,
  MENU_ORDER_DONE,

  MENU_REPORT_CITIES = 58,
  MENU_REPORT_UNITS,
  MENU_REPORT_PLAYERS,
  MENU_REPORT_ECONOMY,
  MENU_REPORT_SCIENCE,
  MENU_REPORT_WOW,
  MENU_REPORT_TOP_CITIES,
  MENU_REPORT_MESSAGES,
  MENU_REPORT_DEMOGRAPHIC,
  MENU_REPORT_SPACESHIP,

  MENU_HELP_LANGUAGES = 68,
  MENU_HELP_CONNECTING,
  MENU_HELP_CONTROLS,
  MENU_HELP_CHATLINE,
  MENU_HELP_WORKLIST_EDITOR,
  MENU_HELP_CMA,
  MENU_HELP_PLAYING,
  MENU_HELP_IMPROVEMENTS,
  MENU_HELP_UNITS,
  MENU_HELP_COMBAT,
  MENU_HELP_ZOC,
  MENU_HELP_TECH,
  MENU_HELP_TERRAIN,
  MENU_HELP_WONDERS,
  MENU_HELP_GOVERNMENT,
  MENU_HELP_HAPPINESS,
  MENU_HELP_SPACE_RACE,
  MENU_HELP_COPYING,
  MENU_HELP_ABOUT
};

/* Which callback an entry goes to. */
enum menu_group {
  MG_NONE,
  MG_GAME,
  MG_KINGDOM,
  MG_VIEW,
  MG_ORDERS,
  MG_REPORTS,
  MG_HELP,
  MG_QUIT
};

/* One item-factory entry: path ("/" between levels, "_" before the
 * mnemonic, "\/" a slash in a label), accelerator, action id, item type
 * ("<Branch>", "<Tearoff>", "<Separator>", "<CheckItem>" or "" for a plain
 * item), and the callback group. */
struct menu_entry {
  const char *path;
  const char *accelerator;
  int action;
  const char *item_type;
  enum menu_group group;
};

/* The 117 entries of the menu bar. */
const std::vector<struct menu_entry> &menu_entries(void);

/* The help topic of a Help menu action, or nullptr. */
const char *help_menu_topic(int action);

/* A path without mnemonic underscores (a static 100-byte buffer). */
const char *menu_path_remove_uline(const char *path);

/* What update_menus sets, in order; paths have the "<main>" prefix and no
 * underscores. */
struct menu_update {
  std::vector<std::pair<std::string, bool>> sensitive;
  std::vector<std::pair<std::string, bool>> active;
  std::vector<std::pair<std::string, std::string>> labels;
  /* The Government submenu is rebuilt (the game may be seen). */
  bool rebuild_governments = false;

  /* The last value set for a path (sensitive or active), or -1. */
  int sensitive_of(const std::string &path) const;
  int active_of(const std::string &path) const;
  /* The last label set for a path, or "". */
  std::string label_of(const std::string &path) const;
};

struct menu_update compute_menu_update(void);
