/* The attack: the draws of the fight, veterans, moves, the packets of
 * every onlooker, messages, stack death and the winner's advance. */
#include "city.h"
#include "combat.h"
#include "draws.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "rand.h"
#include "unit.h"
#include "unithand.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

class CombatTest : public UnitsTest {};

/* One draw over A + D per round, then the veteran draw of the survivor
 * and, for a winning attacker, the occupy draw; nothing else. */
TEST_F(CombatTest, AFightDrawsPerRoundThenVeteranThenOccupy)
{
  for (RANDOM_TYPE seed : {1u, 42u, 4711u, 90210u}) {
    struct unit *att = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
    struct unit *def = add_unit(enemy(), FX_UNIT_SPEARMEN, 5, 4);
    // Both powers are taken before the attack, while both units still exist.
    const RANDOM_TYPE ad = static_cast<RANDOM_TYPE>(
        get_total_attack_power(att, def) + get_total_defense_power(att, def));
    // One of the two units is gone after the fight and its pointer with it, so the survivor is
    // looked up by number.
    const int att_id = att->id, def_id = def->id;

    mysrand(seed);
    DrawRecorder recorder;

    handle_unit_attack_request(att, def);

    struct unit *patt = find_unit_by_id(att_id);
    struct unit *pdef = find_unit_by_id(def_id);

    /* Exactly one is left, with the hit points it kept. */
    ASSERT_TRUE((patt == nullptr) != (pdef == nullptr)) << seed;
    // Both start with 10 hit points and a round costs its loser one. The dead unit lost 10 rounds
    // and the survivor 10 - hp, so a winner left with 7 means 13 rounds.
    const int rounds = patt ? 10 + (10 - patt->hp) : 10 + (10 - pdef->hp);
    std::vector<RANDOM_TYPE> expect(static_cast<size_t>(rounds), ad);

    // The veteran draw has the bound 2, whichever side survives. The occupy draw with the bound
    // 100 comes only if the attacker does.
    expect.push_back(2);
    if (patt) {
      expect.push_back(100);
    }
    EXPECT_EQ(recorder.bounds(), expect) << seed;
    // The survivor is removed so that the next seed finds both tiles empty.
    wipe_unit(patt ? patt : pdef);
  }
}

TEST_F(CombatTest, ScriptedRoundsDecideTheFightAndTheVeteran)
{
  struct unit *att = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct unit *def = add_unit(enemy(), FX_UNIT_SPEARMEN, 5, 4);
  // D is needed by itself as well as in the sum: a draw below D is a round lost by the attacker,
  // and D itself is the smallest draw that wins one.
  const int d = get_total_defense_power(att, def);
  const RANDOM_TYPE ad =
      static_cast<RANDOM_TYPE>(get_total_attack_power(att, def) + d);
  std::vector<Draw> script;

  /* The attacker loses 3 rounds (draws below D), then wins 10. */
  for (int i = 0; i < 3; i++) {
    script.push_back({ad, 0});
  }
  for (int i = 0; i < 10; i++) {
    script.push_back({ad, static_cast<RANDOM_TYPE>(d)});
  }
  // The winner's last two draws: 1 of 2 makes it a veteran, and 99 is the highest draw the occupy
  // roll can give.
  script.push_back({2, 1});
  script.push_back({100, 99});
  const int def_id = def->id;

  DrawRecorder recorder(script);

  handle_unit_attack_request(att, def);
  // All 15 draws, 3 + 10 + 2, must have been used, so the fight neither stopped early nor skipped
  // the final ones. The three lost rounds leave the attacker 10 - 3 = 7 hit points.
  EXPECT_TRUE(recorder.script_done());
  EXPECT_EQ(find_unit_by_id(def_id), nullptr);
  EXPECT_EQ(att->hp, 7);
  EXPECT_TRUE(att->veteran);
}

TEST_F(CombatTest, EachOnlookerGetsBothUnitsThenTheCombat)
{
  CaptureConn *observer = add_observer();
  struct unit *att = add_unit(me(), FX_UNIT_GUNMEN, 4, 4);
  struct unit *def = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  const int att_id = att->id, def_id = def->id;

  // The peaceful player knows neither tile, so it is no onlooker and must get nothing at all.
  unknow(peaceful(), 4, 4);
  unknow(peaceful(), 5, 4);
  // Creating the units sent packets too; they are dropped so that the first packet seen below
  // comes from the attack.
  drain_all();
  handle_unit_attack_request(att, def);

  struct expect {
    CaptureConn *pconn;
    enum packet_type first, second;
  };
  // The attacker's packet comes first, then the defender's. An owner gets the full packet for its
  // own unit and the short one for the other; the observer gets the full one for both.
  const expect onlookers[] = {
      {conn(me()), PACKET_UNIT_INFO, PACKET_SHORT_UNIT},
      {conn(enemy()), PACKET_SHORT_UNIT, PACKET_UNIT_INFO},
      {conn(friend_()), PACKET_SHORT_UNIT, PACKET_SHORT_UNIT},
      {observer, PACKET_UNIT_INFO, PACKET_UNIT_INFO},
  };

  for (const expect &e : onlookers) {
    const std::vector<Seen> s = seen(e.pconn);

    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0].type, e.first);
    EXPECT_EQ(s[1].type, e.second);
    // Asserted, not just expected, because the combat fields are read only from a packet of this
    // type.
    ASSERT_EQ(s[2].type, PACKET_UNIT_COMBAT);
    EXPECT_EQ(s[2].combat.attacker_unit_id, att_id);
    EXPECT_EQ(s[2].combat.defender_unit_id, def_id);
    /* Exactly one side is left at 0 hit points. */
    EXPECT_TRUE((s[2].combat.attacker_hp == 0)
                != (s[2].combat.defender_hp == 0));
  }
  EXPECT_TRUE(seen(conn(peaceful())).empty());
}

TEST_F(CombatTest, AVeteranWinnerIsReportedAsVeteran)
{
  // Without defence strength the defender cannot win a round, so the attacker keeps its 10 hit
  // points and the result does not depend on the draws.
  unit_types[FX_UNIT_WARRIORS].defense_strength = 0;
  // The attacker is a veteran from the start, so the flag in the packet has to be set although the
  // fight does not promote it.
  struct unit *att = create_unit(me(), 4, 4, FX_UNIT_GUNMEN, true, 0, -1);
  struct unit *def = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  drain_all();
  handle_unit_attack_request(att, def);

  // Without this flag the test would pass if no combat packet came at all.
  bool combat_seen = false;

  for (const Seen &s : seen(conn(me()))) {
    if (s.type == PACKET_UNIT_COMBAT) {
      EXPECT_EQ(s.combat.make_winner_veteran, 1);
      EXPECT_EQ(s.combat.defender_hp, 0);
      EXPECT_EQ(s.combat.attacker_hp, 10);
      combat_seen = true;
    }
  }
  EXPECT_TRUE(combat_seen);
}

TEST_F(CombatTest, AnAttackerWithoutPowerLosesAtOnce)
{
  // With no attack strength the attacker cannot win a round, so the defender must still have all
  // its 10 hit points.
  unit_types[FX_UNIT_WARRIORS].attack_strength = 0;
  struct unit *att = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct unit *def = add_unit(enemy(), FX_UNIT_SPEARMEN, 5, 4);
  const int def_id = def->id;

  drain_all();
  handle_unit_attack_request(att, def);
  ASSERT_NE(find_unit_by_id(def_id), nullptr);
  EXPECT_EQ(find_unit_by_id(def_id)->hp, 10);

  const std::vector<std::string> mine = texts(conn(me()));

  // Exactly one message for each side: the loser hears of its failure, the defender of its
  // survival.
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0],
            std::string("Game: Your attacking Warriors failed against ")
                + enemy()->name + "'s Spearmen!");
  const std::vector<std::string> theirs = texts(conn(enemy()));

  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0], std::string("Game: Your Spearmen survived the pathetic "
                                   "attack from ")
                           + me()->name + "'s Warriors.");
}

// Moves are counted in thirds: 3 is one full move, so moves_left of 9 is three moves. expect is
// what remains after one attack.
struct moves_case {
  const char *what;
  int moves_left;
  bool one_attack;
  int expect;
};

TEST_F(CombatTest, TheAttackCostsOneMoveAndAOneAttackUnitAll)
{
  unit_types[FX_UNIT_WARRIORS].defense_strength = 0;
  // The rate allows the 9 thirds that some cases start with.
  unit_types[FX_UNIT_GUNMEN].move_rate = 9;
  const moves_case cases[] = {
      {"one full move left", 3, false, 0},
      {"three moves", 9, false, 6},
      {"two moves used", 3, false, 0},
      {"one-attack unit", 9, true, 0},
  };

  for (const moves_case &c : cases) {
    // The type is shared by all the cases, so the flag is cleared before each one and set again
    // only where the case asks for it.
    unit_types[FX_UNIT_GUNMEN].flags &= ~(uint64_t{1} << F_ONEATTACK);
    if (c.one_attack) {
      unit_types[FX_UNIT_GUNMEN].flags |= uint64_t{1} << F_ONEATTACK;
    }
    struct unit *att = add_unit(me(), FX_UNIT_GUNMEN, 4, 4);
    struct unit *def = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

    att->moves_left = c.moves_left;
    // The defender has no strength, so the attacker survives and att may still be read. An attack
    // costs 3 thirds, so 9 leaves 6 and 3 leaves 0; with F_ONEATTACK even 9 leaves 0.
    handle_unit_attack_request(att, def);
    EXPECT_EQ(att->moves_left, c.expect) << c.what;
    wipe_unit(att);
  }
}

TEST_F(CombatTest, AStackInTheOpenDiesSaveUnitsOfPlayersNotAtWar)
{
  // The third player is put at war with the attacker, so its unit dies with the stack. The
  // friend's Settlers on the same tile are not at war with it and must be spared.
  TestWorld::set_diplstate(me(), peaceful(), DS_WAR);
  unit_types[FX_UNIT_WARRIORS].defense_strength = 0;
  unit_types[FX_UNIT_SETTLERS].defense_strength = 0;
  struct unit *att = add_unit(me(), FX_UNIT_GUNMEN, 4, 4);
  struct unit *def = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  add_unit(enemy(), FX_UNIT_SETTLERS, 5, 4);
  add_unit(peaceful(), FX_UNIT_WARRIORS, 5, 4);
  struct unit *ally = add_unit(friend_(), FX_UNIT_SETTLERS, 5, 4);
  const int ally_id = ally->id;

  drain_all();
  handle_unit_attack_request(att, def);

  // Four units stood there and three died: two of the enemy's and one of the third player's.
  ASSERT_EQ(unit_list_size(&map_get_tile(5, 4)->units), 1);
  EXPECT_NE(find_unit_by_id(ally_id), nullptr);

  const std::vector<std::string> theirs = texts(conn(enemy()));
  const std::vector<std::string> third = texts(conn(peaceful()));

  ASSERT_FALSE(theirs.empty());
  // The count is for each owner and includes the unit that defended, so Warriors and Settlers make
  // 2.
  EXPECT_EQ(theirs[0], std::string("Game: You lost 2 units to an attack from ")
                           + me()->name + "'s Gunmen.");
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third[0], std::string("Game: You lost 1 unit to an attack from ")
                          + me()->name + "'s Gunmen.");
  EXPECT_EQ(third[1], std::string("Game: Warriors lost to an attack from ")
                          + me()->name + "'s Gunmen.");
}

TEST_F(CombatTest, SurvivorsOfAStackDeathAtSeaBoardWhatIsLeft)
{
  /* The third player is allied with the enemy and at peace with me: its
   * unit rides on the enemy's ship, its own ship has room. */
  TestWorld::set_diplstate(enemy(), peaceful(), DS_ALLIANCE);
  // Sea from (4,2) to (7,5), which holds both tiles of the fight.
  ocean(4, 2, 4, 4);
  // Attacker and defender are of the same type. No defence, together with the attack strength of 5
  // set below, makes the attacker win.
  unit_types[FX_UNIT_GALLEY].defense_strength = 0;
  struct unit *att = add_unit(me(), FX_UNIT_GALLEY, 4, 3);
  struct unit *ship = add_unit(enemy(), FX_UNIT_GALLEY, 5, 3);
  struct unit *their_ship = add_unit(peaceful(), FX_UNIT_GALLEY, 5, 3);
  struct unit *rider = add_unit(peaceful(), FX_UNIT_WARRIORS, 5, 3);
  struct unit *enemy_rider = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 3);
  const int rider_id = rider->id;

  // Both riders are aboard the ship that sinks. The enemy's is at war with me and dies; the third
  // player's is not, but needs another ship to stay afloat.
  rider->transported_by = ship->id;
  enemy_rider->transported_by = ship->id;
  unit_types[FX_UNIT_GALLEY].attack_strength = 5;
  handle_unit_attack_request(att, ship);

  ASSERT_NE(find_unit_by_id(rider_id), nullptr);
  // It has moved to its own player's ship, and these two are all that is left on the tile.
  EXPECT_EQ(find_unit_by_id(rider_id)->transported_by, their_ship->id);
  EXPECT_EQ(unit_list_size(&map_get_tile(5, 3)->units), 2);
}

TEST_F(CombatTest, TheWinnerAdvancesWithCertainOccupyChancePayingOnlyTheMove)
{
  unit_types[FX_UNIT_WARRIORS].defense_strength = 0;
  unit_types[FX_UNIT_GUNMEN].move_rate = 9;

  // The two ends of the range make the occupy draw certain: with 0 the winner stays, with 100 it
  // moves in.
  for (int chance : {0, 100}) {
    game.occupychance = chance;
    struct unit *att = add_unit(me(), FX_UNIT_GUNMEN, 4, 4);
    struct unit *def = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

    handle_unit_attack_request(att, def);
    if (chance == 100) {
      EXPECT_TRUE(same_pos(att->x, att->y, 5, 4));
      /* 9 - 3 for the attack - 3 for the grassland step. */
      EXPECT_EQ(att->moves_left, 3);
    } else {
      EXPECT_TRUE(same_pos(att->x, att->y, 4, 4));
      // Only the attack has been paid for: 9 - 3 = 6.
      EXPECT_EQ(att->moves_left, 6);
    }
    wipe_unit(att);
  }
}

// gold is what the barbarians own before the fight. The ransom is the smaller of that and 100, and
// nothing when the killer is a ship.
struct ransom_case {
  const char *what;
  int gold;
  int killer;
  int expect_ransom;
};

TEST_F(CombatTest, ABarbarianLeaderAloneYieldsAtMostAHundredGold)
{
  enemy()->ai.barbarian_type = LAND_BARBARIAN;
  unit_types[FX_UNIT_CHIEF].defense_strength = 0;
  // A single sea tile for the Galley at (3,6). It touches the leader's tile (4,7) diagonally,
  // while the Gunmen attack from (4,6).
  ocean(3, 6, 1, 1);
  const ransom_case cases[] = {
      {"rich", 150, FX_UNIT_GUNMEN, 100},
      {"poor", 40, FX_UNIT_GUNMEN, 40},
      {"from a ship", 150, FX_UNIT_GALLEY, 0},
  };

  for (const ransom_case &c : cases) {
    // Both treasuries are set anew, so one case's ransom does not carry over into the next.
    enemy()->economic.gold = c.gold;
    me()->economic.gold = 0;
    const int x = c.killer == FX_UNIT_GALLEY ? 3 : 4;
    struct unit *att = add_unit(me(), c.killer, x, 6);
    struct unit *chief = add_unit(enemy(), FX_UNIT_CHIEF, 4, 7);
    const int chief_id = chief->id;

    // Gives the Galley the strength to win, so that it is the kind of killer, not a lost fight,
    // that brings no gold.
    unit_types[FX_UNIT_GALLEY].attack_strength = 5;
    handle_unit_attack_request(att, chief);
    EXPECT_EQ(find_unit_by_id(chief_id), nullptr) << c.what;
    EXPECT_EQ(me()->economic.gold, c.expect_ransom) << c.what;
    // Gold is moved, not made: what the killer's owner gains the barbarians lose, so 150 leaves
    // 50, 40 leaves 0, and the ship's case leaves 150.
    EXPECT_EQ(enemy()->economic.gold, c.gold - c.expect_ransom) << c.what;
    wipe_unit(att);
  }
}

} // namespace
