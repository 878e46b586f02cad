// Walks a whole-file write through a crash at each point where it changes
// the file system, to show that the target is never left missing or partial.
#pragma once

#include <functional>
#include <source_location>
#include <string>

namespace testing_support {

// Runs `write` with the process dying (FaultEnv::CrashAt) at its first, then
// its second... file-system change, from `target` holding `old` each time,
// until a run completes. Each crash must leave `old` or `expected` at
// `target`, the completed run `expected`. Answers the number of runs, the
// completed one included. What a crashed run left under a temporary name is
// written over by the next one, as after a restart. Failures are reported
// at the caller's line.
int CrashWalk(const std::string& target, const std::string& old, const std::string& expected,
              const std::function<void()>& write,
              std::source_location where = std::source_location::current());

}  // namespace testing_support
