/* Unit types: the unit type table, move types, classes, flags, roles,
 * upkeep under a government, role lists, build and upgrade rules. */
#include "unittype.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "movement.h" /* SINGLE_MOVE */
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "unit.h"

// Static storage starts zeroed, and a zero tech_requirement is not A_LAST. An entry that was never
// filled in therefore counts as existing as soon as game.num_unit_types covers its id.
struct unit_type unit_types[U_LAST];

// Ordered as enum unit_move_type, but that enum starts at 1, so the name of a move type is at its
// value minus LAND_MOVING: "Sea" is entry 1 and SEA_MOVING is 2.
const char *const move_type_names[4] = {"Land", "Sea", "Heli", "Air"};

const char *const unit_class_names[UCL_LAST] = {
    "Air", "Helicopter", "Land", "Missile", "Nuclear", "Sea"};

// The position of a name is its flag number and therefore its bit in unit_type.flags. Names and
// enum unit_flag_id must change together; an entry left out at the end would be a null pointer
// that unit_flag_from_str() passes to the comparison.
const char *const unit_flag_names[F_LAST] = {
    "TradeRoute", "HelpWonder",    "Missile",         "IgZOC",
    "NonMil",     "IgTer",         "Carrier",         "OneAttack",
    "Pikemen",    "Horse",         "IgWall",          "FieldUnit",
    "AEGIS",      "Fighter",       "Marines",         "Partial_Invis",
    "Settlers",   "Diplomat",      "Trireme",         "Nuclear",
    "Spy",        "Transform",     "Paratroopers",    "Airbase",
    "Cities",     "IgTired",       "Missile_Carrier", "No_Land_Attack",
    "AddToCity",  "Fanatic",       "GameLoss",        "Unique",
    "Unbribable", "Undisbandable", "SuperSpy",        "NoHome",
};

// Entry 0 belongs to L_FIRST, so "Hut" at entry 2 is role 66, L_HUT.
const char *const role_names[L_LAST - L_FIRST] = {
    "FirstBuild",      "Explorer",       "Hut",
    "HutTech",         "Partisan",       "DefendOk",
    "DefendGood",      "AttackFast",     "AttackStrong",
    "Ferryboat",       "Barbarian",      "BarbarianTech",
    "BarbarianBoat",   "BarbarianBuild", "BarbarianBuildTech",
    "BarbarianLeader", "BarbarianSea",   "BarbarianSeaTech",
};

/* Role lists, indexed by flag (0 .. F_LAST - 1) or role (L_FIRST ..
 * L_LAST - 1): the existing types that have it, in ascending id order. */
static std::vector<int> with_role[L_LAST];

// Numbers 36 to 63 lie between the flags and the roles. with_role has slots for them, but they
// stay empty and are refused here.
static bool is_valid_role_index(int role)
{
  return (role >= 0 && role < F_LAST) || (role >= L_FIRST && role < L_LAST);
}

// The range tests come before the table is read, so any int may be passed. U_LAST gives false,
// which lets it serve as "no type" and as the end of an obsoleted_by chain.
bool unit_type_exists(int id)
{
  return id >= 0 && id < U_LAST && id < game.num_unit_types
         && unit_types[id].tech_requirement != A_LAST;
}

// An id outside the ruleset is fatal in get_unit_type(), but an id whose type is marked as not
// existing still gets an answer; use unit_type_exists() where that matters. The same holds for the
// three tests below.
bool is_ground_unittype(int id)
{
  return get_unit_type(id)->move_type == LAND_MOVING;
}

bool is_water_unit(int id)
{
  return get_unit_type(id)->move_type == SEA_MOVING;
}

bool is_heli_unittype(int id)
{
  return get_unit_type(id)->move_type == HELI_MOVING;
}

bool is_air_unittype(int id)
{
  return get_unit_type(id)->move_type == AIR_MOVING;
}

static bool utype_has_flag(const struct unit_type *ut, int flag)
{
  // The shifted 1 must be 64 bits wide because flags run up to 35, beyond the width of a 32-bit
  // int. The flag is not range checked here, unlike in unit_type_flag().
  return (ut->flags & (uint64_t{1} << flag)) != 0;
}

// Under a government with G_FANATIC_TROOPS, fanatics cost no shields whatever the factor is.
// Otherwise the government scales the cost of the type, so a factor of 0 makes it free and a
// factor of 2 doubles it.
int utype_shield_cost(const struct unit_type *ut, const struct government *g)
{
  if (government_has_flag(g, G_FANATIC_TROOPS)
      && utype_has_flag(ut, F_FANATIC)) {
    return 0;
  }
  return ut->shield_cost * g->unit_shield_cost_factor;
}

int utype_food_cost(const struct unit_type *ut, const struct government *g)
{
  return ut->food_cost * g->unit_food_cost_factor;
}

int utype_happy_cost(const struct unit_type *ut, const struct government *g)
{
  return ut->happy_cost * g->unit_happy_cost_factor;
}

int utype_gold_cost(const struct unit_type *ut, const struct government *g)
{
  return ut->gold_cost * g->unit_gold_cost_factor;
}

bool unit_has_role(int id, int role)
{
  qv_assert(role >= L_FIRST && role < L_LAST);
  // Roles are rebased before the shift: L_HUT, 66, tests bit 2. Shifting by the role number itself
  // would be undefined, as it is 64 or more.
  return (get_unit_type(id)->roles & (uint64_t{1} << (role - L_FIRST))) != 0;
}

int unit_value(int id)
{
  return get_unit_type(id)->build_cost;
}

int unit_pop_value(int id)
{
  return get_unit_type(id)->pop_cost;
}

const char *unit_name(int id)
{
  return get_unit_type(id)->name;
}

// The text lives in one static buffer that the next call overwrites, so copy it before asking for
// a second name. A type with 10 whole moves and 2 turns of fuel ends in "/10(20)]".
const char *get_unit_name(int id)
{
  static char buffer[256];
  const struct unit_type *ptype = get_unit_type(id);
  int moves = ptype->move_rate / SINGLE_MOVE;

  if (ptype->fuel > 0) {
    /* The reach of an air unit: moves per turn times turns of fuel. */
    long long reach = static_cast<long long>(moves) * ptype->fuel;

    my_snprintf(buffer, sizeof(buffer), "%s [%d/%d/%d(%lld)]", ptype->name,
                ptype->attack_strength, ptype->defense_strength, moves, reach);
  } else {
    my_snprintf(buffer, sizeof(buffer), "%s [%d/%d/%d]", ptype->name,
                ptype->attack_strength, ptype->defense_strength, moves);
  }
  return buffer;
}

const char *unit_class_name(enum unit_class_id id)
{
  if (id >= 0 && id < UCL_LAST) {
    return unit_class_names[id];
  }
  return "";
}

// The caller owns the returned string and must free it. With no matching type the result is
// nullptr and not an empty string.
char *get_units_with_flag_string(int flag)
{
  int count = num_role_units(flag);
  std::string text;

  if (count == 0) {
    return nullptr;
  }
  if (count == 1) {
    return mystrdup(unit_name(get_role_unit(flag, 0)));
  }

  /* From the last entry down: "C, B and A". */
  while (count-- > 0) {
    // The loop condition has already lowered count, so it is a valid index here. For three units
    // the body sees 2, 1 and 0: a comma follows the first name, " and " the second and nothing the
    // last.
    text += unit_name(get_role_unit(flag, count));
    if (count == 1) {
      text += " and ";
    } else if (count != 0) {
      text += skip_intl_qualifier_prefix("?and:, ");
    }
  }
  return mystrdup(text.c_str());
}

// The match is case sensitive, unlike the lookups below, and types marked as not existing are
// found too. Failure is U_LAST, not -1.
int find_unit_type_by_name(const char *s)
{
  for (int i = 0; i < game.num_unit_types && i < U_LAST; i++) {
    if (strcmp(unit_types[i].name, s) == 0) {
      return i;
    }
  }
  return U_LAST;
}

enum unit_move_type unit_move_type_from_str(const char *s)
{
  for (int i = 0; i < 4; i++) {
    if (mystrcasecmp(move_type_names[i], s) == 0) {
      return static_cast<enum unit_move_type>(i + LAND_MOVING);
    }
  }
  // Zero is no member of enum unit_move_type, so callers can tell an unknown name from all four
  // move types.
  return static_cast<enum unit_move_type>(0);
}

enum unit_class_id unit_class_from_str(const char *s)
{
  for (int i = 0; i < UCL_LAST; i++) {
    if (mystrcasecmp(unit_class_names[i], s) == 0) {
      return static_cast<enum unit_class_id>(i);
    }
  }
  return UCL_LAST;
}

enum unit_flag_id unit_flag_from_str(const char *s)
{
  for (int i = 0; i < F_LAST; i++) {
    if (mystrcasecmp(unit_flag_names[i], s) == 0) {
      return static_cast<enum unit_flag_id>(i);
    }
  }
  return F_LAST;
}

enum unit_role_id unit_role_from_str(const char *s)
{
  for (int i = L_FIRST; i < L_LAST; i++) {
    if (mystrcasecmp(role_names[i - L_FIRST], s) == 0) {
      return static_cast<enum unit_role_id>(i);
    }
  }
  return L_LAST;
}

/* Calls `visit` on each type further along the obsoleted_by chain of `id`
 * until it returns TRUE (then TRUE) or the chain ends (then FALSE).  A
 * chain from a ruleset may loop; it is never followed for more steps than
 * there are types. */
template <typename F> static bool obsoleted_chain_any(int id, F visit)
{
  for (int steps = 0; steps < U_LAST; steps++) {
    // The step comes before the test, so the starting type itself is not visited unless the chain
    // loops back to it. The starting id is used as an index unchecked; each caller confirms first
    // that the type exists.
    id = unit_types[id].obsoleted_by;
    if (!unit_type_exists(id)) {
      return false;
    }
    if (visit(id)) {
      return true;
    }
  }
  return false;
}

// Ignores obsolescence: a type stays buildable here even when the player can build its successor.
// can_player_build_unit() adds that test, and the upgrade search needs the answer without it.
bool can_player_build_unit_direct(const struct player *p, int id)
{
  const struct unit_type *ptype;
  int impr_req;

  if (!unit_type_exists(id)) {
    return false;
  }
  ptype = &unit_types[id];
  // The wonder is looked up in the game-wide table and not for player p, so the entry opens
  // nuclear units to whoever meets the other requirements.
  if (utype_has_flag(ptype, F_NUCLEAR)
      && game.global_wonders[B_MANHATTEN] == 0) {
    return false;
  }
  if (utype_has_flag(ptype, F_FANATIC)) {
    /* A player without a government yet has no fanatics either. */
    if (p->government < 0 || p->government >= game.government_count
        || !government_has_flag(get_gov_pplayer(p), G_FANATIC_TROOPS)) {
      return false;
    }
  }
  if (get_invention(p, ptype->tech_requirement) != TECH_KNOWN) {
    return false;
  }
  // Only units in the player's list count, so one still under construction does not block a
  // second.
  if (utype_has_flag(ptype, F_UNIQUE)) {
    unit_list_iterate(p->units, punit) {
      if (punit->type == id) {
        return false;
      }
    } unit_list_iterate_end;
  }
  impr_req = ptype->impr_requirement;
  // B_LAST means no building is needed and has to be tested first, since the range check below
  // would report it as an error.
  if (impr_req != B_LAST) {
    if (impr_req < 0 || impr_req >= B_LAST) {
      freelog(LOG_ERROR, "unit type %d has bad building requirement %d", id,
              impr_req);
      return false;
    }
    // Only the advance of the building is required; whether a city has the building is not looked
    // at here.
    if (get_invention(p, improvement_types[impr_req].tech_req) != TECH_KNOWN) {
      return false;
    }
  }
  return true;
}

// One buildable type anywhere along the chain is enough to refuse. If A leads to B and B to C,
// then C being buildable rules out A even while B is not.
bool can_player_build_unit(const struct player *p, int id)
{
  if (!can_player_build_unit_direct(p, id)) {
    return false;
  }
  return !obsoleted_chain_any(
      id, [p](int next) { return can_player_build_unit_direct(p, next); });
}

// Skips the type's own requirements, so a type with a still unknown advance gives true as long as
// nothing later in its chain can be built.
bool can_player_eventually_build_unit(const struct player *p, int id)
{
  if (!unit_type_exists(id)) {
    return false;
  }
  return !obsoleted_chain_any(
      id, [p](int next) { return can_player_build_unit_direct(p, next); });
}

int can_upgrade_unittype(const struct player *pplayer, int id)
{
  int best_upgrade = -1;

  if (!can_player_build_unit_direct(pplayer, id)) {
    return -1;
  }
  obsoleted_chain_any(id, [pplayer, &best_upgrade](int next) {
    if (can_player_build_unit_direct(pplayer, next)) {
      best_upgrade = next;
    }
    // Returning false keeps the walk going, so the last buildable type in the chain wins.
    // Returning true would stop at the nearest one.
    return false;
  });
  return best_upgrade;
}

int unit_upgrade_price(const struct player *, int from, int to)
{
  // Half the old unit's cost, rounded down, is credited. From cost 30 to cost 50, 50 - 15 leaves
  // 35 missing shields, and the price is 70 + 1225 / 20 = 70 + 61 = 131.
  std::int64_t missing_shields =
      std::int64_t{unit_value(to)} - unit_value(from) / 2;
  std::int64_t price;

  if (missing_shields <= 0) {
    return 0;
  }
  price = 2 * missing_shields + (missing_shields * missing_shields) / 20;
  // The square can exceed an int, so the sum is done in 64 bits and capped before it is narrowed.
  return static_cast<int>(MIN(price, std::int64_t{INT32_MAX}));
}

/* Fills the role list of one flag or role. */
template <typename F> static void precalc_one(int i, F has)
{
  int count = 0, j = 0;
  std::vector<int> &list = with_role[i];

  for (int u = 0; u < game.num_unit_types && u < U_LAST; u++) {
    if (unit_type_exists(u) && has(u)) {
      count++;
    }
  }
  // The first pass only counts, so that the list gets its exact size at once. Both passes must use
  // the same condition, which the assertion at the end confirms.
  list.assign(count, U_LAST);
  for (int u = 0; u < game.num_unit_types && u < U_LAST; u++) {
    if (unit_type_exists(u) && has(u)) {
      list[j++] = u;
    }
  }
  qv_assert(j == count);
}

// The lists are a snapshot of the type table. Run this after the types are loaded and again after
// a change to their number, flags, roles or tech_requirement, or the role queries below answer
// from old data.
void role_unit_precalcs()
{
  for (int i = 0; i < L_LAST; i++) {
    with_role[i].clear();
    with_role[i].shrink_to_fit();
  }
  for (int i = 0; i < F_LAST; i++) {
    precalc_one(i, [i](int u) { return unit_type_flag(u, i); });
  }
  for (int i = L_FIRST; i < L_LAST; i++) {
    precalc_one(i, [i](int u) { return unit_has_role(u, i); });
  }
}

int num_role_units(int role)
{
  qv_assert(is_valid_role_index(role));
  return static_cast<int>(with_role[role].size());
}

int get_role_unit(int role, int index)
{
  int n;

  qv_assert(is_valid_role_index(role));
  n = static_cast<int>(with_role[role].size());
  // -1 asks for the last entry, the highest id. On an empty list it stays -1 and fails the
  // assertion, so check num_role_units() first.
  if (index == -1) {
    index = n - 1;
  }
  qv_assert(index >= 0 && index < n);
  return with_role[role][index];
}

// Searches from the end, so "best" means the highest id the city can build; strengths and costs
// are not compared. Callers must handle U_LAST, returned when nothing fits.
int best_role_unit(const struct city *pcity, int role)
{
  qv_assert(is_valid_role_index(role));
  for (int j = static_cast<int>(with_role[role].size()) - 1; j >= 0; j--) {
    int u = with_role[role][j];

    if (can_build_unit(pcity, u)) {
      return u;
    }
  }
  return U_LAST;
}

int best_role_unit_for_player(const struct player *pplayer, int role)
{
  qv_assert(is_valid_role_index(role));
  for (int j = static_cast<int>(with_role[role].size()) - 1; j >= 0; j--) {
    int u = with_role[role][j];

    if (can_player_build_unit(pplayer, u)) {
      return u;
    }
  }
  return U_LAST;
}

void unit_type_free(int id)
{
  struct unit_type *p = get_unit_type(id);

  qv_free(p->helptext);
  // Clearing the pointer keeps a second call from freeing the same text again.
  p->helptext = nullptr;
}

// The loop depends on game.num_unit_types, so it must run before that count is reset or lowered,
// or the remaining help texts would leak.
void unit_types_free()
{
  for (int i = 0; i < game.num_unit_types && i < U_LAST; i++) {
    unit_type_free(i);
  }
}
