/*
 * savegame_tables: the entry paths and the reads and writes of single
 * values that every table walk shares.
 */
#include "savegame_tables.h"

#include <cstring>

namespace save_walk {

// A negative index means a single value and leaves the key bare; from 0 up it is appended, so
// prefix "player3.", key "c" and index 0 give "player3.c0".
std::string path_of(const std::string &prefix, const char *key, int index)
{
  std::string path;

  // The 4 spare characters cover an index of up to four digits without regrowth; a longer one
  // still fits, as the string grows.
  path.reserve(prefix.size() + strlen(key) + 4);
  path += prefix;
  path += key;
  if (index >= 0) {
    path += std::to_string(index);
  }
  return path;
}

void insert_int(struct section_file *file, bool boolean, int value,
                const std::string &path)
{
  if (boolean) {
    // The path goes in as an argument of "%s", so a percent sign in it is not read as a format.
    secfile_insert_bool(file, value, "%s", path.c_str());
  } else {
    secfile_insert_int(file, value, "%s", path.c_str());
  }
}

void insert_str(struct section_file *file, const char *value,
                const std::string &path)
{
  secfile_insert_str(file, value, "%s", path.c_str());
}

int read_int(save_reader &rd, const std::string &path, bool required, int def,
             bool ranged, int lo, int hi)
{
  const int value = rd.int_at(path, required, def);

  // The check sees whatever int_at returned, so a default taken for an absent entry is held to lo
  // and hi too.
  if (ranged) {
    save_reader::check_range(path, value, lo, hi);
  }
  return value;
}

const char *read_str(save_reader &rd, const std::string &path, bool required,
                     const char *def)
{
  return rd.str_at(path, required, def);
}

// Only the lookup matters here, so its result is dropped.
void mark(save_reader &rd, const std::string &path)
{
  (void)rd.has("%s", path.c_str());
}

} // namespace save_walk

std::vector<save_ranged_entry> savegame_ranged_entries()
{
  std::vector<save_ranged_entry> out;

  savegame_ranged_game_entries(&out);
  savegame_ranged_player_entries(&out);
  return out;
}
