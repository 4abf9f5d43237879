/* Typed lists over the generic list.
 *
 * In a header, SPECLIST_DECLARE(unit, struct unit) declares the record
 * `struct unit_list` (one member `list`, a genlist) and its operations
 *   unit_list_init, unit_list_insert (at the front), unit_list_insert_back,
 *   unit_list_unlink, unit_list_unlink_all, unit_list_size, unit_list_get,
 *   unit_list_sort
 * each forwarding to the generic operation with the element type.
 *
 * Iteration:
 *   TYPED_LIST_ITERATE(struct unit, list, punit) {
 *     ...
 *   } LIST_ITERATE_END
 * where `list` may be a typed list, a pointer to one, a genlist or a
 * pointer to one.  The walk steps to the next link before the body runs, so
 * the body may unlink the current element; it ends at the sentinel.  Each
 * module defines its own thin macros on top, e.g.
 *   #define unit_list_iterate(list, p) TYPED_LIST_ITERATE(struct unit, list, p)
 *   #define unit_list_iterate_end LIST_ITERATE_END
 *
 * Like the generic list, a typed list cannot be copied, only moved. */
#pragma once

#include <type_traits>

#include "genlist.h"

/* The first link of any list-like argument of TYPED_LIST_ITERATE. */
template <typename L> inline struct genlist_link *speclist_head_link(L &&l)
{
  using T = std::remove_cvref_t<L>;
  if constexpr (std::is_pointer_v<T>) {
    return speclist_head_link(*l);
  } else if constexpr (std::is_same_v<T, struct genlist>) {
    return l.head_link;
  } else {
    return l.list.head_link;
  }
}

#define SPECLIST_DECLARE(name, type)                                          \
  struct name##_list {                                                        \
    struct genlist list;                                                      \
  };                                                                          \
  inline void name##_list_init(struct name##_list *tthis)                     \
  {                                                                           \
    genlist_init(&tthis->list);                                               \
  }                                                                           \
  inline void name##_list_insert(struct name##_list *tthis, type *pfoo)       \
  {                                                                           \
    genlist_insert(&tthis->list, pfoo, 0);                                    \
  }                                                                           \
  inline void name##_list_insert_back(struct name##_list *tthis, type *pfoo)  \
  {                                                                           \
    genlist_insert(&tthis->list, pfoo, -1);                                   \
  }                                                                           \
  inline void name##_list_unlink(struct name##_list *tthis, type *pfoo)       \
  {                                                                           \
    genlist_unlink(&tthis->list, pfoo);                                       \
  }                                                                           \
  inline void name##_list_unlink_all(struct name##_list *tthis)               \
  {                                                                           \
    genlist_unlink_all(&tthis->list);                                         \
  }                                                                           \
  inline int name##_list_size(const struct name##_list *tthis)                \
  {                                                                           \
    return genlist_size(&tthis->list);                                        \
  }                                                                           \
  inline type *name##_list_get(const struct name##_list *tthis, int idx)      \
  {                                                                           \
    return static_cast<type *>(genlist_get(&tthis->list, idx));               \
  }                                                                           \
  inline void name##_list_sort(struct name##_list *tthis,                     \
                               int (*compar)(const void *, const void *))     \
  {                                                                           \
    genlist_sort(&tthis->list, compar);                                       \
  }

#define TYPED_LIST_ITERATE(atype, typed_list, var)                            \
  {                                                                           \
    struct genlist_link *var##_speclist_iter_ =                               \
        speclist_head_link(typed_list);                                       \
    while (var##_speclist_iter_->dataptr != nullptr) {                        \
      atype *var = static_cast<atype *>(var##_speclist_iter_->dataptr);       \
      var##_speclist_iter_ = var##_speclist_iter_->next;

#define LIST_ITERATE_END                                                      \
  }                                                                           \
  }
