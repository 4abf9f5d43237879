/*
 * savegame_player: the player%d sections of a saved game: the player's
 * state, its cities with their worklists, its units, its memory of the map
 * and of other players' cities, and the attribute block; and the repairs
 * after every player is loaded.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "attribute.h"
#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "idex.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "registry.h"
#include "savegame_internal.h"
#include "spacerace.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"
#include "worklist.h"

namespace {

/* Nations of old files that name them by index. */
const char *const old_nation_names[] = {
    "roman",       "babylonian", "german",     "egyptian",     "american",
    "greek",       "indian",     "russian",    "zulu",         "french",
    "aztec",       "chinese",    "english",    "mongol",       "turk",
    "spanish",     "persian",    "arab",       "carthaginian", "inca",
    "viking",      "polish",     "hungarian",  "danish",       "dutch",
    "swedish",     "japanese",   "portuguese", "finnish",      "sioux",
    "czech",       "australian", "welsh",      "korean",       "scottish",
    "israeli",     "argentine",  "canadian",   "ukrainian",    "lithuanian",
    "kenyan",      "dunedain",   "vietnamese", "thai",         "mordor",
    "bavarian",    "brazilian",  "irish",      "cornish",      "italian",
    "filipino",    "estonian",   "latvian",    "boer",         "silesian",
    "singaporean", "chilean",    "catalan",    "croatian",     "slovenian",
    "serbian",     "barbarian"};
static_assert(std::size(old_nation_names) == 62);

/* Parts of the quoted attribute block. */
constexpr int ATTRIBUTE_PART_SIZE = 2048;
/* Units and cities one player may hold: as many as there are ids. */
constexpr int MAX_SAVED_OBJECTS = 65535;

/* The stem of a row of the player's memory: "player3.map_t". */
std::string private_stem(int plrno, const char *kind)
{
  return "player" + std::to_string(plrno) + ".map_" + kind;
}

struct player_tile *private_tile(struct player *plr, int index)
{
  return plr->private_map + index;
}

/* ---- worklists ---------------------------------------------------------- */

bool worklist_entry_exists(int kind, int id)
{
  return (kind == WEF_UNIT && unit_type_exists(id))
         || (kind == WEF_IMPR && improvement_exists(id));
}

} // namespace

/* The worklist entries after the prefix "player%d.c%d". */
void worklist_save(struct section_file *file, const std::string &prefix,
                   const struct worklist *pwl)
{
  bool ended = false;

  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int kind = ended ? WEF_END : pwl->wlefs[i];
    const int id = ended ? 0 : pwl->wlids[i];

    secfile_insert_int(file, kind, "%s.wlef%d", prefix.c_str(), i);
    secfile_insert_int(file, id, "%s.wlid%d", prefix.c_str(), i);
    if (pwl->wlefs[i] == WEF_END) {
      ended = true;
    }
  }
}

void worklist_load(save_reader &rd, const std::string &prefix,
                   struct worklist *pwl)
{
  bool ended = false;

  init_worklist(pwl);
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int kind = rd.opt_int(WEF_END, "%s.wlef%d", prefix.c_str(), i);
    const int id = rd.opt_int(0, "%s.wlid%d", prefix.c_str(), i);

    if (ended || !worklist_entry_exists(kind, id)) {
      /* From the first unusable slot on, every slot ends the list. */
      ended = true;
      pwl->wlefs[i] = WEF_END;
      pwl->wlids[i] = 0;
      continue;
    }
    pwl->wlefs[i] = static_cast<enum worklist_elem_flag>(kind);
    pwl->wlids[i] = id;
  }
}

void worklist_load_old(save_reader &rd, const std::string &prefix,
                       struct worklist *pwl)
{
  bool ended = false;

  init_worklist(pwl);
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int value = rd.opt_int(-1, "%s.worklist%d", prefix.c_str(), i);
    int kind = WEF_END, id = 0;

    if (value >= 0 && value <= 67) {
      kind = WEF_IMPR;
      id = value;
    } else if (value >= 68 && value <= 283) {
      kind = WEF_UNIT;
      id = value - 68;
    }
    if (ended || !worklist_entry_exists(kind, id)) {
      ended = true;
      pwl->wlefs[i] = WEF_END;
      pwl->wlids[i] = 0;
      continue;
    }
    pwl->wlefs[i] = static_cast<enum worklist_elem_flag>(kind);
    pwl->wlids[i] = id;
  }
}

/* ---- attribute blocks --------------------------------------------------- */

char *quote_block(const void *data, int length)
{
  const auto *bytes = static_cast<const unsigned char *>(data);
  const size_t size = static_cast<size_t>(length) * 3 + 20;
  auto *buffer = static_cast<char *>(qv_malloc(size));
  int pos = my_snprintf(buffer, size, "%d:", length);

  for (int i = 0; i < length; i++) {
    pos += my_snprintf(buffer + pos, size - static_cast<size_t>(pos), "%02x ",
                       bytes[i]);
  }
  return buffer;
}

int unquote_block(const char *quoted, void *dest, int dest_length)
{
  auto *out = static_cast<unsigned char *>(dest);
  char *end = nullptr;
  const long length = strtol(quoted, &end, 10);

  if (end == quoted || *end != ':' || length < 0 || length > dest_length) {
    savegame_fail("The attribute block's length is not valid.");
  }
  const char *p = end + 1;

  for (long i = 0; i < length; i++) {
    int high, low;

    if (p[0] == '\0' || p[0] == ' ' || p[1] == '\0' || p[1] == ' '
        || p[2] != ' ') {
      savegame_fail("The attribute block's byte %ld is not valid.", i);
    }
    high = ascii_hex2bin(p[0], 0);
    low = ascii_hex2bin(p[1], 0);
    out[i] = static_cast<unsigned char>(high * 16 + low);
    p += 3;
  }
  return static_cast<int>(length);
}

namespace {

void attribute_save(const struct player *plr, int plrno,
                    struct section_file *file)
{
  if (plr->attribute_block.data == nullptr) {
    return;
  }
  char *quoted =
      quote_block(plr->attribute_block.data, plr->attribute_block.length);
  const int quoted_length = static_cast<int>(strlen(quoted));
  const int parts = (quoted_length - 1) / ATTRIBUTE_PART_SIZE + 1;

  secfile_insert_int(file, plr->attribute_block.length,
                     "player%d.attribute_v2_block_length", plrno);
  secfile_insert_int(file, quoted_length,
                     "player%d.attribute_v2_block_length_quoted", plrno);
  secfile_insert_int(file, parts, "player%d.attribute_v2_block_parts", plrno);
  for (int part = 0; part < parts; part++) {
    const std::string piece(
        quoted + part * ATTRIBUTE_PART_SIZE,
        static_cast<size_t>(MIN(ATTRIBUTE_PART_SIZE,
                                quoted_length - part * ATTRIBUTE_PART_SIZE)));

    secfile_insert_str(file, piece.c_str(),
                       "player%d.attribute_v2_block_data.part%d", plrno, part);
  }
  qv_free(quoted);
}

void attribute_load(struct player *plr, int plrno, save_reader &rd)
{
  if (!rd.has("player%d.attribute_v2_block_length", plrno)) {
    return;
  }
  const int length = rd.req_int_in(
      0, MAX_ATTRIBUTE_BLOCK, "player%d.attribute_v2_block_length", plrno);
  const int quoted_length =
      rd.req_int_in(0, 3 * MAX_ATTRIBUTE_BLOCK + 20,
                    "player%d.attribute_v2_block_length_quoted", plrno);
  const int parts = rd.req_int_in(0, quoted_length / ATTRIBUTE_PART_SIZE + 1,
                                  "player%d.attribute_v2_block_parts", plrno);
  std::string quoted;

  for (int part = 0; part < parts; part++) {
    const char *piece = rd.opt_str(
        nullptr, "player%d.attribute_v2_block_data.part%d", plrno, part);

    if (!piece) {
      break;
    }
    freelog(LOG_DEBUG, "quoted_length=%lu quoted=%lu current=%lu",
            static_cast<unsigned long>(quoted_length),
            static_cast<unsigned long>(quoted.size()),
            static_cast<unsigned long>(strlen(piece)));
    quoted += piece;
  }
  if (quoted.size() != static_cast<size_t>(quoted_length)) {
    freelog(LOG_ERROR, "quoted_length=%lu quoted=%lu",
            static_cast<unsigned long>(quoted_length),
            static_cast<unsigned long>(quoted.size()));
    savegame_fail("Entries 'player%d.attribute_v2_block_data.part*' do not "
                  "add up to the quoted length.",
                  plrno);
  }

  std::vector<unsigned char> bytes(static_cast<size_t>(length) + 1);

  if (unquote_block(quoted.c_str(), bytes.data(), length) != length) {
    savegame_fail("Entry 'player%d.attribute_v2_block_length' does not match "
                  "the block.",
                  plrno);
  }
  if (plr->attribute_block.data) {
    qv_free(plr->attribute_block.data);
    plr->attribute_block.data = nullptr;
  }
  plr->attribute_block.length = length;
  plr->attribute_block.data = qv_malloc(static_cast<size_t>(MAX(length, 1)));
  if (length > 0) {
    memcpy(plr->attribute_block.data, bytes.data(),
           static_cast<size_t>(length));
  }
}

/* ---- cities ------------------------------------------------------------- */

std::string city_prefix(int plrno, int i)
{
  return "player" + std::to_string(plrno) + ".c" + std::to_string(i);
}

void city_save(const struct city *pcity, int plrno, int i,
               struct section_file *file)
{
  secfile_insert_int(file, pcity->id, "player%d.c%d.id", plrno, i);
  secfile_insert_int(file, pcity->x, "player%d.c%d.x", plrno, i);
  secfile_insert_int(file, pcity->y, "player%d.c%d.y", plrno, i);
  secfile_insert_str(file, pcity->name, "player%d.c%d.name", plrno, i);
  secfile_insert_int(file, pcity->original, "player%d.c%d.original", plrno, i);
  secfile_insert_int(file, pcity->size, "player%d.c%d.size", plrno, i);
  secfile_insert_int(file, pcity->steal, "player%d.c%d.steal", plrno, i);
  secfile_insert_int(file, pcity->ppl_elvis, "player%d.c%d.nelvis", plrno, i);
  secfile_insert_int(file, pcity->ppl_scientist, "player%d.c%d.nscientist",
                     plrno, i);
  secfile_insert_int(file, pcity->ppl_taxman, "player%d.c%d.ntaxman", plrno,
                     i);
  for (int j = 0; j < NUM_TRADEROUTES; j++) {
    secfile_insert_int(file, pcity->trade[j], "player%d.c%d.traderoute%d",
                       plrno, i, j);
  }
  secfile_insert_int(file, pcity->food_stock, "player%d.c%d.food_stock", plrno,
                     i);
  secfile_insert_int(file, pcity->shield_stock, "player%d.c%d.shield_stock",
                     plrno, i);
  secfile_insert_int(file, pcity->turn_last_built,
                     "player%d.c%d.turn_last_built", plrno, i);
  secfile_insert_int(file, pcity->changed_from_id,
                     "player%d.c%d.changed_from_id", plrno, i);
  secfile_insert_bool(file, pcity->changed_from_is_unit,
                      "player%d.c%d.changed_from_is_unit", plrno, i);
  secfile_insert_int(file, pcity->before_change_shields,
                     "player%d.c%d.before_change_shields", plrno, i);
  secfile_insert_int(file, pcity->disbanded_shields,
                     "player%d.c%d.disbanded_shields", plrno, i);
  secfile_insert_int(file, pcity->caravan_shields,
                     "player%d.c%d.caravan_shields", plrno, i);
  secfile_insert_int(file, pcity->anarchy, "player%d.c%d.anarchy", plrno, i);
  secfile_insert_int(file, pcity->rapture, "player%d.c%d.rapture", plrno, i);
  secfile_insert_bool(file, pcity->was_happy, "player%d.c%d.was_happy", plrno,
                      i);
  secfile_insert_int(
      file, pcity->turn_founded == game.turn ? -1 : (pcity->did_buy ? 1 : 0),
      "player%d.c%d.did_buy", plrno, i);
  secfile_insert_int(file, pcity->turn_founded, "player%d.c%d.turn_founded",
                     plrno, i);
  secfile_insert_bool(file, pcity->did_sell, "player%d.c%d.did_sell", plrno,
                      i);
  secfile_insert_bool(file, pcity->airlift, "player%d.c%d.airlift", plrno, i);
  secfile_insert_int(file, static_cast<int>(pcity->city_options),
                     "player%d.c%d.options", plrno, i);

  char workers[CITY_MAP_SIZE * CITY_MAP_SIZE + 1];
  int n = 0;

  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      workers[n++] = pcity->city_map[x][y] == C_TILE_WORKER        ? '1'
                     : pcity->city_map[x][y] == C_TILE_UNAVAILABLE ? '2'
                                                                   : '0';
    }
  }
  workers[n] = '\0';
  secfile_insert_str(file, workers, "player%d.c%d.workers", plrno, i);
  secfile_insert_bool(file, pcity->is_building_unit,
                      "player%d.c%d.is_building_unit", plrno, i);
  secfile_insert_int(file, pcity->currently_building,
                     "player%d.c%d.currently_building", plrno, i);

  std::string improvements(static_cast<size_t>(game.num_impr_types), '0');

  for (int j = 0; j < game.num_impr_types; j++) {
    if (pcity->improvements[j] != I_NONE) {
      improvements[static_cast<size_t>(j)] = '1';
    }
  }
  secfile_insert_str(file, improvements.c_str(), "player%d.c%d.improvements",
                     plrno, i);
  worklist_save(file, city_prefix(plrno, i), &pcity->worklist);
  secfile_insert_int(file, pcity->ai.urgency, "player%d.c%d.ai.urgency", plrno,
                     i);
}

/* The production target of a city: a unit type or a building. */
int city_target_load(save_reader &rd, bool is_unit, const char *entry,
                     int plrno, int i)
{
  const int id = rd.req_int("player%d.c%d.%s", plrno, i, entry);

  if (is_unit ? !unit_type_exists(id) : !improvement_exists(id)) {
    savegame_fail("Entry 'player%d.c%d.%s' is %d, no %s of the rules.", plrno,
                  i, entry, id, is_unit ? "unit type" : "building");
  }
  return id;
}

/* kind is "c" or "u". */
int object_id_load(save_reader &rd, const char *kind, int plrno, int i)
{
  char path[64];

  my_snprintf(path, sizeof(path), "player%d.%s%d.id", plrno, kind, i);
  const int id = rd.req_int_in(1, 65535, "%s", path);

  if (is_id_allocated(id) || idex_lookup_city(id) || idex_lookup_unit(id)) {
    savegame_fail("Entry '%s' is %d, an id used twice.", path, id);
  }
  return id;
}

/* A position entry pair that must name a normal map position. */
void position_load(save_reader &rd, const char *prefix, int plrno, int i,
                   int *x, int *y)
{
  *x = rd.req_int("player%d.%s%d.x", plrno, prefix, i);
  *y = rd.req_int("player%d.%s%d.y", plrno, prefix, i);
  if (!is_normal_map_pos(*x, *y)) {
    savegame_fail("Entries 'player%d.%s%d.x' and '.y' give (%d, %d), not a "
                  "position on the map.",
                  plrno, prefix, i, *x, *y);
  }
}

void city_load(struct player *plr, int plrno, int i, save_reader &rd)
{
  const int id = object_id_load(rd, "c", plrno, i);
  int x, y;

  position_load(rd, "c", plrno, i, &x, &y);
  if (map_get_city(x, y)) {
    savegame_fail("Entry 'player%d.c%d' puts a second city on (%d, %d).",
                  plrno, i, x, y);
  }
  const char *name = rd.req_str("player%d.c%d.name", plrno, i);
  struct city *pcity = create_city_virtual(plr, x, y, name);

  pcity->id = id;
  alloc_id(id);
  idex_register_city(pcity);
  /* In the world at once, so that a refused file frees it with the game. */
  map_set_city(x, y, pcity);
  city_list_insert_back(&plr->cities, pcity);

  pcity->original = rd.opt_int_in(plrno, 0, MAX_NUM_PLAYER_SLOTS - 1,
                                  "player%d.c%d.original", plrno, i);
  pcity->size = rd.req_int_in(1, 255, "player%d.c%d.size", plrno, i);
  pcity->steal = rd.req_int_in(0, 65535, "player%d.c%d.steal", plrno, i);
  pcity->ppl_elvis =
      rd.req_int_in(0, pcity->size, "player%d.c%d.nelvis", plrno, i);
  pcity->ppl_scientist =
      rd.req_int_in(0, pcity->size, "player%d.c%d.nscientist", plrno, i);
  pcity->ppl_taxman =
      rd.req_int_in(0, pcity->size, "player%d.c%d.ntaxman", plrno, i);
  for (int j = 0; j < NUM_TRADEROUTES; j++) {
    pcity->trade[j] =
        rd.req_int_in(0, 65535, "player%d.c%d.traderoute%d", plrno, i, j);
  }
  pcity->food_stock = rd.req_int("player%d.c%d.food_stock", plrno, i);
  pcity->shield_stock = rd.req_int("player%d.c%d.shield_stock", plrno, i);
  pcity->trade_prod = 0;
  pcity->tile_trade = 0;
  pcity->turn_last_built =
      rd.opt_int(GAME_START_YEAR, "player%d.c%d.turn_last_built", plrno, i);

  pcity->is_building_unit =
      rd.req_bool("player%d.c%d.is_building_unit", plrno, i);
  pcity->currently_building = city_target_load(rd, pcity->is_building_unit,
                                               "currently_building", plrno, i);
  pcity->changed_from_is_unit = rd.opt_bool(
      pcity->is_building_unit, "player%d.c%d.changed_from_is_unit", plrno, i);
  if (rd.has("player%d.c%d.changed_from_id", plrno, i)) {
    pcity->changed_from_id = city_target_load(rd, pcity->changed_from_is_unit,
                                              "changed_from_id", plrno, i);
  } else {
    pcity->changed_from_id = pcity->currently_building;
  }
  pcity->before_change_shields = rd.opt_int(
      pcity->shield_stock, "player%d.c%d.before_change_shields", plrno, i);
  pcity->disbanded_shields =
      rd.opt_int(0, "player%d.c%d.disbanded_shields", plrno, i);
  pcity->caravan_shields =
      rd.opt_int(0, "player%d.c%d.caravan_shields", plrno, i);
  pcity->anarchy = rd.req_int("player%d.c%d.anarchy", plrno, i);
  pcity->rapture = rd.opt_int(0, "player%d.c%d.rapture", plrno, i);
  pcity->was_happy = rd.req_bool("player%d.c%d.was_happy", plrno, i);
  const int did_buy = rd.req_int("player%d.c%d.did_buy", plrno, i);

  pcity->did_buy = did_buy != 0;
  pcity->turn_founded = rd.opt_int(-2, "player%d.c%d.turn_founded", plrno, i);
  if (did_buy == -1 && pcity->turn_founded == -2) {
    pcity->turn_founded = game.turn;
  }
  pcity->did_sell = rd.opt_bool(false, "player%d.c%d.did_sell", plrno, i);
  pcity->airlift = rd.opt_bool(false, "player%d.c%d.airlift", plrno, i);
  pcity->city_options = static_cast<unsigned int>(
      rd.opt_int(CITYOPT_DEFAULT, "player%d.c%d.options", plrno, i));

  /* Tiles of old files that a newer rule lets every player see. */
  if (!savegame_has_option("known32fix") && plrno >= 16) {
    city_map_checked_iterate(x, y, cx, cy, mx, my) {
      map_get_tile(mx, my)->known |= 1u << plrno;
    } city_map_checked_iterate_end;
  }
  map_unfog_pseudo_city_area(plr, x, y);

  /* Workers: every corner unavailable, the rest empty, then the text. */
  for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
    for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
      pcity->city_map[cx][cy] =
          is_valid_city_coords(cx, cy) ? C_TILE_EMPTY : C_TILE_UNAVAILABLE;
    }
  }
  const char *workers = rd.req_str("player%d.c%d.workers", plrno, i);

  if (strlen(workers) != CITY_MAP_SIZE * CITY_MAP_SIZE) {
    savegame_fail("Entry 'player%d.c%d.workers' does not have %d "
                  "characters.",
                  plrno, i, CITY_MAP_SIZE * CITY_MAP_SIZE);
  }
  for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
    for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
      const char ch = workers[cy * CITY_MAP_SIZE + cx];
      int mx, my;
      const bool valid = is_valid_city_coords(cx, cy);
      const bool on_map = valid && city_map_to_map(&mx, &my, pcity, cx, cy);

      if (ch == '0') {
        if (valid && !on_map) {
          pcity->city_map[cx][cy] = C_TILE_UNAVAILABLE;
        }
      } else if (ch == '1') {
        if (!on_map) {
          savegame_fail("Entry 'player%d.c%d.workers' puts a worker off "
                        "the map.",
                        plrno, i);
        }
        struct tile *ptile = map_get_tile(mx, my);

        if (ptile->worked && ptile->worked != pcity) {
          freelog(LOG_VERBOSE,
                  "Inconsistent worked for %s (%d,%d), "
                  "converting to elvis",
                  pcity->name, cx, cy);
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
        savegame_fail("Entry 'player%d.c%d.workers' holds '%c'.", plrno, i,
                      ch);
      }
    }
  }

  /* Every citizen works a tile or is a specialist; the centre is free. */
  int workers_placed = 0;

  city_map_iterate(cx, cy) {
    if (pcity->city_map[cx][cy] == C_TILE_WORKER) {
      workers_placed++;
    }
  } city_map_iterate_end;
  if (workers_placed + city_specialists(pcity) != pcity->size + 1) {
    savegame_fail("Entry 'player%d.c%d.workers' places %d workers and %d "
                  "specialists for a city of size %d.",
                  plrno, i, workers_placed, city_specialists(pcity),
                  pcity->size);
  }

  const char *improvements = rd.req_str("player%d.c%d.improvements", plrno, i);

  for (int j = 0; improvements[j] != '\0'; j++) {
    if (j >= game.num_impr_types) {
      savegame_fail("Entry 'player%d.c%d.improvements' is longer than the "
                    "%d building types.",
                    plrno, i, game.num_impr_types);
    }
    if (improvements[j] == '1') {
      if (!improvement_exists(j)) {
        savegame_fail("Entry 'player%d.c%d.improvements' names building %d, "
                      "not in the rules.",
                      plrno, i, j);
      }
      city_add_improvement(pcity, j);
    }
  }

  if (savegame_has_option("worklists2")) {
    worklist_load(rd, city_prefix(plrno, i), &pcity->worklist);
  } else {
    worklist_load_old(rd, city_prefix(plrno, i), &pcity->worklist);
  }
  pcity->ai.urgency = rd.opt_int(0, "player%d.c%d.ai.urgency", plrno, i);
}

/* ---- units -------------------------------------------------------------- */

void unit_save(const struct unit *punit, int plrno, int i,
               struct section_file *file)
{
  secfile_insert_int(file, punit->id, "player%d.u%d.id", plrno, i);
  secfile_insert_int(file, punit->x, "player%d.u%d.x", plrno, i);
  secfile_insert_int(file, punit->y, "player%d.u%d.y", plrno, i);
  secfile_insert_bool(file, punit->veteran, "player%d.u%d.veteran", plrno, i);
  secfile_insert_bool(file, punit->foul, "player%d.u%d.foul", plrno, i);
  secfile_insert_int(file, punit->hp, "player%d.u%d.hp", plrno, i);
  secfile_insert_int(file, punit->homecity, "player%d.u%d.homecity", plrno, i);
  secfile_insert_int(file, punit->type, "player%d.u%d.type", plrno, i);
  secfile_insert_int(file, punit->activity, "player%d.u%d.activity", plrno, i);
  secfile_insert_int(file, punit->activity_count,
                     "player%d.u%d.activity_count", plrno, i);
  secfile_insert_int(file, punit->activity_target,
                     "player%d.u%d.activity_target", plrno, i);
  secfile_insert_bool(file, punit->connecting, "player%d.u%d.connecting",
                      plrno, i);
  secfile_insert_bool(file, punit->done_moving, "player%d.u%d.done_moving",
                      plrno, i);
  secfile_insert_int(file, punit->moves_left, "player%d.u%d.moves", plrno, i);
  secfile_insert_int(file, punit->fuel, "player%d.u%d.fuel", plrno, i);

  const bool has_dest =
      is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)
      && !(punit->goto_dest.x == -1 && punit->goto_dest.y == -1);

  secfile_insert_bool(file, has_dest, "player%d.u%d.go", plrno, i);
  secfile_insert_int(file, has_dest ? punit->goto_dest.x : 0,
                     "player%d.u%d.goto_x", plrno, i);
  secfile_insert_int(file, has_dest ? punit->goto_dest.y : 0,
                     "player%d.u%d.goto_y", plrno, i);
  secfile_insert_bool(file, punit->ai.control, "player%d.u%d.ai", plrno, i);
  secfile_insert_int(file, punit->ord_map, "player%d.u%d.ord_map", plrno, i);
  secfile_insert_int(file, punit->ord_city, "player%d.u%d.ord_city", plrno, i);
  secfile_insert_bool(file, punit->moved, "player%d.u%d.moved", plrno, i);
  secfile_insert_bool(file, punit->paradropped, "player%d.u%d.paradropped",
                      plrno, i);
  secfile_insert_int(file, punit->transported_by,
                     "player%d.u%d.transported_by", plrno, i);

  std::string xs, ys;
  int length = 0;

  if (const struct goto_route *pgr = punit->pgr; pgr && pgr->length > 0) {
    for (int j = pgr->first_index; j != pgr->last_index;
         j = (j + 1) % pgr->length) {
      xs += std::to_string(pgr->pos[j].x) + ",";
      ys += std::to_string(pgr->pos[j].y) + ",";
      length++;
    }
  }
  secfile_insert_int(file, length, "player%d.u%d.goto_length", plrno, i);
  secfile_insert_str(file, xs.c_str(), "player%d.u%d.goto_route_x", plrno, i);
  secfile_insert_str(file, ys.c_str(), "player%d.u%d.goto_route_y", plrno, i);
}

/* One number of a route text, then past the next comma. */
int route_value(const char **text, const char *entry)
{
  char *end = nullptr;
  const long value = strtol(*text, &end, 10);

  if (end == *text) {
    savegame_fail("Entry '%s': not an int", entry);
  }
  const char *comma = strchr(end, ',');

  if (!comma) {
    savegame_fail("Entry '%s': byebye", entry);
  }
  *text = comma + 1;
  return static_cast<int>(MAX(MIN(value, 1L << 20), -(1L << 20)));
}

void unit_route_load(struct unit *punit, int plrno, int i, int length,
                     save_reader &rd)
{
  const char *xs = rd.req_str("player%d.u%d.goto_route_x", plrno, i);
  const char *ys = rd.req_str("player%d.u%d.goto_route_y", plrno, i);
  char xentry[64], yentry[64];

  my_snprintf(xentry, sizeof(xentry), "player%d.u%d.goto_route_x", plrno, i);
  my_snprintf(yentry, sizeof(yentry), "player%d.u%d.goto_route_y", plrno, i);

  std::vector<struct map_position> route(static_cast<size_t>(length));

  for (int j = 0; j < length; j++) {
    route[static_cast<size_t>(j)].x = route_value(&xs, xentry);
    route[static_cast<size_t>(j)].y = route_value(&ys, yentry);
    if (!is_normal_map_pos(route[static_cast<size_t>(j)].x,
                           route[static_cast<size_t>(j)].y)) {
      savegame_fail("Entries 'player%d.u%d.goto_route_x' and '_y': position "
                    "%d (%d, %d) is not on the map.",
                    plrno, i, j, route[static_cast<size_t>(j)].x,
                    route[static_cast<size_t>(j)].y);
    }
  }

  auto *pgr =
      static_cast<struct goto_route *>(qv_malloc(sizeof(struct goto_route)));

  pgr->pos = static_cast<struct map_position *>(qv_malloc(
      static_cast<size_t>(length + 1) * sizeof(struct map_position)));
  pgr->first_index = 0;
  pgr->last_index = length;
  pgr->length = length + 1;
  for (int j = 0; j < length; j++) {
    pgr->pos[j] = route[static_cast<size_t>(j)];
  }
  punit->pgr = pgr;
}

void unit_load(struct player *plr, int plrno, int i, save_reader &rd)
{
  const int id = object_id_load(rd, "u", plrno, i);
  int x, y;

  position_load(rd, "u", plrno, i, &x, &y);
  const bool veteran = rd.req_bool("player%d.u%d.veteran", plrno, i);
  const bool foul = rd.opt_bool(false, "player%d.u%d.foul", plrno, i);
  const int hp = rd.req_int("player%d.u%d.hp", plrno, i);
  const int homecity = rd.req_int("player%d.u%d.homecity", plrno, i);
  const int type = rd.req_int("player%d.u%d.type", plrno, i);

  if (!unit_type_exists(type)) {
    savegame_fail("Entry 'player%d.u%d.type' is %d, no unit type of the "
                  "rules.",
                  plrno, i, type);
  }
  if (hp < 1 || hp > get_unit_type(type)->hp) {
    savegame_fail("Entry 'player%d.u%d.hp' is %d, outside 1 .. %d.", plrno, i,
                  hp, get_unit_type(type)->hp);
  }

  struct unit *punit = create_unit_virtual(plr, nullptr, type, veteran);

  punit->id = id;
  alloc_id(id);
  idex_register_unit(punit);
  punit->x = x;
  punit->y = y;
  /* In the world at once, so that a refused file frees it with the game. */
  unit_list_insert_back(&plr->units, punit);
  unit_list_insert_back(&map_get_tile(x, y)->units, punit);
  punit->foul = foul;
  punit->hp = hp;

  struct city *pcity = find_city_by_id(homecity);

  punit->homecity = 0;
  if (pcity && pcity->owner == plr->player_no) {
    punit->homecity = homecity;
    unit_list_insert_back(&pcity->units_supported, punit);
  } else if (homecity != 0) {
    freelog(LOG_ERROR, "Unit %d of %s has no home city %d of its owner.", id,
            plr->name, homecity);
  }

  const int activity = rd.req_int("player%d.u%d.activity", plrno, i);

  if (!is_valid_unit_activity(activity)) {
    savegame_fail("Entry 'player%d.u%d.activity' is %d, no activity.", plrno,
                  i, activity);
  }
  const int activity_count =
      rd.req_int_in(0, 1 << 20, "player%d.u%d.activity_count", plrno, i);
  const int target =
      rd.opt_int_in(0, 0, 0xffff, "player%d.u%d.activity_target", plrno, i);

  set_unit_activity(punit, static_cast<enum unit_activity>(activity));
  punit->activity_count = activity_count;
  punit->activity_target = static_cast<enum tile_special_type>(target);

  punit->connecting = rd.opt_bool(false, "player%d.u%d.connecting", plrno, i);
  punit->moves_left =
      rd.req_int_in(0, 1 << 16, "player%d.u%d.moves", plrno, i);
  punit->done_moving = rd.opt_bool(punit->moves_left == 0,
                                   "player%d.u%d.done_moving", plrno, i);
  punit->fuel = rd.req_int_in(0, 1 << 16, "player%d.u%d.fuel", plrno, i);

  if (rd.opt_bool(true, "player%d.u%d.go", plrno, i)) {
    const int gx = rd.req_int("player%d.u%d.goto_x", plrno, i);
    const int gy = rd.req_int("player%d.u%d.goto_y", plrno, i);

    if (!is_normal_map_pos(gx, gy)) {
      savegame_fail("Entries 'player%d.u%d.goto_x' and '_y' give (%d, %d), "
                    "not a position on the map.",
                    plrno, i, gx, gy);
    }
    punit->goto_dest.x = gx;
    punit->goto_dest.y = gy;
  } else {
    punit->goto_dest.x = -1;
    punit->goto_dest.y = -1;
  }
  punit->ai.control = rd.req_bool("player%d.u%d.ai", plrno, i);
  punit->ord_map = rd.opt_int(0, "player%d.u%d.ord_map", plrno, i);
  punit->ord_city = rd.opt_int(0, "player%d.u%d.ord_city", plrno, i);
  punit->moved = rd.opt_bool(false, "player%d.u%d.moved", plrno, i);
  punit->paradropped =
      rd.opt_bool(false, "player%d.u%d.paradropped", plrno, i);
  punit->transported_by =
      rd.opt_int_in(-1, -1, 65535, "player%d.u%d.transported_by", plrno, i);
  if (punit->transported_by == 0) {
    punit->transported_by = -1;
  }

  const int length = rd.opt_int_in(0, 0, MAX_SAVED_OBJECTS,
                                   "player%d.u%d.goto_length", plrno, i);

  if (length > 0) {
    unit_route_load(punit, plrno, i, length, rd);
  }

  /* Vision: the tiles of the type's vision range become known. */
  const int range = unit_type(punit)->vision_range;

  square_iterate(x, y, range, x1, y1) {
    map_get_tile(x1, y1)->known |= 1u << plrno;
  } square_iterate_end;
}

/* ---- the player --------------------------------------------------------- */

int nation_load(save_reader &rd, int plrno)
{
  const char *name = rd.opt_str(nullptr, "player%d.nation", plrno);

  if (!name) {
    const int race =
        rd.req_int_in(0, static_cast<int>(std::size(old_nation_names)) - 1,
                      "player%d.race", plrno);
    name = old_nation_names[race];
  }
  const int nation = find_nation_by_name_orig(name);

  if (nation < 0 || nation >= game.nation_count) {
    savegame_fail("Entry 'player%d.nation': no nation '%s' in the rules.",
                  plrno, name);
  }
  return nation;
}

void spaceship_save(const struct player_spaceship *ship, int plrno,
                    struct section_file *file)
{
  secfile_insert_int(file, ship->state, "player%d.spaceship.state", plrno);
  if (ship->state == SSHIP_NONE) {
    return;
  }
  secfile_insert_int(file, ship->structurals, "player%d.spaceship.structurals",
                     plrno);
  secfile_insert_int(file, ship->components, "player%d.spaceship.components",
                     plrno);
  secfile_insert_int(file, ship->modules, "player%d.spaceship.modules", plrno);
  secfile_insert_int(file, ship->fuel, "player%d.spaceship.fuel", plrno);
  secfile_insert_int(file, ship->propulsion, "player%d.spaceship.propulsion",
                     plrno);
  secfile_insert_int(file, ship->habitation, "player%d.spaceship.habitation",
                     plrno);
  secfile_insert_int(file, ship->life_support,
                     "player%d.spaceship.life_support", plrno);
  secfile_insert_int(file, ship->solar_panels,
                     "player%d.spaceship.solar_panels", plrno);

  char structure[NUM_SS_STRUCTURALS + 1];

  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    structure[i] = ship->structure[i] ? '1' : '0';
  }
  structure[NUM_SS_STRUCTURALS] = '\0';
  secfile_insert_str(file, structure, "player%d.spaceship.structure", plrno);
  if (ship->state >= SSHIP_LAUNCHED) {
    secfile_insert_int(file, ship->launch_year,
                       "player%d.spaceship.launch_year", plrno);
  }
}

void spaceship_load(struct player_spaceship *ship, int plrno, save_reader &rd)
{
  spaceship_init(ship);
  ship->state = static_cast<enum spaceship_state>(rd.req_int_in(
      SSHIP_NONE, SSHIP_ARRIVED, "player%d.spaceship.state", plrno));
  if (ship->state == SSHIP_NONE) {
    return;
  }

  ship->structurals = rd.req_int_in(0, NUM_SS_STRUCTURALS,
                                    "player%d.spaceship.structurals", plrno);
  ship->components = rd.req_int_in(0, NUM_SS_COMPONENTS,
                                   "player%d.spaceship.components", plrno);
  ship->modules =
      rd.req_int_in(0, NUM_SS_MODULES, "player%d.spaceship.modules", plrno);
  ship->fuel = rd.req_int_in(0, NUM_SS_COMPONENTS / 2,
                             "player%d.spaceship.fuel", plrno);
  ship->propulsion = rd.req_int_in(0, NUM_SS_COMPONENTS / 2,
                                   "player%d.spaceship.propulsion", plrno);
  ship->habitation = rd.req_int_in(0, NUM_SS_MODULES / 3,
                                   "player%d.spaceship.habitation", plrno);
  ship->life_support = rd.req_int_in(0, NUM_SS_MODULES / 3,
                                     "player%d.spaceship.life_support", plrno);
  ship->solar_panels = rd.req_int_in(0, NUM_SS_MODULES / 3,
                                     "player%d.spaceship.solar_panels", plrno);

  const char *structure = rd.req_str("player%d.spaceship.structure", plrno);

  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    const char ch = structure[i];

    if (ch == '\0') {
      /* A short text: the rest stays unbuilt. */
      for (; i < NUM_SS_STRUCTURALS; i++) {
        ship->structure[i] = false;
      }
      break;
    }
    if (ch != '0' && ch != '1') {
      freelog(LOG_ERROR, "invalid spaceship structure '%c' %d", ch, ch);
    }
    ship->structure[i] = ch == '1';
  }
  if (ship->state > SSHIP_STARTED) {
    ship->launch_year = rd.req_int("player%d.spaceship.launch_year", plrno);
  }
  spaceship_calc_derived(ship);
}

} // namespace

/* ---- players ------------------------------------------------------------ */

void player_save(struct player *plr, int plrno, struct section_file *file)
{
  secfile_insert_str(file, plr->name, "player%d.name", plrno);
  secfile_insert_str(file, plr->username, "player%d.username", plrno);
  secfile_insert_str(file, get_nation_name_orig(plr->nation),
                     "player%d.nation", plrno);
  secfile_insert_int(file, plr->nation, "player%d.race", plrno);
  if (plr->team != TEAM_NONE) {
    secfile_insert_str(file, team_get_by_id(plr->team)->name, "player%d.team",
                       plrno);
  }
  secfile_insert_int(file, plr->government, "player%d.government", plrno);
  secfile_insert_int(file, static_cast<int>(plr->embassy), "player%d.embassy",
                     plrno);
  secfile_insert_int(file, plr->city_style, "player%d.city_style", plrno);
  secfile_insert_bool(file, plr->is_male, "player%d.is_male", plrno);
  secfile_insert_bool(file, plr->is_alive, "player%d.is_alive", plrno);
  secfile_insert_bool(file, plr->ai.control, "player%d.ai.control", plrno);
  secfile_insert_int(file, plr->ai.tech_goal, "player%d.ai.tech_goal", plrno);
  secfile_insert_int(file, plr->ai.skill_level, "player%d.ai.skill_level",
                     plrno);
  secfile_insert_int(file, plr->ai.barbarian_type, "player%d.ai.is_barbarian",
                     plrno);
  secfile_insert_int(file, plr->economic.gold, "player%d.gold", plrno);
  secfile_insert_int(file, plr->economic.tax, "player%d.tax", plrno);
  secfile_insert_int(file, plr->economic.science, "player%d.science", plrno);
  secfile_insert_int(file, plr->economic.luxury, "player%d.luxury", plrno);
  secfile_insert_int(file, plr->future_tech, "player%d.futuretech", plrno);
  secfile_insert_int(file, plr->research.bulbs_researched,
                     "player%d.researched", plrno);
  secfile_insert_int(file, plr->research.techs_researched,
                     "player%d.researchpoints", plrno);
  secfile_insert_int(file, plr->research.researching, "player%d.researching",
                     plrno);
  secfile_insert_int(file, plr->research.bulbs_researched_before,
                     "player%d.researched_before", plrno);
  secfile_insert_bool(file, plr->got_tech, "player%d.research_got_tech",
                      plrno);
  secfile_insert_int(file, plr->research.changed_from,
                     "player%d.research_changed_from", plrno);
  secfile_insert_bool(file, plr->capital, "player%d.capital", plrno);
  secfile_insert_int(file, plr->revolution, "player%d.revolution", plrno);

  std::string invs(static_cast<size_t>(game.num_tech_types), '0');

  for (int i = 0; i < game.num_tech_types; i++) {
    if (get_invention(plr, i) == TECH_KNOWN) {
      invs[static_cast<size_t>(i)] = '1';
    }
  }
  secfile_insert_str(file, invs.c_str(), "player%d.invs", plrno);
  secfile_insert_int(file, plr->reputation, "player%d.reputation", plrno);
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    const struct player_diplstate *ds = &plr->diplstates[i];

    secfile_insert_int(file, ds->type, "player%d.diplstate%d.type", plrno, i);
    secfile_insert_int(file, ds->turns_left, "player%d.diplstate%d.turns_left",
                       plrno, i);
    secfile_insert_int(file, ds->has_reason_to_cancel,
                       "player%d.diplstate%d.has_reason_to_cancel", plrno, i);
    secfile_insert_int(file, ds->contact_turns_left,
                       "player%d.diplstate%d.contact_turns_left", plrno, i);
  }

  char vision[MAX_NUM_PLAYER_SLOTS + 1];

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    vision[i] = (plr->gives_shared_vision & (1u << i)) ? '1' : '0';
  }
  vision[MAX_NUM_PLAYER_SLOTS] = '\0';
  secfile_insert_str(file, vision, "player%d.gives_shared_vision", plrno);

  spaceship_save(&plr->spaceship, plrno, file);

  secfile_insert_int(file, unit_list_size(&plr->units), "player%d.nunits",
                     plrno);
  secfile_insert_int(file, city_list_size(&plr->cities), "player%d.ncities",
                     plrno);

  int i = 0;

  unit_list_iterate(&plr->units, punit) {
    unit_save(punit, plrno, i++, file);
  } unit_list_iterate_end;

  i = 0;
  city_list_iterate(&plr->cities, pcity) {
    city_save(pcity, plrno, i++, file);
  } city_list_iterate_end;

  if (game.fogofwar && game.save_options.save_private_map
      && plr->private_map) {
    std::string row(static_cast<size_t>(map.xsize), ' ');

    for (int y = 0; y < map.ysize; y++) {
      for (int x = 0; x < map.xsize; x++) {
        const int t = private_tile(plr, native_pos_to_index(x, y))->terrain;

        row[static_cast<size_t>(x)] =
            savegame_terrain_chars[t >= 0 && t <= T_UNKNOWN ? t : T_UNKNOWN];
      }
      savegame_insert_row(file, row, private_stem(plrno, "t"), y);
    }
    const char *const special_rows[3] = {"l", "u", "n"};
    const char *const updated_rows[4] = {"ua", "ub", "uc", "ud"};

    for (int k = 0; k < 3; k++) {
      save_hex_rows(
          file, private_stem(plrno, special_rows[k]), k, [plr](int index) {
            return static_cast<int>(private_tile(plr, index)->special);
          });
    }
    for (int k = 0; k < 4; k++) {
      save_hex_rows(file, private_stem(plrno, updated_rows[k]), k,
                    [plr](int index) {
                      /* Sixteen bits, a negative year in two's complement. */
                      return static_cast<int>(static_cast<std::uint16_t>(
                          private_tile(plr, index)->last_updated));
                    });
    }

    int n = 0;

    for (int index = 0; index < map_num_tiles(); index++) {
      const struct dumb_city *pdcity = private_tile(plr, index)->city;

      if (!pdcity) {
        continue;
      }
      int x, y;

      index_to_map_pos(&x, &y, index);
      secfile_insert_int(file, pdcity->id, "player%d.dc%d.id", plrno, n);
      secfile_insert_int(file, x, "player%d.dc%d.x", plrno, n);
      secfile_insert_int(file, y, "player%d.dc%d.y", plrno, n);
      secfile_insert_str(file, pdcity->name, "player%d.dc%d.name", plrno, n);
      secfile_insert_int(file, pdcity->size, "player%d.dc%d.size", plrno, n);
      secfile_insert_bool(file, pdcity->has_walls, "player%d.dc%d.has_walls",
                          plrno, n);
      secfile_insert_bool(file, pdcity->occupied, "player%d.dc%d.occupied",
                          plrno, n);
      secfile_insert_bool(file, pdcity->happy, "player%d.dc%d.happy", plrno,
                          n);
      secfile_insert_bool(file, pdcity->unhappy, "player%d.dc%d.unhappy",
                          plrno, n);
      secfile_insert_int(file, pdcity->owner, "player%d.dc%d.owner", plrno, n);
      n++;
    }
    secfile_insert_int(file, n, "player%d.total_ncities", plrno);
  }

  attribute_save(plr, plrno, file);
}

void player_load(struct player *plr, int plrno, save_reader &rd)
{
  server_player_init(plr, true);

  plr->ai.barbarian_type = static_cast<enum barbarian_type>(
      rd.opt_int_in(NOT_A_BARBARIAN, NOT_A_BARBARIAN, SEA_BARBARIAN,
                    "player%d.ai.is_barbarian", plrno));
  if (is_barbarian(plr)) {
    game.nbarbarians++;
  }

  mystrlcpy(plr->name, rd.req_str("player%d.name", plrno), sizeof(plr->name));
  mystrlcpy(plr->username, rd.opt_str("", "player%d.username", plrno),
            sizeof(plr->username));

  plr->nation =
      is_barbarian(plr) ? game.nation_count - 1 : nation_load(rd, plrno);
  if (is_barbarian(plr)) {
    /* The entries are there whatever the nation. */
    (void)rd.has("player%d.nation", plrno);
  }
  (void)rd.has("player%d.race", plrno);

  /* The initial advances; every random draw they take is given back, so
   * that the game goes on with the saved random state. */
  {
    const RANDOM_STATE saved = get_myrand_state();

    init_tech(plr, game.tech);
    if (saved.is_init) {
      (void)set_myrand_state(saved);
    }
  }

  if (const char *team = rd.opt_str(nullptr, "player%d.team", plrno)) {
    if (team[0] == '\0') {
      savegame_fail("Entry 'player%d.team' names no team.", plrno);
    }
    team_add_player(plr, team);
    if (plr->team == TEAM_NONE) {
      savegame_fail("Entry 'player%d.team': no room for team '%s'.", plrno,
                    team);
    }
  } else {
    plr->team = TEAM_NONE;
  }

  plr->government = rd.req_int_in(0, game.government_count - 1,
                                  "player%d.government", plrno);
  plr->embassy =
      static_cast<std::uint32_t>(rd.req_int("player%d.embassy", plrno));
  plr->city_style =
      rd.opt_int_in(get_nation_city_style(plr->nation), 0,
                    game.styles_count - 1, "player%d.city_style", plrno);
  plr->nturns_idle = 0;
  plr->is_male = rd.opt_bool(true, "player%d.is_male", plrno);
  plr->is_alive = rd.req_bool("player%d.is_alive", plrno);
  plr->ai.control = rd.req_bool("player%d.ai.control", plrno);

  const int goal = rd.req_int("player%d.ai.tech_goal", plrno);

  plr->ai.tech_goal = goal == A_NONE || !tech_exists(goal) ? A_UNSET : goal;

  plr->ai.handicap = 0;
  plr->ai.fuzzy = 0;
  plr->ai.expand = 100;
  plr->ai.science_cost = 100;
  plr->ai.skill_level =
      rd.opt_int_in(game.skill_level, 0, 10, "player%d.ai.skill_level", plrno);
  if (plr->ai.control && plr->ai.skill_level == 0) {
    plr->ai.skill_level = 5;
  }
  if (plr->ai.control) {
    set_ai_level_directer(plr, plr->ai.skill_level);
  }

  plr->economic.gold = rd.req_int("player%d.gold", plrno);
  plr->economic.tax = rd.req_int_in(0, 100, "player%d.tax", plrno);
  plr->economic.science = rd.req_int_in(0, 100, "player%d.science", plrno);
  plr->economic.luxury = rd.req_int_in(0, 100, "player%d.luxury", plrno);
  if (plr->economic.tax + plr->economic.science + plr->economic.luxury
      != 100) {
    savegame_fail("Entries 'player%d.tax', '.science' and '.luxury' do not "
                  "add up to 100.",
                  plrno);
  }

  plr->future_tech = rd.req_int_in(0, 1 << 20, "player%d.futuretech", plrno);
  plr->research.bulbs_researched = rd.req_int("player%d.researched", plrno);
  plr->research.techs_researched =
      rd.req_int_in(0, 1 << 20, "player%d.researchpoints", plrno);
  const int researching = rd.req_int("player%d.researching", plrno);

  plr->research.researching =
      researching == A_NONE || !tech_exists(researching) ? A_FUTURE
                                                         : researching;
  plr->research.bulbs_researched_before =
      rd.opt_int(0, "player%d.researched_before", plrno);
  plr->got_tech = rd.opt_bool(false, "player%d.research_got_tech", plrno);
  plr->research.changed_from =
      rd.opt_int(-1, "player%d.research_changed_from", plrno);
  if (plr->research.changed_from != -1
      && !tech_exists(plr->research.changed_from)
      && plr->research.changed_from != A_FUTURE) {
    savegame_fail("Entry 'player%d.research_changed_from' is %d, no "
                  "advance.",
                  plrno, plr->research.changed_from);
  }

  plr->capital = rd.req_bool("player%d.capital", plrno);
  /* -1: a computer player that changed its government at once. */
  plr->revolution =
      rd.opt_int_in(0, -1, 1 << 16, "player%d.revolution", plrno);

  const char *invs = rd.req_str("player%d.invs", plrno);

  for (int i = 0; invs[i] != '\0'; i++) {
    if (i >= game.num_tech_types) {
      savegame_fail("Entry 'player%d.invs' is longer than the %d advances.",
                    plrno, game.num_tech_types);
    }
    if (invs[i] == '1') {
      set_invention(plr, i, TECH_KNOWN);
    }
  }
  update_research(plr);

  plr->reputation = rd.opt_int(1000, "player%d.reputation", plrno);

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    struct player_diplstate *ds = &plr->diplstates[i];

    if (i >= game.nplayers) {
      (void)rd.has("player%d.diplstate%d.type", plrno, i);
      (void)rd.has("player%d.diplstate%d.turns_left", plrno, i);
      (void)rd.has("player%d.diplstate%d.has_reason_to_cancel", plrno, i);
      (void)rd.has("player%d.diplstate%d.contact_turns_left", plrno, i);
      continue;
    }
    const int type = rd.opt_int(DS_WAR, "player%d.diplstate%d.type", plrno, i);

    if (!is_valid_diplstate(type)) {
      savegame_fail("Entry 'player%d.diplstate%d.type' is %d, no diplomatic "
                    "state.",
                    plrno, i, type);
    }
    ds->type = static_cast<enum diplstate_type>(type);
    ds->turns_left =
        rd.opt_int(-2, "player%d.diplstate%d.turns_left", plrno, i);
    ds->has_reason_to_cancel = rd.opt_int_in(
        0, 0, 2, "player%d.diplstate%d.has_reason_to_cancel", plrno, i);
    ds->contact_turns_left =
        rd.opt_int(0, "player%d.diplstate%d.contact_turns_left", plrno, i);
  }

  for (int i = 0; i < plrno; i++) {
    struct player *other = get_player(i);

    if (pplayers_allied(plr, other) && !pplayer_can_ally(plr, other)) {
      freelog(LOG_ERROR,
              "Illegal alliance structure detected: %s's alliance "
              "to %s reduced to peace treaty.",
              plr->name, other->name);
      plr->diplstates[i].type = DS_PEACE;
      other->diplstates[plrno].type = DS_PEACE;
      resolve_unit_stacks(plr, other, false);
    }
  }

  spaceship_load(&plr->spaceship, plrno, rd);

  int ncities = rd.req_int_in(0, MAX_SAVED_OBJECTS, "player%d.ncities", plrno);
  int nunits = rd.req_int_in(0, MAX_SAVED_OBJECTS, "player%d.nunits", plrno);

  if (!plr->is_alive) {
    ncities = 0;
    nunits = 0;
  }
  for (int i = 0; i < ncities; i++) {
    city_load(plr, plrno, i, rd);
  }
  for (int i = 0; i < nunits; i++) {
    unit_load(plr, plrno, i, rd);
  }

  attribute_load(plr, plrno, rd);
}

void player_map_load(struct player *plr, int plrno, save_reader &rd)
{
  if (!plr->is_alive) {
    whole_map_iterate(x, y) {
      map_change_seen(x, y, plr, +1);
    } whole_map_iterate_end;
  }

  /* Own vision of the player's units and cities. */
  unit_list_iterate(&plr->units, punit) {
    unfog_area(plr, punit->x, punit->y,
               unit_vision_radius_at(punit, punit->x, punit->y));
  } unit_list_iterate_end;

  if (rd.has("game.fogofwar") && game.fogofwar
      && rd.has("player%d.total_ncities", plrno)
      && rd.opt_bool(true, "game.save_private_map")
      && game.load_options.load_private_map) {
    load_hex_rows(rd, private_stem(plrno, "l"), 0, [plr](int index, int bits) {
      private_tile(plr, index)->special =
          static_cast<enum tile_special_type>(bits);
    });
    for (int y = 0; y < map.ysize; y++) {
      const char *row = savegame_map_row(rd, private_stem(plrno, "t"), y);

      if (!row) {
        continue;
      }
      for (int x = 0; x < map.xsize; x++) {
        private_tile(plr, native_pos_to_index(x, y))->terrain =
            static_cast<enum tile_terrain_type>(char2terrain(row[x]));
      }
    }
    const char *const more_rows[2] = {"u", "n"};

    for (int k = 0; k < 2; k++) {
      load_hex_rows(rd, private_stem(plrno, more_rows[k]), k + 1,
                    [plr](int index, int bits) {
                      struct player_tile *pt = private_tile(plr, index);

                      pt->special = static_cast<enum tile_special_type>(
                          pt->special | bits);
                    });
    }
    const char *const updated_rows[4] = {"ua", "ub", "uc", "ud"};

    for (int k = 0; k < 4; k++) {
      load_hex_rows(rd, private_stem(plrno, updated_rows[k]), k,
                    [plr, k](int index, int bits) {
                      struct player_tile *pt = private_tile(plr, index);
                      const int old =
                          k == 0
                              ? 0
                              : static_cast<std::uint16_t>(pt->last_updated);

                      pt->last_updated = static_cast<std::int16_t>(
                          static_cast<std::uint16_t>(old | bits));
                    });
    }

    const int total =
        rd.req_int_in(0, map_num_tiles(), "player%d.total_ncities", plrno);

    for (int j = 0; j < total; j++) {
      int x, y;

      position_load(rd, "dc", plrno, j, &x, &y);
      struct player_tile *pt = map_get_player_tile(x, y, plr);

      /* Loading the player's own cities may have remembered one here
       * already: the file's memory takes its place. */
      qv_free(pt->city);
      pt->city = nullptr;
      auto *pdcity = static_cast<struct dumb_city *>(
          qv_calloc(1, sizeof(struct dumb_city)));

      pt->city = pdcity;
      pdcity->id = rd.req_int_in(1, 65535, "player%d.dc%d.id", plrno, j);
      mystrlcpy(pdcity->name, rd.req_str("player%d.dc%d.name", plrno, j),
                sizeof(pdcity->name));
      pdcity->size = static_cast<std::uint16_t>(
          rd.req_int_in(0, 65535, "player%d.dc%d.size", plrno, j));
      pdcity->has_walls = rd.req_bool("player%d.dc%d.has_walls", plrno, j);
      pdcity->occupied =
          rd.opt_bool(false, "player%d.dc%d.occupied", plrno, j);
      pdcity->happy = rd.opt_bool(false, "player%d.dc%d.happy", plrno, j);
      pdcity->unhappy = rd.opt_bool(false, "player%d.dc%d.unhappy", plrno, j);
      pdcity->owner = static_cast<std::uint8_t>(rd.req_int_in(
          0, MAX_NUM_PLAYER_SLOTS - 1, "player%d.dc%d.owner", plrno, j));
      alloc_id(pdcity->id);
    }

    whole_map_iterate(x, y) {
      if (map_is_known_and_seen(x, y, plr)) {
        update_tile_knowledge(plr, x, y);
        reality_check_city(plr, x, y);
        if (struct city *pcity = map_get_city(x, y)) {
          update_dumb_city(plr, pcity);
        }
      }
    } whole_map_iterate_end;
    return;
  }

  whole_map_iterate(x, y) {
    if (map_is_known(x, y, plr)) {
      update_player_tile_last_seen(plr, x, y);
      update_tile_knowledge(plr, x, y);
      if (struct city *pcity = map_get_city(x, y)) {
        update_dumb_city(plr, pcity);
      }
    }
  } whole_map_iterate_end;
}

/* ---- unit order and the checks after loading ---------------------------- */

void calc_unit_ordering()
{
  players_iterate(pplayer) {
    city_list_iterate(&pplayer->cities, pcity) {
      int j = 0;

      unit_list_iterate(&pcity->units_supported, punit) {
        punit->ord_city = j++;
      } unit_list_iterate_end;
    } city_list_iterate_end;
    unit_list_iterate(&pplayer->units, punit) {
      if (punit->homecity == 0) {
        punit->ord_city = 0;
      }
    } unit_list_iterate_end;
  } players_iterate_end;

  whole_map_iterate(x, y) {
    int j = 0;

    unit_list_iterate(&map_get_tile(x, y)->units, punit) {
      punit->ord_map = j++;
    } unit_list_iterate_end;
  } whole_map_iterate_end;
}

void apply_unit_ordering()
{
  players_iterate(pplayer) {
    city_list_iterate(&pplayer->cities, pcity) {
      unit_list_sort_ord_city(&pcity->units_supported);
    } city_list_iterate_end;
  } players_iterate_end;

  whole_map_iterate(x, y) {
    unit_list_sort_ord_map(&map_get_tile(x, y)->units);
  } whole_map_iterate_end;
}

namespace {

void check_city(struct city *pcity);

/* Every city whose radius holds the map tile is examined again. */
void check_cities_near(int map_x, int map_y)
{
  std::vector<int> ids;

  square_iterate(map_x, map_y, CITY_MAP_RADIUS, x1, y1) {
    if (struct city *other = map_get_city(x1, y1)) {
      int cx, cy;

      if (map_to_city_map(&cx, &cy, other, map_x, map_y)) {
        ids.push_back(other->id);
      }
    }
  } square_iterate_end;
  for (int id : ids) {
    if (struct city *other = find_city_by_id(id)) {
      check_city(other);
    }
  }
}

void check_city(struct city *pcity)
{
  for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
    for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
      if (!is_valid_city_coords(cx, cy)) {
        continue;
      }
      const bool can_work = city_can_work_tile(pcity, cx, cy);

      switch (get_worker_city(pcity, cx, cy)) {
      case C_TILE_EMPTY:
        if (!can_work) {
          freelog(LOG_DEBUG, "unavailable tile marked as empty at (%d, %d)",
                  cx, cy);
          set_worker_city(pcity, cx, cy, C_TILE_UNAVAILABLE);
        }
        break;
      case C_TILE_UNAVAILABLE:
        if (can_work) {
          freelog(LOG_DEBUG, "empty tile marked as unavailable at (%d, %d)",
                  cx, cy);
          set_worker_city(pcity, cx, cy, C_TILE_EMPTY);
        }
        break;
      case C_TILE_WORKER:
        if (!can_work) {
          int map_x, map_y;

          freelog(LOG_DEBUG, "worked tile that cannot be worked at (%d, %d)",
                  cx, cy);
          pcity->ppl_elvis++;
          set_worker_city(pcity, cx, cy, C_TILE_UNAVAILABLE);
          if (city_map_to_map(&map_x, &map_y, pcity, cx, cy)) {
            check_cities_near(map_x, map_y);
          }
        }
        break;
      }
    }
  }
  city_refresh(pcity);
}

} // namespace

void savegame_check_players()
{
  players_iterate(pplayer) {
    unit_list_iterate(&pplayer->units, punit) {
      if (!can_unit_continue_current_activity(punit)) {
        freelog(LOG_ERROR, "ERROR: Unit doing illegal activity in savegame!");
        punit->activity = ACTIVITY_IDLE;
      }
    } unit_list_iterate_end;

    for (int id : [pplayer] {
           std::vector<int> ids;

           city_list_iterate(&pplayer->cities, pcity) {
             ids.push_back(pcity->id);
           } city_list_iterate_end;
           return ids;
         }()) {
      if (struct city *pcity = find_city_by_id(id)) {
        check_city(pcity);
      }
    }
  } players_iterate_end;
}
