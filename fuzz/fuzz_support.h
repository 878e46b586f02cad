// Helpers shared by the fuzz targets: a private directory for their files,
// an in-memory file system for targets that need no disk, a reader of the
// fuzz input from its front, and an Env whose reads come back in chunks of
// chosen sizes, as a pipe or a network share may answer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/platform.h"
#include "support/file_bytes.h"
#include "support/mem_env.h"

namespace fuzzing {

// A directory of this process under /tmp, ending with '/'.
inline const std::string& Dir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/morvane-fuzz-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) std::abort();
    return std::string(d) + "/";
  }();
  return dir;
}

// The in-memory file system, installed as the process's Env on first use,
// with one folder, MemDir(). A target on it runs many times faster than on
// disk files (no opens, no flushes to the disk).
inline testing_support::MemEnv& Memory() {
  static testing_support::MemEnv mem;
  static const bool installed = [] {
    mem.CreateDirectory("/mem");
    platform::SetEnv(&mem);
    return true;
  }();
  (void)installed;
  return mem;
}
inline std::string MemDir() { return "/mem/"; }

// Whole files past the code under test; a file that cannot be written or
// read ends the run as a finding.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  if (!testing_support::WriteWholeFile(path, bytes)) std::abort();
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  if (!testing_support::ReadWholeFile(path, bytes)) std::abort();
  return bytes;
}

// The fuzz input consumed from the front; missing bytes read as 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::uint8_t Byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() << 8 | Byte()); }
  // Up to `max` bytes, ended early by a zero byte (which is consumed).
  std::string Text(std::size_t max) {
    std::string s;
    while (n_ > 0 && s.size() < max) {
      char c = static_cast<char>(Byte());
      if (c == '\0') break;
      s += c;
    }
    return s;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(p_), n_);
    p_ += n_;
    n_ = 0;
    return s;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

// Every read answers at most the next size of a cycle (0 in the cycle: no
// limit); the cycle is chosen per input.
class ChunkedEnv : public platform::EnvWrapper {
 public:
  explicit ChunkedEnv(std::vector<std::uint32_t> chunks)
      : EnvWrapper(platform::DefaultEnv()), chunks_(std::move(chunks)) {}
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
    if (!chunks_.empty()) {
      std::uint32_t cap = chunks_[next_++ % chunks_.size()];
      if (cap != 0 && cap < n) n = cap;
    }
    return target_.ReadFile(f, b, n, got);
  }

 private:
  std::vector<std::uint32_t> chunks_;
  std::size_t next_ = 0;
};

}  // namespace fuzzing
