// Text between the Windows code page 1250, the encoding of every text of
// the driver, and UTF-8, the encoding of file names on POSIX systems.
#include "platform/platform.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/bytescan.h"

namespace platform {

namespace {

// The characters of the bytes 0x80..0xFF. The five bytes the code page
// leaves unassigned (81, 83, 88, 90, 98) stand for the control characters
// of the same number, so every byte survives the round trip.
constexpr char32_t kHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

bool Ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The byte of a character, '?' for one the code page does not have.
char ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  const int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return 0;
  char32_t v = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((n & 0xC0) != 0x80) return 0;
    v = (v << 6) | (n & 0x3F);
  }
  // The shortest form only, and no surrogate halves: what UTF-8 allows.
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (v < kLeast[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  c = v;
  return static_cast<std::size_t>(extra) + 1;
}

Utf8Reading ScanUtf8(std::string_view s,
                     const std::function<void(std::size_t, char32_t)>& character) {
  Utf8Reading r;
  constexpr std::size_t kWord = sizeof(ScanWord);
  constexpr ScanWord kTops = ~ScanWord{0} / 0xFF * 0x80;
  for (std::size_t i = 0; i < s.size();) {
    // Runs of ASCII, the bulk of an export file, a machine word at a time,
    // and words whose bytes above ASCII start no sequence (no byte of the
    // form 11xxxxxx followed by one of 10xxxxxx, the next word's first byte
    // included): such a byte is no UTF-8, as nearly every letter of code
    // page 1250 text. The first word that may hold a sequence is read byte
    // by byte from its first byte above ASCII.
    for (; i + kWord < s.size(); i += kWord) {
      const ScanWord v = LoadScanWord(s.data() + i);
      const ScanWord high = v & kTops;
      if (high == 0) continue;
      const ScanWord next = LoadScanWord(s.data() + i + 1);
      const ScanWord lead = v & (v << 1) & kTops;
      const ScanWord continuation = next & ~(next << 1) & kTops;
      if ((lead & continuation) == 0) {
        r.wellFormed = false;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(high) >> 3);
      break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i == s.size()) break;
    // Most bytes above ASCII in code page 1250 text start no sequence: no
    // lead byte, or none followed by a continuation byte.
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0xC2 || b > 0xF4 || i + 1 == s.size() ||
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80) {
      r.wellFormed = false;
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(s, i, c);
    if (n == 0) {  // a byte of no sequence: the reading goes on after it
      r.wellFormed = false;
      ++i;
      continue;
    }
    if ((c >= 0xA0 && c <= 0x17F) || (c >= 0x2010 && c <= 0x20AC)) r.western = true;
    if (character) character(i, c);
    i += n;
  }
  return r;
}

bool IsUtf8Text(std::string_view s) { return ScanUtf8(s).IsText(); }

namespace detail {

std::string Cp1250ToUtf8(const std::string& s) {
  if (Ascii(s)) return s;
  std::string r;
  r.reserve(s.size() * 2);
  for (char ch : s) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      r += ch;
      continue;
    }
    const char32_t c = kHigh[b - 0x80];
    if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
    } else {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
  return r;
}

std::string Utf8ToCp1250(const std::string& s) {
  if (Ascii(s)) return s;
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(s, i, c);
    if (n == 0) {  // not UTF-8: one byte that no character stands for
      r += '?';
      ++i;
      continue;
    }
    r += ByteOf(c);
    i += n;
  }
  return r;
}

}  // namespace detail

}  // namespace platform
