/*
 * savegame_game: the head of a saved game: the game's settings, the random
 * state and the map's settings, each a table of entries in the order of
 * the file, and the rulesets the file names.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "game.h"
#include "log.h"
#include "map.h"
#include "meta.h"
#include "rand.h"
#include "registry.h"
#include "ruleset.h"
#include "savegame_internal.h"
#include "savegame_tables.h"
#include "settings.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "support.h"

namespace {

/* ---- random state ------------------------------------------------------- */

/* The generator's state: its three indexes and its table as eight rows
 * of seven words. */
struct random_rec {
  // Borrowed from the caller: random_save, random_load and the range listing each point it at a
  // state on their own stack.
  RANDOM_STATE *obj;
};

using R = save_fields<random_rec>;

// Word j of row i is v[7 * i + j]: row 0 holds words 0 to 6 and row 7 words 49 to 55. These 56
// words match the range 0 .. 55 of the three indexes.
void save_random_table(const random_rec &rec, struct section_file *file,
                       const std::string &)
{
  for (int i = 0; i < 8; i++) {
    std::string row;

    for (int j = 0; j < 7; j++) {
      char word[16];

      // Each word is padded with blanks to 8 characters, so 255 becomes six blanks and "ff". The
      // format takes an unsigned int, hence the cast.
      my_snprintf(word, sizeof(word), "%8x",
                  static_cast<unsigned int>(rec.obj->v[7 * i + j]));
      // Blanks go between words and not at the ends, so a row is 7 * 8 + 6 = 62 characters when
      // each word fits in 8 digits.
      if (j > 0) {
        row += ' ';
      }
      row += word;
    }
    secfile_insert_str(file, row.c_str(), "random.table%d", i);
  }
}

void load_random_table(random_rec &rec, save_reader &rd, const std::string &)
{
  for (int i = 0; i < 8; i++) {
    const char *row = rd.req_str("random.table%d", i);

    for (int j = 0; j < 7; j++) {
      unsigned int word = 0;
      int used = 0;

      // The scan skips leading blanks and takes at most 8 hex digits. %n stores how many
      // characters were used, blanks included, and does not count in the result, so success is 1;
      // the end of the row gives another result and is refused.
      if (sscanf(row, "%8x%n", &word, &used) != 1) {
        savegame_fail("Entry 'random.table%d' holds fewer than 7 words.", i);
      }
      rec.obj->v[7 * i + j] = word;
      // Moves on to the next word. In a row as saved, the first word uses 8 characters and each
      // later one 9, with the blank before it.
      row += used;
    }
  }
}

constexpr save_entry<random_rec> random_entries[] = {
    R::integer<&RANDOM_STATE::j>("random.index_J").range(0, 55),
    R::integer<&RANDOM_STATE::k>("random.index_K").range(0, 55),
    R::integer<&RANDOM_STATE::x>("random.index_X").range(0, 55),
    R::custom("random.table", save_random_table, load_random_table),
};
constexpr save_table<random_rec> random_table = table_of(random_entries);

} // namespace

// Saves from a copy of the state. The table's keys are full paths, so the prefix is empty.
void random_save(struct section_file *file)
{
  RANDOM_STATE rstate = random_state_to_save();

  secfile_insert_int(file, 1, "game.save_random");
  save_record(random_table, random_rec{&rstate}, file, "");
}

// Fills a local state and installs it in one step at the end, so the generator never runs on a
// half-read table.
void random_load(save_reader &rd)
{
  RANDOM_STATE rstate = {};
  random_rec rec{&rstate};

  load_record(random_table, rec, rd, "");
  // The file has no entry for this flag, and the state starts zeroed, so it must be set by hand
  // before the state is installed.
  rstate.is_init = true;
  (void)set_myrand_state(rstate);
}

namespace {

/* ---- the game section --------------------------------------------------- */

const char *const SAVEFILE_OPTIONS =
    "startoptions spacerace2 rulesets diplchance_percent worklists2 "
    "map_editor known32fix turn attributes watchtower rulesetdir "
    "client_worklists";

/* A pre-game save of a fixed map carries the map itself: without the
 * map-editor mark it is loaded again with its map. */
bool saves_fixed_map()
{
  // All four conditions must hold; in a running game, or with a generated map, the mark stays in
  // the options.
  return server_state == PRE_GAME_STATE && game.is_new_game
         && map.generator == 0 && !map_is_empty();
}

std::string save_options_text()
{
  std::string options = SAVEFILE_OPTIONS;

  if (saves_fixed_map()) {
    const std::string mark = " map_editor";
    // The blank before the word is erased with it, which leaves one blank between its neighbours.
    // SAVEFILE_OPTIONS must keep the word with a blank in front: erasing at a position that was
    // not found would throw.
    options.erase(options.find(mark), mark.size());
  }
  // These three describe the map of a game not yet started; a running game is saved without them.
  if (game.is_new_game) {
    if (map.num_start_positions > 0) {
      options += " startpos";
    }
    if (map.have_specials) {
      options += " specials";
    }
    // Left out when "specials" is written, so a file carries at most one of the two.
    if (map.have_rivers_overlay && !map.have_specials) {
      options += " riversoverlay";
    }
  }
  return options;
}

/* Copies at most the buffer's size less one of the text. */
template <size_t N>
void copy_text(char (&dest)[N], const char *text, size_t keep = N - 1)
{
  // mystrlcpy counts the terminating zero in its size, so one is added to keep. For a buffer of
  // 32, keep 31 gives 32, and keep 40 is cut back to 32 as well.
  const size_t n = keep < N ? keep + 1 : N;

  mystrlcpy(dest, text, n);
}

/* Every integer setting just read must lie in its table range; map sizes
 * are checked with the map. */
void check_setting_ranges()
{
  // The settings table ends with an entry that has no name.
  for (int i = 0; settings[i].name; i++) {
    const struct settings_s &s = settings[i];

    // Skips settings that are not integers or have no value to look at. Map sizes are left to
    // check_map_size.
    if (s.type != SSET_INT || !s.int_value || s.sclass == SSET_MAP_SIZE) {
      continue;
    }
    /* Generator 0: the map was loaded, not generated. */
    if (s.int_value == &map.generator && map.generator == 0) {
      continue;
    }
    // Both limits are allowed values: with a range of 0 .. 10, a 10 passes and an 11 stops the
    // load.
    if (*s.int_value < s.int_min_value || *s.int_value > s.int_max_value) {
      savegame_fail("Game setting '%s' is %d in the saved game, outside "
                    "%d .. %d.",
                    s.name, *s.int_value, s.int_min_value, s.int_max_value);
    }
  }
}

/* ---- the game's and the map's settings ---------------------------------- */

/* The settings at the head of the file: globals, but for what the file
 * says of itself. */
struct game_rec {
  // Major, minor and patch number in one integer: 1.9.0 is 10900. The conditions below read it, so
  // it must be loaded before the entries that use them.
  int version;
  // The state the game was saved in. It is kept here rather than put into the global, and
  // game_settings_load returns it to its caller.
  int server_state;
};

using G = save_fields<game_rec>;

game_rec saved_game()
{
  // A game that is no longer new is recorded as running, whatever state the server is in at the
  // moment of saving.
  return {11499, game.is_new_game ? server_state : RUN_GAME_STATE};
}

void check_version(game_rec &rec, save_reader &, const std::string &)
{
  // A file without "game.version" has version 0 by the table's default and is refused here too.
  if (rec.version < 10900) {
    freelog(LOG_FATAL, "Savegame too old, at least version 1.9.0 required.");
    savegame_fail("Savegame too old, at least version 1.9.0 required.");
  }
}

// When the settings are not to be loaded, the entries under this condition leave the current
// values alone. Version, server state and options do not depend on it, since the rest of the load
// needs them.
bool settings_loaded(const game_rec &)
{
  return game.load_options.load_settings;
}

bool since_10100(const game_rec &rec)
{
  return game.load_options.load_settings && rec.version > 10099;
}

bool since_10300(const game_rec &rec)
{
  return game.load_options.load_settings && rec.version > 10299;
}

// Unlike since_10300 this ignores load_settings: the map's settings are read even when the game's
// are not.
bool map_since_10300(const game_rec &rec)
{
  return rec.version > 10299;
}

// Asks the options of the file, so "game.turn" must come after "savefile.options" in the table.
// Without the option the turn is set to -2.
bool has_turn(const game_rec &)
{
  return savegame_has_option("turn");
}

// Without the option the two watchtower settings get the fixed values in the table, 1 and 0.
bool has_watchtower(const game_rec &)
{
  return savegame_has_option("watchtower");
}

void save_metaserver(const game_rec &, struct section_file *file,
                     const std::string &)
{
  secfile_insert_str(file, meta_addr_port(), "game.metaserver");
}

void load_metaserver(game_rec &, save_reader &rd, const std::string &)
{
  // Custom entries in this table have no loaded_when, so their loaders test the option themselves.
  if (!game.load_options.load_settings) {
    return;
  }
  char defaddr[MAX_LEN_META_ADDR];

  // The default is put into the same "address:port" form as the saved text, because it takes that
  // text's place when the entry is missing.
  my_snprintf(defaddr, sizeof(defaddr), "%s:%d", DEFAULT_META_SERVER_ADDR,
              DEFAULT_META_SERVER_PORT);
  copy_text(srvarg.metaserver_addr, rd.opt_str(defaddr, "game.metaserver"));
  srvarg.metaserver_port = DEFAULT_META_SERVER_PORT;
  meta_addr_split();
}

void save_options(const game_rec &, struct section_file *file,
                  const std::string &)
{
  secfile_insert_str(file, save_options_text().c_str(), "savefile.options");
}

// From here on savegame_has_option can answer for this file, so no entry above this one may depend
// on an option. It is read whatever load_settings says, as the cities ask for options too.
void load_options_entry(game_rec &, save_reader &rd, const std::string &)
{
  savegame_begin_load(rd.req_str("savefile.options"));
}

const char *default_metastring()
{
  return default_meta_server_info_string();
}

void skill_level_set(game_rec &, save_reader &, const std::string &)
{
  // The table's range 0 .. 10 lets 0 through; it is replaced by 5 here.
  if (game.skill_level == 0) {
    game.skill_level = 5;
  }
}

/* Old files: the research cost as the tech level. */
void research_cost_set(game_rec &, save_reader &rd, const std::string &)
{
  // 0 stands for a missing entry, by the table's default, and a stored 0 is treated alike. A file
  // that then lacks "game.techlevel" as well is refused.
  if (game.researchcost == 0) {
    game.researchcost = rd.req_int("game.techlevel");
  }
}

/* Barbarians and civil wars raise the limit to the number of players,
 * which may pass the setting's range; read back it keeps its meaning
 * (nobody more may join) within the range. */
void max_players_set(game_rec &, save_reader &, const std::string &)
{
  // Attached to "game.nplayers" because it needs both numbers and max_players is read just before.
  // If MAX_NUM_PLAYERS were 30, a limit of 32 with 32 players would become 30, while 32 with 10
  // players would be left unchanged.
  if (game.max_players > MAX_NUM_PLAYERS
      && game.max_players <= game.nplayers) {
    game.max_players = MAX_NUM_PLAYERS;
  }
}

/* Old rules of the file itself: no longer used. */
void old_rules_skipped(game_rec &, save_reader &rd, const std::string &)
{
  (void)rd.has("game.rail_food");
  (void)rd.has("game.rail_prod");
  (void)rd.has("game.rail_trade");
  (void)rd.has("game.farmfood");
}

/* Autosaves are written under this name: it may name a directory below
 * the server's own, but none elsewhere. */
void save_name_checked(game_rec &, save_reader &, const std::string &)
{
  // Two dots are refused anywhere in the name, so "a..b" is replaced too, while "games/auto" is
  // kept. The load goes on with the default name instead of failing.
  if (game.save_name[0] == '/' || strstr(game.save_name, "..")) {
    freelog(LOG_ERROR,
            "The saved game's save name '%s' leaves the server's "
            "directory; using '%s'.",
            game.save_name, game_defaults.save_name);
    // Copied after the message, which still has to show the refused name.
    sz_strlcpy(game.save_name, game_defaults.save_name);
  }
}

void fog_set(game_rec &, save_reader &, const std::string &)
{
  // The old value is not in the file, so both start out equal and the load itself does not look
  // like a change of the setting.
  game.fogofwar_old = game.fogofwar;
}

/* Old files give the chance in tenths, backwards. */
void load_diplchance(game_rec &, save_reader &rd, const std::string &)
{
  if (!game.load_options.load_settings) {
    return;
  }
  if (savegame_has_option("diplchance_percent")) {
    // A missing entry leaves the current chance in place.
    game.diplchance = rd.opt_int(game.diplchance, "game.diplchance");
  } else {
    const int v = rd.opt_int(3, "game.diplchance");

    // 3, also used when the entry is missing, gives 110 - 30 = 80 percent; 2 gives 90 and 10 gives
    // 10. 1 and below become 99, and above 10 becomes 1, so the result stays within 1 .. 99.
    game.diplchance = v <= 1 ? 99 : v > 10 ? 1 : 110 - 10 * v;
  }
}

void save_diplchance(const game_rec &, struct section_file *file,
                     const std::string &)
{
  secfile_insert_int(file, game.diplchance, "game.diplchance");
}

void barbarians_counted_anew(game_rec &, save_reader &, const std::string &)
{
  // The count is not in the file. It starts from 0 here, so that no number from before the load
  // remains in it.
  game.nbarbarians = 0;
}

void save_allowtake(const game_rec &, struct section_file *file,
                    const std::string &)
{
  secfile_insert_str(file, game.allow_take, "game.allowtake");
}

void load_allowtake(game_rec &, save_reader &rd, const std::string &)
{
  if (!game.load_options.load_settings) {
    return;
  }
  const char *allow_take = rd.opt_str(game.allow_take, "game.allowtake");
  // Stays null if the check gives no reason; the message then uses an empty text, as a null must
  // not be printed with %s.
  const char *reject = nullptr;

  // Checked before it is copied, so a refused text never replaces the current one.
  if (!is_valid_allowtake(allow_take, &reject)) {
    savegame_fail("Entry 'game.allowtake' is not valid: %s",
                  reject ? reject : "");
  }
  copy_text(game.allow_take, allow_take);
}

// The order is that of the file, and loading depends on it: the version comes before the
// conditions that test it, "savefile.options" before the entries that ask for an option, and
// max_players before nplayers. A new entry has to go after whatever its condition or its follow-up
// step reads.
constexpr save_entry<game_rec> game_entries[] = {
    G::integer<&game_rec::version>("game.version")
        .optional(0)
        .then_do(check_version),
    G::integer<&game_rec::server_state>("game.server_state")
        .optional(RUN_GAME_STATE)
        .range(PRE_GAME_STATE, GAME_OVER_STATE),
    G::text<&srvarg, &server_arguments::metaserver_info_line>(
        "game.metastring")
        .optional_from(default_metastring)
        .loaded_when(settings_loaded),
    G::custom("game.metaserver", save_metaserver, load_metaserver),
    G::custom("savefile.options", save_options, load_options_entry),
    G::integer<&game, &zyr_game::gold>("game.gold")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::tech>("game.tech")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::skill_level>("game.skill_level")
        .range(0, 10)
        .loaded_when(settings_loaded)
        .then_do(skill_level_set),
    G::integer<&game, &zyr_game::timeout>("game.timeout")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::timeoutint>("game.timeoutint")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::timeoutintinc>("game.timeoutintinc")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::timeoutinc>("game.timeoutinc")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::timeoutincmult>("game.timeoutincmult")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::timeoutcounter>("game.timeoutcounter")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::end_year>("game.end_year")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::year>("game.year")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::turn>("game.turn")
        .loaded_when(settings_loaded)
        .present_if(has_turn, -2),
    G::integer<&game, &zyr_game::researchcost>("game.researchcost")
        .optional(0)
        .loaded_when(settings_loaded)
        .then_do(research_cost_set),
    G::integer<&game, &zyr_game::min_players>("game.min_players")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::max_players>("game.max_players")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::nplayers>("game.nplayers")
        .range(0, MAX_NUM_PLAYER_SLOTS)
        .loaded_when(settings_loaded)
        .then_do(max_players_set),
    G::integer<&game, &zyr_game::globalwarming>("game.globalwarming")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::warminglevel>("game.warminglevel")
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::nuclearwinter>("game.nuclearwinter")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::coolinglevel>("game.coolinglevel")
        .optional(8)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::notradesize>("game.notradesize")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::fulltradesize>("game.fulltradesize")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::unhappysize>("game.unhappysize")
        .loaded_when(settings_loaded),
    G::boolean<&game, &zyr_game::angrycitizen>("game.angrycitizen")
        .optional(false)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::cityfactor>("game.cityfactor")
        .loaded_when(since_10100),
    G::integer<&game, &zyr_game::citymindist>("game.citymindist")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::civilwarsize>("game.civilwarsize")
        .optional(10)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::contactturns>("game.contactturns")
        .optional(20)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::rapturedelay>("game.rapturedelay")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::diplcost>("game.diplcost")
        .loaded_when(since_10100),
    G::integer<&game, &zyr_game::freecost>("game.freecost")
        .loaded_when(since_10100),
    G::integer<&game, &zyr_game::conquercost>("game.conquercost")
        .loaded_when(since_10100),
    G::integer<&game, &zyr_game::foodbox>("game.foodbox")
        .loaded_when(since_10100),
    G::integer<&game, &zyr_game::techpenalty>("game.techpenalty")
        .loaded_when(since_10100),
    G::integer<&game, &zyr_game::razechance>("game.razechance")
        .loaded_when(since_10100)
        .then_do(old_rules_skipped),
    G::integer<&game, &zyr_game::zyrstyle>("game.zyrstyle")
        .optional(0)
        .loaded_when(since_10300),
    G::integer<&game, &zyr_game::save_nturns>("game.save_nturns")
        .loaded_when(since_10300),
    G::text<&game, &zyr_game::save_name>("game.save_name")
        .optional(game_defaults.save_name)
        .kept(31)
        .loaded_when(settings_loaded)
        .then_do(save_name_checked),
    G::integer<&game, &zyr_game::aifill>("game.aifill")
        .optional(0)
        .loaded_when(settings_loaded),
    G::boolean<&game, &zyr_game::scorelog>("game.scorelog")
        .optional(false)
        .loaded_when(settings_loaded),
    G::text<&game, &zyr_game::id>("game.id").optional("").kept(32).loaded_when(
        settings_loaded),
    G::boolean<&game, &zyr_game::fogofwar>("game.fogofwar")
        .optional(false)
        .loaded_when(settings_loaded)
        .then_do(fog_set),
    G::boolean<&game, &zyr_game::spacerace>("game.spacerace")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game, &zyr_game::auto_ai_toggle>("game.auto_ai_toggle")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::custom("game.diplchance", save_diplchance, load_diplchance),
    G::integer<&game, &zyr_game::aqueductloss>("game.aqueductloss")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::killcitizen>("game.killcitizen")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game, &zyr_game::turnblock>("game.turnblock")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game, &zyr_game::savepalace>("game.savepalace")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game, &zyr_game::fixedlength>("game.fixedlength")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::barbarianrate>("game.barbarians")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::onsetbarbarian>("game.onsetbarbs")
        .keeps_current()
        .loaded_when(settings_loaded)
        .then_do(barbarians_counted_anew),
    G::integer<&game, &zyr_game::occupychance>("game.occupychance")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::text<&game, &zyr_game::demography>("game.demography")
        .optional(game_defaults.demography)
        .kept(15)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::borders>("game.borders")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::diplomacy>("game.diplomacy")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game, &zyr_game::watchtower_vision>("game.watchtower_vision")
        .loaded_when(settings_loaded)
        .present_if(has_watchtower, 1),
    G::integer<&game, &zyr_game::watchtower_extra_vision>(
        "game.watchtower_extra_vision")
        .loaded_when(settings_loaded)
        .present_if(has_watchtower, 0),
    G::integer<&game, &zyr_game::allowed_city_names>("game.allowed_city_names")
        .keeps_current()
        .loaded_when(settings_loaded),
    /* Settings a reload would otherwise lose. */
    G::boolean<&game, &zyr_game::natural_city_names>("game.naturalcitynames")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::custom("game.allowtake", save_allowtake, load_allowtake),
};
constexpr save_table<game_rec> game_table = table_of(game_entries);

/* A side of the map, under the old key in files before "startoptions";
 * the map itself reads it again. */
struct map_side {
  // The name used for every save, and for loading files that have "startoptions".
  const char *key;
  const char *old_key;
  // Points into the global map, so saving and loading work on the map's size directly.
  int *value;
};

// Constants with static storage, because they serve as template arguments by reference below.
constexpr map_side map_width = {"map.width", "map.xsize", &map.xsize};
constexpr map_side map_height = {"map.height", "map.ysize", &map.ysize};

// A template, so that each side becomes a plain function that fits the table's custom entries,
// with the side fixed when the program is built.
template <const map_side &Side>
void save_map_side(const game_rec &, struct section_file *file,
                   const std::string &)
{
  secfile_insert_int(file, *Side.value, "%s", Side.key);
}

// The width of a file without "startoptions" comes from "map.xsize". The chosen key is required,
// so a file that lacks it is refused.
template <const map_side &Side>
void load_map_side(game_rec &rec, save_reader &rd, const std::string &)
{
  if (map_since_10300(rec)) {
    *Side.value = rd.req_int(
        "%s", savegame_has_option("startoptions") ? Side.key : Side.old_key);
  }
}

// Attached to the height, the second of the two, so that both sides have been read when they are
// checked together.
void check_map_size(game_rec &rec, save_reader &, const std::string &)
{
  if (map_since_10300(rec)) {
    map_size_check(map.xsize, map.ysize);
  }
}

// For an entry that is saved with these settings but not loaded with them: the condition is never
// true, so this table leaves topology_id alone on a load.
bool read_with_the_map(const game_rec &)
{
  return false;
}

void save_randseed(const game_rec &, struct section_file *file,
                   const std::string &)
{
  secfile_insert_int(file, game.randseed, "game.randseed");
}

/* After the settings just read are checked: the seed is outside their
 * check. */
void load_randseed(game_rec &, save_reader &rd, const std::string &)
{
  // This is the last entry of the second table, so by now both tables have been read and one pass
  // can check all their settings. When the settings were not loaded, the current values are not
  // checked.
  if (game.load_options.load_settings) {
    check_setting_ranges();
  }
  // A file without a seed leaves the current one.
  game.randseed = rd.opt_int(game.randseed, "game.randseed");
}

/* The map's settings follow the game's in the file; load reads them after
 * the rulesets. */
constexpr save_entry<game_rec> map_settings_entries[] = {
    G::integer<&map, &zyr_map::topology_id>("map.topology_id")
        .loaded_when(read_with_the_map),
    G::custom("map.width", save_map_side<map_width>, load_map_side<map_width>),
    G::custom("map.height", save_map_side<map_height>,
              load_map_side<map_height>)
        .then_do(check_map_size),
    G::integer<&game, &zyr_game::settlers>("game.settlers")
        .loaded_when(since_10300),
    G::integer<&game, &zyr_game::explorer>("game.explorer")
        .loaded_when(since_10300),
    G::integer<&game, &zyr_game::dispersion>("game.dispersion")
        .optional(0)
        .loaded_when(since_10300),
    G::integer<&map, &zyr_map::seed>("map.seed").loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::landpercent>("map.landpercent")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::riches>("map.riches")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::swampsize>("map.swampsize")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::deserts>("map.deserts")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::riverlength>("map.riverlength")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::mountains>("map.mountains")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::forestsize>("map.forestsize")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::huts>("map.huts").loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::generator>("map.generator")
        .loaded_when(map_since_10300),
    G::integer<&map, &zyr_map::grasssize>("map.grasssize")
        .optional(map_defaults.grasssize)
        .loaded_when(map_since_10300),
    G::boolean<&map, &zyr_map::tinyisles>("map.tinyisles")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&map, &zyr_map::separatepoles>("map.separatepoles")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&map, &zyr_map::have_huts>("map.have_huts")
        .optional(true)
        .loaded_when(map_since_10300),
    G::custom("game.randseed", save_randseed, load_randseed),
};
constexpr save_table<game_rec> map_settings_table =
    table_of(map_settings_entries);

} // namespace

// Writes the two tables one after the other from a single record. Loading needs them apart,
// because the rulesets are loaded in between.
void game_settings_save(struct section_file *file)
{
  const game_rec rec = saved_game();

  save_record(game_table, rec, file, "");
  save_record(map_settings_table, rec, file, "");
}

namespace {

/* The rulesets of the file: the directory, then loaded. */
void game_rulesets_load(save_reader &rd)
{
  // The directory for a file that has the option but not the entry: "zyr1" for style 1, "default"
  // for any other.
  const char *dir = game.zyrstyle == 1 ? "zyr1" : "default";

  // Every style but 1 becomes 2, also the 0 that stands for a missing entry.
  if (game.zyrstyle != 1) {
    game.zyrstyle = 2;
  }
  if (savegame_has_option("rulesetdir")) {
    dir = rd.opt_str(dir, "game.rulesetdir");
  } else {
    // Without "rulesetdir" the file names a directory for each kind of rules. The one for techs is
    // used for all; a kind that differs, say units from "other" beside techs from "default",
    // brings a warning and nothing more.
    dir = rd.opt_str("default", "game.ruleset.techs");
    // The one difference that ends the load. A missing entry reads as "default" and passes.
    if (strcmp(rd.opt_str("default", "game.ruleset.terrain"), "classic")
        == 0) {
      freelog(LOG_FATAL, "The savegame uses the classic terrain ruleset "
                         "which is no longer supported.");
      savegame_fail("The savegame uses the classic terrain ruleset which is "
                    "no longer supported.");
    }
    const char *const kinds[] = {"units",       "buildings", "terrain",
                                 "governments", "nations",   "cities",
                                 "game"};

    for (const char *kind : kinds) {
      const char *other = rd.opt_str("default", "game.ruleset.%s", kind);

      if (strcmp(other, dir) != 0) {
        freelog(LOG_NORMAL,
                "Warning: Different rulesetdirs ('%s' and '%s') are no "
                "longer supported. Using '%s'.",
                dir, other, dir);
      }
    }
  }
  /* A directory name, never a path elsewhere. */
  if (strchr(dir, '/') || strstr(dir, "..") || dir[0] == '\0') {
    savegame_fail("Entry 'game.rulesetdir' names no ruleset directory: '%s'.",
                  dir);
  }
  // Keeps at most 31 characters. The name must be in place before the next steps, as neither
  // ruleset_files_resolve nor load_rulesets is given a directory.
  copy_text(game.rulesetdir, dir, 31);
  // Neither value is in the tables of this file, so both are cleared before the rulesets are
  // loaded.
  game.heating = 0;
  game.cooling = 0;
  // Asked before loading, so that a missing directory ends in a refused file with its name in the
  // message.
  if (!ruleset_files_resolve()) {
    savegame_fail("The ruleset directory '%s' of the saved game is not "
                  "found.",
                  game.rulesetdir);
  }
  load_rulesets();
}

} // namespace

/* The settings, the rulesets, the map's settings: the state the game was
 * saved in. */
int game_settings_load(save_reader &rd)
{
  // One record serves both tables: the version read by the first decides which entries of the
  // second are read.
  game_rec rec{0, RUN_GAME_STATE};

  load_record(game_table, rec, rd, "");
  // Must come after the game's settings, which supply zyrstyle and the file's options. When the
  // settings are not loaded, the rulesets of the file are not loaded either and the present ones
  // stay.
  if (game.load_options.load_settings) {
    game_rulesets_load(rd);
  }
  // Comes last because its final entry checks the settings read by both tables.
  load_record(map_settings_table, rec, rd, "");
  return rec.server_state;
}

// Gathers the entries of all three tables into one list, using the present game and a copy of the
// random state. The tables are the ones used for saving and loading, so a range changed there
// shows up here too.
void savegame_ranged_game_entries(std::vector<save_ranged_entry> *out)
{
  RANDOM_STATE rstate = random_state_to_save();

  collect_ranged(game_table, saved_game(), "", out);
  collect_ranged(random_table, random_rec{&rstate}, "", out);
  collect_ranged(map_settings_table, saved_game(), "", out);
}
