/* Image operations of the GUI: loading, cropping and freeing sprites. */
#pragma once

struct Sprite;

bool isometric_view_supported(void);
bool overhead_view_supported(void);
/* Null-terminated, in order of preference. */
const char **gfx_fileextensions(void);
struct Sprite *load_gfxfile(const char *filename);
struct Sprite *crop_sprite(struct Sprite *source, int x, int y, int width,
                           int height);
void free_sprite(struct Sprite *s);
void free_intro_radar_sprites(void);
