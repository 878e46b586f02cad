// The platform layer on POSIX systems. Files keep the Win32 share mode
// "others may read, nobody may write" with open-file-description locks: a
// read-write open holds a write lock, a read-only open a read lock, and a
// conflicting open fails at once with a sharing violation. Paths come in
// code page 1250 and name the files in UTF-8, so a folder with Polish
// letters is the one the user sees under that name.
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace platform {

namespace {

thread_local std::uint32_t t_lastError = 0;

std::uint32_t FromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return err::kFileNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return err::kAccessDenied;
    case EBADF: return err::kInvalidHandle;
    case EAGAIN:
    case EBUSY: return err::kSharingViolation;
    case EEXIST:
    case ENOTEMPTY: return err::kAlreadyExists;
    case ENOSPC: return err::kDiskFull;
    case EINVAL: return err::kInvalidParameter;
    case ENAMETOOLONG: return err::kFilenameTooLong;
    default: return 0x20000000u | static_cast<std::uint32_t>(e);  // kept apart from Win32 codes
  }
}

int ToErrno(std::uint32_t code) {
  switch (code) {
    case 0: return 0;
    case err::kFileNotFound: return ENOENT;
    case err::kPathNotFound: return ENOTDIR;
    case err::kAccessDenied: return EACCES;
    case err::kInvalidHandle: return EBADF;
    case err::kSharingViolation: return EBUSY;
    case err::kFileExists:
    case err::kAlreadyExists: return EEXIST;
    case err::kDiskFull: return ENOSPC;
    case err::kHandleEof: return ENODATA;
    case err::kInvalidParameter: return EINVAL;
    case err::kFilenameTooLong: return ENAMETOOLONG;
    default:
      if (code & 0x20000000u) return static_cast<int>(code & ~0x20000000u);
      return -1;
  }
}

void SetErrno() { t_lastError = FromErrno(errno); }

// The file system's name of a path of the driver.
std::string Native(const std::string& path) { return detail::Cp1250ToUtf8(path); }

// A missing file and a missing directory on the way are told apart, as on Windows.
void SetMissingError(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    struct stat st;
    if (::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      t_lastError = err::kPathNotFound;
      return;
    }
  }
  t_lastError = err::kFileNotFound;
}

bool LockWhole(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when any open of the file holds a lock on it.
bool IsLocked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

// Byte tables between CP1250 and CP852, built once through iconv; a byte
// with no counterpart becomes '?' as with CharToOemA.
struct OemTables {
  unsigned char toOem[256];
  unsigned char toAnsi[256];
  OemTables() {
    Build("CP852", "CP1250", toOem);
    Build("CP1250", "CP852", toAnsi);
  }
  static void Build(const char* to, const char* from, unsigned char* table) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i < 128 ? i : '?');
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int i = 128; i < 256; ++i) {
      char in = static_cast<char>(i);
      char out[8];
      char* pin = &in;
      char* pout = out;
      std::size_t nin = 1, nout = sizeof out;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (::iconv(cd, &pin, &nin, &pout, &nout) != static_cast<std::size_t>(-1) &&
          pout - out == 1)
        table[i] = static_cast<unsigned char>(out[0]);
    }
    ::iconv_close(cd);
  }
};

const OemTables& Oem() {
  static const OemTables tables;
  return tables;
}

std::string Translate(const std::string& s, const unsigned char* table) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return r;
}

// The children StartProcess has started and not yet reaped. Only these
// pids are ever waited for, so the host's own children are left alone. A
// kept child that has ended stays a zombie until it is let go, so its pid
// cannot pass to another process meanwhile; a child let go while it still
// runs is reaped by a later call.
class Children {
 public:
  void Add(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    Sweep();
    released_.erase(pid);
  }

  bool Exited(pid_t pid) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int r;
    while ((r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 &&
           errno == EINTR) {
    }
    // ECHILD: reaped by someone else already (a host that ignores SIGCHLD).
    return r < 0 ? errno == ECHILD : info.si_pid == pid;
  }

  void Release(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.insert(pid);
    Sweep();
  }

 private:
  // Reaps the children let go that have ended.
  void Sweep() {
    for (auto it = released_.begin(); it != released_.end();) {
      int status = 0;
      pid_t r;
      while ((r = ::waitpid(*it, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (r == *it || (r < 0 && errno == ECHILD))
        it = released_.erase(it);
      else
        ++it;
    }
  }

  std::mutex mutex_;
  std::set<pid_t> released_;  // let go, not yet reaped
};

class PosixEnv : public Env {
 public:
  FileHandle OpenFile(const std::string& name, bool write, Disposition disposition,
                      bool /*randomAccess*/) override {
    const std::string path = Native(name);
    // Never waiting in the open: a FIFO in place of a file would hold it
    // until some other program opened the other end.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (write ? O_RDWR : O_RDONLY);
    if (disposition == Disposition::OpenAlways) flags |= O_CREAT;
    if (disposition == Disposition::CreateAlways) flags |= O_CREAT;
    if (disposition == Disposition::CreateNew) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
      if (errno == ENOENT)
        SetMissingError(path);
      else
        SetErrno();
      return kInvalidFile;
    }
    // Only a regular file is a file: a directory, a FIFO or a device under
    // the name is refused as Windows refuses a directory.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      ::close(fd);
      t_lastError = err::kAccessDenied;
      return kInvalidFile;
    }
    if (!LockWhole(fd, write ? F_WRLCK : F_RDLCK)) {
      ::close(fd);
      t_lastError = err::kSharingViolation;
      return kInvalidFile;
    }
    if (disposition == Disposition::CreateAlways && ::ftruncate(fd, 0) != 0) {
      SetErrno();
      ::close(fd);
      return kInvalidFile;
    }
    t_lastError = 0;
    return fd;
  }

  bool ReadFile(FileHandle f, void* buffer, std::uint32_t size, std::uint32_t* read) override {
    std::size_t total = 0;
    while (total < size) {
      ssize_t n = ::read(static_cast<int>(f), static_cast<char*>(buffer) + total, size - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        SetErrno();
        if (read) *read = static_cast<std::uint32_t>(total);
        return false;
      }
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
    if (read) *read = static_cast<std::uint32_t>(total);
    return true;
  }

  bool WriteFile(FileHandle f, const void* data, std::uint32_t size,
                 std::uint32_t* written) override {
    std::size_t total = 0;
    while (total < size) {
      ssize_t n =
          ::write(static_cast<int>(f), static_cast<const char*>(data) + total, size - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        SetErrno();
        if (written) *written = static_cast<std::uint32_t>(total);
        return false;
      }
      if (n == 0) break;  // nothing more fits: the caller sees a short write
      total += static_cast<std::size_t>(n);
    }
    if (written) *written = static_cast<std::uint32_t>(total);
    return true;
  }

  bool SeekFile(FileHandle f, std::int64_t offset, SeekFrom from,
                std::uint64_t* position) override {
    int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(static_cast<int>(f), static_cast<off_t>(offset), whence);
    if (r < 0) {
      SetErrno();
      return false;
    }
    if (position) *position = static_cast<std::uint64_t>(r);
    return true;
  }

  bool FileSize(FileHandle f, std::uint64_t* size) override {
    struct stat st;
    if (::fstat(static_cast<int>(f), &st) != 0) {
      SetErrno();
      return false;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool FileVersionOf(FileHandle f, FileVersion* version) override {
    struct stat st;
    if (::fstat(static_cast<int>(f), &st) != 0) {
      SetErrno();
      return false;
    }
    version->size = static_cast<std::uint64_t>(st.st_size);
    version->changed = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
  }

  bool FlushFile(FileHandle f) override {
    if (::fdatasync(static_cast<int>(f)) != 0 && errno != EINVAL) {
      SetErrno();
      return false;
    }
    return true;
  }

  bool StartFlush(FileHandle f) override {
#ifdef __linux__
    if (::sync_file_range(static_cast<int>(f), 0, 0, SYNC_FILE_RANGE_WRITE) != 0 &&
        errno != EINVAL && errno != ESPIPE) {
      SetErrno();
      return false;
    }
#endif
    return true;
  }

  bool SetEndOfFile(FileHandle f) override {
    off_t pos = ::lseek(static_cast<int>(f), 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(static_cast<int>(f), pos) != 0) {
      SetErrno();
      return false;
    }
    return true;
  }

  bool CloseFile(FileHandle f) override {
    if (::close(static_cast<int>(f)) != 0) {
      SetErrno();
      return false;
    }
    return true;
  }

  bool FileExists(const std::string& name) override {
    struct stat st;
    return !name.empty() && ::stat(Native(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool DirectoryExists(const std::string& name) override {
    struct stat st;
    return !name.empty() && ::stat(Native(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool DeleteFile(const std::string& name) override {
    const std::string path = Native(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      SetMissingError(path);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      t_lastError = err::kAccessDenied;
      return false;
    }
    if (IsLocked(path)) {  // Windows refuses to delete a file that is open
      t_lastError = err::kSharingViolation;
      return false;
    }
    if (::unlink(path.c_str()) != 0) {
      SetErrno();
      return false;
    }
    return true;
  }

  // rename(2) with its failure in the Win32 numbering; the callers have
  // already refused what Windows refuses.
  static bool Rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      if (errno == ENOENT)
        SetMissingError(to);
      else
        SetErrno();
      return false;
    }
    return true;
  }

  bool RenameFile(const std::string& fromName, const std::string& toName) override {
    const std::string from = Native(fromName), to = Native(toName);
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) {
      SetMissingError(from);
      return false;
    }
    if (::lstat(to.c_str(), &st) == 0) {
      t_lastError = err::kAlreadyExists;
      return false;
    }
    if (IsLocked(from)) {
      t_lastError = err::kSharingViolation;
      return false;
    }
    return Rename(from, to);
  }

  // rename(2) replaces the target atomically; the checks before it refuse
  // what Windows refuses: an open source or target, a directory as target.
  bool ReplaceFile(const std::string& fromName, const std::string& toName) override {
    const std::string from = Native(fromName), to = Native(toName);
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) {
      SetMissingError(from);
      return false;
    }
    if (IsLocked(from)) {
      t_lastError = err::kSharingViolation;
      return false;
    }
    if (::lstat(to.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsLocked(to))) {
      t_lastError = err::kAccessDenied;
      return false;
    }
    return Rename(from, to);
  }

  bool CreateDirectory(const std::string& name) override {
    const std::string path = Native(name);
    if (::mkdir(path.c_str(), 0777) != 0) {
      if (errno == ENOENT)
        t_lastError = err::kPathNotFound;
      else
        SetErrno();
      return false;
    }
    return true;
  }

  bool RemoveDirectory(const std::string& name) override {
    if (::rmdir(Native(name).c_str()) != 0) {
      SetErrno();
      return false;
    }
    return true;
  }

  std::uint32_t LastError() override { return t_lastError; }
  void SetLastError(std::uint32_t code) override { t_lastError = code; }

  std::string ErrorText(std::uint32_t code) override {
    int e = ToErrno(code);
    if (e < 0) return "Unknown error " + std::to_string(code);
    if (e == 0) return "Success";
    return std::strerror(e);
  }

  void Sleep(std::uint32_t milliseconds) override {
    struct timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  LocalTime Now() override {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    ::localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000L);
    t.dayOfWeek = tm.tm_wday;
    return t;
  }

  std::uint64_t TickMs() override {
    // The coarse clock, a few milliseconds fine like Windows' tick count
    // and a fraction of the cost of the fine one: the export asks it once a
    // line of a file of a million lines.
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec / 1000000L);
  }

  std::uint32_t ThreadId() override { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

  // Starts the program as a child in a session of its own, in its
  // directory, with no arguments; fails when it cannot be executed. The
  // child is reaped once it has ended, whether it is still kept or not.
  bool StartProcess(const std::string& programName, const std::string& directoryName,
                    ProcessHandle* process) override {
    if (process) *process = kNoProcess;
    const std::string program = Native(programName), directory = Native(directoryName);
    if (::access(program.c_str(), X_OK) != 0) {
      if (errno == ENOENT)
        SetMissingError(program);
      else
        SetErrno();
      return false;
    }
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
      SetErrno();
      return false;
    }
    // Everything the child needs is made before the fork: after it only
    // calls that are safe in a copy of a threaded process are made.
    const char* path = program.c_str();
    const char* dir = directory.empty() ? nullptr : directory.c_str();
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t child = ::fork();
    if (child < 0) {
      SetErrno();
      ::close(pipefd[0]);
      ::close(pipefd[1]);
      return false;
    }
    if (child == 0) {
      ::close(pipefd[0]);
      ::setsid();
      int e = 0;
      if (dir && ::chdir(dir) != 0) e = errno;
      if (e == 0) {
        // Detached as ShellExecuteExA starts a program: a host that reads
        // its own output through a pipe must not wait for DibalCom's end.
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
          for (int fd = 0; fd <= 2; ++fd) ::dup2(devnull, fd);
          if (devnull > 2) ::close(devnull);
        }
        ::execv(path, argv);
        e = errno;
      }
      ssize_t ignored = ::write(pipefd[1], &e, sizeof e);
      (void)ignored;
      ::_exit(127);
    }
    ::close(pipefd[1]);
    // The pipe closes without a word when the program is running (its end
    // closes on exec), or carries the errno of a failed start.
    int e = 0;
    ssize_t n;
    while ((n = ::read(pipefd[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(pipefd[0]);
    if (n > 0) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      t_lastError = FromErrno(e);
      return false;
    }
    children_.Add(child);
    if (process)
      *process = static_cast<ProcessHandle>(child);
    else
      children_.Release(child);
    return true;
  }

  bool ProcessExited(ProcessHandle process) override {
    return process != kNoProcess && children_.Exited(static_cast<pid_t>(process));
  }

  void ReleaseProcess(ProcessHandle process) override {
    if (process != kNoProcess) children_.Release(static_cast<pid_t>(process));
  }

  std::uint32_t Version() override { return 0x23F00206u; }  // 6.2, build 9200, NT family
  std::string SystemDirectory() override { return "/usr/lib"; }
  std::string WindowsDirectory() override { return "/etc"; }
  std::string TempDirectory() override {
    const char* t = std::getenv("TMPDIR");
    std::string d = t && *t ? detail::Utf8ToCp1250(t) : "/tmp";
    return WithTrailingDelimiter(d);
  }

  std::string CurrentDirectory() override {
    std::vector<char> b(4096);
    while (!::getcwd(b.data(), b.size())) {
      if (errno != ERANGE || b.size() >= (1u << 20)) return "";
      b.resize(b.size() * 2);
    }
    return detail::Utf8ToCp1250(b.data());
  }
  bool ChangeDirectory(const std::string& path) override { return ::chdir(Native(path).c_str()) == 0; }

  RegionalSettings Regional() override { return RegionalSettings(); }

  int CompareText(const std::string& a, const std::string& b, bool ignoreCase) override {
    return detail::PolishCompare(a, b, ignoreCase);
  }

  std::string CharToOem(const std::string& s) override { return Translate(s, Oem().toOem); }
  std::string OemToChar(const std::string& s) override { return Translate(s, Oem().toAnsi); }

  void SetOwnerWindow(std::uintptr_t window) override { owner_ = window; }
  std::uintptr_t OwnerWindow() override { return owner_; }

  void MessageBox(const std::string& text, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  }

 private:
  std::uintptr_t owner_ = 0;
  std::mutex mutex_;
  Children children_;
};

}  // namespace

Env& DefaultEnv() {
  static PosixEnv e;
  return e;
}

char PathDelimiter() { return '/'; }

LibraryHandle LoadDynamicLibrary(const std::string& path) {
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* DynamicLibrarySymbol(LibraryHandle library, const char* name) {
  return library ? ::dlsym(library, name) : nullptr;
}
void FreeDynamicLibrary(LibraryHandle library) {
  if (library) ::dlclose(library);
}
std::string DynamicLibraryError() {
  const char* e = ::dlerror();
  return e ? e : "";
}

}  // namespace platform
