/*
 * Converts text between CP1250 and UTF-8 through the platform layer, and checks or measures UTF-8
 * by looking at its bytes alone.
 */
#include "cp1250.h"

#include "platform/platform.h"

// The platform layer converts file names the same way.
std::string Cp1250ToUtf8(const std::string& s) { return platform::detail::Cp1250ToUtf8(s); }

std::string Utf8ToCp1250(const std::string& s) { return platform::detail::Utf8ToCp1250(s); }

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  // Continuation bytes do not count, so C5 82 is one character.
  for (unsigned char b : s)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    if (b < 0x80) extra = 0;
    else if (b >= 0xC2 && b <= 0xDF) extra = 1;
    else if (b >= 0xE0 && b <= 0xEF) extra = 2;
    else if (b >= 0xF0 && b <= 0xF4) extra = 3;
    else return false;
    // A character cut off by the end of the text fails here, before its missing bytes are read.
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}
