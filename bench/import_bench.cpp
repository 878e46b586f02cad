// Sales collected into the import buffer: n distinct barcodes added in a
// scattered order (each one a search that misses and a row inserted into
// the sorted index), then the same n codes again (each one a search that
// hits). The time over n = 10,000 and n = 100,000 shows the growth: about
// 12.5 times for n log n, 100 times for a scan per sale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exchange/ksimpbuf.h"

namespace {

// n barcodes of 13 digits in the order i * 7919 mod n: every code once,
// neighbours far apart.
std::vector<std::string> Codes(int n) {
  std::vector<std::string> codes(static_cast<std::size_t>(n));
  char text[32];
  for (int i = 0; i < n; ++i) {
    long long k = static_cast<long long>(i) * 7919 % n;
    std::snprintf(text, sizeof text, "590%010lld", k);
    codes[static_cast<std::size_t>(i)] = text;
  }
  return codes;
}

void BM_ImportAddToPlu(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> codes = Codes(n);
  for (auto _ : state) {
    KSImpBuf buf;
    for (const std::string& c : codes) buf.AddToPlu(c, 1, 250, idKod);
    for (const std::string& c : codes) buf.AddToPlu(c, 1, 250, idKod);
    if (buf.CountPlu() != n) state.SkipWithError("sales split into more rows than codes");
    benchmark::DoNotOptimize(buf.CountPlu());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_ImportAddToPlu)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
