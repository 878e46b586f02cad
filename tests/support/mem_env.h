// An environment whose files and directories live in memory: the same
// answers and error codes as the real file system (share modes included),
// without a disk. Fuzz targets and tests run whole operations on it
// thousands of times a second; time and everything else go to the target.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/platform.h"

namespace testing_support {

class MemEnv : public platform::EnvWrapper {
 public:
  MemEnv() : MemEnv(platform::DefaultEnv()) {}
  explicit MemEnv(platform::Env& target) : EnvWrapper(target) {}

  // The contents of a file, written or read past the file calls (and their
  // share modes); Get answers "" for a missing file.
  void Put(const std::string& path, const std::string& bytes);
  std::string Get(const std::string& path) const;
  bool Has(const std::string& path) const { return files_.count(Key(path)) != 0; }
  void Remove(const std::string& path) { files_.erase(Key(path)); }

  platform::FileHandle OpenFile(const std::string& path, bool write, platform::Disposition d,
                                bool randomAccess) override;
  bool ReadFile(platform::FileHandle f, void* buffer, std::uint32_t size,
                std::uint32_t* read) override;
  bool WriteFile(platform::FileHandle f, const void* data, std::uint32_t size,
                 std::uint32_t* written) override;
  bool SeekFile(platform::FileHandle f, std::int64_t offset, platform::SeekFrom from,
                std::uint64_t* position) override;
  bool FileSize(platform::FileHandle f, std::uint64_t* size) override;
  bool FlushFile(platform::FileHandle f) override;
  bool SetEndOfFile(platform::FileHandle f) override;
  bool CloseFile(platform::FileHandle f) override;

  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool ReplaceFile(const std::string& from, const std::string& to) override;
  bool CreateDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;

  std::uint32_t LastError() override { return lastError_; }
  void SetLastError(std::uint32_t code) override { lastError_ = code; }

 private:
  struct File {
    std::string data;
    int readers = 0;
    bool writer = false;
  };
  struct Handle {
    std::shared_ptr<File> file;
    std::uint64_t position = 0;
    bool write = false;
  };

  // Paths compare with either delimiter and without trailing ones.
  static std::string Key(const std::string& path);
  static std::string Parent(const std::string& key);
  bool Fail(std::uint32_t code);
  // Sets the error of a missing name: the file, or a folder on its way.
  bool Missing(const std::string& key);
  bool Busy(const std::string& key) const;
  Handle* Find(platform::FileHandle f);

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> directories_;
  std::map<platform::FileHandle, Handle> handles_;
  platform::FileHandle next_ = 1;
  std::uint32_t lastError_ = 0;
};

}  // namespace testing_support
