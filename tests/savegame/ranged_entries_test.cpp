/* Every bounded entry of the saved-game tables, at the first record of its
 * kind in a game holding one of each, set just outside its bounds: the
 * load refuses the file and names the entry, the value and the bounds. */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "registry.h"
#include "savegame_fixture.h"
#include "savegame_tables.h"

namespace {

class SavegameRangedEntries : public SavegameTest {};

/* The saved game at from with the integer entry set to value, at to;
 * false when the file holds no such integer entry. */
bool write_with_value(const std::string &from, const std::string &to,
                      const std::string &section, const std::string &name,
                      int value)
{
  struct section_file file;
  bool found = false;

  section_file_init(&file);
  if (!section_file_load(&file, from.c_str())) {
    return false;
  }
  section_list_iterate(file.sections, psection) {
    if (section != psection->name) {
      continue;
    }
    entry_list_iterate(psection->entries, pentry) {
      if (name == pentry->name && !pentry->svalue) {
        pentry->ivalue = value;
        found = true;
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;
  found = found && section_file_save(&file, to.c_str(), 0);
  section_file_free(&file);
  return found;
}

std::string refusal(const std::string &path, int value, int lo, int hi)
{
  return "Entry '" + path + "' is " + std::to_string(value) + ", outside "
         + std::to_string(lo) + " .. " + std::to_string(hi) + ".";
}

TEST_F(SavegameRangedEntries, AValueJustOutsideItsBoundsIsRefused)
{
  build_everything_game();
  const std::vector<save_ranged_entry> entries = savegame_ranged_entries();
  SaveScratch scratch;
  const std::string path = scratch.file("everything.sav");

  ASSERT_TRUE(save_game_to(path, 0));

  /* Every kind of record is there. */
  for (const char *expected :
       {"game.nplayers", "random.index_K", "player0.tax",
        "player0.ai.is_barbarian", "player0.researchpoints",
        "player0.diplstate0.has_reason_to_cancel", "player1.spaceship.state",
        "player1.spaceship.solar_panels", "player0.c0.size",
        "player0.c0.traderoute3", "player0.c0.nelvis", "player0.u0.moves",
        "player0.u0.goto_length"}) {
    bool found = false;

    for (const save_ranged_entry &e : entries) {
      found = found || e.path == expected;
    }
    EXPECT_TRUE(found) << expected;
  }
  bool memory = false;

  for (const save_ranged_entry &e : entries) {
    memory = memory || e.path.find(".dc0.owner") != std::string::npos;
  }
  EXPECT_TRUE(memory);

  for (const save_ranged_entry &e : entries) {
    const size_t dot = e.path.find('.');
    const std::string section = e.path.substr(0, dot);
    const std::string name = e.path.substr(dot + 1);

    for (const long value : {long{e.lo} - 1, long{e.hi} + 1}) {
      if (value < INT_MIN || value > INT_MAX) {
        continue;
      }
      SCOPED_TRACE(e.path + "=" + std::to_string(value));
      const std::string edited = scratch.file("edited.sav");
      std::string error;

      ASSERT_TRUE(write_with_value(path, edited, section, name,
                                   static_cast<int>(value)));

      EXPECT_FALSE(load_game_from(edited, &error));
      EXPECT_EQ(error, refusal(e.path, static_cast<int>(value), e.lo, e.hi));
    }
  }
}

} // namespace
