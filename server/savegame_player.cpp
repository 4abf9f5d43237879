/*
 * savegame_player: the player%d sections of a saved game: the tables of
 * the player's state (with its research and computer-player entries), its
 * diplomatic states, its spaceship and the cities it remembers; its memory
 * of the map and the attribute block; and the repairs after every player
 * is loaded.  Its cities and units are in savegame_city.cpp and
 * savegame_unit.cpp.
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
#include "savegame_tables.h"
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
// nation_load uses the index of an old file's "race" entry directly on this table, so the order is
// part of the file format: 0 is "roman", 61 "barbarian". A name put in or taken out would give the
// players of old files another nation; the assertion catches a changed count, though not a changed
// order.
static_assert(std::size(old_nation_names) == 62);

/* Parts of the quoted attribute block. */
constexpr int ATTRIBUTE_PART_SIZE = 2048;
/* Units and cities one player may hold: as many as there are ids. */
constexpr int MAX_SAVED_OBJECTS = 65535;

/* The stem of a row of the player's memory: "player3.map_t". */
std::string private_stem(int plrno, const char *kind)
{
  // The row functions append a three-digit row number to this stem, so row 7 of player 3's terrain
  // is stored as "player3.map_t007".
  return "player" + std::to_string(plrno) + ".map_" + kind;
}

// The index is that of the whole map, 0 .. map_num_tiles() - 1, and is not checked here. The
// player must have a private_map; the saving side makes sure of it through saves_private_map.
struct player_tile *private_tile(struct player *plr, int index)
{
  return plr->private_map + index;
}

} // namespace

/* ---- attribute blocks --------------------------------------------------- */

char *quote_block(const void *data, int length)
{
  const auto *bytes = static_cast<const unsigned char *>(data);
  // Each byte takes three characters, two digits and a space. The other 20 leave room for the
  // decimal length, its colon and the closing null. The same formula bounds the quoted length in
  // attribute_load, so the two must be changed together.
  const size_t size = static_cast<size_t>(length) * 3 + 20;
  auto *buffer = static_cast<char *>(qv_malloc(size));
  // The two bytes 0x0a and 0xff become "2:0a ff ", eight characters with the space after the last
  // byte, which unquote_block insists on. The caller owns the buffer and gives it back with
  // qv_free, as attribute_save does.
  int pos = my_snprintf(buffer, size, "%d:", length);

  for (int i = 0; i < length; i++) {
    pos += my_snprintf(buffer + pos, size - static_cast<size_t>(pos), "%02x ",
                       bytes[i]);
  }
  return buffer;
}

// Reads the text made by quote_block into dest and returns the number of bytes written. Text after
// the announced number of bytes is not looked at; a bad length or byte raises savegame_error, by
// which time dest may be partly filled.
int unquote_block(const char *quoted, void *dest, int dest_length)
{
  auto *out = static_cast<unsigned char *>(dest);
  char *end = nullptr;
  const long length = strtol(quoted, &end, 10);

  // The length comes from the file, so it is held against the room in dest before a byte is
  // written. A text without digits, or without the colon right after them, is refused as well.
  if (end == quoted || *end != ':' || length < 0 || length > dest_length) {
    savegame_fail("The attribute block's length is not valid.");
  }
  const char *p = end + 1;

  for (long i = 0; i < length; i++) {
    int high, low;

    // The tests run from left to right and stop at the first that holds, so a text that ends early
    // is noticed at its null and nothing behind it is read.
    if (p[0] == '\0' || p[0] == ' ' || p[1] == '\0' || p[1] == ' '
        || p[2] != ' ') {
      savegame_fail("The attribute block's byte %ld is not valid.", i);
    }
    high = ascii_hex2bin(p[0], 0);
    low = ascii_hex2bin(p[1], 0);
    // The digits are both read as plain values 0 .. 15 and joined here: "0a" gives 0 * 16 + 10 =
    // 10.
    out[i] = static_cast<unsigned char>(high * 16 + low);
    p += 3;
  }
  return static_cast<int>(length);
}

namespace {

// Stores the block as quoted text cut into numbered parts, with the raw length, the quoted length
// and the number of parts beside them, so that attribute_load can tell a damaged block from a
// whole one. A player without a block gets none of these entries.
void attribute_save(const struct player *plr, int plrno,
                    struct section_file *file)
{
  if (plr->attribute_block.data == nullptr) {
    return;
  }
  char *quoted =
      quote_block(plr->attribute_block.data, plr->attribute_block.length);
  const int quoted_length = static_cast<int>(strlen(quoted));
  // Rounds up without an extra empty part: 2048 characters give 2047 / 2048 + 1 = 1 part, 2049
  // give 2. The text is not empty, since even a block of no bytes is quoted as "0:".
  const int parts = (quoted_length - 1) / ATTRIBUTE_PART_SIZE + 1;

  secfile_insert_int(file, plr->attribute_block.length,
                     "player%d.attribute_v2_block_length", plrno);
  secfile_insert_int(file, quoted_length,
                     "player%d.attribute_v2_block_length_quoted", plrno);
  secfile_insert_int(file, parts, "player%d.attribute_v2_block_parts", plrno);
  for (int part = 0; part < parts; part++) {
    // The last part takes what is left: 5000 characters are cut into 2048, 2048 and 904.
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
  // attribute_save writes this entry for every block it stores, so its absence means the player
  // had none. The player's attribute_block is then left as it is.
  if (!rd.has("player%d.attribute_v2_block_length", plrno)) {
    return;
  }
  const int length = rd.req_int_in(
      0, MAX_ATTRIBUTE_BLOCK, "player%d.attribute_v2_block_length", plrno);
  // The limits follow from the writer: the quoted text cannot outgrow quote_block's buffer, and
  // the number of parts cannot outgrow that text. They also keep a damaged number from driving the
  // loop below for long.
  const int quoted_length =
      rd.req_int_in(0, 3 * MAX_ATTRIBUTE_BLOCK + 20,
                    "player%d.attribute_v2_block_length_quoted", plrno);
  const int parts = rd.req_int_in(0, quoted_length / ATTRIBUTE_PART_SIZE + 1,
                                  "player%d.attribute_v2_block_parts", plrno);
  std::string quoted;

  for (int part = 0; part < parts; part++) {
    const char *piece = rd.opt_str(
        nullptr, "player%d.attribute_v2_block_data.part%d", plrno, part);

    // A missing part ends the reading without an error of its own; the text is then too short, and
    // the comparison of sizes after the loop refuses it.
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

  // Decoding goes to a temporary buffer, so the player's present block stays untouched until the
  // new one has proved valid. The additional byte gives the vector storage even for a length of 0.
  std::vector<unsigned char> bytes(static_cast<size_t>(length) + 1);

  // The length stands in the file twice, as its own entry and at the head of the quoted text. A
  // greater one in the text is refused inside unquote_block, a smaller one here.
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
  // At least one byte is asked for because attribute_save takes a null data pointer to mean that
  // there is no block. A block of length 0 thus remains a block when the game is saved again.
  plr->attribute_block.data = qv_malloc(static_cast<size_t>(MAX(length, 1)));
  if (length > 0) {
    memcpy(plr->attribute_block.data, bytes.data(),
           static_cast<size_t>(length));
  }
}

/* ---- the player's records ----------------------------------------------- */

/* A player being saved or loaded, with the counts of units and cities as
 * the file gives them. */
struct player_rec {
  // The counts stand beside the player because they are read before the units and cities
  // themselves: load_units and load_cities take the number of records from here. When saving,
  // player_save fills them from the lengths of the lists.
  struct player *obj;
  int nunits, ncities;
};

using P = save_fields<player_rec>;

/* "player3." */
std::string player_prefix(int plrno)
{
  return "player" + std::to_string(plrno) + ".";
}

/* ---- the spaceship ------------------------------------------------------ */

struct spaceship_rec {
  struct player_spaceship *obj;
};

using S = save_fields<spaceship_rec>;

// Condition for the entries that describe the parts of a ship. It looks at the state in the record
// itself, so while loading it gives the right answer only once "state" has been read.
bool ship_started(const spaceship_rec &rec)
{
  return rec.obj->state != SSHIP_NONE;
}

// Relies on the order of the states: SSHIP_LAUNCHED and whatever follows it count as launched, and
// only such a ship has a launch year in the file.
bool ship_launched(const spaceship_rec &rec)
{
  return rec.obj->state >= SSHIP_LAUNCHED;
}

void save_structure(const spaceship_rec &rec, struct section_file *file,
                    const std::string &prefix)
{
  // One character for each structural, '1' for built and '0' for not, at the structural's own
  // index, with room for the closing null.
  char structure[NUM_SS_STRUCTURALS + 1];

  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    structure[i] = rec.obj->structure[i] ? '1' : '0';
  }
  structure[NUM_SS_STRUCTURALS] = '\0';
  secfile_insert_str(file, structure, "%sstructure", prefix.c_str());
}

// Fills every structural whatever the length of the text: a short one leaves the rest unbuilt, and
// characters beyond NUM_SS_STRUCTURALS are not looked at.
void load_structure(spaceship_rec &rec, save_reader &rd,
                    const std::string &prefix)
{
  struct player_spaceship *ship = rec.obj;
  const char *structure = rd.req_str("%sstructure", prefix.c_str());

  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    const char ch = structure[i];

    if (ch == '\0') {
      /* A short text: the rest stays unbuilt. */
      for (; i < NUM_SS_STRUCTURALS; i++) {
        ship->structure[i] = false;
      }
      break;
    }
    // A strange character is only reported, and the structural then counts as unbuilt, since the
    // assignment below accepts nothing but '1'.
    if (ch != '0' && ch != '1') {
      freelog(LOG_ERROR, "invalid spaceship structure '%c' %d", ch, ch);
    }
    ship->structure[i] = ch == '1';
  }
}

// "state" has to stay first, because the conditions of the other entries read it from the record
// being loaded. The limits of the part counts are shares of the totals: fuel and propulsion may
// each take half of the components, the three kinds of module a third of the modules each.
constexpr save_entry<spaceship_rec> spaceship_entries[] = {
    S::integer<&player_spaceship::state>("state").range(SSHIP_NONE,
                                                        SSHIP_ARRIVED),
    S::integer<&player_spaceship::structurals>("structurals")
        .range(0, NUM_SS_STRUCTURALS)
        .only_when(ship_started),
    S::integer<&player_spaceship::components>("components")
        .range(0, NUM_SS_COMPONENTS)
        .only_when(ship_started),
    S::integer<&player_spaceship::modules>("modules")
        .range(0, NUM_SS_MODULES)
        .only_when(ship_started),
    S::integer<&player_spaceship::fuel>("fuel")
        .range(0, NUM_SS_COMPONENTS / 2)
        .only_when(ship_started),
    S::integer<&player_spaceship::propulsion>("propulsion")
        .range(0, NUM_SS_COMPONENTS / 2)
        .only_when(ship_started),
    S::integer<&player_spaceship::habitation>("habitation")
        .range(0, NUM_SS_MODULES / 3)
        .only_when(ship_started),
    S::integer<&player_spaceship::life_support>("life_support")
        .range(0, NUM_SS_MODULES / 3)
        .only_when(ship_started),
    S::integer<&player_spaceship::solar_panels>("solar_panels")
        .range(0, NUM_SS_MODULES / 3)
        .only_when(ship_started),
    S::custom("structure", save_structure, load_structure)
        .only_when(ship_started),
    S::integer<&player_spaceship::launch_year>("launch_year")
        .only_when(ship_launched),
};
constexpr save_table<spaceship_rec> spaceship_table =
    table_of(spaceship_entries);

void save_spaceship(const player_rec &rec, struct section_file *file,
                    const std::string &prefix)
{
  save_record(spaceship_table, spaceship_rec{&rec.obj->spaceship}, file,
              prefix + "spaceship.");
}

void load_spaceship(player_rec &rec, save_reader &rd,
                    const std::string &prefix)
{
  spaceship_rec ship{&rec.obj->spaceship};

  // The ship is reset first, so that entries which do not apply to its state leave start values
  // and no remains of an earlier ship.
  spaceship_init(ship.obj);
  load_record(spaceship_table, ship, rd, prefix + "spaceship.");
  // The derived figures have no entries in the table; they are worked out again from the loaded
  // parts, which a ship not yet started does not have.
  if (ship.obj->state != SSHIP_NONE) {
    spaceship_calc_derived(ship.obj);
  }
}

/* ---- diplomatic states -------------------------------------------------- */

struct diplstate_rec {
  struct player_diplstate *obj;
};

using D = save_fields<diplstate_rec>;

// Runs once the type has been stored in the record. The valid states are given by
// is_valid_diplstate and not by a pair of bounds, hence a check of its own in place of a range.
void check_diplstate(diplstate_rec &rec, save_reader &,
                     const std::string &path)
{
  const int type = rec.obj->type;

  if (!is_valid_diplstate(type)) {
    savegame_fail("Entry '%s' is %d, no diplomatic state.", path.c_str(),
                  type);
  }
}

// Each entry may be missing and then takes the value given as optional: war, with -2 turns left,
// no reason to cancel and no contact.
constexpr save_entry<diplstate_rec> diplstate_entries[] = {
    D::integer<&player_diplstate::type>("type").optional(DS_WAR).then_do(
        check_diplstate),
    D::integer<&player_diplstate::turns_left>("turns_left").optional(-2),
    D::integer<&player_diplstate::has_reason_to_cancel>("has_reason_to_cancel")
        .optional(0)
        .range(0, 2),
    D::integer<&player_diplstate::contact_turns_left>("contact_turns_left")
        .optional(0),
};
constexpr save_table<diplstate_rec> diplstate_table =
    table_of(diplstate_entries);

std::string diplstate_prefix(const std::string &prefix, int i)
{
  return prefix + "diplstate" + std::to_string(i) + ".";
}

void save_diplstates(const player_rec &rec, struct section_file *file,
                     const std::string &prefix)
{
  // Every slot is written, used or not, so the number of diplstate records in a file does not
  // depend on the number of players.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    save_record(diplstate_table, diplstate_rec{&rec.obj->diplstates[i]}, file,
                diplstate_prefix(prefix, i));
  }
}

/* The states towards every player; those of empty slots are not used.
 * Then alliances no longer allowed become peace. */
void load_diplstates(player_rec &rec, save_reader &rd,
                     const std::string &prefix)
{
  struct player *plr = rec.obj;

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    diplstate_rec ds{&plr->diplstates[i]};

    // For a slot without a player the record's names are passed to the reader but ds is not, so
    // whatever the file says there leaves the player's state alone.
    if (i >= game.nplayers) {
      mark_record(diplstate_table, rd, diplstate_prefix(prefix, i));
    } else {
      load_record(diplstate_table, ds, rd, diplstate_prefix(prefix, i));
    }
  }

  // Only players with a lower number are visited, so a pair is looked at once, from its
  // higher-numbered side: player 2 is compared with 0 and 1, player 0 with nobody. The states of
  // those lower-numbered players must therefore be loaded already.
  for (int i = 0; i < plr->player_no; i++) {
    struct player *other = get_player(i);

    if (pplayers_allied(plr, other) && !pplayer_can_ally(plr, other)) {
      freelog(LOG_ERROR,
              "Illegal alliance structure detected: %s's alliance "
              "to %s reduced to peace treaty.",
              plr->name, other->name);
      // The treaty is stored once on each side, and both copies are changed so that the two
      // players go on agreeing about it.
      plr->diplstates[i].type = DS_PEACE;
      other->diplstates[plr->player_no].type = DS_PEACE;
      resolve_unit_stacks(plr, other, false);
    }
  }
}

/* ---- remembered cities -------------------------------------------------- */

/* A city the player remembers on the tile (x, y).  The load reads the
 * position first and makes the memory there. */
struct dumb_city_rec {
  // When loading, obj is null until remember_city has made the memory; when saving, it points at
  // the one found on the tile. The position is kept in this record and not in the dumb_city, which
  // is why x and y are fields here.
  struct dumb_city *obj;
  struct player *plr;
  int x, y;
};

using M = save_fields<dumb_city_rec>;

/* Loading the player's own cities may have remembered one here already:
 * the file's memory takes its place. */
void remember_city(dumb_city_rec &rec, save_reader &, const std::string &path)
{
  // The path is that of the entry "y", such as "player3.dc0.y". Without its last letter it is the
  // prefix the check wants for its message, "player3.dc0.". The check has to come before the tile
  // is looked up with these numbers.
  savegame_check_position(path.substr(0, path.size() - 1), rec.x, rec.y);
  struct player_tile *pt = map_get_player_tile(rec.x, rec.y, rec.plr);

  qv_free(pt->city);
  pt->city = nullptr;
  rec.obj =
      static_cast<struct dumb_city *>(qv_calloc(1, sizeof(struct dumb_city)));
  // From here on the tile owns the memory. It starts zeroed, and the remaining entries of the
  // table are then stored into it through rec.obj.
  pt->city = rec.obj;
}

// x and y are marked early because the other entries are written into the object that
// remember_city makes, and none exists before. The step hangs on y, the later of the two, when
// both coordinates are known.
constexpr save_entry<dumb_city_rec> dumb_city_entries[] = {
    M::integer<&dumb_city::id>("id").range(1, 65535),
    M::integer<&dumb_city_rec::x>("x").early(),
    M::integer<&dumb_city_rec::y>("y").early().then_do(remember_city),
    M::text<&dumb_city::name>("name"),
    M::integer<&dumb_city::size>("size").range(0, 65535),
    M::boolean<&dumb_city::has_walls>("has_walls"),
    M::boolean<&dumb_city::occupied>("occupied").optional(false),
    M::boolean<&dumb_city::happy>("happy").optional(false),
    M::boolean<&dumb_city::unhappy>("unhappy").optional(false),
    M::integer<&dumb_city::owner>("owner").range(0, MAX_NUM_PLAYER_SLOTS - 1),
};
constexpr save_table<dumb_city_rec> dumb_city_table =
    table_of(dumb_city_entries);

std::string dumb_city_prefix(const std::string &prefix, int n)
{
  return prefix + "dc" + std::to_string(n) + ".";
}

// Shared by the map rows and the remembered cities, so that a file has both or neither.
// player_map_load relies on this: it takes the presence of "total_ncities" as the sign that the
// rows are there too.
bool saves_private_map(const struct player *plr)
{
  return game.fogofwar && game.save_options.save_private_map
         && plr->private_map;
}

void save_private_map(const player_rec &rec, struct section_file *file,
                      const std::string &)
{
  struct player *plr = rec.obj;
  // The row names are built from the player's own number and not from the prefix handed in, so
  // player_save must be called with plrno equal to player_no.
  const int plrno = plr->player_no;

  if (!saves_private_map(plr)) {
    return;
  }
  std::string row(static_cast<size_t>(map.xsize), ' ');

  for (int y = 0; y < map.ysize; y++) {
    for (int x = 0; x < map.xsize; x++) {
      const int t = private_tile(plr, native_pos_to_index(x, y))->terrain;

      // A terrain outside 0 .. T_UNKNOWN is written as unknown, which also keeps the index inside
      // the table of letters.
      row[static_cast<size_t>(x)] =
          savegame_terrain_chars[t >= 0 && t <= T_UNKNOWN ? t : T_UNKNOWN];
    }
    savegame_insert_row(file, row, private_stem(plrno, "t"), y);
  }
  // Each row holds four bits of the specials: "l" bits 0 to 3, "u" bits 4 to 7, "n" bits 8 to 11.
  // A special of 0x125 gives the digits 5, 2 and 1. player_map_load reads the rows with the same
  // pairing of letter and number.
  const char *const special_rows[3] = {"l", "u", "n"};
  // The year is spread over four rows, lowest digit first. The year -50 is 0xFFCE in sixteen bits,
  // so "ua" holds e, "ub" c, and "uc" and "ud" f.
  const char *const updated_rows[4] = {"ua", "ub", "uc", "ud"};

  for (int k = 0; k < 3; k++) {
    save_hex_rows(file, private_stem(plrno, special_rows[k]), k,
                  [plr](int index) {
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
}

/* The remembered cities dc0 .. and their number. */
void save_dumb_cities(const player_rec &rec, struct section_file *file,
                      const std::string &prefix)
{
  struct player *plr = rec.obj;

  if (!saves_private_map(plr)) {
    return;
  }
  int n = 0;

  // The tiles are walked by index and only those with a memory are numbered, so the records run
  // from dc0 without gaps however scattered the cities are.
  for (int index = 0; index < map_num_tiles(); index++) {
    struct dumb_city *pdcity = private_tile(plr, index)->city;

    if (!pdcity) {
      continue;
    }
    dumb_city_rec dc{pdcity, plr, 0, 0};

    index_to_map_pos(&dc.x, &dc.y, index);
    save_record(dumb_city_table, dc, file, dumb_city_prefix(prefix, n));
    n++;
  }
  // Written even when no city is remembered, since player_map_load looks for this entry to decide
  // whether the file holds the player's memory at all.
  secfile_insert_int(file, n, "%stotal_ncities", prefix.c_str());
}

void load_dumb_cities(struct player *plr, save_reader &rd)
{
  const std::string prefix = player_prefix(plr->player_no);
  // A tile remembers at most one city, so there cannot be more of them than tiles.
  const int total =
      rd.req_int_in(0, map_num_tiles(), "%stotal_ncities", prefix.c_str());

  for (int j = 0; j < total; j++) {
    dumb_city_rec dc{nullptr, plr, 0, 0};

    load_record(dumb_city_table, dc, rd, dumb_city_prefix(prefix, j));
    // Reserves the id. savegame_check_new_id refuses ids that are allocated, so this must come
    // after the real cities and units are loaded; a remembered city usually bears the id of a real
    // one.
    alloc_id(dc.obj->id);
  }
}

/* ---- the player's own entries ------------------------------------------- */

int nation_load(save_reader &rd, const std::string &prefix)
{
  const char *name = rd.opt_str(nullptr, "%snation", prefix.c_str());

  // Files without a nation name must have the older index instead; it is turned into a name, so
  // that both ways go through the same search in the rules.
  if (!name) {
    const int race =
        rd.req_int_in(0, static_cast<int>(std::size(old_nation_names)) - 1,
                      "%srace", prefix.c_str());
    name = old_nation_names[race];
  }
  const int nation = find_nation_by_name_orig(name);

  // A nation the loaded rules do not have ends the load, because the number returned is used as an
  // index of nations from here on.
  if (nation < 0 || nation >= game.nation_count) {
    savegame_fail("Entry '%snation': no nation '%s' in the rules.",
                  prefix.c_str(), name);
  }
  return nation;
}

void save_nation(const player_rec &rec, struct section_file *file,
                 const std::string &prefix)
{
  secfile_insert_str(file, get_nation_name_orig(rec.obj->nation), "%snation",
                     prefix.c_str());
}

/* Barbarians are of the last nation, whatever the entries say. */
void load_nation(player_rec &rec, save_reader &rd, const std::string &prefix)
{
  struct player *plr = rec.obj;

  // is_barbarian depends on the barbarian type, which the table reads early for this reason. With
  // game.nation_count at 62, a barbarian gets nation 61.
  plr->nation =
      is_barbarian(plr) ? game.nation_count - 1 : nation_load(rd, prefix);
  if (is_barbarian(plr)) {
    (void)rd.has("%snation", prefix.c_str());
  }
}

void save_race(const player_rec &rec, struct section_file *file,
               const std::string &prefix)
{
  secfile_insert_int(file, rec.obj->nation, "%srace", prefix.c_str());
}

/* The nation's index of old files, read with the nation; then the initial
 * advances.  Every random draw they take is given back, so that the game
 * goes on with the saved random state. */
void load_race(player_rec &rec, save_reader &rd, const std::string &prefix)
{
  (void)rd.has("%srace", prefix.c_str());

  const RANDOM_STATE saved = get_myrand_state();

  // Sets up the starting advances before load_invs adds the known ones from the file. Were it to
  // run after that, it would work on the loaded advances and not on a fresh player.
  init_tech(rec.obj, game.tech);
  // Only a generator that was already initialised has a state worth putting back.
  if (saved.is_init) {
    (void)set_myrand_state(saved);
  }
}

void save_team(const player_rec &rec, struct section_file *file,
               const std::string &prefix)
{
  // The team is saved by name, and a player without one gets no entry, which load_team turns back
  // into TEAM_NONE.
  if (rec.obj->team != TEAM_NONE) {
    secfile_insert_str(file, team_get_by_id(rec.obj->team)->name, "%steam",
                       prefix.c_str());
  }
}

void load_team(player_rec &rec, save_reader &rd, const std::string &prefix)
{
  struct player *plr = rec.obj;
  const char *team = rd.opt_str(nullptr, "%steam", prefix.c_str());

  if (!team) {
    plr->team = TEAM_NONE;
    return;
  }
  if (team[0] == '\0') {
    savegame_fail("Entry '%steam' names no team.", prefix.c_str());
  }
  team_add_player(plr, team);
  // Success is judged by the player's team number after the call: if it is still TEAM_NONE, the
  // player was not taken in.
  if (plr->team == TEAM_NONE) {
    savegame_fail("Entry '%steam': no room for team '%s'.", prefix.c_str(),
                  team);
  }
}

// The bounds are worked out during the load because the number of governments comes from the
// rules. They are inclusive: with eight governments the range is 0 .. 7.
void government_range(const player_rec &, int *lo, int *hi)
{
  *lo = 0;
  *hi = game.government_count - 1;
}

// Stands in for a missing city style. It reads the player's nation, so "nation" has to come before
// "city_style" in player_entries.
int nation_city_style(const player_rec &rec)
{
  return get_nation_city_style(rec.obj->nation);
}

void city_style_range(const player_rec &, int *lo, int *hi)
{
  *lo = 0;
  *hi = game.styles_count - 1;
}

/* No goal, or one not in the rules: unset. */
void check_tech_goal(player_rec &rec, save_reader &, const std::string &)
{
  // An unknown goal does not end the load; the player simply has none afterwards and can choose
  // again. check_researching is as lenient with the current research.
  const int goal = rec.obj->ai.tech_goal;

  rec.obj->ai.tech_goal =
      goal == A_NONE || !tech_exists(goal) ? A_UNSET : goal;
}

// Used when a player has no skill level in the file: the level set for the whole game takes its
// place.
int game_skill_level(const player_rec &)
{
  return game.skill_level;
}

/* The computer player's traits come from its level. */
void apply_skill_level(player_rec &rec, save_reader &, const std::string &)
{
  struct player *plr = rec.obj;

  // These traits have no entries of their own. They are set to neutral values for everyone, and
  // set_ai_level_directer then adjusts them for computer players.
  plr->ai.handicap = 0;
  plr->ai.fuzzy = 0;
  plr->ai.expand = 100;
  plr->ai.science_cost = 100;
  // Level 0 is allowed by the entry's range but is replaced by 5 for a computer player; a human
  // player keeps the 0.
  if (plr->ai.control && plr->ai.skill_level == 0) {
    plr->ai.skill_level = 5;
  }
  if (plr->ai.control) {
    set_ai_level_directer(plr, plr->ai.skill_level);
  }
}

void count_barbarian(player_rec &rec, save_reader &, const std::string &)
{
  // Adds to the count in the game and does not set it, so the count has to be at its start value
  // before the first player is loaded.
  if (is_barbarian(rec.obj)) {
    game.nbarbarians++;
  }
}

// "ai.control" has to stay before "ai.skill_level", since apply_skill_level treats human and
// computer players differently.
constexpr save_entry<player_rec> ai_entries[] = {
    P::boolean<&player::ai, &player_ai::control>("ai.control"),
    P::integer<&player::ai, &player_ai::tech_goal>("ai.tech_goal")
        .then_do(check_tech_goal),
    P::integer<&player::ai, &player_ai::skill_level>("ai.skill_level")
        .optional_from(game_skill_level)
        .range(0, 10)
        .then_do(apply_skill_level),
    /* The nation depends on it. */
    P::integer<&player::ai, &player_ai::barbarian_type>("ai.is_barbarian")
        .optional(NOT_A_BARBARIAN)
        .range(NOT_A_BARBARIAN, SEA_BARBARIAN)
        .early()
        .then_do(count_barbarian),
};
constexpr save_table<player_rec> ai_table = table_of(ai_entries);

void check_rates(player_rec &rec, save_reader &, const std::string &prefix)
{
  const struct player_economic &e = rec.obj->economic;

  // Hangs on "luxury", the last of the three rates, when the other two have been stored. Rates of
  // 40, 40 and 20 pass; 40, 40 and 30 are each in range but end the load.
  if (e.tax + e.science + e.luxury != 100) {
    savegame_fail("Entries '%stax', '.science' and '.luxury' do not add up "
                  "to 100.",
                  prefix.substr(0, prefix.size() - strlen("luxury")).c_str());
  }
}

/* No advance, or one not in the rules: future advances. */
void check_researching(player_rec &rec, save_reader &, const std::string &)
{
  // Old rules or damaged numbers may name an advance that does not exist. The player then works on
  // future advances, and the load goes on.
  const int researching = rec.obj->research.researching;

  rec.obj->research.researching =
      researching == A_NONE || !tech_exists(researching) ? A_FUTURE
                                                         : researching;
}

void check_changed_from(player_rec &rec, save_reader &,
                        const std::string &path)
{
  const int from = rec.obj->research.changed_from;

  // -1 stands for no change of research and is also the value of a missing entry. A_FUTURE is
  // accepted by name next to the advances of the rules; other numbers end the load.
  if (from != -1 && !tech_exists(from) && from != A_FUTURE) {
    savegame_fail("Entry '%s' is %d, no advance.", path.c_str(), from);
  }
}

constexpr save_entry<player_rec> research_entries[] = {
    P::integer<&player::future_tech>("futuretech").range(0, 1 << 20),
    P::integer<&player::research, &player_research::bulbs_researched>(
        "researched"),
    P::integer<&player::research, &player_research::techs_researched>(
        "researchpoints")
        .range(0, 1 << 20),
    P::integer<&player::research, &player_research::researching>("researching")
        .then_do(check_researching),
    P::integer<&player::research, &player_research::bulbs_researched_before>(
        "researched_before")
        .optional(0),
    P::boolean<&player::got_tech>("research_got_tech").optional(false),
    P::integer<&player::research, &player_research::changed_from>(
        "research_changed_from")
        .optional(-1)
        .then_do(check_changed_from),
};
constexpr save_table<player_rec> research_table = table_of(research_entries);

void save_invs(const player_rec &rec, struct section_file *file,
               const std::string &prefix)
{
  // One character for each advance, at the advance's own number, so the text has a meaning only
  // with rules that number the advances alike.
  std::string invs(static_cast<size_t>(game.num_tech_types), '0');

  for (int i = 0; i < game.num_tech_types; i++) {
    if (get_invention(rec.obj, i) == TECH_KNOWN) {
      invs[static_cast<size_t>(i)] = '1';
    }
  }
  secfile_insert_str(file, invs.c_str(), "%sinvs", prefix.c_str());
}

void load_invs(player_rec &rec, save_reader &rd, const std::string &prefix)
{
  const char *invs = rd.req_str("%sinvs", prefix.c_str());

  for (int i = 0; invs[i] != '\0'; i++) {
    // Tested for each character before it is used, so no advance beyond the rules is touched. A
    // shorter text is accepted, and the advances it does not reach stay as init_tech left them.
    if (i >= game.num_tech_types) {
      savegame_fail("Entry '%sinvs' is longer than the %d advances.",
                    prefix.c_str(), game.num_tech_types);
    }
    // A '0' does not take an advance away: one given by init_tech stays known even if the text
    // says otherwise.
    if (invs[i] == '1') {
      set_invention(rec.obj, i, TECH_KNOWN);
    }
  }
  // Called once, after the whole text, because what can be researched next depends on the full set
  // of known advances.
  update_research(rec.obj);
}

/* Loaded after every player, in game_load. */
void save_vision(const player_rec &rec, struct section_file *file,
                 const std::string &prefix)
{
  char vision[MAX_NUM_PLAYER_SLOTS + 1];

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    // The character at i tells whether vision is given to player i: bits 0 and 2 set give a text
    // that begins "101".
    vision[i] = (rec.obj->gives_shared_vision & (1u << i)) ? '1' : '0';
  }
  vision[MAX_NUM_PLAYER_SLOTS] = '\0';
  secfile_insert_str(file, vision, "%sgives_shared_vision", prefix.c_str());
}

void save_units(const player_rec &rec, struct section_file *file,
                const std::string &)
{
  // Units are numbered in list order. The "nunits" entry is the length of the same list, so the
  // records u0 .. u(nunits - 1) are there for load_units.
  int i = 0;

  unit_list_iterate(&rec.obj->units, punit) {
    unit_save(punit, rec.obj, i++, file);
  } unit_list_iterate_end;
}

/* A dead player's units and cities are gone. */
void load_units(player_rec &rec, save_reader &rd, const std::string &)
{
  // The test of is_alive needs that entry to be loaded already, and it stands well before the
  // units in the table. For a dead player the loop does not start, whatever count the file gives.
  for (int i = 0; rec.obj->is_alive && i < rec.nunits; i++) {
    unit_load(rec.obj, i, rd);
  }
}

void save_cities(const player_rec &rec, struct section_file *file,
                 const std::string &)
{
  int i = 0;

  city_list_iterate(&rec.obj->cities, pcity) {
    city_save(pcity, rec.obj, i++, file);
  } city_list_iterate_end;
}

void load_cities(player_rec &rec, save_reader &rd, const std::string &)
{
  // City records are read by number from 0 up to the count in "ncities"; as with the units, a dead
  // player's are passed over.
  for (int i = 0; rec.obj->is_alive && i < rec.ncities; i++) {
    city_load(rec.obj, i, rd);
  }
}

void save_attributes(const player_rec &rec, struct section_file *file,
                     const std::string &)
{
  attribute_save(rec.obj, rec.obj->player_no, file);
}

void load_attributes(player_rec &rec, save_reader &rd, const std::string &)
{
  attribute_load(rec.obj, rec.obj->player_no, rd);
}

// The order matters on loading. The nation comes before the initial advances and the city style,
// "race" before "invs", which adds to what init_tech set up, the three rates before their sum is
// checked, and "is_alive" and the two counts before the units and cities.
constexpr save_entry<player_rec> player_entries[] = {
    P::text<&player::name>("name"),
    P::text<&player::username>("username").optional(""),
    P::custom("nation", save_nation, load_nation),
    P::custom("race", save_race, load_race),
    P::custom("team", save_team, load_team),
    P::integer<&player::government>("government").range_from(government_range),
    P::integer<&player::embassy>("embassy"),
    P::integer<&player::city_style>("city_style")
        .optional_from(nation_city_style)
        .range_from(city_style_range),
    P::boolean<&player::is_male>("is_male").optional(true),
    P::boolean<&player::is_alive>("is_alive"),
    P::group("ai.", &ai_table),
    P::integer<&player::economic, &player_economic::gold>("gold"),
    P::integer<&player::economic, &player_economic::tax>("tax").range(0, 100),
    P::integer<&player::economic, &player_economic::science>("science").range(
        0, 100),
    P::integer<&player::economic, &player_economic::luxury>("luxury")
        .range(0, 100)
        .then_do(check_rates),
    P::group("research", &research_table),
    P::boolean<&player::capital>("capital"),
    /* -1: a computer player that changed its government at once. */
    P::integer<&player::revolution>("revolution")
        .optional(0)
        .range(-1, 1 << 16),
    P::custom("invs", save_invs, load_invs),
    P::integer<&player::reputation>("reputation").optional(1000),
    P::custom("diplstate", save_diplstates, load_diplstates),
    P::custom("gives_shared_vision", save_vision, nullptr),
    P::custom("spaceship.", save_spaceship, load_spaceship),
    P::integer<&player_rec::nunits>("nunits").range(0, MAX_SAVED_OBJECTS),
    P::integer<&player_rec::ncities>("ncities").range(0, MAX_SAVED_OBJECTS),
    /* After the cities, their homes. */
    P::custom("u", save_units, load_units).late(),
    P::custom("c", save_cities, load_cities),
    /* The memory is loaded after every player, in player_map_load. */
    P::custom("map_t", save_private_map, nullptr),
    P::custom("dc", save_dumb_cities, nullptr),
    P::custom("attribute_v2_block", save_attributes, load_attributes).last(),
};
// The same table serves player_save, player_load and savegame_ranged_player_entries, so an entry
// added to it takes part in all three.
constexpr save_table<player_rec> player_table = table_of(player_entries);

} // namespace

/* ---- players ------------------------------------------------------------ */

void player_save(struct player *plr, int plrno, struct section_file *file)
{
  // The counts are taken from the lists at this moment. The lists must not change before
  // save_record returns, or the counts and the records would disagree.
  const player_rec rec{plr, unit_list_size(&plr->units),
                       city_list_size(&plr->cities)};

  save_record(player_table, rec, file, player_prefix(plrno));
}

void player_load(struct player *plr, int plrno, save_reader &rd)
{
  player_rec rec{plr, 0, 0};

  // Comes before the entries are read, since it would otherwise wipe them out. nturns_idle has no
  // entry in the table and is set here by hand.
  server_player_init(plr, true);
  plr->nturns_idle = 0;
  load_record(player_table, rec, rd, player_prefix(plrno));
}

void player_map_load(struct player *plr, int plrno, save_reader &rd)
{
  if (!plr->is_alive) {
    // A dead player sees the whole map: one more viewer is counted on every tile, which the loops
    // below then find seen.
    whole_map_iterate(x, y) {
      map_change_seen(x, y, plr, +1);
    } whole_map_iterate_end;
  }

  /* Own vision of the player's units and cities. */
  unit_list_iterate(&plr->units, punit) {
    // Has to come before the walks over the map below, which ask which tiles the player knows and
    // sees at present.
    unfog_area(plr, punit->x, punit->y,
               unit_vision_radius_at(punit, punit->x, punit->y));
  } unit_list_iterate_end;

  // The memory is used only if the file has it, the game plays with fog of war and the load
  // options ask for it. A file that does not mention "game.save_private_map" counts as having it,
  // provided "total_ncities" is there. In every other case the memory is made from the real map at
  // the end.
  if (rd.has("game.fogofwar") && game.fogofwar
      && rd.has("player%d.total_ncities", plrno)
      && rd.opt_bool(true, "game.save_private_map")
      && game.load_options.load_private_map) {
    // The lowest digit is assigned and not added, which clears whatever specials the tile had
    // before; the rows "u" and "n" must follow it, as they only add their bits.
    load_hex_rows(rd, private_stem(plrno, "l"), 0, [plr](int index, int bits) {
      private_tile(plr, index)->special =
          static_cast<enum tile_special_type>(bits);
    });
    for (int y = 0; y < map.ysize; y++) {
      const char *row = savegame_map_row(rd, private_stem(plrno, "t"), y);

      // A row of the wrong width was already reported; its tiles keep the terrain they had, and
      // the load goes on with the next row.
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
                      // The first digit starts from 0 and drops the old year; each later one is
                      // added to what is there. For -50 the value grows from 0x000E over 0x00CE
                      // and 0x0FCE to 0xFFCE, which becomes negative only in the last step.
                      const int old =
                          k == 0
                              ? 0
                              : static_cast<std::uint16_t>(pt->last_updated);

                      pt->last_updated = static_cast<std::int16_t>(
                          static_cast<std::uint16_t>(old | bits));
                    });
    }

    load_dumb_cities(plr, rd);

    // Tiles in sight are brought up to date from the real map, so the loaded memory lasts only
    // where the player cannot see. This has to follow load_dumb_cities, which would put the file's
    // older memory back.
    whole_map_iterate(x, y) {
      if (map_is_known_and_seen(x, y, plr)) {
        update_tile_knowledge(plr, x, y);
        reality_check_city(plr, x, y);
        if (struct city *pcity = map_get_city(x, y)) {
          update_dumb_city(plr, pcity);
        }
      }
    } whole_map_iterate_end;
    // Leaves before the walk below, which would replace the memory of every known tile, also of
    // those under fog, with the present state of the map.
    return;
  }

  // Without a saved memory the player is taken to remember each known tile as it is now, with its
  // city, if it has one.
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
  // Numbers the units by their place in two lists, that of their home city and that of their tile.
  // apply_unit_ordering sorts by these numbers, so the lists must be in the wanted order when this
  // runs.
  players_iterate(pplayer) {
    city_list_iterate(&pplayer->cities, pcity) {
      int j = 0;

      unit_list_iterate(&pcity->units_supported, punit) {
        punit->ord_city = j++;
      } unit_list_iterate_end;
    } city_list_iterate_end;
    unit_list_iterate(&pplayer->units, punit) {
      // A unit without a home is in no city's list and was not reached above; it gets 0, so that
      // no number from a former home is left over.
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
      // Puts the units back into the order calc_unit_ordering recorded. It sorts whole lists, so
      // it is of use only once every unit has joined its city and its tile.
      unit_list_sort_ord_city(&pcity->units_supported);
    } city_list_iterate_end;
  } players_iterate_end;

  whole_map_iterate(x, y) {
    unit_list_sort_ord_map(&map_get_tile(x, y)->units);
  } whole_map_iterate_end;
}

namespace {

// Declared ahead because check_city and check_cities_near call each other.
void check_city(struct city *pcity);

/* Every city whose radius holds the map tile is examined again. */
void check_cities_near(int map_x, int map_y)
{
  // The cities are gathered first and looked up again by id afterwards, so no pointer to a city is
  // kept while check_city works on another one.
  std::vector<int> ids;

  square_iterate(map_x, map_y, CITY_MAP_RADIUS, x1, y1) {
    if (struct city *other = map_get_city(x1, y1)) {
      int cx, cy;

      // The square around the tile is larger than a city's working area, which lacks the corners;
      // this test keeps only the cities that can really reach the tile.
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

// Brings the city's map into line with what it can work now. It never puts a worker on a tile, and
// it goes on to neighbouring cities only after taking one off.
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
          // The worker becomes an entertainer, so the number of citizens stays the same: five
          // workers and one elvis become four and two.
          pcity->ppl_elvis++;
          // Must be done before the neighbours are examined. This city is itself within reach of
          // the tile, so check_cities_near comes back to it, and with the worker still in place it
          // would take the same one off again without end.
          set_worker_city(pcity, cx, cy, C_TILE_UNAVAILABLE);
          if (city_map_to_map(&map_x, &map_y, pcity, cx, cy)) {
            // The tile is worked no more, so a neighbour that had it as unavailable may now find
            // it free.
            check_cities_near(map_x, map_y);
          }
        }
        break;
      }
    }
  }
  // Done once all tiles are settled, as the city's figures depend on which of them are worked.
  city_refresh(pcity);
}

} // namespace

// Needs all players, their units and cities in place, since a city's tiles may be worked by cities
// of others. It repairs what it finds and does not refuse the file.
void savegame_check_players()
{
  players_iterate(pplayer) {
    unit_list_iterate(&pplayer->units, punit) {
      if (!can_unit_continue_current_activity(punit)) {
        freelog(LOG_ERROR, "ERROR: Unit doing illegal activity in savegame!");
        punit->activity = ACTIVITY_IDLE;
      }
    } unit_list_iterate_end;

    // The ids are copied before the first check, so the walk does not depend on the player's city
    // list while check_city changes cities, possibly several in one call.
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

/* ---- checks shared by the records --------------------------------------- */

void savegame_check_new_id(int id, const std::string &path)
{
  // Cities and units share one range of ids, so a new one is looked for in both indexes as well as
  // among the ids already reserved.
  if (is_id_allocated(id) || idex_lookup_city(id) || idex_lookup_unit(id)) {
    savegame_fail("Entry '%s' is %d, an id used twice.", path.c_str(), id);
  }
}

void savegame_check_position(const std::string &prefix, int x, int y)
{
  // Called before x and y are used to find a tile. The prefix ends with its dot, so "player3.dc0."
  // is reported as 'player3.dc0.x'.
  if (!is_normal_map_pos(x, y)) {
    savegame_fail("Entries '%sx' and '.y' give (%d, %d), not a position on "
                  "the map.",
                  prefix.c_str(), x, y);
  }
}

/* ---- the bounded entries ------------------------------------------------ */

void savegame_ranged_player_entries(std::vector<save_ranged_entry> *out)
{
  // Gathers the bounded entries, each kind of record once. The player's own and the diplomatic
  // ones are taken from player 0, as every player has them.
  struct player *first = get_player(0);
  const std::string prefix = player_prefix(0);

  collect_ranged(player_table,
                 player_rec{first, unit_list_size(&first->units),
                            city_list_size(&first->cities)},
                 prefix, out);
  collect_ranged(diplstate_table, diplstate_rec{&first->diplstates[0]},
                 diplstate_prefix(prefix, 0), out);

  // The other kinds need not exist for every player, so each is taken from the first player who
  // has one; the flags keep a later player from adding it again.
  bool ship = false, city = false, unit = false, memory = false;

  players_iterate(pplayer) {
    const std::string p = player_prefix(pplayer->player_no);

    // A ship not yet started is passed over, since most of the entries in its table apply only to
    // a started one.
    if (!ship && pplayer->spaceship.state != SSHIP_NONE) {
      collect_ranged(spaceship_table, spaceship_rec{&pplayer->spaceship},
                     p + "spaceship.", out);
      ship = true;
    }
    if (!city && city_list_size(&pplayer->cities) > 0) {
      city_ranged_entries(city_list_get(&pplayer->cities, 0), pplayer, out);
      city = true;
    }
    if (!unit && unit_list_size(&pplayer->units) > 0) {
      unit_ranged_entries(unit_list_get(&pplayer->units, 0), pplayer, out);
      unit = true;
    }
    // Walks the tiles in the same order as save_dumb_cities, so the first memory found is the one
    // saved as dc0, and the path given below fits it. The flag in the condition ends the walk
    // there.
    for (int index = 0;
         !memory && saves_private_map(pplayer) && index < map_num_tiles();
         index++) {
      if (struct dumb_city *pdcity = private_tile(pplayer, index)->city) {
        dumb_city_rec dc{pdcity, pplayer, 0, 0};

        index_to_map_pos(&dc.x, &dc.y, index);
        collect_ranged(dumb_city_table, dc, dumb_city_prefix(p, 0), out);
        memory = true;
      }
    }
  } players_iterate_end;
}
