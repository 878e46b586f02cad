// The scale records of the DIBAL driver: the line layouts of every series.
#include <algorithm>
#include <vector>

#include "baselib/kelfield.h"
#include "baselib/keltools.h"
#include "baselib/mdataset.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbcodes.h"
#include "scale/dbfiles.h"
#include "scale/dbrecords.h"

namespace dibal {

namespace {

// Right-aligned in a field of `width`, filled on the left; never cut.
void PadLeft(std::string& out, const std::string& s, std::size_t width, char fill = ' ') {
  if (s.size() < width) out.append(width - s.size(), fill);
  out += s;
}

// Left-aligned in a field of `width`, blanks on the right; never cut.
void PadRight(std::string& out, const std::string& s, std::size_t width) {
  out += s;
  if (s.size() < width) out.append(width - s.size(), ' ');
}

// An integer as "%0*d" prints it.
void IntZ(std::string& out, long long v, std::size_t width) { numtext::AppendInt(out, v, width); }

// A price as "%0*.0Lf" prints it: rounded to the nearest whole unit, a tie
// to the even one.
void PriceZ(std::string& out, long double v, std::size_t width) { numtext::AppendFixed(out, v, 0, width); }

void Crlf(std::string& out) { out += "\r\n"; }

}  // namespace

void AppendZeroPadded(std::string& out, long long v, std::size_t width) { IntZ(out, v, width); }

int KodWidth(const std::string& seria) { return seria == "M" ? 5 : 6; }
int NazwaWidth(const std::string& seria) { return seria == "M" ? 14 : 24; }

void Append22(std::string& out, const RecordFields& f) {
  PadLeft(out, f.adres, 2);
  out += "22";
  IntZ(out, f.grupa, 2);
  out += f.akcja;
  PadLeft(out, f.kod, 5);
  IntZ(out, f.n1, 2);
  PadRight(out, f.nazwa, 14);
  PriceZ(out, f.cena, 5);
  Crlf(out);
}

// The opening of the "X1" and "L2" lines, the same in both: address, kind,
// "00", action letter, code, N1, name and a blank field of `blanks`; then
// the three prices in fields of `priceWidth`.
static void AppendNamedHead(std::string& out, const RecordFields& f, const char* kind,
                     std::size_t blanks, std::size_t priceWidth) {
  PadLeft(out, f.adres, 2);
  out += kind;
  out += "00";
  out += f.akcja;
  PadLeft(out, f.kod, 6, '0');
  IntZ(out, f.n1, 3);
  PadRight(out, f.nazwa, 24);
  out.append(blanks, ' ');
  PriceZ(out, f.cena, priceWidth);
  PriceZ(out, f.cenaHurt, priceWidth);
  PriceZ(out, f.cenaNoc, priceWidth);
}

void AppendX1(std::string& out, const RecordFields& f) {
  AppendNamedHead(out, f, "X1", 24, 6);
  IntZ(out, f.flagaDziesietna, 1);
  IntZ(out, f.terminW, 6);
  out += "000000" "00000";
  IntZ(out, f.n2, 2);
  out += "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000";
  Crlf(out);
}

void AppendL2(std::string& out, const RecordFields& f) {
  AppendNamedHead(out, f, "L2", 48, 8);
  out.append(18, ' ');
  Crlf(out);
}

void AppendL3(std::string& out, const RecordFields& f) {
  PadLeft(out, f.adres, 2);
  out += "L300";
  PadLeft(out, f.kod, 6, '0');
  IntZ(out, f.flagaDziesietna, 1);
  IntZ(out, f.terminW, 6);
  out += "000000" "000000" "00000" "00";
  IntZ(out, f.n2, 2);
  out += "00" "00" "0000" "00" "0" "00" "00" "00";
  IntZ(out, f.n3, 2);
  out += "0000" "0" "   ";
  Crlf(out);
}

void AppendL4(std::string& out, const std::string& adres, const std::string& kod,
              const L4Texts& texts) {
  for (int k = 0; k < 5; ++k) {
    // This field pads a short address with zeros, where the other records
    // pad it with blanks.
    PadLeft(out, adres, 2, '0');
    out += "L400";
    PadLeft(out, kod, 6, '0');
    out += static_cast<char>('0' + 2 * k);  // the text numbers are single digits
    PadRight(out, texts[2 * k], 48);
    PadLeft(out, kod, 6, '0');
    out += static_cast<char>('0' + 2 * k + 1);
    PadRight(out, texts[2 * k + 1], 48);
    out.append(14, ' ');
    Crlf(out);
  }
}

namespace {

// The usual item, one to four digits, as a number; -1 for anything else.
int ShortNumber(std::string_view item) {
  if (item.empty() || item.size() > 4) return -1;
  int v = 0;
  for (char ch : item) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v;
}

}  // namespace

bool L4TextsFromNumbers(const std::vector<std::string>& items, L4Texts& texts) {
  std::vector<std::string_view> views(items.begin(), items.end());
  return L4TextsFromNumbers(views, texts);
}

bool L4TextsFromNumbers(const std::vector<std::string_view>& items, L4Texts& texts) {
  if (items.empty()) return false;
  for (std::string_view item : items) {
    int v = ShortNumber(item);
    if (v < 0) v = rtl::StrToIntDef(rtl::Trim(std::string(item)), -1);
    if (v < 0 || v > 9999) return false;
  }
  for (std::string& t : texts) t.clear();
  int t = 0, c = 0;
  for (std::string_view item : items) {
    // Checked trimmed above, printed as given: " 7" reads 7, "7 " reads 0.
    int v = ShortNumber(item);
    texts[t] += 'A';
    IntZ(texts[t], v >= 0 ? v : rtl::StrToIntDef(std::string(item), 0), 4);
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

void L4TextsFromText(const std::string& opis, L4Texts& texts) {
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

std::string RefusalLine(int plu, const std::string& kod, const std::string& powod) {
  std::string line = "PLU: ";
  line += rtl::IntToStr(plu);
  line += "; KOD: ";
  line += kod;
  line += powod;
  return line;
}

}  // namespace dibal

// ---------------------------------------------------------------- MorvaneAction

int MorvaneAction::LiczbaOpisu2(KSTowRec& towar, int n) {
  // The three numbers of one goods come from one split.
  if (!opis2Podzielony_ || towar.opis2 != opis2_) {
    opis2_ = towar.opis2;
    opis2Slowa_.SetText(opis2_);
    opis2Podzielony_ = true;
  }
  if (n < 1 || opis2Slowa_.Count() < n) return 0;
  // Plain short numbers, the usual items, are read here; anything else as
  // the general conversion reads it.
  const std::string_view w = opis2Slowa_.View(n - 1);
  if (!w.empty() && w.size() <= 9) {
    int v = 0;
    std::size_t i = 0;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') v = v * 10 + (w[i++] - '0');
    if (i == w.size()) return v;
  }
  return rtl::StrToIntDef(std::string(w), 0);
}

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
  return dibal::L4TextsFromNumbers(pozycje_, teksty_);
}

std::string MorvaneAction::OpisL4Liczby(KSTowRec& towar, const std::string& kod) {
  std::string linie;
  if (TekstyL4Liczby(towar)) dibal::AppendL4(linie, Adres, kod, teksty_);
  return linie;
}

void MorvaneAction::DopiszOpisL4(KSTowRec& towar, const std::string& kod, std::string& out) {
  if (!TekstyL4Liczby(towar)) {
    const std::string* opis = OpisL4(towar);
    dibal::L4TextsFromText(opis ? *opis : std::string(), teksty_);
  }
  dibal::AppendL4(out, Adres, kod, teksty_);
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
  const bool grupaL = Seria == "L" || Seria == "H";
  const std::size_t rozmiar = grupaL ? 7 * 132 : 132;
  long long miejsca = std::min<long long>(n, std::max(Pojemnosc(), 0));
  // Streamed records need room for one block and the goods that ends it.
  if (strumienRekordow_) miejsca = std::min<long long>(miejsca, dibal::kBlokRekordow / rozmiar + 8);
  TekstWyjsciowy.reserve(TekstWyjsciowy.size() + rozmiar * static_cast<std::size_t>(miejsca));
}

void MorvaneAction::PrzygotujTowar(KSTowRec& towar) {
  TowaryEksportu.emplace_back();
  TowarEksportu& t = TowaryEksportu.back();
  t.plu = towar.plu;
  t.koldod = towar.koldod;
  t.status = towar.status;
  t.orgStatus = towar.org_status;
  t.kodOd = static_cast<std::uint32_t>(KodyEksportu.size());
  t.kodDlugosc = static_cast<std::uint32_t>(towar.org_barcode.size());
  KodyEksportu += towar.org_barcode;

  std::string& kod = kodTowaru_;
  t.werdykt = SprawdzKod(towar, kod);
  switch (t.werdykt) {
    case wdNieDlaWagi:
      // Not for this scale: dealt with as far as this device goes.
      t.trOk = true;
      ++Liczby.nieDlaWagi;
      return;
    case wdOdrzucony:
      // Not sent: the host keeps it and offers it again.
      return;
    case wdDoWagi:
      ++Liczby.doWagi;
      break;
  }
  dibal::RecordFields& f = pola_;
  f.adres = Adres;
  f.grupa = Grupa;
  f.kod = kod;
  f.nazwa = FormatujNazwe(towar);
  f.n1 = LiczbaOpisu2(towar, 1);
  f.n2 = LiczbaOpisu2(towar, 2);
  f.n3 = LiczbaOpisu2(towar, 3);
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
  // Barcodes such as "1", "01" and "001" give one scale code; the scale
  // would keep only the last of those goods. The later ones are refused
  // and stay out of the result.
  int pierwszy = 0;
  if (!KodyWagi.Give(kod, towar.plu, pierwszy)) {
    t.werdykt = OdrzucTowar(towar, dibal::PowodPowtorzonyKod(kod, pierwszy));
    return;
  }

  const bool grupaL = Seria == "L" || Seria == "H";
  const std::size_t od = TekstWyjsciowy.size();
  {
    // A failure leaves none of the goods' records.
    rtl::OnFailure przytnij([&] { TekstWyjsciowy.resize(od); });
    if (Seria == "M") {
      dibal::Append22(TekstWyjsciowy, f);
    } else if (Seria == "A" || Seria == "K") {
      dibal::AppendX1(TekstWyjsciowy, f);
    } else if (grupaL) {
      dibal::AppendL2(TekstWyjsciowy, f);
      dibal::AppendL3(TekstWyjsciowy, f);
      DopiszOpisL4(towar, kod, TekstWyjsciowy);
    } else {
      throw rtl::Exception("Seria wag \"" + Seria + "\" nie jest obsługiwana");
    }
  }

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
  if (Zlacze == zlPlik) t.trOk = true;
}

void MorvaneAction::PrzygotujTowary() {
  const int n = Bufor->IloscTowarow;
  Liczby.wczytane = n;
  RozpocznijEtap("Przygotowanie towarów:", etProcent, n);
  Bufor->ResetFlags(false);
  // The records go straight into the record text, which the rows' plu_rec
  // then refers to.
  Bufor->UzyjTekstuRekordow(&TekstWyjsciowy);
  TowaryEksportu.clear();
  KodyEksportu.clear();
  KodyWagi = dibal::GivenCodes();
  towaryWTabeli_ = true;
  MiejsceNaRekordy(n);
  try {
    KSTowRec towar;
    for (int i = 0; i < n; ++i) {
      UstawPozycje(i + 1);
      Bufor->CzytajRec(i, &towar);
      PrzygotujTowar(towar);
      const TowarEksportu& t = TowaryEksportu.back();
      // Of the row read above only plu_rec has changed (status and counters
      // stay as they are): it is the record just appended.
      if (t.rekordDlugosc > 0) Bufor->UstawMiejscePluRec(i, t.rekordOd, t.rekordDlugosc);
      if (t.trOk) Bufor->SetTrOk(i, true);
    }
  } catch (...) {
    UstawTrybEtapu(etBlad);
    throw;
  }
  UstawTrybEtapu(etOK);
}

void MorvaneAction::EtapPrzygotowania(int n, int bladPrzy, std::exception_ptr blad) {
  // The same stage as PrzygotujTowary shows over the goods table.
  Liczby.wczytane = n;
  RozpocznijEtap("Przygotowanie towarów:", etProcent, n);
  towaryWTabeli_ = false;
  const int ostatnia = blad ? bladPrzy + 1 : n;
  for (int i = 1; i <= ostatnia; ++i) UstawPozycje(i);
  if (blad) {
    UstawTrybEtapu(etBlad);
    std::rethrow_exception(blad);
  }
  UstawTrybEtapu(etOK);
}
