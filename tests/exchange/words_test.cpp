// The word splitter of the host's export lines.
#include "exchange/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words of a split, by both ways in: a copy of the text, and the
// caller's text itself, whose views must point into it.
std::vector<std::string> Words(const std::string& text, const std::string& sep) {
  TLJWords w(sep);
  int n = w.SetText(text);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(w.Word(i));
  EXPECT_FALSE(w.PastEnd);
  TLJWords v(sep);
  const std::string kept = text;
  v.UstawWidok(kept);
  EXPECT_EQ(v.Count(), n) << text;
  for (int i = 0; i < n && i < v.Count(); ++i) {
    EXPECT_EQ(v.Word(i), out[static_cast<std::size_t>(i)]) << text;
    const std::string_view word = v.View(i);
    EXPECT_TRUE(word.empty() || (word.data() >= kept.data() && word.data() + word.size() <= kept.data() + kept.size()))
        << text;
  }
  return out;
}

TEST(TLJWords, SplitsAtTheSeparator) {
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> words;
  } cases[] = {
      {"a;;b", ";", {"a", "", "b"}},
      {"a;b;", ";", {"a", "b"}},
      {"", ";", {}},
      {";", ";", {""}},
      {";;", ";", {"", ""}},
      {"abc", ";", {"abc"}},
      {"1,2,,3", ",", {"1", "2", "", "3"}},
      // Only the separator's first character is consumed after a word.
      {"a<>b<>c", "<>", {"a", ">b", ">c"}},
      {"a;b", "", {"a;b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Words(c.text, c.sep), c.words) << c.text;
}

// The splitter looks at several characters at once: a separator is found at
// every place of a text (in and across any group of characters), next to
// any other byte value (high Polish letters, NUL, a byte one off the
// separator), and no other byte passes for one.
TEST(TLJWords, FindsEverySeparatorAndNoOtherByte) {
  auto reference = [](const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
      if (c == sep) {
        out.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) out.push_back(word);
    return out;
  };
  for (char sep : {';', ',', '\xbb', '\x01'}) {
    for (int b = 0; b < 256; ++b) {
      const char other = static_cast<char>(b);
      if (other == sep) continue;
      for (std::size_t len : {1u, 7u, 8u, 9u, 16u, 17u, 31u}) {
        // One separator at each place, then separators at every other place.
        for (std::size_t at = 0; at < len; ++at) {
          std::string text(len, other);
          text[at] = sep;
          ASSERT_EQ(Words(text, std::string(1, sep)), reference(text, sep))
              << "sep " << int(static_cast<unsigned char>(sep)) << " byte " << b << " at " << at << " of " << len;
        }
        std::string text(len, other);
        for (std::size_t at = 1; at < len; at += 2) text[at] = sep;
        ASSERT_EQ(Words(text, std::string(1, sep)), reference(text, sep))
            << "sep " << int(static_cast<unsigned char>(sep)) << " byte " << b << " alternating " << len;
      }
    }
  }
  // A goods line of every length through a group's end keeps its words.
  const std::string line = "PLU;12;0;2100012000004;Śliwki;1299;;;;23;2;T;3;F;F;F;;;4;DOD;Skład: śliwki;;";
  for (std::size_t len = 0; len <= line.size(); ++len) {
    const std::string text = line.substr(0, len);
    ASSERT_EQ(Words(text, ";"), reference(text, ';')) << len;
  }
}

TEST(TLJWords, WordsOutsideTheListAreEmptyAndOnlyBeyondTheEndSetPastEnd) {
  TLJWords w(";");
  ASSERT_EQ(w.SetText("x;y"), 2);
  EXPECT_EQ(w.Word(-1), "");
  EXPECT_FALSE(w.PastEnd);
  EXPECT_EQ(w.Word(1), "y");
  EXPECT_FALSE(w.PastEnd);
  EXPECT_EQ(w.Word(5), "");
  EXPECT_TRUE(w.PastEnd);
  // A new text clears the mark and forgets the longer earlier split.
  ASSERT_EQ(w.SetText("only"), 1);
  EXPECT_FALSE(w.PastEnd);
  EXPECT_EQ(w.Word(1), "");
  EXPECT_TRUE(w.PastEnd);
}

// A word handed out stays while later words are asked for, in any order,
// over splits of growing and shrinking word counts; views and words agree.
TEST(TLJWords, AWordStaysWhileOthersAreAskedFor) {
  TLJWords w(";");
  for (int n : {3, 40, 2, 120, 1}) {
    SCOPED_TRACE(n);
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? ";" : "") + std::string(static_cast<std::size_t>(20 + i), static_cast<char>('a' + i % 26));
    ASSERT_EQ(w.SetText(text), n);
    const std::string& first = w.Word(0);
    const std::string& last = w.Word(n - 1);
    for (int i = n - 1; i >= 0; --i) {
      EXPECT_EQ(w.Word(i), w.View(i));
      EXPECT_EQ(w.View(i).size(), static_cast<std::size_t>(20 + i));
    }
    EXPECT_EQ(first, std::string(20, 'a'));
    EXPECT_EQ(last.size(), static_cast<std::size_t>(20 + n - 1));
  }
}

}  // namespace
