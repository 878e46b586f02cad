// The scale records of the DIBAL driver: the line layouts of every series,
// what their fixed columns hold, and each goods of an export built into them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "baselib/keltools.h"
#include "platform/shortcopy.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbcodes.h"
#include "scale/dbfiles.h"
#include "scale/dbrecords.h"

namespace dibal {

namespace {

// Right-aligned in a field of `width`, filled on the left; never cut.
void WyrownajDoPrawej(std::string& out, const std::string& s, std::size_t width, char fill = ' ') {
  if (s.size() < width) out.append(width - s.size(), fill);
  out += s;
}

// Left-aligned in a field of `width`, blanks on the right; never cut.
void WyrownajDoLewej(std::string& out, const std::string& s, std::size_t width) {
  out += s;
  if (s.size() < width) out.append(width - s.size(), ' ');
}

// An integer as "%0*d" prints it.
void LiczbaZZerami(std::string& out, long long v, std::size_t width) { numtext::AppendInt(out, v, width); }

// A price in whole units, zero-padded to the field: rounded as every money
// amount of the exchange files is, a tie away from zero.
void CenaZZerami(std::string& out, long double v, std::size_t width) { numtext::AppendWhole(out, v, width); }

void KoniecLinii(std::string& out) { out += "\r\n"; }

}  // namespace

void DopiszZZerami(std::string& out, long long v, std::size_t width) { LiczbaZZerami(out, v, width); }

namespace {

// The largest value of a field of `cyfry` (up to 9) digits: looked up, not
// worked out per goods.
constexpr long long kNajwiecej[10] = {0,      9,       99,       999,       9999,
                                      99999,  999999,  9999999,  99999999,  999999999};
constexpr long long Najwiecej(int cyfry) { return kNajwiecej[cyfry]; }

// Whether a whole number fits a field of digits; `w` takes it when not.
bool Miesci(TPoleRekordu pole, long long v, int cyfry, WartoscPozaPolem& w) {
  if (v >= 0 && v <= Najwiecej(cyfry)) return true;
  w.pole = pole;
  w.wartosc = static_cast<long double>(v);
  w.najwiecej = Najwiecej(cyfry);
  return false;
}

// The same for a price, rounded to whole units as it prints.
bool MiesciCena(TPoleRekordu pole, long double v, int cyfry, WartoscPozaPolem& w) {
  // Below the largest value, rounding cannot take it out of the field.
  if (v >= 0 && v < static_cast<long double>(Najwiecej(cyfry))) return true;
  const long double r = TxfTools(v).Round(0);
  // NaN fits nothing.
  if (r >= 0 && r <= static_cast<long double>(Najwiecej(cyfry))) return true;
  w.pole = pole;
  w.wartosc = r;
  w.najwiecej = Najwiecej(cyfry);
  return false;
}

}  // namespace

TRodzajSerii RodzajSerii(const std::string& seria) {
  if (seria == "M") return rsM;
  if (seria == "A" || seria == "K") return rsAK;
  if (seria == "L" || seria == "H") return rsLH;
  return rsBrak;
}

WartoscPozaPolem SprawdzPola(const std::string& seria, const PolaRekordu& f) {
  return SprawdzPola(RodzajSerii(seria), f);
}

WartoscPozaPolem SprawdzPola(TRodzajSerii seria, const PolaRekordu& f) {
  WartoscPozaPolem w;
  if (seria == rsM) {
    // "22": group 2, N1 2, price 5.
    (void)(Miesci(prGrupa, f.grupa, 2, w) && Miesci(prOpis2Pozycja1, f.n1, 2, w) &&
           MiesciCena(prCena, f.cena, 5, w));
  } else if (seria == rsAK || seria == rsLH) {
    // "X1": N1 3, three prices of 6, shelf life 6, N2 2. "L2": N1 3, three
    // prices of 8; "L3": shelf life 6, N2 2, N3 2.
    const bool grupaL = seria == rsLH;
    const int cyfryCeny = grupaL ? 8 : 6;
    (void)(Miesci(prOpis2Pozycja1, f.n1, 3, w) && MiesciCena(prCena, f.cena, cyfryCeny, w) &&
           MiesciCena(prCenaHurt, f.cenaHurt, cyfryCeny, w) &&
           MiesciCena(prCenaNoc, f.cenaNoc, cyfryCeny, w) && Miesci(prTerminW, f.terminW, 6, w) &&
           Miesci(prOpis2Pozycja2, f.n2, 2, w) && (!grupaL || Miesci(prOpis2Pozycja3, f.n3, 2, w)));
  }
  return w;
}

const char* KolumnaCeny(int poziomCen) {
  switch (poziomCen) {
    case 1: return "cena_hurt";
    case 2: return "cena_noc";
    case 3: return "cena_dod";
    default: return "cena";
  }
}

std::string PowodPozaPolem(const WartoscPozaPolem& w, const std::string& seria,
                           const char* kolumnaCeny) {
  std::string gdzie;
  switch (w.pole) {
    case prBrak: return std::string();
    case prCena: gdzie = std::string("w polu ") + kolumnaCeny; break;
    case prCenaHurt: gdzie = "w polu cena_hurt"; break;
    case prCenaNoc: gdzie = "w polu cena_noc"; break;
    case prTerminW: gdzie = "w polu TerminW"; break;
    case prOpis2Pozycja1: gdzie = "w pozycji 1 pola opis2"; break;
    case prOpis2Pozycja2: gdzie = "w pozycji 2 pola opis2"; break;
    case prOpis2Pozycja3: gdzie = "w pozycji 3 pola opis2"; break;
    case prGrupa: gdzie = "w parametrze DibalGrupa"; break;
  }
  std::string s = " (wartość ";
  numtext::AppendFixed(s, w.wartosc, 0);
  s += " " + gdzie + " nie mieści się w rekordzie wagi serii " + seria + ": dozwolone od 0 do ";
  LiczbaZZerami(s, w.najwiecej, 0);
  s += ")";
  return s;
}

int SzerokoscKodu(const std::string& seria) { return seria == "M" ? 5 : 6; }
int SzerokoscNazwy(const std::string& seria) { return seria == "M" ? 14 : 24; }

void Dopisz22(std::string& out, const PolaRekordu& f) {
  WyrownajDoPrawej(out, f.adres, 2);
  out += "22";
  LiczbaZZerami(out, f.grupa, 2);
  out += f.akcja;
  WyrownajDoPrawej(out, f.kod, 5);
  LiczbaZZerami(out, f.n1, 2);
  WyrownajDoLewej(out, f.nazwa, 14);
  CenaZZerami(out, f.cena, 5);
  KoniecLinii(out);
}

// The opening of the "X1" and "L2" lines, the same in both: address, kind,
// "00", action letter, code, N1, name and a blank field of `blanks`; then
// the three prices in fields of `priceWidth`.
static void DopiszPoczatekZNazwa(std::string& out, const PolaRekordu& f, const char* kind,
                     std::size_t blanks, std::size_t priceWidth) {
  WyrownajDoPrawej(out, f.adres, 2);
  out += kind;
  out += "00";
  out += f.akcja;
  WyrownajDoPrawej(out, f.kod, 6, '0');
  LiczbaZZerami(out, f.n1, 3);
  WyrownajDoLewej(out, f.nazwa, 24);
  out.append(blanks, ' ');
  CenaZZerami(out, f.cena, priceWidth);
  CenaZZerami(out, f.cenaHurt, priceWidth);
  CenaZZerami(out, f.cenaNoc, priceWidth);
}

void DopiszX1(std::string& out, const PolaRekordu& f) {
  DopiszPoczatekZNazwa(out, f, "X1", 24, 6);
  LiczbaZZerami(out, f.flagaDziesietna, 1);
  LiczbaZZerami(out, f.terminW, 6);
  out += "000000" "00000";
  LiczbaZZerami(out, f.n2, 2);
  out += "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000";
  KoniecLinii(out);
}

void DopiszL2(std::string& out, const PolaRekordu& f) {
  DopiszPoczatekZNazwa(out, f, "L2", 48, 8);
  out.append(18, ' ');
  KoniecLinii(out);
}

void DopiszL3(std::string& out, const PolaRekordu& f) {
  WyrownajDoPrawej(out, f.adres, 2);
  out += "L300";
  WyrownajDoPrawej(out, f.kod, 6, '0');
  LiczbaZZerami(out, f.flagaDziesietna, 1);
  LiczbaZZerami(out, f.terminW, 6);
  out += "000000" "000000" "00000" "00";
  LiczbaZZerami(out, f.n2, 2);
  out += "00" "00" "0000" "00" "0" "00" "00" "00";
  LiczbaZZerami(out, f.n3, 2);
  out += "0000" "0" "   ";
  KoniecLinii(out);
}

void DopiszL4(std::string& out, const std::string& adres, const std::string& kod,
              const TekstyL4& texts) {
  for (int k = 0; k < 5; ++k) {
    // This field pads a short address with zeros, where the other records
    // pad it with blanks.
    WyrownajDoPrawej(out, adres, 2, '0');
    out += "L400";
    WyrownajDoPrawej(out, kod, 6, '0');
    out += static_cast<char>('0' + 2 * k);  // the text numbers are single digits
    WyrownajDoLewej(out, texts[2 * k], 48);
    WyrownajDoPrawej(out, kod, 6, '0');
    out += static_cast<char>('0' + 2 * k + 1);
    WyrownajDoLewej(out, texts[2 * k + 1], 48);
    out.append(14, ' ');
    KoniecLinii(out);
  }
}

namespace {

// The usual item, one to four digits, as a number; -1 for anything else.
int KrotkaLiczba(std::string_view item) {
  if (item.empty() || item.size() > 4) return -1;
  int v = 0;
  for (char ch : item) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v;
}

}  // namespace

bool TekstyL4ZLiczb(const std::vector<std::string>& items, TekstyL4& texts) {
  std::vector<std::string_view> views(items.begin(), items.end());
  return TekstyL4ZLiczb(views, texts);
}

bool TekstyL4ZLiczb(const std::vector<std::string_view>& items, TekstyL4& texts) {
  if (items.empty()) return false;
  for (std::string_view item : items) {
    int v = KrotkaLiczba(item);
    if (v < 0) v = rtl::StrToIntDef(rtl::Trim(std::string(item)), -1);
    if (v < 0 || v > 9999) return false;
  }
  for (std::string& t : texts) t.clear();
  int t = 0, c = 0;
  for (std::string_view item : items) {
    // Checked trimmed above, printed as given: " 7" reads 7, "7 " reads 0.
    int v = KrotkaLiczba(item);
    texts[t] += 'A';
    LiczbaZZerami(texts[t], v >= 0 ? v : rtl::StrToIntDef(std::string(item), 0), 4);
    texts[t] += ',';
    if (++c == 8) {
      c = 0;
      if (++t > 9) break;
    }
  }
  for (std::string& text : texts)
    if (text.size() < 48) text.append(48 - text.size(), ' ');
  return true;
}

void TekstyL4ZTekstu(const std::string& opis, TekstyL4& texts) {
  // Texts of 48 blanks, then every character of a piece of 24 in the place
  // after its blank: at least one text, at most ten.
  for (std::string& t : texts) t.assign(48, ' ');
  std::size_t pos = 0;
  int t = 0;
  do {
    const std::size_t n = std::min<std::size_t>(24, opis.size() - pos);
    char* text = texts[t].data();
    for (std::size_t i = 0; i < n; ++i) text[2 * i + 1] = opis[pos + i];
    pos += n;
    ++t;
  } while (pos < opis.size() && t < 10);
}

namespace {

// A character that no integer of StrToIntDef holds, even trimmed: an item
// holding one is surely no number.
bool ZadnejLiczby(unsigned char c) {
  if (c <= ' ' || (c >= '0' && c <= '9')) return false;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return false;
  return c != 'x' && c != 'X' && c != '$' && c != '+' && c != '-';
}

}  // namespace

TRodzajOpisu RodzajOpisuL4(std::string_view opis, std::uint16_t (&liczby)[80], int& ile) {
  // No item at all reads as no list: the texts are blank.
  ile = 0;
  if (opis.empty()) return roTekst;
  bool ogolny = false;
  const char* p = opis.data();
  const char* const end = p + opis.size();
  for (;;) {
    // One item: one to four digits is the usual number; one character that
    // no number holds makes the whole a text; anything else is left to the
    // general reading.
    const char* const od = p;
    std::uint32_t v = 0;
    bool cyfry = true;
    for (; p != end && *p != ','; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
      } else {
        cyfry = false;
        if (ZadnejLiczby(c)) return roTekst;
      }
    }
    const std::size_t n = static_cast<std::size_t>(p - od);
    if (cyfry && n >= 1 && n <= 4) {
      if (ile < 80) liczby[ile] = static_cast<std::uint16_t>(v);
      ++ile;
    } else {
      ogolny = true;
    }
    // A comma at the very end starts no item.
    if (p == end || p + 1 == end) break;
    ++p;
  }
  return ogolny ? roOgolny : roLiczby;
}

namespace {

// The item [od, koniec) of opis2 as an integer: plain short numbers, the
// usual items, read here; anything else as the general conversion reads
// it (an empty item gives 0).
int WartoscPozycji(const char* od, const char* koniec) {
  if (koniec != od && koniec - od <= 9) {
    std::uint32_t v = 0;
    const char* p = od;
    for (; p != koniec && *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<std::uint32_t>(*p - '0');
    if (p == koniec) return static_cast<int>(v);
  }
  return rtl::StrToIntDef(std::string(od, koniec), 0);
}

}  // namespace

int PozycjaOpisu2(std::string_view opis2, int n) {
  int pozycje[3];
  if (n >= 1 && n <= 3) {
    PozycjeOpisu2(opis2, pozycje);
    return pozycje[n - 1];
  }
  if (n < 1) return 0;
  const char* p = opis2.data();
  const char* const end = p + opis2.size();
  for (int i = 1; i < n; ++p) {
    if (p == end) return 0;
    if (*p == ',') ++i;
  }
  const char* const od = p;
  while (p != end && *p != ',') ++p;
  return WartoscPozycji(od, p);
}

void PozycjeOpisu2(std::string_view opis2, int (&pozycje)[3]) {
  const char* p = opis2.data();
  const char* const end = p + opis2.size();
  // A missing item gives 0 as an empty one does.
  for (int i = 0; i < 3; ++i) {
    const char* const od = p;
    std::uint32_t v = 0;
    bool cyfry = true;
    for (; p != end && *p != ','; ++p) {
      const std::uint32_t d = static_cast<std::uint32_t>(static_cast<unsigned char>(*p)) - '0';
      cyfry = cyfry && d <= 9;
      v = v * 10 + d;
    }
    const std::ptrdiff_t n = p - od;
    pozycje[i] = cyfry && n >= 1 && n <= 9 ? static_cast<int>(v) : WartoscPozycji(od, p);
    if (p != end) ++p;
  }
}

std::string LiniaOdrzucenia(int plu, const std::string& kod, const std::string& powod) {
  std::string line;
  DopiszLinieOdrzucenia(line, plu, kod, powod);
  return line;
}

void DopiszLinieOdrzucenia(std::string& out, int plu, std::string_view kod, std::string_view powod) {
  // Put together where it is built and appended at once: one copy of the
  // whole line, none of its short pieces.
  char linia[256];
  if (23 + kod.size() + powod.size() > sizeof linia) {
    out += "PLU: ";
    numtext::AppendInt(out, plu);
    out += "; KOD: ";
    out += kod;
    out += powod;
    return;
  }
  std::memcpy(linia, "PLU: ", 5);
  char* p = numtext::PutInt(linia + 5, plu);
  std::memcpy(p, "; KOD: ", 7);
  p += 7;
  platform::CopyShort(p, kod.data(), kod.size());
  p += kod.size();
  platform::CopyShort(p, powod.data(), powod.size());
  p += powod.size();
  out.append(linia, static_cast<std::size_t>(p - linia));
}

}  // namespace dibal

// ---------------------------------------------------------------- MorvaneAction

int MorvaneAction::LiczbaOpisu2(KSTowRec& towar, int n) { return dibal::PozycjaOpisu2(towar.opis2, n); }

const std::string* MorvaneAction::OpisL4(const KSTowRec& towar) const {
  switch (AddTextsFrom) {
    case 1: return &towar.opis1;
    case 2: return &towar.opis3;
    case 3: return &towar.opis4;
    default: return nullptr;
  }
}

bool MorvaneAction::TekstyL4Liczby(KSTowRec& towar) {
  const std::string* opis = OpisL4(towar);
  if (!opis) return false;
  int n = przecinki_.SetText(*opis);
  pozycje_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) pozycje_[static_cast<std::size_t>(i)] = przecinki_.View(i);
  return dibal::TekstyL4ZLiczb(pozycje_, teksty_);
}

std::string MorvaneAction::OpisL4Liczby(KSTowRec& towar, const std::string& kod) {
  std::string linie;
  if (TekstyL4Liczby(towar)) dibal::DopiszL4(linie, Adres, kod, teksty_);
  return linie;
}

void MorvaneAction::WybierzTekstyL4(KSTowRec& towar) {
  if (TekstyL4Liczby(towar)) return;
  static const std::string brak;
  const std::string* opis = OpisL4(towar);
  dibal::TekstyL4ZTekstu(opis ? *opis : brak, teksty_);
}

int MorvaneAction::Pojemnosc() {
  // The host does not change a setting while an export runs, so one read
  // serves every goods.
  if (!pojemnoscCzytana_) {
    pojemnosc_ = CzytajParametrInt("Pojemnosc");
    pojemnoscCzytana_ = true;
  }
  return pojemnosc_;
}

void MorvaneAction::MiejsceNaRekordy(long long n) {
  // Room is made at once for as many goods as can be sent, never more than
  // the scale takes: the refused ones leave no record.
  if (n <= 0) return;
  const bool grupaL = dibal::RodzajSerii(Seria) == dibal::rsLH;
  const std::size_t rozmiar = grupaL ? 7 * 132 : 132;
  long long miejsca = std::min<long long>(n, std::max(Pojemnosc(), 0));
  // Streamed records need room for one block and the goods that ends it.
  if (strumienRekordow_) miejsca = std::min<long long>(miejsca, dibal::kBlokRekordow / rozmiar + 8);
  TekstWyjsciowy.reserve(TekstWyjsciowy.size() + rozmiar * static_cast<std::size_t>(miejsca));
}

bool MorvaneAction::ZajmijKodWagi(const KSTowRec& towar, TowarEksportu& t, int ten,
                                  std::uint32_t numer, const std::string& kod) {
  // Barcodes such as "1", "01" and "001" give one code, and the scale keeps
  // one goods per code: a second goods added under a code that an addition
  // of this export holds is refused. A deletion takes no code from anybody:
  // after such an addition it is left out (sent, it would delete the new
  // goods); before one, it is sent first. A goods given again, or deleted
  // after it was added, is sent again: its last line is what the scale ends
  // with.
  const int rozstrzyga = KodyWagi.Rozstrzyga(numer);
  if (rozstrzyga != dibal::NadaneKody::kBrak) {
    const TowarEksportu& wczesniejszy = TowaryEksportu[static_cast<std::size_t>(rozstrzyga)];
    if (wczesniejszy.status != stUsu && wczesniejszy.plu != towar.plu) {
      if (towar.status != stUsu) {
        t.werdykt = OdrzucTowar(towar, dibal::PowodPowtorzonyKod(kod, wczesniejszy.plu));
        return false;
      }
      t.werdykt = wdPominiety;
      t.kodWagi = static_cast<std::int32_t>(numer);
      ++Liczby.pominieteUsuniecia;
      return false;
    }
  }
  KodyWagi.Ustaw(numer, ten);
  t.kodWagi = static_cast<std::int32_t>(numer);
  return true;
}

void MorvaneAction::RozpocznijTowary() {
  dibal::RegulyKodu r;
  r.kodyKD = KodyKD;
  r.kodPocz = KodPocz;
  r.kodKonc = KodKonc;
  r.podgrupaPLU = PodgrupaPLU;
  r.pluExact = PluExact;
  r.szerokoscKodu = dibal::SzerokoscKodu(Seria);
  r.formaty = FormatyKodow;
  r.iloscFormatow = FormatyKodowIlosc;
  reguly_.Przygotuj(r);
  rodzajSerii_ = dibal::RodzajSerii(Seria);
  pola_.adres = Adres;
  pola_.grupa = Grupa;
}

void MorvaneAction::PrzygotujTowar(KSTowRec& towar) {
  const int ten = static_cast<int>(TowaryEksportu.size());
  TowaryEksportu.emplace_back();
  TowarEksportu& t = TowaryEksportu.back();
  t.plu = towar.plu;
  t.koldod = towar.koldod;
  t.status = towar.status;
  t.org_status = towar.org_status;

  dibal::PolaRekordu& f = pola_;
  std::uint32_t numer = 0;
  t.werdykt = SprawdzKod(towar, f.kod, numer);
  // The barcode as read goes to wynik.exp, where a goods refused now never
  // goes.
  if (t.werdykt != wdOdrzucony) {
    // Copied into room made ahead, 64 KB at a time (within what the
    // preparation reserved, so nothing moves): no call of the C library's
    // copy per goods, which in the 32-bit Windows build costs more than the
    // barcode's few bytes.
    const std::size_t n = towar.org_barcode.size();
    if (KodyEksportu.size() - kodyUzyte_ < n)
      KodyEksportu.resize(KodyEksportu.size() + std::max<std::size_t>(n, 65536));
    t.kodOd = static_cast<std::uint32_t>(kodyUzyte_);
    t.kodDlugosc = static_cast<std::uint32_t>(n);
    platform::CopyShort(KodyEksportu.data() + kodyUzyte_, towar.org_barcode.data(), n);
    kodyUzyte_ += n;
  }
  switch (t.werdykt) {
    case wdNieDlaWagi:
      // Not for this scale: dealt with as far as this device goes.
      t.tr_ok = true;
      ++Liczby.nieDlaWagi;
      return;
    case wdPominiety:
      // A deletion of something the scale cannot hold.
      t.tr_ok = true;
      ++Liczby.pominieteUsuniecia;
      return;
    case wdOdrzucony:
      // Not sent: the host keeps it and offers it again.
      return;
    case wdDoWagi:
      ++Liczby.doWagi;
      break;
  }
  FormatujNazwe(towar, f.nazwa);
  int n[3];
  dibal::PozycjeOpisu2(towar.opis2, n);
  f.n1 = n[0];
  f.n2 = n[1];
  f.n3 = n[2];
  f.terminW = towar.TerminW;
  f.cena = towar.CenaAkt(PoziomCen);
  f.cenaHurt = towar.cena_hurt;
  f.cenaNoc = towar.cena_noc;
  f.flagaDziesietna = towar.precyzja == 0 ? 1 : 0;
  switch (towar.status) {
    case stDod:
    case stAkt:
    case stCen: f.akcja = 'M'; break;
    case stUsu: f.akcja = 'B'; break;
    default: return;  // nothing to do with this goods
  }
  if (!ZajmijKodWagi(towar, t, ten, numer, f.kod)) return;

  // A value wider than its field would shift the columns after it: the
  // scale would read another price, or nothing it can use.
  const dibal::WartoscPozaPolem poza = dibal::SprawdzPola(rodzajSerii_, f);
  if (poza.pole != dibal::prBrak) {
    t.werdykt = OdrzucTowar(
        towar, dibal::PowodPozaPolem(poza, Seria, dibal::KolumnaCeny(PoziomCen)));
    return;
  }
  const std::size_t od = TekstWyjsciowy.size();
  // A failure leaves none of the goods' records (a catch rather than a
  // guard: nothing to look at per goods when nothing fails).
  try {
    switch (rodzajSerii_) {
      case dibal::rsM: szablon22_.Dopisz(TekstWyjsciowy, f); break;
      case dibal::rsAK: dibal::DopiszX1(TekstWyjsciowy, f); break;
      case dibal::rsLH: {
        const std::string* opis = OpisL4(towar);
        if (szablonL_.DopiszZOpisem(TekstWyjsciowy, f, opis ? std::string_view(*opis) : std::string_view()))
          break;
        WybierzTekstyL4(towar);
        szablonL_.Dopisz(TekstWyjsciowy, f, teksty_);
        break;
      }
      case dibal::rsBrak: throw rtl::Exception("Seria wag \"" + Seria + "\" nie jest obsługiwana");
    }
  } catch (...) {
    TekstWyjsciowy.resize(od);
    throw;
  }

  const bool grupaL = rodzajSerii_ == dibal::rsLH;
  ++Wyslane;
  if (Pojemnosc() < Wyslane) {
    TekstWyjsciowy.resize(od);
    t.werdykt = OdrzucTowar(towar, dibal::kPowodPojemnosc);
    return;
  }
  OczekiwaneLinie += grupaL ? 7 : 1;
  ++Liczby.przekazane;
  t.rekordOd = od;
  t.rekordDlugosc = TekstWyjsciowy.size() - od;
  // Without a connection no result will come from DibalCom.
  if (Zlacze == zlPlik) t.tr_ok = true;
}

void MorvaneAction::RozstrzygnijWspolneKody() {
  // The line that decides a code is never changed here, so the order of
  // the walk does not matter.
  for (std::size_t i = 0; i < TowaryEksportu.size(); ++i) {
    TowarEksportu& t = TowaryEksportu[i];
    if (t.kodWagi < 0 || t.werdykt == wdOdrzucony) continue;
    const int rozstrzyga = KodyWagi.Rozstrzyga(static_cast<std::uint32_t>(t.kodWagi));
    if (rozstrzyga != dibal::NadaneKody::kBrak && static_cast<std::size_t>(rozstrzyga) != i)
      t.tr_ok = TowaryEksportu[static_cast<std::size_t>(rozstrzyga)].tr_ok;
  }
}
