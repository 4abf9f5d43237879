/*
 * savegame_tables: the entry paths and the reads and writes of single
 * values that every table walk shares.
 */
#include "savegame_tables.h"

namespace save_walk {

std::string path_of(const std::string &prefix, const char *key, int index)
{
  std::string path = prefix;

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
  if (ranged) {
    return required ? rd.req_int_in(lo, hi, "%s", path.c_str())
                    : rd.opt_int_in(def, lo, hi, "%s", path.c_str());
  }
  return required ? rd.req_int("%s", path.c_str())
                  : rd.opt_int(def, "%s", path.c_str());
}

const char *read_str(save_reader &rd, const std::string &path, bool required,
                     const char *def)
{
  return required ? rd.req_str("%s", path.c_str())
                  : rd.opt_str(def, "%s", path.c_str());
}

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
