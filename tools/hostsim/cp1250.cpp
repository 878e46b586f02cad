/*
 * Passes conversion and validation to the platform layer; only the character count is worked out
 * here.
 */
#include "cp1250.h"

#include "platform/platform.h"

// The platform layer converts file names the same way.
std::string Cp1250ToUtf8(const std::string& s) { return platform::detail::Cp1250ToUtf8(s); }

std::string Utf8ToCp1250(const std::string& s) { return platform::detail::Utf8ToCp1250(s); }

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  // Continuation bytes (10xxxxxx) are skipped, so C5 82 counts once.
  for (unsigned char b : s)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

bool IsUtf8(const std::string& s) { return platform::ScanUtf8(s).wellFormed; }
