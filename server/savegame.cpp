/*
 * savegame: the file layout, the game settings, the random state and the
 * map of a saved game, and the order of loading.  The players' sections
 * are in savegame_player.cpp.
 */
#include "savegame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "capability.h"
#include "city.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapgen_start.h"
#include "maphand.h"
#include "mem.h"
#include "meta.h"
#include "player.h"
#include "rand.h"
#include "registry.h"
#include "ruleset.h"
#include "savegame_internal.h"
#include "savegame_tables.h"
#include "settings.h"
#include "srv_main.h"
#include "srv_turn.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"

/* ---- the checked reader ------------------------------------------------- */

namespace {

__attribute__((format(printf, 1, 0))) std::string vformat(const char *format,
                                                          va_list args)
{
  char buf[1024];

  my_vsnprintf(buf, sizeof(buf), format, args);
  return buf;
}

#define FORMAT_PATH(last, out)                                                \
  std::string out;                                                            \
  {                                                                           \
    va_list args;                                                             \
    va_start(args, last);                                                     \
    out = vformat(last, args);                                                \
    va_end(args);                                                             \
  }

/* The capabilities of the file being loaded. */
std::string load_options;

} // namespace

void savegame_fail(const char *format, ...)
{
  va_list args;

  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  throw savegame_error(text);
}

bool savegame_has_option(const char *option)
{
  return has_capability(option, load_options.c_str());
}

save_reader::kind save_reader::lookup(const std::string &path, int *ival,
                                      const char **sval)
{
  switch (secfile_lookup_number(file_, ival, "%s", path.c_str())) {
  case SECFILE_NO_ENTRY:
    return kind::missing;
  case SECFILE_BAD_INTEGER:
    savegame_fail("Entry '%s' is not a valid integer.", path.c_str());
  case SECFILE_STRING:
    *sval = secfile_lookup_str(file_, "%s", path.c_str());
    return kind::string;
  case SECFILE_INTEGER:
    break;
  }
  return kind::integer;
}

bool save_reader::value_at(const std::string &path, bool required,
                           bool want_string, int *ival, const char **sval)
{
  switch (lookup(path, ival, sval)) {
  case kind::missing:
    if (required) {
      savegame_fail("Entry '%s' is missing.", path.c_str());
    }
    return false;
  case kind::string:
    if (!want_string) {
      savegame_fail("Entry '%s' is a string, not an integer.", path.c_str());
    }
    return true;
  case kind::integer:
    if (want_string) {
      savegame_fail("Entry '%s' is an integer, not a string.", path.c_str());
    }
    return true;
  }
  return false;
}

int save_reader::int_at(const std::string &path, bool required, int def)
{
  int ival = def;
  const char *sval = nullptr;

  (void)value_at(path, required, false, &ival, &sval);
  return ival;
}

const char *save_reader::str_at(const std::string &path, bool required,
                                const char *def)
{
  int ival = 0;
  const char *sval = def;

  (void)value_at(path, required, true, &ival, &sval);
  return sval;
}

bool save_reader::has(const char *path, ...)
{
  FORMAT_PATH(path, p);
  return section_file_lookup(file_, "%s", p.c_str());
}

int save_reader::req_int(const char *path, ...)
{
  FORMAT_PATH(path, p);
  return int_at(p, true, 0);
}

int save_reader::opt_int(int def, const char *path, ...)
{
  FORMAT_PATH(path, p);
  return int_at(p, false, def);
}

int save_reader::req_int_in(int lo, int hi, const char *path, ...)
{
  FORMAT_PATH(path, p);
  const int value = int_at(p, true, 0);

  if (value < lo || value > hi) {
    savegame_fail("Entry '%s' is %d, outside %d .. %d.", p.c_str(), value, lo,
                  hi);
  }
  return value;
}

int save_reader::opt_int_in(int def, int lo, int hi, const char *path, ...)
{
  FORMAT_PATH(path, p);
  const int value = int_at(p, false, def);

  if (value < lo || value > hi) {
    savegame_fail("Entry '%s' is %d, outside %d .. %d.", p.c_str(), value, lo,
                  hi);
  }
  return value;
}

bool save_reader::req_bool(const char *path, ...)
{
  FORMAT_PATH(path, p);
  return int_at(p, true, 0) != 0;
}

bool save_reader::opt_bool(bool def, const char *path, ...)
{
  FORMAT_PATH(path, p);
  return int_at(p, false, def ? 1 : 0) != 0;
}

const char *save_reader::req_str(const char *path, ...)
{
  FORMAT_PATH(path, p);
  return str_at(p, true, nullptr);
}

const char *save_reader::opt_str(const char *def, const char *path, ...)
{
  FORMAT_PATH(path, p);
  return str_at(p, false, def);
}

/* ---- map characters ----------------------------------------------------- */

const char savegame_hex_chars[] = "0123456789abcdef";
const char savegame_terrain_chars[] = "adfghjm prstu";
static_assert(sizeof(savegame_terrain_chars) == T_UNKNOWN + 2);

namespace {

/* The value of each character in an alphabet, -1 for none: a table per
 * alphabet, built once at start-up. */
struct char_values {
  signed char value[256];
};

constexpr char_values values_of(const char *alphabet)
{
  char_values table = {};

  for (int i = 0; i < 256; i++) {
    table.value[i] = -1;
  }
  for (int i = 0; alphabet[i] != '\0'; i++) {
    table.value[static_cast<unsigned char>(alphabet[i])] =
        static_cast<signed char>(i);
  }
  return table;
}

const char_values hex_values = values_of(savegame_hex_chars);
const char_values terrain_values = values_of(savegame_terrain_chars);

} // namespace

int ascii_hex2bin(char ch, int halfbyte)
{
  if (ch == ' ') {
    /* Sane value.  It is unknown if there are savegames out there which
     * need this fix. */
    return 0;
  }
  const int value = hex_values.value[static_cast<unsigned char>(ch)];

  if (value < 0) {
    savegame_fail("Unknown hex value: '%c' %d", ch, ch);
  }
  return value << (halfbyte * 4);
}

char bin2ascii_hex(int value, int halfbyte)
{
  return savegame_hex_chars[(value >> (halfbyte * 4)) & 0xf];
}

int char2terrain(char ch)
{
  const int value = terrain_values.value[static_cast<unsigned char>(ch)];

  if (value < 0) {
    savegame_fail("Unknown terrain type: '%c' %d", ch, ch);
  }
  return value;
}

namespace {

/* Kinds of row reported as incomplete in this load. */
std::string reported_rows;

/* Every written map character must be printable. */
void check_map_chars(const std::string &row)
{
  for (char ch : row) {
    if (!my_isprint(ch)) {
      die("Trying to write invalid map data: '%c' %d", ch, ch);
    }
  }
}

} // namespace

int native_tiles_width()
{
  return map.xsize;
}

int native_tiles_height()
{
  return map.ysize;
}

int native_tile_index(int x, int y)
{
  return native_pos_to_index(x, y);
}

void savegame_insert_row(struct section_file *file, const std::string &row,
                         const std::string &stem, int y)
{
  check_map_chars(row);
  secfile_insert_str(file, row.c_str(), "%s%03d", stem.c_str(), y);
}

const char *savegame_map_row(save_reader &rd, const std::string &stem, int y)
{
  char path[128];

  my_snprintf(path, sizeof(path), "%s%03d", stem.c_str(), y);
  const char *row = rd.opt_str(nullptr, "%s", path);

  if (row && strlen(row) == static_cast<size_t>(map.xsize)) {
    return row;
  }

  /* Once per kind of row (the format tells the kind). */
  if (reported_rows.find(stem + '\n') == std::string::npos) {
    reported_rows += stem + '\n';
    freelog(LOG_ERROR,
            "The save file contains incomplete map data.  This can happen "
            "with old saved games, or it may indicate an invalid saved game "
            "file.  Proceed at your own risk.");
    if (row) {
      freelog(LOG_ERROR, "Reason: line too short (expected %d got %lu",
              map.xsize, static_cast<unsigned long>(strlen(row)));
    } else {
      freelog(LOG_ERROR, "Reason: line not found");
    }
    freelog(LOG_ERROR, "secfile_lookup_line='%s'", path);
  }
  return nullptr;
}

/* ---- the map ------------------------------------------------------------ */

namespace {

const char *const special_rows[4] = {"map.l", "map.u", "map.n", "map.f"};
const char *const known_rows[8] = {"map.a", "map.b", "map.c", "map.d",
                                   "map.e", "map.g", "map.h", "map.i"};

void map_save(struct section_file *file)
{
  secfile_insert_bool(file, map.is_earth, "map.is_earth");
  secfile_insert_bool(file, game.save_options.save_starts, "game.save_starts");
  if (game.save_options.save_starts) {
    secfile_insert_bool(file, map.fixed_start_positions,
                        "map.fixed_start_positions");
    for (int i = 0; i < map.num_start_positions; i++) {
      secfile_insert_int(file, map.start_positions[i].x, "map.r%dsx", i);
      secfile_insert_int(file, map.start_positions[i].y, "map.r%dsy", i);
    }
  }

  std::string row(static_cast<size_t>(map.xsize), ' ');

  for (int y = 0; y < map.ysize; y++) {
    for (int x = 0; x < map.xsize; x++) {
      const int t = map.tiles[native_pos_to_index(x, y)].terrain;

      row[static_cast<size_t>(x)] =
          savegame_terrain_chars[t >= 0 && t <= T_UNKNOWN ? t : T_UNKNOWN];
    }
    savegame_insert_row(file, row, "map.t", y);
  }

  auto special_of = [](int index) {
    return static_cast<int>(map.tiles[index].special);
  };

  if (map.have_specials) {
    for (int k = 0; k < 4; k++) {
      save_hex_rows(file, special_rows[k], k, special_of);
    }
    secfile_insert_bool(file, game.save_options.save_known, "game.save_known");
    if (game.save_options.save_known) {
      for (int k = 0; k < 8; k++) {
        save_hex_rows(file, known_rows[k], k, [](int index) {
          return static_cast<int>(map.tiles[index].known);
        });
      }
    }
  } else if (map.have_rivers_overlay) {
    save_hex_rows(file, special_rows[2], 2, special_of);
  }
}

/* Largest map a saved game may hold. */
constexpr int MAX_SAVED_MAP_SIDE = 1024;
constexpr int MAX_SAVED_MAP_TILES = 512 * 512;

void map_size_check(int width, int height)
{
  if (width < 1 || width > MAX_SAVED_MAP_SIDE || height < 1
      || height > MAX_SAVED_MAP_SIDE || width * height > MAX_SAVED_MAP_TILES) {
    savegame_fail("Entries 'map.width' and 'map.height' give an unusable map "
                  "size %d x %d.",
                  width, height);
  }
}

void map_tiles_load(save_reader &rd)
{
  map.topology_id =
      rd.opt_int_in(1, 0, TF_WRAPX | TF_WRAPY | TF_ISO, "map.topology_id");
  map.is_earth = rd.req_bool("map.is_earth");
  map.xsize = rd.req_int("map.width");
  map.ysize = rd.req_int("map.height");
  map_size_check(map.xsize, map.ysize);

  map_free();
  map_allocate();

  for (int y = 0; y < map.ysize; y++) {
    const char *row = savegame_map_row(rd, "map.t", y);

    if (!row) {
      continue;
    }
    for (int x = 0; x < map.xsize; x++) {
      map.tiles[native_pos_to_index(x, y)].terrain =
          static_cast<enum tile_terrain_type>(char2terrain(row[x]));
    }
  }

  assign_continent_numbers();
}

void map_rivers_overlay_load(save_reader &rd)
{
  load_hex_rows(rd, special_rows[2], 2, [](int index, int bits) {
    map.tiles[index].special = static_cast<enum tile_special_type>(
        map.tiles[index].special | (bits & S_RIVER));
  });
  map.have_rivers_overlay = true;
}

void set_start_positions(int count)
{
  qv_free(map.start_positions);
  map.start_positions = nullptr;
  map.num_start_positions = count;
  if (count > 0) {
    map.start_positions = static_cast<struct map_position *>(
        qv_malloc(static_cast<size_t>(count) * sizeof(struct map_position)));
  }
}

/* One start position n: a normal map position. */
struct map_position start_position_load(save_reader &rd, int n, int x)
{
  struct map_position pos = {x, rd.req_int("map.r%dsy", n)};

  if (!is_normal_map_pos(pos.x, pos.y)) {
    savegame_fail("Entries 'map.r%dsx' and 'map.r%dsy' give (%d, %d), not a "
                  "position on the map.",
                  n, n, pos.x, pos.y);
  }
  return pos;
}

void map_startpos_load(save_reader &rd)
{
  map.fixed_start_positions = rd.opt_bool(false, "map.fixed_start_positions");

  std::vector<struct map_position> found;

  for (int n = 0; n < game.max_players; n++) {
    const int x = rd.opt_int(-1, "map.r%dsx", n);

    if (x == -1) {
      break;
    }
    found.push_back(start_position_load(rd, n, x));
  }
  if (static_cast<int>(found.size()) < game.max_players) {
    freelog(LOG_VERBOSE,
            "Number of starts (%d) are lower than max_players (%d), lowering "
            "max_players.",
            static_cast<int>(found.size()), game.max_players);
    game.max_players = static_cast<int>(found.size());
  }
  set_start_positions(static_cast<int>(found.size()));
  for (size_t i = 0; i < found.size(); i++) {
    map.start_positions[i] = found[i];
  }
}

void map_load(save_reader &rd)
{
  map_tiles_load(rd);

  if (rd.opt_bool(true, "game.save_starts") && game.load_options.load_starts) {
    map.fixed_start_positions =
        rd.opt_bool(false, "map.fixed_start_positions");

    std::vector<struct map_position> found;

    for (int n = 0; n < MAX_SAVED_MAP_TILES && rd.has("map.r%dsx", n); n++) {
      found.push_back(start_position_load(rd, n, rd.req_int("map.r%dsx", n)));
    }
    set_start_positions(static_cast<int>(found.size()));
    for (size_t i = 0; i < found.size(); i++) {
      map.start_positions[i] = found[i];
    }
  } else {
    set_start_positions(0);
    map.fixed_start_positions = false;
  }

  /* The first two kinds are required: missing rows are reported. */
  for (int k = 0; k < 4; k++) {
    load_hex_rows(rd, special_rows[k], k, [k](int index, int bits) {
      const int old = k == 0 ? 0 : static_cast<int>(map.tiles[index].special);

      map.tiles[index].special =
          static_cast<enum tile_special_type>(old | bits);
    });
  }

  if (rd.opt_bool(true, "game.save_known") && game.load_options.load_known) {
    const int kinds = savegame_has_option("known32fix") ? 8 : 4;

    for (int k = 0; k < kinds; k++) {
      load_hex_rows(rd, known_rows[k], k, [k](int index, int bits) {
        const std::uint32_t old = k == 0 ? 0 : map.tiles[index].known;

        map.tiles[index].known = old | static_cast<std::uint32_t>(bits);
      });
    }
  }
  map.have_specials = true;
}

/* ---- random state ------------------------------------------------------- */

void random_save(struct section_file *file)
{
  const RANDOM_STATE rstate = random_state_to_save();

  secfile_insert_int(file, 1, "game.save_random");
  secfile_insert_int(file, rstate.j, "random.index_J");
  secfile_insert_int(file, rstate.k, "random.index_K");
  secfile_insert_int(file, rstate.x, "random.index_X");
  for (int i = 0; i < 8; i++) {
    std::string row;

    for (int j = 0; j < 7; j++) {
      char word[16];

      my_snprintf(word, sizeof(word), "%8x",
                  static_cast<unsigned int>(rstate.v[7 * i + j]));
      if (j > 0) {
        row += ' ';
      }
      row += word;
    }
    secfile_insert_str(file, row.c_str(), "random.table%d", i);
  }
}

void random_load(save_reader &rd)
{
  RANDOM_STATE rstate = {};

  rstate.j = rd.req_int_in(0, 55, "random.index_J");
  rstate.k = rd.req_int_in(0, 55, "random.index_K");
  rstate.x = rd.req_int_in(0, 55, "random.index_X");
  for (int i = 0; i < 8; i++) {
    const char *row = rd.req_str("random.table%d", i);

    for (int j = 0; j < 7; j++) {
      unsigned int word = 0;
      int used = 0;

      if (sscanf(row, "%8x%n", &word, &used) != 1) {
        savegame_fail("Entry 'random.table%d' holds fewer than 7 words.", i);
      }
      rstate.v[7 * i + j] = word;
      row += used;
    }
  }
  rstate.is_init = true;
  (void)set_myrand_state(rstate);
}

/* ---- the game section --------------------------------------------------- */

const char *const SAVEFILE_OPTIONS =
    "startoptions spacerace2 rulesets diplchance_percent worklists2 "
    "map_editor known32fix turn attributes watchtower rulesetdir "
    "client_worklists";

/* A pre-game save of a fixed map carries the map itself: without the
 * map-editor mark it is loaded again with its map. */
bool saves_fixed_map()
{
  return server_state == PRE_GAME_STATE && game.is_new_game
         && map.generator == 0 && !map_is_empty();
}

std::string save_options_text()
{
  std::string options = SAVEFILE_OPTIONS;

  if (saves_fixed_map()) {
    const std::string mark = " map_editor";
    options.erase(options.find(mark), mark.size());
  }
  if (game.is_new_game) {
    if (map.num_start_positions > 0) {
      options += " startpos";
    }
    if (map.have_specials) {
      options += " specials";
    }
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
  const size_t n = keep < N ? keep + 1 : N;

  mystrlcpy(dest, text, n);
}

/* Every integer setting just read must lie in its table range; map sizes
 * are checked with the map. */
void check_setting_ranges()
{
  for (int i = 0; settings[i].name; i++) {
    const struct settings_s &s = settings[i];

    if (s.type != SSET_INT || !s.int_value || s.sclass == SSET_MAP_SIZE) {
      continue;
    }
    /* Generator 0: the map was loaded, not generated. */
    if (s.int_value == &map.generator && map.generator == 0) {
      continue;
    }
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
  int version;
  int server_state;
};

using G = save_fields<game_rec>;

game_rec saved_game()
{
  return {11499, game.is_new_game ? server_state : RUN_GAME_STATE};
}

void check_version(game_rec &rec, save_reader &, const std::string &)
{
  if (rec.version < 10900) {
    freelog(LOG_FATAL, "Savegame too old, at least version 1.9.0 required.");
    savegame_fail("Savegame too old, at least version 1.9.0 required.");
  }
}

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

bool map_since_10300(const game_rec &rec)
{
  return rec.version > 10299;
}

bool has_turn(const game_rec &)
{
  return savegame_has_option("turn");
}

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
  if (!game.load_options.load_settings) {
    return;
  }
  char defaddr[MAX_LEN_META_ADDR];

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

void load_options_entry(game_rec &, save_reader &rd, const std::string &)
{
  load_options = rd.req_str("savefile.options");
  reported_rows.clear();
}

const char *default_metastring()
{
  return default_meta_server_info_string();
}

void skill_level_set(game_rec &, save_reader &, const std::string &)
{
  if (game.skill_level == 0) {
    game.skill_level = 5;
  }
}

/* Old files: the research cost as the tech level. */
void research_cost_set(game_rec &, save_reader &rd, const std::string &)
{
  if (game.researchcost == 0) {
    game.researchcost = rd.req_int("game.techlevel");
  }
}

/* Barbarians and civil wars raise the limit to the number of players,
 * which may pass the setting's range; read back it keeps its meaning
 * (nobody more may join) within the range. */
void max_players_set(game_rec &, save_reader &, const std::string &)
{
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
  if (game.save_name[0] == '/' || strstr(game.save_name, "..")) {
    freelog(LOG_ERROR,
            "The saved game's save name '%s' leaves the server's "
            "directory; using '%s'.",
            game.save_name, game_defaults.save_name);
    sz_strlcpy(game.save_name, game_defaults.save_name);
  }
}

void fog_set(game_rec &, save_reader &, const std::string &)
{
  game.fogofwar_old = game.fogofwar;
}

/* Old files give the chance in tenths, backwards. */
void load_diplchance(game_rec &, save_reader &rd, const std::string &)
{
  if (!game.load_options.load_settings) {
    return;
  }
  if (savegame_has_option("diplchance_percent")) {
    game.diplchance = rd.opt_int(game.diplchance, "game.diplchance");
  } else {
    const int v = rd.opt_int(3, "game.diplchance");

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
  const char *reject = nullptr;

  if (!is_valid_allowtake(allow_take, &reject)) {
    savegame_fail("Entry 'game.allowtake' is not valid: %s",
                  reject ? reject : "");
  }
  copy_text(game.allow_take, allow_take);
}

constexpr save_entry<game_rec> game_entries[] = {
    G::integer<&game_rec::version>("game.version")
        .optional(0)
        .then_do(check_version),
    G::integer<&game_rec::server_state>("game.server_state")
        .optional(RUN_GAME_STATE)
        .range(PRE_GAME_STATE, GAME_OVER_STATE),
    G::text<&srvarg.metaserver_info_line>("game.metastring")
        .optional_from(default_metastring)
        .loaded_when(settings_loaded),
    G::custom("game.metaserver", save_metaserver, load_metaserver),
    G::custom("savefile.options", save_options, load_options_entry),
    G::integer<&game.gold>("game.gold").loaded_when(settings_loaded),
    G::integer<&game.tech>("game.tech").loaded_when(settings_loaded),
    G::integer<&game.skill_level>("game.skill_level")
        .range(0, 10)
        .loaded_when(settings_loaded)
        .then_do(skill_level_set),
    G::integer<&game.timeout>("game.timeout").loaded_when(settings_loaded),
    G::integer<&game.timeoutint>("game.timeoutint")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.timeoutintinc>("game.timeoutintinc")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.timeoutinc>("game.timeoutinc")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.timeoutincmult>("game.timeoutincmult")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game.timeoutcounter>("game.timeoutcounter")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game.end_year>("game.end_year").loaded_when(settings_loaded),
    G::integer<&game.year>("game.year").loaded_when(settings_loaded),
    G::integer<&game.turn>("game.turn")
        .loaded_when(settings_loaded)
        .present_if(has_turn, -2),
    G::integer<&game.researchcost>("game.researchcost")
        .optional(0)
        .loaded_when(settings_loaded)
        .then_do(research_cost_set),
    G::integer<&game.min_players>("game.min_players")
        .loaded_when(settings_loaded),
    G::integer<&game.max_players>("game.max_players")
        .loaded_when(settings_loaded),
    G::integer<&game.nplayers>("game.nplayers")
        .range(0, MAX_NUM_PLAYER_SLOTS)
        .loaded_when(settings_loaded)
        .then_do(max_players_set),
    G::integer<&game.globalwarming>("game.globalwarming")
        .loaded_when(settings_loaded),
    G::integer<&game.warminglevel>("game.warminglevel")
        .loaded_when(settings_loaded),
    G::integer<&game.nuclearwinter>("game.nuclearwinter")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.coolinglevel>("game.coolinglevel")
        .optional(8)
        .loaded_when(settings_loaded),
    G::integer<&game.notradesize>("game.notradesize")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.fulltradesize>("game.fulltradesize")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game.unhappysize>("game.unhappysize")
        .loaded_when(settings_loaded),
    G::boolean<&game.angrycitizen>("game.angrycitizen")
        .optional(false)
        .loaded_when(settings_loaded),
    G::integer<&game.cityfactor>("game.cityfactor").loaded_when(since_10100),
    G::integer<&game.citymindist>("game.citymindist")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.civilwarsize>("game.civilwarsize")
        .optional(10)
        .loaded_when(settings_loaded),
    G::integer<&game.contactturns>("game.contactturns")
        .optional(20)
        .loaded_when(settings_loaded),
    G::integer<&game.rapturedelay>("game.rapturedelay")
        .optional(1)
        .loaded_when(settings_loaded),
    G::integer<&game.diplcost>("game.diplcost").loaded_when(since_10100),
    G::integer<&game.freecost>("game.freecost").loaded_when(since_10100),
    G::integer<&game.conquercost>("game.conquercost").loaded_when(since_10100),
    G::integer<&game.foodbox>("game.foodbox").loaded_when(since_10100),
    G::integer<&game.techpenalty>("game.techpenalty").loaded_when(since_10100),
    G::integer<&game.razechance>("game.razechance")
        .loaded_when(since_10100)
        .then_do(old_rules_skipped),
    G::integer<&game.zyrstyle>("game.zyrstyle")
        .optional(0)
        .loaded_when(since_10300),
    G::integer<&game.save_nturns>("game.save_nturns").loaded_when(since_10300),
    G::text<&game.save_name>("game.save_name")
        .optional(game_defaults.save_name)
        .kept(31)
        .loaded_when(settings_loaded)
        .then_do(save_name_checked),
    G::integer<&game.aifill>("game.aifill")
        .optional(0)
        .loaded_when(settings_loaded),
    G::boolean<&game.scorelog>("game.scorelog")
        .optional(false)
        .loaded_when(settings_loaded),
    G::text<&game.id>("game.id").optional("").kept(32).loaded_when(
        settings_loaded),
    G::boolean<&game.fogofwar>("game.fogofwar")
        .optional(false)
        .loaded_when(settings_loaded)
        .then_do(fog_set),
    G::boolean<&game.spacerace>("game.spacerace")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game.auto_ai_toggle>("game.auto_ai_toggle")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::custom("game.diplchance", save_diplchance, load_diplchance),
    G::integer<&game.aqueductloss>("game.aqueductloss")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::integer<&game.killcitizen>("game.killcitizen")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game.turnblock>("game.turnblock")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game.savepalace>("game.savepalace")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&game.fixedlength>("game.fixedlength")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::integer<&game.barbarianrate>("game.barbarians")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::integer<&game.onsetbarbarian>("game.onsetbarbs")
        .keeps_current()
        .loaded_when(settings_loaded)
        .then_do(barbarians_counted_anew),
    G::integer<&game.occupychance>("game.occupychance")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::text<&game.demography>("game.demography")
        .optional(game_defaults.demography)
        .kept(15)
        .loaded_when(settings_loaded),
    G::integer<&game.borders>("game.borders")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.diplomacy>("game.diplomacy")
        .optional(0)
        .loaded_when(settings_loaded),
    G::integer<&game.watchtower_vision>("game.watchtower_vision")
        .loaded_when(settings_loaded)
        .present_if(has_watchtower, 1),
    G::integer<&game.watchtower_extra_vision>("game.watchtower_extra_vision")
        .loaded_when(settings_loaded)
        .present_if(has_watchtower, 0),
    G::integer<&game.allowed_city_names>("game.allowed_city_names")
        .keeps_current()
        .loaded_when(settings_loaded),
    /* Settings a reload would otherwise lose. */
    G::boolean<&game.natural_city_names>("game.naturalcitynames")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::custom("game.allowtake", save_allowtake, load_allowtake),
};
constexpr save_table<game_rec> game_table = table_of(game_entries);

void save_map_width(const game_rec &, struct section_file *file,
                    const std::string &)
{
  secfile_insert_int(file, map.xsize, "map.width");
}

/* The map's size, under the old keys in files before "startoptions"; the
 * map itself reads it again. */
void load_map_width(game_rec &rec, save_reader &rd, const std::string &)
{
  if (map_since_10300(rec)) {
    map.xsize = rd.req_int(savegame_has_option("startoptions") ? "map.width"
                                                               : "map.xsize");
  }
}

void save_map_height(const game_rec &, struct section_file *file,
                     const std::string &)
{
  secfile_insert_int(file, map.ysize, "map.height");
}

void load_map_height(game_rec &rec, save_reader &rd, const std::string &)
{
  if (map_since_10300(rec)) {
    map.ysize = rd.req_int(savegame_has_option("startoptions") ? "map.height"
                                                               : "map.ysize");
    map_size_check(map.xsize, map.ysize);
  }
}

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
  if (game.load_options.load_settings) {
    check_setting_ranges();
  }
  game.randseed = rd.opt_int(game.randseed, "game.randseed");
}

/* The map's settings follow the game's in the file; load reads them after
 * the rulesets. */
constexpr save_entry<game_rec> map_settings_entries[] = {
    G::integer<&map.topology_id>("map.topology_id")
        .loaded_when(read_with_the_map),
    G::custom("map.width", save_map_width, load_map_width),
    G::custom("map.height", save_map_height, load_map_height),
    G::integer<&game.settlers>("game.settlers").loaded_when(since_10300),
    G::integer<&game.explorer>("game.explorer").loaded_when(since_10300),
    G::integer<&game.dispersion>("game.dispersion")
        .optional(0)
        .loaded_when(since_10300),
    G::integer<&map.seed>("map.seed").loaded_when(map_since_10300),
    G::integer<&map.landpercent>("map.landpercent")
        .loaded_when(map_since_10300),
    G::integer<&map.riches>("map.riches").loaded_when(map_since_10300),
    G::integer<&map.swampsize>("map.swampsize").loaded_when(map_since_10300),
    G::integer<&map.deserts>("map.deserts").loaded_when(map_since_10300),
    G::integer<&map.riverlength>("map.riverlength")
        .loaded_when(map_since_10300),
    G::integer<&map.mountains>("map.mountains").loaded_when(map_since_10300),
    G::integer<&map.forestsize>("map.forestsize").loaded_when(map_since_10300),
    G::integer<&map.huts>("map.huts").loaded_when(map_since_10300),
    G::integer<&map.generator>("map.generator").loaded_when(map_since_10300),
    G::integer<&map.grasssize>("map.grasssize")
        .optional(map_defaults.grasssize)
        .loaded_when(map_since_10300),
    G::boolean<&map.tinyisles>("map.tinyisles")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&map.separatepoles>("map.separatepoles")
        .keeps_current()
        .loaded_when(settings_loaded),
    G::boolean<&map.have_huts>("map.have_huts")
        .optional(true)
        .loaded_when(map_since_10300),
    G::custom("game.randseed", save_randseed, load_randseed),
};
constexpr save_table<game_rec> map_settings_table =
    table_of(map_settings_entries);

void game_settings_save(struct section_file *file)
{
  const game_rec rec = saved_game();

  save_record(game_table, rec, file, "");
  save_record(map_settings_table, rec, file, "");
}

/* The rulesets of the file: the directory, then loaded. */
void game_rulesets_load(save_reader &rd)
{
  const char *dir = game.zyrstyle == 1 ? "zyr1" : "default";

  if (game.zyrstyle != 1) {
    game.zyrstyle = 2;
  }
  if (savegame_has_option("rulesetdir")) {
    dir = rd.opt_str(dir, "game.rulesetdir");
  } else {
    dir = rd.opt_str("default", "game.ruleset.techs");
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
  copy_text(game.rulesetdir, dir, 31);
  game.heating = 0;
  game.cooling = 0;
  if (!ruleset_files_resolve()) {
    savegame_fail("The ruleset directory '%s' of the saved game is not "
                  "found.",
                  game.rulesetdir);
  }
  load_rulesets();
}

/* ---- loading ------------------------------------------------------------ */

void game_load_body(save_reader &rd)
{
  game_rec rec{0, RUN_GAME_STATE};

  load_record(game_table, rec, rd, "");
  if (game.load_options.load_settings) {
    game_rulesets_load(rd);
  }
  load_record(map_settings_table, rec, rd, "");
  const int saved_state = rec.server_state;

  if (saved_state == PRE_GAME_STATE) {
    if (map.generator == 0 && !savegame_has_option("map_editor")) {
      if (savegame_has_option("specials")) {
        map_load(rd);
      } else {
        map_tiles_load(rd);
        if (savegame_has_option("riversoverlay")) {
          map_rivers_overlay_load(rd);
        }
        if (savegame_has_option("startpos")) {
          map_startpos_load(rd);
        }
      }
      if (savegame_has_option("specials") || savegame_has_option("startpos")) {
        map.fixed_start_positions = true;
      }
    }
    return;
  }

  if (rd.has("random.index_J") && rd.opt_bool(true, "game.save_random")
      && game.load_options.load_random) {
    random_load(rd);
  }

  const bool save_players = rd.opt_bool(true, "game.save_players");

  game.is_new_game = !save_players;
  if (save_players) {
    improvement_status_init(game.improvements, B_LAST);
  }
  map_load(rd);

  if (save_players && game.load_options.load_players) {
    /* Wonders whose city is gone. */
    const char *destroyed = rd.opt_str("", "game.destroyed_wonders");

    for (int i = 0; destroyed[i] != '\0'; i++) {
      if (i >= game.num_impr_types) {
        savegame_fail("Entry 'game.destroyed_wonders' is longer than the %d "
                      "building types.",
                      game.num_impr_types);
      }
      if (destroyed[i] == '1') {
        game.global_wonders[i] = -1;
      }
    }
    allot_island_improvs();
    if (rd.has("game.last_id")) {
      set_last_id_number(rd.req_int_in(0, 65535, "game.last_id"));
    }

    for (int i = 0; i < game.nplayers; i++) {
      player_load(get_player(i), i, rd);
    }
    players_iterate(pplayer) {
      city_list_iterate(&pplayer->cities, pcity) {
        generic_city_refresh(pcity, false, nullptr);
      } city_list_iterate_end;
    } players_iterate_end;
    for (int i = 0; i < game.nplayers; i++) {
      player_map_load(get_player(i), i, rd);
    }

    /* Shared vision. */
    players_iterate(pplayer) {
      pplayer->gives_shared_vision = 0;
      pplayer->really_gives_vision = 0;
    } players_iterate_end;
    players_iterate(pplayer) {
      const char *vision = rd.opt_str(nullptr, "player%d.gives_shared_vision",
                                      pplayer->player_no);

      if (!vision) {
        continue;
      }
      for (int i = 0; vision[i] != '\0'; i++) {
        if (i >= MAX_NUM_PLAYER_SLOTS) {
          savegame_fail("Entry 'player%d.gives_shared_vision' is longer "
                        "than %d slots.",
                        pplayer->player_no, MAX_NUM_PLAYER_SLOTS);
        }
        if (vision[i] == '1') {
          if (i >= game.nplayers || i == pplayer->player_no) {
            savegame_fail("Entry 'player%d.gives_shared_vision' gives "
                          "vision to slot %d, not another player.",
                          pplayer->player_no, i);
          }
          give_shared_vision(pplayer, get_player(i));
        }
      }
    } players_iterate_end;

    initialize_globals();
    apply_unit_ordering();
    map_calculate_borders();
    savegame_check_players();
  } else {
    game.nplayers = 0;
  }

  if (!game.is_new_game) {
    improvements_update_obsolete();
  }

  game.player_idx = 0;
  game.player_ptr = get_player(0);

  /* Ground units left at sea without a transporter. */
  players_iterate(pplayer) {
    for (int id : unit_list_ids(&pplayer->units)) {
      struct unit *punit = find_unit_by_id(id);

      if (!punit || !is_ground_unit(punit)
          || map_get_terrain(punit->x, punit->y) != T_OCEAN
          || (punit->transported_by != -1
              && find_unit_by_id(punit->transported_by))) {
        continue;
      }
      freelog(LOG_ERROR, "Removing %s's unferried %s in ocean at (%d, %d)",
              pplayer->name, unit_name(punit->type), punit->x, punit->y);
      bounce_unit(punit, true);
    }
  } players_iterate_end;
}

} // namespace

/* ---- entry points ------------------------------------------------------- */

void game_save(struct section_file *file)
{
  game_settings_save(file);

  if (myrand_is_init() && game.save_options.save_random) {
    random_save(file);
  } else {
    secfile_insert_int(file, 0, "game.save_random");
  }
  secfile_insert_str(file, game.rulesetdir, "game.rulesetdir");

  if (!map_is_empty()) {
    map_save(file);
  }

  if (server_state == PRE_GAME_STATE && game.is_new_game) {
    return;
  }
  secfile_insert_bool(file, game.save_options.save_players,
                      "game.save_players");
  if (!game.save_options.save_players) {
    return;
  }

  std::string destroyed(static_cast<size_t>(game.num_impr_types), '0');

  for (int i = 0; i < game.num_impr_types; i++) {
    if (is_wonder(i) && game.global_wonders[i] != 0
        && !find_city_by_id(game.global_wonders[i])) {
      destroyed[static_cast<size_t>(i)] = '1';
    }
  }
  secfile_insert_str(file, destroyed.c_str(), "game.destroyed_wonders");
  /* Where the ids of new units and cities go on, so that a loaded game
   * numbers them as the game that never stopped. */
  secfile_insert_int(file, get_last_id_number(), "game.last_id");

  calc_unit_ordering();
  players_iterate(pplayer) {
    player_save(pplayer, pplayer->player_no, file);
  } players_iterate_end;
}

namespace {

/* The section-file reader merges a section given twice, and a lookup then
 * finds one of two values: a saved game never holds a path twice, so a
 * file that does was put together by hand or by accident and is refused,
 * naming the first path given twice. */
void refuse_duplicate_entries(struct section_file *file)
{
  std::unordered_set<std::string> paths;

  paths.reserve(static_cast<size_t>(file->num_entries));
  section_list_iterate(file->sections, psection) {
    entry_list_iterate(psection->entries, pentry) {
      std::string path = std::string(psection->name) + "." + pentry->name;

      if (!paths.insert(std::move(path)).second) {
        savegame_fail("The entry %s.%s is given twice.", psection->name,
                      pentry->name);
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;
}

} // namespace

bool game_load(struct section_file *file, std::string *error)
{
  save_reader rd(file);

  try {
    refuse_duplicate_entries(file);
    game_load_body(rd);
  } catch (const savegame_error &e) {
    freelog(LOG_ERROR, "Cannot load the saved game: %s", e.what());
    if (error) {
      *error = e.what();
    }
    return false;
  }
  return true;
}

void savegame_ranged_game_entries(std::vector<save_ranged_entry> *out)
{
  collect_ranged(game_table, saved_game(), "", out);
  collect_ranged(map_settings_table, saved_game(), "", out);
}
