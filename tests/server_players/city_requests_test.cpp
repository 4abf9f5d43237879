/* The city requests: sell, buy, change, worklist, specialists and workers,
 * rename, options, refresh and name suggestions. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city.h"
#include "cityhand.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "packets.h"
#include "player.h"
#include "players_fixture.h"
#include "support.h"
#include "unittype.h"
#include "worklist.h"

namespace {

// Requests are sent as player 0, who owns both cities: pcity is the one under test, and other_city
// shows what is limited to a single city. The helpers call the handlers directly and fill in only
// the fields their request uses.
class CityRequestTest : public PlayersTest {
protected:
  void SetUp() override
  {
    PlayersTest::SetUp();
    me = player(0);
    // Turn 5 against a founding turn of 1 makes both cities old enough to buy. BuyRefusals sets
    // turn_founded to the current turn to get the opposite.
    game.turn = 5;
    pcity = add_city(me, 2, 4, "Home");
    pcity->turn_founded = 1;
    other_city = add_city(me, 12, 3, "Other");
    other_city->turn_founded = 1;
    /* A new city may not buy until its next turn. */
    pcity->did_buy = false;
    other_city->did_buy = false;
    // Comes last, so that messages from founding the cities cannot get into the exact text
    // comparisons of the tests.
    clear_all();
  }
  // The empty braces zero the whole packet, so fields that a test does not set have a known value
  // instead of whatever was on the stack.
  struct packet_city_request request(const struct city *target) const
  {
    struct packet_city_request req = {};

    req.city_id = target->id;
    return req;
  }
  void sell(struct city *target, int building)
  {
    auto req = request(target);

    req.build_id = building;
    handle_city_sell(me, &req);
  }
  void buy(struct city *target)
  {
    auto req = request(target);

    handle_city_buy(me, &req);
  }
  // Units and buildings are numbered separately, so the id means nothing without the flag; both
  // must be sent together.
  void change(struct city *target, int id, bool is_unit)
  {
    auto req = request(target);

    req.build_id = id;
    req.is_build_id_unit_id = is_unit;
    handle_city_change(me, &req);
  }
  // Writes the production straight into the city without the checks of handle_city_change(). Tests
  // can thus start from an exact shield stock, or from a target that a request might not be
  // allowed to choose.
  void build(struct city *target, int id, bool is_unit, int stock)
  {
    target->currently_building = id;
    target->is_building_unit = is_unit;
    target->shield_stock = stock;
  }
  struct player *me = nullptr;
  struct city *pcity = nullptr;
  struct city *other_city = nullptr;
};

TEST_F(CityRequestTest, OneSaleAPerCityAndTurn)
{
  fixture_give_building(pcity, B_TEMPLE);
  fixture_give_building(pcity, B_LIBRARY);
  fixture_give_building(other_city, B_TEMPLE);

  sell(pcity, B_TEMPLE);
  EXPECT_FALSE(city_got_building(pcity, B_TEMPLE));
  // The whole gold equals the price because the player starts with 0.
  EXPECT_EQ(me->economic.gold, improvement_value(B_TEMPLE));
  EXPECT_TRUE(pcity->did_sell);
  EXPECT_TRUE(has_text(
      texts(0), "Game: You sell Temple in Home for "
                    + std::to_string(improvement_value(B_TEMPLE)) + " gold."));

  // The library is built and would otherwise bring in money; the refusal comes from did_sell,
  // which the first sale set.
  sell(pcity, B_LIBRARY);
  EXPECT_TRUE(city_got_building(pcity, B_LIBRARY));
  EXPECT_EQ(texts(0), std::vector<std::string>{
                          "Game: You have already sold something here this "
                          "turn."});

  /* Another city may still sell. */
  sell(other_city, B_TEMPLE);
  // The mark belongs to the city, not to the player, so a sale in one city does not block the
  // next.
  EXPECT_FALSE(city_got_building(other_city, B_TEMPLE));
}

TEST_F(CityRequestTest, SalesOfWhatCannotBeSoldChangeNothing)
{
  fixture_give_building(pcity, B_GREAT);

  // B_GREAT stands in the city but is not for sale, B_TEMPLE is not built there, and -1 and B_LAST
  // are the first ids outside the range on either side. The element type is spelt out so that
  // building constants and plain numbers can share the list.
  for (int id :
       std::initializer_list<int>{B_GREAT, B_TEMPLE, -1, B_LAST, 250}) {
    sell(pcity, id);
  }
  EXPECT_TRUE(city_got_building(pcity, B_GREAT));
  EXPECT_FALSE(pcity->did_sell);
  EXPECT_EQ(me->economic.gold, 0);

  /* Another player's city is not the sender's. */
  fixture_give_building(add_city(player(1), 6, 4), B_TEMPLE);
  // This city does have a temple, so the sender not being its owner is the only thing left to
  // refuse the sale.
  auto req = request(map_get_city(6, 4));

  req.build_id = B_TEMPLE;
  handle_city_sell(me, &req);
  EXPECT_TRUE(city_got_building(map_get_city(6, 4), B_TEMPLE));
}

TEST_F(CityRequestTest, BuyingPaysTheShieldsOnce)
{
  build(pcity, B_TEMPLE, false, 27);
  // Read before buying, since the cost depends on the shields still missing and the purchase fills
  // them up.
  const int price = city_buy_cost(pcity);

  ASSERT_GT(price, 0);
  // Exactly the price: having just enough gold is sufficient, and nothing may be left over.
  me->economic.gold = price;

  buy(pcity);

  EXPECT_EQ(me->economic.gold, 0);
  EXPECT_EQ(pcity->shield_stock, improvement_value(B_TEMPLE));
  // The bought shields are booked apart from the 27 that the city made itself: the full cost less
  // 27.
  EXPECT_EQ(pcity->disbanded_shields, improvement_value(B_TEMPLE) - 27);
  EXPECT_TRUE(pcity->did_buy);
  EXPECT_TRUE(has_text(texts(0), "Game: Temple bought in Home for "
                                     + std::to_string(price) + " gold."));

  /* A second buy the same turn, even of something else. */
  me->economic.gold = 1000;
  // Set directly, because a change request is refused after a purchase, as the end of this test
  // shows. The new target proves that the limit is on the turn and not on the item.
  pcity->currently_building = B_LIBRARY;
  buy(pcity);
  EXPECT_EQ(me->economic.gold, 1000);
  EXPECT_EQ(texts(0), std::vector<std::string>{
                          "Game: You have already bought this turn."});

  /* And production may not change while the shields are there. */
  change(pcity, B_BARRACKS, false);
  EXPECT_EQ(pcity->currently_building, B_LIBRARY);
  EXPECT_EQ(texts(0), std::vector<std::string>{
                          "Game: You have bought this turn, can't change."});
}

TEST_F(CityRequestTest, BuyRefusals)
{
  // Far more than any price here, so that lack of money cannot be the reason for a refusal.
  me->economic.gold = 100000;

  struct refusal {
    int id;
    bool is_unit;
    bool founded_now;
    int anarchy;
    const char *text;
  };
  const refusal cases[] = {
      {B_TEMPLE, false, true, 0,
       "Game: Cannot buy in city created this turn."},
      {B_CAPITAL, false, false, 0, "Game: You don't buy Capital!"},
      {FX_UNIT_WARRIORS, true, false, 2,
       "Game: Can't buy units when city is in disorder."},
  };
  // Every condition is written anew for each row, so no row inherits the disorder or the founding
  // turn of the one before. As no purchase succeeds, did_buy stays false throughout.
  for (const refusal &c : cases) {
    build(pcity, c.id, c.is_unit, 0);
    pcity->turn_founded = c.founded_now ? game.turn : 1;
    pcity->anarchy = c.anarchy;

    buy(pcity);

    EXPECT_EQ(me->economic.gold, 100000) << c.text;
    EXPECT_EQ(texts(0), std::vector<std::string>{c.text});
  }

  /* Too little gold: silently nothing. */
  pcity->turn_founded = 1;
  pcity->anarchy = 0;
  build(pcity, B_TEMPLE, false, 0);
  // One below the price, the counterpart of the exact sum in BuyingPaysTheShieldsOnce. The
  // production has to be set first, because the price is worked out from it.
  me->economic.gold = city_buy_cost(pcity) - 1;
  buy(pcity);
  EXPECT_FALSE(pcity->did_buy);
  EXPECT_TRUE(texts(0).empty());
}

TEST_F(CityRequestTest, ChangeNeedsABuildableTarget)
{
  build(pcity, B_TEMPLE, false, 10);

  change(pcity, FX_UNIT_GUNMEN, true); /* needs Powder */
  change(pcity, FX_UNIT_GONE, true);   /* not in the rules */
  change(pcity, U_LAST, true);
  change(pcity, B_PORT, false); /* needs Coinage */
  change(pcity, -3, false);
  // One check after all five requests is enough, since none of them may have any effect. The flag
  // is checked too, because the same number could also stand for a unit.
  EXPECT_EQ(pcity->currently_building, B_TEMPLE);
  EXPECT_FALSE(pcity->is_building_unit);

  // An allowed target goes through in the same city, so the refusals above were due to the targets
  // and not to the city's state.
  change(pcity, FX_UNIT_WARRIORS, true);
  EXPECT_EQ(pcity->currently_building, FX_UNIT_WARRIORS);
  EXPECT_TRUE(pcity->is_building_unit);
}

TEST_F(CityRequestTest, WorklistIsCutAtTheFirstBadEntry)
{
  auto req = request(pcity);

  init_worklist(&req.worklist);
  worklist_append(&req.worklist, FX_UNIT_WARRIORS, true);
  worklist_append(&req.worklist, B_TEMPLE, false);
  worklist_append(&req.worklist, FX_UNIT_GONE, true);
  worklist_append(&req.worklist, B_LIBRARY, false);
  handle_city_worklist(me, &req);

  // The third entry is the bad one, so two remain. The library behind it is valid by itself but is
  // dropped as well: the list is cut there, not filtered.
  EXPECT_EQ(worklist_length(&pcity->worklist), 2);
  int id;
  bool is_unit;

  // Positions count from 0, so 1 is the second and last entry kept.
  ASSERT_TRUE(worklist_peek_ith(&pcity->worklist, &id, &is_unit, 1));
  EXPECT_EQ(id, B_TEMPLE);
  EXPECT_FALSE(is_unit);

  /* Kinds and ids out of every range. */
  init_worklist(&req.worklist);
  // The arrays are filled by hand to send what a client could put in a packet, without going
  // through worklist_append(). The first entry is bad, so the valid one behind it goes too, and
  // the empty result also replaces the two entries stored before.
  req.worklist.wlefs[0] = WEF_IMPR;
  req.worklist.wlids[0] = B_LAST + 5;
  req.worklist.wlefs[1] = WEF_UNIT;
  req.worklist.wlids[1] = FX_UNIT_WARRIORS;
  handle_city_worklist(me, &req);
  EXPECT_EQ(worklist_length(&pcity->worklist), 0);

  init_worklist(&req.worklist);
  req.worklist.wlefs[0] = static_cast<enum worklist_elem_flag>(7);
  req.worklist.wlids[0] = 1;
  handle_city_worklist(me, &req);
  EXPECT_EQ(worklist_length(&pcity->worklist), 0);
}

TEST_F(CityRequestTest, SpecialistChanges)
{
  // Kinds are numbered 0 for entertainers, 1 for scientists and 2 for taxmen. In the second row 0
  // to 1 turns the counts 1, 1, 1 into 0, 2, 1.
  struct spec_case {
    int size, from, to;
    int elvis, scientist, taxman; /* afterwards, from 1, 1, 1 */
  };
  const spec_case cases[] = {
      {4, 0, 1, 1, 1, 1}, /* entertainers stay in small cities */
      {5, 0, 1, 0, 2, 1},  {5, 1, 2, 1, 0, 2},
      {5, 2, 7, 2, 1, 0}, /* any other kind becomes an entertainer */
      {5, 3, 1, 1, 1, 1}, /* no such source */
      {5, -1, 1, 1, 1, 1},
  };
  for (const spec_case &c : cases) {
    /* Three specialists; the other citizens work beside the centre. */
    pcity->size = c.size;
    pcity->ppl_elvis = 1;
    pcity->ppl_scientist = 1;
    pcity->ppl_taxman = 1;
    // The size must equal specialists plus worked tiles, with the centre (2, 2) not counted. Size
    // 4 is 3 + 1 and size 5 is 3 + 2, hence the extra tile.
    if (c.size == 4) {
      fixture_city_work(pcity, {{2, 2}, {1, 2}});
    } else {
      fixture_city_work(pcity, {{2, 2}, {1, 2}, {2, 1}});
    }
    auto req = request(pcity);

    req.specialist_from = c.from;
    req.specialist_to = c.to;
    handle_city_change_specialist(me, &req);

    // A failing row is named by its size, from and to run together: 501 is the second one.
    EXPECT_EQ(pcity->ppl_elvis, c.elvis) << c.size << c.from << c.to;
    EXPECT_EQ(pcity->ppl_scientist, c.scientist) << c.size << c.from << c.to;
    EXPECT_EQ(pcity->ppl_taxman, c.taxman) << c.size << c.from << c.to;
  }
}

TEST_F(CityRequestTest, WorkersAndSpecialists)
{
  /* Size 2, working the centre and two tiles. */
  pcity->size = 2;
  pcity->ppl_elvis = 0;
  // Coordinates are those of the city map, 0 to 4 each way with the centre at (2, 2). The two
  // outer tiles account for the size of 2, and no specialists are left.
  fixture_city_work(pcity, {{2, 2}, {1, 2}, {2, 1}});
  auto req = request(pcity);

  /* A worked tile becomes an entertainer. */
  req.worker_x = 1;
  req.worker_y = 2;
  handle_city_make_specialist(me, &req);
  EXPECT_EQ(get_worker_city(pcity, 1, 2), C_TILE_EMPTY);
  // The citizen is moved, not lost: one entertainer and one worker still make up the size of 2.
  EXPECT_EQ(pcity->ppl_elvis, 1);

  /* No worker there any more. */
  handle_city_make_specialist(me, &req);
  EXPECT_EQ(pcity->ppl_elvis, 1);
  EXPECT_TRUE(has_text(texts(0), "Game: You don't have a worker here."));

  /* And back to work, taking the entertainer. */
  handle_city_make_worker(me, &req);
  EXPECT_EQ(get_worker_city(pcity, 1, 2), C_TILE_WORKER);
  EXPECT_EQ(pcity->ppl_elvis, 0);

  /* Without specialists nothing moves. */
  req.worker_x = 3;
  // Tile (3, 2) reads as empty and not as unavailable, so only the lack of a specialist keeps it
  // from being worked.
  handle_city_make_worker(me, &req);
  EXPECT_EQ(get_worker_city(pcity, 3, 2), C_TILE_EMPTY);

  /* Coordinates off the city map. */
  for (int xy : {-1, 5, 200}) {
    // -1 and 5 are the first values outside 0 to 4, and both handlers have to ignore them.
    req.worker_x = xy;
    req.worker_y = 0;
    handle_city_make_worker(me, &req);
    handle_city_make_specialist(me, &req);
  }
  // (0, 0) is inside the array but outside the area a city can work, so a range check on the
  // coordinates alone would let it through.
  req.worker_x = 0; /* a corner */
  handle_city_make_worker(me, &req);
  EXPECT_EQ(pcity->ppl_elvis, 0);
  // The second worker was never named in a request and must still be in place after all of them.
  EXPECT_EQ(get_worker_city(pcity, 2, 1), C_TILE_WORKER);
}

TEST_F(CityRequestTest, RenameChecksTheName)
{
  // One packet serves both attempts: only the name is written again, and the city id stays.
  auto req = request(pcity);

  sz_strlcpy(req.name, "");
  handle_city_rename(me, &req);
  EXPECT_STREQ(pcity->name, "Home");
  EXPECT_TRUE(has_text(texts(0), "Game:  is not a valid name."));

  sz_strlcpy(req.name, "New Harbour");
  handle_city_rename(me, &req);
  EXPECT_STREQ(pcity->name, "New Harbour");
}

TEST_F(CityRequestTest, OptionsAreEchoedToTheOwner)
{
  struct packet_generic_values req = {};

  req.value1 = pcity->id;
  // The option constant is a bit position, so it has to be shifted into a mask; value1 names the
  // city and value2 carries the whole set of options.
  req.value2 = 1 << CITYO_DISBAND;
  handle_city_options(me, &req);

  EXPECT_TRUE(is_city_option_set(pcity, CITYO_DISBAND));
  const auto echoes = records_of<struct packet_generic_values>(
      capture(0).take(), PACKET_CITY_OPTIONS);

  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0].value2, 1 << CITYO_DISBAND);

  /* Not the sender's city. */
  req.value1 = add_city(player(1), 6, 4)->id;
  // The same mask goes to a city of player 1, and the option must stay off there.
  handle_city_options(me, &req);
  EXPECT_FALSE(is_city_option_set(map_get_city(6, 4), CITYO_DISBAND));
}

TEST_F(CityRequestTest, NameSuggestionGoesToTheAskingConnection)
{
  const int unit_id = add_unit(me, FX_UNIT_SETTLERS, 5, 4)->id;
  struct packet_generic_integer req = {};

  req.value = unit_id;
  // This handler is given the connection instead of a player, so it has to find out for itself
  // whether a player is attached, which the guest below puts to the test.
  handle_city_name_suggest_req(capture(0).conn(), &req);
  const auto got = records_of<struct packet_city_name_suggestion>(
      capture(0).take(), PACKET_CITY_NAME_SUGGESTION);

  ASSERT_EQ(got.size(), 1u);
  // The unit's id comes back with the name, so the asker can match the answer to its request.
  EXPECT_EQ(got[0].id, unit_id);
  EXPECT_STRNE(got[0].name, "");

  /* Another player's unit, and a connection without a player. */
  handle_city_name_suggest_req(capture(1).conn(), &req);
  // The request still names player 0's unit, so player 1 gets no answer at all, not even an empty
  // suggestion.
  EXPECT_TRUE(records_of<struct packet_city_name_suggestion>(
                  capture(1).take(), PACKET_CITY_NAME_SUGGESTION)
                  .empty());
  CaptureConn &guest = world_->add_capture("guest", nullptr, true);

  handle_city_name_suggest_req(guest.conn(), &req);
  EXPECT_TRUE(records_of<struct packet_city_name_suggestion>(
                  guest.take(), PACKET_CITY_NAME_SUGGESTION)
                  .empty());
}

} // namespace
