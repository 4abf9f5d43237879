/*
 * packets: framing, the generic send and receive paths.
 */
#include "packets.h"

#include <cstdarg>
#include <cstring>

#include "game.h" /* is_server */
#include "log.h"
#include "support.h"

namespace {

int frame_length(const unsigned char *data)
{
  return (data[0] << 8) | data[1];
}

} // namespace

int send_packet_data(struct connection *pc, unsigned char *data, int len)
{
  int request_id = 0;

  if (!pc) {
    return 0;
  }

  freelog(LOG_DEBUG, "sending packet type=%d len=%d", data[2], len);

  if (!is_server) {
    /* Only the client numbers its requests; the server sends id 0. */
    pc->client.last_request_id_used =
        get_next_request_id(pc->client.last_request_id_used);
    request_id = pc->client.last_request_id_used;
    freelog(LOG_DEBUG, "sending request %d", request_id);
  }

  if (pc->outgoing_packet_notify) {
    pc->outgoing_packet_notify(pc, data[2], len, request_id);
  }

  send_connection_data(pc, data, len);
  return request_id;
}

void *get_packet_from_connection(struct connection *pc,
                                 enum packet_type *ptype, bool *presult)
{
  *presult = false;

  /* A connection due to be closed yields nothing more. */
  if (!pc->used || !pc->buffer || pc->delayed_disconnect) {
    return nullptr;
  }

  struct socket_packet_buffer *buffer = pc->buffer;

  if (buffer->ndata < PACKET_HEADER_SIZE) {
    return nullptr; /* not even the header yet */
  }

  const int len = frame_length(buffer->data);
  const int type = buffer->data[2];

  if (pc->first_packet) {
    freelog(LOG_DEBUG, "first packet type %d len %d", type, len);
    pc->first_packet = false;
  }

  if (len < PACKET_HEADER_SIZE) {
    /* Such a frame can never be removed, so the stream cannot go on:
     * close the connection now rather than wait for the buffer to fill. */
    freelog(LOG_ERROR,
            "received frame with bad length %d (type %d) from "
            "%s; closing the connection",
            len, type, conn_description(pc));
    buffer->ndata = 0;
    connection_fail(pc);
    return nullptr;
  }

  if (buffer->ndata < len) {
    return nullptr; /* the rest is still on its way */
  }

  freelog(LOG_DEBUG, "got packet type=%d len=%d", type, len);
  *presult = true;
  /* A type number outside the enum is reported as PACKET_LAST. */
  *ptype =
      type < PACKET_LAST ? static_cast<enum packet_type>(type) : PACKET_LAST;

  if (pc->incoming_packet_notify) {
    pc->incoming_packet_notify(pc, type, len);
  }

  packet_receive_fn receive =
      type < PACKET_LAST ? packet_receive_table[type] : nullptr;

  if (!receive) {
    log_invalid_frame(pc, "unknown packet type %d received from %s", type,
                      conn_description(pc));
    remove_packet_from_buffer(buffer);
    return nullptr;
  }

  const enum packet_type ptype_known = static_cast<enum packet_type>(type);
  struct data_in din;

  /* The cursor starts after the header (len is at least its size). */
  dio_input_init(&din, buffer->data, static_cast<size_t>(len));
  din.current = PACKET_HEADER_SIZE;

  void *packet = receive(pc, ptype_known, &din);

  /* check_packet reports nothing for a frame read exactly. */
  if (packet
      && (din.bad_string || din.bad_bit_string || din.too_short
          || din.bad_value || dio_input_remaining(&din) != 0)) {
    check_packet(&din, pc);
  }
  /* The decoder may have let the connection go (the buffer is then gone
   * or empty); remove the frame only from a buffer that still holds it
   * (its first bytes are then still this frame's header). */
  if (pc->buffer == buffer && buffer->ndata >= len) {
    socket_packet_buffer_consume(buffer, len);
  }

  if (packet && packet_validate_table[type]) {
    const char *bad = packet_validate_table[type](ptype_known, packet);

    if (bad) {
      log_invalid_frame(pc, "dropped packet type %d from %s: bad %s", type,
                        conn_description(pc), bad);
      free_packet(ptype_known, packet);
      packet = nullptr;
    }
  }
  return packet;
}

void remove_packet_from_buffer(struct socket_packet_buffer *buffer)
{
  if (buffer->ndata < PACKET_HEADER_SIZE) {
    return;
  }

  int len = frame_length(buffer->data);

  if (len > buffer->ndata) {
    len = buffer->ndata;
  }
  if (len <= 0) {
    return;
  }
  socket_packet_buffer_consume(buffer, len);
}

void check_packet(struct data_in *din, struct connection *pc)
{
  const size_t rem = dio_input_remaining(din);

  if (!din->bad_string && !din->bad_bit_string && !din->too_short
      && !din->bad_value && rem == 0) {
    return;
  }

  int len = 0, type = 0;
  char from[MAX_LEN_NAME * 2 + MAX_LEN_ADDR + 160];

  dio_input_rewind(din);
  dio_get_uint16(din, &len);
  dio_get_uint8(din, &type);

  my_snprintf(from, sizeof(from), " from %s", conn_description(pc));

  /* One frame counts once, however many faults it has. */
  int level = LOG_ERROR;

  if (din->bad_string || din->bad_bit_string || din->too_short
      || din->bad_value) {
    pc->invalid_frames++;
    level = pc->invalid_frames == 1 ? LOG_ERROR : LOG_DEBUG;
  }
  if (din->bad_value) {
    freelog(level, "received %s in packet (type %d, len %d)%s", din->bad_value,
            type, len, from);
  }
  if (din->bad_string) {
    freelog(level, "received bad string in packet (type %d, len %d)%s", type,
            len, from);
  }
  if (din->bad_bit_string) {
    freelog(level, "received bad bit string in packet (type %d, len %d)%s",
            type, len, from);
  }
  if (din->too_short) {
    freelog(level, "received short packet (type %d, len %d)%s", type, len,
            from);
  }
  if (rem > 0) {
    freelog(LOG_VERBOSE, "received long packet (type %d, len %d, rem %lu)%s",
            type, len, (unsigned long)rem, from);
  }
}

void log_invalid_frame(struct connection *pc, const char *format, ...)
{
  va_list ap;

  pc->invalid_frames++;
  va_start(ap, format);
  vreal_freelog(pc->invalid_frames == 1 ? LOG_ERROR : LOG_DEBUG, format, ap);
  va_end(ap);
}

void free_packet(enum packet_type type, void *packet)
{
  if (!packet) {
    return;
  }
  if (type >= 0 && type < PACKET_LAST && packet_free_table[type]) {
    packet_free_table[type](packet);
    return;
  }
  freelog(LOG_ERROR, "no way to free a packet of type %d", type);
}

void conn_list_send_each(struct conn_list *dest,
                         void (*send)(struct connection *pc, void *ctx),
                         void *ctx)
{
  if (!dest) {
    return;
  }
  /* The iteration steps to the next link before the body runs. */
  conn_list_iterate(dest, pconn) {
    send(pconn, ctx);
  } conn_list_iterate_end;
}
