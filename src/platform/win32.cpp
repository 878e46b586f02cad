// The platform layer on Windows: the Win32 calls themselves.
#include <windows.h>
#include <shellapi.h>

// windows.h defines these as macros for the A/W variants.
#undef DeleteFile
#undef CreateDirectory
#undef RemoveDirectory
#undef MessageBox
#undef ReplaceFile

#include "platform/platform.h"

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// GetTickCount64 is Vista's: the 32-bit count (on every Windows since XP),
// carried past its wrap every 49.7 days.
ULONGLONG WINAPI TickCount64() {
  static std::atomic<std::uint64_t> last{0};
  return detail::ExtendTickCount(last, ::GetTickCount());
}


class Win32Env : public Env {
 public:
  FileHandle OpenFile(const std::string& path, bool write, Disposition disposition,
                      bool randomAccess) override {
    DWORD access = write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    DWORD disp = disposition == Disposition::OpenExisting ? OPEN_EXISTING
                 : disposition == Disposition::OpenAlways ? OPEN_ALWAYS
                 : disposition == Disposition::CreateNew  ? CREATE_NEW
                                                          : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL |
                  (randomAccess ? FILE_FLAG_RANDOM_ACCESS : FILE_FLAG_SEQUENTIAL_SCAN);
    HANDLE h = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disp, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kInvalidFile;
    ::SetLastError(0);
    return reinterpret_cast<FileHandle>(h);
  }

  // Reaching the end of the file is a success with a count below size, down to 0, so callers must
  // look at the count as well as the result. The local n lets read be null, since a synchronous
  // call needs somewhere to put the count.
  bool ReadFile(FileHandle f, void* buffer, std::uint32_t size, std::uint32_t* read) override {
    DWORD n = 0;
    BOOL ok = ::ReadFile(reinterpret_cast<HANDLE>(f), buffer, size, &n, nullptr);
    if (read) *read = n;
    return ok != 0;
  }

  bool WriteFile(FileHandle f, const void* data, std::uint32_t size,
                 std::uint32_t* written) override {
    DWORD n = 0;
    BOOL ok = ::WriteFile(reinterpret_cast<HANDLE>(f), data, size, &n, nullptr);
    if (written) *written = n;
    return ok != 0;
  }

  bool SeekFile(FileHandle f, std::int64_t offset, SeekFrom from,
                std::uint64_t* position) override {
    // The offset is split into halves, and high is both input and output. For 0x100000005, high is
    // 1 and the low half is 5. An offset of -1 gives high -1 and low 0xFFFFFFFF, which together
    // are still -1.
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD method = from == SeekFrom::Begin ? FILE_BEGIN : from == SeekFrom::Current ? FILE_CURRENT : FILE_END;
    ::SetLastError(0);
    DWORD low = ::SetFilePointer(reinterpret_cast<HANDLE>(f), static_cast<LONG>(offset & 0xFFFFFFFF),
                                 &high, method);
    // 0xFFFFFFFF is also a valid low half of a position, for example 0x1FFFFFFFF, so the return
    // value alone does not prove a failure. The last error decides, which is why it is cleared
    // before the call.
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return false;
    if (position)
      *position = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    return true;
  }

  bool FileSize(FileHandle f, std::uint64_t* size) override {
    DWORD high = 0;
    ::SetLastError(0);
    DWORD low = ::GetFileSize(reinterpret_cast<HANDLE>(f), &high);
    // As in SeekFile, a size whose low half is 0xFFFFFFFF is told from a failure by the last error
    // cleared above.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return false;
    *size = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
  }

  bool FileVersionOf(FileHandle f, FileVersion* version) override {
    FILETIME written;
    if (!FileSize(f, &version->size) ||
        !::GetFileTime(reinterpret_cast<HANDLE>(f), nullptr, nullptr, &written))
      return false;
    version->changed = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    return true;
  }

  bool FlushFile(FileHandle f) override {
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(f)) != 0;
  }
  // StartFlush stays the Env's default, which does nothing: Windows has no
  // call that starts a file's writeback and returns. A flush of a duplicate
  // handle on a pool thread was tried: it gained nothing measurable (the
  // flushes of an export are a few tens of milliseconds), cost CPU, and a
  // duplicate keeps the file open, so each later rename, deletion or opening
  // of that file would have to wait for it.
  bool SetEndOfFile(FileHandle f) override {
    return ::SetEndOfFile(reinterpret_cast<HANDLE>(f)) != 0;
  }
  bool CloseFile(FileHandle f) override { return ::CloseHandle(reinterpret_cast<HANDLE>(f)) != 0; }

  bool FileExists(const std::string& path) override {
    DWORD a = ::GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool DirectoryExists(const std::string& path) override {
    DWORD a = ::GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them. Without the first
    // test a missing path would pass for a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool DeleteFile(const std::string& path) override { return ::DeleteFileA(path.c_str()) != 0; }
  // Fails when the target already exists; ReplaceFile is the call that overwrites.
  bool RenameFile(const std::string& from, const std::string& to) override {
    return ::MoveFileA(from.c_str(), to.c_str()) != 0;
  }
  // Without MOVEFILE_COPY_ALLOWED a move of a file to another volume fails instead of turning into
  // a copy and delete.
  bool ReplaceFile(const std::string& from, const std::string& to) override {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  bool CreateDirectory(const std::string& path) override {
    return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
  }
  bool RemoveDirectory(const std::string& path) override {
    return ::RemoveDirectoryA(path.c_str()) != 0;
  }

  std::uint32_t LastError() override { return ::GetLastError(); }
  void SetLastError(std::uint32_t code) override { ::SetLastError(code); }

  std::string ErrorText(std::uint32_t code) override {
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // argument, hence the cast of a pointer to a pointer; LocalFree must release it.
    // IGNORE_INSERTS leaves marks such as %1 in place, as there are no arguments to fill them.
    DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) ::LocalFree(buffer);
    // System messages end in a line break, which would break up a text that embeds them.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    if (text.empty()) text = "Unknown error " + std::to_string(code);
    return text;
  }

  void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

  LocalTime Now() override {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    t.dayOfWeek = st.wDayOfWeek;
    return t;
  }

  std::uint64_t TickMs() override { return TickCount64(); }
  std::uint32_t ThreadId() override { return ::GetCurrentThreadId(); }

  bool StartProcess(const std::string& program, const std::string& directory,
                    ProcessHandle* process) override {
    if (process) *process = kNoProcess;
    SHELLEXECUTEINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;  // 60 bytes on 32-bit Windows
    // NOCLOSEPROCESS asks for the process handle, which then has to be closed here or by
    // ReleaseProcess. DDEWAIT makes the call finish any DDE conversation before it returns, so the
    // calling thread needs no message loop afterwards.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT;
    info.hwnd = nullptr;
    info.lpVerb = "Open";
    info.lpFile = program.c_str();
    info.lpParameters = "";
    info.lpDirectory = directory.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExA(&info)) return false;
    // No handle when the shell started no new process.
    if (!info.hProcess) return true;
    // A kept handle belongs to the caller until ReleaseProcess. Closing it at once when nobody
    // wants it does not end the program.
    if (process)
      *process = reinterpret_cast<ProcessHandle>(info.hProcess);
    else
      ::CloseHandle(info.hProcess);
    return true;
  }

  // Polls with a zero timeout and never blocks. StartProcess can succeed and still leave
  // kNoProcess, and for that this stays false however long one waits.
  bool ProcessExited(ProcessHandle process) override {
    if (process == kNoProcess) return false;
    // A handle that cannot be waited on any more has no process behind it.
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(process), 0) != WAIT_TIMEOUT;
  }

  void ReleaseProcess(ProcessHandle process) override {
    if (process != kNoProcess) ::CloseHandle(reinterpret_cast<HANDLE>(process));
  }

  std::uint32_t Version() override {
    // GetVersion is deprecated but is exactly the value wanted here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return ::GetVersion();
#pragma GCC diagnostic pop
  }

  std::string SystemDirectory() override {
    char b[MAX_PATH + 1] = {0};
    UINT n = ::GetSystemDirectoryA(b, MAX_PATH);
    return std::string(b, n <= MAX_PATH ? n : 0);
  }
  std::string WindowsDirectory() override {
    char b[MAX_PATH + 1] = {0};
    UINT n = ::GetWindowsDirectoryA(b, MAX_PATH);
    return std::string(b, n <= MAX_PATH ? n : 0);
  }
  std::string TempDirectory() override {
    char b[MAX_PATH + 2] = {0};
    DWORD n = ::GetTempPathA(MAX_PATH + 1, b);
    std::string d(b, n <= MAX_PATH + 1 ? n : 0);
    return d.empty() ? std::string("\\") : WithTrailingDelimiter(d);
  }

  std::string CurrentDirectory() override {
    char b[MAX_PATH + 1] = {0};
    DWORD n = ::GetCurrentDirectoryA(sizeof b, b);
    return std::string(b, n <= MAX_PATH ? n : 0);
  }
  bool ChangeDirectory(const std::string& path) override {
    return ::SetCurrentDirectoryA(path.c_str()) != 0;
  }

  // With the fallbacks, the date pattern yyyy-MM-dd becomes yyyy-mm-dd and the time pattern
  // HH:mm:ss becomes hh:nn:ss. Of a separator longer than one byte only the first byte is kept.
  RegionalSettings Regional() override {
    RegionalSettings r;
    r.shortDateFormat = ToDelphiPattern(Info(LOCALE_SSHORTDATE, "yyyy-MM-dd"), false);
    r.longTimeFormat = ToDelphiPattern(Info(LOCALE_STIMEFORMAT, "HH:mm:ss"), true);
    r.dateSeparator = First(Info(LOCALE_SDATE, "-"), '-');
    r.timeSeparator = First(Info(LOCALE_STIME, ":"), ':');
    r.decimalSeparator = First(Info(LOCALE_SDECIMAL, ","), ',');
    return r;
  }

  int CompareText(const std::string& a, const std::string& b, bool ignoreCase) override {
    int r = ::CompareStringA(LOCALE_USER_DEFAULT, ignoreCase ? NORM_IGNORECASE : 0, a.data(),
                             static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    // CompareStringA returns 1, 2 or 3 for less, equal and greater, so subtracting 2 gives -1, 0
    // or 1. Its 0 means failure and would come out as -2; plain byte order answers instead.
    if (r == 0) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    return r - 2;
  }

  std::string CharToOem(const std::string& s) override {
    std::string r(s.size(), '\0');
    // The Buff variant works by count, so zero bytes inside the string do not stop it. The output
    // is as long as the input.
    if (!s.empty()) ::CharToOemBuffA(s.data(), &r[0], static_cast<DWORD>(s.size()));
    return r;
  }
  std::string OemToChar(const std::string& s) override {
    std::string r(s.size(), '\0');
    if (!s.empty()) ::OemToCharBuffA(s.data(), &r[0], static_cast<DWORD>(s.size()));
    return r;
  }

  void SetOwnerWindow(std::uintptr_t window) override { owner_ = window; }
  std::uintptr_t OwnerWindow() override { return owner_; }

  void MessageBox(const std::string& text, const std::string& caption) override {
    ::MessageBoxA(reinterpret_cast<HWND>(owner_), text.c_str(), caption.c_str(), MB_OK);
  }

 private:
  static std::string Info(LCTYPE type, const char* fallback) {
    char b[100] = {0};
    int n = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, type, b, sizeof b);
    // The count includes the terminator: "." gives 2 and a string of one character. Both a failure
    // (0) and an empty setting (1) take the fallback.
    return n > 1 ? std::string(b, n - 1) : std::string(fallback);
  }
  static char First(const std::string& s, char fallback) { return s.empty() ? fallback : s[0]; }
  // Windows patterns (M month, m minute, H hour) into the pattern letters of
  // the date tools (m month, n minute, h hour).
  static std::string ToDelphiPattern(const std::string& p, bool time) {
    std::string r;
    // M and m must be told apart before the case is lost, or months and minutes would merge. Both
    // H and h become h, so only ampm marks a 12-hour clock: "h:mm tt" becomes "h:nn ampm", the
    // second t adding nothing.
    for (char c : p) {
      if (c == 'M') r += 'm';
      else if (c == 'H') r += 'h';
      else if (time && c == 'm') r += 'n';
      else if (c == 't') r += (r.find("am") == std::string::npos ? "ampm" : "");
      else r += c;
    }
    // "ampm" appears once even for a "tt" pattern.
    std::string::size_type k;
    while ((k = r.find("ampmampm")) != std::string::npos) r.erase(k, 4);
    return r;
  }

  // A window handle kept as an integer; 0 gives message boxes without an owner.
  std::uintptr_t owner_ = 0;
};

}  // namespace

// Built on first use and shared by all callers, so an owner window set through one reference holds
// for the others.
Env& DefaultEnv() {
  static Win32Env e;
  return e;
}

char PathDelimiter() { return '\\'; }

namespace {
// Why the last load on this thread failed, read at once: whatever runs
// after the load (the first use of the Env among it) may clear the
// thread's last error.
thread_local DWORD g_loadError = 0;
}  // namespace

LibraryHandle LoadDynamicLibrary(const std::string& path) {
  HMODULE m = ::LoadLibraryA(path.c_str());
  g_loadError = m ? 0 : ::GetLastError();
  return reinterpret_cast<LibraryHandle>(m);
}
void* DynamicLibrarySymbol(LibraryHandle library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
void FreeDynamicLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}
// Describes the last LoadDynamicLibrary on the calling thread only. A failed symbol lookup does
// not change it, and after a successful load it is the system's text for code 0, not an empty
// string.
std::string DynamicLibraryError() { return DefaultEnv().ErrorText(g_loadError); }

}  // namespace platform

// The thread library of the toolchain calls GetTickCount64 through its
// import slot, which would make every program and DLL need Vista. Defining
// the slot here links its calls to the XP-safe count above instead, so no
// binary imports the function.
extern "C" ULONGLONG(WINAPI* const kTickCount64Slot)() __asm__("__imp__GetTickCount64@0");
extern "C" ULONGLONG(WINAPI* const kTickCount64Slot)() = platform::TickCount64;
