// The tests' own helpers fail the test that uses them wrongly: a file that
// is not there is no empty file, and a crash walk sees a partial target.
#include <gtest/gtest-spi.h>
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
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The failures `f` reports, held back from the running test; each must be
// reported at a line of this file, where the helper was called.
std::vector<std::string> FailuresOf(const std::function<void()>& f) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    f();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    EXPECT_STREQ(r.file_name(), __FILE__) << r.message();
    messages.push_back(r.message());
  }
  return messages;
}

TEST(TestHelpers, FileHelpersFailOnWhatIsNotThere) {
  TempDir dir;
  WriteFileBytes(dir / "empty.txt", "");
  platform::DefaultEnv().CreateDirectory(dir / "folder");
  const struct {
    const char* name;
    std::function<void()> call;
    std::string failure;  // a part of the one failure, "" for none
  } cases[] = {
      {"an empty file reads", [&] { EXPECT_EQ(ReadFileBytes(dir / "empty.txt"), ""); }, ""},
      {"a missing file", [&] { ReadFileBytes(dir / "none.txt"); },
       "cannot read " + dir / "none.txt" + ": no such file"},
      {"a folder", [&] { ReadFileBytes(dir / "folder"); }, "cannot read " + dir / "folder"},
      {"a write into a missing folder", [&] { WriteFileBytes(dir / "none/a.txt", "x"); },
       "cannot write " + dir / "none"},
      {"nothing where none is wanted",
       [&] { EXPECT_TRUE(testing_support::FileMissing(dir / "none.txt")); }, ""},
      {"an empty file where none is wanted",
       [&] { EXPECT_TRUE(testing_support::FileMissing(dir / "empty.txt")); }, "Value of:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> failures = FailuresOf(c.call);
    if (c.failure.empty()) {
      EXPECT_TRUE(failures.empty()) << failures.front();
    } else if (failures.size() != 1) {
      ADD_FAILURE() << failures.size() << " failures";
    } else {
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    }
  }
  EXPECT_NE(FailuresOf([&] { EXPECT_TRUE(testing_support::FileMissing(dir / "empty.txt")); })[0]
                .find(dir / "empty.txt" + " exists, holding 0 bytes"),
            std::string::npos);
}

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
