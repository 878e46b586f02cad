// Whole export files of random bytes read and turned into scale records
// under settings taken from the input's first bytes: series, weighed-code
// mode and range, price level, code page, description source and the host's
// barcode formats. A goods the scale cannot take must be refused or end the
// export with an error, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/ksexpbuf.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"
#include "rtl/stringlist.h"
#include "scale/dbaction.h"
#include "scale/dbprzygotowanie.h"

namespace {
const char* const kSerie[] = {"A", "K", "M", "L", "H", "", "X"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  const std::uint8_t a = in.Byte(), b = in.Byte(), c = in.Byte();
  const std::string formaty = in.Text(64);
  const std::string text = in.Rest();
  testing_support::MemEnv& files = fuzzing::Memory();
  const std::string dir = fuzzing::MemDir();
  files.Put(dir + "kasa.exp", text);
  files.Remove(dir + "ARCH2.EXP");

  TMorvaneLibrary lib(1);
  MorvaneAction action(lib, 1);
  action.Katalog = dir;
  action.KatalogDrv = dir;
  action.Seria = kSerie[a % 7];
  action.KodyKD = (a >> 3) % 12;
  action.KodPocz = b % 8;
  action.KodKonc = b * 40;
  action.PoziomCen = c % 5;
  action.PlZnaki = (c >> 3) % 3;
  action.AddTextsFrom = static_cast<std::uint8_t>((c >> 5) % 4);
  action.PodgrupaPLU = a % 2 ? -1 : b % 10;
  action.PluExact = b & 1;
  rtl::TStringList lista;
  lista.SetCommaText(formaty);
  action.FormatyKodow = &lista;
  action.FormatyKodowIlosc = lista.Count();
  KSExpBuf buf;
  try {
    // As the export reads kasa.exp: each goods gets its records as its
    // line is read.
    PrzygotowanieTowarow przygotowanie(action);
    przygotowanie.Wczytaj(buf, dir + "kasa.exp");
  } catch (const rtl::Exception&) {
  }
  return 0;
}
