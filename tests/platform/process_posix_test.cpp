// A started program and the host's process on POSIX systems: the program's
// standard streams are the null device, as for a program the shell starts
// on Windows, and an ended program let go leaves no zombie behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using platform::env;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Polls until the process has ended; false when it still runs after a
// minute.
bool Ends(platform::ProcessHandle process) {
  for (int i = 0; i < 1200; ++i) {
    if (env().ProcessExited(process)) return true;
    platform::DefaultEnv().Sleep(50);
  }
  return false;
}

// What descriptor `fd` of process `pid` is open on ("" when none).
std::string Descriptor(platform::ProcessHandle pid, int fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[256];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A zombie child of this process under that pid.
bool Zombie(platform::ProcessHandle pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  const std::size_t p = stat.rfind(')');
  if (p == std::string::npos || p + 2 >= stat.size()) return false;
  return stat[p + 2] == 'Z' &&
         std::atol(stat.c_str() + p + 4) == static_cast<long>(::getpid());
}

class PosixProcess : public ::testing::Test {
 protected:
  PosixProcess() {
    EXPECT_TRUE(testing_support::CopyFile(testing_support::ProgramPath("dibalcom-sim"), exe));
  }
  TempDir dir;
  std::string exe = dir / "dibalcom.exe";
};

// A host that reads its own output through a pipe would otherwise wait for
// DibalCom's end to see the pipe's.
TEST_F(PosixProcess, TheStartedProgramsStreamsAreTheNullDevice) {
  std::string ctrl;
  for (int i = 0; i < 22; ++i)
    ctrl += std::string(i == 0 ? "-t dibal.exp" : i == 7 ? "-c rozkaz.txt" : i == 16 ? "-m 1" : "-x") +
            "\r\n";
  WriteFileBytes(dir / "dibctrl.txt", ctrl);
  // This process's output and errors go to a pipe while it starts the program.
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  const int out = ::dup(1), err = ::dup(2);
  ::dup2(pipefd[1], 1);
  ::dup2(pipefd[1], 2);
  platform::ProcessHandle process = platform::kNoProcess;
  const bool started = env().StartProcess(exe, dir.path(), &process);
  ::dup2(out, 1);
  ::dup2(err, 2);
  for (int fd : {out, err, pipefd[0], pipefd[1]}) ::close(fd);
  ASSERT_TRUE(started);
  for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(Descriptor(process, fd), "/dev/null") << fd;
  WriteFileBytes(dir / "rozkaz.txt", "S\r\n\r\n");
  EXPECT_TRUE(Ends(process));
  env().ReleaseProcess(process);
}

TEST_F(PosixProcess, AnEndedProgramLetGoIsReaped) {
  WriteFileBytes(dir / "dibalcom-sim.ini", "exit_at_once=1\r\n");
  platform::ProcessHandle process = platform::kNoProcess;
  ASSERT_TRUE(env().StartProcess(exe, dir.path(), &process));
  ASSERT_TRUE(Ends(process));
  // Kept while it is held: its pid cannot pass to another process.
  EXPECT_TRUE(Zombie(process));
  env().ReleaseProcess(process);
  EXPECT_FALSE(Zombie(process));
}

}  // namespace
