/* The computer players' pricing of treaty clauses and their answers to
 * treaties offered to them. */
#include <gtest/gtest.h>

#include "advdiplomacy.h"
#include "ai_fixture.h"
#include "aidata.h"
#include "city.h"
#include "diplhand.h"
#include "diptreaty.h"
#include "game.h"
#include "improvement.h"
#include "tech.h"

namespace {

// Stands for a refusal. It lies far below -10175, the lowest love price tested here, so the two
// cannot be confused.
constexpr int REFUSED = -100000;

TEST(AiGreed, PricesMissingLoveInBands)
{
  // Pairs of missing love and price. They fit bands that steepen: 10 a point down to -5, 25 to
  // -10, 50 to -20, 100 to -40 and 250 to -70, after which the price stays put. So -11 gives -(5 x
  // 10 + 5 x 25 + 1 x 50) = -225.
  const int cases[][2] = {{5, 0},        {0, 0},        {-1, -10},
                          {-5, -50},     {-6, -75},     {-10, -175},
                          {-11, -225},   {-20, -675},   {-40, -2675},
                          {-70, -10175}, {-71, -10175}, {-100000, -10175}};

  for (const auto &c : cases) {
    EXPECT_EQ(greed(c[0]), c[1]) << "missing " << c[0];
  }
}

/* me() and enemy() are computer players in a ceasefire who know each
 * other's embassies; friend_() is at war with enemy(). */
class AiDiplomacyTest : public AiPlayerFixture {
protected:
  void SetUp() override
  {
    AiPlayerFixture::SetUp();
    game.diplomacy = 0;
    fixture_set_diplstate(me(), enemy(), DS_CEASEFIRE);
    fixture_set_diplstate(me(), friend_(), DS_NEUTRAL);
    for (struct player *p : {me(), enemy(), friend_()}) {
      p->ai.control = true;
      p->ai.science_cost = 100;
      p->reputation = 1000;
      p->embassy = ~0u;
      p->economic.gold = 500;
    }
  }
  void TearDown() override
  {
    // An offered treaty stays open and points at its players, so it goes before the base fixture
    // is torn down.
    free_treaties();
    AiPlayerFixture::TearDown();
  }
  struct ai_data *ai() { return ai_data_get(me()); }
  // Prices one clause as me() sees it, with enemy() as the other party and from as the giver: a
  // positive result is a gain for me().
  int worth(struct player *from, enum clause_type type, int value)
  {
    struct Clause clause;

    clause.type = type;
    clause.from = from;
    clause.value = value;
    return ai_goldequiv_clause(me(), enemy(), &clause, ai(), false);
  }
  /* enemy() offers one clause to me(); TRUE when me() accepted. */
  bool offer(struct player *from, enum clause_type type, int value)
  {
    struct packet_diplomacy_info packet = {};

    packet.plrno0 = enemy()->player_no;
    packet.plrno1 = me()->player_no;
    packet.plrno_from = enemy()->player_no;
    handle_diplomacy_init(enemy(), &packet);
    packet.plrno_from = from->player_no;
    packet.clause_type = type;
    packet.value = value;
    handle_diplomacy_create_clause(enemy(), &packet);
    struct Treaty *ptreaty = find_treaty(me(), enemy());

    // Not an ASSERT, which returns without a value and so does not compile in a bool function; the
    // null check below is needed because the test runs on.
    EXPECT_NE(ptreaty, nullptr);
    return ptreaty
           && (ptreaty->plr0 == me() ? ptreaty->accept0 : ptreaty->accept1);
  }
};

TEST_F(AiDiplomacyTest, PeaceIsPricedByMissingLove)
{
  struct ai_dip_intel *adip = &ai()->diplomacy.player_intel[1];

  ai()->diplomacy.req_love_for_peace = 8;
  adip->love = 8;
  EXPECT_EQ(worth(me(), CLAUSE_PEACE, 0), 0);
  // One point short of the required 8 makes the missing love -1, which greed() prices at -10.
  adip->love = 7;
  EXPECT_EQ(worth(me(), CLAUSE_PEACE, 0), -10);

  /* The war target gets no pact; alliance needs peace first. */
  adip->love = 50;
  // Love is now far above 8, so the refusals below cannot come from missing love.
  ai()->diplomacy.target = enemy();
  EXPECT_EQ(worth(me(), CLAUSE_PEACE, 0), REFUSED);
  ai()->diplomacy.target = nullptr;
  EXPECT_EQ(worth(me(), CLAUSE_ALLIANCE, 0), REFUSED);
  /* A bad reputation or an alliance with our enemy rules it out. */
  enemy()->reputation = 100;
  EXPECT_EQ(worth(me(), CLAUSE_PEACE, 0), REFUSED);
  enemy()->reputation = 1000;
  adip->is_allied_with_enemy = friend_();
  EXPECT_EQ(worth(me(), CLAUSE_PEACE, 0), REFUSED);
  // The alliance with our enemy is still set here, yet it does not rule out a ceasefire.
  EXPECT_EQ(worth(me(), CLAUSE_CEASEFIRE, 0), 0); /* a step down */
}

TEST_F(AiDiplomacyTest, GoldMapsVisionAndUnknownClauses)
{
  EXPECT_EQ(worth(enemy(), CLAUSE_GOLD, 50), 50);
  EXPECT_EQ(worth(me(), CLAUSE_GOLD, 50), -50);
  /* Gold the giver does not hold, or a negative amount. */
  EXPECT_EQ(worth(enemy(), CLAUSE_GOLD, 501), REFUSED);
  EXPECT_EQ(worth(enemy(), CLAUSE_GOLD, -5), REFUSED);
  // Priced by sign alone, -5 from me() would come out as a gain of 5.
  EXPECT_EQ(worth(me(), CLAUSE_GOLD, -5), REFUSED);

  EXPECT_EQ(worth(enemy(), CLAUSE_MAP, 0), 0);
  EXPECT_EQ(worth(me(), CLAUSE_VISION, 0), REFUSED);
  EXPECT_EQ(worth(enemy(), CLAUSE_VISION, 0), 0);
  EXPECT_EQ(worth(me(), static_cast<enum clause_type>(CLAUSE_LAST), 0),
            REFUSED);
  EXPECT_EQ(worth(me(), static_cast<enum clause_type>(77), 0), REFUSED);
}

TEST_F(AiDiplomacyTest, PalaceCityIsNeverGiven)
{
  struct city *pcity = add_city(me(), 5, 5);
  struct city *other = add_city(me(), 9, 5);

  fixture_give_building(pcity, B_PALACE);
  EXPECT_EQ(worth(me(), CLAUSE_CITY, pcity->id), REFUSED);
  EXPECT_LT(worth(me(), CLAUSE_CITY, other->id), 0);
  // REFUSED is below 0 too, so the check above alone would not tell a price from a refusal.
  EXPECT_NE(worth(me(), CLAUSE_CITY, other->id), REFUSED);
  /* A city the giver does not have is worth nothing. */
  EXPECT_EQ(worth(enemy(), CLAUSE_CITY, pcity->id), 0);
}

TEST_F(AiDiplomacyTest, GoldGiftAcceptedEvenAtWar)
{
  fixture_set_diplstate(me(), enemy(), DS_WAR);
  EXPECT_TRUE(offer(enemy(), CLAUSE_GOLD, 50));
}

TEST_F(AiDiplomacyTest, TechOnOurPathAtWarNeedsACeasefire)
{
  fixture_set_diplstate(me(), enemy(), DS_WAR);
  const int tech = A_FIRST;

  fixture_learn(enemy(), {tech});
  // If me() already knew the advance, a refusal would say nothing about the war.
  ASSERT_NE(get_invention(me(), tech), TECH_KNOWN);
  me()->research.researching = tech;
  EXPECT_FALSE(offer(enemy(), CLAUSE_ADVANCE, tech));
}

TEST_F(AiDiplomacyTest, PeaceAcceptedAtRequiredLoveOnly)
{
  // The required love is not set here, so the limit between 7 and 8 rests on the value the AI data
  // starts with.
  ai()->diplomacy.player_intel[enemy()->player_no].love = 8;
  EXPECT_TRUE(offer(me(), CLAUSE_PEACE, 0));
  // Without this the second offer would meet the first treaty, still open between the same two
  // players.
  free_treaties();
  ai()->diplomacy.player_intel[enemy()->player_no].love = 7;
  EXPECT_FALSE(offer(me(), CLAUSE_PEACE, 0));
}

} // namespace
