/* The bytes of saved games: each game of the table is saved and compared
 * byte for byte with its reference file under tests/savegame/reference,
 * and the reference loaded and saved again gives the same bytes.  Run with
 * ZYR_WRITE_SAVE_REFERENCES=1 to write the reference files anew from the
 * code of the day (then review and commit them). */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "game.h"
#include "id_alloc.h"
#include "map.h"
#include "player.h"
#include "savegame_fixture.h"
#include "srv_main.h"

namespace {

struct ReferenceCase {
  const char *file;
  /* Changes to the fixture game before it is saved. */
  std::function<void()> prepare;
  enum server_states state;
};

void barbarian_and_dead_player()
{
  struct player *barbarian = get_player(SAVE_FIXTURE_PLAYERS - 1);
  struct player *dead = get_player(SAVE_FIXTURE_PLAYERS - 3);

  barbarian->ai.barbarian_type = LAND_BARBARIAN;
  barbarian->nation = game.nation_count - 1;
  barbarian->ai.control = true;
  barbarian->ai.skill_level = 3;
  dead->is_alive = false;
}

const ReferenceCase reference_cases[] = {
    {"running_game.sav",
     [] {
       build_everything_game();
       barbarian_and_dead_player();
     },
     RUN_GAME_STATE},
    {"fixed_map_pregame.sav",
     [] {
       build_everything_game();
       game.is_new_game = true;
       map.generator = 0;
       map.fixed_start_positions = true;
     },
     PRE_GAME_STATE},
};

void PrintTo(const ReferenceCase &c, std::ostream *out)
{
  *out << c.file;
}

std::string reference_path(const char *file)
{
  return std::string(ZYR_SOURCE_DIR) + "/tests/savegame/reference/" + file;
}

std::string read_bytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);

  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

class SavegameReferenceBytes
    : public SavegameTest,
      public ::testing::WithParamInterface<ReferenceCase> {
protected:
  /* Ids count on from the first of a fresh server, whatever ran before. */
  void SetUp() override
  {
    set_last_id_number(FIRST_ID);
    SavegameTest::SetUp();
  }
  static constexpr int FIRST_ID = 100;
};

TEST_P(SavegameReferenceBytes, MatchTheReferenceFileByteForByte)
{
  const bool write = std::getenv("ZYR_WRITE_SAVE_REFERENCES") != nullptr;
  const ReferenceCase &c = GetParam();

  {
    SaveScratch scratch;
    const std::string path = scratch.file(c.file);
    const std::string reference = reference_path(c.file);

    c.prepare();
    const enum server_states state = server_state;

    server_state = c.state;
    ASSERT_TRUE(save_game_to(path, 0));
    const std::string saved = read_bytes(path);

    if (write) {
      std::ofstream(reference, std::ios::binary) << saved;
    }
    const std::string expected = read_bytes(reference);

    ASSERT_FALSE(expected.empty()) << reference;
    EXPECT_TRUE(saved == expected) << first_difference(
        comparable_lines(saved), comparable_lines(expected));

    /* The reference read back holds everything it says. */
    std::string error;

    ASSERT_TRUE(load_game_from(reference, &error)) << error;
    const std::string again = scratch.file("again.sav");

    server_state = c.state;
    ASSERT_TRUE(save_game_to(again, 0));
    server_state = state;
    const std::string resaved = read_bytes(again);

    EXPECT_TRUE(resaved == expected) << first_difference(
        comparable_lines(resaved), comparable_lines(expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Games, SavegameReferenceBytes, ::testing::ValuesIn(reference_cases),
    [](const ::testing::TestParamInfo<ReferenceCase> &param) {
      std::string name;

      for (const char *p = param.param.file; *p != '.'; p++) {
        if (*p != '_') {
          name += *p;
        }
      }
      return name;
    });

} // namespace
