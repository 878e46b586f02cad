// Text between the host's code page 1250 and the UTF-8 of files and terminals.
#pragma once

#include <string>

std::string Cp1250ToUtf8(const std::string& s);
// Characters that code page 1250 lacks become '?'.
std::string Utf8ToCp1250(const std::string& s);
// The number of characters of a UTF-8 text (for column alignment).
std::size_t Utf8Length(const std::string& s);
// True when `s` is well-formed UTF-8 (plain ASCII is).
bool IsUtf8(const std::string& s);
