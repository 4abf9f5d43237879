/* The SDL_mixer output plugin: music and eight cached samples. */
#pragma once

void audio_sdl_init(void);
