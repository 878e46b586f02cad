// Where the built programs and the library are: beside the test programs.
#pragma once

#include <string>

namespace testing_support {

// Full path of a built program ("hostsim", "dibalcom-sim"), with the
// platform's suffix.
std::string ProgramPath(const std::string& name);
// Full path of the built driver library.
std::string LibraryPath();
// Copies a file; false on failure.
bool CopyFile(const std::string& from, const std::string& to);

}  // namespace testing_support
