// What the record benchmarks share: a silent host for the driver and the
// goods they build from (Polish names longer than the scales' widths, prices
// at three levels, both description forms).
#pragma once

#include <map>
#include <string>

#include "exchange/ksexpbuf.h"
#include "framework/kslib.h"
#include "hostcore/hostcore.h"
#include "plugin/parametry.h"

namespace bench_goods {

// The driver's parameters as the silent host answers them: the catalogue's
// defaults with an L-series scale, no connection, short codes 1 to 999999
// and names in ASCII.
inline std::map<std::string, std::string>& Parametry() {
  static std::map<std::string, std::string> p = [] {
    std::map<std::string, std::string> m;
    for (const auto& [klucz, wartosc] : DomyslneParametry()) m[klucz] = wartosc;
    for (const auto& [klucz, wartosc] : std::map<std::string, std::string>{
             {"DibalSeria", "L"},   {"DibalAdres", "02"},         {"Pojemnosc", "1000000"},
             {"DibalKodyKD", "0"},  {"DibalKodPocz", "1"},         {"DibalKodKonc", "999999"},
             {"DibalPlZnaki", "2"}, {"DibalAddTextsFrom", "1"},    {"DibalPluExact", "0"}})
      m[klucz] = wartosc;
    return m;
  }();
  return p;
}
// The exchange folder the host describes (with its delimiter), or "".
inline std::string& KatalogWymiany() {
  static std::string k;
  return k;
}

// The silent host: never stops, shows nothing, no weighed formats.
class CichyHost : public hostcore::Answers {
  int OnStop(int) override { return 0; }
  void OnParameter(int, const char* klucz, char* wartosc) override {
    auto it = Parametry().find(klucz);
    KopiujDoBufora(wartosc, it == Parametry().end() ? "" : it->second);
  }
  void OnDevice(int, int* a, int* b, char* s1, char* s2, char* s3) override {
    *a = 1;
    *b = 0;
    KopiujDoBufora(s1, "");
    KopiujDoBufora(s2, "");
    KopiujDoBufora(s3, KatalogWymiany(), kHostDirBufferSize);
  }
  void OnNewLine(int, int, const char*) override {}
  void OnChangeLine(int, int, const char*) override {}
  int OnBarcode(int, int, char*) override { return 0; }
  int OnStore(int) override { return 1; }
};

// Registers the silent host on `lib`, under the host's context value.
inline void Zarejestruj(TKSLibrary& lib) {
  static CichyHost host;
  lib.Kontekst = host.Context();
  lib.KatalogParametrow = &KatalogMorvane();
  for (int n : {5, 6, 11, 12, 13, 14}) lib.RejestrujCallback(n, hostcore::Answers::Function(n));
}

// Goods number i (from 0) with the given status.
inline KSTowRec Towar(int i, stTow status) {
  KSTowRec t;
  t.plu = i + 1;
  t.kod = std::to_string(i + 1);
  t.nazwa = "Kiełbasa śląska wędzona nr " + std::to_string(i);
  t.cena = 1299 + i % 100;
  t.cena_hurt = 1100;
  t.cena_noc = 1250;
  t.precyzja = i % 2 ? 3 : 0;
  t.TerminW = 14;
  t.opis1 = i % 3 ? "12,0,9999,15" : "Produkt regionalny, przechowywać w chłodzie";
  t.opis2 = "5,12,3";
  t.status = status;
  return t;
}

}  // namespace bench_goods
