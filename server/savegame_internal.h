/*
 * savegame_internal: what the two halves of the saved-game module share:
 * the checked reader through which every entry is looked up while a game
 * is loaded, and the player half's entry points.
 *
 * A file that cannot be loaded raises savegame_error with a message that
 * names the entry; game_load catches it, so no lookup ends the program.
 */
#pragma once

#include <stdexcept>
#include <string>

#include <vector>

struct section_file;
struct player;
struct city;
struct unit;
struct save_ranged_entry;

struct savegame_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void savegame_fail(const char *format, ...)
    __attribute__((format(printf, 1, 2)));

/* Lookups that refuse a missing entry or one of the wrong kind with
 * savegame_error, and the bounded forms that also refuse a number outside
 * lo .. hi. */
class save_reader {
public:
  explicit save_reader(struct section_file *file) : file_(file) {}
  struct section_file *file() const { return file_; }

  bool has(const char *path, ...) __attribute__((format(printf, 2, 3)));
  int req_int(const char *path, ...) __attribute__((format(printf, 2, 3)));
  int opt_int(int def, const char *path, ...)
      __attribute__((format(printf, 3, 4)));
  int req_int_in(int lo, int hi, const char *path, ...)
      __attribute__((format(printf, 4, 5)));
  int opt_int_in(int def, int lo, int hi, const char *path, ...)
      __attribute__((format(printf, 5, 6)));
  bool req_bool(const char *path, ...) __attribute__((format(printf, 2, 3)));
  bool opt_bool(bool def, const char *path, ...)
      __attribute__((format(printf, 3, 4)));
  const char *req_str(const char *path, ...)
      __attribute__((format(printf, 2, 3)));
  /* def may be none: then none for a missing entry. */
  const char *opt_str(const char *def, const char *path, ...)
      __attribute__((format(printf, 3, 4)));

  /* The same for a path already formatted, as the table walks give it. */
  int int_at(const std::string &path, bool required, int def);
  const char *str_at(const std::string &path, bool required, const char *def);
  /* Refuses a value outside lo .. hi, naming the path. */
  static void check_range(const std::string &path, int value, int lo, int hi);

private:
  enum class kind {
    missing,
    integer,
    string
  };
  kind lookup(const std::string &path, int *ival, const char **sval);
  /* True when found, of the wanted kind (else savegame_error). */
  bool value_at(const std::string &path, bool required, bool want_string,
                int *ival, const char **sval);

  struct section_file *file_;
};

/* Largest map a saved game may hold. */
constexpr int MAX_SAVED_MAP_SIDE = 1024;
constexpr int MAX_SAVED_MAP_TILES = 512 * 512;
/* Refuses a map size outside them. */
void map_size_check(int width, int height);

/* A load begins with the file's capabilities. */
void savegame_begin_load(const char *options);

/* The head of the file: the game's settings, then (loaded after the
 * rulesets) the map's; load gives the state the game was saved in. */
void game_settings_save(struct section_file *file);
int game_settings_load(save_reader &rd);
void random_save(struct section_file *file);
void random_load(save_reader &rd);

/* The hexadecimal digit alphabet of map rows. */
extern const char savegame_hex_chars[];
/* The terrain letters, indexed by terrain type. */
extern const char savegame_terrain_chars[];

/* The row of native row y, the entry stem followed by the three-digit row
 * number ("map.t" gives "map.t007"): the text, checked to have the map's
 * width; none (after one report per kind of row) when it does not. */
const char *savegame_map_row(save_reader &rd, const std::string &stem, int y);
void savegame_insert_row(struct section_file *file, const std::string &row,
                         const std::string &stem, int y);
/* Rows of one hexadecimal digit per native tile of bits 4 * halfbyte ..
 * 4 * halfbyte + 3 of get(index). */
template <typename Get>
void save_hex_rows(struct section_file *file, const std::string &stem,
                   int halfbyte, Get get);
/* Reads such rows into set(index, bits). */
template <typename Set>
void load_hex_rows(save_reader &rd, const std::string &stem, int halfbyte,
                   Set set);
int ascii_hex2bin(char ch, int halfbyte);
int native_tiles_width();
int native_tiles_height();
int native_tile_index(int x, int y);
int char2terrain(char ch);
/* One digit of the value's bits 4 * halfbyte .. 4 * halfbyte + 3. */
char bin2ascii_hex(int value, int halfbyte);

/* The id at the path is no id of the game yet. */
void savegame_check_new_id(int id, const std::string &path);
/* The entries prefix "x" and prefix "y" give a position on the map. */
void savegame_check_position(const std::string &prefix, int x, int y);

/* The i-th city and unit of a player: "player%d.c%d.*", "player%d.u%d.*".
 * A unit's home city is loaded before it. */
void city_save(struct city *pcity, struct player *plr, int i,
               struct section_file *file);
void city_load(struct player *plr, int i, save_reader &rd);
void unit_save(struct unit *punit, struct player *plr, int i,
               struct section_file *file);
void unit_load(struct player *plr, int i, save_reader &rd);
/* The bounded entries of the table at the record of the city or unit,
 * with the paths of the player's first one. */
void city_ranged_entries(struct city *pcity, struct player *plr,
                         std::vector<save_ranged_entry> *out);
void unit_ranged_entries(struct unit *punit, struct player *plr,
                         std::vector<save_ranged_entry> *out);

void player_save(struct player *plr, int plrno, struct section_file *file);
void player_load(struct player *plr, int plrno, save_reader &rd);
void player_map_load(struct player *plr, int plrno, save_reader &rd);
void calc_unit_ordering();
void apply_unit_ordering();
/* The checks after every player was loaded: illegal activities, city
 * tiles. */
void savegame_check_players();

/* Whether the options of the file being loaded hold the capability. */
bool savegame_has_option(const char *option);

char *quote_block(const void *data, int length);
int unquote_block(const char *quoted, void *dest, int dest_length);

template <typename Get>
void save_hex_rows(struct section_file *file, const std::string &stem,
                   int halfbyte, Get get)
{
  std::string row(static_cast<size_t>(native_tiles_width()), '0');

  for (int y = 0; y < native_tiles_height(); y++) {
    for (int x = 0; x < native_tiles_width(); x++) {
      row[static_cast<size_t>(x)] =
          bin2ascii_hex(get(native_tile_index(x, y)), halfbyte);
    }
    savegame_insert_row(file, row, stem, y);
  }
}

template <typename Set>
void load_hex_rows(save_reader &rd, const std::string &stem, int halfbyte,
                   Set set)
{
  for (int y = 0; y < native_tiles_height(); y++) {
    const char *row = savegame_map_row(rd, stem, y);

    if (!row) {
      continue;
    }
    for (int x = 0; x < native_tiles_width(); x++) {
      set(native_tile_index(x, y), ascii_hex2bin(row[x], halfbyte));
    }
  }
}
