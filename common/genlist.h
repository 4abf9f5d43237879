/* Generic doubly linked list of untyped element pointers.
 *
 * The list owns only its links, never the elements.  Every list embeds a
 * sentinel link (`null_link`) whose `dataptr` is null: the last real link's
 * `next` and the first real link's `prev` point at it, and on an empty list
 * `head_link` and `tail_link` point at it too.  Because the links point into
 * the list record itself, a memberwise copy of a list would leave the copy's
 * ends pointing into the original; copying is therefore disabled, and moving
 * a list (move construction/assignment or genlist_move) re-homes the
 * sentinel so records holding lists can be moved around safely.
 *
 * Positions: 0 is the head, -1 the tail; any position below -1 or at or
 * above the count names the sentinel. */
#pragma once

struct genlist_link {
  struct genlist_link *next;
  struct genlist_link *prev;
  void *dataptr; /* never null for a real element */
};

struct genlist;

void genlist_init(struct genlist *pgenlist);
int genlist_size(const struct genlist *pgenlist);
void *genlist_get(const struct genlist *pgenlist, int idx);
void genlist_insert(struct genlist *pgenlist, void *data, int pos);
/* Appends data with a link whose memory the caller owns and keeps while
 * the list is used.  A list holding such links is emptied with
 * genlist_forget_all, never with genlist_unlink or genlist_unlink_all
 * (which free links), and is not sorted or moved. */
void genlist_append_link(struct genlist *pgenlist, struct genlist_link *plink,
                         void *data);
/* Empties a list of caller-owned links; the links are left as they are. */
void genlist_forget_all(struct genlist *pgenlist);
void genlist_unlink(struct genlist *pgenlist, void *punlink);
void genlist_unlink_all(struct genlist *pgenlist);
void genlist_sort(struct genlist *pgenlist,
                  int (*compar)(const void *, const void *));
/* Frees dest's links, then gives dest all of src's elements; src is left
 * empty.  Moving a list onto itself does nothing. */
void genlist_move(struct genlist *dest, struct genlist *src);

struct genlist {
  int nelements;
  struct genlist_link null_link;
  struct genlist_link *head_link;
  struct genlist_link *tail_link;

  genlist() { genlist_init(this); }
  genlist(const genlist &) = delete;
  genlist &operator=(const genlist &) = delete;
  genlist(genlist &&other) noexcept
  {
    genlist_init(this);
    genlist_move(this, &other);
  }
  genlist &operator=(genlist &&other) noexcept
  {
    genlist_move(this, &other);
    return *this;
  }
  /* Frees the links that are still there (not the elements). */
  ~genlist();
};
