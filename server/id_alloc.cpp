/*
 * id_alloc: the allocator of unit and city ids.
 */
#include "id_alloc.h"

#include <cstring>

#include "game.h"
#include "log.h"

namespace {

/* Ids: a 16-bit counter increased before each use, and one bit per id
 * that is taken. */
unsigned short global_id_counter = 100;
unsigned char used_ids[8192] = {0};

void set_used_id(int id, bool used)
{
  const unsigned char mask = static_cast<unsigned char>(1u << (id & 0x7));

  if (used) {
    used_ids[id / 8] |= mask;
  } else {
    used_ids[id / 8] &= static_cast<unsigned char>(~mask);
  }
}

bool id_in_range(int id)
{
  return id > 0 && id < 65536;
}

} // namespace

int get_next_id_number(void)
{
  /* Every id from 1 to 65535 is tried at most once. */
  for (int tries = 0; tries < 65535; tries++) {
    global_id_counter++;
    if (global_id_counter != 0 && !is_id_allocated(global_id_counter)) {
      set_used_id(global_id_counter, true);
      return global_id_counter;
    }
    if (global_id_counter == 0) {
      /* 0 is skipped without using up one of the tries. */
      tries--;
    }
  }
  freelog(LOG_ERROR, "Every unit and city id is in use; nothing more can be "
                     "created.");
  return 0;
}

int get_last_id_number(void)
{
  return global_id_counter;
}

void set_last_id_number(int id)
{
  global_id_counter = static_cast<unsigned short>(id);
}

void alloc_id(int id)
{
  if (id_in_range(id)) {
    set_used_id(id, true);
  }
}

void dealloc_id(int id)
{
  if (id_in_range(id)) {
    set_used_id(id, false);
  }
}

bool is_id_allocated(int id)
{
  if (!id_in_range(id)) {
    return false;
  }
  return (used_ids[id / 8] & (1u << (id & 0x7))) != 0;
}

void reset_used_ids(void)
{
  memset(used_ids, 0, sizeof(used_ids));
}
