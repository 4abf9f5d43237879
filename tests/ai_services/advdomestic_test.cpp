/* The domestic advisor: the want of every improvement in one city, the
 * scaling of wonders by the empire's production and the proposal. */
#include <gtest/gtest.h>

#include "advdomestic.h"
#include "ai_fixture.h"
#include "aidata.h"
#include "city.h"
#include "citytools.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "tech.h"

namespace {

class AiDomesticTest : public AiDataFixture {
protected:
  AiDomesticTest() { simple_ai_types_ = true; }

  void SetUp() override
  {
    AiDataFixture::SetUp();
    me()->ai.control = true;
    me()->ai.handicap = H_NONE;
    me()->ai.science_cost = 100;
    game.rtech.temple_plus = A_LAST;
    game.rtech.colosseum_plus = A_LAST;
    game.rtech.cathedral_plus = A_LAST;
    game.rtech.cathedral_minus = A_LAST;
    ai_data_turn_init(me());

    /* Size 7, 3 food to spare, no trade worth, no production, nobody
     * content or sad: making n citizens content is worth 16 n. */
    pcity = fixture_add_city(me(), 3, 3, "Ashcombe Under Lyme");
    pcity->size = 7;
    pcity->food_surplus = 3;
    pcity->food_stock = 0;
    pcity->shield_prod = 0;
    pcity->trade_prod = 0;
    pcity->ai.trade_want = 0;
    pcity->pollution = 0;
    for (int s = 0; s < NUM_CITIZEN_STAGES; s++) {
      pcity->ppl_happy[s] = 0;
      pcity->ppl_content[s] = 0;
      pcity->ppl_unhappy[s] = 0;
      pcity->ppl_angry[s] = 0;
    }
    pcity->ppl_elvis = pcity->ppl_scientist = pcity->ppl_taxman = 0;
    pcity->is_building_unit = false;
    pcity->currently_building = B_PALACE;
  }
  struct city *pcity = nullptr;
};

/* value x 1700 / 24 / cost, the cost of a building in the test rules
 * being 40 + its id. */
constexpr int scaled(int value, int id)
{
  return value * 1700 / 24 / (40 + id);
}

TEST_F(AiDomesticTest, WantOfEveryImprovement)
{
  ai_eval_buildings(pcity);

  int expected[B_LAST] = {};

  expected[B_AQUEDUCT] = 66; /* one below the aqueduct size, food to spare */
  expected[B_CATHEDRAL] = scaled(16 * 3, B_CATHEDRAL); /* 3 content */
  expected[B_CITY] = scaled(1, B_CITY);                /* no threat */
  expected[B_COLOSSEUM] = scaled(16 * 3, B_COLOSSEUM);
  expected[B_COURTHOUSE] = scaled(16, B_COURTHOUSE);   /* no corruption */
  expected[B_GRANARY] = scaled(76 / 9 * 3, B_GRANARY); /* weight of size 8 */
  expected[B_SAM] = scaled(1, B_SAM);
  expected[B_SDI] = scaled(1, B_SDI);
  /* (13 x weight 9 x 3 x box) / ((12 - 7 + 1) x 13 x box) = 4 */
  expected[B_SEWER] = scaled(4, B_SEWER);
  expected[B_TEMPLE] = scaled(16, B_TEMPLE);
  expected[B_CAPITAL] = scaled(12, B_CAPITAL);
  /* Wonders: value x 100 / (50 - 0) / 200. */
  expected[B_TAVLOW] = (17 * 7 + 17) * 2 / 200;
  expected[B_OMBRITH] = 16 * 7 * 2 / 200;

  for (int id = 0; id < B_LAST; id++) {
    EXPECT_EQ(pcity->ai.building_want[id], expected[id])
        << (id < game.num_impr_types ? get_improvement_name(id) : "none")
        << " (" << id << ")";
  }
}

TEST_F(AiDomesticTest, AqueductFixedWants)
{
  struct Case {
    int size, happy, food_surplus, want;
  };
  const Case cases[] = {
      {7, 0, 3, 66},  /* one below the limit */
      {8, 0, 3, 66},  /* at the limit */
      {7, 4, 3, 100}, /* celebrating */
      {9, 0, 3, 100}, /* above the limit */
  };

  for (const Case &c : cases) {
    pcity->size = c.size;
    pcity->ppl_happy[4] = c.happy;
    pcity->food_surplus = c.food_surplus;
    ai_eval_buildings(pcity);
    EXPECT_EQ(pcity->ai.building_want[B_AQUEDUCT], c.want)
        << "size " << c.size << " happy " << c.happy;
  }

  /* Without food to spare the growth formula applies:
   * (8 + 1) x 9 x 0 / ... = 0. */
  pcity->size = 7;
  pcity->ppl_happy[4] = 0;
  pcity->food_surplus = 0;
  ai_eval_buildings(pcity);
  EXPECT_EQ(pcity->ai.building_want[B_AQUEDUCT], 0);
}

TEST_F(AiDomesticTest, WondersScaleWithTheEmpiresProduction)
{
  struct Case {
    int production, want;
  };
  /* Tavlow is worth 136: x 100 / (50 - p) while p is below 50, else
   * x 100; then / 200. */
  const Case cases[] = {{0, 1}, {48, 34}, {49, 68}, {60, 68}};

  for (const Case &c : cases) {
    pcity->shield_prod = c.production;
    ai_eval_buildings(pcity);
    EXPECT_EQ(pcity->ai.building_want[B_TAVLOW], c.want)
        << "production " << c.production;
  }
}

TEST_F(AiDomesticTest, ProposalIsCappedAt199)
{
  struct ai_choice choice;

  pcity->ai.settler_want = 250;
  ai_eval_buildings(pcity);
  domestic_advisor_choose_build(me(), pcity, &choice);
  EXPECT_EQ(choice.want, 199);
  EXPECT_EQ(choice.type, CT_NONMIL);
  EXPECT_EQ(choice.choice, FX_UNIT_SETTLERS);
}

TEST_F(AiDomesticTest, ProposalOfTheMostWantedBuilding)
{
  struct ai_choice choice;

  ai_eval_buildings(pcity);
  domestic_advisor_choose_build(me(), pcity, &choice);
  EXPECT_EQ(choice.type, CT_BUILDING);
  EXPECT_EQ(choice.choice, B_CATHEDRAL);
  EXPECT_EQ(choice.want, scaled(16 * 3, B_CATHEDRAL));
}

TEST_F(AiDomesticTest, FoundersNeedingABoatGiveTheirWant)
{
  struct ai_choice choice;

  pcity->ai.founder_want = -120;
  ai_eval_buildings(pcity);
  domestic_advisor_choose_build(me(), pcity, &choice);
  EXPECT_EQ(choice.want, 120);
  EXPECT_EQ(choice.type, CT_NONMIL);
}

TEST_F(AiDomesticTest, HappinessWorth)
{
  /* Two entertainers are freed first at the tile's worth, then sad
   * citizens at 16, then 16 a citizen. */
  pcity->ppl_elvis = 2;
  pcity->ppl_unhappy[0] = 1;
  EXPECT_EQ(impr_happy_val(pcity, 4, 30), 30 + 30 + 16 + 16);
  EXPECT_EQ(impr_happy_val(pcity, 1, 30), 30);
}

} // namespace
