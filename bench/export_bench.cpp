// The two passes of a DibalCom run that read the record file: one counting
// pass of the wait for DibalCom's marks over a 140,000-line dibal.exp (the
// records of 20,000 L-series goods) against `wc -l` on the same file, and
// the result check for 2,000 and 20,000 goods that DibalCom left unmarked,
// whose times should grow with the number of goods and no faster. Each is
// repeated; the medians go into the summary.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench_goods.h"
#include "exchange/ksexpbuf.h"
#include "platform/abi.h"
#include "platform/platform.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"
#include "scale/dbprzygotowanie.h"
#include "support/tempdir.h"

namespace {

using bench_goods::KatalogWymiany;
using bench_goods::Parametry;

// A bench folder of this run's own, with its DibalCom folder, removed with
// all in it afterwards: another run of the benchmarks cannot take it away
// mid-run.
struct Folder {
  testing_support::TempDir dir;
  std::string path = dir.path();  // with its delimiter
  std::string dibalcom;           // with its delimiter
  Folder() {
    dibalcom = path + "Dibalcom";
    platform::env().CreateDirectory(dibalcom);
    dibalcom += platform::PathDelimiter();
  }
};

KSTowRec Towar(int i) { return bench_goods::Towar(i, i % 4 == 0 ? stDod : stAkt); }

// One export of n L-series goods up to the record file: the library object,
// the operation object, the goods handed to the preparation as the reader
// hands them over, records written to dibal.exp in the DibalCom folder with
// no line marked.
class Eksport {
 public:
  Eksport(const Folder& folder, int n) : lib_(1) {
    bench_goods::Zarejestruj(lib_);
    Parametry()["DibalKatalogDrv"] = folder.dibalcom;
    KatalogWymiany() = folder.path;
    akcja_ = std::make_unique<MorvaneAction>(lib_, 1);
    akcja_->CzytajUstawienia();
    PrzygotowanieTowarow przygotowanie(*akcja_);
    przygotowanie.Linie(n);
    for (int i = 0; i < n; ++i) {
      KSTowRec t = Towar(i);
      przygotowanie.Towar(t);
    }
    przygotowanie.Etap();
    plik_ = folder.dibalcom + dibal::kPlikRekordow;
    akcja_->ZapiszBufor(plik_, folder.dibalcom + dibal::kPlikRekordowTmp);
  }
  MorvaneAction& Akcja() { return *akcja_; }
  const std::string& Plik() const { return plik_; }
  int Linie() const { return akcja_->OczekiwaneLinie; }
  // Marks every line but each third goods' seven as sent, as DibalCom does.
  int Oznacz() {
    std::string& t = akcja_->TekstWyjsciowy;
    int oznaczone = 0, linia = 0;
    for (std::size_t p = 0; p + 2 < t.size(); ++linia) {
      if ((linia / 7) % 3 != 0) {
        t[p + 2] = '*';
        ++oznaczone;
      }
      std::size_t koniec = t.find('\n', p);
      if (koniec == std::string::npos) break;
      p = koniec + 1;
    }
    const std::string tmp = plik_.substr(0, plik_.size() - 3) + "tmp";
    akcja_->ZapiszBufor(plik_, tmp);
    return oznaczone;
  }

 private:
  TMorvaneLibrary lib_;
  std::unique_ptr<MorvaneAction> akcja_;
  std::string plik_;
};

constexpr int kTowaryZnaczniki = 20000;  // 140,000 record lines

// One counting pass of the wait for DibalCom's marks.
void BM_CzekajNaDanePass(benchmark::State& state) {
  Folder folder;
  Eksport eksport(folder, kTowaryZnaczniki);
  const int oznaczone = eksport.Oznacz();
  int ile = 0;
  std::string tekst;  // kept from pass to pass, as the wait keeps it
  for (auto _ : state) {
    ile = MorvaneAction::PoliczOznaczoneLinie(eksport.Plik(), tekst);
    benchmark::DoNotOptimize(ile);
  }
  if (ile != oznaczone) state.SkipWithError("wrong count of marked lines");
  state.counters["lines"] = eksport.Linie();
  state.counters["marked"] = ile;
  state.SetItemsProcessed(state.iterations() * eksport.Linie());
}
BENCHMARK(BM_CzekajNaDanePass)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// `wc -l` on the same file, its process start included.
void BM_CzekajNaDaneWcL(benchmark::State& state) {
  Folder folder;
  Eksport eksport(folder, kTowaryZnaczniki);
  eksport.Oznacz();
  const std::string command = "wc -l < '" + eksport.Plik() + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("wc -l is not available");
      break;
    }
  }
}
BENCHMARK(BM_CzekajNaDaneWcL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The result check over a record file that DibalCom left wholly unmarked:
// one refusal line per goods, every goods row decided not transferred.
void BM_SprawdzWyniki(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Folder folder;
  Eksport eksport(folder, n);
  MorvaneAction& a = eksport.Akcja();
  for (auto _ : state) {
    a.SprawdzWyniki();
    state.PauseTiming();
    platform::env().DeleteFile(folder.path + "kasa.log");  // the log only grows
    state.ResumeTiming();
  }
  int nieprzeslane = 0;
  for (const TowarEksportu& t : a.TowaryEksportu)
    if (!t.tr_ok) ++nieprzeslane;
  if (nieprzeslane != n) state.SkipWithError("goods left transferred");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SprawdzWyniki)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
