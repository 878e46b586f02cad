// Replacing a file in one step, the answers of the in-memory file system
// beside the real one, and Polish letters in paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/mem_env.h"
#include "support/tempdir.h"

namespace {

using platform::Disposition;
using platform::Env;
namespace err = platform::err;

// Whole files through the Env under test.
bool Put(Env& e, const std::string& path, const std::string& bytes) {
  // CreateAlways drops what the file held before, so after a successful Put the file holds exactly
  // these bytes.
  platform::FileHandle f = e.OpenFile(path, true, Disposition::CreateAlways, false);
  if (f == platform::kInvalidFile) return false;
  std::uint32_t n = 0;
  bool ok = e.WriteFile(f, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &n);
  // CloseFile stands first in the chain so the handle is released even when the write failed. A
  // short write also counts as a failure.
  return e.CloseFile(f) && ok && n == bytes.size();
}
std::string Get(Env& e, const std::string& path) {
  platform::FileHandle f = e.OpenFile(path, false, Disposition::OpenExisting, false);
  if (f == platform::kInvalidFile) return "<none>";
  std::string s(4096, '\0');
  std::uint32_t n = 0;
  e.ReadFile(f, s.data(), static_cast<std::uint32_t>(s.size()), &n);
  e.CloseFile(f);
  s.resize(n);
  return s;
}

// The same steps run on the real file system in a temporary folder and on
// the in-memory one: both must answer as a Windows program expects.
struct Step {
  const char* what;
  // Gets the Env and the folder as arguments; handles that must outlive one step are captured by
  // reference from the test body.
  std::function<bool(Env&, const std::string& dir)> run;
  bool ok;
  // 0 means the code is not compared, as in the step that renames onto an existing file.
  std::uint32_t error;  // checked when the step fails
};

const char* const kEnvs[] = {"disk", "memory"};

// The parameter, one of kEnvs, picks the file system. Tests reach it through env() and build each
// path by appending a name straight to dir, so dir has to end with a delimiter.
class FileSystems : public ::testing::TestWithParam<const char*> {
 protected:
  FileSystems() {
    if (std::string(GetParam()) == "memory") {
      // The folder has to exist before files are put in it: opening a file in a missing folder
      // fails with kPathNotFound.
      mem.CreateDirectory("/mem");
      dir = "/mem/";
    } else {
      dir = tmp.path();
    }
  }
  Env& env() {
    if (std::string(GetParam()) == "memory") return mem;
    // The qualification is needed: inside the class a plain env() would find this member and call
    // itself without end.
    return platform::env();
  }
  testing_support::TempDir tmp;
  testing_support::MemEnv mem;
  std::string dir;
};

TEST_P(FileSystems, ReplaceTakesTheTargetsPlaceInOneStep) {
  Env& e = env();
  ASSERT_TRUE(Put(e, dir + "new.tmp", "new"));
  // The old content is longer on purpose. Writing "new" over its start would leave "new, longer",
  // which the check below would catch.
  ASSERT_TRUE(Put(e, dir + "target.txt", "old, longer"));
  ASSERT_TRUE(e.ReplaceFile(dir + "new.tmp", dir + "target.txt"));
  EXPECT_EQ(Get(e, dir + "target.txt"), "new");
  EXPECT_FALSE(e.FileExists(dir + "new.tmp"));
  // With no target it is a rename.
  ASSERT_TRUE(e.ReplaceFile(dir + "target.txt", dir + "moved.txt"));
  EXPECT_EQ(Get(e, dir + "moved.txt"), "new");
  EXPECT_FALSE(e.FileExists(dir + "target.txt"));

  // A target another program holds stays as it is, and so does the source.
  ASSERT_TRUE(Put(e, dir + "newer.tmp", "newer"));
  // OpenExisting leaves the content alone, so "moved.txt" must still read "new" once the handle is
  // closed.
  platform::FileHandle held = e.OpenFile(dir + "moved.txt", true, Disposition::OpenExisting, false);
  ASSERT_NE(held, platform::kInvalidFile);
  EXPECT_FALSE(e.ReplaceFile(dir + "newer.tmp", dir + "moved.txt"));
  // Only some error is asked for here; the exact code is left open.
  EXPECT_NE(e.LastError(), 0u);
  e.CloseFile(held);
  EXPECT_EQ(Get(e, dir + "moved.txt"), "new");
  EXPECT_EQ(Get(e, dir + "newer.tmp"), "newer");
  // A source held open is not taken either.
  held = e.OpenFile(dir + "newer.tmp", false, Disposition::OpenExisting, false);
  // The handle on the source is open for reading only, and that alone must be enough to refuse the
  // replacement.
  EXPECT_FALSE(e.ReplaceFile(dir + "newer.tmp", dir + "moved.txt"));
  e.CloseFile(held);
  EXPECT_EQ(Get(e, dir + "moved.txt"), "new");

  // A missing source, a folder as target.
  EXPECT_FALSE(e.ReplaceFile(dir + "none.tmp", dir + "moved.txt"));
  EXPECT_EQ(e.LastError(), err::kFileNotFound);
  ASSERT_TRUE(e.CreateDirectory(dir + "folder"));
  // "newer.tmp" has survived each refused replacement above, so it still exists here and the
  // folder as target is what causes the failure.
  EXPECT_FALSE(e.ReplaceFile(dir + "newer.tmp", dir + "folder"));
  EXPECT_TRUE(e.DirectoryExists(dir + "folder"));
  EXPECT_EQ(Get(e, dir + "newer.tmp"), "newer");
}

TEST_P(FileSystems, AnswerAsTheRealFileSystemDoes) {
  // The steps form one sequence: each relies on the files and open handles left by those before
  // it, so moving, adding or removing one can change the expected answers of the rest.
  Env& e = env();
  const char d = platform::PathDelimiter();
  platform::FileHandle writer = platform::kInvalidFile, reader = platform::kInvalidFile;
  // With '/' as the delimiter this is "sub/". It serves both to join a file name and to ask for
  // the folder with a trailing delimiter.
  const std::string sub = std::string("sub") + d;
  const std::vector<Step> steps = {
      {"open a missing file", [&](Env& e, const std::string& dir) {
         return e.OpenFile(dir + "a", false, Disposition::OpenExisting, false) != platform::kInvalidFile;
       }, false, err::kFileNotFound},
      {"open in a missing folder", [&](Env& e, const std::string& dir) {
         // OpenAlways may create the file but not its folder, and "sub" is made only in a later
         // step.
         return e.OpenFile(dir + sub + "a", true, Disposition::OpenAlways, false) != platform::kInvalidFile;
       }, false, err::kPathNotFound},
      {"create for writing", [&](Env& e, const std::string& dir) {
         // This handle stays open until the "close" step; the sharing violations expected before
         // then depend on it.
         writer = e.OpenFile(dir + "a", true, Disposition::OpenAlways, false);
         return writer != platform::kInvalidFile;
       }, true, 0},
      {"write", [&](Env& e, const std::string&) {
         std::uint32_t n = 0;
         return e.WriteFile(writer, "hello world", 11, &n) && n == 11;
       }, true, 0},
      {"a second writer", [&](Env& e, const std::string& dir) {
         return e.OpenFile(dir + "a", true, Disposition::OpenAlways, false) != platform::kInvalidFile;
       }, false, err::kSharingViolation},
      {"a reader beside the writer", [&](Env& e, const std::string& dir) {
         return e.OpenFile(dir + "a", false, Disposition::OpenExisting, false) != platform::kInvalidFile;
       }, false, err::kSharingViolation},
      {"delete while open", [&](Env& e, const std::string& dir) { return e.DeleteFile(dir + "a"); },
       false, err::kSharingViolation},
      {"truncate at 5", [&](Env& e, const std::string&) {
         // SetEndOfFile cuts at the current position, so the seek must come first. "hello world"
         // becomes "hello", which the size, read and rename steps below count on.
         return e.SeekFile(writer, 5, platform::SeekFrom::Begin, nullptr) && e.SetEndOfFile(writer);
       }, true, 0},
      {"size", [&](Env& e, const std::string&) {
         std::uint64_t size = 0;
         return e.FileSize(writer, &size) && size == 5;
       }, true, 0},
      {"close", [&](Env& e, const std::string&) { return e.CloseFile(writer); }, true, 0},
      {"two readers", [&](Env& e, const std::string& dir) {
         reader = e.OpenFile(dir + "a", false, Disposition::OpenExisting, false);
         platform::FileHandle other = e.OpenFile(dir + "a", false, Disposition::OpenExisting, false);
         bool ok = reader != platform::kInvalidFile && other != platform::kInvalidFile;
         // Only the second handle is closed. The first stays open for the read step and for the
         // writer that must be refused beside it.
         e.CloseFile(other);
         return ok;
       }, true, 0},
      {"read past the end", [&](Env& e, const std::string&) {
         char b[16];
         // Starts at 99 so that a call which never sets the count fails. Of the 5 bytes in
         // "hello", 2 remain after position 3: asking for 16 succeeds and gives "lo".
         std::uint32_t n = 99;
         return e.SeekFile(reader, 3, platform::SeekFrom::Begin, nullptr) &&
                e.ReadFile(reader, b, sizeof b, &n) && n == 2 && std::string(b, 2) == "lo";
       }, true, 0},
      {"a writer beside the reader", [&](Env& e, const std::string& dir) {
         return e.OpenFile(dir + "a", true, Disposition::OpenAlways, false) != platform::kInvalidFile;
       }, false, err::kSharingViolation},
      {"close the reader", [&](Env& e, const std::string&) { return e.CloseFile(reader); }, true, 0},
      {"rename onto an existing file", [&](Env& e, const std::string& dir) {
         // Unlike ReplaceFile, RenameFile must refuse a target that exists.
         return Put(e, dir + "b", "b") && e.RenameFile(dir + "a", dir + "b");
       }, false, 0},
      {"rename to a free name", [&](Env& e, const std::string& dir) {
         // From here on "a" is gone, as the step deleting a missing file needs, and "c" holds
         // "hello".
         return e.RenameFile(dir + "a", dir + "c") && Get(e, dir + "c") == "hello";
       }, true, 0},
      {"folders", [&](Env& e, const std::string& dir) {
         return e.CreateDirectory(dir + "sub") && e.DirectoryExists(dir + sub) &&
                !e.FileExists(dir + "sub") && !e.DirectoryExists(dir + "c") && e.FileExists(dir + "c");
       }, true, 0},
      {"a folder is not opened as a file", [&](Env& e, const std::string& dir) {
         return e.OpenFile(dir + "sub", false, Disposition::OpenExisting, false) != platform::kInvalidFile;
       }, false, err::kAccessDenied},
      {"a file in the folder, then the folder removed", [&](Env& e, const std::string& dir) {
         // The file is deleted before the folder, so RemoveDirectory is asked about an empty one.
         return Put(e, dir + sub + "x", "x") && e.DeleteFile(dir + sub + "x") &&
                e.RemoveDirectory(dir + "sub") && !e.DirectoryExists(dir + "sub");
       }, true, 0},
      {"delete a missing file", [&](Env& e, const std::string& dir) { return e.DeleteFile(dir + "a"); },
       false, err::kFileNotFound},
      {"create, emptying the file", [&](Env& e, const std::string& dir) {
         // "c" still holds the 5 bytes of "hello", so a size of 0 shows that opening it emptied
         // it.
         platform::FileHandle f = e.OpenFile(dir + "c", true, Disposition::CreateAlways, false);
         std::uint64_t size = 99;
         bool ok = f != platform::kInvalidFile && e.FileSize(f, &size) && size == 0;
         e.CloseFile(f);
         return ok;
       }, true, 0},
  };
  // A failed expectation doesn't stop the loop, so one wrong answer may bring further failures in
  // later steps; the first one reported is the place to start.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const bool ok = s.run(e, dir);
    EXPECT_EQ(ok, s.ok);
    // The error is read right after the step, before another call on the Env can replace it.
    if (!ok && s.error) {
      EXPECT_EQ(e.LastError(), s.error);
    }
  }
}

// The parameter text becomes the end of the test name, so entries in kEnvs must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Both, FileSystems, ::testing::ValuesIn(kEnvs),
                         [](const auto& info) { return std::string(info.param); });

// ---- Polish letters in paths ----

std::string Utf8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

// Plain literals stand for CP1250 bytes here and u8 literals for UTF-8, so the file must be
// compiled with CP1250 as its narrow character set. "Łódź" is then the four bytes A3 F3 64 9F.
TEST(PlatformPaths, Cp1250AndUtf8) {
  EXPECT_EQ(platform::detail::Cp1250ToUtf8("Łódź, Gdańsk, Żółć"), Utf8(u8"Łódź, Gdańsk, Żółć"));
  EXPECT_EQ(platform::detail::Utf8ToCp1250(Utf8(u8"Łódź, Gdańsk, Żółć")), "Łódź, Gdańsk, Żółć");
  EXPECT_EQ(platform::detail::Cp1250ToUtf8("C:\\wagi"), "C:\\wagi");
  // Every byte comes back as it was, also those the code page leaves free.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(platform::detail::Utf8ToCp1250(platform::detail::Cp1250ToUtf8(one)), one) << b;
  }
  // What code page 1250 cannot hold, and what is not UTF-8, becomes '?'.
  EXPECT_EQ(platform::detail::Utf8ToCp1250("\xD0\x96" "a"), "?a");  // Cyrillic Zhe
  // C5 opens a two-byte sequence that never gets its second byte; the cut-off sequence gives a
  // single '?'.
  EXPECT_EQ(platform::detail::Utf8ToCp1250("\xC5"), "?");
  // FF can't occur in UTF-8. It alone is replaced, and conversion goes on with the "b" after it.
  EXPECT_EQ(platform::detail::Utf8ToCp1250("a\xFF" "b"), "a?b");
}

// The driver's paths are code page 1250 text; the folder the user sees
// under its Polish name is the one the driver uses, on every system.
TEST(PlatformPaths, PolishFolderNamesAreTheUsersFolders) {
  namespace fs = std::filesystem;
  testing_support::TempDir tmp;
  Env& e = platform::env();
  const char d = platform::PathDelimiter();
  // The Env gets the name as CP1250 bytes, while the checks below look for the same folder through
  // std::filesystem with a Unicode name, so a conversion that was wrong both ways would still be
  // noticed.
  const std::string folder = tmp.path() + "Wagi Łódź";
  ASSERT_TRUE(e.CreateDirectory(folder));
  EXPECT_TRUE(e.DirectoryExists(folder));
  ASSERT_TRUE(Put(e, folder + d + "ceny.tmp", "12345"));
  // There is no target yet, so this is a plain rename, with Polish letters in both the folder and
  // the new file name.
  ASSERT_TRUE(e.ReplaceFile(folder + d + "ceny.tmp", folder + d + "żółte ceny.txt"));
  EXPECT_TRUE(e.FileExists(folder + d + "żółte ceny.txt"));
  const fs::path seen = fs::path(tmp.path()) / fs::path(u8"Wagi Łódź");
  EXPECT_TRUE(fs::is_directory(seen));
  EXPECT_EQ(fs::file_size(seen / fs::path(u8"żółte ceny.txt")), 5u);

  // A folder made by the user is found, and a file in it read.
  fs::create_directory(fs::path(tmp.path()) / fs::path(u8"Sklep Ślęża"));
  {
    // The inner block closes the stream before the Env touches the file; left open, the bytes
    // might not be written yet, and on Windows the delete below could be refused.
    std::ofstream out(fs::path(tmp.path()) / fs::path(u8"Sklep Ślęża") / "kasa.exp",
                      std::ios::binary);
    out << "PLU;1";
  }
  EXPECT_TRUE(e.DirectoryExists(tmp.path() + "Sklep Ślęża"));
  EXPECT_EQ(Get(e, tmp.path() + "Sklep Ślęża" + d + "kasa.exp"), "PLU;1");
  EXPECT_TRUE(e.DeleteFile(tmp.path() + "Sklep Ślęża" + d + "kasa.exp"));
  EXPECT_TRUE(e.RemoveDirectory(tmp.path() + "Sklep Ślęża"));
  // Asked through std::filesystem, so the removal is confirmed on the real folder and not by the
  // Env's own answer.
  EXPECT_FALSE(fs::exists(fs::path(tmp.path()) / fs::path(u8"Sklep Ślęża")));
}

}  // namespace
