// The export result file the host stores as the list of goods on the
// device: it takes the old file's place whole, whatever fails on the way.
#include <gtest/gtest.h>

#include <string>

#include "exchange/ksexpbuf.h"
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
using testing_support::FileMissing;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

const char* const kOld = "PLU;9;90;999;AKT\r\n";

// A result of n goods, all of them on the device.
void Fill(KSExpBuf& b, int n) {
  for (int plu = 1; plu <= n; ++plu) {
    KSTowRec r;
    r.FromLine("PLU;" + std::to_string(plu) + ";0;" + std::to_string(100 + plu) +
               ";Towar;100;90;110;120;8;1;F;0;F;F;F;0;;3;DOD");
    r.tr_ok = true;
    b.DodajRec(&r);
  }
}

std::string Expected(int n) {
  std::string s;
  for (int plu = 1; plu <= n; ++plu)
    s += "PLU;" + std::to_string(plu) + ";0;" + std::to_string(100 + plu) + ";DOD\r\n";
  return s;
}

TEST(ResultFile, ACrashAnywhereLeavesTheOldListOrTheNewOne) {
  TempDir dir;
  const std::string path = dir / "wynik.exp";
  KSExpBuf b;
  // Large enough to be written in several pieces.
  Fill(b, 5000);
  const std::string expected = Expected(5000);
  EXPECT_GT(CrashWalk(path, kOld, expected, [&] { b.ZapiszWynikEksp(path); }), 5);
  EXPECT_TRUE(ReadFileBytes(path) == expected);
  EXPECT_TRUE(FileMissing(dir / "wynik.tmp"));
}

TEST(ResultFile, AFailedWriteFlushOrCloseRaisesAndKeepsTheOldList) {
  TempDir dir;
  const std::string path = dir / "wynik.exp";
  KSExpBuf b;
  Fill(b, 3000);
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  const struct {
    FaultKind kind;
    int n;
    const char* filter;
  } cases[] = {{FaultKind::Write, 1, ""},
               {FaultKind::Flush, 1, "wynik"},
               {FaultKind::Close, 1, "wynik"},
               {FaultKind::Rename, 1, "wynik"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    WriteFileBytes(path, kOld);
    faults.FailAt(c.kind, c.n, c.filter);
    EXPECT_THROW(b.ZapiszWynikEksp(path), rtl::Exception);
    EXPECT_TRUE(faults.Fired());
    EXPECT_TRUE(ReadFileBytes(path) == kOld) << ReadFileBytes(path).size() << " bytes";
    // Nor is a partial list left behind.
    EXPECT_TRUE(FileMissing(dir / "wynik.tmp"));
  }
  // A longer temporary file left by a failure does not trail after the next list.
  faults.FailAt(FaultKind::Write, 0);
  WriteFileBytes(dir / "wynik.tmp", std::string(200000, 'x'));
  KSExpBuf small;
  Fill(small, 2);
  small.ZapiszWynikEksp(path);
  EXPECT_EQ(ReadFileBytes(path), Expected(2));
  EXPECT_TRUE(FileMissing(dir / "wynik.tmp"));
}

}  // namespace
