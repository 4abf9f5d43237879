// Feeds mutated saved games to the server's loader: the bytes are read as
// a section file (plain or gzip) and, when they parse, loaded as a game in
// place of a fresh one.  A file the loader refuses is fine; a crash, a
// sanitizer report or an exit is a finding.  Each run starts from a freshly
// initialised game under the default rules.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "aiservices.h"
#include "datafile.h"
#include "game.h"
#include "log.h"
#include "registry.h"
#include "savegame.h"
#include "sernet.h"
#include "srv_main.h"

namespace {

std::string input_path;

void quiet_log(int, const char *) {}

struct Setup {
  Setup()
  {
    setenv("QUORVAN_PATH", ZYR_DATA_DIR, 1);
    log_init(nullptr, LOG_FATAL, quiet_log);
    char tmpl[] = "/tmp/zyr-fuzz-savegame-XXXXXX";
    const int fd = mkstemp(tmpl);

    if (fd < 0) {
      abort();
    }
    close(fd);
    input_path = tmpl;
    ai_install_server_hooks();
    srv_init();
    game_init();
    init_connections();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Setup setup;

  FILE *f = fopen(input_path.c_str(), "wb");

  if (!f) {
    abort();
  }
  if (size > 0 && fwrite(data, 1, size, f) != size) {
    abort();
  }
  fclose(f);

  struct section_file file;

  section_file_init(&file);
  if (section_file_load(&file, input_path.c_str())) {
    server_game_free();
    game_init();
    (void)game_load(&file);
  }
  section_file_free(&file);
  server_game_free();
  game_init();
  return 0;
}
