/*
 * Builds lists, sorted sets of integers and of coordinate pairs, and integer-keyed indexes on one
 * deque per container. The deque has a current position: searches and ItemAt move it, and inserts,
 * deletes and replacements act on it, so positioning must come directly before the change. Const
 * reads move it too. Sorted containers share a search that answers 0 for a match, 1 when the
 * current item lies above the key and -1 when it lies below. The integer set can also copy its
 * values into a vector, which answers look-ups until the next change drops it.
 */
#include "baselib/kellist.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "rtl/exception.h"

namespace {

// Integers are stored in the item pointer itself.
void* IntToItem(int v) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(v)); }
// The round trip through intptr_t keeps the sign, so -1 comes back as -1. The value 0 is stored as
// a null pointer, so a null item is a valid element here.
int ItemToInt(const void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }

// Gives -1, 0 or 1 without subtracting, which could overflow for operands such as INT_MIN and 1.
int Compare(int a, int b) { return (a > b) - (a < b); }

// From a search result (`found`: 0, 1 or -1 as DoFindPosition answers) at
// `pos`: the position of the next element above the key (`upward`) or below
// it, -1 when there is none.
int NeighbourOf(int found, int pos, int count, bool upward) {
  // With 10, 20, 30 and key 25, the search may stop at 30 (1, position 2) or at 20 (-1, position
  // 1); either way the upper neighbour is 2 and the lower one 1.
  if (pos < 0) return -1;
  if (upward) {
    if (found == 1) return pos;
    return pos + 1 < count ? pos + 1 : -1;
  }
  if (found == -1) return pos;
  // Covers both a match and a stop above the key; at position 0 this gives -1, meaning no lower
  // neighbour.
  return pos - 1;
}

void CompareIntegers(TKelDeque*, int& result, void* a, void* b) { result = Compare(ItemToInt(a), ItemToInt(b)); }

}  // namespace

// --- TKelContainer ---------------------------------------------------------

void* TKelContainer::ItemAt(int i) const {
  if (i < 0 || i >= FDeque.GetCount()) rtl::RaiseListIndex(i);
  // The position stays at i afterwards; Delete, Exchange and SetValues rely on that.
  FDeque.SetCurrentPosition(i);
  return FDeque.GetCurrentData();
}

void TKelContainer::Delete(int i) {
  ItemAt(i);
  FDeque.DoDeleteCurrent();
}

int TKelContainer::InsertAt(int i, void* item) {
  int count = FDeque.GetCount();
  // An index at or past the end appends; a negative one is clamped to 0 below. In an empty list,
  // index 0 takes this branch with position -1.
  if (i >= count) {
    FDeque.SetCurrentPosition(count - 1);
    FDeque.DoInsertAfterCurrent(item);
  } else {
    FDeque.SetCurrentPosition(std::max(i, 0));
    FDeque.DoInsertBeforeCurrent(item);
  }
  return FDeque.GetCurrentPosition();
}

bool TKelContainer::InsertSorted(void* item) {
  // The search leaves the position beside the place where the item belongs, so a single insert
  // before or after it keeps the order. On false the item was not stored and still belongs to the
  // caller.
  int found = FDeque.DoFindPosition(item);
  if (FDeque.GetIsEmpty()) {
    FDeque.DoInsertAfterCurrent(item);
  } else if (found == 0) {
    return false;
  } else if (found == 1) {
    FDeque.DoInsertBeforeCurrent(item);
  } else {
    FDeque.DoInsertAfterCurrent(item);
  }
  return true;
}

// On a match the position rests on the item, so callers may delete or read the current one
// straight away.
int TKelContainer::FindSorted(void* key) const {
  if (FDeque.GetIsEmpty()) return -1;
  return FDeque.DoFindPosition(key) == 0 ? FDeque.GetCurrentPosition() : -1;
}

int TKelContainer::Neighbour(void* key, bool upward) const {
  if (FDeque.GetIsEmpty()) return -1;
  int found = FDeque.DoFindPosition(key);
  return NeighbourOf(found, FDeque.GetCurrentPosition(), FDeque.GetCount(), upward);
}

// --- TKelList --------------------------------------------------------------

TKelList::TKelList(int chunk_capacity) : TKelContainer(chunk_capacity) {
  FDeque.OnDeleteData = [this](TKelDeque*, void* D) { FDequeDeleteData(D); };
}

// Clears while OnDeleteItem still exists, because the deque's delete hook reaches it through this
// object.
TKelList::~TKelList() { Clear(); }

void TKelList::FDequeDeleteData(void* D) {
  if (OnDeleteItem) OnDeleteItem(this, D);
}

void TKelList::Exchange(int i, int j) {
  // Only checks the range of j. ItemAt(i) must come second, since the deque swaps its current item
  // with the one at j.
  ItemAt(j);
  ItemAt(i);
  FDeque.Exchange(j);
}

// --- TKelListOfIntegers ----------------------------------------------------

int TKelListOfIntegers::GetValues(int i) const { return ItemToInt(ItemAt(i)); }

void TKelListOfIntegers::SetValues(int i, int v) {
  ItemAt(i);
  FDeque.SetCurrentData(IntToItem(v));
}

int TKelListOfIntegers::Insert(int i, int v) { return InsertAt(i, IntToItem(v)); }

void TKelListOfIntegers::CopyList(const TKelListOfIntegers& other) {
  // Without this test, Clear would empty the source before it is read.
  if (&other == this) return;
  Clear();
  AddList(other);
}

void TKelListOfIntegers::AddList(const TKelListOfIntegers& other) {
  // Read first: `other` may be this list.
  std::vector<int> values;
  values.reserve(static_cast<std::size_t>(other.GetCount()));
  for (int i = 0; i < other.GetCount(); ++i) values.push_back(other.GetValues(i));
  for (int v : values) Add(v);
}

// --- TKelSetOfIntegers -----------------------------------------------------

TKelSetOfIntegers::TKelSetOfIntegers(int chunk_capacity) : TKelContainer(chunk_capacity) {
  FDeque.OnCompareAB = CompareIntegers;
}

bool TKelSetOfIntegers::Add(int v) {
  // The table is a snapshot of the deque, so it is dropped before each change, even if v turns out
  // to be a duplicate.
  DestroyTab();
  return InsertSorted(IntToItem(v));
}

bool TKelSetOfIntegers::Remove(int v) {
  DestroyTab();
  if (FindSorted(IntToItem(v)) < 0) return false;
  FDeque.DoDeleteCurrent();
  return true;
}

int TKelSetOfIntegers::IndexOf(int v) const {
  int pos = -1;
  return FindPositionInTab(pos, v) == 0 ? pos : -1;
}

int TKelSetOfIntegers::GetValues(int i) const {
  // An index outside the table falls through to ItemAt, which raises the list index error.
  if (FHasTab && i >= 0 && i < static_cast<int>(FTab.size())) return FTab[static_cast<std::size_t>(i)];
  return ItemToInt(ItemAt(i));
}

bool TKelSetOfIntegers::GetFirst(int& v) const {
  if (GetIsEmpty()) return false;
  v = GetValues(0);
  return true;
}

bool TKelSetOfIntegers::GetLast(int& v) const {
  if (GetIsEmpty()) return false;
  v = GetValues(GetCount() - 1);
  return true;
}

bool TKelSetOfIntegers::GetNext(int& v) const { return StepFrom(v, true); }

bool TKelSetOfIntegers::GetPrevious(int& v) const { return StepFrom(v, false); }

// The starting value need not be in the set: from 25 in 10, 20, 30, upward gives 30 and downward
// 20. At either end v stays unchanged and the result is false.
bool TKelSetOfIntegers::StepFrom(int& v, bool upward) const {
  int pos = -1;
  int found = FindPositionInTab(pos, v);
  int neighbour = NeighbourOf(found, pos, GetCount(), upward);
  if (neighbour < 0) return false;
  v = GetValues(neighbour);
  return true;
}

void TKelSetOfIntegers::Delete(int i) {
  DestroyTab();
  TKelContainer::Delete(i);
}

void TKelSetOfIntegers::Clear() {
  DestroyTab();
  TKelContainer::Clear();
}

void TKelSetOfIntegers::CopySet(const TKelSetOfIntegers& other) {
  if (&other == this) return;
  Clear();
  AddSet(other);
}

void TKelSetOfIntegers::AddSet(const TKelSetOfIntegers& other) {
  if (&other == this) return;
  for (int i = 0; i < other.GetCount(); ++i) Add(other.GetValues(i));
}

void TKelSetOfIntegers::RemoveSet(const TKelSetOfIntegers& other) {
  // Removing while walking the same set would skip elements: from 1, 2, 3 it would take 1, then 3,
  // and leave 2.
  if (&other == this) {
    Clear();
    return;
  }
  for (int i = 0; i < other.GetCount(); ++i) Remove(other.GetValues(i));
}

void TKelSetOfIntegers::BuildTab() {
  DestroyTab();
  if (GetCount() <= 1) return;
  FTab.reserve(static_cast<std::size_t>(GetCount()));
  for (int i = 0; i < GetCount(); ++i) FTab.push_back(GetValues(i));
  // Set only after the table is complete, so the loop above reads its values from the deque.
  FHasTab = true;
}

void TKelSetOfIntegers::DestroyTab() {
  FTab.clear();
  FTab.shrink_to_fit();
  FHasTab = false;
}

// Answers in the same terms as the deque's search, with or without the table, so NeighbourOf can
// use either.
int TKelSetOfIntegers::FindPositionInTab(int& pos, int v) const {
  if (GetIsEmpty()) {
    pos = -1;
    return -1;
  }
  if (!FHasTab) {
    int found = FDeque.DoFindPosition(IntToItem(v));
    pos = FDeque.GetCurrentPosition();
    return found;
  }
  auto it = std::lower_bound(FTab.begin(), FTab.end(), v);
  // Every value is below v, so the last one is reported as lying below it: 35 in 10, 20, 30 gives
  // position 2 and -1.
  if (it == FTab.end()) {
    pos = static_cast<int>(FTab.size()) - 1;
    return -1;
  }
  pos = static_cast<int>(it - FTab.begin());
  return *it == v ? 0 : 1;
}

// --- TKelSetOfCoords -------------------------------------------------------

TKelSetOfCoords::TKelSetOfCoords(int chunk_capacity) : TKelContainer(chunk_capacity) {
  FDeque.OnDeleteData = [](TKelDeque*, void* D) { delete static_cast<TKelCoord*>(D); };
  FDeque.OnCompareAB = [](TKelDeque*, int& result, void* a, void* b) {
    const TKelCoord& p = *static_cast<const TKelCoord*>(a);
    const TKelCoord& q = *static_cast<const TKelCoord*>(b);
    // Orders by X, then by Y, so (1, 9) comes before (2, 0).
    result = p.X != q.X ? Compare(p.X, q.X) : Compare(p.Y, q.Y);
  };
}

TKelSetOfCoords::~TKelSetOfCoords() { Clear(); }

bool TKelSetOfCoords::Add(int x, int y) {
  // The unique_ptr frees the pair if it is a duplicate or the insert throws.
  auto coord = std::make_unique<TKelCoord>(TKelCoord{x, y});
  if (!InsertSorted(coord.get())) return false;
  coord.release();  // the deque owns it now
  return true;
}

bool TKelSetOfCoords::Remove(int x, int y) {
  // The probe serves only as a search key and is never stored, so it can live on the stack.
  TKelCoord probe{x, y};
  if (FindSorted(&probe) < 0) return false;
  FDeque.DoDeleteCurrent();
  return true;
}

int TKelSetOfCoords::IndexOf(int x, int y) const {
  TKelCoord probe{x, y};
  return FindSorted(&probe);
}

bool TKelSetOfCoords::GetValues(int i, int& x, int& y) const {
  if (i < 0 || i >= GetCount()) return false;
  const TKelCoord& c = CoordAt(i);
  x = c.X;
  y = c.Y;
  return true;
}

bool TKelSetOfCoords::GetFirst(int& x, int& y) const { return GetValues(0, x, y); }

bool TKelSetOfCoords::GetLast(int& x, int& y) const { return GetValues(GetCount() - 1, x, y); }

bool TKelSetOfCoords::GetNext(int& x, int& y) const {
  TKelCoord probe{x, y};
  // Neighbour answers -1 at the end, which GetValues rejects, leaving x and y as they were.
  return GetValues(Neighbour(&probe, true), x, y);
}

bool TKelSetOfCoords::GetPrevious(int& x, int& y) const {
  TKelCoord probe{x, y};
  return GetValues(Neighbour(&probe, false), x, y);
}

void TKelSetOfCoords::CopySet(const TKelSetOfCoords& other) {
  if (&other == this) return;
  Clear();
  AddSet(other);
}

void TKelSetOfCoords::AddSet(const TKelSetOfCoords& other) {
  if (&other == this) return;
  for (int i = 0; i < other.GetCount(); ++i) {
    const TKelCoord& c = other.CoordAt(i);
    Add(c.X, c.Y);
  }
}

void TKelSetOfCoords::RemoveSet(const TKelSetOfCoords& other) {
  if (&other == this) {
    Clear();
    return;
  }
  for (int i = 0; i < other.GetCount(); ++i) {
    const TKelCoord& c = other.CoordAt(i);
    Remove(c.X, c.Y);
  }
}

void TKelSetOfCoords::AddSetOfX(const TKelSetOfIntegers& xs, int y) {
  for (int i = 0; i < xs.GetCount(); ++i) Add(xs.GetValues(i), y);
}

void TKelSetOfCoords::AddSetOfY(int x, const TKelSetOfIntegers& ys) {
  for (int i = 0; i < ys.GetCount(); ++i) Add(x, ys.GetValues(i));
}

void TKelSetOfCoords::ExtractSetOfX(TKelSetOfIntegers& xs, int y) const {
  xs.Clear();
  // Scans the whole set, as the order by X does not group equal Y values.
  for (int i = 0; i < GetCount(); ++i) {
    const TKelCoord& c = CoordAt(i);
    if (c.Y == y) xs.Add(c.X);
  }
}

void TKelSetOfCoords::ExtractSetOfY(int x, TKelSetOfIntegers& ys) const {
  ys.Clear();
  for (int i = 0; i < GetCount(); ++i) {
    const TKelCoord& c = CoordAt(i);
    if (c.X == x) ys.Add(c.Y);
  }
}

// --- TKelIndexBase ---------------------------------------------------------

template <class V>
TKelIndexBase<V>::TKelIndexBase(int chunk_capacity) : TKelContainer(chunk_capacity) {
  FDeque.OnDeleteData = [](TKelDeque*, void* D) { delete static_cast<TEntry*>(D); };
  FDeque.OnCompareAB = [](TKelDeque*, int& result, void* a, void* b) {
    // Only keys are compared, so adding an existing key returns false and keeps the old value.
    result = Compare(static_cast<const TEntry*>(a)->Key, static_cast<const TEntry*>(b)->Key);
  };
}

template <class V>
TKelIndexBase<V>::~TKelIndexBase() {
  Clear();
}

template <class V>
bool TKelIndexBase<V>::Add(int key, V value) {
  auto entry = std::make_unique<TEntry>(TEntry{key, value});
  if (!InsertSorted(entry.get())) return false;
  entry.release();  // the deque owns it now
  return true;
}

template <class V>
bool TKelIndexBase<V>::Remove(int key) {
  if (FindSorted(KeyProbe(key)) < 0) return false;
  FDeque.DoDeleteCurrent();
  return true;
}

template <class V>
int TKelIndexBase<V>::IndexOf(int key, V& value) const {
  int pos = FindSorted(KeyProbe(key));
  // FindSorted left the position on the match; when the key is absent, value is not touched.
  if (pos >= 0) value = static_cast<TEntry*>(FDeque.GetCurrentData())->Value;
  return pos;
}

// The member templates are defined in this source file, so another value type needs its own
// instantiation here to link.
template class TKelIndexBase<int>;
template class TKelIndexBase<void*>;
