/*
 * id_alloc: the allocator of unit and city ids.
 *
 * Ids run from 1 to 65535, never 0.  An id handed out is marked taken
 * until it is released (dealloc_id, declared in game.h); when every id is
 * taken, get_next_id_number returns 0 and logs it, and the caller must
 * refuse to create the unit or city.
 */
#pragma once

int get_next_id_number(void);
void alloc_id(int id);
/* The last id handed out; a loaded game goes on counting from its own. */
int get_last_id_number(void);
void set_last_id_number(int id);
bool is_id_allocated(int id);
/* Forgets every taken id (when a game has been freed and nothing holds
 * an id any more); the counter goes on where it was. */
void reset_used_ids(void);
