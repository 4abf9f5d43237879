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
    /* The players' colours, far apart from each other. */
    {200, 16, 16},   /* race0: red */
    {0, 200, 230},   /* race1: sky blue */
    {255, 235, 0},   /* race2: yellow */
    {255, 0, 200},   /* race3: magenta */
    {0, 0, 150},     /* race4: navy */
    {0, 170, 40},    /* race5: green */
    {255, 140, 0},   /* race6: orange */
    {150, 60, 230},  /* race7: violet */
    {255, 255, 255}, /* race8: white */
    {150, 85, 30},   /* race9: brown */
    {160, 255, 60},  /* race10: lime */
    {0, 110, 110},   /* race11: teal */
    {255, 170, 200}, /* race12: pink */
    {60, 60, 60},    /* race13: charcoal */
    {110, 140, 255}, /* race14: cornflower */
    {120, 120, 0},   /* race15: olive */
};

extern GdkColor *colors_standard[COLOR_STD_LAST];

void init_color_system(void);
void free_color_system(void);
void alloc_standard_colors(void);
enum Display_color_type get_visual(void);
