// hostsim's host: its settings (key=value, UTF-8) and the callbacks it
// registers, which answer from the settings and show the message window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A whole decimal integer; false for anything else.
bool ParseInt(const std::string& s, int& v);

// What the host answers. Every text is already CP1250.
struct HostSettings {
  std::map<std::string, std::string> parameters;  // "param.KEY=value"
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
  std::vector<int> callbacks = {5, 6, 11, 12, 13, 14, 16};  // "callbacks=5,6,..."

  // One "key=value" setting in UTF-8; false (with a reason) when unknown.
  bool Set(const std::string& line, std::string& error);
  // A settings file: lines "key=value", "#" comments and blank lines.
  bool Load(const std::string& path, std::string& error);
};

// The host's message window on a stream, in UTF-8.
class MessageWindow {
 public:
  MessageWindow(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
  // Callback 12: a new line. Callback 13: the last line changes.
  void Add(int kind, const std::string& cp1250);
  void Replace(int kind, const std::string& cp1250);
  // Something else was printed: a later Replace may not rewrite in place.
  void Interrupted() { lastIsOurs_ = false; }

  // A line as the host shows it: kind, text and the status column.
  static std::string Render(int kind, const std::string& cp1250);

 private:
  std::FILE* out_;
  bool terminal_;
  bool lastIsOurs_ = false;
};

// Registers the host's callbacks on a library handle and answers them.
class Host {
 public:
  Host(HostSettings settings, MessageWindow& window);
  ~Host();

  int Context() const { return context_; }
  const HostSettings& Settings() const { return settings_; }
  MessageWindow& Window() { return window_; }

  // The callback for a number, null for the numbers hostsim does not answer.
  static void* Callback(int number);

  // Counters of callback 5 calls (for stop.after).
  int stopCalls = 0;
  // When hostsim started (for stop.seconds), in the platform's milliseconds.
  std::uint64_t startMs = 0;

 private:
  HostSettings settings_;
  MessageWindow& window_;
  int context_;
};
