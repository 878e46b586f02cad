// Whole export files of random bytes through the reader: archived, read
// into the tables, recounted, searched and written out as an export result.
// A refused line must end the read with an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/ksexpbuf.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::MemEnv& files = fuzzing::Memory();
  const std::string dir = fuzzing::MemDir();
  const std::string text(reinterpret_cast<const char*>(data), size);
  files.Put(dir + "kasa.exp", text);
  files.Remove(dir + "ARCH2.EXP");
  KSExpBuf buf;
  try {
    buf.ReadFromFile(dir + "kasa.exp", size % 2 == 0, static_cast<int>(size % 4));
  } catch (const rtl::Exception&) {
    // A refused line; the rows read so far stay.
  }
  // The archive keeps every line of the file (with CR LF line ends).
  if (!text.empty() && files.Get(dir + "ARCH2.EXP").empty()) __builtin_trap();
  try {
    buf.PrzeliczTowary();
    for (int i = 0; i < buf.IloscTowarow; ++i) {
      KSTowRec rec;
      buf.CzytajRec(i, &rec);
      if (buf.FindRec(rec.kod, buf.IloscTowarow) < 0) __builtin_trap();
      buf.SetTrOk(i, true);
    }
    buf.ZapiszWynikEksp(dir + "wynik.exp");
  } catch (const rtl::Exception&) {
  }
  return 0;
}
