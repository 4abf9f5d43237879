/* Sprite stacks of map tiles, units and cities, and the colours of
 * players and overview tiles. */
#pragma once

#include "colors_g.h"
#include "terrain.h"

struct Sprite;
struct city;
struct player;
struct unit;

/* One entry of a sprite stack; a NULL sprite is skipped by painters. */
struct drawn_sprite {
  struct Sprite *sprite;
  /* Shift from the position at which the stack is painted. Both are zero except for flags, which
     use flag_offset_x and flag_offset_y. */
  int offset_x, offset_y;
};

/* Room for the longest stack any fill function writes. */
#define MAX_DRAWN_SPRITES 80

/* For flat tiles, with any city and unit included. The caller owns sprs and paints the returned
   number of entries in order. */
int fill_tile_sprite_array(struct drawn_sprite *sprs, int x, int y,
                           bool citymode, bool *solid_bg,
                           struct player **pplayer);
/* coasts[4] and dither[4] (dither may be NULL); -1 for an unknown tile. */
int fill_tile_sprite_array_iso(struct drawn_sprite *sprs,
                               struct Sprite **coasts, struct Sprite **dither,
                               int x, int y, bool citymode, bool *solid_bg);
/* *solid_bg is always written, so it must not be null. */
int fill_unit_sprite_array(struct drawn_sprite *sprs, const struct unit *punit,
                           bool *solid_bg);
int fill_city_sprite_array(struct drawn_sprite *sprs, const struct city *pcity,
                           bool *solid_bg);
/* Counterpart of fill_city_sprite_array for isometric tiles; city size is not included. */
int fill_city_sprite_array_iso(struct drawn_sprite *sprs,
                               const struct city *pcity);
/* The neighbour array has eight entries indexed by direction8, best taken from build_tile_data. */
int fill_road_rail_sprite_array(struct drawn_sprite *sprs,
                                enum tile_special_type tspecial,
                                const enum tile_special_type *tspecial_near,
                                const struct city *pcity);
int fill_irrigation_sprite_array(struct drawn_sprite *sprs,
                                 enum tile_special_type tspecial,
                                 const enum tile_special_type *tspecial_near,
                                 const struct city *pcity);
/* Call only while draw_roads_rails is on; the same holds for the rail variant. */
int fill_road_corner_sprites(struct drawn_sprite *sprs, bool road,
                             const bool *road_near, bool rail,
                             const bool *rail_near);
int fill_rail_corner_sprites(struct drawn_sprite *sprs, bool rail,
                             const bool *rail_near);
/* Result is 0 to 15 and fits both the irrigation and the farmland table. */
int get_irrigation_index(const enum tile_special_type *tspecial_near);
struct Sprite *get_dither(enum tile_terrain_type ttype,
                          enum tile_terrain_type other);
/* Asserts that ttype is hills or mountains; other may be anything. */
bool can_blend_hills_and_mountains(enum tile_terrain_type ttype,
                                   enum tile_terrain_type other);
/* All four outputs are required, and the last two need room for eight. */
void build_tile_data(int x, int y, enum tile_terrain_type *ttype,
                     enum tile_special_type *tspecial,
                     enum tile_terrain_type *ttype_near,
                     enum tile_special_type *tspecial_near);

/* Null if there is no visible unit or it is filtered out; it does not look at the draw_units
   option. */
struct unit *get_drawable_unit(int x, int y, bool citymode);
void set_focus_unit_hidden_state(bool hidden);
enum color_std player_color(const struct player *pplayer);
enum color_std overview_tile_color(int x, int y);
