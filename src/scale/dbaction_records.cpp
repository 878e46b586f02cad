// The scale records of the DIBAL driver: the line layouts of every series.
#include <cmath>

#include "rtl/sysutils.h"
#include "scale/dbrecords.h"

namespace dibal {

namespace {

// Right-aligned in a field of `width`, filled on the left; never cut.
void PadLeft(std::string& out, const std::string& s, std::size_t width, char fill = ' ') {
  if (s.size() < width) out.append(width - s.size(), fill);
  out += s;
}

// Left-aligned in a field of `width`, blanks on the right; never cut.
void PadRight(std::string& out, const std::string& s, std::size_t width) {
  out += s;
  if (s.size() < width) out.append(width - s.size(), ' ');
}

// A number as the C formats print it with the zero flag: the sign first,
// then zeros up to the width, then the digits.
void SignedZ(std::string& out, unsigned long long u, bool negative, std::size_t width) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  std::size_t len = n + (negative ? 1 : 0);
  if (negative) out += '-';
  if (len < width) out.append(width - len, '0');
  while (n > 0) out += digits[--n];
}

// An integer as "%0*d" prints it.
void IntZ(std::string& out, long long v, std::size_t width) {
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                               : static_cast<unsigned long long>(v);
  SignedZ(out, u, v < 0, width);
}

// A price as "%0*.0Lf" prints it: rounded to the nearest whole unit, a tie
// to the even one.
void PriceZ(std::string& out, long double v, std::size_t width) {
  long double r = std::nearbyint(v);
  if (!(std::fabs(r) < 1e18L)) {  // out of range, infinite or not a number
    out += rtl::Format("%0*.0Lf", static_cast<int>(width), v);
    return;
  }
  SignedZ(out, static_cast<unsigned long long>(std::fabs(r)), std::signbit(r), width);
}

void Crlf(std::string& out) { out += "\r\n"; }

}  // namespace

int KodWidth(const std::string& seria) { return seria == "M" ? 5 : 6; }
int NazwaWidth(const std::string& seria) { return seria == "M" ? 14 : 24; }

void Append22(std::string& out, const RecordFields& f) {
  PadLeft(out, f.adres, 2);
  out += "22";
  IntZ(out, f.grupa, 2);
  out += f.akcja;
  PadLeft(out, f.kod, 5);
  IntZ(out, f.n1, 2);
  PadRight(out, f.nazwa, 14);
  PriceZ(out, f.cena, 5);
  Crlf(out);
}

// The opening of the "X1" and "L2" lines, the same in both: address, kind,
// "00", action letter, code, N1, name and a blank field of `blanks`; then
// the three prices in fields of `priceWidth`.
static void AppendNamedHead(std::string& out, const RecordFields& f, const char* kind,
                     std::size_t blanks, std::size_t priceWidth) {
  PadLeft(out, f.adres, 2);
  out += kind;
  out += "00";
  out += f.akcja;
  PadLeft(out, f.kod, 6, '0');
  IntZ(out, f.n1, 3);
  PadRight(out, f.nazwa, 24);
  out.append(blanks, ' ');
  PriceZ(out, f.cena, priceWidth);
  PriceZ(out, f.cenaHurt, priceWidth);
  PriceZ(out, f.cenaNoc, priceWidth);
}

void AppendX1(std::string& out, const RecordFields& f) {
  AppendNamedHead(out, f, "X1", 24, 6);
  IntZ(out, f.flagaDziesietna, 1);
  IntZ(out, f.terminW, 6);
  out += "000000" "00000";
  IntZ(out, f.n2, 2);
  out += "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000";
  Crlf(out);
}

void AppendL2(std::string& out, const RecordFields& f) {
  AppendNamedHead(out, f, "L2", 48, 8);
  out.append(18, ' ');
  Crlf(out);
}

void AppendL3(std::string& out, const RecordFields& f) {
  PadLeft(out, f.adres, 2);
  out += "L300";
  PadLeft(out, f.kod, 6, '0');
  IntZ(out, f.flagaDziesietna, 1);
  IntZ(out, f.terminW, 6);
  out += "000000" "000000" "00000" "00";
  IntZ(out, f.n2, 2);
  out += "00" "00" "0000" "00" "0" "00" "00" "00";
  IntZ(out, f.n3, 2);
  out += "0000" "0" "   ";
  Crlf(out);
}

void AppendL4(std::string& out, const std::string& adres, const std::string& kod,
              const L4Texts& texts) {
  for (int k = 0; k < 5; ++k) {
    // This field pads a short address with zeros, where the other records
    // pad it with blanks.
    PadLeft(out, adres, 2, '0');
    out += "L400";
    PadLeft(out, kod, 6, '0');
    IntZ(out, 2 * k, 1);
    PadRight(out, texts[2 * k], 48);
    PadLeft(out, kod, 6, '0');
    IntZ(out, 2 * k + 1, 1);
    PadRight(out, texts[2 * k + 1], 48);
    out.append(14, ' ');
    Crlf(out);
  }
}

bool L4TextsFromNumbers(const std::vector<std::string>& items, L4Texts& texts) {
  if (items.empty()) return false;
  for (const std::string& item : items) {
    int v = rtl::StrToIntDef(rtl::Trim(item), -1);
    if (v < 0 || v > 9999) return false;
  }
  for (std::string& t : texts) t.clear();
  int t = 0, c = 0;
  for (const std::string& item : items) {
    texts[t] += 'A';
    IntZ(texts[t], rtl::StrToIntDef(item, 0), 4);
    texts[t] += ',';
    if (++c == 8) {
      c = 0;
      if (++t > 9) break;
    }
  }
  for (std::string& text : texts)
    if (text.size() < 48) text.append(48 - text.size(), ' ');
  return true;
}

void L4TextsFromText(const std::string& opis, L4Texts& texts) {
  for (std::string& t : texts) t.clear();
  std::size_t pos = 0;
  int t = 0;
  do {
    std::size_t n = std::min<std::size_t>(24, opis.size() - pos);
    std::string& text = texts[t];
    for (std::size_t i = 0; i < n; ++i) {
      text += ' ';
      text += opis[pos + i];
    }
    text.append(48 - text.size(), ' ');
    pos += n;
    ++t;
  } while (pos < opis.size() && t < 10);
  for (std::string& text : texts)
    if (text.empty()) text.assign(48, ' ');
}

std::string RefusalLine(int plu, const std::string& kod, const std::string& powod) {
  std::string line = "PLU: ";
  line += rtl::IntToStr(plu);
  line += "; KOD: ";
  line += kod;
  line += powod;
  return line;
}

}  // namespace dibal
