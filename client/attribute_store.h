/* The attribute store: small private data per player, kept on the server
 * as one opaque block and held here in a table keyed by four integers. */
#pragma once

#include <cstddef>

enum attr_object_type_start_keys {
  ATTR_UNIT_START = 0,
  ATTR_CITY_START = 100000000,
  ATTR_PLAYER_START = 200000000,
  ATTR_TILE_START = 300000000
};

enum attr_city {
  ATTR_CITY_CMA_PARAMETER = ATTR_CITY_START,
  ATTR_CITY_CMAFE_PARAMETER
};

void attribute_init(void);
void attribute_free(void);
/* Sends the table to the server (nothing when it is empty). */
void attribute_flush(void);
/* Rebuilds the table from our player's attribute block. */
void attribute_restore(void);

/* Stores a copy; a length of 0 deletes the entry. */
void attribute_set(int key, int id, int x, int y, size_t data_length,
                   const void *const data);
/* The stored length (0: absent); the data is copied only when it fits in
 * max_data_length. */
size_t attribute_get(int key, int id, int x, int y, size_t max_data_length,
                     void *data);

void attr_unit_set(enum attr_object_type_start_keys what, int unit_id,
                   size_t data_length, const void *const data);
size_t attr_unit_get(enum attr_object_type_start_keys what, int unit_id,
                     size_t max_data_length, void *data);
void attr_unit_set_int(enum attr_object_type_start_keys what, int unit_id,
                       int data);
size_t attr_unit_get_int(enum attr_object_type_start_keys what, int unit_id,
                         int *data);
void attr_city_set(int what, int city_id, size_t data_length,
                   const void *const data);
size_t attr_city_get(int what, int city_id, size_t max_data_length,
                     void *data);
void attr_city_set_int(int what, int city_id, int data);
size_t attr_city_get_int(int what, int city_id, int *data);
void attr_player_set(int what, int player_id, size_t data_length,
                     const void *const data);
size_t attr_player_get(int what, int player_id, size_t max_data_length,
                       void *data);
void attr_tile_set(int what, int x, int y, size_t data_length,
                   const void *const data);
size_t attr_tile_get(int what, int x, int y, size_t max_data_length,
                     void *data);

/* The block form of the table (for the server and the tests): a new
 * block of *pdata_length bytes, or NULL with 0 when the table is empty.
 * Free with qv_free. */
void attribute_serialize(void **pdata, int *pdata_length);
/* Replaces the table with the entries of a block; false (and an empty
 * table) when the block is refused. */
bool attribute_unserialize(const void *data, size_t data_length);
int attribute_num_entries(void);
