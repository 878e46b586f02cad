#include "host.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "cp1250.h"
#include "platform/abi.h"
#include "platform/platform.h"

namespace {

Host* g_host = nullptr;

Host& TheHost(int) { return *g_host; }

std::string TrimAscii(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

void Copy(char* buffer, std::size_t size, const std::string& s) {
  std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
}

int HVX_STDCALL Stop(int ctx, int) {
  Host& h = TheHost(ctx);
  int calls = h.stopCalls++;
  const HostSettings& s = h.Settings();
  if (s.stopSeconds >= 0 &&
      platform::DefaultEnv().TickMs() - h.startMs >= static_cast<std::uint64_t>(s.stopSeconds) * 1000u)
    return 1;
  if (s.stopAfter >= 0) return calls >= s.stopAfter ? 1 : 0;
  return s.stop;
}

// Ends hostsim after `seconds` whatever the library is doing: the last
// resort of a test run that must not hang.
void StartKillTimer(int seconds) {
  std::thread([seconds] {
    platform::Env& e = platform::DefaultEnv();
    const std::uint64_t end = e.TickMs() + static_cast<std::uint64_t>(seconds) * 1000u;
    while (e.TickMs() < end) e.Sleep(100);
    std::fprintf(stderr, "hostsim: ended after %d s (kill.seconds)\n", seconds);
    std::fflush(stdout);
    std::_Exit(124);
  }).detach();
}

void HVX_STDCALL Parameter(int ctx, int, const char* key, char* value) {
  const auto& p = TheHost(ctx).Settings().parameters;
  auto it = p.find(key);
  Copy(value, 301, it == p.end() ? "" : it->second);
}

void HVX_STDCALL Device(int ctx, int, int* a, int* b, char* s1, char* s2, char* s3) {
  const HostSettings& s = TheHost(ctx).Settings();
  *a = s.info1;
  *b = s.info2;
  Copy(s1, 301, s.text1);
  Copy(s2, 301, s.text2);
  Copy(s3, 261, s.directory);
}

void HVX_STDCALL NewLine(int ctx, int, int kind, const char* line) {
  TheHost(ctx).Window().Add(kind, line);
}

void HVX_STDCALL ChangeLine(int ctx, int, int kind, const char* line) {
  TheHost(ctx).Window().Replace(kind, line);
}

int HVX_STDCALL Barcode(int ctx, int, int index, char* text) {
  const auto& b = TheHost(ctx).Settings().barcodes;
  if (index < 0 || index >= static_cast<int>(b.size())) return 0;
  Copy(text, 301, b[static_cast<std::size_t>(index)]);
  return 1;
}

int HVX_STDCALL Store(int ctx, int) { return TheHost(ctx).Settings().store; }

}  // namespace

bool ParseInt(const std::string& s, int& v) {
  try {
    std::size_t n = 0;
    v = std::stoi(s, &n);
    return n == s.size();
  } catch (...) {
    return false;
  }
}

bool HostSettings::Set(const std::string& line, std::string& error) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    error = "not key=value: " + line;
    return false;
  }
  std::string key = TrimAscii(line.substr(0, eq));
  std::string value = line.substr(eq + 1);
  if (!value.empty() && value.back() == '\r') value.pop_back();
  std::string text = Utf8ToCp1250(value);
  auto number = [&](int& target) {
    if (ParseInt(TrimAscii(value), target)) return true;
    error = key + ": not a number: " + value;
    return false;
  };
  if (key.rfind("param.", 0) == 0) {
    parameters[Utf8ToCp1250(key.substr(6))] = text;
  } else if (key == "device.number") {
    return number(device);
  } else if (key == "device.int1") {
    return number(info1);
  } else if (key == "device.int2") {
    return number(info2);
  } else if (key == "device.text1") {
    text1 = text;
  } else if (key == "device.text2") {
    text2 = text;
  } else if (key == "device.dir") {
    directory = text;
    if (!directory.empty() && !platform::IsPathDelimiter(directory.back()))
      directory += platform::PathDelimiter();
  } else if (key == "barcode") {
    barcodes.push_back(text);
  } else if (key == "stop") {
    return number(stop);
  } else if (key == "stop.after") {
    return number(stopAfter);
  } else if (key == "stop.seconds") {
    return number(stopSeconds);
  } else if (key == "kill.seconds") {
    return number(killSeconds);
  } else if (key == "store") {
    return number(store);
  } else if (key == "session") {
    return number(session);
  } else if (key == "text") {
    this->text = text;
  } else if (key == "callbacks") {
    callbacks.clear();
    std::string v = value + ",";
    for (std::size_t a = 0, c; (c = v.find(',', a)) != std::string::npos; a = c + 1) {
      std::string item = TrimAscii(v.substr(a, c - a));
      if (item.empty()) continue;
      int n = 0;
      if (!ParseInt(item, n)) {
        error = "callbacks: not a number: " + item;
        return false;
      }
      callbacks.push_back(n);
    }
  } else {
    error = "unknown setting: " + key;
    return false;
  }
  return true;
}

bool HostSettings::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::string t = TrimAscii(line);
    if (t.empty() || t[0] == '#') continue;
    if (!Set(line, error)) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  return true;
}

std::string MessageWindow::Render(int kind, const std::string& cp1250) {
  const char* name = kind == 0 ? "info " : kind == 1 ? "warn " : kind == 2 ? "error" : "?    ";
  std::string line = cp1250, status;
  std::size_t sep = line.find('\x01');
  if (sep != std::string::npos) {
    status = line.substr(sep + 1);
    line.erase(sep);
  }
  std::string out = std::string(name) + "  " + Cp1250ToUtf8(line);
  if (sep != std::string::npos) {
    std::size_t width = Utf8Length(out);
    if (width < 60) out.append(60 - width, ' ');
    out += "  [" + Cp1250ToUtf8(status) + "]";
  }
  return out;
}

void MessageWindow::Add(int kind, const std::string& cp1250) {
  std::fprintf(out_, "  %s\n", Render(kind, cp1250).c_str());
  std::fflush(out_);
  lastIsOurs_ = true;
}

void MessageWindow::Replace(int kind, const std::string& cp1250) {
  // A terminal rewrites the last line; elsewhere the change is a line of
  // its own, marked with "~".
  if (terminal_ && lastIsOurs_)
    std::fprintf(out_, "\033[A\r\033[K  %s\n", Render(kind, cp1250).c_str());
  else
    std::fprintf(out_, "~ %s\n", Render(kind, cp1250).c_str());
  // A terminal shows each change at once. In a file or a pipe the changes
  // (a progress stage may send one per goods) wait in the stream's buffer
  // for the next new line or the end.
  if (terminal_) std::fflush(out_);
  lastIsOurs_ = true;
}

Host::Host(HostSettings settings, MessageWindow& window)
    : settings_(std::move(settings)), window_(window), context_(4711) {
  g_host = this;
  startMs = platform::DefaultEnv().TickMs();
  if (settings_.killSeconds >= 0) StartKillTimer(settings_.killSeconds);
}

Host::~Host() { g_host = nullptr; }

void* Host::Callback(int number) {
  switch (number) {
    case 5: return reinterpret_cast<void*>(&Stop);
    case 6: return reinterpret_cast<void*>(&Parameter);
    case 11: return reinterpret_cast<void*>(&Device);
    case 12: return reinterpret_cast<void*>(&NewLine);
    case 13: return reinterpret_cast<void*>(&ChangeLine);
    case 14: return reinterpret_cast<void*>(&Barcode);
    case 16: return reinterpret_cast<void*>(&Store);
    default: return nullptr;
  }
}
