/* Diplomats and spies of the computer players: the defensive and offensive
 * build wants, the target and defence searches, bribes on the way and the
 * action chosen against a city.
 *
 * The explorer is made a plain land diplomat with two moves for these
 * tests (and a spy where a case says so); player 0 is a computer player
 * at war with player 1 and allied with player 2.  The map is 10 x 8
 * grassland (three fragments a step), wrapping east to west. */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "advmilitary.h"
#include "ai_fixture.h"
#include "aidata.h"
#include "aidiplomat.h"
#include "aitools.h"
#include "city.h"
#include "cityturn.h"
#include "diplomats.h"
#include "draws.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log_capture.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"

namespace {

constexpr int DIPLOMAT = FX_UNIT_EXPLORER;

class AiDiplomatTest : public AiPlayerFixture {
protected:
  void SetUp() override
  {
    AiPlayerFixture::SetUp();
    initialize_move_costs();
    /* Actions and steps are real: the players' maps keep their sight. */
    players_iterate(pplayer) {
      player_map_allocate(pplayer);
    } players_iterate_end;

    struct unit_type *ptype = get_unit_type(DIPLOMAT);

    ptype->flags &= ~(uint64_t{1} << F_IGTER);
    ptype->flags |= uint64_t{1} << F_DIPLOMAT;
    ptype->move_rate = 2 * SINGLE_MOVE;
    role_unit_precalcs();
    game.diplchance = 80;
    me()->economic.gold = 0;
    enemy()->economic.gold = 0;
    /* The turn's data is there before a unit moves, as in a game. */
    players_iterate(pplayer) {
      ai_data_get(pplayer)->diplomacy.target = nullptr;
    } players_iterate_end;
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      player_map_free(pplayer);
    } players_iterate_end;
    AiPlayerFixture::TearDown();
  }

  static void make_spy(bool spy)
  {
    struct unit_type *ptype = get_unit_type(DIPLOMAT);

    if (spy) {
      ptype->flags |= uint64_t{1} << F_SPY;
    } else {
      ptype->flags &= ~(uint64_t{1} << F_SPY);
    }
  }

  /* Units and cities as the server keeps them: their owners see around
   * them. */
  static struct unit *place_unit(struct player *pplayer, int type, int x,
                                 int y)
  {
    struct unit *punit = fixture_add_unit(pplayer, type, x, y);

    punit->moves_left = unit_move_rate(punit);
    unfog_area(pplayer, x, y, unit_type(punit)->vision_range);
    return punit;
  }
  static struct city *place_city(struct player *pplayer, int x, int y)
  {
    struct city *pcity = add_city(pplayer, x, y);

    map_unfog_city_area(pcity);
    return pcity;
  }
  static struct unit *add_diplomat(int x, int y)
  {
    return place_unit(me(), DIPLOMAT, x, y);
  }

  /* The unit's path map, as the diplomat code makes it. */
  static struct pf_map *unit_map(const struct unit *punit)
  {
    struct pf_parameter parameter;

    pft_fill_default_parameter(&parameter);
    EXPECT_TRUE(pft_fill_unit_parameter(&parameter, punit));
    return pf_create_map(&parameter);
  }

  static struct city *target_of(struct unit *punit, int *cost)
  {
    struct pf_map *pfm = unit_map(punit);
    struct city *pcity = nullptr;

    find_city_to_diplomat(me(), punit, &pcity, cost, pfm);
    pf_destroy_map(pfm);
    return pcity;
  }

  static struct city *defended_by(struct unit *punit)
  {
    struct pf_map *pfm = unit_map(punit);
    struct city *pcity = ai_diplomat_defend(me(), punit, punit->type, pfm);

    pf_destroy_map(pfm);
    return pcity;
  }

  static void give_embassy(struct player *pplayer, struct player *aplayer)
  {
    pplayer->embassy |= 1u << aplayer->player_no;
  }

  /* A choice the diplomat must beat. */
  static struct ai_choice weak_choice()
  {
    struct ai_choice choice;

    init_choice(&choice);
    return choice;
  }
};

/* ---- defensive wants --------------------------------------------------- */

TEST_F(AiDiplomatTest, ThreatenedCityWithoutDiplomatBuildsOneAt16000)
{
  struct city *pcity = place_city(me(), 2, 2);
  struct ai_choice choice = {B_TEMPLE, 199, CT_BUILDING};

  pcity->ai.diplomat_threat = true;
  pcity->ai.urgency = 0;

  /* No danger argument, no threat, or a diplomat of its own: nothing. */
  ai_choose_diplomat_defensive(me(), pcity, &choice, 0);
  EXPECT_EQ(choice.want, 199);
  pcity->ai.has_diplomat = true;
  ai_choose_diplomat_defensive(me(), pcity, &choice, 5);
  EXPECT_EQ(choice.want, 199);
  pcity->ai.has_diplomat = false;
  pcity->ai.diplomat_threat = false;
  ai_choose_diplomat_defensive(me(), pcity, &choice, 5);
  EXPECT_EQ(choice.want, 199);

  /* Beats the domestic advisor's highest want, and the city is urgent. */
  pcity->ai.diplomat_threat = true;
  ai_choose_diplomat_defensive(me(), pcity, &choice, 5);
  EXPECT_EQ(choice.choice, DIPLOMAT);
  EXPECT_EQ(choice.want, 16000);
  EXPECT_EQ(choice.type, CT_DEFENDER);
  EXPECT_EQ(pcity->ai.urgency, 1);
}

TEST_F(AiDiplomatTest, DiplomatThatCannotBeBuiltMakesItsAdvanceWanted)
{
  struct city *pcity = place_city(me(), 2, 2);
  struct ai_choice choice = weak_choice();

  get_unit_type(DIPLOMAT)->tech_requirement = FX_TECH_SCRIPT;
  pcity->ai.diplomat_threat = true;
  const int before = me()->ai.tech_want[FX_TECH_SCRIPT];

  ai_choose_diplomat_defensive(me(), pcity, &choice, 5);
  EXPECT_EQ(me()->ai.tech_want[FX_TECH_SCRIPT], before + 3000);
  EXPECT_EQ(choice.want, 0);
  EXPECT_EQ(pcity->ai.urgency, 0);
}

/* The military advisor sees an enemy diplomat two tiles off and puts the
 * defensive diplomat first. */
TEST_F(AiDiplomatTest, MilitaryAdvisorAsksForTheDefensiveDiplomat)
{
  struct city *pcity = place_city(me(), 2, 2);
  struct ai_choice choice;

  place_unit(me(), FX_UNIT_WARRIORS, 2, 2);
  place_unit(enemy(), DIPLOMAT, 2, 4);
  military_advisor_choose_build(me(), pcity, &choice);
  EXPECT_TRUE(pcity->ai.diplomat_threat);
  EXPECT_EQ(choice.choice, DIPLOMAT);
  EXPECT_EQ(choice.want, 16000);
  EXPECT_EQ(choice.type, CT_DEFENDER);
}

/* ---- offensive wants --------------------------------------------------- */

/* Our city at (2, 0), the enemy's six steps south at (2, 6): 18
 * fragments, three turns of a two-move diplomat, time 3 x 2 = 6. */
class AiDiplomatOffenceTest : public AiDiplomatTest {
protected:
  void SetUp() override
  {
    AiDiplomatTest::SetUp();
    home_ = place_city(me(), 2, 0);
    home_->shield_surplus = 1;
    target_ = place_city(enemy(), 2, 6);
    target_->food_prod = 40;
    target_->shield_prod = 30;
    target_->luxury_total = 10;
    target_->tax_total = 10;
    target_->science_total = 10;
    me()->research.techs_researched = 20;
    me()->research.researching = FX_TECH_ROCKETRY;
    enemy()->research.techs_researched = 1;
    me()->economic.gold = 5000;
  }

  /* The want of a diplomat with that raw want (before the discount). */
  int discounted(long long raw) const
  {
    return military_amortize(me(), home_, static_cast<int>(raw), 6, 30);
  }
  long long incite_gain() const
  {
    return (19 * 40 + 17 * 30 + 12 * 30) * 17LL
           - 12LL * city_incite_cost(me(), target_);
  }
  static long long theft_gain() { return 12LL * total_bulbs_required(me()); }

  struct city *home_ = nullptr;
  struct city *target_ = nullptr;
};

TEST_F(AiDiplomatOffenceTest, WantOfTheWorkedCases)
{
  give_embassy(me(), enemy());
  ASSERT_LT(city_incite_cost(me(), target_), me()->economic.gold);
  ASSERT_GT(incite_gain(), theft_gain());

  struct Case {
    const char *what;
    bool spy;
    enum diplstate_type state;
    long long gain;
    int failure;
  };
  const Case cases[] = {
      /* At war the revolt is worth most; a diplomat is lost in any
       * case (failure 100), a spy only when it fails (100 - 80). */
      {"diplomat at war", false, DS_WAR, incite_gain(), 100},
      {"spy at war", true, DS_WAR, incite_gain(), 20},
      /* At peace only the theft counts. */
      {"diplomat at peace", false, DS_PEACE, theft_gain(), 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    make_spy(c.spy);
    fixture_set_diplstate(me(), enemy(), c.state);
    ai_data_get(me())->diplomacy.target = nullptr;
    BV_CLR_ALL(ai_data_get(me())->stats.diplomat_reservations);
    struct ai_choice choice = weak_choice();

    ai_choose_diplomat_offensive(me(), home_, &choice);

    const long long raw = (80 * c.gain - c.failure * 17LL * 30) / 100 - 17 * 6;

    ASSERT_GT(raw, 0);
    EXPECT_EQ(choice.want, discounted(raw));
    EXPECT_EQ(choice.choice, DIPLOMAT);
    EXPECT_EQ(choice.type, CT_NONMIL);
    EXPECT_TRUE(
        BV_ISSET(ai_data_get(me())->stats.diplomat_reservations, target_->id));
  }
}

TEST_F(AiDiplomatOffenceTest, WarTargetCountsAsWarForTheRevolt)
{
  give_embassy(me(), enemy());
  fixture_set_diplstate(me(), enemy(), DS_PEACE);
  ai_data_get(me())->diplomacy.target = enemy();
  struct ai_choice choice = weak_choice();

  ai_choose_diplomat_offensive(me(), home_, &choice);
  EXPECT_EQ(choice.want,
            discounted((80 * incite_gain() - 100 * 17LL * 30) / 100 - 17 * 6));
}

TEST_F(AiDiplomatOffenceTest, EmbassyWantIsAtLeast99OnlyWhenPositive)
{
  /* No gain at all: a loss, nothing proposed even for an embassy. */
  fixture_set_diplstate(me(), enemy(), DS_PEACE);
  me()->research.techs_researched = 1;
  struct ai_choice choice = weak_choice();

  ai_choose_diplomat_offensive(me(), home_, &choice);
  EXPECT_EQ(choice.want, 0);
  EXPECT_FALSE(
      BV_ISSET(ai_data_get(me())->stats.diplomat_reservations, target_->id));

  /* A small theft gain: raised to 99 for the embassy. */
  me()->research.techs_researched = 20;
  ASSERT_LT(discounted((80 * theft_gain() - 100 * 17LL * 30) / 100 - 17 * 6),
            99);
  ASSERT_GT((80 * theft_gain() - 100 * 17LL * 30) / 100 - 17 * 6, 0);
  ai_choose_diplomat_offensive(me(), home_, &choice);
  EXPECT_EQ(choice.want, 99);
  EXPECT_EQ(choice.choice, DIPLOMAT);

  /* The same want again does not beat the choice. */
  BV_CLR_ALL(ai_data_get(me())->stats.diplomat_reservations);
  struct ai_choice better = {B_TEMPLE, 99, CT_BUILDING};

  ai_choose_diplomat_offensive(me(), home_, &better);
  EXPECT_EQ(better.choice, B_TEMPLE);
}

TEST_F(AiDiplomatOffenceTest, ReservedOrUnreachableTargetsYieldNothing)
{
  struct ai_choice first = weak_choice();

  ai_choose_diplomat_offensive(me(), home_, &first);
  ASSERT_GT(first.want, 0);

  /* A second city of ours finds the same target, reserved by the first. */
  struct city *second = place_city(me(), 4, 0);
  struct ai_choice again = weak_choice();

  ai_choose_diplomat_offensive(me(), second, &again);
  EXPECT_EQ(again.want, 0);

  /* The handicap keeps diplomats home. */
  BV_CLR_ALL(ai_data_get(me())->stats.diplomat_reservations);
  me()->ai.handicap = H_DIPLOMAT;
  ai_choose_diplomat_offensive(me(), second, &again);
  EXPECT_EQ(again.want, 0);
  me()->ai.handicap = H_NONE;

  /* Across the sea nothing can be reached. */
  for (int x = 0; x < map.xsize; x++) {
    map_set_terrain(x, 3, T_OCEAN);
  }
  initialize_move_costs();
  ai_choose_diplomat_offensive(me(), second, &again);
  EXPECT_EQ(again.want, 0);
}

/* ---- the target search ------------------------------------------------- */

TEST_F(AiDiplomatTest, TargetSearchTakesTheNearestCityWorthAVisit)
{
  struct unit *punit = add_diplomat(2, 0);
  int cost = 0;

  /* Nothing to find. */
  EXPECT_EQ(target_of(punit, &cost), nullptr);
  EXPECT_EQ(cost, -1);

  /* Our own cities never count; the friend's does until we have an
   * embassy there. */
  place_city(me(), 2, 1);
  struct city *friendly = place_city(friend_(), 2, 3);
  struct city *far = place_city(enemy(), 2, 6);

  EXPECT_EQ(target_of(punit, &cost), friendly);
  EXPECT_EQ(cost, 3 * SINGLE_MOVE);

  give_embassy(me(), friend_());
  EXPECT_EQ(target_of(punit, &cost), far);
  EXPECT_EQ(cost, 6 * SINGLE_MOVE);

  /* Barbarians get no visits. */
  enemy()->ai.barbarian_type = LAND_BARBARIAN;
  EXPECT_EQ(target_of(punit, &cost), nullptr);
  enemy()->ai.barbarian_type = NOT_A_BARBARIAN;

  /* With an embassy: a city not yet robbed of an owner ahead of us. */
  give_embassy(me(), enemy());
  me()->research.techs_researched = 3;
  enemy()->research.techs_researched = 3;
  EXPECT_EQ(target_of(punit, &cost), nullptr);
  enemy()->research.techs_researched = 4;
  EXPECT_EQ(target_of(punit, &cost), far);
  far->steal = 1;
  EXPECT_EQ(target_of(punit, &cost), nullptr);

  /* Or a revolt we can pay for, unless a palace or the government
   * forbids it. */
  me()->economic.gold = city_incite_cost(me(), far) + 1;
  EXPECT_EQ(target_of(punit, &cost), far);
  me()->economic.gold -= 1;
  EXPECT_EQ(target_of(punit, &cost), nullptr) << "the cost must be below";
  me()->economic.gold += 1;
  get_government(enemy()->government)->flags |= 1u << G_UNBRIBABLE;
  EXPECT_EQ(target_of(punit, &cost), nullptr);
  get_government(enemy()->government)->flags &= ~(1u << G_UNBRIBABLE);
  const int gold = me()->economic.gold;

  fixture_give_building(far, B_PALACE);
  me()->economic.gold = 2000000000;
  EXPECT_EQ(target_of(punit, &cost), nullptr);
  far->improvements[B_PALACE] = I_NONE;
  me()->economic.gold = gold;

  /* A foul diplomat is no ambassador: the friend is not visited again. */
  me()->embassy &= ~(1u << friend_()->player_no);
  punit->foul = true;
  EXPECT_EQ(target_of(punit, &cost), far);
}

/* ---- the defence search ------------------------------------------------ */

TEST_F(AiDiplomatTest, DefenceSearchWeighsNeedByDistance)
{
  struct unit *punit = add_diplomat(2, 0);
  /* One step (3 fragments) and four steps (12) away. */
  struct city *near = place_city(me(), 2, 1);
  struct city *far = place_city(me(), 2, 4);

  near->ai.urgency = 0;
  far->ai.urgency = 0;
  EXPECT_EQ(defended_by(punit), nullptr) << "no city needs it";

  /* The nearer city wins at 1, and its distance becomes the yardstick:
   * 7 / (12 / 3) = 1 is not more, 8 / 4 = 2 is. */
  near->ai.urgency = 1;
  far->ai.urgency = 7;
  EXPECT_EQ(defended_by(punit), near);
  far->ai.urgency = 8;
  EXPECT_EQ(defended_by(punit), far);

  /* Another diplomat there divides by three: 16 / 3 / 4 = 1, not more. */
  struct unit *other = add_diplomat(2, 4);

  far->ai.urgency = 16;
  EXPECT_EQ(defended_by(punit), near);

  /* 19 / 3 = 6 there, undivided while no nearer city won; a threat where
   * no diplomat stands gives 0 x 5 + 5 = 5, and then 6 / 4 = 1. */
  far->ai.urgency = 19;
  near->ai.urgency = 0;
  EXPECT_EQ(defended_by(punit), far);
  near->ai.diplomat_threat = true;
  EXPECT_EQ(defended_by(punit), near);
  (void)other;

  /* The only diplomat of an urgent city it stands in stays there,
   * whatever other cities need. */
  struct city *own = place_city(me(), 6, 0);
  struct unit *lone = add_diplomat(6, 0);

  near->ai.urgency = 9;
  own->ai.urgency = 1;
  EXPECT_EQ(defended_by(lone), own);
  own->ai.urgency = 0;
  EXPECT_EQ(defended_by(lone), near);
}

/* ---- bribes on the way ------------------------------------------------- */

class AiDiplomatBribeTest : public AiDiplomatTest {
protected:
  void SetUp() override
  {
    AiDiplomatTest::SetUp();
    /* A gold reserve of 2. */
    me()->ai.maxbuycost = 2;
    punit_ = add_diplomat(2, 2);
  }
  bool bribe()
  {
    struct pf_map *pfm = unit_map(punit_);
    const bool going_on = ai_diplomat_bribe_nearby(me(), punit_, pfm);

    pf_destroy_map(pfm);
    return going_on;
  }
  struct unit *punit_ = nullptr;
};

TEST_F(AiDiplomatBribeTest, LoneSettlersAreNeverBribed)
{
  struct unit *settler = place_unit(enemy(), FX_UNIT_SETTLERS, 2, 3);

  me()->economic.gold = 100000;
  EXPECT_TRUE(bribe());
  EXPECT_EQ(unit_owner(settler), enemy());
  EXPECT_EQ(punit_->moves_left, 2 * SINGLE_MOVE);
}

/* Warriors (1 attack, 1 defence) are no threat: the bribe must leave the
 * reserve.  Marines with two moves (8 attack against their own 5
 * defence) are: all our gold may go. */
TEST_F(AiDiplomatBribeTest, ReserveKeptUnlessTheUnitIsAThreat)
{
  ASSERT_EQ(ai_gold_reserve(me()), 2);
  get_unit_type(FX_UNIT_MARINE)->move_rate = 2 * SINGLE_MOVE;

  struct Case {
    int type;
    int spare; /* gold beyond the bribe cost */
    bool bribed;
  };
  const Case cases[] = {
      {FX_UNIT_WARRIORS, 1, false},
      {FX_UNIT_WARRIORS, 2, true},
      {FX_UNIT_MARINE, -1, false},
      {FX_UNIT_MARINE, 0, true},
  };
  int x = 0;

  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "type " << c.type << " spare " << c.spare);
    x += 2;
    punit_ = add_diplomat(x, 2);
    struct unit *victim = place_unit(enemy(), c.type, x, 3);

    me()->economic.gold = unit_bribe_cost(victim) + c.spare;
    const int victim_id = victim->id;

    (void)bribe();
    victim = find_unit_by_id(victim_id);
    EXPECT_EQ(victim && unit_owner(victim) == enemy(), !c.bribed);
  }
}

TEST_F(AiDiplomatBribeTest, WalksUpToAUnitInReachOnly)
{
  /* Two steps off: within the six fragments of this turn. */
  struct unit *victim = place_unit(enemy(), FX_UNIT_WARRIORS, 2, 4);
  const int victim_id = victim->id;

  me()->economic.gold = 100000;
  (void)bribe();
  EXPECT_EQ(find_unit_by_id(victim_id), nullptr) << "bribed, a new unit now";
  EXPECT_TRUE(same_pos(punit_->x, punit_->y, 2, 4)) << "onto the tile won";
  ASSERT_EQ(unit_list_size(&map_get_tile(2, 4)->units), 2);

  /* Three steps off: out of reach, nothing happens. */
  struct unit *far = place_unit(enemy(), FX_UNIT_WARRIORS, 6, 6);

  punit_ = add_diplomat(6, 3);
  EXPECT_TRUE(bribe());
  EXPECT_EQ(unit_owner(far), enemy());
  EXPECT_EQ(punit_->y, 3);
}

/* ---- the action against a city ----------------------------------------- */

TEST_F(AiDiplomatTest, CityActionsInTheirOrder)
{
  struct Case {
    const char *what;
    enum diplstate_type state;
    bool embassy;
    bool spy;
    int steal;
    bool stealable;
    bool can_incite;
    bool building;
    const char *action; /* nullptr: none */
    bool idle;          /* the task is given up */
    int size = 1;
  };
  const Case cases[] = {
      {"embassy first", DS_WAR, false, false, 0, true, true, true,
       "DIPLOMAT_EMBASSY", false},
      {"then theft", DS_WAR, true, false, 0, true, true, true,
       "DIPLOMAT_STEAL", false},
      {"a spy steals again", DS_WAR, true, true, 1, true, true, true,
       "DIPLOMAT_STEAL", false},
      {"a diplomat incites once robbed", DS_WAR, true, false, 1, true, true,
       true, "DIPLOMAT_INCITE", false},
      {"nothing to steal", DS_WAR, true, false, 0, false, true, true,
       "DIPLOMAT_INCITE", false},
      {"sabotage when too dear", DS_WAR, true, false, 0, false, false, true,
       "DIPLOMAT_SABOTAGE", false},
      {"idle without buildings", DS_WAR, true, false, 0, false, false, false,
       nullptr, true},
      {"a spy poisons a city of size 2", DS_WAR, true, true, 0, false, false,
       false, "SPY_POISON", false, 2},
      {"no sabotage at peace", DS_PEACE, true, false, 0, false, false, true,
       nullptr, false},
      {"nothing against an ally", DS_ALLIANCE, true, false, 0, true, true,
       true, nullptr, false},
      {"an embassy with an ally", DS_ALLIANCE, false, false, 0, true, true,
       true, "DIPLOMAT_EMBASSY", false},
  };
  /* Each case has a city of its own and a diplomat next to it, next to no
   * other city. */
  struct Spot {
    map_position city, diplomat;
  };
  std::vector<Spot> spots;

  for (int x = 0; x < map.xsize; x += 2) {
    spots.push_back({{x, 5}, {x, 4}});
    spots.push_back({{x, 1}, {x, 2}});
  }
  spots.push_back({{1, 7}, {0, 7}});
  ASSERT_LE(std::size(cases), spots.size());
  size_t next = 0;

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Spot spot = spots[next++];
    const int cx = spot.city.x, cy = spot.city.y;

    fixture_set_diplstate(me(), enemy(), c.state);
    me()->embassy = c.embassy ? 1u << enemy()->player_no : 0;
    make_spy(c.spy);
    set_invention(enemy(), FX_TECH_LETTERING,
                  c.stealable ? TECH_KNOWN : TECH_UNKNOWN);
    set_invention(me(), FX_TECH_LETTERING, TECH_UNKNOWN);
    struct city *target = place_city(enemy(), cx, cy);

    target->steal = c.steal;
    target->size = c.size;
    target->ppl_elvis = c.size;
    if (c.building) {
      fixture_give_building(target, B_TEMPLE);
    }
    const int cost = city_incite_cost(me(), target);

    me()->economic.gold = c.can_incite ? cost : cost - 1;
    struct unit *punit = add_diplomat(spot.diplomat.x, spot.diplomat.y);

    ai_unit_new_role(punit, AIUNIT_ATTACK, target->x, target->y);
    const int id = punit->id;
    std::vector<Draw> draws;
    LogCapture log(LOG_DEBUG);
    {
      DrawRecorder rec;

      ai_diplomat_city(punit, target);
      draws = rec.draws();
    }

    for (const char *action :
         {"DIPLOMAT_EMBASSY", "DIPLOMAT_STEAL", "DIPLOMAT_INCITE",
          "DIPLOMAT_SABOTAGE", "SPY_POISON"}) {
      const bool chosen = c.action && std::string(c.action) == action;

      EXPECT_EQ(log.contains(std::string(" does ") + action + " on "), chosen)
          << action << "\n"
          << log.dump();
    }
    if (c.action && std::string(c.action) == "DIPLOMAT_EMBASSY") {
      EXPECT_TRUE(player_has_embassy(me(), enemy()));
      /* Only the server's incident draw, and none at war. */
      if (c.state == DS_WAR) {
        EXPECT_TRUE(draws.empty());
      } else {
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].bound, 1000u) << "the reputation scale";
      }
    }
    if (c.action && std::string(c.action) == "DIPLOMAT_STEAL") {
      /* The server's draw of the theft is the first. */
      ASSERT_FALSE(draws.empty());
      EXPECT_EQ(draws[0].bound, 100u);
    }
    if (!c.action) {
      EXPECT_TRUE(draws.empty());
    }
    punit = find_unit_by_id(id);
    if (c.idle) {
      ASSERT_NE(punit, nullptr);
      EXPECT_EQ(punit->ai.ai_role, AIUNIT_NONE);
      EXPECT_TRUE(log.contains("decides to stand idle outside enemy city"));
    } else if (!c.action) {
      ASSERT_NE(punit, nullptr);
      EXPECT_EQ(punit->ai.ai_role, AIUNIT_ATTACK);
    }
  }
}

/* ---- the diplomat's turn ----------------------------------------------- */

TEST_F(AiDiplomatTest, GuardsTheThreatenedCityItStandsIn)
{
  struct city *pcity = place_city(me(), 2, 2);
  struct unit *punit = add_diplomat(2, 2);

  place_city(enemy(), 2, 5);
  pcity->ai.diplomat_threat = true;
  ai_unit_new_role(punit, AIUNIT_ATTACK, 2, 5);
  ai_manage_diplomat(me(), punit);
  EXPECT_EQ(punit->ai.ai_role, AIUNIT_NONE);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 2, 2));

  /* A second diplomat there is free to go. */
  struct unit *second = add_diplomat(2, 2);

  ai_manage_diplomat(me(), second);
  EXPECT_EQ(second->ai.ai_role, AIUNIT_ATTACK);
  EXPECT_FALSE(same_pos(second->x, second->y, 2, 2));
}

/* Three steps to a foreign city: two steps on the first turn, the
 * embassy on the second from next door; the diplomat draws nothing of its
 * own, and the mission reserves the city against a second diplomat. */
TEST_F(AiDiplomatTest, GoesToTheTargetAndOpensAnEmbassy)
{
  struct city *home = place_city(me(), 2, 0);
  struct city *target = place_city(enemy(), 2, 5);
  struct unit *punit = add_diplomat(2, 2);
  const int id = punit->id;
  std::vector<Draw> draws;

  {
    DrawRecorder rec;

    ai_manage_diplomat(me(), punit);
    draws = rec.draws();
  }
  EXPECT_EQ(punit->ai.ai_role, AIUNIT_ATTACK);
  EXPECT_EQ(punit->ai.bodyguard, -1) << "an escort is wanted";
  EXPECT_TRUE(same_pos(punit->goto_dest.x, punit->goto_dest.y, 2, 5));
  EXPECT_EQ(real_map_distance(punit->x, punit->y, 2, 5), 1);
  EXPECT_EQ(punit->moves_left, 0);
  EXPECT_FALSE(player_has_embassy(me(), enemy()));

  ai_data_turn_done(me());
  ai_data_turn_init(me());
  EXPECT_TRUE(
      BV_ISSET(ai_data_get(me())->stats.diplomat_reservations, target->id));
  struct ai_choice choice;

  init_choice(&choice);
  ai_choose_diplomat_offensive(me(), home, &choice);
  EXPECT_EQ(choice.want, 0) << "already on its way";

  punit->moves_left = unit_move_rate(punit);
  {
    DrawRecorder rec;

    ai_manage_diplomat(me(), punit);
    draws.insert(draws.end(), rec.draws().begin(), rec.draws().end());
  }
  EXPECT_TRUE(player_has_embassy(me(), enemy()));
  EXPECT_EQ(find_unit_by_id(id), nullptr) << "a diplomat is used up";
  /* Only the server's draw of each of the two steps. */
  std::vector<RANDOM_TYPE> bounds;

  for (const Draw &d : draws) {
    bounds.push_back(d.bound);
  }
  EXPECT_EQ(bounds,
            (std::vector<RANDOM_TYPE>{SINGLE_MOVE + 1, SINGLE_MOVE + 1}));
}

TEST_F(AiDiplomatTest, MissionsGivenUpAndNewJobs)
{
  struct city *home = place_city(me(), 2, 0);
  struct city *allied = place_city(friend_(), 2, 5);
  struct unit *punit = add_diplomat(2, 2);

  /* To an ally we already have an embassy with: given up, and nothing
   * else to visit, so home it goes. */
  give_embassy(me(), friend_());
  ai_unit_new_role(punit, AIUNIT_ATTACK, allied->x, allied->y);
  {
    LogCapture log(LOG_DEBUG);

    ai_manage_diplomat(me(), punit);
    EXPECT_TRUE(log.contains("mission aborted")) << log.dump();
    EXPECT_TRUE(log.contains("going idle")) << log.dump();
  }
  EXPECT_EQ(punit->ai.ai_role, AIUNIT_DEFEND_HOME);
  EXPECT_TRUE(
      same_pos(punit->goto_dest.x, punit->goto_dest.y, home->x, home->y));
  EXPECT_TRUE(same_pos(punit->x, punit->y, 2, 0));

  /* An urgent city of ours calls it. */
  struct city *urgent = place_city(me(), 5, 0);

  urgent->ai.urgency = 2;
  punit->moves_left = unit_move_rate(punit);
  {
    LogCapture log(LOG_DEBUG);

    ai_manage_diplomat(me(), punit);
    EXPECT_TRUE(log.contains("mission aborted")) << "it stood at the goal";
    EXPECT_TRUE(log.contains("going defensive")) << log.dump();
  }
  EXPECT_TRUE(
      same_pos(punit->goto_dest.x, punit->goto_dest.y, urgent->x, urgent->y));

  /* No city of its own and none worth a visit: no job. */
  struct unit *lost = place_unit(enemy(), DIPLOMAT, 8, 7);

  enemy()->ai.control = true;
  give_embassy(enemy(), me());
  give_embassy(enemy(), friend_());
  enemy()->research.techs_researched = me()->research.techs_researched;
  {
    LogCapture log(LOG_DEBUG);

    ai_manage_diplomat(enemy(), lost);
    EXPECT_TRUE(log.contains("could not find a job")) << log.dump();
  }
  EXPECT_EQ(lost->ai.ai_role, AIUNIT_NONE);
}

} // namespace
