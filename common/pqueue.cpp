#include "pqueue.h"

#include "log.h"
#include "mem.h"

struct pqueue *pq_create(int initial_size)
{
  struct pqueue *q = static_cast<struct pqueue *>(qv_malloc(sizeof(*q)));

  /* Slot 0 is never used and the growth step is the initial size: with
   * fewer than one slot the queue could never grow. */
  if (initial_size < 1) {
    initial_size = 1;
  }
  q->cells = static_cast<pq_data_t *>(
      qv_malloc(sizeof(*q->cells) * static_cast<size_t>(initial_size)));
  q->priorities = static_cast<pq_priority_t *>(
      qv_malloc(sizeof(*q->priorities) * static_cast<size_t>(initial_size)));
  q->avail = initial_size;
  q->step = initial_size;
  q->size = 1;
  return q;
}

void pq_destroy(struct pqueue *q)
{
  qv_assert(q != NULL);
  qv_free(q->cells);
  qv_free(q->priorities);
  qv_free(q);
}

void pq_insert(struct pqueue *q, pq_data_t datum, pq_priority_t datum_priority)
{
  int i;

  qv_assert(q != NULL);

  if (q->size >= q->avail) {
    const int newsize = q->size + q->step;

    q->cells = static_cast<pq_data_t *>(qv_realloc(
        q->cells, sizeof(*q->cells) * static_cast<size_t>(newsize)));
    q->priorities = static_cast<pq_priority_t *>(qv_realloc(
        q->priorities, sizeof(*q->priorities) * static_cast<size_t>(newsize)));
    q->avail = newsize;
  }

  /* Sift up: the new item never passes a parent of equal priority. */
  i = q->size++;
  while (i > 1 && q->priorities[i / 2] < datum_priority) {
    q->cells[i] = q->cells[i / 2];
    q->priorities[i] = q->priorities[i / 2];
    i /= 2;
  }
  q->cells[i] = datum;
  q->priorities[i] = datum_priority;
}

bool pq_remove(struct pqueue *q, pq_data_t *dest)
{
  pq_data_t top, tmp;
  pq_priority_t tmp_priority;
  int i = 1;

  qv_assert(q != NULL);

  if (q->size == 1) {
    return false;
  }

  qv_assert(q->size <= q->avail);
  top = q->cells[1];
  q->size--;
  /* Re-place the last item from the top.  The heap is now slots
   * 1 .. size-1. */
  tmp = q->cells[q->size];
  tmp_priority = q->priorities[q->size];
  while (2 * i < q->size) {
    int child = 2 * i;

    if (child + 1 < q->size
        && q->priorities[child + 1] > q->priorities[child]) {
      child++;
    }
    if (tmp_priority >= q->priorities[child]) {
      break;
    }
    q->cells[i] = q->cells[child];
    q->priorities[i] = q->priorities[child];
    i = child;
  }
  q->cells[i] = tmp;
  q->priorities[i] = tmp_priority;

  if (dest != nullptr) {
    *dest = top;
  }
  return true;
}

bool pq_peek(struct pqueue *q, pq_data_t *dest)
{
  qv_assert(q != NULL);

  if (q->size == 1) {
    return false;
  }
  if (dest != nullptr) {
    *dest = q->cells[1];
  }
  return true;
}
