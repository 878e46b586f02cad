#include "platform/platform.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/tempdir.h"

namespace {

using platform::Disposition;
using platform::env;
using testing_support::TempDir;

TEST(PlatformFiles, ShareModeLetsReadersShareAndKeepsWritersAlone) {
  TempDir dir;
  std::string path = dir / "a.txt";
  auto w = env().OpenFile(path, true, Disposition::OpenAlways, false);
  ASSERT_NE(w, platform::kInvalidFile);
  // While a writer holds the file nobody else may open it.
  EXPECT_EQ(env().OpenFile(path, false, Disposition::OpenExisting, false), platform::kInvalidFile);
  EXPECT_EQ(env().LastError(), platform::err::kSharingViolation);
  EXPECT_EQ(env().OpenFile(path, true, Disposition::OpenAlways, false), platform::kInvalidFile);
  // Nor delete or rename it.
  EXPECT_FALSE(env().DeleteFile(path));
  EXPECT_FALSE(env().RenameFile(path, dir / "b.txt"));
  ASSERT_TRUE(env().CloseFile(w));

  auto r1 = env().OpenFile(path, false, Disposition::OpenExisting, false);
  auto r2 = env().OpenFile(path, false, Disposition::OpenExisting, false);
  EXPECT_NE(r1, platform::kInvalidFile);
  EXPECT_NE(r2, platform::kInvalidFile);
  // Readers keep writers out.
  EXPECT_EQ(env().OpenFile(path, true, Disposition::OpenAlways, false), platform::kInvalidFile);
  env().CloseFile(r1);
  env().CloseFile(r2);
  EXPECT_TRUE(env().DeleteFile(path));
}

TEST(PlatformFiles, MissingFileAndMissingDirectoryAreToldApart) {
  TempDir dir;
  EXPECT_EQ(env().OpenFile(dir / "none.txt", false, Disposition::OpenExisting, false),
            platform::kInvalidFile);
  EXPECT_EQ(env().LastError(), platform::err::kFileNotFound);
  std::string deeper = dir.path() + "nodir" + platform::PathDelimiter() + "x.txt";
  EXPECT_EQ(env().OpenFile(deeper, false, Disposition::OpenExisting, false), platform::kInvalidFile);
  EXPECT_EQ(env().LastError(), platform::err::kPathNotFound);
  EXPECT_FALSE(env().ErrorText(platform::err::kFileNotFound).empty());
}

TEST(PlatformFiles, RenameRefusesAnExistingTarget) {
  TempDir dir;
  testing_support::WriteFileBytes(dir / "a", "1");
  testing_support::WriteFileBytes(dir / "b", "2");
  EXPECT_FALSE(env().RenameFile(dir / "a", dir / "b"));
  ASSERT_TRUE(env().DeleteFile(dir / "b"));
  EXPECT_TRUE(env().RenameFile(dir / "a", dir / "b"));
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "b"), "1");
}

// Every folder a file name is joined to gets one delimiter, whichever of the
// two it already ends with, and an empty folder (the current one) none.
TEST(PlatformFiles, AFolderGetsOneTrailingDelimiter) {
  const std::string d(1, platform::PathDelimiter());
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"wymiana", "wymiana" + d},
      {"wymiana/", "wymiana/"},
      {"wymiana\\", "wymiana\\"},
      {"C:", "C:" + d},
      {"a b" + d + "c", "a b" + d + "c" + d},
  };
  for (const auto& [folder, expected] : cases)
    EXPECT_EQ(platform::WithTrailingDelimiter(folder), expected) << folder;
}

TEST(PlatformFiles, ReadWriteSeekSizeAndTruncate) {
  TempDir dir;
  std::string path = dir / "f";
  auto f = env().OpenFile(path, true, Disposition::OpenAlways, true);
  ASSERT_NE(f, platform::kInvalidFile);
  std::uint32_t n = 0;
  ASSERT_TRUE(env().WriteFile(f, "hello world", 11, &n));
  EXPECT_EQ(n, 11u);
  std::uint64_t pos = 0, size = 0;
  ASSERT_TRUE(env().SeekFile(f, 5, platform::SeekFrom::Begin, &pos));
  EXPECT_EQ(pos, 5u);
  ASSERT_TRUE(env().SetEndOfFile(f));
  ASSERT_TRUE(env().FileSize(f, &size));
  EXPECT_EQ(size, 5u);
  ASSERT_TRUE(env().SeekFile(f, 0, platform::SeekFrom::Begin, nullptr));
  char buf[16] = {0};
  ASSERT_TRUE(env().ReadFile(f, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "hello");
  env().CloseFile(f);
}

TEST(PlatformText, PolishOrderAndOemCodePage) {
  // "ą" sorts between "a" and "b"; "ż" after "ź" after "z".
  EXPECT_LT(env().CompareText("a", "ą", true), 0);
  EXPECT_LT(env().CompareText("ą", "b", true), 0);
  EXPECT_LT(env().CompareText("z", "ź", true), 0);
  EXPECT_LT(env().CompareText("ź", "ż", true), 0);
  EXPECT_EQ(env().CompareText("Łódź", "łódź", true), 0);
  EXPECT_LT(env().CompareText("10", "abc", true), 0);
  EXPECT_EQ(env().CharToOem("Zażółć gęślą jaźń"),
            "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4");
  EXPECT_EQ(env().OemToChar(env().CharToOem("ĄĆĘŁŃÓŚŹŻ")), "ĄĆĘŁŃÓŚŹŻ");
}

// UTF-8 is told from code page 1250 by its sequences (a lead byte and its
// continuation bytes, the shortest form, no surrogate halves) and by what
// they decode to: code page 1250 capitals pair up into well-formed
// sequences, but not into characters of Polish or Western text.
TEST(PlatformText, Utf8TextIsToldFromCodePage1250) {
  const struct {
    const char* nazwa;
    std::string tekst;
    bool wellFormed;
    bool text;  // Polish or Western text in UTF-8
  } cases[] = {
      {"UTF-8 Polish letters", "\xC5\x9Aliwki w plastrach w\xC4\x99" "dzone", true, true},
      {"UTF-8 after a long ASCII run", std::string(100, 'x') + "\xC5\x82", true, true},
      {"UTF-8 no-break space", "1\xC2\xA0kg", true, true},
      {"UTF-8 euro sign", "5 \xE2\x82\xAC", true, true},
      {"UTF-8 en dash", "a \xE2\x80\x93 b", true, true},
      {"UTF-8 four bytes", "\xF0\x9F\x98\x80", true, false},
      {"UTF-8 Cyrillic", "\xD0\x92\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xB0", true, false},
      {"ASCII only", "PLU;1;0;123;Ser;1299\r\n", true, false},
      {"empty", "", true, false},
      // In code page 1250 "ÓŁ" is D3 A3 (U+04E3), "ĘŚ" CA 8C (U+028C).
      {"1250 capitals that pair up", "PÓŁTUSZA WIEPRZOWA; CZĘŚCI ZAMIENNE", true, false},
      {"1250 Polish letters", "Śliwki w plastrach wędzone", false, false},
      // "Ćma": a lead byte followed by a letter forms no sequence.
      {"1250 lead byte alone", "Ćma", false, false},
      // "Ăł" forms a sequence (U+00F3), "ą" after it does not.
      {"1250 one sequence by chance", "Ăł ąka", false, true},
      {"sequence cut at the end", "abc\xC5", false, false},
      {"overlong form", "\xC0\xAF", false, false},
      {"overlong three bytes", "\xE0\x80\xAF", false, false},
      {"surrogate half", "\xED\xA0\x80", false, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    const platform::Utf8Reading r = platform::ScanUtf8(c.tekst);
    EXPECT_EQ(r.wellFormed, c.wellFormed);
    EXPECT_EQ(r.IsText(), c.wellFormed && c.text);
    EXPECT_EQ(platform::IsUtf8Text(c.tekst), c.wellFormed && c.text);
  }
}

// The reading that looks at every byte: what the word-at-a-time one must
// answer.
struct Lettered {
  bool wellFormed = true, western = false;
  std::vector<std::pair<std::size_t, char32_t>> seen;
  bool operator==(const Lettered&) const = default;
};
Lettered SlowUtf8(const std::string& s) {
  Lettered r;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t n = platform::DecodeUtf8(s, i, c);
    if (n == 0) {
      r.wellFormed = false;
      ++i;
      continue;
    }
    if ((c >= 0xA0 && c <= 0x17F) || (c >= 0x2010 && c <= 0x20AC)) r.western = true;
    r.seen.emplace_back(i, c);
    i += n;
  }
  return r;
}

// Texts of ASCII, code page 1250 letters and pieces of UTF-8 sequences,
// whole, cut and misplaced, at every place of a word: the same verdict and
// the same characters as byte by byte.
TEST(PlatformText, TheWordReadingAgreesWithTheByteReading) {
  const std::vector<std::string> pieces = {
      "a", "PLU;1;", "\xB9", "\xF3\xB3", "\xEA", "\xC5\x82", "\xC5", "\x82", "\xE2\x82\xAC",
      "\xE2\x82", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "\xD3\xA3"};
  std::mt19937 random(1234);
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    const int n = static_cast<int>(random() % 40);
    for (int j = 0; j < n; ++j) t += pieces[random() % pieces.size()];
    Lettered fast;
    const platform::Utf8Reading r =
        platform::ScanUtf8(t, [&](std::size_t p, char32_t c) { fast.seen.emplace_back(p, c); });
    fast.wellFormed = r.wellFormed;
    fast.western = r.western;
    ASSERT_EQ(fast, SlowUtf8(t)) << testing::PrintToString(t);
  }
}

// Each well-formed sequence of more than one byte is handed on with its
// place, also after bytes of no sequence; the conversion to code page 1250
// reads the same sequences.
TEST(PlatformText, EverySequenceIsHandedOnWithItsPlace) {
  const std::string tekst = "a\xC5\x82\xFF\xE2\x82\xAC\xC0\xAF\xD3\xA3 \xF0\x9F\x98\x80";
  std::vector<std::pair<std::size_t, char32_t>> seen;
  const platform::Utf8Reading r =
      platform::ScanUtf8(tekst, [&](std::size_t p, char32_t c) { seen.emplace_back(p, c); });
  EXPECT_FALSE(r.wellFormed);
  const std::vector<std::pair<std::size_t, char32_t>> expected = {
      {1, 0x142}, {4, 0x20AC}, {9, 0x4E3}, {12, 0x1F600}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(platform::detail::Utf8ToCp1250(tekst), "ał?€??? ?");
  char32_t c = 7;
  EXPECT_EQ(platform::DecodeUtf8("x\xC5\x82", 1, c), 2u);
  EXPECT_EQ(c, 0x142u);
  EXPECT_EQ(platform::DecodeUtf8("\xE0\x80\xAF", 0, c), 0u);
  EXPECT_EQ(c, 0x142u);
  EXPECT_EQ(platform::DecodeUtf8("x", 0, c), 1u);
  EXPECT_EQ(c, U'x');
}

TEST(PlatformProcess, StartingAMissingProgramFails) {
  TempDir dir;
  platform::ProcessHandle process = 7;
  EXPECT_FALSE(env().StartProcess(dir / "missing.exe", dir.path(), &process));
  EXPECT_EQ(process, platform::kNoProcess);
}

}  // namespace

#include "support/fake_env.h"

namespace {

// A guard inside another, as a test's fault environment inside a fixture's
// clock, gives back the outer one.
TEST(ScopedEnv, PutsBackTheEnvItReplaced) {
  testing_support::FakeClockEnv outer, inner;
  {
    platform::ScopedEnv a(outer);
    {
      platform::ScopedEnv b(inner);
      EXPECT_EQ(&platform::env(), &inner);
    }
    EXPECT_EQ(&platform::env(), &outer);
  }
  EXPECT_EQ(&platform::env(), &platform::DefaultEnv());
}

TEST(FakeClock, SleepsAdvanceTheCalendarAndCallTheHook) {
  testing_support::FakeClockEnv fake;
  platform::ScopedEnv scoped(fake);
  platform::LocalTime t0 = platform::env().Now();
  EXPECT_EQ(t0.year, 2026);
  EXPECT_EQ(t0.month, 3);
  EXPECT_EQ(t0.day, 2);
  EXPECT_EQ(t0.hour, 10);
  int calls = 0;
  fake.SetOnSleep([&](std::uint64_t) { ++calls; });
  for (int i = 0; i < 14 * 3600; ++i) platform::env().Sleep(1000);
  platform::LocalTime t1 = platform::env().Now();
  EXPECT_EQ(t1.day, 3);
  EXPECT_EQ(t1.hour, 0);
  EXPECT_EQ(calls, 14 * 3600);
  EXPECT_EQ(fake.ElapsedMs(), 14u * 3600u * 1000u);
}

}  // namespace

#include "support/programs.h"

namespace {

// The stand-in for DibalCom is started the way the driver starts DibalCom:
// detached, in its own folder, without arguments; the process is kept to be
// asked whether it has ended.
class PlatformProcessRun : public ::testing::Test {
 protected:
  PlatformProcessRun() {
    EXPECT_TRUE(testing_support::CopyFile(testing_support::ProgramPath("dibalcom-sim"), exe));
  }
  // Polls until the process has ended; false when it still runs after a
  // minute.
  static bool Ends(platform::ProcessHandle process) {
    for (int i = 0; i < 1200; ++i) {
      if (env().ProcessExited(process)) return true;
      platform::DefaultEnv().Sleep(50);
    }
    return false;
  }
  std::string Log() { return testing_support::ReadFileBytes(dir / "dibalcom-sim.log"); }

  TempDir dir;
  std::string exe = dir / "dibalcom.exe";
};

TEST_F(PlatformProcessRun, StartsAProgramInItsFolderAndSeesItEnd) {
  testing_support::WriteFileBytes(dir / "dibalcom-sim.ini", "exit_at_once=1\r\n");
  platform::ProcessHandle process = platform::kNoProcess;
  ASSERT_TRUE(env().StartProcess(exe, dir.path(), &process));
  ASSERT_NE(process, platform::kNoProcess);
  EXPECT_TRUE(Ends(process));
  // Asked again, it has still ended.
  EXPECT_TRUE(env().ProcessExited(process));
  env().ReleaseProcess(process);
  EXPECT_NE(Log().find("start\r\nexit at once"), std::string::npos) << Log();
}

TEST_F(PlatformProcessRun, AProgramThatWaitsRunsUntilItIsDone) {
  // A control file the stand-in accepts, so that it waits for its commands.
  std::string ctrl;
  for (int i = 0; i < 22; ++i)
    ctrl += std::string(i == 0 ? "-t dibal.exp" : i == 7 ? "-c rozkaz.txt" : i == 16 ? "-m 1" : "-x") +
            "\r\n";
  testing_support::WriteFileBytes(dir / "dibctrl.txt", ctrl);
  platform::ProcessHandle process = platform::kNoProcess;
  ASSERT_TRUE(env().StartProcess(exe, dir.path(), &process));
  EXPECT_FALSE(env().ProcessExited(process));
  testing_support::WriteFileBytes(dir / "rozkaz.txt", "S\r\n\r\n");
  EXPECT_TRUE(Ends(process));
  env().ReleaseProcess(process);
  EXPECT_NE(Log().find("command S"), std::string::npos) << Log();
  EXPECT_TRUE(testing_support::FileMissing(dir / "rozkaz.txt"));
}

// Started without being kept, the program runs all the same.
TEST_F(PlatformProcessRun, AProgramLetGoAtOnceStillRuns) {
  testing_support::WriteFileBytes(dir / "dibalcom-sim.ini", "exit_at_once=1\r\n");
  ASSERT_TRUE(env().StartProcess(exe, dir.path(), nullptr));
  std::string log;
  for (int i = 0; i < 1200 && log.find("\r\nend ") == std::string::npos; ++i) {
    platform::DefaultEnv().Sleep(50);
    // The program may not have begun its log yet.
    if (testing_support::PathExists(dir / "dibalcom-sim.log")) log = Log();
  }
  EXPECT_NE(log.find("start\r\nexit at once"), std::string::npos) << log;
}

}  // namespace
