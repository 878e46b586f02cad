// The ordered collection of the base library: a sequence of untyped item
// pointers with a movable cursor, kept as a chain of bounded chunks.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "rtl/object.h"

// A sequence of item pointers with a cursor. Items live in chunks of at most
// `ChunkCapacity` items, so a middle insertion or deletion touches one chunk
// (plus an occasional split or merge), and moving the cursor to a nearby
// position walks a few chunks at most. Remembered chunks ("accelerators")
// make jumps back to far positions cheap.
//
// The deque never frees items: every item removed by DoDeleteCurrent or Clear
// is handed to DoDeleteData, which calls OnDeleteData.
class TKelDeque : public rtl::TObject {
  RTL_CLASS(TKelDeque, rtl::TObject)
 public:
  // Called for every item removed by a delete or a clear.
  using TDeleteDataEvent = std::function<void(TKelDeque* Sender, void* D)>;
  // Sets Result to -1, 0 or 1 for A < B, A = B, A > B.
  using TCompareABEvent = std::function<void(TKelDeque* Sender, int& Result, void* A, void* B)>;

  // `chunk_capacity` below 2 is taken as 2.
  explicit TKelDeque(int chunk_capacity);
  ~TKelDeque() override;
  TKelDeque(const TKelDeque&) = delete;
  TKelDeque& operator=(const TKelDeque&) = delete;

  // Removes every item, from the last backwards, handing each to DoDeleteData.
  void Clear();
  bool GetIsEmpty() const { return FCount == 0; }
  int GetCount() const { return FCount; }
  int GetChunkCapacity() const { return FCapacity; }

  // The cursor's position, -1 when empty.
  int GetCurrentPosition() const;
  // Moves the cursor to `n`, clamped to 0..count-1; ignored when empty.
  void SetCurrentPosition(int n);
  // The item under the cursor, null when empty.
  void* GetCurrentData() const;
  // Replaces the item under the cursor without calling DoDeleteData;
  // ignored when empty.
  void SetCurrentData(void* item);

  // Insert `item` before or after the cursor item; the cursor moves to the
  // new item. Into an empty deque both make the first item.
  void DoInsertBeforeCurrent(void* item);
  void DoInsertAfterCurrent(void* item);
  // Removes the cursor item and hands it to DoDeleteData. The cursor moves to
  // the item that followed it, or to the new last item. Ignored when empty.
  void DoDeleteCurrent();
  // Swaps the items at the cursor and at `n` (clamped); the cursor ends on
  // `n`. Nothing happens when empty or when `n` is the cursor position.
  void Exchange(int n);

  // Searches a sequence kept in ascending DoCompareAB order for `item`,
  // starting from the cursor. Returns 0 with the cursor on the equal item,
  // 1 when `item` belongs before the cursor item, -1 when it belongs after
  // it (also for an empty deque).
  int DoFindPosition(void* item);

  // -1, 0 or 1 from OnCompareAB; 0 when it is not assigned.
  virtual int DoCompareAB(void* A, void* B);
  // Hands a removed item to OnDeleteData when it is assigned.
  virtual void DoDeleteData(void* item);

  // Forgets the remembered chunks.
  void ClearAccelerators();
  // Remembers the cursor's chunk as the first of the three accelerators.
  void SaveAccelerator();

  // Number of chunks in the chain (for tests and statistics).
  int GetChunkCount() const { return static_cast<int>(FChunks.size()); }
  // Number of items in the chunk at `index` in the chain, 0 outside.
  int GetChunkSize(int index) const;

  TDeleteDataEvent OnDeleteData;
  TCompareABEvent OnCompareAB;

 private:
  // One chunk: its items in sequence order, at most capacity between changes.
  struct TChunk {
    std::vector<void*> Items;
  };
  using TChunkIt = std::list<TChunk>::iterator;
  // A remembered chunk and the position of its first item.
  struct TAccelerator {
    TChunkIt Chunk;
    int Start = -1;
    bool Used = false;
  };

  int Size(TChunkIt c) const { return static_cast<int>(c->Items.size()); }
  // Distance from position `n` to the nearer end of a chunk starting at `start`.
  int DistanceTo(TChunkIt c, int start, int n) const;
  void MoveToChunk(TChunkIt c, int start, int index);
  // Splits the cursor chunk when it holds more than the capacity.
  void SplitIfFull();
  // Merges the cursor chunk with small neighbours.
  void MergeSmall();

  int FCapacity;
  std::list<TChunk> FChunks;
  TChunkIt FCurrent;      // the cursor's chunk, FChunks.end() when empty
  int FCurrentStart = 0;  // position of FCurrent's first item
  int FIndex = 0;         // the cursor's index inside FCurrent
  int FCount = 0;
  TAccelerator FAccelerators[3];
};
