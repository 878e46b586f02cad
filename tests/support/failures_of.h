// The failures a piece of a test reports, held back from the running test:
// for tests of the test helpers, which must fail the test that uses them
// wrongly, at the line where they were called.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <string>
#include <vector>

namespace testing_support {

// The messages of the failures `f` reports; each must be reported at a line
// of the file that called FailuresOf.
inline std::vector<std::string> FailuresOf(
    const std::function<void()>& f, std::source_location where = std::source_location::current()) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    f();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    EXPECT_STREQ(r.file_name(), where.file_name()) << r.message();
    messages.push_back(r.message());
  }
  return messages;
}

}  // namespace testing_support
