// Copies of a few bytes (a barcode, a name, a field of a record) written out
// in the caller. The C library of the 32-bit Windows build copies through a
// call that costs more than such a copy itself; here a copy of up to 32
// bytes is a few loads and stores of fixed size, which every compiler keeps
// inline, and only longer ones go to memcpy.
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// The n bytes at s to d; the two must not overlap.
inline void CopyShort(char* d, const char* s, std::size_t n) {
  if (n >= 8) {
    if (n > 32) {
      std::memcpy(d, s, n);
      return;
    }
    // Two or four pieces of eight, the last ones ending where the bytes end
    // (they may cover bytes already copied).
    if (n > 16) {
      std::memcpy(d, s, 8);
      std::memcpy(d + 8, s + 8, 8);
      std::memcpy(d + n - 16, s + n - 16, 8);
    } else {
      std::memcpy(d, s, 8);
    }
    std::memcpy(d + n - 8, s + n - 8, 8);
    return;
  }
  if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
    return;
  }
  if (n > 0) {
    // One to three bytes: the first, the middle and the last.
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

}  // namespace platform
