/* Sound: the output plugins and the sound set that maps tags to files. */
#pragma once

#define MAX_AUDIO_NAME_LEN 20
#define MAX_AUDIO_DESCR_LEN 200
#define MAX_NUM_PLUGINS 3

struct audio_plugin {
  char name[MAX_AUDIO_NAME_LEN];
  char descr[MAX_AUDIO_DESCR_LEN];
  bool (*init)(void);
  void (*shutdown)(void);
  void (*stop)(void);
  void (*wait)(void);
  bool (*play)(const char *const tag, const char *const path, bool repeat);
};

/* Registers the plugins ("none", then "sdl") and selects "none". */
void audio_init(void);
void audio_add_plugin(const struct audio_plugin *p);
/* "[" the plugin names joined by ", " "]". */
const char *audio_get_all_plugin_names(void);
bool audio_select_plugin(const char *const name);
void audio_real_init(const char *const spec_name,
                     const char *const prefered_plugin_name);
void audio_play_sound(const char *const tag, const char *const alt_tag);
void audio_play_music(const char *const tag, const char *const alt_tag);
/* Plays one tag once or repeatedly; false when nothing played. */
bool audio_play_tag(const char *tag, bool repeat);
void audio_stop(void);
void audio_shutdown(void);
const char **get_soundplugin_list(void);
const char **get_soundset_list(void);
