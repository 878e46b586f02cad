// Random text through the value tools' readers: dates in all fourteen
// formats, double and extended decimals, word and field selection, and the
// word splitter of the export file. Whatever is read must print, and what
// is printed must read back and print the same again.
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Any stored value, however odd (NaN, infinities, 1e308), must print.
void Printing(const std::string& raw, int minDecimals, int maxDecimals) {
  double d = 0;
  long double x = 0;
  std::memcpy(&d, raw.data(), std::min(raw.size(), sizeof d));
  std::memcpy(&x, raw.data(), std::min(raw.size(), std::size_t{10}));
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
