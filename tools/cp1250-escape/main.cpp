// cp1250-escape: turns Polish text written in UTF-8 into a C++ string
// literal of ASCII characters that holds the text in code page 1250, for a
// driver whose compiler cannot store literals as CP1250
// (morvane_add_driver ... ASCII_SOURCES). Every line of the input becomes one
// literal on its own line of the output:
//
//   echo 'Błąd zapisu' | cp1250-escape        ->  "B\xB3\xB9" "d zapisu"
//
// An escape such as \xB9 takes every hexadecimal digit that follows it, so
// "\xB9d" would be one escape of a value beyond a byte: the literal is closed
// and opened again after an escape whose next character is such a digit, and
// the compiler joins the pieces.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

const char kUsage[] =
    "usage: cp1250-escape [FILE]\n"
    "Reads UTF-8 text (FILE, or standard input) and writes each line as a C++\n"
    "string literal of ASCII characters holding the line in code page 1250.\n"
    "Exits 1, naming the line, when a line is not UTF-8 or holds a character\n"
    "that code page 1250 lacks.\n";

// Length of the UTF-8 sequence its lead byte announces; 1 for a byte that
// leads none (the conversion below then refuses it).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The literal of one line; false with the reason in `error`.
bool Escape(const std::string& line, std::string& literal, std::string& error) {
  static const char kHex[] = "0123456789ABCDEF";
  literal = "\"";
  bool afterEscape = false;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(line[i])),
                                   line.size() - i);
    const std::string character = line.substr(i, n);
    unsigned char byte = static_cast<unsigned char>(character[0]);
    if (byte >= 0x80) {
      if (!platform::IsUtf8Text(character)) {
        error = "byte " + std::to_string(i + 1) + " is not UTF-8";
        return false;
      }
      const std::string converted = platform::detail::Utf8ToCp1250(character);
      if (converted.size() != 1 || converted == "?") {
        error = "\"" + character + "\" (byte " + std::to_string(i + 1) +
                ") has no code page 1250 form";
        return false;
      }
      byte = static_cast<unsigned char>(converted[0]);
    }
    const char c = static_cast<char>(byte);
    if (afterEscape && IsHexDigit(c)) literal += "\" \"";
    afterEscape = false;
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      literal += "\\x";
      literal += kHex[byte >> 4];
      literal += kHex[byte & 0x0F];
      afterEscape = true;
    } else {
      literal += c;
    }
    i += n;
  }
  literal += '"';
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* in = stdin;
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc == 2 && std::string(argv[1]) != "-") {
    in = std::fopen(argv[1], "rb");
    if (!in) {
      std::fprintf(stderr, "cp1250-escape: cannot open %s\n", argv[1]);
      return 2;
    }
  }
  int number = 0;
  std::string line;
  bool more = true;
  while (more) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    more = c != EOF;
    if (!more && line.empty()) break;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string literal, error;
    if (!Escape(line, literal, error)) {
      std::fprintf(stderr, "cp1250-escape: line %d: %s\n", number, error.c_str());
      return 1;
    }
    std::printf("%s\n", literal.c_str());
  }
  if (in != stdin) std::fclose(in);
  return 0;
}
