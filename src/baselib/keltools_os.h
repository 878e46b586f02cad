// The process's current directory, which the platform layer does not carry.
#pragma once

#include <string>

namespace keltools_os {

std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

}  // namespace keltools_os
