// hostsim against the built library: settings in UTF-8 reach the driver as
// CP1250 and its lines come back in UTF-8, with the status column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "plugin/parametry.h"
#include "support/files.h"
#include "support/hostsim.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using testing_support::TempDir;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Runs hostsim with `args`, expecting exit code `code`; answers its
// standard output.
std::string Hostsim(const TempDir& dir, const std::string& args, int code = 0) {
  testing_support::HostsimRun run = testing_support::RunHostsim(dir.path(), args);
  EXPECT_EQ(run.code, code) << args << "\n" << run.out << run.err;
  return run.out;
}

TEST(Hostsim, DrivesTheLibraryLikeAHost) {
  TempDir dir;
  testing_support::WriteFileBytes(
      dir / "host.ini",
      U8(u8"# test host\ntext=Zażółć gęślą\nparam.DibalKatalogDrv=C:\\Wagi ąę\r\n"));
  std::string settings = "--settings \"" + dir / "host.ini" + "\"";

  EXPECT_EQ(Hostsim(dir, "resource " + settings), U8(u8"C:\\Wagi ąę\n"));

  std::string refused = Hostsim(dir, "operation -3 " + settings, 1);
  EXPECT_NE(refused.find(U8(u8"  error  Podczas wykonywania operacji 'import sprzedaży' wystąpił "
                            u8"błąd:\n  error  Urządzenie nie obsługuje zleconego typu operacji\n")),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find(U8(u8"wynik operacji: 0\ntekst: Zażółć gęślą\n")), std::string::npos) << refused;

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
  std::string refused = Hostsim(dir, "operation -3 --set \"" + text + "\"", 1);
  EXPECT_NE(refused.find(U8(u8"wynik operacji: 0\ntekst: Zażółć gęślą\n")), std::string::npos) << refused;
}

// The exit code says how a run went, for a script that calls hostsim:
// errors shown, a wrong call, a library that does not load, an operation
// the driver did not carry out; an operation's closing line says it in
// words, and names the files the operation wrote.
TEST(Hostsim, ExitCodeSaysHowTheRunWent) {
  TempDir dir;
  // The DibalCom folder apart from hostsim's own output files.
  const std::string kat = dir / "Dibalcom";
  platform::env().CreateDirectory(kat);
  testing_support::WriteFileBytes(dir / "ok.ini", "param.DibalKatalogDrv=" + kat + "\n");
  const std::string ok = " --settings \"" + dir / "ok.ini" + "\"";
  testing_support::WriteFileBytes(dir / "tcp.ini",
                                  "param.DibalKatalogDrv=" + kat + "\nparam.DibalPort=10\n");
  const std::string ctrl =
      U8(u8"zapisany plik: ") + kat + platform::PathDelimiter() + "dibctrl.txt\n";
  const std::string success = U8(u8"Koniec: operacja się powiodła (bez wierszy błędu); kod wyjścia 0\n");
  const std::string failure = U8(u8"Koniec: operacja się nie powiodła albo nie wszystko się udało "
                                 u8"(wiersze błędu powyżej); kod wyjścia 1\n");
  struct Case {
    std::string args;
    int code;
    std::string closing;  // the last lines; "" for a run that reaches no operation
  } cases[] = {
      {"operation -1", 0, success},
      {"operation -3", 1, failure},                      // refused: an error line
      {"operation -8 --set param.DibalPort=0" + ok, 1, failure},  // no control file for PLIK
      {"operation -8 --set param.DibalPort=10" + ok, 0, ctrl + success},
      // A --set wins over the settings file wherever it stands.
      {"operation -8 --set param.DibalPort=0 --settings \"" + dir / "tcp.ini" + "\"", 1, failure},
      {"operation -1 --set session=1", 4,
       U8(u8"Koniec: sterownik nie wykonał operacji (wynik 1 zamiast 0); kod wyjścia 4\n")},
      {"operation", 2, ""},
      {"operation x", 2, ""},
      {"no-such-command", 2, ""},
      {"resource --set nonsense", 2, ""},
      {"resource --settings \"" + dir / "missing.ini" + "\"", 2, ""},
  };
  for (const Case& c : cases) {
    platform::env().DeleteFile(kat + platform::PathDelimiter() + "dibctrl.txt");
    const std::string out = Hostsim(dir, c.args, c.code);
    if (c.closing.empty()) {
      EXPECT_EQ(out.find("Koniec:"), std::string::npos) << c.args << "\n" << out;
      continue;
    }
    ASSERT_GE(out.size(), c.closing.size()) << c.args << "\n" << out;
    EXPECT_EQ(out.substr(out.size() - c.closing.size()), c.closing) << c.args << "\n" << out;
    EXPECT_EQ(out.find("result:"), std::string::npos) << out;
  }
  const testing_support::HostsimRun none =
      testing_support::RunHostsimOn(dir / "none.dll", dir.path(), "operation -1");
  EXPECT_EQ(none.code, 3) << none.err;
}

// --version names the project's version, --help the exit codes.
TEST(Hostsim, TellsItsVersionAndExitCodes) {
  TempDir dir;
  testing_support::HostsimRun version = testing_support::RunHostsim(dir.path(), "--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "hostsim " MORVANE_VERSION "\n");
  testing_support::HostsimRun help = testing_support::RunHostsim(dir.path(), "--help");
  EXPECT_EQ(help.code, 0);
  for (const std::string& line : {U8(u8"kody wyjścia:\n"), std::string("  124  "), U8(u8"  4    sterownik nie wykonał"),
                                  U8(u8"  5    przy check: eksport by się powiódł, ale")})
    EXPECT_NE(help.out.find(line), std::string::npos) << help.out;
}

// A library that does not load is named with the system's reason, not with
// the text of "no error".
TEST(Hostsim, NamesWhyTheLibraryDoesNotLoad) {
  TempDir dir;
  const std::string library = dir / "brak.dll";
  testing_support::HostsimRun run = testing_support::RunHostsimOn(library, dir.path(), "operation -1");
  EXPECT_EQ(run.code, 3);
  const std::string prefix = U8(u8"hostsim: nie można załadować ") + library + ": ";
  ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  const std::string reason = run.err.substr(prefix.size());
  EXPECT_GT(reason.size(), 2u) << run.err;
  EXPECT_EQ(reason.find(platform::detail::Cp1250ToUtf8(platform::DefaultEnv().ErrorText(0))), std::string::npos)
      << run.err;
}

// A host answers a parameter it holds no value for with the catalogue's
// default, as after installation; a key the catalogue lacks is a warning,
// and a settings file that is not UTF-8 is refused, naming its line.
TEST(Hostsim, SettingsAsAHostHoldsThem) {
  TempDir dir;
  testing_support::HostsimRun defaults = testing_support::RunHostsim(dir.path(), "resource");
  EXPECT_EQ(defaults.code, 0);
  EXPECT_EQ(defaults.out, "C:\\Program Files\\Dibalcom\n");

  testing_support::HostsimRun unknown =
      testing_support::RunHostsim(dir.path(), "resource --set param.DibalSzybkosc=5");
  EXPECT_EQ(unknown.code, 0);
  EXPECT_NE(unknown.err.find(U8(u8"hostsim: uwaga: param.DibalSzybkosc nie jest parametrem sterownika")),
            std::string::npos)
      << unknown.err;

  // A code page 1250 letter, and forms that only look like UTF-8: a longer
  // form than the character needs, a surrogate half.
  for (const char* bad : {"\xb9", "\xE0\x80\xAF", "\xED\xA0\x80"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    testing_support::WriteFileBytes(dir / "ansi.ini",
                                    std::string("# ustawienia\nparam.DibalKatalogDrv=C:\\Wagi ") +
                                        bad + "\n");
    testing_support::HostsimRun ansi =
        testing_support::RunHostsim(dir.path(), "resource --settings \"" + dir / "ansi.ini" + "\"");
    EXPECT_EQ(ansi.code, 2);
    EXPECT_EQ(ansi.out, "");
    EXPECT_NE(ansi.err.find(dir / "ansi.ini" + U8(u8":2: plik ustawień nie jest zapisany w UTF-8")),
              std::string::npos)
        << ansi.err;
  }
}

}  // namespace
