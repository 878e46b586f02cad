// The barcode rules of the DIBAL driver: which goods go to the scale and
// under which scale code.
#include <algorithm>
#include <string_view>

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbrecords.h"

namespace dibal {

const char* const kPowodNiezgodnyKod =
    " (towar opatrzony kodem kreskowym niezgodnym z konfiguracją kodów ważonych)";
const char* const kPowodKonfliktFormatow =
    " (kody o tym formacie nie mogą być przesane do wagi - konflikt formatów)";
const char* const kPowodPustyKod = " (towar bez kodu kreskowego)";
const char* const kPowodPodgrupa =
    " (numer podgrupy w kodzie kreskowym nie jest liczbą)";
const char* const kPowodPojemnosc = " (towar nie zmieści się w wadze)";
const char* const kUsuniecieBezKodu =
    "Usunięcie zaliczone bez wysyłania: z kodu kreskowego nie powstaje kod wagi, więc w wadze "
    "nic nie usunięto; ";

std::string PowodFormatBezPol(const std::string& format) {
  return " (format kodów ważonych \"" + format + "\" nie określa podgrupy ani numeru towaru)";
}

namespace {

bool SameCyfry(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

DecyzjaKodu Przyjmij(long long value, int width) {
  DecyzjaKodu d;
  d.przyjety = true;
  d.numer = static_cast<std::uint32_t>(value);
  DopiszZZerami(d.kod, value, static_cast<std::size_t>(width));
  return d;
}

DecyzjaKodu Odrzuc(std::string powod = std::string()) {
  DecyzjaKodu d;
  d.powod = std::move(powod);
  return d;
}

DecyzjaKodu RozstrzygnijKrotki(const RegulyKodu& r, const std::string& kod) {
  if (kod.size() > static_cast<std::size_t>(r.szerokoscKodu)) return Odrzuc();
  if (!SameCyfry(kod)) return Odrzuc();
  // A goods without a barcode cannot get a scale code; it is refused on its
  // own rather than stopping the whole export.
  if (kod.empty()) return Odrzuc(kPowodPustyKod);
  int value = rtl::StrToInt(kod);
  if (value < r.kodPocz || value > r.kodKonc) return Odrzuc();
  return Przyjmij(value, r.szerokoscKodu);
}

DecyzjaKodu RozstrzygnijDlugi(const RegulyKodu& r, const std::string& kod) {
  if (kod.size() != 13) return Odrzuc();
  const std::string_view prefix = std::string_view(kod).substr(0, 2);
  if (r.kodyKD < 10 && prefix != rtl::IntToStr(r.kodyKD + 20)) return Odrzuc();

  const std::string* format = nullptr;
  int count = r.formaty ? std::min(r.iloscFormatow, r.formaty->Count()) : 0;
  for (int i = 0; i < count; ++i) {
    const std::string& f = r.formaty->Strings(i);
    if (f.size() >= 2 && f.compare(0, 2, prefix) == 0) {
      format = &f;
      break;
    }
  }
  if (!format) return Odrzuc();

  std::size_t nG = static_cast<std::size_t>(std::count(format->begin(), format->end(), 'G'));
  std::size_t nS = static_cast<std::size_t>(std::count(format->begin(), format->end(), 'S'));
  // Without subgroup digits the goods cannot be in the associated subgroup.
  if (nG == 0 && r.podgrupaPLU != -1 && r.pluExact) return Odrzuc();
  // A format that marks neither subgroup nor goods digits cannot give a code.
  if (nG + nS == 0) return Odrzuc(PowodFormatBezPol(*format));

  if (nG > 0 && r.podgrupaPLU != -1) {
    std::size_t pG = format->find('G');
    std::string digits = pG < kod.size() ? kod.substr(pG, nG) : std::string();
    int podgrupa;
    if (digits.empty() || !SameCyfry(digits) || !rtl::TryStrToInt(digits, podgrupa))
      return Odrzuc(kPowodPodgrupa);
    if (podgrupa != r.podgrupaPLU) return Odrzuc();
  }

  const std::string_view code = std::string_view(kod).substr(2, nG + nS);
  if (!SameCyfry(code)) return Odrzuc(kPowodNiezgodnyKod);
  // At most 11 digits: always fits.
  long long value = 0;
  for (char c : code) value = value * 10 + (c - '0');
  long long largest = r.szerokoscKodu == 5 ? 99999 : 999999;
  if (value > largest) return Odrzuc(kPowodKonfliktFormatow);
  return Przyjmij(value, r.szerokoscKodu);
}

}  // namespace

DecyzjaKodu RozstrzygnijKod(const RegulyKodu& rules, const std::string& kod) {
  return rules.kodyKD == 0 ? RozstrzygnijKrotki(rules, kod) : RozstrzygnijDlugi(rules, kod);
}

}  // namespace dibal

// ---------------------------------------------------------------- MorvaneAction

TWerdykt MorvaneAction::SprawdzKod(KSTowRec& towar, std::string& kod, std::uint32_t& numer) {
  dibal::RegulyKodu r;
  r.kodyKD = KodyKD;
  r.kodPocz = KodPocz;
  r.kodKonc = KodKonc;
  r.podgrupaPLU = PodgrupaPLU;
  r.pluExact = PluExact;
  r.szerokoscKodu = dibal::SzerokoscKodu(Seria);
  r.formaty = FormatyKodow;
  r.iloscFormatow = FormatyKodowIlosc;
  dibal::DecyzjaKodu d = dibal::RozstrzygnijKod(r, towar.kod);
  if (!d.przyjety) {
    if (d.powod.empty()) return wdNieDlaWagi;
    // No scale code comes from this barcode, so nothing of the goods can be
    // on the scale; kept back, the deletion would come again with every
    // export, and nobody can mend the barcode of a goods being deleted.
    if (towar.status == stUsu) {
      OstrzezeniaTowarow.Add(std::string(dibal::kUsuniecieBezKodu) +
                             dibal::LiniaOdrzucenia(towar.plu, towar.kod, d.powod));
      return wdPominiety;
    }
    return OdrzucTowar(towar, d.powod);
  }
  kod = std::move(d.kod);
  numer = d.numer;
  return wdDoWagi;
}

TWerdykt MorvaneAction::OdrzucTowar(const KSTowRec& towar, const std::string& powod) {
  Odrzucone.Add(dibal::LiniaOdrzucenia(towar.plu, towar.kod, powod));
  ++Liczby.odrzucone;
  return wdOdrzucony;
}

namespace {

// Rows of the toolbox's letter table for each PlZnaki: Windows 1250, Latin II
// 852, ASCII letters.
constexpr int kWierszeLiter[3] = {2, 0, 6};

}  // namespace

std::string MorvaneAction::FormatujNazwe(KSTowRec& towar) {
  std::string nazwa = towar.nazwa.substr(0, static_cast<std::size_t>(dibal::SzerokoscNazwy(Seria)));
  if (PlZnaki < 0 || PlZnaki > 2)
    throw rtl::Exception("MorvaneAction::FormatujNazwe(): Nieprawidłowa strona kodowa");
  Narzedzia.SrcCodePage = kWierszeLiter[0];
  Narzedzia.DstCodePage = kWierszeLiter[PlZnaki];
  return Narzedzia.plstring(nazwa);
}
