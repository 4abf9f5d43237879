/* The ground of isometric tiles composed in the client's memory: a
 * rectangle of a drawable is read once, the layers of many tile diamonds
 * are painted into it pixel by pixel, and it goes back in one copy.  A
 * tile's ground covers exactly the pixels that belong to the tile (the
 * pixels the map view's pointer conversion gives to it), so neighbouring
 * diamonds neither overlap nor leave gaps. */
#pragma once

#include <gtk/gtk.h>

struct Sprite;
struct sprite_pixels;

/* Releases what the compositor keeps of a sprite (from free_sprite). */
void free_sprite_pixels(struct sprite_pixels *pixels);

/* Starts composing over the rectangle of the drawable (cut to the
 * drawable); false when nothing of it is left. */
bool ground_begin(GdkDrawable *pm, int x, int y, int width, int height);
/* Sends the composed rectangle back to the drawable. */
void ground_end(void);

/* Limits the layers that follow to the pixels of the diamond of the tile
 * whose bounding box starts at (canvas_x, canvas_y) that lie in the
 * rectangle (drawable coordinates). */
void ground_clip_tile(int canvas_x, int canvas_y, int rect_x, int rect_y,
                      int rect_width, int rect_height);
/* Every pixel of the clip in the colour. */
void ground_fill(const GdkColor *color);
/* The sprite with its top left corner at (x, y), through its mask. */
void ground_sprite(struct Sprite *sprite, int x, int y);
/* Whether the sprite, at a tile's top left corner, covers every pixel of
 * the tile's diamond. */
bool ground_sprite_covers_tile(struct Sprite *sprite);
/* The pixels of `sprite` through its own mask and the mask of `mask`,
 * both with their top left corner at (x, y), within the part
 * (part_x, part_y, part_width, part_height) of that box. */
void ground_sprite_through(struct Sprite *sprite, struct Sprite *mask, int x,
                           int y, int part_x, int part_y, int part_width,
                           int part_height);
/* The 50 % black stipple of fog over every pixel of the clip. */
void ground_fog(void);
