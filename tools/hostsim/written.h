// The files an operation wrote in the folders it may write in: each folder's
// files with their sizes and times before the operation, compared after it.
#pragma once

#include <map>
#include <string>
#include <vector>

class WrittenFiles {
 public:
  // `folders` (CP1250, each with its delimiter) as they are now.
  explicit WrittenFiles(std::vector<std::string> folders);
  // The files created or changed since, in folder order (CP1250).
  std::vector<std::string> Since() const;

 private:
  struct Stamp {
    unsigned long long size = 0;
    long long time = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::map<std::string, Stamp> Read(const std::string& folder) const;

  std::vector<std::string> folders_;
  std::vector<std::map<std::string, Stamp>> before_;
};
