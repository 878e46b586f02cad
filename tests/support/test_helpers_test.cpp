// The tests' own helpers fail the test that uses them wrongly: a crash walk
// sees a partial target, and MessageOf tells an empty message from nothing raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rtl/exception.h"
#include "support/crash_walk.h"
#include "support/failures_of.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::FailuresOf;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(TestHelpers, MessageOfTellsNothingRaisedFromAnEmptyMessage) {
  EXPECT_EQ(testing_support::MessageOf([] {}), testing_support::kNothingRaised);
  EXPECT_EQ(testing_support::MessageOf([] { throw rtl::Exception(""); }), "");
  EXPECT_EQ(testing_support::MessageOf([] { throw rtl::EConvertError("zły"); }), "zły");
  // Any other exception is the test's failure, not a message.
  EXPECT_THROW(testing_support::MessageOf([] { throw std::runtime_error("x"); }),
               std::runtime_error);
}

TEST(TestHelpers, ACrashWalkFindsATargetLeftPartial) {
  TempDir dir;
  const std::string target = dir / "target.txt";
  // Writing the target in place, in two pieces: a crash between them leaves
  // half of it.
  auto inPlace = [&] {
    platform::Env& env = platform::env();
    platform::FileHandle f = env.OpenFile(target, true, platform::Disposition::CreateAlways, false);
    if (f == platform::kInvalidFile) throw rtl::Exception("open");
    std::uint32_t n = 0;
    const bool ok = env.WriteFile(f, "new ", 4, &n) && env.WriteFile(f, "text", 4, &n);
    env.CloseFile(f);
    if (!ok) throw rtl::Exception("write");
  };
  std::vector<std::string> failures =
      FailuresOf([&] { testing_support::CrashWalk(target, "old", "new text", inPlace); });
  EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [](const std::string& f) {
    return f.find("4 bytes: new ") != std::string::npos;
  })) << failures.size() << " failures";

  // Through a temporary file renamed over the target: no crash leaves a part.
  auto replacing = [&] {
    WriteFileBytes(dir / "target.tmp", "new text");
    if (!platform::env().ReplaceFile(dir / "target.tmp", target)) throw rtl::Exception("replace");
  };
  int runs = 0;
  failures = FailuresOf([&] { runs = testing_support::CrashWalk(target, "old", "new text", replacing); });
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(runs, 2);  // the replace crashed, then the whole run
  EXPECT_EQ(ReadFileBytes(target), "new text");
  EXPECT_TRUE(PathExists(target));
}

}  // namespace
