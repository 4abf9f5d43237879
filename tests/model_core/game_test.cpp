/* The game record: defaults, calendar, renumbering of player slots, the
 * wonder table and the translated names. */
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "capstr.h"
#include "city.h"
#include "cm.h"
#include "connection.h"
#include "fixture.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"

namespace {
/* What the program hooks saw: the map width when each ran, in order. */
std::vector<std::pair<char, int>> hook_calls;
} // namespace

// Each hook notes a letter and the map width it finds, so the width tells when it ran. 7 is set
// before game_init, the default width is in place once the map defaults are set, and 9 is set just
// before game_free. The 'f' entry with 9 shows that game_free still had the old width when it
// called its hook.
TEST(GameProgramHooks, RunBeforeAndAfterTheWorldIsSetUpAndAtTheEndOfFree)
{
  // The list lives at file scope and outlasts one run of the test, so entries left by a repeated
  // run in the same process would break the exact comparison below.
  hook_calls.clear();
  game_install_program_hooks({[] {
                                hook_calls.push_back({'b', map.xsize});
                              },
                              [] {
                                hook_calls.push_back({'a', map.xsize});
                              },
                              [] {
                                hook_calls.push_back({'f', map.xsize});
                              }});
  map.xsize = 7;
  game_init();
  // game_init has replaced the 7 by the default, so a third distinct width is needed to tell the
  // free hook's entry from the other two.
  map.xsize = 9;
  game_free();
  /* Back to what the test programs install. */
  game_install_program_hooks({init_our_capability, cm_init, cm_free});

  const std::vector<std::pair<char, int>> expected = {
      {'b', 7}, {'a', map_defaults.xsize}, {'f', 9}};
  EXPECT_EQ(hook_calls, expected);

  /* Members left empty are skipped; the installed hooks set the
   * capability string up again. */
  game_install_program_hooks({});
  // There is nothing to compare here: the pair passes if both calls get through with no hook to
  // run.
  game_init();
  game_free();
  game_install_program_hooks({init_our_capability, cm_init, cm_free});
  // The string is a global and may still hold text from an earlier set-up. Emptying it by hand
  // means that the text found after game_init was put there by that call.
  our_capability[0] = '\0';
  game_init();
  EXPECT_NE(our_capability[0], '\0');
  game_free();
}

// Runs without a fixture, so it calls game_init and game_free itself. Each member dirtied first
// gets a value unlike its default, such as year 77 against -4000, so a member that game_init
// forgot would show up below.
TEST(GameDefaults, GameInitSetsEveryDefault)
{
  /* Dirty a few members first: game_init must set them, not rely on the
   * zero-filled start. */
  game.year = 77;
  game.nplayers = 5;
  game.global_advances[3] = 2;
  game.global_wonders[9] = 55;
  // The default is true here, so false is the dirty value.
  game.fogofwar_old = false;
  game.default_government = 4;

  game_init();

  // The rows copy the members when the array is built, so it has to come after game_init. Widening
  // to long lets numbers and flags share one comparison, with a flag showing as 0 or 1.
  const struct {
    const char *name;
    long actual, expected;
  } ints[] = {
      {"zyrstyle", game.zyrstyle, 2},
      {"gold", game.gold, 50},
      {"settlers", game.settlers, 2},
      {"explorer", game.explorer, 1},
      {"dispersion", game.dispersion, 0},
      {"tech", game.tech, 0},
      {"skill_level", game.skill_level, 3},
      {"timeout", game.timeout, 0},
      {"timeoutint", game.timeoutint, 0},
      {"timeoutinc", game.timeoutinc, 0},
      {"timeoutincmult", game.timeoutincmult, 1},
      {"timeoutintinc", game.timeoutintinc, 0},
      {"timeoutcounter", game.timeoutcounter, 1},
      {"tcptimeout", game.tcptimeout, 10},
      {"netwait", game.netwait, 4},
      {"last_ping", static_cast<long>(game.last_ping), 0},
      {"pingtimeout", game.pingtimeout, 60},
      {"pingtime", game.pingtime, 20},
      {"end_year", game.end_year, 2000},
      {"year", game.year, -4000},
      {"turn", game.turn, 0},
      {"researchcost", game.researchcost, 10},
      {"diplcost", game.diplcost, 0},
      {"freecost", game.freecost, 0},
      {"conquercost", game.conquercost, 0},
      {"diplchance", game.diplchance, 80},
      {"cityfactor", game.cityfactor, 14},
      {"citymindist", game.citymindist, 0},
      {"civilwarsize", game.civilwarsize, 10},
      {"contactturns", game.contactturns, 20},
      {"rapturedelay", game.rapturedelay, 1},
      {"min_players", game.min_players, 1},
      {"max_players", game.max_players, 30},
      {"nplayers", game.nplayers, 0},
      {"aifill", game.aifill, 0},
      {"notradesize", game.notradesize, 0},
      {"fulltradesize", game.fulltradesize, 1},
      {"barbarianrate", game.barbarianrate, 2},
      {"onsetbarbarian", game.onsetbarbarian, -2000},
      {"nbarbarians", game.nbarbarians, 0},
      {"occupychance", game.occupychance, 0},
      {"unhappysize", game.unhappysize, 4},
      {"angrycitizen", game.angrycitizen, 1},
      {"player_idx", game.player_idx, 0},
      {"heating", game.heating, 0},
      {"globalwarming", game.globalwarming, 0},
      {"warminglevel", game.warminglevel, 8},
      {"cooling", game.cooling, 0},
      {"nuclearwinter", game.nuclearwinter, 0},
      {"coolinglevel", game.coolinglevel, 8},
      {"save_nturns", game.save_nturns, 10},
      {"save_compress_level", game.save_compress_level, 6},
      {"foodbox", game.foodbox, 10},
      {"aqueductloss", game.aqueductloss, 0},
      {"killcitizen", game.killcitizen, 1},
      {"techpenalty", game.techpenalty, 100},
      {"razechance", game.razechance, 20},
      {"scorelog", game.scorelog, 0},
      {"randseed", game.randseed, 0},
      {"savepalace", game.savepalace, 1},
      {"natural_city_names", game.natural_city_names, 1},
      {"spacerace", game.spacerace, 1},
      {"auto_ai_toggle", game.auto_ai_toggle, 0},
      {"fogofwar", game.fogofwar, 1},
      {"fogofwar_old", game.fogofwar_old, 1},
      {"num_unit_types", game.num_unit_types, 0},
      {"num_impr_types", game.num_impr_types, 0},
      {"num_tech_types", game.num_tech_types, 0},
      {"government_count", game.government_count, 0},
      {"default_government", game.default_government, 127},
      {"government_when_anarchy", game.government_when_anarchy, 127},
      {"ai_goal_government", game.ai_goal_government, 127},
      {"watchtower_extra_vision", game.watchtower_extra_vision, 0},
      {"watchtower_vision", game.watchtower_vision, 2},
      {"allowed_city_names", game.allowed_city_names, 1},
      {"borders", game.borders, 7},
      {"is_new_game", game.is_new_game, 1},
  };
  // EXPECT rather than ASSERT lets one run report every wrong member, and the name tells which row
  // failed.
  for (const auto &row : ints) {
    EXPECT_EQ(row.actual, row.expected) << row.name;
  }

  EXPECT_STREQ(game.save_name, "zyrgame");
  EXPECT_STREQ(game.rulesetdir, "default");
  EXPECT_STREQ(game.demography, "NASRLPEMOqrb");
  EXPECT_STREQ(game.allow_take, "HAhad");
  EXPECT_TRUE(game.save_options.save_random && game.save_options.save_players
              && game.save_options.save_known && game.save_options.save_starts
              && game.save_options.save_private_map);
  EXPECT_TRUE(game.load_options.load_random && game.load_options.load_players
              && game.load_options.load_known && game.load_options.load_starts
              && game.load_options.load_private_map
              && game.load_options.load_settings);
  // The pointer refers into the game record itself and has to agree with player_idx, which is 0.
  EXPECT_EQ(game.player_ptr, &game.players[0]);
  // These are the two array elements dirtied above, so zeros here show that the arrays are cleared
  // again.
  EXPECT_EQ(game.global_advances[3], 0);
  EXPECT_EQ(game.global_wonders[9], 0);
  EXPECT_EQ(terrain_control.river_help_text, nullptr);
  // The loop covers every slot although nplayers is 0: unused slots must also carry their own
  // number and the same 127 that default_government starts with.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    EXPECT_EQ(game.players[i].player_no, i);
    EXPECT_EQ(game.players[i].government, 127);
  }

  /* The map defaults come with it. */
  EXPECT_EQ(map.topology_id, TF_WRAPX);
  EXPECT_EQ(map.xsize, 80);
  EXPECT_EQ(map.ysize, 50);
  EXPECT_EQ(map.riches, 250);
  EXPECT_EQ(map.huts, 50);
  EXPECT_EQ(map.landpercent, 30);
  EXPECT_EQ(map.grasssize, 35);
  EXPECT_EQ(map.swampsize, 5);
  EXPECT_EQ(map.deserts, 5);
  EXPECT_EQ(map.mountains, 30);
  EXPECT_EQ(map.riverlength, 5);
  EXPECT_EQ(map.forestsize, 20);
  EXPECT_EQ(map.generator, 1);
  EXPECT_FALSE(map.tinyisles);
  EXPECT_TRUE(map.separatepoles);
  // The sizes are set, yet the map still counts as empty after game_init alone.
  EXPECT_TRUE(map_is_empty());

  game_free();
}

namespace {

// Ties each space part to an advance of its own, so a test decides which parts are known by
// writing game.global_advances: index 1 for B_SCOMP, 2 for B_SMODULE and 3 for B_SSTRUCTURAL.
class Calendar : public ZyrGameTest {
protected:
  void SetUp() override
  {
    // The base set-up runs first and the calendar's changes go on top of it; TearDown undoes them
    // in the opposite order.
    ZyrGameTest::SetUp();
    /* Advances 1 to 3 exist; each space part needs one of them. */
    game.num_tech_types = 4;
    // With both requirements at A_NONE, no advance depends on one that is absent. A test can later
    // make a single advance unavailable by setting a requirement to A_LAST.
    for (int t = 1; t < 4; t++) {
      advances[t].req[0] = A_NONE;
      advances[t].req[1] = A_NONE;
    }
    improvement_types[B_SCOMP].tech_req = 1;
    improvement_types[B_SMODULE].tech_req = 2;
    improvement_types[B_SSTRUCTURAL].tech_req = 3;
  }
  void TearDown() override
  {
    // The improvement table is global, so the links to advances 1 to 3 are cleared here to keep
    // them from reaching the next test.
    improvement_types[B_SCOMP].tech_req = 0;
    improvement_types[B_SMODULE].tech_req = 0;
    improvement_types[B_SSTRUCTURAL].tech_req = 0;
    ZyrGameTest::TearDown();
  }
};

} // namespace

// With no space parts known, the step depends on the year alone: 50 before -1000, 25 up to year 0,
// 20 up to 1000, 10 up to 1500, 5 up to 1750, 2 up to 1900 and 1 from then on.
TEST_F(Calendar, YearStepsWithoutSpaceParts)
{
  // The rows sit on both sides of each change of step: -1001 moves by 50 and -1000 by 25. Two rows
  // show that there is no year 0 in the count: -25 + 25 gives 0, which becomes 1, and year 1 is
  // taken as 0, so it moves to 20 and not 21.
  const std::pair<int, int> rows[] = {
      {-4000, -3950}, {-1001, -951}, {-1000, -975}, {-25, 1},     {-20, 5},
      {-1, 24},       {0, 20},       {1, 20},       {980, 1000},  {999, 1019},
      {1000, 1010},   {1490, 1500},  {1499, 1509},  {1500, 1505}, {1749, 1754},
      {1750, 1752},   {1899, 1901},  {1900, 1901},  {2500, 2501},
  };

  for (auto [year, next] : rows) {
    EXPECT_EQ(game_next_year(year), next) << year;
  }
}

// Known parts shorten the step: from year 1000 one part gives 5, two give 2 and three give 1,
// where the calendar alone would give 10. The parts are added one after another, so the order of
// the assignments matters.
TEST_F(Calendar, KnownSpacePartsSpeedUpTheCalendar)
{
  game.global_advances[3] = 1; /* structurals */
  EXPECT_EQ(game_next_year(1000), 1005);
  EXPECT_EQ(game_next_year(-3000), -2995);

  // A count of 2 still makes one known part. With the structurals that is two parts, hence a step
  // of 2.
  game.global_advances[1] = 2;
  EXPECT_EQ(game_next_year(1000), 1002);

  // All three parts are known now, but the step of 1 applies only after year 0. Earlier years keep
  // the step of 2, so -100 moves to -98 and year 1, taken as 0, moves to 2.
  game.global_advances[2] = 1;
  EXPECT_EQ(game_next_year(1000), 1001);
  EXPECT_EQ(game_next_year(1), 2); /* 1 is taken as 0: not after year 0 */
  EXPECT_EQ(game_next_year(0), 2);
  EXPECT_EQ(game_next_year(-100), -98);
  EXPECT_EQ(game_next_year(-2), 1); /* 0 becomes 1 */

  /* Without the space race the parts do not count. */
  game.spacerace = false;
  // All three advances are still known, yet the step is back to the 10 that the year alone gives.
  EXPECT_EQ(game_next_year(1000), 1010);
  game.spacerace = true;

  /* A part whose advance does not exist in the ruleset does not count. */
  advances[2].req[1] = A_LAST;
  // Advance 2 keeps its count in global_advances but now needs A_LAST, so its part drops out. Two
  // parts remain and the step is 2.
  EXPECT_EQ(game_next_year(1000), 1002);
}

// The year moves by the calendar's step, -20 + 25 = 5, while the turn goes up by one whatever the
// step is.
TEST_F(Calendar, AdvanceYearCountsTurns)
{
  game.year = -20;
  game.turn = 7;
  game_advance_year();
  EXPECT_EQ(game.year, 5);
  EXPECT_EQ(game.turn, 8);
}

namespace {

// Gives tests a set of players whose lists they may fill with local units, cities and connections.
// A test body's locals are gone by the time TearDown runs, so the lists have to be emptied before
// the base tear-down gets to the players.
class Slots : public ZyrGameTest {
protected:
  void TearDown() override
  {
    /* The fake units and cities below live on the stack. */
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      // Renumbering moves lists from slot to slot, so every slot is emptied, not just those a test
      // filled or those below nplayers.
      unit_list_unlink_all(&game.players[i].units);
      city_list_unlink_all(&game.players[i].cities);
      conn_list_unlink_all(&game.players[i].connections);
    }
    ZyrGameTest::TearDown();
  }
};

} // namespace

// Removes player 1 of the players 0 to 2 and closes the gap, so the record in slot 2 moves to slot
// 1. Lists, back pointers and heap blocks must follow it, and slot 2 must end up as a fresh,
// unused record.
TEST_F(Slots, RenumberingMovesRecordsAndRehomesTheirLists)
{
  // This is the address of slot 2, not of the player as such: after the move it refers to the
  // vacated slot, so the checks below fetch the records again.
  struct player *p2 = get_player(2);
  struct unit u1 {
  }, u2{};
  struct city c1 {};
  struct connection conn {};

  sz_strlcpy(p2->name, "Mover");
  p2->economic.gold = 321;
  p2->diplstates[0].type = DS_PEACE;
  u1.id = 11;
  u2.id = 12;
  c1.id = 13;
  unit_list_insert_back(&p2->units, &u1);
  unit_list_insert_back(&p2->units, &u2);
  city_list_insert_back(&p2->cities, &c1);
  // The connection points back at its player. Renumbering has to redirect this pointer to slot 1,
  // or it would be left on the reset record.
  conn.player = p2;
  conn_list_insert_back(&p2->connections, &conn);
  p2->is_connected = true;
  p2->island_improv =
      static_cast<Impr_Status *>(qv_calloc(4, sizeof(Impr_Status)));
  // Kept to compare addresses later: the block must be handed over as it is, not copied.
  Impr_Status *island = p2->island_improv;
  p2->attribute_block.data = qv_malloc(8);
  p2->attribute_block.length = 8;
  // The current player is the one about to move, so both the index and the pointer have to change
  // with it.
  game.player_idx = 2;
  game.player_ptr = p2;

  // Removal leaves slot 1 vacant and does not shift the later players. The renumbering call then
  // starts at that slot and lowers nplayers from 3 to 2.
  game_remove_player(get_player(1));
  game_renumber_players(1);

  // ASSERT, because the lookups below rely on slot 1 being in use.
  ASSERT_EQ(game.nplayers, 2);
  struct player *moved = get_player(1);
  EXPECT_EQ(moved->player_no, 1);
  EXPECT_STREQ(moved->name, "Mover");
  EXPECT_EQ(moved->economic.gold, 321);
  EXPECT_EQ(moved->diplstates[0].type, DS_PEACE);
  EXPECT_EQ(moved->island_improv, island);
  EXPECT_EQ(moved->attribute_block.length, 8);
  EXPECT_EQ(conn.player, moved);
  EXPECT_EQ(game.player_idx, 1);
  EXPECT_EQ(game.player_ptr, moved);

  /* The moved lists work in their new home. */
  std::vector<int> ids;
  unit_list_iterate(moved->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  EXPECT_EQ(ids, (std::vector<int>{11, 12}));
  // Iterating forward would not notice every stale link. Taking out the front unit and putting it
  // back changes the links at the list's head, and reading index -1, the last element, follows the
  // list from its other end.
  unit_list_unlink(&moved->units, &u1);
  unit_list_insert(&moved->units, &u1);
  EXPECT_EQ(unit_list_get(&moved->units, 0), &u1);
  EXPECT_EQ(unit_list_get(&moved->units, -1), &u2);
  EXPECT_EQ(city_list_get(&moved->cities, 0), &c1);
  EXPECT_EQ(conn_list_get(&moved->connections, 0), &conn);

  /* The vacated slot is reset and shares nothing with the moved one. */
  struct player *last = get_player(2);
  EXPECT_STREQ(last->name, "noname");
  EXPECT_STREQ(last->username, "Unassigned");
  EXPECT_FALSE(last->is_connected);
  EXPECT_FALSE(last->was_created);
  EXPECT_FALSE(last->ai.control);
  EXPECT_EQ(conn_list_size(&last->connections), 0);
  EXPECT_EQ(unit_list_size(&last->units), 0);
  // The moved record now owns both heap blocks. Null pointers here keep the two slots from freeing
  // the same memory.
  EXPECT_EQ(last->island_improv, nullptr);
  EXPECT_EQ(last->attribute_block.data, nullptr);
  struct unit other {};
  // An insertion into the vacated slot's list must not show up in the moved one, which still holds
  // its two units.
  unit_list_insert_back(&last->units, &other);
  EXPECT_EQ(unit_list_size(&moved->units), 2);
  unit_list_unlink_all(&last->units);
}

// Slot 2 is the last one in use, so no record lies above it to move down. The call just resets it
// and lowers nplayers to 2, while player 1, below the starting slot, keeps its name, index and
// pointer.
TEST_F(Slots, RenumberingFromTheLastSlotOnlyResetsIt)
{
  struct player *p1 = get_player(1), *p2 = get_player(2);
  struct connection conn {};

  // The connection and the two flags make the slot differ from a fresh one, so that the reset can
  // be seen.
  conn_list_insert_back(&p2->connections, &conn);
  p2->is_connected = true;
  p2->ai.control = true;
  game.player_idx = 1;
  game.player_ptr = p1;

  game_renumber_players(2);
  EXPECT_EQ(game.nplayers, 2);
  EXPECT_STREQ(p1->name, "Player1");
  EXPECT_STREQ(p2->name, "noname");
  EXPECT_EQ(conn_list_size(&p2->connections), 0);
  EXPECT_FALSE(p2->is_connected);
  EXPECT_FALSE(p2->ai.control);
  EXPECT_EQ(game.player_idx, 1);
  EXPECT_EQ(game.player_ptr, p1);
}

// initialize_globals fills global_wonders, which maps an improvement to the id of a city that has
// it. Cities a and b both hold wonder 5; player 2's list is walked after player 0's, so 302
// overwrites 301.
TEST_F(Slots, WonderTableKeepsTheCityMetLast)
{
  struct city a {
  }, b{}, c{};

  // Six types bring indexes 4 and 5 into the valid range.
  game.num_impr_types = 6;
  improvement_types[5].is_wonder = true;
  improvement_types[4].is_wonder = false;
  a.id = 301;
  b.id = 302;
  c.id = 303;
  a.improvements[5] = I_ACTIVE;
  b.improvements[5] = I_OBSOLETE; /* any status but none counts */
  c.improvements[4] = I_ACTIVE;
  city_list_insert_back(&get_player(0)->cities, &a);
  city_list_insert_back(&get_player(0)->cities, &c);
  city_list_insert_back(&get_player(2)->cities, &b);

  initialize_globals();
  EXPECT_EQ(game.global_wonders[5], 302);
  // City c has improvement 4, but it is not marked as a wonder, so the entry stays 0.
  EXPECT_EQ(game.global_wonders[4], 0);

  // The improvement table is global, so the mark is taken off again for later tests.
  improvement_types[5].is_wonder = false;
}

// Slots 0 to 2 are in use. An id must lie inside the slot array and also belong to a used slot;
// otherwise the answer is null, even for the extreme ints, which must never be used as an index.
TEST_F(Slots, CheckedPlayerLookup)
{
  EXPECT_EQ(get_player_checked(0), get_player(0));
  EXPECT_EQ(get_player_checked(2), get_player(2));
  EXPECT_EQ(get_player_checked(3), nullptr); /* unused slot */
  EXPECT_EQ(get_player_checked(-1), nullptr);
  EXPECT_EQ(get_player_checked(MAX_NUM_PLAYER_SLOTS), nullptr);
  EXPECT_EQ(get_player_checked(INT_MAX), nullptr);
  EXPECT_EQ(get_player_checked(INT_MIN), nullptr);
  EXPECT_FALSE(is_valid_player_id(255));
}

TEST_F(Slots, PlayerCounts)
{
  get_player(2)->ai.barbarian_type = LAND_BARBARIAN;
  // Setting barbarian_type by hand does not touch this count, so it is raised here. The three
  // players less one barbarian then give 2.
  game.nbarbarians = 1;
  EXPECT_EQ(get_num_human_and_ai_players(), 2);

  // The seven citizen kinds get the distinct values 1 to 7, which add up to 28. Leaving one out
  // would give a different total for each kind, and counting the wonders would give 128.
  struct player *p = get_player(0);
  p->score.happy = 1;
  p->score.content = 2;
  p->score.unhappy = 3;
  p->score.angry = 4;
  p->score.taxmen = 5;
  p->score.scientists = 6;
  p->score.elvis = 7;
  p->score.wonders = 100; /* not a citizen */
  EXPECT_EQ(total_player_citizens(p), 28);

  /* Removing the barbarian gives back its slot count. */
  game_remove_player(get_player(2));
  EXPECT_EQ(game.nbarbarians, 0);
}

// translate_data_names keeps the raw text in the *_orig member and strips a leading qualifier such
// as "?tech:" from the shown name. A name without a qualifier, such as "Zeds", passes through as
// it is.
TEST_F(Slots, TranslatedNamesLoseTheirQualifier)
{
  // Two types make advance 1 part of the range.
  game.num_tech_types = 2;
  sz_strlcpy(advances[1].name, "?tech:Bronze Working");
  sz_strlcpy(nations[0].name, "?nation:Zed");
  sz_strlcpy(nations[0].name_plural, "Zeds");
  // An empty name is set up on purpose: it has to stay empty both as shown and as the original.
  tile_types[T_OCEAN].special_2_name[0] = '\0';

  translate_data_names();
  EXPECT_STREQ(advances[1].name, "Bronze Working");
  EXPECT_STREQ(advances[1].name_orig, "?tech:Bronze Working");
  EXPECT_STREQ(nations[0].name, "Zed");
  EXPECT_STREQ(nations[0].name_orig, "?nation:Zed");
  EXPECT_STREQ(nations[0].name_plural_orig, "Zeds");
  EXPECT_STREQ(tile_types[T_OCEAN].terrain_name, "Ocean");
  EXPECT_STREQ(tile_types[T_OCEAN].special_2_name, "");
  EXPECT_STREQ(tile_types[T_OCEAN].special_2_name_orig, "");
  // Both searches ignore case. The first goes by the shown name, the second by the original, so it
  // needs the qualifier.
  EXPECT_EQ(find_nation_by_name("zed"), 0);
  EXPECT_EQ(find_nation_by_name_orig("?nation:zed"), 0);
}
