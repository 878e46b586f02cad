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
               {FaultKind::Flush, true}, {FaultKind::Close, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << c.append);
    WriteFileBytes(dir / "dibal.exp", "old");
    faults.FailAt(c.kind, 1, "dibal.tmp");
    EXPECT_THROW(TLTools().BufToFileEx("new", dir / "dibal.exp", dir / "dibal.tmp", c.append),
                 rtl::Exception);
    EXPECT_TRUE(faults.Fired());
    // The target stays as it was; the next write is not refused.
    EXPECT_EQ(ReadFileBytes(dir / "dibal.exp"), "old");
    faults.FailAt(c.kind, 0);
    TLTools().BufToFileEx("new", dir / "dibal.exp", dir / "dibal.tmp", false);
    EXPECT_EQ(ReadFileBytes(dir / "dibal.exp"), "new");
  }
  faults.FailAt(FaultKind::Close, 1, "plik.txt");
  EXPECT_THROW(TLTools().BufToFile("x", dir / "plik.txt"), rtl::Exception);
  faults.FailAt(FaultKind::Flush, 1, "plik.txt");
  EXPECT_THROW(TLTools().BufToAppendFile("x", dir / "plik.txt"), rtl::Exception);
}

}  // namespace
