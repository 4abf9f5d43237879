/* Isometric ground composed in the client's memory.  Drawing many small
 * sprites through one-bit clip masks makes the X server rebuild a clip
 * region at every draw; here the rectangle is read once, every layer is a
 * plain pixel copy, and the result is written back in one request. */
#include "mapview_ground.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "colors.h"
#include "graphics.h"
#include "gui_main.h"
#include "tilespec.h"

/* A sprite's pixel values as the drawable holds them, and its mask. */
struct sprite_pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixel;
  std::vector<uint8_t> opaque;
  /* The opaque runs [first, second) of row y are runs[row_runs[y]] up to
   * runs[row_runs[y + 1]]. */
  std::vector<int> row_runs;
  std::vector<std::pair<int, int>> runs;
  /* Whether it covers the whole diamond of a tile at its top left corner
   * (-1: not known yet). */
  int covers_diamond = -1;
};

void free_sprite_pixels(struct sprite_pixels *pixels)
{
  delete pixels;
}

namespace {

GdkImage *frame = nullptr;
GdkDrawable *target = nullptr;
int frame_x = 0, frame_y = 0, frame_w = 0, frame_h = 0;
/* 32-bit pixels in the host's byte order: written straight to memory. */
bool direct = false;

/* The rows of the current clip, in frame coordinates: row clip_y0 + i
 * holds the pixels clip_l[i] <= x < clip_r[i]. */
int clip_y0 = 0;
std::vector<int> clip_l, clip_r;

/* The diamond of a tile, by rows of its bounding box: the pixels
 * diamond_l[y] <= x < diamond_r[y]; made for one tile size. */
int diamond_w = 0, diamond_h = 0;
std::vector<int> diamond_l, diamond_r;

/* The fog stipple, 4 x 4, and the pixel value of black. */
bool stipple_read = false;
bool stipple[4][4];

int floor_div(long long a, long long b)
{
  long long q = a / b;

  if (a % b != 0 && ((a < 0) != (b < 0))) {
    q--;
  }
  return static_cast<int>(q);
}

/* A pixel (px, py) of a bounding box belongs to its tile when the map
 * view's pointer conversion gives that tile: with the box at (-W / 2, 0)
 * from the tile's own corner, both
 *   u = ((2 px - W + 1) H + (2 py + 1) W) / 2 W H  and
 *   v = ((2 py + 1) W - (2 px - W + 1) H) / 2 W H
 * lie in [0, 1). */
void make_diamond(void)
{
  const long long W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  if (diamond_w == W && diamond_h == H) {
    return;
  }
  diamond_w = static_cast<int>(W);
  diamond_h = static_cast<int>(H);
  diamond_l.assign(diamond_h, 0);
  diamond_r.assign(diamond_h, 0);
  for (int py = 0; py < diamond_h; py++) {
    int l = diamond_w, r = 0;

    for (int px = 0; px < diamond_w; px++) {
      const long long x2 = 2LL * px - 2 * (W / 2) + 1, y2 = 2LL * py + 1;
      const int u = floor_div(x2 * H + y2 * W, 2 * W * H);
      const int v = floor_div(y2 * W - x2 * H, 2 * W * H);

      if (u == 0 && v == 0) {
        l = std::min(l, px);
        r = std::max(r, px + 1);
      }
    }
    diamond_l[py] = l;
    diamond_r[py] = std::max(l, r);
  }
}

const struct sprite_pixels *pixels_of(struct Sprite *sprite)
{
  if (sprite->pixels) {
    return sprite->pixels;
  }

  auto *p = new sprite_pixels;

  p->width = sprite->width;
  p->height = sprite->height;
  p->pixel.assign(static_cast<size_t>(p->width) * p->height, 0);
  p->opaque.assign(p->pixel.size(), 1);
  if (p->width > 0 && p->height > 0) {
    GdkImage *img =
        gdk_drawable_get_image(sprite->pixmap, 0, 0, p->width, p->height);

    for (int y = 0; img && y < p->height; y++) {
      for (int x = 0; x < p->width; x++) {
        p->pixel[static_cast<size_t>(y) * p->width + x] =
            gdk_image_get_pixel(img, x, y);
      }
    }
    if (img) {
      g_object_unref(img);
    }
    if (sprite->mask) {
      GdkImage *mask =
          gdk_drawable_get_image(sprite->mask, 0, 0, p->width, p->height);

      for (int y = 0; mask && y < p->height; y++) {
        for (int x = 0; x < p->width; x++) {
          p->opaque[static_cast<size_t>(y) * p->width + x] =
              gdk_image_get_pixel(mask, x, y) != 0 ? 1 : 0;
        }
      }
      if (mask) {
        g_object_unref(mask);
      }
    }
  }
  p->row_runs.assign(p->height + 1, 0);
  for (int y = 0; y < p->height; y++) {
    p->row_runs[y] = static_cast<int>(p->runs.size());
    const uint8_t *row = &p->opaque[static_cast<size_t>(y) * p->width];

    for (int x = 0; x < p->width;) {
      if (!row[x]) {
        x++;
        continue;
      }
      const int start = x;

      while (x < p->width && row[x]) {
        x++;
      }
      p->runs.emplace_back(start, x);
    }
  }
  p->row_runs[p->height] = static_cast<int>(p->runs.size());
  sprite->pixels = p;
  return p;
}

inline uint32_t *frame_row(int y)
{
  return reinterpret_cast<uint32_t *>(static_cast<guchar *>(frame->mem)
                                      + static_cast<size_t>(y) * frame->bpl);
}

inline void put(int x, int y, uint32_t value)
{
  if (direct) {
    reinterpret_cast<uint32_t *>(static_cast<guchar *>(frame->mem)
                                 + static_cast<size_t>(y) * frame->bpl)[x] =
        value;
  } else {
    gdk_image_put_pixel(frame, x, y, value);
  }
}

void read_stipple(void)
{
  if (stipple_read) {
    return;
  }
  stipple_read = true;

  GdkImage *img =
      black50 ? gdk_drawable_get_image(black50, 0, 0, 4, 4) : nullptr;

  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < 4; x++) {
      stipple[y][x] =
          img ? gdk_image_get_pixel(img, x, y) != 0 : (x + y) % 2 == 1;
    }
  }
  if (img) {
    g_object_unref(img);
  }
}

/* Calls f(x, y) for every pixel of the clip that also lies in the
 * rectangle (frame coordinates). */
template <typename F>
void each_clip_pixel(int rx0, int ry0, int rx1, int ry1, F f)
{
  const int rows = static_cast<int>(clip_l.size());
  const int y_from = std::max(clip_y0, ry0);
  const int y_to = std::min(clip_y0 + rows, ry1);

  for (int y = y_from; y < y_to; y++) {
    const int l = std::max(clip_l[y - clip_y0], rx0);
    const int r = std::min(clip_r[y - clip_y0], rx1);

    for (int x = l; x < r; x++) {
      f(x, y);
    }
  }
}

} // namespace

bool ground_begin(GdkDrawable *pm, int x, int y, int width, int height)
{
  int pw, ph;

  gdk_drawable_get_size(pm, &pw, &ph);

  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, pw), y1 = std::min(y + height, ph);

  if (x1 <= x0 || y1 <= y0) {
    return false;
  }
  const int depth = gdk_drawable_get_depth(pm);

  if (frame
      && (frame->width < x1 - x0 || frame->height < y1 - y0
          || frame->depth != depth)) {
    g_object_unref(frame);
    frame = nullptr;
  }
  if (!frame) {
    /* One image of the whole drawable, in shared memory where the X
     * server offers it, kept for the next rectangles. */
    GdkVisual *visual = gdk_drawable_get_visual(pm);

    if (!visual || visual->depth != depth) {
      visual = gdk_visual_get_best_with_depth(depth);
    }
    if (visual) {
      frame = gdk_image_new(GDK_IMAGE_FASTEST, visual, MAX(pw, x1 - x0),
                            MAX(ph, y1 - y0));
    }
  }
  GdkImage *img =
      gdk_drawable_copy_to_image(pm, frame, x0, y0, 0, 0, x1 - x0, y1 - y0);

  if (!img) {
    return false;
  }
  frame = img;
  target = pm;
  frame_x = x0;
  frame_y = y0;
  frame_w = x1 - x0;
  frame_h = y1 - y0;
  direct = frame->bpp == 4
           && frame->byte_order
                  == (G_BYTE_ORDER == G_LITTLE_ENDIAN ? GDK_LSB_FIRST
                                                      : GDK_MSB_FIRST);
  clip_l.clear();
  clip_r.clear();
  make_diamond();
  read_stipple();
  return true;
}

void ground_end(void)
{
  if (!target) {
    return;
  }
  gdk_draw_image(target, zyr_gc, frame, 0, 0, frame_x, frame_y, frame_w,
                 frame_h);
  target = nullptr;
}

void ground_clip_tile(int canvas_x, int canvas_y, int rect_x, int rect_y,
                      int rect_width, int rect_height)
{
  make_diamond();

  const int bx = canvas_x - frame_x, by = canvas_y - frame_y;
  const int rx0 = std::max(rect_x - frame_x, 0);
  const int ry0 = std::max(rect_y - frame_y, 0);
  const int rx1 = std::min(rect_x - frame_x + rect_width, frame_w);
  const int ry1 = std::min(rect_y - frame_y + rect_height, frame_h);
  const int y0 = std::max(by, ry0), y1 = std::min(by + diamond_h, ry1);

  clip_l.clear();
  clip_r.clear();
  clip_y0 = y0;
  for (int y = y0; y < y1; y++) {
    const int l = std::max(bx + diamond_l[y - by], rx0);
    const int r = std::min(bx + diamond_r[y - by], rx1);

    clip_l.push_back(l);
    clip_r.push_back(std::max(l, r));
  }
}

void ground_fill(const GdkColor *color)
{
  const uint32_t value = color->pixel;
  const int rows = static_cast<int>(clip_l.size());

  for (int i = 0; i < rows; i++) {
    const int y = clip_y0 + i;

    if (direct) {
      std::fill(frame_row(y) + clip_l[i], frame_row(y) + clip_r[i], value);
    } else {
      for (int x = clip_l[i]; x < clip_r[i]; x++) {
        gdk_image_put_pixel(frame, x, y, value);
      }
    }
  }
}

void ground_sprite(struct Sprite *sprite, int x, int y)
{
  if (!sprite || !target) {
    return;
  }

  const struct sprite_pixels *p = pixels_of(sprite);
  const int sx0 = x - frame_x, sy0 = y - frame_y;
  const int rows = static_cast<int>(clip_l.size());
  const int y_from = std::max(clip_y0, sy0);
  const int y_to = std::min(clip_y0 + rows, sy0 + p->height);

  for (int fy = y_from; fy < y_to; fy++) {
    const int l = clip_l[fy - clip_y0], r = clip_r[fy - clip_y0];
    const int sy = fy - sy0;
    const uint32_t *src = &p->pixel[static_cast<size_t>(sy) * p->width];

    for (int i = p->row_runs[sy]; i < p->row_runs[sy + 1]; i++) {
      const int a = std::max(p->runs[i].first + sx0, l);
      const int b = std::min(p->runs[i].second + sx0, r);

      if (a >= b) {
        continue;
      }
      if (direct) {
        std::memcpy(frame_row(fy) + a, src + (a - sx0),
                    sizeof(uint32_t) * static_cast<size_t>(b - a));
      } else {
        for (int fx = a; fx < b; fx++) {
          gdk_image_put_pixel(frame, fx, fy, src[fx - sx0]);
        }
      }
    }
  }
}

bool ground_sprite_covers_tile(struct Sprite *sprite)
{
  if (!sprite) {
    return false;
  }
  struct sprite_pixels *p =
      const_cast<struct sprite_pixels *>(pixels_of(sprite));

  if (p->covers_diamond < 0) {
    make_diamond();
    bool covers = p->width >= diamond_w && p->height >= diamond_h;

    for (int y = 0; covers && y < diamond_h; y++) {
      for (int x = diamond_l[y]; covers && x < diamond_r[y]; x++) {
        covers = p->opaque[static_cast<size_t>(y) * p->width + x] != 0;
      }
    }
    p->covers_diamond = covers ? 1 : 0;
  }
  return p->covers_diamond == 1;
}

void ground_sprite_through(struct Sprite *sprite, struct Sprite *mask, int x,
                           int y, int part_x, int part_y, int part_width,
                           int part_height)
{
  if (!sprite || !mask || !target) {
    return;
  }

  const struct sprite_pixels *p = pixels_of(sprite);
  const struct sprite_pixels *m = pixels_of(mask);
  const int bx = x - frame_x, by = y - frame_y;
  const int w = std::min({part_x + part_width, p->width, m->width});
  const int h = std::min({part_y + part_height, p->height, m->height});
  const int rows = static_cast<int>(clip_l.size());
  const int y_from = std::max({clip_y0, by + part_y, by});
  const int y_to = std::min(clip_y0 + rows, by + h);

  for (int fy = y_from; fy < y_to; fy++) {
    const int sy = fy - by;
    const int l = std::max({clip_l[fy - clip_y0], bx + part_x, bx});
    const int r = std::min(clip_r[fy - clip_y0], bx + w);
    if (l >= r) {
      continue;
    }
    /* Row pointers at the first pixel of the run, in sprite coordinates. */
    const int sx = l - bx, n = r - l;
    const uint8_t *mo = &m->opaque[static_cast<size_t>(sy) * m->width + sx];
    const uint8_t *po = &p->opaque[static_cast<size_t>(sy) * p->width + sx];
    const uint32_t *src = &p->pixel[static_cast<size_t>(sy) * p->width + sx];

    if (direct) {
      uint32_t *dst = frame_row(fy) + l;

      for (int i = 0; i < n; i++) {
        if (mo[i] & po[i]) {
          dst[i] = src[i];
        }
      }
    } else {
      for (int i = 0; i < n; i++) {
        if (mo[i] & po[i]) {
          gdk_image_put_pixel(frame, l + i, fy, src[i]);
        }
      }
    }
  }
}

void ground_fog(void)
{
  const uint32_t black = colors_standard[COLOR_STD_BLACK]->pixel;
  const int ox = frame_x, oy = frame_y;

  each_clip_pixel(0, 0, frame_w, frame_h, [black, ox, oy](int x, int y) {
    if (stipple[(y + oy) & 3][(x + ox) & 3]) {
      put(x, y, black);
    }
  });
}
