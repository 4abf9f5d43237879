/*
 * Keeps a doubly linked list as a ring closed by the sentinel inside the list record, so walks
 * stop at a null `dataptr` and end links need few special cases. Lookups by position give
 * insertion its place and return the sentinel when the position is out of range. Removal frees
 * links but leaves the elements to their owner. Sorting copies the element pointers into a shared
 * scratch array and back, so the links stay where they are. A list must be initialised before use,
 * because insertion follows its end pointers.
 */
#include "genlist.h"

#include <cstdlib>

#include "log.h"
#include "mem.h"

/* Scratch array of genlist_sort, kept between sorts; released by a sort
 * call without comparison.  Main thread only. */
static void **sortbuf = nullptr;
// Capacity of `sortbuf` in pointers, not bytes; it has to change together with the pointer.
static int n_alloc_sortbuf = 0;

/* Sets the list to empty without looking at what it held before. */
void genlist_init(struct genlist *pgenlist)
{
  pgenlist->nelements = 0;
  // The sentinel points at itself, so stepping on from it in an empty list stays on it.
  pgenlist->null_link.next = &pgenlist->null_link;
  pgenlist->null_link.prev = &pgenlist->null_link;
  pgenlist->null_link.dataptr = nullptr;
  pgenlist->head_link = &pgenlist->null_link;
  pgenlist->tail_link = &pgenlist->null_link;
}

int genlist_size(const struct genlist *pgenlist)
{
  return pgenlist->nelements;
}

/* The link at a position, or the sentinel for a position out of range.
 * Positions in the first half are reached from the head, the others from
 * the tail. */
static struct genlist_link *
find_genlist_position(const struct genlist *pgenlist, int pos)
{
  struct genlist_link *plink;

  // On an empty list both end pointers name the sentinel, so positions 0 and -1 need no check of
  // the count.
  if (pos == 0) {
    return pgenlist->head_link;
  } else if (pos == -1) {
    return pgenlist->tail_link;
  } else if (pos < -1 || pos >= pgenlist->nelements) {
    return const_cast<struct genlist_link *>(&pgenlist->null_link);
  }

  // With 10 elements, position 3 takes three steps from the head, while position 7 takes 10 - 7 -
  // 1 = 2 steps back from the tail.
  if (pos < pgenlist->nelements / 2) {
    for (plink = pgenlist->head_link; pos != 0; pos--) {
      plink = plink->next;
    }
  } else {
    plink = pgenlist->tail_link;
    for (pos = pgenlist->nelements - pos - 1; pos != 0; pos--) {
      plink = plink->prev;
    }
  }
  return plink;
}

// Gives null for a position out of range, since the sentinel's `dataptr` is null.
void *genlist_get(const struct genlist *pgenlist, int idx)
{
  return find_genlist_position(pgenlist, idx)->dataptr;
}

// Position 0 prepends. Any negative position, or one at or past the count, appends, so -1 puts the
// element after the present tail and not before it.
void genlist_insert(struct genlist *pgenlist, void *data, int pos)
{
  struct genlist_link *pfirst = pgenlist->head_link;
  struct genlist_link *plink;

  /* A null element would end every iteration at that point. */
  qv_assert(data != nullptr);

  plink = static_cast<struct genlist_link *>(qv_malloc(sizeof(*plink)));
  plink->dataptr = data;

  if (pgenlist->nelements == 0) {
    plink->next = &pgenlist->null_link;
    plink->prev = &pgenlist->null_link;
    pgenlist->head_link = plink;
    pgenlist->tail_link = plink;
    pgenlist->null_link.next = plink;
    pgenlist->null_link.prev = plink;
  } else if (pos == 0) {
    plink->next = pfirst;
    plink->prev = &pgenlist->null_link;
    pfirst->prev = plink;
    pgenlist->head_link = plink;
    pgenlist->null_link.next = plink;
  } else if (pos <= -1 || pos >= pgenlist->nelements) {
    plink->next = &pgenlist->null_link;
    plink->prev = pgenlist->tail_link;
    pgenlist->tail_link->next = plink;
    pgenlist->tail_link = plink;
    pgenlist->null_link.prev = plink;
  } else {
    /* 0 < pos < nelements: goes before the element now at pos. */
    struct genlist_link *pat = find_genlist_position(pgenlist, pos);

    plink->next = pat;
    // `pat->prev` is read twice before it is overwritten; changing it first would lose the left
    // neighbour.
    plink->prev = pat->prev;
    pat->prev->next = plink;
    pat->prev = plink;
  }

  pgenlist->nelements++;
}

void genlist_append_link(struct genlist *pgenlist, struct genlist_link *plink,
                         void *data)
{
  qv_assert(data != nullptr);
  plink->dataptr = data;
  plink->next = &pgenlist->null_link;
  if (pgenlist->nelements == 0) {
    plink->prev = &pgenlist->null_link;
    pgenlist->head_link = plink;
    pgenlist->null_link.next = plink;
  } else {
    plink->prev = pgenlist->tail_link;
    pgenlist->tail_link->next = plink;
  }
  // Set after the branch, which still needs the old tail to hook the new link on.
  pgenlist->tail_link = plink;
  pgenlist->null_link.prev = plink;
  pgenlist->nelements++;
}

void genlist_forget_all(struct genlist *pgenlist)
{
  genlist_init(pgenlist);
}

// Compares pointers, not contents, and removes the first match from the head; further links to the
// same element stay.
void genlist_unlink(struct genlist *pgenlist, void *punlink)
{
  struct genlist_link *plink;

  for (plink = pgenlist->head_link; plink->dataptr != nullptr;
       plink = plink->next) {
    if (plink->dataptr == punlink) {
      break;
    }
  }
  if (plink->dataptr == nullptr) {
    return; /* not in the list */
  }

  // For an end link one neighbour is the sentinel, which these two lines update too. Just
  // `head_link` and `tail_link` need separate care, and both return to the sentinel when the last
  // element goes.
  plink->prev->next = plink->next;
  plink->next->prev = plink->prev;
  if (pgenlist->head_link == plink) {
    pgenlist->head_link = plink->next;
  }
  if (pgenlist->tail_link == plink) {
    pgenlist->tail_link = plink->prev;
  }
  qv_free(plink);
  pgenlist->nelements--;
}

void genlist_unlink_all(struct genlist *pgenlist)
{
  struct genlist_link *plink = pgenlist->head_link;

  // The null test lets a zero-filled record through, which then simply becomes an empty list.
  while (plink != nullptr && plink->dataptr != nullptr) {
    struct genlist_link *pnext = plink->next;

    qv_free(plink);
    plink = pnext;
  }
  genlist_init(pgenlist);
}

// The comparison function receives the addresses of two array slots, so it must dereference once
// to reach the element pointers. Elements that compare equal may end up in either order, as
// `qsort` is not stable.
void genlist_sort(struct genlist *pgenlist,
                  int (*compar)(const void *, const void *))
{
  struct genlist_link *plink;
  int n = genlist_size(pgenlist);
  int i;

  if (compar == nullptr) {
    qv_free(sortbuf);
    sortbuf = nullptr;
    n_alloc_sortbuf = 0;
    return;
  }
  if (n <= 1) {
    return;
  }

  // Grows with ten slots to spare: sorting 25 elements reserves 35, and lists of up to 35 then
  // reuse the array.
  if (n > n_alloc_sortbuf) {
    n_alloc_sortbuf = n + 10;
    sortbuf = static_cast<void **>(qv_realloc(
        sortbuf, static_cast<size_t>(n_alloc_sortbuf) * sizeof(*sortbuf)));
  }

  for (i = 0, plink = pgenlist->head_link; i < n; i++, plink = plink->next) {
    sortbuf[i] = plink->dataptr;
  }
  qsort(sortbuf, static_cast<size_t>(n), sizeof(*sortbuf), compar);
  for (i = 0, plink = pgenlist->head_link; i < n; i++, plink = plink->next) {
    plink->dataptr = sortbuf[i];
  }
}

void genlist_move(struct genlist *dest, struct genlist *src)
{
  // Without this test a list moved onto itself would have its links freed first.
  if (dest == src) {
    return;
  }
  genlist_unlink_all(dest);
  // An empty source's end pointers name its own sentinel, so they must not be copied; `dest` is
  // already empty here.
  if (src->nelements == 0) {
    return;
  }

  dest->nelements = src->nelements;
  dest->head_link = src->head_link;
  dest->tail_link = src->tail_link;
  dest->null_link.next = src->head_link;
  dest->null_link.prev = src->tail_link;
  /* The end links pointed at src's sentinel. */
  dest->head_link->prev = &dest->null_link;
  dest->tail_link->next = &dest->null_link;

  // Resets `src` without freeing, because the links now belong to `dest`.
  genlist_init(src);
}

// Frees every link left, so a list of caller-owned links has to go through genlist_forget_all
// before it is destroyed.
genlist::~genlist()
{
  genlist_unlink_all(this);
}
