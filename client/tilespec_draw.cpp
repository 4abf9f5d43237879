/* Sprite stacks: which sprites make up the picture of a map tile, a unit
 * or a city, in the order they are painted. */
#include "tilespec_draw.h"

#include <cassert>

#include "city.h"
#include "climap.h"
#include "colors_g.h"
#include "control.h"
#include "game.h"
#include "map.h"
#include "nation.h"
#include "options.h"
#include "player.h"
#include "terrain.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Set only through set_focus_unit_hidden_state and read by get_drawable_unit. It keeps its value
// between draws, so a caller that hides the focus unit has to show it again.
bool focus_unit_hidden = false;
// Raised by fill_tile_sprite_array just while it stacks a unit on a city tile, so that the unit
// gets neither a flag nor a solid background. The city fill functions read it too, so it must be
// false again afterwards or cities lose their flags.
bool no_backdrop = false;

/* The N, S, E, W order of direction set indexes, as eight directions. */
constexpr enum direction8 DIR4_TO_DIR8[4] = {DIR8_NORTH, DIR8_SOUTH, DIR8_EAST,
                                             DIR8_WEST};

// Writes one entry and returns the next free slot, so callers must store the result back into
// their cursor. A null sprite still takes a slot and counts in the returned length. The caller
// provides the room; see MAX_DRAWN_SPRITES.
struct drawn_sprite *add(struct drawn_sprite *sprs, struct Sprite *sprite,
                         int offset_x = 0, int offset_y = 0)
{
  sprs->sprite = sprite;
  sprs->offset_x = offset_x;
  sprs->offset_y = offset_y;
  return sprs + 1;
}

bool is_ocean_type(enum tile_terrain_type t)
{
  return t == T_OCEAN;
}

bool tile_known(int x, int y)
{
  return map_get_tile(x, y)->known != TILE_UNKNOWN;
}

bool tile_fogged(int x, int y)
{
  return map_get_tile(x, y)->known == TILE_KNOWN_FOGGED;
}

/* The direction as seen on screen. */
enum direction8 gui_dir(enum direction8 dir)
{
  // The isometric view is the map turned one step clockwise: the neighbour to the map's north
  // shows up to the northeast.
  return is_isometric ? dir_cw(dir) : dir;
}

bool is_cardinal_on_screen(enum direction8 dir)
{
  // On isometric tiles this is true for the map's diagonals, not its cardinals: map northeast
  // turns into screen east and passes, while map north turns into screen northeast and fails.
  const enum direction8 g = gui_dir(dir);

  return g == DIR8_NORTH || g == DIR8_SOUTH || g == DIR8_EAST
         || g == DIR8_WEST;
}

/* Index of the N, S, E, W neighbours that pass the test. */
template <typename Test> int nsew_index(Test test)
{
  // Bit i stands for DIR4_TO_DIR8[i], so north is 1, south 2, east 4 and west 8. North and east
  // passing gives 5, and nsew_str(5) is "n1s0e1w0", the suffix of the tag loaded for slot 5.
  // Changing the bit order here means changing it there too.
  int index = 0;

  for (int i = 0; i < 4; i++) {
    if (test(DIR4_TO_DIR8[i])) {
      index |= 1 << i;
    }
  }
  return index;
}

bool has(enum tile_special_type set, enum tile_special_type s)
{
  return (set & s) != 0;
}

// If both specials are set, the first wins. The result is null when neither is set, and also when
// the ruleset gives that special no name, so callers test it before adding.
struct Sprite *special_sprite(enum tile_terrain_type ttype,
                              enum tile_special_type tspecial)
{
  struct tile_type *type = get_tile_type(ttype);

  if (has(tspecial, S_SPECIAL_1)) {
    return type->special[0].sprite;
  }
  if (has(tspecial, S_SPECIAL_2)) {
    return type->special[1].sprite;
  }
  return nullptr;
}

/* The corners NE, NW, SE, SW, each with its two cardinal neighbours. */
constexpr enum direction8 road_corners[4][3] = {
    {DIR8_NORTHEAST, DIR8_NORTH, DIR8_EAST},
    {DIR8_NORTHWEST, DIR8_NORTH, DIR8_WEST},
    {DIR8_SOUTHEAST, DIR8_SOUTH, DIR8_EAST},
    {DIR8_SOUTHWEST, DIR8_SOUTH, DIR8_WEST}};

/* Corner sprites are drawn with diagonal roads or on isometric tiles. */
bool corners_drawn(void)
{
  // The corner functions must not be called with roads and rails switched off.
  // fill_road_rail_sprite_array meets this by returning early; other callers have to check for
  // themselves.
  assert(draw_roads_rails);
  return draw_diagonal_roads || is_isometric;
}

bool is_hill_or_mountain(enum tile_terrain_type t)
{
  return t == T_HILLS || t == T_MOUNTAINS;
}

} // namespace

void set_focus_unit_hidden_state(bool hidden)
{
  focus_unit_hidden = hidden;
}

enum color_std player_color(const struct player *pplayer)
{
  // Both ends of the colour range count, hence the added one. Higher player numbers wrap round and
  // share colours: with 16 colours, player 17 gets the colour of player 1.
  constexpr int num_player_colors = COLOR_STD_RACE15 - COLOR_STD_RACE0 + 1;

  return static_cast<enum color_std>(COLOR_STD_RACE0
                                     + pplayer->player_no % num_player_colors);
}

void build_tile_data(int x, int y, enum tile_terrain_type *ttype,
                     enum tile_special_type *tspecial,
                     enum tile_terrain_type *ttype_near,
                     enum tile_special_type *tspecial_near)
{
  *tspecial = map_get_special(x, y);
  *ttype = map_get_terrain(x, y);
  // Isometric rivers are painted as an overlay on grassland, so river terrain becomes grassland
  // plus the river special. After this, isometric code needs to test only S_RIVER. It must happen
  // before the loop, which copies *ttype to missing neighbours.
  if (is_isometric && *ttype == T_RIVER) {
    *ttype = T_GRASSLAND;
    *tspecial = static_cast<enum tile_special_type>(*tspecial | S_RIVER);
  }
  // Both neighbour arrays need eight entries, indexed by direction8. normalize_map_pos may change
  // x1 and y1, so each round works on fresh copies.
  for (int d = 0; d < 8; d++) {
    int x1 = x + DIR_DX[d], y1 = y + DIR_DY[d];

    if (normalize_map_pos(&x1, &y1) && tile_known(x1, y1)) {
      tspecial_near[d] = map_get_special(x1, y1);
      ttype_near[d] = map_get_terrain(x1, y1);
      if (is_isometric && ttype_near[d] == T_RIVER) {
        ttype_near[d] = T_GRASSLAND;
        tspecial_near[d] =
            static_cast<enum tile_special_type>(tspecial_near[d] | S_RIVER);
      }
    } else {
      /* Off the map or unknown: as the tile itself, with no specials. */
      tspecial_near[d] = S_NO_SPECIAL;
      // Taking this tile's own terrain makes the neighbour count as matching, so no edge or coast
      // is drawn that would hint at what lies there. Code that must tell unknown tiles apart has
      // to call tile_known again, as the dither and darkness steps do.
      ttype_near[d] = *ttype;
    }
  }
}

int get_irrigation_index(const enum tile_special_type *tspecial_near)
{
  /* Farmland always carries irrigation, so it counts too. */
  return nsew_index(
      [&](enum direction8 d) { return has(tspecial_near[d], S_IRRIGATION); });
}

int fill_irrigation_sprite_array(struct drawn_sprite *sprs,
                                 enum tile_special_type tspecial,
                                 const enum tile_special_type *tspecial_near,
                                 const struct city *pcity)
{
  struct drawn_sprite *saved = sprs;

  // Farmland is an upgrade on top of irrigation, so both bits are expected together. The test
  // below looks at irrigation alone and relies on this.
  assert(!has(tspecial, S_FARMLAND) || has(tspecial, S_IRRIGATION));
  // A city covers the irrigation only when cities are actually drawn; with cities switched off,
  // the field under it shows again. At most one entry is written.
  if (draw_irrigation && has(tspecial, S_IRRIGATION)
      && !(pcity && draw_cities)) {
    const int index = get_irrigation_index(tspecial_near);

    sprs = add(sprs, has(tspecial, S_FARMLAND) ? sprites.tx.farmland[index]
                                               : sprites.tx.irrigation[index]);
  }
  return static_cast<int>(sprs - saved);
}

// Fills the corner that a diagonal road between two neighbours cuts across. With roads on the
// north and east tiles, the link between them clips this tile's northeast corner, although this
// tile itself may have no road. Both arrays hold eight entries indexed by direction8.
int fill_road_corner_sprites(struct drawn_sprite *sprs, bool road,
                             const bool *road_near, bool rail,
                             const bool *rail_near)
{
  struct drawn_sprite *saved = sprs;
  if (!corners_drawn()) {
    return 0;
  }
  for (const auto &c : road_corners) {
    struct Sprite *corner = sprites.road.corner[c[0]];

    // The corner is left out if both neighbours have rail, since fill_rail_corner_sprites handles
    // that case. It is also left out if this tile has its own road link towards the corner, unless
    // that link is a railroad. For northeast with roads north, east and northeast: drawn if this
    // tile has no road, skipped if it has a road but no rail.
    if (corner && road_near[c[1]] && road_near[c[2]]
        && !(rail_near[c[1]] && rail_near[c[2]])
        && (!road || !road_near[c[0]] || (rail && rail_near[c[0]]))) {
      sprs = add(sprs, corner);
    }
  }
  return static_cast<int>(sprs - saved);
}

int fill_rail_corner_sprites(struct drawn_sprite *sprs, bool rail,
                             const bool *rail_near)
{
  struct drawn_sprite *saved = sprs;
  if (!corners_drawn()) {
    return 0;
  }
  for (const auto &c : road_corners) {
    struct Sprite *corner = sprites.rail.corner[c[0]];

    // Same idea as for roads, but only this tile's own rail link towards the corner suppresses the
    // sprite; roads play no part. The corner sprite is optional in a tileset and may be null.
    if (corner && rail_near[c[1]] && rail_near[c[2]]
        && (!rail || !rail_near[c[0]])) {
      sprs = add(sprs, corner);
    }
  }
  return static_cast<int>(sprs - saved);
}

// Paints from bottom to top: road corners, road links, rail links, an isolated marker, then rail
// corners. tspecial_near holds eight entries as filled by build_tile_data. The city affects only
// the isolated markers; links are still drawn up to it.
int fill_road_rail_sprite_array(struct drawn_sprite *sprs,
                                enum tile_special_type tspecial,
                                const enum tile_special_type *tspecial_near,
                                const struct city *pcity)
{
  struct drawn_sprite *saved = sprs;

  if (!draw_roads_rails) {
    return 0;
  }

  const bool road = has(tspecial, S_ROAD);
  const bool rail = has(tspecial, S_RAILROAD);
  const bool hidden = pcity && draw_cities;
  // Both flags start from what the tile itself has and are cleared by the first link drawn in the
  // loop. A road under a railroad never counts as isolated, so at most one of the two can be true.
  bool road_isolated = road && !hidden && !rail;
  bool rail_isolated = rail && !hidden;
  bool road_near[8], rail_near[8], draw_road[8], draw_rail[8];

  for (int d = 0; d < 8; d++) {
    const auto dir = static_cast<enum direction8>(d);

    road_near[d] = has(tspecial_near[d], S_ROAD);
    rail_near[d] = has(tspecial_near[d], S_RAILROAD);
    // Without diagonal roads only the directions that look cardinal on screen are linked, which on
    // isometric tiles are the map's diagonals.
    if (draw_diagonal_roads || is_cardinal_on_screen(dir)) {
      draw_rail[d] = rail && rail_near[d];
      // A road link gives way to a rail link in the same direction, so each direction has at most
      // one of them. A railroad tile next to a plain road tile still gets a road link there,
      // provided it has S_ROAD as well.
      draw_road[d] = road && road_near[d] && !draw_rail[d];
    } else {
      draw_rail[d] = draw_road[d] = false;
    }
    rail_isolated = rail_isolated && !draw_rail[d];
    road_isolated = road_isolated && !draw_rail[d] && !draw_road[d];
  }

  // The corner functions get the raw neighbour flags, not the draw flags, because corners depend
  // on links between two neighbours and not on links from this tile.
  sprs += fill_road_corner_sprites(sprs, road, road_near, rail, rail_near);

  // The style has to be the one in force when tilespec_lookup_sprite_tags ran, since only that
  // style's tables are loaded. Style 0 stacks one sprite per direction; the others use one
  // combined sprite for the cardinals and one for the diagonals.
  if (roadstyle == 0) {
    if (road) {
      for (int d = 0; d < 8; d++) {
        if (draw_road[d]) {
          sprs = add(sprs, sprites.road.dir[d]);
        }
      }
    }
    if (rail) {
      for (int d = 0; d < 8; d++) {
        if (draw_rail[d]) {
          sprs = add(sprs, sprites.rail.dir[d]);
        }
      }
    }
  } else {
    // The same N=1, S=2, E=4, W=8 bits as nsew_index, so that the value fits tables loaded with
    // nsew_str tags.
    auto cardinal = [](const bool *draw) {
      return (draw[DIR8_NORTH] ? 1 : 0) | (draw[DIR8_SOUTH] ? 2 : 0)
             | (draw[DIR8_EAST] ? 4 : 0) | (draw[DIR8_WEST] ? 8 : 0);
    };
    // Each diagonal takes the bit of the cardinal one step anticlockwise from it: northeast has
    // north's, southwest south's, southeast east's and northwest west's. Links to northeast and
    // southwest give 3, the sprite tagged "r.d_road_n1s1e0w0".
    auto diagonal = [](const bool *draw) {
      return (draw[DIR8_NORTHEAST] ? 1 : 0) | (draw[DIR8_SOUTHWEST] ? 2 : 0)
             | (draw[DIR8_SOUTHEAST] ? 4 : 0) | (draw[DIR8_NORTHWEST] ? 8 : 0);
    };
    if (road) {
      // Zero means no link of this kind. It must be skipped, because the lookup loads these tables
      // from index 1 upwards.
      if (const int i = cardinal(draw_road)) {
        sprs = add(sprs, sprites.road.cardinal[i]);
      }
      if (const int i = diagonal(draw_road)) {
        sprs = add(sprs, sprites.road.diagonal[i]);
      }
    }
    if (rail) {
      if (const int i = cardinal(draw_rail)) {
        sprs = add(sprs, sprites.rail.cardinal[i]);
      }
      if (const int i = diagonal(draw_rail)) {
        sprs = add(sprs, sprites.rail.diagonal[i]);
      }
    }
  }

  if (rail_isolated) {
    sprs = add(sprs, sprites.rail.isolated);
  } else if (road_isolated) {
    sprs = add(sprs, sprites.road.isolated);
  }

  // Painted last so that rail corners lie over road links of the same tile.
  sprs += fill_rail_corner_sprites(sprs, rail, rail_near);
  return static_cast<int>(sprs - saved);
}

// Stacks the flag, the unit picture, its activity marker, the automatic, connect and patrol
// markers, and the hit point bar on top. *solid_bg is set when the caller should paint a plain
// background in place of the flag, which happens only on flat maps.
int fill_unit_sprite_array(struct drawn_sprite *sprs, const struct unit *punit,
                           bool *solid_bg)
{
  struct drawn_sprite *saved = sprs;

  *solid_bg = false;
  // Isometric tiles always use the flag sprite, whatever solid_color_behind_units says; *solid_bg
  // stays false for them.
  if (is_isometric) {
    if (!no_backdrop) {
      sprs = add(sprs, get_unit_nation_flag_sprite(punit), flag_offset_x,
                 flag_offset_y);
    }
  } else if (!no_backdrop) {
    if (solid_color_behind_units) {
      *solid_bg = true;
    } else {
      sprs = add(sprs, get_unit_nation_flag_sprite(punit), flag_offset_x,
                 flag_offset_y);
    }
  }

  sprs = add(sprs, unit_type(punit)->sprite);

  if (punit->activity != ACTIVITY_IDLE) {
    struct Sprite *s = nullptr;

    switch (punit->activity) {
    case ACTIVITY_POLLUTION:
      s = sprites.unit.pollution;
      break;
    case ACTIVITY_ROAD:
    case ACTIVITY_RAILROAD:
      s = sprites.unit.road;
      break;
    case ACTIVITY_MINE:
      s = sprites.unit.mine;
      break;
    case ACTIVITY_IRRIGATE:
      s = sprites.unit.irrigate;
      break;
    case ACTIVITY_FORTIFIED:
      s = sprites.unit.fortified;
      break;
    case ACTIVITY_FORTRESS:
      s = sprites.unit.fortress;
      break;
    case ACTIVITY_SENTRY:
      s = sprites.unit.sentry;
      break;
    case ACTIVITY_PILLAGE:
      s = sprites.unit.pillage;
      break;
    case ACTIVITY_GOTO:
      s = sprites.unit.go_to;
      break;
    case ACTIVITY_EXPLORE:
      s = sprites.unit.auto_explore;
      break;
    case ACTIVITY_TRANSFORM:
      s = sprites.unit.transform;
      break;
    case ACTIVITY_AIRBASE:
      s = sprites.unit.airbase;
      break;
    case ACTIVITY_FORTIFYING:
      s = sprites.unit.fortifying;
      break;
    case ACTIVITY_FALLOUT:
      s = sprites.unit.fallout;
      break;
    // Activities without a marker here still add an entry, a null one that painters skip. A
    // patrolling unit takes this path and then gets its real marker further down, so it uses two
    // slots.
    default:
      s = nullptr;
      break;
    }
    sprs = add(sprs, s);
  }

  // An exploring unit already carries the auto_explore marker from the switch, so a second
  // automatic marker would be redundant.
  if (punit->ai.control && punit->activity != ACTIVITY_EXPLORE) {
    sprs = add(sprs, is_military_unit(punit) ? sprites.unit.auto_attack
                                             : sprites.unit.auto_settler);
  }
  if (punit->connecting) {
    sprs = add(sprs, sprites.unit.connect);
  }
  if (punit->activity == ACTIVITY_PATROL) {
    sprs = add(sprs, sprites.unit.patrol);
  }

  const int max_hp = unit_type(punit)->hp;
  // The bar has one step per tenth of full health, rounded down: 7 of 20 hit points give 70 / 20 =
  // 3, the sprite tagged "unit.hp_30". The product is widened so that it cannot overflow an int,
  // and a type with no hit points gives 0 instead of a division by zero.
  int index =
      max_hp > 0
          ? static_cast<int>(static_cast<long long>(punit->hp) * 10 / max_hp)
          : 0;

  // Keeps the index inside hp_bar even if a unit has negative hit points or more than its type
  // allows.
  index = index < 0
              ? 0
              : (index > NUM_TILES_HP_BAR - 1 ? NUM_TILES_HP_BAR - 1 : index);
  sprs = add(sprs, sprites.unit.hp_bar[index]);
  return static_cast<int>(sprs - saved);
}

namespace {

/* The size digits; the tables cover 0..99, a larger size shows 99. */
struct drawn_sprite *add_city_size(struct drawn_sprite *sprs, int size)
{
  if (size > 99) {
    size = 99;
  }
  if (size < 0) {
    size = 0;
  }
  // Size 37 adds size_tens[3] and then size[7]. Sizes below ten get a single digit, as
  // size_tens[0] is null.
  if (size >= 10) {
    sprs = add(sprs, sprites.city.size_tens[size / 10]);
  }
  return add(sprs, sprites.city.size[size % 10]);
}

} // namespace

// Returns the number of entries written. Unlike the isometric variant it stacks walls, pollution,
// fallout, fog and the size as separate sprites over the city picture.
int fill_city_sprite_array(struct drawn_sprite *sprs, const struct city *pcity,
                           bool *solid_bg)
{
  struct drawn_sprite *saved = sprs;

  *solid_bg = false;
  if (!no_backdrop) {
    if (solid_color_behind_units) {
      *solid_bg = true;
    } else {
      sprs = add(sprs, get_city_nation_flag_sprite(pcity), flag_offset_x,
                 flag_offset_y);
    }
  }
  if (pcity->client.occupied) {
    sprs = add(sprs, get_city_occupied_sprite(pcity));
  }
  sprs = add(sprs, get_city_sprite(pcity));
  if (city_got_citywalls(pcity)) {
    sprs = add(sprs, get_city_wall_sprite(pcity));
  }
  // The city picture is painted over the tile's own layers, so pollution and fallout have to be
  // repeated above it to stay visible.
  if (map_has_special(pcity->x, pcity->y, S_POLLUTION)) {
    sprs = add(sprs, sprites.tx.pollution);
  }
  if (map_has_special(pcity->x, pcity->y, S_FALLOUT)) {
    sprs = add(sprs, sprites.tx.fallout);
  }
  if (pcity->client.unhappy) {
    sprs = add(sprs, sprites.city.disorder);
  }
  // Fog covers the city and its markers but not the size digits, which are added after it and stay
  // readable.
  if (tile_fogged(pcity->x, pcity->y) && draw_fog_of_war) {
    sprs = add(sprs, sprites.tx.fog);
  }
  sprs = add_city_size(sprs, pcity->size);
  return static_cast<int>(sprs - saved);
}

// Adds no wall sprite because get_city_sprite already returns the walled picture on isometric
// maps. It has no *solid_bg either: the flag is the only backdrop here.
int fill_city_sprite_array_iso(struct drawn_sprite *sprs,
                               const struct city *pcity)
{
  struct drawn_sprite *saved = sprs;

  if (!no_backdrop) {
    sprs = add(sprs, get_city_nation_flag_sprite(pcity), flag_offset_x,
               flag_offset_y);
  }
  if (pcity->client.occupied) {
    sprs = add(sprs, get_city_occupied_sprite(pcity));
  }
  sprs = add(sprs, get_city_sprite(pcity));
  if (pcity->client.unhappy) {
    sprs = add(sprs, sprites.city.disorder);
  }
  return static_cast<int>(sprs - saved);
}

// Takes the one unit that find_visible_unit picks and then filters it. If that unit is rejected
// the result is null; no other unit of the stack is tried in its place.
struct unit *get_drawable_unit(int x, int y, bool citymode)
{
  struct unit *punit = find_visible_unit(map_get_tile(x, y));

  if (!punit) {
    return nullptr;
  }
  // City mode leaves out the player's own units. Without a current player nothing can be his, so
  // the units of all owners pass.
  if (citymode && game.player_ptr
      && punit->owner == game.player_ptr->player_no) {
    return nullptr;
  }
  if (punit == get_unit_in_focus() && focus_unit_hidden) {
    return nullptr;
  }
  return punit;
}

namespace {

bool unit_shown(const struct unit *punit)
{
  // With units switched off, the focus unit can still be shown on its own, so that the player
  // keeps sight of the unit being moved.
  return draw_units || (draw_focus_unit && punit == get_unit_in_focus());
}

/* The shown unit of a tile with its stack marker. */
struct drawn_sprite *add_tile_unit(struct drawn_sprite *sprs, int x, int y,
                                   struct unit *punit, bool *solid_bg)
{
  sprs += fill_unit_sprite_array(sprs, punit, solid_bg);

  struct tile *ptile = map_get_tile(x, y);

  // The marker also appears for a lone unit whose occupy value is not zero. The size test comes
  // before unit_list_get so that an element exists to look at.
  if (unit_list_size(&ptile->units) > 1
      || (unit_list_size(&ptile->units) > 0
          && unit_list_get(&ptile->units, 0)->occupy != 0)) {
    sprs = add(sprs, sprites.unit.stack);
  }
  return sprs;
}

} // namespace

// Builds the flat stack from terrain up to the unit. It needs sprites that
// tilespec_lookup_sprite_tags loads only for flat tilesets, such as coast_cape and darkness.
// *pplayer is set only where a unit or city stands for the whole tile, and tells the caller whose
// colour to use. Returns 0 for an unknown tile.
int fill_tile_sprite_array(struct drawn_sprite *sprs, int x, int y,
                           bool citymode, bool *solid_bg,
                           struct player **pplayer)
{
  struct drawn_sprite *saved = sprs;

  *solid_bg = false;
  *pplayer = nullptr;
  if (!tile_known(x, y)) {
    return 0;
  }

  struct city *pcity = map_get_city(x, y);

  // In solid colour mode a shown unit, or failing that a drawn city, replaces the whole tile:
  // terrain would be covered by the plain background anyway. The unit is tried first, so it hides
  // the city beneath it.
  if (solid_color_behind_units) {
    struct unit *punit = get_drawable_unit(x, y, citymode);

    if (punit && unit_shown(punit)) {
      sprs = add_tile_unit(sprs, x, y, punit, solid_bg);
      *pplayer = unit_owner(punit);
      return static_cast<int>(sprs - saved);
    }
    if (pcity && draw_cities) {
      sprs += fill_city_sprite_array(sprs, pcity, solid_bg);
      *pplayer = city_owner(pcity);
      return static_cast<int>(sprs - saved);
    }
  }

  enum tile_terrain_type ttype, ttype_near[8];
  enum tile_special_type tspecial, tspecial_near[8];

  build_tile_data(x, y, &ttype, &tspecial, ttype_near, tspecial_near);

  /* Terrain. */
  int index = nsew_index([&](enum direction8 d) {
    // Picks the terrain variant that joins up with its neighbours. Grassland with grassland to the
    // north and west gives 1 + 8 = 9. A river also joins the ocean, so that its mouth stays open.
    return ttype_near[d] == ttype
           || (ttype == T_RIVER && is_ocean_type(ttype_near[d]));
  });
  struct Sprite *terrain = get_tile_type(ttype)->sprite[index];
  const int ym = static_cast<int>(map.ysize * 0.24);

  // On the Earth map a block three tiles wide and two high has its own pictures. The bounds match
  // the two rows and three columns of denmark: with ysize 80, ym is 19, and tile (35, 20) takes
  // denmark[1][1].
  if (map.is_earth && x >= 34 && x <= 36 && y >= ym && y <= ym + 1) {
    terrain = sprites.tx.denmark[y - ym][x - 34];
  }
  if (draw_terrain) {
    sprs = add(sprs, terrain);
  } else {
    *solid_bg = true;
  }

  if (is_ocean_type(ttype) && draw_terrain) {
    auto ocean = [&](enum direction8 d) {
      return is_ocean_type(ttype_near[d]);
    };
    int bits = 0;

    // A cape is needed where two adjoining cardinals are sea but the diagonal between them is
    // land, a case the cardinal index above cannot see. If only the northeast is land, bits is 1.
    // Zero has no sprite loaded.
    if (ocean(DIR8_NORTH) && ocean(DIR8_EAST) && !ocean(DIR8_NORTHEAST)) {
      bits |= 1;
    }
    if (ocean(DIR8_SOUTH) && ocean(DIR8_WEST) && !ocean(DIR8_SOUTHWEST)) {
      bits |= 2;
    }
    if (ocean(DIR8_EAST) && ocean(DIR8_SOUTH) && !ocean(DIR8_SOUTHEAST)) {
      bits |= 4;
    }
    if (ocean(DIR8_NORTH) && ocean(DIR8_WEST) && !ocean(DIR8_NORTHWEST)) {
      bits |= 8;
    }
    if (bits != 0) {
      sprs = add(sprs, sprites.tx.coast_cape[bits]);
    }
    for (int i = 0; i < 4; i++) {
      const enum direction8 d = DIR4_TO_DIR8[i];

      // Both forms of river are tested, since build_tile_data leaves river terrain as it is on
      // flat maps. The order of river_outlet is the order of DIR4_TO_DIR8.
      if (has(tspecial_near[d], S_RIVER) || ttype_near[d] == T_RIVER) {
        sprs = add(sprs, sprites.tx.river_outlet[i]);
      }
    }
  }

  if (has(tspecial, S_RIVER) && draw_terrain) {
    // The river overlay connects to other rivers and to the sea. Index 0, a river with no
    // connection, is a valid sprite here.
    sprs = add(sprs, sprites.tx.spec_river[nsew_index([&](enum direction8 d) {
      return has(tspecial_near[d], S_RIVER) || is_ocean_type(ttype_near[d]);
    })]);
  }

  sprs += fill_irrigation_sprite_array(sprs, tspecial, tspecial_near, pcity);
  sprs += fill_road_rail_sprite_array(sprs, tspecial, tspecial_near, pcity);

  if (draw_specials) {
    if (struct Sprite *s = special_sprite(ttype, tspecial)) {
      sprs = add(sprs, s);
    }
  }
  if (draw_mines && has(tspecial, S_MINE)) {
    // Any mine outside hills and mountains shows the oil mine picture.
    sprs = add(sprs, is_hill_or_mountain(ttype) ? sprites.tx.mine
                                                : sprites.tx.oil_mine);
  }
  if (draw_specials && has(tspecial, S_HUT)) {
    sprs = add(sprs, sprites.tx.village);
  }
  if (draw_fortress_airbase && has(tspecial, S_FORTRESS)) {
    sprs = add(sprs, sprites.tx.fortress);
  }
  if (draw_fortress_airbase && has(tspecial, S_AIRBASE)) {
    sprs = add(sprs, sprites.tx.airbase);
  }
  if (draw_pollution && has(tspecial, S_POLLUTION)) {
    sprs = add(sprs, sprites.tx.pollution);
  }
  if (draw_pollution && has(tspecial, S_FALLOUT)) {
    sprs = add(sprs, sprites.tx.fallout);
  }
  // Fog lies over the terrain and everything built on it, while the city and unit added later
  // stand above it.
  if (tile_fogged(x, y) && draw_fog_of_war) {
    sprs = add(sprs, sprites.tx.fog);
  }

  if (!citymode) {
    const int bits = nsew_index([&](enum direction8 d) {
      int x1 = x + DIR_DX[d], y1 = y + DIR_DY[d];

      // Only real map tiles that are still unknown cast darkness. Where normalize_map_pos fails
      // the bit stays clear, so the edge of the map has no dark border.
      return normalize_map_pos(&x1, &y1) && !tile_known(x1, y1);
    });

    if (bits != 0) {
      sprs = add(sprs, sprites.tx.darkness[bits]);
    }
  }

  if (pcity && draw_cities) {
    // fill_city_sprite_array resets its flag on entry, which would wipe out the *solid_bg set
    // above for missing terrain; the throwaway variable takes it instead.
    bool dummy;

    sprs += fill_city_sprite_array(sprs, pcity, &dummy);
  }

  if (struct unit *punit = get_drawable_unit(x, y, citymode);
      punit && unit_shown(punit)) {
    bool dummy;

    // The city already shows a flag, so the unit on top goes without. The global is put back right
    // after the call, as later calls from elsewhere depend on it being false.
    no_backdrop = pcity != nullptr;
    sprs = add_tile_unit(sprs, x, y, punit, &dummy);
    no_backdrop = false;
  }
  return static_cast<int>(sprs - saved);
}

// ttype must be hills or mountains. With is_mountainous the two kinds merge into one range;
// without it, hills join only hills and mountains only mountains.
bool can_blend_hills_and_mountains(enum tile_terrain_type ttype,
                                   enum tile_terrain_type other)
{
  assert(is_hill_or_mountain(ttype));
  return is_mountainous ? is_hill_or_mountain(other) : other == ttype;
}

// Returns what to blend in from a neighbour's side. The order of the tests matters: an unknown
// neighbour gives black even for ocean and jungle, which otherwise take no blending and return
// null. coast_color and black_tile are null on flat tilesets.
struct Sprite *get_dither(enum tile_terrain_type ttype,
                          enum tile_terrain_type other)
{
  if (other == T_UNKNOWN) {
    return sprites.black_tile;
  }
  if (is_ocean_type(ttype) || ttype == T_JUNGLE) {
    return nullptr;
  }
  if (is_ocean_type(other)) {
    return sprites.coast_color;
  }
  return get_tile_type(other)->sprite[0];
}

// Returns -1 before touching coasts or dither if the tile is unknown. coasts is filled only for
// ocean tiles, so callers must not read it for land. Cities and units are not part of this stack;
// a city matters only for hiding irrigation and isolated road markers.
int fill_tile_sprite_array_iso(struct drawn_sprite *sprs,
                               struct Sprite **coasts, struct Sprite **dither,
                               int x, int y, bool citymode, bool *solid_bg)
{
  struct drawn_sprite *saved = sprs;

  (void)citymode;
  *solid_bg = false;
  if (!tile_known(x, y)) {
    return -1;
  }

  enum tile_terrain_type ttype, ttype_near[8];
  enum tile_special_type tspecial, tspecial_near[8];
  struct city *pcity = map_get_city(x, y);

  build_tile_data(x, y, &ttype, &tspecial, ttype_near, tspecial_near);

  if (draw_terrain) {
    if (is_ocean_type(ttype)) {
      for (int i = 0; i < 4; i++) {
        // Testing the special is enough, because build_tile_data has turned isometric river
        // terrain into grassland with S_RIVER.
        if (has(tspecial_near[DIR4_TO_DIR8[i]], S_RIVER)) {
          sprs = add(sprs, sprites.tx.river_outlet[i]);
        }
      }
    } else {
      // Isometric terrain has just this one base sprite. Forest, hills and mountains get their
      // joined shape from a second sprite chosen by the neighbours.
      sprs = add(sprs, get_tile_type(ttype)->sprite[0]);
      if (ttype == T_FOREST) {
        sprs = add(sprs,
                   sprites.tx.spec_forest[nsew_index([&](enum direction8 d) {
                     return ttype_near[d] == T_FOREST;
                   })]);
      } else if (is_hill_or_mountain(ttype)) {
        const int bits = nsew_index([&](enum direction8 d) {
          return can_blend_hills_and_mountains(ttype, ttype_near[d]);
        });

        sprs = add(sprs, ttype == T_HILLS ? sprites.tx.spec_hill[bits]
                                          : sprites.tx.spec_mountain[bits]);
      }
      sprs +=
          fill_irrigation_sprite_array(sprs, tspecial, tspecial_near, pcity);
      // Added after irrigation so that the river runs over the fields.
      if (has(tspecial, S_RIVER)) {
        sprs =
            add(sprs, sprites.tx.spec_river[nsew_index([&](enum direction8 d) {
              return has(tspecial_near[d], S_RIVER)
                     || is_ocean_type(ttype_near[d]);
            })]);
      }
    }
  } else {
    *solid_bg = true;
    sprs += fill_irrigation_sprite_array(sprs, tspecial, tspecial_near, pcity);
  }

  if (is_ocean_type(ttype)) {
    /* Corners up, down, left, right. */
    static constexpr enum direction8 corner_dir[4] = {
        DIR8_NORTHWEST, DIR8_SOUTHEAST, DIR8_SOUTHWEST, DIR8_NORTHEAST};

    for (int i = 0; i < 4; i++) {
      const enum direction8 d = corner_dir[i];
      // Each corner looks at three neighbours in clockwise order, with weights 1, 2 and 4 for
      // land, giving 0 to 7. For the upper corner, northwest, land to the west and northwest gives
      // 3, so coasts[0] is the sprite tagged "tx.coast_cape_u3".
      const int value = (!is_ocean_type(ttype_near[dir_ccw(d)]) ? 1 : 0)
                        + (!is_ocean_type(ttype_near[d]) ? 2 : 0)
                        + (!is_ocean_type(ttype_near[dir_cw(d)]) ? 4 : 0);

      coasts[i] = sprites.tx.coast_cape_iso[value][i];
    }
    if (draw_specials) {
      if (struct Sprite *s = special_sprite(ttype, tspecial)) {
        sprs = add(sprs, s);
      }
    }
  } else {
    sprs += fill_road_rail_sprite_array(sprs, tspecial, tspecial_near, pcity);
    if (draw_specials) {
      if (struct Sprite *s = special_sprite(ttype, tspecial)) {
        sprs = add(sprs, s);
      }
    }
    if (draw_fortress_airbase && has(tspecial, S_FORTRESS)) {
      sprs = add(sprs, sprites.tx.fortress_back);
    }
    if (draw_mines && has(tspecial, S_MINE)) {
      sprs = add(sprs, is_hill_or_mountain(ttype) ? sprites.tx.mine
                                                  : sprites.tx.oil_mine);
    }
    if (draw_specials && has(tspecial, S_HUT)) {
      sprs = add(sprs, sprites.tx.village);
    }
  }

  if (dither) {
    for (int i = 0; i < 4; i++) {
      int x1 = x + DIR_DX[DIR4_TO_DIR8[i]], y1 = y + DIR_DY[DIR4_TO_DIR8[i]];
      // A neighbour beyond the map edge counts as this tile's own terrain, so nothing foreign is
      // blended in there.
      enum tile_terrain_type other = ttype;

      if (normalize_map_pos(&x1, &y1)) {
        // ttype_near holds this tile's terrain for unknown neighbours, so knowledge has to be
        // checked again to get the black tile. dither follows the N, S, E, W order.
        other = tile_known(x1, y1) ? ttype_near[DIR4_TO_DIR8[i]] : T_UNKNOWN;
      }
      dither[i] = get_dither(ttype, other);
    }
  }
  return static_cast<int>(sprs - saved);
}

// The first match decides: unknown, then city, then visible unit, then terrain. A unit inside a
// city therefore never shows in the overview.
enum color_std overview_tile_color(int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);

  if (ptile->known == TILE_UNKNOWN) {
    return COLOR_STD_BLACK;
  }
  // Without a current player, -1 matches no player number counted from zero, so all cities and
  // units get the colours for foreign ones.
  const int me = game.player_ptr ? game.player_ptr->player_no : -1;

  if (struct city *pcity = map_get_city(x, y)) {
    return pcity->owner == me ? COLOR_STD_WHITE : COLOR_STD_CYAN;
  }
  if (struct unit *punit = find_visible_unit(ptile)) {
    return punit->owner == me ? COLOR_STD_YELLOW : COLOR_STD_RED;
  }
  // Fog changes terrain colours only; cities and units were returned above.
  const bool fogged = ptile->known == TILE_KNOWN_FOGGED && draw_fog_of_war;

  if (is_ocean_type(ptile->terrain)) {
    // Fogged ocean borrows a player colour, so a change to COLOR_STD_RACE4 also changes the
    // overview.
    return fogged ? COLOR_STD_RACE4 : COLOR_STD_OCEAN;
  }
  return fogged ? COLOR_STD_BACKGROUND : COLOR_STD_GROUND;
}
