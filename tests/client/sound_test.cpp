/* Sound through SDL_mixer with SDL's dummy and disk audio drivers: the
 * sound set look-up, the alternative tag, the eight mixer channels, and a
 * non-silent recording of what the disk driver played. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio.h"
#include "datafile.h"
#include "log_capture.h"
#include "recording_gui.h"

namespace {

/* A mono 16-bit WAV of a sine tone. */
void write_wav(const std::string &name, double seconds, double freq)
{
  const int rate = 22050;
  const uint32_t n = static_cast<uint32_t>(seconds * rate);
  std::ofstream out(name, std::ios::binary);
  auto u32 = [&out](uint32_t v) {
    out.write(reinterpret_cast<char *>(&v), 4);
  };
  auto u16 = [&out](uint16_t v) {
    out.write(reinterpret_cast<char *>(&v), 2);
  };

  out.write("RIFF", 4);
  u32(36 + n * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(n * 2);
  for (uint32_t i = 0; i < n; i++) {
    u16(static_cast<uint16_t>(
        static_cast<int16_t>(10000 * std::sin(2 * M_PI * freq * i / rate))));
  }
}

class Sound : public ::testing::Test {
protected:
  void SetUp() override
  {
    char dir[] = "/tmp/zyr-sound-XXXXXX";

    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;

    std::ofstream sounds(dir_ + "/testsounds.soundspec");

    sounds << "[soundspec]\noptions = \"+soundspec\"\n\n[files]\n";
    for (int i = 1; i <= 9; i++) {
      write_wav(dir_ + "/t" + std::to_string(i) + ".wav", 1.0, 200.0 + 50 * i);
      sounds << "t" << i << " = \"t" << i << ".wav\"\n";
    }
    sounds << "silent = \"-\"\n";
    sounds.close();
    setenv("QUORVAN_PATH", (dir_ + ";" ZYR_SOURCE_DIR "/data").c_str(), 1);
    datafile_free(); /* the data path is read again */
    recgui::reset();
  }

  void TearDown() override
  {
    audio_shutdown();
    for (int i = 1; i <= 9; i++) {
      unlink((dir_ + "/t" + std::to_string(i) + ".wav").c_str());
    }
    unlink((dir_ + "/testsounds.soundspec").c_str());
    unlink((dir_ + "/disk.raw").c_str());
    rmdir(dir_.c_str());
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
    datafile_free();
  }

  std::string dir_;
};

TEST_F(Sound, NoneRingsTheBellAndReadsNoSoundSet)
{
  audio_init();
  EXPECT_STREQ(audio_get_all_plugin_names(), "[none, sdl]");
  audio_real_init("testsounds", "none");
  EXPECT_TRUE(audio_play_tag("e_turn_bell", false));
  EXPECT_EQ(recgui::count("sound_bell"), 1);
  EXPECT_FALSE(audio_play_tag("t1", false)) << "no sound set, no file";
}

TEST_F(Sound, EightChannelsThenTheNinthSoundFindsNone)
{
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio_init();
  audio_real_init("testsounds", "sdl");

  for (int i = 1; i <= 8; i++) {
    EXPECT_TRUE(audio_play_tag(("t" + std::to_string(i)).c_str(), false)) << i;
  }
  /* Every channel still plays its one-second tone. */
  EXPECT_FALSE(audio_play_tag("t9", false));
  /* A cached tag plays again without loading, but needs a free channel
   * too; "-" has no file. */
  EXPECT_FALSE(audio_play_tag("silent", false));
  EXPECT_FALSE(audio_play_tag("-", false));
  audio_stop();
}

TEST_F(Sound, UnknownSoundSetFallsBackToTheStandardOne)
{
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio_init();
  audio_real_init("no-such-set", "sdl");
  /* The standard set names a file for the turn bell. */
  EXPECT_TRUE(audio_play_tag("e_turn_bell", false));
  EXPECT_FALSE(audio_play_tag("e_city_cma_release", false)) << "a \"-\" tag";
}

/* Without a sound device the client says once, in one line, that it goes
 * on without sound: the system sound library's own page of errors does not
 * reach the terminal.  An empty configuration of that library stands for a
 * machine without a sound card. */
TEST_F(Sound, NoDeviceIsSaidOnceInOneLine)
{
  const std::string conf = dir_ + "/empty-sound.conf";
  const std::string out = dir_ + "/stderr.txt";

  std::ofstream(conf).close();
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);

  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  FILE *f = fopen(out.c_str(), "w");

  ASSERT_NE(f, nullptr);
  dup2(fileno(f), STDERR_FILENO);
  std::vector<std::string> said;
  {
    const LogCapture log(LOG_NORMAL);

    audio_init();
    audio_real_init("stdsounds", "");
    said = log.lines();
  }
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  fclose(f);
  unsetenv("ALSA_CONFIG_PATH");

  std::ifstream in(out);
  std::stringstream printed;

  printed << in.rdbuf();
  unlink(out.c_str());
  unlink(conf.c_str());
  EXPECT_EQ(printed.str(), "") << "the sound library's own errors";

  std::string all;

  for (const std::string &line : said) {
    all += line + "\n";
  }
  ASSERT_EQ(said.size(), 1u) << all;
  EXPECT_NE(said[0].find("Proceeding with sound support disabled"),
            std::string::npos)
      << all;
  /* The turn bell still rings through the silent plugin. */
  EXPECT_TRUE(audio_play_tag("e_turn_bell", false));
}

TEST_F(Sound, DiskDriverRecordsANonSilentSound)
{
  if (system("command -v sox > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sox is not installed";
  }
  const std::string raw = dir_ + "/disk.raw";

  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  audio_init();
  audio_real_init("stdsounds", "sdl");
  audio_play_sound("e_turn_bell", nullptr);
  audio_shutdown(); /* waits until the channel is done */

  const std::string cmd =
      "sox -t raw -r 22050 -e signed -b 16 -c 2 " + raw + " -n stat 2>&1";
  FILE *p = popen(cmd.c_str(), "r");

  ASSERT_NE(p, nullptr);

  std::string report;
  char line[256];

  while (fgets(line, sizeof(line), p)) {
    report += line;
  }
  pclose(p);

  const size_t at = report.find("Maximum amplitude:");

  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_GT(std::atof(report.c_str() + at + strlen("Maximum amplitude:")),
            0.05)
      << report;
}

} // namespace
