// Finding the first of a few given bytes in a text, sixteen bytes or a
// machine word at a time. The texts of the export (files of hundreds of
// megabytes, lines of a few hundred characters) are searched for their line ends, separators and
// marks on every line; a search call per byte kind and per line, and the
// byte loops of some run-time libraries, cost more than the work on the
// line itself. Here the bytes are compared sixteen at a time where the
// processor has SSE2, else a word at a time (four bytes in 32-bit builds,
// eight in 64-bit ones), every kind sought in the same pass; the answer is
// exact for every byte value.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes at a time where the processor can: always in 64-bit builds;
// 32-bit ones (which must run on processors without SSE2 as well) ask the
// processor once.
#if defined(__SSE2__) || (defined(__i386__) && defined(__GNUC__))
#define MORVANE_SCAN_SSE2 1
#include <emmintrin.h>
#if !defined(__SSE2__)
#include <cpuid.h>
#define MORVANE_SCAN_SSE2_TARGET __attribute__((target("sse2")))
#else
#define MORVANE_SCAN_SSE2_TARGET
#endif
#endif

namespace platform {

// The machine word the searches compare at a time, and the bytes of one
// loaded from any place.
using ScanWord = std::uintptr_t;
inline ScanWord LoadScanWord(const char* p) {
  ScanWord v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

#if defined(MORVANE_SCAN_SSE2)
namespace scan_detail {

inline bool HasSse2() {
#if defined(__SSE2__)
  return true;
#else
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE2) != 0;
  }();
  return has;
#endif
}

// The first byte of [p, end) that is one of Bytes, found sixteen bytes at
// a time, else the first of the fewer than sixteen bytes left, not looked at.
template <unsigned char... Bytes>
MORVANE_SCAN_SSE2_TARGET inline const char* FirstOf16(const char* p, const char* end) {
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_setzero_si128();
    ((m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Bytes))))), ...);
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (bits != 0) return p + std::countr_zero(bits);
  }
  return p;
}

}  // namespace scan_detail
#endif

// The top bit of every byte of v equal to `byte`, and no other bit: the sum
// of the low seven bits never carries into the next byte. The places set,
// lowest first, are (std::countr_zero(mask) >> 3) bytes from the word's start.
inline ScanWord EqualBytes(ScanWord v, unsigned char byte) {
  constexpr ScanWord kOnes = ~ScanWord{0} / 0xFF;  // 0x0101...
  constexpr ScanWord kLow7 = kOnes * 0x7F;
  const ScanWord x = v ^ (kOnes * byte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The first byte of [p, end) that is one of Bytes, else end.
template <unsigned char... Bytes>
inline const char* FirstOf(const char* p, const char* end) {
  static_assert(std::endian::native == std::endian::little, "the masks are read from the lowest byte");
#if defined(MORVANE_SCAN_SSE2)
  if (scan_detail::HasSse2()) {
    // What it stops at is the answer when it is one of them: every byte
    // before it was looked at.
    p = scan_detail::FirstOf16<Bytes...>(p, end);
    if (p == end || ((static_cast<unsigned char>(*p) == Bytes) || ...)) return p;
  }
#endif
  constexpr std::size_t kWord = sizeof(ScanWord);
  for (; static_cast<std::size_t>(end - p) >= kWord; p += kWord) {
    const ScanWord v = LoadScanWord(p);
    const ScanWord m = (EqualBytes(v, Bytes) | ...);
    if (m != 0) return p + (std::countr_zero(m) >> 3);
  }
  for (; p < end; ++p)
    if (((static_cast<unsigned char>(*p) == Bytes) || ...)) return p;
  return end;
}

// Whether some byte of v is below n (at most 128): exact for the word as a
// whole, not for which of its bytes.
inline bool SomeByteBelow(ScanWord v, unsigned char n) {
  constexpr ScanWord kOnes = ~ScanWord{0} / 0xFF;
  return ((v - kOnes * n) & ~v & (kOnes * 0x80)) != 0;
}


// The first CR, LF or NUL of [p, end), else end: where a line of the
// exchange files ends. All three are below 0x0E, which text bytes but tabs
// hardly ever are: a word passes with that one test.
inline const char* FirstLineEnd(const char* p, const char* end) {
#if defined(MORVANE_SCAN_SSE2)
  if (scan_detail::HasSse2()) {
    // What it stops at is the answer when it is a line end: every byte
    // before it was looked at.
    p = scan_detail::FirstOf16<'\r', '\n', 0>(p, end);
    if (p == end || *p == '\r' || *p == '\n' || *p == '\0') return p;
  }
#endif
  constexpr std::size_t kWord = sizeof(ScanWord);
  for (; static_cast<std::size_t>(end - p) >= kWord; p += kWord) {
    const ScanWord v = LoadScanWord(p);
    if (!SomeByteBelow(v, 0x0E)) continue;
    const ScanWord m = EqualBytes(v, '\r') | EqualBytes(v, '\n') | EqualBytes(v, 0);
    if (m != 0) return p + (std::countr_zero(m) >> 3);
  }
  return FirstOf<'\r', '\n', '\0'>(p, end);
}

// The first UTF-8 byte-order mark (EF BB BF) in [p, end), else end.
inline const char* FirstUtf8Mark(const char* p, const char* end) {
  for (;; ++p) {
    p = FirstOf<0xEF>(p, end);
    if (end - p < 3) return end;
    if (p[1] == '\xBB' && p[2] == '\xBF') return p;
  }
}

}  // namespace platform
