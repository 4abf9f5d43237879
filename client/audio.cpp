/* Sound: the plugin registry, the sound set and the tag look-up. */
#include "audio.h"

#include <cstdlib>
#include <cstring>

#include "audio_none.h"
#include "audio_sdl.h"
#include "capability.h"
#include "datafile.h"
#include "log.h"
#include "registry.h"
#include "shared.h"
#include "support.h"

namespace {

// Routes sound tags to one of several registered plugins, using a sound set file that maps tags to
// audio files. audio_init must come first: it fills the plugin table and selects entry 0, after
// which audio_real_init may load a sound set and switch to a real plugin. Playing looks the tag up
// in the loaded set and hands tag and path to the selected plugin. The plugin table, the selected
// index and the loaded set are shared by all these functions, and audio_shutdown puts the index
// back to 0.
constexpr const char *SNDSPEC_SUFFIX = ".soundspec";
constexpr const char *OUR_CAPABILITY = "+soundspec";

struct audio_plugin plugins[MAX_NUM_PLUGINS];
int num_plugins_used = 0;
// An index into plugins, or -1 before audio_init, when playing, stopping and shutting down return
// early.
int selected_plugin = -1;
struct section_file tagstruct;
// Either null or the address of tagstruct; null means that no sound set is loaded.
struct section_file *tagfile = nullptr;

/* The full name of "<name>.soundspec", or NULL. */
const char *soundspec_fullname(const char *soundset_name)
{
  char fname[512];

  my_snprintf(fname, sizeof(fname), "%s%s", soundset_name, SNDSPEC_SUFFIX);

  const char *dname = datafilename(fname, DF_TRUSTED);

  if (dname) {
    return dname;
  }
  // Ends the recursion below: a missing set falls back to "stdsounds" once, and if that is missing
  // too the result is null.
  if (strcmp(soundset_name, "stdsounds") == 0) {
    return nullptr;
  }
  freelog(LOG_ERROR, "Couldn't find soundset \"%s\" trying \"%s\".",
          soundset_name, "stdsounds");
  return soundspec_fullname("stdsounds");
}

void audio_shutdown_at_exit(void)
{
  audio_shutdown();
}

void free_tagfile(void)
{
  // Clearing the pointer makes a repeated call do nothing and lets tagstruct be filled again.
  if (tagfile) {
    section_file_free(tagfile);
    tagfile = nullptr;
  }
}

} // namespace

const char **get_soundplugin_list(void)
{
  // One slot more than the table holds, for the closing null. The names point into the plugin
  // table, and each call refills the same array.
  static const char *plugin_list[MAX_NUM_PLUGINS + 1];

  for (int i = 0; i < num_plugins_used; i++) {
    plugin_list[i] = plugins[i].name;
  }
  plugin_list[num_plugins_used] = nullptr;
  return plugin_list;
}

const char **get_soundset_list(void)
{
  static char **audio_list = nullptr;

  // Looked up once and then kept, so sound sets added later do not appear.
  if (!audio_list) {
    audio_list = datafilelist(SNDSPEC_SUFFIX);
  }
  return const_cast<const char **>(audio_list);
}

void audio_add_plugin(const struct audio_plugin *p)
{
  qv_assert(num_plugins_used < MAX_NUM_PLUGINS);
  // Stores a copy; the order of registration decides the index.
  plugins[num_plugins_used++] = *p;
}

namespace {

/* Selects the plugin; `quiet` when the caller reports a failure itself. */
bool select_plugin(const char *const name, bool quiet)
{
  int found = -1;

  for (int i = 0; i < num_plugins_used; i++) {
    if (strcmp(plugins[i].name, name) == 0) {
      found = i;
      break;
    }
  }
  // An unknown name ends the program; false is returned only when a known plugin fails to start.
  if (found == -1) {
    freelog(LOG_FATAL, "Plugin '%s' isn't available. Available are %s", name,
            audio_get_all_plugin_names());
    exit(EXIT_FAILURE);
  }

  // The old plugin is stopped, waited for and shut down, in that order, before the new one starts.
  // Selecting the current plugin again skips this but still runs its init.
  if (found != selected_plugin && selected_plugin >= 0) {
    freelog(LOG_DEBUG, "Shutting down %s", plugins[selected_plugin].name);
    plugins[selected_plugin].stop();
    plugins[selected_plugin].wait();
    plugins[selected_plugin].shutdown();
  }
  if (!plugins[found].init()) {
    freelog(quiet ? LOG_VERBOSE : LOG_ERROR,
            "Plugin %s found but can't be initialized.", name);
    return false;
  }
  selected_plugin = found;
  freelog(LOG_VERBOSE, "Plugin '%s' is now selected",
          plugins[selected_plugin].name);
  return true;
}

} // namespace

bool audio_select_plugin(const char *const name)
{
  return select_plugin(name, false);
}

void audio_init(void)
{
  free_tagfile();
  num_plugins_used = 0;
  selected_plugin = -1;
  // Must be registered first, because index 0 is what gets selected here and what audio_shutdown
  // returns to.
  audio_none_init();
  audio_sdl_init();
  selected_plugin = 0;
}

void audio_real_init(const char *const spec_name,
                     const char *const prefered_plugin_name)
{
  // Tested before spec_name, so a missing sound set name does no harm when sound is switched off.
  // The plugin name itself must not be null.
  if (strcmp(prefered_plugin_name, "none") == 0) {
    freelog(LOG_VERBOSE, "Proceeding with sound support disabled");
    return;
  }
  // The single entry is the one from audio_none_init, so there is nothing to load a sound set for.
  if (num_plugins_used == 1) {
    freelog(LOG_NORMAL, "No real audio plugin present, "
                        "proceeding with sound support disabled");
    freelog(LOG_NORMAL,
            "For sound support, install either esound or SDL_mixer");
    freelog(LOG_NORMAL, "Esound is available from your system's packages.");
    freelog(LOG_NORMAL, "SDL_mixer is available from your system's packages.");
    return;
  }
  if (!spec_name) {
    freelog(LOG_FATAL, "No sound spec-file given!");
    exit(EXIT_FAILURE);
  }
  freelog(LOG_VERBOSE, "Initializing sound using %s...", spec_name);

  const char *filename = soundspec_fullname(spec_name);

  if (!filename) {
    freelog(LOG_ERROR, "Cannot find sound spec-file \"%s\".", spec_name);
    freelog(LOG_ERROR, "To get sound you need to download a sound set!");
    freelog(LOG_ERROR, "Get sound sets from <%s>.",
            "the game's sound set packages");
    freelog(LOG_ERROR, "Will continue with disabled sounds.");
    return;
  }

  char file_copy[1024];

  // Copied so that loading and the messages below do not depend on the buffer that datafilename
  // returned.
  sz_strlcpy(file_copy, filename);
  // Releases a set loaded by an earlier call before section_file_init starts tagstruct afresh.
  free_tagfile();
  section_file_init(&tagstruct);
  if (!section_file_load(&tagstruct, file_copy)) {
    freelog(LOG_FATAL, "Could not load sound spec-file: %s", file_copy);
    exit(EXIT_FAILURE);
  }
  tagfile = &tagstruct;

  const char *file_capstr =
      secfile_lookup_str_default(tagfile, "", "soundspec.options");

  // Compatibility is checked both ways: here the file must offer what the client requires, and
  // next the client must support what the file requires.
  if (!has_capabilities(OUR_CAPABILITY, file_capstr)) {
    freelog(LOG_FATAL, "sound spec-file appears incompatible:");
    freelog(LOG_FATAL, "file: \"%s\"", file_copy);
    freelog(LOG_FATAL, "file options: %s", file_capstr);
    freelog(LOG_FATAL, "supported options: %s", OUR_CAPABILITY);
    exit(EXIT_FAILURE);
  }
  if (!has_capabilities(file_capstr, OUR_CAPABILITY)) {
    freelog(
        LOG_FATAL,
        "sound spec-file claims required option(s) which we don't support:");
    freelog(LOG_FATAL, "file: \"%s\"", file_copy);
    freelog(LOG_FATAL, "file options: %s", file_capstr);
    freelog(LOG_FATAL, "supported options: %s", OUR_CAPABILITY);
    exit(EXIT_FAILURE);
  }

  static bool atexit_registered = false;

  // Keeps a second audio_real_init from registering the handler again. It is registered before a
  // plugin is chosen, so the exit in select_plugin already runs it.
  if (!atexit_registered) {
    atexit(audio_shutdown_at_exit);
    atexit_registered = true;
  }

  // A plugin asked for by name is the only one tried; when it fails there is no fallback to "sdl".
  if (prefered_plugin_name[0] != '\0') {
    if (!audio_select_plugin(prefered_plugin_name)) {
      freelog(LOG_NORMAL, "Proceeding with sound support disabled");
    }
    return;
  }
  // Quiet, since the single line at normal level further down reports the failure.
  if (select_plugin("sdl", true)) {
    return;
  }
  /* Without a sound device (the common case on a server box or a remote
   * display) this is said once, in one line, with the library's reason. */
  freelog(LOG_VERBOSE, "No real audio subsystem managed to initialize!");
  freelog(LOG_VERBOSE,
          "Perhaps there is some misconfigurationg or bad permissions");
  const char *why = audio_sdl_init_error();

  if (why[0] != '\0') {
    freelog(LOG_NORMAL, "Proceeding with sound support disabled (%s)", why);
  } else {
    freelog(LOG_NORMAL, "Proceeding with sound support disabled");
  }
}

bool audio_play_tag(const char *tag, bool repeat)
{
  /* Before audio_init() nothing can play. */
  if (!tag || strcmp(tag, "-") == 0 || selected_plugin < 0) {
    return false;
  }

  // Stays empty when no set is loaded, the tag has no entry or the file is not found. The plugin
  // is called even then, and its answer is the return value.
  char fullpath[1024] = "";

  if (tagfile) {
    // The tag e_game_quit is looked up as "files.e_game_quit"; a missing entry reads as "-", the
    // same as a tag without sound.
    const char *soundfile =
        secfile_lookup_str_default(tagfile, "-", "files.%s", tag);

    if (strcmp(soundfile, "-") == 0) {
      freelog(LOG_VERBOSE, "No sound file for tag %s (file %s)", tag,
              soundfile);
    } else {
      /* Names in a sound set are data-path names: no absolute paths and no
       * "..". */
      const char *found = datafilename(soundfile, DF_UNTRUSTED);

      if (!found) {
        freelog(LOG_ERROR, "Cannot find audio file %s", soundfile);
      } else {
        sz_strlcpy(fullpath, found);
      }
    }
  }
  return plugins[selected_plugin].play(tag, fullpath, repeat);
}

void audio_play_sound(const char *const tag, const char *const alt_tag)
{
  qv_assert(tag != nullptr);
  freelog(LOG_DEBUG, "audio_play_sound('%s', '%s')", tag,
          alt_tag ? alt_tag : "(null)");
  // The alternative is tried only when the first tag returns false. It may be null, which
  // audio_play_tag answers with false.
  if (!audio_play_tag(tag, false) && !audio_play_tag(alt_tag, false)) {
    freelog(LOG_VERBOSE, "Neither of tags %s or %s found", tag,
            alt_tag ? alt_tag : "(null)");
  }
}

void audio_play_music(const char *const tag, const char *const alt_tag)
{
  qv_assert(tag != nullptr);
  freelog(LOG_DEBUG, "audio_play_music('%s', '%s')", tag,
          alt_tag ? alt_tag : "(null)");
  // Differs from audio_play_sound in asking the plugin to repeat.
  if (!audio_play_tag(tag, true) && !audio_play_tag(alt_tag, true)) {
    freelog(LOG_VERBOSE, "Neither of tags %s or %s found", tag,
            alt_tag ? alt_tag : "(null)");
  }
}

void audio_stop(void)
{
  if (selected_plugin < 0) {
    return;
  }
  // Leaves the plugin selected, so playing can go on afterwards.
  plugins[selected_plugin].stop();
}

void audio_shutdown(void)
{
  if (selected_plugin < 0) {
    return;
  }
  // Running sounds end first, then the quit sound starts, and wait comes before shutdown so that
  // it can be heard. The tag file is freed last because the quit tag is looked up in it.
  audio_stop();
  audio_play_sound("e_game_quit", nullptr);
  plugins[selected_plugin].wait();
  plugins[selected_plugin].shutdown();
  free_tagfile();
  /* Back to the silent plugin: a second shutdown (at exit) finds nothing
   * to end. */
  selected_plugin = 0;
}

const char *audio_get_all_plugin_names(void)
{
  // Overwritten by each call; a list longer than 99 characters is cut.
  static char buffer[100];

  sz_strlcpy(buffer, "[");
  for (int i = 0; i < num_plugins_used; i++) {
    sz_strlcat(buffer, plugins[i].name);
    // No separator after the last name, so names a and b give "[a, b]".
    if (i != num_plugins_used - 1) {
      sz_strlcat(buffer, ", ");
    }
  }
  sz_strlcat(buffer, "]");
  return buffer;
}
