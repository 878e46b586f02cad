// Files on POSIX systems that Windows has no such thing as: a FIFO or a
// device under a file's name, and a writer that ignores the share mode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

using platform::Disposition;
using platform::WholeFile;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Only a regular file opens: a FIFO in place of kasa.exp or dibal.exp, with
// a writer at its other end or none, is refused at once as a directory is,
// and so is a device.
TEST(PosixFiles, OnlyARegularFileOpens) {
  TempDir dir;
  const std::string fifo = dir / "kasa.exp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  platform::Env& env = platform::DefaultEnv();
  {
    // A writer that never writes: a read would wait for it for ever.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (bool write : {false, true}) {
      SCOPED_TRACE(write);
      // Opened, it would hold the read below for ever.
      ASSERT_EQ(env.OpenFile(fifo, write, Disposition::OpenAlways, false), platform::kInvalidFile);
      EXPECT_EQ(env.LastError(), platform::err::kAccessDenied);
    }
    std::string bytes;
    EXPECT_EQ(platform::ReadWholeFile(env, fifo, bytes), WholeFile::NotOpened);
    ::close(writer);
  }
  {
    // No writer: an open that waited would wait for one. Should it wait,
    // the other end is opened for it, so that the test ends either way.
    std::atomic<bool> done{false};
    std::thread freeing([&] {
      while (!done) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
        platform::DefaultEnv().Sleep(5);
      }
    });
    std::string bytes;
    EXPECT_EQ(platform::ReadWholeFile(env, fifo, bytes), WholeFile::NotOpened);
    EXPECT_EQ(env.LastError(), platform::err::kAccessDenied);
    done = true;
    freeing.join();
  }
  EXPECT_EQ(env.OpenFile("/dev/null", false, Disposition::OpenExisting, false),
            platform::kInvalidFile);
}

// A program that ignores the share mode (the shop's back office) rewrites
// the file in place while it is read: the read says so rather than answer a
// mix of two versions.
TEST(PosixFiles, AFileRewrittenDuringTheReadIsChanged) {
  class Rewriting : public platform::EnvWrapper {
   public:
    explicit Rewriting(std::string path) : EnvWrapper(platform::DefaultEnv()), path_(std::move(path)) {}
    bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
      if (!rewritten_) {
        rewritten_ = true;
        const int w = ::open(platform::detail::Cp1250ToUtf8(path_).c_str(), O_WRONLY | O_TRUNC);
        const std::string other = "PLU;9;0;9;Inny;1;1;1;1;8;1;T;0;F;F;F;0;;3;DOD\r\n";
        EXPECT_EQ(::write(w, other.data(), other.size()), static_cast<ssize_t>(other.size()));
        ::close(w);
      }
      return target_.ReadFile(f, b, n < 100 ? n : 100, got);
    }

   private:
    std::string path_;
    bool rewritten_ = false;
  };
  TempDir dir;
  const std::string path = dir / "kasa.exp";
  std::string old;
  for (int i = 0; i < 100; ++i) old += "PLU;1;0;1;Stary;1;1;1;1;8;1;T;0;F;F;F;0;;3;DOD\r\n";
  WriteFileBytes(path, old);
  Rewriting env(path);
  std::string bytes;
  EXPECT_EQ(platform::ReadWholeFile(env, path, bytes), WholeFile::Changed);
}

}  // namespace
