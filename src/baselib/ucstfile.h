// Files of the driver: one thin object over an OS file handle opened with
// the share mode "others may read, nobody else may write". Every failure is
// an EMFileError naming the operation, the file object and its path.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/keltools.h"
#include "baselib/mfierror.h"
#include "platform/platform.h"
#include "rtl/component.h"
#include "rtl/stringlist.h"

// The file object with its raw operations; the general file (TMFile), the
// log file and record files build on it.
class TMCustomFile : public rtl::TComponent {
  RTL_CLASS(TMCustomFile, rtl::TComponent)
 public:
  explicit TMCustomFile(rtl::TComponent* owner = nullptr);
  ~TMCustomFile() override;

  // Closes the file.
  void BeforeDestruction() override;

  // Open: read-only files must exist; read-write ones are created when
  // missing and never truncated. Nothing when already open.
  virtual bool GetActive() const;
  virtual void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Closes a file written for someone else: its data are flushed to the
  // disk and a failed flush or close raises 112, where Close ignores both.
  // The file is closed also when it raises.
  void FlushAndClose();
  // Starts writing what was written so far to the disk without waiting, so
  // that the flush of closing takes only what is left. Nothing on a closed
  // or read-only file; it never raises (the flush that follows reports).
  void StartFlush();
  // Closes a written file with its flush started, not awaited: whoever
  // hands the file on waits for it with TMFile::WaitForFlush. Nothing when
  // closed; it never raises.
  void CloseFlushing();

  // Settings that may change only while the file is closed.
  const std::string& GetPath() const { return path_; }
  void SetPath(const std::string& path);
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  bool GetRandomAccess() const { return randomAccess_; }
  void SetRandomAccess(bool randomAccess);

  // Position from the start of the file; 0 while closed or on failure.
  std::uint64_t GetPointer() const;
  void SetPointer(std::uint64_t pointer);
  std::uint64_t GetSize() const;

  // Raise 101 when closed, 102 when a write is wanted on a read-only file,
  // 103 when open.
  void CheckActive(bool needWrite) const;
  void CheckNotActive() const;

 protected:
  // Raw bytes at the file pointer. DoRead answers the number of bytes read
  // (0 at the end of the file).
  void DoWrite(const char* buffer, int count);
  int DoRead(char* buffer, int count);
  // line, then lineEnd; either is skipped when empty.
  void DoWriteLine(const std::string& line, const std::string& lineEnd);
  // The next line: it ends at the first byte that is NUL or one of
  // `terminators`, and after it each distinct terminator is swallowed at
  // most once ("\r\n" and "\n\r" end one line, "\n\n" leaves an empty line).
  // False at the end of the file (then `line` is empty); a last line
  // without a terminator is answered with true.
  bool DoReadLine(std::string& line, const std::string& terminators);
  void DoFlush();
  void DoSetEof();

  // The OS handle, with the file pointer where this object says it is.
  platform::FileHandle Handle();

 private:
  // Gives up the read-ahead of DoReadLine, moving the OS pointer back to
  // the start of the unread bytes.
  void SettleReadAhead();
  void DropReadAhead();
  // Reads the next block into the read-ahead; false at the end of the file.
  bool FillReadAhead();

  platform::FileHandle handle_ = platform::kInvalidFile;
  std::string path_;
  bool readOnly_ = false;
  bool randomAccess_ = false;
  // Bytes read from the file but not yet handed out by DoReadLine; the OS
  // pointer stands after them.
  std::vector<char> ahead_;
  std::size_t aheadPos_ = 0;
  std::size_t aheadLen_ = 0;
};

// The general-purpose file: blocks, lines and whole text files.
class TMFile : public TMCustomFile {
  RTL_CLASS(TMFile, TMCustomFile)
 public:
  explicit TMFile(rtl::TComponent* owner = nullptr) : TMCustomFile(owner) {}

  void Write(const char* buffer, int count) { DoWrite(buffer, count); }
  void Write(const std::string& bytes) { DoWrite(bytes.data(), static_cast<int>(bytes.size())); }
  int Read(char* buffer, int count) { return DoRead(buffer, count); }
  void WriteLine(const std::string& line, const std::string& lineEnd) { DoWriteLine(line, lineEnd); }
  bool ReadLine(std::string& line, const std::string& terminators) {
    return DoReadLine(line, terminators);
  }
  void Flush() { DoFlush(); }
  void SetEof() { DoSetEof(); }

  // Replaces the file's contents by the strings, each ended by CR LF,
  // collected in a buffer of bufferSize bytes (64..65536; below 1 none).
  static void WriteStringsToFile(const std::string& path, const rtl::TStringList& strings,
                                 int bufferSize);
  // The strings of an existing file: CR LF, CR, LF and NUL each end one; a
  // final line break adds no empty string. Read in blocks of bufferSize
  // bytes (64..65536).
  static void ReadStringsFromFile(const std::string& path, rtl::TStringList& strings,
                                  int bufferSize);
  // The bytes of an existing file, all of them, into `text`. A file that
  // another program changed while it was read fails (code 114): its bytes
  // may mix two versions.
  static void ReadWholeFile(const std::string& path, std::string& text);
  // Waits until what was written to the existing file at `path` is on the
  // disk; false when the file cannot be opened for that or the flush fails.
  static bool WaitForFlush(const std::string& path);
};

// The lines of a text held in memory, as views into it, split as
// ReadStringsFromFile splits a file: CR LF, CR, LF and NUL each end one; a
// final line break adds no empty line.
class TMLineSplitter {
 public:
  // `afterCR`: the text follows one whose last byte is a CR.
  explicit TMLineSplitter(std::string_view text = {}, bool afterCR = false)
      : text_(text), afterCR_(afterCR) {}
  // The next line; false after the last.
  bool Next(std::string_view& line);
  // Goes on with the text that follows the one split so far (the next block
  // of TMBlockReader): a CR that ended the last one and an LF that starts
  // this one are still one line end.
  void Continue(std::string_view text) {
    text_ = text;
    pos_ = 0;
    ends_ = endsEnd_ = nullptr;
  }
  // The same with the places of the text's line ends already known (every
  // CR, LF and NUL but an LF right after a CR, in order, as
  // TLDopisywanieArchiwum::Blok gives them for the same bytes): the text is
  // not searched again. A place that cannot be one of the text's line ends
  // (past it, before the line, on another byte) leaves the rest to the
  // search; one that passes over a line end cannot be told, and only comes
  // from a file changed since, whose reading fails at its end anyway.
  void Continue(std::string_view text, const std::uint32_t* ends, std::size_t count) {
    Continue(text);
    ends_ = ends;
    endsEnd_ = ends + count;
  }

 private:
  // Next from the known places; false when none is left or one does not fit.
  bool NextKnown(std::string_view& line);
  std::string_view text_;
  std::size_t pos_ = 0;
  bool afterCR_ = false;  // the last line ended with a CR
  const std::uint32_t* ends_ = nullptr;  // the known line ends not yet used
  const std::uint32_t* endsEnd_ = nullptr;
};

// A file read from its start in blocks that end at a line's end, through
// one opening, as often as asked: a large export file is gone through twice
// (its bytes checked, then its lines read) without being held in memory
// whole, and both readings see the same bytes. Each block ends right after
// the last CR, LF or NUL read so far; a line cut by the block's end moves on
// to the next block, and a line longer than a block makes the block grow;
// the last block holds the rest of the file. The lines that one
// TMLineSplitter splits from the blocks in turn (Continue) are the lines of
// the whole text. Failures raise what TMFile::ReadWholeFile raises: a file
// that cannot be opened or read, and one that another program changed
// while it was read (compared at the end of every reading).
class TMBlockReader {
 public:
  TMBlockReader(const std::string& path, std::size_t blockSize);
  ~TMBlockReader();
  TMBlockReader(const TMBlockReader&) = delete;
  TMBlockReader& operator=(const TMBlockReader&) = delete;

  // The next block, valid until the next call; false after the last.
  bool Next(std::string_view& block);
  // The file's offset of the first byte of the last block.
  std::uint64_t Offset() const { return offset_; }
  // The next Next starts from the file's start again.
  void Rewind();
  // Raises the error of a file changed while it was read.
  [[noreturn]] void Changed() const;

 private:
  [[noreturn]] void Fail(platform::WholeFile result) const;
  std::string path_;
  platform::FileHandle file_ = platform::kInvalidFile;
  platform::FileVersion version_;
  bool versioned_ = false;
  std::vector<char> buffer_;
  std::size_t have_ = 0;      // bytes in the buffer
  std::size_t handed_ = 0;    // of them handed out in the last block
  std::uint64_t offset_ = 0;  // of the buffer's first byte
  bool end_ = false;          // the file's end was read
};

// An append-only log that several threads may share: each line starts
// with the writer's thread id and a time stamp.
class TMLogfile : public TMCustomFile {
  RTL_CLASS(TMLogfile, TMCustomFile)
 public:
  explicit TMLogfile(rtl::TComponent* owner = nullptr);
  ~TMLogfile() override;

  bool GetActive() const override;
  // Opening moves the pointer to the end of the file.
  void SetActive(bool active) override;
  TdtFormat GetDTFormat() const;
  void SetDTFormat(TdtFormat format);

  // Appends the lines of `text` (split at CR LF, CR or LF): the first after
  // "[thread id] time> ", the others indented to the same width.
  void Log(const std::string& text);

 private:
  mutable std::recursive_mutex lock_;
  TdtFormat dtFormat_ = fmtDateTimeCompressed;
};
