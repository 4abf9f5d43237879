/* Hash table from opaque keys to opaque data: open addressing with linear
 * probing over a table of prime sizes, automatic growth and shrinking, and
 * enumeration by entry number.
 *
 * The table never owns keys or data: callers keep them alive while they are
 * in the table and free them themselves.  Data is handed back as a plain
 * pointer; the table itself never reads or writes through it. */
#pragma once

#include <cstdint>

/* Key and bucket count in, bucket index 0 .. count-1 out. */
typedef unsigned int (*hash_val_fn_t)(const void *key,
                                      unsigned int num_buckets);
/* Two keys in, 0 when they are equal. */
typedef int (*hash_cmp_fn_t)(const void *key1, const void *key2);

struct hash_table;

struct hash_table *hash_new(hash_val_fn_t fval, hash_cmp_fn_t fcmp);
struct hash_table *hash_new_nentries(hash_val_fn_t fval, hash_cmp_fn_t fcmp,
                                     unsigned int nentries);
struct hash_table *hash_new_nbuckets(hash_val_fn_t fval, hash_cmp_fn_t fcmp,
                                     unsigned int nbuckets);
void hash_free(struct hash_table *h);

bool hash_insert(struct hash_table *h, const void *key, const void *data);
void *hash_replace(struct hash_table *h, const void *key, const void *data);
void *hash_delete_entry(struct hash_table *h, const void *key);
void hash_delete_all_entries(struct hash_table *h);

bool hash_key_exists(const struct hash_table *h, const void *key);
void *hash_lookup_data(const struct hash_table *h, const void *key);

unsigned int hash_num_entries(const struct hash_table *h);
unsigned int hash_num_buckets(const struct hash_table *h);
unsigned int hash_num_deleted(const struct hash_table *h);

/* The key or data of the n-th used bucket in bucket order (0-based); n must
 * be below the entry count.  The order changes whenever the table is
 * resized, i.e. on any insert, replace or delete. */
const void *hash_key_by_number(const struct hash_table *h,
                               unsigned int entry_number);
void *hash_value_by_number(const struct hash_table *h,
                           unsigned int entry_number);

/* Ready-made key functions.  Text keys: */
unsigned int hash_fval_string(const void *key, unsigned int num_buckets);
int hash_fcmp_string(const void *key1, const void *key2);
/* Keys that point to int values: */
unsigned int hash_fval_int(const void *key, unsigned int num_buckets);
int hash_fcmp_int(const void *key1, const void *key2);
/* The key pointer itself is the value: */
unsigned int hash_fval_keyval(const void *key, unsigned int num_buckets);
int hash_fcmp_keyval(const void *key1, const void *key2);

/* The text hash before reduction to a bucket index, exposed for tests:
 * h = 5 h + c over the characters, c as signed 8-bit, h unsigned 32-bit. */
uint32_t hash_string_value(const char *str);
