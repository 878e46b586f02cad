// The counting pass of the wait for DibalCom: the record file's lines whose
// third character is "*", whatever ends its lines, from one pass to the next
// over the same buffer.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/platform.h"
#include "scale/dbaction.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileBytes;

struct MarksCase {
  const char* name;
  std::string bytes;
  int marked;
};

TEST(MarksPass, CountsMarkedLinesWhateverEndsThem) {
  const std::string big = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += i % 3 ? "02*2 record\r\n" : "02L2 record\r\n";
    return s;
  }();
  const MarksCase cases[] = {
      {"empty file", "", 0},
      {"CR LF", "02*L2\r\n02L3\r\n02*L4\r\n", 2},
      {"last line without its end", "02*L2\r\n02*L3", 2},
      {"LF only", "02*a\n02*b\n02c\n", 2},
      {"CR only", "02*a\r02*b\r02c\r", 2},
      {"LF CR is one end", "02*a\n\r02*b\n\r", 2},
      {"CR CR is two ends", "02*a\r\r02*b", 2},
      {"NUL ends a line", std::string("02*a\0" "02*b\0" "xx*", 13), 3},
      {"mark only in the third character", "*02\r\n0*2\r\n02 *\r\n", 0},
      {"lines shorter than three", "\r\n0\r\n02\r\n**\r\n02*\r\n", 1},
      {"blank lines between", "\r\n\r\n02*a\r\n\r\n", 1},
      {"a long file", big, 2000},
  };
  TempDir dir;
  const std::string path = dir / "dibal.exp";
  std::string buffer;
  for (const MarksCase& c : cases) {
    WriteFileBytes(path, c.bytes);
    EXPECT_EQ(MorvaneAction::PoliczOznaczoneLinie(path, buffer), c.marked) << c.name;
  }
  // Again in reverse order: what a longer file left in the buffer must not
  // count in the next pass.
  for (int i = static_cast<int>(std::size(cases)) - 1; i >= 0; --i) {
    WriteFileBytes(path, cases[i].bytes);
    EXPECT_EQ(MorvaneAction::PoliczOznaczoneLinie(path, buffer), cases[i].marked)
        << cases[i].name << " (second pass)";
  }
}

// A pass that cannot read the file has no count: not 0, which would look
// like marks taken back.
TEST(MarksPass, AFileThatCannotBeReadIsNoCount) {
  TempDir dir;
  std::string buffer = "02*left from the last pass\r\n";
  EXPECT_EQ(MorvaneAction::PoliczOznaczoneLinie(dir / "dibal.exp", buffer), -1);
  // Held for writing, as DibalCom holds it while it marks.
  WriteFileBytes(dir / "dibal.exp", "02*a\r\n02*b\r\n");
  platform::FileHandle f = platform::env().OpenFile(dir / "dibal.exp", true,
                                                    platform::Disposition::OpenExisting, false);
  ASSERT_NE(f, platform::kInvalidFile);
  EXPECT_EQ(MorvaneAction::PoliczOznaczoneLinie(dir / "dibal.exp", buffer), -1);
  platform::env().CloseFile(f);
  EXPECT_EQ(MorvaneAction::PoliczOznaczoneLinie(dir / "dibal.exp", buffer), 2);
}

}  // namespace
