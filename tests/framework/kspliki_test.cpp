// The folders an operation writes in: the write trial, which must never open
// a name that is already there, and the lock file of a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/kspliki.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Every name the trial opens, in order.
class OpenLog : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  platform::FileHandle OpenFile(const std::string& p, bool w, platform::Disposition d,
                                bool r) override {
    opened.push_back(p);
    return EnvWrapper::OpenFile(p, w, d, r);
  }
  std::vector<std::string> opened;
};

std::vector<std::string> Pliki(const std::string& katalog) {
  std::vector<std::string> p;
  for (const auto& e : std::filesystem::directory_iterator(katalog))
    p.push_back(e.path().filename().string());
  std::sort(p.begin(), p.end());
  return p;
}

// The trial's name is never longer than the longest name the operation
// writes in the folder, so a folder whose own files fit the system's path
// limit is not refused because of the trial; and nothing is left behind.
TEST(WriteTrial, ItsNameIsNoLongerThanTheFolderOwnFiles) {
  for (std::size_t najdluzsza : {6u, 9u, 11u, 40u}) {
    SCOPED_TRACE(najdluzsza);
    testing_support::TempDir dir;
    OpenLog log(platform::DefaultEnv());
    {
      platform::ScopedEnv scoped(log);
      EXPECT_TRUE(MoznaZapisac(dir.path(), najdluzsza));
    }
    ASSERT_EQ(log.opened.size(), 1u);
    EXPECT_EQ(log.opened[0].rfind(dir.path(), 0), 0u);
    EXPECT_LE(log.opened[0].size() - dir.path().size(), najdluzsza) << log.opened[0];
    EXPECT_TRUE(Pliki(dir.path()).empty());
  }
}

// A name that is there already (someone's file, a link to some other file
// the host writes) is never opened: the trial takes another name, and the
// file and whatever the link points at keep every byte.
TEST(WriteTrial, ANameThatExistsIsNeverOpened) {
  testing_support::TempDir dir, inny;
  OpenLog log(platform::DefaultEnv());
  {
    platform::ScopedEnv scoped(log);
    ASSERT_TRUE(MoznaZapisac(dir.path(), 9));
  }
  ASSERT_EQ(log.opened.size(), 1u);
  const std::string pierwsza = log.opened[0];
  const std::string cel = inny / "wynik.exp";
  WriteFileBytes(cel, "PLU;1;0;11;DOD\r\n");
  bool link = true;
  try {
    std::filesystem::create_symlink(cel, pierwsza);
  } catch (const std::filesystem::filesystem_error&) {
    link = false;  // no links here: a plain file in the way
    WriteFileBytes(pierwsza, "cudzy plik");
  }
  log.opened.clear();
  {
    platform::ScopedEnv scoped(log);
    EXPECT_TRUE(MoznaZapisac(dir.path(), 9));
  }
  ASSERT_EQ(log.opened.size(), 2u);
  EXPECT_EQ(log.opened[0], pierwsza);
  EXPECT_NE(log.opened[1], pierwsza);
  EXPECT_LE(log.opened[1].size() - dir.path().size(), 9u);
  EXPECT_EQ(ReadFileBytes(cel), "PLU;1;0;11;DOD\r\n");
  if (link) {
    EXPECT_TRUE(std::filesystem::is_symlink(pierwsza));
  } else {
    EXPECT_EQ(ReadFileBytes(pierwsza), "cudzy plik");
  }
  EXPECT_EQ(Pliki(dir.path()).size(), 1u);
}

TEST(WriteTrial, AFolderThatIsNotThereCannotBeWritten) {
  testing_support::TempDir dir;
  EXPECT_FALSE(MoznaZapisac(dir / "brak" + std::string(1, platform::PathDelimiter()), 9));
}

// The lock file binds while it is held, and nobody once it is dropped.
TEST(FolderLock, HeldUntilDropped) {
  testing_support::TempDir dir;
  auto pierwszy = ZajmijKatalog(dir / "x.lck", "zajęty");
  EXPECT_EQ(testing_support::MessageOf([&] { ZajmijKatalog(dir / "x.lck", "zajęty"); }), "zajęty");
  pierwszy.reset();
  EXPECT_EQ(testing_support::MessageOf([&] { ZajmijKatalog(dir / "x.lck", "zajęty"); }),
            testing_support::kNothingRaised);
}

}  // namespace
