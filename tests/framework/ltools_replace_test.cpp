// Whole-file writes for other programs: a crash at any point leaves the
// target as it was or as it should become, and a write the disk did not
// take is an error.
#include <gtest/gtest.h>

#include <string>

#include "framework/ltools.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "support/crash_walk.h"
#include "support/fault_env.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

using testing_support::CrashWalk;
using testing_support::FaultEnv;
using testing_support::FaultKind;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(LToolsReplace, ACrashNeverLeavesTheTargetMissingOrPartial) {
  TempDir dir;
  const std::string target = dir / "dibctrl.txt", temporary = dir / "dibctrl.tmp";
  TLTools t;
  // Renaming a finished temporary file over the target.
  EXPECT_GE(CrashWalk(target, "old", "new contents", [&] {
              WriteFileBytes(temporary, "new contents");
              t.RenFile(temporary, target);
            }),
            2);
  // Writing through the temporary name: open, cut, write, flush, replace.
  EXPECT_GE(CrashWalk(target, "old", "new contents",
                      [&] { t.BufToFileEx("new contents", target, temporary, false); }),
            5);
}

TEST(LToolsReplace, AFlushOrCloseTheDiskRefusesIsAnError) {
  TempDir dir;
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  const struct {
    FaultKind kind;
    bool append;
  } cases[] = {{FaultKind::Flush, false}, {FaultKind::Close, false},
               {FaultKind::Flush, true}, {FaultKind::Close, true},
               {FaultKind::Write, false}, {FaultKind::Write, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << c.append);
    WriteFileBytes(dir / "dibal.exp", "old");
    faults.FailAt(c.kind, 1, "dibal.tmp");
    EXPECT_THROW(TLTools().BufToFileEx("new", dir / "dibal.exp", dir / "dibal.tmp", c.append),
                 rtl::Exception);
    EXPECT_TRUE(faults.Fired());
    // The target stays as it was, the partial temporary goes; the next
    // write is not refused.
    EXPECT_EQ(ReadFileBytes(dir / "dibal.exp"), "old");
    EXPECT_FALSE(PathExists(dir / "dibal.tmp"));
    faults.FailAt(c.kind, 0);
    TLTools().BufToFileEx("new", dir / "dibal.exp", dir / "dibal.tmp", false);
    EXPECT_EQ(ReadFileBytes(dir / "dibal.exp"), "new");
  }
  faults.FailAt(FaultKind::Close, 1, "plik.txt");
  EXPECT_THROW(TLTools().BufToFile("x", dir / "plik.txt"), rtl::Exception);
  faults.FailAt(FaultKind::Flush, 1, "plik.txt");
  EXPECT_THROW(TLTools().BufToAppendFile("x", dir / "plik.txt"), rtl::Exception);
}

// An append to the archive that fails part way (a full disk, a read of the
// source that fails) leaves the archive as long as it was, so no torn copy
// stays in it ahead of the next export's whole one.
TEST(LToolsReplace, AFailedAppendLeavesTheArchiveAsItWas) {
  TempDir dir;
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  const std::string archive = dir / "ARCH2.EXP";
  const std::string old = "stare archiwum\r\n";
  std::string large;
  while (large.size() < 300000) large += "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n";
  const struct {
    const char* name;
    std::string source;
    FaultKind kind;
    int n;
  } cases[] = {
      {"the only write", "PLU;1\r\n", FaultKind::Write, 1},
      {"the first write of several", large, FaultKind::Write, 1},
      {"a later write", large, FaultKind::Write, 3},
      {"a later read of the source", large, FaultKind::Read, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "kasa.exp", c.source);
    WriteFileBytes(archive, old);
    faults.FailAt(c.kind, c.n, c.kind == FaultKind::Write ? "ARCH2" : "");
    EXPECT_THROW(TLTools().ArchiveFile(dir / "kasa.exp", archive, true, 2, true, ""),
                 rtl::Exception);
    EXPECT_TRUE(faults.Fired());
    EXPECT_EQ(ReadFileBytes(archive), old);
    // The next append is whole, right behind the old contents.
    faults.FailAt(c.kind, 0);
    TLTools().ArchiveFile(dir / "kasa.exp", archive, true, 2, true, "");
    const std::string now = ReadFileBytes(archive);
    EXPECT_EQ(now.substr(0, old.size()), old);
    EXPECT_EQ(now.size() - now.find("WSZYSTKIE\r\n") - 11, c.source.size());
  }
}

}  // namespace
