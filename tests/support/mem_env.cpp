/*
 * A file system held in maps: files_ leads from a normalised path to a shared File, directories_
 * holds the folders, and handles_ ties each open handle to its File, position and access. Calls by
 * path normalise it through Key first, and calls by handle go through Find. Failures leave their
 * code in lastError_ and answer false or an invalid handle. The writer flag and reader count of a
 * File, set on open and released on close, decide whether it can be opened again, renamed,
 * replaced or deleted.
 */
#include "support/mem_env.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

namespace err = platform::err;

// Makes the different spellings of one path a single map key: "C:\dir\" becomes "C:/dir". A lone
// "/" keeps its slash, while "C:\" becomes "C:". Letter case is kept, so names differing in case
// are different files.
std::string MemEnv::Key(const std::string& path) {
  std::string k = path;
  std::replace(k.begin(), k.end(), '\\', '/');
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  return k;
}

// An empty answer means there is no folder to look up: the key is a bare name, sits directly under
// "/", or sits directly on a drive. Callers therefore check directories_ only for a non-empty
// parent.
std::string MemEnv::Parent(const std::string& key) {
  std::string::size_type slash = key.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::string();
  std::string parent = key.substr(0, slash);
  // "C:" is a drive, which always exists.
  if (parent.size() == 2 && parent[1] == ':') return std::string();
  return parent;
}

bool MemEnv::Fail(std::uint32_t code) {
  lastError_ = code;
  return false;
}

// Chooses the error for an absent path by its parent: with "a" present, "a/x" is a missing file,
// while "b/x" without "b" is a missing path. The answer is false in both cases, so callers can
// return it directly.
bool MemEnv::Missing(const std::string& key) {
  const std::string parent = Parent(key);
  return Fail(parent.empty() || directories_.count(parent) ? err::kFileNotFound
                                                           : err::kPathNotFound);
}

bool MemEnv::Busy(const std::string& key) const {
  auto i = files_.find(key);
  return i != files_.end() && (i->second->writer || i->second->readers > 0);
}

MemEnv::Handle* MemEnv::Find(platform::FileHandle f) {
  auto i = handles_.find(f);
  if (i == handles_.end()) {
    lastError_ = err::kInvalidHandle;
    return nullptr;
  }
  return &i->second;
}

void MemEnv::Put(const std::string& path, const std::string& bytes) {
  // An existing File is kept and only its data changed, so handles already open on it see the new
  // bytes. Neither parent folders nor sharing are checked here.
  auto& file = files_[Key(path)];
  if (!file) file = std::make_shared<File>();
  file->data = bytes;
}

std::string MemEnv::Get(const std::string& path) const {
  auto i = files_.find(Key(path));
  return i == files_.end() ? std::string() : i->second->data;
}

platform::FileHandle MemEnv::OpenFile(const std::string& path, bool write,
                                      platform::Disposition d, bool) {
  const std::string key = Key(path);
  // A folder is refused before anything else, whatever the disposition.
  if (directories_.count(key)) {
    Fail(err::kAccessDenied);
    return platform::kInvalidFile;
  }
  auto i = files_.find(key);
  if (i != files_.end() && d == platform::Disposition::CreateNew) {
    Fail(err::kFileExists);
    return platform::kInvalidFile;
  }
  if (i == files_.end()) {
    const std::string parent = Parent(key);
    // The file is absent here. Opening an existing one fails, and so does creating one in a folder
    // that is not there; Missing picks the code for both.
    if (d == platform::Disposition::OpenExisting || (!parent.empty() && !directories_.count(parent))) {
      Missing(key);
      return platform::kInvalidFile;
    }
    i = files_.emplace(key, std::make_shared<File>()).first;
  }
  File& file = *i->second;
  // Others may read, nobody else may write.
  if (file.writer || (write && file.readers > 0)) {
    // One writer or several readers, never both. A file created just above has neither, so a
    // refused open leaves no new entry behind.
    Fail(err::kSharingViolation);
    return platform::kInvalidFile;
  }
  if (write)
    file.writer = true;
  else
    ++file.readers;
  // Emptied only after the sharing check, so a refused open leaves the data alone.
  if (d == platform::Disposition::CreateAlways) file.data.clear();
  // Numbers only go up, so a closed handle is not mistaken for a later one.
  const platform::FileHandle h = next_++;
  handles_[h] = Handle{i->second, 0, write};
  lastError_ = 0;
  return h;
}

bool MemEnv::ReadFile(platform::FileHandle f, void* buffer, std::uint32_t size,
                      std::uint32_t* read) {
  if (read) *read = 0;
  Handle* h = Find(f);
  if (!h) return false;
  const std::string& data = h->file->data;
  std::uint64_t n = 0;
  // At or past the end the read succeeds with 0 bytes. With 10 bytes, position 8 and size 4, it
  // gives 2.
  if (h->position < data.size()) n = std::min<std::uint64_t>(size, data.size() - h->position);
  if (n) std::memcpy(buffer, data.data() + h->position, static_cast<std::size_t>(n));
  h->position += n;
  if (read) *read = static_cast<std::uint32_t>(n);
  return true;
}

bool MemEnv::WriteFile(platform::FileHandle f, const void* data, std::uint32_t size,
                       std::uint32_t* written) {
  if (written) *written = 0;
  Handle* h = Find(f);
  if (!h) return false;
  if (!h->write) return Fail(err::kAccessDenied);
  std::string& d = h->file->data;
  const std::size_t at = static_cast<std::size_t>(h->position);
  // A write past the end fills the gap with zeros: 3 bytes of data, position 5 and 2 bytes written
  // make 7, with bytes 3 and 4 zero. A write inside the data does not shorten it.
  if (d.size() < at + size) d.resize(at + size, '\0');
  if (size) std::memcpy(&d[at], data, size);
  h->position += size;
  if (written) *written = size;
  return true;
}

bool MemEnv::SeekFile(platform::FileHandle f, std::int64_t offset, platform::SeekFrom from,
                      std::uint64_t* position) {
  Handle* h = Find(f);
  if (!h) return false;
  std::int64_t base = from == platform::SeekFrom::Begin     ? 0
                      : from == platform::SeekFrom::Current ? static_cast<std::int64_t>(h->position)
                                                            : static_cast<std::int64_t>(h->file->data.size());
  // Only a position before the start is refused, and the old one is then kept. Going past the end
  // is allowed and does not grow the file until something is written or the end is set there.
  if (base + offset < 0) return Fail(err::kInvalidParameter);
  h->position = static_cast<std::uint64_t>(base + offset);
  if (position) *position = h->position;
  return true;
}

bool MemEnv::FileSize(platform::FileHandle f, std::uint64_t* size) {
  Handle* h = Find(f);
  if (!h) return false;
  *size = h->file->data.size();
  return true;
}

bool MemEnv::FlushFile(platform::FileHandle f) { return Find(f) != nullptr; }

bool MemEnv::SetEndOfFile(platform::FileHandle f) {
  Handle* h = Find(f);
  if (!h) return false;
  if (!h->write) return Fail(err::kAccessDenied);
  // The handle's position becomes the length, so callers seek first. It cuts the file or extends
  // it with zeros.
  h->file->data.resize(static_cast<std::size_t>(h->position), '\0');
  return true;
}

bool MemEnv::CloseFile(platform::FileHandle f) {
  Handle* h = Find(f);
  if (!h) return false;
  // Gives back the share taken by OpenFile, without which the file would stay busy. The handle is
  // erased last because `h` points into handles_.
  if (h->write)
    h->file->writer = false;
  else
    --h->file->readers;
  handles_.erase(f);
  return true;
}

bool MemEnv::FileExists(const std::string& path) {
  return !path.empty() && files_.count(Key(path)) != 0;
}

bool MemEnv::DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  const std::string key = Key(path);
  return key == "/" || (key.size() == 2 && key[1] == ':') || directories_.count(key) != 0;
}

bool MemEnv::DeleteFile(const std::string& path) {
  const std::string key = Key(path);
  if (directories_.count(key)) return Fail(err::kAccessDenied);
  if (!files_.count(key)) return Missing(key);
  // An open file cannot be deleted, so no handle is left on a File without a name.
  if (Busy(key)) return Fail(err::kSharingViolation);
  files_.erase(key);
  return true;
}

bool MemEnv::RenameFile(const std::string& from, const std::string& to) {
  const std::string a = Key(from), b = Key(to);
  if (!files_.count(a)) return Missing(a);
  // An existing target is refused, and so is a rename to the same name, since the source itself is
  // then found there.
  if (files_.count(b) || directories_.count(b)) return Fail(err::kAlreadyExists);
  if (Busy(a)) return Fail(err::kSharingViolation);
  const std::string parent = Parent(b);
  if (!parent.empty() && !directories_.count(parent)) return Fail(err::kPathNotFound);
  // Both names share the File for a moment, then the old one goes; the bytes are not copied.
  files_[b] = files_[a];
  files_.erase(a);
  return true;
}

bool MemEnv::ReplaceFile(const std::string& from, const std::string& to) {
  const std::string a = Key(from), b = Key(to);
  if (!files_.count(a)) return Missing(a);
  if (Busy(a)) return Fail(err::kSharingViolation);
  // A busy target answers access denied, while a busy source answers a sharing violation.
  if (directories_.count(b) || Busy(b)) return Fail(err::kAccessDenied);
  const std::string parent = Parent(b);
  if (!parent.empty() && !directories_.count(parent)) return Fail(err::kPathNotFound);
  // Without this, the erase below would remove the only entry and lose the file.
  if (a == b) return true;
  files_[b] = files_[a];
  files_.erase(a);
  return true;
}

bool MemEnv::CreateDirectory(const std::string& path) {
  const std::string key = Key(path);
  if (DirectoryExists(key) || files_.count(key)) return Fail(err::kAlreadyExists);
  const std::string parent = Parent(key);
  // Folders are made one level at a time: "a/b" needs "a" first.
  if (!parent.empty() && !directories_.count(parent)) return Fail(err::kPathNotFound);
  directories_.insert(key);
  return true;
}

bool MemEnv::RemoveDirectory(const std::string& path) {
  const std::string key = Key(path);
  if (!directories_.count(key)) return Missing(key);
  // The added slash keeps neighbours apart: for "a" the prefix "a/" matches "a/x" but not "ab/x".
  // Any file or folder below, at whatever depth, blocks the removal.
  const std::string inside = key + "/";
  for (const auto& f : files_)
    if (f.first.compare(0, inside.size(), inside) == 0) return Fail(err::kAlreadyExists);
  for (const auto& d : directories_)
    if (d.compare(0, inside.size(), inside) == 0) return Fail(err::kAlreadyExists);
  directories_.erase(key);
  return true;
}

}  // namespace testing_support
