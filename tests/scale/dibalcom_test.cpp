// The goods export with DibalCom on a fake clock: the test plays DibalCom
// on every pause of the driver (taking commands, marking record lines), so
// waits of 30 seconds and more take milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hvxdll/hostapi.h"
#include "rtl/sysutils.h"
#include "scale/scale_host.h"
#include "support/fake_env.h"
#include "support/fault_env.h"
#include "support/files.h"

namespace {

using testing_support::FileMissing;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// DibalCom as the driver sees it: a program start, its process, and what
// happens to the files in its folder while the driver pauses.
class FakeDibalCom : public testing_support::FakeClockEnv {
 public:
  static constexpr platform::ProcessHandle kProces = 4711;
  // A run that has not ended after this much fake time hangs: the host
  // stops it, so that the test fails instead of waiting for ever.
  static constexpr std::uint64_t kZaDlugoMs = 600000;

  explicit FakeDibalCom(platform::Env& target) : FakeClockEnv(target) {
    SetOnSleep([this](std::uint64_t) { Pass(); });
  }
  ~FakeDibalCom() override { Release(); }

  bool StartProcess(const std::string& program, const std::string& directory,
                    platform::ProcessHandle* process) override {
    starts.push_back(program + "|" + directory);
    // A real DibalCom would take a command file it finds at once.
    if (platform::DefaultEnv().FileExists(dir + "rozkaz.txt"))
      commandAtStart = ReadFileBytes(dir + "rozkaz.txt");
    if (process) *process = platform::kNoProcess;
    if (!startOk) return false;
    running = true;
    exited = handOverAfterMs == 0;
    startedAt = ElapsedMs();
    if (process && !alreadyRunning) *process = kProces;
    return true;
  }
  bool ProcessExited(platform::ProcessHandle process) override {
    EXPECT_EQ(process, kProces);
    return exited;
  }
  void ReleaseProcess(platform::ProcessHandle process) override {
    EXPECT_EQ(process, kProces);
    ++releases;
  }
  // The driver's reads of the record file: when it first saw the last mark.
  platform::FileHandle OpenFile(const std::string& path, bool write, platform::Disposition d,
                                bool randomAccess) override {
    platform::FileHandle f = FakeClockEnv::OpenFile(path, write, d, randomAccess);
    if (!write && f != platform::kInvalidFile && path == dir + "dibal.exp" && seenMarked != marked) {
      seenMarked = marked;
      lastMarkSeenAt = ElapsedMs();
    }
    return f;
  }
  // The driver hands a command over: when, and which.
  bool ReplaceFile(const std::string& from, const std::string& to) override {
    Handed(from, to);
    return FakeClockEnv::ReplaceFile(from, to);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    Handed(from, to);
    return FakeClockEnv::RenameFile(from, to);
  }
  void Handed(const std::string& from, const std::string& to) {
    if (to == dir + "rozkaz.txt" && PathExists(from))
      handedAt[ReadFileBytes(from).substr(0, 1)] = ElapsedMs();
  }

  // Back to a DibalCom that works and has seen nothing.
  void Reset() {
    Release();
    startOk = takeCommands = true;
    alreadyRunning = false;
    perPass = 3;
    limit = -1;
    leave.clear();
    skipKind.clear();
    keepLines = -1;
    exitBefore = 0;
    exitAfterMarks = -1;
    handOverAfterMs = -1;
    endedAt = 0;
    hold = nullptr;
    onPass = nullptr;
    afterCommand = nullptr;
    starts.clear();
    commands.clear();
    running = sending = exited = false;
    marked = releases = seenMarked = 0;
    lastMarkAt = lastMarkSeenAt = 0;
    handedAt.clear();
    takenAt.clear();
    commandAtStart.clear();
  }

  // One pass of DibalCom between two pauses of the driver.
  void Pass() {
    Release();
    if (hostStop && !starts.empty() && ElapsedMs() - startedAt > kZaDlugoMs) *hostStop = 1;
    if (onPass) onPass(*this);
    // The started process ends; what it handed the work to goes on.
    if (running && handOverAfterMs > 0 && !exited &&
        ElapsedMs() - startedAt >= static_cast<std::uint64_t>(handOverAfterMs))
      exited = true;
    if (!running) return;
    const std::string command = dir + "rozkaz.txt";
    if (takeCommands && platform::DefaultEnv().FileExists(command)) {
      std::string c = ReadFileBytes(command);
      if (exitBefore && c[0] == exitBefore) {
        End();
        return;
      }
      commands.push_back(c);
      takenAt[c.substr(0, 1)] = ElapsedMs();
      platform::DefaultEnv().DeleteFile(command);
      if (c.substr(0, 1) == "s") {
        sending = true;
        if (keepLines >= 0) KeepLines();
      }
      if (c.substr(0, 1) == "S") sending = running = false;
      if (afterCommand) afterCommand(*this);
    }
    if (!running) return;
    if (sending) Mark();
    if (exitAfterMarks >= 0 && marked >= exitAfterMarks) {
      End();
      return;
    }
    // Held for writing until the next pass: the driver's pass in between
    // cannot read it.
    if (hold && hold(*this) && PathExists(dir + "dibal.exp")) {
      held = platform::DefaultEnv().OpenFile(dir + "dibal.exp", true,
                                             platform::Disposition::OpenExisting, false);
      EXPECT_NE(held, platform::kInvalidFile);
    }
  }

  void Mark() {
    std::string text = ReadFileBytes(dir + "dibal.exp");
    int done = 0;
    for (std::size_t start = 0; start < text.size() && done < perPass;) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      bool skip = (!leave.empty() && line.find(leave) != std::string::npos) ||
                  (!skipKind.empty() && line.compare(2, skipKind.size(), skipKind) == 0);
      if (line.size() >= 3 && line[2] != '*' && !skip) {
        if (limit >= 0 && marked >= limit) break;
        text[start + 2] = '*';
        ++marked;
        ++done;
      }
      start = end + 2;
    }
    if (done) lastMarkAt = ElapsedMs();
    WriteFileBytes(dir + "dibal.exp", text);
  }

  // The record file cut down to its first keepLines lines.
  void KeepLines() {
    std::string text = ReadFileBytes(dir + "dibal.exp");
    std::size_t end = 0;
    for (int i = 0; i < keepLines && end < text.size(); ++i) end = text.find("\r\n", end) + 2;
    WriteFileBytes(dir + "dibal.exp", text.substr(0, end));
  }

  void End() {
    running = sending = false;
    exited = true;
    endedAt = ElapsedMs();
  }
  void Release() {
    if (held == platform::kInvalidFile) return;
    platform::DefaultEnv().CloseFile(held);
    held = platform::kInvalidFile;
  }

  std::string dir;                  // DibalCom's folder with its delimiter
  int* hostStop = nullptr;          // the host's stop answer, for kZaDlugoMs
  bool startOk = true;              // the program start succeeds
  bool alreadyRunning = false;      // the start creates no process of its own
  bool takeCommands = true;
  int perPass = 3;                  // lines marked per pass
  int limit = -1;                   // stops marking after this many lines
  std::string leave;                // lines holding this text stay unmarked
  std::string skipKind;             // lines of this kind (characters 3-4) stay unmarked
  int keepLines = -1;               // on "s", the record file loses all lines after these
  char exitBefore = 0;              // ends when this command comes, without taking it
  int exitAfterMarks = -1;          // ends once it has marked this many lines
  // The started process ends this long after its start (0: at once) having
  // handed its work to another process, which goes on with it; -1 never.
  int handOverAfterMs = -1;
  std::function<bool(FakeDibalCom&)> hold;  // holds the record file until the next pass
  std::function<void(FakeDibalCom&)> onPass;
  std::function<void(FakeDibalCom&)> afterCommand;  // right after it took one

  std::vector<std::string> starts;
  std::vector<std::string> commands;
  bool running = false, sending = false, exited = false;
  int marked = 0;
  int releases = 0;                 // the process let go by the driver
  std::uint64_t startedAt = 0;
  std::uint64_t endedAt = 0;        // when End() ended the work
  std::uint64_t lastMarkAt = 0;     // fake time of the last pass that marked a line
  int seenMarked = 0;               // lines marked when the driver last read them
  std::uint64_t lastMarkSeenAt = 0;  // when the driver's read first had them
  std::map<std::string, std::uint64_t> handedAt;  // command letter: handed over
  std::map<std::string, std::uint64_t> takenAt;   // command letter: taken
  std::string commandAtStart;
  platform::FileHandle held = platform::kInvalidFile;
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
    dibalcom.hostStop = &host.Stop;
    WriteFileBytes(kat + "dibalcom.exe", "program");
    WriteFileBytes(dir / "kasa.exp", kTowary);
  }

  int Operacja(int kod = -2) {
    int typ = 0;
    char tekst[kHostBufferSize] = "";
    return SerKasOperacja(&lib, 1, &typ, tekst, kod, 0);
  }
  bool WOknie(const std::string& linia) const {
    std::vector<std::string> okno = host.TekstyOkna();
    return std::find(okno.begin(), okno.end(), linia) != okno.end();
  }
  std::vector<std::string> Bledy() const { return host.BledyOkna(); }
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
    EXPECT_TRUE(FileMissing(dir / "wynik.exp"));
    EXPECT_TRUE(FileMissing(kat + "dibal.tmp"));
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
    dibalcom.releases = 0;
    std::uint64_t start = dibalcom.ElapsedMs();

    EXPECT_EQ(Operacja(-5), 0);
    EXPECT_EQ(dibalcom.starts, std::vector<std::string>{kat + "dibalcom.exe|" + kat});
    // The process is let go once, when the run ends.
    EXPECT_EQ(dibalcom.releases, 1);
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
    // One entry: nothing refused, the counts.
    EXPECT_NE(log.find("\n\rTowary odrzucone:\r\nPodsumowanie eksportu: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Eksport danych z dnia "), log.rfind("Eksport danych z dnia ")) << log;
    EXPECT_TRUE(FileMissing(kat + "rozkaz.txt"));
    EXPECT_TRUE(FileMissing(kat + "rozkaz.tmp"));
  }
}

// A goods reaches the scale only with every line of its record marked;
// whatever DibalCom leaves unmarked or loses keeps its goods out of the
// result, reported once by its key.
TEST_F(DibalComExport, UnmarkedLinesAreReportedAndTheirGoodsNotTransferred) {
  struct Case {
    const char* nazwa;
    const char* seria;
    int limit;           // DibalCom stops marking after this many lines
    const char* zostaw;  // or leaves these lines
    std::vector<int> wynik;
    std::vector<std::string> klucze;
    bool trzydziesci;    // the wait ends on the 30-second rule
    const char* rodzaj = "";  // lines of this kind stay unmarked
    int zachowaj = -1;        // the record file keeps only its first lines
  } cases[] = {
      {"marks stop after one line", "M", 1, "", {1, 4},
       {Klucz("00012", "Chleb", 14), Klucz("00013", "Bułka", 14)}, true},
      {"nothing marked", "A", 0, "", {4},
       {Klucz("000011", "Ser żółty", 24), Klucz("000012", "Chleb", 24),
        Klucz("000013", "Bułka", 24)}, true},
      {"one goods left", "M", -1, "Chleb", {1, 3, 4}, {Klucz("00012", "Chleb", 14)}, true},
      {"L2 line left", "L", -1, "L200M000012", {1, 3, 4}, {Klucz("000012", "Chleb", 24)}, true},
      // The L3 and L4 lines are as much a part of the goods as its L2 line.
      {"L3 lines left", "L", -1, "L300", {4},
       {Klucz("000011", "Ser żółty", 24), Klucz("000012", "Chleb", 24),
        Klucz("000013", "Bułka", 24)}, true},
      {"every line but the L4 lines", "L", -1, "", {4},
       {Klucz("000011", "Ser żółty", 24), Klucz("000012", "Chleb", 24),
        Klucz("000013", "Bułka", 24)}, true, "L4"},
      {"one L4 line left", "L", -1, "L400000012" "4", {1, 3, 4}, {Klucz("000012", "Chleb", 24)},
       true},
      // Seven lines of the first goods and three of the second.
      {"marks stop after ten lines", "L", 10, "", {1, 4},
       {Klucz("000012", "Chleb", 24), Klucz("000013", "Bułka", 24)}, true},
      // The lines that vanish leave no unmarked line behind.
      {"the file keeps its first ten lines", "L", -1, "", {1, 4},
       {Klucz("000012", "Chleb", 24), Klucz("000013", "Bułka", 24)}, true, "", 10},
      {"the file keeps its first two lines", "M", -1, "", {1, 2, 4},
       {Klucz("00013", "Bułka", 14)}, true, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nazwa);
    Set({{"DibalSeria", c.seria}});
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    platform::DefaultEnv().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    host.Stop = 0;
    dibalcom.Reset();
    dibalcom.limit = c.limit;
    dibalcom.leave = c.zostaw;
    dibalcom.skipKind = c.rodzaj;
    dibalcom.keepLines = c.zachowaj;

    EXPECT_EQ(Operacja(), 0);
    EXPECT_EQ(dibalcom.commands.size(), 3u);
    if (c.trzydziesci) {
      // The wait gives up 30 seconds after the last new mark (or after the
      // start of sending, without one), on the first pass that can tell.
      EXPECT_EQ(dibalcom.lastMarkSeenAt, dibalcom.lastMarkAt);
      ASSERT_EQ(dibalcom.handedAt.count("S"), 1u);
      std::uint64_t odOstatniego =
          dibalcom.handedAt["S"] - std::max(dibalcom.lastMarkAt, dibalcom.takenAt["s"]);
      EXPECT_GE(odOstatniego, 30000u);
      EXPECT_LT(odOstatniego, 31000u);
    }
    EXPECT_EQ(Wynik(), c.wynik);
    std::vector<std::string> oczekiwane;
    // The window gets the lines trimmed, the log the keys as they are.
    for (const auto& k : c.klucze) oczekiwane.push_back(rtl::Trim("..." + k));
    EXPECT_EQ(Bledy(), oczekiwane);
    std::string wpis = "\n\rTowary odrzucone:\r\n";
    for (const auto& k : c.klucze) wpis += k + "\r\n";
    EXPECT_NE(ReadFileBytes(dir / "kasa.log").find(wpis + "Podsumowanie eksportu: "),
              std::string::npos);
    EXPECT_TRUE(WOknie("- towary odrzucone przez dibalcom: :" + kSep +
                       std::to_string(c.klucze.size())));
  }
}

// A goods name with a byte below 32 keeps it in the key kasa.log gets; the
// window's line has a blank there, so 0x01 cannot pass for a status.
TEST_F(DibalComExport, KeysInTheWindowHaveControlBytesBlanked) {
  WriteFileBytes(dir / "kasa.exp",
                 "PLU;1;0;11;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n"
                 "PLU;2;0;12;Ch\x01OK\tleb;250;230;260;270;8;1;F;0;F;F;F;0;;3;AKT\r\n");
  dibalcom.leave = "Ch\x01";
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(Bledy(), std::vector<std::string>{"...00012 Ch OK leb"});
  EXPECT_NE(ReadFileBytes(dir / "kasa.log").find("\r\n" + Klucz("00012", "Ch\x01OK\tleb", 14) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(Wynik(), std::vector<int>{1});
}

// DibalCom stops marking after two lines and keeps taking the record file
// for writing now and then: the passes that find it taken know nothing, so
// neither the progress nor the 30 seconds go back.
TEST_F(DibalComExport, PassesThatFindTheRecordFileTakenCountNothing) {
  struct Case {
    const char* nazwa;
    std::function<bool(FakeDibalCom&)> trzyma;
  } cases[] = {
      {"every other pass", [](FakeDibalCom& d) { return d.SleepCount() % 2 == 0; }},
      {"two passes in three", [](FakeDibalCom& d) { return d.SleepCount() % 3 != 0; }},
      // Including the pass at which the 30 seconds are up.
      {"once the driver has seen the second mark", [](FakeDibalCom& d) { return d.seenMarked >= 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nazwa);
    host.Linie.clear();
    host.Stop = 0;
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    dibalcom.Reset();
    dibalcom.perPass = 1;
    dibalcom.limit = 2;
    dibalcom.hold = c.trzyma;

    EXPECT_EQ(Operacja(), 0);
    EXPECT_EQ(dibalcom.commands.size(), 3u);
    // 30 seconds after the driver could first see the last mark.
    EXPECT_EQ(dibalcom.seenMarked, 2);
    ASSERT_EQ(dibalcom.handedAt.count("S"), 1u);
    std::uint64_t odOstatniego = dibalcom.handedAt["S"] - dibalcom.lastMarkSeenAt;
    EXPECT_GE(odOstatniego, 30000u);
    EXPECT_LT(odOstatniego, 31000u);
    // The progress of the wait never goes back, and ends at two lines of three.
    std::vector<int> postep;
    const std::string etap = "-DibalCom przesyła dane:" + kSep;
    for (const auto& l : host.Linie)
      if (l.tekst.rfind(etap, 0) == 0) postep.push_back(std::atoi(l.tekst.c_str() + etap.size()));
    ASSERT_FALSE(postep.empty());
    EXPECT_TRUE(std::is_sorted(postep.begin(), postep.end())) << testing::PrintToString(postep);
    EXPECT_EQ(postep.back(), 66);
    EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Bledy(), std::vector<std::string>{rtl::Trim("..." + Klucz("00013", "Bułka", 14))});
  }
}

// DibalCom holds the record file while it writes a batch of marks (about
// 1.5 seconds) and lets go of it between batches. A wait that read once a
// second would fall on the held part every time, see no mark at all and sit
// out its 30 seconds; it reads again within the second and sees each mark.
TEST_F(DibalComExport, ARecordFileHeldMostOfEachSecondIsStillRead) {
  dibalcom.perPass = 1;
  dibalcom.hold = [](FakeDibalCom& d) { return d.ElapsedMs() % 2000 < 1500; };
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(dibalcom.seenMarked, 3);
  ASSERT_EQ(dibalcom.handedAt.count("S"), 1u);
  // "S" follows the last mark by what the waits take, not by 30 seconds.
  EXPECT_LT(dibalcom.handedAt["S"] - dibalcom.lastMarkAt, 5000u);
  EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(Bledy().empty()) << testing::PrintToString(Bledy());
}

// When the DibalCom started for the export ends, each wait gives whatever
// it may have handed its work to 30 seconds to go on (to take the command,
// to mark a new line), counted from that end and from every step forward.
// A DibalCom that died: before a command it did not take the export fails,
// while it sends or before its stop the result is what it marked. A
// launcher that hands over and exits changes nothing at all. A DibalCom
// that was running already is no process of the export's: the waits go on
// as they always have.
TEST_F(DibalComExport, AnEndedDibalComLeavesThirtySecondsToWhateverTookOver) {
  struct Case {
    const char* nazwa;
    char konczyPrzed;  // ends when this command comes
    int konczyPo;      // or once it has marked this many lines
    int przekazujePo;  // or hands over and exits this long after its start
    bool juzDziala;
    std::string blad;  // the error line, "" for an export that succeeds
    std::vector<int> wynik;
    std::size_t rozkazy;  // commands taken
    int czekania;         // 30-second waits after the end
  } cases[] = {
      {"dies before R", 'R', -1, -1, false,
       "DibalCom zakończył pracę przed przyjęciem polecenia 'R'", {}, 0, 1},
      {"dies before s", 's', -1, -1, false,
       "DibalCom zakończył pracę przed przyjęciem polecenia 's'", {}, 1, 1},
      // The marks, then the stop command: 30 seconds each.
      {"dies while it sends", 0, 2, -1, false, "", {1, 2, 4}, 2, 2},
      {"dies before S", 'S', -1, -1, false, "", {1, 2, 3, 4}, 2, 1},
      {"hands over at once", 0, -1, 0, false, "", {1, 2, 3, 4}, 3, 0},
      {"hands over after 1.5 s", 0, -1, 1500, false, "", {1, 2, 3, 4}, 3, 0},
      {"hands over after 4 s", 0, -1, 4000, false, "", {1, 2, 3, 4}, 3, 0},
      {"already running, before s", 's', -1, -1, true,
       "Operacja 'eksport automatyczny' została przerwana", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nazwa);
    host.Linie.clear();
    host.Stop = 0;
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    // No archive before the first export.
    const std::string archiwum =
        PathExists(dir / "ARCH2.EXP") ? ReadFileBytes(dir / "ARCH2.EXP") : std::string();
    dibalcom.Reset();
    dibalcom.perPass = 1;
    dibalcom.exitBefore = c.konczyPrzed;
    dibalcom.exitAfterMarks = c.konczyPo;
    dibalcom.handOverAfterMs = c.przekazujePo;
    dibalcom.alreadyRunning = c.juzDziala;
    // The host of an unattended export stops it after a minute.
    if (c.juzDziala)
      dibalcom.onPass = [this](FakeDibalCom& d) {
        if (d.ElapsedMs() - d.startedAt > 60000) host.Stop = 1;
      };

    EXPECT_EQ(Operacja(-5), 0);
    const std::uint64_t koniec = dibalcom.ElapsedMs();
    EXPECT_EQ(dibalcom.commands.size(), c.rozkazy);
    EXPECT_EQ(dibalcom.releases, c.juzDziala ? 0 : 1);
    // A command nobody will take is withdrawn.
    if (!c.juzDziala) {
      EXPECT_TRUE(FileMissing(kat + "rozkaz.txt"));
    }
    if (c.czekania > 0) {
      // Seen ended on the next pass, then 30 seconds for each wait.
      const std::uint64_t poKoncu = koniec - dibalcom.endedAt;
      EXPECT_GE(poKoncu, 30000u * static_cast<unsigned>(c.czekania));
      EXPECT_LT(poKoncu, 31000u * static_cast<unsigned>(c.czekania) + 1000u);
    } else if (!c.juzDziala) {
      // Three lines, one a second: no wait of 30 seconds.
      EXPECT_LT(koniec - dibalcom.startedAt, 10000u);
    }
    if (c.blad.empty()) {
      EXPECT_TRUE(Bledy().empty() || Bledy().front().rfind("...", 0) == 0) << Bledy().front();
      EXPECT_EQ(Wynik(), c.wynik);
    } else {
      std::vector<std::string> bledy = Bledy();
      EXPECT_NE(std::find(bledy.begin(), bledy.end(), c.blad), bledy.end())
          << (bledy.empty() ? "" : bledy.back());
      SprawdzPoBledzie(archiwum);
      EXPECT_EQ(ReadFileBytes(kat + "dibal.exp").size(), 3u * 35u);
    }
  }
}

// A launcher that has exited, with a slow program behind it: every new mark
// restarts the 30 seconds, so a pause of 25 seconds between two marks loses
// nothing; a pause of more than 30 seconds ends the wait.
TEST_F(DibalComExport, AfterTheEndEveryNewMarkRestartsTheThirtySeconds) {
  struct Case {
    std::uint64_t przerwa;  // fake ms between two marks
    std::vector<int> wynik;
  } cases[] = {{25000, {1, 2, 3, 4}}, {40000, {1, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.przerwa);
    host.Linie.clear();
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    dibalcom.Reset();
    dibalcom.handOverAfterMs = 0;
    dibalcom.perPass = 1;
    dibalcom.limit = 1;
    std::uint64_t ostatni = 0;
    dibalcom.onPass = [&c, &ostatni](FakeDibalCom& d) {
      if (d.marked == 0 || d.marked >= 3) return;
      if (ostatni == 0) ostatni = d.lastMarkAt;
      if (d.ElapsedMs() - ostatni >= c.przerwa) {
        d.limit = d.marked + 1;
        ostatni = d.ElapsedMs();
      }
    };
    EXPECT_EQ(Operacja(), 0);
    EXPECT_EQ(Wynik(), c.wynik);
  }
}

// DibalCom still holds the record file for writing after it took the stop
// command: the result check tries again once a second, for up to 30
// seconds, and the host may stop it meanwhile.
TEST_F(DibalComExport, TheResultCheckWaitsWhileDibalComHoldsTheRecordFile) {
  const struct {
    const char* nazwa;
    std::uint64_t trzyma;  // fake ms the file stays held after "S"
    std::uint64_t stop;    // the host asks to stop this long after "S"; 0 never
    std::string blad;      // "" for an export that succeeds
  } cases[] = {
      {"five seconds", 5000, 0, ""},
      {"for ever", 1u << 30, 0,
       "DibalCom wciąż trzyma otwarty plik " + kat +
           "dibal.exp; nie wiadomo, które towary trafiły do wagi"},
      {"for ever, the host stops", 1u << 30, 10000, "Operacja 'eksport' została przerwana"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    host.Linie.clear();
    host.Stop = 0;
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    dibalcom.Reset();
    // Held from the pass that takes "S" on, each pass anew.
    auto trzymaj = [this, &c](FakeDibalCom& d) {
      if (d.takenAt.count("S") == 0) return;
      const std::uint64_t po = d.ElapsedMs() - d.takenAt["S"];
      if (c.stop && po >= c.stop) host.Stop = 1;
      if (po < c.trzyma && d.held == platform::kInvalidFile)
        d.held = platform::DefaultEnv().OpenFile(kat + "dibal.exp", true,
                                                 platform::Disposition::OpenExisting, false);
    };
    dibalcom.onPass = trzymaj;
    dibalcom.afterCommand = trzymaj;
    EXPECT_EQ(Operacja(), 0);
    ASSERT_EQ(dibalcom.takenAt.count("S"), 1u);
    const std::uint64_t poS = dibalcom.ElapsedMs() - dibalcom.takenAt["S"];
    if (c.blad.empty()) {
      EXPECT_TRUE(Bledy().empty()) << Bledy().front();
      EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));
      EXPECT_GE(poS, c.trzyma);
      EXPECT_LT(poS, c.trzyma + 2000);
      continue;
    }
    std::vector<std::string> bledy = Bledy();
    EXPECT_NE(std::find(bledy.begin(), bledy.end(), c.blad), bledy.end())
        << testing::PrintToString(bledy);
    EXPECT_FALSE(PathExists(dir / "wynik.exp"));
    const std::uint64_t koniec = c.stop ? c.stop : 30000;
    EXPECT_GE(poS, koniec);
    EXPECT_LT(poS, koniec + 2000);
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
    // No archive before the first export.
    archiwum = PathExists(dir / "ARCH2.EXP") ? ReadFileBytes(dir / "ARCH2.EXP") : std::string();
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

// A second host session exporting into the same DibalCom folder while the
// first one's DibalCom sends: the second ends at once and changes nothing;
// the first goes on as if alone. Afterwards the lock file left behind binds
// nobody.
TEST_F(DibalComExport, OneExportAtATimePerDibalComFolder) {
  scale_test::ScaleHost drugi;
  drugi.host.Parametry = host.Parametry;
  WriteFileBytes(drugi.dir / "kasa.exp", "PLU;7;0;17;Kefir;350;300;340;360;8;1;F;0;F;F;F;0;;3;DOD\r\n");
  std::string ctrl, rekordy;
  std::vector<std::string> bledyDrugiego;
  bool drugiByl = false;
  dibalcom.perPass = 1;
  dibalcom.onPass = [&](FakeDibalCom& d) {
    if (d.marked != 1 || drugiByl) return;
    drugiByl = true;
    ctrl = ReadFileBytes(kat + "dibctrl.txt");
    rekordy = ReadFileBytes(kat + "dibal.exp");
    int typ = 0;
    char tekst[kHostBufferSize] = "";
    EXPECT_EQ(SerKasOperacja(&drugi.lib, 1, &typ, tekst, -5, 0), 0);
    bledyDrugiego = drugi.host.BledyOkna();
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), ctrl);
    EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"), rekordy);
  };

  EXPECT_EQ(Operacja(), 0);
  EXPECT_NE(std::find(bledyDrugiego.begin(), bledyDrugiego.end(),
                      "W katalogu DibalCom trwa inny eksport"),
            bledyDrugiego.end())
      << (bledyDrugiego.empty() ? "" : bledyDrugiego.back());
  for (const char* f : {"wynik.exp", "ARCH2.EXP"}) EXPECT_TRUE(FileMissing(drugi.dir / f)) << f;
  EXPECT_NE(ReadFileBytes(drugi.dir / "kasa.log").find("\r\nW katalogu DibalCom trwa inny eksport\r\n"),
            std::string::npos);
  EXPECT_EQ(dibalcom.starts.size(), 1u);
  EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(Bledy().empty());

  // Now the folder is free, its lock file still there.
  EXPECT_TRUE(PathExists(kat + "dibal.lck"));
  dibalcom.Reset();
  drugi.host.Linie.clear();
  int typ = 0;
  char tekst[kHostBufferSize] = "";
  EXPECT_EQ(SerKasOperacja(&drugi.lib, 1, &typ, tekst, -5, 0), 0);
  EXPECT_EQ(ReadFileBytes(drugi.dir / "wynik.exp"), "PLU;7;0;17;DOD\r\n");
}

// A lock file held open by a process is honoured whoever holds it; one that
// nobody holds (its process died) is not.
TEST_F(DibalComExport, OnlyAHeldLockFileBlocks) {
  WriteFileBytes(kat + "dibal.lck", "");
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));

  platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
  platform::DefaultEnv().DeleteFile(kat + "dibal.exp");
  host.Linie.clear();
  dibalcom.Reset();
  platform::FileHandle inny = platform::DefaultEnv().OpenFile(
      kat + "dibal.lck", true, platform::Disposition::OpenAlways, false);
  ASSERT_NE(inny, platform::kInvalidFile);
  EXPECT_EQ(Operacja(), 0);
  platform::DefaultEnv().CloseFile(inny);
  std::vector<std::string> bledy = Bledy();
  EXPECT_NE(std::find(bledy.begin(), bledy.end(), "W katalogu DibalCom trwa inny eksport"),
            bledy.end());
  EXPECT_TRUE(FileMissing(dir / "wynik.exp"));
  EXPECT_TRUE(FileMissing(kat + "dibal.exp"));
  EXPECT_TRUE(dibalcom.starts.empty());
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
  EXPECT_TRUE(FileMissing(dir / "wynik.exp"));
  EXPECT_EQ(ReadFileBytes(kat + "rozkaz.txt"), "S\r\n\r\n");
  // The new DibalCom never sees the old command.
  EXPECT_TRUE(dibalcom.starts.empty());
}

// An export writes one kasa.log entry: the goods refused with their reasons,
// the goods DibalCom did not confirm, and the counts that the window shows
// at its end.
TEST_F(DibalComExport, OneLogEntryWithTheRefusedTheUnconfirmedAndTheCounts) {
  WriteFileBytes(dir / "kasa.exp", std::string(kTowary) +
                                       "PLU;5;0;;Ser bez kodu;1;1;1;1;8;1;T;0;F;F;F;0;;3;DOD\r\n");
  dibalcom.leave = "Chleb";
  EXPECT_EQ(Operacja(), 0);
  EXPECT_EQ(Wynik(), (std::vector<int>{1, 3, 4}));
  std::string log = ReadFileBytes(dir / "kasa.log");
  const std::size_t data = log.find("Eksport danych z dnia ") + 22;
  ASSERT_NE(data, std::string::npos + 22) << log;
  log.erase(data, log.find("\n\r", data) - data);
  EXPECT_EQ(log, std::string(80, '-') +
                     "\r\nEksport danych z dnia \n\rTowary odrzucone:\r\n"
                     "PLU: 5; KOD:  (towar bez kodu kreskowego)\r\n" +
                     Klucz("00012", "Chleb", 14) +
                     "\r\nPodsumowanie eksportu: towary w kasa.exp: 5; przekazane do DibalCom: 3; "
                     "potwierdzone przez DibalCom: 2; niepotwierdzone przez DibalCom: 1; "
                     "odrzucone: 1; nie dla tej wagi: 1\r\n\r\n\r\n");
  std::vector<std::string> okno = host.TekstyOkna();
  const std::vector<std::string> koniec = {
      "Podsumowanie eksportu:",
      "- towary w kasa.exp:" + kSep + "5",
      "- przekazane do DibalCom:" + kSep + "3",
      "- potwierdzone przez DibalCom:" + kSep + "2",
      "- niepotwierdzone przez DibalCom:" + kSep + "1",
      "- odrzucone:" + kSep + "1",
      "- nie dla tej wagi:" + kSep + "1"};
  ASSERT_GE(okno.size(), koniec.size());
  EXPECT_EQ(std::vector<std::string>(okno.end() - static_cast<long>(koniec.size()), okno.end()), koniec);
}

// Lines under one scale code are settled by what the scale ends with: the
// last line that decides the code. A deletion next to an addition under its
// code, and the earlier line of a goods given again, count as dealt with
// only once that last line is confirmed; otherwise the host offers them
// again, and the next export never deletes the new goods from the scale.
TEST_F(DibalComExport, LinesUnderOneScaleCodeSettleAsTheLastOne) {
  auto linia = [](int plu, const char* kod, const char* status, int cena, const char* nazwa) {
    return "PLU;" + std::to_string(plu) + ";0;" + kod + ";" + nazwa + ";" + std::to_string(cena) +
           ";1100;1250;1400;8;1;T;0;F;F;F;0;;3;" + status + "\r\n";
  };
  const struct {
    const char* nazwa;
    std::string kasa;
    std::string zostaw;  // lines holding it stay unmarked
    std::vector<int> wynik;
  } cases[] = {
      {"deletion, then addition: all marked",
       linia(7, "46", "USU", 500, "Stary") + linia(8, "46", "DOD", 700, "Nowy"), "", {7, 8}},
      {"deletion, then addition: the addition unmarked",
       linia(7, "46", "USU", 500, "Stary") + linia(8, "46", "DOD", 700, "Nowy"), "Nowy", {}},
      {"deletion, then addition: the deletion unmarked",
       linia(7, "46", "USU", 500, "Stary") + linia(8, "46", "DOD", 700, "Nowy"), "Stary", {7, 8}},
      {"addition, then deletion: marked",
       linia(8, "46", "DOD", 700, "Nowy") + linia(7, "46", "USU", 500, "Stary"), "", {8, 7}},
      {"addition, then deletion: unmarked",
       linia(8, "46", "DOD", 700, "Nowy") + linia(7, "46", "USU", 500, "Stary"), "Nowy", {}},
      {"a new price unmarked",
       linia(8, "46", "DOD", 700, "Ser") + linia(8, "46", "CEN", 750, "Ser"), "00750", {}},
      {"the old price unmarked",
       linia(8, "46", "DOD", 700, "Ser") + linia(8, "46", "CEN", 750, "Ser"), "00700", {8, 8}},
      {"other codes keep their own marks",
       linia(7, "46", "USU", 500, "Stary") + linia(8, "46", "DOD", 700, "Nowy") +
           linia(9, "47", "DOD", 700, "Inny"),
       "Nowy", {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    dibalcom.Reset();
    dibalcom.leave = c.zostaw;
    WriteFileBytes(dir / "kasa.exp", c.kasa);
    platform::DefaultEnv().DeleteFile(dir / "wynik.exp");
    host.Linie.clear();
    EXPECT_EQ(Operacja(), 0);
    EXPECT_EQ(Wynik(), c.wynik);
  }
}

// Two devices (or two hosts) set up with one exchange folder would read each
// other's kasa.exp and hand their hosts each other's wynik.exp: while one
// export holds the folder, the other ends at once, naming it, and writes
// nothing of its own there or for its DibalCom.
TEST_F(DibalComExport, OneExportAtATimePerExchangeFolder) {
  scale_test::ScaleHost drugi;
  drugi.host.Parametry = host.Parametry;
  drugi.host.Parametry["DibalKatalogDrv"] = drugi.kat;
  drugi.host.Katalog = dir.path();
  // No program in its DibalCom folder: an export that got past the folders
  // would end there, not wait for a DibalCom.
  std::vector<std::string> bledyDrugiego;
  bool drugiByl = false;
  dibalcom.perPass = 1;
  dibalcom.onPass = [&](FakeDibalCom& d) {
    if (d.marked != 1 || drugiByl) return;
    drugiByl = true;
    int typ = 0;
    char tekst[kHostBufferSize] = "";
    EXPECT_EQ(SerKasOperacja(&drugi.lib, 1, &typ, tekst, -2, 0), 0);
    bledyDrugiego = drugi.host.BledyOkna();
    EXPECT_TRUE(FileMissing(dir / "wynik.exp"));
  };
  EXPECT_EQ(Operacja(), 0);
  ASSERT_FALSE(bledyDrugiego.empty());
  EXPECT_EQ(bledyDrugiego.back(),
            "W katalogu wymiany " + dir.path() +
                " trwa inny eksport; jeśli to katalog wymiany także innego urządzenia albo "
                "innego hosta, ustaw każdemu urządzeniu własny katalog wymiany");
  EXPECT_EQ(drugi.host.Wywolania[16], 0);
  for (const char* f : {"dibal.exp", "dibctrl.txt", "rozkaz.txt"}) EXPECT_TRUE(FileMissing(drugi.kat + f)) << f;
  EXPECT_EQ(dibalcom.starts.size(), 1u);
  EXPECT_EQ(Wynik(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(Bledy().empty());
  // Free again, the folder takes the next export.
  dibalcom.Reset();
  EXPECT_EQ(Operacja(), 0);
  EXPECT_TRUE(Bledy().empty());
}

// A host that gives the device no exchange folder would have the export
// read and write in whatever folder the host runs in: it is refused before
// anything is written anywhere.
TEST_F(DibalComExport, NoExchangeFolderIsRefused) {
  testing_support::TempDir biezacy;
  WriteFileBytes(biezacy / "kasa.exp", kTowary);
  const std::string byl = platform::DefaultEnv().CurrentDirectory();
  ASSERT_TRUE(platform::DefaultEnv().ChangeDirectory(biezacy.path()));
  host.Katalog = "";
  EXPECT_EQ(Operacja(), 0);
  platform::DefaultEnv().ChangeDirectory(byl);
  EXPECT_EQ(Bledy(), (std::vector<std::string>{
                         "Podczas wykonywania operacji 'eksport' wystąpił błąd:",
                         "Host nie podał katalogu wymiany urządzenia (tam są kasa.exp i "
                         "wynik.exp); ustaw katalog wymiany urządzenia w hoście"}));
  for (const char* f : {"wynik.exp", "ARCH2.EXP", "kasa.log", "kasa.lck"})
    EXPECT_TRUE(FileMissing(biezacy / f)) << f;
  for (const char* f : {"dibal.exp", "dibctrl.txt", "dibal.lck"}) EXPECT_TRUE(FileMissing(kat + f)) << f;
  EXPECT_TRUE(dibalcom.starts.empty());
}

// A folder the export cannot write in is found before any file is written
// and before DibalCom starts: the export ends naming it, and nothing has
// been sent that the host would have to send again.
TEST_F(DibalComExport, FoldersThatCannotBeWrittenEndTheExportAtOnce) {
  const std::string powod = ": nie da się w nim utworzyć i usunąć pliku";
  const struct {
    std::string katalog;
    testing_support::FaultKind blad;
    std::string linia;
  } cases[] = {
      {kat, testing_support::FaultKind::Open, "Nie można zapisywać w katalogu DibalCom " + kat + powod},
      {kat, testing_support::FaultKind::Delete,
       "Nie można zapisywać w katalogu DibalCom " + kat + powod},
      {dir.path(), testing_support::FaultKind::Open,
       "Nie można zapisywać w katalogu wymiany " + dir.path() + powod},
      {dir.path(), testing_support::FaultKind::Delete,
       "Nie można zapisywać w katalogu wymiany " + dir.path() + powod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linia);
    dibalcom.Reset();
    host.Linie.clear();
    testing_support::FaultEnv faults(dibalcom);
    platform::ScopedEnv inner(faults);
    faults.FailAt(c.blad, 1, c.katalog + "~");
    EXPECT_EQ(Operacja(), 0);
    EXPECT_TRUE(faults.Fired());
    std::vector<std::string> bledy = Bledy();
    EXPECT_NE(std::find(bledy.begin(), bledy.end(), c.linia), bledy.end())
        << testing::PrintToString(host.TekstyOkna());
    EXPECT_TRUE(dibalcom.starts.empty());
    for (const char* f : {"ARCH2.EXP", "wynik.exp"}) EXPECT_TRUE(FileMissing(dir / f)) << f;
    for (const char* f : {"dibal.exp", "dibctrl.txt", "dibal.lck"})
      EXPECT_TRUE(FileMissing(kat + f)) << f;
    // Only kasa.log, which keeps why.
    EXPECT_NE(ReadFileBytes(dir / "kasa.log").find("\r\n" + c.linia + "\r\n"), std::string::npos);
    platform::DefaultEnv().DeleteFile(dir / "kasa.log");
    // The trial file whose removal failed.
    for (const std::string& d : {kat, dir.path()})
      for (const auto& p : std::filesystem::directory_iterator(d))
        if (p.path().filename().string().rfind('~', 0) == 0) std::filesystem::remove(p.path());
  }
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
  EXPECT_TRUE(FileMissing(kat + "dibal.exp"));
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
