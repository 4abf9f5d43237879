/* A game holding everything a saved game stores: saved plain and gzipped,
 * loaded into a fresh zyrserver and saved again, and loaded back into this
 * process, where it draws the same random numbers as before. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game.h"
#include "harness.h"
#include "map.h"
#include "player.h"
#include "rand.h"
#include "savegame_fixture.h"
#include "srv_main.h"
#include "terrain.h"
#include "unit.h"

namespace {

// Drawing moves the generator on, so where a call stands relative to a save or load matters.
std::vector<RANDOM_TYPE> draws(int n)
{
  std::vector<RANDOM_TYPE> out;

  for (int i = 0; i < n; i++) {
    out.push_back(myrand(1000003));
  }
  return out;
}

/* The fresh server saves the loaded game as again.sav. */
std::string saved_by_fresh_server(const std::string &path)
{
  e2e::Server server({"-f", path});

  EXPECT_TRUE(server.started()) << server.output();
  // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
  // above and the empty text then fails the caller's comparison too.
  if (!server.started()) {
    return "";
  }
  return save_in_server(server, "again.sav");
}

class SavegameRoundTrip : public SavegameTest {};

TEST_F(SavegameRoundTrip, AFreshServerSavesTheLoadedGameAgainUnchanged)
{
  build_everything_game();
  SaveScratch scratch;
  const std::string plain = scratch.file("everything.sav");
  const std::string gz = scratch.file("everything.sav.gz");

  ASSERT_TRUE(save_game_to(plain, 0));
  ASSERT_TRUE(save_game_to(gz, 6));
  const std::string text = read_saved_text(plain);

  // The compressed file must unpack to the same text, which lets both servers below be compared
  // with the one text.
  ASSERT_EQ(read_saved_text(gz), text);

  /* What the file must hold. */
  for (const char *needle :
       {"attribute_v2_block_parts=8", "launch_year=-1250", "total_ncities=1",
        "team=\"The_Northern_Alliance_Team\"",
        "f000=", "e000=", "\"3,4,5,6,\""}) {
    // The comparisons below set one save against another, so an entry missing from both would go
    // unnoticed; these searches show that the file holds it.
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }

  EXPECT_EQ(first_difference(comparable_lines(saved_by_fresh_server(plain)),
                             comparable_lines(text)),
            "");
  EXPECT_EQ(first_difference(comparable_lines(saved_by_fresh_server(gz)),
                             comparable_lines(text)),
            "");
}

TEST_F(SavegameRoundTrip, ALoadedGameDrawsTheSameRandomNumbers)
{
  build_everything_game();
  SaveScratch scratch;
  const std::string path = scratch.file("everything.sav");

  ASSERT_TRUE(save_game_to(path, 0));
  // Drawn after the save, so the file holds the generator as it was before these 64 numbers, and a
  // load must lead to the same ones.
  const std::vector<RANDOM_TYPE> before = draws(64);
  const std::string text = read_saved_text(path);

  std::string error;

  ASSERT_TRUE(load_game_from(path, &error)) << error;
  const std::string again = scratch.file("again.sav");

  // Saved before the second draws, which would move the generator on and make this file differ
  // from the first in its random section.
  ASSERT_TRUE(save_game_to(again, 0));
  EXPECT_EQ(draws(64), before);

  /* The game itself came back. */
  EXPECT_EQ(game.nplayers, SAVE_FIXTURE_PLAYERS);
  EXPECT_EQ(city_list_size(&get_player(0)->cities), 2);
  EXPECT_EQ(get_player(0)->attribute_block.length, 5432);
  EXPECT_EQ(get_player(1)->spaceship.state, SSHIP_LAUNCHED);
  EXPECT_TRUE(map_has_special(3, 2, S_FALLOUT));
  /* Settings older files did not carry. */
  EXPECT_FALSE(game.natural_city_names);
  EXPECT_STREQ(game.allow_take, "Hh");
  EXPECT_TRUE(map.tinyisles);
  EXPECT_FALSE(map.separatepoles);
  EXPECT_EQ(map.grasssize, 40);

  EXPECT_EQ(first_difference(comparable_lines(read_saved_text(again)),
                             comparable_lines(text)),
            "");
}

TEST_F(SavegameRoundTrip, APreGameSaveOfAFixedMapLoadsWithItsMap)
{
  build_everything_game();
  // The state and is_new_game are set before the save because they bear on what is written: the
  // searches below expect no player section.
  server_state = PRE_GAME_STATE;
  game.is_new_game = true;
  map.generator = 0;
  /* A loaded fixed map keeps its start positions. */
  map.fixed_start_positions = true;
  SaveScratch scratch;
  const std::string path = scratch.file("scenario.sav");

  ASSERT_TRUE(save_game_to(path, 0));
  const std::string text = read_saved_text(path);

  EXPECT_EQ(text.find("map_editor"), std::string::npos);
  EXPECT_EQ(text.find("[player0]"), std::string::npos);

  std::string error;

  ASSERT_TRUE(load_game_from(path, &error)) << error;
  // Asserted so that the terrain checks below do not read a map that is not there.
  ASSERT_FALSE(map_is_empty());
  EXPECT_EQ(map_get_terrain(2, 4), T_GRASSLAND);
  EXPECT_EQ(map_get_terrain(0, 0), T_OCEAN);
  EXPECT_TRUE(map_has_special(3, 2, S_FALLOUT));

  const std::string again = scratch.file("again.sav");

  // The second save has to be made in the same state as the first for the texts to be comparable;
  // afterwards the state is put to RUN_GAME_STATE for what runs next.
  server_state = PRE_GAME_STATE;
  ASSERT_TRUE(save_game_to(again, 0));
  server_state = RUN_GAME_STATE;
  EXPECT_EQ(first_difference(comparable_lines(read_saved_text(again)),
                             comparable_lines(text)),
            "");
}

} // namespace
