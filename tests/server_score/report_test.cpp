/* Reports: demographics (selected rows and columns, ranks, the best
 * nation, military service), the five greatest cities, the wonders of the
 * world, the historians (ties, their draw and their timing), the progress
 * scores and the final scores. */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "city.h"
#include "draws.h"
#include "events.h"
#include "fixture_world.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "packets.h"
#include "player.h"
#include "report.h"
#include "score.h"
#include "score_fixture.h"
#include "shared.h"
#include "support.h"
#include "test_world.h"

namespace {

/* A page message split into caption, headline and body lines. */
struct Page {
  // Text before the first line break and text up to the second, without the breaks themselves.
  std::string caption, headline;
  std::vector<std::string> lines;
  // Stays -1 in the blank Page that only_page returns when no page came, so comparing it with
  // E_REPORT or E_BROADCAST_REPORT fails there.
  int event = -1;
};

// Splits the message at its line breaks: the first line is the caption, the second the headline,
// the rest the body. A message with fewer than two lines leaves the missing parts empty, and a
// line break at the very end adds no empty body line.
Page page_of(const packet_generic_message &msg)
{
  Page page;
  std::istringstream in(msg.message);
  std::string line;

  std::getline(in, page.caption);
  std::getline(in, page.headline);
  while (std::getline(in, line)) {
    page.lines.push_back(line);
  }
  page.event = msg.event;
  return page;
}

class ReportTest : public ZyrServerWorldTest {
protected:
  /* The pages the player's connection received since the last call. */
  std::vector<Page> pages(int i)
  {
    std::vector<Page> out;

    // Taking the records empties the capture, which is why two reports in one test can each be
    // read without a clear in between. Packets of other types taken along with them are dropped
    // here.
    for (const auto &msg : records_of<packet_generic_message>(
             capture(i).take(), PACKET_PAGE_MSG)) {
      out.push_back(page_of(msg));
    }
    return out;
  }
  Page only_page(int i)
  {
    std::vector<Page> all = pages(i);

    // A non-fatal check, because an ASSERT cannot be used in a function that returns a value. When
    // no page came, the blank Page keeps the caller from indexing an empty vector; when several
    // came, the first is returned and the test still fails.
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Page() : all[0];
  }
  // The demographics and the get_* figures are read from what zyr_score worked out, so a test
  // calls this after its last change to cities, units or buildings and before it asks for them.
  static void score_all()
  {
    players_iterate(pplayer) {
      zyr_score(pplayer);
    } players_iterate_end;
  }
  /* A city of the given size with every citizen an entertainer. */
  static struct city *city_of_size(struct player *pplayer, int x, int y,
                                   const char *name, int size)
  {
    struct city *pcity = test_world_add_city(pplayer, x, y, name);

    // The size has to be set before all_entertainers, which copies it into the count of
    // entertainers. In the other order the citizens would not add up to the size.
    pcity->size = size;
    all_entertainers(pcity);
    return pcity;
  }
  // A whole demographics line: the row's name padded to 18 characters, then the columns exactly as
  // cell and rank build them.
  static std::string row(const char *name, const std::string &items)
  {
    char buf[256];

    my_snprintf(buf, sizeof(buf), "%-18s%s", name, items.c_str());
    return buf;
  }
  // The quantity column: one blank, then the text padded on the right to 18 characters. The
  // trailing blanks belong to the expected line, even when no column follows.
  static std::string cell(const char *text)
  {
    char buf[64];

    my_snprintf(buf, sizeof(buf), " %-18s", text);
    return buf;
  }
  // The rank column, aligned to the right: "(1st)" has five characters, so it comes out with two
  // blanks before it.
  static std::string rank(const char *ordinal)
  {
    char buf[64];

    my_snprintf(buf, sizeof(buf), " %6s", ordinal);
    return buf;
  }

  void TearDown() override
  {
    // The tests overwrite this global setting, so it goes back to its default before the base
    // class takes the world down.
    sz_strlcpy(game.demography, game_defaults.demography);
    ZyrServerWorldTest::TearDown();
  }
};

TEST_F(ReportTest, PopulationQuantityAloneIsOneLine)
{
  city_of_size(player(0), world_map::WEST_LAND.x, world_map::WEST_LAND.y,
               "Home", 1);
  score_all();
  // Capital letters choose rows and small ones choose columns: N is the population, M the military
  // service, q the quantity, r the rank and b the best nation.
  sz_strlcpy(game.demography, "Nq");
  // Drops whatever the set-up sent, so that only_page sees the report alone.
  capture(0).clear();
  report_demographics(capture(0).conn());

  const Page page = only_page(0);

  EXPECT_EQ(page.caption, "Demographics Report:");
  EXPECT_EQ(page.headline, std::string("The ")
                               + get_government_name(player(0)->government)
                               + " of the Nation0s");
  /* Size 1 is 10 thousand citizens. */
  EXPECT_EQ(page.lines, std::vector<std::string>{
                            row("Population", cell(population_to_text(10)))});
  EXPECT_EQ(page.event, E_REPORT);
}

TEST_F(ReportTest, DemographicsWithoutRowsOrForTheDeadIsUnavailable)
{
  // The first setting has columns but no rows, the second rows but no columns. Either half missing
  // makes the report unavailable.
  for (const char *setting : {"qrb", "NASRLPEMO"}) {
    sz_strlcpy(game.demography, setting);
    capture(0).clear();
    report_demographics(capture(0).conn());

    const Page page = only_page(0);

    EXPECT_EQ(page.headline, "Sorry, the Demographics report is unavailable.")
        << setting;
    EXPECT_TRUE(page.lines.empty()) << setting;
  }

  // A setting that gives a page to a living player, as the test above shows, so the refusal can
  // only come from the player being dead.
  sz_strlcpy(game.demography, "Nq");
  player(0)->is_alive = false;
  capture(0).clear();
  report_demographics(capture(0).conn());
  EXPECT_EQ(only_page(0).headline,
            "Sorry, the Demographics report is unavailable.");
  player(0)->is_alive = true;
}

TEST_F(ReportTest, RanksShareFirstPlaceAndTheBestNeedsAnEmbassy)
{
  using namespace world_map;
  /* Sizes 3, 3 and 1: players 0 and 1 share the best population. */
  city_of_size(player(0), WEST_LAND.x, WEST_LAND.y, "A", 3);
  city_of_size(player(1), EAST_LAND.x, EAST_LAND.y, "B", 3);
  city_of_size(player(2), 2, 6, "C", 1);
  // The only unit in this world. It gives player 2 a military service above zero while the others
  // stay at zero, so the two zeros share first place and player 2 comes third, not second.
  fixture_add_unit(player(2), FX_UNIT_WARRIORS, 3, 6);
  score_all();
  sz_strlcpy(game.demography, "NMrb");

  capture(0).clear();
  report_demographics(capture(0).conn());
  Page page = only_page(0);

  /* Nobody is better than the first: no best-nation column.  Without
   * units the military service is 0 months, and smaller ranks first. */
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_EQ(page.lines[0], row("Population", rank("(1st)")));
  EXPECT_EQ(page.lines[1], row("Military Service", rank("(1st)")));

  capture(1).clear();
  report_demographics(capture(1).conn());
  page = only_page(1);
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_EQ(page.lines[0], row("Population", rank("(1st)")));

  /* Player 2 is third in population; the best is player 0 (the first in
   * slot order with the best value), shown only with an embassy. */
  capture(2).clear();
  report_demographics(capture(2).conn());
  page = only_page(2);
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_EQ(page.lines[0], row("Population", rank("(3rd)")));
  EXPECT_EQ(page.lines[1], row("Military Service", rank("(3rd)")));

  // The embassy mask has one bit for each player number; bit 0 is the embassy with player 0. The
  // scores need no new count, since no city or unit has changed.
  player(2)->embassy |= 1u << 0;
  sz_strlcpy(game.demography, "Nqb");
  capture(2).clear();
  report_demographics(capture(2).conn());
  page = only_page(2);
  ASSERT_EQ(page.lines.size(), 1u);
  // In thousands, size 1 counts 10 and size 3 counts 60, so the population grows faster than the
  // size.
  const std::string own = population_to_text(10);
  const std::string best = population_to_text(60);

  EXPECT_EQ(page.lines[0],
            row("Population", cell(own.c_str()) + "   Nation0s: " + best));
}

TEST_F(ReportTest, MilitaryServiceCountsMonths)
{
  using namespace world_map;
  city_of_size(player(0), WEST_LAND.x, WEST_LAND.y, "A", 1);
  fixture_add_unit(player(0), FX_UNIT_WARRIORS, 3, 6);
  score_all();

  /* 1 unit x 5000 / (10 + 10) = 250 months. */
  EXPECT_EQ(get_mil_service(player(0)), 250);
  // A player with neither units nor cities gets 0.
  EXPECT_EQ(get_mil_service(player(1)), 0);
  sz_strlcpy(game.demography, "Mq");
  capture(0).clear();
  report_demographics(capture(0).conn());
  EXPECT_EQ(only_page(0).lines, std::vector<std::string>{row(
                                    "Military Service", cell("250 months"))});
}

TEST_F(ReportTest, ResearchSpeedAndLiteracyAreRatios)
{
  using namespace world_map;
  struct city *pcity =
      city_of_size(player(0), WEST_LAND.x, WEST_LAND.y, "A", 3);

  // Written straight into the city, and before score_all, which has to see it. As this is the
  // player's only city, its 7 bulbs are all the research there is.
  pcity->science_total = 7;
  // The library is what makes half of the city's people literate.
  fixture_give_building(pcity, B_LIBRARY);
  score_all();

  EXPECT_EQ(get_research(player(0)),
            7 * 100 / total_bulbs_required(player(0)));
  /* Half of 60 thousand: 50%. */
  EXPECT_EQ(get_literacy(player(0)), 50);
  /* Without cities there is nobody to read. */
  EXPECT_EQ(get_literacy(player(1)), 0);
}

TEST_F(ReportTest, OrdinalsTakeThOnlyForElevenToThirteen)
{
  // Past 13 the last digit decides again: 21, 22 and 23 take st, nd and rd, while 30 takes th.
  const std::vector<std::pair<int, const char *>> cases = {
      {1, "(1st)"},    {2, "(2nd)"},   {3, "(3rd)"},   {4, "(4th)"},
      {11, "(11th)"},  {12, "(12th)"}, {13, "(13th)"}, {21, "(21st)"},
      {22, "(22nd)"},  {23, "(23rd)"}, {30, "(30th)"}, {111, "(111st)"},
      {112, "(112nd)"}};

  for (const auto &[n, text] : cases) {
    EXPECT_STREQ(number_to_ordinal_string(n), text) << n;
  }
}

TEST_F(ReportTest, DemographyValidatorTakesRowsAndColumnsOnly)
{
  const char *why = nullptr;

  EXPECT_TRUE(is_valid_demography("NASRLPEMOqrb", &why));
  EXPECT_TRUE(is_valid_demography("", &why));
  // One unknown letter refuses the whole string, although N and q are good by themselves. The
  // reason is left in why.
  EXPECT_FALSE(is_valid_demography("Nqx", &why));
  EXPECT_STREQ(why, "Demography string contains invalid characters. Try "
                    "\"help demography\".");
}

TEST_F(ReportTest, WondersWeighFiveTimesASizePoint)
{
  using namespace world_map;
  // With five points for each wonder, Wondertown has 8 + 2 x 5 = 18 and passes Bigtown with 15,
  // while Onewonder has 1 + 5 = 6. Only three cities exist, so the list ends after three lines.
  city_of_size(player(0), WEST_LAND.x, WEST_LAND.y, "Bigtown", 15);
  struct city *small =
      city_of_size(player(1), EAST_LAND.x, EAST_LAND.y, "Wondertown", 8);

  fixture_give_building(small, B_PYRAMIDS);
  fixture_give_building(small, B_ORACLE);
  struct city *single = city_of_size(player(2), 2, 6, "Onewonder", 1);
  fixture_give_building(single, B_GREAT);

  capture(0).clear();
  report_top_five_cities(&game.game_connections);

  const Page page = only_page(0);

  EXPECT_EQ(page.caption, "Traveler's Report:");
  EXPECT_EQ(page.headline, "The Five Greatest Cities in the World!");
  EXPECT_EQ(
      page.lines,
      (std::vector<std::string>{
          " 1: The Nation1 City of Wondertown of size 8, with 2 wonders",
          " 2: The Nation0 City of Bigtown of size 15, with no wonders",
          " 3: The Nation2 City of Onewonder of size 1, with 1 wonder"}));
}

TEST_F(ReportTest, WondersOfTheWorldNamesBuiltLostAndBuilding)
{
  using namespace world_map;
  struct city *home =
      city_of_size(player(0), WEST_LAND.x, WEST_LAND.y, "Home", 1);
  struct city *yard =
      city_of_size(player(1), EAST_LAND.x, EAST_LAND.y, "Yard", 1);

  fixture_give_building(home, B_PYRAMIDS);
  // Keeps Home from being listed as the builder of some wonder; only Yard is to appear on a
  // "(building" line.
  home->is_building_unit = true;
  // A wonder is recorded by the id of its city. An id that no city answers to makes the report
  // call the wonder destroyed.
  game.global_wonders[B_COLLOSSUS] = 31999; /* its city is gone */
  yard->is_building_unit = false;
  yard->currently_building = B_ORACLE;

  capture(0).clear();
  report_wonders_of_the_world(&game.game_connections);

  const Page page = only_page(0);
  const std::string colossus = get_improvement_name(B_COLLOSSUS);
  const std::string pyramids = get_impr_name_ex(home, B_PYRAMIDS);
  const std::string oracle = get_improvement_name(B_ORACLE);

  EXPECT_EQ(page.headline, "Wonders of the World");
  EXPECT_EQ(page.lines, (std::vector<std::string>{
                            colossus + " has been DESTROYED",
                            pyramids + " in Home (Nation0)",
                            "(building " + oracle + " in Yard (Nation1))"}));
}

TEST_F(ReportTest, HistoriansRankEqualValuesAlike)
{
  player(0)->economic.gold = 90;
  player(1)->economic.gold = 50;
  player(2)->economic.gold = 50;
  capture(0).clear();

  // Must exist before the report runs in order to record its draws. The bounds are checked before
  // the second report below, which would add a draw of its own.
  DrawRecorder draws;

  historian_generic(HISTORIAN_RICHEST);
  EXPECT_EQ(draws.bounds(), std::vector<RANDOM_TYPE>{8});

  Page page = only_page(0);

  EXPECT_EQ(page.caption, "Historian Publishes!");
  // Searched for instead of compared whole, because the headline begins with the historian that
  // the draw picked.
  EXPECT_NE(
      page.headline.find(" report on the RICHEST Civilizations in the World."),
      std::string::npos)
      << page.headline;
  EXPECT_EQ(page.event, E_BROADCAST_REPORT);
  EXPECT_EQ(page.lines,
            (std::vector<std::string>{" 1: The Magnificent Nation0s",
                                      " 2: The Glorious Nation1s",
                                      " 2: The Glorious Nation2s"}));

  // Now the tie is at the top: 50, 50 and 10 rank 1, 1 and 3. The title follows the rank, so both
  // leaders are Magnificent and nobody is Glorious.
  player(0)->economic.gold = 50;
  player(1)->economic.gold = 50;
  player(2)->economic.gold = 10;
  historian_generic(HISTORIAN_RICHEST);
  page = only_page(0);
  EXPECT_EQ(page.lines,
            (std::vector<std::string>{" 1: The Magnificent Nation0s",
                                      " 1: The Magnificent Nation1s",
                                      " 3: The Great Nation2s"}));
}

/* The only test of this program that runs the history report: its
 * countdown lives as long as the program. */
TEST_F(ReportTest, HistoriansComeAfterTwentyTurnsThenEveryTwentyToThirtyNine)
{
  /* The first report after 20 turns; its draw of myrand(20) sets the next
   * one 20 + 5 turns later; each report draws its historian. */
  DrawRecorder draws({{20, 5}, {8, 3}, {20, 19}, {8, 0}});
  std::vector<int> report_turns;
  std::vector<std::string> headlines;

  capture(0).clear();
  // One call for each turn. The first report comes at turn 20 and draws 5, so the next is due 20 +
  // 5 = 25 turns later, at turn 45, where the loop ends. Its own draw of 19 would put a third at
  // 45 + 39 = 84.
  for (int turn = 1; turn <= 45; turn++) {
    make_history_report();
    // Most turns send no page, so this loops over pages instead of using only_page, which would
    // fail on them.
    for (const Page &page : pages(0)) {
      report_turns.push_back(turn);
      headlines.push_back(page.headline);
    }
  }
  // All four scripted draws were used: a delay and then a historian for each report. No draw picks
  // the subject, which moves on from RICHEST to most ADVANCED by itself.
  EXPECT_TRUE(draws.script_done());
  EXPECT_EQ(report_turns, (std::vector<int>{20, 45}));
  ASSERT_EQ(headlines.size(), 2u);
  EXPECT_NE(headlines[0].find("RICHEST"), std::string::npos);
  EXPECT_NE(headlines[1].find("most ADVANCED"), std::string::npos);
}

TEST_F(ReportTest, ProgressScoresSayPointForOne)
{
  using namespace world_map;
  city_of_size(player(1), EAST_LAND.x, EAST_LAND.y, "B", 2);
  /* Everybody knows None: 2 points; player 1's two citizens add 2. */
  capture(0).clear();
  report_progress_scores();

  const Page page = only_page(0);

  EXPECT_EQ(page.caption, "Progress Scores:");
  EXPECT_EQ(page.headline, "The Greatest Civilizations in the world.");
  // Unlike the historians, equal scores do not share a place here: players 0 and 2 both have 2
  // points but stand second and third, and the title goes by the place.
  EXPECT_EQ(page.lines, (std::vector<std::string>{
                            " 1: The Magnificent Nation1s scored 4 points",
                            " 2: The Glorious Nation0s scored 2 points",
                            " 3: The Great Nation2s scored 2 points"}));

  // Without None player 2 loses its 2 points, and the new city's single citizen gives 1, which
  // calls for the singular. No score_all is needed, as the report counts the scores afresh.
  set_invention(player(2), A_NONE, TECH_UNKNOWN);
  city_of_size(player(2), WEST_LAND.x, WEST_LAND.y, "C", 1);
  report_progress_scores();
  EXPECT_EQ(only_page(0).lines.back(),
            " 3: The Great Nation2s scored 1 point");
  set_invention(player(2), A_NONE, TECH_KNOWN);
}

TEST_F(ReportTest, FinalScoresGoOutGreatestFirstWithoutBarbarians)
{
  using namespace world_map;
  struct city *pcity =
      city_of_size(player(2), EAST_LAND.x, EAST_LAND.y, "C", 3);

  fixture_give_building(pcity, B_PYRAMIDS);
  // The type marks the player and nbarbarians counts such players, so both are set here and both
  // are set back at the end. Three players less one barbarian leave two scores.
  player(1)->ai.barbarian_type = LAND_BARBARIAN;
  game.nbarbarians = 1;
  capture(0).clear();
  report_final_scores();

  // The final scores travel in a packet type of their own, so the page helpers would not find
  // them.
  const auto reports = records_of<packet_endgame_report>(
      capture(0).take(), PACKET_ENDGAME_REPORT);

  ASSERT_EQ(reports.size(), 1u);

  const packet_endgame_report &r = reports[0];

  ASSERT_EQ(r.nscores, 2);
  // The same index in each array belongs to the same player. Player 2 leads in spite of having the
  // last slot, so the order comes from the score.
  EXPECT_EQ(r.id[0], 2);
  // 5 for the Pyramids, 2 for knowing None and 3 for the citizens make 10.
  EXPECT_EQ(r.score[0], 5 + 2 + 3);
  // A thousand for each of the three citizens, not the 60 thousand that the demographics give a
  // city of size 3.
  EXPECT_EQ(r.pop[0], 3000);
  EXPECT_EQ(r.cities[0], 1);
  EXPECT_EQ(r.techs[0], 0); /* None is not counted */
  EXPECT_EQ(r.wonders[0], 1);
  EXPECT_EQ(r.id[1], 0);
  // Player 0 has no city and no wonder, so only the 2 points for None remain.
  EXPECT_EQ(r.score[1], 2);
  game.nbarbarians = 0;
  player(1)->ai.barbarian_type = NOT_A_BARBARIAN;
}

} // namespace
