// hostsim against the built library: settings in UTF-8 reach the driver as
// CP1250 and its lines come back in UTF-8, with the status column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plugin/parametry.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using testing_support::TempDir;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Runs hostsim with `args` and answers its standard output.
std::string Hostsim(const TempDir& dir, const std::string& args) {
  std::string out = dir / "out.txt";
  std::string cmd = "\"" + testing_support::ProgramPath("hostsim") + "\" \"" +
                    testing_support::LibraryPath() + "\" " + args + " > \"" + out + "\"";
  // cmd.exe drops the outer pair of quotes of a command line.
  if (std::string(MORVANE_EXE_SUFFIX) == ".exe") cmd = "\"" + cmd + "\"";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return testing_support::ReadFileBytes(out);
}

TEST(Hostsim, DrivesTheLibraryLikeAHost) {
  TempDir dir;
  testing_support::WriteFileBytes(
      dir / "host.ini",
      U8(u8"# test host\ntext=Zażółć gęślą\nparam.DibalKatalogDrv=C:\\Wagi ąę\r\n"));
  std::string settings = "--settings \"" + dir / "host.ini" + "\"";

  EXPECT_EQ(Hostsim(dir, "resource " + settings), U8(u8"C:\\Wagi ąę\n"));

  std::string refused = Hostsim(dir, "operation -3 " + settings);
  EXPECT_NE(refused.find(U8(u8"  error  Podczas wykonywania operacji 'import sprzedaży' wystąpił "
                            u8"błąd:\n  error  Urządzenie nie obsługuje zleconego typu operacji\n")),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find(U8(u8"result: 0\ntext: Zażółć gęślą\n")), std::string::npos) << refused;

  std::string test = Hostsim(dir, "operation -1 " + settings);
  EXPECT_NE(test.find(U8(u8"  info   Waga nie obsługuje testu połączenia!")), std::string::npos)
      << test;
  EXPECT_NE(test.find("[OK]\n"), std::string::npos) << test;

  std::string catalogue = Hostsim(dir, "catalogue");
  EXPECT_NE(catalogue.find(U8(u8"list: 0=7 bitów  1=8 bitów\n")), std::string::npos);
}

// hostsim prints the catalogue's defaults as a settings file, and reads
// that file back: the device's shared resource is then the default DibalCom
// folder.
TEST(Hostsim, PrintsTheDefaultsAsASettingsFile) {
  TempDir dir;
  std::string defaults = Hostsim(dir, "defaults");
  std::string expected = "# The driver's parameters with their defaults\n";
  for (const auto& [key, value] : DomyslneParametry()) expected += "param." + key + "=" + value + "\n";
  EXPECT_EQ(defaults, expected);
  testing_support::WriteFileBytes(dir / "host.ini", defaults);
  EXPECT_EQ(Hostsim(dir, "resource --settings \"" + dir / "host.ini" + "\""), "C:\\Program Files\\Dibalcom\n");
}

// Polish letters given on the command line reach the driver as they do
// from the settings file. A Windows command line is text: the test hands it
// over in the ANSI code page (CP1250 under the Polish locale), other
// systems take the UTF-8 bytes.
TEST(Hostsim, SettingsOnTheCommandLineKeepPolishLetters) {
  TempDir dir;
  const bool windows = std::string(MORVANE_EXE_SUFFIX) == ".exe";
  const std::string value = windows ? "C:\\Wagi ąęŁ Ź" : U8(u8"C:\\Wagi ąęŁ Ź");
  EXPECT_EQ(Hostsim(dir, "resource --set \"param.DibalKatalogDrv=" + value + "\""),
            U8(u8"C:\\Wagi ąęŁ Ź\n"));
  const std::string text = windows ? "text=Zażółć gęślą" : U8(u8"text=Zażółć gęślą");
  std::string refused = Hostsim(dir, "operation -3 --set \"" + text + "\"");
  EXPECT_NE(refused.find(U8(u8"result: 0\ntext: Zażółć gęślą\n")), std::string::npos) << refused;
}

}  // namespace
