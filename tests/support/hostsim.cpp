/*
 * Builds one shell command that runs hostsim with both streams sent to files in the given folder,
 * waits for it, and reads the files back into the result. A later run in the same folder
 * overwrites them.
 */
#include "support/hostsim.h"

#include <cstdlib>

#include "platform/platform.h"
#include "support/files.h"
#include "support/programs.h"

namespace testing_support {

HostsimRun RunHostsimOn(const std::string& library, const std::string& dir,
                        const std::string& args) {
  const char d = platform::PathDelimiter();
  const std::string out = dir + d + "hostsim.out", err = dir + d + "hostsim.err";
  std::string cmd = "\"" + ProgramPath("hostsim") + "\" \"" + library + "\" " + args + " > \"" +
                    out + "\" 2> \"" + err + "\"";
  // cmd.exe drops the outer pair of quotes of a command line.
  if (std::string(MORVANE_EXE_SUFFIX) == ".exe") cmd = "\"" + cmd + "\"";
  HostsimRun run;
  run.code = std::system(cmd.c_str());
#ifdef WEXITSTATUS
  // On POSIX, system() answers a wait status, not the exit code: on Linux exit code 3 arrives as
  // 768. The -1 of a failed start is kept as it is.
  if (run.code != -1) run.code = WEXITSTATUS(run.code);
#endif
  run.out = ReadFileBytes(out);
  run.err = ReadFileBytes(err);
  return run;
}

HostsimRun RunHostsim(const std::string& dir, const std::string& args) {
  return RunHostsimOn(LibraryPath(), dir, args);
}

}  // namespace testing_support
