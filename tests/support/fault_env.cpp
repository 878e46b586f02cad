/*
 * Wraps another Env and makes chosen calls fail before they reach it. Two independent mechanisms
 * decide: Dies simulates a crash from which nothing recovers, Hit a single failure of one kind of
 * call. Where a call is subject to both, Dies is asked first, so a call refused by the crash is
 * not counted by Hit. Both leave an error code in the target, where callers look for it. The map
 * of open paths lets flush and close, which receive just a handle, be filtered by name.
 */
#include "support/fault_env.h"

namespace testing_support {

// Starts a fresh count for all kinds, so `n` is relative to this call. The crash setting is left
// as it was.
void FaultEnv::FailAt(FaultKind kind, int n, const std::string& pathFilter) {
  kind_ = kind;
  n_ = n;
  filter_ = pathFilter;
  calls_.fill(0);
  fired_ = false;
}

void FaultEnv::CrashAt(int n) {
  crashAt_ = n;
  changes_ = 0;
}

bool FaultEnv::Hit(FaultKind kind, const std::string& path) {
  // An empty path passes the filter, which is how reads and writes are counted whatever the filter
  // says.
  if (!filter_.empty() && !path.empty() && path.find(filter_) == std::string::npos) return false;
  int count = ++calls_[static_cast<std::size_t>(kind)];
  // The count must equal n_, so one call fails and later ones go through again; a retry by the
  // caller can succeed.
  if (kind != kind_ || n_ == 0 || count != n_) return false;
  fired_ = true;
  return true;
}

// The counter stops at crashAt_, which makes the crash permanent. With CrashAt(3), two changes
// pass, the third raises the counter to 3 and fails, and later ones find it still at 3. While
// crashAt_ is 0 nothing is counted, so Changes() stays 0.
bool FaultEnv::Dies() {
  if (crashAt_ == 0) return false;
  if (changes_ < crashAt_) ++changes_;
  if (changes_ < crashAt_) return false;
  target_.SetLastError(platform::err::kAccessDenied);
  return true;
}

std::string FaultEnv::PathOf(platform::FileHandle f) const {
  auto i = open_.find(f);
  return i == open_.end() ? std::string() : i->second;
}

platform::FileHandle FaultEnv::OpenFile(const std::string& p, bool w, platform::Disposition d,
                                        bool r) {
  // A read-only open changes nothing; opening for writing may create or cut.
  if (w && Dies()) return platform::kInvalidFile;
  if (Hit(FaultKind::Open, p)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return platform::kInvalidFile;
  }
  platform::FileHandle f = target_.OpenFile(p, w, d, r);
  if (f != platform::kInvalidFile) open_[f] = p;
  return f;
}

bool FaultEnv::ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) {
  if (Hit(FaultKind::Read, "")) {
    if (got) *got = 0;
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.ReadFile(f, b, n, got);
}

bool FaultEnv::WriteFile(platform::FileHandle f, const void* b, std::uint32_t n,
                         std::uint32_t* written) {
  if (Dies()) {
    if (written) *written = 0;
    return false;
  }
  if (Hit(FaultKind::Write, "")) {
    // Rounds down: 5 bytes write 2, and 1 byte writes nothing. The caller learns the real count
    // through `written`, which in silent mode is the sole sign of the failure.
    std::uint32_t half = n / 2, w = 0;
    if (half) target_.WriteFile(f, b, half, &w);
    if (written) *written = w;
    target_.SetLastError(silentShortWrite_ ? 0 : platform::err::kDiskFull);
    return silentShortWrite_;
  }
  return target_.WriteFile(f, b, n, written);
}

bool FaultEnv::SetEndOfFile(platform::FileHandle f) {
  // Truncation has no FaultKind, so it can fail here through a crash but not through FailAt.
  if (Dies()) return false;
  return target_.SetEndOfFile(f);
}

bool FaultEnv::FlushFile(platform::FileHandle f) {
  if (Dies()) return false;
  if (Hit(FaultKind::Flush, PathOf(f))) {
    target_.SetLastError(platform::err::kDiskFull);
    return false;
  }
  return target_.FlushFile(f);
}

bool FaultEnv::CloseFile(platform::FileHandle f) {
  // Must be read before the erase: afterwards PathOf would give an empty string, which passes any
  // filter, and closes of unrelated files would be counted.
  const std::string path = PathOf(f);
  open_.erase(f);
  // The handle is let go in any case, as CloseHandle does when it reports
  // an error of the data it could not write.
  const bool closed = target_.CloseFile(f);
  if (Hit(FaultKind::Close, path)) {
    target_.SetLastError(platform::err::kDiskFull);
    return false;
  }
  return closed;
}

bool FaultEnv::RenameFile(const std::string& a, const std::string& b) {
  if (Dies()) return false;
  if (Hit(FaultKind::Rename, b)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.RenameFile(a, b);
}

bool FaultEnv::ReplaceFile(const std::string& a, const std::string& b) {
  if (Dies()) return false;
  if (Hit(FaultKind::Rename, b)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.ReplaceFile(a, b);
}

bool FaultEnv::DeleteFile(const std::string& p) {
  if (Dies()) return false;
  if (Hit(FaultKind::Delete, p)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.DeleteFile(p);
}

bool FaultEnv::CreateDirectory(const std::string& p) {
  if (Dies()) return false;
  if (Hit(FaultKind::CreateDirectory, p)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.CreateDirectory(p);
}

bool FaultEnv::RemoveDirectory(const std::string& p) {
  if (Dies()) return false;
  return target_.RemoveDirectory(p);
}

}  // namespace testing_support
