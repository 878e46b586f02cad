// hostsim's host: its settings (key=value, UTF-8) and the callbacks it
// registers, which answer from the settings and show the message window.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostcore/hostcore.h"

// A whole decimal integer; false for anything else.
bool ParseInt(const std::string& s, int& v);

// What the host answers. Every text is already CP1250.
struct HostSettings {
  std::map<std::string, std::string> parameters;  // "param.KEY=value"
  // The catalogue's defaults: the answer for a key the settings do not set,
  // as a host answers before the user has set anything.
  std::map<std::string, std::string> defaults;
  int device = 1;                                 // "device.number"
  int info1 = -1, info2 = 0;                      // "device.int1", "device.int2"
  std::string text1, text2;                       // "device.text1", "device.text2"
  std::string directory;                          // "device.dir", ends with a delimiter
  std::vector<std::string> barcodes;              // "barcode=...", in file order
  int stop = 0;           // "stop": answer of callback 5
  int stopAfter = -1;     // "stop.after=N": 0 for N calls, then 1
  int stopSeconds = -1;   // "stop.seconds=N": 1 once N seconds have passed
  int killSeconds = -1;   // "kill.seconds=N": hostsim ends itself (code 124) after N seconds
  int store = 1;          // "store": answer of callback 16
  int session = 0;        // "session": the session type of an operation
  std::string text;       // "text": the host's text of an operation
  // "callbacks=5,6,...": the numbers a host registers, those hostsim answers.
  std::vector<int> callbacks{std::begin(hostcore::Answers::kNumbers),
                             std::end(hostcore::Answers::kNumbers)};

  // One "key=value" setting in UTF-8; false (with a reason) when unknown.
  bool Set(const std::string& line, std::string& error);
  // A settings file: lines "key=value", "#" comments and blank lines, in
  // UTF-8 (a file that is not is refused, naming the line).
  bool Load(const std::string& path, std::string& error);
  // The value the host gives for a parameter: the settings', else the
  // catalogue's default, else "".
  std::string Parameter(const std::string& key) const;
};

// The host's message window on a stream, in UTF-8. On a terminal a changed
// line is rewritten in place; elsewhere each line is printed once, in its
// final state (a progress stage may change its line once per goods). With
// no stream it only keeps the lines.
class MessageWindow {
 public:
  MessageWindow(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
  ~MessageWindow() { Flush(); }
  // Callback 12: a new line. Callback 13: the last line changes.
  void Add(int kind, const std::string& cp1250);
  void Replace(int kind, const std::string& cp1250);
  // Prints the line still open; something else is printed next, so a later
  // Replace no longer rewrites in place.
  void Flush();
  // True once any line was an error line.
  bool ErrorShown() const { return errorShown_; }
  // Every line in its final state, as the host keeps its window.
  struct Line {
    int kind;
    std::string text;  // CP1250, the status column after the byte 0x01
  };
  const std::vector<Line>& Lines() const { return lines_; }

  // A line as the host shows it: kind, text and the status column.
  static std::string Render(int kind, const std::string& cp1250);

 private:
  std::mutex mutex_;
  std::FILE* out_;
  bool terminal_;
  bool lastIsOurs_ = false;  // terminal: the last line printed is the window's
  std::string pending_;      // elsewhere: the last line, not printed yet
  bool errorShown_ = false;
  std::vector<Line> lines_;
};

// Ends hostsim after a number of seconds whatever the library is doing: the
// last resort of a test run that must not hang. The thread is joined before
// the timer goes, so it never outlives the window it flushes or the Env it
// counts time on (both are gone once main returns and statics are destroyed).
class KillTimer {
 public:
  KillTimer(int seconds, MessageWindow& window);
  ~KillTimer();
  KillTimer(const KillTimer&) = delete;
  KillTimer& operator=(const KillTimer&) = delete;

 private:
  void Wait(int seconds, MessageWindow& window);

  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

// Registers the host's callbacks on a library handle and answers them.
class Host : public hostcore::Answers {
 public:
  Host(HostSettings settings, MessageWindow& window);

  const HostSettings& Settings() const { return settings_; }
  MessageWindow& Window() { return window_; }

  // The callback for a number, null for the numbers hostsim does not answer.
  static void* Callback(int number) { return Function(number); }

 private:
  int OnStop(int) override;
  void OnParameter(int, const char* key, char* value) override;
  void OnDevice(int, int* a, int* b, char* s1, char* s2, char* s3) override;
  void OnNewLine(int, int kind, const char* line) override { window_.Add(kind, line); }
  void OnChangeLine(int, int kind, const char* line) override { window_.Replace(kind, line); }
  int OnBarcode(int, int index, char* text) override;
  int OnStore(int) override { return settings_.store; }

  HostSettings settings_;
  MessageWindow& window_;
  int stopCalls_ = 0;         // callback 5 calls so far (for stop.after)
  std::uint64_t startMs_ = 0; // when the host began (for stop.seconds)
  std::unique_ptr<KillTimer> killTimer_;  // for kill.seconds
};
