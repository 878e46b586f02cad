/*
 * Reads and writes whole files through the framework-free helpers of file_bytes.h and turns their
 * false answers into test failures. The caller's source location is passed down, so the failure
 * names the test's line and not one in here.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_bytes.h"

namespace testing_support {

bool PathExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw: a path whose state cannot be determined answers false,
  // like one that is not there.
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

std::string ReadFileBytes(const std::string& path, std::source_location where) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "cannot read " << path << (PathExists(path) ? "" : ": no such file");
  }
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes, std::source_location where) {
  if (!WriteWholeFile(path, bytes))
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "cannot write " << path;
}

testing::AssertionResult FileMissing(const std::string& path) {
  if (!PathExists(path)) return testing::AssertionSuccess();
  std::string bytes;
  // A folder, or a file that cannot be read, still counts as present, only without its size and
  // first bytes.
  if (!ReadWholeFile(path, bytes)) return testing::AssertionFailure() << path << " exists";
  return testing::AssertionFailure() << path << " exists, holding " << bytes.size()
                                     << " bytes: " << bytes.substr(0, 60);
}

}  // namespace testing_support
