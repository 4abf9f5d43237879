/*
 * packets: framing of every packet, the generic send and receive paths,
 * and the seam between this framing core and the per-record encoders and
 * decoders.
 *
 * Frame (both directions):
 *   bytes 0-1  uint16 big-endian: length of the whole frame, header included
 *   byte  2    uint8: the packet type (enum packet_type)
 *   bytes 3..  the body; its layout depends on the type
 * A frame is built in a MAX_LEN_PACKET buffer, so none is longer.
 *
 * Every packet type, with its number, record, direction and handlers, is a
 * row of packet_list.def: enum packet_type with PACKET_LAST, the tables
 * below (packet_tables.cpp) and the dispatch tables of both programs are
 * made from it.  The records (struct packet_*) and the send_packet_* /
 * receive_packet_* / lsend_packet_* of each record live in packets_defs.h
 * and the packets_*.cpp files.  The attribute chunk record
 * and its functions live in attribute.h.
 *
 * How a record plugs in
 * ---------------------
 * Sending: an encoder does
 *     unsigned char buffer[MAX_LEN_PACKET];
 *     struct data_out dout;
 *     packet_frame_begin(&dout, buffer, PACKET_X);   // length placeholder + type
 *     dio_put_...(&dout, ...);                        // the body in wire order
 *     return packet_frame_send(pc, &dout);            // length, send_packet_data
 * testing has_capability("word", pc->capability) where the layout depends on
 * the receiver.  lsend_packet_* use lsend_each() below, which encodes once
 * per receiver and survives a receiver being cut during its own send.
 *
 * Receiving: get_packet_from_connection() waits for a whole frame, looks the
 * type up in packet_receive_table and calls the decoder with a read cursor
 * `din` over the whole frame (src = first header byte, src_size = the
 * declared length) positioned after the 3 header bytes.  The decoder
 * allocates its record value-initialised (`new packet_x{}`), reads the
 * fields in wire order from `din` (dio_input_remaining() for optional
 * trailing fields), tests has_capability(word, pc->capability) for the
 * sender's capabilities, and returns the record; it returns NULL to drop
 * the frame.  It does not call check_packet nor remove the frame: after
 * the decoder returns the framing reports a malformed record once
 * (check_packet) and removes the frame, also when no record came back.
 * Then packet_validate_table[type] (if not NULL) checks the decoded
 * record's index-like fields without any state of the connection; a record
 * that fails is freed and dropped with a log line, and the connection
 * stays up.
 * Every record returned is freed by the receiving side's dispatcher with
 * free_packet(type, record), which calls packet_free_table[type]: it
 * frees the record and every allocation the record owns (help texts,
 * vectors, effect lists).
 */
#pragma once

#include <memory>
#include <type_traits>

#include "connection.h"
#include "dataio.h"
#include "packets_defs.h" /* enum packet_type, PACKET_LAST, struct packet_* */

/* Bytes of the frame header: uint16 length, uint8 type. */
#define PACKET_HEADER_SIZE 3

/* ---- the seam: tables that the record files define ---------------------- */

/* Decodes the body of one frame of the given type (see above).  Returns a
 * new record, or NULL to drop the frame. */
typedef void *(*packet_receive_fn)(struct connection *pc,
                                   enum packet_type type, struct data_in *din);

/* Stateless check of a decoded record's index-like fields (ids into
 * tables, player numbers, map positions, counts, enum values).  Returns
 * NULL when the record may be handled, else a short text naming the first
 * field that failed (it goes into the log line). */
typedef const char *(*packet_validate_fn)(enum packet_type type,
                                          const void *packet);

/* Frees a record returned by the decoder of its type and everything the
 * record owns. */
typedef void (*packet_free_fn)(void *packet);

/* Indexed by packet type.  A NULL decoder means the type is not decoded
 * (the frame is logged as unknown and dropped); a NULL validator accepts
 * every record; every type with a decoder has a free function. */
extern const packet_receive_fn packet_receive_table[PACKET_LAST];
extern const packet_validate_fn packet_validate_table[PACKET_LAST];
extern const packet_free_fn packet_free_table[PACKET_LAST];

/* ---- framing ----------------------------------------------------------- */

/* Sends one encoded frame (data, len bytes, header included) on pc.  In
 * the client the request id is advanced (get_next_request_id of
 * last_request_id_used) and returned; the server sends with id 0. */
int send_packet_data(struct connection *pc, unsigned char *data, int len);

/* Takes the next whole packet out of the connection's input buffer and
 * decodes it.  *presult is true when a whole frame was consumed (even when
 * no record is returned: unknown type, dropped or invalid record); *ptype
 * is then its type.  Returns the record or NULL.  A frame that declares a
 * length below 3 is a protocol error: the connection is closed through the
 * close callback (or marked for a delayed close) and nothing is returned. */
void *get_packet_from_connection(struct connection *pc,
                                 enum packet_type *ptype, bool *presult);

/* Drops the first frame of an input buffer. */
void remove_packet_from_buffer(struct socket_packet_buffer *buffer);

/* Reports once per packet a decoded frame that was malformed (bad string,
 * bad bit string, short or long).  `din` is the cursor the decoder used
 * (over the whole frame). */
void check_packet(struct data_in *din, struct connection *pc);

/* Counts a frame of the connection that could not be taken (unknown type,
 * malformed or refused record, a request the peer may not send at all)
 * and logs it: the connection's first at error level, every later one at
 * debug level only, so that one peer cannot flood the log.  The count is
 * the connection's invalid_frames. */
void log_invalid_frame(struct connection *pc, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Frees a received record of the given type (NULL is fine). */
void free_packet(enum packet_type type, void *packet);

/* Owns a received record: packet_ptr p(record, packet_deleter{type})
 * frees it with free_packet when p goes. */
struct packet_deleter {
  enum packet_type type;
  void operator()(void *packet) const { free_packet(type, packet); }
};
using packet_ptr = std::unique_ptr<void, packet_deleter>;

/* ---- helpers for the encoders ------------------------------------------ */

/* Starts a frame in buffer (MAX_LEN_PACKET bytes): the length placeholder
 * and the type. */
inline void packet_frame_begin(struct data_out *dout, unsigned char *buffer,
                               enum packet_type type)
{
  dio_output_init(dout, buffer, MAX_LEN_PACKET);
  dio_put_uint16(dout, 0); /* the length, written last */
  dio_put_uint8(dout, type);
}

/* Writes the frame's length over the placeholder and sends it with
 * send_packet_data; returns the request id. */
inline int packet_frame_send(struct connection *pc, struct data_out *dout)
{
  const size_t size = dio_output_used(dout);

  dio_output_rewind(dout);
  dio_put_uint16(dout, static_cast<int>(size));
  return send_packet_data(pc, static_cast<unsigned char *>(dout->dest),
                          static_cast<int>(size));
}

/* Calls send(pc, ctx) for every connection of dest in list order.  The
 * next element is taken before each send, so a connection that is cut and
 * unlinked from dest during its own send does not break the loop. */
void conn_list_send_each(struct conn_list *dest,
                         void (*send)(struct connection *pc, void *ctx),
                         void *ctx);

/* lsend_each(dest, [&](struct connection *pc) { send_packet_x(pc, p); }):
 * the same with a callable. */
template <typename Fn> inline void lsend_each(struct conn_list *dest, Fn &&fn)
{
  using F = std::remove_reference_t<Fn>;
  conn_list_send_each(
      dest,
      [](struct connection *pc, void *ctx) { (*static_cast<F *>(ctx))(pc); },
      const_cast<void *>(static_cast<const void *>(&fn)));
}

#include "attribute.h" /* packet_attribute_chunk and its functions */
