/* The military advisor's measures: danger weakened by distance, the wall
 * value and the raised wants of defensive buildings. */
#include <gtest/gtest.h>

#include "advmilitary.h"

namespace {

TEST(AiMilitaryMeasures, DangerWeakensWithDistance)
{
  struct Case {
    int danger, move_rate, distance, result;
  };
  const Case cases[] = {
      {77, 0, 10, 77},  /* immobile: as it is */
      {100, 3, 0, 200}, /* in reach now: doubled */
      {100, 3, 3, 100}, /* a turn away: halved */
      {100, 3, 6, 50},
      {100, 3, 4, 80}, /* a turn and a third: a fifth less */
      /* Two fragments of a three-fragment third: the denominator grows
       * 36 -> 39 -> 42, (200 x 36 + 21) / 42. */
      {100, 9, 2, 171},
      {100, 9, 3, 160}, /* one third of the turn */
      /* Many turns away: halved each turn, 2000000 / 2^10. */
      {1000000, 3, 30, 1953},
      {1000000, 3, 255, 0}, /* out of any cost map's reach */
      {1000000, 1, 200, 0},
      /* A negative danger halves toward zero, -14 -> -7 -> -3, and
       * rounds up: (-36 + 6) / 12. */
      {-7, 3, 6, -2},
  };

  for (const Case &c : cases) {
    EXPECT_EQ(dangerfunct(c.danger, c.move_rate, c.distance), c.result)
        << c.danger << " " << c.move_rate << " " << c.distance;
  }
}

TEST(AiMilitaryMeasures, WallValue)
{
  EXPECT_EQ(ai_wall_value(200, 0), 90);   /* walls stop everything */
  EXPECT_EQ(ai_wall_value(200, 100), 50); /* half ignores walls */
  EXPECT_EQ(ai_wall_value(200, 200), 10); /* all of it does */
  EXPECT_EQ(ai_wall_value(0, 0), 90);
}

TEST(AiMilitaryMeasures, DefensiveBuildingWants)
{
  struct Case {
    int want, urgency, danger, defense, result;
  };
  const Case cases[] = {
      {0, 5, 100, 10, 0},    /* not wanted at all stays so */
      {1, 0, 0, 10, 1},      /* no danger */
      {1, 3, 100, 10, 203},  /* urgent and twice the defence */
      {1, 0, 100, 40, 250},  /* danger over defence in percent */
      {5, -3, 30, 0, 100},   /* no defence to compare with */
      {300, 0, 50, 40, 300}, /* a higher want is kept */
  };

  for (const Case &c : cases) {
    EXPECT_EQ(ai_reevaluate_building(c.want, c.urgency, c.danger, c.defense),
              c.result)
        << c.want << " " << c.urgency << " " << c.danger << " " << c.defense;
  }
}

} // namespace
