// The files of an export that other programs take over: where they land
// under Polish folder names, and how a disk that does not take them is
// reported instead of an export that seems to have worked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/ksaction.h"
#include "platform/platform.h"
#include "scale/scale_host.h"
#include "support/fault_env.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FaultEnv;
using testing_support::FaultKind;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

const char* const kPlik =
    "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD;;7\r\n"
    "PLU;3;0;124;Bułka;50;40;45;55;8;1;F;0;F;F;F;0;;3;CEN\r\n";

class HandoverFiles : public ::testing::Test, public scale_test::ScaleHost {
 protected:
  HandoverFiles() {
    Set({{"DibalKodyKD", "0"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"},
         {"DibalSeria", "M"}, {"DibalPort", "0"}});
  }
  int Operacja() {
    int typ = 0;
    char tekst[kHostBufferSize] = "";
    return SerKasOperacja(&lib, 1, &typ, tekst, -2, 0);
  }
  std::vector<std::string> Bledy() const { return host.BledyOkna(); }
  std::string Bledy1() const {
    std::string all;
    for (const std::string& b : Bledy()) all += b + "\n";
    return all;
  }
};

// The folders the user named with Polish letters are the ones the driver
// reads and writes, on every system.
TEST_F(HandoverFiles, PolishFolderNamesAreTheUsersFolders) {
  const char d = platform::PathDelimiter();
  const fs::path shop = fs::path(dir.path()) / fs::path(u8"Sklep Żabka");
  fs::create_directory(shop);
  {
    std::ofstream out(shop / "kasa.exp", std::ios::binary);
    out << kPlik;
  }
  const fs::path scale = fs::path(dir.path()) / fs::path(u8"Wagi Łódź") / fs::path(u8"Dział mięsny");
  fs::create_directories(scale);
  host.Katalog = dir.path() + "Sklep Żabka" + d;
  Set({{"DibalKatalogDrv", dir.path() + "Wagi Łódź" + d + "Dział mięsny"}});
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(Bledy1(), "");
  EXPECT_TRUE(fs::exists(scale / "dibal.exp"));
  EXPECT_GT(fs::file_size(scale / "dibal.exp"), 0u);
  EXPECT_TRUE(fs::exists(shop / "wynik.exp"));
  EXPECT_TRUE(fs::exists(shop / "ARCH2.EXP"));
}

// A failure the disk reports late (on the flush or the close), or a write
// the system answers short without a reason, ends the export with an error
// naming the full disk; the host is not asked to store a result.
TEST_F(HandoverFiles, ADiskThatDoesNotTakeTheFilesIsAnError) {
  WriteFileBytes(dir / "kasa.exp", kPlik);
  ASSERT_EQ(Operacja(), 0);
  ASSERT_EQ(Bledy1(), "");
  const std::string dibal = ReadFileBytes(kat + "dibal.exp");
  const std::string wynik = ReadFileBytes(dir / "wynik.exp");
  // The next export would write other records.
  WriteFileBytes(kat + "dibal.exp", "stary plik");
  WriteFileBytes(dir / "wynik.exp", "PLU;9;0;9;AKT\r\n");

  const std::string full = "Message: " + platform::env().ErrorText(platform::err::kDiskFull);
  const std::string success = "Message: " + platform::env().ErrorText(0);
  const struct {
    const char* what;
    FaultKind kind;
    int n;
    const char* file;
    bool silent;
    bool recordsKept;
  } cases[] = {
      {"records flushed", FaultKind::Flush, 1, "dibal.tmp", false, true},
      {"records closed", FaultKind::Close, 1, "dibal.tmp", false, true},
      {"result flushed", FaultKind::Flush, 1, "wynik", false, false},
      {"result closed", FaultKind::Close, 1, "wynik", false, false},
      {"archive written short without a reason", FaultKind::Write, 1, "", true, true},
  };
  FaultEnv faults(platform::DefaultEnv());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "kasa.exp", kPlik);
    host.Linie.clear();
    const int stores = host.Wywolania[16];
    faults.FailAt(c.kind, c.n, c.file);
    faults.SetSilentShortWrite(c.silent);
    {
      platform::ScopedEnv scoped(faults);
      EXPECT_EQ(Operacja(), 0);
    }
    EXPECT_TRUE(faults.Fired());
    const std::string errors = Bledy1();
    EXPECT_NE(errors.find(full), std::string::npos) << errors;
    EXPECT_EQ(errors.find(success), std::string::npos) << errors;
    EXPECT_EQ(host.Wywolania[16], stores);
    // What the other programs find is what they found before.
    EXPECT_EQ(ReadFileBytes(dir / "wynik.exp"), "PLU;9;0;9;AKT\r\n");
    if (c.recordsKept) {
      EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"), "stary plik");
    } else {
      EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"), dibal);
    }
    WriteFileBytes(kat + "dibal.exp", "stary plik");
  }
  faults.FailAt(FaultKind::Write, 0);
  faults.SetSilentShortWrite(false);
  host.Linie.clear();
  WriteFileBytes(dir / "kasa.exp", kPlik);
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(Bledy1(), "");
  EXPECT_EQ(ReadFileBytes(dir / "wynik.exp"), wynik);
}

}  // namespace
