// The scale record builder over a large goods list: goods per second and
// record bytes per second, for the goods handed over one by one as the
// export's reader hands them, and for the record lines alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_goods.h"
#include "exchange/ksexpbuf.h"
#include "platform/abi.h"
#include "scale/dbaction.h"
#include "scale/dbprzygotowanie.h"
#include "scale/dbrecords.h"

namespace {

using bench_goods::Parametry;

KSTowRec Towar(int i) { return bench_goods::Towar(i, i % 10 ? stAkt : stUsu); }

void BM_PrzygotowanieTowarow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMorvaneLibrary lib(1);
  bench_goods::Zarejestruj(lib);
  Parametry()["DibalKatalogDrv"] = ".";
  MorvaneAction a(lib, 1);
  a.CzytajUstawienia();
  std::vector<KSTowRec> towary;
  towary.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) towary.push_back(Towar(i));
  std::size_t bajty = 0;
  for (auto _ : state) {
    a.TekstWyjsciowy.clear();
    // Each goods as the reader hands it over.
    PrzygotowanieTowarow przygotowanie(a);
    przygotowanie.Linie(n);
    for (KSTowRec& t : towary) przygotowanie.Towar(t);
    przygotowanie.Etap();
    bajty += a.TekstWyjsciowy.size();
    benchmark::DoNotOptimize(a.TekstWyjsciowy.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(static_cast<std::int64_t>(bajty));
}
BENCHMARK(BM_PrzygotowanieTowarow)->Arg(100000)->Unit(benchmark::kMillisecond);

// The seven lines of a series L goods without the walk over the buffer.
void BM_LinieSeriiL(benchmark::State& state) {
  dibal::PolaRekordu f;
  f.adres = "02";
  f.kod = "000123";
  f.nazwa = "Kielbasa slaska wedzona";
  f.cena = 1299;
  dibal::TekstyL4 teksty;
  dibal::TekstyL4ZLiczb(std::vector<std::string>{"12", "0", "9999", "15"}, teksty);
  std::string out;
  std::size_t bajty = 0;
  for (auto _ : state) {
    out.clear();
    dibal::DopiszL2(out, f);
    dibal::DopiszL3(out, f);
    dibal::DopiszL4(out, f.adres, f.kod, teksty);
    bajty += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bajty));
}
BENCHMARK(BM_LinieSeriiL);

}  // namespace
