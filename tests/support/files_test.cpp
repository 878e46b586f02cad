// The whole-file helpers fail the test that uses them wrongly, at its line:
// a file that is not there is no empty file.
#include "support/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/failures_of.h"
#include "support/tempdir.h"

namespace {

using testing_support::FailuresOf;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Each case runs under FailuresOf, which catches the failures it reports, so a helper that fails
// as it must does not fail this test. The count and the text of the caught failures are then
// checked.
TEST(FileHelpers, FailOnWhatIsNotThere) {
  TempDir dir;
  WriteFileBytes(dir / "empty.txt", "");
  platform::DefaultEnv().CreateDirectory(dir / "folder");
  const struct {
    const char* name;
    std::function<void()> call;
    // In the table `/` binds before `+`, so the path is joined first and the message text is put
    // around it.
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
    // Names the case in a failure, since all the cases share the lines below.
    SCOPED_TRACE(c.name);
    const std::vector<std::string> failures = FailuresOf(c.call);
    if (c.failure.empty()) {
      // The streamed part is evaluated only when the expectation fails, so front() is not called
      // on an empty vector.
      EXPECT_TRUE(failures.empty()) << failures.front();
    } else if (failures.size() != 1) {
      // No failure and several are both wrong here; catching them first keeps failures[0] below in
      // range.
      ADD_FAILURE() << failures.size() << " failures";
    } else {
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    }
  }
  // The "Value of:" case above shows only that the expectation failed. This one checks that the
  // text FileMissing built, with the path and the size, reaches the message.
  EXPECT_NE(FailuresOf([&] { EXPECT_TRUE(testing_support::FileMissing(dir / "empty.txt")); })[0]
                .find(dir / "empty.txt" + " exists, holding 0 bytes"),
            std::string::npos);
}

}  // namespace
