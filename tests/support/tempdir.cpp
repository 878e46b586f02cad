#include "support/tempdir.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/platform.h"

#ifdef _WIN32
#include <process.h>
#define MORVANE_TEST_PID _getpid
#else
#include <unistd.h>
#define MORVANE_TEST_PID getpid
#endif

namespace testing_support {

namespace fs = std::filesystem;

// Test programs run many at once (one process per ctest entry), so a name
// holds the process id beside the clock and a counter, and the folder is
// made only if it is new: two tests never share one.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const fs::path root = fs::temp_directory_path();
  const std::string pid = std::to_string(static_cast<long>(MORVANE_TEST_PID()));
  fs::path base;
  do {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    base = root / ("morvane-test-" + pid + "-" + std::to_string(stamp) + "-" +
                   std::to_string(counter++));
  } while (!fs::create_directory(base));  // false: it was there already
  path_ = base.string();
  path_ += platform::PathDelimiter();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fs::path(path_), ec);
}

}  // namespace testing_support
