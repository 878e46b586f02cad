// The barcode rules of the DIBAL driver: which goods go to the scale and
// under which scale code.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "baselib/keltools.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbrecords.h"

namespace dibal {

std::string PowodFormatBezPol(const std::string& format) {
  return " (format kodów ważonych \"" + format + "\" nie określa podgrupy ani numeru towaru)";
}

namespace {

bool SameCyfry(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a text of digits only, as TryStrToInt reads it: false when
// it does not fit an int.
bool WartoscCyfr(std::string_view cyfry, int& value) {
  if (cyfry.size() > 9) return rtl::TryStrToInt(std::string(cyfry), value);
  std::uint32_t v = 0;
  for (char c : cyfry) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  value = static_cast<int>(v);
  return true;
}

}  // namespace

void RegulyKodow::Przygotuj(const RegulyKodu& r) {
  reguly_ = r;
  reguly_.formaty = nullptr;
  prefiksKD_ = rtl::IntToStr(r.kodyKD + 20);
  formaty_.clear();
  const int count = r.formaty ? std::min(r.iloscFormatow, r.formaty->Count()) : 0;
  for (int i = 0; i < count; ++i) {
    const std::string& f = r.formaty->Strings(i);
    if (f.size() < 2) continue;  // no barcode's prefix can match it
    Format p;
    p.prefiks[0] = f[0];
    p.prefiks[1] = f[1];
    p.g = static_cast<std::size_t>(std::count(f.begin(), f.end(), 'G'));
    p.s = static_cast<std::size_t>(std::count(f.begin(), f.end(), 'S'));
    p.pierwszeG = f.find('G');
    if (p.g + p.s == 0) p.powodBezPol = PowodFormatBezPol(f);
    formaty_.push_back(std::move(p));
  }
}

bool RegulyKodow::Rozstrzygnij(std::string_view kod, std::uint32_t& numer,
                               std::string_view& powod) const {
  powod = std::string_view();
  return reguly_.kodyKD == 0 ? Krotki(kod, numer, powod) : Dlugi(kod, numer, powod);
}

bool RegulyKodow::Krotki(std::string_view kod, std::uint32_t& numer, std::string_view& powod) const {
  if (kod.size() > static_cast<std::size_t>(reguly_.szerokoscKodu)) return false;
  if (!SameCyfry(kod)) return false;
  // A goods without a barcode cannot get a scale code; it is refused on its
  // own rather than stopping the whole export.
  if (kod.empty()) {
    powod = kPowodPustyKod;
    return false;
  }
  int value = 0;
  if (!WartoscCyfr(kod, value)) value = rtl::StrToInt(std::string(kod));  // raises, naming it
  if (value < reguly_.kodPocz || value > reguly_.kodKonc) return false;
  numer = static_cast<std::uint32_t>(value);
  return true;
}

bool RegulyKodow::Dlugi(std::string_view kod, std::uint32_t& numer, std::string_view& powod) const {
  if (kod.size() != 13) return false;
  const std::string_view prefix = kod.substr(0, 2);
  if (reguly_.kodyKD < 10 && prefix != prefiksKD_) return false;

  const Format* format = nullptr;
  for (const Format& f : formaty_) {
    if (f.prefiks[0] == prefix[0] && f.prefiks[1] == prefix[1]) {
      format = &f;
      break;
    }
  }
  if (!format) return false;

  const std::size_t nG = format->g, nS = format->s;
  // Without subgroup digits the goods cannot be in the associated subgroup.
  if (nG == 0 && reguly_.podgrupaPLU != -1 && reguly_.pluExact) return false;
  // A format that marks neither subgroup nor goods digits cannot give a code.
  if (nG + nS == 0) {
    powod = format->powodBezPol;
    return false;
  }

  if (nG > 0 && reguly_.podgrupaPLU != -1) {
    const std::size_t pG = format->pierwszeG;
    const std::string_view digits = pG < kod.size() ? kod.substr(pG, nG) : std::string_view();
    int podgrupa;
    if (digits.empty() || !SameCyfry(digits) || !WartoscCyfr(digits, podgrupa)) {
      powod = kPowodPodgrupa;
      return false;
    }
    if (podgrupa != reguly_.podgrupaPLU) return false;
  }

  // One pass: a character that is no digit decides before a value too
  // large. Digits only make the value grow, so once past the largest code
  // it stays past it; it stops growing there, and 32 bits never overflow.
  const std::string_view code = kod.substr(2, nG + nS);
  const std::uint32_t largest = reguly_.szerokoscKodu == 5 ? 99999 : 999999;
  std::uint32_t value = 0;
  for (char c : code) {
    if (c < '0' || c > '9') {
      powod = kPowodNiezgodnyKod;
      return false;
    }
    if (value <= largest) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > largest) {
    powod = kPowodKonfliktFormatow;
    return false;
  }
  numer = value;
  return true;
}

void RegulyKodow::Tekst(std::uint32_t numer, std::string& kod) const {
  const int width = reguly_.szerokoscKodu;
  if (width >= 1 && width <= 9 && numer < 1000000000u) {
    kod.resize(static_cast<std::size_t>(width));
    if (numtext::PutDigits(kod.data(), numer, width)) return;
  }
  kod.clear();
  DopiszZZerami(kod, numer, static_cast<std::size_t>(width < 0 ? 0 : width));
}

DecyzjaKodu RozstrzygnijKod(const RegulyKodu& rules, const std::string& kod) {
  RegulyKodow r;
  r.Przygotuj(rules);
  DecyzjaKodu d;
  std::string_view powod;
  d.przyjety = r.Rozstrzygnij(kod, d.numer, powod);
  if (d.przyjety) r.Tekst(d.numer, d.kod);
  else d.powod = powod;
  return d;
}

}  // namespace dibal

// ---------------------------------------------------------------- MorvaneAction

TWerdykt MorvaneAction::SprawdzKod(KSTowRec& towar, std::string& kod, std::uint32_t& numer) {
  std::string_view powod;
  if (!reguly_.Rozstrzygnij(towar.kod, numer, powod)) {
    if (powod.empty()) return wdNieDlaWagi;
    // No scale code comes from this barcode, so nothing of the goods can be
    // on the scale; kept back, the deletion would come again with every
    // export, and nobody can mend the barcode of a goods being deleted.
    if (towar.status == stUsu) {
      const std::string_view poczatek = dibal::kUsuniecieBezKodu;
      std::string& linia = OstrzezeniaTowarow.NowaLinia(
          poczatek.size() + dibal::DlugoscLiniiOdrzucenia(towar.kod, powod));
      linia += poczatek;
      dibal::DopiszLinieOdrzucenia(linia, towar.plu, towar.kod, powod);
      OstrzezeniaTowarow.ZakonczLinie();
      return wdPominiety;
    }
    return OdrzucTowar(towar, powod);
  }
  reguly_.Tekst(numer, kod);
  return wdDoWagi;
}

TWerdykt MorvaneAction::OdrzucTowar(const KSTowRec& towar, std::string_view powod) {
  dibal::DopiszLinieOdrzucenia(
      Odrzucone.NowaLinia(dibal::DlugoscLiniiOdrzucenia(towar.kod, powod)), towar.plu, towar.kod,
      powod);
  Odrzucone.ZakonczLinie();
  ++Liczby.odrzucone;
  return wdOdrzucony;
}

namespace {

// Rows of the toolbox's letter table for each PlZnaki: Windows 1250, Latin II
// 852, ASCII letters.
constexpr int kWierszeLiter[3] = {2, 0, 6};

}  // namespace

std::string MorvaneAction::FormatujNazwe(KSTowRec& towar) {
  std::string nazwa;
  FormatujNazwe(towar, nazwa);
  return nazwa;
}

void MorvaneAction::FormatujNazwe(KSTowRec& towar, std::string& nazwa) {
  nazwa.assign(towar.nazwa, 0, static_cast<std::size_t>(dibal::SzerokoscNazwy(Seria)));
  if (PlZnaki < 0 || PlZnaki > 2)
    throw rtl::Exception("MorvaneAction::FormatujNazwe(): Nieprawidłowa strona kodowa");
  Narzedzia.SrcCodePage = kWierszeLiter[0];
  Narzedzia.DstCodePage = kWierszeLiter[PlZnaki];
  Narzedzia.ZamienLitery(nazwa);
}
