/*
 * attribute: the attribute chunk packet, and how a player's opaque
 * attribute block is cut into chunks, sent, and put back together.
 *
 * A block holds 1 to MAX_ATTRIBUTE_BLOCK - 1 bytes and travels as chunks
 * of at most ATTRIBUTE_CHUNK_SIZE bytes, back to back in one buffered
 * burst, in both directions.
 */
#pragma once

#include "connection.h" /* MAX_LEN_PACKET, struct conn_list */
#include "dataio.h"
#include "packets_defs.h" /* enum packet_type */

struct player;

#ifndef MAX_ATTRIBUTE_BLOCK
#define MAX_ATTRIBUTE_BLOCK (256 * 1024) /* a block is shorter than this */
#endif
/* Chunks this program makes. */
#define ATTRIBUTE_CHUNK_SIZE 2048
/* Chunks are accepted while chunk_length is below this (a frame minus a
 * margin for the header fields). */
#define MAX_ATTRIBUTE_CHUNK (MAX_LEN_PACKET - 500)

/* PACKET_ATTRIBUTE_CHUNK, both directions.  Wire: offset u32,
 * total_length u32, chunk_length u32, then chunk_length raw bytes. */
struct packet_attribute_chunk {
  int offset;       /* where the chunk's bytes start in the block */
  int total_length; /* length of the whole block */
  int chunk_length; /* bytes in this chunk */
  /* Room for the largest chunk that is accepted (3595 bytes), not only
   * for the 2048 that this program sends. */
  unsigned char data[MAX_ATTRIBUTE_CHUNK - 1];
};

/* Sends the player's whole block to one connection as chunks.  Nothing
 * when either is missing or the player has no block. */
void send_attribute_block(const struct player *pplayer,
                          struct connection *pconn);

int send_packet_attribute_chunk(struct connection *pc,
                                const struct packet_attribute_chunk *packet);
void lsend_packet_attribute_chunk(struct conn_list *dest,
                                  const struct packet_attribute_chunk *packet);

/* Decoder for the framing's table (see packets.h).  An invalid chunk is
 * dropped (NULL).  In the client a total_length outside
 * 1..MAX_ATTRIBUTE_BLOCK - 1 means a server of an older protocol, which
 * ends the program. */
void *receive_packet_attribute_chunk(struct connection *pc,
                                     enum packet_type type,
                                     struct data_in *din);
void free_packet_attribute_chunk(void *packet);

/* Stores one received chunk into the player's block; a chunk at offset 0
 * starts a new block.  Chunks that do not fit are dropped.  A chunk whose
 * numbers no transfer can have is logged: as an invalid frame of `from`
 * when that is given (so that one peer cannot flood the log), else at
 * error level. */
void generic_handle_attribute_chunk(struct player *pplayer,
                                    const struct packet_attribute_chunk *chunk,
                                    struct connection *from = nullptr);
