/* The SDL_mixer output plugin.  Each of the eight mixer channels has a
 * sample slot holding the last sample played on it and its tag, so a tag
 * played again while its slot holds it is not loaded again. */
#include "audio_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "audio.h"
#include "log.h"
#include "support.h"

namespace {

constexpr int MIX_CHANNELS_NUM = 8;

struct sample {
  Mix_Chunk *wave;
  std::string tag; /* empty: the slot is free */
};

struct sample samples[MIX_CHANNELS_NUM];
Mix_Music *mus = nullptr;
std::string init_error;

/* While it lives, what the audio libraries write to standard error is
 * dropped: without a sound device the system's sound library prints a
 * page of its own errors, and SDL's one-line reason says it all. */
class quiet_stderr {
public:
  quiet_stderr()
  {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);

    const int null_fd = open("/dev/null", O_WRONLY);

    if (saved_ >= 0 && null_fd >= 0) {
      dup2(null_fd, STDERR_FILENO);
    }
    if (null_fd >= 0) {
      close(null_fd);
    }
  }
  ~quiet_stderr()
  {
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  quiet_stderr(const quiet_stderr &) = delete;
  quiet_stderr &operator=(const quiet_stderr &) = delete;

private:
  int saved_;
};

void quit_sdl_audio(void)
{
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    SDL_Quit();
  }
}

bool init_sdl_audio(void)
{
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    return SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) >= 0;
  }
  return SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) >= 0;
}

bool sdl_audio_play(const char *const tag, const char *const fullpath,
                    bool repeat)
{
  if (!fullpath || fullpath[0] == '\0') {
    return false;
  }

  if (repeat) {
    /* Music plays on its own channel. */
    Mix_HaltMusic();
    Mix_FreeMusic(mus);
    mus = Mix_LoadMUS(fullpath);
    if (!mus) {
      freelog(LOG_FATAL, "Can't open file '%s'", fullpath);
    }
    Mix_PlayMusic(mus, -1);
    freelog(LOG_VERBOSE, "Playing file %s on music channel", fullpath);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    return true;
  }

  for (int j = 0; j < MIX_CHANNELS_NUM; j++) {
    if (samples[j].wave && samples[j].tag == tag) {
      freelog(LOG_DEBUG, "Playing file %s from cache (slot %d)", fullpath, j);
      Mix_PlayChannelTimed(-1, samples[j].wave, 0, -1);
      return true;
    }
  }

  Mix_Chunk *wave = Mix_LoadWAV_RW(SDL_RWFromFile(fullpath, "rb"), 1);

  if (!wave) {
    freelog(LOG_ERROR, "Can't open file '%s'", fullpath);
    return false;
  }

  const int channel = Mix_PlayChannelTimed(-1, wave, 0, -1);

  if (channel == -1) {
    freelog(LOG_VERBOSE, "No available sound channel to play %s.", fullpath);
    Mix_FreeChunk(wave);
    return false;
  }
  freelog(LOG_VERBOSE, "Playing file %s on channel %d", fullpath, channel);
  /* The slot of that channel now holds this sample. */
  if (samples[channel].wave) {
    Mix_FreeChunk(samples[channel].wave);
  }
  samples[channel].wave = wave;
  samples[channel].tag = tag;
  return true;
}

void sdl_audio_stop(void)
{
  /* Fade out over two seconds. */
  Mix_FadeOutMusic(2000);
}

void sdl_audio_wait(void)
{
  while (Mix_Playing(-1) != 0) {
    SDL_Delay(100);
  }
}

void sdl_audio_shutdown(void)
{
  sdl_audio_stop();
  sdl_audio_wait();

  for (struct sample &s : samples) {
    if (s.wave) {
      Mix_FreeChunk(s.wave);
    }
    s.wave = nullptr;
    s.tag.clear();
  }
  Mix_FreeMusic(mus);
  mus = nullptr;
  Mix_CloseAudio();
  quit_sdl_audio();
}

bool sdl_audio_init(void)
{
  const int audio_rate = 22050;
  const Uint16 audio_format = AUDIO_S16;
  const int audio_channels = 2;
  const int buf_size = 4096;

  init_error.clear();

  bool opened = false;
  {
    const quiet_stderr quiet;

    if (!init_sdl_audio()) {
      init_error = SDL_GetError();
      return false;
    }
    opened =
        Mix_OpenAudio(audio_rate, audio_format, audio_channels, buf_size) >= 0;
    if (!opened) {
      init_error = SDL_GetError();
      quit_sdl_audio();
    }
  }
  if (!opened) {
    /* The caller says once that the game goes on without sound. */
    freelog(LOG_VERBOSE, "Error calling Mix_OpenAudio");
    return false;
  }
  Mix_AllocateChannels(MIX_CHANNELS_NUM);
  for (struct sample &s : samples) {
    s.wave = nullptr;
    s.tag.clear();
  }
  Mix_Volume(-1, MIX_MAX_VOLUME);
  return true;
}

} // namespace

void audio_sdl_init(void)
{
  struct audio_plugin self = {};

  sz_strlcpy(self.name, "sdl");
  sz_strlcpy(self.descr, "Simple DirectMedia Library (SDL) mixer plugin");
  self.init = sdl_audio_init;
  self.shutdown = sdl_audio_shutdown;
  self.stop = sdl_audio_stop;
  self.wait = sdl_audio_wait;
  self.play = sdl_audio_play;
  audio_add_plugin(&self);
}

const char *audio_sdl_init_error(void)
{
  return init_error.c_str();
}
