/*
 * Repeats a write under a FaultEnv whose crash point moves one file-system change later on each
 * pass, and compares what is left at the target with the old and the new bytes. The walk ends at
 * the first pass that finishes before its crash point: a write that makes 3 changes crashes at 1,
 * 2 and 3, completes on pass 4 and answers 4.
 */
#include "support/crash_walk.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "rtl/exception.h"
#include "support/fault_env.h"
#include "support/files.h"

namespace testing_support {

int CrashWalk(const std::string& target, const std::string& old, const std::string& expected,
              const std::function<void()>& write, std::source_location where) {
  const char* file = where.file_name();
  const int line = static_cast<int>(where.line());
  // Far more changes than any write here makes: a write that never ends
  // fails the walk instead of holding the test.
  const int kMostChanges = 100000;
  FaultEnv faults(platform::env());
  platform::ScopedEnv scoped(faults);
  for (int n = 1; n <= kMostChanges; ++n) {
    // Goes past the platform layer, so the dead state left by the previous pass cannot stop it and
    // it is not counted as a change.
    WriteFileBytes(target, old, where);
    faults.CrashAt(n);
    try {
      // A write may throw once its calls start failing. The exception is dropped because the bytes
      // on disk decide the outcome, also when no crash was reached.
      write();
    } catch (const rtl::Exception&) {
    }
    const std::string found = PathExists(target) ? ReadFileBytes(target, where) : "<missing>";
    const bool crashed = faults.Crashed();
    if (found != expected && (!crashed || found != old)) {
      ADD_FAILURE_AT(file, line)
          << (crashed ? "a crash at change " + std::to_string(n) : std::string("the completed run"))
          << " left " << target << " with " << found.size() << " bytes: " << found.substr(0, 60);
    }
    if (!crashed) return n;
  }
  ADD_FAILURE_AT(file, line) << "the write still changes the file system after " << kMostChanges
                             << " changes";
  return kMostChanges;
}

}  // namespace testing_support
