/* Game set-up: the available nations, the nation choice of human
 * players, and the computer players that fill the game up. */
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "game.h"
#include "gamesetup.h"
#include "nation.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "srv_main.h"
#include "turn_fixture.h"

namespace {

class GameSetupTest : public TurnTest {
protected:
  void SetUp() override
  {
    TurnTest::SetUp();
    // The order fixes the numbers used in all the tests: 0 Roman and 1 Greek are Classic, 2 Viking
    // and 3 Saxon are Northern.
    install_nations({{"Roman", "Classic", {"Caesar", "Augustus"}, {"Livia"}},
                     {"Greek", "Classic", {"Pericles"}, {}},
                     {"Viking", "Northern", {"Erik"}, {"Freydis"}},
                     {"Saxon", "Northern", {"Alfred"}, {}}});
    players_iterate(pplayer) {
      pplayer->nation = NO_NATION_SELECTED;
    } players_iterate_end;
    game.is_new_game = true;
    // Nation choices are accepted in this state; BadChoicesChangeNothing shows that one made
    // before it is ignored.
    server_state = SELECT_RACES_STATE;
  }

  static struct packet_alloc_nation choice(int nation, const char *name,
                                           int style = 0)
  {
    // Clearing the packet first leaves no field undefined, and a name too long for its field is
    // cut by the copy.
    struct packet_alloc_nation p = {};

    p.nation_no = nation;
    mystrlcpy(p.name, name, sizeof(p.name));
    p.is_male = true;
    p.city_style = style;
    return p;
  }

  static int count(const std::vector<int> &types, int type)
  {
    return static_cast<int>(std::count(types.begin(), types.end(), type));
  }
  static bool has(const std::vector<std::string> &texts, const std::string &t)
  {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
};

TEST_F(GameSetupTest, TakenNationsAreNeverDrawnAndClassesAreKept)
{
  EXPECT_EQ(nations_available_count(), 4);
  EXPECT_EQ(mark_nation_as_used(2), 2);
  EXPECT_EQ(nations_available_count(), 3);

  // The draws are random, so they are repeated. With nation 2 taken, the Northern class has only 3
  // left and every draw from it must give that; a draw without a class may give anything but 2.
  for (int i = 0; i < 50; i++) {
    EXPECT_EQ(select_random_nation("Northern"), 3);
    EXPECT_NE(select_random_nation(nullptr), 2);
  }
  /* A class with nothing left falls back to any available nation. */
  mark_nation_as_used(3);
  const int n = select_random_nation("Northern");
  EXPECT_TRUE(n == 0 || n == 1);
}

TEST_F(GameSetupTest, CommonClassOfThePlayersNations)
{
  EXPECT_EQ(find_common_class(), nullptr);
  get_player(0)->nation = 0;
  // Player 1 still has no nation and is passed over, so two Classic nations are enough for a
  // common class. Its Northern nation then breaks the agreement.
  get_player(2)->nation = 1;
  EXPECT_STREQ(find_common_class(), "Classic");
  get_player(1)->nation = 2;
  EXPECT_EQ(find_common_class(), nullptr);
}

TEST_F(GameSetupTest, ChoiceIsAnnouncedAndStored)
{
  struct connection *c0 = add_conn("user0", get_player(0));
  struct connection *c1 = add_conn("user1", get_player(1));
  // The name carries spaces at both ends and a small first letter, to show that it is trimmed and
  // capitalised before it is stored.
  auto p = choice(2, "  erik the red ", 1);

  handle_alloc_nation(get_player(0), &p);

  EXPECT_EQ(get_player(0)->nation, 2);
  EXPECT_STREQ(get_player(0)->name, "Erik the red");
  EXPECT_EQ(get_player(0)->city_style, 1);
  EXPECT_EQ(count(types_received(c0), PACKET_SELECT_NATION_OK), 1);
  /* The others still choosing get a fresh list. */
  const auto types1 = types_received(c1);
  EXPECT_EQ(count(types1, PACKET_SELECT_NATION), 1);
  EXPECT_EQ(count(types1, PACKET_SELECT_NATION_OK), 0);
  EXPECT_EQ(nations_available_count(), 3);
}

TEST_F(GameSetupTest, AnnouncementNamesUserNationAndLeader)
{
  struct connection *c1 = add_conn("user1", get_player(1));
  auto p = choice(0, "Livia");

  handle_alloc_nation(get_player(1), &p);
  EXPECT_TRUE(
      has(texts_received(c1), "Game: user1 is the Roman ruler Livia."));
}

TEST_F(GameSetupTest, SecondPlayerOfTheSameNationGetsOnlyAFreshList)
{
  add_conn("user0", get_player(0));
  struct connection *c1 = add_conn("user1", get_player(1));
  auto p0 = choice(1, "Pericles");
  auto p1 = choice(1, "Someone");

  handle_alloc_nation(get_player(0), &p0);
  // The first player's choice has already sent player 1 a fresh list. Reading it away here leaves
  // only the answer to player 1's own choice to be counted.
  types_received(c1);
  handle_alloc_nation(get_player(1), &p1);

  EXPECT_EQ(get_player(1)->nation, NO_NATION_SELECTED);
  const auto types = types_received(c1);
  EXPECT_EQ(count(types, PACKET_SELECT_NATION), 1);
  EXPECT_EQ(count(types, PACKET_CHAT_MSG), 0);
}

TEST_F(GameSetupTest, NamesAreRefusedWithTheirTexts)
{
  struct connection *c1 = add_conn("user1", get_player(1));
  // Each name fails a different check: nothing but spaces, a character that is not allowed, and a
  // name that equals Player0 when case is ignored.
  struct {
    const char *name;
    const char *text;
  } cases[] = {
      {"   ", "Please choose a non-blank name."},
      {"50%", "Please choose a legal name."},
      {"PLAYER0", "Another player already has the name 'PLAYER0'.  Please "
                  "choose another name."},
  };

  for (const auto &c : cases) {
    auto p = choice(0, c.name);

    handle_alloc_nation(get_player(1), &p);
    EXPECT_EQ(get_player(1)->nation, NO_NATION_SELECTED) << c.name;

    // The messages are read once per case, so a text from an earlier refusal cannot satisfy a
    // later one.
    const auto texts = texts_received(c1);
    EXPECT_TRUE(has(texts, c.text)) << c.name;
  }
}

TEST_F(GameSetupTest, BadChoicesChangeNothing)
{
  struct player *p0 = get_player(0);
  // The nation numbers lie below the range, just past the barbarians and far beyond; 4 exists but
  // cannot be played. The last two have a valid nation and fail on the style, of which 0 and 1 are
  // accepted elsewhere in these tests.
  struct packet_alloc_nation cases[] = {
      choice(-1, "Caesar"),   choice(5, "Caesar"),
      choice(99, "Caesar"),   choice(4, "Caesar") /* the barbarians */,
      choice(0, "Caesar", 2), choice(0, "Caesar", -1)};

  for (auto &p : cases) {
    handle_alloc_nation(p0, &p);
    EXPECT_EQ(p0->nation, NO_NATION_SELECTED)
        << p.nation_no << "/" << p.city_style;
  }
  EXPECT_EQ(nations_available_count(), 4);

  /* Outside the nation choice nothing is taken either. */
  server_state = PRE_GAME_STATE;
  // This choice would be accepted during the nation choice, so only the server state can be the
  // reason for its refusal.
  auto p = choice(0, "Caesar");
  handle_alloc_nation(p0, &p);
  EXPECT_EQ(p0->nation, NO_NATION_SELECTED);
}

TEST_F(GameSetupTest, PlayerWithANationCannotTakeASecond)
{
  auto p = choice(0, "Caesar");
  auto q = choice(1, "Pericles");

  handle_alloc_nation(get_player(0), &p);
  handle_alloc_nation(get_player(0), &q);

  EXPECT_EQ(get_player(0)->nation, 0);
  EXPECT_STREQ(get_player(0)->name, "Caesar");
  // One nation gone from four shows that the refused second choice did not use up the Greeks.
  EXPECT_EQ(nations_available_count(), 3);
}

class FewNationsTest : public GameSetupTest {
protected:
  void SetUp() override
  {
    GameSetupTest::SetUp();
    // Two nations for three players: the second choice empties the set while player 2 is still
    // choosing.
    install_nations({{"Roman", "Classic", {"Caesar"}, {}},
                     {"Greek", "Classic", {"Pericles"}, {}}});
  }
};

TEST_F(FewNationsTest, WhenTheLastNationIsTakenTheOthersAreRemoved)
{
  struct connection *c2 = add_conn("user2", get_player(2));
  auto p0 = choice(0, "Caesar");
  auto p1 = choice(1, "Pericles");

  handle_alloc_nation(get_player(0), &p0);
  handle_alloc_nation(get_player(1), &p1);

  EXPECT_EQ(game.nplayers, 2);
  // The connection can still be read after its player was removed, and it holds the reason that
  // was sent.
  EXPECT_TRUE(
      has(texts_received(c2), "Game: Sorry, there are no nations left."));
}

/* ---- computer players ---------------------------------------------------- */

class AiPlayersTest : public GameSetupTest {
protected:
  void SetUp() override
  {
    GameSetupTest::SetUp();
    /* One human with a nation, the other slots empty. */
    game.nplayers = 1;
    // Storing the nation in the player does not take it out of the available set, so it is marked
    // as well; otherwise a computer player could draw it too.
    get_player(0)->nation = 0;
    mark_nation_as_used(0);
    server_state = RUN_GAME_STATE;
  }
};

TEST_F(AiPlayersTest, FillsUpToAifillWithComputerPlayers)
{
  game.aifill = 3;
  generate_ai_players();

  ASSERT_EQ(game.nplayers, 3);
  // The set starts with the human's nation, and insert() reports false for a value already
  // present, so a nation given twice fails the check.
  std::set<int> nations_seen = {0};
  for (int i = 1; i < 3; i++) {
    const struct player *pplayer = get_player(i);

    EXPECT_TRUE(pplayer->ai.control);
    EXPECT_STREQ(pplayer->username, "Unassigned");
    EXPECT_EQ(pplayer->ai.skill_level, game.skill_level);
    EXPECT_TRUE(nations_seen.insert(pplayer->nation).second);
  }
  /* The first comes from the class of the human's nation while any of
   * it is left. */
  EXPECT_EQ(get_player(1)->nation, 1);
}

TEST_F(AiPlayersTest, AifillAboveTheNationsIsLowered)
{
  // Nine players are asked for, but the four nations, one of them already the human's, allow only
  // four. The setting itself is lowered too, not just the number of players created.
  game.aifill = 9;
  generate_ai_players();

  EXPECT_EQ(game.aifill, 4);
  EXPECT_EQ(game.nplayers, 4);
  EXPECT_EQ(nations_available_count(), 0);
}

TEST_F(AiPlayersTest, AifillAboveMaxplayersIsLowered)
{
  game.aifill = 4;
  // Here the nations would be enough for four, so the player limit is what lowers the setting.
  game.max_players = 2;
  generate_ai_players();

  EXPECT_EQ(game.aifill, 2);
  EXPECT_EQ(game.nplayers, 2);
}

TEST_F(AiPlayersTest, APlayerNamedAfterALeaderGetsThatNation)
{
  // Players who joined before the start are imitated: the count is raised and each new slot is
  // initialised before its name is set.
  game.nplayers = 3;
  server_player_init(get_player(1), false);
  sz_strlcpy(get_player(1)->name, "Freydis");
  get_player(1)->ai.control = true;
  server_player_init(get_player(2), false);
  sz_strlcpy(get_player(2)->name, "Nobody");
  get_player(2)->ai.control = true;

  generate_ai_players();

  // Freydis is in the Vikings' second list of leaders, the female one, so the name decides both
  // the nation and the sex.
  EXPECT_EQ(get_player(1)->nation, 2);
  EXPECT_FALSE(get_player(1)->is_male);
  EXPECT_EQ(get_player(2)->nation, 1); /* the common class is Classic */
}

TEST_F(AiPlayersTest, PlayersWithoutANationLeftAreRemoved)
{
  install_nations({{"Roman", "Classic", {"Caesar"}, {}}});
  // The only nation belongs to the human, so nothing is left for the second player, who is dropped
  // and not kept without a nation.
  mark_nation_as_used(0);
  game.nplayers = 2;
  server_player_init(get_player(1), false);
  sz_strlcpy(get_player(1)->name, "Extra");

  generate_ai_players();

  EXPECT_EQ(game.nplayers, 1);
}

TEST_F(AiPlayersTest, ComputerNamesAvoidTakenNames)
{
  char name[MAX_LEN_NAME];

  // Pericles is the only Greek leader. With that name taken no leader is left to draw, and a
  // numbered name is used instead.
  sz_strlcpy(get_player(0)->name, "Pericles");
  pick_ai_player_name(1, name);
  EXPECT_STREQ(name, "Player 1");

  // User names count as taken as well as player names. Pericles is still in use, so the numbering
  // moves on from 1 to 2.
  sz_strlcpy(get_player(0)->username, "Player 1");
  pick_ai_player_name(1, name);
  EXPECT_STREQ(name, "Player 2");
}

} // namespace
