// Field conversions of the export file's lines, shared by the record
// parsers and the reader.
#pragma once

#include <string>
#include <string_view>

namespace ksexp {

// Strict integer: an empty or non-numeric word raises the run-time
// library's conversion error.
int Int(std::string_view w);
// Integer with a fallback for an empty or non-numeric word.
int IntDef(std::string_view w, int fallback);
// The leading decimal number of the word; 0 when there is none.
long double Number(std::string_view w);
// The leading integer of the word as atol reads it (0 when none).
int LeadingInt(std::string_view w);
// The flag of the word's first character (refused when not T/t/F/f).
bool Flag(std::string_view w);
// v * 100 held to the 32-bit range.
int Times100(int v);
// A compressed date and time "YYYYMMDD[HHNN[SS[mmm]]]" as a date-time.
double CompressedDateTime(std::string_view w);
// The euro rate of an "EUR" line: the number times 0.0001, negative refused.
long double EuroRate(std::string_view w);

}  // namespace ksexp
