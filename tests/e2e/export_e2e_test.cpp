// The goods export end to end: hostsim loads the built library and runs
// the export; the library starts the DibalCom stand-in, installed as
// dibalcom.exe in a DibalCom folder, the way it starts the real program.
// The test reads what a host and DibalCom would find afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/hostsim.h"
#include "support/programs.h"
#include "support/tempdir.h"
#include "trial_folders.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Five goods with short codes, every status; Polish letters in CP1250 as the
// host writes them (the literals are stored as CP1250).
const char* const kKasa =
    "PLU;1;0;101;Ser żółty gouda;2599;2300;2700;2599;5;1;T;3;F;F;F;0;;1;DOD\r\n"
    "PLU;2;0;102;Szynka wiejska;3999;3600;4100;3999;5;1;T;3;F;F;F;0;;1;AKT\r\n"
    "PLU;3;0;103;Kiełbasa śląska;1899;1700;1950;1899;5;1;T;3;F;F;F;0;;1;CEN\r\n"
    "PLU;4;0;104;Łosoś wędzony;5999;5400;6100;5999;5;1;T;3;F;F;F;0;;1;USU\r\n"
    "PLU;5;0;105;Śledź w oleju;1299;1100;1350;1299;23;1;F;0;F;F;F;0;;1;DOD\r\n";

const char* const kWynikWszystkie =
    "PLU;1;0;101;DOD\r\nPLU;2;0;102;AKT\r\nPLU;3;0;103;CEN\r\nPLU;4;0;104;USU\r\n"
    "PLU;5;0;105;DOD\r\n";

// kasa.log with the date of each entry's header masked.
std::string BezDaty(std::string log) {
  const std::string od = "Eksport danych z dnia ";
  for (std::size_t p = 0; (p = log.find(od, p)) != std::string::npos;) {
    p += od.size();
    std::size_t k = log.find("\n\r", p);
    if (k == std::string::npos) break;
    log.replace(p, k - p, "<data>");
  }
  return log;
}

// The one kasa.log entry of an export, date masked: its lines (refused
// goods, keys of unconfirmed ones, warnings), then the counts.
std::string Wpis(const std::vector<std::string>& linie, const std::string& liczby) {
  std::string w = std::string(80, '-') + "\r\nEksport danych z dnia <data>\n\rTowary odrzucone:\r\n";
  for (const auto& k : linie) w += k + "\r\n";
  return w + "Podsumowanie eksportu: " + liczby + "\r\n\r\n\r\n";
}

// The counts of an export with a connection: read, handed to DibalCom,
// confirmed, not confirmed; none refused, none another scale's.
std::string Liczby(int wczytane, int przekazane, int potwierdzone) {
  return "towary w kasa.exp: " + std::to_string(wczytane) + "; przekazane do DibalCom: " +
         std::to_string(przekazane) + "; potwierdzone przez DibalCom: " +
         std::to_string(potwierdzone) + "; niepotwierdzone przez DibalCom: " +
         std::to_string(przekazane - potwierdzone) + "; odrzucone: 0; nie dla tej wagi: " +
         std::to_string(wczytane - przekazane);
}

class ExportE2E : public ::testing::Test, public e2e::TrialFolders {
 protected:
  ExportE2E() : TrialFolders(kKasa) {
    ustawienia = {
        {"param.DibalKatalogDrv", dir / "Dibalcom"}, {"param.DibalSeria", "M"},
        {"param.DibalAdres", "02"},         {"param.DibalGrupa", "3"},
        {"param.DibalPort", "10"},          {"param.DibalBaudRate", "5"},
        {"param.DibalDataBits", "1"},       {"param.DibalIPAddress", "192.168.1.50"},
        {"param.Pojemnosc", "1000"},        {"param.PoziomCen", "0"},
        {"param.DibalKodyKD", "0"},         {"param.DibalKodPocz", "1"},
        {"param.DibalKodKonc", "999"},      {"param.DibalPlZnaki", "0"},
        {"param.DibalPodgrupaPLU", ""},     {"param.DibalPluExact", "0"},
        {"param.DibalAddTextsFrom", "0"},   {"device.dir", wymiana},
        {"stop", "0"},                      {"store", "1"},
        // No run may hang the suite: the host stops the export after a
        // minute, and hostsim ends itself half a minute later.
        {"stop.seconds", "60"},             {"kill.seconds", "90"},
    };
  }

  // Runs operation -2 through hostsim; answers its output (UTF-8). A
  // stand-in it started that is still running is told to quit, and waited
  // for, so the folder can go and the next run has DibalCom's files alone.
  std::string Eksport() {
    std::string ini;
    for (const auto& [k, v] : ustawienia) ini += k + "=" + v + "\n";
    WriteFileBytes(dir / "host.ini", ini);
    testing_support::HostsimRun run =
        testing_support::RunHostsim(dir.path(), "operation -2 --settings \"" + dir / "host.ini" + "\"");
    // hostsim says by its exit code whether the window showed an error line.
    EXPECT_EQ(run.code, Bledy(run.out).empty() ? 0 : 1) << run.out << run.err;
    const std::string log = kat + "dibalcom-sim.log";
    // Every copy started (a launcher starts another) has written its end.
    auto ended = [&] {
      const std::string l = "\r\n" + ReadFileBytes(log);
      std::size_t starts = 0, ends = 0;
      for (std::size_t p = 0; (p = l.find("\r\nstart\r\n", p)) != std::string::npos; ++p) ++starts;
      for (std::size_t p = 0; (p = l.find("\r\nend ", p)) != std::string::npos; ++p) ++ends;
      return ends >= starts;
    };
    if (PathExists(log) && !ended()) {
      WriteFileBytes(kat + "dibalcom-sim.quit", "");
      for (int i = 0; i < 300 && !ended(); ++i) platform::env().Sleep(100);
      EXPECT_TRUE(ended()) << ReadFileBytes(log);
      platform::env().DeleteFile(kat + "dibalcom-sim.quit");
    }
    return run.out;
  }

  // The error lines of hostsim's window, without their kind.
  static std::vector<std::string> Bledy(const std::string& out) {
    std::vector<std::string> b;
    for (std::size_t p = 0; p < out.size();) {
      std::size_t e = out.find('\n', p);
      if (e == std::string::npos) e = out.size();
      std::string line = out.substr(p, e - p);
      for (const char* prefix : {"  error  ", "~ error  "})
        if (line.rfind(prefix, 0) == 0) b.push_back(line.substr(9));
      p = e + 1;
    }
    return b;
  }

  // The record file of the current settings, written without a connection.
  std::string RekordyBezPolaczenia() {
    auto zapamietane = ustawienia;
    ustawienia["param.DibalPort"] = "0";
    Eksport();
    ustawienia = zapamietane;
    std::string rekordy = ReadFileBytes(kat + "dibal.exp");
    for (const char* f : {"dibal.exp", "dibctrl.txt"}) platform::env().DeleteFile(kat + f);
    for (const char* f : {"wynik.exp", "kasa.log"}) platform::env().DeleteFile(wymiana + f);
    return rekordy;
  }

  void SimIni(const std::string& text) { WriteFileBytes(kat + "dibalcom-sim.ini", text); }

  // After a failed export: no result, DibalCom's files whole, the archive
  // only grown.
  void SprawdzPoBledzie(const std::string& rekordy, const std::string& archiwum) {
    EXPECT_FALSE(PathExists(wymiana + "wynik.exp"));
    if (PathExists(kat + "dibal.exp")) {
      std::string teraz = ReadFileBytes(kat + "dibal.exp");
      ASSERT_EQ(teraz.size(), rekordy.size());
      for (std::size_t i = 0; i < teraz.size(); ++i)
        if (teraz[i] != rekordy[i]) {
          EXPECT_EQ(teraz[i], '*') << i;
        }
    }
    if (PathExists(kat + "rozkaz.txt")) {
      std::string r = ReadFileBytes(kat + "rozkaz.txt");
      EXPECT_TRUE(r == "R\r\n\r\n" || r == "s\r\n\r\n" || r == "S\r\n\r\n") << r;
    }
    std::string a = ReadFileBytes(wymiana + "ARCH2.EXP");
    EXPECT_GT(a.size(), archiwum.size());
    EXPECT_EQ(a.substr(0, archiwum.size()), archiwum);
  }

  // `text` with "<kat>" standing for the DibalCom folder.
  std::string ZKatalogiem(std::string text) const {
    for (std::size_t p; (p = text.find("<kat>")) != std::string::npos;) text.replace(p, 5, kat);
    return text;
  }

  std::map<std::string, std::string> ustawienia;
};

// A test run once per case of a table, each case its own ctest entry: the
// cases that sit out one of the driver's 30-second windows wait side by
// side, never one after another.
template <class Case>
class ExportE2ECases : public ExportE2E, public ::testing::WithParamInterface<Case> {};

using testing_support::CaseName;

struct SeriesCase {
  const char* name;  // the scale series
  std::size_t linie;
};
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }
using EverySeries = ExportE2ECases<SeriesCase>;

TEST_P(EverySeries, AllLinesMarked) {
  const SeriesCase& c = GetParam();
  ustawienia["param.DibalSeria"] = c.name;
  std::string rekordy = RekordyBezPolaczenia();
  // A command left from an earlier run never reaches the new DibalCom.
  WriteFileBytes(kat + "rozkaz.txt", "S\r\n\r\n");
  platform::env().DeleteFile(kat + "dibalcom-sim.log");

  std::string out = Eksport();
  EXPECT_TRUE(Bledy(out).empty()) << out;
  EXPECT_EQ(ReadFileBytes(wymiana + "wynik.exp"), kWynikWszystkie);
  EXPECT_EQ(BezDaty(ReadFileBytes(wymiana + "kasa.log")), Wpis({}, Liczby(5, 5, 5)));
  // Every line marked, nothing else changed.
  std::string oznaczone = rekordy;
  std::size_t linie = 0;
  for (std::size_t p = 0; p + 2 < oznaczone.size(); ++linie) {
    oznaczone[p + 2] = '*';
    std::size_t e = oznaczone.find("\r\n", p);
    if (e == std::string::npos) break;
    p = e + 2;
  }
  EXPECT_EQ(linie, c.linie);
  EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"), oznaczone);
  EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
  EXPECT_FALSE(PathExists(kat + "dibal.tmp"));
  std::string sim = ReadFileBytes(kat + "dibalcom-sim.log");
  EXPECT_EQ(sim, "start\r\ncommand R\r\ncommand s\r\ncommand S\r\nstop, marked " +
                     std::to_string(c.linie) + "\r\nend 0\r\n");
  EXPECT_NE(out.find(U8(u8"-DibalCom przesyła dane:")), std::string::npos) << out;
}

const SeriesCase kSeries[] = {{"M", 5}, {"A", 5}, {"L", 35}};
INSTANTIATE_TEST_SUITE_P(Series, EverySeries, ::testing::ValuesIn(kSeries), CaseName<SeriesCase>);

struct NoDibalComCase {
  const char* name;
  const char* port;
  std::string kasa;
  std::string wynik;
  bool rekordy;
  std::string ostrzezenie;  // the warning in the window and in kasa.log
  std::string liczby;       // the counts of the log entry
};
void PrintTo(const NoDibalComCase& c, std::ostream* os) { *os << c.name; }
using WithoutConnectionOrGoods = ExportE2ECases<NoDibalComCase>;

TEST_P(WithoutConnectionOrGoods, NoDibalComRuns) {
  const NoDibalComCase& c = GetParam();
  ustawienia["param.DibalPort"] = c.port;
  WriteFileBytes(wymiana + "kasa.exp", c.kasa);
  WriteFileBytes(kat + "dibctrl.txt", "stary");
  std::string out = Eksport();
  EXPECT_TRUE(Bledy(out).empty()) << out;
  EXPECT_EQ(ReadFileBytes(wymiana + "wynik.exp"), c.wynik);
  EXPECT_EQ(PathExists(kat + "dibal.exp"), c.rekordy);
  EXPECT_FALSE(PathExists(kat + "dibalcom-sim.log"));
  EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
  // Nothing reached the scale, and the user is told why.
  const std::string ostrzezenie = ZKatalogiem(c.ostrzezenie);
  EXPECT_EQ(BezDaty(ReadFileBytes(wymiana + "kasa.log")), Wpis({ostrzezenie}, c.liczby));
  EXPECT_NE(out.find("  warn   ..." + platform::detail::Cp1250ToUtf8(ostrzezenie)),
            std::string::npos)
      << out;
  if (c.port[0] == '0') {
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
  }
}

const NoDibalComCase kNoDibalCom[] = {
    {"PLIK", "0", kKasa, kWynikWszystkie, true,
     "Złącze PLIK: do wagi nic nie wysłano, a towary zapisane w pliku <kat>dibal.exp są "
     "oznaczone w hoście jako wysłane",
     "towary w kasa.exp: 5; zapisane w dibal.exp: 5; odrzucone: 0; nie dla tej wagi: 0"},
    {"nothing to send", "10",
     "PLU;7;0;5000;Ser żółty gouda;2599;2300;2700;2599;5;1;T;3;F;F;F;0;;1;DOD\r\n",
     "PLU;7;0;5000;DOD\r\n", false,
     "Żaden towar z kasa.exp nie jest przeznaczony dla tej wagi; decydują o tym: zakres kodów "
     "krótkich DibalKodPocz = 1 do DibalKodKonc = 999",
     Liczby(1, 0, 0)},
};
INSTANTIATE_TEST_SUITE_P(Ports, WithoutConnectionOrGoods, ::testing::ValuesIn(kNoDibalCom),
                         CaseName<NoDibalComCase>);

// In a file the window shows each line once, as it ended: a stage that
// counts its goods one by one is not printed once per goods.
TEST_F(ExportE2E, EachLineOnceInItsFinalState) {
  ustawienia["param.DibalPort"] = "0";
  const std::string out = Eksport();
  std::size_t stages = 0;
  for (std::size_t p = 0; (p = out.find(U8(u8"Przygotowanie towarów:"), p)) != std::string::npos; ++p)
    ++stages;
  EXPECT_EQ(stages, 1u) << out;
  EXPECT_NE(out.find(U8(u8"  info   Przygotowanie towarów:                                 [OK]\n")),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("\n~"), std::string::npos) << out;
}

// DibalCom leaves one goods' line and stops marking after two more, so the
// count never reaches the end: the export sits out its 30-second window for
// the marks.
TEST_F(ExportE2E, UnmarkedLinesAfterMarksStop) {
  std::string rekordy = RekordyBezPolaczenia();
  // DibalCom keeps taking the record file for writing after its last mark,
  // so that most passes of the wait find it taken.
  SimIni("leave_unmarked=Szynka\r\nstop_after=2\r\nhold_ms=900\r\n");
  platform::env().DeleteFile(kat + "dibalcom-sim.log");
  ustawienia["stop.seconds"] = "120";
  ustawienia["kill.seconds"] = "150";
  std::uint64_t start = platform::env().TickMs();
  std::string out = Eksport();
  std::uint64_t ms = platform::env().TickMs() - start;
  std::printf("export with marks stopping: %llu ms\n", static_cast<unsigned long long>(ms));

  EXPECT_EQ(ReadFileBytes(wymiana + "wynik.exp"), "PLU;1;0;101;DOD\r\nPLU;3;0;103;CEN\r\n");
  const std::vector<std::string> klucze = {"00102 Szynka wiejska", "00104 Łosoś wędzony ",
                                           "00105 Śledź w oleju "};
  EXPECT_EQ(BezDaty(ReadFileBytes(wymiana + "kasa.log")), Wpis(klucze, Liczby(5, 5, 2)));
  EXPECT_EQ(Bledy(out),
            (std::vector<std::string>{U8(u8"...00102 Szynka wiejska"), U8(u8"...00104 Łosoś wędzony"),
                                      U8(u8"...00105 Śledź w oleju")}))
      << out;
  EXPECT_NE(out.find(U8(u8"- towary odrzucone przez dibalcom: :")), std::string::npos);
  EXPECT_NE(ReadFileBytes(kat + "dibalcom-sim.log").find("\r\nstop, marked 2\r\n"),
            std::string::npos);
  EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
  EXPECT_EQ(ReadFileBytes(kat + "dibal.exp").size(), rekordy.size());
}

struct FailureCase {
  const char* name;
  const char* sim;  // dibalcom-sim.ini
  bool usunProgram;
  std::map<std::string, std::string> ustaw;
  std::vector<std::string> bledy;  // one of them is among the error lines
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
using FailedExports = ExportE2ECases<FailureCase>;

TEST_P(FailedExports, LeaveWholeFiles) {
  const FailureCase& c = GetParam();
  std::string rekordy = RekordyBezPolaczenia();
  std::string archiwum = ReadFileBytes(wymiana + "ARCH2.EXP");
  SimIni(c.sim);
  if (c.usunProgram) platform::env().DeleteFile(kat + "dibalcom.exe");
  platform::env().DeleteFile(kat + "dibalcom-sim.log");
  for (const auto& [k, v] : c.ustaw) ustawienia[k] = v;

  std::string out = Eksport();
  bool znaleziony = false;
  for (const auto& b : Bledy(out))
    for (const auto& oczekiwany : c.bledy)
      if (b == oczekiwany || b == oczekiwany + kat + "dibalcom.exe") znaleziony = true;
  EXPECT_TRUE(znaleziony) << out;
  SprawdzPoBledzie(rekordy, archiwum);
  // One kasa.log entry, with the error lines the host was shown.
  const std::string log = ReadFileBytes(wymiana + "kasa.log");
  EXPECT_EQ(log.rfind(std::string(80, '-')), 0u) << log;
  bool wLogu = false;
  for (const auto& oczekiwany : c.bledy)
    wLogu = wLogu || log.find("\r\n" + platform::detail::Utf8ToCp1250(oczekiwany)) != std::string::npos;
  EXPECT_TRUE(wLogu) << log;
}

const FailureCase kFailures[] = {
    {"dibalcom.exe missing", "", true, {}, {"Brak sterownika "}},  // + the path
    {"DibalCom ends before R", "exit_before=R\r\n", false, {},
     {U8(u8"DibalCom zakończył pracę przed przyjęciem polecenia 'R'")}},
    {"DibalCom ends before s", "exit_before=s\r\n", false, {},
     {U8(u8"DibalCom zakończył pracę przed przyjęciem polecenia 's'")}},
    {"commands never taken, the host stops", "take_commands=0\r\n", false, {{"stop.after", "3"}},
     {U8(u8"Wyjście na życzenie użytkownika."), U8(u8"Operacja 'eksport' została przerwana")}},
};
INSTANTIATE_TEST_SUITE_P(Failures, FailedExports, ::testing::ValuesIn(kFailures),
                         CaseName<FailureCase>);

struct LauncherCase {
  const char* name;
  const char* ms;  // how long after its start the launcher hands over and exits
};
void PrintTo(const LauncherCase& c, std::ostream* os) { *os << c.name; }
using ALauncher = ExportE2ECases<LauncherCase>;

// A dibalcom.exe that starts the program doing the work and exits: the
// export goes on with the other process, which takes every command and
// marks every line.
TEST_P(ALauncher, HandsOverAndExits) {
  ustawienia["param.DibalSeria"] = "L";
  RekordyBezPolaczenia();
  // Slow enough that the marking outlasts the launcher.
  SimIni(std::string("hand_over_ms=") + GetParam().ms + "\r\nbatch=1\r\nmark_delay_ms=150\r\n");
  platform::env().DeleteFile(kat + "dibalcom-sim.log");
  std::string out = Eksport();
  EXPECT_TRUE(Bledy(out).empty()) << out;
  EXPECT_EQ(ReadFileBytes(wymiana + "wynik.exp"), kWynikWszystkie) << out;
  std::string sim = ReadFileBytes(kat + "dibalcom-sim.log");
  EXPECT_NE(sim.find("handed over"), std::string::npos) << sim;
  EXPECT_NE(sim.find("took over"), std::string::npos) << sim;
  EXPECT_NE(sim.find("stop, marked 35"), std::string::npos) << sim;
  EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
}

const LauncherCase kLaunchers[] = {
    {"at once", "0"},
    {"while the driver hands over the first commands", "1500"},
    {"while the other sends", "4000"},
};
INSTANTIATE_TEST_SUITE_P(Launchers, ALauncher, ::testing::ValuesIn(kLaunchers),
                         CaseName<LauncherCase>);

struct PartCase {
  const char* name;
  const char* seria;
  const char* sim;
  std::string wynik;
  std::vector<std::string> bledy;
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }
using OnlyGoodsWithEveryLineMarked = ExportE2ECases<PartCase>;

// DibalCom that ends by itself, marks only part of the goods' lines or
// loses some: once it is gone, the export waits 30 seconds for a program it
// may have handed over to, and only goods whose every line reached the
// scale are in wynik.exp; the others are reported by key.
TEST_P(OnlyGoodsWithEveryLineMarked, AreTransferred) {
  const PartCase& c = GetParam();
  // The marks and the stop command may each get their 30 seconds.
  ustawienia["stop.seconds"] = "120";
  ustawienia["kill.seconds"] = "150";
  ustawienia["param.DibalSeria"] = c.seria;
  RekordyBezPolaczenia();
  SimIni(c.sim);
  platform::env().DeleteFile(kat + "dibalcom-sim.log");
  std::uint64_t start = platform::env().TickMs();
  std::string out = Eksport();
  std::printf("%s: %llu ms\n", c.name,
              static_cast<unsigned long long>(platform::env().TickMs() - start));
  EXPECT_EQ(ReadFileBytes(wymiana + "wynik.exp"), c.wynik) << out;
  EXPECT_EQ(Bledy(out), c.bledy) << out;
  EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
  // DibalCom ended by itself, before any command to quit.
  std::string sim = ReadFileBytes(kat + "dibalcom-sim.log");
  EXPECT_NE(sim.find("\r\nend 0\r\n"), std::string::npos) << sim;
}

const PartCase kParts[] = {
    {"every line but the L4 lines", "L", "skip_kind=L4\r\nexit_when_done=1\r\n", "",
     {U8(u8"...000101 Ser żółty gouda"), U8(u8"...000102 Szynka wiejska"),
      U8(u8"...000103 Kiełbasa śląska"), U8(u8"...000104 Łosoś wędzony"),
      U8(u8"...000105 Śledź w oleju")}},
    {"the file keeps its first two lines", "M", "keep_lines=2\r\nexit_when_done=1\r\n",
     "PLU;1;0;101;DOD\r\nPLU;2;0;102;AKT\r\n",
     {U8(u8"...00103 Kiełbasa śląsk"), U8(u8"...00104 Łosoś wędzony"),
      U8(u8"...00105 Śledź w oleju")}},
    {"DibalCom ends after marking all, before S", "L", "exit_before=S\r\n", kWynikWszystkie, {}},
};
INSTANTIATE_TEST_SUITE_P(Parts, OnlyGoodsWithEveryLineMarked, ::testing::ValuesIn(kParts),
                         CaseName<PartCase>);

}  // namespace
