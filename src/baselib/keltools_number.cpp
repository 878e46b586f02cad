// The number printers and readers of every file of the system. The hot
// path (integers, and decimals of values below 2^64) is integer arithmetic
// on the binary value; only values beyond it go through to_chars.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "baselib/keltools.h"

namespace numtext {

namespace {

constexpr int kMaxDecimals = 12;

constexpr std::uint64_t kPow5[kMaxDecimals + 1] = {
    1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625, 48828125, 244140625};
constexpr std::uint64_t kPow10[kMaxDecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000ull,
    100000000000ull, 1000000000000ull};

// The digits of u from the right end of buf; answers their start. Values
// that fit in 32 bits, nearly all, are divided in 32 bits: in a 32-bit build
// a 64-bit division is a library call.
char* Digits(char* end, std::uint64_t u) {
  while (u > 0xFFFFFFFFu) {
    *--end = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  std::uint32_t v = static_cast<std::uint32_t>(u);
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// A printed number into a field of `width`: zeros after the sign, or
// blanks before a text that is no number.
void Padded(std::string& out, const char* text, std::size_t n, std::size_t width, bool number) {
  if (n >= width) {
    out.append(text, n);
    return;
  }
  if (!number) {
    out.append(width - n, ' ');
    out.append(text, n);
    return;
  }
  std::size_t sign = n > 0 && text[0] == '-' ? 1 : 0;
  out.append(text, sign);
  out.append(width - n, '0');
  out.append(text + sign, n - sign);
}

// |v| split into whole part and `decimals` decimal digits, rounded half to
// even as printf rounds the exact binary value. False for |v| >= 2^64.
bool Split(long double a, int decimals, std::uint64_t& whole, std::uint64_t& digits) {
  whole = digits = 0;
  if (a == 0) return true;
  if (decimals == 0 && a < 0x1p63L) {
    // The whole part and the fraction are exact: one comparison rounds.
    whole = static_cast<std::uint64_t>(a);
    const long double frac = a - static_cast<long double>(whole);
    if (frac > 0.5L || (frac == 0.5L && (whole & 1))) ++whole;
    return true;
  }
  int e = 0;
  const long double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
  if (e > 64) return false;
  if (e < -60) return true;  // below 2^-61: no decimal of 12 reaches one half
  const std::uint64_t mant = static_cast<std::uint64_t>(std::ldexp(m, 64));  // a = mant * 2^(e - 64)
  const int k = 64 - e;  // fraction bits, 0..124
  if (k == 0) {
    whole = mant;
    return true;
  }
  std::uint64_t frac = mant;
  if (k < 64) {
    whole = mant >> k;
    frac = mant & ((std::uint64_t{1} << k) - 1);
  }
  // frac / 2^k * 10^d = frac * 5^d / 2^(k - d): the product as (ph, pl).
  const std::uint64_t five = kPow5[decimals];
  const std::uint64_t lo = (frac & 0xFFFFFFFFu) * five;  // < 2^60
  const std::uint64_t hi = (frac >> 32) * five;          // < 2^60
  const std::uint64_t pl = (hi << 32) + lo;
  const std::uint64_t ph = (hi >> 32) + (pl < lo ? 1 : 0);
  const int s = k - decimals;
  if (s <= 0) {
    digits = pl << -s;  // frac < 2^k <= 2^12: small and exact
  } else {
    std::uint64_t q, remHi, remLo, halfHi, halfLo;
    if (s < 64) {
      q = (pl >> s) | (ph << (64 - s));
      remHi = 0;
      remLo = pl & ((std::uint64_t{1} << s) - 1);
      halfHi = 0;
      halfLo = std::uint64_t{1} << (s - 1);
    } else {
      q = ph >> (s - 64);
      remHi = s == 64 ? 0 : ph & ((std::uint64_t{1} << (s - 64)) - 1);
      remLo = pl;
      halfHi = s == 64 ? 0 : std::uint64_t{1} << (s - 65);
      halfLo = s == 64 ? std::uint64_t{1} << 63 : 0;
    }
    const bool above = remHi > halfHi || (remHi == halfHi && remLo > halfLo);
    const bool tie = remHi == halfHi && remLo == halfLo;
    // A tie goes to the even last digit: of the decimals, or of the whole part.
    const std::uint64_t last = decimals > 0 ? q : whole;
    digits = q + ((above || (tie && (last & 1))) ? 1 : 0);
  }
  if (digits >= kPow10[decimals]) {
    digits -= kPow10[decimals];
    ++whole;
  }
  return true;
}

// What printf prints for values beyond 2^64 and for no number at all.
void Slow(std::string& out, long double v, int decimals, std::size_t width) {
  if (!std::isfinite(v)) {
    const char* t = std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (std::signbit(v) ? "-inf" : "inf");
    Padded(out, t, std::char_traits<char>::length(t), width, false);
    return;
  }
  // The widest extended value has 4933 digits.
  std::string b(std::numeric_limits<long double>::max_exponent10 + kMaxDecimals + 8, '\0');
  const std::to_chars_result r =
      std::to_chars(b.data(), b.data() + b.size(), v, std::chars_format::fixed, decimals);
  Padded(out, b.data(), static_cast<std::size_t>(r.ptr - b.data()), width, true);
}

}  // namespace

void AppendInt(std::string& out, long long v, std::size_t width) {
  char buf[24];
  char* end = buf + sizeof buf;
  const std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char* p = Digits(end, u);
  if (v < 0) *--p = '-';
  Padded(out, p, static_cast<std::size_t>(end - p), width, true);
}

void AppendFixed(std::string& out, long double v, int decimals, std::size_t width) {
  decimals = decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
  std::uint64_t whole = 0, digits = 0;
  if (!std::isfinite(v) || !Split(std::fabs(v), decimals, whole, digits)) {
    Slow(out, v, decimals, width);
    return;
  }
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  if (decimals > 0) {
    // The decimals as digits of their own width, zeros included.
    char* const dot = p - decimals;
    for (char* q = Digits(p, digits); q > dot;) *--q = '0';
    p = dot;
    *--p = '.';
  }
  p = Digits(p, whole);
  if (std::signbit(v)) *--p = '-';
  Padded(out, p, static_cast<std::size_t>(end - p), width, true);
}

void AppendWhole(std::string& out, long double v, std::size_t width) {
  // A whole number, the usual amount, has nothing to round (and -0 prints 0).
  if (v > -1e18L && v < 1e18L) {
    const long long whole = static_cast<long long>(v);
    if (static_cast<long double>(whole) == v) {
      AppendInt(out, whole, width);
      return;
    }
  }
  // Round answers an unsigned 0 for everything that rounds to zero.
  AppendFixed(out, TxfTools(v).Round(0), 0, width);
}

void AppendDecimals(std::string& out, long double v, int minDecimals, int maxDecimals) {
  maxDecimals = maxDecimals < 0 ? 0 : maxDecimals > kMaxDecimals ? kMaxDecimals : maxDecimals;
  minDecimals = minDecimals < 0 ? 0 : minDecimals > maxDecimals ? maxDecimals : minDecimals;
  const std::size_t start = out.size();
  AppendFixed(out, v, maxDecimals);
  if (maxDecimals == 0 || !std::isfinite(v)) return;
  const std::size_t dot = out.find('.', start);
  const std::size_t keep = dot + 1 + static_cast<std::size_t>(minDecimals);
  std::size_t n = out.size();
  while (n > keep && out[n - 1] == '0') --n;
  if (n == dot + 1) n = dot;
  out.resize(n);
}

char* PutInt(char* p, std::int32_t v) {
  const std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  if (v < 0) *p++ = '-';
  int n = 1;
  while (n < 10 && u >= detail::kPow10[n]) ++n;
  detail::DigitsBack(p, p + n, u);
  return p + n;
}

bool ParseInt(const char* first, const char* last, int& value) {
  if (first == last) return false;
  if (*first == '+' && ++first != last && *first == '-') return false;  // "+-1" is no number
  const std::from_chars_result r = std::from_chars(first, last, value);
  return r.ec == std::errc() && r.ptr == last;
}

namespace {

// The texts the printers give for values that are no numbers.
template <class T>
bool SpecialValue(const char* text, std::size_t length, T& v) {
  const std::string_view s(text, length);
  if (s == "inf") v = std::numeric_limits<T>::infinity();
  else if (s == "-inf") v = -std::numeric_limits<T>::infinity();
  else if (s == "nan" || s == "-nan") v = std::numeric_limits<T>::quiet_NaN();
  else return false;
  return true;
}

}  // namespace

double ParseDouble(const char* text, std::size_t length) {
  double v = 0;
  const std::from_chars_result r = std::from_chars(text, text + length, v);
  if (r.ec == std::errc() && r.ptr == text + length) return v;
  if (SpecialValue(text, length, v)) return v;
  return TfTools().FromDBField(std::string(text, length)).Value();
}

long double ParseExtended(const char* text, std::size_t length) {
  long double v = 0;
  if (SpecialValue(text, length, v)) return v;
  return TxfTools().FromDBField(std::string(text, length)).Value();
}

}  // namespace numtext
