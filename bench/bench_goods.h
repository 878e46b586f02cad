// What the record benchmarks share: a silent host for the driver and the
// goods they build from (Polish names longer than the scales' widths, prices
// at three levels, both description forms).
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "exchange/ksexpbuf.h"
#include "platform/abi.h"
#include "framework/kslib.h"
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

inline void Kopiuj(char* cel, const std::string& v) {
  std::strncpy(cel, v.c_str(), 300);
  cel[300] = 0;
}
inline void HVX_STDCALL Parametr(int, int, const char* klucz, char* wartosc) {
  auto it = Parametry().find(klucz);
  Kopiuj(wartosc, it == Parametry().end() ? "" : it->second);
}
inline void HVX_STDCALL Info(int, int, int* a, int* b, char* s1, char* s2, char* s3) {
  *a = 1;
  *b = 0;
  s1[0] = s2[0] = 0;
  Kopiuj(s3, KatalogWymiany());
}
inline void HVX_STDCALL Linia(int, int, int, const char*) {}
inline int HVX_STDCALL Format(int, int, int, char*) { return 0; }
inline int HVX_STDCALL Przerwij(int, int) { return 0; }

// Registers the silent host: never stops, shows nothing, no weighed formats.
inline void Zarejestruj(TKSLibrary& lib) {
  lib.RejestrujCallback(5, reinterpret_cast<void*>(&Przerwij));
  lib.RejestrujCallback(6, reinterpret_cast<void*>(&Parametr));
  lib.RejestrujCallback(11, reinterpret_cast<void*>(&Info));
  lib.RejestrujCallback(12, reinterpret_cast<void*>(&Linia));
  lib.RejestrujCallback(13, reinterpret_cast<void*>(&Linia));
  lib.RejestrujCallback(14, reinterpret_cast<void*>(&Format));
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
