/*
 * Trims, changes case, compares, converts and formats strings of single-byte text. The plain case
 * functions touch ASCII letters only, while the Ansi ones map bytes through two mirrored CP1250
 * tables; ordering comparisons go to the platform environment. Integer parsing runs through one
 * strict 64-bit parser, whose result the 32-bit functions then narrow, and the callers differ in
 * whether they accept hexadecimal and in how they report failure. The functions keep no state
 * between calls.
 */
#include "rtl/sysutils.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "rtl/exception.h"

namespace rtl {

std::string Trim(const std::string& s) {
  // The casts to unsigned char matter where char is signed: a CP1250 letter such as 0xB3 would be
  // negative there and be cut off as a blank. Text of blanks alone ends with b == e and gives "".
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string TrimLeft(const std::string& s) {
  std::size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(0, e);
}

std::string BlankControlChars(std::string s, bool keepLineEnds) {
  for (char& c : s)
    if ((static_cast<unsigned char>(c) < 32 || c == 127) &&
        !(keepLineEnds && (c == '\r' || c == '\n')))
      c = ' ';
  return s;
}

std::string IncludeTrailingPathDelimiter(std::string path) {
  return platform::WithTrailingDelimiter(std::move(path));
}

std::string UpperCase(const std::string& s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

char AnsiUpperChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  switch (c) {
    // These cases and the range test below mirror those of AnsiLowerChar, so a change to one table
    // needs its counterpart in the other.
    case 0x9A: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return static_cast<char>(c - 0x10);
    case 0xB3: return static_cast<char>(0xA3);
    case 0xB9: return static_cast<char>(0xA5);
    case 0xBA: return static_cast<char>(0xAA);
    case 0xBE: return static_cast<char>(0xBC);
    case 0xBF: return static_cast<char>(0xAF);
    default: break;
  }
  // In this range the capitals lie 0x20 below, so 0xEA becomes 0xCA. 0xF7 is the division sign and
  // 0xFF the dot above; neither has a capital, so both stay as they are.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 0x20);
  return ch;
}

char AnsiLowerChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  switch (c) {
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F: return static_cast<char>(c + 0x10);
    case 0xA3: return static_cast<char>(0xB3);
    case 0xA5: return static_cast<char>(0xB9);
    case 0xAA: return static_cast<char>(0xBA);
    case 0xBC: return static_cast<char>(0xBE);
    case 0xAF: return static_cast<char>(0xBF);
    default: break;
  }
  // 0xD7 is the multiplication sign and is left out, as is 0xDF, the sharp s, which is already a
  // small letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 0x20);
  return ch;
}

std::string AnsiUpperCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = AnsiUpperChar(c);
  return r;
}

std::string AnsiLowerCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = AnsiLowerChar(c);
  return r;
}

int AnsiCompareText(const std::string& a, const std::string& b) {
  return platform::env().CompareText(a, b, true);
}
int AnsiCompareStr(const std::string& a, const std::string& b) {
  return platform::env().CompareText(a, b, false);
}
bool AnsiSameText(const std::string& a, const std::string& b) {
  // Case conversion swaps byte for byte and keeps the length, so texts of different sizes are told
  // apart without converting them.
  return a.size() == b.size() && AnsiLowerCase(a) == AnsiLowerCase(b);
}
bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

std::string IntToStr(long long v) { return std::to_string(v); }

std::string IntToHex(std::uint64_t v, int digits) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  // The body runs before the test so that 0 still gives one digit. Digits come lowest first and go
  // in at the front; 0xAB with 4 digits gives "00AB", and a longer number is not cut.
  do {
    r.insert(r.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v);
  while (static_cast<int>(r.size()) < digits) r.insert(r.begin(), '0');
  return r;
}

namespace {

// Accepts blanks, one sign, an optional hexadecimal prefix and then digits to the very end, so
// "-$10" gives -16 while a trailing blank fails. On failure `value` is left untouched.
bool ParseInteger(const std::string& s, bool hexadecimal, long long& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  if (hexadecimal && i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (hexadecimal && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches empty text, a lone sign and a prefix without digits.
  if (i >= s.size()) return false;
  unsigned long long acc = 0;
  const unsigned long long limit = neg ? 9223372036854775808ull : 9223372036854775807ull;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tests before multiplying, so acc never passes the limit. For a positive decimal, acc
    // 922337203685477580 may still take a 7 but not an 8.
    if (acc > (limit - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  // Negating in unsigned arithmetic also covers the lowest value, whose magnitude does not fit a
  // positive long long.
  value = neg ? static_cast<long long>(0 - acc) : static_cast<long long>(acc);
  return true;
}

bool FitInt(long long v, int& value) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool TryStrToInt64(const std::string& s, long long& value) { return ParseInteger(s, true, value); }

bool TryStrToInt(const std::string& s, int& value) {
  long long v;
  return TryStrToInt64(s, v) && FitInt(v, value);
}

bool TryDecimalToInt(const std::string& s, int& value) {
  long long v;
  return ParseInteger(s, false, v) && FitInt(v, value);
}

int StrToInt(const std::string& s) {
  int v;
  if (!TryStrToInt(s, v)) RaiseInvalidInteger(s);
  return v;
}

int StrToIntDef(const std::string& s, int fallback) {
  int v;
  return TryStrToInt(s, v) ? v : fallback;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  // The measuring call uses up its argument list, so it works on a copy and `args` stays fresh for
  // the real output.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string r;
  if (n > 0) {
    // One more than the measured length, for the closing zero that vsnprintf writes and the result
    // leaves out.
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    r.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
  return r;
}

std::string StringReplaceAll(const std::string& s, const std::string& from, const std::string& to) {
  // An empty `from` would be found at every position without moving on, and the loop would not
  // end.
  if (from.empty()) return s;
  std::string r;
  std::size_t pos = 0, k;
  while ((k = s.find(from, pos)) != std::string::npos) {
    r.append(s, pos, k - pos);
    r += to;
    // Continues behind the match in the source, so inserted text is not searched again: "aaa" with
    // "aa" replaced by "b" gives "ba".
    pos = k + from.size();
  }
  r.append(s, pos, std::string::npos);
  return r;
}

}  // namespace rtl
