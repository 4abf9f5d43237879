/* The silent output plugin. */
#include "audio_none.h"

#include <cstring>

#include "audio.h"
#include "gui_main_g.h"
#include "support.h"

namespace {

// Provides the plugin that needs no sound device: audio_none_init fills a table with these
// callbacks and registers it, and playing anything but the turn bell reports false.
bool none_audio_init(void)
{
  return true;
}
void none_audio_shutdown(void) {}
void none_audio_stop(void) {}
void none_audio_wait(void) {}

bool none_audio_play(const char *const tag, const char *const, bool)
{
  // The path is unused, so the bell rings even when it is null.
  if (strcmp(tag, "e_turn_bell") == 0) {
    sound_bell();
    return true;
  }
  return false;
}

} // namespace

void audio_none_init(void)
{
  struct audio_plugin self = {};

  sz_strlcpy(self.name, "none");
  sz_strlcpy(self.descr, "/dev/null plugin");
  self.init = none_audio_init;
  self.shutdown = none_audio_shutdown;
  self.stop = none_audio_stop;
  self.wait = none_audio_wait;
  self.play = none_audio_play;
  audio_add_plugin(&self);
}
