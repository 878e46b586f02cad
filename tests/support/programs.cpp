#include "support/programs.h"

#include <filesystem>

#include "platform/platform.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {
std::string OutDir() {
  // The test programs run with their own folder as the working directory.
  return platform::WithTrailingDelimiter(fs::current_path().string());
}
}  // namespace

std::string ProgramPath(const std::string& name) { return OutDir() + name + MORVANE_EXE_SUFFIX; }

std::string LibraryPath() { return OutDir() + MORVANE_LIBRARY_NAME; }

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::permissions(fs::path(to), fs::perms::owner_all, fs::perm_options::add, ec);
  return true;
}

}  // namespace testing_support
