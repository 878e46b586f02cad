// A fresh temporary directory for one test, removed afterwards.
#pragma once

#include <source_location>
#include <string>

namespace testing {
class AssertionResult;
}  // namespace testing

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing path delimiter.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Whole-file helpers that bypass the code under test. A file that cannot be
// read (a missing one too) or written fails the test at the caller's line;
// ReadFileBytes then answers "".
std::string ReadFileBytes(const std::string& path,
                          std::source_location where = std::source_location::current());
void WriteFileBytes(const std::string& path, const std::string& bytes,
                    std::source_location where = std::source_location::current());
bool PathExists(const std::string& path);
// For EXPECT_TRUE: nothing is at `path`; a failure shows what is there.
testing::AssertionResult FileMissing(const std::string& path);

}  // namespace testing_support
