/* The silent output plugin: only the turn bell rings. */
#pragma once

void audio_none_init(void);
