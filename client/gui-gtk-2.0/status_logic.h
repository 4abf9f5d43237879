/* The status panel's texts and icon choices, without widgets. */
#pragma once

struct player;

#include <cstddef>

#include "tilespec.h"

struct unit;

/* The citizen kind of rate icon i (0-9) for the rates in percent. */
enum citizen_type rate_icon_kind(int i, int luxury, int science);

/* A click on rate icon i moves ten percent between the rates. */
void taxrates_step(int i, int *luxury, int *science, int *tax);

/* An indicator step limited to the eight icons (0..7). */
int clamp_indicator_step(int step);

/* Icons below the focus unit for a tile width: 135 / width within 1..4. */
int units_below_for_tile_width(int tile_width);

/* The main info label of game.player_ptr (a static 512-byte buffer). */
/* The name of what the player researches; "None" for an id the server
 * sends when nothing is chosen (or any other that names no advance). */
const char *researching_name(const struct player *pplayer);
const char *info_label_text(void);
/* The information popup's text (a static 512-byte buffer). */
const char *info_popup_text(void);
/* The timeout label's text (a static 512-byte buffer). */
const char *timeout_label_text(void);

/* The unit panel's frame title and label for a unit or none (static
 * buffers). */
void unit_info_texts(const struct unit *punit, const char **title,
                     const char **label);
