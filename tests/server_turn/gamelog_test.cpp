/* The game log: the form of each entry level, the level filter, the map
 * lines and the ranking lines written after an autosave. */
#include <string>
#include <vector>

#include "city.h"
#include "game.h"
#include "gamelog.h"
#include "map.h"
#include "player.h"
#include "team.h"
#include "turn_fixture.h"

namespace {

using GamelogTest = TurnTest;

TEST_F(GamelogTest, EachLevelHasItsForm)
{
  // Level 20 is high enough for all the entries below, so the test sees their form and not the
  // filter.
  open_gamelog(20);
  game.year = -3950;

  gamelog(1, "Starting new log");
  gamelog(GAMELOG_MAP, "..  ..");
  gamelog(GAMELOG_MAP, "(3,4) land created from ocean");
  gamelog(GAMELOG_END_TAG, "NOWINNER");
  gamelog(GAMELOG_STATUS, "a,0,1,5|");
  gamelog(GAMELOG_RANK, "a,5|");
  gamelog(GAMELOG_CITIZENS, " 1: As(3)  ");
  gamelog(7, "plain %d", 7);

  // Ordinary levels get the year in front. The two map entries differ: the row of tiles is written
  // bare, while the text starting with a coordinate gets the year. The tag stands alone, and the
  // other three have their own prefix.
  EXPECT_EQ(gamelog_lines(), (std::vector<std::string>{
                                 "-3950 Starting new log", "..  ..",
                                 "-3950 (3,4) land created from ocean",
                                 "NOWINNER", "STATUS a,0,1,5|", "RANK a,5|",
                                 "***  1: As(3)  ", "-3950 plain 7"}));
}

TEST_F(GamelogTest, LevelFilterAndLength)
{
  open_gamelog(0);
  // An entry is written only if its level is not above the log's level, so 1 is dropped and 0
  // passes.
  gamelog(1, "not at level 0");
  gamelog(0, "%s", std::string(700, 'x').c_str());

  const auto lines = gamelog_lines();

  ASSERT_EQ(lines.size(), 1u);
  /* The text is cut at 511 characters; the year comes in front. */
  EXPECT_EQ(lines[0], std::to_string(game.year) + " " + std::string(511, 'x'));
}

TEST_F(GamelogTest, WithoutFileNothingIsWritten)
{
  gamelog_init(nullptr);
  // The high level makes sure that the missing file, and not the filter, is what keeps the entries
  // from being written.
  gamelog_set_level(40);
  gamelog(1, "nowhere");
  gamelog_map();
  EXPECT_FALSE(file_exists(dir() + "/game.log"));
}

class GamelogMapTest : public TurnTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;

    o.xsize = 40;
    o.ysize = 25;
    return o;
  }
};

TEST_F(GamelogMapTest, OneLinePerRowWithOceanBlank)
{
  open_gamelog(20);
  // Opposite corners show the orientation: the first line is y = 0 and the first character x = 0.
  // The blank in the last corner also shows that a trailing space is kept.
  map_set_terrain(0, 0, T_OCEAN);
  map_set_terrain(39, 24, T_OCEAN);

  gamelog_map();

  const auto lines = gamelog_lines();

  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], " " + std::string(39, '.'));
  EXPECT_EQ(lines[12], std::string(40, '.'));
  EXPECT_EQ(lines[24], std::string(39, '.') + " ");
}

TEST_F(GamelogTest, SaveLinesRankTeamMembersByTheirAverage)
{
  open_gamelog(20);

  struct player *p0 = get_player(0), *p1 = get_player(1), *p2 = get_player(2);

  /* The scores are counted again from the cities: one each, with 100, 51
   * and 80 content citizens. */
  static struct city cities[3];
  const int content[3] = {100, 51, 80};
  // The destructor takes the cities out of the players' lists however the test ends, even when the
  // ASSERT below returns early, and before the fixture is torn down. The lists would otherwise
  // keep pointers to this test's own cities.
  struct Unlink {
    ~Unlink()
    {
      for (int i = 0; i < 3; i++) {
        city_list_unlink(&get_player(i)->cities, &cities[i]);
      }
    }
  } unlink_at_end;

  for (int i = 0; i < 3; i++) {
    // The array is static and keeps its contents if the test is repeated in one process, so each
    // city is cleared before use.
    cities[i] = {};
    cities[i].owner = i;
    cities[i].x = 2 * i;
    cities[i].y = 2;
    cities[i].size = 1;
    // Only the last stage is filled; the scores expected below are exactly these numbers.
    cities[i].ppl_content[NUM_CITIZEN_STAGES - 1] = content[i];
    city_list_insert_back(&get_player(i)->cities, &cities[i]);
  }
  team_add_player(p0, "Blue");
  team_add_player(p1, "Blue");
  // This flag is the 1 after the name in the STATUS line below; the human Player0 has a 0 there.
  p2->ai.control = true;

  gamelog_save();

  const auto lines = gamelog_lines();

  ASSERT_EQ(lines.size(), 3u);
  /* 100 and 51 average to 75 (integer division): the loner leads. */
  EXPECT_EQ(lines[0],
            "***  1: Nation2s(80)   2: Nation0s(75)   3: Nation1s(75)  ");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the line begins with the prefix.
  EXPECT_EQ(lines[1].rfind("RANK ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("STATUS ", 0), 0u);
  EXPECT_NE(lines[2].find("Player2,1,0,"), std::string::npos);
  EXPECT_NE(lines[2].find("Player0,0,0,"), std::string::npos);
}

} // namespace
