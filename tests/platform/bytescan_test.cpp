#include "platform/bytescan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first CR, LF or NUL by looking at every byte.
std::size_t SlowLineEnd(const std::string& s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (s[i] == '\r' || s[i] == '\n' || s[i] == '\0') return i;
  return s.size();
}

// Every byte value is found or passed over rightly at every place of a
// word and of two 16-byte blocks, before, among and after bytes that differ from a line end only in
// their top bit or their lowest bits (0x8D, 0x8A, 0x80, 0x0C, 0x0E, 0x01),
// which a borrowing byte test would take for one.
TEST(ByteScan, LineEndExactForEveryByteAtEveryPlace) {
  const std::string near = std::string("\x8D\x8A\x80\x0C\x0E\x01\xFF\x0B", 8);
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at < 40; ++at) {
      for (std::size_t from = 0; from < 3 && from <= at; ++from) {
        std::string s;
        for (std::size_t i = 0; i < at; ++i) s += near[i % near.size()];
        s += static_cast<char>(b);
        s += std::string("ab\x8D\r\n\0x", 7);
        const std::size_t want = SlowLineEnd(s, from);
        const char* got = platform::FirstLineEnd(s.data() + from, s.data() + s.size());
        ASSERT_EQ(static_cast<std::size_t>(got - s.data()), want) << "byte " << b << " at " << at;
      }
    }
  }
}

TEST(ByteScan, EndWhenNoneAndForEmptyAndShortTexts) {
  const std::string s = "PLU;1;10;2100001000003;Chleb";
  for (std::size_t n = 0; n <= s.size(); ++n)
    EXPECT_EQ(platform::FirstLineEnd(s.data(), s.data() + n), s.data() + n) << n;
  // A line end just past the range is not looked at.
  const std::string t = "abcdefgh\n";
  EXPECT_EQ(platform::FirstLineEnd(t.data(), t.data() + 8), t.data() + 8);
}

TEST(ByteScan, OtherBytesAndTheByteOrderMark) {
  const std::string s = "PLU;1;\xEF\xBB;x\xEF\xBB\xBF;";
  EXPECT_EQ(platform::FirstOf<';'>(s.data(), s.data() + s.size()) - s.data(), 3);
  EXPECT_EQ(platform::FirstOf<0xEF>(s.data(), s.data() + s.size()) - s.data(), 6);
  // A mark's first two bytes alone are no mark; one cut by the end neither.
  EXPECT_EQ(platform::FirstUtf8Mark(s.data(), s.data() + s.size()) - s.data(), 10);
  EXPECT_EQ(platform::FirstUtf8Mark(s.data(), s.data() + 12), s.data() + 12);
  const std::string only = "\xEF\xBB\xBF";
  EXPECT_EQ(platform::FirstUtf8Mark(only.data(), only.data() + 3), only.data());
}

}  // namespace
