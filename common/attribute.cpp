/*
 * attribute: attribute chunks and the player's attribute block.
 */
#include "attribute.h"

#include <cstdlib>
#include <cstring>

#include "game.h" /* is_server */
#include "log.h"
#include "mem.h"
#include "packets.h"
#include "player.h"

namespace {

// Judges each number by itself. Whether offset plus chunk_length stays inside the block is tested
// apart from this, in generic_handle_attribute_chunk.
bool chunk_is_valid(int offset, int total_length, int chunk_length)
{
  return total_length > 0 && total_length < MAX_ATTRIBUTE_BLOCK
         && chunk_length > 0 && chunk_length < MAX_ATTRIBUTE_CHUNK
         && chunk_length <= total_length && offset >= 0
         && offset < total_length;
}

} // namespace

void send_attribute_block(const struct player *pplayer,
                          struct connection *pconn)
{
  if (!pplayer || !pconn || !pplayer->attribute_block.data) {
    return;
  }

  const int length = pplayer->attribute_block.length;

  // A block outside this range would be cut into chunks that the receiving side drops.
  qv_assert(length > 0 && length < MAX_ATTRIBUTE_BLOCK);

  // Rounds up: 2048 bytes make one chunk, 2049 make two, and 5000 make 4999 / 2048 + 1 = 3.
  const int chunks = (length - 1) / ATTRIBUTE_CHUNK_SIZE + 1;
  const auto *bytes =
      static_cast<const unsigned char *>(pplayer->attribute_block.data);
  struct packet_attribute_chunk packet;

  // Must live until the function returns, so that every chunk of the loop goes out in the same
  // burst.
  const buffered_output buffered(pconn);

  for (int i = 0; i < chunks; i++) {
    const int offset = i * ATTRIBUTE_CHUNK_SIZE;
    // The last chunk takes what is left: 5000 bytes go as 2048, 2048 and 904.
    const int size = MIN(ATTRIBUTE_CHUNK_SIZE, length - offset);

    packet.offset = offset;
    packet.total_length = length;
    packet.chunk_length = size;
    memcpy(packet.data, bytes + offset, size);
    send_packet_attribute_chunk(pconn, &packet);
  }
}

int send_packet_attribute_chunk(struct connection *pc,
                                const struct packet_attribute_chunk *packet)
{
  unsigned char buffer[MAX_LEN_PACKET];
  struct data_out dout;

  qv_assert(packet->total_length > 0
            && packet->total_length < MAX_ATTRIBUTE_BLOCK);
  // The same bound as MAX_ATTRIBUTE_CHUNK, so dio_put_memory below cannot read past the end of
  // packet->data.
  qv_assert(packet->chunk_length > 0
            && packet->chunk_length < MAX_LEN_PACKET - 500);
  qv_assert(packet->chunk_length <= packet->total_length);
  qv_assert(packet->offset >= 0 && packet->offset < packet->total_length);

  freelog(LOG_DEBUG, "sending attribute chunk %d/%d %d", packet->offset,
          packet->total_length, packet->chunk_length);

  packet_frame_begin(&dout, buffer, PACKET_ATTRIBUTE_CHUNK);
  // The order and width of these fields must match the reads in receive_packet_attribute_chunk.
  dio_put_uint32(&dout, packet->offset);
  dio_put_uint32(&dout, packet->total_length);
  dio_put_uint32(&dout, packet->chunk_length);
  dio_put_memory(&dout, packet->data, packet->chunk_length);
  return packet_frame_send(pc, &dout);
}

void lsend_packet_attribute_chunk(struct conn_list *dest,
                                  const struct packet_attribute_chunk *packet)
{
  lsend_each(dest, [packet](struct connection *pc) {
    send_packet_attribute_chunk(pc, packet);
  });
}

void *receive_packet_attribute_chunk(struct connection *pc,
                                     enum packet_type type,
                                     struct data_in *din)
{
  (void)type;
  int offset = 0, total_length = 0, chunk_length = 0;

  dio_get_uint32(din, &offset);
  dio_get_uint32(din, &total_length);
  dio_get_uint32(din, &chunk_length);

  // Has to come before the total_length test, which would make a client exit over a frame that is
  // merely cut short.
  if (din->too_short) {
    /* Not even the three header fields: a damaged frame, not an old
     * server. */
    log_invalid_frame(pc, "dropped short attribute chunk from %s",
                      conn_description(pc));
    return nullptr;
  }

  if (total_length <= 0 || total_length >= MAX_ATTRIBUTE_BLOCK) {
    // Only a client may give up here. A server drops the frame and keeps running, whatever one
    // peer sends.
    if (!is_server) {
      freelog(LOG_FATAL,
              "The server you tried to connect is too old "
              "(1.12.0 or earlier). Please choose another server next "
              "time. Good bye.");
      exit(EXIT_FAILURE);
    }
    log_invalid_frame(pc, "dropped attribute chunk %d/%d %d from %s", offset,
                      total_length, chunk_length, conn_description(pc));
    return nullptr;
  }

  // The raw bytes left must be exactly chunk_length, so the copy below neither runs short nor
  // leaves a tail unread. The bound on chunk_length also keeps that copy inside packet->data.
  if (!chunk_is_valid(offset, total_length, chunk_length)
      || dio_input_remaining(din) != static_cast<size_t>(chunk_length)) {
    log_invalid_frame(pc, "dropped attribute chunk %d/%d %d from %s", offset,
                      total_length, chunk_length, conn_description(pc));
    return nullptr;
  }

  // The caller owns the result and gives it back through free_packet_attribute_chunk, whose delete
  // matches this new.
  auto *packet = new packet_attribute_chunk{};

  packet->offset = offset;
  packet->total_length = total_length;
  packet->chunk_length = chunk_length;
  dio_get_memory(din, packet->data, chunk_length);

  freelog(LOG_DEBUG, "received attribute chunk %d/%d %d", packet->offset,
          packet->total_length, packet->chunk_length);
  return packet;
}

void free_packet_attribute_chunk(void *packet)
{
  delete static_cast<struct packet_attribute_chunk *>(packet);
}

void generic_handle_attribute_chunk(struct player *pplayer,
                                    const struct packet_attribute_chunk *chunk,
                                    struct connection *from)
{
  // Tested again here because a chunk need not have come through the decoder; from may be null.
  if (!chunk_is_valid(chunk->offset, chunk->total_length,
                      chunk->chunk_length)) {
    if (from) {
      log_invalid_frame(from,
                        "dropped invalid attribute chunk %d/%d %d from %s",
                        chunk->offset, chunk->total_length,
                        chunk->chunk_length, conn_description(from));
    } else {
      freelog(LOG_ERROR, "dropped invalid attribute chunk %d/%d %d",
              chunk->offset, chunk->total_length, chunk->chunk_length);
    }
    return;
  }

  if (chunk->offset == 0) {
    /* The first chunk of a transfer replaces the old block.  Zeroed, so
     * that a transfer cut off halfway leaves zeros rather than stale heap
     * bytes in the block that is saved and sent back. */
    qv_free(pplayer->attribute_block.data);
    // Data and length change together, since the fit test below trusts length to be the allocated
    // size.
    pplayer->attribute_block.data = qv_calloc(1, chunk->total_length);
    pplayer->attribute_block.length = chunk->total_length;
  }

  /* chunk_is_valid bounds both values, so the sum cannot overflow. */
  if (!pplayer->attribute_block.data
      || pplayer->attribute_block.length != chunk->total_length
      || chunk->offset + chunk->chunk_length > chunk->total_length) {
    // Reached when no first chunk came, when the total differs from the one that started the
    // block, or when the chunk runs over the end, such as offset 3000 with 2048 bytes in a block
    // of 5000.
    freelog(LOG_VERBOSE,
            "dropped attribute chunk %d/%d %d that does not "
            "fit the block",
            chunk->offset, chunk->total_length, chunk->chunk_length);
    return;
  }

  // Nothing records which parts have arrived. After the first chunk the others may come in any
  // order, and a repeated one overwrites the same bytes.
  memcpy(static_cast<unsigned char *>(pplayer->attribute_block.data)
             + chunk->offset,
         chunk->data, chunk->chunk_length);
}
