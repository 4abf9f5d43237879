/* Governments: look-ups, rates, ruler titles and changing government. */
#include <gtest/gtest.h>

#include <string>

#include "city.h"
#include "government.h"
#include "idex.h"
#include "improvement.h"
#include "rules_fixture.h"

namespace {

using GovernmentTest = RulesTest;

TEST_F(GovernmentTest, LookUpsAndRates)
{
  // The look-up returns a pointer into the governments table, hence the comparison of addresses; a
  // name without a match gives null.
  EXPECT_EQ(find_government_by_name("kingship"),
            &governments[FX_GOV_KINGSHIP]);
  EXPECT_EQ(find_government_by_name("Monarchy"), nullptr);
  EXPECT_STREQ(get_government_name(FX_GOV_ZEALOTS), "Zealots");
  // Ids just past the end and below zero give an empty string, not null, so the result can be
  // printed unchecked.
  EXPECT_STREQ(get_government_name(FX_GOV_COUNT), "");
  EXPECT_STREQ(get_government_name(-1), "");

  EXPECT_EQ(get_government_max_rate(FX_GOV_KINGSHIP), 70);
  EXPECT_EQ(get_government_max_rate(G_MAGIC), 100);
  // An id outside the table gets a default of 50 here, while the civil war chance below falls back
  // to 0.
  EXPECT_EQ(get_government_max_rate(FX_GOV_COUNT), 50);
  EXPECT_EQ(get_government_civil_war_prob(FX_GOV_DESPOTISM), 80);
  EXPECT_EQ(get_government_civil_war_prob(99), 0);

  EXPECT_EQ(get_gov_pplayer(get_player(0)), &governments[FX_GOV_DESPOTISM]);
  EXPECT_TRUE(
      government_has_flag(&governments[FX_GOV_ZEALOTS], G_FANATIC_TROOPS));
  EXPECT_FALSE(
      government_has_flag(&governments[FX_GOV_KINGSHIP], G_FANATIC_TROOPS));
}

TEST_F(GovernmentTest, RulerTitlesPreferTheNationsOwn)
{
  struct government *g = &governments[FX_GOV_KINGSHIP];

  /* The fixture put the default title first. */
  set_ruler_title(g, 1, "King", "Queen");
  EXPECT_STREQ(get_ruler_title(FX_GOV_KINGSHIP, true, 1), "King");
  EXPECT_STREQ(get_ruler_title(FX_GOV_KINGSHIP, false, 1), "Queen");
  // The last argument is the nation. Nation 1 has its own pair, but nation 0 has none and gets the
  // default title.
  EXPECT_STREQ(get_ruler_title(FX_GOV_KINGSHIP, true, 0), "Mr. Leader");

  /* Without a default entry there is the fallback. */
  government_free(g);
  // Freeing the government dropped the default along with the other titles. Only nation 1 is given
  // a title again, so nation 2 has nothing to match.
  set_ruler_title(g, 1, "King", "Queen");
  EXPECT_STREQ(get_ruler_title(FX_GOV_KINGSHIP, true, 2), "Mr.");
  EXPECT_STREQ(get_ruler_title(FX_GOV_KINGSHIP, false, 2), "Ms.");
}

TEST_F(GovernmentTest, RulerTitlesAreTruncated)
{
  struct government *g = &governments[FX_GOV_ANARCHY];
  std::string longtitle(40, 't');

  set_ruler_title(g, 0, longtitle.c_str(), "x");
  // Of the 40 characters the first 31 are kept and the other nine are dropped silently.
  EXPECT_EQ(std::string(get_ruler_title(FX_GOV_ANARCHY, true, 0)),
            longtitle.substr(0, 31));
}

TEST_F(GovernmentTest, ChangingGovernment)
{
  struct player *p = get_player(0);

  EXPECT_TRUE(can_change_to_government(p, FX_GOV_DESPOTISM));
  EXPECT_FALSE(can_change_to_government(p, FX_GOV_KINGSHIP));
  // The same question was refused just above, so these advances alone open the government.
  learn(p, {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_METALWORK,
            FX_TECH_COINAGE, FX_TECH_KINGSHIP});
  EXPECT_TRUE(can_change_to_government(p, FX_GOV_KINGSHIP));
}

TEST_F(GovernmentTest, ChangeWonderNeedsTheRootRequirement)
{
  struct player *p = get_player(0);

  /* An active Liberty in one of the player's cities. */
  struct city *pcity = create_city_virtual(p, 2, 2, "Freedom");
  // The virtual city is entered by hand into the player's list, the wonder table and the id index.
  // Its id has to be set first because those entries depend on it.
  pcity->id = 77;
  city_list_insert(&p->cities, pcity);
  game.global_wonders[B_LIBERTY] = pcity->id;
  idex_register_city(pcity);

  /* Zealots need Rooted, whose root requirement Metalwork is unknown. */
  EXPECT_FALSE(can_change_to_government(p, FX_GOV_ZEALOTS));
  // No advance has been learned yet, so it is the wonder that permits this. For Zealots, Metalwork
  // alone is then enough, without Rooted itself.
  EXPECT_TRUE(can_change_to_government(p, FX_GOV_KINGSHIP));
  learn(p, {FX_TECH_METALWORK});
  EXPECT_TRUE(can_change_to_government(p, FX_GOV_ZEALOTS));

  // Every reference is withdrawn before the city is destroyed; otherwise the index and the list
  // would keep a dangling pointer.
  idex_unregister_city(pcity);
  game.global_wonders[B_LIBERTY] = 0;
  city_list_unlink(&p->cities, pcity);
  remove_city_virtual(pcity);
}

} // namespace
