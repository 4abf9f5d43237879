/* Sound plugins.  On this platform the plugins are "none" and "sdl"; the
 * sound sets and the sdl plugin's playback are not written yet, so every
 * sound is silent. */
#include "audio.h"

#include <cstring>

#include "log.h"
#include "shared.h"
#include "support.h"

namespace {

struct audio_plugin plugins[MAX_NUM_PLUGINS];
int num_plugins_used = 0;
int selected_plugin = -1;

bool none_init(void) { return true; }
void none_shutdown(void) {}
void none_stop(void) {}
void none_wait(void) {}
bool none_play(const char *const, const char *const, bool) { return true; }

void audio_none_init(void)
{
  struct audio_plugin self = {};

  sz_strlcpy(self.name, "none");
  sz_strlcpy(self.descr, "/dev/null plugin");
  self.init = none_init;
  self.shutdown = none_shutdown;
  self.stop = none_stop;
  self.wait = none_wait;
  self.play = none_play;
  audio_add_plugin(&self);
}

/* PLACEHOLDER: no SDL_mixer playback yet; selecting the plugin fails and
 * the client stays with "none". */
bool sdl_init(void) { return false; }

void audio_sdl_init(void)
{
  struct audio_plugin self = {};

  sz_strlcpy(self.name, "sdl");
  sz_strlcpy(self.descr, "Simple DirectMedia Library (SDL) mixer plugin");
  self.init = sdl_init;
  self.shutdown = none_shutdown;
  self.stop = none_stop;
  self.wait = none_wait;
  self.play = none_play;
  audio_add_plugin(&self);
}

}  // namespace

void audio_init(void)
{
  num_plugins_used = 0;
  selected_plugin = -1;
  audio_none_init();
  audio_sdl_init();
  selected_plugin = 0;
}

void audio_add_plugin(struct audio_plugin *p)
{
  qv_assert(num_plugins_used < MAX_NUM_PLUGINS);
  plugins[num_plugins_used++] = *p;
}

const char *audio_get_all_plugin_names(void)
{
  static char buffer[100];

  sz_strlcpy(buffer, "[");
  for (int i = 0; i < num_plugins_used; i++) {
    sz_strlcat(buffer, plugins[i].name);
    if (i != num_plugins_used - 1) {
      sz_strlcat(buffer, ", ");
    }
  }
  sz_strlcat(buffer, "]");
  return buffer;
}

bool audio_select_plugin(const char *const name)
{
  for (int i = 0; i < num_plugins_used; i++) {
    if (strcmp(plugins[i].name, name) == 0) {
      if (!plugins[i].init()) {
        freelog(LOG_ERROR, "Plugin %s found but can't be initialized.",
                name);
        return false;
      }
      selected_plugin = i;
      freelog(LOG_VERBOSE, "Plugin '%s' is now selected",
              plugins[selected_plugin].name);
      return true;
    }
  }
  freelog(LOG_ERROR, "Plugin '%s' isn't available. Available are %s", name,
          audio_get_all_plugin_names());
  return false;
}

/* PLACEHOLDER: no sound set is read yet; a named plugin is selected when
 * it can start. */
void audio_real_init(const char *const spec_name,
                     const char *const preferred_plugin_name)
{
  (void) spec_name;
  if (preferred_plugin_name && preferred_plugin_name[0] != '\0') {
    audio_select_plugin(preferred_plugin_name);
  }
}

/* PLACEHOLDER: without a sound set every tag is silent. */
void audio_play_sound(const char *const tag, const char *const alt_tag)
{
  freelog(LOG_DEBUG, "audio_play_sound('%s', '%s')", tag ? tag : "(null)",
          alt_tag ? alt_tag : "(null)");
}

/* PLACEHOLDER: without a sound set every tag is silent. */
void audio_play_music(const char *const tag, const char *const alt_tag)
{
  freelog(LOG_DEBUG, "audio_play_music('%s', '%s')", tag ? tag : "(null)",
          alt_tag ? alt_tag : "(null)");
}

void audio_stop(void)
{
  if (selected_plugin >= 0) {
    plugins[selected_plugin].stop();
  }
}

void audio_shutdown(void)
{
  if (selected_plugin >= 0) {
    plugins[selected_plugin].shutdown();
  }
}
