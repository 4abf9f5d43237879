/*
 * savegame_city: the cities of a player's section, "player%d.c%d.*", with
 * their worklists: the table of a city's entries and the entries it names
 * for what a value cannot say alone.
 */
#include <cstring>
#include <string>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "id_alloc.h"
#include "idex.h"
#include "improvement.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "registry.h"
#include "savegame_internal.h"
#include "savegame_tables.h"
#include "support.h"
#include "unittype.h"
#include "worklist.h"

namespace {

/* A city being saved or loaded.  Until the load has read the city's
 * position and name, the values go to scratch; then obj is the city. */
struct city_rec {
  // Points at scratch when a load begins and at the new city once create_city has run; on a save
  // it is the real city throughout.
  struct city *obj;
  // The player whose section holds the city: gives the number in the entry paths, the default of
  // "original" and the list the new city goes into.
  struct player *plr;
  // Holds id, x, y and name until the city exists. create_city takes over just these four, so any
  // other entry read before "name" would be lost.
  struct city scratch;
  /* The did_buy entry as given: -1 for a city founded in the saved turn. */
  int did_buy;
};

using C = save_fields<city_rec>;

/* ---- worklists ---------------------------------------------------------- */

bool worklist_entry_exists(int kind, int id)
{
  // WEF_END matches neither kind, so the end mark counts as not existing; worklist_set relies on
  // this to recognise the end of a list.
  return (kind == WEF_UNIT && unit_type_exists(id))
         || (kind == WEF_IMPR && improvement_exists(id));
}

// Writes a kind and an id for every slot, used or not, so the number of entries does not depend on
// the length of the list. Slots behind the end mark are written as WEF_END and 0, whatever the
// array still holds there.
void worklist_save(struct section_file *file, const std::string &prefix,
                   const struct worklist *pwl)
{
  bool ended = false;

  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int kind = ended ? WEF_END : pwl->wlefs[i];
    const int id = ended ? 0 : pwl->wlids[i];

    secfile_insert_int(file, kind, "%swlef%d", prefix.c_str(), i);
    secfile_insert_int(file, id, "%swlid%d", prefix.c_str(), i);
    // Tested after the slot is written: the end mark itself goes out with its stored id, and the
    // padding begins at the next slot.
    if (pwl->wlefs[i] == WEF_END) {
      ended = true;
    }
  }
}

/* Slot i of the worklist: the kind and id given, or the end from the first
 * unusable slot on. */
void worklist_set(struct worklist *pwl, int i, int kind, int id, bool *ended)
{
  // A list never gets a hole. With a unit type in slot 0, a building the rules lack in slot 1 and
  // a unit type in slot 2, slot 0 is kept and slots 1 and 2 become the end.
  if (*ended || !worklist_entry_exists(kind, id)) {
    *ended = true;
    pwl->wlefs[i] = WEF_END;
    pwl->wlids[i] = 0;
    return;
  }
  // The cast holds because the test above has let through just WEF_UNIT and WEF_IMPR.
  pwl->wlefs[i] = static_cast<enum worklist_elem_flag>(kind);
  pwl->wlids[i] = id;
}

// A missing entry reads as WEF_END, so a file with fewer slots than MAX_LEN_WORKLIST loads as a
// shorter list.
void worklist_load(save_reader &rd, const std::string &prefix,
                   struct worklist *pwl)
{
  bool ended = false;

  init_worklist(pwl);
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int kind = rd.opt_int(WEF_END, "%swlef%d", prefix.c_str(), i);
    const int id = rd.opt_int(0, "%swlid%d", prefix.c_str(), i);

    worklist_set(pwl, i, kind, id, &ended);
  }
}

/* Files without "worklists2": one number per slot, buildings 0 .. 67 and
 * unit types from 68 on. */
void worklist_load_old(save_reader &rd, const std::string &prefix,
                       struct worklist *pwl)
{
  bool ended = false;

  init_worklist(pwl);
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    // The default -1 falls in neither range below, so a missing slot keeps WEF_END and ends the
    // list.
    const int value = rd.opt_int(-1, "%sworklist%d", prefix.c_str(), i);
    int kind = WEF_END, id = 0;

    // 67 is building 67, 68 is unit type 0 and 70 is unit type 2; the highest number taken, 283,
    // is unit type 215. Whether the rules have that id is left to worklist_set.
    if (value >= 0 && value <= 67) {
      kind = WEF_IMPR;
      id = value;
    } else if (value >= 68 && value <= 283) {
      kind = WEF_UNIT;
      id = value - 68;
    }
    worklist_set(pwl, i, kind, id, &ended);
  }
}

void save_worklist(const city_rec &rec, struct section_file *file,
                   const std::string &prefix)
{
  worklist_save(file, prefix, &rec.obj->worklist);
}

// Chooses the format by the file's own options, so "savefile.options" must have been read before
// any city is loaded.
void load_worklist(city_rec &rec, save_reader &rd, const std::string &prefix)
{
  if (savegame_has_option("worklists2")) {
    worklist_load(rd, prefix, &rec.obj->worklist);
  } else {
    worklist_load_old(rd, prefix, &rec.obj->worklist);
  }
}

/* ---- the entries a value cannot say alone ------------------------------- */

/* "player3.c0." less the dot. */
std::string record_name(const std::string &prefix)
{
  return prefix.substr(0, prefix.size() - 1);
}

// Runs as soon as the id is read, while obj is still the scratch city, so a refused id never
// reaches the world.
void check_id(city_rec &rec, save_reader &, const std::string &path)
{
  savegame_check_new_id(rec.obj->id, path);
}

/* The position is on the map and holds no city; then the city is made
 * there under its name, in the world at once, so that a refused file
 * frees it with the game. */
void check_position(city_rec &rec, save_reader &, const std::string &path)
{
  // The path ends in the key "y", one letter, so dropping the last character gives the city's
  // prefix. Attached to a longer key, this would cut in the wrong place.
  const std::string prefix = path.substr(0, path.size() - 1);
  const int x = rec.obj->x, y = rec.obj->y;

  savegame_check_position(prefix, x, y);
  // Asked after the position check, since the lookup needs coordinates that are on the map.
  if (map_get_city(x, y)) {
    savegame_fail("Entry '%s' puts a second city on (%d, %d).",
                  record_name(prefix).c_str(), x, y);
  }
}

// Runs once "name" is read, the last of the values needed to make a city. The order id, x, y, name
// in the table is therefore fixed.
void create_city(city_rec &rec, save_reader &, const std::string &)
{
  const struct city &s = rec.scratch;
  struct city *pcity = create_city_virtual(rec.plr, s.x, s.y, s.name);

  // The id must be in the city before it is registered, as idex_register_city is given nothing but
  // the city. alloc_id marks the number as used, so that no later object gets it.
  pcity->id = s.id;
  alloc_id(s.id);
  idex_register_city(pcity);
  map_set_city(s.x, s.y, pcity);
  city_list_insert_back(&rec.plr->cities, pcity);
  // From here on the entries of the table are stored in the real city.
  rec.obj = pcity;
}

int owner_of(const city_rec &rec)
{
  return rec.plr->player_no;
}

// The size must already be read, so "size" stands before the specialists in the table. A city of
// size 5 may have 0 to 5 of each kind; that all citizens together fit the size is checked in
// load_workers.
void up_to_size(const city_rec &rec, int *lo, int *hi)
{
  *lo = 0;
  *hi = rec.obj->size;
}

// Neither value has an entry in the table, so both are set here. The shield stock is merely the
// point in the loading at which this happens.
void clear_trade(city_rec &rec, save_reader &, const std::string &)
{
  rec.obj->trade_prod = 0;
  rec.obj->tile_trade = 0;
}

// Default for before_change_shields; it works because "shield_stock" comes earlier in the table.
int shield_stock_of(const city_rec &rec)
{
  return rec.obj->shield_stock;
}

// Default for changed_from_is_unit. "is_building_unit" stands further down in the table, which is
// why the entry using this default is marked late.
int building_kind_of(const city_rec &rec)
{
  return rec.obj->is_building_unit;
}

/* The production target at the path: a unit type or a building. */
void check_target(const std::string &path, int id, bool is_unit)
{
  // The same number can be a unit type and a building, so the kind decides which list is asked.
  // The rulesets must be loaded by then.
  if (is_unit ? !unit_type_exists(id) : !improvement_exists(id)) {
    savegame_fail("Entry '%s' is %d, no %s of the rules.", path.c_str(), id,
                  is_unit ? "unit type" : "building");
  }
}

// Needs is_building_unit, which is why that entry stands directly before "currently_building".
void check_building(city_rec &rec, save_reader &, const std::string &path)
{
  check_target(path, rec.obj->currently_building, rec.obj->is_building_unit);
}

void save_changed_from(const city_rec &rec, struct section_file *file,
                       const std::string &prefix)
{
  secfile_insert_int(file, rec.obj->changed_from_id, "%schanged_from_id",
                     prefix.c_str());
}

/* After the target and the kind it changed from: absent, the city changed
 * from nothing else. */
void load_changed_from(city_rec &rec, save_reader &rd,
                       const std::string &prefix)
{
  struct city *pcity = rec.obj;
  const std::string path = prefix + "changed_from_id";

  // The default is another field of the city, already checked by check_building, so only a value
  // given in the file goes through check_target.
  if (rd.has("%s", path.c_str())) {
    pcity->changed_from_id = rd.req_int("%s", path.c_str());
    check_target(path, pcity->changed_from_id, pcity->changed_from_is_unit);
  } else {
    pcity->changed_from_id = pcity->currently_building;
  }
}

void save_did_buy(const city_rec &rec, struct section_file *file,
                  const std::string &prefix)
{
  const struct city *pcity = rec.obj;

  // The founding turn outranks the purchase: such a city is written as -1 whether or not it
  // bought, and load_did_buy turns -1 into true like any other nonzero number.
  secfile_insert_int(
      file, pcity->turn_founded == game.turn ? -1 : (pcity->did_buy ? 1 : 0),
      "%sdid_buy", prefix.c_str());
}

void load_did_buy(city_rec &rec, save_reader &rd, const std::string &prefix)
{
  // The number is kept in the record because the flag cannot hold -1, and founded_now asks for it
  // when "turn_founded" is read, the next entry.
  rec.did_buy = rd.req_int("%sdid_buy", prefix.c_str());
  rec.obj->did_buy = rec.did_buy != 0;
}

/* Files before turn_founded: did_buy -1 marks a city of the saved turn. */
void founded_now(city_rec &rec, save_reader &, const std::string &)
{
  // -2 is the table's default for a missing turn_founded, so a founding turn given in the file is
  // never overwritten. game.turn must have been loaded before.
  if (rec.did_buy == -1 && rec.obj->turn_founded == -2) {
    rec.obj->turn_founded = game.turn;
  }
}

void save_workers(const city_rec &rec, struct section_file *file,
                  const std::string &prefix)
{
  const struct city *pcity = rec.obj;
  // One character for each cell of the square and one for the terminating zero.
  char workers[CITY_MAP_SIZE * CITY_MAP_SIZE + 1];
  int n = 0;

  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      // Rows go from top to bottom, so cell (x, y) is character y * CITY_MAP_SIZE + x, the index
      // load_workers uses. Any state other than worker or unavailable is written as '0'.
      workers[n++] = pcity->city_map[x][y] == C_TILE_WORKER        ? '1'
                     : pcity->city_map[x][y] == C_TILE_UNAVAILABLE ? '2'
                                                                   : '0';
    }
  }
  workers[n] = '\0';
  secfile_insert_str(file, workers, "%sworkers", prefix.c_str());
}

/* The tiles around the city as the owner sees them first, then the
 * worked tiles of the text: every citizen works a tile or is a
 * specialist. */
void load_workers(city_rec &rec, save_reader &rd, const std::string &prefix)
{
  struct city *pcity = rec.obj;
  const int plrno = rec.plr->player_no;
  const std::string name = record_name(prefix);

  /* Tiles of old files that a newer rule lets every player see. */
  if (!savegame_has_option("known32fix") && plrno >= 16) {
    city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
      // One bit per player: for player 20 this sets bit 20 on each tile of the city's area. The
      // unsigned 1 keeps the shift defined up to bit 31.
      map_get_tile(mx, my)->known |= 1u << plrno;
    } city_map_checked_iterate_end;
  }
  map_unfog_pseudo_city_area(rec.plr, pcity->x, pcity->y);

  /* Every corner unavailable, the rest empty, then the text. */
  for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
    for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
      // Each cell needs a starting state because a '0' in the text leaves it as it is; a corner
      // marked '0' thus stays unavailable.
      pcity->city_map[cx][cy] =
          is_valid_city_coords(cx, cy) ? C_TILE_EMPTY : C_TILE_UNAVAILABLE;
    }
  }
  const char *workers = rd.req_str("%sworkers", prefix.c_str());

  // Checked before the loops, which index the text by cell and would otherwise run past the end of
  // a short one.
  if (strlen(workers) != CITY_MAP_SIZE * CITY_MAP_SIZE) {
    savegame_fail("Entry '%s.workers' does not have %d characters.",
                  name.c_str(), CITY_MAP_SIZE * CITY_MAP_SIZE);
  }
  for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
    for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
      const char ch = workers[cy * CITY_MAP_SIZE + cx];
      int mx, my;
      const bool valid = is_valid_city_coords(cx, cy);
      // mx and my are set only when the cell is valid and lies on the map, so they may be used
      // only where on_map is true.
      const bool on_map = valid && city_map_to_map(&mx, &my, pcity, cx, cy);

      if (ch == '0') {
        // A cell within the city's area but beyond the edge of the map has no tile to work, so it
        // cannot stay empty.
        if (valid && !on_map) {
          pcity->city_map[cx][cy] = C_TILE_UNAVAILABLE;
        }
      } else if (ch == '1') {
        if (!on_map) {
          savegame_fail("Entry '%s.workers' puts a worker off the map.",
                        name.c_str());
        }
        struct tile *ptile = map_get_tile(mx, my);

        // The tile already belongs to another city, which keeps it. This is no reason to refuse
        // the file: the citizen is made a specialist instead.
        if (ptile->worked && ptile->worked != pcity) {
          freelog(LOG_VERBOSE,
                  "Inconsistent worked for %s (%d,%d), "
                  "converting to elvis",
                  pcity->name, cx, cy);
          // Keeps the sum below right: in a city of size 3 with four '1's, losing one tile leaves
          // 3 workers and 1 elvis, still 4.
          pcity->ppl_elvis++;
          pcity->city_map[cx][cy] = C_TILE_UNAVAILABLE;
        } else {
          set_worker_city(pcity, cx, cy, C_TILE_WORKER);
        }
      } else if (ch == '2') {
        if (valid) {
          pcity->city_map[cx][cy] = C_TILE_UNAVAILABLE;
        }
      } else {
        savegame_fail("Entry '%s.workers' holds '%c'.", name.c_str(), ch);
      }
    }
  }

  /* The centre is free. */
  int workers_placed = 0;

  city_map_iterate(cx, cy) {
    if (pcity->city_map[cx][cy] == C_TILE_WORKER) {
      workers_placed++;
    }
  } city_map_iterate_end;
  // The centre is worked without using up a citizen, hence the one more. A city of size 8 needs 9
  // in all, for example 7 worked tiles with the centre and 2 specialists. Elvises made from
  // workers above are included.
  if (workers_placed + city_specialists(pcity) != pcity->size + 1) {
    savegame_fail("Entry '%s.workers' places %d workers and %d specialists "
                  "for a city of size %d.",
                  name.c_str(), workers_placed, city_specialists(pcity),
                  pcity->size);
  }
}

void save_improvements(const city_rec &rec, struct section_file *file,
                       const std::string &prefix)
{
  // One character per building type, its position being the building's id; those the city has are
  // turned to '1' below.
  std::string improvements(static_cast<size_t>(game.num_impr_types), '0');

  for (int j = 0; j < game.num_impr_types; j++) {
    if (rec.obj->improvements[j] != I_NONE) {
      improvements[static_cast<size_t>(j)] = '1';
    }
  }
  secfile_insert_str(file, improvements.c_str(), "%simprovements",
                     prefix.c_str());
}

// A text shorter than the number of building types is accepted, and the types it does not reach
// are not built. A longer one is refused even if the surplus is all '0'.
void load_improvements(city_rec &rec, save_reader &rd,
                       const std::string &prefix)
{
  const std::string name = record_name(prefix);
  const char *improvements = rd.req_str("%simprovements", prefix.c_str());

  for (int j = 0; improvements[j] != '\0'; j++) {
    if (j >= game.num_impr_types) {
      savegame_fail("Entry '%s.improvements' is longer than the %d building "
                    "types.",
                    name.c_str(), game.num_impr_types);
    }
    // Any character other than '1' counts as not built. An id below num_impr_types may still be
    // absent from the rules, so it is checked before the building is added.
    if (improvements[j] == '1') {
      if (!improvement_exists(j)) {
        savegame_fail("Entry '%s.improvements' names building %d, not in "
                      "the rules.",
                      name.c_str(), j);
      }
      city_add_improvement(rec.obj, j);
    }
  }
}

/* ---- the table ---------------------------------------------------------- */

constexpr save_entry<city_rec> city_entries[] = {
    C::integer<&city::id>("id").range(1, 65535).then_do(check_id),
    C::integer<&city::x>("x"),
    C::integer<&city::y>("y").then_do(check_position),
    C::text<&city::name>("name").then_do(create_city),
    C::integer<&city::original>("original")
        .optional_from(owner_of)
        .range(0, MAX_NUM_PLAYER_SLOTS - 1),
    C::integer<&city::size>("size").range(1, 255),
    C::integer<&city::steal>("steal").range(0, 65535),
    C::integer<&city::ppl_elvis>("nelvis").range_from(up_to_size),
    C::integer<&city::ppl_scientist>("nscientist").range_from(up_to_size),
    C::integer<&city::ppl_taxman>("ntaxman").range_from(up_to_size),
    C::integer<&city::trade>("traderoute").range(0, 65535),
    C::integer<&city::food_stock>("food_stock"),
    C::integer<&city::shield_stock>("shield_stock").then_do(clear_trade),
    C::integer<&city::turn_last_built>("turn_last_built")
        .optional(GAME_START_YEAR),
    /* Read once the target and the kind it changed from are known. */
    C::custom("changed_from_id", save_changed_from, load_changed_from).last(),
    C::boolean<&city::changed_from_is_unit>("changed_from_is_unit")
        .optional_from(building_kind_of)
        .late(),
    C::integer<&city::before_change_shields>("before_change_shields")
        .optional_from(shield_stock_of),
    C::integer<&city::disbanded_shields>("disbanded_shields").optional(0),
    C::integer<&city::caravan_shields>("caravan_shields").optional(0),
    C::integer<&city::anarchy>("anarchy"),
    C::integer<&city::rapture>("rapture").optional(0),
    C::boolean<&city::was_happy>("was_happy"),
    C::custom("did_buy", save_did_buy, load_did_buy),
    C::integer<&city::turn_founded>("turn_founded")
        .optional(-2)
        .then_do(founded_now),
    C::boolean<&city::did_sell>("did_sell").optional(false),
    C::boolean<&city::airlift>("airlift").optional(false),
    C::integer<&city::city_options>("options").optional(CITYOPT_DEFAULT),
    C::custom("workers", save_workers, load_workers),
    C::boolean<&city::is_building_unit>("is_building_unit"),
    C::integer<&city::currently_building>("currently_building")
        .then_do(check_building),
    C::custom("improvements", save_improvements, load_improvements),
    /* wlef0, wlid0 .. of the worklist (worklist0 .. in old files). */
    C::custom("wlef", save_worklist, load_worklist),
    C::integer<&city::ai, &ai_city::urgency>("ai.urgency").optional(0),
};
// The order of the entries is part of the loading: id, x, y and name make the city, size bounds
// the specialists, who are counted with "workers", did_buy serves turn_founded, and
// is_building_unit comes before the target. Keep these orders when adding entries.
constexpr save_table<city_rec> city_table = table_of(city_entries);

// Player 3 and city 0 give "player3.c0."; record_name relies on the closing dot.
std::string city_prefix(int plrno, int i)
{
  return "player" + std::to_string(plrno) + ".c" + std::to_string(i) + ".";
}

} // namespace

// i is the city's place in the player's section and becomes part of each path, so the caller must
// give every city of a player its own.
void city_save(struct city *pcity, struct player *plr, int i,
               struct section_file *file)
{
  const city_rec rec{pcity, plr, {}, 0};

  save_record(city_table, rec, file, city_prefix(plr->player_no, i));
}

void city_load(struct player *plr, int i, save_reader &rd)
{
  city_rec rec{nullptr, plr, {}, 0};

  // obj points into the record itself, so the record must not be copied while it is loading: the
  // copy's obj would still point at the first record's scratch.
  rec.obj = &rec.scratch;
  load_record(city_table, rec, rd, city_prefix(plr->player_no, i));
}

// Collects the entries under the prefix of city 0, whatever place pcity has among the player's
// cities.
void city_ranged_entries(struct city *pcity, struct player *plr,
                         std::vector<save_ranged_entry> *out)
{
  const city_rec rec{pcity, plr, {}, 0};

  collect_ranged(city_table, rec, city_prefix(plr->player_no, 0), out);
}
