/* The spaceship's layout tables, placing parts through the players'
 * requests, the derived figures, launching and the arrival. */
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "nation.h"
#include "player.h"
#include "plrhand.h"
#include "spacerace.h"
#include "spaceship.h"
#include "srv_main.h"
#include "test_world.h"
#include "unittools.h"

namespace {

/* The cells of the 14 x 14 frame grid that a part covers: one for a
 * structural or component, two by two for a module. */
std::vector<std::pair<int, int>> cells_of(const sship_part_info &part,
                                          bool module)
{
  // A one-cell part has x = 4 * column + 2, so x = 2 is column 0 and x = 54 is column 13, the last
  // one. The remainders are checked because the division would otherwise round an off-grid
  // position into some cell unnoticed.
  if (!module) {
    EXPECT_EQ((part.x - 2) % 4, 0);
    EXPECT_EQ((part.y - 2) % 4, 0);
    return {{(part.x - 2) / 4, (part.y - 2) / 4}};
  }
  // Modules are stored in a different unit: (x - 2) / 2 is the left column, and the part covers
  // the next one too. So x = 2 covers columns 0 and 1, and x = 26 covers 12 and 13, the furthest
  // right that still fits.
  EXPECT_EQ(part.x % 2, 0);
  EXPECT_EQ(part.y % 2, 0);
  const int c = (part.x - 2) / 2, r = (part.y - 2) / 2;
  return {{c, r}, {c + 1, r}, {c, r + 1}, {c + 1, r + 1}};
}

// A structural must hang on one with a lower index. That rules out cycles and means that placing
// them in index order never meets an unconnected one, which place_example() relies on.
TEST(SpaceshipLayout, FrameGrowsFromTheRootAndNoPartsOverlap)
{
  EXPECT_EQ(structurals_info[0].required, -1);
  for (int i = 1; i < NUM_SS_STRUCTURALS; i++) {
    EXPECT_GE(structurals_info[i].required, 0) << i;
    EXPECT_LT(structurals_info[i].required, i) << i;
  }
  // Components and modules attach to a structural, not to each other, so their required index has
  // to lie inside structurals_info.
  for (const auto &c : components_info) {
    EXPECT_GE(c.required, 0);
    EXPECT_LT(c.required, NUM_SS_STRUCTURALS);
  }
  for (const auto &m : modules_info) {
    EXPECT_GE(m.required, 0);
    EXPECT_LT(m.required, NUM_SS_STRUCTURALS);
  }

  // One set serves all three loops below, so an overlap between different kinds of parts is found
  // as well as one within a kind.
  std::set<std::pair<int, int>> used;
  auto take = [&](const sship_part_info &part, bool module) {
    for (const auto &cell : cells_of(part, module)) {
      EXPECT_GE(cell.first, 0);
      EXPECT_LT(cell.first, 14);
      EXPECT_GE(cell.second, 0);
      EXPECT_LT(cell.second, 14);
      EXPECT_TRUE(used.insert(cell).second)
          << "overlap at " << cell.first << "," << cell.second;
    }
  };
  for (const auto &s : structurals_info) {
    take(s, false);
  }
  for (const auto &c : components_info) {
    take(c, false);
  }
  for (const auto &m : modules_info) {
    take(m, true);
  }
  // 32 structurals and 16 components take one cell each and 12 modules take four: 96 of the 196
  // cells.
  EXPECT_EQ(used.size(), 32u + 16u + 4u * 12u);
}

// act() hands a request to the handler and texts() reads what a player was told about it;
// builder() and place_example() together give a complete ship that can be launched.
class SpaceRaceTest : public ZyrServerWorldTest {
protected:
  void SetUp() override
  {
    ZyrServerWorldTest::SetUp();
    // Set after the base set-up, so that nothing done there to the game settings can override it.
    game.spacerace = true;
    shuffle_players();
  }

  // Goes straight to the handler, past the connection and the dispatcher, so the packet can live
  // on the stack. RequestsFromTheConnectionPlaceLaunchAndWin takes the full way instead.
  static void act(struct player *pplayer, int action, int num)
  {
    struct packet_spaceship_action packet = {action, num};

    handle_spaceship_action(pplayer, &packet);
  }

  // Taking empties the capture, so each call returns just the notices since the previous one.
  // Other packets taken along are dropped: a test that needs both kinds must take once and filter
  // the result twice.
  std::vector<std::string> texts(int i)
  {
    std::vector<std::string> out;

    for (const CapturedNotice &n : notices_of(capture(i).take())) {
      out.push_back(n.text);
    }
    return out;
  }

  /* Built: 10 structurals, 2 components, 3 modules; the player has a
   * capital. */
  struct player *builder()
  {
    struct player *pplayer = player(0);
    struct city *capital = fixture_add_city(pplayer, 12, 3, "Quenbury");

    fixture_give_building(capital, B_PALACE);
    pplayer->spaceship.state = SSHIP_STARTED;
    // These count the parts built, not the parts placed: the frame is still empty. Writing them
    // directly saves producing the parts in the city.
    pplayer->spaceship.structurals = 10;
    pplayer->spaceship.components = 2;
    pplayer->spaceship.modules = 3;
    return pplayer;
  }

  /* The ship of the worked example, placed as a client would. */
  void place_example(struct player *pplayer)
  {
    // Index order matters: each structural needs one with a lower index, so its support is already
    // in place when its turn comes.
    for (int i = 0; i < 10; i++) {
      act(pplayer, SSHIP_ACT_PLACE_STRUCTURAL, i);
    }
    // For components and modules the number is not a table index but the count after placing,
    // starting at 1. One fuel and one propulsion use up both components, and one module of each
    // kind uses up all three.
    act(pplayer, SSHIP_ACT_PLACE_FUEL, 1);
    act(pplayer, SSHIP_ACT_PLACE_PROPULSION, 1);
    act(pplayer, SSHIP_ACT_PLACE_HABITATION, 1);
    act(pplayer, SSHIP_ACT_PLACE_LIFE_SUPPORT, 1);
    act(pplayer, SSHIP_ACT_PLACE_SOLAR_PANELS, 1);
  }
};

TEST_F(SpaceRaceTest, PlacedExampleShipHasTheMassAndTravelTimeOfTheRules)
{
  struct player *pplayer = builder();
  capture(1).clear();

  place_example(pplayer);
  const struct player_spaceship &ship = pplayer->spaceship;
  EXPECT_EQ(num_spaceship_structurals_placed(&ship), 10);
  EXPECT_EQ(ship.mass, 6000);
  EXPECT_EQ(ship.population, 10000);
  EXPECT_DOUBLE_EQ(ship.support_rate, 1.0);
  EXPECT_DOUBLE_EQ(ship.energy_rate, 1.0);
  EXPECT_DOUBLE_EQ(ship.success_rate, 1.0);
  // The expected time is rounded to two decimals, so the tolerance is half a unit of the last one.
  EXPECT_NEAR(ship.travel_time, 27.27, 0.005);

  /* Every placing went to everybody; the last packet has the figures. */
  const auto infos = records_of<packet_spaceship_info>(capture(1).take(),
                                                       PACKET_SPACESHIP_INFO);
  // One packet for each accepted request: 10 structurals, 2 components and 3 modules.
  ASSERT_EQ(infos.size(), 15u);
  EXPECT_EQ(infos.back().player_num, pplayer->player_no);
  EXPECT_EQ(infos.back().mass, 6000);
  EXPECT_EQ(std::string(infos.back().structure),
            "1111111111" + std::string(22, '0'));
  EXPECT_EQ(infos.back().habitation, 1);
  EXPECT_NEAR(infos.back().travel_time, 27.27, 0.005);
}

TEST_F(SpaceRaceTest, RefusedPlacingsTellOnlyTheSenderOrNobody)
{
  struct player *pplayer = builder();
  // With only structural 0 placed, number 3 lacks its support, while 32 and -1 lie just outside 0
  // to 31. Fuel 3 skips number 2, since one is placed, and propulsion 0 is below the first valid
  // number.
  struct {
    int action, num;
    const char *text; /* none: ignored silently */
  } const cases[] = {
      {SSHIP_ACT_PLACE_STRUCTURAL, 3,
       "Game: That Space Structural would not be connected!"},
      {SSHIP_ACT_PLACE_STRUCTURAL, 32, nullptr},
      {SSHIP_ACT_PLACE_STRUCTURAL, -1, nullptr},
      {SSHIP_ACT_PLACE_FUEL, 3, nullptr},
      {SSHIP_ACT_PLACE_PROPULSION, 0, nullptr},
      {99, 0, nullptr},
  };
  // One fuel and one propulsion use up both components of builder(), which the request for fuel 2
  // further down depends on.
  act(pplayer, SSHIP_ACT_PLACE_STRUCTURAL, 0);
  act(pplayer, SSHIP_ACT_PLACE_FUEL, 1);
  act(pplayer, SSHIP_ACT_PLACE_PROPULSION, 1);
  capture(0).clear();
  capture(1).clear();
  // A copy, not a reference: it has to keep the old values while the requests below act on the
  // ship itself.
  const struct player_spaceship before = pplayer->spaceship;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " " << c.num);
    act(pplayer, c.action, c.num);
    const auto said = texts(0);
    if (c.text) {
      EXPECT_EQ(said, std::vector<std::string>{c.text});
    } else {
      EXPECT_TRUE(said.empty());
    }
    // An accepted placing sends ship information to the other players too, so silence here shows
    // that nothing was placed.
    EXPECT_TRUE(capture(1).take().empty());
  }
  EXPECT_EQ(pplayer->spaceship.fuel, before.fuel);
  EXPECT_EQ(num_spaceship_structurals_placed(&pplayer->spaceship), 1);

  // 2 is the right next number this time, so the request gets as far as the check for unplaced
  // parts: 1 fuel + 1 propulsion = 2 built.
  act(pplayer, SSHIP_ACT_PLACE_FUEL, 2);
  EXPECT_EQ(texts(0),
            std::vector<std::string>{"Game: You don't have any unplaced Space "
                                     "Components!"});

  // With 16 built and 8 + 1 placed there are spare components, so it is the limit of 8 fuel
  // components that refuses the ninth.
  pplayer->spaceship.components = 16;
  pplayer->spaceship.fuel = 8;
  act(pplayer, SSHIP_ACT_PLACE_FUEL, 9);
  EXPECT_EQ(texts(0), std::vector<std::string>{
                          "Game: Your spaceship already has the maximum "
                          "number of Fuel Components!"});

  // Resetting the ship leaves it in no started state, and the action is refused before the part
  // number matters.
  spaceship_init(&player(1)->spaceship);
  act(player(1), SSHIP_ACT_PLACE_STRUCTURAL, 0);
  EXPECT_EQ(texts(1), std::vector<std::string>{
                          "Game: Spaceship action received, but you don't "
                          "have a spaceship!"});
}

TEST_F(SpaceRaceTest, LaunchNeedsACapitalAndAWorkingShip)
{
  struct player *pplayer = builder();

  /* Without propulsion the success rate is 0. */
  act(pplayer, SSHIP_ACT_PLACE_STRUCTURAL, 0);
  act(pplayer, SSHIP_ACT_LAUNCH, 0);
  EXPECT_EQ(pplayer->spaceship.state, SSHIP_STARTED);
  auto said = texts(0);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "Game: Your spaceship can't be launched yet!");

  struct player *other = player(1);
  // This player has no city. The started state gets the request past the check for having a ship,
  // so that the missing capital is what stops it.
  other->spaceship.state = SSHIP_STARTED;
  act(other, SSHIP_ACT_LAUNCH, 0);
  EXPECT_EQ(texts(1), std::vector<std::string>{
                          "Game: You need to have a capital in order to "
                          "launch your spaceship."});
}

/* Launched in -50 with a travel time of 15.9: announced for 35 BC, but
 * -34.1 counts from -34 (truncated toward zero). */
TEST_F(SpaceRaceTest, ShipArrivesWhenTheYearReachesTheTruncatedArrival)
{
  struct player *pplayer = builder();

  /* Figures as the derived values left them. */
  pplayer->spaceship.success_rate = 1.0;
  // Written after builder() and with no placing afterwards, because a placing works the figures
  // out again and would replace these.
  pplayer->spaceship.travel_time = 15.9;
  game.year = -50;
  capture(1).clear();
  act(pplayer, SSHIP_ACT_LAUNCH, 0);
  ASSERT_EQ(pplayer->spaceship.state, SSHIP_LAUNCHED);
  EXPECT_EQ(pplayer->spaceship.launch_year, -50);
  const auto said = texts(1);
  ASSERT_EQ(said.size(), 1u);
  // rfind() from position 0 tests for a prefix. The nation's name follows it and is left open
  // here.
  EXPECT_EQ(said[0].rfind("Game: The ", 0), 0u);
  EXPECT_NE(said[0].find(" have launched a spaceship!  It is estimated "
                         "to arrive on Alpha Centauri in 35 BC."),
            std::string::npos);

  server_state = RUN_GAME_STATE;
  // -50 plus the 15 whole years is -35, the announced year, yet the ship is still under way then:
  // the exact arrival, -34.1, truncates to -34.
  for (int year : {-36, -35}) {
    game.year = year;
    check_spaceship_arrivals();
    EXPECT_EQ(pplayer->spaceship.state, SSHIP_LAUNCHED) << year;
    EXPECT_EQ(server_state, RUN_GAME_STATE);
  }
  capture(1).clear();
  game.year = -34;
  check_spaceship_arrivals();
  EXPECT_EQ(pplayer->spaceship.state, SSHIP_ARRIVED);
  EXPECT_EQ(server_state, GAME_OVER_STATE);
  const auto end = texts(1);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].rfind("Game: The ", 0), 0u);
  EXPECT_NE(end[0].find(" spaceship has arrived at Alpha Centauri."),
            std::string::npos);
}

TEST_F(SpaceRaceTest, OfTwoShipsArrivingInOneYearTheEarlierExactArrivalWins)
{
  struct player *a = player(0), *b = player(1);

  for (struct player *p : {a, b}) {
    p->spaceship.state = SSHIP_LAUNCHED;
    p->spaceship.launch_year = 1900;
  }
  // The exact arrivals are 1915.9 and 1915.2, and both truncate to 1915, so both ships are due in
  // the same check. The later one belongs to player 0, so a winner picked by player number would
  // be the wrong one.
  a->spaceship.travel_time = 15.9;
  b->spaceship.travel_time = 15.2;
  game.year = 1915;
  server_state = RUN_GAME_STATE;
  check_spaceship_arrivals();
  EXPECT_EQ(b->spaceship.state, SSHIP_ARRIVED);
  EXPECT_EQ(a->spaceship.state, SSHIP_LAUNCHED);
}

TEST_F(SpaceRaceTest, LosingTheCapitalLosesTheShip)
{
  struct player *pplayer = builder();

  place_example(pplayer);
  capture(2).clear();
  // Called directly; the capital itself stays standing in this test. Player 2, who has no part in
  // it, is watched to see that the loss is told to others.
  spaceship_lost(pplayer);
  EXPECT_EQ(pplayer->spaceship.state, SSHIP_NONE);
  EXPECT_EQ(pplayer->spaceship.structurals, 0);
  EXPECT_EQ(num_spaceship_structurals_placed(&pplayer->spaceship), 0);
  // Taken once and filtered twice below, since a second take() would find nothing.
  const auto packets = capture(2).take();
  const auto infos =
      records_of<packet_spaceship_info>(packets, PACKET_SPACESHIP_INFO);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].sship_state, SSHIP_NONE);
  const auto notes = notices_of(packets);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].text.find("spaceship is lost!"), std::string::npos);
}

/* A client's requests through the server's dispatcher: it places the
 * parts it has, launches, and the game ends with the arrival. */
TEST_F(SpaceRaceTest, RequestsFromTheConnectionPlaceLaunchAndWin)
{
  struct player *pplayer = builder();
  server_state = RUN_GAME_STATE;
  /* Players without units and cities die after every request. */
  for (int i : {1, 2}) {
    ASSERT_NE(create_unit(player(i), 2, 4, FX_UNIT_WARRIORS, false, 0, -1),
              nullptr);
  }
  game.year = 1900;

  // Each request gets its own packet from the heap, and the test neither reuses nor deletes it
  // once the dispatcher has it.
  auto send = [&](int action, int num) {
    auto *packet = new packet_spaceship_action{action, num};

    EXPECT_TRUE(handle_packet_input(capture(0).conn(), packet,
                                    PACKET_SPACESHIP_ACTION));
  };
  for (int i = 0; i < 10; i++) {
    send(SSHIP_ACT_PLACE_STRUCTURAL, i);
  }
  send(SSHIP_ACT_PLACE_FUEL, 1);
  send(SSHIP_ACT_PLACE_PROPULSION, 1);
  send(SSHIP_ACT_PLACE_HABITATION, 1);
  send(SSHIP_ACT_PLACE_LIFE_SUPPORT, 1);
  send(SSHIP_ACT_PLACE_SOLAR_PANELS, 1);
  EXPECT_EQ(pplayer->spaceship.mass, 6000);
  capture(1).clear();
  send(SSHIP_ACT_LAUNCH, 0);
  ASSERT_EQ(pplayer->spaceship.state, SSHIP_LAUNCHED);
  /* 1900 + 27.27: announced for 1927. */
  auto said = texts(1);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("have launched a spaceship!  It is estimated to "
                         "arrive on Alpha Centauri in 1927 AD."),
            std::string::npos);

  /* Another player's request touches only its own (absent) ship. */
  capture(1).clear();
  auto *other = new packet_spaceship_action{SSHIP_ACT_LAUNCH, 0};
  EXPECT_TRUE(
      handle_packet_input(capture(1).conn(), other, PACKET_SPACESHIP_ACTION));
  // The refusal shows that the dispatcher acts for the player of the connection: player 0's
  // launched ship is not touched.
  EXPECT_EQ(texts(1), std::vector<std::string>{
                          "Game: Spaceship action received, but you don't "
                          "have a spaceship!"});

  game.year = 1926;
  check_spaceship_arrivals();
  EXPECT_EQ(server_state, RUN_GAME_STATE);
  game.year = 1927;
  check_spaceship_arrivals();
  EXPECT_EQ(server_state, GAME_OVER_STATE);
  EXPECT_EQ(pplayer->spaceship.state, SSHIP_ARRIVED);
  // Nothing took or cleared this capture earlier in the test, so it still holds the launch notice
  // too; only the last text is the arrival.
  said = texts(2);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), std::string("Game: The ")
                             + get_nation_name(pplayer->nation)
                             + " spaceship has arrived at Alpha Centauri.");
}

} // namespace
