/* Meetings and treaties: opening, clauses, acceptance, conclusion, the
 * checks on the way, cancelling and resending. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diplhand.h"
#include "diptreaty.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "packets.h"
#include "player.h"
#include "players_fixture.h"
#include "tech.h"

namespace {

// Plays both sides of a meeting between players 0 and 1 by calling the packet handlers directly,
// then checks the treaty, the players and what each connection got. A treaty goes from an opened
// meeting through added or removed clauses to acceptance by both sides, which carries out the
// clauses and removes it. find_treaty is therefore the test for an open meeting, and a pointer
// from it must not be used after the conclusion. Player 2 takes the part of the outsider.
class TreatyTest : public PlayersTest {
protected:
  void SetUp() override
  {
    PlayersTest::SetUp();
    p0 = player(0);
    p1 = player(1);
    game.diplomacy = 0;
    fixture_set_diplstate(p0, p1, DS_WAR);
    // Each side keeps its own entry, indexed by the other's number. Contact is needed for a
    // meeting, so both entries are set.
    p0->diplstates[1].contact_turns_left = 5;
    p1->diplstates[0].contact_turns_left = 5;
  }
  // The two parties are fixed as 0 and 1, whoever sends the packet. from names the player who
  // gives what a clause promises, and type and value matter only for clauses.
  static struct packet_diplomacy_info meeting(int from, int type = 0,
                                              int value = 0)
  {
    struct packet_diplomacy_info packet = {};

    packet.plrno0 = 0;
    packet.plrno1 = 1;
    packet.plrno_from = from;
    packet.clause_type = type;
    packet.value = value;
    return packet;
  }
  // Ends by dropping the opening packets, so tests count only what follows. A failed assertion
  // here returns from this helper only, not from the test that called it.
  void open()
  {
    auto packet = meeting(0);

    handle_diplomacy_init(p0, &packet);
    ASSERT_NE(find_treaty(p0, p1), nullptr);
    clear_all();
  }
  // Sender and giver are separate: a party may also propose what the other side is to give.
  void add(struct player *sender, int from, int type, int value)
  {
    auto packet = meeting(from, type, value);

    handle_diplomacy_create_clause(sender, &packet);
  }
  // Works as a switch: a second call by the same player withdraws its acceptance. The acceptance
  // that completes the pair concludes the treaty at once.
  void accept(struct player *sender)
  {
    auto packet = meeting(sender->player_no);

    handle_diplomacy_accept_treaty(sender, &packet);
  }
  /* The diplomacy packets of one type the connection got. */
  static std::vector<struct packet_diplomacy_info> got(CaptureConn &conn,
                                                       enum packet_type type)
  {
    // Takes everything from the capture, so packets of other types are gone afterwards. A test
    // that needs two types has to take once and filter that list twice.
    return records_of<struct packet_diplomacy_info>(conn.take(), type);
  }
  struct player *p0 = nullptr;
  struct player *p1 = nullptr;
};

TEST_F(TreatyTest, OpeningShowsEachSideItselfFirst)
{
  auto packet = meeting(0);

  // Sent by player 1 although the packet names player 0 first, so the order each side sees cannot
  // simply be copied from the request.
  handle_diplomacy_init(p1, &packet);

  ASSERT_NE(find_treaty(p1, p0), nullptr);
  const auto at0 = got(capture(0), PACKET_DIPLOMACY_INIT_MEETING);
  const auto at1 = got(capture(1), PACKET_DIPLOMACY_INIT_MEETING);

  ASSERT_EQ(at0.size(), 1u);
  ASSERT_EQ(at1.size(), 1u);
  EXPECT_EQ(at0[0].plrno0, 0);
  EXPECT_EQ(at0[0].plrno1, 1);
  EXPECT_EQ(at1[0].plrno0, 1);
  EXPECT_EQ(at1[0].plrno1, 0);

  /* A second request finds the meeting open. */
  handle_diplomacy_init(p0, &packet);
  // The first packet was taken above, so an empty list means that nothing was sent again.
  EXPECT_TRUE(got(capture(0), PACKET_DIPLOMACY_INIT_MEETING).empty());
}

TEST_F(TreatyTest, MeetingsThatCannotBe)
{
  struct bad_case {
    struct player *sender;
    int plrno0, plrno1;
  };
  const bad_case cases[] = {
      {player(0), 0, 0},                     /* oneself */
      {player(2), 0, 1},                     /* not a party */
      {player(0), -1, 1},                    /* u32 above INT_MAX */
      {player(0), 0, 3},                     /* no such player */
      {player(0), 0, 31}, {player(0), 0, 2}, /* never met */
  };
  for (const bad_case &c : cases) {
    struct packet_diplomacy_info packet = {};

    packet.plrno0 = c.plrno0;
    packet.plrno1 = c.plrno1;
    handle_diplomacy_init(c.sender, &packet);
  }
  // Looks at every pair, not just the ones asked for, in case a bad number opened a meeting
  // between others.
  for (int i = 0; i < game.nplayers; i++) {
    for (int j = 0; j < game.nplayers; j++) {
      EXPECT_EQ(find_treaty(player(i), player(j)), nullptr) << i << j;
    }
  }

  /* Barbarians decapitate the envoy. */
  player(2)->ai.barbarian_type = LAND_BARBARIAN;
  struct packet_diplomacy_info packet = {};

  packet.plrno0 = 0;
  packet.plrno1 = 2;
  handle_diplomacy_init(p0, &packet);
  EXPECT_EQ(find_treaty(p0, player(2)), nullptr);
  EXPECT_TRUE(has_text(texts(0), "Your diplomatic envoy was decapitated!"));
}

TEST_F(TreatyTest, TheSameClauseTwiceIsEchoedOnce)
{
  open();
  add(p0, 0, CLAUSE_MAP, 0);
  add(p0, 0, CLAUSE_MAP, 0);

  // The repeated clause is neither stored nor sent again, so each side has one clause and one
  // packet.
  EXPECT_EQ(clause_list_size(&find_treaty(p0, p1)->clauses), 1);
  EXPECT_EQ(got(capture(0), PACKET_DIPLOMACY_CREATE_CLAUSE).size(), 1u);
  EXPECT_EQ(got(capture(1), PACKET_DIPLOMACY_CREATE_CLAUSE).size(), 1u);
}

TEST_F(TreatyTest, ClausesFromOutsideTheirRangesAreRefused)
{
  open();
  struct bad_clause {
    int from, type, value;
  };
  const bad_clause cases[] = {
      {0, CLAUSE_GOLD, 0},
      {0, CLAUSE_GOLD, -100},
      {0, CLAUSE_LAST, 0},
      {0, -1, 0},
      {0, 1000, 0},
      {2, CLAUSE_MAP, 0}, /* not a party */
      {-1, CLAUSE_MAP, 0},
      {0, CLAUSE_ADVANCE, FX_TECH_NEVER},
      {0, CLAUSE_ADVANCE, 500},
  };
  // All are sent by player 0, a real party, so each refusal is due to the clause itself.
  for (const bad_clause &c : cases) {
    add(p0, c.from, c.type, c.value);
  }
  EXPECT_EQ(clause_list_size(&find_treaty(p0, p1)->clauses), 0);
  EXPECT_TRUE(got(capture(1), PACKET_DIPLOMACY_CREATE_CLAUSE).empty());
}

TEST_F(TreatyTest, AChangeClearsBothAcceptances)
{
  open();
  add(p0, 0, CLAUSE_MAP, 0);
  struct Treaty *t = find_treaty(p0, p1);

  // Player 0 is the first party of the treaty, so its acceptance is accept0.
  accept(p0);
  EXPECT_TRUE(t->accept0);
  accept(p0); /* withdrawn */
  EXPECT_FALSE(t->accept0);
  accept(p0);
  EXPECT_TRUE(t->accept0);

  // The clause comes from the other side, yet it clears player 0's acceptance too: nobody stays
  // bound to terms they have not seen.
  add(p1, 1, CLAUSE_SEAMAP, 0);
  EXPECT_FALSE(t->accept0);
  EXPECT_FALSE(t->accept1);
  // One call is enough to accept again, because the change had cleared the flag; had it still been
  // set, this call would withdraw it.
  accept(p0);
  EXPECT_TRUE(t->accept0);
}

TEST_F(TreatyTest, GoldMustBeThereToAccept)
{
  open();
  add(p0, 0, CLAUSE_GOLD, 100);
  // One short of the promised 100, the closest amount that must still be refused.
  p0->economic.gold = 99;

  accept(p0);
  EXPECT_FALSE(find_treaty(p0, p1)->accept0);
  EXPECT_EQ(texts(0), std::vector<std::string>{
                          "Game: You don't have enough gold, you can't "
                          "accept treaty."});

  p0->economic.gold = 100;
  accept(p0);
  EXPECT_TRUE(find_treaty(p0, p1)->accept0);
  // Player 1 promised nothing and so needs no gold. Its acceptance is the second one and moves the
  // 100.
  accept(p1);

  EXPECT_EQ(find_treaty(p0, p1), nullptr);
  EXPECT_EQ(p0->economic.gold, 0);
  EXPECT_EQ(p1->economic.gold, 100);
  // Kept in a variable because reading the texts empties them, and two are looked for.
  const auto told = texts(1);

  EXPECT_TRUE(has_text(told, "Game: A treaty containing 1 clause was agreed "
                             "upon."));
  EXPECT_TRUE(has_text(told, "Game: You get 100 gold."));
}

TEST_F(TreatyTest, GoldSpentBeforeTheOtherAcceptsCancelsTheTreaty)
{
  open();
  add(p0, 0, CLAUSE_GOLD, 100);
  add(p1, 1, CLAUSE_SEAMAP, 0);
  p0->economic.gold = 100;
  accept(p0);
  // The gold was there when player 0 accepted, so only a second check at the conclusion can notice
  // that it is gone.
  p0->economic.gold = 50;
  clear_all();

  // The agreement is announced first and the clauses are checked after that, so both sides get the
  // agreed text and then the cancelling one. No clause is carried out: the gold stays put and no
  // seamap is given.
  accept(p1);

  EXPECT_EQ(find_treaty(p0, p1), nullptr);
  EXPECT_EQ(p0->economic.gold, 50);
  EXPECT_EQ(p1->economic.gold, 0);
  for (int i : {0, 1}) {
    const auto told = texts(i);

    EXPECT_TRUE(has_text(told, "Game: A treaty containing 2 clauses was "
                               "agreed upon."));
    EXPECT_TRUE(has_text(told, "Game: The Nation0s don't have the promised "
                               "amount of gold! Treaty canceled!"));
    EXPECT_FALSE(has_text(told, "Game: You receive Player1's seamap."));
  }
}

TEST_F(TreatyTest, CeaseFireLastsSixteenTurns)
{
  open();
  add(p0, 0, CLAUSE_CEASEFIRE, 0);
  accept(p0);
  accept(p1);

  EXPECT_EQ(p0->diplstates[1].type, DS_CEASEFIRE);
  EXPECT_EQ(p1->diplstates[0].type, DS_CEASEFIRE);
  // The count has to match on both sides, since each entry holds its own.
  EXPECT_EQ(p0->diplstates[1].turns_left, 16);
  EXPECT_EQ(p1->diplstates[0].turns_left, 16);
  EXPECT_TRUE(has_text(texts(0), "Game: You agree on a cease-fire with "
                                 "Player1."));
}

TEST_F(TreatyTest, AnEmptyTreatyCanBeConcluded)
{
  open();
  // Player 1 accepts first here; the order of the two acceptances does not matter.
  accept(p1);
  accept(p0);

  EXPECT_EQ(find_treaty(p0, p1), nullptr);
  EXPECT_TRUE(has_text(texts(0), "Game: A treaty containing 0 clauses was "
                                 "agreed upon."));
  /* The meeting closes on both sides. */
  EXPECT_EQ(got(capture(1), PACKET_DIPLOMACY_CANCEL_MEETING).size(), 1u);
}

TEST_F(TreatyTest, AnAdvanceTheReceiverKnowsIsSkippedAndTheRestDone)
{
  // The giver has to know the advance, or its acceptance would be refused before the clause could
  // be skipped.
  fixture_learn(p0, {FX_TECH_LETTERING});
  fixture_learn(p1, {FX_TECH_LETTERING});
  open();
  add(p0, 0, CLAUSE_ADVANCE, FX_TECH_LETTERING);
  add(p1, 1, CLAUSE_GOLD, 10);
  p1->economic.gold = 10;
  accept(p0);
  accept(p1);

  // The gold clause stands after the skipped one, so its arrival shows that the rest of the treaty
  // went on.
  EXPECT_EQ(p0->economic.gold, 10);
  EXPECT_FALSE(has_text(texts(1), "Game: You are taught the knowledge of "
                                  "Lettering."));
}

TEST_F(TreatyTest, AnAdvanceIsTaughtAtTheDiplomaticCost)
{
  game.diplcost = 50;
  game.rgame.tech_cost_style = 0;
  game.researchcost = 20;
  fixture_learn(p0, {FX_TECH_LETTERING, FX_TECH_SCRIPT});
  p1->research.techs_researched = 3;
  p1->research.researching = FX_TECH_METALWORK;
  p1->research.bulbs_researched = 40;
  open();
  // Player 1 proposes what player 0 is to give. It lacks Lettering and so could not research
  // Script yet, but a treaty may still teach it.
  add(p1, 0, CLAUSE_ADVANCE, FX_TECH_SCRIPT);
  accept(p1);

  /* The giver must know what it gives. */
  add(p1, 1, CLAUSE_ADVANCE, FX_TECH_LETTERING);
  accept(p1);
  EXPECT_TRUE(has_text(texts(1), "Game: You don't have tech Lettering, you "
                                 "can't accept treaty."));
  auto packet = meeting(1, CLAUSE_ADVANCE, FX_TECH_LETTERING);

  // The clause to remove is found by its giver, type and value, so the packet repeats those it was
  // added with.
  handle_diplomacy_remove_clause(p1, &packet);
  accept(p1);
  accept(p0);

  EXPECT_EQ(get_invention(p1, FX_TECH_SCRIPT), TECH_KNOWN);
  // The cost is 3 * 20 = 60, of which half is charged: 40 - 30 = 10 points remain.
  EXPECT_EQ(p1->research.bulbs_researched, 40 - 60 * 50 / 100);
  EXPECT_EQ(p1->research.researching, FX_TECH_METALWORK);
  EXPECT_TRUE(has_text(texts(1), "Game: You are taught the knowledge of "
                                 "Script."));
}

TEST_F(TreatyTest, CancellingTellsBothAndOnlyAParty)
{
  open();
  add(p0, 0, CLAUSE_MAP, 0);

  auto packet = meeting(0);

  handle_diplomacy_cancel_meeting(player(2), &packet);
  EXPECT_NE(find_treaty(p0, p1), nullptr);

  // The packet names player 0 as its origin, but the texts below name player 1: the sender of the
  // request counts.
  handle_diplomacy_cancel_meeting(p1, &packet);
  EXPECT_EQ(find_treaty(p0, p1), nullptr);
  EXPECT_TRUE(has_text(texts(0), "Game: Player1 canceled the meeting!"));
  EXPECT_TRUE(has_text(texts(1), "Game: Meeting with Player0 canceled."));
}

TEST_F(TreatyTest, AReturningPlayerGetsItsMeetingsWithoutAcceptance)
{
  open();
  add(p0, 0, CLAUSE_GOLD, 30);
  add(p0, 1, CLAUSE_MAP, 0);
  p0->economic.gold = 30;
  // Gives the treaty an acceptance that the resending could report, without which the last check
  // would prove nothing.
  accept(p0);
  capture(0).clear();

  send_diplomatic_meetings(capture(0).conn());

  // Taken once and filtered three times, since a second take would find nothing.
  const auto packets = capture(0).take();
  const auto init = records_of<struct packet_diplomacy_info>(
      packets, PACKET_DIPLOMACY_INIT_MEETING);
  const auto clauses = records_of<struct packet_diplomacy_info>(
      packets, PACKET_DIPLOMACY_CREATE_CLAUSE);

  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].plrno1, 1);
  ASSERT_EQ(clauses.size(), 2u);
  // The clauses come back in the order they were added, each with its own giver.
  EXPECT_EQ(clauses[0].clause_type, CLAUSE_GOLD);
  EXPECT_EQ(clauses[0].plrno_from, 0);
  EXPECT_EQ(clauses[1].clause_type, CLAUSE_MAP);
  EXPECT_EQ(clauses[1].plrno_from, 1);
  EXPECT_TRUE(records_of<struct packet_diplomacy_info>(
                  packets, PACKET_DIPLOMACY_ACCEPT_TREATY)
                  .empty());
}

TEST_F(TreatyTest, ADeadOrComputerControlledPlayerLeavesNoMeetingOpen)
{
  open();
  // Called for player 1, although player 0 opened the meeting: it closes on either party's
  // account.
  cancel_all_meetings(p1);
  EXPECT_EQ(find_treaty(p0, p1), nullptr);
}

TEST_F(TreatyTest, EmbassyBringsTheOthersResearch)
{
  p1->research.researching = FX_TECH_METALWORK;
  // Goes one way: player 0 gets the embassy with player 1 and is sent that player's research at
  // once.
  establish_embassy(p0, p1);

  EXPECT_TRUE(player_has_embassy(p0, p1));
  EXPECT_FALSE(player_has_embassy(p1, p0));
  const auto infos = records_of<struct packet_player_info>(capture(0).take(),
                                                           PACKET_PLAYER_INFO);
  // Without this flag the loop would also pass if no packet about player 1 had arrived.
  bool saw_other = false;

  for (const auto &info : infos) {
    if (info.playerno == 1) {
      saw_other = true;
      EXPECT_EQ(info.researching, FX_TECH_METALWORK);
    }
  }
  EXPECT_TRUE(saw_other);
}

} // namespace
