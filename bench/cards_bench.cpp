// Contractors as goods: 100,000 contractors of a loyalty scheme turned into
// goods with EAN-13 card codes, the conversion dump included.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "baselib/keltools.h"
#include "baselib/mdataset.h"
#include "exchange/ksexpbuf.h"

namespace {

constexpr int kKontrahenci = 100000;

// A reader holding kKontrahenci contractors, one unit and two VAT rates.
std::unique_ptr<KSExpBuf> Kontrahenci() {
  auto b = std::make_unique<KSExpBuf>(nullptr);
  b->Jednostki.Add("1;0;szt.");
  b->StawkiVat.Add("23");
  b->StawkiVatPrec.Add("2300");
  b->StawkiVat.Add("8");
  b->StawkiVatPrec.Add("800");
  double termin = 0;
  TdtTools::TryEncodeDateTime(2027, 3, 31, 0, 0, 0, 0, termin);
  KSKontrRec k;
  for (int i = 1; i <= kKontrahenci; ++i) {
    const std::string nr = std::to_string(i);
    k.KontrId = i;
    k.Nazwa = std::string("Klient stały numer ") + nr + " sp. z o.o.";
    k.Skrot = std::string("K") + nr;
    k.Ulica = std::string("Długa ") + std::to_string(i % 200);
    k.Kod = "00-950";
    k.Miasto = "Warszawa";
    k.KodKarty = std::to_string(7000000 + i * 13);
    k.TermWaznKarty = termin + i % 700;
    k.PoziomRabatu = i % 5;
    k.IloscPunktow = i % 1000;
    b->DodajRec(&k);
  }
  return b;
}

void BM_UtworzTowaryZKontrahentow(benchmark::State& state) {
  std::unique_ptr<KSExpBuf> b = Kontrahenci();
  std::string dump;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b->UtworzTowaryZKontrahentow(100000, "29kkkkkkkkkkx", dump));
    state.PauseTiming();
    b->Towary->Clear();  // the next run starts from a goods table without contractors
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKontrahenci);
  state.counters["dump_bytes"] = static_cast<double>(dump.size());
}
BENCHMARK(BM_UtworzTowaryZKontrahentow)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
