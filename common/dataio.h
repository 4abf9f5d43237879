/*
 * dataio: the write and read cursors that every packet body goes through.
 *
 * All multi-byte integers travel big-endian.  Nothing is aligned or
 * compressed; fields follow each other byte by byte.
 *
 * Writers never write a field that does not fit: they set `too_short` on
 * the cursor and leave the buffer untouched.  Readers never read past the
 * data: they set `too_short` and leave the destination unchanged (strings
 * and bit strings become empty, a city map all '0').  Where a reader
 * takes a pointer destination, NULL skips the field (except for strings
 * into a sized buffer, bit strings and city maps, which need a buffer).
 */
#pragma once

#include <cstddef>

struct worklist;

/* Write cursor, on the encoder's stack over a frame buffer. */
struct data_out {
  void *dest;       /* the caller's buffer */
  size_t dest_size; /* its size in bytes */
  size_t used;      /* highest write position reached; rewinding keeps it */
  size_t current;   /* next write position */
  bool too_short;   /* a write did not fit and was not made */
};

/* Read cursor over one received frame. */
struct data_in {
  const void *src;     /* the bytes */
  size_t src_size;     /* how many of them may be read */
  size_t current;      /* next read position */
  bool too_short;      /* a read ran past src_size */
  bool bad_string;     /* a string had no terminator, or did not fit */
  bool bad_bit_string; /* a bit string was too long or ran past the data */
  /* A field held a value its type cannot have (the first such field's
   * kind, e.g. "value that isn't boolean"), or none.  The frame is then
   * reported once with the connection, not by the reader. */
  const char *bad_value;
};

/* Character-set conversion hooks.
 *
 * The put hook receives a text and returns a newly allocated (qv_malloc)
 * converted copy, storing the copy's length in bytes (without terminator)
 * in *length; it returns NULL when it has nothing to offer, and the text
 * is then sent unconverted.
 *
 * The get hook receives the destination and its size and the received
 * bytes and their count (the terminator not counted); it writes a
 * terminated text into the destination and returns false when the text
 * did not fit or failed to convert. */
typedef char *(*DIO_PUT_CONV_FUN)(const char *src, size_t *length);
typedef bool (*DIO_GET_CONV_FUN)(char *dst, size_t ndst, const char *src,
                                 size_t nsrc);

void dio_set_put_conv_callback(DIO_PUT_CONV_FUN fun);
void dio_set_get_conv_callback(DIO_GET_CONV_FUN fun);

/* The default get hook: copies at most ndst - 1 bytes, always terminates,
 * true only when the whole text fitted. */
bool get_conv(char *dst, size_t ndst, const char *src, size_t nsrc);

/* Cursor set-up (inline: every frame sets up a cursor). */
inline void dio_output_init(struct data_out *dout, void *destination,
                            size_t dest_size)
{
  dout->dest = destination;
  dout->dest_size = dest_size;
  dout->current = 0;
  dout->used = 0;
  dout->too_short = false;
}
inline size_t dio_output_used(const struct data_out *dout)
{
  return dout->used;
}
inline void dio_output_rewind(struct data_out *dout)
{
  dout->current = 0;
}

inline void dio_input_init(struct data_in *din, const void *src,
                           size_t src_size)
{
  din->src = src;
  din->src_size = src_size;
  din->current = 0;
  din->too_short = false;
  din->bad_string = false;
  din->bad_bit_string = false;
  din->bad_value = nullptr;
}
inline void dio_input_rewind(struct data_in *din)
{
  din->current = 0;
}
inline size_t dio_input_remaining(const struct data_in *din)
{
  return din->current >= din->src_size ? 0 : din->src_size - din->current;
}

/* Writers. */
/* The fixed-size fields are inline: a record is mostly made of them.
 * A write that does not fit is not made and sets too_short. */
inline bool dio_reserve(struct data_out *dout, size_t size)
{
  if (dout->current > dout->dest_size
      || size > dout->dest_size - dout->current) {
    dout->too_short = true;
    return false;
  }
  if (dout->current + size > dout->used) {
    dout->used = dout->current + size;
  }
  return true;
}
inline void dio_put_uint8(struct data_out *dout, int value)
{
  if (dio_reserve(dout, 1)) {
    static_cast<unsigned char *>(dout->dest)[dout->current++] =
        static_cast<unsigned char>(value & 0xff);
  }
}
/* The low 16 bits, high byte first. */
inline void dio_put_uint16(struct data_out *dout, int value)
{
  if (dio_reserve(dout, 2)) {
    unsigned char *p =
        static_cast<unsigned char *>(dout->dest) + dout->current;
    const unsigned v = static_cast<unsigned>(value);

    p[0] = static_cast<unsigned char>((v >> 8) & 0xff);
    p[1] = static_cast<unsigned char>(v & 0xff);
    dout->current += 2;
  }
}
/* Two's complement, high byte first. */
inline void dio_put_uint32(struct data_out *dout, int value)
{
  if (dio_reserve(dout, 4)) {
    unsigned char *p =
        static_cast<unsigned char *>(dout->dest) + dout->current;
    const unsigned v = static_cast<unsigned>(value);

    p[0] = static_cast<unsigned char>((v >> 24) & 0xff);
    p[1] = static_cast<unsigned char>((v >> 16) & 0xff);
    p[2] = static_cast<unsigned char>((v >> 8) & 0xff);
    p[3] = static_cast<unsigned char>(v & 0xff);
    dout->current += 4;
  }
}
void dio_put_bool8(struct data_out *dout, bool value);
void dio_put_bool32(struct data_out *dout, bool value);
void dio_put_memory(struct data_out *dout, const void *value, size_t size);
void dio_put_string(struct data_out *dout, const char *value);
/* value: text of '0'/'1' characters, at most 65535 of them. */
void dio_put_bit_string(struct data_out *dout, const char *value);
/* value: array of 10 advance ids ended by the first 200 (A_LAST). */
void dio_put_tech_list(struct data_out *dout, const int *value);
void dio_put_worklist(struct data_out *dout, const struct worklist *pwl);
/* value: 25-character city map of '0'/'1'/'2'. */
void dio_put_city_map(struct data_out *dout, const char *value);
/* values: ints ended by stop_value; at most 255 elements travel. */
void dio_put_uint8_vec8(struct data_out *dout, const int *values,
                        int stop_value);
void dio_put_uint16_vec8(struct data_out *dout, const int *values,
                         int stop_value);

/* Readers.  There is no signed 8-bit reader: a signed byte is read with
 * dio_get_uint8 and values above 127 have 256 subtracted by the caller. */
/* A read past the data is not made and sets too_short. */
inline bool dio_take(struct data_in *din, size_t size)
{
  if (dio_input_remaining(din) < size) {
    din->too_short = true;
    return false;
  }
  return true;
}
inline void dio_get_uint8(struct data_in *din, int *dest)
{
  if (dio_take(din, 1)) {
    if (dest) {
      *dest = static_cast<const unsigned char *>(din->src)[din->current];
    }
    din->current++;
  }
}
inline void dio_get_uint16(struct data_in *din, int *dest)
{
  if (dio_take(din, 2)) {
    if (dest) {
      const unsigned char *p =
          static_cast<const unsigned char *>(din->src) + din->current;
      *dest = (p[0] << 8) | p[1];
    }
    din->current += 2;
  }
}
/* 4 bytes big-endian; values above INT_MAX wrap to negative ints. */
void dio_get_uint32(struct data_in *din, int *dest);
void dio_get_sint16(struct data_in *din, int *dest);
void dio_get_bool8(struct data_in *din, bool *dest);
void dio_get_bool32(struct data_in *din, bool *dest);
void dio_get_memory(struct data_in *din, void *dest, size_t dest_size);
void dio_get_string(struct data_in *din, char *dest, size_t max_dest_size);
void dio_get_bit_string(struct data_in *din, char *dest, size_t max_dest_size);
/* dest: array of 10; the tail after the last read element is set to 200. */
void dio_get_tech_list(struct data_in *din, int *dest);
void dio_get_worklist(struct data_in *din, struct worklist *pwl);
/* dest: at least 26 bytes. */
void dio_get_city_map(struct data_in *din, char *dest, size_t max_dest_size);
/* *values becomes a new array (qv_malloc) of count + 1 ints ended by
 * stop_value; the caller owns it and frees it with qv_free.  It is always
 * allocated: a missing count byte gives an empty vector, elements missing
 * from the data are 0.  values NULL skips the field. */
void dio_get_uint8_vec8(struct data_in *din, int **values, int stop_value);
void dio_get_uint16_vec8(struct data_in *din, int **values, int stop_value);
