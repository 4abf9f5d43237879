/*
 * Checks a doubly linked list of untyped pointers and the typed lists built on it. The list is a
 * ring closed by a sentinel inside the list object, whose data pointer is null; walks in both
 * directions end there, and an empty list links the sentinel to itself. Tests fill a list with
 * pointers into the fixture's array, change it, and compare the order through ids_of, which also
 * checks the back links and the size. The elements belong to the fixture, so unlinking one leaves
 * the item itself usable.
 */
#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "genlist.h"
#include "speclist.h"

namespace {

struct item {
  int id;
};

// Declares struct item_list and its item_list_ functions. The iteration macros are written out
// below because a macro cannot define other macros.
SPECLIST_DECLARE(item, struct item)
#define item_list_iterate(list, p) TYPED_LIST_ITERATE(struct item, list, p)
#define item_list_iterate_end LIST_ITERATE_END

// The ids in list order, checked by walking both directions so a broken
// back link shows up too.
std::vector<int> ids_of(const struct genlist *pl)
{
  std::vector<int> fwd, bwd;
  // A null data pointer marks the sentinel, so an element that is itself null would end the walk
  // early.
  for (const genlist_link *l = pl->head_link; l->dataptr != nullptr;
       l = l->next) {
    fwd.push_back(static_cast<const item *>(l->dataptr)->id);
  }
  for (const genlist_link *l = pl->tail_link; l->dataptr != nullptr;
       l = l->prev) {
    // Inserted at the front, so that the backward walk yields the same order as the forward one.
    bwd.insert(bwd.begin(), static_cast<const item *>(l->dataptr)->id);
  }
  EXPECT_EQ(fwd, bwd);
  EXPECT_EQ(static_cast<int>(fwd.size()), genlist_size(pl));
  return fwd;
}

std::vector<int> ids_of(const struct item_list *pl)
{
  return ids_of(&pl->list);
}

class GenlistTest : public ::testing::Test {
protected:
  // Each id equals its index, so an expected list of ids also says which elements are linked. The
  // array outlives the lists, which are locals of the test bodies.
  item items[10] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}};
};

TEST_F(GenlistTest, EmptyListHasSelfLinkedSentinel)
{
  struct genlist l;
  EXPECT_EQ(genlist_size(&l), 0);
  EXPECT_EQ(l.head_link, &l.null_link);
  EXPECT_EQ(l.tail_link, &l.null_link);
  EXPECT_EQ(l.null_link.next, &l.null_link);
  EXPECT_EQ(l.null_link.prev, &l.null_link);
  // Even -1, which otherwise means the last element, finds nothing in an empty list.
  for (int pos : {0, -1, 5, -2}) {
    EXPECT_EQ(genlist_get(&l, pos), nullptr) << pos;
  }
}

TEST_F(GenlistTest, GetByPositionFromEitherEnd)
{
  struct genlist l;
  for (int i = 0; i < 7; i++) {
    genlist_insert(&l, &items[i], -1);
  }
  for (int pos = 0; pos < 7; pos++) {
    EXPECT_EQ(genlist_get(&l, pos), &items[pos]) << pos;
  }
  EXPECT_EQ(genlist_get(&l, -1), &items[6]);
  // Only -1 counts from the end; -2 is out of range and does not mean the last but one.
  for (int pos : {7, 8, -2, -7}) {
    EXPECT_EQ(genlist_get(&l, pos), nullptr) << pos;
  }
  // The sentinel sits between tail and head.
  EXPECT_EQ(l.tail_link->next, &l.null_link);
  EXPECT_EQ(l.head_link->prev, &l.null_link);
}

TEST_F(GenlistTest, InsertPositions)
{
  // An element goes in before the one now at the position. A position at or past the end appends,
  // and so do the negative ones tried here.
  struct case_ {
    int pos;
    std::vector<int> expected; // after inserting 9 into the list 0 1 2
  } cases[] = {
      {0, {9, 0, 1, 2}},  {1, {0, 9, 1, 2}}, {2, {0, 1, 9, 2}},
      {3, {0, 1, 2, 9}},  {7, {0, 1, 2, 9}}, {-1, {0, 1, 2, 9}},
      {-5, {0, 1, 2, 9}},
  };
  for (const auto &c : cases) {
    struct genlist l;
    for (int i = 0; i < 3; i++) {
      genlist_insert(&l, &items[i], -1);
    }
    genlist_insert(&l, &items[9], c.pos);
    EXPECT_EQ(ids_of(&l), c.expected) << "position " << c.pos;
  }
}

TEST_F(GenlistTest, UnlinkFirstOccurrenceOnlyAndIgnoresAbsent)
{
  struct genlist l;
  genlist_insert(&l, &items[1], -1);
  genlist_insert(&l, &items[2], -1);
  genlist_insert(&l, &items[1], -1);

  // The list is 1 2 1; only the first 1 goes, which leaves 2 1.
  genlist_unlink(&l, &items[1]);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{2, 1}));
  genlist_unlink(&l, &items[5]);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{2, 1}));
  genlist_unlink(&l, &items[1]); // the tail
  genlist_unlink(&l, &items[2]); // the last one
  EXPECT_EQ(genlist_size(&l), 0);
  EXPECT_EQ(l.head_link, &l.null_link);
  EXPECT_EQ(l.tail_link, &l.null_link);
  // Inserting into the emptied list shows that the sentinel was linked back to itself properly.
  genlist_insert(&l, &items[3], 0);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{3}));
}

TEST_F(GenlistTest, CallerOwnedLinksKeepOrderAndAreLeftAlone)
{
  // Under the sanitizers a link freed by the list would show up at once.
  genlist_link links[3];
  // Declared after the links, so it is destroyed before them and never outlives links it might
  // still refer to.
  struct genlist l;
  for (int i = 0; i < 3; i++) {
    genlist_append_link(&l, &links[i], &items[i]);
  }
  EXPECT_EQ(ids_of(&l), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(genlist_get(&l, -1), &items[2]);
  // Lets go of the links without freeing them; they are on the stack, so freeing them would be an
  // error. Afterwards a link can be used again, as links[0] is below.
  genlist_forget_all(&l);
  EXPECT_EQ(ids_of(&l), std::vector<int>{});
  EXPECT_EQ(l.head_link, &l.null_link);
  genlist_append_link(&l, &links[0], &items[7]);
  EXPECT_EQ(ids_of(&l), std::vector<int>{7});
  // The list is emptied before it is destroyed, so that no stack link is left in it.
  genlist_forget_all(&l);
}

TEST_F(GenlistTest, UnlinkAllEmptiesTheList)
{
  struct genlist l;
  for (int i = 0; i < 5; i++) {
    genlist_insert(&l, &items[i], 0);
  }
  genlist_unlink_all(&l);
  EXPECT_EQ(genlist_size(&l), 0);
  EXPECT_EQ(genlist_get(&l, 0), nullptr);
  // The list must still accept elements after being emptied.
  genlist_insert(&l, &items[4], -1);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{4}));
}

// The arguments point at array elements that are themselves item pointers, hence the double
// indirection. The subtraction cannot overflow with ids from 0 to 9.
int compare_items(const void *a, const void *b)
{
  const item *ia = *static_cast<const item *const *>(a);
  const item *ib = *static_cast<const item *const *>(b);
  return ia->id - ib->id;
}

int compare_never(const void *, const void *)
{
  ADD_FAILURE() << "comparison called";
  return 0;
}

TEST_F(GenlistTest, SortKeepsLinksAndOrdersElements)
{
  struct genlist l;
  // The 3 comes twice, as the same pointer held by two links; sorting must keep both.
  for (int id : {5, 3, 9, 0, 7, 3}) {
    genlist_insert(&l, &items[id], -1);
  }
  const genlist_link *first = l.head_link;
  genlist_sort(&l, compare_items);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{0, 3, 3, 5, 7, 9}));
  EXPECT_EQ(l.head_link, first); // the links stay, only data moves

  // A longer list than the scratch array had, then release it.
  struct genlist big;
  // 7 and 10 have no common factor, so every ten steps (i * 7) % 10 takes each id once, and 40
  // steps give each id four times.
  for (int i = 0; i < 40; i++) {
    genlist_insert(&big, &items[(i * 7) % 10], 0);
  }
  genlist_sort(&big, compare_items);
  for (int i = 0; i < 40; i++) {
    // With four of each id, sorted position i holds id i / 4: positions 12 to 15 hold 3.
    EXPECT_EQ(static_cast<item *>(genlist_get(&big, i))->id, i / 4);
  }
  // Passing no comparison must leave the elements as they are, so 0 is still in front.
  genlist_sort(&big, nullptr);
  EXPECT_EQ(static_cast<item *>(genlist_get(&big, 0))->id, 0);
}

// Lists of no and of one element are already in order, so the comparison must not be called.
TEST_F(GenlistTest, SortOfShortListsDoesNotCompare)
{
  struct genlist l;
  genlist_sort(&l, compare_never);
  genlist_insert(&l, &items[4], 0);
  genlist_sort(&l, compare_never);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{4}));
}

TEST_F(GenlistTest, MoveRehomesTheSentinel)
{
  struct genlist a;
  for (int i = 0; i < 3; i++) {
    genlist_insert(&a, &items[i], -1);
  }
  // The sentinel is part of the object and so gets a new address in b. The outer links must be
  // turned to it, or they would still point into a.
  struct genlist b(std::move(a));
  EXPECT_EQ(ids_of(&b), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(b.head_link->prev, &b.null_link);
  EXPECT_EQ(b.tail_link->next, &b.null_link);
  EXPECT_EQ(genlist_size(&a), 0);
  EXPECT_EQ(a.head_link, &a.null_link);

  // Move assignment drops what the target held.
  struct genlist c;
  genlist_insert(&c, &items[8], 0);
  c = std::move(b);
  EXPECT_EQ(ids_of(&c), (std::vector<int>{0, 1, 2}));
  // Appending and removing the head both work next to the sentinel, so they would show links left
  // pointing at the old list.
  genlist_insert(&c, &items[9], -1);
  genlist_unlink(&c, &items[0]);
  EXPECT_EQ(ids_of(&c), (std::vector<int>{1, 2, 9}));

  // Moving an empty list, and onto itself.
  struct genlist d;
  c = std::move(d);
  EXPECT_EQ(genlist_size(&c), 0);
  genlist_insert(&c, &items[5], 0);
  // A move onto itself must keep the element; emptying the target first would lose it.
  genlist_move(&c, &c);
  EXPECT_EQ(ids_of(&c), (std::vector<int>{5}));
}

// Records holding typed lists can be shifted in an array, as a table of
// slots does when one is removed.
struct holder {
  int no;
  struct item_list items;
};

TEST_F(GenlistTest, RecordsWithTypedListsMove)
{
  // A member-wise copy would leave two lists sharing the same links, so holders can be moved but
  // not copied.
  static_assert(!std::is_copy_constructible_v<holder>);
  static_assert(std::is_move_assignable_v<holder>);
  std::vector<holder> slots(3);
  for (int s = 0; s < 3; s++) {
    slots[s].no = s;
    item_list_insert_back(&slots[s].items, &items[2 * s]);
    item_list_insert_back(&slots[s].items, &items[2 * s + 1]);
  }
  // Removes slot 0 by moving each later slot down one: slot 0 takes items 2 and 3, slot 1 takes 4
  // and 5. The last slot is then a moved-from leftover and is popped.
  for (int s = 0; s < 2; s++) {
    slots[s] = std::move(slots[s + 1]);
  }
  slots.pop_back();
  EXPECT_EQ(ids_of(&slots[0].items), (std::vector<int>{2, 3}));
  EXPECT_EQ(ids_of(&slots[1].items), (std::vector<int>{4, 5}));
  slots.reserve(100); // reallocation moves every element again
  EXPECT_EQ(ids_of(&slots[1].items), (std::vector<int>{4, 5}));
}

TEST_F(GenlistTest, TypedListOperations)
{
  struct item_list l;
  item_list_init(&l);
  item_list_insert(&l, &items[1]);
  // The plain insert puts elements in front, so 1, then 0, then 2 at the back gives 0 1 2.
  item_list_insert(&l, &items[0]);
  item_list_insert_back(&l, &items[2]);
  EXPECT_EQ(item_list_size(&l), 3);
  EXPECT_EQ(item_list_get(&l, 0), &items[0]);
  EXPECT_EQ(item_list_get(&l, -1), &items[2]);
  EXPECT_EQ(item_list_get(&l, 3), nullptr);
  item_list_unlink(&l, &items[1]);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{0, 2}));
  item_list_insert(&l, &items[7]);
  item_list_sort(&l, compare_items);
  EXPECT_EQ(ids_of(&l), (std::vector<int>{0, 2, 7}));
  item_list_unlink_all(&l);
  EXPECT_EQ(item_list_size(&l), 0);
}

TEST_F(GenlistTest, IterationSurvivesUnlinkingTheCurrentElement)
{
  struct item_list l;
  for (int i = 0; i < 6; i++) {
    item_list_insert_back(&l, &items[i]);
  }
  std::vector<int> seen;
  // The loop must have the next link in hand before the body runs, because unlinking p takes away
  // the link it stands on. All six ids are still seen while the even ones go.
  item_list_iterate(l, p) {
    seen.push_back(p->id);
    if (p->id % 2 == 0) {
      item_list_unlink(&l, p);
    }
  } item_list_iterate_end;
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ids_of(&l), (std::vector<int>{1, 3, 5}));

  // Through a pointer, nested, with continue and break.
  struct item_list *pl = &l;
  std::vector<std::pair<int, int>> pairs;
  // The list is now 1 3 5. The outer loop skips 3, and the inner break at 5 ends only the inner
  // loop, so 1 and 5 are each paired with 1 and 3.
  item_list_iterate(pl, a) {
    if (a->id == 3) {
      continue;
    }
    item_list_iterate(pl, b) {
      if (b->id > 3) {
        break;
      }
      pairs.emplace_back(a->id, b->id);
    } item_list_iterate_end;
  } item_list_iterate_end;
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{
                       {1, 1}, {1, 3}, {5, 1}, {5, 3}}));

  // Over an empty list and a plain genlist.
  struct item_list empty;
  item_list_iterate(empty, p) {
    ADD_FAILURE() << p->id;
  } item_list_iterate_end;
  int n = 0;
  // The typed list keeps its genlist in the member list, which the underlying macro can walk
  // directly; the ids add up to 1 + 3 + 5 = 9.
  TYPED_LIST_ITERATE(struct item, l.list, p) {
    n += p->id;
  }
  LIST_ITERATE_END;
  EXPECT_EQ(n, 9);
}

} // namespace
