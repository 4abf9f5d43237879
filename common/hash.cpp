/*
 * Maps keys to data pointers in one bucket array, resolving collisions by stepping to the next
 * bucket. Each operation turns the key into a start index with the table's key function and lets
 * one shared probe find its bucket. Inserts, replaces and deletes first give the table a chance to
 * rebuild itself, which must come before the index is computed because the index depends on the
 * bucket count. Deleted buckets stay marked so that probes pass over them, and a rebuild drops the
 * marks. The table stores just the pointers: keys and data belong to the caller and must outlive
 * their entries.
 */
#include "hash.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "log.h"
#include "mem.h"

// A probe ends at an unused bucket but continues past a deleted one.
enum Bucket_State {
  BUCKET_UNUSED = 0,
  BUCKET_USED = 1,
  BUCKET_DELETED = 2
};

// The key is held by pointer, so what it points at must not change in a way that alters its hash
// or comparison while the entry exists.
struct hash_bucket {
  enum Bucket_State used;
  const void *key;
  const void *data;
  uint32_t hash_val; /* the key's bucket index, kept to skip most compares */
};

struct hash_table {
  struct hash_bucket *buckets;
  hash_val_fn_t fval;
  hash_cmp_fn_t fcmp;
  uint32_t num_buckets;
  uint32_t num_entries; /* buckets in use */
  uint32_t num_deleted; /* buckets marked deleted */
  bool frozen;          /* true while being rebuilt: no resizing */
};

/* Bucket counts.  A table for n entries gets the first of the first 28 that
 * is at least 2n, else the last one. */
static constexpr uint32_t ht_sizes[] = {
    29u,        53u,        97u,         193u,        389u,       769u,
    1543u,      3079u,      6151u,       12289u,      24593u,     49157u,
    98317u,     196613u,    393241u,     786433u,     1572869u,   3145739u,
    6291469u,   12582917u,  25165843u,   50331653u,   100663319u, 201326611u,
    402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};
static_assert(std::size(ht_sizes) == 29);
static constexpr uint32_t MIN_BUCKETS = ht_sizes[0];

// For 14 entries 28 buckets are wanted and 29 are given; for 15, 30 are wanted and 53 given. No
// entries still gives 29.
static uint32_t calc_appropriate_nbuckets(uint32_t num_entries)
{
  // Doubling in 64 bits keeps counts of 2^31 and above from wrapping.
  const uint64_t wanted = 2 * static_cast<uint64_t>(num_entries); /* room */
  // Past the end of the searched range yet still inside the array, so the result can be read even
  // when nothing matches.
  const uint32_t *last = ht_sizes + 28;
  const uint32_t *p =
      std::lower_bound(ht_sizes, last, wanted,
                       [](uint32_t size, uint64_t w) { return size < w; });

  return *p; /* *last (the 29th size) when none of the first 28 is enough */
}

/* Growth limit: the whole part of 0.75 x buckets. */
static uint32_t full_limit(uint32_t num_buckets)
{
  // 29 buckets give 87 / 4 = 21. The product is 64-bit because three times a large size overflows
  // 32 bits.
  return static_cast<uint32_t>(3 * static_cast<uint64_t>(num_buckets) / 4);
}

/* Shrink limit: the whole part of 0.24 x buckets (6/25 exactly). */
static uint32_t shrink_limit(uint32_t num_buckets)
{
  // 53 buckets give 318 / 25 = 12.
  return static_cast<uint32_t>(6 * static_cast<uint64_t>(num_buckets) / 25);
}

// The count is taken as given and not rounded to a size from `ht_sizes`; the first rebuild moves
// the table to one of those.
struct hash_table *hash_new_nbuckets(hash_val_fn_t fval, hash_cmp_fn_t fcmp,
                                     unsigned int nbuckets)
{
  struct hash_table *h;

  qv_assert(fval != nullptr && fcmp != nullptr);
  qv_assert(nbuckets > 0);
  freelog(LOG_DEBUG, "New hash table with %u buckets", nbuckets);

  h = static_cast<struct hash_table *>(qv_malloc(sizeof(*h)));
  /* Zeroed buckets are BUCKET_UNUSED. */
  h->buckets = static_cast<struct hash_bucket *>(
      qv_calloc(nbuckets, sizeof(*h->buckets)));
  h->fval = fval;
  h->fcmp = fcmp;
  h->num_buckets = nbuckets;
  h->num_entries = 0;
  h->num_deleted = 0;
  h->frozen = false;
  return h;
}

struct hash_table *hash_new_nentries(hash_val_fn_t fval, hash_cmp_fn_t fcmp,
                                     unsigned int nentries)
{
  return hash_new_nbuckets(fval, fcmp, calc_appropriate_nbuckets(nentries));
}

struct hash_table *hash_new(hash_val_fn_t fval, hash_cmp_fn_t fcmp)
{
  return hash_new_nentries(fval, fcmp, 0);
}

/* Frees the buckets and zeroes the record. */
static void hash_free_contents(struct hash_table *h)
{
  qv_free(h->buckets);
  memset(h, 0, sizeof(*h));
}

// Accepts null. Keys and data are not freed, so a caller that owns them must release them itself.
void hash_free(struct hash_table *h)
{
  if (h == nullptr) {
    return;
  }
  hash_free_contents(h);
  qv_free(h);
}

// The result holds only for the current bucket count and is stale after a rebuild.
static uint32_t hash_value_of(const struct hash_table *h, const void *key)
{
  uint32_t hash_val = h->fval(key, h->num_buckets);

  /* A key function that answers outside the table would make the probe
   * start outside the bucket array. */
  qv_assert(hash_val < h->num_buckets);
  return hash_val;
}

/* The bucket holding the key, or the bucket where it would go: the first
 * deleted bucket met on the probe, else the unused bucket that ends it. */
static struct hash_bucket *internal_lookup(const struct hash_table *h,
                                           const void *key, uint32_t hash_val)
{
  // Remembered but not returned at once: the key may still sit further along, and using this
  // bucket too early would store it twice.
  struct hash_bucket *deleted = nullptr;
  uint32_t i = hash_val;

  do {
    struct hash_bucket *bucket = &h->buckets[i];

    switch (bucket->used) {
    case BUCKET_UNUSED:
      return deleted != nullptr ? deleted : bucket;
    case BUCKET_USED:
      // Within one table equal keys share an index, so a different stored index rules out a match
      // without calling the comparison function.
      if (bucket->hash_val == hash_val && h->fcmp(bucket->key, key) == 0) {
        return bucket;
      }
      break;
    case BUCKET_DELETED:
      if (deleted == nullptr) {
        deleted = bucket;
      }
      break;
    default:
      die("Bad value %d in switch(bucket->used)",
          static_cast<int>(bucket->used));
    }
    i++;
    // The probe wraps from the last bucket to the first and stops once it is back at its start.
    if (i == h->num_buckets) {
      i = 0;
    }
  } while (i != hash_val);

  // A full circle met no unused bucket and no match, so the key is absent and a deleted bucket is
  // still a valid place for it.
  if (deleted != nullptr) {
    return deleted;
  }
  die("Full hash table -- and somehow did not resize!!");
}

// Keeps the caller's `h` valid: the entries go into a temporary table whose record is then copied
// over the old one. Bucket pointers and indexes obtained earlier are no longer usable.
static void hash_resize_table(struct hash_table *h, uint32_t new_nbuckets)
{
  struct hash_table *h_new;
  uint32_t i;

  qv_assert(new_nbuckets >= h->num_entries);

  h_new = hash_new_nbuckets(h->fval, h->fcmp, new_nbuckets);
  // Stops hash_insert from starting another rebuild inside this one.
  h_new->frozen = true;
  for (i = 0; i < h->num_buckets; i++) {
    const struct hash_bucket *bucket = &h->buckets[i];

    if (bucket->used == BUCKET_USED) {
      // Inserting again computes each index for the new bucket count. It has to succeed, as the
      // old table held no key twice.
      bool success = hash_insert(h_new, bucket->key, bucket->data);

      qv_assert(success);
    }
  }
  h_new->frozen = false;

  hash_free_contents(h);
  *h = *h_new;
  // Frees just the temporary record; its bucket array now belongs to `h`.
  qv_free(h_new);
}

/* Called before every insert or replace (growing) and every delete (not
 * growing).  A rebuild may also keep the size and only drop deleted marks. */
static void hash_maybe_resize(struct hash_table *h, bool expandingp)
{
  uint32_t num_used, limit, new_nbuckets;

  if (h->frozen) {
    return;
  }
  // Deleted marks count towards growth because they lengthen probes as live entries do, and some
  // unused buckets must remain to end them.
  num_used = h->num_entries + h->num_deleted;
  if (expandingp) {
    limit = full_limit(h->num_buckets);
    if (num_used < limit) {
      return;
    }
  } else {
    // Tables of 29 buckets or fewer are not rebuilt on delete.
    if (h->num_buckets <= MIN_BUCKETS) {
      return;
    }
    limit = shrink_limit(h->num_buckets);
    if (h->num_entries > limit) {
      return;
    }
  }

  // Sized by live entries alone. With 29 buckets and 21 taken, 21 live entries lead to 53 buckets,
  // while 5 live and 16 deleted keep 29 and just lose the marks.
  new_nbuckets = calc_appropriate_nbuckets(h->num_entries);
  freelog(LOG_DEBUG,
          "%s hash table (entry %u del %u used %u nbuck %u new %u %slimit %u)",
          (new_nbuckets < h->num_buckets   ? "Shrinking"
           : new_nbuckets > h->num_buckets ? "Expanding"
                                           : "Rehashing"),
          h->num_entries, h->num_deleted, num_used, h->num_buckets,
          new_nbuckets, (expandingp ? "up" : "dn"), limit);
  hash_resize_table(h, new_nbuckets);
}

static void fill_bucket(struct hash_bucket *bucket, const void *key,
                        const void *data, uint32_t hash_val)
{
  bucket->used = BUCKET_USED;
  bucket->key = key;
  bucket->data = data;
  bucket->hash_val = hash_val;
}

// Returns false and leaves the stored key and data alone when the key is already present. The
// table may have been rebuilt even then.
bool hash_insert(struct hash_table *h, const void *key, const void *data)
{
  struct hash_bucket *bucket;
  uint32_t hash_val;

  hash_maybe_resize(h, true);
  hash_val = hash_value_of(h, key);
  bucket = internal_lookup(h, key, hash_val);
  if (bucket->used == BUCKET_USED) {
    return false;
  }
  // Reusing a deleted bucket turns its mark into an entry, so the sum of both counts stays the
  // same.
  if (bucket->used == BUCKET_DELETED) {
    h->num_deleted--;
  }
  fill_bucket(bucket, key, data, hash_val);
  h->num_entries++;
  return true;
}

// Returns the former data, or null when the key is new; a stored null looks the same.
void *hash_replace(struct hash_table *h, const void *key, const void *data)
{
  struct hash_bucket *bucket;
  uint32_t hash_val;
  const void *ret = nullptr;

  hash_maybe_resize(h, true);
  hash_val = hash_value_of(h, key);
  bucket = internal_lookup(h, key, hash_val);
  if (bucket->used == BUCKET_USED) {
    ret = bucket->data;
  } else {
    if (bucket->used == BUCKET_DELETED) {
      h->num_deleted--;
    }
    h->num_entries++;
  }
  // Stores the new key pointer as well, so after a replace the table no longer refers to the old
  // key object.
  fill_bucket(bucket, key, data, hash_val);
  return const_cast<void *>(ret);
}

// Returns the removed data, or null when the key is absent. Even a miss may rebuild the table,
// since the size is checked first.
void *hash_delete_entry(struct hash_table *h, const void *key)
{
  struct hash_bucket *bucket;
  const void *ret;

  hash_maybe_resize(h, false);
  bucket = internal_lookup(h, key, hash_value_of(h, key));
  if (bucket->used != BUCKET_USED) {
    return nullptr;
  }
  ret = bucket->data;
  bucket->key = nullptr;
  bucket->data = nullptr;
  bucket->hash_val = 0;
  // Marking it unused would cut off later keys: if A and B both hash to 5 and B was put in 6, a
  // probe for B would stop at the emptied 5.
  bucket->used = BUCKET_DELETED;
  h->num_deleted++;
  h->num_entries--;
  return const_cast<void *>(ret);
}

void hash_delete_all_entries(struct hash_table *h)
{
  // Entry 0 is looked up afresh each time because a delete may rebuild the table on the way and
  // change the order.
  while (hash_num_entries(h) > 0) {
    (void)hash_delete_entry(h, hash_key_by_number(h, 0));
  }
}

bool hash_key_exists(const struct hash_table *h, const void *key)
{
  return internal_lookup(h, key, hash_value_of(h, key))->used == BUCKET_USED;
}

// Null means either no such key or stored null data; hash_key_exists tells them apart.
void *hash_lookup_data(const struct hash_table *h, const void *key)
{
  const struct hash_bucket *bucket =
      internal_lookup(h, key, hash_value_of(h, key));

  return bucket->used == BUCKET_USED ? const_cast<void *>(bucket->data)
                                     : nullptr;
}

unsigned int hash_num_entries(const struct hash_table *h)
{
  return h->num_entries;
}

unsigned int hash_num_buckets(const struct hash_table *h)
{
  return h->num_buckets;
}

unsigned int hash_num_deleted(const struct hash_table *h)
{
  return h->num_deleted;
}

// Counts used buckets from the start of the array, so each call may scan the whole table. Numbers
// follow bucket order, not insertion order, and can shift with an insert, delete or rebuild.
static const struct hash_bucket *
internal_entry_by_number(const struct hash_table *h, uint32_t entry_number)
{
  uint32_t i;

  qv_assert(entry_number < h->num_entries);
  for (i = 0; i < h->num_buckets; i++) {
    const struct hash_bucket *bucket = &h->buckets[i];

    if (bucket->used == BUCKET_USED) {
      if (entry_number == 0) {
        return bucket;
      }
      entry_number--;
    }
  }
  die("never reached");
}

const void *hash_key_by_number(const struct hash_table *h,
                               unsigned int entry_number)
{
  return internal_entry_by_number(h, entry_number)->key;
}

void *hash_value_by_number(const struct hash_table *h,
                           unsigned int entry_number)
{
  return const_cast<void *>(internal_entry_by_number(h, entry_number)->data);
}

uint32_t hash_string_value(const char *str)
{
  uint32_t h = 0;

  for (const char *p = str; *p != '\0'; p++) {
    /* Each character counts as a signed 8-bit value, whatever the
     * signedness of plain char: bytes above 127 add a negative amount. */
    const int32_t c = static_cast<signed char>(*p);

    // Unsigned arithmetic makes overflow wrap in a defined way. "ab" gives 5 * 97 + 98 = 583,
    // which hash_fval_string maps to bucket 3 of 29.
    h = 5u * h + static_cast<uint32_t>(c);
  }
  return h;
}

unsigned int hash_fval_string(const void *key, unsigned int num_buckets)
{
  return hash_string_value(static_cast<const char *>(key)) % num_buckets;
}

int hash_fcmp_string(const void *key1, const void *key2)
{
  return strcmp(static_cast<const char *>(key1),
                static_cast<const char *>(key2));
}

unsigned int hash_fval_int(const void *key, unsigned int num_buckets)
{
  // The cast keeps negative keys in range: -1 becomes 4294967295, which is bucket 15 of 29.
  return static_cast<unsigned int>(*static_cast<const int *>(key))
         % num_buckets;
}

int hash_fcmp_int(const void *key1, const void *key2)
{
  const int a = *static_cast<const int *>(key1);
  const int b = *static_cast<const int *>(key2);

  // Comparing instead of subtracting avoids overflow for values far apart.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The pointer value itself is the key and is not dereferenced, so it must be paired with
// hash_fcmp_keyval.
unsigned int hash_fval_keyval(const void *key, unsigned int num_buckets)
{
  /* Pointers are 64-bit here: reduce the whole value. */
  return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(key)
                                   % num_buckets);
}

int hash_fcmp_keyval(const void *key1, const void *key2)
{
  const uintptr_t a = reinterpret_cast<uintptr_t>(key1);
  const uintptr_t b = reinterpret_cast<uintptr_t>(key2);

  return a < b ? -1 : (a > b ? 1 : 0);
}
