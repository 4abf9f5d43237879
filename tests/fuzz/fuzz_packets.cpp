/* Feeds random bytes, as they arrive from a peer, through the framing and
 * every decoder.  Built twice: as the server receives (FUZZ_AS_SERVER 1)
 * and as the client receives (0).
 *
 * Input: two bytes of capability mask (one bit per optional capability
 * word the peer claims), one byte choosing how many bytes each simulated
 * read delivers, then the byte stream. */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "capstr.h"
#include "connection.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "packets.h"

#ifndef FUZZ_AS_SERVER
#error "FUZZ_AS_SERVER must be 0 or 1"
#endif

/* Which side the decoders run as; the other program hooks come from
 * tests/support/hooks.cpp. */
bool is_server = FUZZ_AS_SERVER;

namespace {

const char *const optional_words[] = {
    "conn_info",     "team",          "dip",
    "continent",     "borders",       "city_struct_minor_cleanup",
    "tech_impr_gfx", "obsolete_last", "class_legend",
    "endgame_rep",
};

void fuzz_close(struct connection *pc)
{
  pc->used = false;
}

struct Setup {
  Setup()
  {
    log_init(nullptr, LOG_FATAL, nullptr);
    log_set_callback([](int, const char *) {});
    close_socket_set_callback(fuzz_close);
  }
};

/* In the client a chunk whose total length is out of range means a server
 * of an older protocol, and the client ends on purpose: such frames are
 * taken out before they reach the decoder. */
bool ends_the_client(const struct socket_packet_buffer *buf)
{
  if (FUZZ_AS_SERVER || buf->ndata < 15) {
    return false;
  }
  const unsigned char *d = buf->data;
  const int len = (d[0] << 8) | d[1];
  if (d[2] != PACKET_ATTRIBUTE_CHUNK || len < 15 || len > buf->ndata) {
    return false;
  }
  const int32_t total = static_cast<int32_t>(
      (static_cast<uint32_t>(d[7]) << 24) | (static_cast<uint32_t>(d[8]) << 16)
      | (static_cast<uint32_t>(d[9]) << 8) | d[10]);
  return total <= 0 || total >= MAX_ATTRIBUTE_BLOCK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Setup setup;

  if (size < 3) {
    return 0;
  }
  const unsigned mask = (data[0] << 8) | data[1];
  const size_t piece = 1 + data[2] * 17;
  data += 3;
  size -= 3;

  static struct connection conn;
  memset(&conn, 0, sizeof(conn));
  conn.used = true;
  conn.first_packet = true;
  conn.sock = -1;
  conn.buffer = new_socket_packet_buffer();
  conn.send_buffer = new_socket_packet_buffer();
  std::string caps = "+1.14.0";
  for (size_t i = 0; i < std::size(optional_words); i++) {
    if (mask & (1u << i)) {
      caps += ' ';
      caps += optional_words[i];
    }
  }
  strncpy(conn.capability, caps.c_str(), sizeof(conn.capability) - 1);

  size_t pos = 0;
  while (conn.used) {
    /* One read: at most what fits into one frame's worth. */
    const size_t room = MAX_LEN_PACKET - conn.buffer->ndata;
    const size_t n = std::min(std::min(piece, room), size - pos);
    if (n == 0) {
      break; /* no more input, or a full buffer: the stream ends */
    }
    memcpy(conn.buffer->data + conn.buffer->ndata, data + pos, n);
    conn.buffer->ndata += static_cast<int>(n);
    pos += n;

    for (;;) {
      if (ends_the_client(conn.buffer)) {
        remove_packet_from_buffer(conn.buffer);
        continue;
      }
      enum packet_type type;
      bool result = false;
      void *packet = get_packet_from_connection(&conn, &type, &result);
      if (!result) {
        break;
      }
      free_packet(type, packet);
    }
  }

  free_socket_packet_buffer(conn.buffer);
  free_socket_packet_buffer(conn.send_buffer);
  return 0;
}
