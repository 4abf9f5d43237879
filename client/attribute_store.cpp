/* The attribute store. */
#include "attribute_store.h"

#include <cstdint>
#include <cstring>

#include "dataio.h"
#include "game.h"
#include "hash.h"
#include "log.h"
#include "mem.h"
#include "packets.h"
#include "player.h"
#include "zyrclient.h"

namespace {

// Keeps small values under four-integer keys in a hash table, and converts the whole table to one
// block of bytes and back. The wrappers for units, cities, players and tiles fill the unused key
// parts with fixed negative numbers and end in attribute_set or attribute_get. attribute_flush
// writes the table into the player's block and sends it, and attribute_restore rebuilds the table
// from that block. The table owns a separately allocated key record and value buffer for each
// entry, and attribute_init must run before values are set or read.
struct attr_key {
  int key, id, x, y;
};

/* Header: marker, version, entry count, total length. */
constexpr size_t HEADER_SIZE = 4 + 1 + 4 + 4;
/* Before each entry's data: length, key, id, x, y. */
constexpr size_t ENTRY_HEADER_SIZE = 4 + 4 + 4 + 2 + 2;
/* The block is longer than what is written: 3 + 4 bytes per entry of
 * padding that no reader looks at. */
constexpr size_t block_length(size_t entries, size_t data_bytes)
{
  // One entry with 4 bytes of data gives 13 + 16 + 4 + 3 + 4 = 40. The padding is part of the
  // total length in the header.
  return HEADER_SIZE + entries * ENTRY_HEADER_SIZE + data_bytes + 3
         + 4 * entries;
}
static_assert(block_length(0, 0) == 16 && block_length(1, 0) == 36);
// A block with another version is refused whole, not converted. The number is written as a single
// byte.
constexpr int FORMAT_VERSION = 2;

// Null outside attribute_init and attribute_free; several functions use that to tell whether there
// is a table.
struct hash_table *attribute_hash = nullptr;

unsigned int attr_hash_val_fn(const void *key, unsigned int num_buckets)
{
  const auto *pkey = static_cast<const struct attr_key *>(key);

  // Equal keys must land in the same bucket, so only the compared fields take part. For cities the
  // two -1 coordinates cancel out, leaving key ^ id.
  return (static_cast<unsigned int>(pkey->key)
          ^ static_cast<unsigned int>(pkey->id)
          ^ static_cast<unsigned int>(pkey->x)
          ^ static_cast<unsigned int>(pkey->y))
         % num_buckets;
}

int attr_hash_cmp_fn(const void *key1, const void *key2)
{
  // Comparing raw bytes works because four ints leave no padding between them. A field that
  // brought padding in could make equal keys differ.
  return memcmp(key1, key2, sizeof(struct attr_key));
}

/* A value buffer: 4 bytes of big-endian length, then the data. */
void *make_value(size_t data_length, const void *data)
{
  // The table keeps only a pointer, so the length has to travel with the data. A 29-byte value
  // takes 33 bytes and starts with 00 00 00 1D.
  auto *pvalue = static_cast<unsigned char *>(qv_malloc(data_length + 4));
  struct data_out dout;

  dio_output_init(&dout, pvalue, 4);
  dio_put_uint32(&dout, static_cast<int>(data_length));
  memcpy(pvalue + 4, data, data_length);
  return pvalue;
}

size_t value_length(const void *pvalue)
{
  struct data_in din;
  int length = 0;

  dio_input_init(&din, pvalue, 4);
  dio_get_uint32(&din, &length);
  // Going through unsigned int keeps a length with the top bit set from being sign-extended to a
  // huge size_t.
  return static_cast<size_t>(static_cast<unsigned int>(length));
}

void free_entry(const void *key, void *value)
{
  // The table hands keys back as const, but insert_entry allocated them, so they are freed here.
  qv_free(const_cast<void *>(key));
  qv_free(value);
}

void empty_table(void)
{
  // Takes entry 0 each time, since deleting changes the count and the numbering. The key is
  // fetched first because the deletion returns only the value, and it is freed only once the entry
  // is out of the table.
  while (hash_num_entries(attribute_hash) > 0) {
    const void *key = hash_key_by_number(attribute_hash, 0);
    void *value = hash_delete_entry(attribute_hash, key);

    free_entry(key, value);
  }
}

/* Removes the entry of the key (and frees its key record and value). */
void remove_entry(const struct attr_key &k)
{
  if (!hash_key_exists(attribute_hash, &k)) {
    return;
  }
  // The caller's k equals the stored key but is not the allocated record, so a scan is needed to
  // find the pointer to free. The cost grows with the number of entries.
  for (unsigned int i = 0; i < hash_num_entries(attribute_hash); i++) {
    const void *stored = hash_key_by_number(attribute_hash, i);

    if (attr_hash_cmp_fn(stored, &k) == 0) {
      // The deletion is an argument and so finishes before free_entry releases the key it compares
      // with. Returning at once avoids going on with changed numbering.
      free_entry(stored, hash_delete_entry(attribute_hash, &k));
      return;
    }
  }
}

// Copies both key and data. Callers run remove_entry first, so the key is not yet in the table.
void insert_entry(const struct attr_key &k, size_t data_length,
                  const void *data)
{
  auto *pkey = static_cast<struct attr_key *>(qv_malloc(sizeof(k)));

  *pkey = k;
  hash_insert(attribute_hash, pkey, make_value(data_length, data));
}

} // namespace

void attribute_init(void)
{
  qv_assert(attribute_hash == nullptr);
  attribute_hash = hash_new(attr_hash_val_fn, attr_hash_cmp_fn);
}

void attribute_free(void)
{
  if (!attribute_hash) {
    return;
  }
  // hash_new was given no function for freeing entries, so they go before the table itself.
  empty_table();
  hash_free(attribute_hash);
  attribute_hash = nullptr;
}

int attribute_num_entries(void)
{
  return attribute_hash ? static_cast<int>(hash_num_entries(attribute_hash))
                        : 0;
}

// Makes two passes, one to add up the lengths and one to write. The layout and field widths must
// match what attribute_unserialize reads.
void attribute_serialize(void **pdata, int *pdata_length)
{
  const unsigned int n = hash_num_entries(attribute_hash);

  *pdata = nullptr;
  *pdata_length = 0;
  if (n == 0) {
    return;
  }

  size_t data_bytes = 0;

  for (unsigned int i = 0; i < n; i++) {
    data_bytes += value_length(hash_value_by_number(attribute_hash, i));
  }

  const size_t total = block_length(n, data_bytes);

  // Zeroed memory gives the unwritten padding at the end a defined content.
  auto *result = static_cast<unsigned char *>(qv_calloc(1, total));
  struct data_out dout;

  dio_output_init(&dout, result, total);
  dio_put_uint32(&dout, 0);
  dio_put_uint8(&dout, FORMAT_VERSION);
  dio_put_uint32(&dout, static_cast<int>(n));
  dio_put_uint32(&dout, static_cast<int>(total));

  for (unsigned int i = 0; i < n; i++) {
    const auto *pkey = static_cast<const struct attr_key *>(
        hash_key_by_number(attribute_hash, i));
    const auto *pvalue = static_cast<const unsigned char *>(
        hash_value_by_number(attribute_hash, i));
    const size_t len = value_length(pvalue);

    dio_put_uint32(&dout, static_cast<int>(len));
    dio_put_uint32(&dout, pkey->key);
    dio_put_uint32(&dout, pkey->id);
    dio_put_uint16(&dout, pkey->x);
    dio_put_uint16(&dout, pkey->y);
    // Skips the buffer's own length prefix, as the length was already written in the entry header.
    dio_put_memory(&dout, pvalue + 4, len);
  }
  qv_assert(!dout.too_short);
  freelog(LOG_DEBUG, "serialized %d entries in %d bytes", n,
          static_cast<int>(total));
  *pdata = result;
  *pdata_length = static_cast<int>(total);
}

// Copies out of the block, which stays with the caller. The table is emptied before any check, so
// a refusal never leaves old entries behind.
bool attribute_unserialize(const void *data, size_t data_length)
{
  empty_table();

  struct data_in din;
  int dummy = -1, version = -1, entries = 0, total_length = 0;

  dio_input_init(&din, data, data_length);
  dio_get_uint32(&din, &dummy);
  dio_get_uint8(&din, &version);
  dio_get_uint32(&din, &entries);
  dio_get_uint32(&din, &total_length);

  // The sign of total_length is tested before the cast, which would turn a negative number into a
  // huge one. The length must match exactly, so a cut or extended block is refused.
  if (din.too_short || dummy != 0 || version != FORMAT_VERSION
      || total_length < 0
      || static_cast<size_t>(total_length) != data_length) {
    freelog(LOG_ERROR, "Old attributes detected and removed.");
    return false;
  }
  /* Every entry takes at least 20 bytes of the block. */
  if (entries < 0
      || block_length(static_cast<size_t>(entries), 0) > data_length) {
    // A block of 100 bytes can announce 4 entries at most: 16 + 4 * 20 = 96, while five would need
    // 116. This bounds the loop before it starts.
    freelog(LOG_ERROR, "Old attributes detected and removed.");
    return false;
  }
  freelog(LOG_DEBUG, "try to unserialized %d entries from %d bytes", entries,
          static_cast<int>(data_length));

  for (int i = 0; i < entries; i++) {
    int value_len = 0;
    struct attr_key key;

    dio_get_uint32(&din, &value_len);
    dio_get_uint32(&din, &key.key);
    dio_get_uint32(&din, &key.id);
    // Read as signed, so the -1 and -2 that the wrappers use as coordinates come back unchanged.
    // Coordinates have to fit in 16 bits.
    dio_get_sint16(&din, &key.x);
    dio_get_sint16(&din, &key.y);

    /* The data must lie inside the block. */
    if (din.too_short || value_len < 0
        || static_cast<size_t>(value_len) > dio_input_remaining(&din)) {
      freelog(LOG_ERROR,
              "attribute entry %d reaches past its block; the "
              "damaged attributes are removed",
              i);
      // Entries already read are dropped too: a block is taken whole or not at all.
      empty_table();
      return false;
    }

    // Points at the current read position, so it must be computed before the data is skipped. In a
    // 40-byte block with one 4-byte value, 11 bytes remain here and the data starts at offset 29.
    const auto *bytes = static_cast<const unsigned char *>(data)
                        + (data_length - dio_input_remaining(&din));

    dio_get_memory(&din, nullptr, static_cast<size_t>(value_len));
    /* A key that repeats keeps its last value. */
    remove_entry(key);
    // An empty value means no entry, as in attribute_set; after the removal above it cancels an
    // earlier entry with the same key.
    if (value_len > 0) {
      insert_entry(key, static_cast<size_t>(value_len), bytes);
    }
  }
  return true;
}

void attribute_flush(void)
{
  // With an empty table the player's block is left as it was and nothing is sent.
  if (!attribute_hash || !game.player_ptr
      || hash_num_entries(attribute_hash) == 0) {
    return;
  }

  struct player *pplayer = game.player_ptr;

  // attribute_serialize overwrites the pointer without freeing it, so the old block goes first.
  qv_free(pplayer->attribute_block.data);
  pplayer->attribute_block.data = nullptr;
  pplayer->attribute_block.length = 0;

  attribute_serialize(&pplayer->attribute_block.data,
                      &pplayer->attribute_block.length);
  send_attribute_block(pplayer, &aconnection);
}

void attribute_restore(void)
{
  if (!attribute_hash || !game.player_ptr) {
    return;
  }

  struct player *pplayer = game.player_ptr;

  if (!pplayer->attribute_block.data) {
    empty_table();
    return;
  }
  // The result can be ignored, because a refused block leaves an empty table.
  attribute_unserialize(pplayer->attribute_block.data,
                        static_cast<size_t>(pplayer->attribute_block.length));
}

void attribute_set(int key, int id, int x, int y, size_t data_length,
                   const void *const data)
{
  freelog(LOG_DEBUG,
          "attribute_set(key=%d, id=%d, x=%d, y=%d, data_length=%d, "
          "data=%p)",
          key, id, x, y, static_cast<int>(data_length), data);

  qv_assert(attribute_hash != nullptr);

  struct attr_key pkey = {key, id, x, y};

  // Replacing is removing and inserting again; with length 0 only the removal happens.
  remove_entry(pkey);

  if (data_length != 0) {
    insert_entry(pkey, data_length, data);
  }
}

size_t attribute_get(int key, int id, int x, int y, size_t max_data_length,
                     void *data)
{
  freelog(LOG_DEBUG,
          "attribute_get(key=%d, id=%d, x=%d, y=%d, max_data_length=%d, "
          "data=%p)",
          key, id, x, y, static_cast<int>(max_data_length), data);

  qv_assert(attribute_hash != nullptr);

  struct attr_key pkey = {key, id, x, y};
  const auto *pvalue = static_cast<const unsigned char *>(
      hash_lookup_data(attribute_hash, &pkey));

  if (!pvalue) {
    freelog(LOG_DEBUG, "  not found");
    return 0;
  }

  const size_t length = value_length(pvalue);

  // Too small a buffer is left untouched, yet the full length is returned: 29 stored bytes and
  // room for 4 give 29. Callers must compare the result with their size.
  if (length <= max_data_length) {
    memcpy(data, pvalue + 4, length);
  }
  freelog(LOG_DEBUG, "  found length=%d", static_cast<int>(length));
  return length;
}

void attr_unit_set(enum attr_object_type_start_keys what, int unit_id,
                   size_t data_length, const void *const data)
{
  // Units use -2 as the last key part where cities and players use -1; setter and getter must
  // agree on it.
  attribute_set(what, unit_id, -1, -2, data_length, data);
}

size_t attr_unit_get(enum attr_object_type_start_keys what, int unit_id,
                     size_t max_data_length, void *data)
{
  return attribute_get(what, unit_id, -1, -2, max_data_length, data);
}

void attr_unit_set_int(enum attr_object_type_start_keys what, int unit_id,
                       int data)
{
  // Stores the int in the machine's own byte order, unlike the lengths and keys in the block.
  attr_unit_set(what, unit_id, sizeof(int), &data);
}

size_t attr_unit_get_int(enum attr_object_type_start_keys what, int unit_id,
                         int *data)
{
  // On 0 the caller's int keeps its earlier value.
  return attr_unit_get(what, unit_id, sizeof(int), data);
}

void attr_city_set(int what, int city_id, size_t data_length,
                   const void *const data)
{
  // City 7 with ATTR_CITY_CMAFE_PARAMETER gets the key (100000001, 7, -1, -1).
  attribute_set(what, city_id, -1, -1, data_length, data);
}

size_t attr_city_get(int what, int city_id, size_t max_data_length, void *data)
{
  return attribute_get(what, city_id, -1, -1, max_data_length, data);
}

void attr_city_set_int(int what, int city_id, int data)
{
  attr_city_set(what, city_id, sizeof(int), &data);
}

size_t attr_city_get_int(int what, int city_id, int *data)
{
  return attr_city_get(what, city_id, sizeof(int), data);
}

void attr_player_set(int what, int player_id, size_t data_length,
                     const void *const data)
{
  // Has the same key shape as a city, so only the range of `what` keeps player 7 and city 7 apart.
  attribute_set(what, player_id, -1, -1, data_length, data);
}

size_t attr_player_get(int what, int player_id, size_t max_data_length,
                       void *data)
{
  return attribute_get(what, player_id, -1, -1, max_data_length, data);
}

void attr_tile_set(int what, int x, int y, size_t data_length,
                   const void *const data)
{
  // The coordinates identify the tile, so the id part is the fixed -1.
  attribute_set(what, -1, x, y, data_length, data);
}

size_t attr_tile_get(int what, int x, int y, size_t max_data_length,
                     void *data)
{
  return attribute_get(what, -1, x, y, max_data_length, data);
}
