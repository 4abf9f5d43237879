/* The city turn: growth and its limits, famine, disorder and revolution,
 * upkeep, pollution and the funds warning. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"

namespace {

class CityTurn : public CityTest {
protected:
  // Founds the test city for player 0 at a fixed tile, so a test calls this once. It ends with a
  // drain, so the messages of the setup do not show up in the test's own reads.
  struct city *city_of_size(int size, const char *name = "Turnville")
  {
    struct city *pcity = found(0, 4, 4, name);

    set_size(pcity, size);
    pcity->is_building_unit = false;
    pcity->currently_building = B_CAPITAL;
    // Plenty of gold, so that upkeep is no concern unless a test sets its own amount.
    p(0)->economic.gold = 1000;
    city_refresh(pcity);
    drain_all();
    return pcity;
  }
};

TEST_F(CityTurn, WithoutAqueductASizeEightCityStaysAtEight)
{
  // One case per row. The loss is a percentage of the food box, and a granary halves it: 20
  // becomes 10, so 90 percent is kept.
  struct row {
    int loss;
    bool granary;
    bool building_aqueduct;
    int kept_percent;
  } rows[] = {
      {0, false, false, 100},
      {20, false, false, 80},
      {20, true, false, 90},
      {25, true, true, 88}, /* the halved loss truncates: 12 */
  };

  struct city *pcity = city_of_size(8, "Dryville");
  const int granary = city_granary_size(8);

  for (const row &r : rows) {
    SCOPED_TRACE(r.loss);
    game.aqueductloss = r.loss;
    // The same city serves every row, so the granary is set or removed each time rather than
    // carried over from the row before.
    if (r.granary) {
      city_add_improvement(pcity, B_GRANARY);
    } else {
      city_remove_improvement(pcity, B_GRANARY);
    }
    pcity->currently_building = r.building_aqueduct ? B_AQUEDUCT : B_CAPITAL;
    // Filled again for each row, because the failed growth of the previous one may have taken food
    // away.
    pcity->food_stock = granary;
    drain_all();
    city_increase_size(pcity);
    EXPECT_EQ(pcity->size, 8);
    // Multiplies before dividing, so the rounding happens once, at the end. With a box of 90,
    // keeping 88 percent gives 7920 / 100 = 79.
    EXPECT_EQ(pcity->food_stock, granary * r.kept_percent / 100);
    EXPECT_EQ(texts(0),
              (std::vector<std::string>{
                  r.building_aqueduct
                      ? "Game: Dryville needs Aqueduct (being built) "
                        "to grow any further."
                      : "Game: Dryville needs Aqueduct to grow any "
                        "further."}));
  }

  /* The sewer limits the next step. */
  city_add_improvement(pcity, B_AQUEDUCT);
  // The size is set directly, past the growth steps between, so the entertainers are raised by the
  // same difference to keep the citizens equal to the size. With a limit of 16, 8 would join.
  pcity->size = game.sewer_size;
  pcity->ppl_elvis += game.sewer_size - 8;
  pcity->food_stock = city_granary_size(pcity->size);
  drain_all();
  city_increase_size(pcity);
  EXPECT_EQ(pcity->size, game.sewer_size);
  EXPECT_EQ(texts(0),
            (std::vector<std::string>{
                "Game: Dryville needs Sewer System to grow any further."}));
}

TEST_F(CityTurn, GrowthKeepsFoodByGranaryAndPlacesTheNewCitizen)
{
  struct city *pcity = city_of_size(3);

  /* 3 to 4: the arrangement places the citizen even with the option. */
  pcity->city_options |= 1u << CITYO_NEW_EINSTEIN;
  pcity->food_surplus = 2;
  // The 5 above the full box must not carry over: without a granary the stock falls to 0.
  pcity->food_stock = city_granary_size(3) + 5;
  city_increase_size(pcity);
  EXPECT_EQ(pcity->size, 4);
  EXPECT_EQ(pcity->food_stock, 0);
  EXPECT_EQ(pcity->ppl_scientist, 0);
  EXPECT_TRUE(has_text(texts(0), "Game: Turnville grows to size 4."));
  sanity_check_all_cities();

  /* 4 to 5 with a surplus of 2: a scientist, the tiles stay. */
  city_add_improvement(pcity, B_GRANARY);
  // A copy of who works where, to compare cell by cell after the growth.
  enum city_tile_type before[CITY_MAP_SIZE][CITY_MAP_SIZE];

  city_map_iterate(x, y) {
    before[x][y] = get_worker_city(pcity, x, y);
  } city_map_iterate_end;

  const int scientists = pcity->ppl_scientist;

  pcity->food_surplus = 2;
  pcity->food_stock = city_granary_size(4);
  city_increase_size(pcity);
  EXPECT_EQ(pcity->size, 5);
  EXPECT_EQ(pcity->ppl_scientist, scientists + 1);
  // The stock ends at half the new box, but never above the old full one. With boxes of 40 and 50
  // the expected value is the smaller of 25 and 40, so 25.
  EXPECT_EQ(pcity->food_stock, city_granary_size(5) / 2 < city_granary_size(4)
                                   ? city_granary_size(5) / 2
                                   : city_granary_size(4));
  city_map_iterate(x, y) {
    EXPECT_EQ(get_worker_city(pcity, x, y), before[x][y]) << x << "," << y;
  } city_map_iterate_end;
  sanity_check_all_cities();
}

TEST_F(CityTurn, FamineKillsAFoodUnitBeforeCitizens)
{
  struct city *pcity = city_of_size(2, "Hungry");
  struct unit *settlers =
      create_unit(p(0), 4, 4, FX_UNIT_SETTLERS, false, pcity->id, -1);
  // Kept because the unit is gone after the famine and its pointer must not be read.
  const int settlers_id = settlers->id;

  /* An undisbandable food eater is never chosen. */
  get_unit_type(FX_UNIT_CHIEF)->food_cost = 1;
  // The 1 is widened first, so that the shift is done in 64 bits like the flags themselves.
  get_unit_type(FX_UNIT_CHIEF)->flags |= uint64_t{1} << F_UNDISBANDABLE;
  create_unit(p(0), 4, 4, FX_UNIT_CHIEF, false, pcity->id, -1);
  drain_all();

  // 1 - 3 is below zero, so there is a famine. The Settlers pay for it, the stock is put back to 0
  // and both citizens stay.
  pcity->food_stock = 1;
  pcity->food_surplus = -3;
  city_populate(pcity);
  EXPECT_EQ(find_unit_by_id(settlers_id), nullptr);
  EXPECT_EQ(pcity->size, 2);
  EXPECT_EQ(pcity->food_stock, 0);
  EXPECT_TRUE(
      has_text(texts(0), "Game: Famine feared in Hungry, Settlers lost!"));

  /* Then the citizens: the granary keeps half of the smaller box. */
  city_add_improvement(pcity, B_GRANARY);
  // 0 - 1 is below zero again. The only food eater the test has left is the undisbandable one, so
  // this time a citizen goes and the size falls from 2 to 1.
  pcity->food_stock = 0;
  pcity->food_surplus = -1;
  city_populate(pcity);
  EXPECT_EQ(pcity->size, 1);
  EXPECT_EQ(pcity->food_stock, city_granary_size(1) / 2);
  EXPECT_TRUE(
      has_text(texts(0), "Game: Famine causes population loss in Hungry."));
  sanity_check_all_cities();

  /* A size-1 city that starves is destroyed. */
  const int id = pcity->id;

  pcity->food_stock = 0;
  pcity->food_surplus = -1;
  city_populate(pcity);
  // Searched for by id, since pcity no longer points to a city.
  EXPECT_EQ(find_city_by_id(id), nullptr);
}

TEST_F(CityTurn, SizeLossTakesSpecialistsFirst)
{
  struct city *pcity = city_of_size(6, "Shrinking");

  /* Two workers become a taxman and a scientist. */
  int taken = 0;

  // Stops taking after two workers, though the loop still runs over the remaining tiles.
  city_map_iterate(x, y) {
    if (taken < 2 && !is_city_center(x, y)
        && get_worker_city(pcity, x, y) == C_TILE_WORKER) {
      server_remove_worker_city(pcity, x, y);
      taken++;
    }
  } city_map_iterate_end;
  ASSERT_EQ(taken, 2);
  // Taking a worker off a tile leaves a citizen without a role. These two lines give both one, so
  // that the sum is 6 again before the size is reduced.
  pcity->ppl_taxman++;
  pcity->ppl_scientist++;

  const int elvis = pcity->ppl_elvis;

  // With one citizen to lose, the taxman goes, before the scientist and the entertainers.
  ASSERT_TRUE(city_reduce_size(pcity, 1));
  EXPECT_EQ(pcity->ppl_taxman, 0);
  EXPECT_EQ(pcity->ppl_scientist, 1);
  EXPECT_EQ(pcity->ppl_elvis, elvis);
  // From 5 to 3: the scientist is one of the two, and the other comes from the citizens that
  // remain.
  ASSERT_TRUE(city_reduce_size(pcity, 2));
  EXPECT_EQ(pcity->size, 3);
  EXPECT_EQ(pcity->ppl_scientist + pcity->ppl_taxman, 0);
  sanity_check_all_cities();
  // A loss of nobody succeeds and changes nothing.
  EXPECT_TRUE(city_reduce_size(pcity, 0));
  EXPECT_EQ(pcity->size, 3);
}

TEST_F(CityTurn, ThreeTurnsOfDisorderOverthrowTheGovernment)
{
  get_government(FX_GOV_DESPOTISM)->flags |= 1u << G_REVOLUTION_WHEN_UNHAPPY;
  p(0)->government = FX_GOV_DESPOTISM;
  game.unhappysize = 0; /* nobody is born content */

  struct city *pcity = city_of_size(3, "Riot");

  // The disorder must come from the happiness rules alone. If the city were content, the turns
  // below would count nothing.
  ASSERT_TRUE(city_unhappy(pcity));
  pcity->food_stock = 0;

  // The texts that must appear in each turn. Others may come along with them, so each is looked
  // for on its own instead of comparing whole lists.
  const std::vector<std::vector<std::string>> expected = {
      {"Game: Civil disorder in Riot."},
      {"Game: CIVIL DISORDER CONTINUES in Riot."},
      {"Game: CIVIL DISORDER CONTINUES in Riot.",
       "Game: The people have overthrown your Despotism, your country is in "
       "turmoil."},
  };

  for (size_t turn = 0; turn < expected.size(); turn++) {
    SCOPED_TRACE(turn + 1);
    update_city_activity(p(0), pcity);
    // anarchy counts the turns of disorder in a row: 1, 2, then 3, when the government falls.
    EXPECT_EQ(pcity->anarchy, static_cast<int>(turn + 1));

    const auto got = texts(0);

    for (const std::string &t : expected[turn]) {
      EXPECT_TRUE(has_text(got, t)) << t;
    }
    // turn counts from 0, so this covers the first two turns, in which no overthrow may be
    // announced yet.
    if (turn < 2) {
      for (const std::string &t : got) {
        EXPECT_EQ(t.find("overthrown"), std::string::npos) << t;
      }
    }
  }
  EXPECT_EQ(pcity->size, 3);

  /* Order comes back with content citizens. */
  game.unhappysize = 4;
  // With 4 citizens born content, all 3 of this city are, and a single orderly turn sets the count
  // back to 0 instead of lowering it by one.
  update_city_activity(p(0), pcity);
  EXPECT_EQ(pcity->anarchy, 0);
  EXPECT_TRUE(has_text(texts(0), "Game: Order restored in Riot."));
}

TEST_F(CityTurn, BuildingUpkeepAndTheFundsWarning)
{
  struct city *pcity = city_of_size(2, "Costly");

  city_add_improvement(pcity, B_TEMPLE);
  // Half of the 300 gold set below, so that one payment is easy to tell from the city's ordinary
  // income.
  get_improvement_type(B_TEMPLE)->upkeep = 150;
  city_refresh(pcity);

  /* Under anarchy nothing is paid. */
  p(0)->government = FX_GOV_ANARCHY;
  p(0)->economic.gold = 300;
  pay_for_buildings(p(0), pcity);
  EXPECT_EQ(p(0)->economic.gold, 300);

  p(0)->government = FX_GOV_DESPOTISM;
  drain_all();
  update_city_activities(p(0));
  ASSERT_TRUE(city_got_building(pcity, B_TEMPLE));
  // 300 - 150 leaves 150 before the turn's other income and costs, so staying under 200 shows that
  // the upkeep was paid.
  EXPECT_LT(p(0)->economic.gold, 200);
  // prev_gold holds the gold from before the turn's payments.
  EXPECT_EQ(p(0)->ai.prev_gold, 300);
  EXPECT_TRUE(has_text(texts(0), "Game: WARNING, we're LOW on FUNDS sire."));

  /* A building that cannot be paid for is sold (the palace, earlier in
   * id order, is paid first). */
  p(0)->economic.gold = 10;
  // Read before the payment, as part of the expected sum below.
  const int palace_upkeep = improvement_upkeep(pcity, B_PALACE);

  pay_for_buildings(p(0), pcity);
  EXPECT_FALSE(city_got_building(pcity, B_TEMPLE));
  // The temple's 150 is not charged, since 10 gold cannot cover it; its value is added instead.
  // With a palace upkeep of 0 and a temple value of 30, the result would be 40.
  EXPECT_EQ(p(0)->economic.gold,
            10 - palace_upkeep + improvement_value(B_TEMPLE));
  EXPECT_TRUE(has_text(texts(0), "Game: Can't afford to maintain Temple in "
                                 "Costly, building sold!"));
}

TEST_F(CityTurn, PollutionDrawsAndCorners)
{
  struct city *pcity = city_of_size(1, "Smoky");

  /* No pollution: no draw at all. */
  pcity->pollution = 0;
  {
    // The braces end each recorder before the next one is made.
    DrawRecorder recorder;

    check_pollution(pcity);
    EXPECT_TRUE(recorder.draws().empty());
  }

  /* A chance draw above the pollution: nothing more. */
  pcity->pollution = 30;
  {
    // Each pair is the range of a draw and the value it gives. 31 out of 100 is above the
    // pollution of 30, so no tile is drawn, and script_done() confirms that this one draw was
    // made.
    DrawRecorder script({{100, 31}});

    check_pollution(pcity);
    EXPECT_TRUE(script.script_done());
  }
  EXPECT_TRUE(texts(0).empty());

  /* Equal to it: pollution.  A corner is drawn again without counting;
   * the polluted tile is then skipped as an attempt, and the third pair
   * is taken. */
  map_set_special(pcity->x - 1, pcity->y, S_POLLUTION);
  {
    // After the chance draw the values are read in twos as x and y on the city map, whose centre
    // is (2, 2). (0, 0) is a corner; (1, 2) is the tile west of the city, polluted above; (3, 1)
    // is one step east and one north, the tile checked below.
    DrawRecorder script(
        {{100, 30}, {5, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 1}});

    check_pollution(pcity);
    EXPECT_TRUE(script.script_done());
  }
  EXPECT_TRUE(map_has_special(pcity->x + 1, pcity->y - 1, S_POLLUTION));
  EXPECT_TRUE(has_text(texts(0), "Game: Pollution near Smoky."));

  /* Ocean is never polluted. */
  whole_map_iterate(x, y) {
    map_clear_special(x, y, S_POLLUTION);
    map_set_terrain(x, y, T_OCEAN);
  } whole_map_iterate_end;
  // Not scripted: whatever the chance draw gives, no tile may end up polluted.
  check_pollution(pcity);
  whole_map_iterate(x, y) {
    EXPECT_FALSE(map_has_special(x, y, S_POLLUTION));
  } whole_map_iterate_end;
}

TEST_F(CityTurn, TurnNotices)
{
  struct city *pcity = city_of_size(2, "Notice");

  pcity->food_surplus = 3;
  // One food short of a full box, so a surplus of 3 fills it on the next turn.
  pcity->food_stock = city_granary_size(2) - 1;
  drain_all();
  send_city_turn_notifications(&p(0)->connections, pcity);
  // The whole list is compared, so a further notice would fail the test too.
  EXPECT_EQ(texts(0), (std::vector<std::string>{
                          "Game: Notice may soon grow to size 3."}));

  pcity->food_surplus = -2;
  // At -2 a turn this stock is down to 0 after one turn, which is enough for the warning.
  pcity->food_stock = 2;
  send_city_turn_notifications(&p(0)->connections, pcity);
  EXPECT_EQ(texts(0), (std::vector<std::string>{
                          "Game: Warning: Famine feared in Notice."}));

  /* Growth in 1 turn while the granary needs 3 more: throttle. */
  pcity->food_surplus = 4;
  // Five food are missing at 4 a turn, so the box fills before the granary is finished.
  pcity->food_stock = city_granary_size(2) - 5;
  pcity->currently_building = B_GRANARY;
  pcity->shield_surplus = 5;
  // 15 shields are missing at 5 a turn, which makes the 3 turns.
  pcity->shield_stock = improvement_value(B_GRANARY) - 15;
  send_city_turn_notifications(&p(0)->connections, pcity);
  EXPECT_EQ(texts(0), (std::vector<std::string>{
                          "Game: Suggest throttling growth in Notice to use "
                          "Granary (being built) more effectively."}));
}

} // namespace
