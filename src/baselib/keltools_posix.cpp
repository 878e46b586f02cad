/*
 * Reads and changes the process's working directory through POSIX calls; failure gives an empty
 * string or false.
 */
#include <unistd.h>

#include <vector>

#include "baselib/keltools_os.h"

namespace keltools_os {

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (!::getcwd(buffer.data(), buffer.size())) return "";
  return buffer.data();
}

bool ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

}  // namespace keltools_os
