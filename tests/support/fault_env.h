// A test environment that makes the n-th call of one kind fail, to walk an
// operation through every point where the file system can let it down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"

namespace testing_support {

// Rename covers both renames: to a free name and replacing a file. Close
// stays last: kFaultKinds counts up to it.
enum class FaultKind { Open, Read, Write, Rename, Delete, CreateDirectory, Flush, Close };
inline constexpr std::size_t kFaultKinds = static_cast<std::size_t>(FaultKind::Close) + 1;

class FaultEnv : public platform::EnvWrapper {
 public:
  explicit FaultEnv(platform::Env& target) : EnvWrapper(target) {}

  // The `n`-th call (counted from 1) of `kind` fails; 0 fails none. Only
  // calls on paths containing `pathFilter` count (empty: every path; read
  // and write calls always count; flush and close count by the path the
  // file was opened with).
  void FailAt(FaultKind kind, int n, const std::string& pathFilter = "");
  int Calls(FaultKind kind) const { return calls_[static_cast<std::size_t>(kind)]; }
  bool Fired() const { return fired_; }

  // How a failing write fails: by default half the bytes are written and the
  // call fails with "disk full"; silent, it writes half and answers success
  // with no error code, as Wine does on a full disk.
  void SetSilentShortWrite(bool silent) { silentShortWrite_ = silent; }

  // The process "dies" at its n-th call (from 1) that changes the file
  // system (open, write, truncate, flush, rename, delete, directory): that
  // call and every later one fail and change nothing, so the files stay as
  // a crash at that point would leave them. Files are still closed. 0: off.
  void CrashAt(int n);
  // Calls that change the file system, counted since CrashAt.
  int Changes() const { return changes_; }
  bool Crashed() const { return crashAt_ > 0 && changes_ >= crashAt_; }

  platform::FileHandle OpenFile(const std::string& p, bool w, platform::Disposition d,
                                bool r) override;
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override;
  // A failing write is a short write: half the bytes are written, then an error.
  bool WriteFile(platform::FileHandle f, const void* b, std::uint32_t n,
                 std::uint32_t* written) override;
  bool SetEndOfFile(platform::FileHandle f) override;
  bool FlushFile(platform::FileHandle f) override;
  bool CloseFile(platform::FileHandle f) override;
  bool RenameFile(const std::string& a, const std::string& b) override;
  bool ReplaceFile(const std::string& a, const std::string& b) override;
  bool DeleteFile(const std::string& p) override;
  bool CreateDirectory(const std::string& p) override;
  bool RemoveDirectory(const std::string& p) override;

 private:
  bool Hit(FaultKind kind, const std::string& path);
  // Counts a call that changes the file system; true once crashed.
  bool Dies();
  std::string PathOf(platform::FileHandle f) const;

  FaultKind kind_ = FaultKind::Open;
  int n_ = 0;
  std::string filter_;
  std::array<int, kFaultKinds> calls_{};
  bool fired_ = false;
  bool silentShortWrite_ = false;
  int crashAt_ = 0;
  int changes_ = 0;
  std::map<platform::FileHandle, std::string> open_;  // path of each open file
};

}  // namespace testing_support
