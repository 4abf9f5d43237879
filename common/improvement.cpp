/* Buildings and wonders: the building table, status tables at every range,
 * obsolescence, redundancy and the names of ranges and effects. */
#include "improvement.h"

#include <cstring>

#include "city.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "player.h"
#include "spaceship.h"
#include "support.h"
#include "tech.h"

// Keeps the building table and answers what may be built, what is obsolete and what is redundant.
// Each city has its own status table, and wider tables for island, player and world mirror it
// through mark_improvement. Redundancy is judged by reading all those tables together through
// fill_ranges_improv_lists, so a status change in one city can alter the verdict in another. The
// update functions therefore walk the cities again after a change. Island tables must be allotted
// after the continent and building counts are known, because both determine their layout.
struct impr_type improvement_types[B_LAST];

// The position of a name is its enum value, because name_index returns the matching index and the
// callers cast it. Keep the order in step with enum impr_range.
const char *const impr_range_names[IR_LAST] = {"None", "City", "Island",
                                               "Player", "World"};

// Differs from the list above only at index 0: "Local" is a valid effect range, while looking it
// up as a building range yields IR_LAST.
const char *const effect_range_names[EFR_LAST] = {"Local", "City", "Island",
                                                  "Player", "World"};

// Must follow enum effect_type entry by entry: "Space_Part" has to sit at index 57 to be read as
// EFT_SPACE_PART. A name too few would leave a null pointer at the end, which name_index would
// hand to the string comparison.
const char *const effect_type_names[EFT_LAST] = {
    "Adv_Parasite",
    "Airlift",
    "Any_Government",
    "Barb_Attack",
    "Barb_Defend",
    "Building_Cost",
    "Building_Cost_Pct",
    "Capital_City",
    "Capital_Exists",
    "Corrupt_Adj",
    "Corrupt_Pct",
    "Enable_Nuke",
    "Enable_Space",
    "Enemy_Peaceful",
    "Food_Add_Tile",
    "Food_Bonus",
    "Food_Pct",
    "Food_Inc_Tile",
    "Food_Per_Tile",
    "Force_Content",
    "Force_Content_Pct",
    "Give_Imm_Adv",
    "Growth_Food",
    "Have_Embassies",
    "Improve_Rep",
    "Luxury_Bonus",
    "Luxury_Pct",
    "Make_Content",
    "Make_Content_Mil",
    "Make_Content_Mil_Per",
    "Make_Content_Pct",
    "Make_Happy",
    "May_Declare_War",
    "No_Anarchy",
    "No_Sink_Deep",
    "Nuke_Proof",
    "Pollu_Adj",
    "Pollu_Pct",
    "Pollu_Pop_Adj",
    "Pollu_Pop_Pct",
    "Pollu_Prod_Adj",
    "Pollu_Prod_Pct",
    "Prod_Add_Tile",
    "Prod_Bonus",
    "Prod_Pct",
    "Prod_Inc_Tile",
    "Prod_Per_Tile",
    "Prod_To_Gold",
    "Reveal_Cities",
    "Reveal_Map",
    "Revolt_Dist_Adj",
    "Revolt_Dist_Pct",
    "Science_Bonus",
    "Science_Pct",
    "Size_Unlimit",
    "Slow_Nuke_Winter",
    "Slow_Global_Warm",
    "Space_Part",
    "Spy_Resistant",
    "Tax_Bonus",
    "Tax_Pct",
    "Trade_Add_Tile",
    "Trade_Bonus",
    "Trade_Pct",
    "Trade_Inc_Tile",
    "Trade_Per_Tile",
    "Trade_Route_Pct",
    "Unit_Attack",
    "Unit_Attack_Firepower",
    "Unit_Cost",
    "Unit_Cost_Pct",
    "Unit_Defend",
    "Unit_Defend_Firepower",
    "Unit_Move",
    "Unit_No_Lose_Pop",
    "Unit_Recover",
    "Unit_Repair",
    "Unit_Vet_Combat",
    "Unit_Veteran",
    "Upgrade_One_Step",
    "Upgrade_One_Leap",
    "Upgrade_All_Step",
    "Upgrade_All_Leap",
    "Upkeep_Free",
};

// Checks two enumerator values at compile time. It does not look at the strings, so their order
// still has to be kept by hand.
static_assert(EFT_REVOLT_DIST_Pct == 51 && EFT_SPACE_PART == 57,
              "effect numbering");

/* An id that indexes the building tables of this ruleset. */
static bool impr_in_table(int id)
{
  // B_LAST bounds the array and num_impr_types bounds the loaded ruleset. Valid ids run from 0
  // without gaps, so loops below use this test as their end condition.
  return id >= 0 && id < B_LAST && id < game.num_impr_types;
}

bool improvement_exists(int id)
{
  // The range test comes first so that a bad id never indexes the table. A building inside the
  // table can still be switched off by a tech_req of A_LAST.
  if (!impr_in_table(id) || improvement_types[id].tech_req == A_LAST) {
    return false;
  }
  // The three spaceship parts exist only in games played with the space race.
  if (id == B_SCOMP || id == B_SMODULE || id == B_SSTRUCTURAL) {
    return game.spacerace;
  }
  return true;
}

struct impr_type *get_improvement_type(int id)
{
  // Accepts any slot of the array, even one past the ruleset's building count; an id outside the
  // array is a caller error.
  qv_assert(id >= 0 && id < B_LAST);
  return &improvement_types[id];
}

const char *get_improvement_name(int id)
{
  // A bad id is logged and gives an empty string rather than null, so the result can be printed
  // directly.
  if (id < 0 || id >= B_LAST) {
    freelog(LOG_ERROR, "get_improvement_name: bad building %d", id);
    return "";
  }
  return improvement_types[id].name;
}

int improvement_value(int id)
{
  return (id >= 0 && id < B_LAST) ? improvement_types[id].build_cost : 0;
}

bool is_wonder(int id)
{
  return id >= 0 && id < B_LAST && improvement_types[id].is_wonder;
}

int improvement_variant(int id)
{
  return (id >= 0 && id < B_LAST) ? improvement_types[id].variant : 0;
}

int find_improvement_by_name(const char *s)
{
  // The match is case-sensitive, unlike the range and effect look-ups below. Buildings disabled by
  // their tech_req are found too, so a hit does not imply improvement_exists.
  for (int i = 0; impr_in_table(i); i++) {
    if (strcmp(improvement_types[i].name, s) == 0) {
      return i;
    }
  }
  return B_LAST;
}

bool improvement_obsolete(const struct player *pplayer, int id)
{
  int obsolete_by;

  if (id < 0 || id >= B_LAST) {
    return false;
  }
  obsolete_by = improvement_types[id].obsolete_by;
  // Without a real obsoleting advance the building never becomes obsolete; this also keeps the
  // index into global_advances valid.
  if (!tech_exists(obsolete_by)) {
    return false;
  }
  if (improvement_types[id].is_wonder) {
    /* A wonder is obsolete for everybody as soon as anybody knows the
     * advance. */
    return game.global_advances[obsolete_by] != 0;
  }
  /* A plain building without an owner to ask is not obsolete. */
  return pplayer != nullptr
         && get_invention(pplayer, obsolete_by) == TECH_KNOWN;
}

bool wonder_obsolete(int id)
{
  // No owner is needed for a wonder, since the world-wide advance count decides. For a plain
  // building the null player makes the answer false.
  return improvement_obsolete(nullptr, id);
}

bool is_wonder_useful(int id)
{
  // With two players B_GREAT is reported useless, with three it is useful. Every other id gives
  // true, whether or not it is a wonder.
  if (id == B_GREAT && get_num_human_and_ai_players() < 3) {
    return false;
  }
  return true;
}

void improvement_status_init(Impr_Status *improvements, size_t elements)
{
  // The second argument counts entries, not bytes. A byte fill is right because Impr_Status is one
  // byte wide.
  memset(improvements, I_NONE, elements * sizeof(Impr_Status));
}

/* Whether the part an EFT_SPACE_PART effect builds can still be added to
 * the player's ship. */
static bool space_part_buildable(const struct player *p,
                                 const struct impr_effect *eff)
{
  // No part can be added until B_APOLLO has been built somewhere in the world.
  if (game.global_wonders[B_APOLLO] == 0) {
    return false;
  }
  if (p->spaceship.state >= SSHIP_LAUNCHED) {
    return false;
  }
  // The effect's amount selects the kind of part: 1 for structurals, 2 for components, 3 for
  // modules. Each kind has its own limit, and any other amount has none.
  if (eff->amount == 1 && p->spaceship.structurals >= NUM_SS_STRUCTURALS) {
    return false;
  }
  if (eff->amount == 2 && p->spaceship.components >= NUM_SS_COMPONENTS) {
    return false;
  }
  if (eff->amount == 3 && p->spaceship.modules >= NUM_SS_MODULES) {
    return false;
  }
  return true;
}

// Ignores whether the required advance is known yet; could_player_build_improvement adds that
// condition.
bool could_player_eventually_build_improvement(const struct player *p, int id)
{
  const struct impr_type *impr;

  if (!improvement_exists(id)) {
    return false;
  }
  impr = &improvement_types[id];

  // Effects end at an EFT_LAST entry, and a null list counts as empty. One space part that cannot
  // be added rules out the whole building.
  for (const struct impr_effect *eff = impr->effect;
       eff != nullptr && eff->type != EFT_LAST; eff++) {
    if (eff->type == EFT_SPACE_PART && !space_part_buildable(p, eff)) {
      return false;
    }
  }

  if (impr->is_wonder) {
    /* A wonder can be built while it stands nowhere. */
    return game.global_wonders[id] == 0;
  }
  return !improvement_obsolete(p, id);
}

bool could_player_build_improvement(const struct player *p, int id)
{
  if (!could_player_eventually_build_improvement(p, id)) {
    return false;
  }
  // Indexing with id is valid here because the call above has already rejected ids outside the
  // table.
  return get_invention(p, improvement_types[id].tech_req) == TECH_KNOWN;
}

bool can_player_build_improvement(const struct player *p, int id)
{
  if (!improvement_exists(id)) {
    return false;
  }
  if (!player_knows_improvement_tech(p, id)) {
    return false;
  }
  return could_player_build_improvement(p, id);
}

/* The island block of a continent, or none when the player has no island
 * table or the continent is not one of the map's 1 .. num_continents (the
 * table is allotted for exactly those). */
static Impr_Status *island_block(struct player *pplayer, int cont)
{
  // The upper bound matters when the map's continent count has changed: a larger number would
  // point past the allotted blocks.
  if (!pplayer || !pplayer->island_improv || cont <= 0
      || cont > map.num_continents) {
    return nullptr;
  }
  // Blocks lie one after another, each num_impr_types long. With 68 building types, continent 2
  // starts at entry 136 and its building 5 is entry 141.
  return &pplayer->island_improv[cont * game.num_impr_types];
}

void fill_ranges_improv_lists(Impr_Status *equiv_list[IR_LAST],
                              struct city *pcity, struct player *pplayer)
{
  // Ranges that don't apply stay null, and IR_NONE is always null, so readers must test each
  // pointer. The others point into the live tables, not copies, which lets mark_improvement write
  // through them.
  for (int i = 0; i < IR_LAST; i++) {
    equiv_list[i] = nullptr;
  }
  if (pcity) {
    equiv_list[IR_CITY] = pcity->improvements;
    // The island range needs both arguments: the city supplies the continent and the player owns
    // the table.
    if (pplayer) {
      equiv_list[IR_ISLAND] =
          island_block(pplayer, map_get_continent(pcity->x, pcity->y));
    }
  }
  if (pplayer) {
    equiv_list[IR_PLAYER] = pplayer->improvements;
  }
  equiv_list[IR_WORLD] = game.improvements;
}

/* Whether one of the listed buildings (ended by B_LAST) is active or
 * redundant at any range. */
static bool any_listed_present(const int *list,
                               Impr_Status *const equiv_list[IR_LAST])
{
  for (const int *ept = list; ept != nullptr && *ept != B_LAST; ept++) {
    // An island block has only num_impr_types entries, so a larger id would read the next
    // continent's statuses.
    if (!impr_in_table(*ept)) {
      continue;
    }
    for (int range = IR_CITY; range < IR_LAST; range++) {
      if (equiv_list[range]) {
        Impr_Status status = equiv_list[range][*ept];

        // A redundant building still counts as present, but an obsolete one does not.
        if (status == I_ACTIVE || status == I_REDUNDANT) {
          return true;
        }
      }
    }
  }
  return false;
}

bool improvement_redundant(struct player *pplayer, struct city *pcity, int id,
                           bool want_to_build)
{
  Impr_Status *equiv_list[IR_LAST];
  const struct impr_type *impr = get_improvement_type(id);

  fill_ranges_improv_lists(equiv_list, pcity, pplayer);

  // Replacements count in both modes: once one is present, the building is neither worth building
  // nor active.
  if (any_listed_present(impr->equiv_repl, equiv_list)) {
    return true;
  }
  /* A duplicate only makes a present building useless; one may still want
   * to build it. */
  if (!want_to_build && any_listed_present(impr->equiv_dupl, equiv_list)) {
    return true;
  }
  return false;
}

void mark_improvement(struct city *pcity, int id, Impr_Status status)
{
  Impr_Status *equiv_list[IR_LAST];
  int range;

  qv_assert(id >= 0 && id < B_LAST);
  // The city's own table is always written, whatever the building's range.
  pcity->improvements[id] = status;

  range = improvement_types[id].equiv_range;
  // IR_NONE and IR_CITY have no wider table to update.
  if (range <= IR_CITY || range >= IR_LAST) {
    return;
  }
  fill_ranges_improv_lists(equiv_list, pcity, city_owner(pcity));
  // A wider table has one entry per building id, shared by all cities it covers, so the latest
  // write wins. The extra id test keeps an island write inside its own block.
  if (equiv_list[range] && (range != IR_ISLAND || id < game.num_impr_types)) {
    equiv_list[range][id] = status;
  }
}

void allot_island_improvs()
{
  int n = game.num_impr_types;
  // A negative continent count is treated as zero, which leaves just the unused block 0.
  int conts = MAX(map.num_continents, 0);

  players_iterate(pplayer) {
    // One block more than there are continents, so continent numbers can index directly: 3
    // continents and 68 types need 4 * 68 = 272 entries.
    size_t size = static_cast<size_t>(conts + 1) * n * sizeof(Impr_Status);

    if (size == 0) {
      qv_free(pplayer->island_improv);
      pplayer->island_improv = nullptr;
      continue;
    }
    pplayer->island_improv =
        static_cast<Impr_Status *>(qv_realloc(pplayer->island_improv, size));
    /* Block 0 is never used; zero it too so that no byte is undefined. */
    improvement_status_init(pplayer->island_improv, (conts + 1) * n);
  } players_iterate_end;

  /* Copy the island-range buildings of every city into the block of its
   * continent. */
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      Impr_Status *block =
          island_block(pplayer, map_get_continent(pcity->x, pcity->y));

      if (!block) {
        continue;
      }
      // Statuses are copied unchanged, including obsolete and redundant ones. If several cities on
      // a continent have the same building, the last city visited sets the entry.
      for (int id = 0; id < n; id++) {
        if (pcity->improvements[id] != I_NONE
            && improvement_types[id].equiv_range == IR_ISLAND) {
          block[id] = pcity->improvements[id];
        }
      }
    } city_list_iterate_end;
  } players_iterate_end;

  // Must come after the refill, since redundancy is judged from the island blocks as well.
  improvements_update_redundant(nullptr, nullptr, 0, IR_WORLD);
}

void improvements_update_obsolete()
{
  bool did_mark = false;

  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      for (int i = 0; impr_in_table(i); i++) {
        // Buildings already obsolete are skipped, so did_mark is set only by a real change.
        if (pcity->improvements[i] == I_NONE
            || pcity->improvements[i] == I_OBSOLETE) {
          continue;
        }
        if (improvement_obsolete(pplayer, i)) {
          freelog(LOG_DEBUG, "%s in %s is obsolete", improvement_types[i].name,
                  pcity->name);
          mark_improvement(pcity, i, I_OBSOLETE);
          did_mark = true;
        }
      }
    } city_list_iterate_end;
  } players_iterate_end;

  // An obsolete building no longer counts as present, so buildings it made redundant may become
  // active again. One pass over the world after all marking is enough to catch them.
  if (did_mark) {
    improvements_update_redundant(nullptr, nullptr, 0, IR_WORLD);
  }
}

/* Re-evaluates the active and redundant buildings of one city, in id
 * order (a change is seen by the buildings after it). */
static void update_city_redundant(struct city *pcity)
{
  struct player *owner = city_owner(pcity);

  for (int i = 0; impr_in_table(i); i++) {
    // Absent and obsolete buildings keep their status; this pass only moves buildings between
    // active and redundant.
    if (pcity->improvements[i] != I_ACTIVE
        && pcity->improvements[i] != I_REDUNDANT) {
      continue;
    }
    // Passing false makes duplicates count as well as replacements.
    if (improvement_redundant(owner, pcity, i, false)) {
      freelog(LOG_DEBUG, "%s in %s is redundant", improvement_types[i].name,
              pcity->name);
      mark_improvement(pcity, i, I_REDUNDANT);
    } else {
      freelog(LOG_DEBUG, "%s in %s is active!", improvement_types[i].name,
              pcity->name);
      // Written even when the status is unchanged, which also refreshes the entry in the wider
      // table.
      mark_improvement(pcity, i, I_ACTIVE);
    }
  }
}

void improvements_update_redundant(struct player *pplayer, struct city *pcity,
                                   int cont, enum impr_range range)
{
  // The range decides which arguments matter: none for the world, pplayer for a player, pplayer
  // and cont for an island, pcity for a city. IR_NONE does nothing.
  switch (range) {
  case IR_WORLD:
    players_iterate(plr) {
      city_list_iterate(plr->cities, pc) {
        update_city_redundant(pc);
      } city_list_iterate_end;
    } players_iterate_end;
    break;
  case IR_PLAYER:
    qv_assert(pplayer != nullptr);
    city_list_iterate(pplayer->cities, pc) {
      update_city_redundant(pc);
    } city_list_iterate_end;
    break;
  case IR_ISLAND:
    qv_assert(pplayer != nullptr);
    qv_assert(cont > 0);
    city_list_iterate(pplayer->cities, pc) {
      if (map_get_continent(pc->x, pc->y) == cont) {
        update_city_redundant(pc);
      }
    } city_list_iterate_end;
    break;
  case IR_CITY:
    qv_assert(pcity != nullptr);
    update_city_redundant(pcity);
    break;
  default:
    break;
  }
}

/* Case-insensitive look-up in a name table; `count` when none matches. */
static int name_index(const char *const *names, int count, const char *str)
{
  // Callers pass their enum's _LAST value as count, so a failed search turns into that value.
  // "player" gives 3 in the building ranges, and an unknown word gives IR_LAST.
  for (int i = 0; i < count; i++) {
    if (mystrcasecmp(names[i], str) == 0) {
      return i;
    }
  }
  return count;
}

enum impr_range impr_range_from_str(const char *str)
{
  return static_cast<enum impr_range>(
      name_index(impr_range_names, IR_LAST, str));
}

const char *impr_range_name(enum impr_range id)
{
  // Null for anything out of range, including the IR_LAST that a failed impr_range_from_str
  // returns.
  return (id >= 0 && id < IR_LAST) ? impr_range_names[id] : nullptr;
}

enum effect_range effect_range_from_str(const char *str)
{
  return static_cast<enum effect_range>(
      name_index(effect_range_names, EFR_LAST, str));
}

const char *effect_range_name(enum effect_range id)
{
  return (id >= 0 && id < EFR_LAST) ? effect_range_names[id] : nullptr;
}

enum effect_type effect_type_from_str(const char *str)
{
  return static_cast<enum effect_type>(
      name_index(effect_type_names, EFT_LAST, str));
}

const char *effect_type_name(enum effect_type id)
{
  return (id >= 0 && id < EFT_LAST) ? effect_type_names[id] : nullptr;
}

void improvement_free(int id)
{
  struct impr_type *p = get_improvement_type(id);

  // Releases the members marked as owned in impr_type; the sprite is left alone. Null lists read
  // as empty in the effect and redundancy loops, so the slot can still be queried afterwards.
  qv_free(p->terr_gate);
  p->terr_gate = nullptr;
  qv_free(p->spec_gate);
  p->spec_gate = nullptr;
  qv_free(p->equiv_dupl);
  p->equiv_dupl = nullptr;
  qv_free(p->equiv_repl);
  p->equiv_repl = nullptr;
  qv_free(p->effect);
  p->effect = nullptr;
  qv_free(p->helptext);
  p->helptext = nullptr;
}

void improvements_free()
{
  // Covers only ids below the current num_impr_types, so call it before that count is reset or
  // replaced; otherwise the lists of higher slots are not released.
  for (int i = 0; impr_in_table(i); i++) {
    improvement_free(i);
  }
}
