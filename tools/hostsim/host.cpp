/*
 * Reads key=value settings and answers a driver's callbacks from them, printing the messages the
 * driver sends. Load passes each line that holds a setting to Set, which converts texts to CP1250
 * once, so the Host callbacks only look values up. Messages go through MessageWindow, whose mutex
 * guards Add, Replace and Flush because the KillTimer thread also calls Flush before it ends the
 * process. Host and its timer keep a reference to the window, so the window must outlive them.
 */
#include "host.h"

#include <cstdlib>
#include <fstream>

#include "cp1250.h"
#include "exitcodes.h"
#include "framework/ksaction.h"
#include "framework/kslib.h"
#include "platform/platform.h"
#include "rtl/sysutils.h"

// The thread starts in the initializer list. cancelled_ is declared before thread_, so it is
// already set to false when Wait first reads it.
KillTimer::KillTimer(int seconds, MessageWindow& window)
    : thread_([this, seconds, &window] { Wait(seconds, window); }) {}

KillTimer::~KillTimer() {
  cancelled_ = true;
  thread_.join();  // at most one slice of the wait below
}

void KillTimer::Wait(int seconds, MessageWindow& window) {
  platform::Env& e = platform::DefaultEnv();
  const std::uint64_t end = e.TickMs() + static_cast<std::uint64_t>(seconds) * 1000u;
  while (e.TickMs() < end) {
    if (cancelled_) return;
    e.Sleep(100);
  }
  if (cancelled_) return;
  // _Exit runs no destructors and need not flush streams, so a line still held in pending_ has to
  // be printed here.
  window.Flush();
  std::fprintf(stderr, "hostsim: koniec po %d s (kill.seconds)\n", seconds);
  std::fflush(stderr);
  std::_Exit(exitcode::kKilled);
}

// stoi skips leading spaces and throws on no digits or overflow. Comparing n with the length
// rejects trailing text: "12x" returns false, though v has then already become 12.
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
    error = "to nie jest wiersz klucz=wartość: " + line;
    return false;
  }
  std::string key = rtl::Trim(line.substr(0, eq));
  // Only the first '=' splits, so "param.A=x=y" stores "x=y" under A. Texts keep their spaces;
  // numbers are trimmed in the lambda below.
  std::string value = line.substr(eq + 1);
  if (!value.empty() && value.back() == '\r') value.pop_back();
  std::string text = Utf8ToCp1250(value);
  auto number = [&](int& target) {
    if (ParseInt(rtl::Trim(value), target)) return true;
    error = key + ": to nie jest liczba całkowita: " + value;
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
    directory = platform::WithTrailingDelimiter(text);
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
    // The list replaces the default numbers, so an empty value registers none.
    callbacks.clear();
    // The added comma ends the last item too: "5,6" becomes "5,6," and yields 5, then 6.
    std::string v = value + ",";
    for (std::size_t a = 0, c; (c = v.find(',', a)) != std::string::npos; a = c + 1) {
      std::string item = rtl::Trim(v.substr(a, c - a));
      if (item.empty()) continue;
      int n = 0;
      if (!ParseInt(item, n)) {
        error = "callbacks: to nie jest liczba: " + item;
        return false;
      }
      callbacks.push_back(n);
    }
  } else {
    error = "nieznane ustawienie: " + key;
    return false;
  }
  return true;
}

bool HostSettings::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "nie można odczytać pliku ustawień " + path + "; sprawdź ścieżkę";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The byte order mark must go first, or it would become part of the first key or hide a
    // leading '#'.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!IsUtf8(line)) {
      error = path + ":" + std::to_string(number) +
              ": plik ustawień nie jest zapisany w UTF-8; zapisz go w kodowaniu UTF-8 "
              "(w Notatniku: Zapisz jako, Kodowanie: UTF-8)";
      return false;
    }
    std::string t = rtl::Trim(line);
    if (t.empty() || t[0] == '#') continue;
    // Set gets the untrimmed line, so spaces around a text value survive; t only serves to spot
    // blanks and comments.
    if (!Set(line, error)) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  return true;
}

std::string HostSettings::Parameter(const std::string& key) const {
  auto it = parameters.find(key);
  // A key set to an empty value still counts as set and hides the default.
  if (it != parameters.end()) return it->second;
  auto d = defaults.find(key);
  return d == defaults.end() ? std::string() : d->second;
}

std::string MessageWindow::Render(int kind, const std::string& cp1250) {
  const char* name = kind == rkInfo          ? "info "
                     : kind == rkOstrzezenie ? "warn "
                     : kind == rkBlad        ? "error"
                                             : "?    ";
  std::string line = cp1250, status;
  std::size_t sep = line.find('\x01');
  if (sep != std::string::npos) {
    status = line.substr(sep + 1);
    line.erase(sep);
  }
  std::string out = std::string(name) + "  " + Cp1250ToUtf8(line);
  if (sep != std::string::npos) {
    // The width is taken after conversion, with name and gap included: a prefix of 7 and a text of
    // 10 make 17, so 43 spaces bring the status to its column. Longer lines are not cut.
    std::size_t width = Utf8Length(out);
    if (width < 60) out.append(60 - width, ' ');
    out += "  [" + Cp1250ToUtf8(status) + "]";
  }
  return out;
}

void MessageWindow::Add(int kind, const std::string& cp1250) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (kind == rkBlad) errorShown_ = true;
  lines_.push_back({kind, cp1250});
  if (!out_) return;
  if (terminal_) {
    std::fprintf(out_, "  %s\n", Render(kind, cp1250).c_str());
    std::fflush(out_);
    lastIsOurs_ = true;
    return;
  }
  // A new line makes the previous one final, so that one is printed now and the new one is held.
  if (!pending_.empty()) std::fprintf(out_, "%s", pending_.c_str());
  pending_ = "  " + Render(kind, cp1250) + "\n";
}

void MessageWindow::Replace(int kind, const std::string& cp1250) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag is never reset, even when a later Replace turns the error line into another kind.
  if (kind == rkBlad) errorShown_ = true;
  if (lines_.empty()) lines_.push_back({kind, cp1250});
  else lines_.back() = {kind, cp1250};
  if (!out_) return;
  if (terminal_) {
    // A terminal rewrites the last line, when it is the window's.
    std::fprintf(out_, "%s  %s\n", lastIsOurs_ ? "\033[A\r\033[K" : "",
                 Render(kind, cp1250).c_str());
    std::fflush(out_);
    lastIsOurs_ = true;
    return;
  }
  pending_ = "  " + Render(kind, cp1250) + "\n";
}

void MessageWindow::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!out_) return;
  if (!pending_.empty()) std::fprintf(out_, "%s", pending_.c_str());
  pending_.clear();
  lastIsOurs_ = false;
  std::fflush(out_);
}

Host::Host(HostSettings settings, MessageWindow& window)
    : settings_(std::move(settings)), window_(window) {
  startMs_ = platform::DefaultEnv().TickMs();
  if (settings_.killSeconds >= 0)
    killTimer_ = std::make_unique<KillTimer>(settings_.killSeconds, window_);
}

// Elapsed time is tested first, then the call count, then the fixed answer. With stopAfter 2 the
// first two calls see counts 0 and 1 and get 0; the third sees 2 and gets 1. A stopAfter of zero
// or more hides the plain stop value.
int Host::OnStop(int) {
  int calls = stopCalls_++;
  if (settings_.stopSeconds >= 0 &&
      platform::DefaultEnv().TickMs() - startMs_ >=
          static_cast<std::uint64_t>(settings_.stopSeconds) * 1000u)
    return 1;
  if (settings_.stopAfter >= 0) return calls >= settings_.stopAfter ? 1 : 0;
  return settings_.stop;
}

void Host::OnParameter(int, const char* key, char* value) {
  KopiujDoBufora(value, settings_.Parameter(key));
}

void Host::OnDevice(int, int* a, int* b, char* s1, char* s2, char* s3) {
  *a = settings_.info1;
  *b = settings_.info2;
  KopiujDoBufora(s1, settings_.text1);
  KopiujDoBufora(s2, settings_.text2);
  KopiujDoBufora(s3, settings_.directory, kHostDirBufferSize);
}

int Host::OnBarcode(int, int index, char* text) {
  const auto& b = settings_.barcodes;
  // An index past the list answers 0 and leaves the buffer untouched.
  if (index < 0 || index >= static_cast<int>(b.size())) return 0;
  KopiujDoBufora(text, b[static_cast<std::size_t>(index)]);
  return 1;
}
