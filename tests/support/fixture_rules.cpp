/* A small, consistent ruleset for tests (see fixture_rules.h). */
#include "fixture_rules.h"

#include <cstring>
#include <initializer_list>

#include "fixture.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "mem.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

namespace {

/* The base fixture's twelve terrains, with the terrain-wide values the
 * ruleset loader gives by default. */
void install_terrains()
{
  fixture_install_terrains();
  // This slot is outside the twelve terrains just installed, so it is cleared separately and keeps
  // nothing from an earlier test.
  memset(&tile_types[T_UNKNOWN], 0, sizeof(tile_types[T_UNKNOWN]));

  // These members are assigned one by one and the structure is not cleared first, so a
  // terrain_control member missing from this list keeps its earlier value.
  terrain_control.ocean_reclaim_requirement = 9;
  terrain_control.land_channel_requirement = 9;
  terrain_control.river_defense_bonus = 50;
  terrain_control.river_trade_incr = 1;
  terrain_control.fortress_defense_bonus = 100;
  terrain_control.road_superhighway_trade_bonus = 50;
  terrain_control.rail_food_bonus = 0;
  terrain_control.rail_shield_bonus = 50;
  terrain_control.rail_trade_bonus = 0;
  terrain_control.farmland_supermarket_food_bonus = 50;
  terrain_control.pollution_food_penalty = 50;
  terrain_control.pollution_shield_penalty = 50;
  terrain_control.pollution_trade_penalty = 50;
  terrain_control.fallout_food_penalty = 50;
  terrain_control.fallout_shield_penalty = 50;
  terrain_control.fallout_trade_penalty = 50;
}

// One advance. The row's position in the table is its id, req1 and req2 are its direct
// requirements, and flags is a mask built from 1 << TF_ values.
struct tech_row {
  const char *name;
  int req1, req2, root_req, flags;
};

// Rows must stay in the order of the fixture_tech enumerators, because requirements refer to them
// by number. Rocketry, at index 7, requires 5 and 6 (Kingship and Powder), and Kingship in turn
// requires 3 and 4. A_NONE fills an unused requirement, while A_LAST in both places keeps "Never"
// out of the ruleset. A new enumerator needs a row here too: a missing one would have a null name,
// which install_techs() would then copy from.
const tech_row tech_rows[FX_TECH_COUNT] = {
    {"None", A_NONE, A_NONE, A_NONE, 0},
    {"Lettering", A_NONE, A_NONE, A_NONE, 0},
    {"Metalwork", A_NONE, A_NONE, A_NONE, 1 << TF_BRIDGE},
    {"Script", FX_TECH_LETTERING, A_NONE, A_NONE, 0},
    {"Coinage", FX_TECH_METALWORK, A_NONE, A_NONE, 1 << TF_BOAT_FAST},
    {"Kingship", FX_TECH_SCRIPT, FX_TECH_COINAGE, A_NONE, 0},
    {"Powder", FX_TECH_METALWORK, FX_TECH_SCRIPT, A_NONE, 0},
    {"Rocketry", FX_TECH_KINGSHIP, FX_TECH_POWDER, A_NONE,
     1 << TF_BUILD_AIRBORNE},
    {"Rooted", FX_TECH_LETTERING, A_NONE, FX_TECH_METALWORK, 0},
    {"Never", A_LAST, A_LAST, A_NONE, 0},
};

// Fills the advance table from tech_rows in three steps: clear, copy, derive. Entries past
// FX_TECH_COUNT stay zeroed.
void install_techs()
{
  // The whole table is cleared, not just the ten entries used, so no advance from a larger ruleset
  // remains behind them.
  for (int i = 0; i < A_LAST; i++) {
    memset(&advances[i], 0, sizeof(advances[i]));
  }
  for (int i = 0; i < FX_TECH_COUNT; i++) {
    struct advance *a = &advances[i];

    sz_strlcpy(a->name, tech_rows[i].name);
    sz_strlcpy(a->name_orig, tech_rows[i].name);
    sz_strlcpy(a->graphic_str, "-");
    sz_strlcpy(a->graphic_alt, "-");
    a->req[0] = tech_rows[i].req1;
    a->req[1] = tech_rows[i].req2;
    a->root_req = tech_rows[i].root_req;
    a->flags = static_cast<unsigned int>(tech_rows[i].flags);
    a->preset_cost = -1;
  }
  // The count and all rows have to be in place before precalc_tech_data() works out the values
  // that depend on them.
  game.num_tech_types = FX_TECH_COUNT;
  precalc_tech_data();
}

/* Names follow the id enumerators. */
const char *const building_names[B_LAST_ENUM] = {"Airport",
                                                 "Aqueduct",
                                                 "Bank",
                                                 "Barracks",
                                                 "Barracks II",
                                                 "Barracks III",
                                                 "Cathedral",
                                                 "City Walls",
                                                 "Coastal Defense",
                                                 "Colosseum",
                                                 "Courthouse",
                                                 "Factory",
                                                 "Granary",
                                                 "Harbour",
                                                 "Hydro Plant",
                                                 "Library",
                                                 "Marketplace",
                                                 "Mass Transit",
                                                 "Mfg. Plant",
                                                 "Nuclear Plant",
                                                 "Offshore Platform",
                                                 "Palace",
                                                 "Police Station",
                                                 "Port Facility",
                                                 "Power Plant",
                                                 "Recycling Center",
                                                 "Research Lab",
                                                 "SAM Battery",
                                                 "SDI Defense",
                                                 "Sewer System",
                                                 "Solar Plant",
                                                 "Space Component",
                                                 "Space Module",
                                                 "Space Structural",
                                                 "Stock Exchange",
                                                 "Super Highways",
                                                 "Supermarket",
                                                 "Temple",
                                                 "University",
                                                 "Apollo",
                                                 "Korvell",
                                                 "Collossus",
                                                 "Ilvarth",
                                                 "Cure",
                                                 "Moskel",
                                                 "Pellorn",
                                                 "Great",
                                                 "Wall",
                                                 "Hanging",
                                                 "Gastrem",
                                                 "Unthar",
                                                 "Dreolt",
                                                 "Tavlow",
                                                 "Feskar",
                                                 "Lighthouse",
                                                 "Oriveth",
                                                 "Manhatten",
                                                 "Quennet",
                                                 "Sarvenne",
                                                 "Oracle",
                                                 "Pyramids",
                                                 "Seti",
                                                 "Ombrith",
                                                 "Liberty",
                                                 "Kelvaro",
                                                 "United",
                                                 "Womens",
                                                 "Capital"};

// Builds a heap array of ids closed by B_LAST, which is why it allocates one element more than it
// is given. {B_WALL} becomes B_WALL, B_LAST, and an empty list becomes the single element B_LAST,
// not a null pointer. The caller owns the array.
int *id_list(std::initializer_list<int> ids)
{
  int *list = static_cast<int *>(qv_malloc((ids.size() + 1) * sizeof(int)));
  int n = 0;

  for (int id : ids) {
    list[n++] = id;
  }
  list[n] = B_LAST;
  return list;
}

// Same layout as id_list(), but closed by T_LAST. The end marker belongs to the element type, so
// the three list builders are not interchangeable.
enum tile_terrain_type *
terrain_list(std::initializer_list<tile_terrain_type> ts)
{
  auto *list = static_cast<enum tile_terrain_type *>(
      qv_malloc((ts.size() + 1) * sizeof(enum tile_terrain_type)));
  int n = 0;

  for (enum tile_terrain_type t : ts) {
    list[n++] = t;
  }
  list[n] = T_LAST;
  return list;
}

// Same layout again for tile specials, with S_NO_SPECIAL as the end marker.
enum tile_special_type *
special_list(std::initializer_list<tile_special_type> ss)
{
  auto *list = static_cast<enum tile_special_type *>(
      qv_malloc((ss.size() + 1) * sizeof(enum tile_special_type)));
  int n = 0;

  for (enum tile_special_type s : ss) {
    list[n++] = s;
  }
  list[n] = S_NO_SPECIAL;
  return list;
}

// Builds a building's effect array, closed by an entry of type EFT_LAST. For space_part 2 it
// allocates two entries: eff[0] is the space part with amount 2 and eff[1] is the end marker. For
// 0 it allocates one entry, and eff[0] is the marker itself. The caller owns the array.
struct impr_effect *effects(int space_part)
{
  int n = space_part > 0 ? 2 : 1;
  auto *eff = static_cast<struct impr_effect *>(
      qv_calloc(n, sizeof(struct impr_effect)));

  if (space_part > 0) {
    eff[0].type = EFT_SPACE_PART;
    eff[0].range = EFR_PLAYER;
    eff[0].amount = space_part;
    // The conditions are set to values outside the real ids, because the zeros from qv_calloc()
    // would name real entries. For example, FX_GOV_COUNT is 4, one past the last government,
    // whereas 0 would tie the effect to Anarchy.
    eff[0].cond_bldg = B_LAST;
    eff[0].cond_gov = FX_GOV_COUNT;
    eff[0].cond_adv = A_NONE;
    eff[0].cond_eff = EFT_LAST;
    eff[0].aff_unit = UCL_LAST;
    eff[0].aff_terr = T_UNKNOWN;
    eff[0].aff_spec = static_cast<enum tile_special_type>(8191);
  }
  eff[n - 1].type = EFT_LAST;
  return eff;
}

// Works in two passes: the first loop gives every building a complete set of defaults, then the
// statements after it override single members. An override placed before that loop would be lost.
void install_buildings()
{
  // Clearing forgets any list pointers from an earlier installation without freeing them, so
  // fixture_rules_free() has to run between two installs.
  for (int i = 0; i < B_LAST; i++) {
    memset(&improvement_types[i], 0, sizeof(improvement_types[i]));
  }
  for (int id = 0; id < B_LAST_ENUM; id++) {
    struct impr_type *b = &improvement_types[id];
    // Wonders are recognised by id alone, so they must stay in one unbroken block from B_APOLLO to
    // B_WOMENS. "Capital" comes after that block and is an ordinary building.
    bool wonder = id >= B_APOLLO && id <= B_WOMENS;

    sz_strlcpy(b->name, building_names[id]);
    sz_strlcpy(b->name_orig, building_names[id]);
    sz_strlcpy(b->graphic_str, "-");
    sz_strlcpy(b->graphic_alt, "-");
    sz_strlcpy(b->soundtag, "-");
    sz_strlcpy(b->soundtag_alt, "-");
    b->tech_req = A_NONE;
    // B_LAST stands for no required building, since 0 is the id of a real one. In the same way,
    // A_LAST in obsolete_by names no advance of this ruleset.
    b->bldg_req = B_LAST;
    // A building without a gate has a null pointer here, unlike the equivalence lists below, which
    // are allocated even when empty.
    b->terr_gate = nullptr;
    b->spec_gate = nullptr;
    b->equiv_range = wonder ? IR_PLAYER : IR_CITY;
    // Each building gets arrays of its own, even for empty lists, so replacing or freeing one
    // building's list cannot affect another's.
    b->equiv_dupl = id_list({});
    b->equiv_repl = id_list({});
    b->obsolete_by = A_LAST;
    b->is_wonder = wonder;
    // Ordinary buildings get costs that differ by id and an upkeep that cycles through 1, 2 and 3:
    // id 0 costs 40 with upkeep 1, id 2 costs 42 with upkeep 3, and id 3 costs 43 with upkeep 1
    // again. Wonders all cost 200 and have no upkeep.
    b->build_cost = wonder ? 200 : 40 + id;
    b->upkeep = wonder ? 0 : 1 + id % 3;
    b->sabotage = wonder ? 0 : 100;
    // The three space parts get the amounts 1, 2 and 3, so a test can tell them apart. Every other
    // building passes 0 and gets an array holding only the end marker.
    b->effect = effects(id == B_SSTRUCTURAL ? 1
                        : id == B_SCOMP     ? 2
                        : id == B_SMODULE   ? 3
                                            : 0);
    b->variant = 0;
  }

  // Replaces a list made in the loop above. The old array is freed first, since nothing else
  // points to it. The pointer is taken by reference so that the table entry itself changes.
  auto set_list = [](int *&member, std::initializer_list<int> ids) {
    qv_free(member);
    member = id_list(ids);
  };

  // Powder ends the first barracks and opens the second at the same moment. Barracks II keeps
  // obsolete_by at A_LAST, so it does not become obsolete when Rocketry opens Barracks III.
  improvement_types[B_BARRACKS].obsolete_by = FX_TECH_POWDER;
  improvement_types[B_BARRACKS2].tech_req = FX_TECH_POWDER;
  improvement_types[B_BARRACKS3].tech_req = FX_TECH_ROCKETRY;
  improvement_types[B_PORT].tech_req = FX_TECH_COINAGE;
  improvement_types[B_BANK].bldg_req = B_MARKETPLACE;
  for (int id : {B_SCOMP, B_SMODULE, B_SSTRUCTURAL}) {
    improvement_types[id].tech_req = FX_TECH_ROCKETRY;
    improvement_types[id].equiv_range = IR_CITY;
  }

  /* Power plants duplicate each other; the player-range dam replaces all. */
  const int plants[] = {B_POWER, B_HYDRO, B_NUCLEAR, B_SOLAR};
  // Each plant lists the other three as duplicates: B_HYDRO gets B_POWER, B_NUCLEAR and B_SOLAR.
  // The array others has room for exactly these, so a fifth plant needs a larger array and a
  // longer list in the call below.
  for (int p : plants) {
    struct impr_type *b = &improvement_types[p];
    int others[3], n = 0;

    for (int q : plants) {
      if (q != p) {
        others[n++] = q;
      }
    }
    set_list(b->equiv_dupl, {others[0], others[1], others[2]});
    set_list(b->equiv_repl, {B_GASTREM});
  }
  // The relation runs one way: the wonder replaces city walls, but its own equivalence lists stay
  // empty.
  set_list(improvement_types[B_CITY].equiv_repl, {B_WALL});

  /* Coastal buildings need the ocean; the hydro plant a river or
   * mountains. */
  for (int id : {B_HARBOUR, B_OFFSHORE, B_PORT, B_COASTAL, B_LIGHTHOUSE}) {
    // The list is built anew in each round, so these buildings do not share one array. The old
    // gate is null, so there is nothing to free first.
    improvement_types[id].terr_gate = terrain_list({T_OCEAN});
  }
  // River exists both as a terrain and as a tile special, so the hydro plant needs an entry in
  // each kind of gate.
  improvement_types[B_HYDRO].terr_gate = terrain_list({T_MOUNTAINS, T_RIVER});
  improvement_types[B_HYDRO].spec_gate = special_list({S_RIVER});

  // Wonders start with player range. The overrides below move some to world range and one to
  // island range, so that together with the city range of ordinary buildings all four ranges occur
  // in the ruleset.
  improvement_types[B_APOLLO].tech_req = FX_TECH_KINGSHIP;
  improvement_types[B_APOLLO].equiv_range = IR_WORLD;
  improvement_types[B_MANHATTEN].tech_req = FX_TECH_METALWORK;
  improvement_types[B_MANHATTEN].equiv_range = IR_WORLD;
  improvement_types[B_UNITED].equiv_range = IR_WORLD;
  improvement_types[B_DREOLT].equiv_range = IR_ISLAND;
  improvement_types[B_PYRAMIDS].obsolete_by = FX_TECH_POWDER;
  improvement_types[B_LIBERTY].tech_req = FX_TECH_SCRIPT;

  game.num_impr_types = B_LAST_ENUM;
}

// Fills the governments and the three government ids in game. The rows follow the
// fixture_government enumerators, and the table is allocated before the loop writes to it.
void install_governments()
{
  static const struct {
    const char *name;
    int tech, max_rate, civil_war, flags;
  } rows[FX_GOV_COUNT] = {
      /* 50: the least highest rate a ruleset may give a government. */
      {"Anarchy", A_NONE, 50, 90, 0},
      {"Despotism", A_NONE, 60, 80, 0},
      {"Kingship", FX_TECH_KINGSHIP, 70, 70, 0},
      {"Zealots", FX_TECH_ROOTED, 80, 40, 1 << G_FANATIC_TROOPS},
  };

  governments_alloc(FX_GOV_COUNT);
  for (int i = 0; i < FX_GOV_COUNT; i++) {
    struct government *g = &governments[i];

    sz_strlcpy(g->name, rows[i].name);
    sz_strlcpy(g->name_orig, rows[i].name);
    sz_strlcpy(g->graphic_str, "-");
    sz_strlcpy(g->graphic_alt, "-");
    g->required_tech = rows[i].tech;
    g->subgoal = A_UNSET;
    g->max_rate = rows[i].max_rate;
    g->civil_war = rows[i].civil_war;
    g->martial_law_max = 3;
    g->martial_law_per = 1;
    g->rapture_size = 3;
    g->unit_happy_cost_factor = 1;
    g->unit_shield_cost_factor = 1;
    g->unit_food_cost_factor = 1;
    // Each unit type gets a gold_cost of 1 in install_units(). As a factor, 0 cancels that cost,
    // and the 2 under Kingship doubles it.
    g->unit_gold_cost_factor = i == FX_GOV_KINGSHIP ? 2 : 0;
    g->free_shield = 3;
    g->flags = static_cast<unsigned int>(rows[i].flags);
    g->corruption_max_distance_cap = 36;
    g->waste_max_distance_cap = 36;
    set_ruler_title(g, DEFAULT_TITLE, "Mr. Leader", "Ms. Leader");
  }
  // fixture_rules_install() hands this default to players without a government, so it must be set
  // before its player loop runs.
  game.default_government = FX_GOV_DESPOTISM;
  game.government_when_anarchy = FX_GOV_ANARCHY;
  game.ai_goal_government = FX_GOV_KINGSHIP;
}

// One unit type; the position in the table is its id. In obsoleted_by, -1 means no successor, and
// B_LAST in impr_req means no building is needed. The two initializer lists only refer to arrays
// that live as long as the table in install_units(), so rows must not be kept beyond that
// function.
struct unit_row {
  const char *name;
  enum unit_move_type move_type;
  int tech, cost, attack, defense, moves, fuel, obsoleted_by, impr_req;
  std::initializer_list<int> flags, roles;
};

// Copies the rows into unit_types and then has the role lists computed.
void install_units()
{
  // The numbers follow the member order of unit_row: tech, cost, attack, defense, moves, fuel,
  // obsoleted_by, impr_req. Warriors lead to Spearmen and those to Gunmen, where the chain ends
  // with -1. Marine needs no advance itself, but its building B_PORT needs Coinage. "Gone" has
  // A_LAST as its advance, which keeps it out of the ruleset.
  const unit_row rows[FX_UNIT_COUNT] = {
      {"Settlers",
       LAND_MOVING,
       A_NONE,
       30,
       0,
       1,
       1,
       0,
       -1,
       B_LAST,
       {F_SETTLERS, F_CITIES, F_NONMIL},
       {}},
      {"Warriors",
       LAND_MOVING,
       A_NONE,
       10,
       1,
       1,
       1,
       0,
       FX_UNIT_SPEARMEN,
       B_LAST,
       {},
       {L_FIRSTBUILD, L_DEFEND_OK, L_HUT}},
      {"Explorer",
       LAND_MOVING,
       A_NONE,
       30,
       0,
       1,
       1,
       0,
       -1,
       B_LAST,
       {F_IGTER, F_NONMIL},
       {L_EXPLORER, L_HUT}},
      {"Spearmen",
       LAND_MOVING,
       FX_TECH_METALWORK,
       20,
       1,
       2,
       1,
       0,
       FX_UNIT_GUNMEN,
       B_LAST,
       {F_PIKEMEN},
       {L_DEFEND_OK, L_DEFEND_GOOD}},
      {"Gunmen",
       LAND_MOVING,
       FX_TECH_POWDER,
       40,
       3,
       3,
       1,
       0,
       -1,
       B_LAST,
       {},
       {L_DEFEND_OK, L_DEFEND_GOOD}},
      {"Galley",
       SEA_MOVING,
       A_NONE,
       40,
       1,
       1,
       3,
       0,
       -1,
       B_LAST,
       {F_TRIREME},
       {L_FERRYBOAT}},
      {"Fighter",
       AIR_MOVING,
       FX_TECH_ROCKETRY,
       60,
       4,
       3,
       10,
       1,
       -1,
       B_LAST,
       {F_FIGHTER},
       {}},
      {"Gyro",
       HELI_MOVING,
       FX_TECH_ROCKETRY,
       100,
       10,
       3,
       6,
       0,
       -1,
       B_LAST,
       {},
       {}},
      {"Nuke",
       AIR_MOVING,
       FX_TECH_ROCKETRY,
       160,
       99,
       0,
       16,
       1,
       -1,
       B_LAST,
       {F_NUCLEAR, F_MISSILE},
       {}},
      {"Zealot",
       LAND_MOVING,
       A_NONE,
       20,
       4,
       4,
       1,
       0,
       -1,
       B_LAST,
       {F_FANATIC},
       {}},
      {"Chief",
       LAND_MOVING,
       A_NONE,
       10,
       0,
       0,
       2,
       0,
       -1,
       B_LAST,
       {F_UNIQUE},
       {L_BARBARIAN_LEADER}},
      {"Marine",
       LAND_MOVING,
       A_NONE,
       60,
       8,
       5,
       1,
       0,
       -1,
       B_PORT,
       {F_MARINES},
       {}},
      {"Gone", LAND_MOVING, A_LAST, 10, 1, 1, 1, 0, -1, B_LAST, {}, {}},
  };

  // The clearing is also needed for the masks below, which are built with |= and would otherwise
  // keep old bits.
  for (int i = 0; i < U_LAST; i++) {
    memset(&unit_types[i], 0, sizeof(unit_types[i]));
  }
  for (int i = 0; i < FX_UNIT_COUNT; i++) {
    const unit_row &row = rows[i];
    struct unit_type *u = &unit_types[i];

    sz_strlcpy(u->name, row.name);
    sz_strlcpy(u->name_orig, row.name);
    sz_strlcpy(u->graphic_str, "-");
    sz_strlcpy(u->graphic_alt, "-");
    u->move_type = row.move_type;
    u->build_cost = row.cost;
    u->pop_cost = i == FX_UNIT_SETTLERS ? 1 : 0;
    u->attack_strength = row.attack;
    u->defense_strength = row.defense;
    // The stored rate is three times the row's figure: 1 for Warriors becomes 3, and 10 for the
    // Fighter becomes 30.
    u->move_rate = row.moves * 3;
    u->tech_requirement = row.tech;
    u->impr_requirement = row.impr_req;
    /* The square it sees: 3x3, 5x5 for explorers and galleys. */
    u->vision_range = (i == FX_UNIT_EXPLORER || i == FX_UNIT_GALLEY) ? 2 : 1;
    u->transport_capacity = i == FX_UNIT_GALLEY ? 2 : 0;
    u->hp = 10;
    u->firepower = 1;
    u->obsoleted_by = row.obsoleted_by;
    u->fuel = row.fuel;
    for (int f : row.flags) {
      // Each flag is a bit number. The 64-bit one matters, because shifting a plain int by 32 or
      // more is undefined.
      u->flags |= uint64_t{1} << f;
    }
    for (int r : row.roles) {
      // Roles are numbered from L_FIRST, so that is subtracted to make the first role bit 0 of its
      // own mask.
      u->roles |= uint64_t{1} << (r - L_FIRST);
    }
    u->shield_cost = 1;
    u->food_cost = i == FX_UNIT_SETTLERS ? 1 : 0;
    u->happy_cost = 1;
    u->gold_cost = 1;
  }
  // The count is set before role_unit_precalcs(), which needs the finished types with their flags
  // and roles.
  game.num_unit_types = FX_UNIT_COUNT;
  role_unit_precalcs();
}

} // namespace

// Installs the tables first and then brings the players into line with them. The player slots must
// already exist, so fixture_setup() has to run earlier.
void fixture_rules_install()
{
  install_terrains();
  install_techs();
  install_buildings();
  install_governments();
  install_units();
  game.spacerace = true;
  game.rgame.tech_cost_style = 1;
  game.rgame.tech_leakage = 0;

  /* As the ruleset loader does: players still without a government get
   * the default one. */
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    struct player *pplayer = get_player(i);

    // G_MAGIC marks a player without a government; a player who already has another one keeps it.
    if (pplayer->government == G_MAGIC) {
      pplayer->government = game.default_government;
    }
    /* Whatever a test did to the players before the rules came: start
     * from nothing known, as the server's research set-up does. */
    memset(pplayer->research.inventions, 0,
           sizeof(pplayer->research.inventions));
    // These counts go together with the inventions. Otherwise a player could still be credited
    // with the TF_BRIDGE flag of Metalwork without knowing that advance.
    memset(pplayer->research.num_known_tech_with_flag, 0,
           sizeof(pplayer->research.num_known_tech_with_flag));
    // Even A_NONE is unknown at this point. fixture_world_install() marks it known afterwards and
    // then calls update_research().
    pplayer->research.techs_researched = 0;
    pplayer->research.researching = A_UNSET;
    pplayer->research.bulbs_researched = 0;
    pplayer->research.bulbs_researched_before = 0;
    // Zero would be a real advance id, so -1 is used for none.
    pplayer->research.changed_from = -1;
  }
}

// Call this only after units and cities are gone, since they refer to these types;
// fixture_world_free() keeps that order. The settings in terrain_control and game.rgame are not
// put back here.
void fixture_rules_free()
{
  improvements_free();
  governments_free();
  unit_types_free();
  techs_free();
  tile_types_free();
}
