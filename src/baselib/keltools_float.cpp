// Decimal tools (TfTools in double, TxfTools in 80-bit extended): reading
// text in either separator convention, rounding half away from zero, and
// printing with a minimum and maximum number of decimals.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "baselib/keltools.h"
#include "rtl/exception.h"
#include "rtl/regional.h"
#include "rtl/sysutils.h"

namespace {

// How far below one half a scaled fraction may fall and still round up.
constexpr double kHalfTolerance = 1e-10;

template <class T>
T Power10(int decimals) {
  T f = 1;
  for (int i = 0; i < (decimals < 0 ? -decimals : decimals); ++i) f *= 10;
  return decimals < 0 ? 1 / f : f;
}

// Whether x is finite in T itself: through memory, so that an x87 build
// does not judge the wider intermediate.
template <class T>
bool FiniteIn(T x) {
  volatile T stored = x;
  return std::isfinite(stored);
}

// A value too large to scale by 10^decimals has no decimals to round and is
// returned as it is, on every platform alike, rather than as infinity.
template <class T>
T RoundHalfUp(T value, int decimals) {
  if (value == 0) return 0;
  decimals = std::clamp(decimals, -12, 12);
  T f = Power10<T>(decimals);
  if (!FiniteIn<T>(std::fabs(value) * f)) return value;
  T a = std::fabs(value) * f;
  T r = std::floor(a);
  if (a - r - T(0.5) >= -T(kHalfTolerance)) r += 1;
  if (r == 0) return 0;
  T result = r / f;
  if (!FiniteIn(result)) return value;
  return value < 0 ? -result : result;
}

template <class T>
T RoundTo(T value, int decimals, bool up) {
  decimals = std::clamp(decimals, -12, 12);
  T f = Power10<T>(decimals);
  if (!FiniteIn<T>(value * f)) return value;
  T result = (up ? std::ceil(value * f) : std::floor(value * f)) / f;
  return FiniteIn(result) ? result : value;
}

// The decimal text reader: an optional sign, digits with at most one
// decimal separator, an optional exponent; nothing else.
bool ParseDecimal(const std::string& text, char separator, double& value) {
  std::string c;  // the number in the form from_chars reads
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') c += text[i++], ++digits;
  if (i < text.size() && text[i] == separator) {
    c += '.';
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') c += text[i++], ++digits;
  }
  if (digits == 0) return false;
  bool tinyExponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      tinyExponent = text[i] == '-';
      c += text[i++];
    }
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') c += text[i++];
    if (i == start) return false;
  }
  if (i != text.size()) return false;
  if (c[0] == '.') c = '0' + c;
  double v = 0;
  auto res = std::from_chars(c.data(), c.data() + c.size(), v, std::chars_format::general);
  if (res.ptr != c.data() + c.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    if (!tinyExponent) return false;
    v = 0;  // too small to hold: zero
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

double ReadDecimal(const std::string& text, int decimals, bool allowNegative) {
  decimals = std::clamp(decimals, 0, 12);
  char sep = rtl::Regional().decimalSeparator;
  std::string t = TxTools(rtl::Trim(text)).AnyChar2Char(".,", sep);
  double v = 0;
  if (!ParseDecimal(t, sep, v)) throw rtl::EConvertError("[TfTools] Błąd wprowadzania wartości liczbowej");
  if (!allowNegative && !(v >= 0))
    throw rtl::EConvertError("[TfTools] Wprowadzona wartość liczbowa jest ujemna");
  // Through memory, so that an x87 build keeps no extra precision either.
  volatile double rounded = RoundHalfUp<double>(v, decimals);
  return rounded;
}

// The leading number of a field: blanks, tabs and "+" skipped, "-" makes it
// negative, then digits with one decimal separator; anything else ends it.
template <class T>
T ReadField(const std::string& text) {
  char sep = rtl::Regional().decimalSeparator;
  std::size_t i = 0;
  bool negative = false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') negative = true;
    ++i;
  }
  T v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
  if (i < text.size() && (text[i] == '.' || text[i] == ',' || text[i] == sep)) {
    ++i;
    T scale = 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      scale *= 10;
      v += (text[i++] - '0') / scale;
    }
  }
  return negative ? -v : v;
}

// Fixed-point text with maxDecimals, cut to 50 characters, trailing zeros
// of the fraction dropped down to minDecimals.
std::string Trimmed(std::string s, int minDecimals, int maxDecimals, bool database) {
  if (s.size() > 50) s.resize(50);
  std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    std::size_t keep = static_cast<std::size_t>(std::min(minDecimals, maxDecimals));
    while (s.size() - dot - 1 > keep && s.back() == '0') s.pop_back();
    if (s.size() - dot - 1 == 0) s.pop_back();
    else if (!database) s[dot] = rtl::Regional().decimalSeparator;
  }
  return s;
}

template <class T>
std::string Print(T v, int minDecimals, int maxDecimals, bool database) {
  minDecimals = std::clamp(minDecimals, 0, 12);
  maxDecimals = std::clamp(maxDecimals, 0, 12);
  std::string fixed;
  numtext::AppendFixed(fixed, v, maxDecimals);
  return Trimmed(std::move(fixed), minDecimals, maxDecimals, database);
}

}  // namespace

TfTools& TfTools::FromString(const std::string& text, int decimals, bool allowNegative) {
  v_ = ReadDecimal(text, decimals, allowNegative);
  return *this;
}

TfTools& TfTools::FromDBField(const std::string& text) {
  v_ = ReadField<double>(text);
  return *this;
}

std::string TfTools::ToString(int minDecimals, int maxDecimals) const {
  return Print(v_, minDecimals, maxDecimals, false);
}

std::string TfTools::ToDBField(int minDecimals, int maxDecimals) const {
  return Print(v_, minDecimals, maxDecimals, true);
}

// The double results go through memory: an x87 build would otherwise hand
// back the extended intermediate.
double TfTools::Round(int decimals) const {
  volatile double r = RoundHalfUp(v_, decimals);
  return r;
}
double TfTools::RoundDown(int decimals) const {
  volatile double r = RoundTo(v_, decimals, false);
  return r;
}
double TfTools::RoundUp(int decimals) const {
  volatile double r = RoundTo(v_, decimals, true);
  return r;
}

TxfTools& TxfTools::FromString(const std::string& text, int decimals, bool allowNegative) {
  v_ = static_cast<long double>(ReadDecimal(text, decimals, allowNegative));
  return *this;
}

TxfTools& TxfTools::FromDBField(const std::string& text) {
  v_ = ReadField<long double>(text);
  return *this;
}

std::string TxfTools::ToString(int minDecimals, int maxDecimals) const {
  return Print(v_, minDecimals, maxDecimals, false);
}

std::string TxfTools::ToDBField(int minDecimals, int maxDecimals) const {
  return Print(v_, minDecimals, maxDecimals, true);
}

long double TxfTools::Round(int decimals) const { return RoundHalfUp(v_, decimals); }
long double TxfTools::RoundDown(int decimals) const { return RoundTo(v_, decimals, false); }
long double TxfTools::RoundUp(int decimals) const { return RoundTo(v_, decimals, true); }
