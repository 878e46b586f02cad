// Random text through the value tools' readers: dates in all fourteen
// formats, double and extended decimals, the number printers and readers of
// the files, word and field selection, and the word splitter of the export
// file. Whatever is read must print, and what
// is printed must read back and print the same again.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/keltools.h"
#include "exchange/words.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"

namespace {

void Dates(const std::string& text) {
  for (int f = fmtDate; f <= fmtDateTimeCompressed; ++f) {
    const auto format = static_cast<TdtFormat>(f);
    TdtTools t(0.0);
    try {
      t.FromString(text, format);
    } catch (const rtl::Exception&) {
      continue;
    }
    if (!std::isfinite(t.Value())) __builtin_trap();
    // Printed text reads back; from the second print on it stays the same
    // (the first may still carry milliseconds that the format leaves out,
    // a time of 00:00:00.007 printing its time and 00:00:00 not).
    TdtTools again(0.0);
    again.FromString(t.ToString(format), format);
    const std::string printed = again.ToString(format);
    TdtTools third(0.0);
    third.FromString(printed, format);
    if (third.ToString(format) != printed) __builtin_trap();
    t.ToDBField(format);
  }
}

template <typename Tools>
void Decimals(const std::string& text, int decimals, bool allowNegative) {
  Tools t;
  try {
    t.FromString(text, decimals, allowNegative);
  } catch (const rtl::Exception&) {
    return;
  }
  if (!allowNegative && t.Value() < 0) __builtin_trap();
  t.ToString(0, decimals);
  t.ToDBField(decimals, 12);
  t.Round(decimals);
  t.RoundDown(-decimals);
  t.RoundUp(decimals);
}

// The number printers give printf's digits for every value but NaN, and
// what they print reads back.
void Numbers(long double x, double d, int decimals, std::size_t width) {
  for (long double v : {x, static_cast<long double>(d)}) {
    std::string fixed;
    numtext::AppendFixed(fixed, v, decimals, width);
    if (!std::isnan(v)) {
      char b[6000];
      std::snprintf(b, sizeof b, "%0*.*Lf", static_cast<int>(width), decimals, v);
      if (fixed != b) __builtin_trap();
    }
    std::string whole;
    numtext::AppendWhole(whole, v);
    if (whole == "-0") __builtin_trap();
    std::string text;
    numtext::AppendDecimals(text, v, 0, 12);
    if (std::isfinite(v) && std::fabs(v) < 1e15L) {
      // Twelve decimals hold a double below 1e15 to within one unit of the last.
      const double back = numtext::ParseDouble(text.data(), text.size());
      if (std::fabs(back - static_cast<double>(v)) > 1e-12 * (1 + std::fabs(static_cast<double>(v))))
        __builtin_trap();
    }
  }
  const long long i = std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<long long>(d) : 0;
  std::string integer;
  numtext::AppendInt(integer, i);
  int back = 0;
  if (numtext::ParseInt(integer.data(), integer.data() + integer.size(), back) != (i >= INT_MIN && i <= INT_MAX))
    __builtin_trap();
  if (i >= INT_MIN && i <= INT_MAX && back != i) __builtin_trap();
}

// Any stored value, however odd (NaN, infinities, 1e308), must print.
void Printing(const std::string& raw, int minDecimals, int maxDecimals) {
  double d = 0;
  long double x = 0;
  std::memcpy(&d, raw.data(), std::min(raw.size(), sizeof d));
  std::memcpy(&x, raw.data(), std::min(raw.size(), std::size_t{10}));
  Numbers(x, d, maxDecimals, static_cast<std::size_t>(static_cast<unsigned>(minDecimals) % 32));
  TfTools(d).ToString(minDecimals, maxDecimals);
  TfTools(d).ToDBField(minDecimals, maxDecimals);
  TfTools(d).Round(maxDecimals);
  TfTools(d).FromDBField(raw);
  TxfTools(x).ToString(minDecimals, maxDecimals);
  TxfTools(x).Round(maxDecimals);
  TxfTools(x).FromDBField(raw);
  TdtTools(d).ToString(static_cast<TdtFormat>(static_cast<unsigned>(minDecimals) % 14));
}

void Words(const std::string& separators, const std::string& text, int n) {
  bool pastEnd = false;
  TxTools(text).SelectWordEx(n, pastEnd, separators);
  TxTools(text).SelectWord(n, separators);
  rtl::TStringList fields;
  if (!separators.empty()) TxTools(text).ParseLineFields(fields, separators[0]);

  TLJWords words(separators);
  const int count = words.SetText(text);
  if (count != words.Count()) __builtin_trap();
  for (int i = -1; i <= count; ++i) words.Word(i);
  if (!words.PastEnd) __builtin_trap();
  // With one separator character the words joined again give the text
  // (without a separator at its very end).
  if (separators.size() == 1) {
    std::string joined;
    for (int i = 0; i < count; ++i) {
      if (i) joined += separators;
      joined += words.Word(i);
    }
    std::string expected = text;
    if (!expected.empty() && expected.back() == separators[0] && joined.size() < expected.size())
      expected.pop_back();
    if (joined != expected) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const int decimals = in.Byte() % 13;
  const int n = static_cast<std::int8_t>(in.Byte());
  const std::string separators = in.Text(3);
  const std::string text = in.Rest();
  try {
    switch (mode % 4) {
      case 0:
        Dates(text);
        break;
      case 1:
        Decimals<TfTools>(text, decimals, mode & 0x10);
        Decimals<TxfTools>(text, decimals, mode & 0x10);
        break;
      case 2:
        Printing(text, n, decimals);
        break;
      case 3:
        Words(separators, text, n);
        break;
    }
  } catch (const rtl::Exception&) {
    // Printing may refuse a value out of range; it must only not crash.
  }
  return 0;
}
