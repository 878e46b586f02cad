// Every text buffer between host and driver at exactly its documented size:
// the host's buffers handed to the exports end in guard bytes that are
// checked after each call (and, under AddressSanitizer, poisoned, so a
// write or read beyond the buffer stops the program at once); the host's
// callbacks fill the driver's buffers to their last byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ksaction.h"
#include "support/files.h"
#include "support/host.h"
#include "support/library.h"
#include "support/tempdir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MORVANE_POISON(p, n) __asan_poison_memory_region((p), (n))
#define MORVANE_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define MORVANE_POISON(p, n) ((void)(p), (void)(n))
#define MORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

using testing_support::Driver;
using testing_support::FakeHost;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::Registration;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

constexpr unsigned char kGuardByte = 0xA5;
constexpr std::size_t kGuard = 32;

// A heap buffer of exactly `size` bytes as a host allocates it, preset to
// `fill`, followed by guard bytes.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size, char fill = '\0')
      : size_(size), bytes_(new char[size + kGuard]) {
    std::memset(bytes_.get(), fill, size);
    std::memset(bytes_.get() + size, kGuardByte, kGuard);
    MORVANE_POISON(bytes_.get() + size, kGuard);
  }
  ~GuardedBuffer() { MORVANE_UNPOISON(bytes_.get() + size_, kGuard); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  char* data() { return bytes_.get(); }
  // The text up to its zero, at most the whole buffer.
  std::string text() const { return std::string(bytes_.get(), strnlen(bytes_.get(), size_)); }
  // Nothing written beyond the buffer and, when the driver wrote, a zero
  // inside it.
  bool Sound() const {
    MORVANE_UNPOISON(bytes_.get() + size_, kGuard);
    bool ok = true;
    for (std::size_t i = 0; i < kGuard; ++i)
      if (static_cast<unsigned char>(bytes_[size_ + i]) != kGuardByte) ok = false;
    MORVANE_POISON(bytes_.get() + size_, kGuard);
    return ok && strnlen(bytes_.get(), size_) < size_;
  }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// The exports that only write a host buffer, each with its buffer's size.
struct Call {
  const char* name;
  std::size_t size;
  std::function<void(HVXHandle lib, char* tekst)> call;
};

TEST(HostBuffers, EveryExportStaysInsideTheHostsBuffers) {
  FakeHost host;
  host.Parametry["DibalKatalogDrv"] = std::string(300, 'K');
  Registration reg(host);
  const std::string dlugi(1000, 'D');
  const Call calls[] = {
      {"Wlasciwosci 3", 301, [](HVXHandle, char* t) { Driver().Wlasciwosci(t, 3); }},
      {"Wlasciwosci 105", 301, [](HVXHandle, char* t) { Driver().Wlasciwosci(t, 105); }},
      {"WlasciwosciUrzadzenia", 301,
       [](HVXHandle lib, char* t) { Driver().WlasciwosciUrzadzenia(lib, 1, t, 1101); }},
      {"TekstListyParametru", 301,
       [](HVXHandle, char* t) { Driver().TekstListyParametru("DibalKodyKD", 10, t); }},
      {"TekstListyParametru long key", 301,
       [&](HVXHandle, char* t) { Driver().TekstListyParametru(dlugi.c_str(), 0, t); }},
      {"SerKasOpisOkna", 301, [](HVXHandle, char* t) { Driver().SerKasOpisOkna(t, 0); }},
      {"SerKasPokazOkno", 29,
       [](HVXHandle lib, char* t) {
         int wynik = 0;
         Driver().SerKasPokazOkno(lib, 1, 0, 0, &wynik, t);
       }},
      {"SerKasNazwaZasobuDzielonego", 301,
       [](HVXHandle lib, char* t) { Driver().SerKasNazwaZasobuDzielonego(lib, 1, t); }},
  };
  for (const Call& c : calls) {
    GuardedBuffer b(c.size, 'q');
    c.call(reg.lib(), b.data());
    EXPECT_TRUE(b.Sound()) << c.name;
  }
  GuardedBuffer share(301);
  Driver().SerKasNazwaZasobuDzielonego(reg.lib(), 1, share.data());
  EXPECT_EQ(share.text(), std::string(300, 'K'));

  // The parameter catalogue: five buffers per call, every parameter.
  for (int grupa : {101, 102}) {
    for (int nr = 0; nr < 13; ++nr) {
      std::vector<std::unique_ptr<GuardedBuffer>> t;
      for (int i = 0; i < 5; ++i) t.push_back(std::make_unique<GuardedBuffer>(301, 'q'));
      int liczba = 0;
      Driver().Parametr(grupa, nr, t[0]->data(), t[1]->data(), t[2]->data(), t[3]->data(),
                        t[4]->data(), &liczba);
      for (const auto& b : t) EXPECT_TRUE(b->Sound()) << grupa << "/" << nr;
    }
  }
}

// The host's own text of an operation: 300 characters and its zero, or a
// buffer without any zero, which the driver must not read beyond.
TEST(HostBuffers, OperationTextsOfEveryLength) {
  FakeHost host;
  Registration reg(host);
  struct Case {
    int kod, typ;
    std::size_t length;  // characters before the zero; 301: no zero at all
  };
  for (const Case& c : {Case{-1, 0, 300}, Case{-1, 0, 301}, Case{-3, 0, 301}, Case{-1, 1, 300},
                        Case{-1, 1, 301}, Case{-8, 0, 301}}) {
    SCOPED_TRACE(testing::Message() << c.kod << "/" << c.typ << "/" << c.length);
    GuardedBuffer b(301, 'h');
    if (c.length < 301) b.data()[c.length] = 0;
    int typ = c.typ;
    Driver().SerKasOperacja(reg.lib(), 1, &typ, b.data(), c.kod, 0);
    // The text comes back cut to 300 characters with its zero at index 300
    // (an open session leaves the buffer as it was).
    if (c.typ == 0 || c.length < 301) {
      EXPECT_TRUE(b.Sound());
      EXPECT_EQ(b.text(), std::string(300, 'h'));
    }
    GuardedBuffer s(301, 'h');
    typ = c.typ;
    Driver().SerKasPodtrzymajSesje(reg.lib(), &typ, s.data(), 0, 1);
    if (c.typ == 0) {
      EXPECT_TRUE(s.Sound());
    }
  }
}

// The host fills the driver's buffers to their last byte: callback 6 all
// 301 bytes, callback 11 all 301, 301 and 261, callback 14 300 characters
// and the zero.
TEST(HostBuffers, CallbacksFillTheDriversBuffersToTheEnd) {
  auto full11 = [](FakeHost& h) {
    h.Wypelnij11 = [](char* s1, char* s2, char* s3) {
      std::memset(s1, 'a', kHostBufferSize);
      std::memset(s2, 'b', kHostBufferSize);
      std::memset(s3, 'c', kHostDirBufferSize);
    };
  };
  struct Case {
    const char* name;
    int kod;
    std::function<void(FakeHost&)> setup;
    std::string line;  // the start of a line the window must show
  };
  const Case cases[] = {
      {"6 full, export", -2,
       [](FakeHost& h) { h.Wypelnij6 = [](char* w) { std::memset(w, '7', kHostBufferSize); }; },
       "Niepoprawna wartość parametru DibalKodyKD: \"" + std::string(300, '7') + "\"; "},
      {"6 full, extra function", -8,
       [](FakeHost& h) { h.Wypelnij6 = [](char* w) { std::memset(w, 'x', kHostBufferSize); }; },
       "Niepoprawna wartość parametru DibalKodyKD: \"" + std::string(300, 'x') + "\"; "},
      // The exchange directory of 260 characters was cut by its buffer.
      {"11 full, export", -2, full11, "Katalog wymiany urządzenia \"cccc"},
      {"11 full, connection test", -1, full11, "Waga nie obsługuje testu połączenia!"},
      {"14 long formats, export", -2,
       [](FakeHost& h) {
         h.Parametry["DibalKodyKD"] = "10";
         h.Formaty = {std::string(400, 'G'), std::string(300, 'S'), std::string(299, 'X')};
       },
       "Przygotowanie towarów"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakeHost host;
    host.Katalog = dir.path();
    platform::env().CreateDirectory(dir / "Dibalcom");
    host.Parametry = {{"DibalSeria", "A"}, {"DibalAdres", "00"}, {"DibalPort", "0"},
                      {"DibalBaudRate", "0"}, {"DibalKatalogDrv", dir / "Dibalcom"},
                      {"Pojemnosc", "20479"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"}};
    c.setup(host);
    WriteFileBytes(dir / "kasa.exp", "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n");
    Registration reg(host);
    std::string tekst;
    EXPECT_EQ(reg.Operacja(c.kod, 0, tekst), 0);
    bool shown = false;
    for (const std::string& l : host.TekstyOkna()) shown = shown || l.rfind(c.line, 0) == 0;
    EXPECT_TRUE(shown) << testing::PrintToString(host.TekstyOkna());
  }
}

// Parameters of 300 characters that are sound after trimming give the same
// export as the short ones.
TEST(HostBuffers, ThreeHundredCharacterParametersExportAsShortOnes) {
  auto run = [](bool padded) {
    TempDir dir;
    FakeHost host;
    host.Katalog = dir.path();
    const std::string kat = dir / "Dibalcom" + platform::PathDelimiter();
    platform::env().CreateDirectory(dir / "Dibalcom");
    host.Parametry = {{"DibalSeria", "A"},       {"DibalAdres", "00"},
                      {"DibalPort", "0"},        {"DibalBaudRate", "0"},
                      {"DibalKatalogDrv", dir / "Dibalcom"}, {"Pojemnosc", "20479"},
                      {"PoziomCen", "1"},        {"DibalPluExact", "0"},
                      {"DibalKodyKD", "0"},      {"DibalKodPocz", "1"},
                      {"DibalKodKonc", "500"},   {"DibalPlZnaki", "0"}};
    if (padded)
      for (const char* k : {"Pojemnosc", "PoziomCen", "DibalPluExact", "DibalKodyKD",
                            "DibalKodPocz", "DibalKodKonc", "DibalPlZnaki"}) {
        std::string& v = host.Parametry[k];
        v = std::string(300 - v.size(), ' ') + v;
      }
    WriteFileBytes(dir / "kasa.exp",
                   "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n");
    Registration reg(host);
    std::string tekst(300, 't');
    EXPECT_EQ(reg.Operacja(-2, 0, tekst), 0);
    EXPECT_EQ(tekst, std::string(300, 't'));
    const std::string plik = kat + "dibal.exp";
    return PathExists(plik) ? ReadFileBytes(plik) : std::string("<none>");
  };
  const std::string krotkie = run(false);
  EXPECT_NE(krotkie.find("Ser"), std::string::npos);
  EXPECT_EQ(run(true), krotkie);
}

}  // namespace
