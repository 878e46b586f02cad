#include "support/tempdir.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/platform.h"
#include "support/file_bytes.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path base = fs::temp_directory_path() /
                  ("morvane-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(base);
  path_ = base.string();
  path_ += platform::PathDelimiter();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fs::path(path_), ec);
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

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

testing::AssertionResult FileMissing(const std::string& path) {
  if (!PathExists(path)) return testing::AssertionSuccess();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return testing::AssertionFailure() << path << " exists";
  return testing::AssertionFailure() << path << " exists, holding " << bytes.size()
                                     << " bytes: " << bytes.substr(0, 60);
}

}  // namespace testing_support
