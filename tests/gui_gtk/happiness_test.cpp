/* The happiness breakdown: the empire-size and martial-law lines, and one
 * breakdown per city. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

#include "city.h"
#include "game.h"
#include "government.h"
#include "happiness.h"
#include "player.h"

namespace {

// Checks the texts that happiness_dialog_text() builds from the rules in the game globals, and the
// life of one city's breakdown widget. SetUp() makes one government, gives it to player 0 and
// fixes the thresholds; found() then fills that player's city list. Tests change fields of
// governments[0] or of the city and read the text again. TearDown() empties the list and restores
// the city factor, so it can also be called in the middle of a test.
class Happiness : public ::testing::Test {
protected:
  void SetUp() override
  {
    governments_alloc(1);
    owner = &game.players[0];
    owner->government = 0;
    city_list_init(&owner->cities);
    saved_factor = game.cityfactor;
    game.cityfactor = 10;
    game.unhappysize = 4;
  }
  void TearDown() override
  {
    while (city_list_size(&owner->cities) > 0) {
      struct city *pcity = city_list_get(&owner->cities, 0);

      // Unlinked before it is removed, so the list never holds a dead city; index 0 is the next
      // city each time round.
      city_list_unlink(&owner->cities, pcity);
      remove_city_virtual(pcity);
    }
    game.cityfactor = saved_factor;
    governments_free();
  }

  struct city *found(int n)
  {
    struct city *first = nullptr;

    for (int i = 0; i < n; i++) {
      struct city *pcity = create_city_virtual(owner, i, 0, "Ostravelle");

      city_list_insert_back(&owner->cities, pcity);
      first = first ? first : pcity;
    }
    return first;
  }

  std::string text(struct city *pcity, int stage)
  {
    return happiness_dialog_text(pcity, stage);
  }

  struct player *owner = nullptr;
  int saved_factor = 0;
};

TEST_F(Happiness, EmpireSizePenalty)
{
  struct {
    int cities, inc, excess, penalty;
  } rows[] = {
      {8, 4, 0, 0},  /* below the threshold */
      {11, 0, 1, 1}, /* one over: one unhappy whatever the step */
      {11, 4, 1, 1},
      {15, 4, 5, 2},
  };

  for (const auto &row : rows) {
    // Each row starts with an empty city list; otherwise the 11 cities of the second row would
    // join the 8 of the first. The fixture's own TearDown() clears up after the last row.
    TearDown();
    SetUp();
    governments[0].empire_size_inc = row.inc;
    struct city *pcity = found(row.cities);
    char expected[256];

    snprintf(expected, sizeof(expected),
             "Cities: %d total, %d over threshold of 10 cities.\n"
             "4 content before penalty with %d additional unhappy citizens.",
             row.cities, row.excess, row.penalty);
    EXPECT_EQ(text(pcity, 0), expected) << row.cities;
  }
}

TEST_F(Happiness, MartialLawForms)
{
  struct city *pcity = found(1);
  struct {
    int max;
    const char *text;
  } rows[] = {
      {1, "Units: Martial law in effect (1 unit maximum, 2 per unit). "},
      {100, "Units: Martial law in effect (no maximum, 2 per unit). "},
      {3, "Units: Martial law in effect (3 units maximum, 2 per unit). "},
  };

  governments[0].martial_law_per = 2;
  for (const auto &row : rows) {
    governments[0].martial_law_max = row.max;
    EXPECT_EQ(text(pcity, 3), row.text);
  }
  // A maximum of 0 switches the martial-law text off though martial_law_per is still 2; the
  // unhappiness factor then chooses between the two remaining texts.
  governments[0].martial_law_max = 0;
  governments[0].unit_happy_cost_factor = 1;
  EXPECT_EQ(text(pcity, 3),
            "Units: Military units in the field may cause unhappiness. ");
  governments[0].unit_happy_cost_factor = 0;
  EXPECT_EQ(text(pcity, 3),
            "Units: Military units have no happiness effect. ");
}

TEST_F(Happiness, OneBreakdownPerCityUntilClosed)
{
  struct city *pcity = found(1);

  pcity->luxury_total = 6;
  GtkWidget *top = get_top_happiness_display(pcity);

  // Takes a reference of the test's own, so the widget outlives both closes until the unref at the
  // end.
  g_object_ref_sink(top);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(text(pcity, 1), "Luxury: 6 total.");
  refresh_happiness_dialog(pcity);
  close_happiness_dialog(pcity);
  close_happiness_dialog(pcity); /* no breakdown any more: ignored */
  g_object_unref(top);
}

} // namespace
