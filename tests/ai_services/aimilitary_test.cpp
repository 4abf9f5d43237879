/* The military units and the military advisor: what a target is worth,
 * the danger to a city and its wall value, and the role a unit takes. */
#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

#include "advmilitary.h"
#include "ai_fixture.h"
#include "aicity.h"
#include "aidata.h"
#include "aisettler.h"
#include "aiunit.h"
#include "city.h"
#include "combat.h"
#include "fixture_world.h"
#include "game.h"
#include "gotohand.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

namespace {

class AiMilitaryTest : public AiWorldTest {
protected:
  void SetUp() override
  {
    AiWorldTest::SetUp();
    players_iterate(pplayer) {
      pplayer->ai.control = true;
      pplayer->ai.fuzzy = 0;         /* no draws: plain decisions */
      pplayer->ai.handicap = H_NONE; /* targets need not be known */
    } players_iterate_end;
  }
};

TEST(AiKillDesire, EmptyTargetIsWorthItsBenefitTimes17)
{
  struct kill_case {
    int benefit, attack, loss, vuln, victims, want;
  };
  const kill_case cases[] = {
      {40, 1, 10, 0, 1, 680},      /* an empty city: (40 + 0) x 17 */
      {40, 900, 50, 0, 1, 680},    /* whatever the attack and the loss */
      {60, 900, 40, 225, 2, 1133}, /* (54000 - 9000) x 34 / 1350 */
      {10, 100, 100, 100, 1, -765},
      {10, 0, 10, 0, 1, 0}, /* nothing on either side */
  };

  for (const kill_case &c : cases) {
    EXPECT_EQ(kill_desire(c.benefit, c.attack, c.loss, c.vuln, c.victims),
              c.want)
        << c.benefit << " " << c.attack << " " << c.loss << " " << c.vuln;
  }
  /* No overflow with the largest squared ratings. */
  EXPECT_EQ(kill_desire(100, 2000000000, 0, 0, 1), 1700);
}

TEST_F(AiMilitaryTest, EmptyEnemyCityInReachIsTheTarget)
{
  struct city *acity = fixture_add_city(enemy(), 5, 4, "Empty");
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  punit->moves_left = unit_move_rate(punit);

  int x = -1;
  int y = -1;
  const int want = find_something_to_kill(me(), punit, &x, &y);

  EXPECT_EQ(x, acity->x);
  EXPECT_EQ(y, acity->y);
  /* 680 less one turn of travel, discounted over that turn and the turns
   * to build the unit's attack share at one shield a turn. */
  EXPECT_EQ(want,
            amortize(680 - 17, 1 + build_cost_balanced(FX_UNIT_WARRIORS)));
}

TEST_F(AiMilitaryTest, UnitWithoutAttackLooksForNothing)
{
  fixture_add_city(enemy(), 5, 4, "Empty");
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_SETTLERS, 4, 4);
  int x = -1;
  int y = -1;

  EXPECT_EQ(find_something_to_kill(me(), punit, &x, &y), 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
}

TEST_F(AiMilitaryTest, NoThreatsLeaveTheWantsAlone)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");

  pcity->ai.building_want[B_CITY] = 7;
  EXPECT_EQ(assess_danger(pcity), 0);
  EXPECT_EQ(pcity->ai.danger, 0);
  EXPECT_EQ(pcity->ai.wallvalue, 90);
  EXPECT_EQ(pcity->ai.building_want[B_CITY], 7);
}

TEST_F(AiMilitaryTest, TwoThreatsOneIgnoringWallsGiveWallValue50)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");
  struct unit_type *spear = get_unit_type(FX_UNIT_SPEARMEN);
  const struct unit_type *warriors = get_unit_type(FX_UNIT_WARRIORS);

  /* Spearmen made the warriors' equal, but ignoring walls. */
  spear->attack_strength = warriors->attack_strength;
  spear->defense_strength = warriors->defense_strength;
  spear->flags = uint64_t{1} << F_IGWALL;

  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 2);
  fixture_add_unit(enemy(), FX_UNIT_SPEARMEN, 4, 2);

  const int urgency = assess_danger(pcity);

  EXPECT_EQ(pcity->ai.wallvalue, 50);
  EXPECT_GT(pcity->ai.danger, 0);
  /* Two steps away: within three turns, but not within this one. */
  EXPECT_EQ(urgency, 2);
  EXPECT_EQ(pcity->ai.grave_danger, 0);
}

TEST_F(AiMilitaryTest, OwnUnitsAndAdjacentEnemiesCount)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");

  /* Our own units are never a threat, even with a bad reputation. */
  me()->reputation = 0;
  fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 2);
  assess_danger(pcity);
  EXPECT_EQ(pcity->ai.danger, 0);

  /* An enemy next door is one move away and can strike this turn. */
  const struct unit *threat =
      fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 3, 3);
  const int v = unit_att_rating(threat);

  EXPECT_EQ(assess_danger(pcity), 1 + 10);
  EXPECT_EQ(pcity->ai.grave_danger, 1);
  EXPECT_EQ(pcity->ai.danger, dangerfunct(v * v, SINGLE_MOVE, SINGLE_MOVE));
}

/* An enemy on any tile next to a city is one move away, across the map's
 * wrap too; two tiles away it is not. */
TEST_F(AiMilitaryTest, EveryNeighbourIsOneMoveAway)
{
  struct city *pcity = fixture_add_city(me(), 0, 3, "Edge");
  struct unit *threat = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 3);
  const int v = unit_att_rating(threat);
  struct place {
    int x, y;
  };
  std::vector<place> near;

  square_iterate(pcity->x, pcity->y, 1, x1, y1) {
    if (!same_pos(x1, y1, pcity->x, pcity->y)) {
      near.push_back({x1, y1});
    }
  } square_iterate_end;
  ASSERT_EQ(near.size(), 8u);
  EXPECT_TRUE(std::any_of(near.begin(), near.end(), [](const place &p) {
    return p.x == map.xsize - 1;
  })) << "the map wraps";

  const place far[] = {{map.xsize - 2, 3}, {2, 3}, {0, 5}};
  auto move_threat = [threat](int x, int y) {
    unit_list_unlink(&map_get_tile(threat->x, threat->y)->units, threat);
    threat->x = x;
    threat->y = y;
    unit_list_insert_back(&map_get_tile(x, y)->units, threat);
  };

  for (const place &p : near) {
    move_threat(p.x, p.y);
    (void)assess_danger(pcity);
    EXPECT_EQ(pcity->ai.grave_danger, 1) << p.x << "," << p.y;
    EXPECT_EQ(pcity->ai.danger, dangerfunct(v * v, SINGLE_MOVE, SINGLE_MOVE))
        << p.x << "," << p.y;
  }
  for (const place &p : far) {
    move_threat(p.x, p.y);
    (void)assess_danger(pcity);
    EXPECT_LT(pcity->ai.danger, dangerfunct(v * v, SINGLE_MOVE, SINGLE_MOVE))
        << p.x << "," << p.y;
  }
}

TEST_F(AiMilitaryTest, DefencelessThreatenedCityWantsADefenderUrgently)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");

  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 3, 3);
  pcity->shield_surplus = 0; /* no shields: the want must stay */

  struct ai_choice choice;

  military_advisor_choose_build(me(), pcity, &choice);
  EXPECT_EQ(choice.type, CT_DEFENDER);
  EXPECT_EQ(choice.want, 200 + pcity->ai.urgency);
  EXPECT_TRUE(can_build_unit(pcity, choice.choice));
}

TEST_F(AiMilitaryTest, AttackerChoiceSkipsZeroRatedTypes)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");

  EXPECT_EQ(ai_choose_attacker(pcity, SEA_MOVING), -1);
  EXPECT_EQ(ai_choose_attacker(pcity, LAND_MOVING), FX_UNIT_WARRIORS);
}

TEST_F(AiMilitaryTest, RecoveryStartsBelowAQuarterOfTheHitPoints)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  const int full = unit_type(punit)->hp;

  me()->ai.control = true;
  punit->hp = full / 4; /* 10 / 4 = 2, below a quarter: 2 < 2.5 */
  ai_military_findjob(me(), punit);
  EXPECT_EQ(punit->ai.ai_role, AIUNIT_RECOVER);

  struct unit *other = fixture_add_unit(me(), FX_UNIT_ZEALOT, 4, 4);
  struct unit_type *zealot = get_unit_type(FX_UNIT_ZEALOT);

  zealot->hp = 8;
  other->hp = 2; /* exactly a quarter */
  ai_military_findjob(me(), other);
  EXPECT_NE(other->ai.ai_role, AIUNIT_RECOVER);
}

TEST_F(AiMilitaryTest, BarbarianUnitsAreRetiredOnlyWithNothingAround)
{
  struct unit *punit = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 4);

  punit->fuel = 1;
  EXPECT_FALSE(unit_can_be_retired(punit)); /* the countdown first */
  EXPECT_EQ(punit->fuel, 0);
  EXPECT_TRUE(unit_can_be_retired(punit));

  fixture_add_unit(me(), FX_UNIT_WARRIORS, 7, 4); /* three tiles off */
  EXPECT_FALSE(unit_can_be_retired(punit));
}

TEST_F(AiMilitaryTest, RoleUnitWantsRaiseTheResearchOfBetterTypes)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");

  me()->ai.tech_want[FX_TECH_METALWORK] = 0;
  me()->ai.tech_want[FX_TECH_POWDER] = 0;
  EXPECT_EQ(ai_wants_role_unit(me(), pcity, L_DEFEND_OK, 5), FX_UNIT_WARRIORS);
  EXPECT_EQ(me()->ai.tech_want[FX_TECH_METALWORK], 5);
  EXPECT_EQ(me()->ai.tech_want[FX_TECH_POWDER], 5);
}

/* What one city's danger assessment left behind. */
struct city_danger {
  int danger, urgency, grave_danger, wallvalue;
  bool diplomat_threat, has_diplomat;
  int wants[4]; /* city walls, coastal defence, SAM battery, SDI */
};

bool operator==(const city_danger &a, const city_danger &b)
{
  return a.danger == b.danger && a.urgency == b.urgency
         && a.grave_danger == b.grave_danger && a.wallvalue == b.wallvalue
         && a.diplomat_threat == b.diplomat_threat
         && a.has_diplomat == b.has_diplomat
         && std::equal(std::begin(a.wants), std::end(a.wants),
                       std::begin(b.wants));
}

std::ostream &operator<<(std::ostream &out, const city_danger &d)
{
  return out << "danger " << d.danger << " urgency " << d.urgency << " grave "
             << d.grave_danger << " walls " << d.wallvalue << " diplomat "
             << d.diplomat_threat << d.has_diplomat << " wants " << d.wants[0]
             << " " << d.wants[1] << " " << d.wants[2] << " " << d.wants[3];
}

constexpr int kDefensiveBuildings[4] = {B_CITY, B_COASTAL, B_SAM, B_SDI};

city_danger danger_of(const struct city *pcity)
{
  city_danger d = {pcity->ai.danger,
                   pcity->ai.urgency,
                   pcity->ai.grave_danger,
                   pcity->ai.wallvalue,
                   pcity->ai.diplomat_threat,
                   pcity->ai.has_diplomat,
                   {}};

  for (int i = 0; i < 4; i++) {
    d.wants[i] = pcity->ai.building_want[kDefensiveBuildings[i]];
  }
  return d;
}

/* A wide map, so that the enemies near one city are out of every cost
 * map's reach of another. */
class AiDangerTest : public AiMilitaryTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;

    o.xsize = 64;
    o.ysize = 16;
    return o;
  }

  /* Every city's wants as before an assessment, no research wants. */
  void reset_wants()
  {
    city_list_iterate(me()->cities, pcity) {
      for (int id : kDefensiveBuildings) {
        pcity->ai.building_want[id] = 1;
      }
    } city_list_iterate_end;
    for (int &want : me()->ai.tech_want) {
      want = 0;
    }
  }
};

/* The assessment of all of a player's cities at once sums the enemies out
 * of reach once: each city must come out as when it is assessed alone,
 * with pikemen or without, coastal or not, against every kind of unit. */
TEST_F(AiDangerTest, AllCitiesAtOnceAsEachAlone)
{
  /* Strong enough to be a danger from out of reach too. */
  for (int type = 0; type < game.num_unit_types; type++) {
    get_unit_type(type)->attack_strength = 20;
    get_unit_type(type)->hp = 20;
  }
  /* Zealots are fast horse units, spearmen pikemen. */
  get_unit_type(FX_UNIT_ZEALOT)->flags |= uint64_t{1} << F_HORSE;
  get_unit_type(FX_UNIT_ZEALOT)->move_rate = 30 * SINGLE_MOVE;
  get_unit_type(FX_UNIT_SPEARMEN)->flags |= uint64_t{1} << F_PIKEMEN;
  role_unit_precalcs();

  fixture_fill_terrain(36, 6, 12, 10, T_OCEAN);
  fixture_fill_terrain(20, 0, 2, 16, T_MOUNTAINS);
  initialize_move_costs();

  struct city *pikemen = fixture_add_city(me(), 2, 2, "Pikemen");
  (void)fixture_add_city(me(), 9, 6, "Open");
  struct city *coast = fixture_add_city(me(), 40, 5, "Coast");
  struct city *far = fixture_add_city(me(), 56, 12, "Far");

  fixture_add_unit(me(), FX_UNIT_SPEARMEN, pikemen->x, pikemen->y);
  fixture_give_building(coast, B_COASTAL);
  fixture_give_building(far, B_SAM);
  initialize_move_costs();

  struct {
    int type, x, y;
    bool enemy;
  } const units[] = {
      {FX_UNIT_WARRIORS, 3, 2, true},  /* next to a city */
      {FX_UNIT_ZEALOT, 4, 3, true},    /* horse near the pikemen */
      {FX_UNIT_ZEALOT, 12, 6, true},   /* horse near the open city */
      {FX_UNIT_ZEALOT, 30, 10, true},  /* horse far from the west */
      {FX_UNIT_WARRIORS, 44, 2, true}, /* near the coast only */
      {FX_UNIT_WARRIORS, 60, 8, true},
      {FX_UNIT_EXPLORER, 28, 1, true}, /* measured straight */
      {FX_UNIT_FIGHTER, 50, 3, true},
      {FX_UNIT_NUKE, 14, 14, true},
      {FX_UNIT_GYRO, 33, 4, true},
      {FX_UNIT_GALLEY, 46, 14, true},
      {FX_UNIT_SPEARMEN, 8, 8, true},
      {FX_UNIT_WARRIORS, 10, 6, false}, /* the ally is no threat */
  };

  for (const auto &u : units) {
    fixture_add_unit(u.enemy ? enemy() : friend_(), u.type, u.x, u.y);
  }
  /* Warriors aboard the galley off the coast. */
  struct unit *galley = fixture_add_unit(enemy(), FX_UNIT_GALLEY, 39, 7);
  struct unit *cargo = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 39, 7);

  cargo->transported_by = galley->id;

  std::vector<city_danger> alone;
  std::vector<int> wants_alone(std::begin(me()->ai.tech_want),
                               std::end(me()->ai.tech_want));

  reset_wants();
  city_list_iterate(me()->cities, pcity) {
    (void)assess_danger(pcity);
    alone.push_back(danger_of(pcity));
  } city_list_iterate_end;
  std::copy(std::begin(me()->ai.tech_want), std::end(me()->ai.tech_want),
            wants_alone.begin());

  /* The scene has what it is meant to have. */
  EXPECT_GT(alone[0].danger, 0);
  EXPECT_GT(alone[3].danger, 0);
  EXPECT_GT(wants_alone[FX_TECH_METALWORK], 0) << "pikemen wanted";

  reset_wants();
  assess_danger_player(me());

  size_t i = 0;

  city_list_iterate(me()->cities, pcity) {
    ASSERT_LT(i, alone.size());
    EXPECT_EQ(danger_of(pcity), alone[i]) << pcity->name;
    i++;
  } city_list_iterate_end;
  for (size_t t = 0; t < wants_alone.size(); t++) {
    EXPECT_EQ(me()->ai.tech_want[t], wants_alone[t]) << "advance " << t;
  }
}

/* While a player's cities choose their builds the enemies are read once
 * for all its cities' danger: each city comes out as when assessed
 * afresh, and what changed before the next choice is seen then. */
TEST_F(AiDangerTest, KeptEnemiesGiveTheFreshDanger)
{
  (void)fixture_add_city(me(), 4, 4, "West");
  (void)fixture_add_city(me(), 12, 8, "Middle");
  (void)fixture_add_city(me(), 50, 8, "East");

  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 4);
  fixture_add_unit(enemy(), FX_UNIT_ZEALOT, 14, 9);
  fixture_add_unit(enemy(), FX_UNIT_FIGHTER, 40, 8);

  auto assess_all = [this]() {
    std::vector<city_danger> d;

    reset_wants();
    city_list_iterate(me()->cities, pcity) {
      (void)assess_danger(pcity);
      d.push_back(danger_of(pcity));
    } city_list_iterate_end;
    return d;
  };
  auto assess_all_kept = [&](struct player *kept) {
    begin_danger_records(kept);
    std::vector<city_danger> d = assess_all();
    /* Asked again, the kept enemies give the same. */
    EXPECT_EQ(assess_all(), d);
    end_danger_records();
    return d;
  };

  const std::vector<city_danger> before = assess_all();

  EXPECT_EQ(assess_all_kept(me()), before);
  /* Another player's kept enemies are not ours. */
  EXPECT_EQ(assess_all_kept(enemy()), before);

  /* Between two choices of builds: a new enemy, a new war, a peace. */
  struct change_case {
    const char *what;
    void (*change)(AiDangerTest *t);
  };
  const change_case changes[] = {
      {"new enemy next to West",
       [](AiDangerTest *) {
         fixture_add_unit(enemy(), FX_UNIT_GUNMEN, 5, 5);
       }},
      {"the ally turns enemy",
       [](AiDangerTest *) {
         fixture_add_unit(friend_(), FX_UNIT_ZEALOT, 11, 8);
         fixture_set_diplstate(me(), friend_(), DS_WAR);
       }},
      {"peace with the enemy",
       [](AiDangerTest *) { fixture_set_diplstate(me(), enemy(), DS_PEACE); }},
  };
  std::vector<city_danger> last = before;

  for (const change_case &c : changes) {
    (void)assess_all_kept(me()); /* kept, then dropped */
    c.change(this);

    const std::vector<city_danger> fresh = assess_all();

    EXPECT_NE(fresh, last) << c.what << ": the change counts";
    EXPECT_EQ(assess_all_kept(me()), fresh) << c.what;
    last = fresh;
  }
}

/* The kept defenders of a tile answer as get_defender for every attacker,
 * however the attackers differ in what get_defender reads of them. */
class AiTargetRecordsTest : public AiMilitaryTest {
protected:
  void TearDown() override
  {
    end_virtual_target_records();
    AiMilitaryTest::TearDown();
  }
};

TEST_F(AiTargetRecordsTest, KeptDefendersAsGetDefender)
{
  /* Zealots are horse units: the spearmen (pikemen) stand against them,
   * the gunmen against the rest. */
  get_unit_type(FX_UNIT_ZEALOT)->flags |= uint64_t{1} << F_HORSE;

  const int stack[2] = {6, 4};   /* warriors and gunmen */
  const int pikemen[2] = {6, 7}; /* gunmen and spearmen */
  const int empty[2] = {9, 6};

  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, stack[0], stack[1]);
  fixture_add_unit(enemy(), FX_UNIT_GUNMEN, stack[0], stack[1]);
  fixture_add_unit(enemy(), FX_UNIT_GUNMEN, pikemen[0], pikemen[1]);
  fixture_add_unit(enemy(), FX_UNIT_SPEARMEN, pikemen[0], pikemen[1]);

  struct unit *attacker = fixture_add_unit(me(), FX_UNIT_GUNMEN, 2, 2);
  const int full = unit_move_rate(attacker);
  struct attacker_case {
    int type, hp, moves_left;
    bool veteran;
  };
  /* Each differs from the one before in one thing get_defender reads. */
  const attacker_case attackers[] = {
      {FX_UNIT_GUNMEN, 10, full, false}, {FX_UNIT_GUNMEN, 10, 0, false},
      {FX_UNIT_GUNMEN, 10, full, false}, {FX_UNIT_GUNMEN, 0, full, false},
      {FX_UNIT_GUNMEN, 10, full, true},  {FX_UNIT_ZEALOT, 10, full, true},
      {FX_UNIT_ZEALOT, 10, full, false}, {FX_UNIT_GUNMEN, 10, full, false},
  };
  const int *tiles[] = {stack, pikemen, empty};

  auto answers = [&](bool kept) {
    std::vector<struct unit *> got;

    for (const attacker_case &a : attackers) {
      attacker->type = a.type;
      attacker->hp = a.hp;
      attacker->moves_left = a.moves_left;
      attacker->veteran = a.veteran;
      for (const int *t : tiles) {
        got.push_back(kept ? target_defender(attacker, t[0], t[1])
                           : get_defender(attacker, t[0], t[1]));
      }
    }
    return got;
  };

  const std::vector<struct unit *> fresh = answers(false);

  /* The scene has what it is meant to have: the defender depends on the
   * attacker's moves, hit points and type. */
  EXPECT_NE(fresh[0], fresh[3]) << "no moves left";
  EXPECT_NE(fresh[0], fresh[9]) << "no hit points";
  EXPECT_NE(fresh[13], fresh[16]) << "horse or not";
  EXPECT_EQ(fresh[2], nullptr);

  begin_virtual_target_records(me());
  EXPECT_EQ(answers(true), fresh);
  EXPECT_EQ(answers(true), fresh) << "asked again";
  end_virtual_target_records();

  /* A stronger defender arrives between two choices of builds. */
  struct unit *veteran = fixture_add_unit(enemy(), FX_UNIT_GUNMEN, stack[0],
                                          stack[1], nullptr, true);

  begin_virtual_target_records(me());
  const std::vector<struct unit *> later = answers(true);

  EXPECT_EQ(later, answers(false));
  EXPECT_EQ(later[0], veteran);
}

/* The kept defender types of enemy cities answer as
 * ai_choose_defender_versus for every attacker type and follow what the
 * enemy can build from one choice of builds to the next. */
TEST_F(AiTargetRecordsTest, KeptDefenderTypesAsChosenAfresh)
{
  /* Against horse units the spearmen (pikemen) are best, the warriors
   * against the rest. */
  get_unit_type(FX_UNIT_ZEALOT)->flags |= uint64_t{1} << F_HORSE;
  get_unit_type(FX_UNIT_WARRIORS)->defense_strength = 3;
  get_unit_type(FX_UNIT_WARRIORS)->obsoleted_by = -1;

  struct city *acity = fixture_add_city(enemy(), 8, 4, "Target");
  struct city *bcity = fixture_add_city(friend_(), 2, 6, "Other");
  const int attackers[] = {FX_UNIT_WARRIORS, FX_UNIT_ZEALOT, FX_UNIT_GUNMEN,
                           FX_UNIT_ZEALOT, FX_UNIT_WARRIORS};
  struct city *cities[] = {acity, bcity};

  auto answers = [&](bool kept) {
    std::vector<int> got;

    for (int type : attackers) {
      for (struct city *c : cities) {
        got.push_back(kept ? target_defender_versus(c, type)
                           : ai_choose_defender_versus(c, type));
      }
    }
    return got;
  };
  auto kept_answers = [&]() {
    begin_virtual_target_records(me());
    std::vector<int> got = answers(true);

    EXPECT_EQ(answers(true), got) << "asked again";
    end_virtual_target_records();
    return got;
  };

  const std::vector<int> without = answers(false);

  EXPECT_EQ(kept_answers(), without);

  /* The enemy learns to make spearmen. */
  enemy()->ai.science_cost = 100;
  fixture_learn(enemy(), {FX_TECH_METALWORK});

  const std::vector<int> with = answers(false);

  EXPECT_NE(with, without);
  EXPECT_EQ(with[0], FX_UNIT_WARRIORS);
  EXPECT_EQ(with[2], FX_UNIT_SPEARMEN) << "against horse";
  EXPECT_EQ(kept_answers(), with);
}

/* Whether an attacker can strike every unit of a tile, kept, is as
 * can_unit_attack_all_at_tile answers for attackers of other types and
 * from other terrain, and follows the tile to the next choice of builds. */
TEST_F(AiTargetRecordsTest, KeptAttackableAsCanAttackAll)
{
  fixture_fill_terrain(7, 0, 1, map.ysize, T_OCEAN);
  initialize_move_costs();

  const int land[2] = {5, 3};  /* warriors */
  const int sea[2] = {7, 3};   /* a galley */
  const int stack[2] = {5, 5}; /* warriors under a fighter */

  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, land[0], land[1]);
  fixture_add_unit(enemy(), FX_UNIT_GALLEY, sea[0], sea[1]);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, stack[0], stack[1]);
  fixture_add_unit(enemy(), FX_UNIT_FIGHTER, stack[0], stack[1]);

  struct {
    int type, x, y;
  } const attackers[] = {
      {FX_UNIT_WARRIORS, 4, 3}, /* from land */
      {FX_UNIT_WARRIORS, 7, 5}, /* from the sea */
      {FX_UNIT_MARINE, 7, 5},   /* from the sea, landing */
      {FX_UNIT_GALLEY, 7, 4},   {FX_UNIT_FIGHTER, 4, 4},
  };
  std::vector<struct unit *> units;

  for (const auto &a : attackers) {
    units.push_back(fixture_add_unit(me(), a.type, a.x, a.y));
  }
  const int *tiles[] = {land, sea, stack};

  auto answers = [&](bool kept) {
    std::vector<bool> got;

    for (struct unit *punit : units) {
      for (const int *t : tiles) {
        got.push_back(kept ? target_attackable(punit, t[0], t[1])
                           : can_unit_attack_all_at_tile(punit, t[0], t[1]));
      }
    }
    return got;
  };

  const std::vector<bool> fresh = answers(false);

  /* The scene has what it is meant to have. */
  EXPECT_TRUE(fresh[0]) << "warriors from land";
  EXPECT_FALSE(fresh[3]) << "warriors from the sea";
  EXPECT_TRUE(fresh[6]) << "marines from the sea";
  EXPECT_FALSE(fresh[2]) << "the fighter above the warriors";

  begin_virtual_target_records(me());
  EXPECT_EQ(answers(true), fresh);
  EXPECT_EQ(answers(true), fresh) << "asked again";
  end_virtual_target_records();

  /* A fighter joins the warriors between two choices of builds. */
  fixture_add_unit(enemy(), FX_UNIT_FIGHTER, land[0], land[1]);
  begin_virtual_target_records(me());

  const std::vector<bool> later = answers(true);

  EXPECT_EQ(later, answers(false));
  EXPECT_FALSE(later[0]);
}

/* The target search of virtual units while their player's cities choose
 * their builds, with everything it keeps, finds what it finds afresh:
 * the same target and want for every attacker from every city, asked in
 * any order. */
TEST_F(AiTargetRecordsTest, KeptTargetSearchAsFresh)
{
  get_unit_type(FX_UNIT_ZEALOT)->flags |= uint64_t{1} << F_HORSE;

  struct city *home = fixture_add_city(me(), 1, 1, "Home");
  struct city *port = fixture_add_city(me(), 2, 6, "Port");
  struct city *guarded = fixture_add_city(enemy(), 6, 2, "Guarded");
  (void)fixture_add_city(enemy(), 8, 6, "Open");
  struct city *allied = fixture_add_city(friend_(), 5, 5, "Allied");

  fixture_add_unit(enemy(), FX_UNIT_SPEARMEN, guarded->x, guarded->y);
  fixture_add_unit(enemy(), FX_UNIT_GUNMEN, guarded->x, guarded->y);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 3);
  fixture_add_unit(enemy(), FX_UNIT_ZEALOT, 7, 4);
  fixture_add_unit(enemy(), FX_UNIT_SETTLERS, 3, 7); /* prey outside */
  fixture_add_unit(friend_(), FX_UNIT_GUNMEN, allied->x, allied->y);
  /* Our attackers already on their way to the guarded city, and next to
   * it. */
  struct unit *going = fixture_add_unit(me(), FX_UNIT_ZEALOT, 3, 2);

  going->activity = ACTIVITY_GOTO;
  going->goto_dest.x = guarded->x;
  going->goto_dest.y = guarded->y;
  fixture_add_unit(me(), FX_UNIT_GUNMEN, 5, 2);

  struct search {
    int want, x, y;
    bool operator==(const search &o) const
    {
      return want == o.want && x == o.x && y == o.y;
    }
  };
  const int types[] = {FX_UNIT_WARRIORS, FX_UNIT_ZEALOT, FX_UNIT_GUNMEN,
                       FX_UNIT_SPEARMEN, FX_UNIT_ZEALOT};
  struct city *from[] = {home, port, home};

  auto searches = [&]() {
    std::vector<search> got;

    for (struct city *pcity : from) {
      for (int type : types) {
        struct unit *virtualunit =
            create_unit_virtual(me(), pcity, type, true);

        virtualunit->x = pcity->x;
        virtualunit->y = pcity->y;

        search s = {0, -1, -1};

        s.want = find_something_to_kill(me(), virtualunit, &s.x, &s.y);
        got.push_back(s);
        destroy_unit_virtual(virtualunit);
      }
    }
    return got;
  };

  const std::vector<search> fresh = searches();

  /* The scene has what it is meant to have. */
  EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(),
                          [](const search &s) { return s.want > 0; }));
  EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(), [&](const search &s) {
    return s.x != fresh[0].x || s.y != fresh[0].y;
  })) << "targets differ";

  begin_virtual_target_records(me());
  begin_danger_records(me());
  EXPECT_TRUE(searches() == fresh);
  EXPECT_TRUE(searches() == fresh) << "asked again";
  end_danger_records();
  end_virtual_target_records();
}

/* A map wide enough for two continents and a sea between them. */
class AiWideMapTest : public AiMilitaryTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;

    o.xsize = 24;
    o.ysize = 12;
    return o;
  }
};

/* A land unit's goto sanity toward many tiles, from the continents around
 * it read once, is goto_is_sane's for every tile of the map, from land,
 * from the coast and from a boat, next to other continents or not. */
TEST_F(AiWideMapTest, LandGotoSanityAsGotoIsSane)
{
  /* West continent 1, a sea, east continent 2 (which the map's wrap puts
   * next to the west at x = 0); a one-tile continent 3 inside the
   * west. */
  fixture_fill_terrain(8, 0, 2, map.ysize, T_OCEAN);
  whole_map_iterate(x, y) {
    map_set_continent(x, y,
                      map_get_terrain(x, y) == T_OCEAN ? 0
                      : x < 8                          ? 1
                                                       : 2);
  } whole_map_iterate_end;
  map_set_continent(4, 4, 3);
  map.num_continents = 3;
  initialize_move_costs();
  /* A boat off the east coast. */
  (void)fixture_add_unit(me(), FX_UNIT_GALLEY, 9, 6);

  const int origins[][2] = {{2, 2}, {0, 3}, {5, 4}, {4, 4},
                            {7, 6}, {8, 6}, {9, 6}, {10, 6}};

  for (const auto &o : origins) {
    struct unit *punit = fixture_add_unit(me(), FX_UNIT_WARRIORS, o[0], o[1]);
    const land_goto_sanity sanity(punit);
    int insane = 0;

    whole_map_iterate(x, y) {
      const bool want = goto_is_sane(punit, x, y, true);

      EXPECT_EQ(sanity.sane(x, y), want) << "from (" << o[0] << "," << o[1]
                                         << ") to (" << x << "," << y << ")";
      insane += want ? 0 : 1;
    } whole_map_iterate_end;
    EXPECT_GT(insane, 0) << "from (" << o[0] << "," << o[1] << ")";
  }
}

} // namespace
