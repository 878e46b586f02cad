// Value tools shared by every reader and writer of the driver: text editing
// and searching, date-time and decimal conversions to and from text. Each
// class holds one value; conversions return new values and leave it as is,
// except the FromString/FromDBField readers, which set the held value.
// Text positions are 0-based. Failed conversions raise rtl::EConvertError
// with a Polish message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/object.h"
#include "rtl/stringlist.h"

// True when the class of `object` or one of its ancestors is named
// `className` (exact, case-sensitive); a match on the object's own class
// answers `includeSelf`. False for a null object.
bool IsNameOfObjectParentClass(const rtl::TObject* object, const std::string& className,
                               bool includeSelf);

// The text formats of TdtTools, in their published order.
enum TdtFormat : int {
  fmtDate = 0,                 // system short date
  fmt4YDate = 1,               // system short date with a 4-digit year
  fmtTime = 2,                 // system long time
  fmtTimeHM = 3,               // hh:mm
  fmtTimeHMS = 4,              // hh:mm:ss
  fmtTimeHMSms = 5,            // hh:mm:ss.mmm
  fmtDateTime = 6,             // short date, blank, long time (no time at midnight)
  fmt4YDateTime = 7,           // fmt4YDate, blank, fmtTime
  fmtASE11 = 8,                // yyyy/mm/dd hh:nn:ss
  fmtSQLAnyDate = 9,           // yyyy/mm/dd
  fmtSQLAnyDateTime = 10,      // yyyy/mm/dd hh:nn:ss
  fmtCompileDate = 11,         // Mmm d yyyy (English month abbreviation)
  fmtDateLN = 12,              // y-mm-dd
  fmtDateTimeCompressed = 13,  // YYYYMMDDHHNNSSmmm
};

// Canvas of the pixel-measuring line breaker; this build has none.
class TCanvas;

// One CP1250 text with editing, searching, word selection, padding, code-page,
// SQL-literal and path helpers.
class TxTools {
 public:
  // SQL literal style of ToDBField: 1 concatenation of quoted runs and
  // char(n) terms, anything else (default 0) quoted with backslash escapes.
  static std::uint8_t DBLiterals;

  TxTools(std::string s = std::string()) : s_(std::move(s)) {}
  TxTools(const char* s) : s_(s ? s : "") {}
  TxTools(const TxTools&) = default;
  TxTools& operator=(const TxTools&) = default;

  const std::string& Value() const { return s_; }

  // Insertion and replacement; a position outside the text appends.
  std::string InsStr(int pos, const std::string& s) const;
  std::string InsChar(int pos, char c) const;
  std::string CharNo2Str(int pos, const std::string& s) const;
  std::string CharNo2Char(int pos, char c) const;
  std::string Chars2Str(char c, const std::string& s) const;
  std::string Chars2Char(char c, char d) const;
  std::string AnyChar2Str(const std::string& set, const std::string& s) const;
  std::string AnyChar2Char(const std::string& set, char c) const;
  // Each character found in `from` becomes the one at the same index of `to`.
  std::string Chars2Chars(const std::string& from, const std::string& to) const;

  // Removal.
  std::string DelCharsFrom(int pos, int n) const;
  std::string DelCharNo(int pos) const;
  std::string DelChars(char c) const;
  std::string DelAnyChar(const std::string& set) const;
  std::string DelAnyOtherChar(const std::string& set) const;

  // Searching: index of the first match at or after `start`, -1 if none.
  int FindStr(const std::string& s, bool ignoreCase = false, int start = 0) const;
  int FindChar(char c, int start = 0) const;
  int FindAnyChar(const std::string& set, int start = 0) const;
  int FindAnyOtherChar(const std::string& set, int start = 0) const;
  // The first occurrence of `from` replaced by `to`.
  std::string Str2Str(const std::string& from, const std::string& to, bool ignoreCase = false) const;
  bool ContainsStr(const std::string& s, bool ignoreCase = false) const;
  bool ContainsChar(char c) const;
  bool ContainsAnyChar(const std::string& set) const;
  bool ContainsAnyOtherChar(const std::string& set) const;
  int CountStr(const std::string& s, bool ignoreCase = false) const;  // non-overlapping
  int CountChar(char c) const;
  int CountAnyChar(const std::string& set) const;
  int CountAnyOtherChar(const std::string& set) const;

  // Byte-wise comparison (< 0, 0, > 0); ignoreCase upper-cases both sides by
  // the system locale first. NCompare compares the first n characters.
  int Compare(const std::string& s, bool ignoreCase = false) const;
  int NCompare(const std::string& s, int n, bool ignoreCase = false) const;

  // Fields between separator characters into `strings` (cleared first);
  // empty fields inside are kept, a trailing separator adds none. Answers
  // the number of fields.
  int ParseLineFields(rtl::TStringList& strings, char separator) const;
  // The n-th word (0-based); runs of separators count once, leading ones
  // make no word. Empty separators give the whole text; a missing word "".
  std::string SelectWord(int n, const std::string& separators) const;
  // The n-th field: every separator ends a field, but a separator right
  // after a different separator (CR LF) does not start a new one. pastEnd
  // tells that the text has fewer than n + 1 fields.
  std::string SelectWordEx(int n, bool& pastEnd, const std::string& separators) const;

  // Polish letters to their Latin base letters.
  std::string NoPl() const;
  // The smallest code 1..255 not in the text; false when all occur.
  bool FindCharNotContained(char& c) const;
  // Cut to at most `max` characters (keeping the last ones for PadLeft, the
  // first ones for PadRight) and filled with c up to `min`.
  std::string PadLeft(char c, int min, int max) const;
  std::string PadRight(char c, int min, int max) const;

  // Reads `count` decimal digits of chars[start..]; false when they do not
  // fit into `length`, a non-digit occurs or the number exceeds 32 bits.
  static bool DecodeSubStringToUnsignedInt(std::uint32_t& value, int start, int count,
                                           const char* chars, int length);
  // Writes `number` zero-padded to `width` digits at chars[pos..]; false and
  // nothing written when it needs more digits or does not fit into chars.
  static bool EncodeUnsignedIntToSubString(int pos, int width, std::string& chars,
                                           std::uint32_t number);
  // As the decoder over the held text; raises on failure.
  std::uint32_t SubStringToUnsignedInt(int start, int count) const;

  // ANSI (CP1250) to OEM (CP852) and back.
  std::string ToOEM() const;
  std::string FromOEM() const;
  // The trimmed text, or one blank when it is empty.
  std::string ToASEParam() const;

  // The text as an SQL literal in the DBLiterals style, cut to maxLength
  // characters first when 0 <= maxLength < length.
  std::string ToDBField(int maxLength = -1) const;
  // Characters that stand inside a quoted run of the concatenation style.
  static bool DBPrintableChar(char c);

  // Hexadecimal digits.
  static char Hex2Char(int nibble, bool upper = true);
  // 0 when ok is false on entry; clears ok for a non-hex character.
  static int Char2Hex(char c, bool& ok);
  // value as exactly `digits` (1..8) digits, most significant first.
  static std::string FromHexN(std::uint32_t value, int digits, bool upper = true);
  // The first min(digits, 8) characters read as hexadecimal.
  std::uint32_t ToHexN(int digits, bool& ok) const;

  // Path merge and split: drive "C:", directory with its trailing
  // delimiter, name, extension with its dot; absent parts give "".
  static std::string MakePath(const std::string& drive, const std::string& dir,
                              const std::string& name, const std::string& ext);
  std::string Drive() const;
  std::string Directory() const;
  std::string FileName() const;
  std::string FileExtension() const;
  bool IsFileMask() const;  // holds "*" or "?"

  // The system directories (at most 260 characters) and the process's
  // current directory.
  static std::string SystemDirectory();
  static std::string WindowsDirectory();
  static std::string TempDirectory();
  static std::string CurrentDirectory();
  static bool SetCurrentDirectoryA(const std::string& path);

  // Tabs to tabSize blanks, every line end as CR LF, lines longer than
  // width broken after their last blank (hard at width without one).
  std::string AutoBreakText(int width, int tabSize) const;
  // The same by character count: this build measures no canvas font.
  std::string AutoBreak(const TCanvas* canvas, int width, int tabSize, bool flag) const;

 private:
  std::string s_;
};

// One date-time: days since 1899-12-30, the fraction the time of day.
class TdtTools {
 public:
  TdtTools();  // the current local date and time
  TdtTools(double value) : v_(value) {}
  TdtTools(const TdtTools&) = default;
  TdtTools& operator=(const TdtTools&) = default;

  double Value() const { return v_; }

  TdtTools& FromString(const std::string& text, TdtFormat f);
  std::string ToString(TdtFormat f) const;
  // The ToString text as an SQL literal.
  std::string ToDBField(TdtFormat f) const;

  double Date() const;  // the day at 00:00
  double Time() const;  // the time of day to the millisecond

  int DayOfWeekPl() const;  // 1 Monday .. 7 Sunday
  // Week 1 begins on the year's first Monday; earlier days belong to the
  // previous year's last week (previousYear set).
  int WeekOfYearPl(bool& previousYear) const;
  static double FirstMondayOfYear(int year);

  // Polish names; "" outside 1..7 and 1..12.
  static std::string DayOfWeekNamePl(int day, bool shortName);
  static std::string MonthNamePl(int month, bool shortName);
  std::string ToDayOfWeekNamePl(bool shortName) const;
  std::string ToMonthNamePl(bool shortName) const;

  // Compares the calendar dates only: 1 later, -1 earlier, 0 the same day.
  int DateCompare(double other) const;

  // The system short date format with its year widened to 4 letters.
  static std::string Short4YFormat();

  // Calendar helpers. TryEncode answers false for a date or time that does
  // not exist (years 1..9999); Decode answers false for a value outside them.
  static bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                int millisecond, double& value);
  bool Decode(int& year, int& month, int& day, int& hour, int& minute, int& second,
              int& millisecond) const;

 private:
  double v_;
};

// One double: decimal text in either separator convention, rounding half
// away from zero, printing with a minimum and maximum number of decimals.
class TfTools {
 public:
  TfTools(double value = 0) : v_(value) {}
  TfTools(const TfTools&) = default;
  TfTools& operator=(const TfTools&) = default;

  double Value() const { return v_; }

  // Trimmed text with "." or "," as separator, rounded to `decimals`
  // (0..12); raises for a non-number and, unless allowed, a negative value.
  TfTools& FromString(const std::string& text, int decimals, bool allowNegative);
  // Reads the leading number of a field; never raises (0 without digits).
  TfTools& FromDBField(const std::string& text);
  // Fixed-point with maxDecimals, trailing zeros dropped down to minDecimals;
  // the system decimal separator (ToDBField: ".").
  std::string ToString(int minDecimals, int maxDecimals) const;
  std::string ToDBField(int minDecimals, int maxDecimals) const;

  // Half away from zero (with a 1e-10 tolerance below the half); decimals
  // -12..12. RoundDown/RoundUp go toward minus/plus infinity.
  double Round(int decimals) const;
  double RoundDown(int decimals) const;
  double RoundUp(int decimals) const;

 private:
  double v_;
};

// One 80-bit extended value with the members of TfTools, computed in
// extended precision (the text is parsed in double).
class TxfTools {
 public:
  TxfTools(long double value = 0) : v_(value) {}
  TxfTools(const TxfTools&) = default;
  TxfTools& operator=(const TxfTools&) = default;

  long double Value() const { return v_; }

  TxfTools& FromString(const std::string& text, int decimals, bool allowNegative);
  TxfTools& FromDBField(const std::string& text);
  std::string ToString(int minDecimals, int maxDecimals) const;
  std::string ToDBField(int minDecimals, int maxDecimals) const;

  long double Round(int decimals) const;
  long double RoundDown(int decimals) const;
  long double RoundUp(int decimals) const;

 private:
  long double v_;
};

// Numbers as the files of the system hold them, written and read the same
// way by every reader and writer: printf's digits without printf's cost or
// its locale. The printers append to `out`; a width pads as printf's zero
// flag does (the sign first, then zeros; "inf" and "nan" with blanks).
namespace numtext {

// An integer in decimal ("%0*lld").
void AppendInt(std::string& out, long long v, std::size_t width = 0);
// v with `decimals` (0..12) decimals exactly as "%0*.*Lf" prints it: the
// binary value rounded to the nearest, a tie to the even digit; "-0" kept.
void AppendFixed(std::string& out, long double v, int decimals, std::size_t width = 0);
// A money amount of the exchange files and the scale records: rounded half
// away from zero as TxfTools::Round(0) rounds it, every digit, never "-0";
// padded with zeros to `width` as AppendFixed pads.
void AppendWhole(std::string& out, long double v, std::size_t width = 0);
// AppendFixed with maxDecimals, trailing zeros of the fraction dropped
// while more than minDecimals remain, no point without a decimal.
void AppendDecimals(std::string& out, long double v, int minDecimals, int maxDecimals);

// The same digits written at a place the caller has made room at, for the
// records built in place: no allocation, and nothing wider than 32 bits.
// v in decimal at p (a "-" first when negative), at most 11 characters;
// answers the end of them.
char* PutInt(char* p, std::int32_t v);
// v in exactly `width` (1..9) digits at p, zeros in front; false, with the
// bytes at p undefined, when v is negative or wider.
inline bool PutDigits(char* p, long long v, int width);

namespace detail {
inline constexpr std::uint32_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
// "00", "01" ... "99": two digits for each division.
constexpr std::array<char, 200> DigitPairs() {
  std::array<char, 200> d{};
  for (int i = 0; i < 100; ++i) {
    d[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    d[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return d;
}
inline constexpr std::array<char, 200> kDigitPairs = DigitPairs();
// The last (end - p) digits of u written from end back to p. Always
// inline: where the width is a constant, as in the fields of a record, the
// loop unrolls into a few multiplications.
[[gnu::always_inline]] inline void DigitsBack(char* p, char* end, std::uint32_t u) {
  for (; end - p >= 2; u /= 100) {
    const char* d = kDigitPairs.data() + 2 * (u % 100);
    end -= 2;
    end[0] = d[0];
    end[1] = d[1];
  }
  if (end > p) *p = static_cast<char>('0' + u % 10);
}
}  // namespace detail

// The same for a width known where it is written: the digits straight
// out, two at a time, without a loop.
template <int width>
inline bool PutDigits(char* p, long long v);

[[gnu::always_inline]] inline bool PutDigits(char* p, long long v, int width) {
  if (width < 1 || width > 9 || v < 0 || v >= static_cast<long long>(detail::kPow10[width]))
    return false;
  detail::DigitsBack(p, p + width, static_cast<std::uint32_t>(v));
  return true;
}

namespace detail {
template <int width>
[[gnu::always_inline]] inline void Digits(char* p, std::uint32_t u) {
  if constexpr (width >= 2) {
    const char* d = kDigitPairs.data() + 2 * (u % 100);
    p[width - 2] = d[0];
    p[width - 1] = d[1];
    Digits<width - 2>(p, u / 100);
  } else if constexpr (width == 1) {
    p[0] = static_cast<char>('0' + u);
  }
}
}  // namespace detail

template <int width>
inline bool PutDigits(char* p, long long v) {
  static_assert(width >= 1 && width <= 9, "at most nine digits in 32 bits");
  if (v < 0 || v >= static_cast<long long>(detail::kPow10[width])) return false;
  detail::Digits<width>(p, static_cast<std::uint32_t>(v));
  return true;
}

// A whole decimal number with an optional "+" or "-" and nothing else.
bool ParseInt(const char* first, const char* last, int& value);
// A number as the printers write it (the texts of infinities and NaN
// included); any other text is read as TfTools/TxfTools::FromDBField reads it.
double ParseDouble(const char* text, std::size_t length);
long double ParseExtended(const char* text, std::size_t length);

}  // namespace numtext
