// The goods export walked through every point where the file system can
// fail it: a clean run counts the opens, reads, writes, renames, deletions
// and directory creations, then each of them fails in turn. Whatever fails,
// the host hears of it under the operation's name, the files for DibalCom
// are whole or absent, the archive only grows by whole copies, no partial
// temporary file stays and the log keeps whole entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "framework/ksaction.h"
#include "scale/scale_host.h"
#include "support/fake_env.h"
#include "support/fault_env.h"
#include "support/files.h"

namespace {

using testing_support::FakeClockEnv;
using testing_support::FaultEnv;
using testing_support::FaultKind;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

const char* const kPlik =
    "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD;;7\r\n"
    "PLU;2;0;;Chleb;250;230;260;270;8;1;F;0;F;F;F;0;;3;AKT\r\n"
    "PLU;3;0;124;Bułka;50;40;45;55;8;1;F;0;F;F;F;0;;3;CEN\r\n";

const char* const kNaglowekBledu = "Podczas wykonywania operacji 'eksport' wystąpił błąd:";

struct Kind {
  FaultKind kind;
  const char* name;
};
const Kind kKinds[] = {
    {FaultKind::Open, "open"},     {FaultKind::Read, "read"},
    {FaultKind::Write, "write"},   {FaultKind::Rename, "rename"},
    {FaultKind::Delete, "delete"}, {FaultKind::CreateDirectory, "mkdir"},
    {FaultKind::Flush, "flush"},   {FaultKind::Close, "close"},
};

// Whole log entries: each starts with a line of 80 dashes and ends with an
// empty line.
bool WholeEntries(const std::string& log) {
  const std::string start = std::string(80, '-') + "\r\n";
  if (log.empty()) return true;
  if (log.compare(0, start.size(), start) != 0) return false;
  if (log.size() < 4 || log.compare(log.size() - 4, 4, "\r\n\r\n") != 0) return false;
  // Every entry start follows the end of the previous one.
  for (std::size_t p = log.find(start, 1); p != std::string::npos; p = log.find(start, p + 1))
    if (p < 4 || log.compare(p - 4, 4, "\r\n\r\n") != 0) return false;
  return true;
}

// Plays DibalCom in the test's own process on the fake clock: "started",
// it takes each command file on the next sleep (keeping what it found) and,
// after the start command, marks every line of the record file as sent.
// Its own file work bypasses the injected faults, as DibalCom's would.
class DibalComPlayer : public FakeClockEnv {
 public:
  explicit DibalComPlayer(std::string kat) : kat_(std::move(kat)) {
    SetOnSleep([this](std::uint64_t) { Play(); });
  }
  bool StartProcess(const std::string& program, const std::string&,
                    platform::ProcessHandle* process) override {
    running_ = program == kat_ + "dibalcom.exe";
    sending_ = false;
    if (process) *process = running_ ? 1 : platform::kNoProcess;
    return running_;
  }
  // It ends when it takes the stop command.
  bool ProcessExited(platform::ProcessHandle) override { return !running_; }
  void ReleaseProcess(platform::ProcessHandle) override {}
  std::vector<std::string> Commands;  // every command file as it was taken
  std::string Written;                // the record file as it was before marking

 private:
  void Play() {
    if (!running_) return;
    const std::string rozkaz = kat_ + "rozkaz.txt";
    if (PathExists(rozkaz)) {
      Commands.push_back(ReadFileBytes(rozkaz));
      platform::DefaultEnv().DeleteFile(rozkaz);
      if (Commands.back().rfind("s", 0) == 0) sending_ = true;
      if (Commands.back().rfind("S", 0) == 0) running_ = sending_ = false;
    }
    const std::string rekordy = kat_ + "dibal.exp";
    if (sending_ && PathExists(rekordy)) {
      std::string t = ReadFileBytes(rekordy);
      if (Written.empty()) Written = t;
      for (std::size_t p = 0; p + 2 < t.size(); p = t.find('\n', p) + 1) {
        t[p + 2] = '*';
        if (t.find('\n', p) == std::string::npos) break;
      }
      WriteFileBytes(rekordy, t);
    }
  }

  std::string kat_;
  bool running_ = false;
  bool sending_ = false;
};

struct Connection {
  const char* name;
  const char* port;  // DibalPort
  bool dibalcom;     // DibalCom is installed and played
};

// A connection shows as its name in test listings and failures.
void PrintTo(const Connection& c, std::ostream* os) { *os << c.name; }

class FaultWalk : public ::testing::TestWithParam<Connection>, public scale_test::ScaleHost {
 protected:
  FaultWalk() {
    Set({{"DibalKodyKD", "0"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"},
         {"DibalSeria", "M"}, {"DibalPort", GetParam().port}});
  }

  // One export from a fresh kasa.exp, without the files of an earlier run
  // for DibalCom.
  void Run(platform::Env& env) {
    WriteFileBytes(dir / "kasa.exp", kPlik);
    for (const char* f : {"dibal.exp", "dibctrl.txt", "rozkaz.txt"})
      platform::env().DeleteFile(kat + f);
    host.Linie.clear();
    platform::ScopedEnv scoped(env);
    int typ = 0;
    char tekst[kHostBufferSize] = "";
    EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, -2, 0), 0);
  }
  std::string Content(const std::string& path) {
    return PathExists(path) ? ReadFileBytes(path) : std::string("<none>");
  }
  bool ErrorReported() const {
    for (const auto& l : host.Okno())
      if (l.rodzaj == rkBlad && l.tekst.rfind(kNaglowekBledu, 0) == 0) return true;
    return false;
  }
};

TEST_P(FaultWalk, EveryFailurePointEndsCleanly) {
  DibalComPlayer clock(kat);
  if (GetParam().dibalcom) WriteFileBytes(kat + "dibalcom.exe", "");
  FaultEnv faults(clock);
  Run(faults);
  const bool cleanFailed = ErrorReported();
  EXPECT_EQ(cleanFailed, !GetParam().dibalcom && std::string(GetParam().port) != "0");
  const std::set<std::string> commands(clock.Commands.begin(), clock.Commands.end());
  EXPECT_EQ(commands.size(), GetParam().dibalcom ? 3u : 0u);
  clock.Commands.clear();
  const std::string dibal = Content(kat + "dibal.exp");
  // With DibalCom the record file is found as written or as marked.
  const std::string written = GetParam().dibalcom ? clock.Written : dibal;
  EXPECT_NE(written, "");
  const std::string ctrl = Content(kat + "dibctrl.txt");
  ASSERT_NE(dibal, "<none>");
  int calls[8];
  for (const Kind& k : kKinds) calls[static_cast<int>(k.kind)] = faults.Calls(k.kind);
  EXPECT_GT(calls[static_cast<int>(FaultKind::Open)], 3);
  EXPECT_GT(calls[static_cast<int>(FaultKind::Write)], 3);
  EXPECT_GT(calls[static_cast<int>(FaultKind::Rename)], 0);

  std::string archive = ReadFileBytes(dir / "ARCH2.EXP");
  // One whole copy of the export file; the fresh folder had no archive.
  const std::size_t copy = archive.size();
  int walked = 0;
  for (const Kind& k : kKinds) {
    for (int n = 1; n <= calls[static_cast<int>(k.kind)]; ++n) {
      SCOPED_TRACE(std::string(k.name) + " #" + std::to_string(n));
      faults.FailAt(k.kind, n);
      Run(faults);
      ASSERT_TRUE(faults.Fired());
      ++walked;
      const std::string d = Content(kat + "dibal.exp");
      const std::string c = Content(kat + "dibctrl.txt");
      // Files for DibalCom are there whole or not at all, also while it runs.
      EXPECT_TRUE(d == dibal || d == written || d == "<none>") << d;
      for (const std::string& r : clock.Commands) EXPECT_EQ(commands.count(r), 1u) << r;
      clock.Commands.clear();
      EXPECT_TRUE(c == ctrl || c == "<none>") << c;
      EXPECT_FALSE(PathExists(kat + "rozkaz.txt"));
      // A run that did not end as the clean one did tells the host why.
      const bool complete = d == dibal && c == ctrl && PathExists(dir / "wynik.exp");
      if (!complete && !cleanFailed) {
        EXPECT_TRUE(ErrorReported());
      }
      const std::string grown = ReadFileBytes(dir / "ARCH2.EXP");
      EXPECT_EQ(grown.compare(0, archive.size(), archive), 0) << "the archive lost data";
      EXPECT_TRUE(grown.size() == archive.size() || grown.size() == archive.size() + copy)
          << "a torn copy in the archive: " << grown.size() - archive.size() << " bytes";
      archive = grown;
      // No partly written file is left under a temporary name.
      for (const std::string& tmp : {kat + "dibal.tmp", dir / "wynik.tmp"})
        EXPECT_FALSE(PathExists(tmp)) << tmp;
      EXPECT_TRUE(WholeEntries(Content(dir / "kasa.log"))) << Content(dir / "kasa.log");
      platform::env().DeleteFile(dir / "wynik.exp");
    }
  }
  EXPECT_GT(walked, 10);
  RecordProperty("failure_points", walked);
}

INSTANTIATE_TEST_SUITE_P(Connections, FaultWalk,
                         ::testing::Values(Connection{"file", "0", false},
                                           Connection{"serial", "1", false},
                                           Connection{"dibalcom", "1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The process dies at each point of an export in turn (from there on no
// file call gets through): each file that another program takes over is
// then as the previous export left it or as this one writes it, never
// missing, never partly written.
TEST_P(FaultWalk, ACrashAnywhereLeavesEachFileOldOrNew) {
  DibalComPlayer clock(kat);
  if (GetParam().dibalcom) WriteFileBytes(kat + "dibalcom.exe", "");
  const char* const files[] = {"dibal.exp", "dibctrl.txt", "wynik.exp"};
  auto exportOnce = [&](platform::Env& env, const std::string& kasa) {
    WriteFileBytes(dir / "kasa.exp", kasa);
    host.Linie.clear();
    clock.Commands.clear();
    clock.Written.clear();
    platform::ScopedEnv scoped(env);
    int typ = 0;
    char tekst[kHostBufferSize] = "";
    EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, -2, 0), 0);
  };
  auto state = [&] {
    std::vector<std::string> s;
    for (const char* f : files) s.push_back(Content((f[0] == 'w' ? dir.path() : kat) + f));
    return s;
  };
  // The previous export: other goods, another speed in the control file.
  Set({{"DibalBaudRate", "1"}});
  exportOnce(clock, "PLU;7;0;125;Mleko;330;300;320;340;8;1;F;0;F;F;F;0;;3;DOD\r\n");
  const std::vector<std::string> before = state();
  // This export, whole: its files, and how many changes it makes.
  Set({{"DibalBaudRate", "2"}});
  FaultEnv faults(clock);
  faults.CrashAt(1 << 30);
  exportOnce(faults, kPlik);
  const std::vector<std::string> after = state();
  const std::string written = clock.Written;
  const int changes = faults.Changes();
  ASSERT_GT(changes, 5);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == "<none>") continue;  // a file this connection does not write
    EXPECT_NE(after[i], before[i]) << files[i];
  }

  for (int n = 1; n <= changes; ++n) {
    SCOPED_TRACE("crash at change " + std::to_string(n));
    for (std::size_t i = 0; i < before.size(); ++i) {
      const std::string path = (files[i][0] == 'w' ? dir.path() : kat) + files[i];
      if (before[i] == "<none>")
        platform::DefaultEnv().DeleteFile(path);
      else
        WriteFileBytes(path, before[i]);
    }
    faults.CrashAt(n);
    exportOnce(faults, kPlik);
    ASSERT_TRUE(faults.Crashed());
    const std::vector<std::string> found = state();
    for (std::size_t i = 0; i < found.size(); ++i) {
      const bool oldOrNew = found[i] == before[i] || found[i] == after[i] ||
                            (i == 0 && !written.empty() && found[i] == written);
      EXPECT_TRUE(oldOrNew) << files[i] << ": " << found[i];
    }
    // A command file is whole, when DibalCom did not take it.
    const std::string rozkaz = Content(kat + "rozkaz.txt");
    EXPECT_TRUE(rozkaz == "<none>" || rozkaz == "R\r\n\r\n" || rozkaz == "s\r\n\r\n" ||
                rozkaz == "S\r\n\r\n")
        << rozkaz;
    platform::DefaultEnv().DeleteFile(kat + "rozkaz.txt");
  }
  RecordProperty("crash_points", changes);
}

}  // namespace
