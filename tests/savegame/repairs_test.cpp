/* Hand-edited saved games: each repair the loader makes and each file it
 * refuses, a refused "load" that keeps the game the server had, and -f
 * with a refused file ending the server. */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "harness.h"
#include "id_alloc.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "savegame_fixture.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"
#include "worklist.h"

namespace {

/* The line "name=..." of the section replaced by "name=value" (or removed
 * for a value of none); a missing line is added at the section's end. */
std::string set_entry(const std::string &text, const std::string &section,
                      const std::string &name, const char *value)
{
  std::istringstream in(text);
  std::ostringstream out;
  std::string line, current;
  bool done = false;

  // Runs before current moves on to a new header and once more after the last line, because only
  // then is it known that the section lacked the entry. A value of nullptr adds nothing, and a
  // section that is not in the text is not created.
  auto add_missing = [&]() {
    if (current == section && !done && value) {
      out << name << "=" << value << "\n";
      done = true;
    }
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      add_missing();
      // For "[player0]" the bracket is found at 8, so substr(1, 7) gives "player0". The call above
      // has to come first, as it still needs the name of the section that ends here.
      current = line.substr(1, line.find(']') - 1);
    } else if (current == section && line.rfind(name + "=", 0) == 0) {
      // The "=" in the searched prefix keeps "t000" from matching a longer name that merely starts
      // the same way. Setting done even for a removed line stops add_missing from putting the
      // entry back. The value is written verbatim, so callers bring the quotes of a string value
      // themselves.
      done = true;
      if (value) {
        out << name << "=" << value << "\n";
      }
      continue;
    }
    out << line << "\n";
  }
  add_missing();
  return out.str();
}

/* The savefile options without one of them. */
std::string drop_option(const std::string &text, const std::string &option)
{
  const std::string key = "options=\"";
  const size_t at = text.find("[savefile]");
  // The search starts at the section header, so an "options" entry of an earlier section is not
  // taken. The text has to hold [savefile] with a quoted options list after it.
  const size_t begin = text.find(key, at) + key.size();
  const size_t end = text.find('"', begin);
  // The space at both ends lets the first and last option match " option " like those in the
  // middle, and keeps an option from matching inside a longer word.
  std::string options = " " + text.substr(begin, end - begin) + " ";
  const size_t pos = options.find(" " + option + " ");

  if (pos != std::string::npos) {
    // Takes the leading space and the word but leaves the trailing space: dropping "b" from " a b
    // c " leaves " a c ", which the next step trims to "a c".
    options.erase(pos, option.size() + 1);
  }
  options = options.substr(1, options.size() - 2);
  return text.substr(0, begin) + options + text.substr(end);
}

// A row of the table in the order name, prepare, edit, refusal, check. prepare may be nullptr;
// edit is called without a test and so must be set; check is called just for rows whose refusal is
// nullptr, which is why the refused rows leave it out.
struct LoadCase {
  const char *name;
  /* Changes to the game before it is saved. */
  std::function<void()> prepare;
  /* Changes to the saved text. */
  std::function<std::string(const std::string &)> edit;
  /* Empty: the file loads and check holds; else the reason names this. */
  const char *refusal;
  std::function<void()> check;
};

struct city *city_at(int x, int y)
{
  return map_get_city(x, y);
}

// Gives nullptr when the player has no unit of the type, so a caller has to be sure of the unit or
// assert it before use.
struct unit *first_unit_of_type(struct player *pplayer, const char *type)
{
  unit_list_iterate(&pplayer->units, punit) {
    if (punit->type == find_unit_type_by_name(type)) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

/* The city's worker (off the centre) moves to the map tile; the tile
 * records the city only when it claims it. */
void move_worker(struct city *pcity, int x, int y, bool claim)
{
  // Takes all workers off the centre away, yet just one is put back below. The city must therefore
  // have a single such worker, or its citizens no longer add up to its size and the loader refuses
  // the file for that instead.
  city_map_iterate(cx, cy) {
    if (!is_city_center(cx, cy) && pcity->city_map[cx][cy] == C_TILE_WORKER) {
      set_worker_city(pcity, cx, cy, C_TILE_EMPTY);
    }
  } city_map_iterate_end;
  int cx, cy;

  // A failed assertion here leaves this helper, not the test that called it.
  ASSERT_TRUE(map_to_city_map(&cx, &cy, pcity, x, y));
  if (claim) {
    set_worker_city(pcity, cx, cy, C_TILE_WORKER);
  } else {
    // Writes the city's own map alone, going round set_worker_city, so the tile goes on naming
    // whichever city held it before. That is how two cities come to claim one tile.
    pcity->city_map[cx][cy] = C_TILE_WORKER;
  }
}

// The edit for rows whose change is made in the game by prepare, since load_edited calls edit
// whether or not there is anything to change in the text.
std::string same(const std::string &text)
{
  return text;
}

/* Player 0 knows one advance more than the rules have. */
std::string advances_past_the_rules(const std::string &text)
{
  // The inner quotes belong to the entry's value. All 201 characters are '1', so the known
  // advances are set before the surplus one is met, which the next-game test below relies on. The
  // temporary string lives until set_entry has returned, so the c_str() pointer stays valid.
  return set_entry(text, "player0", "invs",
                   ("\"" + std::string(201, '1') + "\"").c_str());
}

/* Saves the game in place, edits the saved text and loads it; true when
 * loaded, else the reason in *error. */
bool load_edited(const std::function<std::string(const std::string &)> &edit,
                 std::string *error)
{
  SaveScratch scratch;
  const std::string path = scratch.file("edited.sav");

  // "not saved" contains none of the refusal texts in the table, so a failed save cannot pass for
  // the refusal a row expects.
  if (!save_game_to(path, 0)) {
    *error = "not saved";
    return false;
  }
  const std::string text = edit(read_saved_text(path));

  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the load below opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return load_game_from(path, error);
}

// The tests are numbered by position in this table, so a row put in the middle renumbers those
// after it; the name shows up through SCOPED_TRACE.
const LoadCase CASES[] = {
    /* Repairs. */
    {"two cities work one tile: the second gets an entertainer",
     [] {
       /* Each city's one worker goes to (4, 5); only the western city
        * holds the tile. */
       move_worker(city_at(2, 4), 4, 5, true);
       // Tile (4, 5) is two columns east of the first city and two west of this one, within reach
       // of both. The first call has claimed it, so the file shows two workers on a tile that
       // belongs to the western city.
       move_worker(city_at(6, 4), 4, 5, false);
     },
     same, nullptr,
     [] {
       EXPECT_EQ(map_get_tile(4, 5)->worked, city_at(2, 4));
       int cx, cy;

       ASSERT_TRUE(map_to_city_map(&cx, &cy, city_at(6, 4), 4, 5));
       EXPECT_NE(city_at(6, 4)->city_map[cx][cy], C_TILE_WORKER);
     }},
    {"an alliance that cannot be is reduced to peace",
     [] {
       // Player 0 is allied with both sides of the war between 2 and 3. The loader has to give up
       // one of the two alliances: the one with 2 becomes peace and the one with 3 stays.
       TestWorld::set_diplstate(get_player(0), get_player(2), DS_ALLIANCE);
       TestWorld::set_diplstate(get_player(0), get_player(3), DS_ALLIANCE);
       TestWorld::set_diplstate(get_player(2), get_player(3), DS_WAR);
     },
     same, nullptr,
     [] {
       // Both directions are checked because each player keeps its own entry about the other.
       EXPECT_EQ(get_player(2)->diplstates[0].type, DS_PEACE);
       EXPECT_EQ(get_player(0)->diplstates[2].type, DS_PEACE);
       EXPECT_EQ(get_player(0)->diplstates[3].type, DS_ALLIANCE);
     }},
    {"a unit that cannot continue its activity becomes idle",
     [] {
       struct unit *punit = first_unit_of_type(get_player(1), "Archers");

       ASSERT_NE(punit, nullptr);
       // Set directly on the unit, past whatever a normal order would check, so that the save
       // holds a state the loader has to put right.
       punit->activity = ACTIVITY_POLLUTION;
     },
     same, nullptr,
     [] {
       struct unit *punit = first_unit_of_type(get_player(1), "Archers");

       ASSERT_NE(punit, nullptr);
       EXPECT_EQ(punit->activity, ACTIVITY_IDLE);
     }},
    {"a ground unit at sea without a transporter is bounced",
     [] {
       struct unit *punit = first_unit_of_type(get_player(1), "Archers");

       ASSERT_NE(punit, nullptr);
       // The unlinking comes before the new coordinates, as the old tile is looked up through
       // punit->x and punit->y. Afterwards the position and the tile's unit list agree again,
       // leaving the missing transporter as the oddity.
       unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
       punit->x = 8;
       punit->y = 8;
       unit_list_insert(&map_get_tile(8, 8)->units, punit);
     },
     same, nullptr,
     [] { EXPECT_EQ(unit_list_size(&map_get_tile(8, 8)->units), 0); }},
    {"a worklist is cut at an entry the rules no longer have",
     [] {
       struct city *c0 = city_at(2, 4);

       // An entry is a kind and an id, so both arrays are set. Slot 3 is the fourth entry; the
       // slots 0 to 2 before it survive, hence the expected length of 3.
       c0->worklist.wlefs[3] = WEF_UNIT;
       c0->worklist.wlids[3] = U_LAST - 1;
     },
     same, nullptr,
     [] { EXPECT_EQ(worklist_length(&city_at(2, 4)->worklist), 3); }},
    {"a dead player's counts are ignored and it sees the whole map",
     [] { get_player(1)->is_alive = false; }, same, nullptr,
     [] {
       // prepare changes the flag and nothing else, so the units of player 1 are still in the game
       // when it is saved; the loader is what leaves them out.
       EXPECT_EQ(unit_list_size(&get_player(1)->units), 0);
       EXPECT_EQ(city_list_size(&get_player(1)->cities), 0);
       EXPECT_GT(map_get_seen(8, 8, get_player(1)), 0);
     }},
    {"a city founded in the turn of the save has bought",
     [] { city_at(12, 3)->turn_founded = game.turn; }, same, nullptr,
     [] {
       EXPECT_TRUE(city_at(12, 3)->did_buy);
       EXPECT_EQ(city_at(12, 3)->turn_founded, game.turn);
     }},
    {"diplomat chance of the old scale is converted", nullptr,
     [](const std::string &t) {
       // Both edits are needed: the missing option marks the number as one of the old scale, and 2
       // on that scale is expected to become 90.
       return set_entry(drop_option(t, "diplchance_percent"), "game",
                        "diplchance", "2");
     },
     nullptr, [] { EXPECT_EQ(game.diplchance, 90); }},
    {"a save name outside the server's directory falls back to the default",
     nullptr,
     [](const std::string &t) {
       // A bad save name is repaired and the game still loads, unlike the bad ruleset directory
       // further down, which refuses the file.
       return set_entry(t, "game", "save_name", "\"../../tmp/evil\"");
     },
     nullptr, [] { EXPECT_STREQ(game.save_name, "zyrgame"); }},
    {"version 10900 still loads", nullptr,
     [](const std::string &t) {
       // Together with 10899 among the refusals this pins the oldest accepted version from both
       // sides.
       return set_entry(t, "game", "version", "10900");
     },
     nullptr, [] { EXPECT_EQ(game.nplayers, SAVE_FIXTURE_PLAYERS); }},

    /* Refusals. */
    {"version 10899 is too old", nullptr,
     [](const std::string &t) {
       return set_entry(t, "game", "version", "10899");
     },
     "too old", nullptr},
    {"a random index outside 0..55", nullptr,
     [](const std::string &t) {
       return set_entry(t, "random", "index_J", "56");
     },
     "random.index_J", nullptr},
    {"a player limit past its range that the players do not reach", nullptr,
     [](const std::string &t) {
       // The expected text is "maxplayers" without the underscore: the refusal is matched by how
       // the message names the limit, not by the name of the entry.
       return set_entry(t, "game", "max_players", "31");
     },
     "maxplayers", nullptr},
    {"more players than slots", nullptr,
     [](const std::string &t) {
       return set_entry(t, "game", "nplayers", "33");
     },
     "game.nplayers", nullptr},
    {"destroyed wonders past the building types", nullptr,
     [](const std::string &t) {
       // The zeros mark no wonder as destroyed, so the length of the string alone has to cause the
       // refusal.
       return set_entry(t, "game", "destroyed_wonders",
                        ("\"" + std::string(201, '0') + "\"").c_str());
     },
     "destroyed_wonders", nullptr},
    {"advances past the number of advances", nullptr, advances_past_the_rules,
     "player0.invs", nullptr},
    {"shared vision past the player slots", nullptr,
     [](const std::string &t) {
       // The string has 34 characters, with the one set flag at index 33.
       return set_entry(t, "player0", "gives_shared_vision",
                        ("\"" + std::string(33, '0') + "1\"").c_str());
     },
     "gives_shared_vision", nullptr},
    {"a nation the rules do not have", nullptr,
     [](const std::string &t) {
       return set_entry(t, "player0", "nation", "\"Nowhereland\"");
     },
     "player0.nation", nullptr},
    {"a government the rules do not have", nullptr,
     [](const std::string &t) {
       return set_entry(t, "player0", "government", "99");
     },
     "player0.government", nullptr},
    {"a city style the rules do not have", nullptr,
     [](const std::string &t) {
       return set_entry(t, "player0", "city_style", "99");
     },
     "player0.city_style", nullptr},
    {"a unit type the rules do not have",
     [] { first_unit_of_type(get_player(1), "Archers")->type = U_LAST - 1; },
     same, "type", nullptr},
    {"an activity that does not exist",
     [] {
       first_unit_of_type(get_player(1), "Archers")->activity =
           ACTIVITY_UNKNOWN;
     },
     same, "activity", nullptr},
    {"a route position off the map",
     [] {
       struct unit *punit = nullptr;

       // The loop has no early exit, so the last unit with a route is taken; the assertion below
       // guards against a fixture without one.
       unit_list_iterate(&get_player(0)->units, candidate) {
         if (candidate->pgr) {
           punit = candidate;
         }
       } unit_list_iterate_end;
       ASSERT_NE(punit, nullptr);
       // The step at first_index is changed because it belongs to the part of the route in use,
       // whereas other slots of pos need not be.
       punit->pgr->pos[punit->pgr->first_index].y = 99;
     },
     same, "goto_route", nullptr},
    {"a worker off the map",
     [] {
       show_area(get_player(2), 2, 1, 3);
       create_city(get_player(2), 2, 1, "Northcape_on_the_Cliffs_xxxx");
       struct city *pcity = city_at(2, 1);

       ASSERT_NE(pcity, nullptr);
       /* City map row 0 lies above the map's top row. */
       pcity->city_map[2][0] = C_TILE_WORKER;
     },
     same, "workers", nullptr},
    {"citizens that do not add up to the city size",
     [] { city_at(2, 4)->ppl_elvis += 1; }, same, "workers", nullptr},
    {"an unknown terrain letter", nullptr,
     [](const std::string &t) {
       // One bad letter heads an otherwise ordinary row, so the refusal is about the letter.
       return set_entry(t, "map", "t000", "\"Z...............\"");
     },
     "Unknown terrain type", nullptr},
    {"an unknown hex digit", nullptr,
     [](const std::string &t) {
       return set_entry(t, "map", "l000", "\"Z000000000000000\"");
     },
     "Unknown hex value", nullptr},
    {"the classic terrain rules", nullptr,
     [](const std::string &t) {
       // Without the rulesetdir option the loader goes by the separate ruleset entries, so the
       // option has to go for this one to count. If the entry is absent, set_entry adds it at the
       // end of the section.
       return set_entry(drop_option(t, "rulesetdir"), "game",
                        "ruleset.terrain", "\"classic\"");
     },
     "classic", nullptr},
    {"a ruleset directory outside the data path", nullptr,
     [](const std::string &t) {
       return set_entry(t, "game", "rulesetdir", "\"../../etc\"");
     },
     "rulesetdir", nullptr},
    {"an attribute block whose parts do not add up", nullptr,
     [](const std::string &t) {
       // The total is changed while the stored parts keep their text, so the two disagree.
       return set_entry(t, "player0", "attribute_v2_block_length_quoted",
                        "16300");
     },
     "attribute", nullptr},
};

class SavegameHandEdited : public SavegameTest,
                           public ::testing::WithParamInterface<size_t> {};

TEST_P(SavegameHandEdited, RepairsOrRefuses)
{
  const LoadCase &c = CASES[GetParam()];

  SCOPED_TRACE(c.name);
  build_everything_game();
  // An empty std::function throws when called, hence the test for rows without a prepare.
  if (c.prepare) {
    c.prepare();
  }
  std::string error;
  const bool loaded = load_edited(c.edit, &error);

  if (c.refusal) {
    EXPECT_FALSE(loaded);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
  } else {
    // Stops here on a failed load, as check would otherwise look at a game that did not come from
    // the file.
    ASSERT_TRUE(loaded) << error;
    c.check();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SavegameHandEdited,
                         ::testing::Range<size_t>(0, std::size(CASES)));

/* A game set up after a load, refused or not, holds nothing of the
 * loaded game: no advance, no count of advances, no id taken. */
struct NextGameCase {
  const char *name;
  std::function<std::string(const std::string &)> edit;
  // Whether load_edited is expected to succeed. The checks after it are the same either way.
  bool loads;
};

const NextGameCase NEXT_GAME_CASES[] = {
    {"a load", same, true},
    {"a load refused after every advance was read", advances_past_the_rules,
     false},
};

class SavegameNextGame : public SavegameTest,
                         public ::testing::WithParamInterface<size_t> {};

TEST_P(SavegameNextGame, HoldsNothingOfTheLoadedGame)
{
  const NextGameCase &c = NEXT_GAME_CASES[GetParam()];

  SCOPED_TRACE(c.name);
  build_everything_game();
  // The ids are gathered before the load, from the same cities and units that go into the saved
  // file, so they are the ones a load takes.
  std::vector<int> ids;

  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      ids.push_back(pcity->id);
    } city_list_iterate_end;
    unit_list_iterate(&pplayer->units, punit) {
      ids.push_back(punit->id);
    } unit_list_iterate_end;
  } players_iterate_end;
  // Without ids the last loop would pass having checked nothing.
  ASSERT_FALSE(ids.empty());
  std::string error;

  ASSERT_EQ(load_edited(c.edit, &error), c.loads) << error;

  // The old world is destroyed before the new one is made. Assigning alone would construct the new
  // TestWorld first and run the old one's destructor after it, on top of the game just set up.
  world_.reset();
  world_ = std::make_unique<TestWorld>(world());
  players_iterate(pplayer) {
    const struct player_research &r = pplayer->research;

    EXPECT_EQ(r.techs_researched, 0) << pplayer->player_no;
    for (int t = A_FIRST; t < game.num_tech_types; t++) {
      EXPECT_NE(get_invention(pplayer, t), TECH_KNOWN)
          << pplayer->player_no << " " << t;
    }
    // The counts by flag are stored apart from the advances themselves, so they could outlive a
    // reset that cleared the advances.
    for (int flag = 0; flag < TF_LAST; flag++) {
      EXPECT_EQ(r.num_known_tech_with_flag[flag], 0)
          << pplayer->player_no << " " << flag;
    }
  } players_iterate_end;
  for (int id : ids) {
    EXPECT_FALSE(is_id_allocated(id)) << id;
  }
  /* The fixture game built again is the one built before the load. */
  build_everything_game();
  // Tile (2, 4) is where the western city stands; a railroad there would mean something of the
  // loaded game had reached the new one.
  EXPECT_EQ(map_get_special(2, 4) & S_RAILROAD, 0);
}

INSTANTIATE_TEST_SUITE_P(Loads, SavegameNextGame,
                         ::testing::Range<size_t>(0,
                                                  std::size(NEXT_GAME_CASES)));

class SavegameLoadCommand : public SavegameTest {};

TEST_F(SavegameLoadCommand, ARefusedLoadKeepsTheGameAndMinusFExits)
{
  build_everything_game();
  SaveScratch scratch;
  const std::string good = scratch.file("good.sav");
  const std::string bad = scratch.file("bad.sav");

  ASSERT_TRUE(save_game_to(good, 0));
  const std::string text = read_saved_text(good);

  std::ofstream(bad, std::ios::binary)
      << set_entry(text, "random", "index_K", "77");

  {
    // The inner scope ends this server before the second one is run with the bad file.
    e2e::Server server({"-f", good});

    ASSERT_TRUE(server.started()) << server.output();
    // Taken before the command is sent, so that the waits below match what the load prints and not
    // the output of the start.
    size_t from = server.output().size();

    server.console("load " + bad);
    EXPECT_TRUE(server.wait_for_output("Couldn't load savefile", 20000, from))
        << server.output();
    EXPECT_TRUE(server.wait_for_output("random.index_K", 5000, from))
        << server.output();
    // Saving from the running server and comparing with the good file shows that the refused load
    // changed nothing on its way to the bad entry.
    EXPECT_EQ(
        first_difference(comparable_lines(save_in_server(server, "kept.sav")),
                         comparable_lines(text)),
        "");
    EXPECT_TRUE(server.running());
  }

  const e2e::CommandResult result = e2e::run_server_command(
      {"-f", bad, "-p", std::to_string(e2e::free_loopback_port())}, 20000);

  EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
}

} // namespace

namespace {

/* The lines of the section, from its header to the next one. */
std::string section_text(const std::string &text, const std::string &section)
{
  // The closing bracket and newline make the header match whole, so "player1" does not find
  // "[player10]".
  const size_t start = text.find("[" + section + "]\n");

  if (start == std::string::npos) {
    return "";
  }

  // end is the newline before the next header, and end + 1 - start keeps that newline in the
  // result. The last section has no such header and runs to the end of the text.
  const size_t end = text.find("\n[", start + 1);

  return text.substr(start, end == std::string::npos ? std::string::npos
                                                     : end + 1 - start);
}

/* A file that is not a section file at all, one whose gzip stream is
 * broken and one that gives a section twice: the console's load refuses
 * each, and with -f the server ends with status 1 and the reason instead
 * of starting a new game. */
TEST_F(SavegameLoadCommand, BrokenOrDoubledFilesAreRefusedAndMinusFExits)
{
  build_everything_game();
  SaveScratch scratch;
  const std::string good = scratch.file("good.sav");

  ASSERT_TRUE(save_game_to(good, 0));
  const std::string text = read_saved_text(good);
  const std::string player1 = section_text(text, "player1");

  // With an empty section twice.sav would hold nothing twice and the case would lose its point.
  ASSERT_FALSE(player1.empty());

  struct Case {
    const char *file;
    std::string bytes;
    const char *said; /* in the -f run's output */
  };
  // The gzip bytes are given with their length of 10 because they contain zeros, at which a plain
  // conversion from a literal would stop. In twice.sav the appended section repeats player1 from
  // its first entry, so the message names player1.name.
  const Case cases[] = {
      {"syntax.sav", text + "[unclosed\nname=\"x\n", "Couldn't load savefile"},
      {"gzip.sav.gz",
       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)
           + std::string(300, '\x55'),
       "Couldn't load savefile"},
      {"twice.sav", text + "\n" + player1,
       "The entry player1.name is given twice."},
  };

  for (const Case &c : cases) {
    const std::string path = scratch.file(c.file);

    std::ofstream(path, std::ios::binary) << c.bytes;

    const e2e::CommandResult result = e2e::run_server_command(
        {"-f", path, "-p", std::to_string(e2e::free_loopback_port())}, 20000);

    EXPECT_EQ(result.exit_status, 1) << c.file << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.said), std::string::npos)
        << c.file << result.out << result.err;
  }

  std::string error;

  // The same file is loaded in this process as well, where the reason can be read from error
  // instead of the server's output.
  EXPECT_FALSE(load_game_from(scratch.file("twice.sav"), &error));
  EXPECT_NE(error.find("The entry player1.name is given twice."),
            std::string::npos)
      << error;
  /* The file itself loads. */
  EXPECT_TRUE(load_game_from(good, &error)) << error;
}

} // namespace
