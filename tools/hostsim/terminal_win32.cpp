#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "terminal.h"

void PrepareConsole() {
  // Lines end in LF as on every other system; the text is already UTF-8.
  _setmode(_fileno(stdout), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode)) {
    ::SetConsoleMode(out, mode | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
    // The C library writes an unbuffered console stream a byte at a time,
    // and the console cannot make a letter of half its UTF-8 bytes. A
    // buffer hands it whole lines: hostsim flushes after each one, and no
    // output of it between two flushes comes near the buffer's size.
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
  if (::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    static char buffer[1 << 16];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  }
}

bool StdoutIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

namespace {

std::string WideToUtf8(const wchar_t* w) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

std::string AnsiToUtf8(const char* a) {
  int n = ::MultiByteToWideChar(CP_ACP, 0, a, -1, nullptr, 0);
  if (n <= 1) return std::string();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, a, -1, &w[0], n);
  return WideToUtf8(w.c_str());
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> out;
  int n = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (wide && n == argc) {
    for (int i = 0; i < n; ++i) out.push_back(WideToUtf8(wide[i]));
  } else {
    // The two splits of the command line disagree: the narrow arguments,
    // converted from the ANSI code page.
    for (int i = 0; i < argc; ++i) out.push_back(AnsiToUtf8(argv[i]));
  }
  if (wide) ::LocalFree(wide);
  return out;
}
