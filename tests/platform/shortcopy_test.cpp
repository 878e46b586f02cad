#include "platform/shortcopy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length a copy can take, at every alignment: exactly the bytes asked
// for arrive, and none beside them is touched.
TEST(ShortCopy, CopiesExactlyTheBytesAskedFor) {
  std::string source(80, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 50);
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t at = 0; at < 8; ++at) {
      std::string target(64, '.');
      platform::CopyShort(target.data() + at, source.data() + at + 1, n);
      const std::string expected =
          std::string(at, '.') + source.substr(at + 1, n) + std::string(64 - at - n, '.');
      ASSERT_EQ(target, expected) << n << " bytes at " << at;
    }
  }
}

}  // namespace
