/*
 * Wraps an OS file handle with raw and line-wise access, and builds whole-file, block-wise and log
 * access around it. Line reading fetches bytes ahead, so the OS pointer may stand beyond the
 * position the object reports; raw reads, writes and end-of-file changes first move it back.
 * Settings are made while the file is closed, then it is opened, used and closed. Large texts can
 * instead go through a block reader, whose blocks end at line ends, into a splitter that carries a
 * trailing CR over to the next block. The log adds a lock around opening, closing and appending.
 */
#include "baselib/ucstfile.h"

#include <algorithm>
#include <cstring>

#include "platform/bytescan.h"
#include "rtl/sysutils.h"

namespace {

// Read-ahead of the line reader: large enough that a record file of a few
// megabytes takes a few hundred reads.
constexpr std::size_t kReadAheadSize = 64 * 1024;

// Runs a state check; its failure becomes the error `code` of the calling
// operation, with the check's error inside.
template <class Check>
void Guard(const TMCustomFile* file, int code, Check check) {
  // Exceptions not derived from std::exception pass through unchanged. A write on a closed file,
  // for example, arrives as 109 with 101 inside.
  try {
    check();
  } catch (const std::exception& e) {
    throw EMFileError(file, code, &e);
  }
}

// A size of 10 becomes 64 and one of 100000 becomes 65536.
int ClampBuffer(int size) { return std::clamp(size, 64, 65536); }

}  // namespace

// ---- TMCustomFile ----

TMCustomFile::TMCustomFile(rtl::TComponent* owner) : rtl::TComponent(owner) {}

// Virtual calls made during this destructor no longer reach a derived class, so the base SetActive
// does the closing. A class that needs its own way of closing must do it in its own destructor, as
// TMLogfile does.
TMCustomFile::~TMCustomFile() { BeforeDestruction(); }

void TMCustomFile::BeforeDestruction() { SetActive(false); }

bool TMCustomFile::GetActive() const { return handle_ != platform::kInvalidFile; }

void TMCustomFile::SetActive(bool active) {
  // Tests handle_ directly instead of the virtual GetActive, so an override cannot change the
  // answer here.
  if (active == (handle_ != platform::kInvalidFile)) return;
  platform::Env& env = platform::env();
  // Unread bytes belong to one opening; kept, they would be handed out as the start of the next
  // file opened.
  DropReadAhead();
  if (active) {
    platform::FileHandle h =
        env.OpenFile(path_, !readOnly_,
                     readOnly_ ? platform::Disposition::OpenExisting
                               : platform::Disposition::OpenAlways,
                     randomAccess_);
    if (h == platform::kInvalidFile) EMFileError::Generate(this, 104, "CreateFile");
    // Set only after a successful open, so a failed one leaves the object closed.
    handle_ = h;
  } else {
    platform::FileHandle h = handle_;
    // Cleared before the flush and the close, so the object counts as closed whatever those two
    // answer.
    handle_ = platform::kInvalidFile;
    if (!readOnly_) env.FlushFile(h);
    env.CloseFile(h);
  }
}

void TMCustomFile::FlushAndClose() {
  Guard(this, 112, [this] { CheckActive(true); });
  SettleReadAhead();
  platform::Env& env = platform::env();
  platform::FileHandle h = handle_;
  handle_ = platform::kInvalidFile;
  const bool flushed = env.FlushFile(h);
  // CloseFile may replace the thread's last error, so the flush's error is kept here and put back
  // before raising. When both calls fail, the flush is the one reported.
  const std::uint32_t flushError = env.LastError();
  const bool closed = env.CloseFile(h);
  if (!flushed) {
    env.SetLastError(flushError);
    EMFileError::Generate(this, 112, "FlushFileBuffers");
  }
  if (!closed) EMFileError::Generate(this, 112, "CloseHandle");
}

void TMCustomFile::StartFlush() {
  if (handle_ == platform::kInvalidFile || readOnly_) return;
  platform::env().StartFlush(handle_);
}

void TMCustomFile::CloseFlushing() {
  if (handle_ == platform::kInvalidFile) return;
  // The handle is about to go, so the unread bytes are dropped without seeking back.
  DropReadAhead();
  platform::Env& env = platform::env();
  platform::FileHandle h = handle_;
  handle_ = platform::kInvalidFile;
  if (!readOnly_) env.StartFlush(h);
  env.CloseFile(h);
}

void TMCustomFile::SetPath(const std::string& path) {
  Guard(this, 105, [this] { CheckNotActive(); });
  path_ = path;
}

void TMCustomFile::SetReadOnly(bool readOnly) {
  Guard(this, 106, [this] { CheckNotActive(); });
  readOnly_ = readOnly;
}

void TMCustomFile::SetRandomAccess(bool randomAccess) {
  Guard(this, 107, [this] { CheckNotActive(); });
  randomAccess_ = randomAccess;
}

std::uint64_t TMCustomFile::GetPointer() const {
  if (handle_ == platform::kInvalidFile) return 0;
  std::uint64_t pos = 0;
  if (!platform::env().SeekFile(handle_, 0, platform::SeekFrom::Current, &pos)) return 0;
  // The OS pointer stands after the read-ahead. With 65536 bytes fetched and 100 handed out, 65436
  // are unread and the answer is 100.
  std::uint64_t unread = aheadLen_ - aheadPos_;
  return pos >= unread ? pos - unread : 0;
}

void TMCustomFile::SetPointer(std::uint64_t pointer) {
  Guard(this, 108, [this] { CheckActive(false); });
  // The seek below is absolute, so the OS pointer need not be moved back first.
  DropReadAhead();
  if (!platform::env().SeekFile(handle_, static_cast<std::int64_t>(pointer),
                                platform::SeekFrom::Begin, nullptr))
    EMFileError::Generate(this, 108, "SetFilePointer");
}

std::uint64_t TMCustomFile::GetSize() const {
  if (handle_ == platform::kInvalidFile) return 0;
  std::uint64_t size = 0;
  if (!platform::env().FileSize(handle_, &size)) return 0;
  return size;
}

void TMCustomFile::CheckActive(bool needWrite) const {
  if (!GetActive()) EMFileError::Generate(this, 101, "");
  if (needWrite && readOnly_) EMFileError::Generate(this, 102, "");
}

void TMCustomFile::CheckNotActive() const {
  if (GetActive()) EMFileError::Generate(this, 103, "");
}

void TMCustomFile::DoWrite(const char* buffer, int count) {
  // Comes before the state check: an empty write does nothing even on a closed file. DoRead checks
  // in the other order and raises there.
  if (count < 1) return;
  Guard(this, 109, [this] { CheckActive(true); });
  // Without this the bytes would land after the read-ahead instead of where the last line read
  // ended.
  SettleReadAhead();
  std::uint32_t written = 0;
  if (!platform::env().WriteFile(handle_, buffer, static_cast<std::uint32_t>(count), &written))
    EMFileError::Generate(this, 109, "WriteFile");
  if (written < static_cast<std::uint32_t>(count)) {
    // The call succeeded without writing everything, so the thread's last
    // error says nothing about it (Wine on a full disk leaves it at 0, which
    // would read as success): the space ran out.
    platform::env().SetLastError(platform::err::kDiskFull);
    EMFileError::Generate(this, 110, "WriteFile");
  }
}

int TMCustomFile::DoRead(char* buffer, int count) {
  Guard(this, 111, [this] { CheckActive(false); });
  if (count < 1) return 0;
  SettleReadAhead();
  std::uint32_t read = 0;
  if (!platform::env().ReadFile(handle_, buffer, static_cast<std::uint32_t>(count), &read))
    EMFileError::Generate(this, 111, "ReadFile");
  return static_cast<int>(std::min<std::uint32_t>(read, static_cast<std::uint32_t>(count)));
}

void TMCustomFile::DoWriteLine(const std::string& line, const std::string& lineEnd) {
  if (!line.empty()) DoWrite(line.data(), static_cast<int>(line.size()));
  if (!lineEnd.empty()) DoWrite(lineEnd.data(), static_cast<int>(lineEnd.size()));
}

bool TMCustomFile::FillReadAhead() {
  // Allocated at the first line read, so files that never read lines hold no such buffer.
  if (ahead_.size() < kReadAheadSize) ahead_.resize(kReadAheadSize);
  // Emptied before the read, so a failing one leaves no stale bytes to hand out.
  aheadPos_ = aheadLen_ = 0;
  std::uint32_t read = 0;
  if (!platform::env().ReadFile(handle_, ahead_.data(), static_cast<std::uint32_t>(ahead_.size()),
                                &read))
    EMFileError::Generate(this, 111, "ReadFile");
  aheadLen_ = std::min<std::size_t>(read, ahead_.size());
  return aheadLen_ > 0;
}

bool TMCustomFile::DoReadLine(std::string& line, const std::string& terminators) {
  Guard(this, 111, [this] { CheckActive(false); });
  // Indexed by byte value; the casts to unsigned char keep bytes above 127 from becoming negative
  // indexes. The table is rebuilt for each line, since terminators are struck off as they are met.
  bool inSet[256] = {};
  inSet[0] = true;
  for (char c : terminators) inSet[static_cast<unsigned char>(c)] = true;

  line.clear();
  bool found = false;
  for (;;) {
    if (aheadPos_ == aheadLen_ && !FillReadAhead()) return !line.empty();
    const char* data = ahead_.data();
    const char* p = data + aheadPos_;
    const char* end = data + aheadLen_;
    if (!found) {
      const char* q = p;
      while (q < end && !inSet[static_cast<unsigned char>(*q)]) ++q;
      line.append(p, static_cast<std::size_t>(q - p));
      if (q == end) {
        // The line goes on in the next block; its start is already in `line`.
        aheadPos_ = aheadLen_;
        continue;
      }
      // Struck off so that a second one ends the next line. With CR and LF as terminators,
      // "a\r\n\r\nb" gives "a", then an empty line, then "b".
      inSet[static_cast<unsigned char>(*q)] = false;
      found = true;
      p = q + 1;
    }
    // After the line's end, each other terminator is swallowed once.
    while (p < end && inSet[static_cast<unsigned char>(*p)]) {
      inSet[static_cast<unsigned char>(*p)] = false;
      ++p;
    }
    aheadPos_ = static_cast<std::size_t>(p - data);
    // When the block ran out, the loop goes on: the LF of a CR LF may be the first byte of the
    // next block. `found` stays true, so that block's text is not added to this line.
    if (p < end) return true;
  }
}

void TMCustomFile::DoFlush() {
  Guard(this, 112, [this] { CheckActive(true); });
  if (!platform::env().FlushFile(handle_)) EMFileError::Generate(this, 112, "FlushFileBuffers");
}

void TMCustomFile::DoSetEof() {
  Guard(this, 113, [this] { CheckActive(true); });
  SettleReadAhead();
  if (!platform::env().SetEndOfFile(handle_)) EMFileError::Generate(this, 113, "SetEndOfFile");
}

platform::FileHandle TMCustomFile::Handle() {
  // A caller using the raw handle moves the OS pointer itself, so the read-ahead must be given up
  // first.
  if (handle_ != platform::kInvalidFile) SettleReadAhead();
  return handle_;
}

void TMCustomFile::DropReadAhead() { aheadPos_ = aheadLen_ = 0; }

void TMCustomFile::SettleReadAhead() {
  // Taken before DropReadAhead zeroes both counters.
  std::size_t unread = aheadLen_ - aheadPos_;
  DropReadAhead();
  if (unread == 0) return;
  if (!platform::env().SeekFile(handle_, -static_cast<std::int64_t>(unread),
                                platform::SeekFrom::Current, nullptr))
    EMFileError::Generate(this, 108, "SetFilePointer");
}

// ---- TMFile ----

void TMFile::WriteStringsToFile(const std::string& path, const rtl::TStringList& strings,
                                int bufferSize) {
  const std::size_t size = bufferSize < 1 ? 0 : static_cast<std::size_t>(ClampBuffer(bufferSize));
  std::string buffer;
  buffer.reserve(size);
  TMFile file;
  file.SetRandomAccess(false);
  file.SetReadOnly(false);
  file.SetPath(path);
  file.Open();
  // Opening does not truncate, so the old contents are cut off here: SetEof ends the file at the
  // pointer, which therefore has to be at 0 first.
  file.SetPointer(0);
  file.SetEof();
  for (int i = 0; i < strings.Count(); ++i) {
    const std::string& s = strings[i];
    if (size > 0) {
      // The 2 is for CR LF. With a size of 64, 50 bytes collected and a string of 20, 72 is too
      // many: the 50 are written and the string starts the buffer anew.
      if (buffer.size() + s.size() + 2 > size) {
        file.Write(buffer);
        buffer.clear();
      }
      if (s.size() + 2 <= size) {
        buffer += s;
        buffer += "\r\n";
        continue;
      }
    }
    // Reached without buffering, or by a string too long for the whole buffer. In that case the
    // branch above has already written what was collected, so the order holds.
    file.WriteLine(s, "\r\n");
  }
  file.Write(buffer);
  file.Close();
}

void TMFile::ReadStringsFromFile(const std::string& path, rtl::TStringList& strings,
                                 int bufferSize) {
  strings.Clear();
  const int size = ClampBuffer(bufferSize);
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  TMFile file;
  file.SetRandomAccess(false);
  file.SetReadOnly(true);
  file.SetPath(path);
  file.Open();
  // Holds the start of a line cut by the end of a block; afterCR likewise outlives the block, for
  // a CR LF split between two reads.
  std::string current;
  bool afterCR = false;
  for (;;) {
    const int n = file.Read(buffer.data(), size);
    int start = 0;  // first byte since the last break
    for (int i = 0; i < n; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c != '\r' && c != '\n' && c != '\0') {
        afterCR = false;
        continue;
      }
      current.append(buffer.data() + start, static_cast<std::size_t>(i - start));
      // For "a\r\nb" the CR adds "a" and the LF adds nothing, while "a\n\nb" does add an empty
      // string between the two.
      if (!(c == '\n' && afterCR)) strings.Add(current);
      current.clear();
      afterCR = c == '\r';
      start = i + 1;
    }
    current.append(buffer.data() + start, static_cast<std::size_t>(n - start));
    // Only an empty read ends the file: a pipe or a network share may
    // answer fewer bytes than asked in the middle of it.
    if (n == 0) break;
  }
  if (!current.empty()) strings.Add(current);
  file.Close();
}

namespace {

// The error of a failed whole-file read, naming the file as an open of
// TMFile would.
[[noreturn]] void RaiseReadError(const std::string& path, platform::WholeFile result) {
  TMFile file;
  file.SetReadOnly(true);
  file.SetPath(path);
  switch (result) {
    case platform::WholeFile::NotOpened: EMFileError::Generate(&file, 104, "CreateFile");
    case platform::WholeFile::Changed: EMFileError::Generate(&file, 114, "");
    default: EMFileError::Generate(&file, 111, "ReadFile");
  }
}

}  // namespace

void TMFile::ReadWholeFile(const std::string& path, std::string& text) {
  const platform::WholeFile result = platform::ReadWholeFile(platform::env(), path, text);
  if (result == platform::WholeFile::Ok) return;
  // The caller gets no partial contents along with the error.
  text.clear();
  RaiseReadError(path, result);
}

// ---- TMBlockReader ----

TMBlockReader::TMBlockReader(const std::string& path, std::size_t blockSize)
    : path_(path), buffer_(std::max<std::size_t>(blockSize, 1)) {
  // Next enlarges a full buffer by doubling, which would never get away from zero; hence the
  // minimum of one byte above.
  platform::Env& env = platform::env();
  file_ = env.OpenFile(path, false, platform::Disposition::OpenExisting, false);
  if (file_ == platform::kInvalidFile) Fail(platform::WholeFile::NotOpened);
  // Without a version (a system that keeps none) nothing can be compared.
  versioned_ = env.FileVersionOf(file_, &version_);
}

TMBlockReader::~TMBlockReader() {
  if (file_ != platform::kInvalidFile) platform::env().CloseFile(file_);
}

void TMBlockReader::Fail(platform::WholeFile result) const { RaiseReadError(path_, result); }

void TMBlockReader::Changed() const { Fail(platform::WholeFile::Changed); }

void TMBlockReader::Rewind() {
  std::uint64_t at = 0;
  if (!platform::env().SeekFile(file_, 0, platform::SeekFrom::Begin, &at))
    Fail(platform::WholeFile::NotRead);
  // version_ is kept from the opening, so a second pass is compared with the same version as the
  // first.
  have_ = handed_ = 0;
  offset_ = 0;
  end_ = false;
}

bool TMBlockReader::Next(std::string_view& block) {
  platform::Env& env = platform::env();
  // What the last block left (the start of a cut line) to the front.
  if (handed_ > 0) {
    // The ranges may overlap, hence memmove. After "ab\ncd" was read and "ab\n" handed out, "cd"
    // moves to the front, have_ drops from 5 to 2 and offset_ rises by 3.
    std::memmove(buffer_.data(), buffer_.data() + handed_, have_ - handed_);
    have_ -= handed_;
    offset_ += handed_;
    handed_ = 0;
  }
  std::size_t searched = 0;  // bytes of the buffer known to hold no line end
  for (;;) {
    if (end_) {
      if (have_ == 0) {
        // The whole file is read: it must be the version that was opened.
        platform::FileVersion now;
        // By now offset_ has passed every block handed out, so it equals the bytes read: blocks of
        // 6 and 4 bytes leave it at 10, which must be the size at opening.
        if (versioned_ && (!env.FileVersionOf(file_, &now) || !(now == version_) ||
                           offset_ != version_.size))
          Changed();
        return false;
      }
      block = std::string_view(buffer_.data(), have_);
      handed_ = have_;
      return true;
    }
    // The buffer is full and holds no line end, otherwise a block would have been returned.
    // Growing may move the bytes, one reason an earlier block is valid only until this call.
    if (have_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    // The cap keeps the count within the 32 bits that ReadFile takes.
    const std::size_t want = std::min<std::size_t>(buffer_.size() - have_, 1u << 30);
    std::uint32_t got = 0;
    if (!env.ReadFile(file_, buffer_.data() + have_, static_cast<std::uint32_t>(want), &got))
      Fail(platform::WholeFile::NotRead);
    // Only an empty read ends the file.
    if (got == 0) {
      end_ = true;
      continue;
    }
    have_ += std::min<std::size_t>(got, want);
    // The last line end in the bytes read so far.
    std::size_t e = have_;
    // Searches backwards, and only through the newly read bytes, so a very long line is not
    // scanned again after each read.
    while (e > searched) {
      const char c = buffer_[e - 1];
      if (c == '\r' || c == '\n' || c == '\0') break;
      --e;
    }
    if (e > searched) {
      block = std::string_view(buffer_.data(), e);
      handed_ = e;
      return true;
    }
    searched = have_;
  }
}

namespace {

// The position of the first CR, LF or NUL at or after `from`, the text's
// size when there is none.
std::size_t FirstLineEnd(std::string_view t, std::size_t from) {
  return static_cast<std::size_t>(platform::FirstLineEnd(t.data() + from, t.data() + t.size()) - t.data());
}

}  // namespace

bool TMFile::WaitForFlush(const std::string& path) {
  // The flush is of the file, whichever handle wrote it.
  platform::Env& env = platform::env();
  // Opened for writing because Windows flushes only handles with write access; OpenExisting keeps
  // a missing file from being created.
  const platform::FileHandle h =
      env.OpenFile(path, true, platform::Disposition::OpenExisting, false);
  if (h == platform::kInvalidFile) return false;
  const bool flushed = env.FlushFile(h);
  // CloseFile stands first so that the handle is closed even after a failed flush.
  return env.CloseFile(h) && flushed;
}

bool TMLineSplitter::NextKnown(std::string_view& line) {
  const std::size_t size = text_.size();
  // The LF of a CR LF across two texts ends no line of its own.
  if (pos_ == 0 && afterCR_ && size > 0 && text_[0] == '\n') {
    pos_ = 1;
    afterCR_ = false;
  }
  const std::size_t e = *ends_;
  // The 'x' is just a byte that ends no line, so a place past the text fails the test below.
  const char c = e < size ? text_[e] : 'x';
  if (e < pos_ || (c != '\r' && c != '\n' && c != '\0')) {
    // All remaining places are dropped, not just this one. pos_ still marks the start of the line,
    // so Next can search from there.
    ends_ = endsEnd_ = nullptr;
    return false;
  }
  ++ends_;
  line = text_.substr(pos_, e - pos_);
  pos_ = e + 1;
  afterCR_ = c == '\r';
  // The known places leave out this LF, so it is skipped at once. When the CR is the text's last
  // byte, afterCR_ stays set for the text that follows.
  if (afterCR_ && pos_ < size && text_[pos_] == '\n') {
    pos_ = pos_ + 1;
    afterCR_ = false;
  }
  return true;
}

bool TMLineSplitter::Next(std::string_view& line) {
  // Once the places run out, the search below still delivers a last line that has no line end.
  if (ends_ != endsEnd_ && NextKnown(line)) return true;
  const std::size_t size = text_.size();
  while (pos_ < size) {
    const std::size_t e = FirstLineEnd(text_, pos_);
    if (e == size) {
      line = text_.substr(pos_);
      pos_ = size;
      return true;
    }
    const char c = text_[e];
    // Only an LF directly behind the CR belongs to it. In "a\r\nb" the CR at 1 ends "a", the LF at
    // 2 equals pos_ and is skipped, and "b" follows.
    const bool lfOfCrLf = c == '\n' && afterCR_ && e == pos_;
    afterCR_ = c == '\r';
    const std::size_t start = pos_;
    pos_ = e + 1;
    // The LF of a CR LF ends no line of its own.
    if (lfOfCrLf) continue;
    line = text_.substr(start, e - start);
    return true;
  }
  return false;
}

// ---- TMLogfile ----

TMLogfile::TMLogfile(rtl::TComponent* owner) : TMCustomFile(owner) {
  SetRandomAccess(false);
  SetReadOnly(false);
}

TMLogfile::~TMLogfile() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Closes while lock_ still exists; the base destructor then finds the file closed and does
  // nothing.
  TMCustomFile::SetActive(false);
}

bool TMLogfile::GetActive() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return TMCustomFile::GetActive();
}

void TMLogfile::SetActive(bool active) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Opening an open log returns here, before the seek.
  if (active == TMCustomFile::GetActive()) return;
  TMCustomFile::SetActive(active);
  if (!active) return;
  platform::Env& env = platform::env();
  if (!env.SeekFile(Handle(), 0, platform::SeekFrom::End, nullptr)) {
    // Writing at the start would overwrite the log: stay closed.
    std::uint32_t error = env.LastError();
    TMCustomFile::SetActive(false);
    env.SetLastError(error);
    EMFileError::Generate(this, 108, "SetFilePointer");
  }
}

TdtFormat TMLogfile::GetDTFormat() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return dtFormat_;
}

void TMLogfile::SetDTFormat(TdtFormat format) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  dtFormat_ = format;
}

void TMLogfile::Log(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // This calls the overridden GetActive, which takes lock_ again on the same thread; a plain mutex
  // would not allow that.
  CheckActive(true);
  std::string prefix(1, '[');
  prefix += rtl::IntToHex(platform::env().ThreadId(), 8);
  prefix += "] ";
  prefix += TdtTools().ToString(dtFormat_);
  prefix += "> ";
  // Built after the time stamp, so its width follows the chosen format. The stamp is taken once,
  // for all lines of the call.
  const std::string indent(prefix.size(), ' ');
  std::string out;
  bool first = true;
  for (const std::string& line : rtl::SplitLines(text)) {
    out += first ? prefix : indent;
    out += line;
    out += "\r\n";
    first = false;
  }
  // One write keeps the call's lines together even for another reader.
  DoWrite(out.data(), static_cast<int>(out.size()));
}
