#include "support/fault_env.h"

namespace testing_support {

void FaultEnv::FailAt(FaultKind kind, int n, const std::string& pathFilter) {
  kind_ = kind;
  n_ = n;
  filter_ = pathFilter;
  for (int& c : calls_) c = 0;
  fired_ = false;
}

bool FaultEnv::Hit(FaultKind kind, const std::string& path) {
  if (!filter_.empty() && !path.empty() && path.find(filter_) == std::string::npos) return false;
  int count = ++calls_[static_cast<int>(kind)];
  if (kind != kind_ || n_ == 0 || count != n_) return false;
  fired_ = true;
  return true;
}

platform::FileHandle FaultEnv::OpenFile(const std::string& p, bool w, platform::Disposition d,
                                        bool r) {
  if (Hit(FaultKind::Open, p)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return platform::kInvalidFile;
  }
  return target_.OpenFile(p, w, d, r);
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
  if (Hit(FaultKind::Write, "")) {
    std::uint32_t half = n / 2, w = 0;
    if (half) target_.WriteFile(f, b, half, &w);
    if (written) *written = w;
    target_.SetLastError(platform::err::kDiskFull);
    return false;
  }
  return target_.WriteFile(f, b, n, written);
}

bool FaultEnv::RenameFile(const std::string& a, const std::string& b) {
  if (Hit(FaultKind::Rename, b)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.RenameFile(a, b);
}

bool FaultEnv::DeleteFile(const std::string& p) {
  if (Hit(FaultKind::Delete, p)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.DeleteFile(p);
}

bool FaultEnv::CreateDirectory(const std::string& p) {
  if (Hit(FaultKind::CreateDirectory, p)) {
    target_.SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return target_.CreateDirectory(p);
}

}  // namespace testing_support
