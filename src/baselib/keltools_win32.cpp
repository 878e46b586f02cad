/*
 * Reads and changes the process's working directory through the ANSI Win32 calls; an empty string
 * or false reports failure.
 */
#include <windows.h>

#include "baselib/keltools_os.h"

namespace keltools_os {

std::string CurrentDirectory() {
  char buffer[MAX_PATH + 1] = {};
  DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n > MAX_PATH) return "";
  return std::string(buffer, n);
}

bool ChangeDirectory(const std::string& path) { return ::SetCurrentDirectoryA(path.c_str()) != 0; }

}  // namespace keltools_os
