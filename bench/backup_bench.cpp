// The backup file with the export reader's goods table of 100,000 goods:
// the backup written (every block flushed to the disk as it is written) and
// the whole file restored (header, index, every block into a closed data
// set), with the default blocks of 16 KB and with the largest blocks of
// 1 MB. The file sizes are reported as counters. Then the blocks of 1 KB of
// two copies of a table of 10,000 goods read in file order, each table from
// its last block to its first, and the two tables block by block in turn.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baselib/kelback.h"
#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "bench_goods.h"
#include "exchange/ksexpbuf.h"
#include "platform/platform.h"

namespace {

constexpr int kGoods = 100000;
// Goods of the out-of-order reads: two copies make about 6,700 blocks of 1 KB.
constexpr int kOrderGoods = 10000;

// The export reader's goods table with `goods` goods.
KSExpBuf& GoodsBuffer(int goods = kGoods) {
  static std::map<int, std::unique_ptr<KSExpBuf>> buffers;
  std::unique_ptr<KSExpBuf>& buffer = buffers[goods];
  if (!buffer) {
    buffer = std::make_unique<KSExpBuf>();
    for (int i = 0; i < goods; ++i) {
      KSTowRec t = bench_goods::Towar(i, i % 4 == 0 ? stDod : stAkt);
      buffer->DodajRec(&t);
    }
  }
  return *buffer;
}

std::string BackupPath(int blockSize) {
  return platform::env().TempDirectory() + "morvane-backup-bench-" + std::to_string(blockSize) + ".bak";
}

// The goods table once under each of `types`, one after the other.
int WriteBackup(const std::string& path, int blockSize, std::initializer_list<const char*> types = {"Towary"},
                int count = kGoods) {
  TMDataSet& goods = *GoodsBuffer(count).Towary;
  TMBackup backup;
  backup.SetPath(path);
  TMBackupHeader header;
  header.BlockSize = blockSize;
  header.ProgramName = "morvane_bench";
  backup.BeginBackup(header);
  for (const char* type : types) {
    goods.First();
    while (backup.WriteBlock(type, &goods)) {
    }
  }
  int blocks = 0;
  TMDateTime duration = 0;
  backup.EndBackup(blocks, duration, true);
  return blocks;
}

// The backup at `path` opened for restore and indexed; answers its blocks.
int OpenIndexed(TMBackup& backup, const std::string& path) {
  backup.SetPath(path);
  TMBackupHeader header;
  int blockCount = 0;
  bool lastFile = false;
  backup.BeginRestore(header, blockCount, lastFile);
  int headerErrors = 0, searched = 0;
  return backup.CreateBlockIndex(headerErrors, searched);
}

void BM_BackupGoods(benchmark::State& state) {
  const int blockSize = static_cast<int>(state.range(0));
  const std::string path = BackupPath(blockSize);
  GoodsBuffer();
  int blocks = 0;
  for (auto _ : state) blocks = WriteBackup(path, blockSize);
  state.counters["blocks"] = blocks;
  TMFile file;
  file.SetPath(path);
  file.SetReadOnly(true);
  file.Open();
  state.counters["file_bytes"] = static_cast<double>(file.GetSize());
  state.counters["rows"] = GoodsBuffer().Towary->GetCount();
}
BENCHMARK(BM_BackupGoods)->Arg(16384)->Arg(1048576)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreGoods(benchmark::State& state) {
  const int blockSize = static_cast<int>(state.range(0));
  const std::string path = BackupPath(blockSize);
  WriteBackup(path, blockSize);
  int rows = 0;
  for (auto _ : state) {
    TMBackup backup;
    OpenIndexed(backup, path);
    TMDataSet target;
    for (int i = 0; backup.ReadBlock("Towary", i, &target, false, false); ++i) {
    }
    backup.EndRestore();
    rows = target.GetCount();
  }
  state.counters["rows"] = rows;
  platform::env().DeleteFile(path);
}
BENCHMARK(BM_RestoreGoods)->Arg(16384)->Arg(1048576)->Unit(benchmark::kMillisecond)->Iterations(3);

enum Order { kFileOrder, kReverse, kInterleaved };

void BM_RestoreOrder(benchmark::State& state) {
  const auto order = static_cast<Order>(state.range(0));
  const std::string path = BackupPath(1024) + ".order";
  WriteBackup(path, 1024, {"Towary", "Kopia"}, kOrderGoods);
  int blocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TMBackup backup;
    blocks = OpenIndexed(backup, path);
    const int perTable = blocks / 2;
    std::vector<std::pair<const char*, int>> reads;
    for (int i = 0; i < perTable; ++i) {
      switch (order) {
        case kFileOrder: reads.emplace_back("Towary", i); break;
        case kReverse: reads.emplace_back("Towary", perTable - 1 - i); break;
        case kInterleaved: reads.emplace_back("Towary", i), reads.emplace_back("Kopia", i); break;
      }
    }
    if (order != kInterleaved)
      for (int i = 0; i < perTable; ++i) reads.emplace_back("Kopia", order == kReverse ? perTable - 1 - i : i);
    TMDataSet towary, kopia;
    state.ResumeTiming();
    for (const auto& [type, i] : reads)
      if (!backup.ReadBlock(type, i, type[0] == 'T' ? &towary : &kopia, false, false))
        state.SkipWithError("a block is missing");
    state.PauseTiming();
    backup.EndRestore();
    state.ResumeTiming();
  }
  state.counters["blocks"] = blocks;
  platform::env().DeleteFile(path);
}
BENCHMARK(BM_RestoreOrder)
    ->ArgName("order")
    ->Arg(kFileOrder)
    ->Arg(kReverse)
    ->Arg(kInterleaved)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
