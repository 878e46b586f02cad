// Whole-file helpers for tests: they bypass the code under test, and a
// file that cannot be read (a missing one too) or written fails the test at
// the caller's line.
#pragma once

#include <source_location>
#include <string>

namespace testing {
class AssertionResult;
}  // namespace testing

namespace testing_support {

// The bytes of the file at `path`; "" (and the test's failure) when it
// cannot be read.
std::string ReadFileBytes(const std::string& path,
                          std::source_location where = std::source_location::current());
void WriteFileBytes(const std::string& path, const std::string& bytes,
                    std::source_location where = std::source_location::current());
bool PathExists(const std::string& path);
// For EXPECT_TRUE: nothing is at `path`; a failure shows what is there.
testing::AssertionResult FileMissing(const std::string& path);

}  // namespace testing_support
