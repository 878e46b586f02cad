// Discount-card codes: the format check and the walk over the format that
// builds a code.
#include "exchange/kartarab.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "framework/ltools.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr std::string_view kZnakiFormatu = "0123456789skymdYMDrx";

// The 0-based place of the check digit: the 13th character.
constexpr std::size_t kMiejsceCyfryKontrolnej = 12;

bool Ma(const std::string& format, char c) { return format.find(c) != std::string::npos; }

// The length of the run of `a` or `b` that starts at `start` (0 when the
// format has none there).
std::size_t Seria(const std::string& format, std::size_t start, char a, char b) {
  std::size_t i = start;
  while (i < format.size() && (format[i] == a || format[i] == b)) ++i;
  return i - start;
}

// The width of a field: the run that starts at the first occurrence of its
// letter, of the lower-case letter when a date field has both.
std::size_t Szerokosc(const std::string& format, char lower, char upper) {
  std::size_t first = format.find(lower);
  if (first == std::string::npos) first = format.find(upper);
  return first == std::string::npos ? 0 : Seria(format, first, lower, upper);
}

// `value` made exactly `width` wide: "0" on the left when shorter; when
// longer, its first characters, or its last ones with `keepLast`.
std::string Dopasuj(const std::string& value, std::size_t width, bool keepLast) {
  if (value.size() < width) return std::string(width - value.size(), '0') + value;
  if (keepLast) return value.substr(value.size() - width);
  return value.substr(0, width);
}

}  // namespace

TKartaRab::TKartaRab() { Clear(); }

void TKartaRab::Clear() {
  Przedrostek = 0;
  PoziomRabatu = 0;
  KodKarty.clear();
}

void TKartaRab::SprawdzFormat(const std::string& format) const {
  if (format.empty())
    throw rtl::Exception(
        "TKartaRab: jak mam przetwarzać karty klienta, jeśli format nie wprowadzony?");
  if (Ma(format, 'y') && Ma(format, 'Y'))
    throw rtl::Exception("TKartaRab: w formacie nie mogą występować równocześnie y i Y");
  if (Ma(format, 'm') && Ma(format, 'M'))
    throw rtl::Exception("TKartaRab: w formacie nie mogą występować równocześnie m i M");
  if (Ma(format, 'd') && Ma(format, 'D'))
    throw rtl::Exception("TKartaRab: w formacie nie mogą występować równocześnie d i D");
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == 'x' && i != kMiejsceCyfryKontrolnej)
      throw rtl::Exception(
          "TKartaRab: cyfra kontrolna EAN13 (literka 'x' w formacie karty) może być tylko na 13 "
          "miejscu, albo wcale");
    if (kZnakiFormatu.find(c) == std::string_view::npos)
      throw rtl::Exception(
          "TKartaRab: niedopuszczalne znaki w formacie karty - używaj tylko 0-9 oraz skymdYMDrx");
  }
  if (!Ma(format, 'k'))
    throw rtl::Exception(
        "TKartaRab: format karty musi zawierać sekcję z kodem klienta (\"kkk...\")");
}

std::string TKartaRab::UtworzKod(const std::string& format) const {
  SprawdzFormat(format);

  const std::string s = Dopasuj(rtl::IntToStr(Przedrostek), Szerokosc(format, 's', 's'), false);
  const std::string k = Dopasuj(KodKarty, Szerokosc(format, 'k', 'k'), false);
  const std::string r = Dopasuj(rtl::IntToStr(PoziomRabatu), Szerokosc(format, 'r', 'r'), false);

  // The date is needed only by a format that shows it.
  std::string y, m, d;
  if (format.find_first_of("ymdYMD") != std::string::npos) {
    int year, month, day, hour, minute, second, ms;
    if (!TdtTools(TerminWaznosci.Date()).Decode(year, month, day, hour, minute, second, ms))
      throw rtl::Exception("TKartaRab: nieprawidłowy termin ważności karty");
    // A lower-case date letter keeps the last digits of a longer value.
    y = Dopasuj(rtl::IntToStr(year), Szerokosc(format, 'y', 'Y'), Ma(format, 'y'));
    m = Dopasuj(rtl::IntToStr(month), Szerokosc(format, 'm', 'M'), Ma(format, 'm'));
    d = Dopasuj(rtl::IntToStr(day), Szerokosc(format, 'd', 'D'), Ma(format, 'd'));
  }

  // After a field the walk goes on at the position just after the code's
  // length so far. Codes on cards already printed depend on that rule, also
  // where a later run of another width than the first makes it skip or
  // repeat format characters. Every step moves on by at least one, so no
  // format holds the walk in place; the code stays below twice the
  // format's length.
  std::string kod;
  kod.reserve(format.size() + k.size());
  std::size_t i = 0;
  while (i < format.size()) {
    const std::string* pole = nullptr;
    switch (format[i]) {
      case 's': pole = &s; break;
      case 'k': pole = &k; break;
      case 'r': pole = &r; break;
      case 'y': case 'Y': pole = &y; break;
      case 'm': case 'M': pole = &m; break;
      case 'd': case 'D': pole = &d; break;
      case 'x': break;  // the check digit comes last, from the whole code
      default: kod += format[i]; break;
    }
    if (pole) {
      kod += *pole;
      i = std::max(i + 1, kod.size());
    } else {
      ++i;
    }
  }

  if (Ma(format, 'x')) TLTools().KorygujCyfreKontrolnaEAN13(kod);
  return kod;
}
