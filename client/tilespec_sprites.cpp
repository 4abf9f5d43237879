/* Named and ruleset sprites: the fixed tags the program looks up once per
 * tileset, and the ruleset's graphic names with their alternates. */
#include "tilespec.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

// One table shared by all drawing code. Some members are filled only for isometric or only for
// flat tilesets, and only for one road style, so readers must branch on the same settings.
struct named_sprites sprites;
// Length of sprites.explode.unit, which is null when this is 0.
int num_tiles_explode_unit = 0;

namespace {

/* Which of the three tag rules a lookup follows. */
struct Sprite *lookup_required(const char *tag)
{
  // For tags the client cannot do without. The plain load_sprite is used instead where a missing
  // sprite is acceptable and the reader tests for null.
  struct Sprite *s = load_sprite(tag);

  if (!s) {
    die("Sprite tag %s missing.", tag);
  }
  return s;
}

struct Sprite *lookup_required_alt(const char *tag, const char *alt)
{
  struct Sprite *s = load_sprite(tag);

  if (!s) {
    s = load_sprite(alt);
  }
  if (!s) {
    die("Sprite tag %s and alternate %s are both missing.", tag, alt);
  }
  return s;
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
const char *tag_of(char (&buffer)[512], const char *format, ...)
    __attribute__((format(printf, 2, 3)));
const char *tag_of(char (&buffer)[512], const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  // The parameter is a reference to an array, so sizeof gives the full 512 bytes and not the size
  // of a pointer. The result points into that buffer and lasts only until the next call that uses
  // it.
  my_vsnprintf(buffer, sizeof(buffer), format, ap);
  va_end(ap);
  return buffer;
}

// Indexed by direction8 value, so the order must match that enum: road.dir[d] is loaded with
// letters d and later drawn for direction d.
const char dir_letters[8][3] = {"nw", "n", "ne", "w", "e", "sw", "s", "se"};

bool ruleset_name_empty(const char *name)
{
  return !name || name[0] == '\0';
}

} // namespace

const char *nsew_str(int idx)
{
  // The result lives in one static buffer that the next call overwrites. Use or copy it before
  // calling again, and do not put two calls into one format. Index 5 gives "n1s0e1w0".
  static char c[16];

  my_snprintf(c, sizeof(c), "n%ds%de%dw%d", (idx & 1) ? 1 : 0,
              (idx & 2) ? 1 : 0, (idx & 4) ? 1 : 0, (idx & 8) ? 1 : 0);
  return c;
}

const char *get_citizen_name(enum citizen_type citizen)
{
  switch (citizen) {
  case CITIZEN_ELVIS:
    return "entertainer";
  case CITIZEN_SCIENTIST:
    return "scientist";
  case CITIZEN_TAXMAN:
    return "tax_collector";
  case CITIZEN_CONTENT:
    return "content";
  case CITIZEN_HAPPY:
    return "happy";
  case CITIZEN_UNHAPPY:
    return "unhappy";
  case CITIZEN_ANGRY:
    return "angry";
  // Listed so that the switch names all values; it is a count and not a citizen, so it goes on to
  // die like any unknown value.
  case CITIZEN_LAST:
    break;
  }
  die("unknown citizen type %d", static_cast<int>(citizen));
}

// Run once the sprite index exists and is_isometric and roadstyle are set for the tileset, since
// these decide which tables are loaded. City pictures are not loaded here; they depend on the
// number of styles and follow through tilespec_alloc_city_tiles and tilespec_setup_city_tiles.
void tilespec_lookup_sprite_tags(void)
{
  char buffer[512];

  qv_assert(tilespec_sprites_indexed());

  sprites.treaty_thumb[0] = lookup_required("treaty.disagree_thumb_down");
  sprites.treaty_thumb[1] = lookup_required("treaty.agree_thumb_up");

  for (int i = 0; i < NUM_TILES_PROGRESS; i++) {
    sprites.bulb[i] = lookup_required(tag_of(buffer, "s.science_bulb_%d", i));
    sprites.warming[i] =
        lookup_required(tag_of(buffer, "s.warming_sun_%d", i));
    sprites.cooling[i] =
        lookup_required(tag_of(buffer, "s.cooling_flake_%d", i));
  }

  sprites.right_arrow = lookup_required("s.right_arrow");
  if (is_isometric) {
    sprites.black_tile = lookup_required("t.black_tile");
    sprites.dither_tile = lookup_required("t.dither_tile");
    sprites.coast_color = lookup_required("t.coast_color");
  } else {
    // Cleared explicitly so that no pointer from an earlier isometric tileset remains.
    sprites.black_tile = nullptr;
    sprites.dither_tile = nullptr;
    sprites.coast_color = nullptr;
  }

  for (int i = 0; i < NUM_TILES_CITIZEN; i++) {
    const char *name = get_citizen_name(static_cast<enum citizen_type>(i));

    // A single unnumbered sprite takes precedence. Only without one are numbered variants tried.
    sprites.citizen[i].sprite[0] =
        load_sprite(tag_of(buffer, "citizen.%s", name));
    if (sprites.citizen[i].sprite[0]) {
      sprites.citizen[i].count = 1;
      continue;
    }
    int j = 0;

    for (; j < MAX_NUM_CITIZEN_SPRITES; j++) {
      sprites.citizen[i].sprite[j] =
          load_sprite(tag_of(buffer, "citizen.%s_%d", name, j));
      // Numbering must start at 0 without gaps: with _0, _1 and _3 present, loading stops at 2 and
      // the count is 2. get_citizen_sprite picks among that many.
      if (!sprites.citizen[i].sprite[j]) {
        break;
      }
    }
    sprites.citizen[i].count = j;
    if (j == 0) {
      die("Sprite tag %s missing.", tag_of(buffer, "citizen.%s_0", name));
    }
  }

  sprites.spaceship.solar_panels = lookup_required("spaceship.solar_panels");
  sprites.spaceship.life_support = lookup_required("spaceship.life_support");
  sprites.spaceship.habitation = lookup_required("spaceship.habitation");
  sprites.spaceship.structural = lookup_required("spaceship.structural");
  sprites.spaceship.fuel = lookup_required("spaceship.fuel");
  sprites.spaceship.propulsion = lookup_required("spaceship.propulsion");

  sprites.road.isolated = lookup_required("r.road_isolated");
  sprites.rail.isolated = lookup_required("r.rail_isolated");

  // Only the tables of the active style are loaded, matching the branch in
  // fill_road_rail_sprite_array.
  if (roadstyle == 0) {
    for (int dir = 0; dir < 8; dir++) {
      sprites.road.dir[dir] =
          lookup_required(tag_of(buffer, "r.road_%s", dir_letters[dir]));
      sprites.rail.dir[dir] =
          lookup_required(tag_of(buffer, "r.rail_%s", dir_letters[dir]));
    }
  } else {
    // Starts at 1 because a tile without links draws no combined sprite, so a tileset need not
    // supply index 0.
    for (int i = 1; i < 16; i++) {
      sprites.road.cardinal[i] =
          lookup_required(tag_of(buffer, "r.c_road_%s", nsew_str(i)));
      sprites.road.diagonal[i] =
          lookup_required(tag_of(buffer, "r.d_road_%s", nsew_str(i)));
      sprites.rail.cardinal[i] =
          lookup_required(tag_of(buffer, "r.c_rail_%s", nsew_str(i)));
      sprites.rail.diagonal[i] =
          lookup_required(tag_of(buffer, "r.d_rail_%s", nsew_str(i)));
    }
  }

  /* Corners are optional. */
  static const int corner_dirs[4] = {DIR8_NORTHWEST, DIR8_NORTHEAST,
                                     DIR8_SOUTHWEST, DIR8_SOUTHEAST};

  // These tags share their prefix with the cardinal ones, but end in letters such as "ne" in place
  // of "n1s0e1w0". A null result is fine, as the drawing code tests each corner.
  for (int dir : corner_dirs) {
    sprites.rail.corner[dir] =
        load_sprite(tag_of(buffer, "r.c_rail_%s", dir_letters[dir]));
  }
  for (int dir : corner_dirs) {
    sprites.road.corner[dir] =
        load_sprite(tag_of(buffer, "r.c_road_%s", dir_letters[dir]));
  }

  if (is_isometric) {
    sprites.explode.iso_nuke = lookup_required("explode.iso_nuke");
  } else {
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        sprites.explode.nuke[i][j] =
            lookup_required(tag_of(buffer, "explode.nuke_%d%d", i, j));
      }
    }
  }

  num_tiles_explode_unit = 0;
  // Counts the frames first so that the table can be allocated at its exact size. The first
  // missing number ends the animation.
  while (sprite_exists(
      tag_of(buffer, "explode.unit_%d", num_tiles_explode_unit))) {
    num_tiles_explode_unit++;
  }
  if (num_tiles_explode_unit == 0) {
    sprites.explode.unit = nullptr;
  } else {
    sprites.explode.unit = static_cast<struct Sprite **>(
        qv_calloc(num_tiles_explode_unit, sizeof(struct Sprite *)));
    for (int i = 0; i < num_tiles_explode_unit; i++) {
      sprites.explode.unit[i] =
          lookup_required(tag_of(buffer, "explode.unit_%d", i));
    }
  }

  sprites.unit.auto_attack = lookup_required("unit.auto_attack");
  sprites.unit.auto_settler = lookup_required("unit.auto_settler");
  sprites.unit.auto_explore = lookup_required("unit.auto_explore");
  sprites.unit.fallout = lookup_required("unit.fallout");
  sprites.unit.fortified = lookup_required("unit.fortified");
  sprites.unit.fortifying = lookup_required("unit.fortifying");
  sprites.unit.fortress = lookup_required("unit.fortress");
  sprites.unit.airbase = lookup_required("unit.airbase");
  sprites.unit.go_to = lookup_required("unit.goto");
  sprites.unit.irrigate = lookup_required("unit.irrigate");
  sprites.unit.mine = lookup_required("unit.mine");
  sprites.unit.pillage = lookup_required("unit.pillage");
  sprites.unit.pollution = lookup_required("unit.pollution");
  sprites.unit.road = lookup_required("unit.road");
  sprites.unit.sentry = lookup_required("unit.sentry");
  sprites.unit.stack = lookup_required("unit.stack");
  sprites.unit.transform = lookup_required("unit.transform");
  sprites.unit.connect = lookup_required("unit.connect");
  sprites.unit.patrol = lookup_required("unit.patrol");

  for (int i = 0; i < NUM_TILES_HP_BAR; i++) {
    // The tag carries the percentage: index 3 loads "unit.hp_30", which is what the tenths
    // computed in fill_unit_sprite_array select.
    sprites.unit.hp_bar[i] =
        lookup_required(tag_of(buffer, "unit.hp_%d", i * 10));
  }

  sprites.city.disorder = lookup_required("city.disorder");
  for (int i = 0; i < NUM_TILES_DIGITS; i++) {
    sprites.city.size[i] = lookup_required(tag_of(buffer, "city.size_%d", i));
  }
  // A size below ten has no tens digit, so this slot has no sprite.
  sprites.city.size_tens[0] = nullptr;
  for (int i = 1; i < NUM_TILES_DIGITS; i++) {
    // The tens are whole pictures named by their value: index 3 loads "city.size_30", and a digit
    // from size is painted with it.
    sprites.city.size_tens[i] =
        lookup_required(tag_of(buffer, "city.size_%d", i * 10));
  }
  for (int i = 0; i < NUM_TILES_DIGITS; i++) {
    sprites.city.tile_foodnum[i] =
        lookup_required(tag_of(buffer, "city.t_food_%d", i));
    sprites.city.tile_shieldnum[i] =
        lookup_required(tag_of(buffer, "city.t_shields_%d", i));
    sprites.city.tile_tradenum[i] =
        lookup_required(tag_of(buffer, "city.t_trade_%d", i));
  }

  sprites.upkeep.food[0] = lookup_required("upkeep.food");
  sprites.upkeep.food[1] = lookup_required("upkeep.food2");
  sprites.upkeep.unhappy[0] = lookup_required("upkeep.unhappy");
  sprites.upkeep.unhappy[1] = lookup_required("upkeep.unhappy2");
  sprites.upkeep.gold[0] = lookup_required("upkeep.gold");
  sprites.upkeep.gold[1] = lookup_required("upkeep.gold2");
  sprites.upkeep.shield = lookup_required("upkeep.shield");

  sprites.user.attention = lookup_required("user.attention");

  sprites.tx.fallout = lookup_required("tx.fallout");
  sprites.tx.mine = lookup_required("tx.mine");
  // Tilesets without a separate oil mine show the ordinary one.
  sprites.tx.oil_mine = lookup_required_alt("tx.oil_mine", "tx.mine");
  sprites.tx.pollution = lookup_required("tx.pollution");
  sprites.tx.village = lookup_required("tx.village");
  sprites.tx.fortress = lookup_required("tx.fortress");
  sprites.tx.fortress_back =
      lookup_required_alt("tx.fortress_back", "tx.fortress");
  sprites.tx.airbase = lookup_required("tx.airbase");
  sprites.tx.fog = lookup_required("tx.fog");

  for (int i = 0; i < 16; i++) {
    // Index 0 is needed too: a river with no river or ocean beside it is still drawn.
    sprites.tx.spec_river[i] =
        lookup_required(tag_of(buffer, "tx.s_river_%s", nsew_str(i)));
  }
  for (int i = 0; i < 16; i++) {
    // A tileset may supply just one irrigation picture, which then fills each slot whose joined
    // variant is missing; farmland works the same way.
    sprites.tx.irrigation[i] = lookup_required_alt(
        tag_of(buffer, "tx.s_irrigation_%s", nsew_str(i)), "tx.irrigation");
  }
  for (int i = 0; i < 16; i++) {
    sprites.tx.farmland[i] = lookup_required_alt(
        tag_of(buffer, "tx.s_farmland_%s", nsew_str(i)), "tx.farmland");
  }

  if (is_isometric) {
    for (int i = 0; i < 16; i++) {
      sprites.tx.spec_forest[i] =
          lookup_required(tag_of(buffer, "tx.s_forest_%s", nsew_str(i)));
      sprites.tx.spec_mountain[i] =
          lookup_required(tag_of(buffer, "tx.s_mountain_%s", nsew_str(i)));
      sprites.tx.spec_hill[i] =
          lookup_required(tag_of(buffer, "tx.s_hill_%s", nsew_str(i)));
    }
    // Up, down, left, right, in the order of corner_dir in fill_tile_sprite_array_iso. The digit j
    // is the 0 to 7 land value computed there.
    static const char corners[] = "udlr";

    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 8; j++) {
        sprites.tx.coast_cape_iso[j][i] = lookup_required(
            tag_of(buffer, "tx.coast_cape_%c%d", corners[i], j));
      }
    }
  } else {
    // Index 0 is left out for darkness and capes, as fill_tile_sprite_array skips both when no bit
    // is set.
    for (int i = 1; i < 16; i++) {
      sprites.tx.darkness[i] =
          lookup_required(tag_of(buffer, "tx.darkness_%s", nsew_str(i)));
    }
    for (int i = 1; i < 16; i++) {
      sprites.tx.coast_cape[i] =
          lookup_required(tag_of(buffer, "tx.coast_cape_%s", nsew_str(i)));
    }
    for (int i = 0; i < 2; i++) {
      for (int j = 0; j < 3; j++) {
        // The first number is the row from the north, the second the column from the west.
        sprites.tx.denmark[i][j] =
            lookup_required(tag_of(buffer, "tx.denmark_%d%d", i, j));
      }
    }
  }

  static const char river_dirs[] = "nsew";

  for (int i = 0; i < 4; i++) {
    sprites.tx.river_outlet[i] =
        lookup_required(tag_of(buffer, "tx.river_outlet_%c", river_dirs[i]));
  }

  // Until tilespec_alloc_city_tiles has run, the city sprite getters see null here and return
  // null.
  sprites.city.tile_wall = nullptr;
  sprites.city.tile = nullptr;
}

// Tries the tag, then the alternate; a null or empty name is skipped. If neither loads, a required
// graphic ends the program and an optional one gives null. what and name serve only the messages.
struct Sprite *lookup_sprite_tag_alt(const char *tag, const char *alt,
                                     bool required, const char *what,
                                     const char *name)
{
  // Before the index exists each lookup would fail and look like a missing graphic, so this case
  // is reported separately.
  if (!tilespec_sprites_indexed()) {
    die("attempt to lookup for %s %s before sprite_hash setup", what, name);
  }
  if (tag && tag[0] != '\0') {
    if (struct Sprite *sp = load_sprite(tag)) {
      return sp;
    }
  }
  if (alt && alt[0] != '\0') {
    if (struct Sprite *sp = load_sprite(alt)) {
      freelog(LOG_VERBOSE,
              "Using alternate graphic %s (instead of %s) for %s %s", alt, tag,
              what, name);
      return sp;
    }
  }

  freelog(required ? LOG_FATAL : LOG_VERBOSE,
          "Don't have graphics tags %s or %s for %s %s", tag, alt, what, name);
  if (required) {
    exit(EXIT_FAILURE);
  }
  return nullptr;
}

void tilespec_setup_unit_type(int id)
{
  struct unit_type *ut = get_unit_type(id);

  // Graphics are mandatory only for unit types that exist in the current game; the others may end
  // up with a null sprite.
  ut->sprite =
      lookup_sprite_tag_alt(ut->graphic_str, ut->graphic_alt,
                            unit_type_exists(id), "unit_type", ut->name);
}

void tilespec_setup_impr_type(int id)
{
  struct impr_type *pimpr = get_improvement_type(id);

  // Improvement pictures are optional, as are those of techs, so users of the sprite must handle
  // null.
  pimpr->sprite = lookup_sprite_tag_alt(pimpr->graphic_str, pimpr->graphic_alt,
                                        false, "impr_type", pimpr->name);
}

void tilespec_setup_tech_type(int id)
{
  advances[id].sprite =
      lookup_sprite_tag_alt(advances[id].graphic_str, advances[id].graphic_alt,
                            false, "tech_type", advances[id].name);
}

void tilespec_setup_tile_type(int id)
{
  struct tile_type *tt =
      get_tile_type(static_cast<enum tile_terrain_type>(id));

  // A terrain without a name is unused by the ruleset. Its pointers are cleared and no graphics
  // are demanded for it.
  if (tt->terrain_name[0] == '\0') {
    for (struct Sprite *&sp : tt->sprite) {
      sp = nullptr;
    }
    for (int i = 0; i < 2; i++) {
      tt->special[i].sprite = nullptr;
    }
    return;
  }

  if (is_isometric) {
    for (struct Sprite *&sp : tt->sprite) {
      sp = nullptr;
    }
    // River terrain needs no base picture here, because build_tile_data shows it as grassland with
    // a river overlay.
    if (id != T_RIVER) {
      char buffer1[52];

      my_snprintf(buffer1, sizeof(buffer1), "%s1", tt->graphic_str);
      tt->sprite[0] = lookup_sprite_tag_alt(buffer1, "", true, "tile_type",
                                            tt->terrain_name);
    }
  } else {
    for (int i = 0; i < 16; i++) {
      char buffer1[MAX_LEN_NAME + 20], buffer2[MAX_LEN_NAME + 20];
      const char *nsew = nsew_str(i);

      // Both names get the same suffix, so the alternate must come as a full set of joined
      // variants too. The buffers leave room for the suffix after a name, and slot i matches the
      // index from nsew_index.
      my_snprintf(buffer1, sizeof(buffer1), "%s_%s", tt->graphic_str, nsew);
      my_snprintf(buffer2, sizeof(buffer2), "%s_%s", tt->graphic_alt, nsew);
      tt->sprite[i] = lookup_sprite_tag_alt(buffer1, buffer2, true,
                                            "tile_type", tt->terrain_name);
    }
  }

  const char *special_names[2] = {tt->special_1_name, tt->special_2_name};

  for (int i = 0; i < 2; i++) {
    // An unnamed special does not exist for this terrain, so its sprite is null and special_sprite
    // reports nothing to draw.
    if (!ruleset_name_empty(special_names[i])) {
      tt->special[i].sprite = lookup_sprite_tag_alt(
          tt->special[i].graphic_str, tt->special[i].graphic_alt, true,
          "tile_type special", special_names[i]);
    } else {
      tt->special[i].sprite = nullptr;
    }
  }
}

void tilespec_setup_government(int id)
{
  struct government *gov = get_government(id);

  // A government must have a picture, and so must a nation's flag below: without one the program
  // stops.
  gov->sprite = lookup_sprite_tag_alt(gov->graphic_str, gov->graphic_alt, true,
                                      "government", gov->name);
}

void tilespec_setup_nation_flag(int nation)
{
  struct nation_type *this_nation = get_nation_by_idx(nation);

  this_nation->flag_sprite = lookup_sprite_tag_alt(
      this_nation->flag_graphic_str, this_nation->flag_graphic_alt, true,
      "nation", this_nation->name);
}

namespace {

/* The size steps of one style from a graphic name; returns how many. */
int tilespec_setup_style_tile(int style, const char *graphics)
{
  char buffer[128];
  struct citystyle *cs = &city_styles[style];

  cs->tiles_num = 0;
  // The number in a tag is the smallest city size it is meant for, and gaps are allowed: tags _0,
  // _4 and _8 give three sizes with thresholds 0, 4 and 8. At most eight are kept, which leaves
  // the last two of the ten slots for wall and occupied.
  for (int j = 0; j < 32 && cs->tiles_num < 8; j++) {
    my_snprintf(buffer, sizeof(buffer), "%s_%d", graphics, j);

    struct Sprite *sp = load_sprite(buffer);

    if (!sp) {
      continue;
    }
    if (is_isometric) {
      char wall[140];

      my_snprintf(wall, sizeof(wall), "%s_%d_wall", graphics, j);
      /* A size sprite without its wall does not meet the format. */
      struct Sprite *sp_wall = load_sprite(wall);

      if (!sp_wall) {
        freelog(LOG_FATAL, "Sprite tag %s missing.", wall);
        exit(EXIT_FAILURE);
      }
      sprites.city.tile_wall[style][cs->tiles_num] = sp_wall;
    }
    sprites.city.tile[style][cs->tiles_num] = sp;
    cs->tresh[cs->tiles_num] = j;
    cs->tiles_num++;
    freelog(LOG_DEBUG, "Found tile %s_%d", graphics, j);
  }

  // Returning before the extra slots are written lets the caller try another graphic name for the
  // same style.
  if (cs->tiles_num == 0) {
    return 0;
  }

  if (!is_isometric) {
    my_snprintf(buffer, sizeof(buffer), "%s_wall", graphics);
    // The wall goes right behind the last size and the occupied marker one further: with three
    // sizes, slots 3 and 4. get_city_wall_sprite and get_city_occupied_sprite compute the same
    // positions from tiles_num.
    sprites.city.tile[style][cs->tiles_num] = load_sprite(buffer);
    if (!sprites.city.tile[style][cs->tiles_num]) {
      freelog(LOG_NORMAL, "Warning: no wall tile for graphic %s", graphics);
    }
  }

  my_snprintf(buffer, sizeof(buffer), "%s_occupied", graphics);
  sprites.city.tile[style][cs->tiles_num + 1] = load_sprite(buffer);
  if (!sprites.city.tile[style][cs->tiles_num + 1]) {
    freelog(LOG_NORMAL, "Warning: no occupied tile for graphic %s", graphics);
  }
  return cs->tiles_num;
}

} // namespace

namespace {

/* How many style tables were allocated: the tables are freed by this
 * count, whatever the game's style count has become since. */
int city_tiles_allocated = 0;

} // namespace

// Call before tilespec_setup_city_tiles, which does nothing without the tables. Any earlier set is
// released first, so this also serves to resize; a count of zero or less only frees.
void tilespec_alloc_city_tiles(int count)
{
  tilespec_free_city_tiles(city_tiles_allocated);
  city_tiles_allocated = MAX(count, 0);
  if (count <= 0) {
    sprites.city.tile = nullptr;
    sprites.city.tile_wall = nullptr;
    return;
  }
  sprites.city.tile = static_cast<struct Sprite ***>(
      qv_calloc(count, sizeof(struct Sprite **)));
  sprites.city.tile_wall = is_isometric ? static_cast<struct Sprite ***>(
                               qv_calloc(count, sizeof(struct Sprite **)))
                                        : nullptr;
  for (int i = 0; i < count; i++) {
    // Eight sizes at most, plus the wall and occupied slots. The memory starts zeroed, so slots
    // not yet loaded read as null.
    sprites.city.tile[i] =
        static_cast<struct Sprite **>(qv_calloc(10, sizeof(struct Sprite *)));
    if (sprites.city.tile_wall) {
      sprites.city.tile_wall[i] = static_cast<struct Sprite **>(
          qv_calloc(10, sizeof(struct Sprite *)));
    }
  }
}

void tilespec_free_city_tiles(int count)
{
  (void)count;
  // The stored count decides, not the argument, so a changed style count cannot lead to reading
  // past the tables. The null tests cover tables that were cleared or, for flat tilesets, never
  // allocated.
  for (int i = 0; i < city_tiles_allocated; i++) {
    if (sprites.city.tile) {
      qv_free(sprites.city.tile[i]);
    }
    if (sprites.city.tile_wall) {
      qv_free(sprites.city.tile_wall[i]);
    }
  }
  qv_free(sprites.city.tile);
  sprites.city.tile = nullptr;
  qv_free(sprites.city.tile_wall);
  sprites.city.tile_wall = nullptr;
  city_tiles_allocated = 0;
}

void tilespec_setup_city_tiles(int style)
{
  // Styles outside the game's range are ignored, since neither city_styles nor the tables can be
  // relied on to have an entry for them.
  if (!sprites.city.tile || style < 0 || style >= game.styles_count) {
    return;
  }

  struct citystyle *cs = &city_styles[style];

  // Falls back in steps: the style's own graphic, its alternate, then the default pictures, which
  // are required.
  if (tilespec_setup_style_tile(style, cs->graphic) == 0) {
    freelog(LOG_NORMAL, "No tiles for %s style, trying alternate %s style",
            cs->graphic, cs->graphic_alt);
    if (tilespec_setup_style_tile(style, cs->graphic_alt) == 0) {
      freelog(LOG_NORMAL,
              "No tiles for alternate %s style, using default tiles",
              cs->graphic_alt);
      // Follows the same layout with a single size: picture in slot 0, wall in 1, occupied in 2.
      // tiles_num must be 1 for the getters to find them, and threshold 0 makes the picture fit
      // every size.
      sprites.city.tile[style][0] = lookup_required("cd.city");
      sprites.city.tile[style][1] = lookup_required("cd.city_wall");
      sprites.city.tile[style][2] = lookup_required("cd.occupied");
      cs->tiles_num = 1;
      cs->tresh[0] = 0;
    }
  }
}

struct Sprite *get_citizen_sprite(enum citizen_type type, int citizen_index,
                                  const struct city *pcity)
{
  (void)pcity;
  qv_assert(type >= 0 && type < NUM_TILES_CITIZEN);

  // At least 1, so that the remainder below never divides by zero.
  const int count = MAX(sprites.citizen[type].count, 1);

  // Wraps the index into range, negative values included: with three variants, -1 gives (-1 + 3) %
  // 3 = 2 and 4 gives 1.
  citizen_index = (citizen_index % count + count) % count;
  return sprites.citizen[type].sprite[citizen_index];
}

namespace {

int city_style_of(const struct city *pcity)
{
  const int style = get_city_style(pcity);

  // An out-of-range style is shown as style 0, which requires at least one style. The getters
  // check styles_count before calling.
  return style >= 0 && style < game.styles_count ? style : 0;
}

/* The size step of the city: the number of leading thresholds its size
 * reaches, less one (0 when none is reached). */
int city_size_step(const struct city *pcity, int style)
{
  const struct citystyle *cs = &city_styles[style];
  // Bounded by the length of the threshold array as well, whatever tiles_num says.
  const int num = MIN(cs->tiles_num, static_cast<int>(std::size(cs->tresh)));
  int reached = 0;

  // Relies on ascending thresholds, which the loader produces by counting upwards. With 0, 4, 8
  // and 12, a city of size 9 reaches three of them and uses step 2.
  while (reached < num && pcity->size >= cs->tresh[reached]) {
    reached++;
  }
  return reached > 0 ? reached - 1 : 0;
}

} // namespace

struct Sprite *get_city_sprite(const struct city *pcity)
{
  if (!sprites.city.tile || game.styles_count <= 0) {
    return nullptr;
  }

  const int style = city_style_of(pcity);

  // Isometric walled cities have complete pictures of their own, one for each size, which replace
  // the plain one. On flat maps the wall is a separate sprite laid on top.
  if (is_isometric && sprites.city.tile_wall && city_got_citywalls(pcity)) {
    return sprites.city.tile_wall[style][city_size_step(pcity, style)];
  }
  return sprites.city.tile[style][city_size_step(pcity, style)];
}

struct Sprite *get_city_wall_sprite(const struct city *pcity)
{
  if (!sprites.city.tile || game.styles_count <= 0) {
    return nullptr;
  }

  const int style = city_style_of(pcity);

  if (is_isometric) {
    return sprites.city.tile_wall
               ? sprites.city.tile_wall[style][city_size_step(pcity, style)]
               : nullptr;
  }
  // One wall sprite serves all sizes of a flat style. It may be null, since the loader only warns
  // when it is missing.
  return sprites.city.tile[style][city_styles[style].tiles_num];
}

struct Sprite *get_city_occupied_sprite(const struct city *pcity)
{
  if (!sprites.city.tile || game.styles_count <= 0) {
    return nullptr;
  }

  const int style = city_style_of(pcity);

  // Last slot in use for the style, one behind the wall, also on isometric maps where the wall
  // slot stays empty.
  return sprites.city.tile[style][city_styles[style].tiles_num + 1];
}

struct Sprite *get_city_nation_flag_sprite(const struct city *pcity)
{
  const int nation = city_owner(pcity)->nation;

  // An owner with a nation outside the known range gives null, which takes a slot in the stack but
  // paints nothing.
  return nation >= 0 && nation < game.nation_count
             ? get_nation_by_idx(nation)->flag_sprite
             : nullptr;
}

struct Sprite *get_unit_nation_flag_sprite(const struct unit *punit)
{
  // The flag comes from the unit's owner, with the same range check as for cities.
  const int nation = unit_owner(punit)->nation;

  return nation >= 0 && nation < game.nation_count
             ? get_nation_by_idx(nation)->flag_sprite
             : nullptr;
}
