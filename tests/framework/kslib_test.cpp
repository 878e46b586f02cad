// The one helper that fills host buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/kslib.h"

namespace {

TEST(KopiujDoBufora, AtMost300CharactersAndAZeroAtIndex300) {
  // Length of the source text and the number of characters that must survive.
  struct Case {
    std::size_t length, kept;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{299, 299}, Case{300, 300}, Case{301, 300},
                        Case{1000, 300}}) {
    // Ten bytes longer than needed, so that a write past index 300 shows as a lost '#'.
    char b[310];
    std::memset(b, '#', sizeof b);
    std::string text(c.length, 'a');
    // The marked last character tells a complete copy from a cut one: at length 300 the 'z' is
    // kept, at 301 it is the one lost.
    if (c.length > 0) text.back() = 'z';
    KopiujDoBufora(b, text);
    EXPECT_EQ(std::string(b), text.substr(0, c.kept)) << c.length;
    EXPECT_EQ(b[300], 0) << c.length;
    for (std::size_t i = 301; i < sizeof b; ++i) ASSERT_EQ(b[i], '#') << c.length;
  }
  // A null buffer is ignored.
  KopiujDoBufora(nullptr, "nic");
}

// The exchange directory's buffer of callback 11 is smaller: 260
// characters and its zero, nothing written past it.
TEST(KopiujDoBufora, TheDirectoryBufferKeepsItsOwnSize) {
  // The lengths lie around the limit: 260 still fits, 261 loses one character.
  for (std::size_t length : {0u, 259u, 260u, 261u, 300u}) {
    char b[kHostBufferSize];
    std::memset(b, '#', sizeof b);
    KopiujDoBufora(b, std::string(length, 'k'), kHostDirBufferSize);
    EXPECT_EQ(std::string(b), std::string(length < 260 ? length : 260, 'k')) << length;
    EXPECT_EQ(b[kHostDirBufferSize - 1], 0) << length;
    for (std::size_t i = kHostDirBufferSize; i < sizeof b; ++i) ASSERT_EQ(b[i], '#') << length;
  }
}

}  // namespace
