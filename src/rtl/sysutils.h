// Text and number helpers of the run-time library. Text is CP1250 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {

// Removes leading/trailing characters with a code of 32 or less.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// Every byte below 32 and DEL (127) replaced by a blank (CR and LF kept
// with keepLineEnds), for text from elsewhere shown in a line of its own.
std::string BlankControlChars(std::string s, bool keepLineEnds = false);
// The folder path with the platform's path delimiter at its end, so that a
// file name can follow; an empty path stays empty.
std::string IncludeTrailingPathDelimiter(std::string path);

// ASCII-only case conversion.
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
// Case conversion of CP1250 letters, Polish ones included.
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);

// Locale comparisons of the platform (< 0, 0, > 0).
int AnsiCompareText(const std::string& a, const std::string& b);  // case-insensitive
int AnsiCompareStr(const std::string& a, const std::string& b);   // case-sensitive
bool AnsiSameText(const std::string& a, const std::string& b);
// ASCII case-insensitive equality.
bool SameText(const std::string& a, const std::string& b);

std::string IntToStr(long long v);
std::string IntToHex(std::uint64_t v, int digits);  // upper-case, at least `digits` digits

// Decimal integers with an optional sign and leading blanks, or hexadecimal
// with "$" or "0x". StrToInt raises EConvertError for anything else and for
// values outside 32 bits.
bool TryStrToInt(const std::string& s, int& value);
bool TryStrToInt64(const std::string& s, long long& value);
int StrToInt(const std::string& s);
int StrToIntDef(const std::string& s, int fallback);
// Decimal integers only (an optional sign and leading blanks, then digits),
// within 32 bits.
bool TryDecimalToInt(const std::string& s, int& value);

// printf-style formatting into a string. The format is checked against the
// printf family the build uses: mingw's own (it knows the 80-bit long
// double) where the mingw headers name it, the C library's elsewhere.
#if defined(__MINGW_PRINTF_FORMAT)
#define RTL_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define RTL_PRINTF_FORMAT printf
#endif
std::string Format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(RTL_PRINTF_FORMAT, 1, 2)))
#endif
    ;

// Replaces every occurrence of `from` by `to`.
std::string StringReplaceAll(const std::string& s, const std::string& from, const std::string& to);

}  // namespace rtl
