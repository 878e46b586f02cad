/*
 * Finds the files a run created or changed by recording size and modification time per folder at
 * construction and comparing them with a second reading in Since.
 */
#include "written.h"

#include <filesystem>
#include <system_error>

#include "cp1250.h"
#include "driver.h"
#include "platform/platform.h"

WrittenFiles::WrittenFiles(std::vector<std::string> folders) {
  for (std::string& f : folders) {
    bool seen = f.empty();
    for (const std::string& g : folders_) seen = seen || g == f;
    if (seen) continue;
    // before_ and folders_ grow together, so one index serves both; f is read before it is moved.
    before_.push_back(Read(f));
    folders_.push_back(std::move(f));
  }
}

std::map<std::string, WrittenFiles::Stamp> WrittenFiles::Read(const std::string& folder) const {
  std::map<std::string, Stamp> files;
  // A folder that cannot be opened yields an empty map, not an exception.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(Cp1250Path(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    Stamp s;
    s.size = it->file_size(e);
    s.time = static_cast<long long>(it->last_write_time(e).time_since_epoch().count());
    const std::string name = it->path().filename().string();
    files[platform::PathDelimiter() == '\\' ? name : Utf8ToCp1250(name)] = s;
  }
  return files;
}

std::vector<std::string> WrittenFiles::Since() const {
  std::vector<std::string> written;
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    for (const auto& [name, stamp] : Read(folders_[i])) {
      // Deleted files are not reported, since only names present now are looked up.
      auto was = before_[i].find(name);
      if (was == before_[i].end() || !(was->second == stamp)) written.push_back(folders_[i] + name);
    }
  }
  return written;
}
