// Parsing of the record lines of the export file and the cashier and
// currency texts.
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "baselib/keltools.h"
#include "exchange/ksexpbuf.h"
#include "exchange/ksexpbuf_parse.h"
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
bool ShortDigits(const std::string& w, int& v) {
  // Nine digits are the limit because 999999999 still fits an int, so the loop needs no overflow
  // check. A sign, a space or an empty word makes the function return false with v untouched, and
  // the caller falls back to the general conversion.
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

int Int(const std::string& w) {
  int v;
  return ShortDigits(w, v) ? v : rtl::StrToInt(w);
}

int IntDef(const std::string& w, int fallback) {
  int v;
  return ShortDigits(w, v) ? v : rtl::StrToIntDef(w, fallback);
}

long double Number(const std::string& w) {
  int whole;
  // A short run of digits needs no decimal scan. Anything else, "-5" and "1234567890" included,
  // goes through the scan below.
  if (ShortDigits(w, whole)) return whole;
  // The leading decimal number of the word, read the way strtold reads it in
  // the C locale, but only in decimal notation: no hexadecimal, infinity or
  // not-a-number, whatever locale the host set.
  const char* s = w.c_str();
  const char* e = s + w.size();
  const char* p = s;
  while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  if (p < e && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  while (p < e && *p >= '0' && *p <= '9') ++p;
  // At least one digit must stand before or after the point: "5." and ".5" are numbers, while "."
  // or "-" alone gives 0.
  bool any = p > digits;
  if (p < e && *p == '.') {
    const char* f = ++p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    any = any || p > f;
  }
  if (!any) return 0;
  // The exponent is taken only when digits follow it. For "1.5e+" q never gets past x, so p stays
  // behind the 5 and the result is 1.5.
  if (p < e && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < e && (*q == '+' || *q == '-')) ++q;
    const char* x = q;
    while (q < e && *q >= '0' && *q <= '9') ++q;
    if (q > x) p = q;
  }
  // Only the matched characters reach strtold, so "0x1F" is cut to "0" and "12.5abc" to "12.5".
  std::string number(start, p);
  long double v = std::strtold(number.c_str(), nullptr);
  // An exponent too large for a long double makes strtold return infinity; it is replaced by the
  // largest finite value of the same sign, so callers can go on calculating.
  if (!std::isfinite(v)) v = v < 0 ? -LDBL_MAX : LDBL_MAX;
  return v;
}

int LeadingInt(const std::string& w) {
  // As atol, held to the 32-bit range.
  const char* p = w.c_str();
  const char* e = p + w.size();
  while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  long long v = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    // Once v has passed INT_MAX, further digits are skipped without being added, so v stays below
    // about 2.2e10 and cannot overflow. The sign is applied afterwards and the result is clamped:
    // "99999999999" gives INT_MAX, while "-2147483648" comes out exact.
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
    ++p;
  }
  if (neg) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool Flag(const std::string& w) {
  // The flag is the word's first character; an empty word has none.
  if (w.empty()) throw rtl::Exception("Range check error");
  return KSTowRec::Bool(w[0]);
}

double CompressedDateTime(const std::string& w) {
  TdtTools d(0.0);
  d.FromString(w, fmtDateTimeCompressed);
  return d.Value();
}

long double EuroRate(const std::string& w) {
  // The word is first parsed to a plain value and then scaled, so a parsed 42500 becomes a rate of
  // 4.25.
  TxfTools x;
  x.FromString(w, 10, false);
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

void KSTowRec::FromLine(const std::string& text) {
  TLJWords w(";");
  w.SetText(text);
  FromLine(w);
}

// Fields are taken by position, words counting from 0. Words 1 to 19 are the fixed part, and a bad
// number, flag or status in them throws, leaving the record partly filled. The derived values at
// the end depend on fields read before them, so the order of the steps matters.
void KSTowRec::FromLine(TLJWords& w) {
  Clear();
  plu = Int(w.Word(1));
  koldod = Int(w.Word(2));
  kod = w.Word(3);
  nazwa = w.Word(4);
  cena = Number(w.Word(5));
  cena_hurt = Number(w.Word(6));
  cena_noc = Number(w.Word(7));
  cena_dod = Number(w.Word(8));
  stawka = Int(w.Word(9));
  jedn = Int(w.Word(10));
  czy_wazony = Flag(w.Word(11));
  precyzja = Int(w.Word(12));
  wagowo_ilosciowy = Flag(w.Word(13));
  opakowanie = Flag(w.Word(14));
  cena_otwarta = Flag(w.Word(15));
  kod_opakowania = w.Word(16);
  const std::string& pluOp = w.Word(17);
  // This number may be left empty, which means 0; a word that is neither empty nor a number still
  // throws.
  plu_opakowania = pluOp.empty() ? 0 : Int(pluOp);
  nr_asort = Int(w.Word(18));
  const std::string& st = w.Word(19);
  if (st == "DOD")
    status = stDod;
  else if (st == "AKT")
    status = stAkt;
  else if (st == "CEN")
    status = stCen;
  else if (st == "USU")
    status = stUsu;
  else
    throw rtl::Exception(kBladFormatuEksportu);

  // Optional groups at the end of the line: a group is read only when the
  // line still has its first field.
  int n = w.Count();
  if (n > 20) {
    opis1 = w.Word(20);
    opis2 = w.Word(21);
  }
  PKWiU = n > 22 ? w.Word(22) : std::string();
  SWW = n > 23 ? w.Word(23) : std::string();
  TerminW = n > 24 ? LeadingInt(w.Word(24)) : 0;
  poziom_cen = n > 25 ? IntDef(w.Word(25), -1) : -1;
  ile_w_kodzie = n > 26 ? IntDef(w.Word(26), 1000) : 1000;
  if (n > 27) {
    opis3 = w.Word(27);
    opis4 = w.Word(28);
  }
  fd_dod_rabat_tow = n > 29 ? Number(w.Word(29)) : 0;
  if (n > 30)
    stawka_prec = IntDef(w.Word(30), 0);
  else
    stawka_prec = stawka < 0 ? -1 : Times100(stawka);

  // The code and status as they came from the file are kept apart from kod and status, so later
  // changes to those two do not lose the originals.
  org_barcode = kod;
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
    // The level's price was copied into cena before this, so the copy is scaled once, like the
    // rest. With ile_w_kodzie 500 a price of 1999 becomes 1999 * 500 = 999500, then 999.5.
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
