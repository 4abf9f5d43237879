/*
 * savegame: the checked reader, the map of a saved game, and the order of
 * saving and loading.  The head of the file (settings, random state) is in
 * savegame_game.cpp, the players' sections in savegame_player.cpp with
 * their cities and units in savegame_city.cpp and savegame_unit.cpp.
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
#include "player.h"
#include "rand.h"
#include "registry.h"
#include "savegame_internal.h"
#include "srv_main.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"

/* ---- the checked reader ------------------------------------------------- */

namespace {

// The text is built in a buffer of 1024 bytes, whose size is the limit handed to the formatter, so
// a path or message has to fit in 1023 characters. The 0 in the attribute says that the arguments
// come as a va_list: the compiler checks the format string alone.
__attribute__((format(printf, 1, 0))) std::string vformat(const char *format,
                                                          va_list args)
{
  char buf[1024];

  my_vsnprintf(buf, sizeof(buf), format, args);
  return buf;
}

// A macro and not a function, because va_start works only inside the variadic function itself. It
// declares the string `out` in the caller's scope, while the inner braces keep the va_list local;
// `last` must be the caller's last named parameter, which is also the format.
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

// Does not return: it throws a savegame_error, which game_load catches. Callers count on this and
// go on without a return or break, as the bad integer case in save_reader::lookup does.
void savegame_fail(const char *format, ...)
{
  va_list args;

  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  throw savegame_error(text);
}

// Answers from the string that savegame_begin_load stored, so that call has to come before the
// load of each file; otherwise the capabilities of the previous file would still decide.
bool savegame_has_option(const char *option)
{
  return has_capability(option, load_options.c_str());
}

// Sorts an entry into missing, string or integer. *sval is written for a string alone, so the
// caller's default string survives in the other cases. An entry that is no valid integer ends the
// load here, even when the caller asked for an optional value.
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

// Returns false only for an optional entry that is missing. An entry of the wrong type fails the
// load whether it is required or not, so a default never hides a damaged entry.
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
  // Not reached: lookup returns one of the three kinds, and each of them returns or throws above.
  return false;
}

// The default is put into the variable before the lookup, so it is the result when an optional
// entry is missing. For a required entry `def` has no effect, as value_at throws first.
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

// Tells only that the entry exists, whatever its type; reading it can still fail.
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

// Both bounds belong to the range: 0 .. 65535 accepts 65535 and refuses 65536.
void save_reader::check_range(const std::string &path, int value, int lo,
                              int hi)
{
  if (value < lo || value > hi) {
    savegame_fail("Entry '%s' is %d, outside %d .. %d.", path.c_str(), value,
                  lo, hi);
  }
}

int save_reader::req_int_in(int lo, int hi, const char *path, ...)
{
  FORMAT_PATH(path, p);
  const int value = int_at(p, true, 0);

  check_range(p, value, lo, hi);
  return value;
}

// The default goes through the range check too, so it must lie within lo .. hi, or a file without
// the entry would be refused.
int save_reader::opt_int_in(int def, int lo, int hi, const char *path, ...)
{
  FORMAT_PATH(path, p);
  const int value = int_at(p, false, def);

  check_range(p, value, lo, hi);
  return value;
}

// Any integer but 0 counts as true, so 2 reads as true.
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
// The position of a character is the number of its terrain: 'a' is 0, the blank is 7 and 'u', the
// last, is T_UNKNOWN. Reordering the string would change the meaning of files already written.
const char savegame_terrain_chars[] = "adfghjm prstu";
// Thirteen characters and the closing zero make 14, so T_UNKNOWN has to be 12. A new terrain
// without a character stops the build here instead of shifting the rows.
static_assert(sizeof(savegame_terrain_chars) == T_UNKNOWN + 2);

namespace {

/* The value of each character in an alphabet, -1 for none: a table per
 * alphabet, built once at start-up. */
struct char_values {
  // Signed, so that -1 can mark a character outside the alphabet; 256 entries cover every value of
  // a byte.
  signed char value[256];
};

// Fills the table with -1 and then enters each character's position, so in the hex alphabet 'a'
// gives 10 and 'A' stays -1. The closing zero is not entered and stays -1 as well.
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

// Gives the digit's bits already moved to their place, so that callers can simply OR them
// together: 'c' with halfbyte 1 is 12 << 4 = 192. Only lower case digits are known.
int ascii_hex2bin(char ch, int halfbyte)
{
  if (ch == ' ') {
    /* Sane value.  It is unknown if there are savegames out there which
     * need this fix. */
    return 0;
  }
  // The cast keeps the index in 0 .. 255 where char is signed; a byte above 127 would otherwise
  // index before the table.
  const int value = hex_values.value[static_cast<unsigned char>(ch)];

  if (value < 0) {
    savegame_fail("Unknown hex value: '%c' %d", ch, ch);
  }
  return value << (halfbyte * 4);
}

// The reverse of ascii_hex2bin: for 0xc5 halfbyte 0 gives '5' and halfbyte 1 gives 'c'. The mask
// leaves 0 .. 15 even if the shift of a negative value brings in sign bits.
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

// Stores row y under the stem and a number of at least three digits: "map.t" and 7 make
// "map.t007". savegame_map_row builds the same path, so the two formats must change together.
void savegame_insert_row(struct section_file *file, const std::string &row,
                         const std::string &stem, int y)
{
  check_map_chars(row);
  secfile_insert_str(file, row.c_str(), "%s%03d", stem.c_str(), y);
}

// Returns a row only if its length is exactly map.xsize, so callers may index it by x without a
// check of their own. A missing row or one of another length gives nullptr and the load goes on,
// while a row stored as an integer fails it in the reader.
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
    // The newline closes each stem, so that one stem is not taken for the beginning of a longer
    // one. If rows 3 and 9 of "map.t" are missing, only row 3 is reported; a missing row of
    // "map.l" is reported on its own.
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

void map_size_check(int width, int height)
{
  // The sides are tested before their product, so an absurd size from the file is refused before
  // it gets multiplied.
  if (width < 1 || width > MAX_SAVED_MAP_SIDE || height < 1
      || height > MAX_SAVED_MAP_SIDE || width * height > MAX_SAVED_MAP_TILES) {
    savegame_fail("Entries 'map.width' and 'map.height' give an unusable map "
                  "size %d x %d.",
                  width, height);
  }
}

// Has to run before game_load. It keeps a copy of the capabilities and forgets the rows reported
// earlier, so that a second load in the same process reports its own.
void savegame_begin_load(const char *options)
{
  load_options = options;
  reported_rows.clear();
}

namespace {

// The index of a stem is the hex digit it holds: row kind k carries bits 4k to 4k + 3. Four kinds
// cover 16 bits of specials, the eight below 32 bits of known. The order is part of the file
// format.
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
    // Numbered from 0 without gaps, since both loaders stop at the first number that is missing.
    for (int i = 0; i < map.num_start_positions; i++) {
      secfile_insert_int(file, map.start_positions[i].x, "map.r%dsx", i);
      secfile_insert_int(file, map.start_positions[i].y, "map.r%dsy", i);
    }
  }

  // One string serves all rows. Its length is the width of the map, which savegame_map_row demands
  // when reading.
  std::string row(static_cast<size_t>(map.xsize), ' ');

  for (int y = 0; y < map.ysize; y++) {
    for (int x = 0; x < map.xsize; x++) {
      const int t = map.tiles[native_pos_to_index(x, y)].terrain;

      // A terrain number outside the alphabet is written as T_UNKNOWN, so the index never leaves
      // the string.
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
    // Without the other specials only the digit that holds the river bit is written, the one
    // map_rivers_overlay_load reads.
    save_hex_rows(file, special_rows[2], 2, special_of);
  }
}

void map_tiles_load(save_reader &rd)
{
  map.topology_id =
      rd.opt_int_in(1, 0, TF_WRAPX | TF_WRAPY | TF_ISO, "map.topology_id");
  map.is_earth = rd.req_bool("map.is_earth");
  map.xsize = rd.req_int("map.width");
  map.ysize = rd.req_int("map.height");
  // Must precede the allocation, which would otherwise go by unchecked numbers from the file.
  map_size_check(map.xsize, map.ysize);

  map_free();
  map_allocate();

  for (int y = 0; y < map.ysize; y++) {
    const char *row = savegame_map_row(rd, "map.t", y);

    if (!row) {
      // The tiles of a missing row keep the terrain they had after map_allocate.
      continue;
    }
    for (int x = 0; x < map.xsize; x++) {
      map.tiles[native_pos_to_index(x, y)].terrain =
          static_cast<enum tile_terrain_type>(char2terrain(row[x]));
    }
  }

  // Continents follow from the terrain, so they are numbered once all rows are in.
  assign_continent_numbers();
}

void map_rivers_overlay_load(save_reader &rd)
{
  // The digit may carry other specials as well; the mask takes over the river bit alone, and the
  // OR keeps what the tile already has.
  load_hex_rows(rd, special_rows[2], 2, [](int index, int bits) {
    map.tiles[index].special = static_cast<enum tile_special_type>(
        map.tiles[index].special | (bits & S_RIVER));
  });
  map.have_rivers_overlay = true;
}

// Replaces the old array and leaves the new one unfilled: the caller has to write all `count`
// positions. With 0 the pointer stays null.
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
  // Once an x was found its y is required, so half a position fails the load instead of ending the
  // list.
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

  // Reads no more than max_players positions and then lowers max_players to the number found: with
  // a limit of 14 and entries 0 to 4 it becomes 5. map_load leaves max_players alone.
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

  // Both the file and the load options must allow the start positions. A file without the flag
  // counts as having them, and the entries are then read until one is missing.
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
      // The first digit replaces the old value and the later ones add to it: digit 3 of kind 0 and
      // digit 2 of kind 1 give 3 | 32 = 35. The loop must therefore begin with kind 0.
      const int old = k == 0 ? 0 : static_cast<int>(map.tiles[index].special);

      map.tiles[index].special =
          static_cast<enum tile_special_type>(old | bits);
    });
  }

  if (rd.opt_bool(true, "game.save_known") && game.load_options.load_known) {
    // Files without this capability are read for the low 16 bits only, in four kinds of rows.
    const int kinds = savegame_has_option("known32fix") ? 8 : 4;

    for (int k = 0; k < kinds; k++) {
      load_hex_rows(rd, known_rows[k], k, [k](int index, int bits) {
        // Unsigned, because the eighth digit reaches bit 31, the sign bit of an int.
        const std::uint32_t old = k == 0 ? 0 : map.tiles[index].known;

        map.tiles[index].known = old | static_cast<std::uint32_t>(bits);
      });
    }
  }
  map.have_specials = true;
}

/* ---- loading ------------------------------------------------------------ */

void game_load_body(save_reader &rd)
{
  // The saved state picks the path: a game that had not started takes at most its map and returns
  // early, any other goes on to the random state, map and players.
  const int saved_state = game_settings_load(rd);

  if (saved_state == PRE_GAME_STATE) {
    if (map.generator == 0 && !savegame_has_option("map_editor")) {
      // With "specials" the full map is read; otherwise the terrain, with the rivers and start
      // positions each added only if the file claims them.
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
        // Overrides whatever the loaders above read for this flag.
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
  // Before the players, because the code below looks up the terrain under their units.
  map_load(rd);

  if (save_players && game.load_options.load_players) {
    /* Wonders whose city is gone. */
    const char *destroyed = rd.opt_str("", "game.destroyed_wonders");

    for (int i = 0; destroyed[i] != '\0'; i++) {
      // Tested before the write, so a long string cannot reach past the building types. A shorter
      // one is accepted and leaves the remaining wonders as they are.
      if (i >= game.num_impr_types) {
        savegame_fail("Entry 'game.destroyed_wonders' is longer than the %d "
                      "building types.",
                      game.num_impr_types);
      }
      if (destroyed[i] == '1') {
        // game_save takes a nonzero id that belongs to no city for a destroyed wonder; -1 is such
        // a mark. "0010" sets it for building 2 alone.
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
      // Cleared for all players in a loop of its own, so that no clearing can come after a gift
      // and undo it.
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
          // With four players, player 1 may have "1010", giving vision to 0 and 2. "0100" names
          // the player himself and "000001" an unused slot: both fail. Zeros beyond the last
          // player are accepted.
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
    // The counterpart of calc_unit_ordering in game_save; it needs the units of all players to be
    // loaded.
    apply_unit_ordering();
    map_calculate_borders();
    savegame_check_players();
  } else {
    game.nplayers = 0;
  }

  // The same condition under which the improvement status was set up above; it holds even when the
  // load options leave the players out.
  if (!game.is_new_game) {
    improvements_update_obsolete();
  }

  game.player_idx = 0;
  game.player_ptr = get_player(0);

  /* Ground units left at sea without a transporter. */
  players_iterate(pplayer) {
    // Walks a list of ids and looks each one up again, because bounce_unit can remove units while
    // the loop runs. An id that no longer has a unit is skipped.
    for (int id : unit_list_ids(&pplayer->units)) {
      struct unit *punit = find_unit_by_id(id);

      // A unit stays if it is no ground unit, is not on ocean, or has a transporter that exists. A
      // transported_by that names a vanished unit counts as no transporter.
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
    // The loader takes a missing flag for true, so the 0 has to be written to keep it from reading
    // a random state.
    secfile_insert_int(file, 0, "game.save_random");
  }
  secfile_insert_str(file, game.rulesetdir, "game.rulesetdir");

  if (!map_is_empty()) {
    map_save(file);
  }

  if (server_state == PRE_GAME_STATE && game.is_new_game) {
    return;
  }
  // Written even when false, and before the return below: without it the loader would assume that
  // players follow.
  secfile_insert_bool(file, game.save_options.save_players,
                      "game.save_players");
  if (!game.save_options.save_players) {
    return;
  }

  std::string destroyed(static_cast<size_t>(game.num_impr_types), '0');

  for (int i = 0; i < game.num_impr_types; i++) {
    // Id 0 means that the wonder was not built, and an id whose city still exists is no loss. So 0
    // gives '0', 57 gives '0' while city 57 stands and '1' once it is gone.
    if (is_wonder(i) && game.global_wonders[i] != 0
        && !find_city_by_id(game.global_wonders[i])) {
      destroyed[static_cast<size_t>(i)] = '1';
    }
  }
  secfile_insert_str(file, destroyed.c_str(), "game.destroyed_wonders");
  /* Where the ids of new units and cities go on, so that a loaded game
   * numbers them as the game that never stopped. */
  secfile_insert_int(file, get_last_id_number(), "game.last_id");

  // Must come before player_save, so that the order is worked out when the units are written.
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
      // The section name is part of the key, so the same entry name in two sections is no
      // duplicate.
      std::string path = std::string(psection->name) + "." + pentry->name;

      // insert reports false in `second` if the path was there already. The path has been moved
      // from by then, so the message is put together from the names again.
      if (!paths.insert(std::move(path)).second) {
        savegame_fail("The entry %s.%s is given twice.", psection->name,
                      pentry->name);
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;
}

} // namespace

// Turns a savegame_error into a log line, a false result and, if `error` is not null, the text for
// the caller. Other exceptions pass through. What was loaded before the failure is not undone, so
// after false the caller must not play on with the game state.
bool game_load(struct section_file *file, std::string *error)
{
  save_reader rd(file);

  try {
    // Runs before the body changes any game state, so a file with a duplicate is refused with the
    // old game untouched.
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
