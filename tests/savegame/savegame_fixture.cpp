/* The fixture game of the saved-game tests (savegame_fixture.h). */
#include "savegame_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "harness.h"
#include "improvement.h"
#include "ioz.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "player.h"
#include "registry.h"
#include "savegame.h"
#include "spaceship.h"
#include "srv_main.h"
#include "team.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"
#include "worklist.h"

namespace {

/* Entries a load computes anew from the rest of the game, so that a game
 * loaded and saved again may hold other values: none so far. */
const char *const DERIVED_ENTRIES[] = {
    nullptr,
};

// The EXPECT only marks the test as failed and the number is still returned, so the ruleset in use
// must define each name asked for here.
int unit_type_named(const char *name)
{
  const int type = find_unit_type_by_name(name);

  EXPECT_TRUE(unit_type_exists(type)) << name;
  return type;
}

/* A full worklist of things that exist in the rules. */
void fill_worklist(struct worklist *pwl)
{
  // Even slots take buildings and odd slots take unit types, each kind with its own counter. Slots
  // 0, 2 and 4 get the first three improvements that exist and are no wonders, slots 1, 3 and 5
  // the first three unit types. The counter moves past each entry used, so nothing repeats. The
  // searches have no upper limit and rely on the rules having enough of both kinds.
  init_worklist(pwl);
  int impr = 0, type = 0;

  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    if (i % 2 == 0) {
      while (!improvement_exists(impr) || is_wonder(impr)) {
        impr++;
      }
      ASSERT_TRUE(worklist_append(pwl, impr++, false));
    } else {
      while (!unit_type_exists(type)) {
        type++;
      }
      ASSERT_TRUE(worklist_append(pwl, type++, true));
    }
  }
}

// The route must hold at least one tile, since its last one becomes the goto destination. The unit
// takes over the route and its array of positions.
void give_route(struct unit *punit, const std::vector<map_position> &route)
{
  auto *pgr =
      static_cast<struct goto_route *>(qv_malloc(sizeof(struct goto_route)));
  const int n = static_cast<int>(route.size());

  // One slot more than there are tiles: with exactly n slots last_index would come round to
  // first_index, and a full ring would look like an empty one.
  pgr->pos = static_cast<struct map_position *>(
      qv_malloc(static_cast<size_t>(n + 1) * sizeof(struct map_position)));
  /* A ring that does not start at slot 0. */
  pgr->length = n + 1;
  // For the four tiles given to the archers, length is 5 and first_index 2. The tiles land in
  // slots 2, 3, 4 and 0, and last_index is (2 + 4) % 5 = 1, so the route wraps and code that reads
  // the slots from 0 upwards gets the wrong order. The modulo keeps the start in range for short
  // routes.
  pgr->first_index = 2 % pgr->length;
  for (int i = 0; i < n; i++) {
    pgr->pos[(pgr->first_index + i) % pgr->length] =
        route[static_cast<size_t>(i)];
  }
  pgr->last_index = (pgr->first_index + n) % pgr->length;
  punit->pgr = pgr;
  set_unit_activity(punit, ACTIVITY_GOTO);
  punit->goto_dest.x = route.back().x;
  punit->goto_dest.y = route.back().y;
}

} // namespace

world_options SavegameTest::world() const
{
  world_options o;

  o.rules = world_rules::default_ruleset;
  // The builder reaches for players 16 and 17 by number, so it can't run with fewer.
  o.nplayers = SAVE_FIXTURE_PLAYERS;
  o.fogofwar = true;
  o.captures = false;
  o.seed = 20261227;
  return o;
}

// The order matters: players come before their cities, and cities before the units that carry a
// city's id. A failed ASSERT leaves this function at once with the game half built, but the
// calling test goes on unless it checks for the failure.
void build_everything_game()
{
  struct player *p0 = get_player(0), *p1 = get_player(1), *p2 = get_player(2);

  game.turn = 42;
  game.year = -1200;
  game.tech = 0;
  game.natural_city_names = false;
  sz_strlcpy(game.allow_take, "Hh");
  map.tinyisles = true;
  map.separatepoles = false;
  map.grasssize = 40;
  map.have_specials = true;
  game.save_name[0] = 'q';

  players_iterate(pplayer) {
    // Two digits keep the names equally long for all 18 players: player 7 becomes
    // Leader07_of_the_western_marches_x, 33 characters, written within the size of the field.
    my_snprintf(pplayer->name, sizeof(pplayer->name), "Leader%02d_%s",
                pplayer->player_no, "of_the_western_marches_x");
    my_snprintf(pplayer->username, sizeof(pplayer->username), "user%02d",
                pplayer->player_no);
    pplayer->government = game.default_government;
    pplayer->city_style = 0;
    // The first value differs by player, 50 for player 0 and 67 for player 17, so players mixed up
    // by a load would show. The other three add up to 100.
    pplayer->economic = {50 + pplayer->player_no, 40, 50, 10};
    pplayer->research.researching = A_FIRST;
    pplayer->ai.tech_goal = A_UNSET;
    pplayer->reputation = 1000;
  } players_iterate_end;

  /* Advances, with one above slot 16. */
  for (int t = A_FIRST; t < game.num_tech_types && t < 20; t++) {
    // Leaving out multiples of 3 gives gaps in the known advances: above slot 15, numbers 16, 17
    // and 19 can be known, while 18 is not.
    if (tech_exists(t) && t % 3 != 0) {
      set_invention(p0, t, TECH_KNOWN);
    }
  }
  update_research(p0);
  p0->research.bulbs_researched = 17;
  p0->future_tech = 0;

  /* Teams, a cease-fire, shared vision. */
  team_add_player(p0, "The_Northern_Alliance_Team");
  team_add_player(p1, "The_Northern_Alliance_Team");
  TestWorld::set_diplstate(p0, p1, DS_PEACE);
  TestWorld::set_diplstate(p0, p2, DS_CEASEFIRE);
  // Each side keeps its own countdown, so it is set in both directions, after the cease-fire
  // itself.
  p0->diplstates[2].turns_left = 9;
  p2->diplstates[0].turns_left = 9;
  // Bit n stands for player n, so this mask of 6 means embassies with players 1 and 2. It replaces
  // the bits set before.
  p0->embassy = (1u << 1) | (1u << 2);
  give_shared_vision(p0, p1);

  /* Specials with fallout, and pollution, before anybody
   * sees them. */
  map_set_special(3, 2, S_FALLOUT);
  map_set_special(3, 3, S_POLLUTION);
  map_set_special(5, 5, S_ROAD);

  /* Cities, where their founders saw the land. */
  show_area(p0, 2, 4, 3);
  show_area(p0, 6, 4, 3);
  show_area(p1, 12, 3, 3);
  // The three names are padded to the same length, 28 characters.
  create_city(p0, 2, 4, "Westbury_on_the_Long_River_x");
  create_city(p0, 6, 4, "Eastmarch_of_the_Plains_xxxx");
  create_city(p1, 12, 3, "Harbourtown_by_the_Bay_xxxxx");
  // The cities are fetched back from their tiles, and the ASSERT below stops before a missing one
  // is used.
  struct city *c0 = map_get_city(2, 4);
  struct city *c1 = map_get_city(6, 4);
  struct city *c2 = map_get_city(12, 3);

  ASSERT_TRUE(c0 && c1 && c2);
  c0->turn_founded = 30;
  c1->turn_founded = 35;
  c0->food_stock = 11;
  c0->shield_stock = 7;
  c1->did_buy = true;
  fill_worklist(&c0->worklist);
  // The route joins cities of two different players, so each end refers to a city in another
  // player's part of the game.
  establish_trade_route(c0, c2);
  city_add_improvement(c0, B_BARRACKS);

  /* A destroyed wonder. */
  game.global_wonders[B_PYRAMIDS] = -1;

  /* Units: a goto route, a patrol, a boat with cargo at sea. */
  const int settlers = unit_type_named("Founders");
  const int archers = unit_type_named("Archers");
  const int boat = unit_type_named("Longboat");
  struct unit *u0 = create_unit(p0, 2, 4, archers, true, c0->id, -1);
  struct unit *u1 = create_unit(p0, 2, 4, settlers, false, c0->id, -1);

  ASSERT_TRUE(u0 && u1);
  // The path starts beside the unit's own tile (2, 4), takes one adjacent tile at a time and ends
  // in the second city at (6, 4).
  give_route(u0, {{3, 4}, {4, 5}, {5, 4}, {6, 4}});
  u1->moved = true;
  struct unit *ship = create_unit(p0, 4, 3, boat, false, c0->id, -1);

  ASSERT_TRUE(ship);
  for (int i = 0; i < 2; i++) {
    // Cargo stands on the ship's tile and points to it by id, so the ship has to exist first. It
    // passes 0 where the other units pass the id of a city.
    struct unit *cargo = create_unit(p0, 4, 3, archers, false, 0, -1);

    ASSERT_TRUE(cargo);
    cargo->transported_by = ship->id;
    set_unit_activity(cargo, ACTIVITY_SENTRY);
  }
  struct unit *u2 = create_unit(p1, 12, 4, archers, false, c2->id, -1);

  ASSERT_TRUE(u2);
  set_unit_activity(u2, ACTIVITY_FORTIFIED);

  /* Knowledge of the high slots; a remembered city behind the fog. */
  map_set_known(12, 3, get_player(16));
  map_set_known(2, 4, get_player(17));
  // The tile becomes known to player 2 before the city on it is written into that player's memory.
  map_set_known(2, 4, p2);
  update_dumb_city(p2, c0);

  /* A launched spaceship. */
  struct player_spaceship *ship1 = &p1->spaceship;

  // The totals have to agree with the parts: 4 structurals are the four entries marked in
  // structure, 2 components are one fuel and one propulsion, and 3 modules are one each of
  // habitation, life support and solar panels.
  ship1->state = SSHIP_LAUNCHED;
  ship1->structurals = 4;
  ship1->components = 2;
  ship1->modules = 3;
  ship1->fuel = 1;
  ship1->propulsion = 1;
  ship1->habitation = 1;
  ship1->life_support = 1;
  ship1->solar_panels = 1;
  for (int i = 0; i < 4; i++) {
    ship1->structure[i] = true;
  }
  ship1->launch_year = -1250;

  /* An attribute block over 5000 bytes. */
  p0->attribute_block.length = 5432;
  p0->attribute_block.data = qv_malloc(5432);
  for (int i = 0; i < 5432; i++) {
    // The bytes run 3, 10, 17 and so on, reach 255 at index 36 and go on with 6. As 7 is odd, each
    // run of 256 bytes holds every value once, zero included, so the block can't pass through code
    // that treats it as a string.
    static_cast<unsigned char *>(p0->attribute_block.data)[i] =
        static_cast<unsigned char>((i * 7 + 3) & 0xff);
  }
}

bool save_game_to(const std::string &path, int compression)
{
  struct section_file file;

  section_file_init(&file);
  game_save(&file);
  // The result is kept so that the section file is freed on success and failure alike.
  const bool ok = section_file_save(&file, path.c_str(), compression);

  section_file_free(&file);
  return ok;
}

bool load_game_from(const std::string &path, std::string *error)
{
  struct section_file file;

  section_file_init(&file);
  // The file is parsed before the current game is touched, so an unreadable one leaves that game
  // in place. A refusal by game_load comes later, when the old game is already gone.
  if (!section_file_load(&file, path.c_str())) {
    if (error) {
      *error = "not a section file";
    }
    return false;
  }
  /* The server loads games in pre-game only, and then runs them. */
  const enum server_states state = server_state;

  server_state = PRE_GAME_STATE;
  server_game_free();
  game_init();
  const bool ok = game_load(&file, error);
  // The earlier state comes back even when the load was refused.
  server_state = state;

  section_file_free(&file);
  return ok;
}

std::string save_in_server(e2e::Server &server, const std::string &name)
{
  // Output from before this point is skipped, so the message of an earlier save under the same
  // name can't end the wait too soon.
  const size_t from = server.output().size();

  server.console("set compress 0");
  server.console("save " + name);
  if (!server.wait_for_output("Game saved as " + name, 20000, from)) {
    ADD_FAILURE() << server.output();
    return "";
  }
  return read_saved_text(server.workdir() + "/" + name);
}

std::string read_saved_text(const std::string &path)
{
  std::string text;
  // The zlib reader passes a file without a gzip header through unchanged, so one mode serves both
  // kinds. A file that can't be opened gives the same empty text as an empty one.
  struct fz_FILE *fp = fz_from_file(path.c_str(), "r", FZ_ZLIB, 0);

  if (!fp) {
    return text;
  }
  char buf[4096];

  while (fz_fgets(buf, sizeof(buf), fp)) {
    // A line longer than the buffer arrives in pieces, which join up again here.
    text += buf;
  }
  fz_fclose(fp);
  return text;
}

std::vector<std::string> comparable_lines(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;

  while (std::getline(in, line)) {
    bool derived = false;

    for (const char *name : DERIVED_ENTRIES) {
      // The equals sign makes the whole name count: an entry "a" would drop "a=1" but keep "ab=1".
      // The null test skips the placeholder, from which no string may be built.
      if (name && line.rfind(std::string(name) + "=", 0) == 0) {
        derived = true;
      }
    }
    if (!derived) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::string first_difference(const std::vector<std::string> &a,
                             const std::vector<std::string> &b)
{
  for (size_t i = 0; i < a.size() || i < b.size(); i++) {
    const std::string la = i < a.size() ? a[i] : "(end)";
    const std::string lb = i < b.size() ? b[i] : "(end)";

    if (la != lb) {
      return "line " + std::to_string(i + 1) + ": '" + la + "' against '" + lb
             + "'";
    }
  }
  return "";
}

SaveScratch::SaveScratch()
{
  char tmpl[] = "/tmp/zyr-savegame-XXXXXX";

  // The X characters are replaced in place, which is why the name is a writable array. On failure
  // path_ stays empty.
  if (mkdtemp(tmpl)) {
    path_ = tmpl;
  }
}

SaveScratch::~SaveScratch()
{
  std::error_code ec;

  // The form with an error code reports a failed removal there instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}
