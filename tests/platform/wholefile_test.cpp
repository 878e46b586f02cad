// Whole files read and written in one call: every byte, what failed and
// why, and a file that another program rewrote while it was read.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

using platform::WholeFile;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The system, with reads cut to `most` bytes, a read that fails after
// `readsBeforeFailure` good ones, and a time of change that moves on every
// look when `moving` (as when another program writes the file meanwhile).
class TrialEnv : public platform::EnvWrapper {
 public:
  TrialEnv() : EnvWrapper(platform::DefaultEnv()) {}
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
    if (readsBeforeFailure == 0) {
      SetLastError(platform::err::kDiskFull);
      *got = 0;
      return false;
    }
    --readsBeforeFailure;
    return target_.ReadFile(f, b, n < most ? n : most, got);
  }
  bool WriteFile(platform::FileHandle f, const void* b, std::uint32_t n,
                 std::uint32_t* written) override {
    if (failWrites) {
      SetLastError(platform::err::kDiskFull);
      *written = 0;
      return false;
    }
    return target_.WriteFile(f, b, n, written);
  }
  bool FileVersionOf(platform::FileHandle f, platform::FileVersion* v) override {
    if (!target_.FileVersionOf(f, v)) return false;
    if (moving) v->changed += ++looks;
    return true;
  }
  std::uint32_t most = 1u << 31;
  int readsBeforeFailure = -1;  // never
  bool failWrites = false;
  bool moving = false;
  int looks = 0;
};

TEST(PlatformWholeFile, EveryByteGoesAndComesBack) {
  std::string large(300000, 'x');
  for (std::size_t i = 0; i < large.size(); i += 77) large[i] = static_cast<char>(i % 256);
  TempDir dir;
  for (const std::string& bytes : {std::string(), std::string("a\0\r\nb", 5), large}) {
    for (std::uint32_t most : {1u << 31, 1000u, 1u}) {
      if (most == 1 && bytes.size() > 10) continue;
      SCOPED_TRACE(testing::Message() << bytes.size() << " bytes, reads of at most " << most);
      TrialEnv env;
      env.most = most;
      EXPECT_EQ(platform::WriteWholeFile(env, dir / "f.bin", bytes), WholeFile::Ok);
      EXPECT_TRUE(ReadFileBytes(dir / "f.bin") == bytes);
      std::string read = "left from before";
      EXPECT_EQ(platform::ReadWholeFile(env, dir / "f.bin", read), WholeFile::Ok);
      EXPECT_TRUE(read == bytes);
    }
  }
  // A shorter file replaces a longer one whole.
  TrialEnv env;
  EXPECT_EQ(platform::WriteWholeFile(env, dir / "f.bin", "short"), WholeFile::Ok);
  EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "short");
}

// Each failure is told apart, with the system's reason of the step that
// failed (not of the close after it).
TEST(PlatformWholeFile, WhatFailedAndWhy) {
  TempDir dir;
  WriteFileBytes(dir / "f.txt", std::string(5000, 'k'));
  std::string bytes;
  {
    TrialEnv env;
    EXPECT_EQ(platform::ReadWholeFile(env, dir / "missing.txt", bytes), WholeFile::NotOpened);
    EXPECT_EQ(env.LastError(), platform::err::kFileNotFound);
    EXPECT_EQ(platform::ReadWholeFile(env, dir.path(), bytes), WholeFile::NotOpened);
  }
  {
    TrialEnv env;
    env.most = 1000;
    env.readsBeforeFailure = 2;
    EXPECT_EQ(platform::ReadWholeFile(env, dir / "f.txt", bytes), WholeFile::NotRead);
    EXPECT_EQ(env.LastError(), platform::err::kDiskFull);
    EXPECT_EQ(bytes, std::string(2000, 'k'));
  }
  {
    TrialEnv env;
    env.moving = true;
    EXPECT_EQ(platform::ReadWholeFile(env, dir / "f.txt", bytes), WholeFile::Changed);
  }
  {
    TrialEnv env;
    env.failWrites = true;
    EXPECT_EQ(platform::WriteWholeFile(env, dir / "w.txt", "abc"), WholeFile::NotWritten);
    EXPECT_EQ(env.LastError(), platform::err::kDiskFull);
  }
  // A file another writer holds can be neither read nor written.
  platform::Env& env = platform::DefaultEnv();
  const platform::FileHandle held =
      env.OpenFile(dir / "f.txt", true, platform::Disposition::OpenExisting, false);
  ASSERT_NE(held, platform::kInvalidFile);
  EXPECT_EQ(platform::ReadWholeFile(env, dir / "f.txt", bytes), WholeFile::NotOpened);
  EXPECT_EQ(env.LastError(), platform::err::kSharingViolation);
  EXPECT_EQ(platform::WriteWholeFile(env, dir / "f.txt", "x"), WholeFile::NotOpened);
  env.CloseFile(held);
  EXPECT_EQ(ReadFileBytes(dir / "f.txt"), std::string(5000, 'k'));
}

}  // namespace
