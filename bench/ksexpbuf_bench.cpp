// Reading the host's export file: a kasa.exp of 100,000 goods read into the
// reader's tables (archive included), against splitting the same file into
// lines alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "exchange/ksexpbuf.h"
#include "platform/platform.h"
#include "rtl/stringlist.h"

namespace {

constexpr int kGoods = 100000;

// A folder in the temporary directory with a kasa.exp of kGoods goods and a
// few lines of every other kind.
struct ExportFile {
  std::string folder;
  std::string path;
  std::string archive;
  // Counted by hand alongside the text: 7 header lines, 100,000 goods and 2 closing lines give
  // 100,009. The benchmarks scale their rates by it, so a line added to the text must be added
  // here too.
  int lines = 0;

  ExportFile() {
    platform::Env& env = platform::env();
    folder = env.TempDirectory() + "morvane-ksexpbuf-bench";
    // The directory is created under the bare name; the delimiter is added afterwards so that file
    // names can be appended directly.
    env.CreateDirectory(folder);
    folder += platform::PathDelimiter();
    path = folder + "kasa.exp";
    archive = folder + "ARCH2.EXP";
    std::string text = "# eksport\r\n[STAWKI]\r\nVAT;23\r\nVAT;8\r\nVAT;5\r\nJM;1;0;szt\r\nJM;2;3;kg\r\n";
    lines = 7;
    char line[512];
    for (int i = 1; i <= kGoods; ++i) {
      // For i = 1 the row starts PLU;1;7;5900000000001 and its four price-like fields are 101, 91,
      // 111 and 121. Barcodes rise with i, so the sorted read gets its goods already in barcode
      // order. A row must fit in the buffer: snprintf would cut the tail, and with it the line
      // end, joining two rows.
      std::snprintf(line, sizeof line,
                    "PLU;%d;%d;59%011d;Towar numer %d o długiej nazwie;%d;%d;%d;%d;23;%d;%c;3;F;F;F;"
                    "0;;%d;%s;opis pierwszy;opis drugi;10.71.11;;14;%d;1000;;;0;2300\r\n",
                    i, i * 7, i, i, 100 + i % 900, 90 + i % 900, 110 + i % 900, 120 + i % 900,
                    1 + i % 2, i % 2 ? 'T' : 'F', i % 20, i % 4 == 0 ? "DOD" : "AKT", i % 4);
      text += line;
      ++lines;
    }
    text += "KON;1;Firma;F;Ulica;00-001;Miasto;1;2;K;20261231;T;0;1\r\nEURO;43000\r\n";
    lines += 2;
    platform::FileHandle f = env.OpenFile(path, true, platform::Disposition::CreateAlways, false);
    std::uint32_t written = 0;
    env.WriteFile(f, text.data(), static_cast<std::uint32_t>(text.size()), &written);
    env.CloseFile(f);
  }
  ~ExportFile() {
    platform::Env& env = platform::env();
    // Both files go first, since a directory has to be empty to be removed.
    env.DeleteFile(path);
    env.DeleteFile(archive);
    env.RemoveDirectory(folder);
  }
};

ExportFile& File() {
  // Built on the first call and shared by the benchmarks until the program exits. They call this
  // before their loops, which keeps writing the file out of the measured time.
  static ExportFile file;
  return file;
}

void SplitOnly(const ExportFile& f) {
  rtl::TStringList lines;
  lines.SetCapacity(10000);
  TMFile::ReadStringsFromFile(f.path, lines, 4096);
  benchmark::DoNotOptimize(lines.Count());
}

void ReadIntoTables(const ExportFile& f) {
  // A new reader for each pass, so no pass starts with tables filled by the previous one. Its
  // construction and destruction count as reading time.
  KSExpBuf b(nullptr);
  b.ReadFromFile(f.path, false, -1);
  benchmark::DoNotOptimize(b.IloscTowarow);
}

void BM_ReadStringsFromFile(benchmark::State& state) {
  ExportFile& f = File();
  for (auto _ : state) SplitOnly(f);
  state.SetItemsProcessed(state.iterations() * f.lines);
}
BENCHMARK(BM_ReadStringsFromFile)->Unit(benchmark::kMillisecond);

void BM_KSExpBufReadFromFile(benchmark::State& state) {
  ExportFile& f = File();
  for (auto _ : state) {
    ReadIntoTables(f);
    state.PauseTiming();
    platform::env().DeleteFile(f.archive);  // the archive only grows
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * f.lines);
}
BENCHMARK(BM_KSExpBufReadFromFile)->Unit(benchmark::kMillisecond);

// Both in one run: the reader's time as a multiple of the line split's.
void BM_KSExpBufReadRatio(benchmark::State& state) {
  ExportFile& f = File();
  platform::Env& env = platform::env();
  std::uint64_t split = 0, read = 0;
  for (auto _ : state) {
    std::uint64_t t0 = env.TickMs();
    SplitOnly(f);
    std::uint64_t t1 = env.TickMs();
    ReadIntoTables(f);
    std::uint64_t t2 = env.TickMs();
    split += t1 - t0;
    read += t2 - t1;
    // Deleted after t2, so the cost falls in neither sum.
    env.DeleteFile(f.archive);
  }
  // Sums over all passes are divided, not single passes: 50 ms of splitting and 400 ms of reading
  // give 8. A split sum below one tick gives 0 instead of a division by zero.
  state.counters["ratio"] = split ? static_cast<double>(read) / static_cast<double>(split) : 0;
  state.counters["lines_per_s"] =
      read ? static_cast<double>(state.iterations()) * f.lines * 1000.0 / static_cast<double>(read)
           : 0;
}
BENCHMARK(BM_KSExpBufReadRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

// The same file read with the goods index built and sorted by barcode.
void BM_KSExpBufReadSorted(benchmark::State& state) {
  ExportFile& f = File();
  for (auto _ : state) {
    KSExpBuf b(nullptr);
    b.ReadFromFile(f.path, true, -1);
    benchmark::DoNotOptimize(b.Sorted);
    state.PauseTiming();
    platform::env().DeleteFile(f.archive);
    // The reader is destroyed at the end of the loop body, after timing resumes, so freeing its
    // tables is measured here as well.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * f.lines);
}
BENCHMARK(BM_KSExpBufReadSorted)->Unit(benchmark::kMillisecond);

}  // namespace
