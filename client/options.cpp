/* Client options: the option tables, the events table and the options
 * file. */
#include "options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "chatline_common.h"
#include "cityrepdata.h"
#include "cma_fec.h"
#include "datafile.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "player.h"
#include "registry.h"
#include "shared.h"
#include "support.h"
#include "tilespec.h"
#include "unittype.h"
#include "worklist.h"
#include "zyrclient.h"

// The string options must stay true arrays, not pointers: GEN_STR takes sizeof of the variable as
// the buffer length. The values given here also serve as defaults, because load_general_options
// passes the current value of each option as the fallback for a missing key.
char default_user_name[MAX_LEN_OPTION_STR] = "";
char default_server_host[MAX_LEN_OPTION_STR] = "localhost";
int default_server_port = 5555;
char default_metaserver[MAX_LEN_OPTION_STR] = "http://meta.zyr.invalid/";
char default_sound_set_name[MAX_LEN_OPTION_STR] = "stdsounds";
char default_sound_plugin_name[MAX_LEN_OPTION_STR] = "";
char default_tileset_name[MAX_LEN_OPTION_STR] = "";

bool solid_color_behind_units = false;
bool sound_bell_at_new_turn = false;
bool smooth_move_units = true;
int smooth_move_unit_steps = 3;
bool do_combat_animation = true;
bool ai_popup_windows = false;
bool ai_manual_turn_done = false;
bool auto_center_on_unit = true;
bool auto_center_on_combat = false;
bool wakeup_focus = true;
bool draw_diagonal_roads = true;
bool center_when_popup_city = true;
bool concise_city_production = false;
bool auto_turn_done = false;
bool meta_accelerators = true;
bool map_scrollbars = true;
bool dialogs_on_top = true;
bool ask_city_name = true;
bool popup_new_cities = true;

// These drawing switches are listed in view_options rather than in options, but both tables are
// stored under the same "client." prefix in the settings file.
bool draw_map_grid = false;
bool draw_city_names = true;
bool draw_city_growth = true;
bool draw_city_productions = false;
bool draw_terrain = true;
bool draw_coastline = false;
bool draw_roads_rails = true;
bool draw_irrigation = true;
bool draw_mines = true;
bool draw_fortress_airbase = true;
bool draw_specials = true;
bool draw_pollution = true;
bool draw_cities = true;
bool draw_units = true;
bool draw_focus_unit = false;
bool draw_fog_of_war = true;
bool draw_borders = true;

// One mask of MW_ flags per event, indexed by event number and not by row of the events table.
// init_messages_where sets the defaults and load_general_options may then replace them.
int messages_where[E_LAST];
// After init_messages_where this is a permutation of the event numbers 0 to E_LAST - 1, in the
// alphabetical order of their texts. It is all zeros before that call.
int sorted_events[E_LAST];

// The variable's name becomes the option's key through #name, so renaming a variable also renames
// its key in the settings file and old saved values are no longer found. The macro takes the list
// function before the callback but emits them the other way round, as the initialiser is
// positional and must follow the member order of client_option.
#define GEN_STR(name, descr, vals, cb)                                        \
  {                                                                           \
#name, descr, COT_STR, nullptr, nullptr, name, sizeof(name), cb, vals,    \
        nullptr                                                               \
  }
// Of the three value pointers just the integer one is set, which is why COT_INT must go with it:
// the load and save loops pick the pointer by the type alone.
#define GEN_INT(name, descr)                                                  \
  {                                                                           \
#name, descr, COT_INT, &name, nullptr, nullptr, 0, nullptr, nullptr,      \
        nullptr                                                               \
  }
// Same pattern with the address in the second pointer slot. The variable must be a bool, since its
// address is stored as it is.
#define GEN_BOOL(name, descr)                                                 \
  {                                                                           \
#name, descr, COT_BOOL, nullptr, &name, nullptr, 0, nullptr, nullptr,     \
        nullptr                                                               \
  }

// The loops in load_general_options and save_options stop at the entry whose name is null, so that
// entry must stay last. A new option is loaded and saved as soon as it has a row here.
struct client_option options[] = {
    GEN_STR(default_user_name, "Default player's login name", nullptr,
            nullptr),
    GEN_STR(default_server_host, "Default server", nullptr, nullptr),
    GEN_INT(default_server_port, "Default server's port"),
    GEN_STR(default_metaserver, "Default metaserver", nullptr, nullptr),
    GEN_STR(default_sound_set_name, "Default name of sound set",
            get_soundset_list, nullptr),
    GEN_STR(default_sound_plugin_name, "Default sound plugin",
            get_soundplugin_list, nullptr),
    GEN_STR(default_tileset_name, "Tileset", get_tileset_list,
            tilespec_reread_callback),
    GEN_BOOL(solid_color_behind_units, "Solid unit background color"),
    GEN_BOOL(sound_bell_at_new_turn, "Sound bell at new turn"),
    GEN_BOOL(smooth_move_units, "Smooth unit moves"),
    GEN_INT(smooth_move_unit_steps, "Smooth unit move steps"),
    GEN_BOOL(do_combat_animation, "Show combat animation"),
    GEN_BOOL(ai_popup_windows, "Popup dialogs in AI Mode"),
    GEN_BOOL(ai_manual_turn_done, "Manual Turn Done in AI Mode"),
    GEN_BOOL(auto_center_on_unit, "Auto Center on Units"),
    GEN_BOOL(auto_center_on_combat, "Auto Center on Combat"),
    GEN_BOOL(wakeup_focus, "Focus on Awakened Units"),
    GEN_BOOL(draw_diagonal_roads, "Draw Diagonal Roads/Rails"),
    GEN_BOOL(center_when_popup_city, "Center map when Popup city"),
    GEN_BOOL(concise_city_production, "Concise City Production"),
    GEN_BOOL(auto_turn_done, "End Turn when done moving"),
    GEN_BOOL(meta_accelerators, "Use Alt/Meta for accelerators (GTK+ only)"),
    GEN_BOOL(map_scrollbars, "Show Map Scrollbars (GTK+ only)"),
    GEN_BOOL(dialogs_on_top, "Keep dialogs on top (GTK+ 2.0 only)"),
    GEN_BOOL(ask_city_name, "Prompt for city names"),
    GEN_BOOL(popup_new_cities, "Pop up city dialog for new cities"),
    {nullptr, nullptr, COT_BOOL, nullptr, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
};
#undef GEN_STR
#undef GEN_INT
#undef GEN_BOOL

// As with the options above, the variable's name doubles as its key, so draw_map_grid is stored as
// client.draw_map_grid.
#define VIEW_OPTION(name)                                                     \
  {                                                                           \
#name, &name                                                              \
  }

// Ends with a null name, like options. Because both tables write keys of the form client.NAME, a
// name must not occur in both, or two variables would share one key.
struct view_option view_options[] = {
    VIEW_OPTION(draw_map_grid),    VIEW_OPTION(draw_city_names),
    VIEW_OPTION(draw_city_growth), VIEW_OPTION(draw_city_productions),
    VIEW_OPTION(draw_terrain),     VIEW_OPTION(draw_coastline),
    VIEW_OPTION(draw_roads_rails), VIEW_OPTION(draw_irrigation),
    VIEW_OPTION(draw_mines),       VIEW_OPTION(draw_fortress_airbase),
    VIEW_OPTION(draw_specials),    VIEW_OPTION(draw_pollution),
    VIEW_OPTION(draw_cities),      VIEW_OPTION(draw_units),
    VIEW_OPTION(draw_focus_unit),  VIEW_OPTION(draw_fog_of_war),
    VIEW_OPTION(draw_borders),     {nullptr, nullptr},
};
#undef VIEW_OPTION

namespace {

/* Every event kind: its enumerator name and its description. */
const struct {
  // Used just for the debug log of init_messages_where; look-ups go by the event member.
  const char *enum_name;
  // The text get_message_text returns. It also decides the place of the event in sorted_events and
  // is written as a comment beside the event's setting in the settings file.
  const char *descr;
  // The event number this row stands for. Rows are grouped by topic and need not follow the
  // numbering of the enum, so event_to_index is needed to get from an event to its row.
  enum event_type event;
} events[] = {
    {"E_CITY_CANTBUILD", "City: Building Unavailable Item", E_CITY_CANTBUILD},
    {"E_CITY_LOST", "City: Captured/Destroyed", E_CITY_LOST},
    {"E_CITY_LOVE", "City: Celebrating", E_CITY_LOVE},
    {"E_CITY_DISORDER", "City: Civil Disorder", E_CITY_DISORDER},
    {"E_CITY_FAMINE", "City: Famine", E_CITY_FAMINE},
    {"E_CITY_FAMINE_FEARED", "City: Famine Feared", E_CITY_FAMINE_FEARED},
    {"E_CITY_GROWTH", "City: Growth", E_CITY_GROWTH},
    {"E_CITY_MAY_SOON_GROW", "City: May Soon Grow", E_CITY_MAY_SOON_GROW},
    {"E_CITY_AQUEDUCT", "City: Needs Aqueduct", E_CITY_AQUEDUCT},
    {"E_CITY_AQ_BUILDING", "City: Needs Aqueduct Being Built",
     E_CITY_AQ_BUILDING},
    {"E_CITY_NORMAL", "City: Normal", E_CITY_NORMAL},
    {"E_CITY_NUKED", "City: Nuked", E_CITY_NUKED},
    {"E_CITY_CMA_RELEASE", "City: Released from CMA", E_CITY_CMA_RELEASE},
    {"E_CITY_GRAN_THROTTLE", "City: Suggest Growth Throttling",
     E_CITY_GRAN_THROTTLE},
    {"E_CITY_TRANSFER", "City: Transfer", E_CITY_TRANSFER},
    {"E_CITY_BUILD", "City: Was Built", E_CITY_BUILD},
    {"E_WORKLIST", "City: Worklist Events", E_WORKLIST},
    {"E_UPRISING", "Zyr: Barbarian Uprising", E_UPRISING},
    {"E_CIVIL_WAR", "Zyr: Civil War", E_CIVIL_WAR},
    {"E_ANARCHY", "Zyr: Collapse to Anarchy", E_ANARCHY},
    {"E_FIRST_CONTACT", "Zyr: First Contact", E_FIRST_CONTACT},
    {"E_NEW_GOVERNMENT", "Zyr: Learned New Government", E_NEW_GOVERNMENT},
    {"E_LOW_ON_FUNDS", "Zyr: Low Funds", E_LOW_ON_FUNDS},
    {"E_POLLUTION", "Zyr: Pollution", E_POLLUTION},
    {"E_REVOLT_DONE", "Zyr: Revolt Ended", E_REVOLT_DONE},
    {"E_REVOLT_START", "Zyr: Revolt Started", E_REVOLT_START},
    {"E_SPACESHIP", "Zyr: Spaceship Events", E_SPACESHIP},
    {"E_MY_DIPLOMAT_BRIBE", "Diplomat Action: Bribe", E_MY_DIPLOMAT_BRIBE},
    {"E_DIPLOMATIC_INCIDENT", "Diplomat Action: Caused Incident",
     E_DIPLOMATIC_INCIDENT},
    {"E_MY_DIPLOMAT_ESCAPE", "Diplomat Action: Escape", E_MY_DIPLOMAT_ESCAPE},
    {"E_MY_DIPLOMAT_EMBASSY", "Diplomat Action: Embassy",
     E_MY_DIPLOMAT_EMBASSY},
    {"E_MY_DIPLOMAT_FAILED", "Diplomat Action: Failed", E_MY_DIPLOMAT_FAILED},
    {"E_MY_DIPLOMAT_INCITE", "Diplomat Action: Incite", E_MY_DIPLOMAT_INCITE},
    {"E_MY_DIPLOMAT_POISON", "Diplomat Action: Poison", E_MY_DIPLOMAT_POISON},
    {"E_MY_DIPLOMAT_SABOTAGE", "Diplomat Action: Sabotage",
     E_MY_DIPLOMAT_SABOTAGE},
    {"E_MY_DIPLOMAT_THEFT", "Diplomat Action: Theft", E_MY_DIPLOMAT_THEFT},
    {"E_ENEMY_DIPLOMAT_BRIBE", "Enemy Diplomat: Bribe",
     E_ENEMY_DIPLOMAT_BRIBE},
    {"E_ENEMY_DIPLOMAT_EMBASSY", "Enemy Diplomat: Embassy",
     E_ENEMY_DIPLOMAT_EMBASSY},
    {"E_ENEMY_DIPLOMAT_FAILED", "Enemy Diplomat: Failed",
     E_ENEMY_DIPLOMAT_FAILED},
    {"E_ENEMY_DIPLOMAT_INCITE", "Enemy Diplomat: Incite",
     E_ENEMY_DIPLOMAT_INCITE},
    {"E_ENEMY_DIPLOMAT_POISON", "Enemy Diplomat: Poison",
     E_ENEMY_DIPLOMAT_POISON},
    {"E_ENEMY_DIPLOMAT_SABOTAGE", "Enemy Diplomat: Sabotage",
     E_ENEMY_DIPLOMAT_SABOTAGE},
    {"E_ENEMY_DIPLOMAT_THEFT", "Enemy Diplomat: Theft",
     E_ENEMY_DIPLOMAT_THEFT},
    {"E_BROADCAST_REPORT", "Game: Broadcast Report", E_BROADCAST_REPORT},
    {"E_GAME_END", "Game: Game Ended", E_GAME_END},
    {"E_GAME_START", "Game: Game Started", E_GAME_START},
    {"E_MESSAGE_WALL", "Game: Message from Server Operator", E_MESSAGE_WALL},
    {"E_NATION_SELECTED", "Game: Nation Selected", E_NATION_SELECTED},
    {"E_DESTROYED", "Game: Player Destroyed", E_DESTROYED},
    {"E_REPORT", "Game: Report", E_REPORT},
    {"E_TURN_BELL", "Game: Turn Bell", E_TURN_BELL},
    {"E_NEXT_YEAR", "Game: Year Advance", E_NEXT_YEAR},
    {"E_GLOBAL_ECO", "Global: Eco-Disaster", E_GLOBAL_ECO},
    {"E_NUKE", "Global: Nuke Detonated", E_NUKE},
    {"E_HUT_BARB", "Hut: Barbarians in a Hut Roused", E_HUT_BARB},
    {"E_HUT_CITY", "Hut: City Founded from Hut", E_HUT_CITY},
    {"E_HUT_GOLD", "Hut: Gold Found in Hut", E_HUT_GOLD},
    {"E_HUT_BARB_KILLED", "Hut: Killed by Barbarians in a Hut",
     E_HUT_BARB_KILLED},
    {"E_HUT_MERC", "Hut: Mercenaries Found in Hut", E_HUT_MERC},
    {"E_HUT_SETTLER", "Hut: Settler Found in Hut", E_HUT_SETTLER},
    {"E_HUT_TECH", "Hut: Tech Found in Hut", E_HUT_TECH},
    {"E_HUT_BARB_CITY_NEAR", "Hut: Unit Spared by Barbarians",
     E_HUT_BARB_CITY_NEAR},
    {"E_IMP_BUY", "Improvement: Bought", E_IMP_BUY},
    {"E_IMP_BUILD", "Improvement: Built", E_IMP_BUILD},
    {"E_IMP_AUCTIONED", "Improvement: Forced to Sell", E_IMP_AUCTIONED},
    {"E_IMP_AUTO", "Improvement: New Improvement Selected", E_IMP_AUTO},
    {"E_IMP_SOLD", "Improvement: Sold", E_IMP_SOLD},
    {"E_TECH_GAIN", "Tech: Learned From Great Library", E_TECH_GAIN},
    {"E_TECH_LEARNED", "Tech: Learned New Tech", E_TECH_LEARNED},
    {"E_TREATY_ALLIANCE", "Treaty: Alliance", E_TREATY_ALLIANCE},
    {"E_TREATY_BROKEN", "Treaty: Broken", E_TREATY_BROKEN},
    {"E_TREATY_CEASEFIRE", "Treaty: Ceasefire", E_TREATY_CEASEFIRE},
    {"E_TREATY_PEACE", "Treaty: Peace", E_TREATY_PEACE},
    {"E_TREATY_SHARED_VISION", "Treaty: Shared Vision",
     E_TREATY_SHARED_VISION},
    {"E_UNIT_LOST_ATT", "Unit: Attack Failed", E_UNIT_LOST_ATT},
    {"E_UNIT_WIN_ATT", "Unit: Attack Succeeded", E_UNIT_WIN_ATT},
    {"E_UNIT_BUY", "Unit: Bought", E_UNIT_BUY},
    {"E_UNIT_BUILD", "Unit: Built", E_UNIT_BUILD},
    {"E_UNIT_LOST", "Unit: Defender Destroyed", E_UNIT_LOST},
    {"E_UNIT_WIN", "Unit: Defender Survived", E_UNIT_WIN},
    {"E_UNIT_UPGRADED", "Unit: Production Upgraded", E_UNIT_UPGRADED},
    {"E_UNIT_RELOCATED", "Unit: Relocated", E_UNIT_RELOCATED},
    {"E_WONDER_BUILD", "Wonder: Finished", E_WONDER_BUILD},
    {"E_WONDER_OBSOLETE", "Wonder: Made Obsolete", E_WONDER_OBSOLETE},
    {"E_WONDER_STARTED", "Wonder: Started", E_WONDER_STARTED},
    {"E_WONDER_STOPPED", "Wonder: Stopped", E_WONDER_STOPPED},
    {"E_WONDER_WILL_BE_BUILT", "Wonder: Will Finish Next Turn",
     E_WONDER_WILL_BE_BUILT},
    {"E_DIPLOMACY", "Diplomatic Message", E_DIPLOMACY},
};

/* Lower-case enumerator names of the event kinds: their sound tags. */
const char *const event_sound_tags[E_LAST] = {
    "e_city_cantbuild",          /* 0 */
    "e_city_lost",               /* 1 */
    "e_city_love",               /* 2 */
    "e_city_disorder",           /* 3 */
    "e_city_famine",             /* 4 */
    "e_city_famine_feared",      /* 5 */
    "e_city_growth",             /* 6 */
    "e_city_may_soon_grow",      /* 7 */
    "e_city_aqueduct",           /* 8 */
    "e_city_aq_building",        /* 9 */
    "e_city_normal",             /* 10 */
    "e_city_nuked",              /* 11 */
    "e_city_cma_release",        /* 12 */
    "e_city_gran_throttle",      /* 13 */
    "e_city_transfer",           /* 14 */
    "e_city_build",              /* 15 */
    "e_worklist",                /* 16 */
    "e_uprising",                /* 17 */
    "e_civil_war",               /* 18 */
    "e_anarchy",                 /* 19 */
    "e_first_contact",           /* 20 */
    "e_new_government",          /* 21 */
    "e_low_on_funds",            /* 22 */
    "e_pollution",               /* 23 */
    "e_revolt_done",             /* 24 */
    "e_revolt_start",            /* 25 */
    "e_spaceship",               /* 26 */
    "e_my_diplomat_bribe",       /* 27 */
    "e_diplomatic_incident",     /* 28 */
    "e_my_diplomat_escape",      /* 29 */
    "e_my_diplomat_embassy",     /* 30 */
    "e_my_diplomat_failed",      /* 31 */
    "e_my_diplomat_incite",      /* 32 */
    "e_my_diplomat_poison",      /* 33 */
    "e_my_diplomat_sabotage",    /* 34 */
    "e_my_diplomat_theft",       /* 35 */
    "e_enemy_diplomat_bribe",    /* 36 */
    "e_enemy_diplomat_embassy",  /* 37 */
    "e_enemy_diplomat_failed",   /* 38 */
    "e_enemy_diplomat_incite",   /* 39 */
    "e_enemy_diplomat_poison",   /* 40 */
    "e_enemy_diplomat_sabotage", /* 41 */
    "e_enemy_diplomat_theft",    /* 42 */
    "e_broadcast_report",        /* 43 */
    "e_game_end",                /* 44 */
    "e_game_start",              /* 45 */
    "e_message_wall",            /* 46 */
    "e_nation_selected",         /* 47 */
    "e_destroyed",               /* 48 */
    "e_report",                  /* 49 */
    "e_turn_bell",               /* 50 */
    "e_next_year",               /* 51 */
    "e_global_eco",              /* 52 */
    "e_nuke",                    /* 53 */
    "e_hut_barb",                /* 54 */
    "e_hut_city",                /* 55 */
    "e_hut_gold",                /* 56 */
    "e_hut_barb_killed",         /* 57 */
    "e_hut_merc",                /* 58 */
    "e_hut_settler",             /* 59 */
    "e_hut_tech",                /* 60 */
    "e_hut_barb_city_near",      /* 61 */
    "e_imp_buy",                 /* 62 */
    "e_imp_build",               /* 63 */
    "e_imp_auctioned",           /* 64 */
    "e_imp_auto",                /* 65 */
    "e_imp_sold",                /* 66 */
    "e_tech_gain",               /* 67 */
    "e_tech_learned",            /* 68 */
    "e_treaty_alliance",         /* 69 */
    "e_treaty_broken",           /* 70 */
    "e_treaty_ceasefire",        /* 71 */
    "e_treaty_peace",            /* 72 */
    "e_treaty_shared_vision",    /* 73 */
    "e_unit_lost_att",           /* 74 */
    "e_unit_win_att",            /* 75 */
    "e_unit_buy",                /* 76 */
    "e_unit_build",              /* 77 */
    "e_unit_lost",               /* 78 */
    "e_unit_win",                /* 79 */
    "e_unit_upgraded",           /* 80 */
    "e_unit_relocated",          /* 81 */
    "e_wonder_build",            /* 82 */
    "e_wonder_obsolete",         /* 83 */
    "e_wonder_started",          /* 84 */
    "e_wonder_stopped",          /* 85 */
    "e_wonder_will_be_built",    /* 86 */
    "e_diplomacy",               /* 87 */
};

// Maps an event number to its row in events, and to the same row in event_sound_tags. The two
// tables are parallel: a row inserted, moved or removed in one needs the same change in the other,
// or events get each other's sound tags.
int event_to_index[E_LAST];

/* The index is ready before the first look-up, also when a caller runs
 * before init_messages_where(). */
bool build_event_index(void)
{
  // Walks E_LAST rows, so events must have at least one row for each number below E_LAST. Were an
  // event listed twice, the later row would win.
  for (int i = 0; i < E_LAST; i++) {
    event_to_index[events[i].event] = i;
  }
  // The result carries no information; it exists so that the call can initialise a variable.
  return true;
}
// Initialising this variable is what runs build_event_index before main() starts. The events table
// consists of constants, so it is already filled in at that point.
const bool event_index_built = build_event_index();

// Written as client.version by save_options. The load functions here do not look at it, so it has
// no effect on how a file is read.
constexpr const char *OPTIONS_VERSION = "1.14.99-devel";

// Takes a row of the events table, not an event number; get_message_text does the conversion
// first.
const char *event_descr(int index)
{
  return events[index].descr;
}

} // namespace

// Sets the default destinations of the messages and builds the sorted order of the events. It must
// run before load_general_options: that function uses the masks set here as fallbacks, and a later
// call here would overwrite what was read from the file.
void init_messages_where(void)
{
  // Events whose default is the output window without an entry in the messages window.
  static const enum event_type out_only[] = {
      E_IMP_BUY,      E_IMP_SOLD,    E_UNIT_BUY,        E_UNIT_LOST_ATT,
      E_UNIT_WIN_ATT, E_GAME_START,  E_NATION_SELECTED, E_CITY_BUILD,
      E_NEXT_YEAR,    E_TECH_LEARNED};

  // Every event first gets the common default, so that the two steps after it need to name just
  // the exceptions. Their order matters, as this loop overwrites the whole array.
  for (int &where : messages_where) {
    where = MW_OUTPUT | MW_MESSAGES;
  }
  for (enum event_type e : out_only) {
    messages_where[e] = MW_OUTPUT;
  }
  // The one default with a popup: a message from the server operator goes to all three places.
  messages_where[E_MESSAGE_WALL] = MW_OUTPUT | MW_MESSAGES | MW_POPUP;

  // Stores the same values as build_event_index and logs each row. The sort below depends on this
  // index, because its comparison calls get_message_text.
  for (int i = 0; i < E_LAST; i++) {
    event_to_index[events[i].event] = i;
    freelog(LOG_DEBUG,
            "event[%d]=%d: name='%s' / '%s'\n\tdescr_orig='%s'\n\tdescr='%s'",
            i, events[i].event, events[i].enum_name, event_sound_tags[i],
            events[i].descr, event_descr(i));
  }
  // std::sort can only reorder what is there, so the array first needs each event number exactly
  // once.
  for (int i = 0; i < E_LAST; i++) {
    sorted_events[i] = i;
  }
  // Sorts event numbers by their texts, so "City: Building Unavailable Item" puts E_CITY_CANTBUILD
  // ahead of E_CITY_LOST with "City: Captured/Destroyed". The masks themselves stay in place.
  // Events with equal texts may come out in either order, as std::sort is not stable.
  std::sort(
      std::begin(sorted_events), std::end(sorted_events), [](int a, int b) {
        // The result must be tested with < 0 and not <= 0: std::sort requires that an element does
        // not compare as less than itself.
        return mystrcasecmp(get_message_text(static_cast<enum event_type>(a)),
                            get_message_text(static_cast<enum event_type>(b)))
               < 0;
      });
}

// Gives the path of the settings file, or null if there is neither an environment setting nor a
// home directory. The result points to a static buffer that the next call fills again, so callers
// must not free it or keep it for long.
const char *option_file_name(void)
{
  static char name_buffer[256];
  // The variable holds the complete path of the file, not a directory. getenv returns null just
  // for an unset variable, so an empty value still takes precedence over the home directory.
  const char *name = getenv("QUORVAN_OPT");

  if (name) {
    sz_strlcpy(name_buffer, name);
  } else {
    const char *home = user_home_dir();

    if (!home) {
      // The user is told here, so the load functions return quietly on null, while save_options
      // adds that the save failed.
      append_output_window("Cannot find your home directory");
      return nullptr;
    }
    // Leaves room for the file name: at most 230 characters of the directory, 13 for
    // "/.zyrclientrc" and the terminating null make 244, which fits the 256 bytes of name_buffer.
    char home_buf[231];

    sz_strlcpy(home_buf, home);
    my_snprintf(name_buffer, sizeof(name_buffer), "%s/.zyrclientrc", home_buf);
  }
  freelog(LOG_VERBOSE, "settings file is %s", name_buffer);
  return name_buffer;
}

// Reads preset i and hands it to cmafec_preset_add. A missing key does not make it fail: the name
// falls back to "preset", the numbers to 0 and the happy flag to false.
void load_cma_preset(struct section_file *file, int i)
{
  struct cm_parameter parameter;
  const char *name =
      secfile_lookup_str_default(file, "preset", "cma.preset%d.name", i);

  // Each stat has its own pair of keys; for preset 2 and stat 0 they are cma.preset2.minsurp0 and
  // cma.preset2.factor0. The order of the stats is therefore part of the file format.
  for (int j = 0; j < NUM_STATS; j++) {
    parameter.minimal_surplus[j] =
        secfile_lookup_int_default(file, 0, "cma.preset%d.minsurp%d", i, j);
    parameter.factor[j] =
        secfile_lookup_int_default(file, 0, "cma.preset%d.factor%d", i, j);
  }
  parameter.require_happy =
      secfile_lookup_bool_default(file, false, "cma.preset%d.reqhappy", i);
  parameter.factor_target = static_cast<enum factor_target>(
      secfile_lookup_int_default(file, 0, "cma.preset%d.factortarget", i));
  parameter.happy_factor =
      secfile_lookup_int_default(file, 0, "cma.preset%d.happyfactor", i);
  // These two are not stored by save_cma_preset. They must be set here because parameter has no
  // initialiser and would otherwise pass on indeterminate values.
  parameter.allow_disorder = false;
  parameter.allow_specialists = true;
  cmafec_preset_add(name, &parameter);
}

// The counterpart of load_cma_preset: the keys and the meaning of i must match in both, since a
// key spelled differently would be read back as its default without an error.
void save_cma_preset(struct section_file *file, const char *name,
                     const struct cm_parameter *const pparam, int i)
{
  secfile_insert_str(file, name, "cma.preset%d.name", i);
  for (int j = 0; j < NUM_STATS; j++) {
    secfile_insert_int(file, pparam->minimal_surplus[j],
                       "cma.preset%d.minsurp%d", i, j);
    secfile_insert_int(file, pparam->factor[j], "cma.preset%d.factor%d", i, j);
  }
  secfile_insert_bool(file, pparam->require_happy, "cma.preset%d.reqhappy", i);
  secfile_insert_int(file, pparam->factor_target, "cma.preset%d.factortarget",
                     i);
  secfile_insert_int(file, pparam->happy_factor, "cma.preset%d.happyfactor",
                     i);
}

// Fills every slot of the worklist from the keys below path. The ids are checked against the unit
// types and improvements known at the time of the call, so those must be in place first.
void load_global_worklist(struct section_file *file, const char *path,
                          int wlinx, struct worklist *pwl)
{
  bool end = false;

  (void)wlinx;
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    /* The keys after the end are still looked up so that the loader sees
     * them as used. */
    const int kind = secfile_lookup_int_default(file, 0, "%s.wlef%d", path, i);
    const int id = secfile_lookup_int_default(file, 0, "%s.wlid%d", path, i);

    if (!end) {
      // The kind decides which table the id is checked against. A kind other than these two, which
      // includes the end marker, counts as the end of the list.
      const bool valid = (kind == WEF_UNIT && unit_type_exists(id))
                         || (kind == WEF_IMPR && improvement_exists(id));

      if (!valid) {
        // Once set, this stays set: if slot 0 is valid, slot 1 is not and slot 2 is valid again,
        // just slot 0 is kept. The list thus has no gaps.
        end = true;
      }
    }
    if (end) {
      // The rest of the array is overwritten too, so that no entries from an earlier load remain
      // behind the end.
      pwl->wlefs[i] = WEF_END;
      pwl->wlids[i] = 0;
    } else {
      // The cast is sound because the check above let through just WEF_UNIT and WEF_IMPR.
      pwl->wlefs[i] = static_cast<enum worklist_elem_flag>(kind);
      pwl->wlids[i] = id;
    }
  }
}

// Writes every slot, including those behind the end marker, so the file holds MAX_LEN_WORKLIST
// pairs per list. The loader ignores the values behind the end.
void save_global_worklist(struct section_file *file, const char *path,
                          int wlinx, const struct worklist *pwl)
{
  (void)wlinx;
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    secfile_insert_int(file, pwl->wlefs[i], "%s.wlef%d", path, i);
    secfile_insert_int(file, pwl->wlids[i], "%s.wlid%d", path, i);
  }
}

// Reads the settings that do not depend on a player. With no file name or an unreadable file it
// returns without changing anything, so the built-in defaults stay in force.
void load_general_options(void)
{
  struct section_file sf;
  const char *name = option_file_name();

  if (!name) {
    return;
  }
  section_file_init(&sf);
  // The section file is freed on this path as well; after section_file_init each way out of the
  // function has to release it.
  if (!section_file_load(&sf, name)) {
    section_file_free(&sf);
    return;
  }

  struct stat st;

  /* Read into the login password (31 characters); never written back,
   * shown or logged.  The connection dialog offers it only to the default
   * server. */
  mystrlcpy(password,
            secfile_lookup_str_default(&sf, password, "client.password"), 32);
  // Loading goes on after the warning. The mask is 044 in octal: a file with mode 0644 leaves 044
  // and is reported, one with mode 0600 leaves 0 and is not.
  if (password[0] != '\0' && stat(name, &st) == 0
      && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    freelog(LOG_ERROR,
            "The settings file %s holds a password and can be read by "
            "others; restrict its permissions.",
            name);
  }

  for (const struct client_option *o = options; o->name; o++) {
    // The type tells which of the three value pointers is set. The other two are null, so a row
    // with the wrong type would crash here.
    switch (o->type) {
    case COT_BOOL:
      *o->p_bool_value = secfile_lookup_bool_default(&sf, *o->p_bool_value,
                                                     "client.%s", o->name);
      break;
    case COT_INT:
      *o->p_int_value = secfile_lookup_int_default(&sf, *o->p_int_value,
                                                   "client.%s", o->name);
      break;
    case COT_STR: {
      const char *value = secfile_lookup_str_default(&sf, o->p_string_value,
                                                     "client.%s", o->name);

      // Equal pointers mean the look-up gave back the fallback, which is the option's own buffer.
      // Copying it would make source and destination overlap, and the value is already right.
      if (value != o->p_string_value) {
        // The length is the size of the whole buffer, terminating null included, so a longer value
        // from the file is cut. The option's callback is not run here.
        mystrlcpy(o->p_string_value, value, o->string_length);
      }
      break;
    }
    }
  }
  for (const struct view_option *v = view_options; v->name; v++) {
    *v->p_value =
        secfile_lookup_bool_default(&sf, *v->p_value, "client.%s", v->name);
  }
  // The key holds the event number, at least two digits wide: event 5 is client.message_where_05.
  // Renumbering the enum would attach saved masks to other events.
  for (int i = 0; i < E_LAST; i++) {
    messages_where[i] = secfile_lookup_int_default(
        &sf, messages_where[i], "client.message_where_%02d", i);
  }
  // Entry 0 is left out here and in save_options, so both loops have to start at 1. The keys use
  // the tag name, which keeps them valid if the columns change places.
  for (int i = 1; i < num_city_report_spec(); i++) {
    bool *ip = city_report_spec_show_ptr(i);

    *ip = secfile_lookup_bool_default(&sf, *ip, "client.city_report_%s",
                                      city_report_spec_tagname(i));
  }

  const int num = secfile_lookup_int_default(&sf, 0, "cma.number_of_presets");

  // Counts down, so a stored number of 3 adds presets 2, 1 and 0 in that order, the reverse of the
  // order in which save_options writes them. With 0, a negative number or no key at all, nothing
  // is added.
  for (int i = num - 1; i >= 0; i--) {
    load_cma_preset(&sf, i);
  }
  section_file_free(&sf);
}

// Loads the global worklists into the player's own data, which is why it is separate from the
// general options and returns early while there is no player.
void load_ruleset_specific_options(void)
{
  struct section_file sf;
  const char *name = option_file_name();

  if (!name || !game.player_ptr) {
    return;
  }
  section_file_init(&sf);
  if (!section_file_load(&sf, name)) {
    section_file_free(&sf);
    return;
  }
  for (int i = 0; i < MAX_NUM_WORKLISTS; i++) {
    struct worklist *pwl = &game.player_ptr->worklists[i];
    char path[64];

    // Unlike the general options, a missing key does not keep the present value: the list becomes
    // invalid and its name empty. The entries are still read for an invalid list.
    pwl->is_valid = secfile_lookup_bool_default(
        &sf, false, "worklists.worklist%d.is_valid", i);
    sz_strlcpy(pwl->name, secfile_lookup_str_default(
                              &sf, "", "worklists.worklist%d.name", i));
    // The prefix under which load_global_worklist looks for its slots; together they give keys
    // such as worklists.worklist0.wlef3.
    my_snprintf(path, sizeof(path), "worklists.worklist%d", i);
    load_global_worklist(&sf, path, i, pwl);
  }
  section_file_free(&sf);
}

// Builds a new section file from the values in memory, without reading the old file first, then
// writes it and reports the outcome in the output window. Each key has to match the one used by
// the load functions.
void save_options(void)
{
  struct section_file sf;
  const char *name = option_file_name();
  char output_buffer[256];

  if (!name) {
    append_output_window("Save failed, cannot find a filename.");
    return;
  }
  section_file_init(&sf);
  secfile_insert_str(&sf, OPTIONS_VERSION, "client.version");

  /* The password is never written. */
  for (const struct client_option *o = options; o->name; o++) {
    switch (o->type) {
    case COT_BOOL:
      secfile_insert_bool(&sf, *o->p_bool_value, "client.%s", o->name);
      break;
    case COT_INT:
      secfile_insert_int(&sf, *o->p_int_value, "client.%s", o->name);
      break;
    case COT_STR:
      secfile_insert_str(&sf, o->p_string_value, "client.%s", o->name);
      break;
    }
  }
  for (const struct view_option *v = view_options; v->name; v++) {
    secfile_insert_bool(&sf, *v->p_value, "client.%s", v->name);
  }
  for (int i = 0; i < E_LAST; i++) {
    // The key shows just a number, so the text of the event is stored beside it as a comment for
    // people who edit the file.
    secfile_insert_int_comment(
        &sf, messages_where[i],
        get_message_text(static_cast<enum event_type>(i)),
        "client.message_where_%02d", i);
  }
  for (int i = 1; i < num_city_report_spec(); i++) {
    secfile_insert_bool(&sf, *city_report_spec_show_ptr(i),
                        "client.city_report_%s", city_report_spec_tagname(i));
  }
  // The worklists live in the player's data, so without a player none are written.
  if (game.player_ptr) {
    for (int i = 0; i < MAX_NUM_WORKLISTS; i++) {
      const struct worklist *pwl = &game.player_ptr->worklists[i];
      char path[64];

      if (!pwl->is_valid) {
        // An invalid list leaves no keys behind, and load_ruleset_specific_options takes the
        // missing is_valid as false. The numbering of the other lists does not shift, as i is the
        // slot in the player's array.
        continue;
      }
      secfile_insert_bool(&sf, pwl->is_valid, "worklists.worklist%d.is_valid",
                          i);
      secfile_insert_str(&sf, pwl->name, "worklists.worklist%d.name", i);
      my_snprintf(path, sizeof(path), "worklists.worklist%d", i);
      save_global_worklist(&sf, path, i, pwl);
    }
  }

  // The loader trusts this number rather than searching for presets, so one added by hand beyond
  // it would not be read; the comment in the file says so.
  secfile_insert_int_comment(
      &sf, cmafec_preset_num(),
      "If you add a preset by hand, also update \"number_of_presets\"",
      "cma.number_of_presets");
  for (int i = 0; i < cmafec_preset_num(); i++) {
    save_cma_preset(&sf, cmafec_preset_get_descr(i),
                    cmafec_preset_get_parameter(i), i);
  }

  /* The file may hold the password of a login by hand: only its owner
   * reads it, whatever mode it had before. */
  const int fd = open(name, O_WRONLY | O_CREAT, 0600);
  // The mode passed to open() applies just to a file it creates, so an existing file needs
  // fchmod() as well. This comes before the save, so that the permissions are already narrow when
  // the settings are written. The file is opened without O_TRUNC, so a failure at this point
  // leaves the old contents intact.
  const bool private_ok = fd >= 0 && fchmod(fd, 0600) == 0;

  if (fd >= 0) {
    // The descriptor served just to create the file and set its mode; section_file_save is given
    // the name instead.
    close(fd);
  }
  // If the permissions could not be set, the save is not attempted at all, and the user gets the
  // same message as for a failed write.
  if (!private_ok || !section_file_save(&sf, name, 0)) {
    my_snprintf(output_buffer, sizeof(output_buffer),
                "Save failed, cannot write to file %s", name);
  } else {
    my_snprintf(output_buffer, sizeof(output_buffer),
                "Saved settings to file %s", name);
  }
  append_output_window(output_buffer);
  section_file_free(&sf);
}

// Finds the row of the event and returns the tag at the same row. Null means that there is no
// sound tag, either for E_NOEVENT or for an event without a row, so callers must check for it.
const char *get_sound_tag_for_event(enum event_type event)
{
  if (event == E_NOEVENT) {
    return nullptr;
  }
  qv_assert(event >= 0 && event < E_LAST);

  const int index = event_to_index[event];

  // An event missing from the table keeps index 0 and would pass for E_CITY_CANTBUILD, the first
  // row. Comparing the row's own event with the one asked for catches this.
  if (events[index].event != event) {
    freelog(LOG_ERROR, "unknown event %d", event);
    return nullptr;
  }
  return event_sound_tags[index];
}

// Goes through event_to_index like the sound tags, but gives a placeholder text instead of null,
// so the sort and save_options can use the result unchecked. E_NOEVENT has no special case here
// and must not be passed.
const char *get_message_text(enum event_type event)
{
  qv_assert(event >= 0 && event < E_LAST);

  const int index = event_to_index[event];

  if (events[index].event != event) {
    freelog(LOG_ERROR, "unknown event %d", event);
    return "UNKNOWN EVENT";
  }
  return event_descr(index);
}

// Decides what a double click in the messages window does when the tile holds a city of ours: true
// opens the city dialog, false just centers the map on the tile.
bool is_city_event(enum event_type event)
{
  switch (event) {
  case E_CITY_LOST:
  case E_UPRISING:
  case E_MY_DIPLOMAT_BRIBE:
  case E_GLOBAL_ECO:
  case E_UNIT_LOST_ATT:
  case E_UNIT_WIN_ATT:
  case E_UNIT_LOST:
  case E_UNIT_WIN:
  case E_UNIT_RELOCATED:
    return false;
  default:
    // Compares enum values, so the result depends on the order of the enum: an event inserted
    // between these two becomes a non-city event. An event in neither the range nor the list above
    // counts as a city event, including one added later.
    return !(event >= E_MY_DIPLOMAT_ESCAPE && event <= E_ENEMY_DIPLOMAT_THEFT);
  }
}
