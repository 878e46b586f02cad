// The goods export with DibalCom on a fake clock: the test plays DibalCom
// on every pause of the driver (taking commands, marking record lines), so
// waits of 30 seconds and more take milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "plugin/hostapi.h"
#include "rtl/sysutils.h"
#include "scale/scale_host.h"
#include "support/fake_env.h"
#include "support/fault_env.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// DibalCom as the driver sees it: a program start and what happens to the
// files in its folder while the driver pauses.
class FakeDibalCom : public testing_support::FakeClockEnv {
 public:
  explicit FakeDibalCom(platform::Env& target) : FakeClockEnv(target) {
    SetOnSleep([this](std::uint64_t) { Pass(); });
  }

  bool StartProcess(const std::string& program, const std::string& directory) override {
    starts.push_back(program + "|" + directory);
    // A real DibalCom would take a command file it finds at once.
    if (PathExists(dir + "rozkaz.txt")) commandAtStart = ReadFileBytes(dir + "rozkaz.txt");
    if (!startOk) return false;
    running = true;
    return true;
  }

  // Back to a DibalCom that works and has seen nothing.
  void Reset() {
    startOk = takeCommands = true;
    perPass = 3;
    limit = -1;
    leave.clear();
    onPass = nullptr;
    starts.clear();
    commands.clear();
    running = sending = false;
    marked = 0;
    commandAtStart.clear();
  }

  // One pass of DibalCom between two pauses of the driver.
  void Pass() {
    if (onPass) onPass(*this);
    if (!running) return;
    const std::string command = dir + "rozkaz.txt";
    if (takeCommands && PathExists(command)) {
      std::string c = ReadFileBytes(command);
      commands.push_back(c);
      platform::DefaultEnv().DeleteFile(command);
      if (c.substr(0, 1) == "s") sending = true;
      if (c.substr(0, 1) == "S") sending = running = false;
    }
    if (sending) Mark();
  }

  void Mark() {
    std::string text = ReadFileBytes(dir + "dibal.exp");
    int done = 0;
    for (std::size_t start = 0; start < text.size() && done < perPass;) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      bool skip = !leave.empty() && line.find(leave) != std::string::npos;
      if (line.size() >= 3 && line[2] != '*' && !skip) {
        if (limit >= 0 && marked >= limit) break;
        text[start + 2] = '*';
        ++marked;
        ++done;
      }
      start = end + 2;
    }
    WriteFileBytes(dir + "dibal.exp", text);
  }

  std::string dir;                  // DibalCom's folder with its delimiter
  bool startOk = true;              // the program start succeeds
  bool takeCommands = true;
  int perPass = 3;                  // lines marked per pass
  int limit = -1;                   // stops marking after this many lines
  std::string leave;                // lines holding this text stay unmarked
  std::function<void(FakeDibalCom&)> onPass;

  std::vector<std::string> starts;
  std::vector<std::string> commands;
  bool running = false, sending = false;
  int marked = 0;
  std::string commandAtStart;
};

// Callback 5 answering "go on" and "stop" in turn: the abort check of a
// wait passes, the stop query right after it says stop.
int g_stopCalls = 0;
int HVX_STDCALL StopEverySecondCall(int, int) { return ++g_stopCalls % 2 == 0 ? 1 : 0; }

const char* const kTowary =
    "PLU;1;0;11;Ser żółty;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n"
    "PLU;2;0;12;Chleb;250;230;260;270;8;1;F;0;F;F;F;0;;3;AKT\r\n"
    "PLU;3;0;13;Bułka;50;40;45;55;8;1;F;0;F;F;F;0;;3;CEN\r\n"
    "PLU;4;0;9999;Masło;650;600;640;660;8;1;F;0;F;F;F;0;;3;DOD\r\n";

class DibalComExport : public ::testing::Test, public scale_test::ScaleHost {
 public:
  DibalComExport() : dibalcom(platform::DefaultEnv()), scoped(dibalcom) {
    Set({{"DibalKodyKD", "0"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"},
         {"DibalSeria", "M"}, {"DibalAdres", "02"}, {"DibalPort", "10"}});
    dibalcom.dir = kat;
    WriteFileBytes(kat + "dibalcom.exe", "program");
    WriteFileBytes(dir / "kasa.exp", kTowary);
  }

  int Operacja(int kod = -2) {
    int typ = 0;
    char tekst[301] = "";
    return SerKasOperacja(&lib, 1, &typ, tekst, kod, 0);
  }
  bool WOknie(const std::string& linia) const {
    std::vector<std::string> okno = host.TekstyOkna();
    return std::find(okno.begin(), okno.end(), linia) != okno.end();
  }
  std::vector<std::string> Bledy() const {
    std::vector<std::string> out;
    for (const auto& l : host.Okno())
      if (l.rodzaj == rkBlad) out.push_back(l.tekst);
    return out;
  }
  // PLU numbers of wynik.exp in file order.
  std::vector<int> Wynik() const {
    std::vector<int> plu;
    std::string w = ReadFileBytes(dir / "wynik.exp");
    for (std::size_t p = 0; (p = w.find("PLU;", p)) != std::string::npos; p += 4)
      plu.push_back(std::atoi(w.c_str() + p + 4));
    return plu;
  }
  // The file a failed export must leave as they were, or whole.
  void SprawdzPoBledzie(const std::string& archiwum) {
    EXPECT_FALSE(PathExists(dir / "wynik.exp"));
    EXPECT_FALSE(PathExists(kat + "dibal.tmp"));
    // A command file DibalCom may see holds one whole command.
    if (platform::DefaultEnv().FileExists(kat + "rozkaz.txt")) {
      EXPECT_EQ(ReadFileBytes(kat + "rozkaz.txt").size(), 5u);
    }
    std::string teraz = ReadFileBytes(dir / "ARCH2.EXP");
    EXPECT_EQ(teraz.substr(0, archiwum.size()), archiwum);
    EXPECT_GT(teraz.size(), archiwum.size());
  }
  static std::string Klucz(const std::string& kod, const std::string& nazwa, int szer) {
    return kod + " " + nazwa + std::string(static_cast<std::size_t>(szer) - nazwa.size(), ' ');
  }

  FakeDibalCom dibalcom;
  platform::ScopedEnv scoped;
  std::uint64_t stopAt = 0;  // fake time at which the host asked to stop
};

const std::string kSep(1, kKolumnaStatusu);

TEST_F(DibalComExport, EverySeriesRunsTheCommandsAndEndsWhenAllLinesAreMarked) {
  struct Case {
    const char* seria;
    int linie;  // record lines of the three goods
  } cases[] = {{"M", 3}, {"A", 3}, {"L", 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seria);
    Set({{"DibalSeria", c.seria}});
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    platform::DefaultEnv().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    dibalcom.commands.clear();
    dibalcom.starts.clear();
    dibalcom.marked = 0;
    std::uint64_t start = dibalcom.ElapsedMs();

    EXPECT_EQ(Operacja(-5), 0);
    EXPECT_EQ(dibalcom.starts, std::vector<std::string>{kat + "dibalcom.exe|" + kat});
    EXPECT_EQ(dibalcom.commands,
              (std::vector<std::string>{"R\r\n\r\n", "s\r\n\r\n", "S\r\n\r\n"}));
    EXPECT_EQ(dibalcom.marked, c.linie);
    // Three lines a second: the wait ends with the last mark, long before
    // the 30 seconds.
    EXPECT_LT(dibalcom.ElapsedMs() - start, 20000u);
    EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(Bledy().empty()) << Bledy().front();
    for (const std::string& linia : std::vector<std::string>{
             "Generowanie pliku eksportowego", "Uruchamiam DibalCom.exe:",
          "-inicjalizuję DibalCom" + kSep + "OK",
          "-uruchamiam komunikację DibalCom" + kSep + "OK",
          "-DibalCom przesyła dane:" + kSep + "100 %",
          "-zatrzymuję komunikację DibalCom" + kSep + "OK",
          "- towary odrzucone przez dibalcom: :" + kSep + "0",
          "Sprawdzam wyniki eksportu: " + kSep + "OK"})
      EXPECT_TRUE(WOknie(linia)) << linia;
    std::string log = ReadFileBytes(dir / "kasa.log");
    EXPECT_EQ(log.substr(0, 82), std::string(80, '-') + "\r\n");
    EXPECT_NE(log.find("\n\rTowary odrzucone:\r\n\r\n\r\n"), std::string::npos) << log;
    EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
    EXPECT_FALSE(PathExists(kat + "rozkaz.tmp"));
  }
}

TEST_F(DibalComExport, UnmarkedLinesAreReportedAndTheirGoodsNotTransferred) {
  struct Case {
    const char* nazwa;
    const char* seria;
    int limit;           // DibalCom stops marking after this many lines
    const char* zostaw;  // or leaves these lines
    std::vector<int> wynik;
    std::vector<std::string> klucze;
    bool trzydziesci;    // the wait ends on the 30-second rule
  } cases[] = {
      {"marks stop after one line", "M", 1, "", {1, 4},
       {Klucz("00012", "Chleb", 14), Klucz("00013", "Bułka", 14)}, true},
      {"nothing marked", "A", 0, "", {4},
       {Klucz("000011", "Ser żółty", 24), Klucz("000012", "Chleb", 24),
        Klucz("000013", "Bułka", 24)}, true},
      {"one goods left", "M", -1, "Chleb", {1, 3, 4}, {Klucz("00012", "Chleb", 14)}, true},
      // An unmarked L3 or L4 line is no goods of its own.
      {"only L2 lines count", "L", -1, "L300", {1, 2, 3, 4}, {}, true},
      {"L2 line left", "L", -1, "L200M000012", {1, 3, 4}, {Klucz("000012", "Chleb", 24)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nazwa);
    Set({{"DibalSeria", c.seria}});
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    platform::DefaultEnv().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    dibalcom.commands.clear();
    dibalcom.marked = 0;
    dibalcom.limit = c.limit;
    dibalcom.leave = c.zostaw;
    std::uint64_t start = dibalcom.ElapsedMs();

    EXPECT_EQ(Operacja(), 0);
    EXPECT_EQ(dibalcom.commands.size(), 3u);
    std::uint64_t elapsed = dibalcom.ElapsedMs() - start;
    if (c.trzydziesci) {
      EXPECT_GE(elapsed, 30000u);
      EXPECT_LT(elapsed, 45000u);
    }
    EXPECT_EQ(Wynik(), c.wynik);
    std::vector<std::string> oczekiwane;
    // The window gets the lines trimmed, the log the keys as they are.
    for (const auto& k : c.klucze) oczekiwane.push_back(rtl::Trim("..." + k));
    EXPECT_EQ(Bledy(), oczekiwane);
    std::string wpis = "\n\rTowary odrzucone:\r\n";
    for (const auto& k : c.klucze) wpis += k + "\r\n";
    EXPECT_NE(ReadFileBytes(dir / "kasa.log").find(wpis + "\r\n"), std::string::npos);
    EXPECT_TRUE(WOknie("- towary odrzucone przez dibalcom: :" + kSep +
                       std::to_string(c.klucze.size())));
  }
}

TEST_F(DibalComExport, FailuresEndTheExportWithoutAResult) {
  struct Case {
    const char* nazwa;
    std::function<void(DibalComExport&)> przygotuj;
    std::string blad;  // one of the error lines
    std::size_t rozkazy;
  } cases[] = {
      {"dibalcom.exe missing",
       [](DibalComExport& t) { platform::DefaultEnv().DeleteFile(t.kat + "dibalcom.exe"); },
       "Brak sterownika " + kat + "dibalcom.exe", 0},
      {"start fails", [](DibalComExport& t) { t.dibalcom.startOk = false; },
       "Nie powiodło się uruchomienie DibalCom!", 0},
      {"commands never taken, the host stops",
       [](DibalComExport& t) {
         t.dibalcom.takeCommands = false;
         t.dibalcom.onPass = [&t](FakeDibalCom& d) {
           if (d.ElapsedMs() > 5000 && !t.host.Stop) {
             t.host.Stop = 1;
             t.stopAt = d.ElapsedMs();
           }
         };
       },
       "Operacja 'eksport' została przerwana", 0},
      {"commands never taken, the stop query says stop",
       [](DibalComExport& t) {
         t.dibalcom.takeCommands = false;
         g_stopCalls = 0;
         t.lib.RejestrujCallback(5, reinterpret_cast<void*>(&StopEverySecondCall));
       },
       "Wyjście na życzenie użytkownika.", 0},
      {"abort while DibalCom sends",
       [](DibalComExport& t) {
         t.dibalcom.perPass = 1;
         t.dibalcom.onPass = [&t](FakeDibalCom& d) {
           if (d.marked == 2 && !t.host.Stop) {
             t.host.Stop = 1;
             t.stopAt = d.ElapsedMs();
           }
         };
       },
       "Operacja 'eksport' została przerwana", 2},
      {"rozkaz.txt cannot be replaced",
       [](DibalComExport& t) { platform::DefaultEnv().CreateDirectory(t.kat + "rozkaz.txt"); },
       "Błąd zmiany nazwy pliku " + kat + "rozkaz.txt", 0},
  };
  std::string archiwum;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nazwa);
    host.Linie.clear();
    archiwum = ReadFileBytes(dir / "ARCH2.EXP");
    c.przygotuj(*this);

    EXPECT_EQ(Operacja(), 0);
    std::vector<std::string> bledy = Bledy();
    EXPECT_NE(std::find(bledy.begin(), bledy.end(), c.blad), bledy.end())
        << (bledy.empty() ? "" : bledy.back());
    EXPECT_EQ(dibalcom.commands.size(), c.rozkazy);
    // The stop is seen on the next pass.
    if (stopAt) {
      EXPECT_LE(dibalcom.ElapsedMs() - stopAt, 1000u);
    }
    SprawdzPoBledzie(archiwum);
    // The record file is whole; it has only been marked.
    if (PathExists(kat + "dibal.exp")) {
      EXPECT_EQ(ReadFileBytes(kat + "dibal.exp").size(), 3u * 35u);
    }

    // Back to a DibalCom that works.
    platform::DefaultEnv().RemoveDirectory(kat + "rozkaz.txt");
    platform::DefaultEnv().DeleteFile(kat + "rozkaz.txt");
    WriteFileBytes(kat + "dibalcom.exe", "program");
    dibalcom.Reset();
    host.Stop = 0;
    stopAt = 0;
    for (int n : testing_support::FakeHost::Numery())
      lib.RejestrujCallback(n, testing_support::FakeHost::Funkcja(n));
  }
}

TEST_F(DibalComExport, AStaleCommandFileIsGoneBeforeDibalComStarts) {
  WriteFileBytes(kat + "rozkaz.txt", "S\r\n\r\n");
  WriteFileBytes(kat + "rozkaz.tmp", "stary, dłuższy rozkaz\r\n");
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(dibalcom.commandAtStart, "");
  EXPECT_EQ(dibalcom.commands,
            (std::vector<std::string>{"R\r\n\r\n", "s\r\n\r\n", "S\r\n\r\n"}));
  EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));

  // A stale command file that cannot be deleted stops the export.
  dibalcom.Reset();
  testing_support::FaultEnv faults(dibalcom);
  platform::ScopedEnv inner(faults);
  faults.FailAt(testing_support::FaultKind::Delete, 1, "rozkaz.txt");
  WriteFileBytes(kat + "rozkaz.txt", "S\r\n\r\n");
  platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
  host.Linie.clear();
  EXPECT_EQ(Operacja(), 0);
  std::vector<std::string> bledy = Bledy();
  EXPECT_NE(std::find(bledy.begin(), bledy.end(), "Błąd usunięcia pliku " + kat + "rozkaz.txt"),
            bledy.end());
  EXPECT_FALSE(PathExists(dir / "wynik.exp"));
  EXPECT_EQ(ReadFileBytes(kat + "rozkaz.txt"), "S\r\n\r\n");
  // The new DibalCom never sees the old command.
  EXPECT_TRUE(dibalcom.starts.empty());
}

TEST_F(DibalComExport, TheHostRefusingTheResult) {
  host.Zapis = 0;
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(dibalcom.commands.size(), 3u);
  std::vector<std::string> bledy = Bledy();
  EXPECT_NE(std::find(bledy.begin(), bledy.end(), "Błąd zapisu wyniku eksportu do bazy danych"),
            bledy.end());
}

TEST_F(DibalComExport, NothingToSendStartsNoDibalCom) {
  WriteFileBytes(dir / "kasa.exp", "PLU;4;0;9999;Masło;650;600;640;660;8;1;F;0;F;F;F;0;;3;DOD\r\n");
  EXPECT_EQ(Operacja(), 0);
  EXPECT_TRUE(dibalcom.starts.empty());
  EXPECT_FALSE(PathExists(kat + "dibal.exp"));
  EXPECT_EQ(Wynik(), std::vector<int>{4});
  EXPECT_TRUE(Bledy().empty());
}

// Goods that got no record keep the builder's verdict in both modes: the
// one the scale is not meant to have is dealt with, the one that did not fit
// is not transferred.
TEST_F(DibalComExport, GoodsWithoutARecordKeepTheBuildersVerdict) {
  Set({{"Pojemnosc", "2"}});
  std::vector<int> wyniki[2];
  int i = 0;
  for (const char* port : {"0", "10"}) {
    SCOPED_TRACE(port);
    Set({{"DibalPort", port}});
    WriteFileBytes(kat + "dibctrl.txt", "stary");
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    dibalcom.starts.clear();
    host.Linie.clear();
    EXPECT_EQ(Operacja(), 0);
    EXPECT_EQ(dibalcom.starts.size(), port[0] == '0' ? 0u : 1u);
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt") == "stary", port[0] == '0');
    EXPECT_TRUE(WOknie("Ilość towarów do wysłania przekracza zadeklarowaną pojemność wagi!"));
    wyniki[i++] = Wynik();
  }
  EXPECT_EQ(wyniki[0], (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(wyniki[1], wyniki[0]);
}

TEST(RecordKey, ColumnsBySeries) {
  struct Case {
    const char* seria;
    std::string linia;
    bool brany;
    std::string klucz;
  } cases[] = {
      {"M", "0222" "03" "M" "00123" "07" "Ser" + std::string(11, ' ') + "01299", true,
       "00123 Ser" + std::string(11, ' ')},
      {"M", "0222030001", true, "001 "},
      {"A", "00X100M000011001" + std::string("Chleb") + std::string(19, ' ') + "xyz", true,
       "000011 Chleb" + std::string(19, ' ')},
      {"L", "00L200M000011001Ser" + std::string(30, ' '), true,
       "000011 Ser" + std::string(21, ' ')},
      {"H", "00L300000011", false, ""},
      {"L", "00L400000011", false, ""},
      {"K", "00", true, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linia);
    std::string klucz;
    EXPECT_EQ(MorvaneAction::KluczRekordu(c.seria, c.linia, klucz), c.brany);
    if (c.brany) {
      EXPECT_EQ(klucz, c.klucz);
    }
  }
}

}  // namespace
