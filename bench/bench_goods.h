// The goods the record benchmarks build from: Polish names longer than the
// scales' widths, prices at three levels, both description forms.
#pragma once

#include <string>

#include "exchange/ksexpbuf.h"

namespace bench_goods {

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
