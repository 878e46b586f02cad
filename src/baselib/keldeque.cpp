/*
 * Keeps a sequence of item pointers as a linked chain of small arrays, with a cursor made of a
 * chunk, the position of that chunk's first item and an index inside it. Inserts and deletes act
 * at the cursor, so a caller first places it with SetCurrentPosition or DoFindPosition. An insert
 * may split the cursor's chunk and a delete may merge it with neighbours, and both adjust the
 * cursor together with the chain. Remembered chunks shorten long jumps and are dropped before
 * either change, since their iterators and start positions would go stale.
 */
#include "baselib/keldeque.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// A jump longer than this many chunk capacities remembers the chunk it leaves.
constexpr int kAcceleratorJump = 10;

}  // namespace

TKelDeque::TKelDeque(int chunk_capacity)
    : FCapacity(std::max(chunk_capacity, 2)), FCurrent(FChunks.end()) {}

// Virtual calls made here no longer reach a derived class, so an override of DoDeleteData sees the
// remaining items only if the derived destructor calls Clear itself.
TKelDeque::~TKelDeque() { Clear(); }

void TKelDeque::Clear() {
  while (FCount > 0) {
    SetCurrentPosition(FCount - 1);
    DoDeleteCurrent();
  }
}

int TKelDeque::GetCurrentPosition() const { return FCount == 0 ? -1 : FCurrentStart + FIndex; }

void* TKelDeque::GetCurrentData() const { return FCount == 0 ? nullptr : FCurrent->Items[FIndex]; }

void TKelDeque::SetCurrentData(void* item) {
  if (FCount > 0) FCurrent->Items[FIndex] = item;
}

int TKelDeque::GetChunkSize(int index) const {
  if (index < 0 || index >= GetChunkCount()) return 0;
  return static_cast<int>(std::next(FChunks.begin(), index)->Items.size());
}

// A chunk of 4 items starting at 10 covers 10..13, so position 12 gives 0, 7 gives 3 and 15 gives
// 2.
int TKelDeque::DistanceTo(TChunkIt c, int start, int n) const {
  if (n < start) return start - n;
  int last = start + Size(c) - 1;
  return n > last ? n - last : 0;
}

void TKelDeque::MoveToChunk(TChunkIt c, int start, int index) {
  FCurrent = c;
  FCurrentStart = start;
  FIndex = index;
}

void TKelDeque::SetCurrentPosition(int n) {
  if (FCount == 0) return;
  n = std::clamp(n, 0, FCount - 1);
  int distance = DistanceTo(FCurrent, FCurrentStart, n);
  if (distance == 0) {
    FIndex = n - FCurrentStart;
    return;
  }
  // With a capacity of 8, a target 81 positions from the chunk's nearer end saves the chunk and
  // one 80 away does not. The save comes before the move because it records FCurrent.
  if (distance > kAcceleratorJump * FCapacity) SaveAccelerator();

  // Start the walk from the nearest known chunk: the current one, a
  // remembered one, or either end of the chain.
  TChunkIt chunk = FCurrent;
  int start = FCurrentStart;
  auto consider = [&](TChunkIt c, int s) {
    int d = DistanceTo(c, s, n);
    if (d < distance) {
      distance = d;
      chunk = c;
      start = s;
    }
  };
  for (const TAccelerator& a : FAccelerators) {
    if (a.Used) consider(a.Chunk, a.Start);
  }
  consider(FChunks.begin(), 0);
  TChunkIt last = std::prev(FChunks.end());
  // The last chunk's start follows from the count: with 20 items, 6 of them in the last chunk, it
  // is 14.
  consider(last, FCount - Size(last));

  while (n < start) {
    --chunk;
    start -= Size(chunk);
  }
  while (n >= start + Size(chunk)) {
    start += Size(chunk);
    ++chunk;
  }
  MoveToChunk(chunk, start, n - start);
}

void TKelDeque::ClearAccelerators() {
  for (TAccelerator& a : FAccelerators) a = TAccelerator{};
}

void TKelDeque::SaveAccelerator() {
  if (FCount == 0) return;
  TAccelerator current{FCurrent, FCurrentStart, true};
  auto same = [&](const TAccelerator& a) { return a.Used && a.Chunk == FCurrent; };
  if (same(FAccelerators[0])) return;
  if (same(FAccelerators[1])) {
    std::swap(FAccelerators[0], FAccelerators[1]);
    return;
  }
  // A match in the third slot needs no case of its own, because this shift overwrites that slot.
  FAccelerators[2] = FAccelerators[1];
  FAccelerators[1] = FAccelerators[0];
  FAccelerators[0] = current;
}

void TKelDeque::DoInsertBeforeCurrent(void* item) {
  ClearAccelerators();
  if (FCount == 0) {
    FChunks.emplace_back();
    // One slot above the capacity, because an insert adds its item first and SplitIfFull divides
    // the chunk afterwards.
    FChunks.back().Items.reserve(static_cast<std::size_t>(FCapacity) + 1);
    MoveToChunk(FChunks.begin(), 0, 0);
    FCurrent->Items.push_back(item);
    FCount = 1;
    return;
  }
  if (FIndex == 0 && FCurrent != FChunks.begin()) {
    TChunkIt previous = std::prev(FCurrent);
    // The end of the previous chunk and the front of this one are the same place in the sequence,
    // so the smaller chunk takes the item. The cursor index is one past the end until push_back
    // fills it.
    if (Size(previous) < Size(FCurrent)) {
      MoveToChunk(previous, FCurrentStart - Size(previous), Size(previous));
      FCurrent->Items.push_back(item);
      ++FCount;
      SplitIfFull();
      return;
    }
  }
  FCurrent->Items.insert(FCurrent->Items.begin() + FIndex, item);
  ++FCount;
  SplitIfFull();
}

void TKelDeque::DoInsertAfterCurrent(void* item) {
  if (FCount == 0) {
    DoInsertBeforeCurrent(item);
    return;
  }
  ClearAccelerators();
  if (FIndex == Size(FCurrent) - 1) {
    TChunkIt next = std::next(FCurrent);
    if (next != FChunks.end() && Size(next) < Size(FCurrent)) {
      MoveToChunk(next, FCurrentStart + Size(FCurrent), 0);
      FCurrent->Items.insert(FCurrent->Items.begin(), item);
      ++FCount;
      SplitIfFull();
      return;
    }
  }
  ++FIndex;
  FCurrent->Items.insert(FCurrent->Items.begin() + FIndex, item);
  ++FCount;
  SplitIfFull();
}

void TKelDeque::SplitIfFull() {
  int size = Size(FCurrent);
  if (size <= FCapacity) return;
  // With a capacity of 4, a fifth item leaves 3 here and moves 2. A cursor at index 3 then becomes
  // index 0 of the new chunk, and its overall position stays the same.
  int moved = size / 2;
  int kept = size - moved;
  TChunkIt fresh = FChunks.emplace(std::next(FCurrent));
  fresh->Items.reserve(static_cast<std::size_t>(FCapacity) + 1);
  fresh->Items.assign(FCurrent->Items.begin() + kept, FCurrent->Items.end());
  FCurrent->Items.resize(static_cast<std::size_t>(kept));
  if (FIndex >= kept) MoveToChunk(fresh, FCurrentStart + kept, FIndex - kept);
}

void TKelDeque::DoDeleteCurrent() {
  if (FCount == 0) return;
  ClearAccelerators();
  void* item = FCurrent->Items[FIndex];
  FCurrent->Items.erase(FCurrent->Items.begin() + FIndex);
  --FCount;

  if (FCurrent->Items.empty()) {
    TChunkIt emptied = FCurrent;
    TChunkIt next = std::next(emptied);
    if (next != FChunks.end()) {
      MoveToChunk(next, FCurrentStart, 0);
    } else if (emptied != FChunks.begin()) {
      TChunkIt previous = std::prev(emptied);
      MoveToChunk(previous, FCurrentStart - Size(previous), Size(previous) - 1);
    }
    // The cursor must leave the chunk before this erase, which invalidates iterators to it. No
    // empty chunk may stay in the chain, as DoFindPosition reads the front and back items without
    // checking.
    FChunks.erase(emptied);
    if (FChunks.empty()) MoveToChunk(FChunks.end(), 0, 0);
  } else if (FIndex == Size(FCurrent)) {
    TChunkIt next = std::next(FCurrent);
    if (next != FChunks.end()) {
      MoveToChunk(next, FCurrentStart + Size(FCurrent), 0);
    } else {
      --FIndex;
    }
  }
  if (FCount > 0) MergeSmall();
  // The structure is consistent again before the handler sees the item.
  DoDeleteData(item);
}

void TKelDeque::MergeSmall() {
  // Merging only up to half the capacity leaves room for inserts before the next split. With a
  // capacity of 8, chunks of 1 and 3 merge, while 2 and 3 stay apart.
  int limit = FCapacity / 2;
  for (;;) {
    if (FCurrent != FChunks.begin()) {
      TChunkIt previous = std::prev(FCurrent);
      int before = Size(previous);
      if (before + Size(FCurrent) <= limit) {
        FCurrent->Items.insert(FCurrent->Items.begin(), previous->Items.begin(), previous->Items.end());
        FChunks.erase(previous);
        FCurrentStart -= before;
        FIndex += before;
        continue;
      }
    }
    TChunkIt next = std::next(FCurrent);
    if (next != FChunks.end() && Size(next) + Size(FCurrent) <= limit) {
      FCurrent->Items.insert(FCurrent->Items.end(), next->Items.begin(), next->Items.end());
      FChunks.erase(next);
      continue;
    }
    return;
  }
}

void TKelDeque::Exchange(int n) {
  if (FCount == 0) return;
  n = std::clamp(n, 0, FCount - 1);
  if (n == GetCurrentPosition()) return;
  // This reference survives the cursor move because SetCurrentPosition changes no chunk's items.
  void*& from = FCurrent->Items[FIndex];
  SetCurrentPosition(n);
  std::swap(from, FCurrent->Items[FIndex]);
}

// Walks chunk by chunk towards the item, then searches inside one chunk. Among equal items the
// cursor may stop on any of them, not necessarily the first. To keep the order, insert before the
// cursor on 1 and after it on -1.
int TKelDeque::DoFindPosition(void* item) {
  if (FCount == 0) return -1;
  TChunkIt chunk = FCurrent;
  int start = FCurrentStart;
  for (;;) {
    std::vector<void*>& items = chunk->Items;
    int size = static_cast<int>(items.size());
    int vs_first = DoCompareAB(item, items.front());
    if (vs_first == 0) {
      MoveToChunk(chunk, start, 0);
      return 0;
    }
    if (vs_first < 0) {
      if (chunk != FChunks.begin()) {
        TChunkIt previous = std::prev(chunk);
        if (DoCompareAB(previous->Items.back(), item) >= 0) {
          chunk = previous;
          start -= Size(previous);
          continue;
        }
      }
      MoveToChunk(chunk, start, 0);
      return 1;
    }
    int vs_last = size > 1 ? DoCompareAB(item, items.back()) : 1;
    if (vs_last == 0) {
      MoveToChunk(chunk, start, size - 1);
      return 0;
    }
    if (vs_last > 0) {
      TChunkIt next = std::next(chunk);
      if (next != FChunks.end() && DoCompareAB(next->Items.front(), item) <= 0) {
        start += size;
        chunk = next;
        continue;
      }
      MoveToChunk(chunk, start, size - 1);
      return -1;
    }
    // Strictly between the chunk's first and last item: the first item
    // not below it lies in 1..size-1.
    int low = 1;
    int high = size - 1;
    // For 25 in 10, 20, 30, 40 the range 1..3 narrows to 1..2 and then to 2, so the cursor lands
    // on 30 and the answer is 1.
    while (low < high) {
      int mid = low + (high - low) / 2;
      if (DoCompareAB(items[static_cast<std::size_t>(mid)], item) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    MoveToChunk(chunk, start, low);
    return DoCompareAB(item, items[static_cast<std::size_t>(low)]) == 0 ? 0 : 1;
  }
}

// Without a handler all items count as equal, so DoFindPosition stops at the first item of the
// cursor's chunk.
int TKelDeque::DoCompareAB(void* A, void* B) {
  int result = 0;
  if (OnCompareAB) OnCompareAB(this, result, A, B);
  return result;
}

void TKelDeque::DoDeleteData(void* item) {
  if (OnDeleteData) OnDeleteData(this, item);
}
