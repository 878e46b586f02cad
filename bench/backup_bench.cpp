// The backup file with the export reader's goods table of 100,000 goods:
// the backup written (every block flushed to the disk as it is written) and
// the whole file restored (header, index, every block into a closed data
// set), with the default blocks of 16 KB and with the largest blocks of
// 1 MB. The file sizes are reported as counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "baselib/kelback.h"
#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "bench_goods.h"
#include "exchange/ksexpbuf.h"
#include "platform/platform.h"

namespace {

constexpr int kGoods = 100000;

// The export reader's goods table with kGoods goods.
KSExpBuf& GoodsBuffer() {
  static std::unique_ptr<KSExpBuf> buffer = [] {
    auto b = std::make_unique<KSExpBuf>();
    for (int i = 0; i < kGoods; ++i) {
      KSTowRec t = bench_goods::Towar(i, i % 4 == 0 ? stDod : stAkt);
      b->DodajRec(&t);
    }
    return b;
  }();
  return *buffer;
}

std::string BackupPath(int blockSize) {
  return platform::env().TempDirectory() + "morvane-backup-bench-" + std::to_string(blockSize) + ".bak";
}

int WriteBackup(const std::string& path, int blockSize) {
  TMDataSet& goods = *GoodsBuffer().Towary;
  TMBackup backup;
  backup.SetPath(path);
  TMBackupHeader header;
  header.BlockSize = blockSize;
  header.ProgramName = "morvane_bench";
  backup.BeginBackup(header);
  goods.First();
  while (backup.WriteBlock("Towary", &goods)) {
  }
  int blocks = 0;
  TMDateTime duration = 0;
  backup.EndBackup(blocks, duration, true);
  return blocks;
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
    backup.SetPath(path);
    TMBackupHeader header;
    int blockCount = 0;
    bool lastFile = false;
    backup.BeginRestore(header, blockCount, lastFile);
    int headerErrors = 0, searched = 0;
    backup.CreateBlockIndex(headerErrors, searched);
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

}  // namespace
