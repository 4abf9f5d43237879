/* The SDL_mixer output plugin: music and eight cached samples. */
#pragma once

void audio_sdl_init(void);

/* Why the plugin's last start failed (SDL's own reason), or "". */
const char *audio_sdl_init_error(void);
