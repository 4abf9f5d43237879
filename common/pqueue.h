/* Binary max-heap of small data values with integer priorities: the open
 * list of the path finder and of the air-route search.
 *
 * The heap holds size - 1 items in slots 1 .. size-1 (slot 0 is never
 * used); the priority in a slot is at least those of slots 2i and 2i + 1.
 * On equal priorities the order is that of the sift rules in pqueue.cpp,
 * which the path finder's results depend on. */
#pragma once

#include <cstdint>

/* Callers store only values that fit: map indexes stay below 32768. */
typedef int16_t pq_data_t;
/* Priorities are 64-bit: the path finder's combined cost (fragments times
 * 65536 plus extra cost times the move rate) does not fit in 32 bits on
 * long searches. */
typedef int64_t pq_priority_t;

struct pqueue {
  int size;  /* the next free slot */
  int avail; /* slots allocated */
  int step;  /* growth step: the initial size */
  pq_data_t *cells;
  pq_priority_t *priorities;
};

/* An empty queue with initial_size slots (slot 0 included) that grows by
 * initial_size slots when full. */
struct pqueue *pq_create(int initial_size);
void pq_destroy(struct pqueue *q);
void pq_insert(struct pqueue *q, pq_data_t datum,
               pq_priority_t datum_priority);
/* Removes the item of highest priority and stores its datum in *dest (when
 * dest is given); false, with *dest untouched, on an empty queue. */
bool pq_remove(struct pqueue *q, pq_data_t *dest);
/* Like pq_remove, without removing. */
bool pq_peek(struct pqueue *q, pq_data_t *dest);
