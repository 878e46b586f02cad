// Reading DibalCom's record file line by line as the result check does: a
// dibal.exp of 20,000 L-series goods (140,000 lines of 130 bytes), counting
// the lines whose third character is "*", against counting its line ends
// the way `wc -l` does, in this process and with `wc -l` itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/ucstfile.h"
#include "platform/platform.h"

namespace {

constexpr int kGoods = 20000;
constexpr int kLinesPerGoods = 7;  // "L2", "L3" and five "L4"

// The record file in a folder of the temporary directory; with
// MORVANE_LINES_BENCH_FILE set it is written there and kept for scripts.
struct RecordFile {
  std::string folder;
  std::string path;
  bool keep = false;
  int marked = 0;

  RecordFile() {
    platform::Env& env = platform::env();
    const char* wanted = std::getenv("MORVANE_LINES_BENCH_FILE");
    if (wanted && *wanted) {
      path = wanted;
      keep = true;
    } else {
      folder = env.TempDirectory() + "morvane-lines-bench";
      env.CreateDirectory(folder);
      path = folder + platform::PathDelimiter() + "dibal.exp";
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(kGoods) * kLinesPerGoods * 130);
    char line[160];
    for (int g = 0; g < kGoods; ++g) {
      for (int k = 0; k < kLinesPerGoods; ++k) {
        const char* kind = k == 0 ? "L2" : k == 1 ? "L3" : "L4";
        // Two of every three goods have been sent: "*" in the third character.
        const bool sent = g % 3 != 0;
        std::snprintf(line, sizeof line, "%c%c%s%02d%06d%-24.24s%-24.24s%-24.24s%08d%08d%08d%10d",
                      ' ', ' ', kind, k, 100000 + g, "Towar o dlugiej nazwie", "opis", "", g, g * 3,
                      g * 7, g);
        std::string l(line);
        l.resize(128, ' ');
        if (sent) {
          l[2] = '*';
          ++marked;
        }
        text += l;
        text += "\r\n";
      }
    }
    platform::FileHandle f = env.OpenFile(path, true, platform::Disposition::CreateAlways, false);
    std::uint32_t written = 0;
    env.WriteFile(f, text.data(), static_cast<std::uint32_t>(text.size()), &written);
    env.CloseFile(f);
  }
  ~RecordFile() {
    if (keep) return;
    platform::Env& env = platform::env();
    env.DeleteFile(path);
    env.RemoveDirectory(folder);
  }
};

RecordFile& File() {
  static RecordFile file;
  return file;
}

void BM_RecordFileReadLine(benchmark::State& state) {
  RecordFile& file = File();
  int lines = 0, marked = 0;
  for (auto _ : state) {
    TMFile f;
    f.SetPath(file.path);
    f.SetReadOnly(true);
    f.Open();
    std::string line;
    lines = marked = 0;
    while (f.ReadLine(line, "\r\n")) {
      ++lines;
      if (line.size() >= 3 && line[2] == '*') ++marked;
    }
    f.Close();
    benchmark::DoNotOptimize(marked);
  }
  if (lines != kGoods * kLinesPerGoods || marked != file.marked)
    state.SkipWithError("wrong line or mark count");
  state.counters["lines"] = lines;
  state.counters["marked"] = marked;
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_RecordFileReadLine)->Unit(benchmark::kMillisecond);

// The floor: line ends counted over 64 KiB reads, as `wc -l` does.
void BM_RecordFileCountLineEnds(benchmark::State& state) {
  RecordFile& file = File();
  platform::Env& env = platform::env();
  std::vector<char> buffer(64 * 1024);
  long long lines = 0;
  for (auto _ : state) {
    platform::FileHandle f = env.OpenFile(file.path, false, platform::Disposition::OpenExisting, false);
    lines = 0;
    std::uint32_t n = 0;
    while (env.ReadFile(f, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &n) && n > 0)
      lines += std::count(buffer.data(), buffer.data() + n, '\n');
    env.CloseFile(f);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RecordFileCountLineEnds)->Unit(benchmark::kMillisecond);

// `wc -l` itself on the same file, its process start included.
void BM_RecordFileWcL(benchmark::State& state) {
  RecordFile& file = File();
  const std::string command = "wc -l < '" + file.path + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("wc -l is not available");
      break;
    }
  }
}
BENCHMARK(BM_RecordFileWcL)->Unit(benchmark::kMillisecond);

}  // namespace
