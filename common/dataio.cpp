/*
 * dataio: big-endian field encodings over a write cursor and a read cursor.
 */
#include "dataio.h"

#include <cstdint>
#include <cstring>

#include "government.h" /* MAX_NUM_TECH_LIST */
#include "log.h"
#include "mem.h"
#include "shared.h"
#include "tech.h" /* A_LAST */
#include "worklist.h"

namespace {

DIO_PUT_CONV_FUN put_conv_callback = nullptr;
DIO_GET_CONV_FUN get_conv_callback = get_conv;

/* The 20 cells of the city radius in the 5x5 city map, in wire order:
 * everything but the four corners (0, 4, 20, 24) and the centre (12). */
constexpr int wire_city_cells[20] = {1,  2,  3,  5,  6,  7,  8,  9,  10, 11,
                                     13, 14, 15, 16, 17, 18, 19, 21, 22, 23};

/* Whole vectors travel with a one-byte count. */
constexpr size_t MAX_VEC8_ELEMENTS = 255;

unsigned char *out_ptr(struct data_out *dout)
{
  return static_cast<unsigned char *>(dout->dest) + dout->current;
}

const unsigned char *in_ptr(const struct data_in *din)
{
  return static_cast<const unsigned char *>(din->src) + din->current;
}

/* Does a write of size bytes fit?  Raises `used` when it does, sets
 * `too_short` when it does not. */
bool enough_space(struct data_out *dout, size_t size)
{
  if (dout->current > dout->dest_size
      || size > dout->dest_size - dout->current) {
    dout->too_short = true;
    return false;
  }
  dout->used = MAX(dout->used, dout->current + size);
  return true;
}

/* Can size bytes be read?  Sets `too_short` when they cannot. */
bool enough_data(struct data_in *din, size_t size)
{
  if (dio_input_remaining(din) < size) {
    din->too_short = true;
    return false;
  }
  return true;
}

void put_bytes(struct data_out *dout, const unsigned char *bytes, size_t n)
{
  if (enough_space(dout, n)) {
    if (n > 0) {
      memcpy(out_ptr(dout), bytes, n);
    }
    dout->current += n;
  }
}

/* Counts the elements before the stop value, at most the 255 that a
 * one-byte count can announce. */
size_t vec8_count(const int *values, int stop_value)
{
  size_t count = 0;

  while (values[count] != stop_value) {
    count++;
    if (count > MAX_VEC8_ELEMENTS) {
      freelog(LOG_ERROR,
              "Vector too long for its one-byte count; "
              "sending the first %lu elements.",
              (unsigned long)MAX_VEC8_ELEMENTS);
      return MAX_VEC8_ELEMENTS;
    }
  }
  return count;
}

void put_vec8(struct data_out *dout, const int *values, int stop_value,
              size_t element_size)
{
  size_t count = vec8_count(values, stop_value);

  /* The count byte and every element are checked together. */
  if (!enough_space(dout, 1 + count * element_size)) {
    return;
  }
  dio_put_uint8(dout, static_cast<int>(count));
  for (size_t i = 0; i < count; i++) {
    if (element_size == 1) {
      dio_put_uint8(dout, values[i]);
    } else {
      dio_put_uint16(dout, values[i]);
    }
  }
}

void get_vec8(struct data_in *din, int **values, int stop_value,
              size_t element_size)
{
  int count = 0;

  dio_get_uint8(din, &count);
  if (!values) {
    for (int i = 0; i < count; i++) {
      if (element_size == 1) {
        dio_get_uint8(din, nullptr);
      } else {
        dio_get_uint16(din, nullptr);
      }
    }
    return;
  }
  /* Zero-filled, so elements missing from the data read as 0. */
  int *vec = static_cast<int *>(qv_calloc(count + 1, sizeof(int)));
  for (int i = 0; i < count; i++) {
    if (element_size == 1) {
      dio_get_uint8(din, &vec[i]);
    } else {
      dio_get_uint16(din, &vec[i]);
    }
  }
  vec[count] = stop_value;
  *values = vec;
}

} // namespace

/* ---- conversion hooks --------------------------------------------------- */

bool get_conv(char *dst, size_t ndst, const char *src, size_t nsrc)
{
  size_t len = nsrc;
  bool ret = true;

  qv_assert(ndst > 0);
  if (len >= ndst) {
    ret = false;
    len = ndst - 1;
  }
  if (len > 0) {
    memcpy(dst, src, len);
  }
  dst[len] = '\0';
  return ret;
}

void dio_set_put_conv_callback(DIO_PUT_CONV_FUN fun)
{
  put_conv_callback = fun;
}

void dio_set_get_conv_callback(DIO_GET_CONV_FUN fun)
{
  get_conv_callback = fun;
}

/* ---- writers ------------------------------------------------------------ */

/* A C++ bool holds only 0 or 1, so the "non-boolean" case of the wire
 * format cannot arise on this side; the reader still guards it. */
void dio_put_bool8(struct data_out *dout, bool value)
{
  dio_put_uint8(dout, value ? 1 : 0);
}

void dio_put_bool32(struct data_out *dout, bool value)
{
  dio_put_uint32(dout, value ? 1 : 0);
}

void dio_put_memory(struct data_out *dout, const void *value, size_t size)
{
  put_bytes(dout, static_cast<const unsigned char *>(value), size);
}

void dio_put_string(struct data_out *dout, const char *value)
{
  if (put_conv_callback) {
    size_t length = 0;
    char *buffer = put_conv_callback(value, &length);

    if (buffer) {
      /* The converted text and one zero byte. */
      if (enough_space(dout, length + 1)) {
        memcpy(out_ptr(dout), buffer, length);
        out_ptr(dout)[length] = '\0';
        dout->current += length + 1;
      }
      qv_free(buffer);
      return;
    }
    /* A hook that cannot convert leaves the text as it is, so that the
     * field is always present. */
  }
  dio_put_memory(dout, value, strlen(value) + 1);
}

void dio_put_bit_string(struct data_out *dout, const char *value)
{
  const size_t bits = strlen(value);

  if (bits > 0xffff) {
    freelog(LOG_FATAL, "Bit string too long: %lu bits.", (unsigned long)bits);
    qv_assert(bits <= 0xffff);
  }

  const size_t bytes = (bits + 7) / 8;

  /* The packed bytes and one header byte are checked first; each byte is
   * checked again as it is written. */
  if (!enough_space(dout, bytes + 1)) {
    return;
  }
  dio_put_uint16(dout, static_cast<int>(bits));
  for (size_t i = 0; i < bytes; i++) {
    int data = 0;

    for (size_t bit = 0; bit < 8 && i * 8 + bit < bits; bit++) {
      if (value[i * 8 + bit] == '1') {
        data |= 1 << bit;
      }
    }
    dio_put_uint8(dout, data);
  }
}

void dio_put_tech_list(struct data_out *dout, const int *value)
{
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    dio_put_uint8(dout, value[i]);
    if (value[i] == A_LAST) {
      break;
    }
  }
}

void dio_put_worklist(struct data_out *dout, const struct worklist *pwl)
{
  dio_put_bool8(dout, pwl->is_valid);
  if (!pwl->is_valid) {
    return;
  }

  const int length = worklist_length(pwl);

  /* The worklist's name is not sent. */
  dio_put_string(dout, "");
  dio_put_uint8(dout, length);
  for (int i = 0; i < length; i++) {
    dio_put_uint8(dout, pwl->wlefs[i]);
    dio_put_uint8(dout, pwl->wlids[i]);
  }
}

void dio_put_city_map(struct data_out *dout, const char *value)
{
  for (int i = 0; i < 20; i += 5) {
    int byte = 0;

    for (int j = 0; j < 5; j++) {
      const char c = value[wire_city_cells[i + j]];
      byte = byte * 3 + (c == '1' ? 1 : c == '2' ? 2 : 0);
    }
    dio_put_uint8(dout, byte);
  }
}

void dio_put_uint8_vec8(struct data_out *dout, const int *values,
                        int stop_value)
{
  put_vec8(dout, values, stop_value, 1);
}

void dio_put_uint16_vec8(struct data_out *dout, const int *values,
                         int stop_value)
{
  put_vec8(dout, values, stop_value, 2);
}

/* ---- readers ------------------------------------------------------------ */

void dio_get_uint32(struct data_in *din, int *dest)
{
  if (enough_data(din, 4)) {
    if (dest) {
      const unsigned char *p = in_ptr(din);
      const uint32_t v = (static_cast<uint32_t>(p[0]) << 24)
                         | (static_cast<uint32_t>(p[1]) << 16)
                         | (static_cast<uint32_t>(p[2]) << 8)
                         | static_cast<uint32_t>(p[3]);
      /* Values above INT_MAX wrap to negative (two's complement). */
      *dest = static_cast<int32_t>(v);
    }
    din->current += 4;
  }
}

void dio_get_sint16(struct data_in *din, int *dest)
{
  int tmp = 0;

  if (enough_data(din, 2)) {
    dio_get_uint16(din, &tmp);
    if (dest) {
      *dest = tmp > 32767 ? tmp - 65536 : tmp;
    }
  }
}

namespace {
/* Notes the first field of the frame that held a value of no kind its
 * type has; the frame is reported with its connection (check_packet). */
void note_bad_value(struct data_in *din, const char *what)
{
  if (!din->bad_value) {
    din->bad_value = what;
  }
}

void store_received_bool(struct data_in *din, int ival, bool *dest)
{
  if (ival != 0 && ival != 1) {
    freelog(LOG_DEBUG, "Received value isn't boolean: %d", ival);
    note_bad_value(din, "value that isn't boolean");
    ival = 1;
  }
  if (dest) {
    *dest = (ival != 0);
  }
}
} // namespace

void dio_get_bool8(struct data_in *din, bool *dest)
{
  int ival = 0;

  if (enough_data(din, 1)) {
    dio_get_uint8(din, &ival);
    store_received_bool(din, ival, dest);
  }
}

void dio_get_bool32(struct data_in *din, bool *dest)
{
  int ival = 0;

  if (enough_data(din, 4)) {
    dio_get_uint32(din, &ival);
    store_received_bool(din, ival, dest);
  }
}

void dio_get_memory(struct data_in *din, void *dest, size_t dest_size)
{
  if (enough_data(din, dest_size)) {
    if (dest && dest_size > 0) {
      memcpy(dest, in_ptr(din), dest_size);
    }
    din->current += dest_size;
  }
}

void dio_get_string(struct data_in *din, char *dest, size_t max_dest_size)
{
  qv_assert(max_dest_size > 0 || dest == nullptr);

  const size_t remaining = dio_input_remaining(din);

  if (remaining == 0) {
    din->too_short = true;
    if (dest) {
      dest[0] = '\0';
    }
    return;
  }

  const char *c = reinterpret_cast<const char *>(in_ptr(din));
  const void *nul = memchr(c, '\0', remaining);
  size_t len;

  if (!nul) {
    /* No terminator: the whole remainder is the text. */
    din->too_short = true;
    din->bad_string = true;
    len = remaining;
  } else {
    len = static_cast<size_t>(static_cast<const char *>(nul) - c);
  }

  if (dest && !get_conv_callback(dest, max_dest_size, c, len)) {
    din->bad_string = true;
  }

  if (!din->too_short) {
    din->current += len + 1;
  }
}

void dio_get_bit_string(struct data_in *din, char *dest, size_t max_dest_size)
{
  qv_assert(dest != nullptr && max_dest_size > 0);

  if (!enough_data(din, 1)) {
    dest[0] = '\0';
    return;
  }

  int npack = 0;

  dio_get_uint16(din, &npack);
  if (static_cast<size_t>(npack) >= max_dest_size) {
    freelog(LOG_DEBUG, "Have size for %lu, got %d",
            (unsigned long)max_dest_size, npack);
    din->bad_bit_string = true;
    dest[0] = '\0';
    return;
  }

  for (int i = 0; i < npack;) {
    int byte_value = 0;

    dio_get_uint8(din, &byte_value);
    for (int bit = 0; bit < 8 && i < npack; bit++, i++) {
      dest[i] = (byte_value & (1 << bit)) ? '1' : '0';
    }
  }
  dest[npack] = '\0';

  if (din->too_short) {
    din->bad_bit_string = true;
  }
}

void dio_get_tech_list(struct data_in *din, int *dest)
{
  int i;

  for (i = 0; i < MAX_NUM_TECH_LIST; i++) {
    int tech = A_LAST;

    dio_get_uint8(din, &tech);
    dest[i] = tech;
    if (tech == A_LAST) {
      break;
    }
  }
  for (; i < MAX_NUM_TECH_LIST; i++) {
    dest[i] = A_LAST;
  }
}

void dio_get_worklist(struct data_in *din, struct worklist *pwl)
{
  dio_get_bool8(din, &pwl->is_valid);
  if (!pwl->is_valid) {
    return;
  }

  int length = 0;

  dio_get_string(din, pwl->name, sizeof(pwl->name));
  dio_get_uint8(din, &length);

  if (length < MAX_LEN_WORKLIST) {
    pwl->wlefs[length] = WEF_END;
    pwl->wlids[length] = 0;
  }
  if (length > MAX_LEN_WORKLIST) {
    length = MAX_LEN_WORKLIST;
  }

  for (int i = 0; i < length; i++) {
    int kind = WEF_END, id = 0;

    dio_get_uint8(din, &kind);
    dio_get_uint8(din, &id);
    /* Only the kinds of the enum may enter it; anything else ends the
     * list where it stands. */
    if (kind < WEF_END || kind >= WEF_LAST) {
      freelog(LOG_DEBUG, "Received bad worklist entry kind %d", kind);
      note_bad_value(din, "bad worklist entry kind");
      kind = WEF_END;
    }
    pwl->wlefs[i] = static_cast<enum worklist_elem_flag>(kind);
    pwl->wlids[i] = id;
  }
}

void dio_get_city_map(struct data_in *din, char *dest, size_t max_dest_size)
{
  qv_assert(max_dest_size >= 26);

  dest[0] = dest[4] = dest[20] = dest[24] = '2';
  dest[12] = '1';
  dest[25] = '\0';

  if (!enough_data(din, 4)) {
    for (int i = 0; i < 20; i++) {
      dest[wire_city_cells[i]] = '0';
    }
    return;
  }

  for (int i = 0; i < 20; i += 5) {
    int byte = 0;

    dio_get_uint8(din, &byte);
    /* The first cell of the five is the most significant base-3 digit.
     * Every digit is taken modulo 3, so no byte gives a cell outside
     * '0'..'2'. */
    for (int j = 4; j >= 0; j--) {
      dest[wire_city_cells[i + j]] = static_cast<char>('0' + byte % 3);
      byte /= 3;
    }
  }
}

void dio_get_uint8_vec8(struct data_in *din, int **values, int stop_value)
{
  get_vec8(din, values, stop_value, 1);
}

void dio_get_uint16_vec8(struct data_in *din, int **values, int stop_value)
{
  get_vec8(din, values, stop_value, 2);
}
