/* A burst as the server sends it when a player sees a new part of the
 * world: 4,000 tile-info and 500 unit-info packets.  Encoding runs the
 * whole send path (framing and queueing into a buffered connection),
 * decoding the whole receive path (framing, decoder, check, free); memcpy
 * of the same bytes is the yardstick. */
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "capstr.h"
#include "connection.h"
#include "game.h"
#include "map.h"
#include "packets.h"

/* The program hooks come from tests/support/hooks.cpp. */

namespace {

// send_burst sends one unit after every eighth tile, so UNITS has to stay TILES / 8: 4000 / 8 =
// 500. With fewer units its index would run past the end of the vector.
constexpr int TILES = 4000;
constexpr int UNITS = 500;
constexpr int PACKETS = TILES + UNITS;

// Field values are worked out from the index alone, so every run encodes the same bytes, while
// neighbouring packets still differ from each other.
struct Burst {
  std::vector<packet_tile_info> tiles;
  std::vector<packet_unit_info> units;

  Burst()
  {
    tiles.resize(TILES);
    for (int i = 0; i < TILES; i++) {
      packet_tile_info &t = tiles[i];
      // Tiles fill rows of 80, so the 4,000 of them cover x 0 to 79 and y 0 to 49; tile 3999 lands
      // on (79, 49).
      t.x = i % 80;
      t.y = i / 80;
      t.type = i % 12;
      // The mask keeps the low ten bits: tile 200 gives 1400 & 0x3ff = 376.
      t.special = (i * 7) & 0x3ff;
      t.known = TILE_KNOWN;
      t.owner = i % 8;
      t.continent = static_cast<unsigned short>(1 + i % 9);
    }
    units.resize(UNITS);
    for (int i = 0; i < UNITS; i++) {
      packet_unit_info &u = units[i];
      u.id = 101 + i;
      u.owner = i % 8;
      u.x = i % 80;
      u.y = (i * 3) % 50;
      u.veteran = (i % 3) == 0;
      u.homecity = 200 + i % 40;
      u.type = i % 50;
      u.movesleft = 3 * (i % 4);
      u.hp = 10;
      u.activity = 0;
      u.upkeep = 1;
      u.goto_dest_x = -1;
      u.goto_dest_y = -1;
      u.fuel = (i % 5 == 0) ? 2 : 0;
    }
  }
};

const Burst &burst()
{
  // Built on the first call and shared from then on.
  static Burst b;
  return b;
}

/* A buffered connection whose queued bytes are taken away before a
 * frame's worth accumulates, so no write to a socket is ever tried. */
struct SinkConn {
  // Has to stay the first member: on_send gets only the connection pointer and casts it back to
  // the SinkConn around it.
  connection pc{};
  // Optional and not owned. When set, drained bytes are appended here; when null they are only
  // counted and dropped.
  std::vector<unsigned char> *capture = nullptr;
  size_t bytes = 0;

  // Adds up the size of each send, but empties the queue only once it holds half of
  // MAX_LEN_PACKET. Bytes below that mark stay queued until a later send or finish().
  static void on_send(struct connection *pc, int, int size, int)
  {
    SinkConn *self = reinterpret_cast<SinkConn *>(pc);
    self->bytes += static_cast<size_t>(size);
    socket_packet_buffer *buf = pc->send_buffer;
    if (buf->ndata >= MAX_LEN_PACKET / 2) {
      if (self->capture) {
        self->capture->insert(self->capture->end(), buf->data,
                              buf->data + buf->ndata);
      }
      buf->ndata = 0;
    }
  }

  SinkConn()
  {
    pc.used = true;
    pc.sock = -1;
    pc.buffer = new_socket_packet_buffer();
    pc.send_buffer = new_socket_packet_buffer();
    pc.send_buffer->do_buffer_sends = 1;
    pc.outgoing_packet_notify = on_send;
    // Copying one byte less than the array holds leaves the final zero from pc{} in place, so the
    // string stays terminated.
    strncpy(pc.capability, CAPABILITY, sizeof(pc.capability) - 1);
  }
  ~SinkConn()
  {
    free_socket_packet_buffer(pc.buffer);
    free_socket_packet_buffer(pc.send_buffer);
  }
  // Takes what on_send left below its threshold. Without this call the captured stream would lose
  // its tail, and the next burst would start with old bytes.
  void finish()
  {
    if (capture) {
      capture->insert(capture->end(), pc.send_buffer->data,
                      pc.send_buffer->data + pc.send_buffer->ndata);
    }
    pc.send_buffer->ndata = 0;
  }
};
static_assert(offsetof(SinkConn, pc) == 0);

void send_burst(SinkConn &sink)
{
  const Burst &b = burst();
  for (int i = 0; i < TILES; i++) {
    send_packet_tile_info(&sink.pc, &b.tiles[i]);
    // Tile 7 is followed by unit 0, tile 15 by unit 1, and tile 3999 by unit 499.
    if (i % 8 == 7) {
      send_packet_unit_info(&sink.pc, &b.units[i / 8]);
    }
  }
  sink.finish();
}

const std::vector<unsigned char> &encoded_burst()
{
  static std::vector<unsigned char> stream = [] {
    std::vector<unsigned char> s;
    SinkConn sink;
    sink.capture = &s;
    send_burst(sink);
    return s;
  }();
  return stream;
}

void BM_EncodeBurst(benchmark::State &state)
{
  SinkConn sink;
  for (auto _ : state) {
    send_burst(sink);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * PACKETS);
  // The sink lives through all iterations, so its byte count is already the total and isn't
  // multiplied.
  state.SetBytesProcessed(static_cast<int64_t>(sink.bytes));
}
BENCHMARK(BM_EncodeBurst);

void BM_DecodeBurst(benchmark::State &state)
{
  const std::vector<unsigned char> &stream = encoded_burst();
  SinkConn conn;
  int decoded = 0;
  for (auto _ : state) {
    size_t pos = 0;
    socket_packet_buffer *buf = conn.pc.buffer;
    buf->ndata = 0;
    // The second condition keeps the loop going while undecoded bytes remain after the stream has
    // been used up.
    while (pos < stream.size() || buf->ndata > 0) {
      /* One read: up to a frame's worth, as from the socket. */
      size_t n = std::min(stream.size() - pos,
                          static_cast<size_t>(MAX_LEN_PACKET - buf->ndata));
      memcpy(buf->data + buf->ndata, stream.data() + pos, n);
      buf->ndata += static_cast<int>(n);
      pos += n;
      // One read can hold many packets, so they are taken until none is returned. Bytes of a
      // packet cut off by the read stay in the buffer, and the next read is appended behind them.
      for (;;) {
        enum packet_type type;
        bool result = false;
        void *p = get_packet_from_connection(&conn.pc, &type, &result);
        if (!result) {
          break;
        }
        decoded += p != nullptr;
        free_packet(type, p);
      }
      // Nothing was added in this round, so another one could not get further; leaving here
      // prevents an endless loop on a leftover partial packet.
      if (n == 0) {
        break;
      }
    }
  }
  // Guards the timing against a stream that decodes only in part: two iterations must give 9,000
  // packets.
  if (decoded != PACKETS * static_cast<int>(state.iterations())) {
    state.SkipWithError("not every packet decoded");
  }
  state.SetItemsProcessed(state.iterations() * PACKETS);
  state.SetBytesProcessed(state.iterations()
                          * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeBurst);

void BM_MemcpyBurst(benchmark::State &state)
{
  const std::vector<unsigned char> &stream = encoded_burst();
  // Allocated before the loop so that only the copy is timed.
  std::vector<unsigned char> dest(stream.size());
  for (auto _ : state) {
    memcpy(dest.data(), stream.data(), stream.size());
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * PACKETS);
  state.SetBytesProcessed(state.iterations()
                          * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_MemcpyBurst);

} // namespace
