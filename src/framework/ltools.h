// The driver framework's toolbox: whole-file writes through a temporary name,
// the archive of exchange files, a debug log with hex dumps, Polish letters
// between code pages, and small text and number routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/stringlist.h"

// Where StrSize keeps the text: just_right pads or cuts at the front,
// just_left (any non-zero value) at the end.
enum e_just : std::uint8_t { just_right = 0, just_left = 1 };

// An archive appended to block by block, as TLTools::ArchiveTextFlushing
// appends a whole text, for a source read in blocks: the header when made,
// each block's bytes by the archive's line rule (a line cut between two
// blocks is one line), and Zakoncz closes it with its flush to the disk
// started (see TLTools::ArchiveFileFlushing). A failure on the way, or the
// object destroyed without Zakoncz, leaves the archive as long as it was.
class TLDopisywanieArchiwum {
 public:
  TLDopisywanieArchiwum(const std::string& archive, bool eksport, int mode, bool withHeader,
                        const std::string& extraLine);
  ~TLDopisywanieArchiwum();
  TLDopisywanieArchiwum(const TLDopisywanieArchiwum&) = delete;
  TLDopisywanieArchiwum& operator=(const TLDopisywanieArchiwum&) = delete;
  // The bytes may be reused once it returns. Answers how many lines end in
  // them as TMLineSplitter splits lines (every CR, LF and NUL, but an LF
  // right after a CR): the archive's reading finds each line's end anyway,
  // so a reader of the same blocks need not look for them again to count.
  // `konce`, when given, gets the offset in `bytes` of each of those ends,
  // for TMLineSplitter::Continue (a block stays below 4 GB).
  std::size_t Blok(std::string_view bytes, std::vector<std::uint32_t>* konce = nullptr);
  void Zakoncz();

 private:
  void Przytnij();
  struct Stan;
  std::unique_ptr<Stan> stan_;
};

class TLTools {
 public:
  TLTools() = default;

  int SrcCodePage = 2;  // row of the letter table plstring looks characters up in
  int DstCodePage = 2;  // row whose characters plstring writes
  bool DebugOn = false;  // set by a successful InitDebug
  std::string DebugFile;  // path of the debug log

  // Appends source to archive (created when missing), after a dated header
  // line ("EKSPORT" or "IMPORT"), the mode line of an export (mode 0..3) and
  // extraLine when not empty. Nothing when source does not exist.
  // A failed append leaves the archive as long as it was.
  void ArchiveFile(const std::string& source, const std::string& archive, bool eksport, int mode,
                   bool withHeader, const std::string& extraLine);
  // The same, the archive closed with its flush to the disk started, not
  // awaited, so that the caller's work goes on meanwhile; it waits with
  // TMFile::WaitForFlush(archive) before handing the archive's data on.
  // False when source does not exist (nothing written).
  bool ArchiveFileFlushing(const std::string& source, const std::string& archive, bool eksport,
                           int mode, bool withHeader, const std::string& extraLine);
  // The same for a source already read whole, its bytes in `text`.
  void ArchiveTextFlushing(std::string_view text, const std::string& archive, bool eksport, int mode,
                           bool withHeader, const std::string& extraLine);
  // file := text, unchanged bytes. A failed flush or close raises.
  void BufToFile(const std::string& text, const std::string& path);
  // text appended to the file. A failed flush or close raises.
  void BufToAppendFile(const std::string& text, const std::string& path);
  // Writes (or appends) through `temporary` and renames it to `target`, so a
  // reader of target never sees a partly written file.
  void BufToFileEx(const std::string& text, const std::string& target,
                   const std::string& temporary, bool append);
  // Replaces target by source in one step (target is never missing on the
  // way); raises "Błąd usunięcia pliku ..." when the old target stays in the
  // way, else "Błąd zmiany nazwy pliku ...", both with the target's path.
  void RenFile(const std::string& source, const std::string& target);
  bool IsFile(const std::string& path);

  // Converts the Polish letters of text, in place, from row SrcCodePage to
  // row DstCodePage of the letter table; answers the converted text.
  std::string plstring(std::string& text);
  // The same conversion without the copy of the answer.
  void ZamienLitery(std::string& text);

  // The tax-free rate is "zw" and -1.
  std::string Vat2Str(int rate);
  int Str2Vat(const std::string& text);  // EConvertError for anything else but a number
  // dest := the characters of source from position start (from 1) up to
  // the first one in stops; answers dest.
  std::string CopyTill(const std::string& source, std::string& dest, const std::string& stops,
                       int start);
  bool Is_Win_NT();

  // Hexadecimal and packed decimal: n bytes <-> 2n characters in caller's
  // buffers, nothing terminated; nothing for n <= 0. Only upper-case hex
  // digits are read.
  void Bin2Hex(const unsigned char* bytes, char* out, int n);
  unsigned char Hex2BinDigit(const char* digits);
  void Hex2Bin(const char* chars, unsigned char* out, int n);
  unsigned char Dec2BinDigit(const char* digits);
  void Dec2Bin(const char* chars, unsigned char* out, int n);
  void Bin2Dec(const unsigned char* bytes, char* out, int n);

  // One line per string; errors are swallowed. Nothing for a null list.
  void SaveListToFile(const rtl::TStringList* list, const std::string& path);

  // The debug log: InitDebug starts it with a dated line (errors swallowed);
  // DebugIt and DebugItHex append a timed line or a hex dump while on.
  void InitDebug(const std::string& path);
  void DebugIt(const std::string& label, const std::string& text);
  void DebugItHex(const void* bytes, int size);

  // A copy cut to max characters; with dots a cut copy longer than 3 ends
  // with "...".
  std::string StrMax(const std::string& text, int max, bool dots);
  // Cuts or pads text itself to exactly size characters; answers it.
  std::string StrSize(std::string& text, int size, char fill, e_just pad, e_just cut);
  // Decimal text ("." or ",", not negative) times 10^decimals, rounded half
  // away from zero.
  int Str2Int(const std::string& text, unsigned decimals);
  // Makes text 12 digits (other characters removed, cut or filled with "0")
  // followed by its EAN-13 check digit.
  void KorygujCyfreKontrolnaEAN13(std::string& text);

 private:
  // plstring's conversion as one character table, made for the pair of rows
  // it was last made for (-1: none yet).
  unsigned char znaki_[256] = {};
  int znakiSrc_ = -1, znakiDst_ = -1;
};
