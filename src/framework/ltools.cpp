#include "framework/ltools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "baselib/keltools.h"
#include "baselib/ucstfile.h"
#include "platform/bytescan.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

namespace {

// The Polish letters Ą Ć Ę Ł Ń Ó Ś Ż Ź ą ć ę ł ń ó ś ż ź in each encoding the
// driver family writes: 0 code page 852, 1 Mazovia, 2 code page 1250, 6 plain
// ASCII letters, the others character sets of devices.
constexpr int kRows = 14;
constexpr int kLetters = 18;
constexpr unsigned char kLetterTable[kRows][kLetters] = {
    {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D, 0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xBE, 0xAB},
    {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA1, 0xA0, 0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA7, 0xA6},
    {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0xAF, 0x8F, 0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0xBF, 0x9F},
    {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x88, 0x87, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x91, 0x90},
    {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8},
    {0x80, 0x82, 0x84, 0x8B, 0x8D, 0x8E, 0x92, 0x97, 0x99, 0xA0, 0xA2, 0xA4, 0xAB, 0xAD, 0xAE, 0xB2, 0xB7, 0xB9},
    {0x41, 0x43, 0x45, 0x4C, 0x4E, 0x4F, 0x53, 0x5A, 0x5A, 0x61, 0x63, 0x65, 0x6C, 0x6E, 0x6F, 0x73, 0x7A, 0x7A},
    {0xC0, 0xC3, 0xC6, 0xCC, 0xCE, 0xD0, 0xD5, 0xDD, 0xDC, 0xE0, 0xE3, 0xE6, 0xEC, 0xEE, 0xF0, 0xF5, 0xFD, 0xFC},
    {0x79, 0x78, 0x7A, 0x6C, 0x4E, 0x74, 0x53, 0x5A, 0x5A, 0x79, 0x78, 0x7A, 0x6C, 0x4E, 0x74, 0x53, 0x5A, 0x5A},
    {0x79, 0x78, 0x7A, 0x6C, 0x7B, 0x74, 0x7C, 0x7D, 0x7E, 0x79, 0x78, 0x7A, 0x6C, 0x7B, 0x74, 0x7C, 0x7D, 0x7E},
    {0x02, 0x01, 0x03, 0xF8, 0x04, 0x99, 0x05, 0x06, 0x06, 0x02, 0x01, 0x03, 0xF8, 0x04, 0x99, 0x05, 0x06, 0x06},
    {0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD4, 0xD3, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCB, 0xCA},
    {0x7B, 0x7D, 0x7F, 0x81, 0x83, 0x85, 0x87, 0x8B, 0x89, 0x7C, 0x7E, 0x80, 0x82, 0x84, 0x86, 0x88, 0x8C, 0x8A},
    {0xB8, 0xB9, 0x7D, 0xBA, 0xC0, 0xB6, 0xBB, 0xBF, 0xBC, 0xB8, 0xB9, 0x7D, 0xBA, 0xC0, 0xB6, 0xBB, 0xBF, 0xBC},
};

const char kCrLf[] = "\r\n";

// Lines collected into large writes: an archive of a big export file costs
// a few hundred writes instead of two per line. Bytes given one right after
// the other in the caller's memory are kept as one run and written from
// there, so a source already in CR LF lines goes to the file uncopied.
class LineSink {
 public:
  explicit LineSink(TMFile& file) : file_(file) {}
  void Line(const std::string& line) {
    Commit();
    buffer_ += line;
    buffer_ += kCrLf;
    if (buffer_.size() >= kFlushAt) WriteBuffer();
  }
  // The bytes at p stay readable until Commit or Flush.
  void Bytes(const char* p, std::size_t n) {
    if (runN_ > 0 && p == runP_ + runN_) {
      runN_ += n;
      return;
    }
    Commit();
    runP_ = p;
    runN_ = n;
  }
  // The bytes given so far are taken over: the caller may reuse them.
  void Commit() {
    if (runN_ == 0) return;
    const char* p = runP_;
    std::size_t n = runN_;
    runN_ = 0;
    if (n < kFlushAt) {
      buffer_.append(p, n);
      if (buffer_.size() >= kFlushAt) WriteBuffer();
      return;
    }
    WriteBuffer();
    for (; n > 0;) {
      const std::size_t k = std::min<std::size_t>(n, kPiece);
      file_.Write(p, static_cast<int>(k));
      p += k, n -= k;
    }
  }
  void Flush() {
    Commit();
    WriteBuffer();
  }

 private:
  void WriteBuffer() {
    if (buffer_.empty()) return;
    file_.Write(buffer_);
    buffer_.clear();
  }
  static constexpr std::size_t kFlushAt = 64 * 1024;
  static constexpr std::size_t kPiece = 8 << 20;
  TMFile& file_;
  std::string buffer_;
  const char* runP_ = nullptr;
  std::size_t runN_ = 0;
};

// Opens path for writing with the pointer at its end.
void OpenForAppend(TMFile& file, const std::string& path) {
  file.SetPath(path);
  file.Open();
  file.SetPointer(file.GetSize());
}

// The bytes of an existing file.
std::string WholeFile(const std::string& path) {
  TMFile file;
  file.SetPath(path);
  file.SetReadOnly(true);
  file.Open();
  std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const int n = file.Read(bytes.data() + got, static_cast<int>(bytes.size() - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  file.Close();
  return bytes;
}

std::string NowAs(TdtFormat format) { return TdtTools().ToString(format); }

int DigitValue(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u <= '9' ? u - 48 : u - 55;
}

}  // namespace

void TLTools::BufToFile(const std::string& text, const std::string& path) {
  TMFile file;
  file.SetPath(path);
  file.Open();
  file.SetPointer(0);
  file.SetEof();
  // A large file goes on to the disk while the rest of it is written, so the
  // flush at the end waits only for the last piece.
  constexpr std::size_t kPiece = 8 << 20;
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, text.size() - at);
    file.Write(text.data() + at, static_cast<int>(n));
    if (at + n < text.size()) file.StartFlush();
  }
  // These files go to other programs: data the disk did not take is an error.
  file.FlushAndClose();
}

void TLTools::BufToAppendFile(const std::string& text, const std::string& path) {
  TMFile file;
  OpenForAppend(file, path);
  file.Write(text);
  file.FlushAndClose();
}

void TLTools::BufToFileEx(const std::string& text, const std::string& target,
                          const std::string& temporary, bool append) {
  platform::Env& env = platform::env();
  // On a failure target stays as it was; a partly written temporary is of
  // no use.
  rtl::OnFailure usun([&] { env.DeleteFile(temporary); });
  if (append && env.FileExists(target)) {
    // The old contents are copied, not moved away, so that target stays
    // in place until the longer file replaces it.
    BufToFile(WholeFile(target) + text, temporary);
  } else {
    // A temporary left over from an earlier failure must not end up in target.
    BufToFile(text, temporary);
  }
  RenFile(temporary, target);
}

void TLTools::RenFile(const std::string& source, const std::string& target) {
  if (source == target) return;  // deleting the target would lose the source
  platform::Env& env = platform::env();
  // In one step, so that target is never missing: it is the old file until
  // it is the new one.
  if (env.ReplaceFile(source, target)) return;
  // Both still there: the old file could not be taken away (another
  // program holds it, or it is read-only).
  if (env.FileExists(target) && env.FileExists(source))
    throw rtl::Exception("Błąd usunięcia pliku " + target);
  throw rtl::Exception("Błąd zmiany nazwy pliku " + target);
}

bool TLTools::IsFile(const std::string& path) { return platform::env().FileExists(path); }

namespace {

// The dated header, the mode and extra lines.
void AppendHeader(LineSink& sink, bool eksport, int mode, bool withHeader, const std::string& extraLine) {
  if (withHeader) {
    if (eksport) {
      sink.Line("\r\n----------- [EKSPORT WYKONANY DNIA: " + NowAs(fmt4YDateTime) +
                "] ------------");
      static const char* const kModes[] = {"OTWARTA ZM. FISK.", "ZAMKNIETA ZM. FISK.",
                                           "WSZYSTKIE", "ZMIANA LISTY"};
      if (mode >= 0 && mode <= 3) sink.Line(kModes[mode]);
    } else {
      sink.Line("\r\n------------ [IMPORT WYKONANY DNIA: " + NowAs(fmt4YDateTime) +
                "] ------------");
    }
  }
  if (!extraLine.empty()) sink.Line(extraLine);
}

// The source's lines, each ended by CR LF, as TMFile::ReadLine with CR and
// LF reads them: a line ends at CR, LF or NUL, and each of the other two
// right after it is swallowed once; an empty line whose swallowed end
// reaches the end of the file is no line. Given in blocks of any size, a
// file already in CR LF lines going through unchanged.
class ArchiveLines {
 public:
  explicit ArchiveLines(LineSink& sink) : sink_(sink) {}
  // Answers the line ends of the block as TMLineSplitter counts them: every
  // CR, LF and NUL, but an LF right after a CR (which ends the CR's line).
  // `places`, when given, gets the offset from `p` of each of those ends.
  std::size_t Block(const char* p, const char* const end, std::vector<std::uint32_t>* places) {
    const char* const start = p;
    std::size_t ends = 0;
    auto count = [&](const char* at) {
      const char c = *at;
      if (!(c == '\n' && lastCR_)) {
        ++ends;
        if (places) places->push_back(static_cast<std::uint32_t>(at - start));
      }
      lastCR_ = c == '\r';
    };
    while (p < end) {
      // The common line, text ended by the source's own CR LF and followed by
      // the next line's text, goes through as it is: one run with the rest.
      if (!swallowing_) {
        const char* q = platform::FirstLineEnd(p, end);
        while (end - q >= 3 && q[0] == '\r' && q[1] == '\n' && static_cast<unsigned char>(q[2]) >= 0x0E &&
               (q > p || lineHasText_)) {
          sink_.Bytes(p, static_cast<std::size_t>(q + 2 - p));
          ++ends;
          if (places) places->push_back(static_cast<std::uint32_t>(q - start));
          lineHasText_ = false;
          lastCR_ = false;
          p = q + 2;
          q = platform::FirstLineEnd(p, end);
        }
      }
      if (swallowing_) {
        const int w = Which(*p);
        if (w >= 0 && swallow_[w]) {
          count(p);
          swallow_[w] = false;
          ++p;
          continue;
        }
        swallowing_ = false;
        if (emptyLinePending_) sink_.Bytes(kCrLf, 2);
        emptyLinePending_ = false;
        lineHasText_ = false;
      }
      const char* q = platform::FirstLineEnd(p, end);
      if (q > p) {
        sink_.Bytes(p, static_cast<std::size_t>(q - p));
        lineHasText_ = true;
        lastCR_ = false;
      }
      if (q == end) break;
      // The line's end.
      count(q);
      const int w = Which(*q);
      for (int k = 0; k < 3; ++k) swallow_[k] = k != w;
      swallowing_ = true;
      if (!lineHasText_)
        emptyLinePending_ = true;
      else if (w == 0 && end - q >= 2 && q[1] == '\n')
        sink_.Bytes(q, 2);  // the source's own CR LF, the LF swallowed next
      else
        sink_.Bytes(kCrLf, 2);
      p = q + 1;
    }
    // The block may be read over next.
    sink_.Commit();
    return ends;
  }
  void End() {
    if (!swallowing_ && lineHasText_) sink_.Bytes(kCrLf, 2);
    sink_.Flush();
  }

 private:
  static int Which(char c) { return c == '\r' ? 0 : c == '\n' ? 1 : c == '\0' ? 2 : -1; }
  LineSink& sink_;
  bool swallowing_ = false;        // after a line's end
  bool swallow_[3] = {};           // CR, LF, NUL still to be swallowed
  bool lineHasText_ = false;       // the current line has characters
  bool emptyLinePending_ = false;  // an empty line is ended, not yet written
  bool lastCR_ = false;            // the last byte given is a CR
};

}  // namespace

// The archive open for appending with its state: a failed append leaves the
// archive as long as it was (a partial copy would stay in it for good, with
// the next export's whole one behind it).
struct TLDopisywanieArchiwum::Stan {
  explicit Stan(const std::string& archive) {
    OpenForAppend(out, archive);
    length = out.GetSize();
  }
  TMFile out;
  std::uint64_t length = 0;
  LineSink sink{out};
  ArchiveLines lines{sink};
};

TLDopisywanieArchiwum::TLDopisywanieArchiwum(const std::string& archive, bool eksport, int mode,
                                             bool withHeader, const std::string& extraLine)
    : stan_(std::make_unique<Stan>(archive)) {
  rtl::OnFailure przytnij([this] { Przytnij(); });
  AppendHeader(stan_->sink, eksport, mode, withHeader, extraLine);
}

TLDopisywanieArchiwum::~TLDopisywanieArchiwum() {
  if (!stan_) return;
  try {
    Przytnij();
  } catch (...) {
  }
}

void TLDopisywanieArchiwum::Przytnij() {
  stan_->out.SetPointer(stan_->length);
  stan_->out.SetEof();
}

std::size_t TLDopisywanieArchiwum::Blok(std::string_view bytes, std::vector<std::uint32_t>* konce) {
  rtl::OnFailure przytnij([this] { Przytnij(); });
  return stan_->lines.Block(bytes.data(), bytes.data() + bytes.size(), konce);
}

void TLDopisywanieArchiwum::Zakoncz() {
  {
    rtl::OnFailure przytnij([this] { Przytnij(); });
    stan_->lines.End();
  }
  std::unique_ptr<Stan> stan = std::move(stan_);
  stan->out.CloseFlushing();
}

void TLTools::ArchiveFile(const std::string& source, const std::string& archive, bool eksport,
                          int mode, bool withHeader, const std::string& extraLine) {
  if (ArchiveFileFlushing(source, archive, eksport, mode, withHeader, extraLine))
    TMFile::WaitForFlush(archive);
}

bool TLTools::ArchiveFileFlushing(const std::string& source, const std::string& archive,
                                  bool eksport, int mode, bool withHeader,
                                  const std::string& extraLine) {
  if (!platform::env().FileExists(source)) return false;
  TMFile in;
  in.SetPath(source);
  in.SetReadOnly(true);
  in.Open();
  TLDopisywanieArchiwum dopisywanie(archive, eksport, mode, withHeader, extraLine);
  std::vector<char> block(65536);
  for (int n; (n = in.Read(block.data(), static_cast<int>(block.size()))) > 0;)
    dopisywanie.Blok(std::string_view(block.data(), static_cast<std::size_t>(n)));
  dopisywanie.Zakoncz();
  in.Close();
  return true;
}

void TLTools::ArchiveTextFlushing(std::string_view text, const std::string& archive, bool eksport,
                                  int mode, bool withHeader, const std::string& extraLine) {
  TLDopisywanieArchiwum dopisywanie(archive, eksport, mode, withHeader, extraLine);
  dopisywanie.Blok(text);
  dopisywanie.Zakoncz();
}

std::string TLTools::plstring(std::string& text) {
  ZamienLitery(text);
  return text;
}

void TLTools::ZamienLitery(std::string& text) {
  if (SrcCodePage < 0 || SrcCodePage >= kRows || DstCodePage < 0 || DstCodePage >= kRows) return;
  if (znakiSrc_ != SrcCodePage || znakiDst_ != DstCodePage) {
    const unsigned char* src = kLetterTable[SrcCodePage];
    const unsigned char* dst = kLetterTable[DstCodePage];
    for (int c = 0; c < 256; ++c) znaki_[c] = static_cast<unsigned char>(c);
    // A character found twice in the source row takes its first place.
    for (int j = kLetters - 1; j >= 0; --j) znaki_[src[j]] = dst[j];
    znakiSrc_ = SrcCodePage;
    znakiDst_ = DstCodePage;
  }
  for (char& c : text) c = static_cast<char>(znaki_[static_cast<unsigned char>(c)]);
}

std::string TLTools::Vat2Str(int rate) { return rate == -1 ? "zw" : rtl::IntToStr(rate); }

int TLTools::Str2Vat(const std::string& text) { return text == "zw" ? -1 : rtl::StrToInt(text); }

std::string TLTools::CopyTill(const std::string& source, std::string& dest,
                              const std::string& stops, int start) {
  dest.clear();
  for (std::size_t i = start > 1 ? static_cast<std::size_t>(start - 1) : 0; i < source.size();
       ++i) {
    if (stops.find(source[i]) != std::string::npos) break;
    dest += source[i];
  }
  return dest;
}

bool TLTools::Is_Win_NT() { return (platform::env().Version() & 0x80000000u) == 0; }

void TLTools::Bin2Hex(const unsigned char* bytes, char* out, int n) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
}

unsigned char TLTools::Hex2BinDigit(const char* digits) {
  return static_cast<unsigned char>((DigitValue(digits[0]) * 16 + DigitValue(digits[1])) & 0xFF);
}

void TLTools::Hex2Bin(const char* chars, unsigned char* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = Hex2BinDigit(chars + 2 * i);
}

unsigned char TLTools::Dec2BinDigit(const char* digits) {
  const int high = static_cast<unsigned char>(digits[0]) - 48;
  const int low = static_cast<unsigned char>(digits[1]) - 48;
  return static_cast<unsigned char>((high * 16 + low) & 0xFF);
}

void TLTools::Dec2Bin(const char* chars, unsigned char* out, int n) { Hex2Bin(chars, out, n); }

void TLTools::Bin2Dec(const unsigned char* bytes, char* out, int n) {
  for (int i = 0; i < n; ++i) {
    out[2 * i] = static_cast<char>((bytes[i] >> 4) + 48);
    out[2 * i + 1] = static_cast<char>((bytes[i] & 0x0F) + 48);
  }
}

void TLTools::SaveListToFile(const rtl::TStringList* list, const std::string& path) {
  if (!list) return;
  platform::Env& env = platform::env();
  if (env.FileExists(path)) env.DeleteFile(path);
  try {
    TMFile file;
    file.SetPath(path);
    file.Open();
    // Where the old file could not be deleted, none of it may stay behind the new lines.
    file.SetPointer(0);
    file.SetEof();
    LineSink sink(file);
    for (int i = 0; i < list->Count(); ++i) sink.Line((*list)[i]);
    sink.Flush();
    file.Close();
  } catch (const std::exception&) {
  }
}

void TLTools::InitDebug(const std::string& path) {
  DebugFile = path;
  try {
    BufToAppendFile("\r\n--- [KOMUNIKACJA Z DNIA: " + NowAs(fmt4YDateTime) + "] ---\r\n", path);
    DebugOn = true;
  } catch (const std::exception&) {
  }
}

void TLTools::DebugIt(const std::string& label, const std::string& text) {
  if (!DebugOn) return;
  BufToAppendFile(NowAs(fmtTimeHMSms) + " " + label + " " + text + kCrLf, DebugFile);
}

void TLTools::DebugItHex(const void* bytes, int size) {
  if (!DebugOn) return;
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  const int n = size > 0 ? size : 0;
  std::string dump;
  for (int start = 0; start == 0 || start < n; start += 16) {
    const int end = std::min(start + 16, n);
    std::string hex, chars;
    for (int i = start; i < end; ++i) {
      hex += rtl::Format("%02X ", b[i]);
      chars += b[i] < 32 ? '.' : static_cast<char>(b[i]);
    }
    hex.resize(48, ' ');
    chars.resize(16, ' ');
    dump += (start == 0 ? NowAs(fmtTimeHMSms) : std::string(12, ' ')) + "   " + hex + "  " + chars +
            kCrLf;
  }
  BufToAppendFile(dump, DebugFile);
}

std::string TLTools::StrMax(const std::string& text, int max, bool dots) {
  std::string copy = text.substr(0, max > 0 ? static_cast<std::size_t>(max) : 0);
  if (dots && copy.size() < text.size() && copy.size() > 3) copy.replace(copy.size() - 3, 3, "...");
  return copy;
}

std::string TLTools::StrSize(std::string& text, int size, char fill, e_just pad, e_just cut) {
  const std::size_t want = size > 0 ? static_cast<std::size_t>(size) : 0;
  if (text.size() > want) {
    if (cut != just_right)
      text.resize(want);
    else
      text.erase(0, text.size() - want);
  } else if (text.size() < want) {
    if (pad != just_right)
      text.append(want - text.size(), fill);
    else
      text.insert(0, want - text.size(), fill);
  }
  return text;
}

int TLTools::Str2Int(const std::string& text, unsigned decimals) {
  TxfTools value;
  value.FromString(text, 10, false);
  const long double scaled =
      TxfTools(value.Value() * std::pow(10.0L, static_cast<long double>(decimals))).Round(0);
  // A number that does not fit must not wrap into a plausible one.
  if (!(scaled >= -2147483648.0L && scaled <= 2147483647.0L))
    throw rtl::EConvertError("[TfTools] Błąd wprowadzania wartości liczbowej");
  return static_cast<int>(scaled);
}

void TLTools::KorygujCyfreKontrolnaEAN13(std::string& text) {
  std::string digits = rtl::Trim(TxTools(text).DelAnyOtherChar("0123456789"));
  digits.resize(12, '0');
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (digits[static_cast<std::size_t>(i)] - '0') * ((11 - i) % 2 == 0 ? 3 : 1);
  text = digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}
