/* Feeds random packet streams from a server through the client's whole
 * input path: the socket read, framing, decoding, the checks and every
 * handler, on the recording GUI with the game's default tileset.
 *
 * Input: a byte stream of frames as a server sends them.  Frames that end
 * the client on purpose are taken out first: an attribute chunk of an
 * older protocol.  Ruleset entries the tileset cannot show close the
 * connection; the next run starts on a new one.  Each run starts from a
 * fresh game in pre-game. */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fake_server.h"
#include "game.h"
#include "headless.h"
#include "log.h"
#include "packets.h"
#include "recording_gui.h"
#include "tilespec.h"
#include "zyrclient.h"

namespace {

/* Never destroyed: the recording GUI's records go before it at exit. */
FakeServer *server = nullptr;

bool ends_the_client(const uint8_t *d, size_t len)
{
  const int type = d[2];

  if (type != PACKET_ATTRIBUTE_CHUNK || len < 11) {
    return false;
  }

  const int32_t total = static_cast<int32_t>(
      (static_cast<uint32_t>(d[7]) << 24) | (static_cast<uint32_t>(d[8]) << 16)
      | (static_cast<uint32_t>(d[9]) << 8) | d[10]);

  return total <= 0 || total >= MAX_ATTRIBUTE_BLOCK;
}

struct Setup {
  Setup()
  {
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
    log_init(nullptr, LOG_FATAL, nullptr);
    log_set_callback([](int level, const char *msg) {
      if (level == LOG_FATAL && getenv("FUZZ_CLIENT_VERBOSE")) {
        fprintf(stderr, "%s\n", msg);
      }
    });
    headless::boot();
    tilespec_read_toplevel(nullptr);
    tilespec_load_tiles();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Setup setup;

  if (!server || !aconnection.used) {
    delete server;
    server = new FakeServer();
  }
  /* A frame the last run cut off does not reach into this one. */
  aconnection.buffer->ndata = 0;
  client_game_free();
  client_game_init();
  set_client_state(CLIENT_PRE_GAME_STATE);
  recgui::clear_calls();
  recgui::output().clear();

  std::vector<unsigned char> stream;
  size_t pos = 0;

  while (pos + 3 <= size) {
    const size_t len = (data[pos] << 8) | data[pos + 1];

    if (len < 3 || pos + len > size) {
      /* A broken or cut frame: the rest goes as it is. */
      stream.insert(stream.end(), data + pos, data + size);
      pos = size;
      break;
    }
    if (!ends_the_client(data + pos, len)) {
      stream.insert(stream.end(), data + pos, data + pos + len);
    }
    pos += len;
  }
  stream.insert(stream.end(), data + pos, data + size);

  server->send_raw(stream);
  server->deliver();
  (void)server->received();
  return 0;
}
