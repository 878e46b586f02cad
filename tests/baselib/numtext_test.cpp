/*
 * Checks the number printers and readers of numtext by comparing their text, byte for byte, with
 * an oracle. Fixed-point printing is held against snprintf over edge values and random ones, and
 * against literal text where the rules differ. The in-place writers are held against the appending
 * ones or a table, with '#' bytes in the buffer showing where writing stopped. The appending
 * printers mostly start from a non-empty string, so losing earlier text would also fail a test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "baselib/keltools.h"

namespace {

// The reference answer. Each * takes an int from the arguments, width first and then decimals. The
// buffer has to hold the largest extended value, which has 4933 digits before the point, plus 12
// decimals and a sign.
std::string Printf(long double v, int decimals, int width) {
  char b[6000];
  std::snprintf(b, sizeof b, "%0*.*Lf", width, decimals, v);
  return b;
}

// The one-character prefix is cut off again before returning. A printer that replaced the string
// instead of appending would lose its own first character here and fail the comparison.
std::string Fixed(long double v, int decimals, std::size_t width = 0) {
  std::string s = "#";  // the printers append
  numtext::AppendFixed(s, v, decimals, width);
  return s.substr(1);
}

// Values around every boundary of the integer path: exact ties at each
// number of decimals, powers of two at its ends, and values beyond it.
std::vector<long double> EdgeValues() {
  // 0.9999999999995 and 9.9999999999995 lie about half a unit from the next step at 12 decimals,
  // where a carry can run through every nine into the integer part and, for the second, add a
  // digit. Literals such as 1e4000L need the range of an extended long double.
  std::vector<long double> v = {0.0L, -0.0L, 0.5L, 1.5L, 2.5L, -2.5L, 0.125L, 0.375L, 1.0L / 3,
                                2.675L, 1e-13L, 5e-13L, 4.9999999e-13L, 0.9999999999995L,
                                9.9999999999995L, 123456789.123456789L, 1e15L, 1e18L, 1e19L, 1e20L,
                                1e300L, 1e4000L, std::numeric_limits<long double>::max(),
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<double>::max(), 0.1L, 0.7L};
  for (int e = -70; e <= 70; ++e) {
    v.push_back(std::ldexp(1.0L, e));
    // With a 64-bit mantissa this is the closest value below the power of two, and the next line
    // gives the closest above. The gaps differ, e - 64 against e - 63, because spacing doubles at
    // each power of two.
    v.push_back(std::ldexp(1.0L, e) - std::ldexp(1.0L, e - 64));
    v.push_back(std::ldexp(1.0L, e) + std::ldexp(1.0L, e - 63));
  }
  // j / 2^(d + 1) with j odd has d + 1 decimals, the last a 5: a tie at d.
  for (int d = 0; d <= 12; ++d)
    for (long double k : {0.0L, 1.0L, 2.0L, 7.0L, 12345.0L, 1e15L})
      for (long double j : {1.0L, 3.0L, 5.0L, 7.0L})
        v.push_back(k + std::ldexp(j, -(d + 1)));
  return v;
}

TEST(NumTextTest, FixedPrintsWhatPrintfPrints) {
  std::vector<long double> values = EdgeValues();
  // The constant seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 20000; ++i) {
    // Setting the top bit makes all 64 mantissa bits significant. After scaling, the value lies
    // from 2^(exponent - 1) up to 2^exponent, with exponent from -90 to 69, so the range runs from
    // tiny fractions to values beyond 64-bit integers.
    const std::uint64_t mantissa = random() | (std::uint64_t{1} << 63);
    const int exponent = static_cast<int>(random() % 160) - 90;
    long double x = std::ldexp(static_cast<long double>(mantissa), exponent - 64);
    if (i % 3 == 0) x = static_cast<double>(x);  // values a double holds
    values.push_back(random() & 1 ? -x : x);
  }
  for (long double v : values) {
    for (long double s : {v, -v}) {
      // Twelve is the most decimals the printer gives, as the case asking for 40 shows below; past
      // that, printf would print more.
      for (int d = 0; d <= 12; ++d) {
        // ASSERT ends the test at the first mismatch, which keeps one broken rule from reporting
        // thousands of values.
        ASSERT_EQ(Fixed(s, d), Printf(s, d, 0)) << static_cast<double>(s) << " with " << d;
        ASSERT_EQ(Fixed(s, d, 9), Printf(s, d, 9)) << static_cast<double>(s) << " with " << d;
      }
    }
  }
}

TEST(NumTextTest, SpecialValuesAndWidths) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // Expected text is written out because printf is no guide for all of these: a negative precision
  // would mean six decimals there, while here -3 acts as 0 and 40 as 12. Infinity and NaN are
  // padded with spaces, numbers with zeros after the sign. Ties go to the even digit, so 2.5 gives
  // 2 and 3.5 gives 4.
  struct Case {
    long double v;
    int decimals;
    std::size_t width;
    const char* text;
  } cases[] = {
      {inf, 0, 0, "inf"},      {-inf, 2, 0, "-inf"},     {inf, 0, 5, "  inf"},  {-inf, 0, 6, "  -inf"},
      {nan, 0, 0, "nan"},      {-nan, 3, 0, "-nan"},     {nan, 0, 4, " nan"},   {-12, 0, 5, "-0012"},
      {-0.4L, 0, 5, "-0000"},  {2.5L, 0, 3, "002"},      {3.5L, 0, 0, "4"},     {1e20L, 0, 5, "100000000000000000000"},
      {-1e20L, 0, 24, "-00100000000000000000000"},       {0.25L, 1, 5, "000.2"}, {-0.0L, 2, 0, "-0.00"},
      {1, -3, 0, "1"},         {1, 40, 0, "1.000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fixed(c.v, c.decimals, c.width), c.text) << c.text;
}

TEST(NumTextTest, IntegersAsPrintfPrintsThem) {
  // The width is a minimum that counts the sign: -7 in 3 gives -07, while 123456 in 2 stays whole.
  // LLONG_MIN matters because its magnitude does not fit in a long long, so plain negation would
  // overflow.
  struct Case {
    long long v;
    std::size_t width;
    const char* text;
  } cases[] = {
      {0, 0, "0"},        {7, 3, "007"},   {-7, 3, "-07"}, {-7, 1, "-7"},  {123456, 2, "123456"},
      {LLONG_MAX, 0, "9223372036854775807"},             {LLONG_MIN, 0, "-9223372036854775808"},
      {INT_MIN, 12, "-02147483648"},
  };
  for (const Case& c : cases) {
    std::string s = "x";
    numtext::AppendInt(s, c.v, c.width);
    EXPECT_EQ(s, std::string("x") + c.text);
  }
}

// The in-place printers write what the appending ones append, and never a
// byte past what they answer or the width they are given.
TEST(NumTextTest, InPlaceIntegers) {
  for (std::int32_t v : {0, 1, -1, 9, 10, -10, 99, 100, 99999, 100000, 999999999, 1000000000,
                         INT_MAX, INT_MIN, INT_MIN + 1}) {
    // The longest result, -2147483648, takes 11 characters, so a '#' always remains after the end.
    char b[16];
    std::memset(b, '#', sizeof b);
    char* end = numtext::PutInt(b, v);
    std::string expected;
    numtext::AppendInt(expected, v);
    EXPECT_EQ(std::string(b, end), expected) << v;
    // PutInt returns the position after its last character and writes no terminator there.
    EXPECT_EQ(*end, '#') << v;
  }
  // A value is refused when it is negative or has more digits than the width, and widths 0 and 10
  // are refused outright. 4294967296 + 5 would become 5 if cut to 32 bits, so the range has to be
  // checked on the full value.
  const struct {
    long long v;
    int width;
    const char* text;  // nullptr: refused
  } digits[] = {
      {0, 1, "0"},          {7, 3, "007"},        {999, 3, "999"},     {1000, 3, nullptr},
      {-1, 3, nullptr},     {99999999, 8, "99999999"}, {100000000, 8, nullptr},
      {999999999, 9, "999999999"}, {1000000000, 9, nullptr}, {4294967296LL + 5, 9, nullptr},
      {5, 0, nullptr},      {5, 10, nullptr},
  };
  for (const auto& c : digits) {
    char b[12];
    std::memset(b, '#', sizeof b);
    const bool written = numtext::PutDigits(b, c.v, c.width);
    EXPECT_EQ(written, c.text != nullptr) << c.v << " in " << c.width;
    // Constructing a string from a null text would be invalid, and a wrong answer has already been
    // reported above.
    if (written && c.text) {
      EXPECT_EQ(std::string(b, static_cast<std::size_t>(c.width)), c.text);
      EXPECT_EQ(b[c.width], '#') << c.v << " in " << c.width;
    }
  }
}

// The widths known where they are written give the same digits.
TEST(NumTextTest, InPlaceIntegersOfAFixedWidth) {
  // Returns the whole buffer, so the untouched bytes are compared too. The word for a refusal has
  // 7 characters against 12, so it can't equal a written buffer.
  const auto put = [](auto write, long long v) {
    char b[12];
    std::memset(b, '#', sizeof b);
    return write(b, v) ? std::string(b, sizeof b) : std::string("refused");
  };
  for (long long v : {0LL, 7LL, 42LL, 999LL, 1000LL, 12345678LL, 99999999LL, 100000000LL, -1LL}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(put([](char* p, long long x) { return numtext::PutDigits<1>(p, x); }, v),
              put([](char* p, long long x) { return numtext::PutDigits(p, x, 1); }, v));
    EXPECT_EQ(put([](char* p, long long x) { return numtext::PutDigits<3>(p, x); }, v),
              put([](char* p, long long x) { return numtext::PutDigits(p, x, 3); }, v));
    EXPECT_EQ(put([](char* p, long long x) { return numtext::PutDigits<4>(p, x); }, v),
              put([](char* p, long long x) { return numtext::PutDigits(p, x, 4); }, v));
    EXPECT_EQ(put([](char* p, long long x) { return numtext::PutDigits<8>(p, x); }, v),
              put([](char* p, long long x) { return numtext::PutDigits(p, x, 8); }, v));
  }
  // Seven '#' and a terminator. Five digits leave two '#' and the terminator in place, which lets
  // the buffer be read as a C string.
  char b[8] = "#######";
  ASSERT_TRUE(numtext::PutDigits<5>(b, 1234));
  EXPECT_EQ(std::string(b), "01234##");
}

TEST(NumTextTest, WholeAmountsRoundHalfAwayFromZero) {
  // Unlike the fixed printer, 2.5 becomes 3 rather than 2, and a result of zero loses its sign:
  // -0.4 gives 0, not -0. The power 2^70 is beyond any 64-bit integer.
  struct Case {
    long double v;
    const char* text;
  } cases[] = {
      {2.5L, "3"},    {-2.5L, "-3"},  {0.5L, "1"},     {-0.5L, "-1"},   {4.5L, "5"},       {1.49L, "1"},
      {-0.4L, "0"},   {-0.0L, "0"},   {0.0L, "0"},     {-1e-30L, "0"},  {499.5L, "500"},   {-12, "-12"},
      {1e20L, "100000000000000000000"},                {-1e20L, "-100000000000000000000"},
      {std::ldexp(1.0L, 70), "1180591620717411303424"},
  };
  for (const Case& c : cases) {
    std::string s;
    numtext::AppendWhole(s, c.v);
    EXPECT_EQ(s, c.text) << static_cast<double>(c.v);
  }
  // In a field: zeros after the sign, as the scale records print prices;
  // whole amounts either side of the largest printed as integers.
  struct Field {
    long double v;
    std::size_t width;
    const char* text;
  } fields[] = {
      {1299, 5, "01299"},   {1298.5L, 5, "01299"}, {-12, 5, "-0012"},  {-0.4L, 5, "00000"},
      {-0.0L, 3, "000"},    {123456, 5, "123456"}, {-2.5L, 4, "-003"},
      {999999999999999999.0L, 20, "00999999999999999999"},
      {1e18L, 20, "01000000000000000000"},
  };
  for (const Field& f : fields) {
    std::string s = "x";
    numtext::AppendWhole(s, f.v, f.width);
    EXPECT_EQ(s, std::string("x") + f.text) << static_cast<double>(f.v);
  }
}

TEST(NumTextTest, DecimalsDropTrailingZeros) {
  // The value is rounded to maxDecimals, then zeros are dropped down to minDecimals, and the point
  // goes with the last of them: 3 prints as 3, or 3.00 with a minimum of 2. Zeros before the point
  // stay, as in 1e20. A minimum above the maximum yields to it, so 9 and 3 give 5.000.
  struct Case {
    long double v;
    int minDecimals, maxDecimals;
    const char* text;
  } cases[] = {
      {2.5L, 0, 12, "2.5"},     {3, 0, 12, "3"},       {3, 2, 12, "3.00"},  {1.25L, 1, 1, "1.2"},
      {-0.0L, 0, 12, "-0"},     {1e-13L, 0, 12, "0"},  {0.1L, 0, 12, "0.1"}, {1e20L, 0, 12, "100000000000000000000"},
      {5, 9, 3, "5.000"},       {std::numeric_limits<long double>::infinity(), 0, 12, "inf"},
  };
  for (const Case& c : cases) {
    std::string s;
    numtext::AppendDecimals(s, c.v, c.minDecimals, c.maxDecimals);
    EXPECT_EQ(s, c.text) << c.text;
  }
}

TEST(NumTextTest, Readers) {
  // The number must fill the whole range, with at most one sign. 2147483648 is one past INT_MAX
  // and is refused, while -2147483648 still fits.
  struct IntCase {
    const char* text;
    bool ok;
    int value;
  } ints[] = {{"42", true, 42},   {"+42", true, 42}, {"-42", true, -42}, {"", false, 0},
              {"+", false, 0},    {"4 2", false, 0}, {"42x", false, 0},  {"2147483648", false, 0},
              {"-2147483648", true, INT_MIN},        {"+-1", false, 0}};
  for (const IntCase& c : ints) {
    int v = 0;
    const std::string t = c.text;
    EXPECT_EQ(numtext::ParseInt(t.data(), t.data() + t.size(), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // Extended values are written without an exponent and read by the field reader.
  struct FloatCase {
    const char* text;
    double value, extended;
  } floats[] = {{"1.5", 1.5, 1.5},       {"-0.125", -0.125, -0.125}, {"1e300", 1e300, 1},
                {"12abc", 12, 12},       {"", 0, 0},                 {" ,5", 0.5, 0.5}};
  for (const FloatCase& c : floats) {
    const std::string t = c.text;
    EXPECT_EQ(numtext::ParseDouble(t.data(), t.size()), c.value) << c.text;
    EXPECT_EQ(static_cast<double>(numtext::ParseExtended(t.data(), t.size())), c.extended) << c.text;
  }
  for (const char* t : {"inf", "-inf"}) {
    EXPECT_TRUE(std::isinf(numtext::ParseDouble(t, std::strlen(t))));
    EXPECT_TRUE(std::isinf(numtext::ParseExtended(t, std::strlen(t))));
  }
  // NaN is unequal even to itself, so it can't be a row in the table above.
  for (const char* t : {"nan", "-nan"}) {
    EXPECT_TRUE(std::isnan(numtext::ParseDouble(t, std::strlen(t))));
    EXPECT_TRUE(std::isnan(numtext::ParseExtended(t, std::strlen(t))));
  }
}

}  // namespace
