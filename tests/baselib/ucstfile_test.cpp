#include "baselib/ucstfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "baselib/kelerror.h"
#include "platform/platform.h"
#include "rtl/sysutils.h"
#include "support/fake_env.h"
#include "support/fault_env.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Sets the shared EMException::Language for one scope and puts the old value back in the
// destructor, so an assertion that leaves a test early does not change the language for later
// tests. Guards nest: the inner one returns to the language of the outer one.
struct LanguageGuard {
  explicit LanguageGuard(int language) : saved(EMException::Language) {
    EMException::Language = language;
  }
  ~LanguageGuard() { EMException::Language = saved; }
  int saved;
};

// Runs `action` and answers the file error it raised (fails the test when
// it raised none).
EMFileError Raised(const std::function<void()>& action) {
  // Another type of exception is not caught here and ends the test in the caller.
  try {
    action();
  } catch (const EMFileError& e) {
    // The error is copied out, Inner included, because callers examine it after the handler has
    // ended.
    return e;
  }
  ADD_FAILURE() << "no EMFileError";
  // No caller expects code 0, so the checks that follow fail too instead of passing on a made-up
  // error.
  return EMFileError(nullptr, 0);
}

std::vector<std::string> ReadLines(const std::string& path, const std::string& terminators) {
  TMFile f;
  f.SetPath(path);
  f.SetReadOnly(true);
  f.Open();
  std::vector<std::string> lines;
  std::string line;
  while (f.ReadLine(line, terminators)) lines.push_back(line);
  // At the end ReadLine also clears the line, so the last text cannot be taken for one more line.
  EXPECT_EQ(line, "");
  return lines;
}

std::vector<std::string> ToVector(const rtl::TStringList& list) {
  std::vector<std::string> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
  return v;
}

using Lines = std::vector<std::string>;

// Opening read-only needs an existing file. The outer error 104 carries the type, name and path of
// the object, and the CreateFile failure sits in Inner.
TEST(FileOpen, MissingFileReadOnlyFailsWithTheSystemErrorOfCreateFile) {
  TempDir dir;
  TMFile f;
  f.SetName("plik");
  f.SetPath(dir / "missing.txt");
  f.SetReadOnly(true);
  EMFileError e = Raised([&] { f.Open(); });
  EXPECT_EQ(e.Code, 104);
  EXPECT_EQ(e.Type, "TMFile");
  EXPECT_EQ(e.Object, "plik");
  EXPECT_EQ(e.Path, dir / "missing.txt");
  EXPECT_FALSE(f.GetActive());
  auto* inner = dynamic_cast<const EMWin32LastError*>(e.Inner.get());
  // ASSERT ends the test here, before a null pointer is used below; a null means that Inner is
  // missing or of another type.
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ApiName, "CreateFile");
  EXPECT_EQ(inner->Code, static_cast<int>(platform::err::kFileNotFound));

  // The setter is accepted because the failed open left the object closed. A read-write open then
  // creates the missing file with size 0.
  f.SetReadOnly(false);
  f.Open();
  EXPECT_TRUE(f.GetActive());
  EXPECT_EQ(f.GetSize(), 0u);
  f.Close();
  EXPECT_TRUE(testing_support::PathExists(dir / "missing.txt"));
}

TEST(FileOpen, ReopeningKeepsTheContentsUntilSetEof) {
  TempDir dir;
  WriteFileBytes(dir / "a.txt", "abcdef");
  TMFile f;
  f.SetPath(dir / "a.txt");
  f.Open();
  // A read-write open does not cut the file, so two bytes written at the start leave "cdef" in
  // place.
  f.Write("XY");
  f.Close();
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "XYcdef");
  f.Open();
  f.SetPointer(3);
  EXPECT_EQ(f.GetPointer(), 3u);
  // SetEof cuts at the file pointer: from "XYcdef" the first three bytes stay.
  f.SetEof();
  EXPECT_EQ(f.GetSize(), 3u);
  f.Close();
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "XYc");
  // On a closed file these two getters answer 0, whereas SetPointer raises an error.
  EXPECT_EQ(f.GetPointer(), 0u);
  EXPECT_EQ(f.GetSize(), 0u);
}

// Operations in the wrong state fail with their own code over the state
// check's error.
TEST(FileState, OperationsRaiseTheirCodeOverTheStateError) {
  TempDir dir;
  WriteFileBytes(dir / "a.txt", "abc");
  enum State { Closed, OpenReadOnly, OpenReadWrite };
  // `code` belongs to the operation, `innerCode` to the state check under it: 101 when the file is
  // not open, 102 when it is open read-only but must be written, 103 when it is open but must be
  // closed.
  struct Case {
    const char* name;
    State state;
    std::function<void(TMFile&)> action;
    int code, innerCode;
  };
  // Declared outside the table because its actions hold references to them and run later, in the
  // loop.
  char buf[4];
  std::string line;
  const Case cases[] = {
      {"SetPath", OpenReadWrite, [&](TMFile& f) { f.SetPath(dir / "b.txt"); }, 105, 103},
      {"SetReadOnly", OpenReadWrite, [](TMFile& f) { f.SetReadOnly(true); }, 106, 103},
      {"SetRandomAccess", OpenReadOnly, [](TMFile& f) { f.SetRandomAccess(true); }, 107, 103},
      {"SetPointer", Closed, [](TMFile& f) { f.SetPointer(1); }, 108, 101},
      {"Write closed", Closed, [](TMFile& f) { f.Write("x", 1); }, 109, 101},
      {"Write read-only", OpenReadOnly, [](TMFile& f) { f.Write("x", 1); }, 109, 102},
      {"Read", Closed, [&](TMFile& f) { f.Read(buf, 4); }, 111, 101},
      {"ReadLine", Closed, [&](TMFile& f) { f.ReadLine(line, "\r\n"); }, 111, 101},
      {"Flush", OpenReadOnly, [](TMFile& f) { f.Flush(); }, 112, 102},
      {"SetEof", Closed, [](TMFile& f) { f.SetEof(); }, 113, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMFile f;
    f.SetPath(dir / "a.txt");
    // Set before Open, since the same setter on an open file fails with 106.
    f.SetReadOnly(c.state == OpenReadOnly);
    if (c.state != Closed) f.Open();
    EMFileError e = Raised([&] { c.action(f); });
    EXPECT_EQ(e.Code, c.code);
    auto* inner = dynamic_cast<const EMFileError*>(e.Inner.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Code, c.innerCode);
    // The chain ends at the state check: the operation was refused before a system call could
    // fail.
    EXPECT_EQ(inner->Inner, nullptr);
    // A refused operation changes nothing: the file stays open or closed as it was, and the
    // refused SetPath leaves the old path.
    EXPECT_EQ(f.GetActive(), c.state != Closed);
    EXPECT_EQ(f.GetPath(), dir / "a.txt");
  }
  TMFile closed;
  // An empty write returns without a state error even on a closed file, while one byte gives 109
  // over 101 in the table above.
  EXPECT_NO_THROW(closed.Write("", 0));
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "abc");
}

TEST(FileState, FailedSystemCallsNameTheCall) {
  TempDir dir;
  WriteFileBytes(dir / "a.txt", "abc\r\ndef");
  // Must be declared before the ScopedEnv: destruction runs in reverse order, so the old
  // environment is back before this object is gone.
  testing_support::FaultEnv fault(platform::DefaultEnv());
  platform::ScopedEnv scoped(fault);
  struct Case {
    testing_support::FaultKind kind;
    std::function<void(TMFile&)> action;
    int code;
    const char* api;
  };
  std::string line;
  const Case cases[] = {
      {testing_support::FaultKind::Write, [](TMFile& f) { f.Write("xyz", 3); }, 109, "WriteFile"},
      {testing_support::FaultKind::Read, [&](TMFile& f) { f.ReadLine(line, "\r\n"); }, 111,
       "ReadFile"},
  };
  for (const Case& c : cases) {
    // Makes the first call of this kind fail. Open runs outside Raised, so it must not use up the
    // failure itself.
    fault.FailAt(c.kind, 1);
    TMFile f;
    f.SetPath(dir / "a.txt");
    f.Open();
    EMFileError e = Raised([&] { c.action(f); });
    EXPECT_EQ(e.Code, c.code);
    // The outer code 109 or 111 is the same as for a wrong state; only the type and content of
    // Inner tell a failed system call from a refused one.
    auto* inner = dynamic_cast<const EMWin32LastError*>(e.Inner.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ApiName, c.api);
    // Count 0 switches the failure off, so that it cannot reach the next case.
    fault.FailAt(c.kind, 0);
  }
}

// A write call that reports success for only part of the bytes.
class ShortWriteEnv : public platform::EnvWrapper {
 public:
  ShortWriteEnv() : EnvWrapper(platform::DefaultEnv()) {}
  bool WriteFile(platform::FileHandle f, const void* b, std::uint32_t n,
                 std::uint32_t* written) override {
    // Passes on half the count and returns the real result: of 4 bytes asked, 2 are written and
    // reported, with success.
    return target_.WriteFile(f, b, n / 2, written);
  }
};

// A call that succeeds but writes 2 of 4 bytes gives code 110, apart from the 109 of a call that
// fails.
TEST(FileState, AShortWriteIsReported) {
  TempDir dir;
  ShortWriteEnv shortWrites;
  platform::ScopedEnv scoped(shortWrites);
  TMFile f;
  f.SetPath(dir / "a.txt");
  f.Open();
  EMFileError e = Raised([&] { f.Write("abcd", 4); });
  EXPECT_EQ(e.Code, 110);
  auto* inner = dynamic_cast<const EMWin32LastError*>(e.Inner.get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ApiName, "WriteFile");
  // The call gave no reason (the last error was 0, "success"): the disk is full.
  EXPECT_EQ(inner->Code, static_cast<int>(platform::err::kDiskFull));
}

// A writer that must know its data reached the disk: a failed flush or
// close raises, and the file is closed either way.
TEST(FileState, FlushAndCloseReportsWhatCloseIgnores) {
  TempDir dir;
  testing_support::FaultEnv fault(platform::DefaultEnv());
  platform::ScopedEnv scoped(fault);
  struct Case {
    testing_support::FaultKind kind;
    const char* api;
  };
  for (const Case& c : {Case{testing_support::FaultKind::Flush, "FlushFileBuffers"},
                        Case{testing_support::FaultKind::Close, "CloseHandle"}}) {
    SCOPED_TRACE(c.api);
    // The failure is tied to one file name, so the second half of the pass can aim a new one at
    // b.txt.
    fault.FailAt(c.kind, 1, "a.txt");
    TMFile f;
    f.SetPath(dir / "a.txt");
    f.Open();
    f.Write("abc", 3);
    EMFileError e = Raised([&] { f.FlushAndClose(); });
    // Without this check a failure that was never reached would go unnoticed.
    EXPECT_TRUE(fault.Fired());
    EXPECT_EQ(e.Code, 112);
    EXPECT_EQ(e.Path, dir / "a.txt");
    auto* inner = dynamic_cast<const EMWin32LastError*>(e.Inner.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ApiName, c.api);
    EXPECT_EQ(inner->Code, static_cast<int>(platform::err::kDiskFull));
    // The error must not leave the handle behind: the object counts as closed even when the flush
    // or the close itself failed.
    EXPECT_FALSE(f.GetActive());
    // Nothing holds the file any more.
    EXPECT_TRUE(platform::DefaultEnv().DeleteFile(dir / "a.txt"));

    // Close itself stays quiet about the same failure.
    fault.FailAt(c.kind, 1, "b.txt");
    TMFile quiet;
    quiet.SetPath(dir / "b.txt");
    quiet.Open();
    EXPECT_NO_THROW(quiet.Close());
    // Shows that Close did make the failing call and swallowed the result. In the flush case this
    // holds although nothing was written to the file.
    EXPECT_TRUE(fault.Fired());
  }
  // With the failure off, the same sequence must go through and the bytes must be in the file.
  fault.FailAt(testing_support::FaultKind::Flush, 0);
  TMFile f;
  f.SetPath(dir / "c.txt");
  f.SetReadOnly(false);
  f.Open();
  f.Write("xyz", 3);
  f.FlushAndClose();
  EXPECT_EQ(ReadFileBytes(dir / "c.txt"), "xyz");
  // Only an open file written to can be flushed.
  EXPECT_EQ(Raised([&] { f.FlushAndClose(); }).Code, 112);
}

TEST(FileError, TextsNameTheFileAndTheCode) {
  TMFile f;
  f.SetName("wynik");
  f.SetPath("C:\\exp\\wynik.exp");
  EMFileError e(&f, 105, nullptr);
  {
    LanguageGuard english(1);
    EXPECT_EQ(e.KelCode(), "F/105");
    EXPECT_EQ(e.KelIcon(), 1);
    EXPECT_EQ(e.KelMessage(), "File i/o operation error");
    EXPECT_EQ(e.KelDescription(),
              "Type: TMFile\r\nObject: wynik\r\nPath: C:\\exp\\wynik.exp\r\n"
              "File path could not be set.");
  }
  LanguageGuard polish(0);
  EXPECT_EQ(e.Message, "[F/105] Błąd operacji we/wy na pliku");
  EXPECT_EQ(EMFileError(nullptr, 113).KelDescription(),
            "Nie można było przesunąć znacznika końca pliku.");
  EXPECT_EQ(EMFileError(nullptr, 214).KelDescription(), "Błąd dekodowania rekordu pliku");
  EXPECT_EQ(EMFileError(nullptr, 150).KelDescription(), "");
  // The first and last code of each run of codes that share a text, and the
  // codes around them.
  const struct {
    int code;
    const char* english;
    const char* polish;
  } edges[] = {
      {100, "", ""},
      {101, "File is not open. Operation impossible in current state.",
       "Plik nie jest otwarty. Operacja niemożliwa w tym stanie."},
      {114, "File was changed by another program while it was read.",
       "Plik został zmieniony przez inny program w trakcie odczytu."},
      {115, "", ""},
      {200, "", ""},
      {201, "File record encode error", "Błąd kodowania rekordu pliku"},
      {202, "", ""},
      {210, "", ""},
      {211, "File record decode error", "Błąd dekodowania rekordu pliku"},
      {215, "File record decode error", "Błąd dekodowania rekordu pliku"},
      {216, "", ""},
      {250, "", ""},
      {251, "File record index out of range", "Indeks rekordu pliku poza zakresem"},
      {252, "File record index out of range", "Indeks rekordu pliku poza zakresem"},
      {253, "File record read error", "Błąd odczytu rekordu pliku"},
      {255, "File record read error", "Błąd odczytu rekordu pliku"},
      {256, "", ""},
  };
  for (const auto& c : edges) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(EMFileError::CodeText(c.code), c.polish);
    LanguageGuard english(1);
    EXPECT_EQ(EMFileError::CodeText(c.code), c.english);
  }

  std::unique_ptr<EMException> copy = e.Copy();
  auto* c = dynamic_cast<EMFileError*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Code, 105);
  EXPECT_EQ(c->Object, "wynik");
  EXPECT_EQ(c->Path, f.GetPath());
  EXPECT_EQ(c->Message, e.Message);
}

// ---- line reader ----

TEST(FileReadLine, EachTerminatorIsSwallowedOnceAfterTheLine) {
  // After a line, one of each different terminator is swallowed, in whatever order; a repeated one
  // ends a further line. So "a\n\r\rb" drops LF and CR, and the second CR closes an empty line.
  // NUL counts as a terminator even when the set does not name it.
  struct Case {
    // Held as std::string with an explicit length where needed, because a plain literal would end
    // at its first NUL.
    std::string bytes, terminators;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb", "\r\n", {"a", "b"}},
      {"a\n\rb", "\r\n", {"a", "b"}},
      {"a\n\nb", "\r\n", {"a", "", "b"}},
      {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
      {"a\r\rb", "\r\n", {"a", "", "b"}},
      {"a\r\n\nb", "\r\n", {"a", "", "b"}},
      {"a\n\r\rb", "\r\n", {"a", "", "b"}},
      {std::string("a\r\0\0b", 5), "\r\n", {"a", "", "b"}},
      {std::string("a\0b", 3), "\r\n", {"a", "b"}},
      {std::string("a\0\0b", 4), "\r\n", {"a", "", "b"}},
      {std::string("a\r\0\nb", 5), "\r\n", {"a", "b"}},
      {std::string("a\0b", 3), "", {"a", "b"}},
      {"a;b\r\nc", ";", {"a", "b\r\nc"}},
      {"abc", "\r\n", {"abc"}},
      {"abc\r\n", "\r\n", {"abc"}},
      {"abc\r\n\r\n", "\r\n", {"abc"}},  // an empty line at the very end is not answered
      {"\r\nabc", "\r\n", {"", "abc"}},
      {"", "\r\n", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    WriteFileBytes(dir / "l.txt", c.bytes);
    EXPECT_EQ(ReadLines(dir / "l.txt", c.terminators), c.lines);
  }
}

// Lines of every length around the reader's block borders; after each line
// the file pointer stands at the start of the next one.
TEST(FileReadLine, BlockBordersAndFilePointer) {
  Lines lines;
  // A small generator of our own gives the same lengths, 0 to 599, in each run and on each system;
  // unsigned overflow wraps by definition.
  unsigned seed = 7;
  for (int i = 0; i < 700; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::size_t n = (seed >> 16) % 600;
    if (i % 97 == 5) n = 0;
    // Longer than 64 KiB, so such a line cannot fit in a block of that size.
    if (i % 211 == 3) n = 70000;
    lines.push_back(std::string(n, static_cast<char>('A' + i % 26)));
  }
  // The last line must not be empty, since ReadLine does not answer an empty line at the very end.
  lines.push_back("end");
  std::string bytes;
  std::vector<std::uint64_t> starts;
  for (const std::string& l : lines) {
    starts.push_back(bytes.size());
    bytes += l + "\r\n";
  }
  TempDir dir;
  WriteFileBytes(dir / "l.txt", bytes);

  TMFile f;
  f.SetPath(dir / "l.txt");
  f.SetReadOnly(true);
  f.Open();
  std::string line;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(f.ReadLine(line, "\r\n")) << i;
    ASSERT_EQ(line, lines[i]) << i;
    // The last line has no next one to compare the pointer with.
    if (i + 1 < lines.size()) {
      ASSERT_EQ(f.GetPointer(), starts[i + 1]) << i;
    }
    if (i == 40) {
      // Raw reads and seeks continue where the lines left off.
      char buf[3];
      ASSERT_EQ(f.Read(buf, 3), 3);
      EXPECT_EQ(std::string(buf, 3), bytes.substr(starts[41], 3));
      f.SetPointer(starts[41]);
    }
  }
  EXPECT_FALSE(f.ReadLine(line, "\r\n"));
  EXPECT_EQ(line, "");
  // Reads the file again without asking for the pointer or mixing in raw reads; the lines must not
  // depend on either.
  EXPECT_EQ(ReadLines(dir / "l.txt", "\r\n"), lines);
}

// A line end split between two reads is still one line end.
TEST(FileReadLine, LineEndsAcrossReads) {
  TempDir dir;
  // At 255, 65535 and 131071 the first end character is the last byte of a 256-byte or 64 KiB
  // stretch and the second one starts the next; the other lengths shift the pair around that
  // point.
  for (std::size_t n : {255, 256, 257, 65534, 65535, 65536, 131071}) {
    for (const char* end : {"\r\n", "\n\r", "\n\n"}) {
      SCOPED_TRACE(testing::Message() << n << " " << testing::PrintToString(std::string(end)));
      const std::string first(n, 'x');
      WriteFileBytes(dir / "l.txt", first + end + "b");
      Lines expected = {first, "b"};
      // Two equal characters are two line ends, so an empty line lies between them. The mixed
      // pairs count as one.
      if (std::string(end) == "\n\n") expected.insert(expected.begin() + 1, "");
      EXPECT_EQ(ReadLines(dir / "l.txt", "\r\n"), expected);
    }
  }
}

TEST(FileReadLine, WritingAfterReadingGoesWhereTheNextLineStarts) {
  TempDir dir;
  WriteFileBytes(dir / "l.txt", "one\r\ntwo\r\nthree\r\n");
  TMFile f;
  f.SetPath(dir / "l.txt");
  f.Open();
  std::string line;
  ASSERT_TRUE(f.ReadLine(line, "\r\n"));
  // The reader may hold more of the file than the line it answered, but the write must go to
  // offset 5, right after "one\r\n", and turn "two" into "TWo".
  f.Write("TW");
  f.Close();
  EXPECT_EQ(ReadFileBytes(dir / "l.txt"), "one\r\nTWo\r\nthree\r\n");
}

// ---- whole files ----

TEST(FileStrings, ReadStringsPairsCrLfAcrossBlocks) {
  // Here only CR followed by LF is a pair. "b\n\rc" therefore gives an empty string in the middle,
  // where ReadLine would see a single line end. NUL ends a string too.
  struct Case {
    std::string bytes;
    int bufferSize;
    Lines strings;
  };
  // With the CR added it fills a 64-byte block exactly, so the reader has to remember the CR when
  // the next block begins with LF.
  const std::string x63(63, 'x');
  const Case cases[] = {
      {"a\r\r\nb", 4096, {"a", "", "b"}},
      {"\r\n", 4096, {""}},
      {"", 4096, {}},
      {"a\nb\n", 4096, {"a", "b"}},
      {std::string("a\0b\n\rc", 6), 4096, {"a", "b", "", "c"}},
      {x63 + "\r\ny", 64, {x63, "y"}},    // CR ends one block, LF starts the next
      {x63 + "\r\ny", 0, {x63, "y"}},     // a small size still reads in 64-byte blocks
      {x63 + "\r\r\ny", 64, {x63, "", "y"}},
      {std::string(64, 'z'), 64, {std::string(64, 'z')}},  // exactly one full block
      {std::string(130, 'q') + "\r\n" + "r", 64, {std::string(130, 'q'), "r"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " / " + std::to_string(c.bufferSize));
    WriteFileBytes(dir / "s.txt", c.bytes);
    rtl::TStringList list;
    // The old entry must be gone afterwards: the list is replaced, not added to.
    list.Add("old");
    TMFile::ReadStringsFromFile(dir / "s.txt", list, c.bufferSize);
    EXPECT_EQ(ToVector(list), c.strings);
  }
  rtl::TStringList list;
  EMFileError e = Raised([&] { TMFile::ReadStringsFromFile(dir / "none.txt", list, 4096); });
  EXPECT_EQ(e.Code, 104);
}

// The whole file read at once and split in memory gives the lines the
// block reader gives, over every mix of line ends, NULs, blanks and
// empty lines.
TEST(FileStrings, WholeFileLinesAreTheBlockReadersLines) {
  const std::string cases[] = {
      "",
      "\r\n",
      "a",
      "a\r\r\nb",
      "a\n\rb\r",
      "\n\n\r\r",
      std::string("a\0b\n\rc", 6),
      std::string("\r\0\n\0", 4),
      std::string("x\r\0\r\n\n", 6),
      " lead\t\r\ntrail \n  \r\n",
      std::string(70000, 'w') + "\r\n" + std::string(70000, 'v'),
  };
  // Every short mix of the line-end characters and one letter.
  std::vector<std::string> all(std::begin(cases), std::end(cases));
  const char parts[] = {'\r', '\n', '\0', 'k'};
  for (int code = 0; code < 4 * 4 * 4 * 4 * 4; ++code) {
    std::string t;
    for (int c = code, k = 0; k < 5; ++k, c /= 4) t += parts[c % 4];
    all.push_back(t);
  }
  TempDir dir;
  for (const std::string& bytes : all) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 20)));
    WriteFileBytes(dir / "s.txt", bytes);
    rtl::TStringList list;
    TMFile::ReadStringsFromFile(dir / "s.txt", list, 64);
    std::string text = "left from before";
    TMFile::ReadWholeFile(dir / "s.txt", text);
    EXPECT_EQ(text, bytes);
    Lines split;
    TMLineSplitter lines(text);
    for (std::string_view l; lines.Next(l);) split.emplace_back(l);
    EXPECT_EQ(split, ToVector(list));
    // Read in blocks of whole lines, twice through one opening: the same
    // lines, the same bytes.
    for (std::size_t block : {1u, 2u, 3u, 64u}) {
      SCOPED_TRACE(block);
      TMBlockReader reader(dir / "s.txt", block);
      for (int reading = 0; reading < 2; ++reading) {
        Lines fromBlocks;
        std::string joined;
        TMLineSplitter splitter;
        for (std::string_view b; reader.Next(b);) {
          EXPECT_EQ(reader.Offset(), joined.size());
          joined += b;
          // Every block but the last ends at a line's end.
          if (joined.size() < bytes.size()) {
            EXPECT_NE(std::string("\r\n", 3).find(b.back()), std::string::npos);
          }
          splitter.Continue(b);
          for (std::string_view l; splitter.Next(l);) fromBlocks.emplace_back(l);
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_EQ(fromBlocks, split);
        reader.Rewind();
      }
    }
  }
  std::string text;
  EMFileError e = Raised([&] { TMFile::ReadWholeFile(dir / "none.txt", text); });
  EXPECT_EQ(e.Code, 104);
}

// Places of line ends that cannot be the text's (it changed since they were
// found) are left for the search: the lines are the text's own.
TEST(FileStrings, LineEndsThatDoNotFitAreSearchedFor) {
  const std::string text = "ab\r\ncd\nef\r\ngh";
  Lines searched;
  {
    TMLineSplitter s(text);
    for (std::string_view l; s.Next(l);) searched.emplace_back(l);
  }
  const std::vector<std::vector<std::uint32_t>> misfits = {
      {2, 6, 9},   // right
      {2, 5, 9},   // a letter
      {2, 3, 9},   // the LF of a CR LF
      {2, 1, 9},   // before the line
      {2, 6, 40},  // past the text
      {},          // none
  };
  for (const auto& places : misfits) {
    SCOPED_TRACE(testing::PrintToString(places));
    TMLineSplitter s;
    s.Continue(text, places.data(), places.size());
    Lines got;
    for (std::string_view l; s.Next(l);) got.emplace_back(l);
    EXPECT_EQ(got, searched);
  }
}

// A large file is read into one buffer of about its size: the read that
// finds the end fits in it, so the text is never copied into a larger one
// (which at a few hundred megabytes is more than a 32-bit process has).
TEST(FileStrings, ReadWholeFileTakesOneBufferOfTheFilesSize) {
  TempDir dir;
  // The odd 17 bytes keep the size off a round block border.
  std::string bytes(3 * 1024 * 1024 + 17, 'x');
  for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = '\n';
  WriteFileBytes(dir / "s.txt", bytes);
  std::string text;
  TMFile::ReadWholeFile(dir / "s.txt", text);
  // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of text.
  EXPECT_TRUE(text == bytes);
  // The allowance is 64 KiB. A buffer that grew by doubling would normally end well above it.
  EXPECT_LT(text.capacity(), bytes.size() + 65536);
}

// A system that answers fewer bytes than asked before the end (a pipe, a
// network share) still gives every string of the file, to either reader.
class ShortReadEnv : public platform::EnvWrapper {
 public:
  explicit ShortReadEnv(std::uint32_t most) : EnvWrapper(platform::DefaultEnv()), most_(most) {}
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
    // Caps the request, so a read can succeed with fewer bytes than asked while more remain in the
    // file.
    return target_.ReadFile(f, b, n < most_ ? n : most_, got);
  }

 private:
  std::uint32_t most_;
};

TEST(FileStrings, ShortReadsBeforeTheEndLoseNothing) {
  TempDir dir;
  const std::string bytes = "first\r\nsecond\r" + std::string(300, 'x') + "\n\nlast";
  const Lines strings = {"first", "second", std::string(300, 'x'), "", "last"};
  WriteFileBytes(dir / "s.txt", bytes);
  for (std::uint32_t most : {1u, 7u, 63u, 200u}) {
    SCOPED_TRACE(most);
    ShortReadEnv env(most);
    platform::ScopedEnv scoped(env);
    rtl::TStringList list;
    TMFile::ReadStringsFromFile(dir / "s.txt", list, 64);
    EXPECT_EQ(ToVector(list), strings);
    EXPECT_EQ(ReadLines(dir / "s.txt", "\r\n"), strings);
    std::string whole;
    TMFile::ReadWholeFile(dir / "s.txt", whole);
    EXPECT_EQ(whole, bytes);
    TMBlockReader reader(dir / "s.txt", 16);
    std::string blocks;
    for (std::string_view b; reader.Next(b);) blocks += b;
    EXPECT_EQ(blocks, bytes);
  }
}

// A file that another program rewrites while it is read (on Windows the
// share mode keeps such a writer out; elsewhere it may ignore it) is no
// text of one version: the read fails, naming the file and why.
TEST(FileStrings, ReadWholeFileRefusesAFileChangedWhileItIsRead) {
  class Changing : public platform::EnvWrapper {
   public:
    Changing() : EnvWrapper(platform::DefaultEnv()) {}
    bool FileVersionOf(platform::FileHandle f, platform::FileVersion* v) override {
      if (!target_.FileVersionOf(f, v)) return false;
      v->changed += ++looks_;
      return true;
    }

   private:
    int looks_ = 0;
  };
  TempDir dir;
  WriteFileBytes(dir / "kasa.exp", "PLU;1\r\n");
  Changing env;
  platform::ScopedEnv scoped(env);
  std::string text = "x";
  EMFileError e = Raised([&] { TMFile::ReadWholeFile(dir / "kasa.exp", text); });
  EXPECT_EQ(e.Code, 114);
  EXPECT_EQ(e.KelDescription(), "Type: TMFile\r\nPath: " + dir / "kasa.exp" +
                                    "\r\nPlik został zmieniony przez inny program w trakcie odczytu.");
  EXPECT_EQ(text, "");
  // Read in blocks, the change is found at the end of each reading; a
  // missing file fails as the whole read does.
  TMBlockReader reader(dir / "kasa.exp", 4);
  std::string_view block;
  EXPECT_TRUE(reader.Next(block));
  EXPECT_EQ(block, "PLU;1\r\n");
  EXPECT_EQ(Raised([&] { reader.Next(block); }).Code, 114);
  EXPECT_EQ(Raised([&] { TMBlockReader(dir / "none.exp", 4); }).Code, 104);
}

TEST(FileStrings, WriteStringsKeepsTheOrderAroundLongStrings) {
  const std::string longText(100, 'L');
  rtl::TStringList list;
  for (const char* s : {"ab", "cd", "", "ef"}) list.Add(s);
  // Puts the long string between "cd" and the empty one. Where it exceeds the buffer, the strings
  // collected before it must still reach the file first.
  list.Insert(2, longText);
  const std::string expected = "ab\r\ncd\r\n" + longText + "\r\n\r\nef\r\n";
  TempDir dir;
  for (int size : {0, 10, 64, 65, 4096, 1000000}) {
    SCOPED_TRACE(size);
    // If the file were not cut, some of these characters would remain after the new text.
    WriteFileBytes(dir / "w.txt", std::string(500, '#'));  // longer than the new contents
    TMFile::WriteStringsToFile(dir / "w.txt", list, size);
    EXPECT_EQ(ReadFileBytes(dir / "w.txt"), expected);
  }
  rtl::TStringList back;
  TMFile::ReadStringsFromFile(dir / "w.txt", back, 4096);
  EXPECT_EQ(ToVector(back), ToVector(list));
}

TEST(FileStrings, AFailedWriteLeavesTheFileClosed) {
  TempDir dir;
  rtl::TStringList list;
  list.Add("abc");
  {
    // This scope ends before the second write, which then runs in the normal environment.
    testing_support::FaultEnv fault(platform::DefaultEnv());
    platform::ScopedEnv scoped(fault);
    fault.FailAt(testing_support::FaultKind::Write, 1);
    EMFileError e = Raised([&] { TMFile::WriteStringsToFile(dir / "w.txt", list, 4096); });
    EXPECT_EQ(e.Code, 109);
  }
  // A file left open would refuse this second writer.
  EXPECT_NO_THROW(TMFile::WriteStringsToFile(dir / "w.txt", list, 4096));
  EXPECT_EQ(ReadFileBytes(dir / "w.txt"), "abc\r\n");
}

// ---- log file ----

// A fixed clock and thread: every line's prefix is known to the letter.
class FixedThreadEnv : public testing_support::FakeClockEnv {
 public:
  std::uint32_t ThreadId() override { return 0x2A; }
};

TEST(Logfile, LinesCarryThreadAndTimeAndFollowingLinesAreIndented) {
  TempDir dir;
  FixedThreadEnv fixed;
  platform::ScopedEnv scoped(fixed);
  // Advance takes milliseconds: 9 h 8 min 7.006 s on a clock that starts at 10:00 gives the time
  // below.
  fixed.Advance(((9 * 60 + 8) * 60 + 7) * 1000 + 6);  // 2026-03-02 19:08:07.006
  WriteFileBytes(dir / "k.log", "old\r\n");
  TMLogfile log;
  EXPECT_EQ(log.GetDTFormat(), fmtDateTimeCompressed);
  log.SetPath(dir / "k.log");
  // Log on a closed file raises the state error 101 itself, with no operation code around it.
  EMFileError closed = Raised([&] { log.Log("x"); });
  EXPECT_EQ(closed.Code, 101);
  log.Open();
  // Both CR LF and a lone LF split the message, and the lines are written with CR LF throughout.
  log.Log("first\r\nsecond\nthird");
  log.Close();
  // Opening again goes on at the end of the file, so the earlier lines stay.
  log.Open();
  log.SetDTFormat(fmtTimeHMSms);
  // 7.006 s plus 994 ms is exactly 8.000 s, which also checks that milliseconds are printed with
  // their zeros.
  fixed.Advance(994);
  log.Log("again");
  log.Close();

  const std::string prefix = "[0000002A] 20260302190807006> ";
  // Following lines are indented by the length of the prefix, here 11 + 17 + 2 = 30 blanks, so
  // their text lines up with the first.
  const std::string indent(prefix.size(), ' ');
  EXPECT_EQ(ReadFileBytes(dir / "k.log"), "old\r\n" + prefix + "first\r\n" + indent +
                                              "second\r\n" + indent + "third\r\n" +
                                              "[0000002A] 19:08:08.000> again\r\n");
}

TEST(Logfile, LinesOfOneCallStayTogetherBetweenThreads) {
  TempDir dir;
  TMLogfile log;
  log.SetPath(dir / "k.log");
  log.Open();
  constexpr int kThreads = 4, kCalls = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kCalls; ++i) {
        std::string tag = std::to_string(t) + "-" + std::to_string(i);
        log.Log("head " + tag + "\r\ntail " + tag);
      }
    });
  // The threads use `log` by reference, so they must finish before it is closed.
  for (std::thread& th : threads) th.join();
  log.Close();

  rtl::TStringList lines;
  TMFile::ReadStringsFromFile(dir / "k.log", lines, 4096);
  // 4 threads with 150 calls of 2 lines make 1200. ASSERT, because the loop below reads the lines
  // in pairs.
  ASSERT_EQ(lines.Count(), kThreads * kCalls * 2);
  for (int i = 0; i < lines.Count(); i += 2) {
    const std::string& head = lines[i];
    std::size_t at = head.find("> head ");
    ASSERT_NE(at, std::string::npos) << head;
    EXPECT_EQ(head[0], '[');
    // `at` + 2 is the length of the prefix and `at` + 7 the start of the tag, past "> head ". A
    // line from another thread in between would bring a different tag or no indent.
    EXPECT_EQ(lines[i + 1], std::string(at + 2, ' ') + "tail " + head.substr(at + 7));
  }
}

// ---- share mode between processes ----

// The child half: started by FileShare with the path in an environment
// variable, it tries to open the file for reading and for writing and
// writes what happened beside it.
const char kChildVariable[] = "MORVANE_UCSTFILE_SHARE_CHILD";

// Answers "open", or the file error and the system error as "104/code". The file is held only
// until the function returns.
std::string OpenOutcome(const std::string& path, bool readOnly) {
  TMFile f;
  f.SetPath(path);
  f.SetReadOnly(readOnly);
  try {
    f.Open();
    return "open";
  } catch (const EMFileError& e) {
    auto* inner = dynamic_cast<const EMWin32LastError*>(e.Inner.get());
    return std::to_string(e.Code) + "/" + (inner ? std::to_string(inner->Code) : "?");
  }
}

TEST(FileShareChild, OpensTheParentsFile) {
  const char* path = std::getenv(kChildVariable);
  // In a normal run the variable is missing, or empty once FileShare has finished, and the test is
  // skipped.
  if (!path || !*path) {
    GTEST_SKIP() << "runs only as the child of FileShare";
  }
  // The two opens may run in either order, so neither may still hold the file when the other
  // starts. The answer goes through a file because the exit status could not carry it.
  WriteFileBytes(std::string(path) + ".result",
                 OpenOutcome(path, true) + " " + OpenOutcome(path, false));
}

TEST(FileShare, AnotherProcessMayOnlyReadWhileTheFileIsOpen) {
  TempDir dir;
  const std::string path = dir / "dibal.exp";
  WriteFileBytes(path, "22\r\n");
  static std::string variable;  // putenv keeps the pointer
  variable = std::string(kChildVariable) + "=" + path;
  putenv(variable.data());
  // Our test folders have no blanks in their paths: no quoting, which the
  // shells of the two systems read differently.
  const std::string command = testing_support::ProgramPath("test_baselib") +
                              " --gtest_filter=FileShareChild.* > " + dir / "child.out" + " 2>&1";
  const std::string sharing = "104/" + std::to_string(platform::err::kSharingViolation);
  struct Case {
    const char* holder;  // how this process holds the file
    std::string outcome;  // the child's read-only and read-write opens
  };
  // An open writer shuts out the child's reads and writes alike. An open reader still admits other
  // readers, and with no holder both opens succeed.
  const Case cases[] = {
      {"writer", sharing + " " + sharing},
      {"reader", "open " + sharing},
      {"none", "open open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    TMFile holder;
    holder.SetPath(path);
    holder.SetReadOnly(std::string(c.holder) == "reader");
    if (std::string(c.holder) != "none") holder.Open();
    // Removes the last answer, so a child that wrote nothing cannot pass with the result of the
    // previous case.
    std::remove((path + ".result").c_str());
    // A skipped test also exits with 0, so it is the result file that proves the child did its
    // work.
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(path + ".result"), c.outcome);
  }
  // The child test treats an empty value as unset, so it is skipped if it runs later in this
  // process.
  variable = std::string(kChildVariable) + "=";
  putenv(variable.data());
}

}  // namespace
