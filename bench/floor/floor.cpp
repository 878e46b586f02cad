// The yardstick of the export's speed: the least a program must do to turn
// the benchmark's kasa.exp into the scale's dibal.exp, in one pass over one
// file buffer, with views into it and every record appended straight into
// one output buffer. It knows only the benchmark's settings (address 02,
// group 0, long codes by the formats 21/22/27/28 with five code digits and
// 29 with six, Latin II letters, descriptions from opis1, retail prices);
// make bench
// checks that it writes byte for byte what the driver writes before timing
// either.
//
//   morvane_floor L|M KASA_EXP DIBAL_EXP
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using View = std::string_view;

void Pad(std::string& o, View s, std::size_t w, char fill = ' ', bool left = true) {
  if (!left) o += s;
  if (s.size() < w) o.append(w - s.size(), fill);
  if (left) o += s;
}
void Num(std::string& o, long long v, std::size_t w) {  // "%0*d"
  char b[24];
  int n = std::snprintf(b, sizeof b, "%0*lld", static_cast<int>(w), v);
  o.append(b, static_cast<std::size_t>(n));
}
void Price(std::string& o, long double v, std::size_t w) { Num(o, static_cast<long long>(std::nearbyint(v)), w); }
long long Int(View s) {  // the leading digits; 0 for none
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}
bool Digits(View s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "L") != 0 && std::strcmp(argv[1], "M") != 0)) {
    std::fputs("usage: morvane_floor L|M KASA_EXP DIBAL_EXP\n", stderr);
    return 2;
  }
  const bool seriaL = argv[1][0] == 'L';
  std::FILE* in = std::fopen(argv[2], "rb");
  if (!in) return 1;
  std::fseek(in, 0, SEEK_END);
  std::string buf(static_cast<std::size_t>(std::ftell(in)), '\0');
  std::fseek(in, 0, SEEK_SET);
  if (std::fread(buf.data(), 1, buf.size(), in) != buf.size()) return 1;
  std::fclose(in);

  // CP1250 letters to Latin II.
  unsigned char cp[256];
  for (int i = 0; i < 256; ++i) cp[i] = static_cast<unsigned char>(i);
  const unsigned char from[] = {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0xAF, 0x8F, 0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0xBF, 0x9F};
  const unsigned char to[] = {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D, 0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xBE, 0xAB};
  for (std::size_t i = 0; i < sizeof from; ++i) cp[from[i]] = to[i];

  std::string out, name, texts[10];
  out.reserve(buf.size() * (seriaL ? 4 : 1));
  View w[40];
  for (std::size_t pos = 0; pos < buf.size();) {
    std::size_t end = buf.find('\n', pos);
    if (end == std::string::npos) end = buf.size();
    View line(buf.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.remove_suffix(1);
    if (line.substr(0, 4) != "PLU;") continue;
    std::size_t n = 0;
    for (std::size_t s = 0; n < 40;) {
      std::size_t e = line.find(';', s);
      w[n++] = line.substr(s, e == View::npos ? View::npos : e - s);
      if (e == View::npos || e + 1 == line.size()) break;
      s = e + 1;
    }
    for (std::size_t i = n; i < 40; ++i) w[i] = View();
    // Five code digits under 21, 22, 27 and 28, six under 29 (too many for
    // series M's five-digit codes).
    View kod = w[3];
    const View prefix = kod.substr(0, 2);
    const std::size_t digits = prefix == "29" ? 6 : 5;
    if (kod.size() != 13 ||
        (prefix != "21" && prefix != "22" && prefix != "27" && prefix != "28" && prefix != "29") ||
        !Digits(kod.substr(2, digits), digits))
      continue;
    const long long value = Int(kod.substr(2, digits));
    if (!seriaL && value > 99999) continue;
    std::string code;
    Num(code, value, seriaL ? 6 : 5);
    long double cena = Int(w[5]), hurt = Int(w[6]), noc = Int(w[7]), dod = Int(w[8]);
    const long long poziom = w[25].empty() ? -1 : Int(w[25]);
    if (poziom == 1) cena = hurt;
    if (poziom == 2) cena = dod;
    if (poziom == 3) cena = noc;
    const long long ile = w[26].empty() ? 1000 : Int(w[26]);
    if (ile != 1000)
      for (long double* c : {&cena, &hurt, &noc, &dod}) *c = *c * static_cast<long double>(ile) / 1000;
    const char akcja = w[19] == "USU" ? 'B' : 'M';
    long long n123[3] = {0, 0, 0};
    for (std::size_t s = 0, k = 0; k < 3 && s <= w[21].size(); ++k) {
      std::size_t e = std::min(w[21].find(',', s), w[21].size());
      n123[k] = Int(w[21].substr(s, e - s));
      s = e + 1;
    }
    name.assign(w[4].substr(0, seriaL ? 24 : 14));
    for (char& c : name) c = static_cast<char>(cp[static_cast<unsigned char>(c)]);
    if (!seriaL) {
      out += "0222";
      out += "00";
      out += akcja;
      out += code;
      Num(out, n123[0], 2);
      Pad(out, name, 14, ' ', false);
      Price(out, cena, 5);
      out += "\r\n";
      continue;
    }
    out += "02L200";
    out += akcja;
    out += code;
    Num(out, n123[0], 3);
    Pad(out, name, 24, ' ', false);
    out.append(48, ' ');
    Price(out, cena, 8);
    Price(out, hurt, 8);
    Price(out, noc, 8);
    out.append(18, ' ');
    out += "\r\n02L300";
    out += code;
    out += w[12] == "0" ? '1' : '0';
    Num(out, Int(w[24]), 6);
    out += "0000000000000000000";
    Num(out, n123[1], 2);
    out += "00000000000000000";
    Num(out, n123[2], 2);
    out += "00000   \r\n";
    // Descriptions: numbers 0..9999 as "Annnn," eight to a text, else the
    // text's characters one after a blank each, 24 to a text.
    View opis = w[20];
    bool liczby = !opis.empty();
    for (std::size_t s = 0; liczby && s <= opis.size();) {
      std::size_t e = std::min(opis.find(',', s), opis.size());
      liczby = Digits(opis.substr(s, e - s), 4);
      if (e == opis.size()) break;
      s = e + 1;
    }
    for (std::string& t : texts) t.clear();
    if (liczby) {
      std::size_t t = 0, c = 0;
      for (std::size_t s = 0; t < 10;) {
        std::size_t e = std::min(opis.find(',', s), opis.size());
        texts[t] += 'A';
        Num(texts[t], Int(opis.substr(s, e - s)), 4);
        texts[t] += ',';
        if (++c == 8) c = 0, ++t;
        if (e == opis.size()) break;
        s = e + 1;
      }
    } else {
      for (std::size_t p = 0, t = 0; p < opis.size() && t < 10; ++t)
        for (std::size_t i = 0; i < 24 && p < opis.size(); ++i, ++p) {
          texts[t] += ' ';
          texts[t] += opis[p];
        }
    }
    for (int k = 0; k < 5; ++k) {
      out += "02L400";
      out += code;
      out += static_cast<char>('0' + 2 * k);
      Pad(out, texts[2 * k], 48, ' ', false);
      out += code;
      out += static_cast<char>('1' + 2 * k);
      Pad(out, texts[2 * k + 1], 48, ' ', false);
      out.append(14, ' ');
      out += "\r\n";
    }
  }
  std::FILE* f = std::fopen(argv[3], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) return 1;
  return 0;
}
