// Stands in for the scale maker's DibalCom on its file contract, for tests
// and demonstrations. Started in the DibalCom folder without arguments, it
// checks dibctrl.txt, takes each command by deleting rozkaz.txt ("R"
// initialise, "s" start sending, "S" stop and exit), and while sending writes
// "*" into the third character of each line of dibal.exp, a few lines at a
// time, holding the file for writing while it marks. So that no stand-in
// outlives its test, it also exits when dibalcom-sim.quit appears or
// dibctrl.txt is gone (its folder cleaned up), and after ten minutes without
// a command, far longer than any wait of the driver.
//
// Fault modes for tests come from dibalcom-sim.ini beside it (key=value):
//   take_commands=0        never take a command
//   stop_after=N           stop marking after N lines
//   leave_unmarked=TEXT    leave lines containing TEXT unmarked
//   skip_kind=KK           leave lines whose characters 3-4 are KK unmarked
//   keep_lines=N           on "s", cut dibal.exp down to its first N lines
//   mark_delay_ms=N        pause between batches of marks (default 20)
//   batch=N                lines marked per batch (default 5)
//   hold_ms=N              keep dibal.exp open for writing N ms at each batch,
//                          also once marking has stopped
//   exit_at_once=1         exit right after start
//   exit_before=C          exit when command C comes, without taking it
//   exit_when_done=1       exit once it has marked all it is going to mark
//   idle_exit_seconds=N    exit after N seconds without a command (default 600)
//   hand_over_ms=N         act as a launcher: start dibalcom.exe of the folder
//                          once more (that copy does the work) and exit N ms
//                          later
// It appends what it does to dibalcom-sim.log in the same folder, ending
// with "end" and its exit code; every copy started writes its own "start"
// and "end" lines.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rtl/sysutils.h"

namespace {

using platform::env;

struct Settings {
  bool takeCommands = true;
  long stopAfter = -1;
  std::string leaveUnmarked;
  std::string skipKind;
  long keepLines = -1;
  unsigned markDelayMs = 20;
  unsigned batch = 5;
  unsigned holdMs = 0;
  bool exitAtOnce = false;
  std::string exitBefore;
  bool exitWhenDone = false;
  unsigned idleExitSeconds = 600;
  long handOverMs = -1;
};

// Left by a launcher for the copy it starts, which takes it away and does
// the work itself.
const char* const kHandOverMarker = "dibalcom-sim.handover";

bool ReadWhole(const std::string& path, std::string& out) {
  return platform::ReadWholeFile(env(), path, out) == platform::WholeFile::Ok;
}

void AppendLog(const std::string& text) {
  // A launcher and the copy it started may write at the same moment; the
  // open fails while the other holds the file.
  platform::FileHandle f = platform::kInvalidFile;
  for (int i = 0; i < 200 && f == platform::kInvalidFile; ++i) {
    f = env().OpenFile("dibalcom-sim.log", true, platform::Disposition::OpenAlways, false);
    if (f == platform::kInvalidFile) env().Sleep(10);
  }
  if (f == platform::kInvalidFile) return;
  env().SeekFile(f, 0, platform::SeekFrom::End, nullptr);
  std::string line = text + "\r\n";
  env().WriteFile(f, line.data(), static_cast<std::uint32_t>(line.size()), nullptr);
  env().CloseFile(f);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

unsigned long ToNumber(const std::string& s, unsigned long fallback) {
  if (s.empty()) return fallback;
  unsigned long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  return v;
}

Settings LoadSettings() {
  Settings s;
  std::string text;
  if (!ReadWhole("dibalcom-sim.ini", text)) return s;
  for (const std::string& line : Lines(text)) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "take_commands") s.takeCommands = value != "0";
    else if (key == "stop_after") s.stopAfter = static_cast<long>(ToNumber(value, 0));
    else if (key == "leave_unmarked") s.leaveUnmarked = value;
    else if (key == "skip_kind") s.skipKind = value;
    else if (key == "keep_lines") s.keepLines = static_cast<long>(ToNumber(value, 0));
    else if (key == "hold_ms") s.holdMs = static_cast<unsigned>(ToNumber(value, 0));
    else if (key == "exit_before") s.exitBefore = value;
    else if (key == "exit_when_done") s.exitWhenDone = value == "1";
    else if (key == "mark_delay_ms") s.markDelayMs = static_cast<unsigned>(ToNumber(value, 20));
    else if (key == "batch") s.batch = static_cast<unsigned>(ToNumber(value, 5));
    else if (key == "exit_at_once") s.exitAtOnce = value == "1";
    else if (key == "idle_exit_seconds") s.idleExitSeconds = static_cast<unsigned>(ToNumber(value, 600));
    else if (key == "hand_over_ms") s.handOverMs = static_cast<long>(ToNumber(value, 0));
  }
  if (s.batch == 0) s.batch = 1;
  return s;
}

// The control file must hold the 21 option lines naming the record and
// command files and a known connection mode.
bool CheckControlFile(std::string& why) {
  std::string text;
  if (!ReadWhole("dibctrl.txt", text)) {
    why = "no dibctrl.txt";
    return false;
  }
  std::vector<std::string> lines = Lines(text);
  if (lines.size() < 22) {
    why = "dibctrl.txt has " + std::to_string(lines.size()) + " lines";
    return false;
  }
  if (lines[0] != "-t dibal.exp" || lines[7] != "-c rozkaz.txt") {
    why = "dibctrl.txt does not name dibal.exp and rozkaz.txt";
    return false;
  }
  const std::string& mode = lines[16];
  if (mode != "-m 0" && mode != "-m 1" && mode != "-m 2") {
    why = "dibctrl.txt has no connection mode";
    return false;
  }
  return true;
}

// Marks up to `count` more lines of dibal.exp; answers how many it marked,
// or -1 when the file could not be opened for writing.
long MarkSome(const Settings& s, long count, long& markedSoFar, bool& allDone) {
  platform::FileHandle f =
      env().OpenFile("dibal.exp", true, platform::Disposition::OpenExisting, false);
  if (f == platform::kInvalidFile) return -1;
  std::string text;
  char buf[65536];
  std::uint32_t n = 0;
  while (env().ReadFile(f, buf, sizeof buf, &n) && n > 0) text.append(buf, n);
  long marked = 0;
  allDone = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    bool eligible = line.size() >= 3 && line[2] != '*' &&
                    (s.leaveUnmarked.empty() || line.find(s.leaveUnmarked) == std::string::npos) &&
                    (s.skipKind.empty() || line.compare(2, s.skipKind.size(), s.skipKind) != 0);
    if (eligible) {
      if (marked >= count || (s.stopAfter >= 0 && markedSoFar >= s.stopAfter)) {
        allDone = false;
        break;
      }
      env().SeekFile(f, static_cast<std::int64_t>(start + 2), platform::SeekFrom::Begin, nullptr);
      env().WriteFile(f, "*", 1, nullptr);
      ++marked;
      ++markedSoFar;
    }
    start = end + 2;
  }
  // DibalCom may keep the file a while; the driver's passes then find it
  // taken.
  if (s.holdMs) env().Sleep(s.holdMs);
  env().CloseFile(f);
  return marked;
}

// Cuts dibal.exp down to its first `keep` lines, as a loader that loses the
// rest would.
void KeepLines(long keep) {
  std::string text;
  if (!ReadWhole("dibal.exp", text)) return;
  std::size_t end = 0;
  for (long i = 0; i < keep && end < text.size(); ++i) {
    std::size_t e = text.find("\r\n", end);
    end = e == std::string::npos ? text.size() : e + 2;
  }
  platform::FileHandle f =
      env().OpenFile("dibal.exp", true, platform::Disposition::CreateAlways, false);
  if (f == platform::kInvalidFile) return;
  env().WriteFile(f, text.data(), static_cast<std::uint32_t>(end), nullptr);
  env().CloseFile(f);
}

}  // namespace

// The stand-in's life: answers its exit code.
int Run() {
  Settings s = LoadSettings();
  AppendLog("start");
  if (s.handOverMs >= 0) {
    if (env().FileExists(kHandOverMarker)) {
      // The copy a launcher started: it does the work.
      env().DeleteFile(kHandOverMarker);
      AppendLog("took over");
    } else {
      platform::FileHandle f =
          env().OpenFile(kHandOverMarker, true, platform::Disposition::CreateAlways, false);
      if (f != platform::kInvalidFile) env().CloseFile(f);
      const std::string folder = rtl::IncludeTrailingPathDelimiter(env().CurrentDirectory());
      if (!env().StartProcess(folder + "dibalcom.exe", folder, nullptr)) {
        AppendLog("hand over failed");
        return 5;
      }
      AppendLog("handed over");
      env().Sleep(static_cast<std::uint32_t>(s.handOverMs));
      return 0;
    }
  }
  if (s.exitAtOnce) {
    AppendLog("exit at once");
    return 0;
  }
  std::string why;
  if (!CheckControlFile(why)) {
    AppendLog("bad control file: " + why);
    return 2;
  }
  bool sending = false;
  long markedSoFar = 0;
  std::uint64_t lastCommand = env().TickMs();
  bool stoppedMarking = false;
  for (;;) {
    if (env().FileExists("dibalcom-sim.quit")) {
      AppendLog("quit");
      return 3;
    }
    if (!env().FileExists("dibctrl.txt")) {
      AppendLog("no dibctrl.txt, exit");
      return 4;
    }
    if (s.takeCommands && env().FileExists("rozkaz.txt")) {
      std::string command;
      if (ReadWhole("rozkaz.txt", command)) {
        std::string letter = command.substr(0, 1);
        if (letter == s.exitBefore) {
          AppendLog("exit before " + letter + ", marked " + std::to_string(markedSoFar));
          return 0;
        }
        if (env().DeleteFile("rozkaz.txt")) {
          lastCommand = env().TickMs();
          AppendLog("command " + letter);
          if (letter == "s") {
            if (s.keepLines >= 0) KeepLines(s.keepLines);
            sending = true;
          } else if (letter == "S") {
            AppendLog("stop, marked " + std::to_string(markedSoFar));
            return 0;
          }
        }
      }
    }
    if (sending) {
      bool allDone = false;
      long m = MarkSome(s, static_cast<long>(s.batch), markedSoFar, allDone);
      if (m >= 0 && allDone) sending = false;
      // Nothing more will be marked: the stop or the last line.
      if (m >= 0 && (allDone || (s.stopAfter >= 0 && markedSoFar >= s.stopAfter)) &&
          !stoppedMarking) {
        stoppedMarking = true;
        if (s.exitWhenDone) {
          AppendLog("done, marked " + std::to_string(markedSoFar));
          return 0;
        }
      }
    }
    if (env().TickMs() - lastCommand > s.idleExitSeconds * 1000ull) {
      AppendLog("no command, exit");
      return 1;
    }
    env().Sleep(sending ? s.markDelayMs : 50);
  }
}

int main() {
  int code = Run();
  // Tests wait for this line before they clean the folder up.
  AppendLog("end " + std::to_string(code));
  return code;
}
