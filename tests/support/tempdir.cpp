/*
 * Makes a test's own directory under the system's temporary folder and deletes it with its
 * contents when the object dies; creation errors throw, removal errors are dropped.
 */
#include "support/tempdir.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/platform.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // Tells apart directories made within one clock tick.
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

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

}  // namespace testing_support
