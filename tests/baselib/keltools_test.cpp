/*
 * Tests number, date-time and text tools by running tables of input and expected output through
 * them. Number and date readers and printers depend on process-wide regional settings, so the
 * tests that rely on them install their own through a guard that puts the old ones back. Readers
 * that refuse are checked twice: by the exact message raised and, in several tests, by the old
 * value staying in the object. Most date expectations are built by one encoder, whose results are
 * pinned first to literal day numbers. A random test then feeds the same texts to many readers and
 * checks that print and read agree. Tests touching the clock or folders go through the platform
 * environment, which can be replaced for a scope.
 */
#include "baselib/keltools.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "platform/platform.h"
#include "rtl/component.h"
#include "rtl/exception.h"
#include "rtl/regional.h"
#include "rtl/sysutils.h"
#include "support/fake_env.h"
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::MessageOf;

// Fixed regional settings for the length of a test.
struct RegionalGuard {
  // The member initialiser copies the old settings before the body replaces them, so the order
  // matters. Guards may nest: destructors run in reverse order, so an inner guard gives the outer
  // one's settings back. An early return from a failed ASSERT also restores them.
  explicit RegionalGuard(const rtl::FormatSettings& s) : saved(rtl::Regional()) { rtl::SetRegional(s); }
  ~RegionalGuard() { rtl::SetRegional(saved); }
  rtl::FormatSettings saved;
};

// The time format and time separator are the same for all callers; date format, date separator and
// decimal separator are what the tests vary.
rtl::FormatSettings Settings(const char* date, char dateSep, char decimalSep) {
  rtl::FormatSettings s;
  s.shortDateFormat = date;
  s.longTimeFormat = "hh:nn:ss";
  s.dateSeparator = dateSep;
  s.timeSeparator = ':';
  s.decimalSeparator = decimalSep;
  return s;
}

// The decimal separator here is a comma, so texts with a point in tests using these settings show
// that the reader does not depend on the regional sign alone.
rtl::FormatSettings Polish() { return Settings("yyyy-mm-dd", '-', ','); }

// Expected dates in the other tests come from here, so DayNumbersAndParts, which compares the
// encoder with plain numbers, has to hold before their results mean much. A refused date is
// recorded as a failure but does not stop the test; the caller goes on with whatever v holds.
double At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  double v = 0;
  EXPECT_TRUE(TdtTools::TryEncodeDateTime(y, m, d, h, n, s, ms, v)) << y << "-" << m << "-" << d;
  return v;
}

// Turns a value into 17 digits, YYYYMMDDHHNNSSmmm, so that comparisons are exact to the
// millisecond and a failure shows a readable date instead of a fraction of a day.
std::string Stamp(double v) { return TdtTools(v).ToString(fmtDateTimeCompressed); }

// Both number classes raise these texts: the extended reader is expected to report under the
// [TfTools] prefix too.
const char kNumberError[] = "[TfTools] Błąd wprowadzania wartości liczbowej";
const char kNegativeError[] = "[TfTools] Wprowadzona wartość liczbowa jest ujemna";

// ---------------------------------------------------------------- decimals

TEST(TfToolsTest, FromStringAcceptsBothSeparatorsAndRounds) {
  // Runs the whole table under each regional separator, since a comma and a point must both be
  // read whichever of them is in force.
  for (char sep : {',', '.'}) {
    RegionalGuard g(Settings("yyyy-mm-dd", '-', sep));
    // The flag says whether a negative result is allowed; "-0" passes without it because zero is
    // not negative. Decimals above 12 act as 12, so 0.1234567890123456 read with 20 gives
    // 0.123456789012. Halves go up in size: "2.5" with 0 decimals gives 3. Outer blanks are
    // dropped, and a digit may be missing on one side of the separator.
    struct Case {
      const char* text;
      int decimals;
      bool negative;
      double value;
    } cases[] = {
        {"12,345", 10, false, 12.345}, {"12.345", 10, false, 12.345}, {" 7 ", 10, false, 7},
        {"-2.5", 10, true, -2.5},      {"1.23456", 2, false, 1.23},   {"1.235", 2, false, 1.24},
        {"1e3", 0, false, 1000},       {".5", 3, false, 0.5},         {"5.", 3, false, 5},
        {"+4", 0, false, 4},           {"2.5", 0, false, 3},          {"0.1234567890123456", 20, false, 0.123456789012},
        {"-0", 0, false, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " sep " + sep);
      EXPECT_DOUBLE_EQ(TfTools().FromString(c.text, c.decimals, c.negative).Value(), c.value);
      // The comparison is exact on purpose: the extended reader must give the very value the
      // double reader gives, even where a long double could lie closer to the text. FromDBField
      // differs here and keeps the extra bits.
      EXPECT_EQ(TxfTools().FromString(c.text, c.decimals, c.negative).Value(),
                static_cast<long double>(TfTools().FromString(c.text, c.decimals, c.negative).Value()));
    }
  }
}

TEST(TfToolsTest, FromStringRefusesWithMessages) {
  RegionalGuard g(Polish());
  // Malformed text and a forbidden sign have separate messages: "-1" is a good number refused for
  // its sign alone. Thousands separators and inner blanks are refused, though outer blanks are
  // not. "1e999" does not fit a double and is an input error instead of becoming infinity.
  struct Case {
    const char* text;
    bool negative;
    const char* message;
  } cases[] = {
      {"1.234,5", true, kNumberError}, {"", true, kNumberError},     {"abc", true, kNumberError},
      {"1 000", true, kNumberError},   {"12a", true, kNumberError},  {"--1", true, kNumberError},
      {"1e", true, kNumberError},      {"1e999", true, kNumberError}, {".", true, kNumberError},
      {"-", true, kNumberError},       {"-1", false, kNegativeError}, {"-0.001", false, kNegativeError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from 42 shows that a refused text leaves the old value in place.
    TfTools f(42);
    EXPECT_EQ(MessageOf([&] { f.FromString(c.text, 10, c.negative); }), c.message);
    EXPECT_EQ(f.Value(), 42);
    EXPECT_EQ(MessageOf([&] { TxfTools().FromString(c.text, 10, c.negative); }), c.message);
  }
}

TEST(TfToolsTest, RoundsHalfAwayFromZeroWithTolerance) {
  // Down and up mean towards minus and plus infinity, not towards and away from zero: -2.5 gives
  // -3 down and -2 up. Only the half test of Round has the tolerance, so 2.4999999999999 rounds to
  // 3 while its RoundDown stays 2. Negative decimals work left of the point: 1234.5 at -2 gives
  // 1200, or 1300 up. Requests above 12 decimals give 12.
  struct Case {
    double value;
    int decimals;
    double round, down, up;
  } cases[] = {
      {2.5, 0, 3, 2, 3},
      {-2.5, 0, -3, -3, -2},
      {2.4999999999999, 0, 3, 2, 3},  // short of the half by less than the tolerance
      {2.4999999, 0, 2, 2, 3},        // short of it by more
      {1.005, 2, 1.01, 1.0, 1.01},    // 1.00499999... in binary
      {1234.5, -2, 1200, 1200, 1300},
      {-0.4, 0, 0, -1, 0},
      {0, 3, 0, 0, 0},
      {2.56, 1, 2.6, 2.5, 2.6},
      {1.23456789012345, 20, 1.234567890123, 1.234567890123, 1.234567890124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TfTools f(c.value);
    EXPECT_DOUBLE_EQ(f.Round(c.decimals), c.round);
    EXPECT_DOUBLE_EQ(f.RoundDown(c.decimals), c.down);
    EXPECT_DOUBLE_EQ(f.RoundUp(c.decimals), c.up);
    TxfTools x(c.value);
    // The expected figures are doubles, and a decimal such as 1.01 has a slightly different
    // nearest value in extended precision, so these comparisons need a margin.
    EXPECT_NEAR(static_cast<double>(x.Round(c.decimals)), c.round, 1e-12);
    EXPECT_NEAR(static_cast<double>(x.RoundDown(c.decimals)), c.down, 1e-12);
    EXPECT_NEAR(static_cast<double>(x.RoundUp(c.decimals)), c.up, 1e-12);
  }
  // EXPECT_DOUBLE_EQ takes -0 and 0 as equal, so the table cannot tell them apart. The sign bit is
  // checked here because a negative zero could print with a minus.
  EXPECT_FALSE(std::signbit(TfTools(-0.4).Round(0)));
  EXPECT_EQ(TfTools(2.5).Value(), 2.5);  // rounding leaves the object alone
}

// A value too large to carry the decimals rounds to itself, not to
// infinity, in double and in extended precision and in the text reader.
TEST(TfToolsTest, HugeValuesRoundToThemselves) {
  // Each row would overflow if simply scaled by its power of ten: 1e297 times 10^12 is 1e309,
  // above the largest double of about 1.8e308. The results are compared exactly, since such a
  // value has no decimals to lose.
  struct Case {
    double value;
    int decimals;
  } cases[] = {
      {1e297, 12}, {-1e297, 12}, {1.7e308, 1}, {DBL_MAX, 12}, {-DBL_MAX, 3}, {1e300, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
    TfTools f(c.value);
    EXPECT_EQ(f.Round(c.decimals), c.value);
    EXPECT_EQ(f.RoundDown(c.decimals), c.value);
    EXPECT_EQ(f.RoundUp(c.decimals), c.value);
  }
  // The same limit for long double: in the 80-bit format the maximum is about 1.19e4932, so 1e4930
  // cannot be multiplied by 10^12. These literals need a long double with a wider range than
  // double.
  for (long double v : {1e4930L, -LDBL_MAX, LDBL_MAX}) {
    SCOPED_TRACE(static_cast<double>(v));
    TxfTools x(v);
    EXPECT_EQ(x.Round(12), v);
    EXPECT_EQ(x.RoundDown(3), v);
    EXPECT_EQ(x.RoundUp(1), v);
  }
  RegionalGuard g(Polish());
  // Reading rounds to the requested decimals as well, so it meets the same overflow: 1e297 at 12
  // decimals and 1.5e300 at 10 both pass the double range when scaled. The expected extended value
  // is the double -1.5e300 widened, in line with the reader test above.
  EXPECT_EQ(TfTools().FromString("1e297", 12, false).Value(), 1e297);
  EXPECT_EQ(TxfTools().FromString("-1,5e300", 10, true).Value(), static_cast<long double>(-1.5e300));
  // Infinity stays what it is.
  EXPECT_TRUE(std::isinf(TfTools(HUGE_VAL).Round(2)));
}

TEST(TxfToolsTest, HoldsAndPrintsExtendedPrecision) {
  RegionalGuard g(Polish());
  // 2^60 + 1 needs 61 bits: a double loses the 1, the extended keeps it.
  long double big = 1152921504606846977.0L;
  TxfTools x(big);
  EXPECT_EQ(x.Value(), big);
  EXPECT_EQ(x.ToString(0, 0), "1152921504606846977");
  EXPECT_EQ(x.Round(0), big);
  // The database reader keeps all 61 bits, so it must not pass through a double on the way.
  EXPECT_EQ(TxfTools().FromDBField("1152921504606846977").Value(), big);
}

// The two numbers are the least and the most decimals printed. Trailing zeros go until the minimum
// is reached, so 2 with 2 and 4 prints two zeros. When the minimum is above the maximum, the
// maximum wins: 2 with 5 and 3 prints three. The text is limited to 50 characters, which for 1e300
// leaves the first 50 of its 301 digits.
TEST(TfToolsTest, ToStringTrimsDecimals) {
  for (char sep : {',', '.'}) {
    RegionalGuard g(Settings("yyyy-mm-dd", '-', sep));
    const std::string s(1, sep);
    struct Case {
      double value;
      int min, max;
      std::string text;
    } cases[] = {
        {1.5, 0, 12, "1" + s + "5"},  {2, 0, 12, "2"},           {2, 2, 4, "2" + s + "00"},
        {1.23456, 0, 2, "1" + s + "23"}, {-0.5, 0, 1, "-0" + s + "5"}, {100, 0, 0, "100"},
        {2, 5, 3, "2" + s + "000"},   {3.10, 0, 20, "3" + s + "1"},
        {1e300, 0, 2, "10000000000000000525047602552044202487044685811081"},  // cut, no fraction left
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(TfTools(c.value).ToString(c.min, c.max), c.text);
      EXPECT_EQ(TxfTools(c.value).ToString(c.min, c.max), c.text);
      // The database form uses a point whatever the regional separator is, so its expected text is
      // the regional one with that single sign replaced.
      std::string db = c.text;
      for (char& ch : db)
        if (ch == sep) ch = '.';
      EXPECT_EQ(TfTools(c.value).ToDBField(c.min, c.max), db);
      EXPECT_EQ(TxfTools(c.value).ToDBField(c.min, c.max), db);
    }
  }
}

// Here the regional separator is neither comma nor point, which shows that the database reader
// takes all three: "3,25", ".5" and "0;75" are all numbers.
TEST(TfToolsTest, FromDBFieldReadsTheLeadingNumberAndNeverRaises) {
  RegionalGuard g(Settings("yyyy-mm-dd", '-', ';'));
  // Reading stops at the first character that cannot continue the number: "1.2.3" gives 1.2 and
  // "12 34" gives 12. Blanks are skipped before the sign and also after it, so "- 4" is -4.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"  -12.5abc", -12.5}, {"+\t3,25", 3.25}, {"abc", 0},     {"", 0},      {"1.2.3", 1.2},
      {"-", 0},              {"7x", 7},         {"0;75", 0.75}, {"x12", 0},   {".5", 0.5},
      {"- 4", -4},           {"12 34", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The starting 9 shows that a text without a number sets the value to 0. This is the reverse
    // of FromString, which raises and keeps the old value.
    TfTools f(9);
    EXPECT_DOUBLE_EQ(f.FromDBField(c.text).Value(), c.value);
    EXPECT_NEAR(static_cast<double>(TxfTools(9).FromDBField(c.text).Value()), c.value, 1e-15);
  }
}

// -------------------------------------------------------------- date-times

TEST(TdtToolsTest, DayNumbersAndParts) {
  // Day 0 is 1899-12-30, which makes 1900-01-01 day 2. These literal numbers are what ties the
  // dates built by At in the rest of the tests to a fixed scale.
  EXPECT_EQ(At(1899, 12, 30), 0);
  EXPECT_EQ(At(1900, 1, 1), 2);
  EXPECT_EQ(At(2001, 5, 6), 37017);
  EXPECT_EQ(At(1, 1, 1), -693593);
  EXPECT_EQ(At(9999, 12, 31), 2958465);
  EXPECT_DOUBLE_EQ(At(2001, 5, 6, 12), 37017.5);
  EXPECT_DOUBLE_EQ(At(1899, 12, 29, 6), -1.25);  // before day 0 the fraction still counts forward
  // Refusal is reported through the returned bool: 2001 is not a leap year, and hour 24 is outside
  // 0 to 23.
  double v;
  EXPECT_FALSE(TdtTools::TryEncodeDateTime(2001, 2, 29, 0, 0, 0, 0, v));
  EXPECT_FALSE(TdtTools::TryEncodeDateTime(2001, 1, 1, 24, 0, 0, 0, v));

  TdtTools t(At(2001, 5, 6, 7, 8, 9, 10));
  EXPECT_EQ(t.Date(), 37017);
  // A time without a date carries day 0, so it prints with the date 1899-12-30. The time-only rows
  // of the reader table expect the same prefix.
  EXPECT_EQ(Stamp(t.Time()), "18991230070809010");
  // Date drops the fraction towards zero: -1.25 becomes -1, which is 1899-12-29. Rounding down
  // would give -2 and the wrong day.
  EXPECT_EQ(Stamp(TdtTools(-1.25).Date()), "18991229000000000");
  // Only the days are compared, so 07:08 and 23:59 of one day are equal. The result is 1 when the
  // object's day is the later one and -1 when it is the earlier.
  EXPECT_EQ(t.DateCompare(At(2001, 5, 6, 23, 59)), 0);
  EXPECT_EQ(t.DateCompare(At(2001, 5, 5, 23, 59)), 1);
  EXPECT_EQ(t.DateCompare(At(2001, 5, 7)), -1);
}

TEST(TdtToolsTest, ToStringOfEveryFormat) {
  RegionalGuard g(Polish());
  const double v = At(2001, 5, 6, 7, 8, 9, 10);
  // The index is the numeric value of the format, so the order of the texts must follow the
  // enumeration, and a new format needs both an entry here and a higher loop bound.
  const char* expected[] = {
      "2001-05-06",          "2001-05-06",          "07:08:09",           "07:08",
      "07:08:09",            "07:08:09.010",        "2001-05-06 07:08:09", "2001-05-06 07:08:09",
      "2001/05/06 07:08:09", "2001/05/06",          "2001/05/06 07:08:09", "May 6 2001",
      "2001-05-06",          "20010506070809010",
  };
  for (int f = 0; f <= 13; ++f) EXPECT_EQ(TdtTools(v).ToString(TdtFormat(f)), expected[f]) << f;
  // At midnight the two date-time formats differ: fmtDateTime leaves the time out, while
  // fmt4YDateTime prints it as zeros.
  EXPECT_EQ(TdtTools(At(2001, 5, 6)).ToString(fmtDateTime), "2001-05-06");
  EXPECT_EQ(TdtTools(At(2001, 5, 6)).ToString(fmt4YDateTime), "2001-05-06 00:00:00");
  // The year is not padded to four digits in this format, so year 812 prints three.
  EXPECT_EQ(TdtTools(At(812, 1, 2)).ToString(fmtDateLN), "812-01-02");
  EXPECT_EQ(TdtTools(v).ToDBField(fmtASE11), "'2001/05/06 07:08:09'");
  EXPECT_EQ(MessageOf([&] { TdtTools(v).ToString(TdtFormat(14)); }),
            "[TdtTools] Format wyświetlania 14 nie jest obsługiwany");
  EXPECT_EQ(MessageOf([&] { TdtTools(v).ToString(TdtFormat(-1)); }),
            "[TdtTools] Format wyświetlania -1 nie jest obsługiwany");
  // An unknown format and an unprintable value have different messages. One billion days lies far
  // beyond 2958465, the last day of year 9999, and NaN is no day at all.
  for (double bad : {1e9, -1e9, std::nan("")})
    EXPECT_EQ(MessageOf([&] { TdtTools(bad).ToString(fmtDate); }), "[TdtTools] Błąd tworzenia formatu daty");
}

TEST(TdtToolsTest, RegionalFormatsWidenTheYear) {
  RegionalGuard g(Settings("dd.mm.yy", '.', ','));
  const double v = At(2001, 5, 6, 7, 8, 9);
  EXPECT_EQ(TdtTools(v).ToString(fmtDate), "06.05.01");
  EXPECT_EQ(TdtTools(v).ToString(fmt4YDate), "06.05.2001");
  EXPECT_EQ(TdtTools(v).ToString(fmt4YDateTime), "06.05.2001 07:08:09");
  // Printing with a four-digit year uses a widened format, and that must not be left behind in the
  // shared settings.
  EXPECT_EQ(rtl::Regional().shortDateFormat, "dd.mm.yy");
  // Reading follows the same settings: day first, two-digit years widened.
  EXPECT_EQ(TdtTools().FromString("6-5-01", fmtDate).Value(), At(2001, 5, 6));
  EXPECT_EQ(TdtTools().FromString("06/05/2001", fmt4YDate).Value(), At(2001, 5, 6));
  // With the widened format a two-digit year is an error, and the message names the widened
  // format. The next check reads with the short one and is refused because April has 30 days, so
  // there the short format is named.
  EXPECT_EQ(MessageOf([] { TdtTools().FromString("06.05.01", fmt4YDate); }),
            "[TdtTools] Błąd wprowadzania daty. Poprawny format: dd.mm.yyyy");
  EXPECT_EQ(MessageOf([] { TdtTools().FromString("31.04.01", fmtDate); }),
            "[TdtTools] Błąd wprowadzania daty. Poprawny format: dd.mm.yy");

  // A run of year letters grows to four of the same letter: y, Y and R all count as year letters
  // and keep their case. A format already at four, or without a year, comes back as it was.
  struct Case {
    const char* format;
    const char* widened;
  } cases[] = {{"dd.mm.yy", "dd.mm.yyyy"}, {"yy/mm/dd", "yyyy/mm/dd"}, {"d-M-Y", "d-M-YYYY"},
               {"yyyy-mm-dd", "yyyy-mm-dd"}, {"RR.mm.dd", "RRRR.mm.dd"}, {"dd.mm", "dd.mm"}};
  for (const Case& c : cases) {
    // Nested inside g: each round puts back the outer settings before the next row sets its own.
    RegionalGuard inner(Settings(c.format, '.', ','));
    EXPECT_EQ(TdtTools::Short4YFormat(), c.widened) << c.format;
  }
}

// Whatever the computer's settings are, the regional formats read back what
// they write.
TEST(TdtToolsTest, SystemSettingsReadWhatTheyWrite) {
  // Passing the current settings changes nothing at this point; the guard is here to bring them
  // back after ResetRegional has replaced them.
  RegionalGuard g(rtl::Regional());
  rtl::ResetRegional();
  // The date-time reader expects a date and a time parted by blanks. A time format with a blank
  // inside it would print a further word, so the date-time formats are skipped on such a computer.
  const bool oneWordTime = rtl::Regional().longTimeFormat.find(' ') == std::string::npos;
  for (double v : {At(2001, 5, 6, 7, 8, 9), At(2024, 12, 31, 23, 0, 0), At(1999, 1, 12, 0, 0, 1)}) {
    for (TdtFormat f : {fmtDate, fmt4YDate, fmtDateTime, fmt4YDateTime}) {
      bool withTime = f == fmtDateTime || f == fmt4YDateTime;
      if (withTime && !oneWordTime) continue;
      std::string text = TdtTools(v).ToString(f);
      // Formats without a time give back the day alone, so the expected value loses its fraction.
      // Equality is exact: encoding the parts read must give the same double as encoding the
      // original parts.
      EXPECT_EQ(TdtTools().FromString(text, f).Value(), withTime ? v : TdtTools(v).Date()) << text;
    }
  }
}

TEST(TdtToolsTest, CurrentTimeAndTwoDigitYearsFollowTheClock) {
  testing_support::FakeClockEnv clock;  // 2026-03-02 10:00:00
  // Declared after clock, so it goes out of scope first and the replaced environment is no longer
  // in force when clock is destroyed.
  platform::ScopedEnv scoped(clock);
  // The step is in milliseconds: 1234 of them move 10:00:00 to 10:00:01.234, the moment a
  // default-constructed TdtTools must then hold.
  clock.Advance(1234);
  EXPECT_EQ(Stamp(TdtTools().Value()), "20260302100001234");
  RegionalGuard g(Settings("dd.mm.yy", '.', ','));
  // Two-digit years fall in the hundred years starting 50 before the current one. With the clock
  // in 2026 that is 1976 to 2075, so 76 gives 1976 and 75 gives 2075. A single 0 is year 2000,
  // while four digits are taken as written.
  struct Case {
    const char* text;
    const char* stamp;
  } cases[] = {{"6.5", "20260506000000000"},  // no year: this year
               {"1.1.76", "19760101000000000"},
               {"1.1.75", "20750101000000000"},
               {"1.1.0", "20000101000000000"},
               {"1.1.1875", "18750101000000000"}};
  for (const Case& c : cases) EXPECT_EQ(Stamp(TdtTools().FromString(c.text, fmtDate).Value()), c.stamp) << c.text;
}

TEST(TdtToolsTest, DateReadersAcceptAndRefuse) {
  RegionalGuard g(Polish());
  // The first message names the regional date format in force, whereas the one for fmtDateLN names
  // a fixed format in capitals.
  const std::string date = "[TdtTools] Błąd wprowadzania daty. Poprawny format: yyyy-mm-dd";
  const std::string ln = "[TdtTools] Błąd wprowadzania daty. Poprawny format: YYYY-MM-DD";
  const std::string compile = "[TdtTools] Błąd formatu daty";
  const std::string time = "[TdtTools] Błąd wprowadzania czasu. Poprawny format: HH:MM[:SS[.mmm]]";
  // A number after the seconds counts milliseconds, so "7:05:03,2" ends in 002, not in two tenths.
  // A single word is tried as a time by fmt4YDateTime but not by fmtDateTime, which refuses
  // "07:08" as a date. fmtDateLN has its own fixed split for short years, 69 being 2069 and 70
  // being 1970, and it ignores text after the day. fmtCompileDate takes month names in any case
  // but needs at least three letters: "MARCH" passes and "Ma" does not.
  struct Case {
    TdtFormat format;
    const char* text;
    const char* stamp;  // expected value, or null for an error
    std::string message;
  } cases[] = {
      {fmtDate, "2024.02.29", "20240229000000000", ""},
      {fmtDate, " 2024/2/3 ", "20240203000000000", ""},
      {fmtDate, "24,2,3", "20240203000000000", ""},
      {fmtDate, "2023-02-29", nullptr, date},
      {fmtDate, "2024-02-03x", nullptr, date},
      {fmtDate, "20240-02-03", nullptr, date},
      {fmtDate, "", nullptr, date},
      {fmt4YDate, "2024-02-03", "20240203000000000", ""},
      {fmt4YDate, "24-02-03", nullptr, date},
      {fmtTimeHM, "7.5", "18991230070500000", ""},
      {fmtTimeHMS, "7:05:03,2", "18991230070503002", ""},
      {fmtTimeHMSms, "23;59|59\\999", "18991230235959999", ""},
      {fmtTimeHMSms, "7:05a", nullptr, time},
      {fmtTimeHMSms, "7", nullptr, time},
      {fmtTimeHMSms, "", nullptr, time},
      {fmtTimeHMSms, "123:00", nullptr, time},
      {fmtTimeHMSms, "7:60", nullptr, time},
      {fmtTimeHMSms, "24:00", nullptr, time},
      {fmtTimeHMSms, "7:05:03:1234", nullptr, time},
      {fmtTimeHMSms, "7::5", nullptr, time},
      {fmtTimeHMSms, "7:05:", nullptr, time},
      {fmt4YDateTime, " 2001-05-06 \t 07:08:09.010 ", "20010506070809010", ""},
      {fmt4YDateTime, "07:08", "18991230070800000", ""},
      {fmt4YDateTime, "2001-05-06", "20010506000000000", ""},
      {fmt4YDateTime, "2001-05-06 7:99", nullptr, time},
      {fmt4YDateTime, "01-05-06 7:08", nullptr, "[TdtTools] Błąd wprowadzania daty. Poprawny format: yyyy-mm-dd"},
      {fmt4YDateTime, "a b c", nullptr, date},
      {fmtDateTime, "2001-05-06 07:08", "20010506070800000", ""},
      {fmtDateTime, "07:08", nullptr, date},
      {fmtCompileDate, "Jan 5 2001", "20010105000000000", ""},
      {fmtCompileDate, "sep 30 1999", "19990930000000000", ""},
      {fmtCompileDate, "MARCH\t1\r\n2000", "20000301000000000", ""},
      {fmtCompileDate, "Xyz 1 2000", nullptr, compile},
      {fmtCompileDate, "Ma 1 2000", nullptr, compile},
      {fmtCompileDate, "Feb 30 2000", nullptr, compile},
      {fmtCompileDate, "Jan 1 1899", nullptr, compile},
      {fmtCompileDate, "Jan x 2000", nullptr, compile},
      {fmtCompileDate, "Jan", nullptr, compile},
      {fmtDateLN, "69/1/2", "20690102000000000", ""},
      {fmtDateLN, "70-1-2", "19700102000000000", ""},
      {fmtDateLN, " 2024_02=29+extra", "20240229000000000", ""},
      {fmtDateLN, "2023-02-29", nullptr, ln},
      {fmtDateLN, "1899-1-1", nullptr, ln},
      {fmtDateLN, "100-1-1", nullptr, ln},
      {fmtDateLN, "2024-13-01", nullptr, ln},
      {fmtDateLN, "2024-1", nullptr, ln},
      {fmtDateLN, "a-b-c", nullptr, ln},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " '" + c.text + "'");
    // The starting value of 123 lets the error rows show that a refused text does not touch the
    // object, even when its date part was good and the time was not.
    TdtTools t(123.0);
    if (c.stamp) {
      EXPECT_EQ(Stamp(t.FromString(c.text, c.format).Value()), c.stamp);
    } else {
      EXPECT_EQ(MessageOf([&] { t.FromString(c.text, c.format); }), c.message);
      EXPECT_EQ(t.Value(), 123.0);
    }
  }
  // Formats 2, 8, 9 and 10 can be printed but not read back, and 14 and -1 do not exist. Reading
  // reports both kinds with the same message.
  for (int f : {2, 8, 9, 10, 14, -1}) {
    EXPECT_EQ(MessageOf([&] { TdtTools().FromString("2001-05-06", TdtFormat(f)); }),
              "[TdtTools] Konwersja według formatu " + std::to_string(f) + " nie jest obsługiwana");
  }
}

TEST(TdtToolsTest, CompressedRoundTrips) {
  const std::string message =
      "[TdtTools] Błąd wprowadzania daty i czasu. Poprawny format: YYYYMMDDHHNNSSmmm";
  const double v = At(2001, 5, 6, 7, 8, 9, 10);
  EXPECT_EQ(Stamp(v), "20010506070809010");
  // Text before the first digit is skipped and at least the 8 digits of a date are needed. Time
  // counts from hour and minute together, so a lone hour in "2001050607" is dropped. Seconds need
  // 14 digits and milliseconds the full 17, which is why the 16-digit row loses its last two.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"20010506070809010", v},
      {"log: 20010506070809010 rest", v},
      {"20010506", At(2001, 5, 6)},
      {"2001050607", At(2001, 5, 6)},
      {"200105060708", At(2001, 5, 6, 7, 8)},
      {"20010506070809", At(2001, 5, 6, 7, 8, 9)},
      {"2001050607080901", At(2001, 5, 6, 7, 8, 9)},
  };
  for (const Case& c : cases) EXPECT_EQ(TdtTools().FromString(c.text, fmtDateTimeCompressed).Value(), c.value) << c.text;
  // Seven digits are too few, and the rest hold an impossible month, day, hour, minute or second.
  // In "2001-05-06" the run of digits ends after the year.
  for (const char* bad : {"", "abc", "2001050", "20011301", "20010230", "200105062500", "200105060760",
                          "20010506070860", "2001-05-06"})
    EXPECT_EQ(MessageOf([&] { TdtTools().FromString(bad, fmtDateTimeCompressed); }), message) << bad;
  // The ends of the range, the last and first milliseconds of a day, and days before day 0, where
  // the whole part is negative yet the fraction counts forward. The round trip must return the
  // identical double.
  for (double x : {At(1, 1, 1), At(1899, 12, 30, 23, 59, 59, 999), At(1970, 1, 1, 0, 0, 0, 1),
                   At(2024, 2, 29, 12, 0, 0, 500), At(9999, 12, 31, 23, 59, 59, 999), At(1850, 6, 1, 6)}) {
    std::string s = Stamp(x);
    EXPECT_EQ(TdtTools().FromString(s, fmtDateTimeCompressed).Value(), x) << s;
  }
}

TEST(TdtToolsTest, WeeksDaysAndNames) {
  // Days run from 1 for Monday to 7 for Sunday, and week 1 starts on the first Monday. Earlier
  // days of January belong to the last week of the year before: 3 January 2021 is 363 days after 6
  // January 2020, and 363 / 7 + 1 is 52. A leap year starting on a Monday reaches week 53 on 31
  // December, 365 days after its first Monday.
  struct Case {
    double date;
    int dayOfWeek, week;
    bool previousYear;
  } cases[] = {
      {At(2017, 1, 1), 7, 52, true},    // a Sunday 1 January: last week of 2016
      {At(2017, 1, 2), 1, 1, false},    // the first Monday
      {At(2024, 1, 1, 12), 1, 1, false},
      {At(2024, 12, 31), 2, 53, false},
      {At(2021, 1, 3), 7, 52, true},    // 2020 began on a Wednesday, first Monday 6 January
      {At(2001, 5, 6), 7, 18, false},
  };
  for (const Case& c : cases) {
    TdtTools t(c.date);
    // Starts as the opposite of the expected answer, so a call that leaves the flag unset fails in
    // both directions.
    bool prev = !c.previousYear;
    EXPECT_EQ(t.DayOfWeekPl(), c.dayOfWeek) << Stamp(c.date);
    EXPECT_EQ(t.WeekOfYearPl(prev), c.week) << Stamp(c.date);
    EXPECT_EQ(prev, c.previousYear) << Stamp(c.date);
  }
  EXPECT_EQ(TdtTools::FirstMondayOfYear(2017), At(2017, 1, 2));
  EXPECT_EQ(TdtTools::FirstMondayOfYear(2024), At(2024, 1, 1));
  EXPECT_EQ(TdtTools::DayOfWeekNamePl(3, false), "środa");
  EXPECT_EQ(TdtTools::DayOfWeekNamePl(7, true), "nd");
  // Numbers outside the range give an empty name and raise nothing, for days and for months.
  EXPECT_EQ(TdtTools::DayOfWeekNamePl(0, false), "");
  EXPECT_EQ(TdtTools::DayOfWeekNamePl(8, true), "");
  EXPECT_EQ(TdtTools::MonthNamePl(10, true), "paź");
  EXPECT_EQ(TdtTools::MonthNamePl(12, false), "grudzień");
  EXPECT_EQ(TdtTools::MonthNamePl(13, false), "");
  EXPECT_EQ(TdtTools(At(2001, 5, 6)).ToDayOfWeekNamePl(false), "niedziela");
  EXPECT_EQ(TdtTools(At(2001, 9, 1)).ToMonthNamePl(false), "wrzesień");
}

// Random text through every reader. A reader may refuse with its own error;
// what it reads must print, the print must read back, and from the second
// print on printing and reading agree (the first print may still drop what
// the format leaves out, such as milliseconds). The sanitizers watch for
// reads outside the text.
TEST(KelToolsTest, RandomTextThroughEveryReader) {
  RegionalGuard g(Polish());
  // The fixed seed makes each run produce the same texts, so a failure can be repeated.
  std::mt19937 rng(12345);
  const std::string alphabet = "0123456789 .,:;-/\\|+eE\t\r\nJanFebMAYxaAcDf";
  int reported = 0;  // failures shown, so that a fault does not flood the log
  // The counter goes on past the ten failures shown, and the final check compares it with zero.
  auto report = [&](const std::string& what, const std::string& text) {
    if (reported++ < 10) ADD_FAILURE() << what << " of " << testing::PrintToString(text);
  };
  // Reads `text` into a fresh value, then prints, reads and prints again.
  auto stable = [&](const std::string& text, auto fresh, auto read, auto print, const std::string& what) {
    auto v = fresh();
    // Only the library's own exception counts as a refusal; another kind would escape from here
    // and fail the test. The first print below is outside any try block, so a value that was read
    // but cannot be printed fails as well.
    try {
      read(v, text);
    } catch (const rtl::Exception&) {
      return;
    }
    const std::string first = print(v);
    auto second = fresh(), third = fresh();
    try {
      read(second, first);
      const std::string printed = print(second);
      read(third, printed);
      // The comparison is between the second and third prints. The first is left out because it
      // may lose detail that the text had and the format does not show.
      if (print(third) != printed) report(what + ": print and read disagree", text);
    } catch (const rtl::Exception& e) {
      report(what + ": its own print refused (" + e.Message + ")", text);
    }
  };
  // Half the texts start from one of these shapes, with a few characters
  // changed, so that every reader also gets texts it accepts.
  const char* const shapes[] = {
      "2026-03-02",   "2026-3-2 7:05",      "69/1/2",      "7:05",        "07:08:09.010",
      "7.5",          "20010506070809010",  "x20010506",   "200105060708", "Jan 5 2001",
      "DEC 31 1999",  "12,345",             "-1.5e3",      "a;b;;c\r\nd", "0A1b2C3d",
  };
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    if (rng() % 2) {
      s = shapes[rng() % std::size(shapes)];
      // Replaces up to two characters and keeps the length, so many of the shapes stay readable or
      // break in a single place.
      for (int k = static_cast<int>(rng() % 3); k > 0 && !s.empty(); --k)
        s[rng() % s.size()] = alphabet[rng() % alphabet.size()];
    } else {
      s.assign(rng() % 24, ' ');
      // About a quarter of the characters are arbitrary bytes, zero and those above 127 included.
      // Lengths run from 0 to 23, so empty texts occur too.
      for (char& c : s) c = (rng() % 4) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
    }
    for (int f = 0; f <= 13; ++f) {
      const auto format = static_cast<TdtFormat>(f);
      stable(
          s, [] { return TdtTools(0.0); },
          [format](TdtTools& t, const std::string& text) { t.FromString(text, format); },
          [format](const TdtTools& t) { return t.ToString(format); }, "date format " + std::to_string(f));
    }
    const int decimals = static_cast<int>(rng() % 13);
    stable(
        s, [] { return TfTools(); },
        [decimals](TfTools& t, const std::string& text) { t.FromString(text, decimals, true); },
        [decimals](const TfTools& t) { return t.ToString(0, decimals); }, "double");
    // Prints through the database form with at least `decimals` digits after the point, so
    // FromString has to take back padding zeros and a point although the regional sign is a comma.
    stable(
        s, [] { return TxfTools(); },
        [decimals](TxfTools& t, const std::string& text) { t.FromString(text, decimals, true); },
        [decimals](const TxfTools& t) { return t.ToDBField(decimals, 12); }, "extended");
    // This reader does not refuse anything, so there is no exception to look for; what is checked
    // is that no text makes it return infinity or NaN.
    if (!std::isfinite(TfTools().FromDBField(s).Value()) || !std::isfinite(TxfTools().FromDBField(s).Value()))
      report("database field not finite", s);

    // A field holds no separator; hexadecimal digits print back as read.
    bool past = false;
    // Asks for fields 0 to 4, which is often beyond the last one. In that case the flag is set and
    // the field must be empty.
    const std::string field = TxTools(s).SelectWordEx(static_cast<int>(rng() % 5), past, ";\r\n");
    if (field.find_first_of(";\r\n") != std::string::npos || (past && !field.empty()))
      report("field with a separator", s);
    bool ok = true;
    const int digits = 1 + static_cast<int>(rng() % 8);
    const std::uint32_t hex = TxTools(s).ToHexN(digits, ok);
    // Success means the first `digits` characters were all hexadecimal, so they must come back
    // unchanged apart from capitals, leading zeros included.
    if (ok && TxTools::FromHexN(hex, digits) != rtl::UpperCase(s.substr(0, static_cast<std::size_t>(digits))))
      report("hexadecimal digits", s);
  }
  EXPECT_EQ(reported, 0);
}

// -------------------------------------------------------------------- text

TEST(TxToolsTest, SelectWordSkipsRunsOfSeparators) {
  // Words count from 0, and a run of separators parts two words only once. A missing word or a
  // negative number gives an empty text, but with no separators at all the whole text is returned
  // for any non-negative number.
  struct Case {
    const char* text;
    int n;
    const char* separators;
    const char* word;
  } cases[] = {
      {";;a;;b", 1, ";", "b"}, {";;a;;b", 0, ";", "a"}, {";;a;;b", 2, ";", ""}, {"a b\tc", 2, " \t", "c"},
      {"abc", 0, "", "abc"},   {"abc", 5, "", "abc"},   {"", 0, ";", ""},        {"a;b", -1, ";", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TxTools(c.text).SelectWord(c.n, c.separators), c.word) << c.text << " " << c.n;
}

TEST(TxToolsTest, SelectWordExKeepsEmptyFields) {
  // Here each separator ends a field, so "a;;b" has an empty field 1. A text ending in a separator
  // has one more, empty, field: in "a;" field 1 exists and field 2 is past the end. An empty text
  // has no fields. A carriage return with its line feed counts as one separator, while two line
  // feeds count as two.
  struct Case {
    const char* text;
    int n;
    const char* separators;
    const char* field;
    bool pastEnd;
  } cases[] = {
      {"a;;b", 1, ";", "", false},          {"a;;b", 2, ";", "b", false},
      {"a;", 1, ";", "", false},            {"a;", 2, ";", "", true},
      {"", 0, ";", "", true},               {"a", 0, ";", "a", false},
      {";a", 0, ";", "", false},            {"x\r\ny", 1, "\r\n", "y", false},
      {"x\r\n\r\ny", 1, "\r\n", "", false}, {"x\r\n\r\ny", 2, "\r\n", "y", false},
      {"x\r\n", 1, "\r\n", "", false},      {"x\r\n", 2, "\r\n", "", true},
      {"x\n\ny", 1, "\r\n", "", false},     {"a;b", -1, ";", "", true},
  };
  for (const Case& c : cases) {
    // Seeded with the wrong answer, so the call has to write the flag in both cases.
    bool pastEnd = !c.pastEnd;
    EXPECT_EQ(TxTools(c.text).SelectWordEx(c.n, pastEnd, c.separators), c.field) << c.n;
    EXPECT_EQ(pastEnd, c.pastEnd) << c.n;
  }
}

TEST(TxToolsTest, ToDBFieldStyles) {
  // Styles 0 and 2 double the quote; style 0 also doubles the backslash and writes control
  // characters as \x codes. Style 1 closes the literal and joins char(n) pieces with a plus
  // instead, and leaves out empty pieces, so "\x01" is just char(1). The length limit counts
  // characters of the source, not of the literal: "a\\b" cut to 2 still yields the longer 'a' +
  // char(92). A limit of -1 means none.
  struct Case {
    std::uint8_t style;
    const char* text;
    int maxLength;
    const char* literal;
  } cases[] = {
      {0, "it's", -1, "'it''s'"},
      {0, "a\\b", -1, "'a\\\\b'"},
      {0, "a\r\nb", -1, "'a\\x0D\\x0Ab'"},
      {0, "abc", 2, "'ab'"},
      {0, "abc", 5, "'abc'"},
      {0, "", -1, "''"},
      {1, "it's", -1, "'it' + char(39) + 's'"},
      {1, "", -1, "''"},
      {1, "\x01", -1, "char(1)"},
      {1, "ąb\"", -1, "'ąb' + char(34)"},
      {1, "é", -1, "char(233)"},
      {1, "a\\b", 2, "'a' + char(92)"},
      {2, "it's", -1, "'it''s'"},
  };
  // The style is a static shared by all objects, so it is put back by hand after the loop. The
  // checks in between are EXPECT, which lets the loop run on to that line; an ASSERT would return
  // with the style changed.
  const std::uint8_t saved = TxTools::DBLiterals;
  for (const Case& c : cases) {
    TxTools::DBLiterals = c.style;
    EXPECT_EQ(TxTools(c.text).ToDBField(c.maxLength), c.literal) << c.literal;
  }
  TxTools::DBLiterals = saved;
  EXPECT_FALSE(TxTools::DBPrintableChar('\x0F'));
  EXPECT_TRUE(TxTools::DBPrintableChar('\x10'));
  EXPECT_TRUE(TxTools::DBPrintableChar(static_cast<char>(140)));
  EXPECT_FALSE(TxTools::DBPrintableChar(static_cast<char>(141)));
}

TEST(TxToolsTest, EditingAndSearching) {
  // The object is const and each edit returns a new text, so the rows do not build on one another;
  // the last line of the test confirms the value is untouched.
  const TxTools t("Abc abc");
  // Insertion or replacement at a position outside the text appends: position 7, 9 or -1 all add
  // at the end. Deletion past the end stops there. Padding takes a least and a greatest length: 7
  // characters with 9 and 12 get two stars, and with 2 and 3 are cut to three, PadLeft keeping the
  // end and PadRight the start. With a greatest length of -1 the least also cuts, giving "c abc"
  // for 5. ToASEParam turns a blank text into one space.
  struct Case {
    std::string got, expected;
  } cases[] = {
      {t.InsStr(1, "XY"), "AXYbc abc"},      {t.InsStr(7, "!"), "Abc abc!"},    {t.InsStr(-1, "!"), "Abc abc!"},
      {t.InsChar(0, '>'), ">Abc abc"},       {t.CharNo2Str(3, "__"), "Abc__abc"}, {t.CharNo2Char(9, '.'), "Abc abc."},
      {t.Chars2Str('b', "bb"), "Abbc abbc"}, {t.Chars2Char(' ', '_'), "Abc_abc"}, {t.AnyChar2Str("ac", "-"), "Ab- -b-"},
      {t.AnyChar2Char("Ab", '.'), "..c a.c"},  {t.Chars2Chars("abcX", "xyz"), "Ayz xyz"},
      {t.DelCharsFrom(2, 3), "Abbc"},        {t.DelCharsFrom(5, 99), "Abc a"},  {t.DelCharsFrom(7, 1), "Abc abc"},
      {t.DelCharNo(0), "bc abc"},            {t.DelChars('b'), "Ac ac"},        {t.DelAnyChar("bc "), "Aa"},
      {t.DelAnyOtherChar("bc"), "bcbc"},     {t.Str2Str("ABC", "x", true), "x abc"}, {t.Str2Str("abc", "x"), "Abc x"},
      {t.Str2Str("zz", "x"), "Abc abc"},     {TxTools("ĄąĆćĘęŁłŃńÓóŚśŹźŻż!").NoPl(), "AaCcEeLlNnOoSsZzZz!"},
      {t.PadLeft('*', 9, 12), "**Abc abc"},  {t.PadLeft('*', 2, 3), "abc"},     {t.PadRight('*', 9, 12), "Abc abc**"},
      {t.PadRight('*', 2, 3), "Abc"},        {t.PadLeft('*', 5, -1), "c abc"},
      {TxTools("  x ").ToASEParam(), "x"},   {TxTools(" \t").ToASEParam(), " "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << "entry " << (&c - cases);

  // Searches return a position from 0, or -1 for nothing found, and an empty text is not found.
  // Counting does not overlap: "aaaa" holds "aa" twice, not three times. Ignoring case covers
  // Polish letters too. Comparing the first 0 characters gives equality with any text.
  struct Count {
    int got, expected;
  } counts[] = {
      {t.FindStr("abc"), 4},           {t.FindStr("ABC", true, 1), 4}, {t.FindStr("abc", false, 5), -1},
      {t.FindStr("Abc abc!"), -1},     {t.FindStr(""), -1},            {t.FindChar('c', 3), 6},
      {t.FindAnyChar("xc"), 2},        {t.FindAnyOtherChar("Abc"), 3}, {t.FindAnyOtherChar("Abc a", 0), -1},
      {t.CountStr("bc"), 2},           {TxTools("aaaa").CountStr("aa"), 2}, {t.CountStr("ABC", true), 2},
      {t.CountChar('b'), 2},           {t.CountAnyChar("ab"), 3},      {t.CountAnyOtherChar("ab"), 4},
      {t.Compare("Abc abc"), 0},       {t.Compare("abc abc"), -1},     {t.Compare("ABC ABC", true), 0},
      {TxTools("ą").Compare("a"), 1},  {TxTools("ą").Compare("Ą", true), 0},
      {t.NCompare("Abc xyz", 3), 0},   {t.NCompare("Abd", 3), -1},     {t.NCompare("x", 0), 0},
  };
  for (const Count& c : counts) EXPECT_EQ(c.got, c.expected) << "entry " << (&c - counts);
  EXPECT_TRUE(t.ContainsStr("c a"));
  EXPECT_FALSE(t.ContainsChar('z'));
  EXPECT_TRUE(t.ContainsAnyChar("z "));
  EXPECT_FALSE(TxTools("aaa").ContainsAnyOtherChar("a"));
  EXPECT_EQ(t.Value(), "Abc abc");
}

TEST(TxToolsTest, FieldsCharactersAndNumbers) {
  rtl::TStringList list;
  // An entry is put in beforehand to show that ParseLineFields empties the list before filling it.
  list.Add("old");
  // A separator closes a field and does not open another, so "a;b;" has two fields and ";" one.
  // SelectWordEx counts differently and sees an empty field after a final separator.
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {{"a;;b", {"a", "", "b"}}, {"a;b;", {"a", "b"}}, {";", {""}}, {"", {}}, {";x", {"", "x"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(TxTools(c.text).ParseLineFields(list, ';'), static_cast<int>(c.fields.size())) << c.text;
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list[i]);
    EXPECT_EQ(got, c.fields) << c.text;
  }

  char c = 0;
  // The lowest free character is returned: 1, 2 and 4 are taken, which leaves 3.
  EXPECT_TRUE(TxTools("\x01\x02\x04").FindCharNotContained(c));
  EXPECT_EQ(c, '\x03');
  // Holds each character from 1 to 255 but not zero; the refusal shows that zero is not offered as
  // a free one.
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_FALSE(TxTools(all).FindCharNotContained(c));

  std::uint32_t v = 7;
  // The arguments are the result, the start, the number of digits, the text and its length. The
  // length is the limit that counts: digits 2 to 4 of "ab123" are refused when the length is given
  // as 4.
  EXPECT_TRUE(TxTools::DecodeSubStringToUnsignedInt(v, 2, 3, "ab123cd", 7));
  EXPECT_EQ(v, 123u);
  EXPECT_FALSE(TxTools::DecodeSubStringToUnsignedInt(v, 5, 3, "ab123cd", 7));   // a letter
  EXPECT_FALSE(TxTools::DecodeSubStringToUnsignedInt(v, 2, 3, "ab123", 4));     // past the length
  EXPECT_FALSE(TxTools::DecodeSubStringToUnsignedInt(v, 0, 10, "9999999999", 10));  // over 32 bits
  EXPECT_TRUE(TxTools::DecodeSubStringToUnsignedInt(v, 0, 10, "4294967295", 10));
  EXPECT_EQ(v, 4294967295u);
  std::string buf = "xxxxxx";
  // The number is filled with zeros to the asked width. 123 does not fit two digits, and four
  // digits from position 4 do not fit six characters; both are refused before anything is written,
  // as the unchanged buffer shows.
  EXPECT_TRUE(TxTools::EncodeUnsignedIntToSubString(1, 4, buf, 42));
  EXPECT_EQ(buf, "x0042x");
  EXPECT_FALSE(TxTools::EncodeUnsignedIntToSubString(1, 2, buf, 123));
  EXPECT_FALSE(TxTools::EncodeUnsignedIntToSubString(4, 4, buf, 1));
  EXPECT_EQ(buf, "x0042x");
  EXPECT_EQ(TxTools("A0042").SubStringToUnsignedInt(1, 4), 42u);
  // This variant raises instead of returning false: for the letter at position 0, for three digits
  // from position 3 of a five-character text, and for a negative start.
  for (auto [start, count] : {std::pair{0, 2}, std::pair{3, 3}, std::pair{-1, 1}})
    EXPECT_EQ(MessageOf([&] { TxTools("A0042").SubStringToUnsignedInt(start, count); }),
              "[TxTools::SubStringToUnsignedInt] Zły format analizowanego tekstu");

  EXPECT_EQ(TxTools::Hex2Char(11, true), 'B');
  EXPECT_EQ(TxTools::Hex2Char(11, false), 'b');
  EXPECT_EQ(TxTools::FromHexN(0x1A2B, 6, true), "001A2B");
  // Too few digits keep the low end of the number, while spare ones are filled with zeros on the
  // left.
  EXPECT_EQ(TxTools::FromHexN(0xDEADBEEF, 4, false), "beef");
  bool ok = true;
  EXPECT_EQ(TxTools::Char2Hex('f', ok), 15);
  EXPECT_EQ(TxTools::Char2Hex('g', ok), 0);
  EXPECT_FALSE(ok);
  // The flag is only ever cleared, so a caller can convert several digits and test it once at the
  // end. After a failure even a good digit gives 0.
  EXPECT_EQ(TxTools::Char2Hex('1', ok), 0);  // stays failed
  // At most 8 digits are read, so asking for 12 of "123456789" gives 0x12345678. A text shorter
  // than the digits needed fails, and a failure returns 0 and no partial value. Zero digits
  // succeed with 0.
  struct Hex {
    const char* text;
    int digits;
    std::uint32_t value;
    bool ok;
  } hexes[] = {{"1a2B", 4, 0x1A2B, true}, {"1a2Bxx", 3, 0x1A2, true}, {"123456789", 12, 0x12345678, true},
               {"12g4", 4, 0, false},    {"12", 4, 0, false},        {"12", 0, 0, true}};
  for (const Hex& h : hexes) {
    // Set again for each row, because a failure would otherwise carry over to the rows after it.
    ok = true;
    EXPECT_EQ(TxTools(h.text).ToHexN(h.digits, ok), h.value) << h.text;
    EXPECT_EQ(ok, h.ok) << h.text;
  }
  ok = false;
  EXPECT_EQ(TxTools("12").ToHexN(2, ok), 0u);
}

TEST(TxToolsTest, PathsAndDirectories) {
  // Both kinds of slash part a path. The extension starts at the last dot of the name, so
  // "x.tar.gz" has ".gz", and a dot in a folder such as "/a.b/" does not count. The four parts
  // keep their own signs, so joining them gives the path back.
  struct Case {
    const char* path;
    const char *drive, *dir, *name, *ext;
  } cases[] = {{"C:\\dir\\sub\\name.ext", "C:", "\\dir\\sub\\", "name", ".ext"},
               {"name", "", "", "name", ""},
               {"/a.b/c", "", "/a.b/", "c", ""},
               {"x.tar.gz", "", "", "x.tar", ".gz"},
               {"D:", "D:", "", "", ""}};
  for (const Case& c : cases) {
    TxTools t(c.path);
    EXPECT_EQ(t.Drive(), c.drive) << c.path;
    EXPECT_EQ(t.Directory(), c.dir) << c.path;
    EXPECT_EQ(t.FileName(), c.name) << c.path;
    EXPECT_EQ(t.FileExtension(), c.ext) << c.path;
    EXPECT_EQ(TxTools::MakePath(c.drive, c.dir, c.name, c.ext), c.path);
  }
  const std::string delim(1, platform::PathDelimiter());
  // Parts given without their signs get them: a colon after the drive, the platform's delimiter
  // after the folder and a dot before the extension.
  EXPECT_EQ(TxTools::MakePath("E", "d", "n", "txt"), "E:d" + delim + "n.txt");
  EXPECT_TRUE(TxTools("*.exp").IsFileMask());
  EXPECT_TRUE(TxTools("a?.exp").IsFileMask());
  EXPECT_FALSE(TxTools("a.exp").IsFileMask());

  EXPECT_FALSE(TxTools::SystemDirectory().empty());
  EXPECT_FALSE(TxTools::WindowsDirectory().empty());
  EXPECT_EQ(TxTools::TempDirectory(), platform::env().TempDirectory());
  testing_support::TempDir dir;
  // The current directory belongs to the whole process, so it is kept and set again at the end for
  // the tests that follow. An empty answer stops the test, as there would be nothing to return to.
  const std::string saved = TxTools::CurrentDirectory();
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(TxTools::SetCurrentDirectoryA(dir.path()));
  EXPECT_NE(TxTools::CurrentDirectory(), saved);
  EXPECT_FALSE(TxTools::SetCurrentDirectoryA(dir / "missing"));
  EXPECT_TRUE(TxTools::SetCurrentDirectoryA(saved));
  EXPECT_EQ(TxTools::CurrentDirectory(), saved);
}

// The current directory is the platform's like the other system folders:
// a replaced environment answers it, and a longer answer is cut to the 260
// characters of a Windows path.
TEST(TxToolsTest, CurrentDirectoryGoesThroughTheEnvInForce) {
  // Passes everything to the default environment except the two directory calls, so nothing on the
  // real disk is changed by this test.
  class FolderEnv : public platform::EnvWrapper {
   public:
    FolderEnv() : EnvWrapper(platform::DefaultEnv()) {}
    std::string CurrentDirectory() override { return folder; }
    bool ChangeDirectory(const std::string& path) override {
      // Noted before the answer is given, so a refused path can be checked as well.
      changedTo = path;
      return path == "C:\\Sklep";
    }
    std::string folder, changedTo;
  } e;
  platform::ScopedEnv scoped(e);
  e.folder = "C:\\Sklep\\Wymiana";
  EXPECT_EQ(TxTools::CurrentDirectory(), "C:\\Sklep\\Wymiana");
  e.folder = std::string(300, 'k');
  EXPECT_EQ(TxTools::CurrentDirectory(), std::string(260, 'k'));
  EXPECT_TRUE(TxTools::SetCurrentDirectoryA("C:\\Sklep"));
  EXPECT_FALSE(TxTools::SetCurrentDirectoryA("C:\\Brak"));
  EXPECT_EQ(e.changedTo, "C:\\Brak");
}

// A folder with Polish letters, named in code page 1250 as every host text,
// is entered and read back under the same name.
TEST(TxToolsTest, CurrentDirectoryWithPolishLetters) {
  testing_support::TempDir dir;
  const std::string name = "Wymiana ąęłśż";
  ASSERT_TRUE(platform::env().CreateDirectory(dir / name));
  const std::string saved = TxTools::CurrentDirectory();
  ASSERT_TRUE(TxTools::SetCurrentDirectoryA(dir / name));
  const std::string now = TxTools::CurrentDirectory();
  // Goes back before the checks on the result, because the next ASSERT may leave the test early.
  ASSERT_TRUE(TxTools::SetCurrentDirectoryA(saved));
  // Guards the subtraction below, which is unsigned and would wrap round for a shorter path. Only
  // the end is compared, since the part before it depends on the computer.
  ASSERT_GE(now.size(), name.size());
  EXPECT_EQ(now.substr(now.size() - name.size()), name);
}

TEST(TxToolsTest, OemConversionRoundTrips) {
  // All nine Polish letters in both cases; the plain ASCII text at the end must pass through
  // unchanged.
  const std::string polish = "ĄąĆćĘęŁłŃńÓóŚśŹźŻż";
  std::string oem = TxTools(polish).ToOEM();
  EXPECT_EQ(oem.substr(0, 2), "\xA4\xA5");  // Ą and ą in code page 852
  EXPECT_EQ(TxTools(oem).FromOEM(), polish);
  EXPECT_EQ(TxTools("abc").ToOEM(), "abc");
}

TEST(TxToolsTest, AutoBreakText) {
  // A line breaks after a blank, which stays at the end of the line and counts in its width: at 7,
  // "aaa bbb " would need 8, so only "aaa " is kept, while the closing "bbb ccc" fits exactly. A
  // word longer than the width is cut. A tab becomes the given number of blanks, and a lone
  // carriage return or line feed becomes the pair. Width 0 turns breaking off.
  struct Case {
    const char* text;
    int width, tab;
    const char* broken;
  } cases[] = {
      {"aaa bbb ccc", 7, 2, "aaa \r\nbbb ccc"},
      {"aaa bbb ccc", 6, 2, "aaa \r\nbbb \r\nccc"},
      {"abcdefghij", 4, 2, "abcd\r\nefgh\r\nij"},
      {"a\tb", 10, 3, "a   b"},
      {"x\ry\nz\r\nw", 10, 1, "x\r\ny\r\nz\r\nw"},
      {"abc\n", 10, 1, "abc\r\n"},
      {"short", 0, 1, "short"},
      {"", 5, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TxTools(c.text).AutoBreakText(c.width, c.tab), c.broken) << c.text;
    // With a null first argument and true as the last, AutoBreak must give the same lines as
    // AutoBreakText.
    EXPECT_EQ(TxTools(c.text).AutoBreak(nullptr, c.width, c.tab, true), c.broken) << c.text;
  }
}

TEST(KelToolsTest, IsNameOfObjectParentClass) {
  // The last argument decides whether the object's own class counts or only its ancestors. Names
  // are matched with their case, ancestors are searched up to TObject, and a null object has no
  // class and gives false.
  rtl::EConvertError e("x");
  EXPECT_TRUE(IsNameOfObjectParentClass(&e, "EConvertError", true));
  EXPECT_FALSE(IsNameOfObjectParentClass(&e, "EConvertError", false));
  EXPECT_TRUE(IsNameOfObjectParentClass(&e, "Exception", false));
  EXPECT_TRUE(IsNameOfObjectParentClass(&e, "TObject", false));
  EXPECT_FALSE(IsNameOfObjectParentClass(&e, "exception", true));
  EXPECT_FALSE(IsNameOfObjectParentClass(&e, "EAbort", true));
  EXPECT_FALSE(IsNameOfObjectParentClass(nullptr, "TObject", true));
}

}  // namespace
