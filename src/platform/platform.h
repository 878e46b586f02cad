// Operating-system services of the driver behind one interface.
// The process-wide Env can be replaced by tests (fake clock, injected faults).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open file; kInvalidFile when an open failed.
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFile = -1;

// How a file is opened. Every open uses the share mode "others may read,
// nobody else may write", as CreateFileA with FILE_SHARE_READ.
enum class Disposition {
  OpenExisting,  // fails when missing
  OpenAlways,    // created when missing, never truncated
  CreateAlways,  // created or truncated
  CreateNew,     // created; fails when the name exists, even as a link
};

enum class SeekFrom { Begin, Current, End };

// The size of an open file and the time of its last change, in the system's
// own units: two that differ are two versions of the file.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t changed = 0;
  bool operator==(const FileVersion&) const = default;
};

// Local calendar time with milliseconds.
struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

// Regional settings used by date and number conversions.
struct RegionalSettings {
  std::string shortDateFormat = "yyyy-mm-dd";
  std::string longTimeFormat = "hh:nn:ss";
  char dateSeparator = '-';
  char timeSeparator = ':';
  char decimalSeparator = ',';
};

// A program started by Env::StartProcess and kept hold of, to ask whether it
// has ended; kNoProcess when the start created no new process.
using ProcessHandle = std::intptr_t;
constexpr ProcessHandle kNoProcess = 0;

// Error codes use the Win32 numbering on every platform so that messages
// and tests agree: 2 file not found, 3 path not found, 5 access denied,
// 32 sharing violation, 80 file exists, 87 invalid parameter, 183 already
// exists, 206 file name too long.
namespace err {
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInvalidHandle = 6;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kHandleEof = 38;
constexpr std::uint32_t kFileExists = 80;
constexpr std::uint32_t kInvalidParameter = 87;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kFilenameTooLong = 206;
}  // namespace err

class Env {
 public:
  virtual ~Env() = default;

  // Files. On failure the calls answer kInvalidFile / false and LastError()
  // tells why. Paths are code page 1250 text, as all text of the driver;
  // where the system names files in UTF-8 the platform converts them.
  virtual FileHandle OpenFile(const std::string& path, bool write, Disposition disposition,
                              bool randomAccess) = 0;
  virtual bool ReadFile(FileHandle f, void* buffer, std::uint32_t size, std::uint32_t* read) = 0;
  virtual bool WriteFile(FileHandle f, const void* data, std::uint32_t size,
                         std::uint32_t* written) = 0;
  virtual bool SeekFile(FileHandle f, std::int64_t offset, SeekFrom from,
                        std::uint64_t* position) = 0;
  virtual bool FileSize(FileHandle f, std::uint64_t* size) = 0;
  // What tells one version of an open file from another: its size and the
  // time of its last change (0 where the system keeps none).
  virtual bool FileVersionOf(FileHandle f, FileVersion* version) {
    version->changed = 0;
    return FileSize(f, &version->size);
  }
  virtual bool FlushFile(FileHandle f) = 0;
  // Starts writing the file's data to the disk and returns at once, so that
  // a later FlushFile waits only for what is left; false only when the
  // system refused. Where the system has no such call it does nothing.
  virtual bool StartFlush(FileHandle /*f*/) { return true; }
  virtual bool SetEndOfFile(FileHandle f) = 0;
  virtual bool CloseFile(FileHandle f) = 0;

  // Names in the file system.
  virtual bool FileExists(const std::string& path) = 0;       // a file, not a directory
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;  // fails if `to` exists
  // Gives `from` the name `to` in one step, replacing an existing file `to`:
  // whatever happens meanwhile, `to` is the old file or the new one, never
  // missing. Fails when either file is open.
  virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
  virtual bool CreateDirectory(const std::string& path) = 0;  // one level
  virtual bool RemoveDirectory(const std::string& path) = 0;

  // The last error of this thread, in Win32 numbering, and its system text.
  virtual std::uint32_t LastError() = 0;
  virtual void SetLastError(std::uint32_t code) = 0;
  virtual std::string ErrorText(std::uint32_t code) = 0;

  // Time.
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  virtual LocalTime Now() = 0;
  virtual std::uint64_t TickMs() = 0;  // monotonic milliseconds
  virtual std::uint32_t ThreadId() = 0;

  // Starts a program in its directory without parameters and without waiting.
  // With `process` given, the new process is kept hold of there (kNoProcess
  // when the system started none, as when a running instance took the start
  // over) until ReleaseProcess; without it, it is let go at once.
  virtual bool StartProcess(const std::string& program, const std::string& directory,
                            ProcessHandle* process) = 0;
  // True once a process kept by StartProcess has ended (false for kNoProcess).
  virtual bool ProcessExited(ProcessHandle process) = 0;
  // Lets go of a kept process; the process itself runs on. Nothing for
  // kNoProcess.
  virtual void ReleaseProcess(ProcessHandle process) = 0;

  // System facts.
  virtual std::uint32_t Version() = 0;  // as GetVersion
  virtual std::string SystemDirectory() = 0;
  virtual std::string WindowsDirectory() = 0;
  virtual std::string TempDirectory() = 0;  // ends with a path delimiter
  // The process's current directory ("" when it cannot be read), and moving it.
  virtual std::string CurrentDirectory() = 0;
  virtual bool ChangeDirectory(const std::string& path) = 0;
  virtual RegionalSettings Regional() = 0;

  // Locale-aware comparison (CompareStringA of the user locale): < 0, 0, > 0.
  virtual int CompareText(const std::string& a, const std::string& b, bool ignoreCase) = 0;
  // Polish text between the Windows code page 1250 and the OEM code page 852.
  virtual std::string CharToOem(const std::string& s) = 0;
  virtual std::string OemToChar(const std::string& s) = 0;

  // Host window that owns message boxes and dialogs (0 = none).
  virtual void SetOwnerWindow(std::uintptr_t window) = 0;
  virtual std::uintptr_t OwnerWindow() = 0;
  // Modal message box with an OK button; on a system without windows it is
  // written to standard error.
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
};

// The real services of this system.
Env& DefaultEnv();

// A whole file read or written through an Env, without raising: the answer
// says what failed, and env.LastError() the system's reason.
enum class WholeFile : std::uint8_t {
  Ok = 0,
  NotOpened,   // missing, held by a writer, or not a file
  NotRead,     // a read failed; the bytes hold what came before it
  Changed,     // its size or time of change moved while it was read: another
               // program rewrote it meanwhile, and the bytes may mix versions
  NotWritten,  // a write or the close failed, or not every byte went
};
// Reads the file at `path` (shared with other readers) into `bytes`, in one
// buffer of about its size; a system that answers short reads before the
// end loses nothing.
WholeFile ReadWholeFile(Env& env, const std::string& path, std::string& bytes);
// Makes `bytes` the whole file at `path`, created or truncated.
WholeFile WriteWholeFile(Env& env, const std::string& path, std::string_view bytes);
// The Env in force; tests may replace it (nullptr restores the default).
// SetEnv answers the Env it replaced, null for the default.
Env& env();
Env* SetEnv(Env* e);

// A dynamic library loaded by path, as a host loads the driver (hosts and
// tests use it; the driver itself loads nothing). Null on failure, and
// DynamicLibraryError tells why.
using LibraryHandle = void*;
LibraryHandle LoadDynamicLibrary(const std::string& path);
void* DynamicLibrarySymbol(LibraryHandle library, const char* name);
void FreeDynamicLibrary(LibraryHandle library);
std::string DynamicLibraryError();

// Path delimiter of the platform ('\\' on Windows, '/' elsewhere).
char PathDelimiter();
bool IsPathDelimiter(char c);
// The folder path with the platform's delimiter at its end, so that a file
// name can follow; an empty path stays empty. Every folder the system joins
// a name to goes through it.
std::string WithTrailingDelimiter(std::string path);

// An Env that forwards every call to another; tests derive from it and
// replace the calls they want to change.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  FileHandle OpenFile(const std::string& p, bool w, Disposition d, bool r) override {
    return target_.OpenFile(p, w, d, r);
  }
  bool ReadFile(FileHandle f, void* b, std::uint32_t n, std::uint32_t* r) override {
    return target_.ReadFile(f, b, n, r);
  }
  bool WriteFile(FileHandle f, const void* b, std::uint32_t n, std::uint32_t* w) override {
    return target_.WriteFile(f, b, n, w);
  }
  bool SeekFile(FileHandle f, std::int64_t o, SeekFrom s, std::uint64_t* p) override {
    return target_.SeekFile(f, o, s, p);
  }
  bool FileSize(FileHandle f, std::uint64_t* s) override { return target_.FileSize(f, s); }
  bool FileVersionOf(FileHandle f, FileVersion* v) override { return target_.FileVersionOf(f, v); }
  bool FlushFile(FileHandle f) override { return target_.FlushFile(f); }
  bool StartFlush(FileHandle f) override { return target_.StartFlush(f); }
  bool SetEndOfFile(FileHandle f) override { return target_.SetEndOfFile(f); }
  bool CloseFile(FileHandle f) override { return target_.CloseFile(f); }
  bool FileExists(const std::string& p) override { return target_.FileExists(p); }
  bool DirectoryExists(const std::string& p) override { return target_.DirectoryExists(p); }
  bool DeleteFile(const std::string& p) override { return target_.DeleteFile(p); }
  bool RenameFile(const std::string& a, const std::string& b) override {
    return target_.RenameFile(a, b);
  }
  bool ReplaceFile(const std::string& a, const std::string& b) override {
    return target_.ReplaceFile(a, b);
  }
  bool CreateDirectory(const std::string& p) override { return target_.CreateDirectory(p); }
  bool RemoveDirectory(const std::string& p) override { return target_.RemoveDirectory(p); }
  std::uint32_t LastError() override { return target_.LastError(); }
  void SetLastError(std::uint32_t c) override { target_.SetLastError(c); }
  std::string ErrorText(std::uint32_t c) override { return target_.ErrorText(c); }
  void Sleep(std::uint32_t ms) override { target_.Sleep(ms); }
  LocalTime Now() override { return target_.Now(); }
  std::uint64_t TickMs() override { return target_.TickMs(); }
  std::uint32_t ThreadId() override { return target_.ThreadId(); }
  bool StartProcess(const std::string& p, const std::string& d, ProcessHandle* h) override {
    return target_.StartProcess(p, d, h);
  }
  bool ProcessExited(ProcessHandle h) override { return target_.ProcessExited(h); }
  void ReleaseProcess(ProcessHandle h) override { target_.ReleaseProcess(h); }
  std::uint32_t Version() override { return target_.Version(); }
  std::string SystemDirectory() override { return target_.SystemDirectory(); }
  std::string WindowsDirectory() override { return target_.WindowsDirectory(); }
  std::string TempDirectory() override { return target_.TempDirectory(); }
  std::string CurrentDirectory() override { return target_.CurrentDirectory(); }
  bool ChangeDirectory(const std::string& p) override { return target_.ChangeDirectory(p); }
  RegionalSettings Regional() override { return target_.Regional(); }
  int CompareText(const std::string& a, const std::string& b, bool i) override {
    return target_.CompareText(a, b, i);
  }
  std::string CharToOem(const std::string& s) override { return target_.CharToOem(s); }
  std::string OemToChar(const std::string& s) override { return target_.OemToChar(s); }
  void SetOwnerWindow(std::uintptr_t w) override { target_.SetOwnerWindow(w); }
  std::uintptr_t OwnerWindow() override { return target_.OwnerWindow(); }
  void MessageBox(const std::string& t, const std::string& c) override {
    target_.MessageBox(t, c);
  }

 protected:
  Env& target_;
};

// Replaces the Env for the lifetime of the guard, then puts back the one it
// replaced, so that guards nest.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& e) : replaced_(SetEnv(&e)) {}
  ~ScopedEnv() { SetEnv(replaced_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* replaced_;
};

// The character of the UTF-8 sequence that starts at s[i], and its length in
// bytes (1 for ASCII); 0, and `c` untouched, when no well-formed sequence
// starts there: a continuation byte, a sequence cut short, a longer form
// than the character needs, a surrogate half or a value beyond U+10FFFF.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& c);

// What a text is when read as UTF-8.
struct Utf8Reading {
  bool wellFormed = true;  // every byte belongs to a well-formed sequence
  // One of its characters is one that Polish or Western text holds:
  // U+00A0..U+017F (every Polish letter) or U+2010..U+20AC (dashes,
  // quotes, the euro sign).
  bool western = false;
  // Whether the text is Polish or Western text saved in UTF-8. Code page
  // 1250 capitals often pair up into well-formed sequences ("ÓŁ" are the
  // bytes of U+04E3, "ĘŚ" of U+028C) but never into such characters.
  bool IsText() const { return wellFormed && western; }
};
// Reads a text as UTF-8 in one pass. `character`, when given, is called with
// the offset and the character of every well-formed sequence of two bytes or
// more, in order; after a byte of no sequence the reading goes on.
Utf8Reading ScanUtf8(std::string_view s,
                     const std::function<void(std::size_t, char32_t)>& character = nullptr);
// ScanUtf8(s).IsText().
bool IsUtf8Text(std::string_view s);

namespace detail {
// A 32-bit millisecond count that wraps (Windows' GetTickCount, every 49.7
// days) carried on as 64 bits: `last` keeps the latest answer with its
// wraps, `now` is a fresh reading. A reading up to a minute behind the kept
// one (another thread kept a later one meanwhile) answers the kept one, so
// concurrent callers never see the count step back.
std::uint64_t ExtendTickCount(std::atomic<std::uint64_t>& last, std::uint32_t now);
// The order that CompareStringA gives CP1250 text under a Polish user
// locale, for systems that have no such comparison: blanks and symbols,
// digits, then letters in Polish alphabet order (a ą b c ć ...) with every
// other accented letter beside its base letter (é with e); accents, then
// case (lower first) decide between otherwise equal texts, and hyphens and
// apostrophes only after them. -1, 0 or 1.
int PolishCompare(const std::string& a, const std::string& b, bool ignoreCase);
// Text between code page 1250 and UTF-8, the encoding of file names on
// POSIX systems. The conversion to 1250 writes '?' for a character the code
// page lacks and for each byte that is not UTF-8.
std::string Cp1250ToUtf8(const std::string& s);
std::string Utf8ToCp1250(const std::string& s);
}  // namespace detail

}  // namespace platform
