// Random card-code formats and card data through TKartaRab, and random
// contractors through KSExpBuf::UtworzTowaryZKontrahentow. A format is
// refused by the check and by the builder alike; an accepted one always
// finishes with a code of bounded length, a valid EAN-13 under "x", and
// every digit in place when each field's runs share one width. Every
// contractor either becomes one goods row or is named in the dump.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "baselib/keltools.h"
#include "baselib/mdataset.h"
#include "exchange/kartarab.h"
#include "exchange/ksexpbuf.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"

namespace {

constexpr const char* kNaglowek =
    "----------- [DEBUG KONWERSJI DANYCH KONTRAHENTA NA KOD KARTY RABATOWEJ] ------------\r\n";

int Int32(fuzzing::Input& in) {
  return static_cast<int>(static_cast<std::uint32_t>(in.Word()) << 16 | in.Word());
}

// A date from 1900 on, or now and then one outside the calendar.
double Termin(fuzzing::Input& in) {
  const std::uint8_t kind = in.Byte();
  const double days = in.Word() + in.Byte() / 256.0;
  if (kind == 0xFF) return 1e12 + days;
  return 2 + days;
}

// The field group of a format letter, 0 for digits and "x".
char Grupa(char c) {
  switch (c) {
    case 'y': case 'Y': return 'y';
    case 'm': case 'M': return 'm';
    case 'd': case 'D': return 'd';
    case 's': case 'k': case 'r': return c;
    default: return 0;
  }
}

// True when every run of a field has the width of the field's first run.
bool RowneSerie(const std::string& f) {
  std::size_t width[128] = {};
  for (std::size_t i = 0; i < f.size();) {
    const char g = Grupa(f[i]);
    std::size_t j = i + 1;
    if (g) {
      while (j < f.size() && Grupa(f[j]) == g) ++j;
      std::size_t& w = width[static_cast<unsigned char>(g)];
      if (w == 0) w = j - i;
      else if (w != j - i) return false;
    }
    i = j;
  }
  return true;
}

bool PoprawnyEan13(const std::string& kod) {
  if (kod.size() != 13) return false;
  int sum = 0;
  for (std::size_t i = 0; i < 13; ++i) {
    if (kod[i] < '0' || kod[i] > '9') return false;
    if (i < 12) sum += (kod[i] - '0') * (i % 2 ? 3 : 1);
  }
  return (10 - sum % 10) % 10 == kod[12] - '0';
}

void Karta(fuzzing::Input& in) {
  const std::string format = in.Text(48);
  TKartaRab karta;
  karta.KodKarty = in.Text(32);
  karta.Przedrostek = Int32(in);
  karta.PoziomRabatu = Int32(in);
  karta.TerminWaznosci = TdtTools(Termin(in));

  std::string odmowa;
  try {
    karta.SprawdzFormat(format);
  } catch (const rtl::Exception& e) {
    odmowa = e.Message;
    if (odmowa.empty()) __builtin_trap();
  }
  std::string kod;
  try {
    kod = karta.UtworzKod(format);
  } catch (const rtl::Exception& e) {
    // Refused for the same reason, or for a date outside the calendar.
    if (odmowa.empty() ? e.Message != "TKartaRab: nieprawidłowy termin ważności karty"
                       : e.Message != odmowa)
      __builtin_trap();
    return;
  }
  if (!odmowa.empty()) __builtin_trap();

  if (format.find('x') != std::string::npos) {
    if (!PoprawnyEan13(kod)) __builtin_trap();
    return;
  }
  if (kod.size() > 2 * format.size()) __builtin_trap();
  if (RowneSerie(format)) {
    if (kod.size() != format.size()) __builtin_trap();
    for (std::size_t i = 0; i < format.size(); ++i)
      if (format[i] >= '0' && format[i] <= '9' && kod[i] != format[i]) __builtin_trap();
  }
}

void Kontrahenci(fuzzing::Input& in) {
  const std::uint8_t mode = in.Byte();
  KSExpBuf b(nullptr);
  if (mode & 1) b.Jednostki.Add(in.Text(12));
  if (mode & 2) b.StawkiVat.Add(in.Text(12));
  const int n = in.Byte() % 8;
  int ids[8];
  for (int i = 0; i < n; ++i) {
    KSKontrRec k;
    k.KontrId = ids[i] = Int32(in);
    k.Nazwa = in.Text(24);
    k.KodKarty = in.Text(24);
    k.TermWaznKarty = 2 + in.Word();
    k.PoziomRabatu = Int32(in);
    k.IloscPunktow = Int32(in);
    b.DodajRec(&k);
  }
  const int offset = Int32(in);
  const std::string format = in.Rest().substr(0, 48);

  std::string dump;
  int made;
  try {
    made = b.UtworzTowaryZKontrahentow(offset, format, dump);
  } catch (const rtl::Exception&) {
    if (n == 0) __builtin_trap();  // nothing to convert cannot fail
    return;
  }
  if (dump.compare(0, std::string(kNaglowek).size(), kNaglowek) != 0) __builtin_trap();
  if (made != b.IloscTowZKontr || made != b.Towary->GetCount() || made != b.IloscDod)
    __builtin_trap();
  int row = 0;
  for (int i = 0; i < n; ++i) {
    const long long plu = static_cast<long long>(ids[i]) + offset;
    if (plu < INT_MIN || plu > INT_MAX) continue;
    KSTowRec t;
    b.CzytajRec(row++, &t);
    if (t.plu != plu || !t.fd_tow_z_kontr || t.status != stDod) __builtin_trap();
  }
  if (row != made) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  if (in.Byte() & 1)
    Kontrahenci(in);
  else
    Karta(in);
  return 0;
}
