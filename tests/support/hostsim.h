// hostsim run on the built library as an integrator runs it: one command
// line, its exit code and both output streams.
#pragma once

#include <string>

namespace testing_support {

struct HostsimRun {
  int code = -1;    // hostsim's exit code
  std::string out;  // standard output (UTF-8)
  std::string err;  // standard error (UTF-8)
};

// Runs hostsim on the built library with `args` (quoted where they need
// it); its output goes through files in the folder `dir`.
HostsimRun RunHostsim(const std::string& dir, const std::string& args);
// The same with another library path in place of the built library.
HostsimRun RunHostsimOn(const std::string& library, const std::string& dir,
                        const std::string& args);

}  // namespace testing_support
