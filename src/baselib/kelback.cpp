/*
 * Stores the rows of data sets as numbered blocks behind a text header, and reads such a file
 * back. BeginBackup, repeated WriteBlock calls and EndBackup write it; BeginRestore,
 * CreateBlockIndex, ReadBlock and EndRestore read it, and FMode keeps the two sequences apart. On
 * the way out a block passes from the raw buffer through an optional coder into the escaped output
 * buffer, and on the way in it passes through the same three buffers in reverse. Escaping keeps
 * the byte 0x01 for the start of block header lines, so a reader can find the next block by
 * scanning even when a length is damaged. Each block carries its own field definitions and
 * checksums and can therefore be restored without the others.
 */
#include "baselib/kelback.h"

#include <algorithm>
#include <cstring>

#include "baselib/keltools.h"
#include "baselib/mdterror.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

namespace {

const char kMagic[] = "KL5DATA_BACKUP_FILE";
// Stands in place of the "Blocks:" line until EndBackup. Its 17 characters equal "Blocks: " plus a
// nine digit count, so putting the count in later does not lengthen the header.
const char kUnfinished[] = "<UNFINISHED FILE>";
constexpr int kMagicLineLength = 21;  // the name and CR LF

// Raw block sizes a file may have; every header is brought into this range
// before it sizes a buffer.
constexpr int kMinBlockSize = 1024;
constexpr int kMaxBlockSize = 1048576;
constexpr int kDefaultBlockSize = 16384;

// How far a block coder may grow a block: room for padding, a header or
// incompressible data, and a bound on what its answer may allocate.
int MaxCodedCapacity(int size) { return 2 * size + 1024; }

constexpr std::size_t kScanChunk = 4096;

// The longest header line and block header line a reader takes: room for
// header values of tens of thousands of characters, while a damaged file
// without line ends cannot make the reader hold it whole.
constexpr std::size_t kMaxLineLength = 65536;
// What a written line may hold so that it reads back: a header value after
// its key, a data type in its block header line.
constexpr std::size_t kMaxHeaderValue = kMaxLineLength - 32;
// The 21 characters are the start byte, two numbers of eight digits and two checksums of two
// digits. The longest type thus gives a line of exactly kMaxLineLength, which ReadBoundedLine
// still accepts.
constexpr std::size_t kMaxDataType = kMaxLineLength - 21;

// The bytes with a meaning in the file and in the raw block.
constexpr char kBlockStart = '\x01';    // first byte of a block header line
// Only the bytes 0, 1 and 2 are escaped in block data, which is enough to keep 0x01 unique to
// block starts and 0x02 unique to escapes.
constexpr char kEscape = '\x02';        // block data: 0x02 and "0", "1" or "2"
constexpr char kValueEscape = '\x03';   // row values: 0x03 and one hex digit
constexpr char kSeparator = '\x04';     // between definitions and values
constexpr char kNullValue = '\x05';     // a null value

// Fixed part of a block header line: 0x01, block number, length, data
// checksum, line checksum, CR LF.
constexpr std::size_t kBlockHeaderFixed = 1 + 8 + 8 + 2 + 2 + 2;

std::string Compressed(TMDateTime v) { return TdtTools(v).ToString(fmtDateTimeCompressed); }

// Header numbers that cannot be parsed give the fallback, so a damaged line does not stop the
// reading of the lines after it.
int NumberOr(const std::string& s, int fallback) {
  int v = 0;
  return numtext::ParseInt(s.data(), s.data() + s.size(), v) ? v : fallback;
}

// A type without a letter of its own is stored as a string, so its values travel as text.
char TypeLetter(TMFieldType t) {
  switch (t) {
    case mftInteger: return 'I';
    case mftFloat: return 'F';
    case mftExtended: return 'X';
    case mftDateTime: return 'D';
    default: return 'S';
  }
}

// Reads what TypeLetter writes, in either case. An unknown letter leaves `t` untouched and returns
// false.
bool LetterType(char c, TMFieldType& t) {
  switch (c) {
    case 'S': case 's': t = mftString; return true;
    case 'I': case 'i': t = mftInteger; return true;
    case 'F': case 'f': t = mftFloat; return true;
    case 'X': case 'x': t = mftExtended; return true;
    case 'D': case 'd': t = mftDateTime; return true;
    default: return false;
  }
}

// A value's text with every byte below 16 as 0x03 and its hex digit.
void AppendValue(std::string& out, const std::string& s) {
  for (char c : s) {
    unsigned char b = static_cast<unsigned char>(c);
    // The range covers CR, LF, the separator, the null mark and the escape byte itself. A tab,
    // byte 9, becomes 0x03 and "9"; a value can therefore neither end its row line nor look like
    // two values.
    if (b < 16) {
      out += kValueEscape;
      out += TxTools::Hex2Char(b);
    } else {
      out += c;
    }
  }
}

// The end of the line starting at `pos`: the index of its CR, which an LF
// follows. -1 when the line has no proper end (a lone CR or LF, or the
// data ends first).
int LineEnd(const char* buffer, int length, int pos) {
  for (int i = pos; i < length; ++i) {
    char c = buffer[i];
    if (c == '\n') return -1;
    if (c == '\r') return i + 1 < length && buffer[i + 1] == '\n' ? i : -1;
  }
  return -1;
}

}  // namespace

// ---- TMBackupHeader ----

void TMBackupHeader::Reset() {
  FileIndex = 0;
  BlockSize = kDefaultBlockSize;
  // The present time is the default. ReadHeader starts from here too, so a file whose date line is
  // missing or damaged reports the time of reading.
  CurrentBackup = TdtTools().Value();
  Incremental = false;
  PreviousBackup = 0;
  for (std::string* s : {&EncryptionMethod, &ProgramName, &ProgramVersion, &DatabaseID, &BackupType, &User,
                         &Station, &Comment, &Param1, &Param2, &Param3, &Param4, &Param5, &Param6, &Param7,
                         &Param8})
    s->clear();
}

// Brings a header into the form that HeaderText can write and ReadHeader can read back.
// BeginBackup applies it to a copy of the caller's header, and EndBackup to the header read from
// the file.
void TMBackupHeader::Validate() {
  if (FileIndex < 0) FileIndex = 0;
  BlockSize = std::clamp(BlockSize, kMinBlockSize, kMaxBlockSize);
  if (!Incremental) PreviousBackup = 0;
  else if (PreviousBackup > CurrentBackup) PreviousBackup = CurrentBackup;
  // A control character could end a header line early or make the
  // rewritten header longer than the first one: none stays.
  for (std::string* s : {&EncryptionMethod, &ProgramName, &ProgramVersion, &DatabaseID, &BackupType, &User,
                         &Station, &Comment, &Param1, &Param2, &Param3, &Param4, &Param5, &Param6, &Param7,
                         &Param8}) {
    std::string t = rtl::Trim(*s);
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }),
            t.end());
    // The length is cut before the last trim, since both the cut and the removed control
    // characters can leave a blank at the end. The checksum and the reader ignore outer blanks, so
    // the value holds none.
    if (t.size() > kMaxHeaderValue) t.resize(kMaxHeaderValue);
    *s = rtl::Trim(t);
  }
}

// ---- TMBackup: state ----

TMBackup::TMBackup(rtl::TComponent* owner) : TMCustomFile(owner) {}

// Closing can throw, and an exception must not leave a destructor.
TMBackup::~TMBackup() {
  try {
    SetActive(false);
  } catch (...) {
  }
}

// Opening works only after BeginBackup or BeginRestore has set the mode; closing returns to Idle
// and can be repeated, also when the file was never opened.
void TMBackup::SetActive(bool active) {
  if (active) {
    if (GetActive()) return;
    if (FMode == Mode::Idle) throw EMDataError(1301, "");
    TMCustomFile::SetActive(true);
    return;
  }
  // The own state goes first, so that the object is idle and its buffers are released even if
  // closing the file throws.
  FMode = Mode::Idle;
  FIndexBuilt = false;
  FGrowBlocks = false;
  FreeBlockIndex();
  FreeBlocks();
  TMCustomFile::SetActive(false);
}

void TMBackup::CheckMode(Mode mode) const {
  if (FMode != mode) throw EMDataError(1301, "");
}

// ---- buffers ----

void TMBackup::AllocBlocks(int size) {
  // Sizes the three buffers for one block size. It must run again whenever the block size changes,
  // because EncodeBlock and DecodeBlock take their limits from FBlockSize and FCodedCapacity.
  size = std::clamp(size, kMinBlockSize, kMaxBlockSize);
  int capacity = size;
  if (OnCodeBlock) {
    int answer = size;
    // The coder is asked without buffers how many bytes a coded block may take. `answer` starts as
    // the raw size, so a handler that leaves it alone asks for no extra room.
    OnCodeBlock(this, bcmCapacity, nullptr, answer, nullptr, size);
    capacity = std::clamp(answer, size, MaxCodedCapacity(size));
  }
  FBlockSize = size;
  FCodedCapacity = std::max(capacity, kMinBlockSize);
  FRawBlock.assign(static_cast<std::size_t>(FBlockSize) + 1, 0);
  FCodedBlock.assign(static_cast<std::size_t>(FCodedCapacity) + 1, 0);
  // Escaping can turn each coded byte into two, so twice the capacity is the worst case: 16384
  // coded bytes need up to 32768, plus one spare byte. EncodeBlock writes without a bounds check
  // because of this size.
  FOutput.assign(2 * static_cast<std::size_t>(FCodedCapacity) + 1, 0);
}

void TMBackup::FreeBlocks() {
  FBlockSize = 0;
  FCodedCapacity = 0;
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<char>().swap(FRawBlock);
  std::vector<char>().swap(FCodedBlock);
  std::vector<char>().swap(FOutput);
}

void TMBackup::ClearBlock() { std::fill(FRawBlock.begin(), FRawBlock.end(), 0); }

void TMBackup::AllocBlockIndex() {
  FIndex.clear();
  FTypeIndex.clear();
}

void TMBackup::FreeBlockIndex() {
  std::vector<TMBackupIndexNode>().swap(FIndex);
  std::unordered_map<std::string, std::vector<int>>().swap(FTypeIndex);
}

// The pointer refers into FIndex and is valid only until the index is rebuilt or the file is
// closed. An index out of range gives null.
const TMBackupIndexNode* TMBackup::GetBlockIndexNodes(int i) const {
  if (i < 0 || i >= GetBlockIndexSize()) return nullptr;
  return &FIndex[static_cast<std::size_t>(i)];
}

// ---- coding and escaping ----

int TMBackup::EncodeBlock(std::uint8_t& checksum, int length) {
  // Turns the first `length` bytes of the raw block into escaped bytes in FOutput and returns
  // their number, which is the length the block header records.
  length = std::clamp(length, 0, FBlockSize);
  const char* src = FRawBlock.data();
  int n = length;
  if (OnCodeBlock) {
    int coded = length;
    OnCodeBlock(this, bcmEncode, FCodedBlock.data(), coded, FRawBlock.data(), length);
    // The answer is checked before the loop reads that many bytes from FCodedBlock and writes up
    // to twice as many to FOutput.
    if (coded < 1 || coded > FCodedCapacity) throw EMDataError(1306, "");
    src = FCodedBlock.data();
    n = coded;
  }
  std::uint8_t sum = 0;
  char* out = FOutput.data();
  int o = 0;
  for (int i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(src[i]);
    // The checksum covers the coded bytes before escaping. For 0x01 0x41 0x02 it is 0x42, while
    // the output is the five bytes 0x02 "1" 0x41 0x02 "2".
    sum ^= b;
    if (b <= 2) {
      out[o++] = kEscape;
      out[o++] = static_cast<char>('0' + b);
    } else {
      out[o++] = static_cast<char>(b);
    }
  }
  checksum = sum;
  return o;
}

// Undoes EncodeBlock: unescapes FOutput into FCodedBlock, checks the sum, then decodes into
// FRawBlock. `checksum` brings the expected sum and returns the computed one once the unescaping
// is complete; the result is the raw length, or -1 for damaged data.
int TMBackup::DecodeBlock(std::uint8_t& checksum, int length) {
  if (length < 0 || static_cast<std::size_t>(length) >= FOutput.size()) return -1;
  const char* in = FOutput.data();
  char* coded = FCodedBlock.data();
  std::uint8_t sum = 0;
  int o = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 2) return -1;  // never written raw
    if (b == 2) {
      // An escape byte at the very end has lost its digit.
      if (++i >= length) return -1;
      char d = in[i];
      if (d < '0' || d > '2') return -1;
      b = static_cast<unsigned char>(d - '0');
    }
    // Damaged data can hold fewer escapes than written data and so unescape to more bytes than the
    // coder's buffer takes.
    if (o >= FCodedCapacity) return -1;
    coded[o++] = static_cast<char>(b);
    sum ^= b;
  }
  const std::uint8_t expected = checksum;
  checksum = sum;
  // The sum is compared before the coder is called, so a handler does not receive bytes that fail
  // it.
  if (sum != expected) return -1;
  if (OnCodeBlock) {
    int raw = o;
    OnCodeBlock(this, bcmDecode, FRawBlock.data(), raw, coded, o);
    // The coder reports the raw length through `raw`; a length outside the raw block is treated as
    // damage, because the row parser relies on it as its bound.
    return raw < 0 || raw > FBlockSize ? -1 : raw;
  }
  if (o > FBlockSize) return -1;
  std::memcpy(FRawBlock.data(), coded, static_cast<std::size_t>(o));
  return o;
}

// ---- the header ----

void TMBackup::ComputeHeaderChecksum(std::uint8_t& checksum, const std::string& line) {
  // Adds one line to a running XOR. The line is trimmed because an empty value leaves a blank
  // after its colon, and the sum must be the same whether or not that blank survives.
  for (char c : rtl::Trim(line)) checksum ^= static_cast<std::uint8_t>(c);
}

// Compares the start of the line without regard to case and passes the rest on, so "Blocks: 12"
// with the key "Blocks:" gives "12". `value` keeps its old content when the key does not match.
bool TMBackup::IsHeaderLine(const std::string& line, const std::string& key, std::string& value) {
  std::string t = rtl::Trim(line);
  if (t.size() < key.size() || !rtl::SameText(t.substr(0, key.size()), key)) return false;
  value = rtl::Trim(t.substr(key.size()));
  return true;
}

// Builds the whole header in memory, so that EndBackup can compare its length with the first one
// before it overwrites anything. A negative block count produces the unfinished mark.
std::string TMBackup::HeaderText(const TMBackupHeader& h, int blockCount, bool lastFile, TMDateTime start,
                                 TMDateTime finish) const {
  std::string blocks = "Blocks: ";
  numtext::AppendInt(blocks, blockCount, 9);
  const std::string lines[] = {
      kMagic,
      blockCount < 0 ? std::string(kUnfinished) : blocks,
      "File index: " + rtl::IntToStr(h.FileIndex),
      std::string("Last file: ") + (lastFile ? "Y" : "N"),
      "Block size: " + rtl::IntToStr(h.BlockSize),
      "Start: " + Compressed(start),
      "Finish: " + Compressed(finish),
      "Current backup: " + Compressed(h.CurrentBackup),
      std::string("Incremental: ") + (h.Incremental ? "Y" : "N"),
      "Previous backup: " + Compressed(h.PreviousBackup),
      "Encryption method: " + h.EncryptionMethod,
      "Program name: " + h.ProgramName,
      "Program version: " + h.ProgramVersion,
      "Database ID: " + h.DatabaseID,
      "Backup type: " + h.BackupType,
      "User: " + h.User,
      "Station: " + h.Station,
      "Comment: " + h.Comment,
  };
  const std::string* params[] = {&h.Param1, &h.Param2, &h.Param3, &h.Param4,
                                 &h.Param5, &h.Param6, &h.Param7, &h.Param8};
  std::string text;
  std::uint8_t sum = 0;
  // Each line enters the sum without its line end, just as ReadHeader sees it.
  auto add = [&](const std::string& line) {
    ComputeHeaderChecksum(sum, line);
    text += line;
    text += "\r\n";
  };
  for (const std::string& line : lines) add(line);
  for (int i = 0; i < 8; ++i)
    if (!params[i]->empty()) add("Param" + rtl::IntToStr(i + 1) + ": " + *params[i]);
  // The checksum line comes last and is not part of its own sum; a reader takes it as the end of
  // the header.
  text += "Checksum: " + TxTools::FromHexN(sum, 2) + "\r\n";
  return text;
}

void TMBackup::WriteHeader(const TMBackupHeader& header, int blockCount, bool lastFile, TMDateTime start,
                           TMDateTime finish) {
  const std::string text = HeaderText(header, blockCount, lastFile, start, finish);
  DoWrite(text.data(), static_cast<int>(text.size()));
}

// Reads one line and leaves the file pointer behind its terminators. A block start also ends a
// line; with `stopAtAnyBlockStart` false, a 0x01 as the very first byte belongs to the line
// instead, which is how a block header line is read. False means that no byte was left.
bool TMBackup::ReadBoundedLine(std::string& line, bool stopAtAnyBlockStart, bool& atBlockStart,
                               bool& tooLong) {
  line.clear();
  atBlockStart = false;
  tooLong = false;
  const std::uint64_t start = GetPointer();
  std::uint64_t consumed = 0;
  bool inSet[256] = {};
  // NUL, CR and LF each end a line but are swallowed only once per line. CR LF is therefore one
  // end, while CR LF CR LF is a line followed by an empty one, as the second CR is no longer in
  // the set.
  inSet[0] = inSet[static_cast<unsigned char>('\r')] = inSet[static_cast<unsigned char>('\n')] = true;
  bool ended = false;  // the line's end was seen; swallowing its other terminators
  bool done = false;
  char chunk[kScanChunk];
  while (!done) {
    const int n = DoRead(chunk, static_cast<int>(sizeof chunk));
    if (n <= 0) break;
    int i = 0;
    for (; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(chunk[i]);
      if (!ended) {
        if (c == static_cast<unsigned char>(kBlockStart) && (stopAtAnyBlockStart || consumed + i > 0)) {
          atBlockStart = true;
          done = true;
          break;
        }
        if (inSet[c]) {
          inSet[c] = false;
          // The loop goes on after the first terminator, because its partner may follow, possibly
          // only in the next chunk.
          ended = true;
        } else if (line.size() == kMaxLineLength) {
          tooLong = true;
          done = true;
          break;
        } else {
          line += static_cast<char>(c);
        }
      } else if (inSet[c]) {
        inSet[c] = false;
      } else {
        done = true;
        break;
      }
    }
    // On a break `i` stands at the first byte that is not part of this line, so that byte is not
    // counted.
    consumed += static_cast<std::uint64_t>(i);
  }
  // The chunk usually reaches past the line; the pointer goes back so that the next read starts at
  // the first unused byte.
  SetPointer(start + consumed);
  return consumed > 0 || atBlockStart;
}

// Returns true only when the checksum line was reached and matches. On false the values read so
// far stay in the parameters, and the caller decides what to do with them. A file that does not
// begin with the magic line throws instead.
bool TMBackup::ReadHeader(TMBackupHeader& header, int& blockCount, bool& lastFile, TMDateTime& start,
                          TMDateTime& finish) {
  header.Reset();
  // A count of -1 means unfinished. The unfinished mark matches no key below, so it simply leaves
  // this value in place.
  blockCount = -1;
  lastFile = true;
  start = finish = 0;
  SetPointer(0);
  char magic[kMagicLineLength];
  int got = 0;
  // A pipe or a network share may answer fewer bytes than asked.
  for (int n; got < kMagicLineLength && (n = DoRead(magic + got, kMagicLineLength - got)) > 0;) got += n;
  if (got != kMagicLineLength ||
      std::memcmp(magic, "KL5DATA_BACKUP_FILE\r\n", kMagicLineLength) != 0)
    throw EMDataError(1302, "");
  // The magic line was compared on its own above, but the writer counted it, so the sum starts
  // with it.
  std::uint8_t sum = 0;
  ComputeHeaderChecksum(sum, kMagic);

  auto date = [](const std::string& value, TMDateTime& target) {
    try {
      target = TdtTools(0.0).FromString(value, fmtDateTimeCompressed).Value();
    } catch (const std::exception&) {
      // A damaged date leaves the value as it was.
    }
  };
  struct TextKey {
    const char* key;
    std::string* target;
  };
  const TextKey texts[] = {
      {"Encryption method:", &header.EncryptionMethod}, {"Program name:", &header.ProgramName},
      {"Program version:", &header.ProgramVersion},     {"Database ID:", &header.DatabaseID},
      {"Backup type:", &header.BackupType},             {"User:", &header.User},
      {"Station:", &header.Station},                    {"Comment:", &header.Comment},
      {"Param1:", &header.Param1},                      {"Param2:", &header.Param2},
      {"Param3:", &header.Param3},                      {"Param4:", &header.Param4},
      {"Param5:", &header.Param5},                      {"Param6:", &header.Param6},
      {"Param7:", &header.Param7},                      {"Param8:", &header.Param8},
  };

  std::string line, value;
  for (;;) {
    bool atBlockStart = false, tooLong = false;
    if (!ReadBoundedLine(line, true, atBlockStart, tooLong)) return false;  // the file ended first
    if (tooLong) return false;  // a damaged header
    // A block start with nothing before it is no line and must not be parsed; an empty line inside
    // the header still is.
    if (!line.empty() || !atBlockStart) {
      if (IsHeaderLine(line, "Checksum:", value)) return rtl::SameText(value, TxTools::FromHexN(sum, 2));
      // Lines with unknown keys are summed as well, so extra header lines do not break the check.
      ComputeHeaderChecksum(sum, line);
      if (IsHeaderLine(line, "Blocks:", value)) blockCount = NumberOr(value, -1);
      else if (IsHeaderLine(line, "File index:", value)) header.FileIndex = NumberOr(value, -1);
      else if (IsHeaderLine(line, "Last file:", value)) lastFile = value.empty() || (value[0] != 'N' && value[0] != 'n');
      else if (IsHeaderLine(line, "Incremental:", value))
        header.Incremental = value.empty() || (value[0] != 'N' && value[0] != 'n');
      else if (IsHeaderLine(line, "Block size:", value)) header.BlockSize = NumberOr(value, -1);
      else if (IsHeaderLine(line, "Start:", value)) date(value, start);
      else if (IsHeaderLine(line, "Finish:", value)) date(value, finish);
      else if (IsHeaderLine(line, "Current backup:", value)) date(value, header.CurrentBackup);
      else if (IsHeaderLine(line, "Previous backup:", value)) date(value, header.PreviousBackup);
      else {
        // The remaining keys all store plain text, so a table replaces further branches.
        for (const TextKey& k : texts) {
          if (IsHeaderLine(line, k.key, value)) {
            *k.target = value;
            break;
          }
        }
      }
    }
    // A block start ends the header even without its checksum line.
    if (atBlockStart) return false;
  }
}

// ---- block header lines ----

void TMBackup::WriteBlockHeader(int blockNo, const std::string& dataType, int length, std::uint8_t checksum) {
  // The numbers have a fixed width, so ParseBlockHeader can find each part by position: a length
  // of 300 is written as "0000012C".
  std::string line;
  line += kBlockStart;
  line += TxTools::FromHexN(static_cast<std::uint32_t>(blockNo), 8);
  line += TxTools::FromHexN(static_cast<std::uint32_t>(length), 8);
  line += TxTools::FromHexN(checksum, 2);
  line += ValidateDataType(dataType);
  std::uint8_t sum = 0;
  // The line's own sum includes the start byte and the data checksum, so damage to the header can
  // be told apart from damage to the data.
  for (char c : line) sum ^= static_cast<std::uint8_t>(c);
  line += TxTools::FromHexN(sum, 2);
  line += "\r\n";
  DoWrite(line.data(), static_cast<int>(line.size()));
}

// Reads a block header line part by part. False means that at least one part is damaged; number
// and length then stay -1 if they are the unreadable ones, and the type stays empty if the line is
// too short.
bool TMBackup::ParseBlockHeader(const std::string& line, int& blockNo, std::string& dataType, int& length,
                                std::uint8_t& checksum) const {
  blockNo = -1;
  length = -1;
  checksum = 0;
  dataType.clear();
  std::size_t n = line.size();
  while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 32) --n;
  if (n < 1 || line[0] != kBlockStart) return false;
  // Each part is read on its own, so that a reader who accepts a damaged
  // header still learns what can be read of it.
  bool ok = true;
  // The position is checked against the trimmed length first, so a short line fails here and does
  // not read past its end.
  auto hex = [&](std::size_t pos, int digits, std::uint32_t& v) {
    if (pos + static_cast<std::size_t>(digits) > n) return false;
    bool good = true;
    v = TxTools(line.substr(pos, static_cast<std::size_t>(digits))).ToHexN(digits, good);
    return good;
  };
  std::uint32_t v = 0;
  // Numbers beyond 31 bits are no block number or length this library writes.
  if (hex(1, 8, v) && v <= 0x7FFFFFFFu) blockNo = static_cast<int>(v);
  else ok = false;
  if (hex(9, 8, v) && v <= 0x7FFFFFFFu) length = static_cast<int>(v);
  else ok = false;
  if (hex(17, 2, v)) checksum = static_cast<std::uint8_t>(v);
  else ok = false;
  // The shortest line without CR LF has 21 characters and an empty type. Below that, `n - 21`
  // would wrap around to a huge count.
  if (n < kBlockHeaderFixed - 2) return false;
  // The type fills what is left between the data checksum and the line checksum: in a line of 27
  // characters it is the 6 from position 19 on.
  dataType = line.substr(19, n - 21);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < n - 2; ++i) sum ^= static_cast<std::uint8_t>(line[i]);
  if (!hex(n - 2, 2, v) || v != sum) ok = false;
  return ok;
}

// ---- block data ----

void TMBackup::WriteBlockData(int length) {
  length = std::clamp(length, 0, static_cast<int>(FOutput.size()));
  DoWrite(FOutput.data(), length);
}

int TMBackup::ReadBlockData(int length) {
  // One byte less than the buffer, the same limit that DecodeBlock accepts.
  const int room = FOutput.empty() ? 0 : static_cast<int>(FOutput.size()) - 1;
  length = std::clamp(length, 0, room);
  int got = 0;
  // A read may return fewer bytes than asked, so it is repeated until the block is complete or the
  // file ends. The caller compares the result with the length it wanted.
  while (got < length) {
    const int n = DoRead(FOutput.data() + got, std::min(length - got, static_cast<int>(kScanChunk)));
    if (n <= 0) break;
    got += n;
  }
  return got;
}

// Returns the position of the next 0x01 at or after `from`, or the end of the file, and leaves the
// pointer there. The scan can rely on that byte because EncodeBlock never writes it raw.
std::uint64_t TMBackup::FindBlockStart(std::uint64_t from) {
  SetPointer(from);
  std::uint64_t pos = from;
  char chunk[kScanChunk];
  for (;;) {
    const int n = DoRead(chunk, static_cast<int>(sizeof chunk));
    if (n <= 0) break;
    if (const void* p = std::memchr(chunk, kBlockStart, static_cast<std::size_t>(n))) {
      pos += static_cast<std::uint64_t>(static_cast<const char*>(p) - chunk);
      SetPointer(pos);
      return pos;
    }
    pos += static_cast<std::uint64_t>(n);
  }
  SetPointer(pos);
  return pos;
}

// ---- writing ----

std::string TMBackup::ValidateDataType(const std::string& name) {
  static const char kAllowed[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  std::string t = TxTools(TxTools(rtl::Trim(name)).NoPl()).DelAnyOtherChar(kAllowed);
  // A name starting with a digit gets an underscore, so "7days" becomes "_7days". The length is
  // cut afterwards, so the added character counts too.
  if (!t.empty() && t[0] >= '0' && t[0] <= '9') t.insert(t.begin(), '_');
  if (t.size() > kMaxDataType) t.resize(kMaxDataType);
  return t;
}

// Opens the file for writing and puts a complete header at its start, still marked as unfinished.
// The mode must be set before SetActive, which refuses to open in Idle.
void TMBackup::BeginBackup(const TMBackupHeader& header) {
  CheckNotActive();
  TMBackupHeader h = header;
  h.Validate();
  SetRandomAccess(false);
  SetReadOnly(false);
  FBlockCounter = 0;
  FLastTypeLength = 0;
  // An exception in a later step closes the file and returns the object to Idle, so that a new
  // attempt can begin.
  const rtl::OnFailure close([this] { SetActive(false); });
  AllocBlocks(h.BlockSize);
  FMode = Mode::BackingUp;
  SetActive(true);
  SetPointer(0);
  const std::string text = HeaderText(h, -1, true, TdtTools().Value(), 0);
  DoWrite(text.data(), static_cast<int>(text.size()));
  // EndBackup rewrites the header in place and must not exceed this length.
  FHeaderLength = text.size();
  // Ends the file right behind the header, so that blocks of an older file under the same name do
  // not follow it.
  DoSetEof();
  DoFlush();
}

// Writes the first line of a raw block: a type letter and a name per field, with separators
// between them. An integer ID and a string Name give "IID", 0x04, "SName". It fills FStoreTypes
// for BuildRowLine and returns the number of fields.
int TMBackup::StoreFieldDefinitions(char* buffer, int& used, const std::string& dataType,
                                    TMCustomDataSet* dataSet) {
  FStoreTypes.clear();
  std::vector<std::string> names;
  std::string line;
  const int room = FBlockSize - used;
  const int fields = dataSet ? dataSet->GetFieldCount() : 0;
  // The loop has no upper bound: it ends at the first empty name. The handler can thus add fields
  // after those of the data set, or end the list early; without one it ends after the last field.
  for (int i = 0;; ++i) {
    std::string name;
    TMFieldType type = mftString;
    if (i < fields) {
      const TMField* f = dataSet->Fields().GetFields(i);
      name = f->FieldName();
      type = f->DataType();
    }
    if (OnStoreFieldDefinition) OnStoreFieldDefinition(this, dataType, dataSet, i, type, name);
    if (rtl::Trim(name).empty()) break;
    // The names a restore accepts: valid and unique. A valid name holds
    // only ASCII letters, digits and "_", so upper case compares it.
    name = TMField::ValidateName(name);
    std::string upper = rtl::UpperCase(name);
    for (const std::string& other : names)
      if (other == upper) throw EMDataError(334, name);
    if (i > 0) line += kSeparator;
    line += TypeLetter(type);
    line += name;
    // The two bytes are the CR LF that is still to come.
    if (static_cast<int>(line.size()) + 2 > room) throw EMDataError(1303, "");
    names.push_back(std::move(upper));
    // Keeps the type as a reader will see it, so the values are written in the form that the type
    // letter announces.
    FStoreTypes.push_back(LetterType(TypeLetter(type), type) ? type : mftString);
  }
  line += "\r\n";
  if (static_cast<int>(line.size()) > room) throw EMDataError(1303, "");
  std::memcpy(buffer + used, line.data(), line.size());
  used += static_cast<int>(line.size());
  return static_cast<int>(names.size());
}

void TMBackup::BuildRowLine(int fieldCount, const std::string& dataType, TMCustomDataSet* dataSet) {
  FLine.clear();
  const int fields = dataSet->GetFieldCount();
  for (int k = 0; k < fieldCount; ++k) {
    if (k > 0) FLine += kSeparator;
    TMFieldType type = k < static_cast<int>(FStoreTypes.size()) ? FStoreTypes[static_cast<std::size_t>(k)]
                                                               : mftString;
    // A field that the data set does not have stays null unless the handler supplies a value.
    bool isNull = true;
    FValue.clear();
    int iv = 0;
    double fv = 0;
    TMExtended xv = 0;
    TMDateTime dv = 0;
    if (k < fields) {
      const TMField* f = dataSet->Fields().GetFields(k);
      isNull = f->GetIsNull();
      if (!isNull) {
        switch (type) {
          case mftInteger: iv = f->GetAsInteger(); break;
          case mftFloat: fv = f->GetAsFloat(); break;
          case mftExtended: xv = f->GetAsExtended(); break;
          case mftDateTime: dv = f->GetAsDateTime(); break;
          default: FValue = f->GetAsString(); break;
        }
      }
    }
    if (OnStoreFieldValue) OnStoreFieldValue(this, dataType, dataSet, k, type, isNull, FValue, iv, fv, xv, dv);
    if (isNull) {
      // Null is one marker byte, while an empty string takes no byte at all, so the two stay
      // distinct on restore.
      FLine += kNullValue;
      continue;
    }
    switch (type) {
      // Every digit of the whole part: the value tools cut long numbers
      // for SQL texts, a backup keeps them.
      case mftInteger: numtext::AppendInt(FLine, iv); break;
      case mftFloat: numtext::AppendDecimals(FLine, fv, 0, 12); break;
      case mftExtended: numtext::AppendDecimals(FLine, xv, 0, 12); break;
      case mftDateTime: FLine += Compressed(dv); break;
      default: AppendValue(FLine, FValue); break;
    }
  }
  FLine += "\r\n";
}

// Adds one row to the block, or leaves buffer and `used` unchanged and returns false when the row
// does not fit whole.
bool TMBackup::StoreValues(char* buffer, int& used, int fieldCount, const std::string& dataType,
                           TMCustomDataSet* dataSet) {
  if (!dataSet) return false;
  BuildRowLine(fieldCount, dataType, dataSet);
  if (static_cast<int>(FLine.size()) > FBlockSize - used) return false;
  std::memcpy(buffer + used, FLine.data(), FLine.size());
  used += static_cast<int>(FLine.size());
  return true;
}

// Fills one block with as many rows as fit and writes it, moving the data set forward. Callers
// repeat it until it returns false; an exception after the first checks closes the file.
bool TMBackup::WriteBlock(const std::string& dataType, TMCustomDataSet* dataSet) {
  CheckMode(Mode::BackingUp);
  CheckActive(true);
  if (!dataSet || !dataSet->Active() || dataSet->Eof()) return false;
  const rtl::OnFailure close([this] { SetActive(false); });
  const std::string type = ValidateDataType(dataType);
  ClearBlock();
  int used = 0;
  int rows = 0;
  // The definitions are repeated in every block, which lets a block be restored without the ones
  // before it.
  const int count = StoreFieldDefinitions(FRawBlock.data(), used, type, dataSet);
  while (!dataSet->Eof()) {
    bool canStore = true;
    if (OnCanStoreRecord) OnCanStoreRecord(this, type, dataSet, canStore);
    if (canStore) {
      if (!StoreValues(FRawBlock.data(), used, count, type, dataSet)) {
        // The break comes before Next, so the cursor still stands on this row and its events fire
        // again for the next block. With 1024 bytes, 100 for definitions and rows of 300 bytes,
        // three rows fit and the fourth waits.
        if (rows > 0) break;  // this row starts the next block
        // The row does not fit even into a block of its own, and a larger block size would be
        // needed to store it.
        throw EMDataError(1304, "");
      }
      ++rows;
    }
    dataSet->Next();
  }
  // OnCanStoreRecord turned down every remaining row; no block is written and no number is used
  // up.
  if (rows == 0) return false;
  std::uint8_t checksum = 0;
  const int length = EncodeBlock(checksum, used);
  WriteBlockHeader(FBlockCounter, type, length, checksum);
  WriteBlockData(length);
  ++FBlockCounter;
  FLastTypeLength = type.size();
  // A backup that breaks off keeps every block written so far.
  DoFlush();
  return true;
}

// Tells whether a block of the largest possible size would keep the file below `maxSize`. With a
// coded capacity of 16384 and a type of 6 characters it reckons with 32768 + 23 + 6 = 32797 bytes.
// An empty type stands for that of the last block written.
bool TMBackup::CanWriteMoreBlocks(std::uint64_t maxSize, const std::string& dataType) const {
  CheckMode(Mode::BackingUp);
  const std::size_t typeLength = dataType.empty() ? FLastTypeLength : ValidateDataType(dataType).size();
  const std::uint64_t largest =
      2 * static_cast<std::uint64_t>(FCodedCapacity) + kBlockHeaderFixed + typeLength;
  return GetSize() + largest < maxSize;
}

// Replaces the unfinished header with the final one and closes the file. The call is what marks a
// backup as complete.
void TMBackup::EndBackup(int& blockCount, TMDateTime& duration, bool lastFile) {
  CheckMode(Mode::BackingUp);
  CheckActive(true);
  const rtl::OnFailure close([this] { SetActive(false); });
  blockCount = FBlockCounter;
  TMBackupHeader h;
  int storedCount = 0;
  bool storedLast = true;
  TMDateTime start = 0, finish = 0;
  // The header is taken from the file, since this object keeps no copy of it; the start time also
  // comes from there.
  ReadHeader(h, storedCount, storedLast, start, finish);
  h.Validate();
  finish = TdtTools().Value();
  const std::string text = HeaderText(h, blockCount, lastFile, start, finish);
  // A longer header would overwrite the first block; the file then stays
  // unfinished, every block readable.
  if (text.size() > FHeaderLength) throw EMDataError(1302, "");
  SetPointer(0);
  DoWrite(text.data(), static_cast<int>(text.size()));
  duration = finish - start;
  SetActive(false);
}

// ---- reading ----

int TMBackup::BeginRestore(TMBackupHeader& header, int& blockCount, bool& lastFile) {
  // Returns 0 for a complete file, 1 when the header could not be verified and 2 when it is sound
  // but has no block count. Blocks can be indexed in all three cases; a missing magic line throws.
  CheckNotActive();
  header.Reset();
  blockCount = 0;
  lastFile = true;
  SetRandomAccess(true);
  SetReadOnly(true);
  const rtl::OnFailure close([this] { SetActive(false); });
  FMode = Mode::Restoring;
  SetActive(true);
  TMDateTime start = 0, finish = 0;
  const bool sound = ReadHeader(header, blockCount, lastFile, start, finish);
  // An unverified header may carry a damaged block size: a block that
  // does not fit is tried again with room for the largest block.
  const bool usable = header.BlockSize >= kMinBlockSize && header.BlockSize <= kMaxBlockSize;
  AllocBlocks(sound || usable ? header.BlockSize : kDefaultBlockSize);
  FGrowBlocks = !sound;
  // The search starts where ReadHeader stopped, so it steps over the rest of a damaged header and
  // finds the first block.
  FFirstBlockPos = FindBlockStart(GetPointer());
  FIndexBuilt = false;
  FreeBlockIndex();
  if (!sound) return 1;
  return blockCount < 0 ? 2 : 0;
}

// Describes the block at the file pointer and leaves the pointer at the next one, so repeated
// calls walk through the file. It returns false at the end of the file and throws if the pointer
// is not at a block start.
bool TMBackup::FindNextBlock(TMBackupIndexNode& node) {
  CheckMode(Mode::Restoring);
  node = TMBackupIndexNode();
  std::string line;
  bool atBlockStart = false, tooLong = false;
  if (!ReadBoundedLine(line, false, atBlockStart, tooLong)) return false;
  if (line.empty() || line[0] != kBlockStart) throw EMDataError(1301, "");
  node.HeaderLine = line;
  // The line reader has swallowed the CR LF. Of its terminators only NUL could still be skipped,
  // and block data never holds that byte raw, so no data byte is lost.
  node.DataPos = GetPointer();
  std::string type;
  // A line cut short is damaged whatever its parts say; the search for the
  // next block goes on from where it was cut.
  node.HeaderError = !ParseBlockHeader(line, node.BlockNo, type, node.DataLength, node.Checksum) || tooLong;
  node.DataType = ValidateDataType(type);
  // Block data never holds 0x01: its length is confirmed only when the
  // next block (or the end of the file) starts right after it.
  const std::uint64_t next = FindBlockStart(node.DataPos);
  // If the line says 500 and the next block starts 480 bytes on, the node gets 480 and is marked
  // as searched. The same happens when the length was unreadable.
  const std::uint64_t distance = next - node.DataPos;
  if (node.DataLength > 0 && distance == static_cast<std::uint64_t>(node.DataLength)) {
    node.LengthSearched = false;
  } else {
    node.LengthSearched = true;
    node.DataLength = static_cast<int>(std::min<std::uint64_t>(distance, 0x7FFFFFFF));
  }
  return true;
}

// Walks through the file once and records every block, damaged ones included. ReadBlock needs this
// index, and the two counters tell the caller how much damage was met.
int TMBackup::CreateBlockIndex(int& headerErrors, int& searchedLengths) {
  CheckMode(Mode::Restoring);
  headerErrors = 0;
  searchedLengths = 0;
  const rtl::OnFailure close([this] { SetActive(false); });
  AllocBlockIndex();
  FIndexBuilt = false;
  SetPointer(FFirstBlockPos);
  TMBackupIndexNode node;
  while (FindNextBlock(node)) {
    if (node.HeaderError) ++headerErrors;
    if (node.LengthSearched) ++searchedLengths;
    // The size before the node is added equals the position it is about to take. The type is used
    // here first because the next line moves the node away.
    FTypeIndex[rtl::UpperCase(node.DataType)].push_back(GetBlockIndexSize());
    FIndex.push_back(std::move(node));
  }
  FIndexBuilt = true;
  return GetBlockIndexSize();
}

// `index` counts only blocks of the given type, from 0 on. False means that there is no such
// block; damage throws, but the file stays open and other blocks can still be read.
bool TMBackup::ReadBlock(const std::string& dataType, int index, TMCustomDataSet* dataSet,
                         bool acceptHeaderError, bool acceptSearchedLength) {
  CheckMode(Mode::Restoring);
  if (!FIndexBuilt) throw EMDataError(1301, "");
  if (index < 0) return false;
  const auto blocks = FTypeIndex.find(rtl::UpperCase(ValidateDataType(dataType)));
  if (blocks == FTypeIndex.end() || index >= static_cast<int>(blocks->second.size())) return false;
  const int found = blocks->second[static_cast<std::size_t>(index)];
  const TMBackupIndexNode& node = FIndex[static_cast<std::size_t>(found)];
  // Accepting a header error or a searched length lifts only these two refusals. The data must
  // still match its checksum in DecodeBlock.
  if (node.HeaderError && !acceptHeaderError) throw EMDataError(1305, "");
  if (node.LengthSearched && !acceptSearchedLength) throw EMDataError(1306, "");
  if (!ReadBlockFromPointer(node.DataLength, node.Checksum, dataSet, node.DataPos)) throw EMDataError(1307, "");
  return true;
}

void TMBackup::EndRestore() {
  CheckMode(Mode::Restoring);
  SetActive(false);
}

// Reads the first line of a raw block into `fields`. `pos` moves behind the line only on success;
// an empty line is valid and gives no fields.
bool TMBackup::RestoreFieldDefinitions(const char* buffer, TMFields& fields, int length, int& pos) {
  fields.Clear();
  const int end = LineEnd(buffer, length, pos);
  if (end < 0) return false;
  int p = pos;
  while (p < end) {
    int q = p;
    while (q < end && buffer[q] != kSeparator) ++q;
    TMFieldType type = mftString;
    // A definition needs a known type letter and at least one character of name.
    if (q - p < 2 || !LetterType(buffer[p], type)) return false;
    const std::string name(buffer + p + 1, static_cast<std::size_t>(q - p - 1));
    try {
      TMField* f = fields.Add();
      f->SetType(type);
      f->SetName(name);
      if (f->FieldName().empty()) return false;
    } catch (const EMDataError&) {
      return false;  // an illegal or repeated name
    }
    p = q + 1;
    // A trailing separator would otherwise end the loop unnoticed, because nothing is left to
    // parse after it.
    if (q < end && p == end) return false;  // a separator without a definition after it
  }
  pos = end + 2;
  return true;
}

// Puts the index of the matching target field into each stored field's Param, or -1 when the
// target has none; such values are skipped on restore.
void TMBackup::MapFields(TMFields& storedFields, const TMFields& targetFields) {
  for (int i = 0; i < storedFields.Count(); ++i) {
    TMField* stored = storedFields.GetFields(i);
    stored->Param = -1;
    // Tables restored into their own layout match at the same index.
    if (i < targetFields.Count() && targetFields.GetFields(i)->HasName(stored->FieldName())) {
      stored->Param = i;
      continue;
    }
    for (int j = 0; j < targetFields.Count(); ++j) {
      if (targetFields.GetFields(j)->HasName(stored->FieldName())) {
        stored->Param = j;
        break;
      }
    }
  }
}

// Appends one cell per field to `cells`, with the texts in FTexts, and touches no data set.
// Callers clear FTexts beforehand and keep it until the cells are applied. `pos` moves only when
// the whole row is good.
bool TMBackup::ParseRow(const char* buffer, int length, int& pos, const std::vector<TMFieldType>& types,
                        std::vector<Cell>& cells) {
  const int end = LineEnd(buffer, length, pos);
  if (end < 0) return false;
  const std::size_t count = types.size();
  // Without fields a row is nothing but its line end.
  if (count == 0) {
    if (end != pos) return false;
    pos = end + 2;
    return true;
  }
  int p = pos;
  for (std::size_t k = 0; k < count; ++k) {
    if (p > end) return false;  // fewer values than fields
    int q = p;
    while (q < end && buffer[q] != kSeparator) ++q;
    // Every value but the last must end at a separator and the last at the line end. With three
    // fields, the first two need a separator and the third must not have one.
    if ((k + 1 < count) != (q < end)) return false;  // more or fewer values than fields
    Cell c;
    if (q - p == 1 && buffer[p] == kNullValue) {
      cells.push_back(c);
      p = q + 1;
      continue;
    }
    c.isNull = false;
    // Most values hold no escaped byte and are read where they stand.
    const char* text = buffer + p;
    std::size_t length = static_cast<std::size_t>(q - p);
    bool plain = true;
    for (int i = p; i < q && plain; ++i) plain = static_cast<unsigned char>(buffer[i]) >= 16;
    if (!plain) {
      FValue.clear();
      for (int i = p; i < q; ++i) {
        unsigned char b = static_cast<unsigned char>(buffer[i]);
        if (b == static_cast<unsigned char>(kValueEscape)) {
          // The hex digit must lie inside this value; otherwise the escape would take the
          // separator or the line end as its digit.
          bool ok = i + 1 < q;
          const int v = ok ? TxTools::Char2Hex(buffer[++i], ok) : 0;
          if (!ok) return false;
          FValue += static_cast<char>(v);
        } else if (b < 16) {
          return false;  // never written raw
        } else {
          FValue += static_cast<char>(b);
        }
      }
      text = FValue.data();
      length = FValue.size();
    }
    switch (types[k]) {
      case mftInteger:
        if (!numtext::ParseInt(text, text + length, c.i)) c.i = 0;
        break;
      case mftFloat: c.f = numtext::ParseDouble(text, length); break;
      case mftExtended: c.x = numtext::ParseExtended(text, length); break;
      case mftDateTime:
        // Every date this library writes reads back: any other text is damage.
        try {
          c.f = TdtTools(0.0).FromString(std::string(text, length), fmtDateTimeCompressed).Value();
        } catch (const std::exception&) {
          return false;
        }
        break;
      default:
        // The cell keeps an offset, not a pointer, because later appends can move the buffer of
        // FTexts.
        c.textPos = FTexts.size();
        c.textLen = length;
        FTexts.append(text, length);
        break;
    }
    cells.push_back(c);
    p = q + 1;
  }
  pos = end + 2;
  return true;
}

// Appends one record and fills it. `targets`, `types` and `cells` run in parallel, one entry per
// stored field; a null target is a field the data set does not have.
void TMBackup::ApplyRow(TMCustomDataSet* dataSet, const std::vector<TMField*>& targets,
                        const std::vector<TMFieldType>& types, const Cell* cells) {
  dataSet->Append();
  for (std::size_t k = 0; k < targets.size(); ++k) {
    TMField* f = targets[k];
    if (!f) continue;
    const Cell& c = cells[k];
    if (c.isNull) {
      f->SetNull();
      continue;
    }
    switch (types[k]) {
      case mftInteger: f->SetAsInteger(c.i); break;
      case mftFloat: f->SetAsFloat(c.f); break;
      case mftExtended: f->SetAsExtended(c.x); break;
      case mftDateTime: f->SetAsDateTime(c.f); break;
      default: f->SetAsString(FTexts.substr(c.textPos, c.textLen)); break;
    }
  }
}

// Restores a single row from a raw block. It expects that MapFields has set Param in the stored
// fields.
bool TMBackup::RestoreValues(const char* buffer, TMCustomDataSet* dataSet, int length, int& pos,
                             TMFields& storedFields) {
  if (!dataSet || pos >= length) return false;
  std::vector<TMFieldType> types;
  std::vector<TMField*> targets;
  for (int k = 0; k < storedFields.Count(); ++k) {
    const TMField* s = storedFields.GetFields(k);
    types.push_back(s->DataType());
    targets.push_back(s->Param >= 0 && s->Param < dataSet->GetFieldCount() ? dataSet->Fields().GetFields(s->Param)
                                                                           : nullptr);
  }
  std::vector<Cell> cells;
  FTexts.clear();
  // Parsing works on a copy, so that `pos` stays at the row if it is damaged.
  int p = pos;
  if (!ParseRow(buffer, length, p, types, cells)) return false;
  ApplyRow(dataSet, targets, types, cells.data());
  pos = p;
  return true;
}

// Reads, checks and restores one block at a given position and puts the file pointer back where it
// was. False means the block is damaged or does not fit the buffers.
bool TMBackup::ReadBlockFromPointer(int length, std::uint8_t checksum, TMCustomDataSet* dataSet,
                                    std::uint64_t position) {
  CheckMode(Mode::Restoring);
  if (!dataSet || length < 0) return false;
  const std::uint64_t keep = GetPointer();
  auto body = [&]() -> bool {
    // No block of this capacity can be longer after escaping. If the block size came from a
    // damaged header, the larger buffers of the second attempt may still take it.
    if (length > 2 * FCodedCapacity) return false;
    SetPointer(position);
    if (ReadBlockData(length) < length) return false;
    // DecodeBlock overwrites its argument, and a second attempt needs the expected sum again.
    std::uint8_t sum = checksum;
    const int rawLength = DecodeBlock(sum, length);
    if (rawLength < 0) return false;
    const char* raw = FRawBlock.data();
    int pos = 0;
    TMFields stored(nullptr);
    if (!RestoreFieldDefinitions(raw, stored, rawLength, pos)) return false;
    std::vector<TMFieldType> types;
    for (int k = 0; k < stored.Count(); ++k) types.push_back(stored.GetFields(k)->DataType());
    // Every row is read before the first is appended: a block is restored
    // whole or not at all.
    std::vector<Cell> cells;
    FTexts.clear();
    int rows = 0;
    while (pos < rawLength) {
      if (!ParseRow(raw, rawLength, pos, types, cells)) return false;
      ++rows;
    }
    // A closed data set takes over the layout stored in the block; an open one keeps its own
    // fields and is matched by name.
    if (!dataSet->Active()) {
      dataSet->SetFields(stored);
      dataSet->Open();
    }
    MapFields(stored, dataSet->Fields());
    std::vector<TMField*> targets;
    for (int k = 0; k < stored.Count(); ++k) {
      const int t = stored.GetFields(k)->Param;
      targets.push_back(t >= 0 ? dataSet->Fields().GetFields(t) : nullptr);
    }
    for (int r = 0; r < rows; ++r)
      ApplyRow(dataSet, targets, types, cells.data() + static_cast<std::size_t>(r) * types.size());
    return true;
  };
  bool ok = false;
  {
    // Restores the pointer when an exception leaves this scope; the normal way out does it below.
    rtl::OnFailure restore([&] { SetPointer(keep); });
    ok = body();
    // Repeating is harmless to the data set, because `body` returns false only before the first
    // row is appended. The flag is cleared first, so the buffers grow at most once per restore.
    if (!ok && FGrowBlocks && FBlockSize < kMaxBlockSize) {
      FGrowBlocks = false;
      AllocBlocks(kMaxBlockSize);
      ok = body();
    }
  }
  SetPointer(keep);
  return ok;
}
