// The locale order of CP1250 text: the same on every platform as on a
// Windows machine with a Polish user locale. On Windows the tables below are
// checked against the system's own comparison, on Linux against the
// platform's order that stands in for it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using platform::env;

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Every letter of the code page: each inner list is one letter of the
// alphabet with its accented forms in order, each form lower case first.
const std::vector<std::vector<std::string>> kAlphabet = {
    {"aA", "áÁ", "âÂ", "äÄ", "ăĂ"}, {"ąĄ"}, {"bB"}, {"cC", "čČ", "çÇ"}, {"ćĆ"},
    {"dD", "ďĎ", "đĐ"}, {"eE", "éÉ", "ëË", "ěĚ"}, {"ęĘ"}, {"fF"}, {"gG"}, {"hH"},
    {"iI", "íÍ", "îÎ"}, {"jJ"}, {"kK"}, {"lL", "ĺĹ", "ľĽ"}, {"łŁ"}, {"mM"}, {"nN", "ňŇ"},
    {"ńŃ"}, {"oO", "ôÔ", "öÖ", "őŐ"}, {"óÓ"}, {"pP"}, {"qQ"}, {"rR", "ŕŔ", "řŘ"},
    {"sS", "šŠ", "şŞ"}, {"śŚ"}, {"tT", "ťŤ", "ţŢ"}, {"uU", "úÚ", "üÜ", "ůŮ", "űŰ"}, {"vV"},
    {"wW"}, {"xX"}, {"yY", "ýÝ"}, {"zZ", "žŽ"}, {"źŹ"}, {"żŻ"},
};

TEST(PlatformCollation, EveryLetterInPolishAlphabetOrder) {
  std::string previous = "9";  // digits come before every letter
  for (const auto& letter : kAlphabet) {
    for (std::size_t f = 0; f < letter.size(); ++f) {
      const std::string lower = letter[f].substr(0, 1), upper = letter[f].substr(1, 1);
      SCOPED_TRACE(previous + " " + lower + upper);
      // Case counts only when it matters to the caller.
      EXPECT_LT(env().CompareText(lower, upper, false), 0);
      EXPECT_EQ(env().CompareText(lower, upper, true), 0);
      for (bool ignoreCase : {false, true}) {
        EXPECT_LT(env().CompareText(previous, lower, ignoreCase), 0);
        EXPECT_GT(env().CompareText(upper, previous, ignoreCase), 0);
      }
      if (f > 0) {
        // An accent weighs less than the letters after it: an accented form
        // stays beside its base letter, "éa" before "eb".
        EXPECT_LT(env().CompareText(lower + "a", previous + "b", true), 0);
      } else if (previous != "9") {
        // A new letter: it decides before anything after it, "ăz" before "ą".
        EXPECT_LT(env().CompareText(previous + "z", lower, true), 0);
      }
      previous = upper;
    }
  }
}

struct Pair {
  const char* a;
  const char* b;
  int caseSensitive;  // sign of the comparison of a with b
  int ignoringCase;
};

// Texts that show the levels of the word sort.
const Pair kPairs[] = {
    // Accents decide only between equal letters; before case.
    {"éa", "eb", -1, -1},
    {"Éva", "Ewa", -1, -1},
    {"áb", "aB", 1, 1},
    {"Ab", "áb", -1, -1},
    {"óa", "oz", 1, 1},  // ó is a letter of its own
    // Case: the first difference, lower case first.
    {"aB", "Ab", -1, 0},
    {"Łódź", "łódź", 1, 0},
    // Blanks, symbols and digits come before letters; blanks are not ignored.
    {"a b", "ab", -1, -1},
    {"10", "abc", -1, -1},
    {"9", "é", -1, -1},
    {"+", "0", -1, -1},
    {"€", "0", -1, -1},
    {"t", "™", -1, -1},
    {"™", "u", -1, -1},
    // Hyphens, apostrophes and dashes weigh only after everything else,
    // more the further to the front they stand.
    {"coop", "co-op", -1, -1},
    {"co-op", "coOp", -1, 1},
    {"co-op", "coop", 1, 1},
    {"a-b", "-ab", -1, -1},
    {"a'b", "a-b", -1, -1},
    {"a–b", "a—b", -1, -1},
    {"a-b", "a–b", -1, -1},
    {"a-b", "a--b", -1, -1},
    {"a\x01z", "ab", 1, 1},
    {"a\x01b", "a'b", -1, -1},
    // ß is "ss"; the soft hyphen and NUL count for nothing.
    {"straße", "strasse", 0, 0},
    {"ß", "sS", -1, 0},
    {"ßa", "ssb", -1, -1},
    {"ß", "ś", -1, -1},
    {"s-sa", "ß-a", 1, 1},
    {"a\xAD" "b", "ab", 0, 0},
    {"", "\xAD", 0, 0},
};

TEST(PlatformCollation, LevelsOfTheWordSort) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(std::string(p.a) + " / " + p.b);
    EXPECT_EQ(Sign(env().CompareText(p.a, p.b, false)), p.caseSensitive);
    EXPECT_EQ(Sign(env().CompareText(p.b, p.a, false)), -p.caseSensitive);
    EXPECT_EQ(Sign(env().CompareText(p.a, p.b, true)), p.ignoringCase);
  }
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(env().CompareText(withNul, "ab", false), 0);
}

// Where the system has a locale comparison of its own (Windows), the order
// used elsewhere must give the same answers for every pair of characters
// and for short random texts.
TEST(PlatformCollation, OwnOrderAgreesWithTheSystem) {
  if (std::string(MORVANE_EXE_SUFFIX) != ".exe") GTEST_SKIP() << "no system order to compare with";
  auto check = [](const std::string& a, const std::string& b) {
    for (bool ignoreCase : {false, true}) {
      const int system = Sign(env().CompareText(a, b, ignoreCase));
      const int own = platform::detail::PolishCompare(a, b, ignoreCase);
      if (system != own) {
        ADD_FAILURE() << "bytes " << testing::PrintToString(a) << " and " << testing::PrintToString(b)
                      << (ignoreCase ? " ignoring case" : "") << ": system " << system << ", own "
                      << own;
        return false;
      }
    }
    return true;
  };
  int failures = 0;
  for (int x = 0; x < 256 && failures < 20; ++x)
    for (int y = 0; y < 256 && failures < 20; ++y)
      if (!check(std::string(1, static_cast<char>(x)), std::string(1, static_cast<char>(y)))) ++failures;
  // Mostly letters, accents, blanks and hyphens, some of any byte.
  const std::string often = "aAbBsSeEzZ-' \xAD\x01\xDF\xE1\xC1\xB9\xA5\xE9\xF3\xF6\x9C\x8C\x96\x97";
  std::mt19937 rng(2026);
  auto text = [&] {
    std::string s(rng() % 7, ' ');
    for (char& c : s) c = rng() % 4 ? often[rng() % often.size()] : static_cast<char>(rng() % 256);
    return s;
  };
  for (int i = 0; i < 20000 && failures < 20; ++i) {
    std::string a = text();
    std::string b = a;
    if (!b.empty() && rng() % 2) b[rng() % b.size()] = often[rng() % often.size()];
    else b = text();
    if (!check(a, b)) ++failures;
  }
}

}  // namespace
