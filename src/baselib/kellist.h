// Typed collections on TKelDeque: a pointer list, a list of integers, sorted
// sets of integers and of integer pairs, and sorted integer-keyed indexes.
#pragma once

#include <functional>
#include <vector>

#include "baselib/keldeque.h"
#include "rtl/object.h"

// Common face of the typed collections: owns the deque and gives positional
// access. Indexes outside 0..count-1 raise rtl::EListError.
class TKelContainer : public rtl::TObject {
  RTL_CLASS(TKelContainer, rtl::TObject)
 public:
  explicit TKelContainer(int chunk_capacity) : FDeque(chunk_capacity) {}
  TKelContainer(const TKelContainer&) = delete;
  TKelContainer& operator=(const TKelContainer&) = delete;

  int GetCount() const { return FDeque.GetCount(); }
  bool GetIsEmpty() const { return FDeque.GetIsEmpty(); }
  // Removes the item at `i`.
  void Delete(int i);
  // Removes every item.
  void Clear() { FDeque.Clear(); }

 protected:
  // The item at `i`; the cursor stays there.
  void* ItemAt(int i) const;
  // Inserts before the item at `i` (a negative `i` counts as 0; beyond the
  // end appends) and answers the new item's position.
  int InsertAt(int i, void* item);
  // Inserts `item` at its sorted place and answers true, or answers false
  // (inserting nothing) when an equal item is stored; the cursor is on the
  // new or the equal item.
  bool InsertSorted(void* item);
  // The position of the item equal to `key`, -1 when there is none.
  int FindSorted(void* key) const;
  // The position of the smallest item above `key` (`upward`) or of the
  // largest below it, -1 when there is none.
  int Neighbour(void* key, bool upward) const;

  // The cursor moves on reads, which do not change the contents.
  mutable TKelDeque FDeque;
};

// Caller's pointers in insertion order; the list does not free them but calls
// OnDeleteItem for every item it removes.
class TKelList : public TKelContainer {
  RTL_CLASS(TKelList, TKelContainer)
 public:
  using TDeleteItemEvent = std::function<void(TKelList* Sender, void* Item)>;

  explicit TKelList(int chunk_capacity = 100);
  ~TKelList() override;

  void* GetItems(int i) const { return ItemAt(i); }
  int Insert(int i, void* p) { return InsertAt(i, p); }
  int Add(void* p) { return InsertAt(GetCount(), p); }
  void Exchange(int i, int j);

  TDeleteItemEvent OnDeleteItem;

 private:
  void FDequeDeleteData(void* D);
};

// Integers in insertion order.
class TKelListOfIntegers : public TKelContainer {
  RTL_CLASS(TKelListOfIntegers, TKelContainer)
 public:
  explicit TKelListOfIntegers(int chunk_capacity = 100) : TKelContainer(chunk_capacity) {}

  int GetValues(int i) const;
  void SetValues(int i, int v);
  int Insert(int i, int v);
  int Add(int v) { return Insert(GetCount(), v); }
  // Makes this list a copy of `other`.
  void CopyList(const TKelListOfIntegers& other);
  // Appends the values of `other`.
  void AddList(const TKelListOfIntegers& other);
};

// Unique integers in ascending order. BuildTab takes a snapshot array that
// speeds up repeated lookups until the next change of the set.
class TKelSetOfIntegers : public TKelContainer {
  RTL_CLASS(TKelSetOfIntegers, TKelContainer)
 public:
  explicit TKelSetOfIntegers(int chunk_capacity = 100);

  // True when `v` was not in the set and has been added.
  bool Add(int v);
  // True when `v` was in the set and has been removed.
  bool Remove(int v);
  bool Contains(int v) const { return IndexOf(v) >= 0; }
  // The position of `v`, -1 when it is not in the set.
  int IndexOf(int v) const;
  int GetValues(int i) const;
  // The smallest element; false when the set is empty.
  bool GetFirst(int& v) const;
  // The smallest element greater than `v`; false (v unchanged) when none.
  bool GetNext(int& v) const;
  // The largest element smaller than `v`; false (v unchanged) when none.
  bool GetPrevious(int& v) const;
  // The largest element; false when the set is empty.
  bool GetLast(int& v) const;
  void Delete(int i);
  void Clear();
  // Makes this set a copy of `other`.
  void CopySet(const TKelSetOfIntegers& other);
  // Adds every element of `other`.
  void AddSet(const TKelSetOfIntegers& other);
  // Removes every element of `other`.
  void RemoveSet(const TKelSetOfIntegers& other);

  // Takes the snapshot array (only for more than one element).
  void BuildTab();
  void DestroyTab();
  bool HasTab() const { return FHasTab; }
  // Searches the snapshot (or the set when there is none) for `v`: answers 0
  // with `pos` on the equal element, 1 when `v` belongs before the element at
  // `pos`, -1 when it belongs after it; `pos` is -1 for an empty set.
  int FindPositionInTab(int& pos, int v) const;

 private:
  // The element above (`upward`) or below `v`, false when there is none.
  bool StepFrom(int& v, bool upward) const;

  std::vector<int> FTab;
  bool FHasTab = false;
};

// One integer pair of TKelSetOfCoords.
struct TKelCoord {
  int X;
  int Y;
};

// Unique integer pairs in ascending order of x, then y.
class TKelSetOfCoords : public TKelContainer {
  RTL_CLASS(TKelSetOfCoords, TKelContainer)
 public:
  explicit TKelSetOfCoords(int chunk_capacity = 100);
  ~TKelSetOfCoords() override;

  bool Add(int x, int y);
  bool Remove(int x, int y);
  bool Contains(int x, int y) const { return IndexOf(x, y) >= 0; }
  int IndexOf(int x, int y) const;
  // The pair at `i`; false (x, y unchanged) outside the set.
  bool GetValues(int i, int& x, int& y) const;
  bool GetFirst(int& x, int& y) const;
  // The pair following (x, y) in the order; false when none.
  bool GetNext(int& x, int& y) const;
  // The pair preceding (x, y) in the order; false when none.
  bool GetPrevious(int& x, int& y) const;
  bool GetLast(int& x, int& y) const;
  void CopySet(const TKelSetOfCoords& other);
  void AddSet(const TKelSetOfCoords& other);
  void RemoveSet(const TKelSetOfCoords& other);
  // Adds (x, y) for every x in `xs`.
  void AddSetOfX(const TKelSetOfIntegers& xs, int y);
  // Adds (x, y) for every y in `ys`.
  void AddSetOfY(int x, const TKelSetOfIntegers& ys);
  // Fills `xs` with the x of every pair whose y is `y`.
  void ExtractSetOfX(TKelSetOfIntegers& xs, int y) const;
  // Fills `ys` with the y of every pair whose x is `x`.
  void ExtractSetOfY(int x, TKelSetOfIntegers& ys) const;

 private:
  const TKelCoord& CoordAt(int i) const { return *static_cast<TKelCoord*>(ItemAt(i)); }
};

// Integer keys in ascending order, unique, each with a value; the first value
// stored for a key stays.
template <class V>
class TKelIndexBase : public TKelContainer {
 public:
  explicit TKelIndexBase(int chunk_capacity);
  ~TKelIndexBase() override;

  // True when `key` was new and has been added with `value`.
  bool Add(int key, V value);
  // True when `key` was stored and has been removed.
  bool Remove(int key);
  bool Contains(int key) const { return FindSorted(KeyProbe(key)) >= 0; }
  // True with `value` set when `key` is stored.
  bool Contains(int key, V& value) const { return IndexOf(key, value) >= 0; }
  // The position of `key` (with `value` set), -1 when it is not stored.
  int IndexOf(int key, V& value) const;
  int GetKeys(int i) const { return EntryAt(i).Key; }
  V GetPointers(int i) const { return EntryAt(i).Value; }
  void SetPointers(int i, V value) { EntryAt(i).Value = value; }

 private:
  struct TEntry {
    int Key;
    V Value;
  };
  TEntry& EntryAt(int i) const { return *static_cast<TEntry*>(ItemAt(i)); }
  // A search key: a pointer to a scratch entry with that key.
  void* KeyProbe(int key) const {
    FProbe.Key = key;
    return &FProbe;
  }
  mutable TEntry FProbe{};
};

// Integer key to integer value.
class TKelIntegerIndex : public TKelIndexBase<int> {
  RTL_CLASS(TKelIntegerIndex, TKelContainer)
 public:
  explicit TKelIntegerIndex(int chunk_capacity = 100) : TKelIndexBase<int>(chunk_capacity) {}
};

// Integer key to a caller's pointer (not freed by the index).
class TKelPointerIndex : public TKelIndexBase<void*> {
  RTL_CLASS(TKelPointerIndex, TKelContainer)
 public:
  explicit TKelPointerIndex(int chunk_capacity = 100) : TKelIndexBase<void*>(chunk_capacity) {}
};

extern template class TKelIndexBase<int>;
extern template class TKelIndexBase<void*>;
