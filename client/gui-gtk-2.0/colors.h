/* The standard colours of the GTK front end. */
#pragma once

#include <gdk/gdk.h>

#include "colors_g.h"

enum Display_color_type {
  BW_DISPLAY = 0,
  GRAYSCALE_DISPLAY = 1,
  COLOR_DISPLAY = 2
};

struct rgbtriple {
  int r, g, b;
};

/* Red, green and blue (0-255) of each standard colour. */
inline constexpr struct rgbtriple colors_standard_rgb[COLOR_STD_LAST] = {
    {0, 0, 0},       /* black */
    {255, 255, 255}, /* white */
    {255, 0, 0},     /* red */
    {255, 255, 0},   /* yellow */
    {0, 255, 200},   /* cyan */
    {0, 200, 0},     /* ground (green) */
    {0, 0, 200},     /* ocean (blue) */
    {86, 86, 86},    /* background (gray) */
    {128, 0, 0},     /* race0 */
    {128, 255, 255}, /* race1 */
    {255, 0, 0},     /* race2 */
    {255, 0, 128},   /* race3 */
    {0, 0, 128},     /* race4 */
    {255, 0, 255},   /* race5 */
    {255, 128, 0},   /* race6 */
    {255, 255, 128}, /* race7 */
    {255, 128, 128}, /* race8 */
    {0, 0, 255},     /* race9 */
    {0, 255, 0},     /* race10 */
    {0, 128, 128},   /* race11 */
    {0, 64, 64},     /* race12 */
    {198, 198, 198}, /* race13 */
};

extern GdkColor *colors_standard[COLOR_STD_LAST];

void init_color_system(void);
void free_color_system(void);
void alloc_standard_colors(void);
enum Display_color_type get_visual(void);
