// Date-time tools (TdtTools): calendar arithmetic, the text formats and
// their readers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "baselib/keltools.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/regional.h"
#include "rtl/sysutils.h"

namespace {

constexpr long long kMsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr double kMinDay = -693593.0;
constexpr double kMaxDay = 2958465.0;

// Throws and does not return, so code after a failed check may rely on it, as when ReadDateLN uses
// numbers that are set only on success. Callers receive the message as rtl::EConvertError.
[[noreturn]] void Fail(const std::string& message) { throw rtl::EConvertError(message); }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1..12, since it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, int m, int d) {
  // The month range is tested before DaysInMonth is called, so the table is not read out of
  // bounds. Keep that order.
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

bool ValidTime(int h, int n, int s, int ms) {
  return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

// Days since 1899-12-30 of a valid date.
long long DayNumber(int y, int m, int d) {
  // Days from 1970-01-01 by the civil-calendar formula, shifted.
  long long yy = y - (m <= 2 ? 1 : 0);
  // The year is counted from March, so a leap day comes last and does not shift the other months.
  // An era is 400 such years, 146097 days.
  long long era = (yy >= 0 ? yy : yy - 399) / 400;
  long long yoe = yy - era * 400;
  // Day of the March-based year, where March 1 is 0 and April 1 is (153 + 2) / 5 = 31. For
  // 2000-03-01 the era is 5 and doe is 0, so the result is 730485 - 719468 + 25569 = 36586.
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;
}

// Inverse of DayNumber: undoes the shift, then peels off the era, the year and the month.
void CivilFromDay(long long day, int& y, int& m, int& d) {
  long long z = day - 25569 + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last day of an era, doe 146096, gives
  // (146096 - 100 + 4 - 1) / 365 = 399; without the corrections it would come out as year 400.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp is 0 for March and 11 for February. January and February belong to the next calendar year,
  // which is why the line below adds 1 for them.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Does no checking: February 31 would run on into March, so callers test the parts with ValidDate
// first.
double EncodeDate(int y, int m, int d) { return static_cast<double>(DayNumber(y, m, d)); }

// Fraction of a day, so 18:00 is 64800000 / 86400000 = 0.75. The 60LL makes the sum long long, and
// the cast comes before the division, which would otherwise give 0.
double EncodeTime(int h, int n, int s, int ms) {
  return static_cast<double>(((h * 60LL + n) * 60 + s) * 1000 + ms) / kMsPerDay;
}

// A date plus a time of day; before day 0 the fraction still counts forward.
double Combine(double date, double time) { return date < 0 ? date - time : date + time; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole text of 1..9 decimal digits.
bool ReadDigits(const std::string& s, int& value) {
  // Nine digits is the limit because 999999999 still fits in an int, while ten digits may not.
  if (s.empty() || s.size() > 9) return false;
  value = 0;
  for (char c : s) {
    // The digits read so far stay in value on this path: "12x" leaves 12. Callers that go on after
    // a failure must reset it.
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Reads `count` digits at s[pos..].
bool DigitsAt(const std::string& s, std::size_t pos, std::size_t count, int& value) {
  // A text that is too short fails instead of giving fewer digits. The test also keeps substr from
  // throwing when pos lies past the end.
  if (pos + count > s.size()) return false;
  return ReadDigits(s.substr(pos, count), value);
}

// Splits at runs of separators, so leading, trailing and doubled separators give no empty words. A
// text of separators alone gives an empty list.
std::vector<std::string> Words(const std::string& s, const std::string& separators) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && separators.find(s[i]) != std::string::npos) ++i;
    if (i >= s.size()) break;
    std::size_t end = i;
    while (end < s.size() && separators.find(s[end]) == std::string::npos) ++end;
    r.push_back(s.substr(i, end - i));
    i = end;
  }
  return r;
}

// The width counts digits without the sign, and longer numbers are not cut: Pad(2024, 2) is
// "2024".
std::string Pad(int v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return v < 0 ? "-" + s : s;
}

// A date-time value taken apart, each field named by its letter in the
// format patterns (n the minute, ms the millisecond).
struct Parts {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  double date = 0;  // the date part, a whole day number
};

// `v` taken apart; nothing for a value outside years 1..9999.
std::optional<Parts> PartsOf(double v) {
  // Written as a negated test so that NaN is refused too. The lower bound is one day wider because
  // a time on the first day lies below kMinDay: 0001-01-01 18:00 is -693593.75. The later check on
  // dayNo drops what is really outside.
  if (!(v >= kMinDay - 1 && v < kMaxDay + 1)) return std::nullopt;
  double whole = std::trunc(v);
  long long dayNo = static_cast<long long>(whole);
  // The fraction counts forward on both sides of day 0, so fabs yields the time of day: -1.75 is
  // day -1 at 18:00. Rounding to whole milliseconds absorbs floating-point error.
  long long t = std::llround(std::fabs(v - whole) * kMsPerDay);
  // Rounding can reach a full day, which would show as hour 24. For 1.9999999999, t becomes
  // 86400000 and is carried, giving day 2 at midnight.
  if (t >= kMsPerDay) {
    t = 0;
    dayNo += v < 0 ? -1 : 1;
  }
  if (dayNo < kMinDay || dayNo > kMaxDay) return std::nullopt;
  Parts p;
  CivilFromDay(dayNo, p.y, p.m, p.d);
  p.date = static_cast<double>(dayNo);
  p.ms = static_cast<int>(t % 1000);
  p.s = static_cast<int>(t / 1000 % 60);
  p.n = static_cast<int>(t / 60000 % 60);
  p.h = static_cast<int>(t / 3600000);
  return p;
}

// Indexed by month - 1. The names stay English whatever the regional settings, and ReadCompileDate
// recognises them.
const char* const kEnglishMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Changes ASCII letters only, so the bytes of multi-byte characters in a pattern pass through
// unaltered.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Declared ahead because DefaultDateTime and FormatPattern call each other. With nested true, the
// letters that expand to a system format write nothing, so a system format that contains them
// cannot recurse without end.
std::string FormatPattern(const std::string& pattern, const Parts& p, bool nested);

// The system default date-time text: short date, and the long time unless
// the value is midnight.
std::string DefaultDateTime(const Parts& p) {
  const rtl::FormatSettings& rs = rtl::Regional();
  std::string r = FormatPattern(rs.shortDateFormat, p, true);
  if (p.h || p.n || p.s || p.ms) {
    r += ' ';
    r += FormatPattern(rs.longTimeFormat, p, true);
  }
  return r;
}

// Formats by the date-time pattern letters: y year, m month (minute right
// after an hour), d day, h hour, n minute, s second, z millisecond, c the
// default text, t short and tt long time, ampm, "/" and ":" the system
// separators, quoted literals.
std::string FormatPattern(const std::string& pattern, const Parts& p, bool nested) {
  const rtl::FormatSettings& rs = rtl::Regional();
  // Settled before the main loop, because the am/pm mark usually stands after the hour it affects.
  bool twelve = false;
  {
    std::string up = rtl::UpperCase(pattern);
    twelve = up.find("AMPM") != std::string::npos || up.find("AM/PM") != std::string::npos;
  }
  std::string r;
  // Quoted text and am/pm marks skip the update at the loop's end, so an "m" after an hour is
  // still the minute when a literal stands between them.
  bool afterHour = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    char u = Upper(c);
    if (c == '\'' || c == '"') {
      std::size_t end = pattern.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern as literal text; i then lands past the end
      // and the loop stops.
      if (end == std::string::npos) end = pattern.size();
      r += pattern.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (pattern.compare(i, 4, "ampm") == 0 || pattern.compare(i, 4, "AMPM") == 0 ||
        pattern.compare(i, 5, "am/pm") == 0 || pattern.compare(i, 5, "AM/PM") == 0) {
      r += p.h < 12 ? "AM" : "PM";
      i += pattern[i + 2] == '/' ? 5 : 4;
      continue;
    }
    // A run ignores case, so "Yyyy" is one run of four. Its length picks the form of the field.
    std::size_t run = 1;
    while (i + run < pattern.size() && Upper(pattern[i + run]) == u) ++run;
    switch (u) {
      case 'Y':
        // Up to two letters give the last two digits, so 2005 becomes "05"; three or more give
        // four digits.
        r += run <= 2 ? Pad(p.y % 100, 2) : Pad(p.y, 4);
        break;
      case 'M':
        if (afterHour && run <= 2) r += Pad(p.n, run == 1 ? 1 : 2);
        else if (run <= 2) r += Pad(p.m, static_cast<int>(run));
        else r += TdtTools::MonthNamePl(p.m, run == 3);
        break;
      case 'D':
        if (run <= 2) {
          r += Pad(p.d, static_cast<int>(run));
        } else if (run <= 4) {
          r += TdtTools(p.date).ToDayOfWeekNamePl(run == 3);
        } else if (!nested) {
          r += FormatPattern(rs.shortDateFormat, p, true);
        }
        break;
      case 'H': {
        int h = p.h;
        // Maps 0 to 12, 12 to 12 and 13 to 1, as a 12-hour clock shows them.
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        r += Pad(h, run == 1 ? 1 : 2);
        break;
      }
      case 'N':
        r += Pad(p.n, run == 1 ? 1 : 2);
        break;
      case 'S':
        r += Pad(p.s, run == 1 ? 1 : 2);
        break;
      case 'Z':
        // Seven milliseconds give "007" for three or more letters, but "7" for one or two.
        r += Pad(p.ms, run >= 3 ? 3 : 1);
        break;
      case 'C':
        if (!nested) r += DefaultDateTime(p);
        break;
      case 'T':
        if (!nested) {
          r += run == 1 ? Pad(p.h, 2) + rs.timeSeparator + Pad(p.n, 2)
                        : FormatPattern(rs.longTimeFormat, p, true);
        }
        break;
      case '/':
        r.append(run, rs.dateSeparator);
        break;
      case ':':
        r.append(run, rs.timeSeparator);
        break;
      default:
        r.append(run, c);
        break;
    }
    // "m" right after an hour (separators between) is the minute.
    if (u == 'H') afterHour = true;
    else if (u >= 'A' && u <= 'Z') afterHour = false;
    i += run;
  }
  return r;
}

// The order of day, month and year in a short date format.
enum class DateOrder { DMY, MDY, YMD };

// The first day, month or year letter outside quotes decides; "r" counts as a year letter, as in
// Short4YFormat. A format with none of them falls back to day first.
DateOrder OrderOf(const std::string& format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    char u = Upper(format[i]);
    if (format[i] == '\'' || format[i] == '"') {
      std::size_t end = format.find(format[i], i + 1);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (u == 'D') return DateOrder::DMY;
    if (u == 'M') return DateOrder::MDY;
    if (u == 'Y' || u == 'R') return DateOrder::YMD;
  }
  return DateOrder::DMY;
}

int CurrentYear() { return platform::env().Now().year; }

// Two-digit years fall into the 100 years that end 50 years from now.
int WidenYear(int y) {
  // With 2024 as the current year the window starts at 1974: 74 gives 1974, while 73 gives 1973,
  // which is below the window and moves up to 2073.
  int window = CurrentYear() - 50;
  y += window / 100 * 100;
  if (y < window) y += 100;
  return y;
}

// The short-date reader: two or three numbers of 1 to 4 digits between date
// separators in the system order, blanks around; the year is the current
// one when left out.
bool ScanShortDate(const std::string& text, double& value) {
  const rtl::FormatSettings& rs = rtl::Regional();
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  int nums[3] = {0, 0, 0};
  std::size_t lens[3] = {0, 0, 0};
  int count = 0;
  blanks();
  while (count < 3) {
    std::size_t start = i;
    int v = 0;
    while (i < text.size() && IsDigit(text[i]) && i - start < 4) v = v * 10 + (text[i++] - '0');
    // Also catches a separator with nothing after it, so "12.05." fails when the separator is ".".
    if (i == start) return false;
    nums[count] = v;
    lens[count] = i - start;
    ++count;
    blanks();
    if (count < 3 && i < text.size() && text[i] == rs.dateSeparator) {
      ++i;
      blanks();
      continue;
    }
    break;
  }
  // Leftover text fails here, such as a fifth digit of a number, a foreign separator or a fourth
  // number.
  if (i != text.size() || count < 2) return false;
  int y = 0, m = 0, d = 0;
  bool yearGiven = count == 3;
  // The number of digits typed, not the value, decides whether a year is widened: "05" goes
  // through WidenYear, while "0005" stays year 5.
  std::size_t yearLen = 4;
  switch (OrderOf(rs.shortDateFormat)) {
    case DateOrder::MDY:
      m = nums[0], d = nums[1], y = nums[2], yearLen = lens[2];
      break;
    case DateOrder::YMD:
      // With the year left out, the two numbers are month and day, so they move one place forward.
      if (yearGiven) y = nums[0], m = nums[1], d = nums[2], yearLen = lens[0];
      else m = nums[0], d = nums[1];
      break;
    default:
      d = nums[0], m = nums[1], y = nums[2], yearLen = lens[2];
      break;
  }
  // February 29 without a year therefore passes only when the current year is a leap year.
  if (!yearGiven) y = CurrentYear();
  else if (yearLen <= 2) y = WidenYear(y);
  if (!ValidDate(y, m, d)) return false;
  value = EncodeDate(y, m, d);
  return true;
}

const char kTimeMessage[] = "[TdtTools] Błąd wprowadzania czasu. Poprawny format: HH:MM[:SS[.mmm]]";
const char kDateMessage[] = "[TdtTools] Błąd wprowadzania daty. Poprawny format: ";

// hh:mm[:ss[:mmm]] after the other separators became ":".
bool ScanTime(const std::string& text, double& value) {
  std::string t = TxTools(text).AnyChar2Char(";.,/\\|", ':');
  std::size_t i = 0;
  int parts[4] = {0, 0, 0, 0};
  // Largest digit count of each field; fewer are accepted. The last field is a plain millisecond
  // count, so "12:30:15.5" means 5 ms, not half a second.
  static const std::size_t widths[4] = {2, 2, 2, 3};
  int count = 0;
  while (count < 4) {
    std::size_t start = i;
    int v = 0;
    while (i < t.size() && IsDigit(t[i]) && i - start < widths[count]) v = v * 10 + (t[i++] - '0');
    if (i == start) return false;
    parts[count++] = v;
    if (i >= t.size()) break;
    // After two digits of an hour a third one is not ":", so "123:00" fails here. So does anything
    // that follows the milliseconds.
    if (t[i] != ':' || count == 4) return false;
    ++i;
  }
  if (i != t.size() || count < 2) return false;
  if (!ValidTime(parts[0], parts[1], parts[2], parts[3])) return false;
  value = EncodeTime(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

void ReadTime(const std::string& text, double& value) {
  if (!ScanTime(text, value)) Fail(kTimeMessage);
}

void ReadDate(const std::string& text, bool fourDigitYear, double& value) {
  const rtl::FormatSettings& rs = rtl::Regional();
  std::string message =
      kDateMessage + (fourDigitYear ? TdtTools::Short4YFormat() : rs.shortDateFormat);
  // Bringing the usual separators to the system one lets a date typed with "-" or "/" be read
  // under any system separator.
  std::string t = TxTools(text).AnyChar2Char(".-/,", rs.dateSeparator);
  if (fourDigitYear) {
    // Asks for four digits in a row somewhere in the text. This turns down two-digit years and
    // dates without a year, both of which ScanShortDate would accept.
    bool run = false;
    for (std::size_t i = 0, n = 0; i < t.size() && !run; ++i) {
      n = IsDigit(t[i]) ? n + 1 : 0;
      run = n >= 4;
    }
    if (!run) Fail(message);
  }
  if (!ScanShortDate(t, value)) Fail(message);
}

void ReadCompileDate(const std::string& text, double& value) {
  const char message[] = "[TdtTools] Błąd formatu daty";
  std::vector<std::string> w = Words(text, " \t\r\n");
  // Guarantees that w[0] to w[2] exist. Missing words are empty and fail the checks below; words
  // after the third are ignored.
  w.resize(std::max<std::size_t>(w.size(), 3));
  std::string mon = rtl::UpperCase(w[0]);
  static const struct {
    const char* prefix;
    int month;
  } months[] = {{"JA", 1}, {"F", 2},  {"MAR", 3}, {"AP", 4}, {"MAY", 5}, {"JUN", 6},
                {"JUL", 7}, {"AU", 8}, {"S", 9},   {"O", 10}, {"N", 11},  {"D", 12}};
  int m = 0;
  // Each prefix is just long enough to tell the months apart, and the letters after it are not
  // checked. "MA" alone matches neither March nor May and leaves m at 0, which fails.
  for (const auto& e : months) {
    if (mon.compare(0, std::strlen(e.prefix), e.prefix) == 0) {
      m = e.month;
      break;
    }
  }
  int d = 0, y = 0;
  // Clears a partly read number, so "12x" is refused and not taken as day 12.
  if (!ReadDigits(w[1], d)) d = 0;
  if (!ReadDigits(w[2], y)) y = 0;
  if (m == 0 || d < 1 || d > 31 || y < 1900 || !ValidDate(y, m, d)) Fail(message);
  value = EncodeDate(y, m, d);
}

void ReadDateLN(const std::string& text, double& value) {
  const char message[] = "[TdtTools] Błąd wprowadzania daty. Poprawny format: YYYY-MM-DD";
  std::string t = rtl::Trim(TxTools(text).AnyChar2Char("-_=+.,/\\|", ' '));
  std::vector<std::string> w = Words(t, " ");
  // Left unset because the test below either fills all three or raises. Words after the third are
  // ignored, so a time behind the date does no harm.
  int y, m, d;
  if (w.size() < 3 || !ReadDigits(w[0], y) || !ReadDigits(w[1], m) || !ReadDigits(w[2], d))
    Fail(message);
  // A fixed split, unlike the moving window of WidenYear: 69 gives 2069 and 70 gives 1970. Years
  // 100 to 1899 are refused below.
  if (y >= 0 && y <= 69) y += 2000;
  else if (y >= 70 && y <= 99) y += 1900;
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31 || !ValidDate(y, m, d)) Fail(message);
  value = EncodeDate(y, m, d);
}

void ReadCompressed(const std::string& text, double& value) {
  const char message[] =
      "[TdtTools] Błąd wprowadzania daty i czasu. Poprawny format: YYYYMMDDHHNNSSmmm";
  // Text before the first digit is skipped; the fields are then found by fixed offsets from i.
  std::size_t i = 0;
  while (i < text.size() && !IsDigit(text[i])) ++i;
  int y, m, d;
  if (!DigitsAt(text, i, 4, y) || !DigitsAt(text, i + 4, 2, m) || !DigitsAt(text, i + 6, 2, d) ||
      !ValidDate(y, m, d))
    Fail(message);
  double v = EncodeDate(y, m, d);
  int h, n;
  // The time counts only when both hour and minute can be read; otherwise the result is the date
  // at midnight. Missing seconds or an incomplete millisecond field become 0, but a readable time
  // out of range, such as hour 25, raises the error.
  if (DigitsAt(text, i + 8, 2, h) && DigitsAt(text, i + 10, 2, n)) {
    int s = 0, ms = 0;
    if (DigitsAt(text, i + 12, 2, s)) {
      if (!DigitsAt(text, i + 14, 3, ms)) ms = 0;
    } else {
      s = 0;
    }
    if (!ValidTime(h, n, s, ms)) Fail(message);
    v = Combine(v, EncodeTime(h, n, s, ms));
  }
  value = v;
}

// Date words then an optional time word, blanks and tabs between.
void ReadDateAndTime(const std::string& text, bool fourDigitYear, bool timeAlone, double& value) {
  std::vector<std::string> w = Words(rtl::Trim(text), " \t");
  if (w.size() == 1) {
    // Time is tried first. It cannot swallow a date with a four-digit year, because no time field
    // takes more than three digits: "12.05.2024" stops after "12.05.20" and goes on to the date
    // reader.
    if (timeAlone && ScanTime(w[0], value)) return;
    ReadDate(w[0], fourDigitYear, value);
    return;
  }
  // Blanks around the separators also split a date into more words. ReadDate gets the whole text
  // and accepts such blanks, while an empty text fails there.
  if (w.size() != 2) {
    ReadDate(rtl::Trim(text), fourDigitYear, value);  // raises the date message
    return;
  }
  double date = 0, time = 0;
  ReadDate(w[0], fourDigitYear, date);
  ReadTime(w[1], time);
  value = Combine(date, time);
}

}  // namespace

TdtTools::TdtTools() {
  platform::LocalTime t = platform::env().Now();
  double v = 0;
  // A clock reading that does not pass the checks, such as second 60, gives day 0 at midnight
  // instead of an exception.
  if (!TryEncodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, v)) v = 0;
  v_ = v;
}

// Returns false on any part out of range and leaves value untouched.
bool TdtTools::TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                 int millisecond, double& value) {
  if (!ValidDate(year, month, day) || !ValidTime(hour, minute, second, millisecond)) return false;
  value = Combine(EncodeDate(year, month, day), EncodeTime(hour, minute, second, millisecond));
  return true;
}

// Returns false for a value outside years 1..9999 and then leaves all the outputs as they were.
bool TdtTools::Decode(int& year, int& month, int& day, int& hour, int& minute, int& second,
                      int& millisecond) const {
  const std::optional<Parts> p = PartsOf(v_);
  if (!p) return false;
  year = p->y, month = p->m, day = p->d;
  hour = p->h, minute = p->n, second = p->s, millisecond = p->ms;
  return true;
}

TdtTools& TdtTools::FromString(const std::string& text, TdtFormat f) {
  // The readers fill a local value, so when one of them throws, the object keeps its old date.
  double v = 0;
  switch (f) {
    case fmtDate:
      ReadDate(text, false, v);
      break;
    case fmt4YDate:
      ReadDate(text, true, v);
      break;
    // All three share one reader, so seconds and milliseconds are optional whichever is asked for.
    // The result has day 0 as its date.
    case fmtTimeHM:
    case fmtTimeHMS:
    case fmtTimeHMSms:
      ReadTime(text, v);
      break;
    case fmtDateTime:
      ReadDateAndTime(text, false, false, v);
      break;
    case fmt4YDateTime:
      ReadDateAndTime(text, true, true, v);
      break;
    case fmtCompileDate:
      ReadCompileDate(text, v);
      break;
    case fmtDateLN:
      ReadDateLN(text, v);
      break;
    case fmtDateTimeCompressed:
      ReadCompressed(text, v);
      break;
    default:
      Fail("[TdtTools] Konwersja według formatu " + std::to_string(static_cast<int>(f)) +
           " nie jest obsługiwana");
  }
  v_ = v;
  return *this;
}

std::string TdtTools::ToString(TdtFormat f) const {
  int code = static_cast<int>(f);
  // Tested on the number, since a cast can put any integer into the enum. Adding a format means
  // raising this limit as well as adding a case.
  if (code < 0 || code > 13)
    Fail("[TdtTools] Format wyświetlania " + std::to_string(code) + " nie jest obsługiwany");
  const std::optional<Parts> parts = PartsOf(v_);
  if (!parts) Fail("[TdtTools] Błąd tworzenia formatu daty");
  const Parts& p = *parts;
  const rtl::FormatSettings& rs = rtl::Regional();
  // Uses a fixed ":", not the system separator, so the formats built on it read the same on every
  // system.
  auto hms = [&] { return Pad(p.h, 2) + ":" + Pad(p.n, 2) + ":" + Pad(p.s, 2); };
  switch (f) {
    case fmtDate:
      return FormatPattern(rs.shortDateFormat, p, false);
    case fmt4YDate:
      return FormatPattern(Short4YFormat(), p, false);
    case fmtTime:
      return FormatPattern(rs.longTimeFormat, p, false);
    case fmtTimeHM:
      return Pad(p.h, 2) + ":" + Pad(p.n, 2);
    case fmtTimeHMS:
      return hms();
    case fmtTimeHMSms:
      return hms() + "." + Pad(p.ms, 3);
    case fmtDateTime:
      return DefaultDateTime(p);
    case fmt4YDateTime:
      return FormatPattern(Short4YFormat(), p, false) + " " +
             FormatPattern(rs.longTimeFormat, p, false);
    case fmtASE11:
    case fmtSQLAnyDateTime:
      return Pad(p.y, 4) + "/" + Pad(p.m, 2) + "/" + Pad(p.d, 2) + " " + hms();
    case fmtSQLAnyDate:
      return Pad(p.y, 4) + "/" + Pad(p.m, 2) + "/" + Pad(p.d, 2);
    case fmtCompileDate:
      return std::string(kEnglishMonths[p.m - 1]) + " " + std::to_string(p.d) + " " +
             std::to_string(p.y);
    case fmtDateLN:
      return std::to_string(p.y) + "-" + Pad(p.m, 2) + "-" + Pad(p.d, 2);
    case fmtDateTimeCompressed:
      // Seventeen digits with every field padded, which the fixed offsets in ReadCompressed depend
      // on.
      return Pad(p.y, 4) + Pad(p.m, 2) + Pad(p.d, 2) + Pad(p.h, 2) + Pad(p.n, 2) + Pad(p.s, 2) +
             Pad(p.ms, 3);
  }
  return "";
}

std::string TdtTools::ToDBField(TdtFormat f) const { return TxTools(ToString(f)).ToDBField(-1); }

double TdtTools::Date() const {
  const std::optional<Parts> p = PartsOf(v_);
  // Going through PartsOf keeps the date in step with the rounded time: 1.9999999999 gives 2,
  // where trunc alone would give 1. Trunc serves only values outside the range.
  return p ? p->date : std::trunc(v_);
}

double TdtTools::Time() const {
  const std::optional<Parts> p = PartsOf(v_);
  // The time is rounded to whole milliseconds and not negative, even before day 0: -1.75 gives
  // 0.75. Values outside the range give 0.
  return p ? EncodeTime(p->h, p->n, p->s, p->ms) : 0;
}

int TdtTools::DayOfWeekPl() const {
  const std::optional<Parts> p = PartsOf(v_);
  if (!p) return 0;
  // Monday is 1 and Sunday 7; day 0 gives 5 + 1 = 6. The second modulo handles negative days: for
  // day -6, -1 % 7 is -1 in C++, and adding 7 makes it 6, so the result is 7.
  long long day = static_cast<long long>(p->date);
  // Day 0, 1899-12-30, was a Saturday.
  return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

double TdtTools::FirstMondayOfYear(int year) {
  if (year < 1 || year > 9999) return 0;
  double jan1 = EncodeDate(year, 1, 1);
  int dow = TdtTools(jan1).DayOfWeekPl();
  // January 1, 2025 was a Wednesday, day 3, so 8 - 3 = 5 days lead to Monday, January 6.
  return jan1 + (dow == 1 ? 0 : 8 - dow);
}

// Week 1 starts on the first Monday of the year, which differs from ISO 8601 numbering. Returns 0
// for a value outside the range.
int TdtTools::WeekOfYearPl(bool& previousYear) const {
  previousYear = false;
  const std::optional<Parts> p = PartsOf(v_);
  if (!p) return 0;
  double m = FirstMondayOfYear(p->y);
  if (p->date < m) {
    previousYear = true;
    // Days before the first Monday continue the last week of the year before: January 3, 2025 is
    // 368 days after January 1, 2024, so 368 / 7 gives 52 and the week is 53. Year 0 is not asked
    // for, because 0001-01-01 is itself a Monday.
    m = FirstMondayOfYear(p->y - 1);
  }
  return static_cast<int>((p->date - m) / 7) + 1;
}

std::string TdtTools::DayOfWeekNamePl(int day, bool shortName) {
  static const char* const full[] = {"poniedziałek", "wtorek", "środa",   "czwartek",
                                     "piątek",       "sobota", "niedziela"};
  static const char* const brief[] = {"pn", "wt", "śr", "cz", "pt", "sb", "nd"};
  // A day outside 1..7, including the 0 that DayOfWeekPl returns for a bad value, gives an empty
  // name.
  if (day < 1 || day > 7) return "";
  return shortName ? brief[day - 1] : full[day - 1];
}

// Gives the nominative form, and an empty text for a month outside 1..12.
std::string TdtTools::MonthNamePl(int month, bool shortName) {
  static const char* const full[] = {"styczeń", "luty",     "marzec",   "kwiecień",
                                     "maj",     "czerwiec", "lipiec",   "sierpień",
                                     "wrzesień", "październik", "listopad", "grudzień"};
  static const char* const brief[] = {"sty", "lut", "mar", "kwi", "maj", "cze",
                                      "lip", "sie", "wrz", "paź", "lis", "gru"};
  if (month < 1 || month > 12) return "";
  return shortName ? brief[month - 1] : full[month - 1];
}

std::string TdtTools::ToDayOfWeekNamePl(bool shortName) const {
  return PartsOf(v_) ? DayOfWeekNamePl(DayOfWeekPl(), shortName) : "";
}

std::string TdtTools::ToMonthNamePl(bool shortName) const {
  const std::optional<Parts> p = PartsOf(v_);
  return p ? MonthNamePl(p->m, shortName) : "";
}

int TdtTools::DateCompare(double other) const {
  // Both sides go through Date(), so times of day do not matter: two moments of the same day
  // compare as 0.
  double a = Date(), b = TdtTools(other).Date();
  return a > b ? 1 : a < b ? -1 : 0;
}

std::string TdtTools::Short4YFormat() {
  const std::string& f = rtl::Regional().shortDateFormat;
  std::string r;
  bool yearDone = false;
  for (char c : f) {
    if (c == 'y' || c == 'Y' || c == 'r' || c == 'R') {
      // The first year letter becomes four of the same letter and later ones are dropped, so
      // "dd.mm.yy" gives "dd.mm.yyyy" and a format that already has four stays the same.
      if (!yearDone) r.append(4, c);
      yearDone = true;
    } else {
      r += c;
    }
  }
  return r;
}
