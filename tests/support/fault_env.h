// A test environment that makes the n-th call of one kind fail, to walk an
// operation through every point where the file system can let it down.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace testing_support {

enum class FaultKind { Open, Read, Write, Rename, Delete, CreateDirectory };

class FaultEnv : public platform::EnvWrapper {
 public:
  explicit FaultEnv(platform::Env& target) : EnvWrapper(target) {}

  // The `n`-th call (counted from 1) of `kind` fails; 0 fails none. Only
  // calls on paths containing `pathFilter` count (empty: every path; read
  // and write calls always count).
  void FailAt(FaultKind kind, int n, const std::string& pathFilter = "");
  int Calls(FaultKind kind) const { return calls_[static_cast<int>(kind)]; }
  bool Fired() const { return fired_; }

  platform::FileHandle OpenFile(const std::string& p, bool w, platform::Disposition d,
                                bool r) override;
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override;
  // A failing write is a short write: half the bytes are written, then an error.
  bool WriteFile(platform::FileHandle f, const void* b, std::uint32_t n,
                 std::uint32_t* written) override;
  bool RenameFile(const std::string& a, const std::string& b) override;
  bool DeleteFile(const std::string& p) override;
  bool CreateDirectory(const std::string& p) override;

 private:
  bool Hit(FaultKind kind, const std::string& path);

  FaultKind kind_ = FaultKind::Open;
  int n_ = 0;
  std::string filter_;
  int calls_[6] = {0, 0, 0, 0, 0, 0};
  bool fired_ = false;
};

}  // namespace testing_support
