/* Diplomats and spies: the request's checks, the duel with defenders, the
 * bribe cost, embassies, investigation, theft, sabotage and incidents,
 * with the draws each makes.
 *
 * The explorer is made a diplomat and the gunmen spies for these tests;
 * player 0 is at war with player 1 and at peace with player 3. */
#include <string>
#include <vector>

#include "capture.h"
#include "city.h"
#include "cityturn.h"
#include "diplomats.h"
#include "draws.h"
#include "events.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "movement.h"
#include "packets.h"
#include "player.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

constexpr int DIPLOMAT = FX_UNIT_EXPLORER;
constexpr int SPY = FX_UNIT_GUNMEN;

class DiplomatTest : public UnitsTest {
protected:
  void SetUp() override
  {
    UnitsTest::SetUp();
    get_unit_type(DIPLOMAT)->flags |= uint64_t{1} << F_DIPLOMAT;
    get_unit_type(SPY)->flags |=
        (uint64_t{1} << F_DIPLOMAT) | (uint64_t{1} << F_SPY);
    game.diplchance = 80;
    home_ = add_city(me(), 2, 4, "Homesteadington");
    drain_all();
  }

  static void act(struct unit *pdiplomat, enum diplomat_actions action,
                  int target_id, int value = 0)
  {
    struct packet_diplomat_action packet = {};

    packet.action_type = action;
    packet.diplomat_id = pdiplomat->id;
    packet.target_id = target_id;
    packet.value = value;
    handle_diplomat_action(unit_owner(pdiplomat), &packet);
  }

  struct unit *add_agent(int type, int x, int y)
  {
    return add_unit(me(), type, x, y, home_);
  }

  struct city *home_ = nullptr;
};

/* Only the defender's qualities count: 80 -> 60 against a spy, -> 40
 * against a veteran spy; the attacker wins below the chance. */
TEST_F(DiplomatTest, DuelChanceFollowsTheDefendersQualities)
{
  struct Case {
    int diplchance;
    int type;
    bool veteran;
    int chance;
  };
  const Case cases[] = {
      {80, DIPLOMAT, false, 80}, {80, DIPLOMAT, true, 70},
      {80, SPY, false, 60},      {80, SPY, true, 40},
      {60, SPY, false, 30},      {60, SPY, true, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.diplchance << " type " << c.type
                                    << " veteran " << c.veteran);
    game.diplchance = c.diplchance;
    struct unit *pdefender = add_unit(enemy(), c.type, 12, 3);

    pdefender->veteran = c.veteran;
    const auto at = static_cast<RANDOM_TYPE>(c.chance);
    {
      DrawRecorder rec({{100, at - 1}});

      EXPECT_TRUE(diplomat_success_vs_defender(pdefender));
    }
    {
      DrawRecorder rec({{100, at}});

      EXPECT_FALSE(diplomat_success_vs_defender(pdefender));
    }
    wipe_unit(pdefender);
  }

  /* A superspy wins without a draw. */
  get_unit_type(SPY)->flags |= uint64_t{1} << F_SUPERSPY;
  struct unit *superspy = add_unit(enemy(), SPY, 12, 3);
  DrawRecorder rec(std::vector<Draw>{});

  EXPECT_TRUE(diplomat_success_vs_defender(superspy));
  EXPECT_TRUE(rec.draws().empty());
}

/* Gold 0, distance 30 (here capped by the government), build cost 30:
 * 750 / 32 = 23, x 3 = 69 at full hit points, 34.5 + 17.25 = 51 at
 * half; a settler-type unit costs half before the last step. */
TEST_F(DiplomatTest, BribeCostOfTheWorkedCase)
{
  struct unit_type *ptype = get_unit_type(FX_UNIT_WARRIORS);

  ptype->build_cost = 30;
  ptype->hp = 10;
  get_unit_type(FX_UNIT_SETTLERS)->build_cost = 30;
  get_unit_type(FX_UNIT_SETTLERS)->hp = 10;
  get_gov_pplayer(enemy())->fixed_corruption_distance = 30;
  enemy()->economic.gold = 0;
  ASSERT_EQ(find_palace(enemy()), nullptr);

  struct unit *punit = add_unit(enemy(), FX_UNIT_WARRIORS, 12, 3);

  EXPECT_EQ(unit_bribe_cost(punit), 69);
  punit->hp = 5;
  EXPECT_EQ(unit_bribe_cost(punit), 51);
  struct unit *settler = add_unit(enemy(), FX_UNIT_SETTLERS, 12, 3);

  EXPECT_EQ(unit_bribe_cost(settler), 34);
}

TEST_F(DiplomatTest, AFoulUnitIsExecutedAtAnEmbassyAttempt)
{
  struct city *pcity = add_city(peaceful(), 5, 4, "Ambassadorsgate");
  /* A spy made with explicit moves changed hands once. */
  struct unit *pspy = create_unit(me(), 4, 4, SPY, false, home_->id, 3);

  ASSERT_TRUE(pspy->foul);
  const int id = pspy->id;

  drain_all();
  DrawRecorder rec(std::vector<Draw>{});

  act(pspy, DIPLOMAT_EMBASSY, pcity->id);
  EXPECT_EQ(find_unit_by_id(id), nullptr);
  EXPECT_FALSE(player_has_embassy(me(), peaceful()));
  EXPECT_TRUE(rec.draws().empty());
  const auto notes = notices_of(conn(me())->take());

  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().event, E_MY_DIPLOMAT_FAILED);
  EXPECT_EQ(notes.back().text.rfind("Game: Your Gunmen was executed in "
                                    "Ambassadorsgate on suspicion of "
                                    "spying.  The ",
                                    0),
            0u);
  const auto victim = notices_of(conn(peaceful())->take());

  ASSERT_FALSE(victim.empty());
  EXPECT_EQ(victim.back().event, E_ENEMY_DIPLOMAT_FAILED);
  EXPECT_EQ(victim.back().text.rfind("You executed a Gunmen the ", 0), 0u);
}

/* The incident draw is made between players not at war, but an embassy
 * is no offence; the diplomat is used up, a spy stays. */
TEST_F(DiplomatTest, EmbassyIsEstablishedAndBothAreTold)
{
  struct city *pcity = add_city(peaceful(), 5, 4, "Ambassadorsgate");
  struct unit *pdiplomat = add_agent(DIPLOMAT, 4, 4);
  const int id = pdiplomat->id;
  const int reputation = me()->reputation;

  drain_all();
  {
    DrawRecorder rec({{1000, 999}});

    act(pdiplomat, DIPLOMAT_EMBASSY, pcity->id);
    EXPECT_TRUE(rec.script_done());
  }
  EXPECT_TRUE(player_has_embassy(me(), peaceful()));
  EXPECT_EQ(find_unit_by_id(id), nullptr);
  EXPECT_EQ(me()->reputation, reputation);
  const auto mine = notices_of(conn(me())->take());
  bool told = false;

  for (const CapturedNotice &n : mine) {
    told |= n.event == E_MY_DIPLOMAT_EMBASSY
            && n.text
                   == "Game: You have established an embassy in "
                      "Ambassadorsgate.";
  }
  EXPECT_TRUE(told);
  const auto theirs = notices_of(conn(peaceful())->take());
  bool victim_told = false;

  for (const CapturedNotice &n : theirs) {
    victim_told |= n.event == E_ENEMY_DIPLOMAT_EMBASSY
                   && n.text.rfind("Game: The ", 0) == 0
                   && n.text.find(" have established an embassy in "
                                  "Ambassadorsgate.")
                          != std::string::npos;
  }
  EXPECT_TRUE(victim_told);

  /* A spy keeps going, one move fragment poorer. */
  struct city *other = add_city(enemy(), 5, 5, "Spyglassburg");
  struct unit *pspy = add_agent(SPY, 4, 4);
  const int moves = pspy->moves_left;

  act(pspy, DIPLOMAT_EMBASSY, other->id);
  EXPECT_TRUE(player_has_embassy(me(), enemy()));
  ASSERT_EQ(find_unit_by_id(pspy->id), pspy);
  EXPECT_EQ(pspy->moves_left, moves - 1);
}

/* Investigation: at war no draw at all; the supported and present units
 * go first as short records, the first with a new serial number, then
 * the city. */
TEST_F(DiplomatTest, InvestigationSendsTheUnitsBeforeTheCity)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Secretsborough");

  add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4, pcity);
  add_unit(enemy(), FX_UNIT_WARRIORS, 7, 4, pcity);
  struct unit *pspy = add_agent(SPY, 4, 4);

  drain_all();
  DrawRecorder rec(std::vector<Draw>{});

  act(pspy, DIPLOMAT_INVESTIGATE, pcity->id);
  EXPECT_TRUE(rec.draws().empty());
  const auto packets = conn(me())->take();
  std::vector<struct packet_short_unit> shorts;
  bool city_after = false;

  for (const CapturedPacket &p : packets) {
    if (p.type == PACKET_SHORT_UNIT) {
      EXPECT_FALSE(city_after);
      shorts.push_back(p.as<struct packet_short_unit>());
    } else if (p.type == PACKET_CITY_INFO
               && p.as<struct packet_city_info>().id == pcity->id) {
      EXPECT_TRUE(p.as<struct packet_city_info>().diplomat_investigate);
      city_after = true;
    }
  }
  EXPECT_TRUE(city_after);
  ASSERT_EQ(shorts.size(), 3u); /* 2 supported, 1 present */
  EXPECT_EQ(shorts[0].packet_use, UNIT_INFO_CITY_SUPPORTED);
  EXPECT_EQ(shorts[1].packet_use, UNIT_INFO_CITY_SUPPORTED);
  EXPECT_EQ(shorts[2].packet_use, UNIT_INFO_CITY_PRESENT);
  EXPECT_EQ(shorts[0].serial_num, shorts[2].serial_num);
  for (const auto &s : shorts) {
    EXPECT_EQ(s.info_city_id, pcity->id);
  }
}

/* A city robbed before: a diplomat is caught without a draw; a spy naming
 * an advance makes steal + 1 + 1 = 3 draws, and the third failing gets it
 * caught. */
TEST_F(DiplomatTest, TheftFromARobbedCityCountsItsDraws)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Treasurevault");

  pcity->steal = 1;
  set_invention(enemy(), FX_TECH_LETTERING, TECH_KNOWN);
  struct unit *pdiplomat = add_agent(DIPLOMAT, 4, 4);
  const int diplomat_id = pdiplomat->id;
  {
    DrawRecorder rec(std::vector<Draw>{});

    act(pdiplomat, DIPLOMAT_STEAL, pcity->id, game.num_tech_types);
    EXPECT_TRUE(rec.draws().empty());
  }
  EXPECT_EQ(find_unit_by_id(diplomat_id), nullptr);

  struct unit *pspy = add_agent(SPY, 4, 4);
  const int spy_id = pspy->id;

  drain_all();
  {
    DrawRecorder rec({{100, 0}, {100, 79}, {100, 80}});

    act(pspy, DIPLOMAT_STEAL, pcity->id, FX_TECH_LETTERING);
    EXPECT_TRUE(rec.script_done());
    EXPECT_EQ(rec.draws().size(), 3u);
  }
  EXPECT_EQ(find_unit_by_id(spy_id), nullptr);
  EXPECT_NE(get_invention(me(), FX_TECH_LETTERING), TECH_KNOWN);
  EXPECT_EQ(pcity->steal, 1);
  const auto notes = notices_of(conn(me())->take());

  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().text, "Game: Your Gunmen was caught in the attempt "
                               "of stealing technology from Treasurevault.");
}

/* A first theft by a diplomat: one chance draw, one over the candidates;
 * the advance is the player's and the city counts the theft. */
TEST_F(DiplomatTest, ADiplomatStealsARandomAdvance)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Treasurevault");

  set_invention(enemy(), FX_TECH_LETTERING, TECH_KNOWN);
  set_invention(enemy(), FX_TECH_METALWORK, TECH_KNOWN);
  set_invention(me(), FX_TECH_LETTERING, TECH_REACHABLE);
  set_invention(me(), FX_TECH_METALWORK, TECH_REACHABLE);
  struct unit *pdiplomat = add_agent(DIPLOMAT, 4, 4);

  DrawRecorder rec;

  act(pdiplomat, DIPLOMAT_STEAL, pcity->id, 201);
  ASSERT_GE(rec.draws().size(), 2u);
  EXPECT_EQ(rec.draws()[0].bound, 100u);
  EXPECT_EQ(rec.draws()[1].bound, 2u);
  if (rec.draws()[0].value < 80) {
    const int stolen =
        rec.draws()[1].value == 0 ? FX_TECH_LETTERING : FX_TECH_METALWORK;

    EXPECT_EQ(get_invention(me(), stolen), TECH_KNOWN);
    EXPECT_EQ(pcity->steal, 1);
  }
}

/* A spy that names the production needs two successful draws; a
 * diplomat acts at random after one. */
TEST_F(DiplomatTest, SabotageDrawsTwiceForANamedTarget)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Workshopton");

  pcity->shield_stock = 20;
  struct unit *pspy = add_agent(SPY, 4, 4);
  const int spy_id = pspy->id;

  {
    /* Production (value 0): two chance draws, then the escape and the
     * promotion. */
    DrawRecorder rec({{100, 10}, {100, 10}, {100, 0}, {2, 0}});

    act(pspy, DIPLOMAT_SABOTAGE, pcity->id, 0);
    EXPECT_TRUE(rec.script_done());
  }
  EXPECT_EQ(pcity->shield_stock, 0);
  /* Home again. */
  ASSERT_NE(find_unit_by_id(spy_id), nullptr);
  EXPECT_EQ(find_unit_by_id(spy_id)->x, home_->x);

  /* A diplomat: one draw; no buildings and no shields: nothing found, the
   * unit pays the move and stays. */
  struct unit *pdiplomat = add_agent(DIPLOMAT, 4, 4);
  {
    DrawRecorder rec({{100, 10}});

    act(pdiplomat, DIPLOMAT_SABOTAGE, pcity->id, 201);
    EXPECT_TRUE(rec.script_done());
  }
  EXPECT_EQ(find_unit_by_id(pdiplomat->id), pdiplomat);
  EXPECT_EQ(pdiplomat->x, 4);
}

/* A defending diplomat that loses the duel dies and the intruder loses a
 * move without acting; a superspy defender kills the intruder without a
 * draw. */
TEST_F(DiplomatTest, DefendersStopIntruders)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Guardedgrove");

  pcity->shield_stock = 20;
  const int guard = add_unit(enemy(), DIPLOMAT, 5, 4)->id;
  struct unit *pspy = add_agent(SPY, 4, 4);
  const int moves = pspy->moves_left;
  {
    DrawRecorder rec({{100, 79}});

    act(pspy, DIPLOMAT_SABOTAGE, pcity->id, 0);
    EXPECT_TRUE(rec.script_done());
  }
  EXPECT_EQ(find_unit_by_id(guard), nullptr);
  EXPECT_EQ(pspy->moves_left, MAX(0, moves - SINGLE_MOVE));
  EXPECT_EQ(pcity->shield_stock, 20);

  get_unit_type(FX_UNIT_CHIEF)->flags |= uint64_t{1} << F_SUPERSPY;
  add_unit(enemy(), FX_UNIT_CHIEF, 5, 4);
  struct unit *second = add_agent(SPY, 4, 4);
  const int second_id = second->id;
  {
    DrawRecorder rec(std::vector<Draw>{});

    act(second, DIPLOMAT_SABOTAGE, pcity->id, 0);
    EXPECT_TRUE(rec.draws().empty());
  }
  EXPECT_EQ(find_unit_by_id(second_id), nullptr);
}

/* Values naming an advance or building the rules lack are refused; the
 * values that mean "random" are not; action types out of range are
 * ignored. */
TEST_F(DiplomatTest, RequestsNamingUnknownTargetsAreRefused)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Checkpointville");
  struct unit *pspy = add_agent(SPY, 4, 4);
  const int moves = pspy->moves_left;

  struct Case {
    int action, value;
  };
  const Case refused[] = {
      {DIPLOMAT_STEAL, FX_TECH_NEVER},              /* not in these rules */
      {DIPLOMAT_SABOTAGE, game.num_impr_types + 1}, /* building 68 */
      {DIPLOMAT_SABOTAGE, 150},
      {DIPLOMAT_ANY_ACTION + 1, 0},
      {-1, 0},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(testing::Message() << c.action << " " << c.value);
    DrawRecorder rec(std::vector<Draw>{});
    struct packet_diplomat_action packet = {};

    packet.action_type = c.action;
    packet.diplomat_id = pspy->id;
    packet.target_id = pcity->id;
    packet.value = c.value;
    handle_diplomat_action(me(), &packet);
    EXPECT_TRUE(rec.draws().empty());
    EXPECT_EQ(pspy->moves_left, moves);
  }

  /* 201 and more: a random target. */
  DrawRecorder rec;

  act(pspy, DIPLOMAT_SABOTAGE, pcity->id, 201);
  ASSERT_FALSE(rec.draws().empty());
}

/* Between players at peace a bribe may cause an incident.  The draw is
 * compared on signed numbers: a good reputation of the offender makes
 * incidents rarer. */
TEST_F(DiplomatTest, IncidentsWeighReputationsAsSignedNumbers)
{
  struct Case {
    int offender_rep, victim_rep;
    RANDOM_TYPE r;
    bool incident;
  };
  const Case cases[] = {
      {1000, 0, 100, false}, /* the offender's reputation exceeds r */
      {0, 0, 501, true},
      {0, 0, 500, false},
      {300, 0, 999, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.offender_rep << " " << c.victim_rep << " " << c.r);
    me()->reputation = c.offender_rep;
    peaceful()->reputation = c.victim_rep;
    peaceful()->diplstates[me()->player_no].has_reason_to_cancel = 0;
    struct unit *victim = add_unit(peaceful(), FX_UNIT_WARRIORS, 6, 6);
    drain_all();
    DrawRecorder rec({{1000, c.r}});

    maybe_cause_incident(DIPLOMAT_BRIBE, me(), victim, nullptr);
    EXPECT_TRUE(rec.script_done());
    EXPECT_EQ(peaceful()->diplstates[me()->player_no].has_reason_to_cancel,
              c.incident ? 2 : 0);
    EXPECT_EQ(me()->reputation,
              c.incident ? MAX(0, c.offender_rep - 100) : c.offender_rep);
    const auto t = texts(conn(me()));

    EXPECT_EQ(!t.empty()
                  && t.back().rfind("Game: You have caused an "
                                    "incident while bribing ",
                                    0)
                         == 0,
              c.incident);
    wipe_unit(victim);
  }

  /* Nothing, not even a draw, at war. */
  struct unit *enemy_unit = add_unit(enemy(), FX_UNIT_WARRIORS, 6, 6);
  DrawRecorder rec(std::vector<Draw>{});

  maybe_cause_incident(DIPLOMAT_BRIBE, me(), enemy_unit, nullptr);
  EXPECT_TRUE(rec.draws().empty());
}

TEST_F(DiplomatTest, BribedUnitChangesSidesAndTheBriberStepsOn)
{
  struct unit *victim = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  const int victim_id = victim->id;

  victim->veteran = true;
  victim->hp = 7;
  struct unit *pdiplomat = add_agent(DIPLOMAT, 4, 4);
  const int diplomat_id = pdiplomat->id;

  victim->bribe_cost = unit_bribe_cost(victim);
  const int cost = victim->bribe_cost;

  me()->economic.gold = cost;
  act(pdiplomat, DIPLOMAT_BRIBE, victim_id);
  EXPECT_EQ(find_unit_by_id(victim_id), nullptr);
  EXPECT_EQ(me()->economic.gold, 0);
  struct unit *gained = nullptr;

  unit_list_iterate(map_get_tile(5, 4)->units, punit) {
    if (punit->type == FX_UNIT_WARRIORS) {
      gained = punit;
    }
  } unit_list_iterate_end;
  ASSERT_NE(gained, nullptr);
  EXPECT_EQ(unit_owner(gained), me());
  EXPECT_TRUE(gained->veteran);
  EXPECT_EQ(gained->hp, 7);
  EXPECT_EQ(gained->homecity, home_->id);
  struct unit *briber = find_unit_by_id(diplomat_id);

  ASSERT_NE(briber, nullptr);
  EXPECT_EQ(briber->x, 5);
}

/* The price is told only for what the player sees. */
TEST_F(DiplomatTest, InciteInquiryAnswersOnlyForWhatThePlayerSees)
{
  struct unit *punit = add_unit(enemy(), FX_UNIT_WARRIORS, 12, 3);
  struct packet_generic_integer inq = {};

  inq.value = punit->id;
  drain_all();
  handle_incite_inq(conn(me())->conn(), &inq);
  const auto answers = records_of<struct packet_generic_values>(
      conn(me())->take(), PACKET_INCITE_COST);

  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].id, punit->id);
  EXPECT_EQ(answers[0].value1, unit_bribe_cost(punit));

  unknow(me(), 12, 3);
  handle_incite_inq(conn(me())->conn(), &inq);
  EXPECT_TRUE(records_of<struct packet_generic_values>(conn(me())->take(),
                                                       PACKET_INCITE_COST)
                  .empty());
}

/* Inciting a size-1 city leaves its size; the city changes hands with a
 * technology of the old owner, and the cost is paid. */
TEST_F(DiplomatTest, AnIncitedCityChangesHandsWithAnAdvance)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Rebelliousford");
  const int city_id = pcity->id;

  ASSERT_EQ(pcity->size, 1);
  ASSERT_NE(find_palace(enemy()), pcity);
  set_invention(enemy(), FX_TECH_LETTERING, TECH_KNOWN);
  set_invention(me(), FX_TECH_LETTERING, TECH_REACHABLE);
  const int cost = city_incite_cost(me(), pcity);

  me()->economic.gold = cost + 7;
  struct unit *pdiplomat = add_agent(DIPLOMAT, 4, 4);
  const int diplomat_id = pdiplomat->id;

  {
    /* The chance, then the advance among the one candidate; at war no
     * incident draw, and a diplomat does not escape. */
    DrawRecorder rec({{100, 79}, {1, 0}});

    act(pdiplomat, DIPLOMAT_INCITE, city_id);
    EXPECT_TRUE(rec.script_done());
  }
  pcity = find_city_by_id(city_id);
  ASSERT_NE(pcity, nullptr);
  EXPECT_EQ(city_owner(pcity), me());
  EXPECT_EQ(pcity->size, 1);
  EXPECT_EQ(pcity->shield_stock, 0);
  EXPECT_EQ(me()->economic.gold, 7);
  EXPECT_EQ(get_invention(me(), FX_TECH_LETTERING), TECH_KNOWN);
  /* The diplomat is used up. */
  EXPECT_EQ(find_unit_by_id(diplomat_id), nullptr);

  /* Not enough gold: refused before any draw, the unit stays. */
  struct city *other = add_city(enemy(), 12, 3, "Loyalsworth");
  struct unit *second = add_agent(DIPLOMAT, 11, 3);

  me()->economic.gold = 0;
  DrawRecorder none(std::vector<Draw>{});

  act(second, DIPLOMAT_INCITE, other->id);
  EXPECT_EQ(find_unit_by_id(second->id), second);
  EXPECT_EQ(city_owner(other), enemy());
}

/* Poison: a size-1 city cannot be poisoned and the spy stays; a bigger
 * one shrinks by one, then the spy escapes. */
TEST_F(DiplomatTest, PoisonShrinksACityAboveSizeOne)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Wellspringham");
  struct unit *pspy = add_agent(SPY, 4, 4);
  const int spy_id = pspy->id;

  pcity->size = 2;
  pcity->ppl_elvis = 2;
  {
    DrawRecorder rec({{100, 0}, {2, 0}});

    act(pspy, SPY_POISON, pcity->id);
    EXPECT_TRUE(rec.script_done());
  }
  EXPECT_EQ(pcity->size, 1);
  ASSERT_EQ(find_unit_by_id(spy_id), pspy);
  EXPECT_EQ(pspy->x, home_->x);

  /* Size 1: the request is no longer possible. */
  struct unit *second = add_agent(SPY, 4, 4);
  DrawRecorder none(std::vector<Draw>{});

  spy_poison(me(), second, pcity);
  EXPECT_EQ(pcity->size, 1);
  EXPECT_EQ(find_unit_by_id(second->id), second);
  const auto t = texts(conn(me()));

  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), "Game: Your Gunmen could not poison the water supply "
                      "in Wellspringham.");
}

} // namespace
