// Text tools (TxTools) and the class-name test.
#include "baselib/keltools.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Tests an object's class ancestry by name, walking the parent links with the object's own class
// counting only on request, and otherwise implements text helpers over one held string. The
// helpers read that string and answer a new string, a number or a flag, so calls can be combined
// without altering the source text. Positions are zero-based byte offsets; searches answer -1 for
// no match. Most variants funnel into a few workers: the single-character forms call the set or
// string forms, and the Contains tests call the Find methods. The form of the SQL literals depends
// on a static setting shared by the whole process.
bool IsNameOfObjectParentClass(const rtl::TObject* object, const std::string& className,
                               bool includeSelf) {
  if (!object) return false;
  const rtl::ClassInfo* info = &object->ClassType();
  if (className == info->name) return includeSelf;
  for (info = info->parent; info; info = info->parent)
    if (className == info->name) return true;
  return false;
}

// Read by ToDBField at each call: 1 selects quoted runs joined with char(n) terms, and any other
// value selects one quoted literal with escapes.
std::uint8_t TxTools::DBLiterals = 0;

namespace {

bool InSet(const std::string& set, char c) { return set.find(c) != std::string::npos; }

// The position just past the last character counts as outside too, so on an empty text every
// position is outside.
bool Outside(const std::string& s, int pos) {
  return pos < 0 || static_cast<std::size_t>(pos) >= s.size();
}

// A start beyond the end is passed on unchanged; std::string::find then reports no match and the
// index loops do not run.
std::size_t StartOf(int start) { return start < 0 ? 0 : static_cast<std::size_t>(start); }

// std::string::compare promises only the sign of its result, so this narrows it to exactly -1, 0
// or 1.
int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

}  // namespace

// A position outside the text, negative ones included, appends instead of failing.
std::string TxTools::InsStr(int pos, const std::string& s) const {
  if (Outside(s_, pos)) return s_ + s;
  std::string r = s_;
  r.insert(static_cast<std::size_t>(pos), s);
  return r;
}

std::string TxTools::InsChar(int pos, char c) const { return InsStr(pos, std::string(1, c)); }

// Replaces one character by a text of any length: position 1 of "abc" with "XY" gives "aXYc".
// Outside the text nothing is replaced and `s` is appended.
std::string TxTools::CharNo2Str(int pos, const std::string& s) const {
  if (Outside(s_, pos)) return s_ + s;
  std::string r = s_;
  r.replace(static_cast<std::size_t>(pos), 1, s);
  return r;
}

std::string TxTools::CharNo2Char(int pos, char c) const { return CharNo2Str(pos, std::string(1, c)); }

std::string TxTools::Chars2Str(char c, const std::string& s) const {
  return AnyChar2Str(std::string(1, c), s);
}

std::string TxTools::Chars2Char(char c, char d) const {
  std::string r = s_;
  std::replace(r.begin(), r.end(), c, d);
  return r;
}

// The result is built separately and the inserted text is not scanned again, so `s` may itself
// contain characters of `set`.
std::string TxTools::AnyChar2Str(const std::string& set, const std::string& s) const {
  std::string r;
  r.reserve(s_.size());
  for (char ch : s_) {
    if (InSet(set, ch)) r += s;
    else r += ch;
  }
  return r;
}

std::string TxTools::AnyChar2Char(const std::string& set, char c) const {
  std::string r = s_;
  for (char& ch : r)
    if (InSet(set, ch)) ch = c;
  return r;
}

std::string TxTools::Chars2Chars(const std::string& from, const std::string& to) const {
  // Keys without a counterpart in `to` are cut off, which keeps to[i] in range and leaves those
  // characters unchanged.
  const std::string keys = from.substr(0, std::min(from.size(), to.size()));
  std::string r = s_;
  // Each character is mapped once from its old value, so "ab" to "ba" swaps the two letters. When
  // a key is repeated, its first place decides.
  for (char& ch : r) {
    std::size_t i = keys.find(ch);
    if (i != std::string::npos) ch = to[i];
  }
  return r;
}

std::string TxTools::DelCharsFrom(int pos, int n) const {
  if (Outside(s_, pos) || n <= 0) return s_;
  std::string r = s_;
  // erase stops at the end of the text, so `n` may exceed what is left.
  r.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
  return r;
}

std::string TxTools::DelCharNo(int pos) const { return DelCharsFrom(pos, 1); }

std::string TxTools::DelChars(char c) const { return DelAnyChar(std::string(1, c)); }

std::string TxTools::DelAnyChar(const std::string& set) const {
  std::string r;
  for (char ch : s_)
    if (!InSet(set, ch)) r += ch;
  return r;
}

std::string TxTools::DelAnyOtherChar(const std::string& set) const {
  std::string r;
  for (char ch : s_)
    if (InSet(set, ch)) r += ch;
  return r;
}

namespace {
// Index of `needle` in `hay` at or after start, -1 if none or empty.
int FindIn(const std::string& hay, const std::string& needle, int start) {
  // An empty needle must not match: std::string::find would find it at any position, and the loop
  // in CountStr would then advance by 0 and not end.
  if (needle.empty() || needle.size() > hay.size()) return -1;
  std::size_t i = hay.find(needle, StartOf(start));
  return i == std::string::npos ? -1 : static_cast<int>(i);
}
}  // namespace

int TxTools::FindStr(const std::string& s, bool ignoreCase, int start) const {
  // The index is found in the upper-cased copy, but Str2Str applies it to the original text, so
  // the two rely on upper-casing keeping every byte in its place.
  if (ignoreCase) return FindIn(rtl::AnsiUpperCase(s_), rtl::AnsiUpperCase(s), start);
  return FindIn(s_, s, start);
}

int TxTools::FindChar(char c, int start) const {
  std::size_t i = s_.find(c, StartOf(start));
  return i == std::string::npos ? -1 : static_cast<int>(i);
}

int TxTools::FindAnyChar(const std::string& set, int start) const {
  for (std::size_t i = StartOf(start); i < s_.size(); ++i)
    if (InSet(set, s_[i])) return static_cast<int>(i);
  return -1;
}

int TxTools::FindAnyOtherChar(const std::string& set, int start) const {
  for (std::size_t i = StartOf(start); i < s_.size(); ++i)
    if (!InSet(set, s_[i])) return static_cast<int>(i);
  return -1;
}

// Replaces the first occurrence only; an empty or absent `from` gives the text back unchanged.
std::string TxTools::Str2Str(const std::string& from, const std::string& to, bool ignoreCase) const {
  int i = FindStr(from, ignoreCase, 0);
  if (i < 0) return s_;
  std::string r = s_;
  r.replace(static_cast<std::size_t>(i), from.size(), to);
  return r;
}

bool TxTools::ContainsStr(const std::string& s, bool ignoreCase) const { return FindStr(s, ignoreCase) >= 0; }
bool TxTools::ContainsChar(char c) const { return FindChar(c) >= 0; }
bool TxTools::ContainsAnyChar(const std::string& set) const { return FindAnyChar(set) >= 0; }
bool TxTools::ContainsAnyOtherChar(const std::string& set) const { return FindAnyOtherChar(set) >= 0; }

int TxTools::CountStr(const std::string& s, bool ignoreCase) const {
  const std::string hay = ignoreCase ? rtl::AnsiUpperCase(s_) : s_;
  const std::string needle = ignoreCase ? rtl::AnsiUpperCase(s) : s;
  int n = 0;
  // Continues after the whole match, so overlapping occurrences are not counted: "aa" occurs twice
  // in "aaaa".
  for (int i = FindIn(hay, needle, 0); i >= 0; i = FindIn(hay, needle, i + static_cast<int>(needle.size())))
    ++n;
  return n;
}

int TxTools::CountChar(char c) const { return static_cast<int>(std::count(s_.begin(), s_.end(), c)); }

int TxTools::CountAnyChar(const std::string& set) const {
  int n = 0;
  for (char ch : s_) n += InSet(set, ch) ? 1 : 0;
  return n;
}

int TxTools::CountAnyOtherChar(const std::string& set) const {
  return static_cast<int>(s_.size()) - CountAnyChar(set);
}

int TxTools::Compare(const std::string& s, bool ignoreCase) const {
  if (ignoreCase) return Sign(rtl::AnsiUpperCase(s_).compare(rtl::AnsiUpperCase(s)));
  return Sign(s_.compare(s));
}

// Compares the first `n` bytes of both texts; a shorter text takes part whole. A negative `n`
// counts as 0, which makes any two texts equal.
int TxTools::NCompare(const std::string& s, int n, bool ignoreCase) const {
  std::size_t k = n < 0 ? 0 : static_cast<std::size_t>(n);
  return TxTools(s_.substr(0, k)).Compare(s.substr(0, k), ignoreCase);
}

// Empty fields between separators are kept, but a separator at the very end opens no further
// field: "a,,b" gives three fields, "a," gives one and an empty text none. Earlier contents of the
// list are dropped.
int TxTools::ParseLineFields(rtl::TStringList& strings, char separator) const {
  strings.Clear();
  std::size_t start = 0;
  while (start < s_.size()) {
    std::size_t j = s_.find(separator, start);
    if (j == std::string::npos) j = s_.size();
    strings.Add(s_.substr(start, j - start));
    start = j + 1;
  }
  return strings.Count();
}

// Words count from 0 and a run of separators acts as one, so there are no empty words: word 1 of "
// a, b" with separators " ," is "b". Without separators the whole text is the answer whatever `n`
// is; past the last word the answer is empty.
std::string TxTools::SelectWord(int n, const std::string& separators) const {
  if (separators.empty()) return s_;
  if (n < 0) return "";
  std::size_t i = 0;
  for (int word = 0;; ++word) {
    while (i < s_.size() && InSet(separators, s_[i])) ++i;
    if (i >= s_.size()) return "";
    std::size_t end = i;
    while (end < s_.size() && !InSet(separators, s_[end])) ++end;
    if (word == n) return s_.substr(i, end - i);
    i = end;
  }
}

// Unlike SelectWord, this counts empty fields: with separator ";" field 1 of "a;;b" is empty and
// field 2 is "b". `pastEnd` tells an empty field from a missing one. A separator at the end opens
// one last empty field, while an empty text has no field at all.
std::string TxTools::SelectWordEx(int n, bool& pastEnd, const std::string& separators) const {
  pastEnd = true;
  if (s_.empty() || n < 0) return "";
  std::size_t start = 0;
  for (int field = 0;; ++field) {
    std::size_t j = start;
    while (j < s_.size() && !InSet(separators, s_[j])) ++j;
    if (field == n) {
      pastEnd = false;
      return s_.substr(start, j - start);
    }
    if (j >= s_.size()) return "";
    // At most the length of the text, so the substr above stays valid for an empty last field.
    start = j + 1;
    // A different separator right after this one (CR LF) ends nothing more.
    if (start < s_.size() && s_[start] != s_[j] && InSet(separators, s_[start])) ++start;
  }
}

std::string TxTools::NoPl() const {
  return Chars2Chars("ĄąĆćĘęŁłŃńÓóŚśŹźŻż", "AaCcEeLlNnOoSsZzZz");
}

// Answers the lowest unused code; `c` is left alone when all of 1..255 occur.
bool TxTools::FindCharNotContained(char& c) const {
  bool present[256] = {};
  for (char ch : s_) present[static_cast<unsigned char>(ch)] = true;
  // Code 0 is not offered.
  for (int code = 1; code < 256; ++code) {
    if (!present[code]) {
      c = static_cast<char>(code);
      return true;
    }
  }
  return false;
}

// Shortens from the left, keeping the last characters: with '0', min 2 and max 3, "7" becomes "07"
// and "12345" becomes "345".
std::string TxTools::PadLeft(char c, int min, int max) const {
  std::size_t lo = min < 0 ? 0 : static_cast<std::size_t>(min);
  // A `max` below `min` is raised to `min`, so the two limits cannot contradict each other.
  std::size_t hi = std::max(lo, max < 0 ? 0 : static_cast<std::size_t>(max));
  if (s_.size() > hi) return s_.substr(s_.size() - hi);
  if (s_.size() < lo) return std::string(lo - s_.size(), c) + s_;
  return s_;
}

// The mirror of PadLeft: fills and cuts at the right end, so a maximum of 3 turns "12345" into
// "123".
std::string TxTools::PadRight(char c, int min, int max) const {
  std::size_t lo = min < 0 ? 0 : static_cast<std::size_t>(min);
  std::size_t hi = std::max(lo, max < 0 ? 0 : static_cast<std::size_t>(max));
  if (s_.size() > hi) return s_.substr(0, hi);
  if (s_.size() < lo) return s_ + std::string(lo - s_.size(), c);
  return s_;
}

// Accepts decimal digits only, with no sign or blanks. `value` is written only on success, and a
// `count` of 0 succeeds with 0.
bool TxTools::DecodeSubStringToUnsignedInt(std::uint32_t& value, int start, int count,
                                           const char* chars, int length) {
  // The sum is formed in 64 bits because start + count could overflow an int.
  if (!chars || start < 0 || count < 0 || length < 0 ||
      static_cast<long long>(start) + count > length)
    return false;
  std::uint64_t v = 0;
  for (int i = start; i < start + count; ++i) {
    char ch = chars[i];
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<unsigned>(ch - '0');
    // Testing after each digit keeps `v` far below the 64-bit limit however many digits follow;
    // 4294967295 passes and 4294967296 fails.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = static_cast<std::uint32_t>(v);
  return true;
}

bool TxTools::EncodeUnsignedIntToSubString(int pos, int width, std::string& chars,
                                           std::uint32_t number) {
  if (pos < 0 || width <= 0 || static_cast<long long>(pos) + width > static_cast<long long>(chars.size()))
    return false;
  std::string digits = std::to_string(number);
  if (digits.size() > static_cast<std::size_t>(width)) return false;
  digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  chars.replace(static_cast<std::size_t>(pos), digits.size(), digits);
  return true;
}

// The raising form of DecodeSubStringToUnsignedInt, over the held text.
std::uint32_t TxTools::SubStringToUnsignedInt(int start, int count) const {
  std::uint32_t v = 0;
  if (!DecodeSubStringToUnsignedInt(v, start, count, s_.data(), static_cast<int>(s_.size())))
    throw rtl::EConvertError("[TxTools::SubStringToUnsignedInt] Zły format analizowanego tekstu");
  return v;
}

std::string TxTools::ToOEM() const { return platform::env().CharToOem(s_); }
std::string TxTools::FromOEM() const { return platform::env().OemToChar(s_); }

// The result is never empty: a text that trims to nothing gives a single blank.
std::string TxTools::ToASEParam() const {
  std::string t = rtl::Trim(s_);
  return t.empty() ? " " : t;
}

// Decides for ToDBField which characters may stand between quotes; the others are written there as
// char(n).
bool TxTools::DBPrintableChar(char c) {
  static const unsigned char polish[] = {140, 143, 156, 159, 163, 165, 175, 179, 185,
                                         191, 198, 202, 209, 211, 230, 234, 241, 243};
  unsigned char u = static_cast<unsigned char>(c);
  // With quotes and the backslash refused, a quoted run in ToDBField needs no escaping.
  if (u <= 15 || c == '"' || c == '\'' || c == '\\') return false;
  if (std::find(std::begin(polish), std::end(polish), u) != std::end(polish)) return true;
  return u < 128;
}

// For a'b the result is 'a' + char(39) + 'b' when DBLiterals is 1, and 'a''b' otherwise.
std::string TxTools::ToDBField(int maxLength) const {
  std::string text = s_;
  // The limit applies to the raw text before escaping, so the literal itself may be longer. A
  // negative limit means none.
  if (maxLength >= 0 && static_cast<std::size_t>(maxLength) < text.size()) text.resize(maxLength);
  std::string r;
  if (DBLiterals == 1) {
    // The loop below would produce nothing at all for an empty text, not even quotes.
    if (text.empty()) return "''";
    std::size_t i = 0;
    while (i < text.size()) {
      if (!r.empty()) r += " + ";
      if (DBPrintableChar(text[i])) {
        std::size_t end = i;
        while (end < text.size() && DBPrintableChar(text[end])) ++end;
        r += '\'';
        r.append(text, i, end - i);
        r += '\'';
        i = end;
      } else {
        r += "char(" + std::to_string(static_cast<unsigned char>(text[i])) + ")";
        ++i;
      }
    }
    return r;
  }
  r = "'";
  for (char ch : text) {
    if (ch == '\'') r += "''";
    else if (ch == '\\') r += "\\\\";
    else if (ch == '\r') r += "\\x0D";
    else if (ch == '\n') r += "\\x0A";
    else r += ch;
  }
  return r + "'";
}

char TxTools::Hex2Char(int nibble, bool upper) {
  static const char up[] = "0123456789ABCDEF";
  static const char low[] = "0123456789abcdef";
  // The mask keeps the index inside the table for any int.
  return (upper ? up : low)[nibble & 15];
}

// `ok` is read as well as written: once false it stays false and further calls answer 0, so a
// caller may check it after several digits.
int TxTools::Char2Hex(char c, bool& ok) {
  if (!ok) return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  ok = false;
  return 0;
}

// Writes the lowest `digits` hex digits, highest first: 0x1234 with 2 digits gives "34", dropping
// the rest.
std::string TxTools::FromHexN(std::uint32_t value, int digits, bool upper) {
  // Beyond 8 digits the shift would reach the width of the 32-bit value, which is undefined.
  digits = std::clamp(digits, 1, 8);
  std::string r;
  for (int i = digits - 1; i >= 0; --i) r += Hex2Char(static_cast<int>((value >> (4 * i)) & 15), upper);
  return r;
}

// Reads hex digits from the front of the text and ignores what follows them: "1Fzz" with 2 digits
// gives 31. At most 8 digits are read, and fewer than 1 answers 0 without touching `ok`.
std::uint32_t TxTools::ToHexN(int digits, bool& ok) const {
  if (!ok || digits < 1) return 0;
  std::size_t n = static_cast<std::size_t>(std::min(digits, 8));
  if (s_.size() < n) {
    // The text does not hold the digits asked for.
    ok = false;
    return 0;
  }
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int d = Char2Hex(s_[i], ok);
    if (!ok) return 0;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

namespace {

// The parts of a path as the C run-time splits it.
struct PathParts {
  // Each part keeps its punctuation (the colon, the closing slash, the leading dot), so joining
  // the four in this order gives the path back.
  std::string drive, dir, name, ext;
};

PathParts SplitPath(const std::string& path) {
  PathParts p;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    p.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  // The directory must be cut off before the dot is sought, or the dot in "\a.b\c" would be taken
  // for the start of an extension.
  std::size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    p.dir = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  // The last dot counts: "x.tar.gz" splits into "x.tar" and ".gz", and ".cfg" has an empty name.
  std::size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    p.ext = rest.substr(dot);
    rest.erase(dot);
  }
  p.name = rest;
  return p;
}

}  // namespace

std::string TxTools::MakePath(const std::string& drive, const std::string& dir,
                              const std::string& name, const std::string& ext) {
  std::string r;
  if (!drive.empty()) {
    // Only the first character is used, so "C" and "C:" give the same drive.
    r += drive[0];
    r += ':';
  }
  r += rtl::IncludeTrailingPathDelimiter(dir);
  r += name;
  if (!ext.empty()) {
    if (ext[0] != '.') r += '.';
    r += ext;
  }
  return r;
}

std::string TxTools::Drive() const { return SplitPath(s_).drive; }
std::string TxTools::Directory() const { return SplitPath(s_).dir; }
std::string TxTools::FileName() const { return SplitPath(s_).name; }
std::string TxTools::FileExtension() const { return SplitPath(s_).ext; }
bool TxTools::IsFileMask() const { return s_.find_first_of("*?") != std::string::npos; }

namespace {
constexpr std::size_t kMaxPath = 260;
std::string CutPath(std::string s) {
  if (s.size() > kMaxPath) s.resize(kMaxPath);
  return s;
}
}  // namespace

std::string TxTools::SystemDirectory() { return CutPath(platform::env().SystemDirectory()); }
std::string TxTools::WindowsDirectory() { return CutPath(platform::env().WindowsDirectory()); }
std::string TxTools::TempDirectory() { return CutPath(platform::env().TempDirectory()); }
std::string TxTools::CurrentDirectory() { return CutPath(platform::env().CurrentDirectory()); }
bool TxTools::SetCurrentDirectoryA(const std::string& path) {
  return platform::env().ChangeDirectory(path);
}

// A tab becomes a fixed number of blanks rather than advancing to a tab stop, and vanishes when
// `tabSize` is not positive. A `width` of 0 or less turns wrapping off, but line ends are still
// rewritten as CR LF.
std::string TxTools::AutoBreakText(int width, int tabSize) const {
  std::string tab(tabSize > 0 ? static_cast<std::size_t>(tabSize) : 0, ' ');
  std::string r;
  std::string line;
  // Emits the collected line, wrapped to the width, and empties it for the next one.
  auto flush = [&](bool lineEnd) {
    if (width > 0) {
      std::size_t w = static_cast<std::size_t>(width);
      while (line.size() > w) {
        // Searching no further than w - 1 keeps the piece, its closing blank included, within the
        // width: "aaa bb cc" at width 6 breaks after "aaa ".
        std::size_t blank = line.find_last_of(' ', w - 1);
        // A word longer than the width is cut at the width. The cut is at least 1 either way, so
        // the loop ends.
        std::size_t cut = blank == std::string::npos ? w : blank + 1;
        r += line.substr(0, cut);
        r += "\r\n";
        line.erase(0, cut);
      }
    }
    r += line;
    if (lineEnd) r += "\r\n";
    line.clear();
  };
  for (std::size_t i = 0; i < s_.size(); ++i) {
    char ch = s_[i];
    if (ch == '\t') {
      line += tab;
    } else if (ch == '\r' || ch == '\n') {
      // Skips the LF of a CR LF pair so that it does not count as a second line end.
      if (ch == '\r' && i + 1 < s_.size() && s_[i + 1] == '\n') ++i;
      flush(true);
    } else {
      line += ch;
    }
  }
  // The last line may have no line end of its own, so none is added.
  flush(false);
  return r;
}

std::string TxTools::AutoBreak(const TCanvas*, int width, int tabSize, bool) const {
  return AutoBreakText(width, tabSize);
}
