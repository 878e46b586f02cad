// Costs of the chunked deque: positional access near the cursor, jumps to a
// remembered far position, middle insertion and deletion, against the size
// of the deque and against a plain vector.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "baselib/keldeque.h"
#include "baselib/kellist.h"

namespace {

constexpr int kRowChunk = 200;  // the data set's chunk capacity for rows

void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

void Fill(TKelDeque& d, int count) {
  for (int i = 0; i < count; ++i) d.DoInsertAfterCurrent(P(i));
}

// Reads around a slowly moving position: the walk a grid or a scan makes.
void BM_DequeNearCursor(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  TKelDeque d(kRowChunk);
  Fill(d, count);
  std::mt19937 rng(1);
  int base = count / 2;
  for (auto _ : state) {
    base = std::clamp(base + static_cast<int>(rng() % 9) - 4, 0, count - 1);
    d.SetCurrentPosition(base + static_cast<int>(rng() % 41) - 20);
    benchmark::DoNotOptimize(d.GetCurrentData());
  }
}
BENCHMARK(BM_DequeNearCursor)->Arg(1000)->Arg(1000000);

// Alternates between two far regions; the first jump remembers each chunk.
void BM_DequeFarJumpBetweenTwoRegions(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  TKelDeque d(kRowChunk);
  Fill(d, count);
  std::mt19937 rng(2);
  int regions[2] = {count / 3, 2 * count / 3};
  int k = 0;
  for (auto _ : state) {
    k ^= 1;
    d.SetCurrentPosition(regions[k] + static_cast<int>(rng() % 100));
    benchmark::DoNotOptimize(d.GetCurrentData());
  }
}
BENCHMARK(BM_DequeFarJumpBetweenTwoRegions)->Arg(1000000);

// Uniformly random positions: the worst case, for comparison.
void BM_DequeRandomPosition(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  TKelDeque d(kRowChunk);
  Fill(d, count);
  std::mt19937 rng(3);
  for (auto _ : state) {
    d.SetCurrentPosition(static_cast<int>(rng() % static_cast<unsigned>(count)));
    benchmark::DoNotOptimize(d.GetCurrentData());
  }
}
BENCHMARK(BM_DequeRandomPosition)->Arg(1000)->Arg(1000000);

// One insertion and one deletion near the middle per iteration.
void BM_DequeMiddleInsertDelete(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  TKelDeque d(kRowChunk);
  Fill(d, count);
  std::mt19937 rng(4);
  for (auto _ : state) {
    d.SetCurrentPosition(count / 2 + static_cast<int>(rng() % 1000) - 500);
    d.DoInsertBeforeCurrent(P(-1));
    d.SetCurrentPosition(count / 2 + static_cast<int>(rng() % 1000) - 500);
    d.DoDeleteCurrent();
  }
}
BENCHMARK(BM_DequeMiddleInsertDelete)->Arg(1000)->Arg(1000000);

// The same with a plain vector, whose cost grows with the size.
void BM_VectorMiddleInsertDelete(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::vector<void*> v;
  for (int i = 0; i < count; ++i) v.push_back(P(i));
  std::mt19937 rng(4);
  for (auto _ : state) {
    v.insert(v.begin() + count / 2 + static_cast<int>(rng() % 1000) - 500, P(-1));
    v.erase(v.begin() + count / 2 + static_cast<int>(rng() % 1000) - 500);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_VectorMiddleInsertDelete)->Arg(1000)->Arg(1000000);

// Adding and removing a value inside a large set: a sorted search from the
// cursor plus a chunk-local change.
void BM_SetAddRemoveNear(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  TKelSetOfIntegers set(100);
  for (int i = 0; i < count; ++i) set.Add(2 * i);
  std::mt19937 rng(5);
  int base = count;
  for (auto _ : state) {
    base = std::clamp(base + static_cast<int>(rng() % 201) - 100, 0, 2 * count);
    int v = base | 1;  // odd: not in the set
    set.Add(v);
    set.Remove(v);
  }
}
BENCHMARK(BM_SetAddRemoveNear)->Arg(1000)->Arg(1000000);

}  // namespace
