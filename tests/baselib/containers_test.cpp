/*
 * Exercises the chunked deque, the lists, sets, indexes and the text builder through their public
 * calls. Deque items are small integers cast to pointers by P and read back by V, so a value
 * identifies its item and nothing is allocated for it. Fixed scenarios pin exact positions, chunk
 * sizes and deletion order, while two randomized tests run the same steps on a standard container
 * and compare, with fixed seeds so that a failure repeats. Reading a deque through Items moves its
 * cursor, so scenarios that go on from a given position set it again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "baselib/keldeque.h"
#include "baselib/kellist.h"
#include "baselib/mstrbuff.h"
#include "rtl/exception.h"

namespace {

// The pointers are labels and must not be dereferenced. P(0) is a null pointer, so item 0 looks
// the same as the null an empty deque returns.
void* P(int v) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(v)); }
int V(void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }

// The items of a deque in order, read by position.
std::vector<int> Items(TKelDeque& d) {
  std::vector<int> out;
  for (int i = 0; i < d.GetCount(); ++i) {
    d.SetCurrentPosition(i);
    out.push_back(V(d.GetCurrentData()));
  }
  return out;
}

std::vector<int> ChunkSizes(const TKelDeque& d) {
  std::vector<int> out;
  for (int i = 0; i < d.GetChunkCount(); ++i) out.push_back(d.GetChunkSize(i));
  return out;
}

// Every chunk holds 1..capacity items and together they hold all items.
void ExpectChunksSound(const TKelDeque& d) {
  int total = 0;
  for (int size : ChunkSizes(d)) {
    EXPECT_GE(size, 1);
    EXPECT_LE(size, d.GetChunkCapacity());
    total += size;
  }
  // The sum catches an item lost or counted twice when chunks split or merge, which the bounds on
  // single chunks would miss.
  EXPECT_EQ(total, d.GetCount());
}

TEST(KelDeque, AppendedItemsKeepOrderAndChunkBounds) {
  struct Case {
    int capacity, count;
  };
  for (Case c : {Case{2, 5}, Case{3, 10}, Case{1, 4}, Case{200, 1000}}) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", count " << c.count);
    TKelDeque d(c.capacity);
    std::vector<int> expected;
    for (int i = 0; i < c.count; ++i) {
      d.DoInsertAfterCurrent(P(i + 1));
      expected.push_back(i + 1);
      // The cursor follows the new item, which is why repeated insertion after the current one
      // appends in order.
      EXPECT_EQ(d.GetCurrentPosition(), i);
    }
    EXPECT_EQ(Items(d), expected);
    ExpectChunksSound(d);
    // Fewer chunks could not hold the items: 5 items at capacity 2 need more than 4 / 2 = 2
    // chunks. Capacity 1 is reckoned as 2 here, so its 4 items need more than 3 / 2 = 1.
    EXPECT_GT(d.GetChunkCount(), (c.count - 1) / std::max(c.capacity, 2));
  }
}

TEST(KelDeque, EmptyDequeAnswersNeutrally) {
  TKelDeque d(4);
  EXPECT_TRUE(d.GetIsEmpty());
  EXPECT_EQ(d.GetCurrentPosition(), -1);
  EXPECT_EQ(d.GetCurrentData(), nullptr);
  // With no items, moving, deleting and exchanging must all do nothing and leave the position at
  // -1.
  d.SetCurrentPosition(3);
  d.DoDeleteCurrent();
  d.Exchange(1);
  EXPECT_EQ(d.GetCurrentPosition(), -1);
  EXPECT_EQ(d.DoCompareAB(P(1), P(2)), 0);  // no comparison assigned
  // The first insertion has no current item to go before, yet it must succeed.
  d.DoInsertBeforeCurrent(P(7));
  EXPECT_EQ(Items(d), std::vector<int>{7});
}

TEST(KelDeque, PositionIsClamped) {
  TKelDeque d(3);
  // Item values equal their positions, so one expected number checks both the clamped position and
  // the data found there.
  for (int i = 0; i < 8; ++i) d.DoInsertAfterCurrent(P(i));
  struct Case {
    int asked, got;
  };
  for (Case c : {Case{-5, 0}, Case{0, 0}, Case{4, 4}, Case{7, 7}, Case{8, 7}, Case{1000, 7}}) {
    d.SetCurrentPosition(c.asked);
    EXPECT_EQ(d.GetCurrentPosition(), c.got) << c.asked;
    EXPECT_EQ(V(d.GetCurrentData()), c.got);
  }
}

TEST(KelDeque, FarJumpsLandOnTheRightItem) {
  // Built from the back to the front, so the cursor has never been near
  // the end before the jumps.
  const int count = 2000;
  TKelDeque d(3);
  // Inserting before the cursor puts each item at the front; counting down therefore makes every
  // value equal its final position.
  for (int i = count - 1; i >= 0; --i) d.DoInsertBeforeCurrent(P(i));
  const int route[] = {1998, 1, 1999, 1000, 3, 1001, 1998, 0, 1500, 1000, 1999, 1500, 10, 11};
  // The second pass calls SaveAccelerator after each jump. The same route must give the same
  // answers whether or not earlier places have been remembered.
  for (int pass = 0; pass < 2; ++pass) {
    for (int n : route) {
      d.SetCurrentPosition(n);
      ASSERT_EQ(d.GetCurrentPosition(), n);
      ASSERT_EQ(V(d.GetCurrentData()), n) << "pass " << pass;
      if (pass == 1) d.SaveAccelerator();
    }
  }
}

TEST(KelDeque, DeleteMovesCursorToFollowerOrNewLastAndHandsOutItems) {
  TKelDeque d(3);
  std::vector<int> deleted;
  // The handler records the order in which items are handed out, so the test can tell which item
  // went and not just how many.
  d.OnDeleteData = [&](TKelDeque* sender, void* item) {
    EXPECT_EQ(sender, &d);
    deleted.push_back(V(item));
  };
  for (int i = 1; i <= 6; ++i) d.DoInsertAfterCurrent(P(i));
  // Deleting position 2 of 1..6 removes 3, and its follower 4 moves up under the cursor. Position
  // 4 of the remaining 1, 2, 4, 5, 6 is then 6; it has no follower, so the cursor falls back to 5
  // at position 3.
  d.SetCurrentPosition(2);
  d.DoDeleteCurrent();
  EXPECT_EQ(V(d.GetCurrentData()), 4);
  EXPECT_EQ(d.GetCurrentPosition(), 2);
  d.SetCurrentPosition(4);
  d.DoDeleteCurrent();  // the last one
  EXPECT_EQ(V(d.GetCurrentData()), 5);
  EXPECT_EQ(d.GetCurrentPosition(), 3);
  EXPECT_EQ(deleted, (std::vector<int>{3, 6}));

  // Clear hands out the rest from the last backwards.
  deleted.clear();
  d.Clear();
  EXPECT_EQ(deleted, (std::vector<int>{5, 4, 2, 1}));
  EXPECT_EQ(d.GetCurrentPosition(), -1);
  EXPECT_EQ(d.GetChunkCount(), 0);
}

TEST(KelDeque, DeletingEverythingFromTheMiddleEmptiesTheDeque) {
  for (int capacity : {2, 5, 16}) {
    TKelDeque d(capacity);
    int deleted = 0;
    d.OnDeleteData = [&](TKelDeque*, void*) { ++deleted; };
    for (int i = 0; i < 50; ++i) d.DoInsertAfterCurrent(P(i));
    while (!d.GetIsEmpty()) {
      // Half the count is a valid position down to the last item, where 1 / 2 gives 0. Working
      // from the middle makes the chunks shrink on both sides of the cursor instead of at one end.
      d.SetCurrentPosition(d.GetCount() / 2);
      d.DoDeleteCurrent();
      ExpectChunksSound(d);
    }
    EXPECT_EQ(deleted, 50);
    EXPECT_EQ(d.GetCurrentPosition(), -1);
    EXPECT_EQ(d.GetCurrentData(), nullptr);
    EXPECT_EQ(d.GetChunkCount(), 0);
  }
}

TEST(KelDeque, DestructorHandsOutRemainingItems) {
  // The counter lives outside the block because the handler still writes to it while the deque is
  // being destroyed.
  int deleted = 0;
  {
    TKelDeque d(2);
    d.OnDeleteData = [&](TKelDeque*, void*) { ++deleted; };
    for (int i = 0; i < 7; ++i) d.DoInsertBeforeCurrent(P(i));
  }
  EXPECT_EQ(deleted, 7);
}

TEST(KelDeque, InsertAtChunkBorderUsesTheSmallerNeighbour) {
  TKelDeque d(4);
  for (int i = 1; i <= 5; ++i) d.DoInsertAfterCurrent(P(i));
  // The fifth item split the full chunk: the new chunk took the last two.
  EXPECT_EQ(ChunkSizes(d), (std::vector<int>{3, 2}));
  EXPECT_EQ(d.GetCurrentPosition(), 4);

  d.SetCurrentPosition(2);  // last of the first chunk; the next one is smaller
  // Between 3 and 4 the new item could end the first chunk or begin the second. The second holds 2
  // against 3, so it takes the item and the sizes become 3 and 3.
  d.DoInsertAfterCurrent(P(31));
  EXPECT_EQ(ChunkSizes(d), (std::vector<int>{3, 3}));
  EXPECT_EQ(d.GetCurrentPosition(), 3);

  d.SetCurrentPosition(3);  // first of the second chunk; the previous one is not smaller
  // Both chunks hold 3, and a tie keeps the item in the cursor's own chunk, giving 3 and 4.
  d.DoInsertBeforeCurrent(P(32));
  EXPECT_EQ(ChunkSizes(d), (std::vector<int>{3, 4}));

  d.SetCurrentPosition(3);  // now the previous chunk is smaller
  // The previous chunk now holds 3 against 4, so the item goes to its end although the cursor
  // stood in the second chunk. The item's position is 3 in either case; the chunk sizes alone show
  // where it was stored.
  d.DoInsertBeforeCurrent(P(33));
  EXPECT_EQ(ChunkSizes(d), (std::vector<int>{4, 4}));
  EXPECT_EQ(d.GetCurrentPosition(), 3);
  EXPECT_EQ(Items(d), (std::vector<int>{1, 2, 3, 33, 32, 31, 4, 5}));

  // An insertion into a full chunk splits it; the cursor stays on the new item.
  d.SetCurrentPosition(1);
  // The full chunk 1, 2, 3, 33 becomes 1, 34, 2 and 3, 33, while the second chunk keeps its four
  // items.
  d.DoInsertBeforeCurrent(P(34));
  EXPECT_EQ(ChunkSizes(d), (std::vector<int>{3, 2, 4}));
  EXPECT_EQ(V(d.GetCurrentData()), 34);
  EXPECT_EQ(d.GetCurrentPosition(), 1);
}

TEST(KelDeque, DeletionMergesSmallNeighbours) {
  TKelDeque d(8);
  for (int i = 0; i < 20; ++i) d.DoInsertAfterCurrent(P(i));
  // Deleting at position 1 removes 1 to 16 in turn and spares item 0, which leaves 0, 17, 18 and
  // 19 spread over what were several chunks.
  while (d.GetCount() > 4) {
    d.SetCurrentPosition(1);
    d.DoDeleteCurrent();
  }
  // Four items fit in half a chunk: they end up in one.
  EXPECT_EQ(ChunkSizes(d), std::vector<int>{4});
  EXPECT_EQ(Items(d), (std::vector<int>{0, 17, 18, 19}));
}

TEST(KelDeque, ExchangeSwapsWithCursorAndMovesIt) {
  TKelDeque d(2);
  for (int i = 0; i < 6; ++i) d.DoInsertAfterCurrent(P(i));
  d.SetCurrentPosition(1);
  // The cursor stays with the item it was on: item 1 moves from position 1 to 4, and item 4 takes
  // its old place.
  d.Exchange(4);
  EXPECT_EQ(d.GetCurrentPosition(), 4);
  EXPECT_EQ(Items(d), (std::vector<int>{0, 4, 2, 3, 1, 5}));
  d.SetCurrentPosition(2);
  d.Exchange(99);  // clamped to the last
  EXPECT_EQ(Items(d), (std::vector<int>{0, 4, 5, 3, 1, 2}));
  d.SetCurrentPosition(3);
  // Exchanging an item with itself must leave the order alone.
  d.Exchange(3);
  EXPECT_EQ(Items(d), (std::vector<int>{0, 4, 5, 3, 1, 2}));
}

TEST(KelDeque, FindPositionInSortedSequence) {
  // Even numbers 0..58 in chunks of up to 4.
  TKelDeque d(4);
  // The handler returns its answer through r. Subtracting the two comparisons yields -1, 0 or 1
  // and cannot overflow as a difference of the values could.
  d.OnCompareAB = [](TKelDeque*, int& r, void* a, void* b) { r = (V(a) > V(b)) - (V(a) < V(b)); };
  for (int i = 0; i < 30; ++i) d.DoInsertAfterCurrent(P(2 * i));
  // Where an absent item lies between two chunks, the search may stop on
  // either side of the border: check the insertion point it gives.
  struct Case {
    int start, sought;
    bool found;
    int index;  // position of the equal item, or where the sought one belongs
  };
  // Start positions at both ends and in between make the search travel in both directions. The
  // absent values cover the front (-1 belongs at 0), the end (59 belongs at 30, one past the last
  // item) and gaps between items.
  const Case cases[] = {
      {0, 0, true, 0},   {29, 0, true, 0},   {0, 58, true, 29},  {15, 30, true, 15}, {0, 31, false, 16},
      {29, 31, false, 16}, {10, -1, false, 0}, {10, 59, false, 30}, {0, 57, false, 29}, {29, 1, false, 1},
      {3, 9, false, 5},  {3, 15, false, 8},  {20, 23, false, 12}, {20, 24, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sought << " from " << c.start);
    d.SetCurrentPosition(c.start);
    int result = d.DoFindPosition(P(c.sought));
    int pos = d.GetCurrentPosition();
    if (c.found) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(pos, c.index);
    } else {
      ASSERT_NE(result, 0);
      // Result 1 means the cursor stopped on a larger item, so the sought one belongs at that
      // position; otherwise it belongs just after. For 31, stopping on 32 gives 16 directly, and
      // stopping on 30 gives 15 + 1 = 16.
      EXPECT_EQ(result == 1 ? pos : pos + 1, c.index);
    }
  }
}

// Random insertions, deletions, jumps and exchanges, checked step by step
// against a vector.
TEST(KelDeque, MatchesVectorModel) {
  for (int capacity : {2, 3, 7, 64}) {
    SCOPED_TRACE(testing::Message() << "capacity " << capacity);
    // Adding the capacity gives each round its own sequence, yet the same one on each run.
    std::mt19937 rng(20261218u + static_cast<unsigned>(capacity));
    std::vector<int> model;
    std::vector<int> deleted_model, deleted;  // declared first: outlive the deque
    TKelDeque d(capacity);
    d.OnDeleteData = [&](TKelDeque*, void* item) { deleted.push_back(V(item)); };
    int cursor = -1;
    int next_id = 1;
    // Answers 0 to n - 1 and needs n above zero, since the remainder by zero is undefined. An
    // empty model therefore goes straight to the insertion branch.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 20000; ++step) {
      int op = pick(100);
      // Of 100 draws, 30 insert, 25 delete, 30 move, 10 exchange and 5 replace. Insertions
      // outnumber deletions, so the deque tends to grow and the far jumps get longer.
      if (model.empty() || op < 30) {
        int id = next_id++;
        if (!model.empty()) d.SetCurrentPosition(cursor = pick(static_cast<int>(model.size())));
        if (op % 2 == 0 || model.empty()) {
          d.DoInsertBeforeCurrent(P(id));
          // From the empty state the cursor is -1, and begin() - 1 would be no valid iterator, so
          // it has to become 0 before the model inserts.
          if (model.empty()) cursor = 0;
          model.insert(model.begin() + cursor, id);
        } else {
          d.DoInsertAfterCurrent(P(id));
          // The cursor is advanced first because the new item goes behind the current one and
          // becomes current itself.
          model.insert(model.begin() + ++cursor, id);
        }
      } else if (op < 55) {
        d.SetCurrentPosition(cursor = pick(static_cast<int>(model.size())));
        deleted_model.push_back(model[static_cast<std::size_t>(cursor)]);
        d.DoDeleteCurrent();
        model.erase(model.begin() + cursor);
        // Deleting the last item steps back to the new last one. If it was the sole item, the
        // cursor becomes -1, as the deque reports when empty.
        if (cursor == static_cast<int>(model.size())) --cursor;
      } else if (op < 85) {
        // Mostly short moves, sometimes far jumps that remember chunks.
        int size = static_cast<int>(model.size());
        // Draws 55 to 74 move by -20 to +20 from the cursor, and 75 to 84 aim at -5 to size + 4.
        // Both can leave the range, so the model clamps the target just as the deque must.
        int target = op < 75 ? cursor + pick(41) - 20 : pick(size + 10) - 5;
        d.SetCurrentPosition(target);
        cursor = std::clamp(target, 0, size - 1);
        if (op % 3 == 0) d.SaveAccelerator();
      } else if (op < 95) {
        int n = pick(static_cast<int>(model.size()));
        d.Exchange(n);
        std::swap(model[static_cast<std::size_t>(cursor)], model[static_cast<std::size_t>(n)]);
        cursor = n;
      } else {
        d.SetCurrentPosition(cursor);
        int id = next_id++;
        // Replacing data must not hand the old item to OnDeleteData. The model logs no deletion
        // here, so a call would show in the final comparison.
        d.SetCurrentData(P(id));
        model[static_cast<std::size_t>(cursor)] = id;
      }
      ASSERT_EQ(d.GetCount(), static_cast<int>(model.size())) << "step " << step;
      ASSERT_EQ(d.GetCurrentPosition(), cursor) << "step " << step;
      if (cursor >= 0) {
        ASSERT_EQ(V(d.GetCurrentData()), model[static_cast<std::size_t>(cursor)]) << "step " << step;
      }
      // The full comparison walks the whole deque, so it runs once in 1000 steps, and the cursor
      // Items moved is put back for the next step.
      if (step % 1000 == 999) {
        ASSERT_EQ(Items(d), model) << "step " << step;
        ExpectChunksSound(d);
        d.SetCurrentPosition(cursor);
      }
    }
    // Compared while the deque still exists, because its destructor goes on to add the remaining
    // items to the same vector.
    EXPECT_EQ(deleted, deleted_model);
  }
}

// --- Lists -----------------------------------------------------------------

TEST(KelList, PositionalInsertDeleteAndHandler) {
  TKelList list(2);
  int a = 1, b = 2, c = 3, e = 4;
  std::vector<void*> removed;
  list.OnDeleteItem = [&](TKelList* sender, void* item) {
    EXPECT_EQ(sender, &list);
    removed.push_back(item);
  };
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&c), 1);
  EXPECT_EQ(list.Insert(1, &b), 1);
  // An insertion index past the end appends, and the returned index tells where the item really
  // went: 50 becomes 3.
  EXPECT_EQ(list.Insert(50, &e), 3);
  // The same pointer goes in a second time, since a list, unlike the sets, keeps duplicates.
  EXPECT_EQ(list.Insert(0, &e), 0);
  ASSERT_EQ(list.GetCount(), 5);
  const std::vector<void*> expected{&e, &a, &b, &c, &e};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItems(i), expected[static_cast<std::size_t>(i)]);
  list.Exchange(1, 3);
  EXPECT_EQ(list.GetItems(1), &c);
  EXPECT_EQ(list.GetItems(3), &a);
  list.Delete(0);
  list.Delete(list.GetCount() - 1);
  EXPECT_EQ(removed, (std::vector<void*>{&e, &e}));
  list.Clear();
  EXPECT_TRUE(list.GetIsEmpty());
  // Two items came from Delete and the remaining three from Clear, so the handler must have run
  // for both ways of removal.
  EXPECT_EQ(removed.size(), 5u);
}

TEST(KelList, IndexOutsideRaisesListError) {
  TKelList list(4);
  TKelListOfIntegers ints(4);
  int x = 0;
  list.Add(&x);
  ints.Add(1);
  // With one item in each list, 0 is the sole valid index; 1 is the nearest one beyond the end.
  for (int i : {-1, 1, 7}) {
    EXPECT_THROW(list.GetItems(i), rtl::EListError);
    EXPECT_THROW(list.Delete(i), rtl::EListError);
    EXPECT_THROW(list.Exchange(0, i), rtl::EListError);
    EXPECT_THROW(ints.SetValues(i, 5), rtl::EListError);
  }
  // Caught by hand because the message is checked too: it has to name the offending index.
  try {
    ints.GetValues(3);
    FAIL();
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (3)");
  }
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(ints.GetValues(0), 1);
}

TEST(KelListOfIntegers, InsertSetCopyAndAppend) {
  TKelListOfIntegers list(2);
  for (int v : {10, 20, 30}) list.Add(v);
  EXPECT_EQ(list.Insert(100, 40), 3);
  EXPECT_EQ(list.Insert(1, 15), 1);
  list.SetValues(0, -10);
  std::vector<int> got;
  for (int i = 0; i < list.GetCount(); ++i) got.push_back(list.GetValues(i));
  EXPECT_EQ(got, (std::vector<int>{-10, 15, 20, 30, 40}));

  TKelListOfIntegers copy(3);
  copy.Add(99);
  // Copying replaces what the target held, so the 99 must be gone. The two lists also differ in
  // the number they were constructed with, which must not affect the result.
  copy.CopyList(list);
  // Source and target are the same list, so the addition has to stop at the five original values
  // instead of following its own growth.
  copy.AddList(copy);  // doubles itself
  ASSERT_EQ(copy.GetCount(), 10);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(copy.GetValues(i), got[static_cast<std::size_t>(i)]);
    EXPECT_EQ(copy.GetValues(i + 5), got[static_cast<std::size_t>(i)]);
  }
  // Deleting from the source afterwards shows that the copy holds its own values.
  list.Delete(1);
  EXPECT_EQ(list.GetValues(1), 20);
  EXPECT_EQ(copy.GetValues(1), 15);
}

// --- Sets ------------------------------------------------------------------

// Random additions and removals against std::set; the lookups are checked
// with and without the snapshot array.
TEST(KelSetOfIntegers, MatchesStdSet) {
  for (bool with_tab : {false, true}) {
    SCOPED_TRACE(with_tab ? "with snapshot" : "without snapshot");
    std::mt19937 rng(4242u);
    TKelSetOfIntegers set(5);
    std::set<int> model;
    for (int round = 0; round < 40; ++round) {
      for (int k = 0; k < 50; ++k) {
        // Values run from -200 to 199, few enough that repeated additions and removals of absent
        // values both occur often.
        int v = static_cast<int>(rng() % 400) - 200;
        if (rng() % 3 == 0) {
          EXPECT_EQ(set.Remove(v), model.erase(v) == 1);
        } else {
          EXPECT_EQ(set.Add(v), model.insert(v).second);
        }
      }
      ASSERT_EQ(set.GetCount(), static_cast<int>(model.size()));
      if (with_tab) {
        // The snapshot is rebuilt after each round of changes, because a change discards it. A set
        // of fewer than two values is expected to have none.
        set.BuildTab();
        EXPECT_EQ(set.HasTab(), model.size() > 1);
      }
      std::vector<int> sorted(model.begin(), model.end());
      for (int i = 0; i < set.GetCount(); ++i) ASSERT_EQ(set.GetValues(i), sorted[static_cast<std::size_t>(i)]);
      // The probes reach past both ends of the value range, so neighbours are also asked for where
      // there is none.
      for (int v = -205; v <= 205; v += 3) {
        auto it = model.find(v);
        EXPECT_EQ(set.IndexOf(v), it == model.end() ? -1 : static_cast<int>(std::distance(model.begin(), it)));
        EXPECT_EQ(set.Contains(v), it != model.end());
        // GetNext and GetPrevious take the starting value and return the neighbour in the same
        // variable. On failure it must keep the starting value, which need not be in the set.
        int next = v;
        auto above = model.upper_bound(v);
        EXPECT_EQ(set.GetNext(next), above != model.end()) << v;
        EXPECT_EQ(next, above != model.end() ? *above : v);
        int previous = v;
        // The element before lower_bound is the greatest one strictly below v, just as upper_bound
        // gives the smallest strictly above it.
        auto below = model.lower_bound(v);
        bool has_below = below != model.begin();
        EXPECT_EQ(set.GetPrevious(previous), has_below) << v;
        EXPECT_EQ(previous, has_below ? *std::prev(below) : v);
      }
    }
  }
}

TEST(KelSetOfIntegers, EndsDuplicatesAndSetOperations) {
  TKelSetOfIntegers set(3);
  int v = 0;
  EXPECT_FALSE(set.GetFirst(v));
  EXPECT_FALSE(set.GetLast(v));
  EXPECT_FALSE(set.GetNext(v));
  // The start value 7 shows that a search in an empty set really writes -1 to the position.
  int pos = 7;
  EXPECT_EQ(set.FindPositionInTab(pos, 1), -1);
  EXPECT_EQ(pos, -1);

  for (int x : {5, 1, 9, 5, 3}) set.Add(x);
  EXPECT_EQ(set.GetCount(), 4);
  ASSERT_TRUE(set.GetFirst(v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(set.GetPrevious(v));
  ASSERT_TRUE(set.GetLast(v));
  EXPECT_EQ(v, 9);
  EXPECT_FALSE(set.GetNext(v));
  EXPECT_EQ(v, 9);

  set.BuildTab();
  struct Case {
    int v, result, pos;
  };
  // The set is 1, 3, 5, 9. Looking for 4 stops on the larger 5 at position 2 with result 1; 10
  // lies beyond the end and stops on 9 at position 3 with -1.
  for (Case c : {Case{1, 0, 0}, Case{9, 0, 3}, Case{4, 1, 2}, Case{0, 1, 0}, Case{10, -1, 3}}) {
    EXPECT_EQ(set.FindPositionInTab(pos, c.v), c.result) << c.v;
    EXPECT_EQ(pos, c.pos) << c.v;
  }
  set.Delete(0);  // a change discards the snapshot
  EXPECT_FALSE(set.HasTab());
  EXPECT_EQ(set.IndexOf(1), -1);
  EXPECT_EQ(set.IndexOf(3), 0);

  TKelSetOfIntegers other(2);
  for (int x : {2, 3, 4}) other.Add(x);
  TKelSetOfIntegers copy(4);
  copy.CopySet(set);
  // The set now holds 3, 5, 9, and the shared 3 must appear once in the union with 2, 3, 4.
  copy.AddSet(other);
  std::vector<int> got;
  for (int i = 0; i < copy.GetCount(); ++i) got.push_back(copy.GetValues(i));
  EXPECT_EQ(got, (std::vector<int>{2, 3, 4, 5, 9}));
  copy.RemoveSet(set);
  got.clear();
  for (int i = 0; i < copy.GetCount(); ++i) got.push_back(copy.GetValues(i));
  EXPECT_EQ(got, (std::vector<int>{2, 4}));
  // The set shrinks while it serves as its own list of values to remove, and must still end up
  // empty.
  copy.RemoveSet(copy);
  EXPECT_TRUE(copy.GetIsEmpty());
}

TEST(KelSetOfCoords, OrderUniquenessNavigationAndExtraction) {
  TKelSetOfCoords set(2);
  struct XY {
    int x, y;
  };
  const XY added[] = {{2, 5}, {1, 9}, {2, 1}, {1, 9}, {3, 5}, {2, 3}, {-1, 5}};
  for (XY p : added) set.Add(p.x, p.y);
  // Pairs are ordered by x and then by y, and the repeated (1, 9) counts once.
  const XY sorted[] = {{-1, 5}, {1, 9}, {2, 1}, {2, 3}, {2, 5}, {3, 5}};
  ASSERT_EQ(set.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    int x = 0, y = 0;
    ASSERT_TRUE(set.GetValues(i, x, y));
    EXPECT_EQ(x, sorted[i].x);
    EXPECT_EQ(y, sorted[i].y);
    EXPECT_EQ(set.IndexOf(x, y), i);
  }
  int x = 0, y = 0;
  // A position past the end is answered with false here, where the lists raise an error.
  EXPECT_FALSE(set.GetValues(6, x, y));
  EXPECT_FALSE(set.Contains(2, 2));

  // Walking forwards and backwards through the order, also from absent pairs.
  x = 1, y = 9;
  ASSERT_TRUE(set.GetNext(x, y));
  // Packing the pair as x * 100 + y checks both parts in one comparison: 201 stands for (2, 1).
  EXPECT_EQ(x * 100 + y, 201);
  x = 2, y = 4;
  ASSERT_TRUE(set.GetNext(x, y));
  EXPECT_EQ(x * 100 + y, 205);
  ASSERT_TRUE(set.GetPrevious(x, y));
  EXPECT_EQ(x * 100 + y, 203);
  x = 3, y = 5;
  EXPECT_FALSE(set.GetNext(x, y));
  ASSERT_TRUE(set.GetFirst(x, y));
  EXPECT_FALSE(set.GetPrevious(x, y));
  // The pair is still (-1, 5), packed as -100 + 5 = -95, so the failed step backwards left both
  // variables alone.
  EXPECT_EQ(x * 100 + y, -95);

  TKelSetOfIntegers xs(4), ys(4);
  // Collects the x of the pairs whose y is 5, giving -1, 2 and 3; the call for x = 2 below gives
  // the y values 1, 3 and 5.
  set.ExtractSetOfX(xs, 5);
  ASSERT_EQ(xs.GetCount(), 3);
  EXPECT_EQ(xs.GetValues(0), -1);
  EXPECT_EQ(xs.GetValues(2), 3);
  set.ExtractSetOfY(2, ys);
  ASSERT_EQ(ys.GetCount(), 3);
  EXPECT_EQ(ys.GetValues(1), 3);

  TKelSetOfCoords other(3);
  other.AddSetOfX(xs, 7);
  other.AddSetOfY(2, ys);
  EXPECT_EQ(other.GetCount(), 6);
  EXPECT_TRUE(other.Contains(-1, 7));
  EXPECT_TRUE(other.Contains(2, 1));
  // Of the six pairs, the three with x = 2 and y of 1, 3 or 5 are also in set and go; those with y
  // = 7 stay. Set then loses (2, 3) and keeps five, so the final union has 5 + 3 = 8.
  other.RemoveSet(set);
  EXPECT_EQ(other.GetCount(), 3);
  EXPECT_TRUE(set.Remove(2, 3));
  EXPECT_FALSE(set.Remove(2, 3));
  TKelSetOfCoords copy(5);
  copy.CopySet(set);
  copy.AddSet(other);
  EXPECT_EQ(copy.GetCount(), 8);
}

// --- Indexes ---------------------------------------------------------------

TEST(KelIndex, IntegerIndexKeepsFirstValueAndLooksUp) {
  TKelIntegerIndex index(3);
  EXPECT_TRUE(index.Add(3, 10));
  // A second value for an existing key is refused and does not overwrite the first, so key 3 keeps
  // 10.
  EXPECT_FALSE(index.Add(3, 20));
  for (int k : {8, -2, 5, 1}) index.Add(k, k * 100);
  ASSERT_EQ(index.GetCount(), 5);
  const int keys[] = {-2, 1, 3, 5, 8};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(index.GetKeys(i), keys[i]);
  int value = 0;
  EXPECT_TRUE(index.Contains(3, value));
  EXPECT_EQ(value, 10);
  EXPECT_EQ(index.IndexOf(5, value), 3);
  EXPECT_EQ(value, 500);
  // The preset -1 shows that a lookup of an absent key leaves the caller's value untouched.
  value = -1;
  EXPECT_EQ(index.IndexOf(4, value), -1);
  EXPECT_EQ(value, -1);
  index.SetPointers(0, 77);
  EXPECT_EQ(index.GetPointers(0), 77);
  EXPECT_TRUE(index.Remove(1));
  EXPECT_FALSE(index.Remove(1));
  EXPECT_FALSE(index.Contains(1));
  // After key 1 is removed, deleting position 0 takes -2 and leaves 3, 5, 8, so index 3 is just
  // past the end.
  index.Delete(0);
  EXPECT_EQ(index.GetKeys(0), 3);
  EXPECT_THROW(index.GetKeys(3), rtl::EListError);
}

TEST(KelIndex, PointerIndexHoldsCallersPointers) {
  // Sized once and not grown later, so the addresses given to the index stay valid; the integers
  // belong to this vector.
  std::vector<int> values(200);
  TKelPointerIndex index(4);
  // Keys added in a scattered order land sorted.
  for (int i = 0; i < 200; ++i) {
    // 37 and 200 share no factor, so the products visit each key from 0 to 199 exactly once, out
    // of order: 0, 37, 74 and so on.
    int key = (i * 37) % 200;
    index.Add(key, &values[static_cast<std::size_t>(key)]);
  }
  ASSERT_EQ(index.GetCount(), 200);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(index.GetKeys(i), i);
    EXPECT_EQ(index.GetPointers(i), &values[static_cast<std::size_t>(i)]);
  }
  void* p = nullptr;
  EXPECT_EQ(index.IndexOf(123, p), 123);
  EXPECT_EQ(p, &values[123]);
  index.Clear();
  EXPECT_FALSE(index.Contains(123, p));
}

// --- Text builder ----------------------------------------------------------

TEST(MStrBuffer, CollectsPiecesAcrossTheStagingArea) {
  struct Case {
    std::vector<int> pieces;  // lengths of the pieces added in turn
  };
  // The lengths pass 64 in small steps (63, 1, 1), meet it exactly, and exceed it with a single
  // piece, both into an empty buffer (65) and after earlier characters (130).
  const Case cases[] = {{{}}, {{1}}, {{63, 1, 1}}, {{64}}, {{65, 200, 3}}, {{1, 1, 1, 130}}};
  for (const Case& c : cases) {
    TMStrBuffer buffer;
    std::string expected;
    char next = 'a';
    for (int n : c.pieces) {
      std::string piece;
      for (int i = 0; i < n; ++i) {
        // The running alphabet continues from piece to piece, so bytes that are lost, repeated or
        // out of order change the text.
        piece += next;
        next = next == 'z' ? 'a' : static_cast<char>(next + 1);
      }
      // The length picks the way in: 1 goes through AddChar, even lengths through AddStr, and
      // other odd ones through AddBuff with -1, which takes the text up to its terminating zero.
      if (n == 1) {
        buffer.AddChar(piece[0]);
      } else if (n % 2 == 0) {
        buffer.AddStr(piece);
      } else {
        buffer.AddBuff(piece.c_str(), -1);
      }
      expected += piece;
      EXPECT_EQ(buffer.GetLength(), static_cast<int>(expected.size()));
    }
    EXPECT_EQ(buffer.Data(), expected);
    buffer.AddStr("xyz");  // still growing after Data()
    EXPECT_EQ(buffer.Data(), expected + "xyz");
  }
}

TEST(MStrBuffer, CountedBuffersZeroBytesAndClear) {
  TMStrBuffer buffer;
  buffer.AddBuff("abcdef", 3);
  buffer.AddChar('\0');
  buffer.AddStr("xy");
  // The explicit length 6 is needed because a string built from the literal alone would end at the
  // embedded zero byte.
  EXPECT_EQ(buffer.Data(), std::string("abc\0xy", 6));
  // A null pointer adds nothing even with a positive count, and neither does an empty text, so the
  // length stays 6.
  buffer.AddBuff(nullptr, 5);
  buffer.AddBuff("", -1);
  EXPECT_EQ(buffer.GetLength(), 6);
  buffer.Clear();
  EXPECT_EQ(buffer.Data(), "");
  EXPECT_EQ(buffer.GetLength(), 0);
  // The buffer must be usable again after Clear, and text with non-ASCII letters has to come back
  // byte for byte.
  buffer.AddStr("Błąd");
  EXPECT_EQ(buffer.Data(), "Błąd");
}

}  // namespace
