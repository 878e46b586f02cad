// Parsing of the record lines of the export file and the cashier and
// currency texts.
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "baselib/keltools.h"
#include "exchange/ksexpbuf.h"
#include "exchange/ksexpbuf_parse.h"
#include "platform/bytescan.h"
#include "platform/shortcopy.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Thrown by KSTowRec::Bool for a character that is no flag and by KSTowRec::FromLine for an
// unknown status word.
const char* const kBladFormatuEksportu = "Nieprawidłowy format pliku eksportowego";

// The inverse of the status words that KSTowRec::FromLine accepts. A status outside these four,
// such as the stBrak set by Clear, gives an empty string rather than an error.
const char* StatusText(int status) {
  switch (status) {
    case stDod: return "DOD";
    case stAkt: return "AKT";
    case stCen: return "CEN";
    case stUsu: return "USU";
    default: return "";
  }
}

namespace ksexp {

namespace {

// Most numbers in the file are short runs of digits; those are read here
// directly, everything else goes to the general conversions.
bool ShortDigits(std::string_view w, int& v) {
  if (w.empty() || w.size() > 9) return false;
  int x = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
  }
  v = x;
  return true;
}

}  // namespace

int Int(std::string_view w) {
  int v;
  return ShortDigits(w, v) ? v : rtl::StrToInt(std::string(w));
}

int IntDef(std::string_view w, int fallback) {
  int v;
  return ShortDigits(w, v) ? v : rtl::StrToIntDef(std::string(w), fallback);
}

long double Number(std::string_view w) {
  int whole;
  if (ShortDigits(w, whole)) return whole;
  // The leading decimal number of the word, read the way strtold reads it in
  // the C locale, but only in decimal notation: no hexadecimal, infinity or
  // not-a-number, whatever locale the host set.
  const char* s = w.data();
  const char* e = s + w.size();
  const char* p = s;
  while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  if (p < e && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  while (p < e && *p >= '0' && *p <= '9') ++p;
  bool any = p > digits;
  if (p < e && *p == '.') {
    const char* f = ++p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    any = any || p > f;
  }
  if (!any) return 0;
  if (p < e && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < e && (*q == '+' || *q == '-')) ++q;
    const char* x = q;
    while (q < e && *q >= '0' && *q <= '9') ++q;
    if (q > x) p = q;
  }
  std::string number(start, p);
  long double v = std::strtold(number.c_str(), nullptr);
  if (!std::isfinite(v)) v = v < 0 ? -LDBL_MAX : LDBL_MAX;
  return v;
}

int LeadingInt(std::string_view w) {
  // As atol, held to the 32-bit range.
  const char* p = w.data();
  const char* e = p + w.size();
  while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  long long v = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
    ++p;
  }
  if (neg) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool Flag(std::string_view w) {
  // The flag is the word's first character; an empty word has none.
  if (w.empty()) throw rtl::Exception("Range check error");
  return KSTowRec::Bool(w[0]);
}

double CompressedDateTime(std::string_view w) {
  TdtTools d(0.0);
  d.FromString(std::string(w), fmtDateTimeCompressed);
  return d.Value();
}

long double EuroRate(std::string_view w) {
  TxfTools x;
  x.FromString(std::string(w), 10, false);
  return x.Value() * 0.0001L;
}

int Times100(int v) {
  // The product is formed in 64 bits, where 100 times an int fits, and then clamped: 2300 comes
  // from 23, but 30000000 gives INT_MAX instead of wrapping.
  long long r = static_cast<long long>(v) * 100;
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace ksexp

using namespace ksexp;

// ---------------------------------------------------------------- KSTowRec

KSTowRec::KSTowRec() = default;

// Brings a record back to its defaults before it is refilled. PKWiU, SWW, TerminW, poziom_cen and
// ile_w_kodzie are not touched here; FromLine assigns them on each line, with a default when the
// line is too short.
void KSTowRec::Clear() {
  plu = koldod = 0;
  kod.clear();
  cena = cena_hurt = cena_noc = cena_dod = 0;
  nazwa.clear();
  stawka = stawka_prec = jedn = 0;
  czy_wazony = false;
  precyzja = 0;
  wagowo_ilosciowy = opakowanie = false;
  cena_otwarta = true;
  kod_opakowania.assign(1, '0');
  plu_opakowania = nr_asort = 0;
  status = stBrak;
  nr_buf = -1;
  plu_rec.clear();
  tr_ok = flag = add_rec = false;
  org_barcode.clear();
  org_status = stBrak;
  opis1.clear();
  opis2.clear();
  fd_from_ecr = fd_tow_z_kontr = false;
  opis3.clear();
  opis4.clear();
  fd_dod_rabat_tow = 0;
}

bool KSTowRec::Bool(char c) {
  if (c == 'T' || c == 't') return true;
  if (c == 'F' || c == 'f') return false;
  throw rtl::Exception(kBladFormatuEksportu);
}

// These level numbers differ from poziom_cen in the file: here 2 is the night price and 3 the
// additional one, in the file it is the other way round. Do not pass poziom_cen to this method.
// Any other level gives the basic price.
long double KSTowRec::CenaAkt(int level) const {
  switch (level) {
    case 1: return cena_hurt;
    case 2: return cena_noc;
    case 3: return cena_dod;
    default: return cena;
  }
}

namespace {

// The powers of ten that a decimal of up to kCyfryDokladnie digits is
// divided by. The digits and the powers fit 32 bits and are exact in long
// double.
constexpr int kCyfryDokladnie = 9;
constexpr long double kPotegi10[kCyfryDokladnie + 1] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L,
                                                        1e5L, 1e6L, 1e7L, 1e8L, 1e9L};

// Whether long double arithmetic rounds to nearest at the type's full
// precision. Then the quotient of two exact values is the nearest long
// double to the decimal they stand for, the value strtold gives. The x87
// unit can be set by the host to round to double precision or otherwise;
// then the general conversion decides.
inline bool PelnaPrecyzja() {
#if (defined(__i386__) || defined(__x86_64__)) && LDBL_MANT_DIG == 64
  unsigned short slowo;
  __asm__ volatile("fnstcw %0" : "=m"(slowo));
  return (slowo & 0xF00) == 0x300;
#else
  return true;
#endif
}

// A text longer than the one before: the string's own assignment.
[[gnu::noinline]] void PrzypiszDluzszy(std::string& s, std::string_view v) { s.assign(v); }

[[gnu::always_inline]] inline void Przypisz(std::string& s, std::string_view v) {
  const std::size_t n = v.size();
  if (n <= s.size()) {
    // A goods line's texts are a few to a few dozen bytes, shorter than a
    // call of the run-time library's copy pays for.
    platform::CopyShort(s.data(), v.data(), n);
    s.erase(n);  // the new length only: the storage stays
  } else {
    PrzypiszDluzszy(s, v);
  }
}

// The fields of a goods line one after another, each converted as it is
// reached: a separator ends a field, a separator at the line's very end
// adds no field, and a field beyond the last one reads as empty. The usual
// forms (digits, a sign, a decimal point, a flag letter) are read in the
// same pass that finds the field's end; any other form goes to the general
// conversion of its kind, which gives the same value or the same refusal.
class PolaLinii {
 public:
  explicit PolaLinii(std::string_view linia) : p_(linia.data()), k_(linia.data() + linia.size()) {}

  // Whether another field follows.
  bool Jest() const { return p_ < k_; }

  std::string_view Tekst() {
    const char* const od = p_;
    if (od < k_ && *od == ';') {
      // An empty field, the commonest text of all.
      p_ = od + 1;
      return std::string_view();
    }
    const char* const za = platform::FirstOf<';'>(p_, k_);
    p_ = za < k_ ? za + 1 : k_;
    return std::string_view(od, static_cast<std::size_t>(za - od));
  }

  // A strict integer.
  int Calkowita() {
    int v;
    return Cyfry(v) ? v : Int(Tekst());
  }

  // An integer, or `zamiast` for an empty or unreadable field.
  int CalkowitaLub(int zamiast) {
    int v;
    if (Cyfry(v)) return v;
    if (Pusty()) {
      Za(p_);
      return zamiast;
    }
    return IntDef(Tekst(), zamiast);
  }

  // The leading integer of the field, 0 when there is none.
  int Poczatkowa() {
    int v;
    if (Cyfry(v)) return v;
    return LeadingInt(Tekst());
  }

  // The leading decimal number of the field, 0 when there is none.
  long double Liczba() {
    const char* p = p_;
    const bool ujemna = p < k_ && *p == '-';
    if (p < k_ && (*p == '-' || *p == '+')) ++p;
    const char* const cyfry = p;
    // More digits than kCyfryDokladnie wrap m, and go to the general
    // conversion.
    std::uint32_t m = 0;
    for (; p < k_ && static_cast<unsigned char>(*p - '0') < 10; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
    int ile = static_cast<int>(p - cyfry);
    int ulamek = 0;
    if (p < k_ && *p == '.') {
      const char* const u = ++p;
      for (; p < k_ && static_cast<unsigned char>(*p - '0') < 10; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
      ulamek = static_cast<int>(p - u);
      ile += ulamek;
    }
    if (ile == 0 && Koniec(p)) {
      // No digits: a sign or a point alone, or nothing.
      Za(p);
      return 0;
    }
    if (ile <= kCyfryDokladnie && Koniec(p) && (ulamek == 0 || PelnaPrecyzja())) {
      Za(p);
      long double v = static_cast<long double>(m);
      if (ulamek != 0) v /= kPotegi10[ulamek];
      return ujemna ? -v : v;
    }
    return Number(Tekst());
  }

  // A flag: the field's first character, T/t or F/f.
  bool Flaga() {
    if (Pusty()) return Flag(Tekst());  // refused: an empty field has no flag
    const bool v = KSTowRec::Bool(*p_);
    if (Koniec(p_ + 1))
      Za(p_ + 1);
    else
      Tekst();
    return v;
  }

  // The status word.
  stTow Status() {
    const std::string_view w = Tekst();
    if (w.size() == 3) {
      if (w == "DOD") return stDod;
      if (w == "AKT") return stAkt;
      if (w == "CEN") return stCen;
      if (w == "USU") return stUsu;
    }
    throw rtl::Exception(kBladFormatuEksportu);
  }

  // Whether the next field is empty (or there is none).
  bool Pusty() const { return Koniec(p_); }

 private:
  // Whether a field ends at p.
  bool Koniec(const char* p) const { return p >= k_ || *p == ';'; }
  // Past the field that ends at p.
  void Za(const char* p) { p_ = p < k_ ? p + 1 : k_; }

  // An optional sign and one to nine digits filling the field: the form
  // nearly every integer of the file has.
  bool Cyfry(int& v) {
    const char* p = p_;
    const bool ujemna = p < k_ && *p == '-';
    if (p < k_ && (*p == '-' || *p == '+')) ++p;
    const char* const cyfry = p;
    const char* const dosc = k_ - p > 9 ? p + 9 : k_;
    int x = 0;
    for (; p < dosc && static_cast<unsigned char>(*p - '0') < 10; ++p) x = x * 10 + (*p - '0');
    if (p == cyfry || !Koniec(p)) return false;
    v = ujemna ? -x : x;
    Za(p);
    return true;
  }

  const char* p_;
  const char* const k_;
};

}  // namespace

void KSTowRec::FromLine(std::string_view text) {
  // What the line does not carry starts again for every goods.
  nr_buf = -1;
  plu_rec.clear();
  tr_ok = flag = add_rec = false;
  fd_from_ecr = fd_tow_z_kontr = false;

  PolaLinii pola(text);
  pola.Tekst();  // the kind
  plu = pola.Calkowita();
  koldod = pola.Calkowita();
  Przypisz(kod, pola.Tekst());
  Przypisz(nazwa, pola.Tekst());
  cena = pola.Liczba();
  cena_hurt = pola.Liczba();
  cena_noc = pola.Liczba();
  cena_dod = pola.Liczba();
  stawka = pola.Calkowita();
  jedn = pola.Calkowita();
  czy_wazony = pola.Flaga();
  precyzja = pola.Calkowita();
  wagowo_ilosciowy = pola.Flaga();
  opakowanie = pola.Flaga();
  cena_otwarta = pola.Flaga();
  Przypisz(kod_opakowania, pola.Tekst());
  if (pola.Pusty()) {
    pola.Tekst();
    plu_opakowania = 0;
  } else {
    plu_opakowania = pola.Calkowita();
  }
  nr_asort = pola.Calkowita();
  status = pola.Status();

  // Optional groups at the end of the line; a field the line does not have
  // reads as empty, and only the exact VAT rate tells a missing field from
  // an empty one.
  Przypisz(opis1, pola.Tekst());
  Przypisz(opis2, pola.Tekst());
  Przypisz(PKWiU, pola.Tekst());
  Przypisz(SWW, pola.Tekst());
  TerminW = pola.Poczatkowa();
  poziom_cen = pola.CalkowitaLub(-1);
  ile_w_kodzie = pola.CalkowitaLub(1000);
  Przypisz(opis3, pola.Tekst());
  Przypisz(opis4, pola.Tekst());
  fd_dod_rabat_tow = pola.Liczba();
  if (pola.Jest())
    stawka_prec = pola.CalkowitaLub(0);
  else
    stawka_prec = stawka < 0 ? -1 : Times100(stawka);

  Przypisz(org_barcode, kod);
  org_status = status;

  // The file numbers its price levels 1 wholesale, 2 additional, 3 night.
  if (poziom_cen == 1)
    cena = cena_hurt;
  else if (poziom_cen == 2)
    cena = cena_dod;
  else if (poziom_cen == 3)
    cena = cena_noc;

  // Prices per ile_w_kodzie thousandths, to the nearest thousandth of the
  // price; divided rather than multiplied by 0.001 so that the thousandths
  // stay the nearest value.
  if (ile_w_kodzie != 1000) {
    const long double ile = ile_w_kodzie;
    for (long double* c : {&cena, &cena_hurt, &cena_noc, &cena_dod})
      *c = TxfTools(*c * ile).Round(0) / 1000;
  }
}

// -------------------------------------------------------------- KSKontrRec

KSKontrRec::KSKontrRec() = default;

// TermWaznKarty and RabatOdbiorcy are not reset here; FromLine assigns both on each line it parses
// to the end.
void KSKontrRec::Clear() {
  KontrId = 0;
  Nazwa.clear();
  Skrot.clear();
  Ulica.clear();
  Kod.clear();
  Miasto.clear();
  Telefon.clear();
  NIP.clear();
  KodKarty.clear();
  KartaAktywna = false;
  PoziomRabatu = 0;
  IloscPunktow = 0;
  NrBuf = -1;
}

void KSKontrRec::FromLine(const std::string& text) {
  TLJWords w(";");
  w.SetText(text);
  Clear();
  KontrId = Int(w.Word(1));
  Nazwa = w.Word(2);
  Skrot = w.Word(3);
  Ulica = w.Word(4);
  Kod = w.Word(5);
  Miasto = w.Word(6);
  Telefon = w.Word(7);
  NIP = w.Word(8);
  KodKarty = w.Word(9);
  TermWaznKarty = CompressedDateTime(w.Word(10));
  KartaAktywna = Flag(w.Word(11));
  RabatOdbiorcy = Number(w.Word(12));
  PoziomRabatu = Int(w.Word(13));
  // The points are an optional last field. A shorter line keeps the 0 set by Clear, and a word
  // that is not a number also counts as 0 instead of refusing the contractor.
  if (w.Count() > 14) IloscPunktow = IntDef(w.Word(14), 0);
}

// ----------------------------------------------------------------- KSAsort

void KSAsort::Clear() {
  as_asno = 0;
  as_name.clear();
}

void KSAsort::FromLine(const std::string& text) {
  TLJWords w(";");
  w.SetText(text);
  Clear();
  as_asno = Int(w.Word(1));
  as_name = w.Word(2);
}

// ------------------------------------------------------ KSKasjer, KSWaluta

namespace {

// Word n of a cashier or currency text; any failure becomes `message`.
template <class F>
auto Read(TLJWords& words, int n, const char* message, F convert) -> decltype(convert(std::string())) {
  // Both fetching the word and converting it are inside the try, so the caller gets the message
  // naming the field, whichever of the two failed. The original error text is dropped.
  try {
    return convert(words.Word(n));
  } catch (...) {
    throw rtl::Exception(message);
  }
}

std::string AsText(const std::string& s) { return s; }

}  // namespace

// The text is only split here. Each getter converts its own word when called, so a bad number is
// reported by that getter and not by the constructor.
KSKasjer::KSKasjer(const std::string& tekst) : tekst_(tekst) { Slowa.SetText(tekst_); }

KSKasjer::KSKasjer(int numer, const std::string& nazwisko, int poziom,
                   const std::string& identyfikator, const std::string& kodKarty)
    : KSKasjer(rtl::Format("%d;%s;%d;%s;%s", numer, nazwisko.c_str(), poziom,
                           identyfikator.c_str(), kodKarty.c_str())) {}

int KSKasjer::GetNumer() { return Read(Slowa, 0, "Błąd odczytu numeru kasjera", Int); }
std::string KSKasjer::GetNazwisko() {
  return Read(Slowa, 1, "Błąd odczytu nazwiska kasjera", AsText);
}
int KSKasjer::GetPoziomUprawnien() {
  return Read(Slowa, 2, "Błąd odczytu poziomu uprawnień kasjera", Int);
}
std::string KSKasjer::GetIdentyfikator() {
  return Read(Slowa, 3, "Błąd odczytu identyfikatora kasjera", AsText);
}
std::string KSKasjer::GetKodKarty() {
  return Read(Slowa, 4, "Błąd odczytu kodu karty kasjera", AsText);
}

KSWaluta::KSWaluta(const std::string& tekst) : tekst_(tekst) { Slowa.SetText(tekst_); }

std::string KSWaluta::GetKod() { return Read(Slowa, 0, "Błąd odczytu kodu waluty", AsText); }
std::string KSWaluta::GetNazwa() { return Read(Slowa, 1, "Błąd odczytu nazwy waluty", AsText); }
int KSWaluta::GetKurs() { return Read(Slowa, 2, "Błąd odczytu kursu waluty", Int); }
// Only an exact "T" means true. Unlike the flags of a goods line, a "t", an "F" or any other text
// is simply false and raises no error.
bool KSWaluta::GetCzyDomyslna() {
  return Read(Slowa, 3, "Błąd odczytu statusu \"domyślna\" waluty",
              [](const std::string& s) { return s == "T"; });
}
bool KSWaluta::GetCzyMoznaWydawacReszte() {
  return Read(Slowa, 4, "Błąd odczytu statusu \"czy można wydawać resztę\" waluty",
              [](const std::string& s) { return s == "T"; });
}
